// Zephra's service worker: keeps one version of the page for play without a
// network. Each build names its version and its files, each with the SHA-256
// of its bytes, here (tools/web.sh).
//
// A page visited once plays offline. A new version published meanwhile is
// installed beside the one kept, every file checked against its hash (a
// file of another version, or a server caught mid-publish, fails the
// install: the kept version stays, and the next visit tries again), and it
// waits: it takes over on the next visit, once no page of the old version
// is open, so an open page never gets the new build's files mid-load. Each
// version answers from its own cache only; the old one is removed once the
// new one has taken over.
'use strict';
const VERSION = '@VERSION@';
const FILES = @FILES@;
const CACHE = 'zephra-' + VERSION;

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), function (b) { return b.toString(16).padStart(2, '0'); }).join('');
}

// The file straight from the server, never from the browser's HTTP cache,
// kept only when its bytes are this version's.
function fetchChecked(cache, name, hash) {
  return fetch(new Request(name, { cache: 'reload' })).then(function (response) {
    if (!response.ok) throw new Error(name + ': ' + response.status);
    return response.clone().arrayBuffer().then(function (bytes) {
      return crypto.subtle.digest('SHA-256', bytes);
    }).then(function (digest) {
      if (hex(digest) !== hash) throw new Error(name + ': not the file of version ' + VERSION);
      return cache.put(name, response);
    });
  });
}

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    return Promise.all(FILES.map(function (f) { return fetchChecked(cache, f[0], f[1]); }));
  }).catch(function (err) {
    // Nothing half kept: the version is tried whole on the next visit.
    return caches.delete(CACHE).then(function () { throw err; });
  }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    const older = names.filter(function (n) { return n.startsWith('zephra-') && n !== CACHE; });
    return Promise.all(older.map(function (n) { return caches.delete(n); })).then(function () {
      // The first version kept takes the page it was installed from: there
      // are no files of another version to mix with. A later one waits.
      if (!older.length) return self.clients.claim();
    });
  }));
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
