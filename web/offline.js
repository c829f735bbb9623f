// The service worker (sw.js) keeps the version of the page visited for play
// without a network. A newer version published meanwhile is installed
// beside it and takes over on the next visit, once no page of the old one is
// open: a page plays to its end on the files it started with.
'use strict';
(function () {
  if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
  navigator.serviceWorker.register('sw.js').catch(function (err) {
    console.warn('zephra: no offline play: ' + err.message);
  });
})();
