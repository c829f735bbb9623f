// The game's window: a real window with vsync where a graphics card draws,
// or the picture copied straight into the window's pixels where none does.
// The picture is always shown at the largest whole-number scale that fits
// the window, centred on black; the game never learns how it is shown.
#pragma once

#include <memory>
#include <string>

#include "devices/Display.h"
#include "devices/Window.h"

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

  // The scale the window opened at: the one asked for, or less where the
  // screen is too small for it.
  int WindowScale() const { return scale; }

  bool Fullscreen() const override { return fullscreen; }
  void SetFullscreen(bool on) override;
  // Also when the window was uncovered, resized or made anew.
  void Repaint() override;
  double RefreshRate() const override;
  bool PresentWaitsForRefresh() const override;
  // Turned, a window takes the turned picture's shape at the largest whole
  // scale up to the one asked for that fits the screen.
  int Rotation() const override { return rotation; }
  void SetRotation(int degrees) override;

 protected:
  void Present(const TDirectDrawSurface& back) override;

 private:
  class TPixelsCanvas;
  class TRendererCanvas;

  void OpenWindow(bool fullscreen);
  void CloseWindow();
  void Show();
  void PaintWindowPixels();
  // The picture with its overlays, turned, for the window's pixels.
  SDL_Surface* TurnedPicture(SDL_Surface* back);
  void ForgetTurned();
  // The overlays over the picture placed at picture (scaled by scale) in
  // out, or through the renderer (devices/video/SdlOverlays.cpp).
  void PaintOverlays(SDL_Surface* out, const SDL_Rect& picture, int scale);
  void RenderOverlays();
  // An overlay's text from the texts the fonts keep (the canvas's too), as
  // a surface and as a texture of the renderer; the renderer's go with it.
  SDL_Surface* Text(const std::string& text, const TOverlayFont& font);
  SDL_Texture* TextTexture(const std::string& text, const TOverlayFont& font);
  void ForgetTexts();
  TFontLibrary& Fonts() { return fonts; }

  TFontLibrary& fonts;
  std::string caption;
  int wantedScale = 1;
  int scale = 1;
  int rotation = 0;
  int windowX = 0, windowY = 0;
  bool fullscreen = false;
  // How fullscreen is reached: through the window manager where it keeps
  // that promise, else by a window of the screen's size that no manager
  // places or decorates.
  bool managerFullscreen = true;
  bool softwareFirst = false;
  SDL_Window* window = nullptr;
  std::unique_ptr<TXServer> xServer;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  // Turned: the picture and its overlays upright, before they turn (a
  // render target, or the window pixels' composed picture and its turn).
  SDL_Texture* turnedTarget = nullptr;
  SDL_Surface* composed = nullptr;
  SDL_Surface* turned = nullptr;
  // The window size and scale the black border was laid for.
  int borderedW = 0, borderedH = 0, borderedScale = 0;
};

// Whether a GL renderer of that name draws on the CPU (Mesa's software
// rasterisers); no name, no GL: true.
bool CpuRendererName(const char* name);
