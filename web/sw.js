// Zephra's service worker: keeps one version of the page for play without a
// network. Each build names its version and files here (tools/web.sh); a
// page visited once plays offline, and when a new version is published the
// browser installs it beside the old one, which it replaces from the next
// visit on.
'use strict';
const VERSION = '@VERSION@';
const FILES = @FILES@;
const CACHE = 'zephra-' + VERSION;

self.addEventListener('install', function (event) {
  // Straight from the server, never from the browser's HTTP cache, so that
  // a version never holds another's files.
  event.waitUntil(caches.open(CACHE)
    .then(function (cache) {
      return cache.addAll(FILES.map(function (f) { return new Request(f, { cache: 'reload' }); }));
    })
    .then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys()
    .then(function (names) {
      return Promise.all(names.filter(function (n) { return n.startsWith('zephra-') && n !== CACHE; })
        .map(function (n) { return caches.delete(n); }));
    })
    .then(function () { return self.clients.claim(); }));
});

self.addEventListener('fetch', function (event) {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // The page's options ride on its address (?--seed=5): any address of the
  // page is the page. Files not kept (a replay named on the address) come
  // from the network.
  event.respondWith(caches.open(CACHE)
    .then(function (cache) {
      return cache.match(request, { ignoreSearch: request.mode === 'navigate' });
    })
    .then(function (kept) { return kept || fetch(request); }));
});
