#include "devices/video/SdlWindow.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "devices/video/GlProbe.h"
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

// A GL renderer that draws on the CPU (no graphics card, a virtual display)
// costs several times what SDL's own software path does.
bool DrawsOnTheCpu(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) return false;
  return CpuRendererName(GlRendererName());
}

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

// The largest whole scale up to wanted at which a picture of w x h fits the
// screen's usable area; at least 1.
int FittingScale(int wanted, int w, int h) {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return wanted;
  int s = wanted;
  while (s > 1 && (w * s > usable.w || h * s > usable.h)) --s;
  return s;
}

}  // namespace

TSdlWindow::TSdlWindow(TFontLibrary& fonts, const char* caption, const TWindowOptions& options)
    : TDXDraw(fonts), fonts(fonts), caption(caption) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // nearest neighbour
  const int wanted = options.Scale < 1 ? 1 : options.Scale;
  wantedScale = wanted;
  rotation = IsRotation(options.Rotation) ? options.Rotation : 0;
  scale = FittingScale(wanted, TurnedWidth(rotation), TurnedHeight(rotation));
  if (scale < wanted)
    std::fprintf(stderr, "zephra: --scale %d does not fit the screen; showing the picture at scale %d\n", wanted,
                 scale);
  windowX = 203;
  windowY = 481;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 &&
      (windowX + TurnedWidth(rotation) * scale > usable.x + usable.w ||
       windowY + TurnedHeight(rotation) * scale > usable.y + usable.h)) {
    windowX = SDL_WINDOWPOS_CENTERED;
    windowY = SDL_WINDOWPOS_CENTERED;
  }
  OpenWindow(false);
  xServer = std::make_unique<TXServer>(window);
  managerFullscreen = xServer->ManagerFullscreen();
  // On a page the page scales the canvas; the picture goes into it
  // straight from memory, where the pixels stay exactly the game's.
  softwareFirst = options.Page || !GraphicsCardDraws(*xServer);
  if (options.Fullscreen && !managerFullscreen) {
    CloseWindow();
    OpenWindow(true);
  } else {
    if (options.Fullscreen) SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    fullscreen = options.Fullscreen;
  }
  Show();
}

void TSdlWindow::OpenWindow(bool fill) {
  Uint32 flags = SDL_WINDOW_HIDDEN;
  int x = windowX, y = windowY, w = TurnedWidth(rotation) * scale, h = TurnedHeight(rotation) * scale;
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
    if (renderer && DrawsOnTheCpu(renderer)) {
      SDL_DestroyRenderer(renderer);
      renderer = nullptr;
      softwareFirst = true;
    }
  }
  if (renderer) {
    SDL_RenderSetLogicalSize(renderer, TurnedWidth(rotation), TurnedHeight(rotation));
    SDL_RenderSetIntegerScale(renderer, SDL_TRUE);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    RecreateTexture();
    if (!texture) throw std::runtime_error(std::string("cannot create the window's picture: ") + SDL_GetError());
  } else {
    // Without a graphics device the picture goes straight into the
    // window's own pixels: no renderer, no texture, one copy a frame.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!SDL_GetWindowSurface(window))
      throw std::runtime_error(std::string("cannot draw into the window: ") + SDL_GetError());
  }
  SDL_ShowWindow(window);
  SDL_RaiseWindow(window);
}

void TSdlWindow::ForgetTurned() {
  if (turnedTarget) SDL_DestroyTexture(turnedTarget);
  turnedTarget = nullptr;
}

void TSdlWindow::CloseWindow() {
  borderedW = borderedH = borderedScale = 0;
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
  CloseWindow();
  SDL_FreeSurface(composed);
  SDL_FreeSurface(turned);
}

void TSdlWindow::SetRotation(int degrees) {
  if (!IsRotation(degrees) || degrees == rotation) return;
  rotation = degrees;
  if (!rotation) {
    // Upright, what the turn took is given back.
    ForgetTurned();
    SDL_FreeSurface(composed);
    SDL_FreeSurface(turned);
    composed = turned = nullptr;
  }
  const int w = TurnedWidth(rotation), h = TurnedHeight(rotation);
  scale = FittingScale(wantedScale, w, h);
  if (renderer) SDL_RenderSetLogicalSize(renderer, w, h);
  borderedW = borderedH = borderedScale = 0;
  // A window that fills the screen stays as it is; the one it goes back to
  // takes the new shape (the manager's fullscreen keeps that size for then).
  if (!fullscreen || managerFullscreen) {
    SDL_SetWindowSize(window, w * scale, h * scale);
    SDL_Rect usable;
    int x = 0, y = 0;
    SDL_GetWindowPosition(window, &x, &y);
    if (!fullscreen && SDL_GetDisplayUsableBounds(0, &usable) == 0 &&
        (x + w * scale > usable.x + usable.w || y + h * scale > usable.y + usable.h))
      SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  }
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
  Repaint();
}

SDL_Surface* TSdlWindow::TurnedPicture(SDL_Surface* back) {
  if (!composed) composed = SDL_CreateRGBSurfaceWithFormat(0, SurfaceWidth, SurfaceHeight, 32, back->format->format);
  const int w = TurnedWidth(rotation), h = TurnedHeight(rotation);
  if (turned && (turned->w != w || turned->h != h)) {
    SDL_FreeSurface(turned);
    turned = nullptr;
  }
  if (!turned) turned = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, back->format->format);
  if (!composed || !turned) return nullptr;
  SDL_BlitSurface(back, nullptr, composed, nullptr);
  PaintOverlays(composed, SDL_Rect{0, 0, SurfaceWidth, SurfaceHeight}, 1);
  CopyTurned(static_cast<const std::uint32_t*>(composed->pixels), composed->pitch / 4, SurfaceWidth, SurfaceHeight,
             static_cast<std::uint32_t*>(turned->pixels), turned->pitch / 4, rotation, 1);
  return turned;
}

void TSdlWindow::PaintWindowPixels() {
  SDL_Surface* out = SDL_GetWindowSurface(window);
  if (!out) return;
  // Turned, the overlays are drawn into the picture before it turns.
  SDL_Surface* picture = Surface().Handle();
  if (rotation) picture = TurnedPicture(picture);
  if (!picture) return;
  const int pw = picture->w, ph = picture->h;
  // The largest whole scale that fits, centred; the black around it is
  // laid once for each size of the window.
  const int s = std::max(1, std::min(out->w / pw, out->h / ph));
  SDL_Rect dst{(out->w - pw * s) / 2, (out->h - ph * s) / 2, pw * s, ph * s};
  if (borderedW != out->w || borderedH != out->h || borderedScale != s) {
    SDL_FillRect(out, nullptr, 0);
    borderedW = out->w;
    borderedH = out->h;
    borderedScale = s;
  }
  if (s == 1 && picture->format->format == out->format->format && out->w >= pw && out->h >= ph &&
      !SDL_MUSTLOCK(out)) {
    // Row by row with the C library's copy: SDL's own copy of rows whose
    // length is not a multiple of 16 bytes moves 8 bytes at a time, and
    // took half of the whole program's time.
    const std::size_t bytes = static_cast<std::size_t>(pw) * 4;
    for (int y = 0; y < ph; ++y)
      std::memcpy(static_cast<Uint8*>(out->pixels) + (dst.y + y) * out->pitch + dst.x * 4,
                  static_cast<const Uint8*>(picture->pixels) + y * picture->pitch, bytes);
  } else if (s == 1) {
    SDL_BlitSurface(picture, nullptr, out, &dst);
  } else {
    SDL_BlitScaled(picture, nullptr, out, &dst);
  }
  if (!rotation) {
    PaintOverlays(out, dst, s);
  }
  SDL_UpdateWindowSurface(window);
}

void TSdlWindow::Repaint() {
  if (!renderer) {
    PaintWindowPixels();
    return;
  }
  if (!texture) return;
  // Only a picture that leaves a border needs the black around it.
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer, &w, &h);
  if (w != TurnedWidth(rotation) * scale || h != TurnedHeight(rotation) * scale) SDL_RenderClear(renderer);
  const auto draw = [this] {
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    RenderOverlays();
  };
  if (rotation && !turnedTarget)
    turnedTarget = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, SurfaceWidth,
                                     SurfaceHeight);
  // A renderer that cannot draw into a texture shows the picture upright.
  if (!rotation || !RenderTurned(renderer, turnedTarget, rotation, draw)) draw();
  SDL_RenderPresent(renderer);  // waits for the vertical blank
}
