// Where the picture and the controls go: the picture beside the controls or
// above them, whichever shows it larger, in the shape the game gives its
// canvas (turned for a monitor on its side, 490 x 650). Whole device pixels
// per game pixel where that fills the room nearly as well (to 5 %); else
// the largest size that fits, drawn sharp at the next whole scale and
// scaled down smoothly. "Whole pixels" keeps whole pixels always. Full
// screen (its button, F11, Alt+Enter) is the stage's.
'use strict';
(function () {
  const zephra = window.zephra;
  const canvas = document.getElementById('canvas');
  const view = document.getElementById('view');
  const screen = document.getElementById('screen');
  const stage = document.getElementById('stage');
  const panel = document.getElementById('panel');
  const wholeButton = document.getElementById('whole');
  const viewContext = view.getContext('2d', { alpha: false });
  let prescale = 0;  // the view's whole-number scale, 0 while the canvas is shown itself
  let shape = '';    // the canvas's size the layout was made for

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
    const W = canvas.width, H = canvas.height;
    shape = W + 'x' + H;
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
    let device, p = 0;
    if (whole >= 1 && (wholeOnly || whole / fill >= 0.95)) {
      device = whole;                          // sharp squares, the canvas itself
    } else {
      device = fill;
      p = fill > 1 ? Math.ceil(fill) : 0;      // below one the browser's smooth scaling is all there is
    }
    const w = W * device / dpr, h = H * device / dpr;
    // On whole device pixels, so that a whole scale stays sharp.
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
    canvas.classList.toggle('smooth', device !== whole);
    prescale = p;
    if (p && (view.width !== W * p || view.height !== H * p)) {
      view.width = W * p;
      view.height = H * p;
    }
    view.classList.toggle('shown', p > 0);
    if (p) copyPicture();
    wholeButton.setAttribute('aria-pressed', wholeOnly ? 'true' : 'false');
  }

  // The game's picture, each game pixel a p x p square of the view.
  function copyPicture() {
    if (!prescale) return;
    viewContext.imageSmoothingEnabled = false;
    viewContext.drawImage(canvas, 0, 0, canvas.width * prescale, canvas.height * prescale);
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(function () {});
  }

  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
  zephra.on('layout', fit);
  // The game turns its canvas (F10, the settings' rotation): the picture
  // takes the canvas's shape from the frame it changes on.
  zephra.on('frame', function () {
    if (canvas.width + 'x' + canvas.height !== shape) fit();
    else copyPicture();
  });
  zephra.on('pause', copyPicture);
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
