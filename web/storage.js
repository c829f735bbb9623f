// The page keeps what the window keeps: the kept games and the best scores
// live in the game's data folder (/data/zephra, the page program's
// XDG_DATA_HOME), which is the browser's persistent storage (IndexedDB,
// through Emscripten's IDBFS). It is read before the game starts, and
// written as the desktop writes: the game's records hand their files over a
// second at a time, and each batch is carried on to IndexedDB here, off the
// frame. So a reload, a closed tab, a browser restart or a new version of
// the page (its service worker keeps files, not records) loses at most the
// last second of a game, which the next visit finishes as the desktop does.
//
// One tab keeps the records (a Web Lock says which): a second tab of the
// page reads them but keeps its own games in memory only, so that two tabs
// never write over each other's.
//
// Load it after the page has made window.Module and before index.js. What
// it offers the page: window.zephraRecords.scores() (the best scores, as
// zephra --scores lists them), .keeping (false in a tab that only reads)
// and .persisted (whether the browser promised not to clear them).
(function () {
  'use strict';
  const HOME = '/data';
  const FOLDER = HOME + '/zephra';
  const records = window.zephraRecords = { keeping: false, persisted: null, scores: scores };

  // On the page's status line, where the page's loading leaves it empty,
  // and on the console.
  function say(text) {
    console.warn('zephra: ' + text);
    const set = window.Module.setStatus;
    if (set) window.Module.setStatus = function (status) { set(status || text); };
  }

  function scores() {
    const m = window.Module;
    if (!m || !m.calledRun || typeof m._zephra_best_scores !== 'function') return '';
    return m.UTF8ToString(m._zephra_best_scores());
  }

  // Carried on to IndexedDB one batch at a time: what comes while one is
  // on its way goes with the next.
  let writing = false, again = false;
  function persist() {
    if (!records.keeping) return;
    if (writing) {
      again = true;
      return;
    }
    writing = true;
    FS.syncfs(false, function (err) {
      writing = false;
      if (err) console.error('zephra: the kept games cannot be saved in the browser\'s storage: ' + err);
      if (again) {
        again = false;
        persist();
      }
    });
  }

  // The browser may clear a site's storage when it runs short; asked, it
  // may promise not to.
  if (navigator.storage && navigator.storage.persist)
    navigator.storage.persist().then(function (granted) { records.persisted = granted; },
                                     function () { records.persisted = false; });

  function mount(keeping) {
    records.keeping = keeping;
    FS.mkdirTree(FOLDER);
    FS.mount(IDBFS, {}, FOLDER);
    FS.syncfs(true, function (err) {
      if (err) console.error('zephra: the kept games cannot be read from the browser\'s storage: ' + err);
      removeRunDependency('records');
    });
  }

  const Module = window.Module;
  Module.zephraPersistRecords = persist;
  Module.preRun = (Module.preRun || []).concat(function () {
    ENV.XDG_DATA_HOME = HOME;
    addRunDependency('records');
    if (!navigator.locks) {
      mount(true);
      return;
    }
    navigator.locks.request('zephra-records', { ifAvailable: true }, function (lock) {
      if (!lock) say('Another tab of this page keeps the games and scores: this one keeps its own in memory only.');
      mount(!!lock);
      // Held while the tab lives.
      return lock ? new Promise(function () {}) : null;
    });
  });
  // A tab put away or closed writes what it has, as far as the browser lets it.
  document.addEventListener('visibilitychange', function () {
    if (document.hidden) persist();
  });
  window.addEventListener('pagehide', persist);
})();
