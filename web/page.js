// The page around the game: what its modules share (web/layout.js, touch.js,
// sound.js, pause.js, options.js, offline.js, replays.js), and the game's start: its
// options from the page's address, the status line, the end.
//
// Each module is one concern and talks to the others through window.zephra:
// zephra.on(name, f) and zephra.emit(name, ...) for what happens ('frame'
// after each of the game's frames, 'pause' with the game's pause, 'layout'
// when the controls change size or the game starts), zephra.game(name) for
// one of the game's functions (null before it runs and once it has ended),
// zephra.say(text) for the status line, zephra.isControl(element) for
// whether a touch there is meant for the page's controls.
'use strict';
(function () {
  const heard = {};
  const zephra = window.zephra = {
    on: function (name, f) { (heard[name] = heard[name] || []).push(f); },
    emit: function (name) {
      const args = Array.prototype.slice.call(arguments, 1);
      for (const f of heard[name] || []) f.apply(null, args);
    },
    ended: false,
    // Emscripten names the game's functions before its code has loaded, and
    // a call then throws: none is handed out until the game runs.
    game: function (name) {
      const f = window.Module && Module.calledRun && Module['_zephra_' + name];
      return typeof f === 'function' && !zephra.ended ? f : null;
    },
    isControl: function (el) {
      return !!(el && el.closest && el.closest('button, a, input, select, label'));
    },
    say: function (text) {
      const status = document.getElementById('status');
      if (status.textContent === text) return;
      status.textContent = text;
      zephra.emit('layout');
    },
  };

  // The page address carries the game's options: ?--seed=5&--mute
  // becomes --seed 5 --mute. A replay named there is fetched from beside the page.
  const args = [];
  let replay = null;
  const query = window.location.search.replace(/^\?/, '');
  if (query) for (const part of query.split('&')) {
    if (!part) continue;
    const eq = part.indexOf('=');
    const name = decodeURIComponent(eq < 0 ? part : part.slice(0, eq));
    args.push(name);
    if (eq >= 0) {
      const value = decodeURIComponent(part.slice(eq + 1));
      args.push(value);
      if (name === '--replay') replay = value;
    }
  }

  const canvas = document.getElementById('canvas');
  window.Module = {
    canvas: canvas,
    arguments: args,
    preRun: [function () {
      if (!replay) return;
      const name = replay;
      addRunDependency('replay');
      fetch(name).then(function (r) {
        if (!r.ok) throw new Error(r.status + ' ' + r.statusText);
        return r.arrayBuffer();
      }).then(function (data) {
        const path = name.startsWith('/') ? name : '/' + name;
        const dir = path.slice(0, path.lastIndexOf('/'));
        if (dir) FS.mkdirTree(dir);
        FS.writeFile(path, new Uint8Array(data));
      }).catch(function (err) {
        Module.printErr('zephra: ' + name + ': ' + err.message);
      }).finally(function () {
        removeRunDependency('replay');
      });
    }],
    print: function (text) { console.log(text); },
    printErr: function (text) { console.error(text); },
    setStatus: function (text) {
      // Emscripten reports "Downloading data... (loaded/total)" and the like.
      const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text);
      zephra.say(m ? 'Loading ' + Math.round(100 * m[1] / m[2]) + '%' : text || '');
    },
    monitorRunDependencies: function (left) {
      if (left === 0) zephra.say('');
    },
    onRuntimeInitialized: function () {
      zephra.say('');
      canvas.focus();
    },
    // The game has started: the keys under the picture are its own.
    postRun: [function () {
      const f = zephra.game('key_hints');
      if (f) document.getElementById('keys').textContent = Module.UTF8ToString(f());
      zephra.emit('layout');
    }],
    postMainLoop: function () { zephra.emit('frame'); },
    // The game's pause, whoever asked for it (P, the button, the page).
    onPauseChange: function (on) { zephra.emit('pause', !!on); },
    onExit: function (code) {
      zephra.ended = true;
      zephra.say(code === 0 ? 'The game has ended. Reload the page to play again.'
                            : 'The game stopped (status ' + code + ').');
      document.title = 'Zephra (ended)';
    },
  };
  window.addEventListener('error', function () {
    zephra.say('The game could not start in this browser.');
  });
})();
