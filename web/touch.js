// Touch play: the touch controls (big buttons, Repair among them) come with
// the first touch and go when a key or a pad is used, and the game's words
// over its picture say what a finger does; Repair is held like the game's
// button 2. Fingers steer the ship in the game itself (its touch steering),
// in the picture's turn: on the picture, and anywhere else on the page but
// its controls, so that a thumb below the picture leaves the ship in sight.
'use strict';
(function () {
  const zephra = window.zephra;
  const canvas = document.getElementById('canvas');

  function tellGame() {
    const f = zephra.game('use_touch');
    if (f) f(document.body.classList.contains('touch') ? 1 : 0);
  }

  function useTouch(on) {
    if (document.body.classList.contains('touch') === on) return;
    document.body.classList.toggle('touch', on);
    tellGame();
    zephra.emit('layout');
  }
  zephra.on('layout', tellGame);  // the game learns it once it runs, too

  // A finger that starts off the picture and off the controls, handed to
  // the game as SDL hands one on the canvas: where it is in the canvas's
  // widths and heights (beyond 0 to 1 here), as only its movement counts.
  const steering = new Set();
  function steer(kind) {
    return function (e) {
      const f = zephra.game('finger');
      const r = canvas.getBoundingClientRect();
      for (const t of e.changedTouches) {
        if (kind === 0) {
          if (t.target === canvas || zephra.isControl(t.target)) continue;
          steering.add(t.identifier);
        } else if (!steering.has(t.identifier)) {
          continue;
        } else if (kind === 2) {
          steering.delete(t.identifier);
        }
        if (f && r.width > 0 && r.height > 0) f(kind, t.identifier, (t.clientX - r.left) / r.width, (t.clientY - r.top) / r.height);
      }
    };
  }
  window.addEventListener('touchstart', steer(0), { passive: true });
  window.addEventListener('touchmove', steer(1), { passive: true });
  window.addEventListener('touchend', steer(2), { passive: true });
  window.addEventListener('touchcancel', steer(2), { passive: true });

  function holdButton(id, button) {
    const el = document.getElementById(id);
    const press = function (down) { return function (e) {
      e.preventDefault();
      const f = zephra.game('press');
      if (f) f(button, down ? 1 : 0);
    }; };
    el.addEventListener('pointerdown', press(true));
    for (const type of ['pointerup', 'pointercancel', 'pointerleave']) el.addEventListener(type, press(false));
  }
  holdButton('repair', 2);

  window.addEventListener('keydown', function (e) {
    if (e.isTrusted) useTouch(false);
  }, true);
  window.addEventListener('touchstart', function () { useTouch(true); }, { capture: true, passive: true });

  // Gamepads send no events the page can wait on: a light look now and
  // then, for a press that wakes the sound and puts the touch controls away.
  if (navigator.getGamepads) setInterval(function () {
    for (const pad of navigator.getGamepads()) {
      if (pad && pad.buttons.some(function (b) { return b.pressed; })) {
        if (zephra.wakeSound) zephra.wakeSound();
        useTouch(false);
        return;
      }
    }
  }, 250);
})();
