// Replays in the page: the replay of the game under way, or of the last one
// played, saved to the player's disk; and a replay file opened from the disk
// (the chooser, or a file dropped anywhere on the page) watched in the game
// with the viewer's keys (P or Space pause, period one frame on, Up and Down
// the speed, Left and Right 10 s back and on, Home the start); its end, or
// the "Back to the game" button, goes back to a fresh game (the page keeps
// Escape for leaving full screen).
//
// The page loads this file beside index.js. Its buttons go into the element
// with id "replays" when the page has one, else into the page's panel of
// controls (#panel), else into a bar of their own along the bottom. What it does is also there
// for the page's own controls: window.zephraReplays.save(), .open() (the
// chooser), .watch(text, name), .back(), .watching() and .last() ({text,
// name}).
(function () {
  'use strict';

  // No replay is near this: four hours of play make some 20 MB. A larger
  // file is refused before it is read, so that it never takes the game's
  // memory.
  const MaxReplayBytes = 64 * 1024 * 1024;

  // The game's functions, once its program runs (and until it has ended).
  function game() {
    const m = window.Module;
    if (!m || !m.calledRun || typeof m._zephra_last_replay !== 'function') return null;
    return m;
  }

  // The page lays its controls out again when the window changes; it is
  // told so when they change.
  function relayout() {
    window.dispatchEvent(new Event('resize'));
  }

  function say(text) {
    const status = document.getElementById('status');
    if (!status) {
      console.log(text);
      return;
    }
    status.textContent = text;
    relayout();
  }

  // The text of the replay and its file name; null when there is none.
  function last() {
    const m = game();
    if (!m) return null;
    const text = m.UTF8ToString(m._zephra_last_replay());
    if (!text) return null;
    const name = m.UTF8ToString(m._zephra_last_replay_name()) || 'zephra.replay';
    return { text: text, name: name.replace('.part.replay', '.replay') };
  }

  function save() {
    const replay = last();
    if (!replay) {
      say('No game played yet: a replay is kept of each game.');
      return false;
    }
    const url = URL.createObjectURL(new Blob([replay.text], { type: 'text/plain' }));
    const a = document.createElement('a');
    a.href = url;
    a.download = replay.name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(url); }, 10000);
    return true;
  }

  // Hands a string to the game as C text in its memory; the caller frees
  // it. 0 when the game has no memory for it.
  function cText(m, text) {
    const size = m.lengthBytesUTF8(text) + 1;
    const at = m._malloc(size);
    if (at) m.stringToUTF8(text, at, size);
    return at;
  }

  function watch(text, name) {
    const m = game();
    if (!m) {
      say('The game is not running.');
      return false;
    }
    const t = cText(m, text), n = cText(m, name || 'the replay');
    let status = 3;
    try {
      if (t && n) status = m._zephra_watch_replay(t, n);
    } finally {
      if (t) m._free(t);
      if (n) m._free(n);
    }
    if (status === 3) {
      say((name || 'That file') + ' is too large for the game to take in.');
      return false;
    }
    if (status !== 0) {
      say((name || 'That file') + ' is no replay this game reads (the console says why).');
      return false;
    }
    say('');
    const canvas = document.getElementById('canvas');
    if (canvas) canvas.focus();
    return true;
  }

  function megabytes(bytes) { return Math.round(bytes / 1024 / 1024) + ' MB'; }

  function watchFile(file) {
    if (!file) return;
    if (file.size > MaxReplayBytes) {
      say(file.name + ' is ' + megabytes(file.size) + ', more than any replay (' + megabytes(MaxReplayBytes) +
          ' at most): it is not read.');
      return;
    }
    file.text().then(function (text) { watch(text, file.name); },
                     function () { say(file.name + ' could not be read.'); });
  }

  const chooser = document.createElement('input');
  chooser.type = 'file';
  chooser.accept = '.replay,text/plain';
  chooser.style.display = 'none';
  chooser.addEventListener('change', function () {
    watchFile(chooser.files[0]);
    chooser.value = '';
  });

  function open() { chooser.click(); }

  function button(label, action) {
    const b = document.createElement('button');
    b.type = 'button';
    b.className = 'replay-button';
    b.textContent = label;
    b.addEventListener('click', function (e) {
      action();
      e.target.blur();
      const canvas = document.getElementById('canvas');
      if (canvas) canvas.focus();
    });
    return b;
  }

  function watching() {
    const m = game();
    return !!m && m._zephra_watching() === 1;
  }

  function back() {
    const m = game();
    if (m) m._zephra_stop_watching();
  }

  let backButton = null;
  // The way back is shown while a replay is watched.
  setInterval(function () {
    if (!backButton) return;
    const display = watching() ? '' : 'none';
    if (backButton.style.display === display) return;
    backButton.style.display = display;
    relayout();
  }, 300);

  function place() {
    // The page's own place for them, else its panel of controls (before the
    // words on the keys), else a small bar of their own along the bottom.
    let box = document.getElementById('replays') || document.getElementById('panel') ||
              document.getElementById('bar');
    if (!box) {
      box = document.createElement('div');
      box.id = 'replays';
      box.style.cssText = 'position:fixed;left:0;right:0;bottom:0;display:flex;gap:6px;justify-content:center';
      document.body.appendChild(box);
    }
    const before = box.querySelector('#keys');
    backButton = button('Back to the game', back);
    backButton.style.display = 'none';
    for (const el of [button('Save last replay', save), button('Watch a replay...', open), backButton, chooser])
      box.insertBefore(el, before);
    relayout();
  }

  // A replay file dropped anywhere on the page is watched.
  window.addEventListener('dragover', function (e) {
    if (e.dataTransfer && Array.prototype.indexOf.call(e.dataTransfer.types, 'Files') >= 0) {
      e.preventDefault();
      e.dataTransfer.dropEffect = 'copy';
    }
  });
  window.addEventListener('drop', function (e) {
    if (!e.dataTransfer || !e.dataTransfer.files.length) return;
    e.preventDefault();
    watchFile(e.dataTransfer.files[0]);
  });

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', place);
  else place();

  window.zephraReplays = { last: last, save: save, open: open, watch: watch, back: back, watching: watching };
})();
