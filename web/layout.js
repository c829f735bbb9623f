// Where the picture and the controls go: the picture beside the controls or
// above them, whichever shows it larger, in the shape the game gives its
// picture (turned for a monitor on its side, 490 x 650). Whole device pixels
// per game pixel where that fills the room nearly as well (to 5 %): then the
// canvas is the picture's size and the browser shows each of its pixels as
// a square. Else the largest size that fits: the canvas is that size in
// device pixels, which the game fills itself, sharp (each edge blurred by
// one device pixel at most) and with its texts written at the device's
// resolution, no smaller than 12 CSS pixels. "Whole pixels" keeps whole
// pixels always. Full screen (its button, F11, Alt+Enter) is the stage's.
'use strict';
(function () {
  const zephra = window.zephra;
  const screen = document.getElementById('screen');
  const stage = document.getElementById('stage');
  const panel = document.getElementById('panel');
  const wholeButton = document.getElementById('whole');
  const readable = 12;  // CSS pixels: the smallest text the game writes over its picture
  let rotation = 0;     // the picture's turn the layout was made for

  let wholeOnly = false;
  try { wholeOnly = localStorage.getItem('zephra.whole') === '1'; } catch (e) {}

  function roomFor(layout) {
    stage.classList.toggle('below', layout === 'below');
    stage.classList.toggle('beside', layout === 'beside');
    const vw = window.innerWidth, vh = window.innerHeight;
    const hidden = getComputedStyle(panel).display === 'none';
    if (layout === 'below') {
      Object.assign(panel.style, { left: '0px', top: '0px', width: vw + 'px', height: '' });
      const ph = hidden ? 0 : panel.offsetHeight;
      return { w: vw, h: vh - ph, panel: ph };
    }
    Object.assign(panel.style, { left: '0px', top: '0px', width: '', height: '' });
    const pw = hidden ? 0 : panel.offsetWidth;
    return { w: vw - pw, h: vh, panel: pw };
  }

  function fit() {
    const turn = zephra.game('rotation');
    rotation = turn ? turn() : 0;
    const W = rotation ? 490 : 650, H = rotation ? 650 : 490;
    const dpr = window.devicePixelRatio || 1;
    const vw = window.innerWidth, vh = window.innerHeight;
    let best = null;
    for (const layout of ['below', 'beside']) {
      const room = roomFor(layout);
      const s = Math.max(0.05, Math.min(room.w / W, room.h / H));
      if (!best || s > best.s + 1e-9) best = { layout, room, s };
    }
    const room = roomFor(best.layout);
    const fill = best.s * dpr;                 // device pixels per game pixel that would fill the room
    const whole = Math.floor(fill + 1e-9);
    let cw, ch, w, h;
    if (whole >= 1 && (wholeOnly || whole / fill >= 0.95)) {
      cw = W;                                  // sharp squares: the browser scales the picture's own pixels
      ch = H;
      w = W * whole / dpr;
      h = H * whole / dpr;
    } else {
      cw = Math.max(1, Math.round(W * fill));  // the game fills the device's pixels itself
      ch = Math.max(1, Math.round(H * fill));
      w = cw / dpr;
      h = ch / dpr;
    }
    // On whole device pixels, so that the canvas meets them one to one.
    const snap = (v) => Math.floor(v * dpr) / dpr;
    let left, top;
    if (best.layout === 'below') {
      left = snap((vw - w) / 2);
      top = snap(Math.max(0, (vh - h - room.panel) / 2));
      Object.assign(panel.style, { left: '0px', width: vw + 'px', top: (top + h) + 'px' });
    } else {
      left = snap(Math.max(0, (vw - w - room.panel) / 2));
      top = snap((vh - h) / 2);
      Object.assign(panel.style, { left: (left + w) + 'px', width: '', top: '0px', height: vh + 'px' });
    }
    Object.assign(screen.style, { left: left + 'px', top: top + 'px', width: w + 'px', height: h + 'px' });
    const show = zephra.game('set_canvas');
    if (show) show(cw, ch, Math.ceil(readable * cw / w - 1e-9));
    wholeButton.setAttribute('aria-pressed', wholeOnly ? 'true' : 'false');
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(function () {});
  }

  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
  zephra.on('layout', fit);
  // The game turns its picture (F10, the settings' rotation): the layout
  // takes the turned shape from the frame it changes on.
  zephra.on('frame', function () {
    const turn = zephra.game('rotation');
    if (turn && turn() !== rotation) fit();
  });
  wholeButton.addEventListener('click', function () {
    wholeOnly = !wholeOnly;
    try { localStorage.setItem('zephra.whole', wholeOnly ? '1' : '0'); } catch (e) {}
    fit();
  });
  document.getElementById('fullscreen').addEventListener('click', function (e) {
    toggleFullscreen();
    e.currentTarget.blur();
  });
  // Escape is the browser's: it leaves full screen, and never ends the game.
  window.addEventListener('keydown', function (e) {
    if (e.key === 'Escape') {
      e.preventDefault();
      e.stopImmediatePropagation();
      if (document.fullscreenElement) document.exitFullscreen();
    } else if (e.key === 'F11' || (e.key === 'Enter' && e.altKey)) {
      e.preventDefault();
      e.stopImmediatePropagation();
      toggleFullscreen();
    }
  }, true);
  fit();
})();
