// A real X window with the live input and events on it, and SDL's virtual
// joysticks to plug in, for the tests of what pads and keys do there (the
// tests run under Xvfb; without an X display they are skipped).
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "devices/Display.h"
#include "devices/events/SdlEvents.h"
#include "devices/input/SdlInput.h"
#include "devices/video/SdlWindow.h"
#include "tests/Play.h"

// An axis position as a share of the way from the centre to one end.
inline Sint16 AxisAt(double share) {
  const double v = -0.5 + share * 32767.5;
  return static_cast<Sint16>(v < 0 ? v - 0.5 : v + 0.5);
}

class GamepadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display (run under xvfb-run)";
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    StartSdl(true);
    window = std::make_unique<TSdlWindow>(fonts, "Zephra", TWindowOptions{});
    input = std::make_unique<TSdlInput>(*window);
    events = std::make_unique<TSdlEvents>(*window, input.get());
    Focus(window->Window());
  }
  void TearDown() override {
    for (SDL_Joystick* j : handles) SDL_JoystickClose(j);
    for (int i = SDL_NumJoysticks() - 1; i >= 0; --i)
      if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
    events.reset();
    input.reset();
    if (other) SDL_DestroyWindow(other);
    window.reset();
    StopSdl();
  }

  // Handles what the window has been sent, as the live loop does.
  void Pump() { events->HandlePending(ignored); }

  // Gives w the keyboard focus and waits until the game's window knows
  // whether it has it.
  void Focus(SDL_Window* w) {
    SDL_SetWindowInputFocus(w);
    const bool front = w == window->Window();
    for (int i = 0; i < 2000; ++i) {
      Pump();
      if (((SDL_GetWindowFlags(window->Window()) & SDL_WINDOW_INPUT_FOCUS) != 0) == front) return;
      SDL_Delay(5);
    }
    FAIL() << "the focus did not move";
  }

  // Plugs in a virtual device: a game controller (mapped by SDL: A, B, ...,
  // the d-pad, the left stick) or a plain joystick of two axes, a hat and
  // four buttons. Returns the handle its values are set through.
  SDL_Joystick* Plug(bool controller) {
    SDL_VirtualJoystickDesc d;
    SDL_zero(d);
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = controller ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_UNKNOWN;
    d.naxes = controller ? SDL_CONTROLLER_AXIS_MAX : 2;
    d.nbuttons = controller ? SDL_CONTROLLER_BUTTON_MAX : 4;
    d.nhats = controller ? 0 : 1;
    d.name = controller ? "virtual controller" : "virtual stick";
    const int index = SDL_JoystickAttachVirtualEx(&d);
    EXPECT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* j = SDL_JoystickOpen(index);
    EXPECT_NE(j, nullptr) << SDL_GetError();
    handles.push_back(j);
    Pump();
    return j;
  }
  void Unplug(SDL_Joystick* j) {
    const SDL_JoystickID id = SDL_JoystickInstanceID(j);
    std::erase(handles, j);
    SDL_JoystickClose(j);
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    Pump();
  }

  TFontLibrary fonts;
  struct TIgnored final : TWindowKeys {
    void Pressed(TWindowKey) override {}
  } ignored;
  std::unique_ptr<TSdlWindow> window;
  std::unique_ptr<TSdlInput> input;
  std::unique_ptr<TSdlEvents> events;
  std::vector<SDL_Joystick*> handles;
  SDL_Window* other = nullptr;
};
