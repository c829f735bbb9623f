// Browsers keep sound off until the player does something: the first key,
// touch, click or pad press turns it on.
'use strict';
(function () {
  const zephra = window.zephra;
  function wake() {
    const sdl = window.Module && Module.SDL2;
    if (sdl && sdl.audioContext && sdl.audioContext.state === 'suspended') sdl.audioContext.resume();
  }
  zephra.wakeSound = wake;
  window.addEventListener('keydown', wake, true);
  window.addEventListener('mousedown', wake, true);
  window.addEventListener('touchstart', wake, { capture: true, passive: true });
  window.addEventListener('touchend', wake, { capture: true, passive: true });
})();
