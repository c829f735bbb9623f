// The page sends its player's games to the board of best games, as the
// window does (submit/BoardSender.h), when the player has chosen to: a
// board and a name in the settings (localStorage 'zephra/settings.conf':
// board = https://board.example/, name = Ann). The page sends only to the
// board that served it, which is where its content security policy lets it
// reach; the board's address in the settings must be that board's.
//
// The game keeps each game waiting in its records (the page's storage,
// web/storage.js) before it hands it here, and hands it again later, and
// at the next visit, until the board has answered for it. This module only
// carries one game and its reply: Module.zephraBoardSend(id, board, name,
// replay, file), answered through the game's zephra_board_reply.
//
// Whether a board served the page is asked of the page's own origin: a
// board answers api/health, beside the game's folder (/play/), with
// {"ok": true}; any other server does not.
(function () {
  'use strict';
  const api = new URL('../api/', window.location.href);
  const games = new URL('games', api).href;
  const MaxBody = 64 * 1024;
  let served = null;  // the answer to whether a board served the page, once known

  function servedByBoard() {
    if (!served) {
      served = fetch(new URL('health', api), { cache: 'no-store', credentials: 'same-origin' })
        .then(function (r) { return r.ok ? r.json() : null; })
        .then(function (j) { return !!(j && j.ok === true); }, function (err) {
          // Only a server's answer settles it: no network asks again next time.
          served = null;
          throw err;
        });
    }
    return served;
  }

  // The reply handed to the game, its texts in the game's memory for the call.
  function reply(id, status, body, retryAfter, failure) {
    const m = window.Module;
    if (!m || !m.calledRun || typeof m._zephra_board_reply !== 'function') return;
    const texts = [body, retryAfter, failure].map(function (text) {
      const size = m.lengthBytesUTF8(text) + 1;
      const at = m._malloc(size);
      if (at) m.stringToUTF8(text, at, size);
      return at;
    });
    try {
      if (texts.every(Boolean)) m._zephra_board_reply(id, status, texts[0], texts[1], texts[2]);
    } finally {
      texts.forEach(function (at) { if (at) m._free(at); });
    }
  }

  window.Module.zephraBoardSend = function (id, board, name, replay, file) {
    let chosen = '';
    try {
      chosen = new URL('api/games', board).href;
    } catch (e) {}
    servedByBoard().then(function (ours) {
      if (!ours) return reply(id, 0, '', '', 'this page was not served by a board of best games');
      if (chosen !== games) {
        return reply(id, 0, '', '', 'the page sends its games only to the board that served it (' +
                     new URL('..', api).href + '), not to ' + board);
      }
      const form = new FormData();
      form.append('name', name);
      form.append('replay', new Blob([replay], { type: 'text/plain' }), file);
      return fetch(games, { method: 'POST', body: form, cache: 'no-store', credentials: 'same-origin' })
        .then(function (r) {
          return r.text().then(function (text) {
            reply(id, r.status, text.slice(0, MaxBody), r.headers.get('Retry-After') || '', '');
          });
        });
    }).catch(function (err) {
      reply(id, 0, '', '', 'the board could not be reached (' + ((err && err.message) || err) + ')');
    });
  };
})();
