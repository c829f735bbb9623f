// The game's window: a real window with vsync where a graphics card draws,
// or the picture in the window's own pixels where none does (drawn there by
// the game itself where the window shows it one pixel a pixel, upright).
// The picture is shown as large as the window holds, centred on black:
// sharp at any size (devices/video/PictureFit.h); the game never learns how
// it is shown.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "devices/Display.h"
#include "devices/Window.h"
#include "devices/video/PictureFit.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
struct SDL_Rect;
class TXServer;

class TSdlWindow final : public TDXDraw, public TWindow {
 public:
  // Throws std::runtime_error when no window can be opened.
  TSdlWindow(TFontLibrary& fonts, const char* caption, const TWindowOptions& options);
  ~TSdlWindow() override;

  bool CanDraw() const override;
  void HideCursor() override;
  // Draw even while minimised, as replays do.
  bool AlwaysDraw = false;
  void SetAlwaysDraw(bool on) override { AlwaysDraw = on; }
  SDL_Window* Window() const { return window; }
  const TXServer& XServer() const { return *xServer; }
  // The graphics device was reset: its textures are gone.
  void RecreateTexture();

  bool Fullscreen() const override { return fullscreen; }
  void SetFullscreen(bool on) override;
  // Also when the window was uncovered, resized or made anew.
  void Repaint() override;
  double RefreshRate() const override;
  bool PresentWaitsForRefresh() const override;
  // Turned, a window takes the turned picture's shape at the scale asked
  // for, or the largest that fits the screen.
  int Rotation() const override { return rotation; }
  void SetRotation(int degrees) override;
  void SetScale(int scale) override;
  void SetScaling(TScaling how) override;
  void SetCanvas(int w, int h, int readable) override;

 protected:
  void Present(const TDirectDrawSurface& back) override;

 private:
  class TPixelsCanvas;
  class TRendererCanvas;
  // What overlays drawn over the game's own picture covered, given back as
  // soon as the window has shown them: the picture stays the game's.
  class TCovered {
   public:
    // Keeps what is in r (within the surface's clip) before it is drawn on.
    void Keep(const SDL_Surface* s, const SDL_Rect& r);
    // Puts it all back, the last kept first, so that each part of the
    // picture ends as it was before the first overlay drew on it.
    void GiveBack(SDL_Surface* s);

   private:
    std::vector<SDL_Rect> rects;
    std::vector<std::uint32_t> pixels;
  };
  // Before the window's pixels are made anew (the window resized or
  // closed), a picture drawn in them goes back to its own memory.
  static int WatchSize(void* self, union SDL_Event* event);

  // The window's size for the scale asked for, turned as it is, with room
  // for the window manager's frame around it.
  TWindowFit WindowFit() const;
  // The window takes the size WindowFit gives, kept on the screen.
  void Resize();
  // Once the window manager has framed the window, how large the frame is
  // is known: a window too large with it is made smaller.
  void LeaveRoomForTheFrame();
  void OpenWindow(bool fullscreen);
  void CloseWindow();
  void Show();
  // A new frame paints the picture's rectangle; all of it where the window
  // needs painting whole.
  void PaintWindowPixels(bool wholeWindow);
  // The picture with its overlays (turned where it is) for the window's
  // pixels, where each of its pixels is shown shownScale of them.
  SDL_Surface* ComposedPicture(SDL_Surface* back, double shownScale);
  // The renderer lays whole squares out itself, or takes them smoothly.
  void LayRenderer(bool smooth);
  // The texture the picture is drawn upright into at the prescale.
  SDL_Texture* Target(int prescale);
  void ForgetTurned();
  // The window pixels' composed picture and its turn, given back.
  void ForgetComposed();
  // The overlays over the picture placed at picture (scaled by scale) in
  // out, their texts at out's resolution where sharpTexts, for a picture
  // shown shownScale pixels of the window a pixel, what they cover kept in
  // covered where it is the game's picture; or through the renderer
  // (devices/video/SdlOverlays.cpp).
  void PaintOverlays(SDL_Surface* out, const SDL_Rect& picture, double scale, bool sharpTexts, double shownScale,
                     TCovered* covered = nullptr);
  void RenderOverlays();
  // The smallest size in points that reads on a page's canvas for a
  // picture shown shownScale device pixels a pixel; 0 where any does.
  int SmallestPoints(double shownScale) const;
  // An overlay's text from the texts the fonts keep (the canvas's too), as
  // a surface and as a texture of the renderer; the renderer's go with it.
  SDL_Surface* Text(const std::string& text, const TOverlayFont& font);
  SDL_Texture* TextTexture(const std::string& text, const TOverlayFont& font);
  void ForgetTexts();
  TFontLibrary& Fonts() { return fonts; }

  TFontLibrary& fonts;
  std::string caption;
  int wantedScale = 1;
  TScaling scaling = TScaling::Smooth;
  int windowW = SurfaceWidth, windowH = SurfaceHeight;  // out of fullscreen
  int frameW = 0, frameH = 0;                            // the manager's frame, where known
  int rotation = 0;
  int windowX = 0, windowY = 0;
  bool fullscreen = false;
  // How fullscreen is reached: through the window manager where it keeps
  // that promise, else by a window of the screen's size that no manager
  // places or decorates.
  bool managerFullscreen = true;
  bool softwareFirst = false;
  // A canvas on a page: the page sets its size, and the smallest text
  // that reads on it, in its pixels (0: any).
  bool page = false;
  int readable = 0;
  SDL_Window* window = nullptr;
  std::unique_ptr<TXServer> xServer;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  bool rendererSmooth = false;
  // Turned or smooth: the picture and its overlays upright, before they
  // turn or scale (a render target at the prescale, or the window pixels'
  // composed picture and its turn).
  SDL_Texture* turnedTarget = nullptr;
  SDL_Surface* composed = nullptr;
  SDL_Surface* turned = nullptr;
  TSharpScaler scaler;
  // The window size and the picture's place the black border was laid for.
  int borderedW = 0, borderedH = 0;
  TPictureFit bordered;
  TCovered covered;
};

// Whether a GL renderer of that name draws on the CPU (Mesa's software
// rasterisers); no name, no GL: true.
bool CpuRendererName(const char* name);
// Whether the renderer draws on the CPU: SDL's software renderer, or GL on
// one of those rasterisers. The window's own pixels are lighter there.
bool RendererDrawsOnTheCpu(SDL_Renderer* renderer);
