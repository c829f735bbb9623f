// The page's pause, beside the game's own P: its button, the tab hidden or
// the window left (the game then waits for the player, with no catching
// up), and a tap on the paused picture going on (web/options.js: unless
// the options screen has it).
'use strict';
(function () {
  const zephra = window.zephra;
  const button = document.getElementById('pause');
  let paused = false;

  function setPaused(on) {
    const f = zephra.game('set_paused');
    if (f) f(on ? 1 : 0);
  }

  zephra.on('pause', function (on) {
    paused = on;
    button.textContent = paused ? 'Go on' : 'Pause';
    button.setAttribute('aria-pressed', paused ? 'true' : 'false');
  });
  button.addEventListener('click', function () {
    setPaused(!paused);
    button.blur();
  });
  // A finger lifted from the picture, or from anywhere it steers from,
  // goes on; a tap that began on the options screen is the screen's, even
  // when it closed the screen (its Back).
  let onOptions = false;
  window.addEventListener('touchstart', function () { onOptions = zephra.optionsOpen(); });
  window.addEventListener('touchend', function (e) {
    if (paused && !onOptions && !zephra.isControl(e.target)) setPaused(false);
  });
  document.addEventListener('visibilitychange', function () {
    if (document.hidden) setPaused(true);
  });
  document.addEventListener('freeze', function () { setPaused(true); });
  window.addEventListener('blur', function () { setPaused(true); });
})();
