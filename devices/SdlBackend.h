// The backend for play: a real window with vsync, the keyboard and
// joysticks through SDL, and SDL_mixer for sound.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "devices/Display.h"
#include "devices/Input.h"
#include "devices/Sound.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
struct _SDL_Joystick;
struct _SDL_GameController;
union SDL_Event;
struct Mix_Chunk;

struct TWindowOptions {
  int Scale = 1;
  bool Fullscreen = false;
  // The face of the word shown while paused.
  std::string Face;
};

// The window around the game's picture. The picture is always shown at the
// largest whole-number scale that fits the window, centred on black; the
// game never learns how it is shown.
class TSdlDisplay : public TDXDraw {
 public:
  // Throws std::runtime_error when no window can be opened.
  TSdlDisplay(TFontLibrary& fonts, const char* caption, const TWindowOptions& options);
  ~TSdlDisplay() override;

  bool CanDraw() const override;
  void HideCursor() override;
  // Draw even while minimised, as replays do.
  bool AlwaysDraw = false;
  SDL_Window* Window() const { return window; }
  // The graphics device was reset: its textures are gone.
  void RecreateTexture();

  // The scale the window opened at: the one asked for, or less where the
  // screen is too small for it.
  int WindowScale() const { return scale; }
  bool Fullscreen() const { return fullscreen; }
  // Fills the screen, or goes back to the window as it was.
  void SetFullscreen(bool on);
  // While paused the last picture stays, with "PAUSE" over the playfield.
  // The word is put on the window only: the back surface keeps the game's
  // own picture.
  void SetPaused(bool on);
  bool Paused() const { return paused; }
  // Shows the last picture again: the window was uncovered, resized or
  // made anew.
  void Repaint();
  // Whether the window system has events for the program, so that they are
  // worth handling now; true where that cannot be told.
  bool EventsWaiting() const;

 protected:
  void Present(const TDirectDrawSurface& back) override;

 private:
  void OpenWindow(bool fullscreen);
  void CloseWindow();
  void Show();
  SDL_Surface* PauseWord();
  void PaintWindowPixels();

  TFontLibrary& fonts;
  std::string caption;
  std::string face;
  int scale = 1;
  int windowX = 0, windowY = 0;
  bool fullscreen = false;
  bool paused = false;
  // How fullscreen is reached: through the window manager where it keeps
  // that promise, else by a window of the screen's size that no manager
  // places or decorates.
  bool managerFullscreen = true;
  bool softwareFirst = false;
  int connection = -1;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  SDL_Texture* pauseText = nullptr;
  SDL_Surface* pauseWord = nullptr;
  // The window size and scale the black border was laid for.
  int borderedW = 0, borderedH = 0, borderedScale = 0;
};

// Keyboard by the key table, the first joystick (or game controller) with
// its dead zone, nothing at all while the window is not in front.
class TSdlInput : public TInputSource {
 public:
  explicit TSdlInput(const TSdlDisplay& display);
  ~TSdlInput() override;

  TDXInputStates Poll() override;
  // Joysticks and controllers come and go.
  void HandleEvent(const SDL_Event& e);

  int DeadZone = 50;

 private:
  void OpenFirstDevice();
  void CloseDevice();
  TDXInputStates JoystickStates() const;

  const TSdlDisplay& display;
  int scancodes[InputStateCount][4];  // per state, 0 ends the list
  _SDL_Joystick* joystick = nullptr;
  _SDL_GameController* controller = nullptr;
};

class TSdlSound : public TDXSound {
 public:
  // Opens the device; Initialized stays false when there is none, and one
  // line says so. A device lost later (unplugged, or its output failing)
  // leaves the game silent, with one line as well.
  TSdlSound();
  ~TSdlSound() override;
  // Every voice stops where it is, and goes on from there.
  void SetPaused(bool on);

 protected:
  void StartVoice(TWave& wave) override;

 private:
  static int WatchDevice(void* self, SDL_Event* e);
  void Close();

  // Set from SDL's audio thread, acted on by the game's.
  std::atomic<bool> lost{false};
  struct Voices {
    Mix_Chunk* chunk = nullptr;
    std::vector<int> channels;
  };
  std::map<const TWave*, Voices> voices;
  int allocatedChannels = 0;
  int usedChannels = 0;
};

// Starts SDL's video, joystick and controller subsystems; throws with a
// one-line reason when there is no display.
void StartSdlVideo();
void StartSdlCore();
std::uint64_t SdlTicks();
void SdlDelay(std::uint32_t ms);

// A finger on the window (a touch screen, or a phone's page): where it is,
// from 0 to 1 across the window's width and height.
struct TFingerEvent {
  enum TKind { Down, Move, Up } Kind;
  std::int64_t Id;
  float X, Y;
};

// What the window's keys ask of the program around the game.
struct TWindowKeys {
  // Receives the Windows key code of Escape (27) when it is pressed.
  std::function<void(int)> KeyDown;
  // P or the Pause key.
  std::function<void()> TogglePause;
  // F11 or Alt+Enter.
  std::function<void()> ToggleFullscreen;
  // Fingers, for touch steering; nothing reads them where this is unset.
  std::function<void(const TFingerEvent&)> Finger;
};

// Handles the pending window events. Returns false once the window closes.
bool PumpSdlEvents(TSdlDisplay& display, TSdlInput* input, const TWindowKeys& keys);
