// Touch play: the touch controls (big buttons, Repair among them) come with
// the first touch and go when a key or a pad is used; Repair is held like
// the game's button 2. Fingers on the picture steer the ship in the game
// itself (its touch steering), in the picture's turn.
'use strict';
(function () {
  const zephra = window.zephra;

  function useTouch(on) {
    if (document.body.classList.contains('touch') === on) return;
    document.body.classList.toggle('touch', on);
    zephra.emit('layout');
  }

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
