// The window's own pixels (SDL's dummy video driver, which writes each frame
// it is handed to a file): where the picture is shown as it stands, the game
// draws it there, and what the window draws over it goes into the frame
// shown and never into the game's picture.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "devices/Display.h"
#include "devices/events/SdlEvents.h"
#include "devices/video/SdlWindow.h"
#include "tests/ScopedEnv.h"
#include "tests/TempFiles.h"

namespace {

constexpr TColor Ground = 0x203040;

// Two boxes, the second drawn over part of the first.
struct TBoxes final : TOverlay {
  void Draw(TOverlayCanvas& canvas) override {
    canvas.FillRect({100, 100, 200, 150}, 0xFF0000);
    canvas.FillRect({150, 120, 250, 170}, 0x00FF00);
  }
};

class WindowPixelsTest : public ::testing::Test {
 protected:
  WindowPixelsTest() : home(std::filesystem::current_path()) {
    std::filesystem::current_path(folder.path);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    StartSdl(true);
    fonts = std::make_unique<TFontLibrary>();
    window = std::make_unique<TSdlWindow>(*fonts, "Zephra", TWindowOptions{});
    // A picture with something different in each row and column.
    TCanvas& c = window->Surface().Canvas();
    c.Brush.Color = Ground;
    c.FillRect({0, 0, SurfaceWidth, SurfaceHeight});
    for (int i = 0; i < 20; ++i) {
      c.Brush.Color = 0x010203 * (i + 1);
      c.FillRect({i * 31, i * 23, i * 31 + 17, i * 23 + 9});
    }
    picture = Picture();
  }
  ~WindowPixelsTest() override {
    window->RemoveOverlay(boxes);
    window.reset();
    fonts.reset();
    SDL_Quit();
    std::filesystem::current_path(home);
  }

  std::vector<TColor> Picture() {
    std::vector<TColor> p;
    for (int y = 0; y < SurfaceHeight; ++y)
      for (int x = 0; x < SurfaceWidth; ++x) p.push_back(window->Surface().Pixel(x, y));
    return p;
  }
  // The last frame the window showed.
  SDL_Surface* Shown() {
    std::vector<std::filesystem::path> frames;
    for (const auto& f : std::filesystem::directory_iterator(folder.path)) frames.push_back(f.path());
    if (frames.empty()) return nullptr;
    SDL_Surface* bmp = SDL_LoadBMP(std::max_element(frames.begin(), frames.end())->string().c_str());
    if (!bmp) return nullptr;
    shown.reset(SDL_ConvertSurfaceFormat(bmp, SDL_PIXELFORMAT_RGB888, 0));
    SDL_FreeSurface(bmp);
    for (const auto& f : frames) std::filesystem::remove(f);
    return shown.get();
  }
  static TColor At(SDL_Surface* s, int x, int y) {
    return static_cast<const Uint32*>(s->pixels)[y * s->pitch / 4 + x] & 0xFFFFFF;
  }

  TempFolder folder;
  std::filesystem::path home;
  TScopedEnv saveFrames{"SDL_VIDEO_DUMMY_SAVE_FRAMES", "1"};
  std::unique_ptr<TFontLibrary> fonts;
  std::unique_ptr<TSdlWindow> window;
  std::vector<TColor> picture;
  TBoxes boxes;
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> shown{nullptr, SDL_FreeSurface};
};

TEST_F(WindowPixelsTest, OverlaysAreShownOverThePictureAndNeverEnterIt) {
  window->AddOverlay(boxes);
  window->Flip();
  EXPECT_FALSE(window->Surface().AtHome()) << "shown as it stands, the picture is drawn in the window's pixels";
  SDL_Surface* s = Shown();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->w, SurfaceWidth);
  EXPECT_EQ(At(s, 120, 110), 0xFF0000u);
  EXPECT_EQ(At(s, 170, 130), 0x00FF00u) << "the later overlay over the earlier";
  EXPECT_EQ(At(s, 240, 160), 0x00FF00u);
  EXPECT_EQ(At(s, 300, 300), picture[300 * SurfaceWidth + 300]);
  EXPECT_TRUE(Picture() == picture) << "what the overlays covered is the game's again";

  window->RemoveOverlay(boxes);
  window->Repaint();
  s = Shown();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(At(s, 120, 110), picture[110 * SurfaceWidth + 120]);
  EXPECT_EQ(At(s, 170, 130), picture[130 * SurfaceWidth + 170]);
}

TEST_F(WindowPixelsTest, AResizedWindowTakesThePictureBackWholeAndShowsItAgain) {
  window->Flip();
  ASSERT_FALSE(window->Surface().AtHome());
  // Twice the size, and back: each time SDL makes the window's pixels anew.
  SDL_SetWindowSize(window->Window(), 2 * SurfaceWidth, 2 * SurfaceHeight);
  EXPECT_TRUE(window->Surface().AtHome()) << "before the window's pixels go";
  EXPECT_TRUE(Picture() == picture);
  window->Flip();
  SDL_Surface* s = Shown();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->w, 2 * SurfaceWidth);
  EXPECT_EQ(At(s, 2 * 31 + 1, 2 * 23 + 1), picture[23 * SurfaceWidth + 31]);

  SDL_SetWindowSize(window->Window(), SurfaceWidth, SurfaceHeight);
  window->Flip();
  EXPECT_FALSE(window->Surface().AtHome());
  EXPECT_TRUE(Picture() == picture);
  s = Shown();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->w, SurfaceWidth);
  EXPECT_EQ(At(s, 31, 23), picture[23 * SurfaceWidth + 31]);
  EXPECT_EQ(At(s, 640, 480), Ground);
}

}  // namespace
