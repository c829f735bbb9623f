// The headless display: the back surface in memory and no window. It can
// always draw; what a flip hands on goes nowhere (a screenshot keeps it).
#pragma once

#include "devices/Display.h"
#include "devices/Window.h"

class THeadlessDisplay final : public TDXDraw, public TWindow {
 public:
  explicit THeadlessDisplay(TFontLibrary& fonts) : TDXDraw(fonts) {}

  bool Fullscreen() const override { return false; }
  void SetFullscreen(bool) override {}
  void Repaint() override {}
  double RefreshRate() const override { return 0; }
  bool PresentWaitsForRefresh() const override { return false; }

 protected:
  void Present(const TDirectDrawSurface&) override {}
};
