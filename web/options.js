// The page's way to the game's options screen: its button, over the title
// or over the game paused, and again to put it away. Fingers then steer the screen itself (its rows,
// < and >, Back), so a tap on the paused picture while it is up is its own,
// never the pause's going on.
'use strict';
(function () {
  const zephra = window.zephra;
  const button = document.getElementById('options');

  zephra.optionsOpen = function () {
    const f = zephra.game('options_open');
    return !!(f && f());
  };
  button.addEventListener('click', function () {
    const f = zephra.game('options');
    if (f) f(document.body.classList.contains('touch') ? 1 : 0);
    button.blur();
  });
})();
