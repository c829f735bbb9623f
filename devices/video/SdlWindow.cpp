#include "devices/video/SdlWindow.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "devices/Platform.h"
#include "devices/video/CopyPixels.h"
#include "devices/video/GlProbe.h"
#include "devices/video/PictureFit.h"
#include "devices/video/Rotation.h"
#include "devices/xprobe/XServer.h"

// The icon's PNG file, embedded at build time.
extern const std::uint8_t WindowIconPng[];
extern const std::size_t WindowIconPng_SIZE;

bool CpuRendererName(const char* name) {
  if (!name) return true;
  const std::string n(name);
  // Mesa's software rasterisers: llvmpipe, softpipe, and the old swrast,
  // which calls itself "Software Rasterizer". A card's name may mention LLVM
  // (Mesa's Radeon drivers compile with it) and still be a card.
  return n.find("llvmpipe") != std::string::npos || n.find("softpipe") != std::string::npos ||
         n.find("swrast") != std::string::npos || n.find("Software Rasterizer") != std::string::npos;
}

namespace {

const char* GlRendererName() {
  using GetString = const unsigned char* (*)(unsigned);
  auto glGetString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned GL_RENDERER_NAME = 0x1F01;
  return glGetString ? reinterpret_cast<const char*>(glGetString(GL_RENDERER_NAME)) : nullptr;
}

}  // namespace

// A GL renderer that draws on the CPU (no graphics card, a virtual display)
// costs several times what copying the picture into the window's pixels
// does, and so does SDL's software renderer, which SDL falls back on where
// no other opens (measured here full screen on 1920 x 1080: more than a
// whole core, against 12 %).
bool RendererDrawsOnTheCpu(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
  if (std::strcmp(info.name, "software") == 0) return true;
  return std::strncmp(info.name, "opengl", 6) == 0 && CpuRendererName(GlRendererName());
}

namespace {

// Whether GL draws on a graphics card here. The X server tells without
// loading GL where it can; elsewhere the name GL's renderer gives, asked in
// a process of its own, says where the drawing is done.
bool GraphicsCardDraws(const TXServer& server) {
#if defined(__linux__) || defined(__FreeBSD__) || defined(__OpenBSD__) || defined(__NetBSD__)
  switch (server.GlCard()) {
    case TGlCard::NoCard: return false;
    case TGlCard::Likely: return true;  // the renderer made in Show has the last word
    case TGlCard::CannotTell: break;
  }
  const std::string name = ProbeGlRenderer();
  return !name.empty() && !CpuRendererName(name.c_str());
#else
  (void)server;
  // Elsewhere SDL's renderer is Direct3D or Metal, which draw on the card.
  return true;
#endif
}

// The game's icon on its window, where the window manager shows one: the
// desktop icon's 64-pixel drawing, carried inside the program.
void SetGameIcon(SDL_Window* window) {
  SDL_RWops* rw = SDL_RWFromConstMem(WindowIconPng, static_cast<int>(WindowIconPng_SIZE));
  if (SDL_Surface* icon = rw ? IMG_Load_RW(rw, 1) : nullptr) {
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
  }
}

// The rows of one 32-bit surface into another of its format, at (x, y).
// SDL's own copy of rows whose length is not a multiple of 16 bytes moves 8
// bytes at a time, and took half of the whole program's time.
void CopyRows(const SDL_Surface* from, SDL_Surface* to, int x, int y) {
  CopyRowBytes(from->pixels, from->pitch, static_cast<Uint8*>(to->pixels) + y * to->pitch + x * 4, to->pitch,
               static_cast<std::size_t>(from->w) * 4, from->h);
}

}  // namespace

TSdlWindow::TSdlWindow(TFontLibrary& fonts, const char* caption, const TWindowOptions& options)
    : TDXDraw(fonts), fonts(fonts), caption(caption) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // nearest neighbour
  const int wanted = options.Scale < 1 ? 1 : options.Scale;
  wantedScale = wanted;
  scaling = options.Scaling;
  rotation = IsRotation(options.Rotation) ? options.Rotation : 0;
  const TWindowFit fit = WindowFit();
  windowW = fit.W;
  windowH = fit.H;
  windowX = 203;
  windowY = 481;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 &&
      (windowX + windowW > usable.x + usable.w || windowY + windowH > usable.y + usable.h)) {
    windowX = SDL_WINDOWPOS_CENTERED;
    windowY = SDL_WINDOWPOS_CENTERED;
  }
  OpenWindow(false);
  xServer = std::make_unique<TXServer>(window);
  managerFullscreen = xServer->ManagerFullscreen();
  // On a page the page scales the canvas; the picture goes into it
  // straight from memory, where the pixels stay exactly the game's.
  page = options.Page;
  softwareFirst = page || !GraphicsCardDraws(*xServer);
  if (options.Fullscreen && !managerFullscreen) {
    CloseWindow();
    OpenWindow(true);
  } else {
    if (options.Fullscreen) SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    fullscreen = options.Fullscreen;
  }
  Show();
  if (wanted > 1) LeaveRoomForTheFrame();
  SDL_AddEventWatch(WatchSize, this);
  const TWindowFit shown = WindowFit();
  if (!shown.Fits)
    std::fprintf(stderr, "zephra: --scale %d does not fit the screen; showing the picture at scale %.3g\n", wanted,
                 shown.Scale);
}

void TSdlWindow::LeaveRoomForTheFrame() {
  int top = 0, left = 0, bottom = 0, right = 0;
  if (fullscreen) return;
  SDL_PumpEvents();
  if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) return;
  frameW = left + right;
  frameH = top + bottom;
  const TWindowFit fit = WindowFit();
  if (fit.W == windowW && fit.H == windowH) return;
  windowW = fit.W;
  windowH = fit.H;
  SDL_SetWindowSize(window, windowW, windowH);
  // Centred with its frame: SDL places the window's inside.
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
    SDL_SetWindowPosition(window, usable.x + left + (usable.w - windowW - frameW) / 2,
                          usable.y + top + (usable.h - windowH - frameH) / 2);
}

void TSdlWindow::OpenWindow(bool fill) {
  Uint32 flags = SDL_WINDOW_HIDDEN;
  int x = windowX, y = windowY, w = windowW, h = windowH;
  if (fill) {
    // A window of the screen's size that no manager moves or decorates.
    SDL_Rect screen{0, 0, w, h};
    SDL_GetDisplayBounds(0, &screen);
    x = screen.x;
    y = screen.y;
    w = screen.w;
    h = screen.h;
    flags |= SDL_WINDOW_BORDERLESS;
    SDL_SetHint(SDL_HINT_X11_FORCE_OVERRIDE_REDIRECT, "1");
  }
  window = SDL_CreateWindow(caption.c_str(), x, y, w, h, flags);
  SDL_SetHint(SDL_HINT_X11_FORCE_OVERRIDE_REDIRECT, "0");
  if (!window) throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
  SetGameIcon(window);
  fullscreen = fill;
}

void TSdlWindow::Show() {
  if (!softwareFirst) {
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (renderer && RendererDrawsOnTheCpu(renderer)) {
      SDL_DestroyRenderer(renderer);
      renderer = nullptr;
      softwareFirst = true;
    }
  }
  if (renderer) {
    // A new renderer starts in whole squares, laid out by itself.
    rendererSmooth = true;
    LayRenderer(false);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    RecreateTexture();
    if (!texture) throw std::runtime_error(std::string("cannot create the window's picture: ") + SDL_GetError());
  } else {
    // Without a graphics device the picture goes straight into the
    // window's own pixels: no renderer, no texture, and shown as it stands
    // the game draws it there (see PaintWindowPixels).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!SDL_GetWindowSurface(window))
      throw std::runtime_error(std::string("cannot draw into the window: ") + SDL_GetError());
  }
  SDL_ShowWindow(window);
  SDL_RaiseWindow(window);
}

SDL_Texture* TSdlWindow::Target(int prescale) {
  int w = 0, h = 0;
  if (turnedTarget && (SDL_QueryTexture(turnedTarget, nullptr, nullptr, &w, &h) != 0 ||
                       w != SurfaceWidth * prescale || h != SurfaceHeight * prescale))
    ForgetTurned();
  if (!turnedTarget)
    turnedTarget = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                     SurfaceWidth * prescale, SurfaceHeight * prescale);
  return turnedTarget;
}

void TSdlWindow::ForgetTurned() {
  if (turnedTarget) SDL_DestroyTexture(turnedTarget);
  turnedTarget = nullptr;
}

TWindowFit TSdlWindow::WindowFit() const {
  const int w = TurnedWidth(rotation), h = TurnedHeight(rotation);
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return {w * wantedScale, h * wantedScale, true, double(wantedScale)};
  return FitWindow(wantedScale, w, h, usable.w - frameW, usable.h - frameH, scaling);
}

void TSdlWindow::LayRenderer(bool smooth) {
  if (smooth == rendererSmooth) return;
  rendererSmooth = smooth;
  // Whole squares: the renderer lays the picture out itself. Smoothly, the
  // picture goes onto the output at the size worked out here.
  if (smooth) {
    SDL_RenderSetLogicalSize(renderer, 0, 0);
  } else {
    SDL_RenderSetLogicalSize(renderer, TurnedWidth(rotation), TurnedHeight(rotation));
    SDL_RenderSetIntegerScale(renderer, SDL_TRUE);
  }
}

void TSdlWindow::CloseWindow() {
  Surface().MoveHome();
  borderedW = borderedH = 0;
  ForgetTexts();
  ForgetTurned();
  if (texture) SDL_DestroyTexture(texture);
  if (renderer) SDL_DestroyRenderer(renderer);
  if (window) SDL_DestroyWindow(window);
  texture = nullptr;
  renderer = nullptr;
  window = nullptr;
}

void TSdlWindow::SetFullscreen(bool on) {
  if (on == fullscreen) return;
  if (managerFullscreen) {
    SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    fullscreen = on;
  } else {
    // No manager to ask: the window is made anew, filling the screen or
    // back where it was.
    CloseWindow();
    OpenWindow(on);
    Show();
  }
  Repaint();
}

void TSdlWindow::RecreateTexture() {
  if (texture) SDL_DestroyTexture(texture);
  ForgetTexts();
  ForgetTurned();
  texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, SurfaceWidth,
                              SurfaceHeight);
  // Between two ticks the back surface holds the last picture flipped.
  SDL_Surface* back = Surface().Handle();
  if (texture) SDL_UpdateTexture(texture, nullptr, back->pixels, back->pitch);
}

TSdlWindow::~TSdlWindow() {
  SDL_DelEventWatch(WatchSize, this);
  CloseWindow();
  ForgetComposed();
}

void TSdlWindow::ForgetComposed() {
  SDL_FreeSurface(composed);
  SDL_FreeSurface(turned);
  composed = turned = nullptr;
}

void TSdlWindow::SetRotation(int degrees) {
  if (!IsRotation(degrees) || degrees == rotation) return;
  rotation = degrees;
  if (!rotation) {
    // Upright, what the turn took is given back.
    ForgetTurned();
    ForgetComposed();
  }
  if (renderer && !rendererSmooth) SDL_RenderSetLogicalSize(renderer, TurnedWidth(rotation), TurnedHeight(rotation));
  Resize();
}

void TSdlWindow::Resize() {
  const TWindowFit fit = WindowFit();
  windowW = fit.W;
  windowH = fit.H;
  borderedW = borderedH = 0;
  // A window that fills the screen stays as it is; the one it goes back to
  // takes the new shape (the manager's fullscreen keeps that size for then).
  if (!fullscreen || managerFullscreen) {
    SDL_SetWindowSize(window, windowW, windowH);
    SDL_Rect usable;
    int x = 0, y = 0;
    SDL_GetWindowPosition(window, &x, &y);
    if (!fullscreen && SDL_GetDisplayUsableBounds(0, &usable) == 0 &&
        (x + windowW > usable.x + usable.w || y + windowH > usable.y + usable.h))
      SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  }
  Repaint();
}

void TSdlWindow::SetScale(int scale) {
  scale = std::clamp(scale, 1, 8);
  if (scale == wantedScale) return;
  wantedScale = scale;
  Resize();
}

void TSdlWindow::SetScaling(TScaling how) {
  if (how == scaling) return;
  scaling = how;
  Resize();
}

// The page lays the canvas out: a picture scaled smoothly fills it in the
// device's pixels, one in whole squares is the picture's size, which the
// page scales.
void TSdlWindow::SetCanvas(int w, int h, int readableText) {
  if (!page || w <= 0 || h <= 0) return;
  readable = std::max(0, readableText);
  int shownW = 0, shownH = 0;
  SDL_GetWindowSize(window, &shownW, &shownH);
  if (w != shownW || h != shownH) SDL_SetWindowSize(window, w, h);
  Repaint();
}

bool TSdlWindow::CanDraw() const {
  if (renderer && !texture) return false;  // lost with the graphics device
  return Initialized && (AlwaysDraw || !(SDL_GetWindowFlags(window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)));
}

void TSdlWindow::HideCursor() { SDL_ShowCursor(SDL_DISABLE); }

double TSdlWindow::RefreshRate() const {
  SDL_DisplayMode mode;
  return SDL_GetWindowDisplayMode(window, &mode) == 0 ? mode.refresh_rate : 0;
}

bool TSdlWindow::PresentWaitsForRefresh() const {
  SDL_RendererInfo info;
  return renderer && SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
}

void TSdlWindow::Present(const TDirectDrawSurface& back) {
  SDL_Surface* surface = back.Handle();
  if (texture) SDL_UpdateTexture(texture, nullptr, surface->pixels, surface->pitch);
  if (renderer) Repaint();
  else PaintWindowPixels(false);
}

SDL_Surface* TSdlWindow::ComposedPicture(SDL_Surface* back, double shownScale) {
  if (!composed) composed = SDL_CreateRGBSurfaceWithFormat(0, SurfaceWidth, SurfaceHeight, 32, back->format->format);
  if (!composed) return nullptr;
  CopyRows(back, composed, 0, 0);
  PaintOverlays(composed, SDL_Rect{0, 0, SurfaceWidth, SurfaceHeight}, 1, false, shownScale);
  if (!rotation) return composed;
  const int w = TurnedWidth(rotation), h = TurnedHeight(rotation);
  if (turned && (turned->w != w || turned->h != h)) {
    SDL_FreeSurface(turned);
    turned = nullptr;
  }
  if (!turned) turned = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, back->format->format);
  if (!turned) return nullptr;
  CopyTurned(static_cast<const std::uint32_t*>(composed->pixels), composed->pitch / 4, SurfaceWidth, SurfaceHeight,
             static_cast<std::uint32_t*>(turned->pixels), turned->pitch / 4, rotation, 1);
  return turned;
}

void TSdlWindow::PaintWindowPixels(bool wholeWindow) {
  SDL_Surface* out = SDL_GetWindowSurface(window);
  if (!out) return;
  const int pw = TurnedWidth(rotation), ph = TurnedHeight(rotation);
  const TPictureFit fit = FitPicture(out->w, out->h, pw, ph, scaling);
  const double scale = static_cast<double>(fit.W) / pw;  // the window's pixels a picture's pixel takes
  // Turned or scaled smoothly, the overlays are drawn into the picture
  // first, and turn and scale with it; but on a page's canvas an upright
  // picture scaled smoothly has them written after, at the device's own
  // resolution, so that their texts are sharp where a phone shows the
  // picture small.
  const bool sharpOverlays = page && fit.Smooth && !rotation;
  const bool composing = rotation || (fit.Smooth && !sharpOverlays);
  // Neither turned nor scaled smoothly (out of fullscreen, say), the window
  // gives back the pictures it composed for those.
  if (!composing) ForgetComposed();
  const int s = fit.Prescale;
  // One pixel a pixel into pixels of the picture's own format: a plain row
  // copy would do, and upright the game draws its picture in the window's
  // pixels themselves, so that nothing copies it there each frame.
  const bool rowsAsTheyAre = s == 1 && !fit.Smooth && out->format->format == SDL_PIXELFORMAT_RGB888 &&
                             out->w >= pw && out->h >= ph && !SDL_MUSTLOCK(out);
  bool inPlace = rowsAsTheyAre && !composing;
  // Centred; the black around it is laid once for each size of the window
  // and of the picture on it.
  SDL_Rect dst{fit.X, fit.Y, fit.W, fit.H};
  if (borderedW != out->w || borderedH != out->h || bordered.X != fit.X || bordered.Y != fit.Y ||
      bordered.W != fit.W || bordered.H != fit.H) {
    Surface().MoveHome();
    SDL_FillRect(out, nullptr, 0);
    borderedW = out->w;
    borderedH = out->h;
    bordered = fit;
    wholeWindow = true;
  }
  if (inPlace) inPlace = Surface().MoveTo(static_cast<Uint8*>(out->pixels) + dst.y * out->pitch + dst.x * 4, out->pitch);
  if (!inPlace) {
    Surface().MoveHome();
    SDL_Surface* picture = Surface().Handle();
    if (composing) picture = ComposedPicture(picture, scale);
    if (!picture) return;
    if (fit.Smooth) {
      scaler.ScaleSurface(picture, out, fit);
    } else if (rowsAsTheyAre) {
      CopyRows(picture, out, dst.x, dst.y);
    } else if (s == 1) {
      SDL_BlitSurface(picture, nullptr, out, &dst);
    } else {
      SDL_BlitScaled(picture, nullptr, out, &dst);
    }
  }
  if (!composing) PaintOverlays(out, dst, sharpOverlays ? scale : s, sharpOverlays, scale, inPlace ? &covered : nullptr);
  // A new frame changes the picture alone; the X server is handed the
  // black around it only when it is laid, or the window was uncovered.
  // The window has its pixels once this returns: what the overlays
  // covered of the game's picture can go back.
  SDL_Rect shown;
  const SDL_Rect all{0, 0, out->w, out->h};
  if (wholeWindow || !SDL_IntersectRect(&dst, &all, &shown)) SDL_UpdateWindowSurface(window);
  else SDL_UpdateWindowSurfaceRects(window, &shown, 1);
  if (inPlace) FinishWindowCopies();
  covered.GiveBack(out);
}

int TSdlWindow::WatchSize(void* self, SDL_Event* event) {
  auto* owner = static_cast<TSdlWindow*>(self);
  // SDL tells of the new size, by one of these events or both, before the
  // old pixels' memory goes (at the next SDL_GetWindowSurface).
  const bool resized = event->type == SDL_WINDOWEVENT && (event->window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                                                          event->window.event == SDL_WINDOWEVENT_RESIZED);
  if (resized && owner->window && event->window.windowID == SDL_GetWindowID(owner->window))
    owner->Surface().MoveHome();
  return 1;
}

void TSdlWindow::Repaint() {
  if (!renderer) {
    PaintWindowPixels(true);
    return;
  }
  if (!texture) return;
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer, &w, &h);
  const int pw = TurnedWidth(rotation), ph = TurnedHeight(rotation);
  // A renderer that cannot draw into a texture keeps to whole squares.
  TPictureFit fit = FitPicture(w, h, pw, ph, SDL_RenderTargetSupported(renderer) ? scaling : TScaling::Whole);
  // Turned or smooth, the picture and its overlays are drawn upright into a
  // texture of the picture's size in whole squares of the prescale, which
  // then goes onto the output: turned, scaled down smoothly, or both.
  SDL_Texture* target = rotation || fit.Smooth ? Target(fit.Smooth ? fit.Prescale : 1) : nullptr;
  if (fit.Smooth && !target) fit = FitPicture(w, h, pw, ph, TScaling::Whole);
  LayRenderer(fit.Smooth);
  // Only a picture that leaves a border needs the black around it.
  if (fit.X > 0 || fit.Y > 0 || fit.W < w || fit.H < h) SDL_RenderClear(renderer);
  const auto draw = [this] {
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    RenderOverlays();
  };
  if (target) {
    SDL_SetTextureScaleMode(target, fit.Smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    // In whole squares the renderer's logical size is the picture's.
    const SDL_Rect onto = fit.Smooth ? SDL_Rect{fit.X, fit.Y, fit.W, fit.H} : SDL_Rect{0, 0, pw, ph};
    if (!RenderTurned(renderer, target, rotation, fit.Smooth ? fit.Prescale : 1, onto, draw)) draw();
  } else {
    // Upright in whole squares, straight onto the output; a renderer that
    // cannot draw into a texture shows a turned picture upright too.
    draw();
  }
  SDL_RenderPresent(renderer);  // waits for the vertical blank
}
