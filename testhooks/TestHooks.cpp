#include "testhooks/TestHooks.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "assets/Assets.h"
#include "sprites/GameContext.h"
#include "testhooks/MemoryUse.h"

namespace {


// Pictures are decoded when first drawn, and the city strips alone come to
// megabytes as the stage shows them one after another: readings of the
// allocated memory are taken with every picture decoded, so that what they
// compare is the game's own use and not how far it has flown.
void DecodeEveryPicture() {
  for (const TPictureCollection* list : {GameLists.Pictures, GameLists.Strips})
    if (list)
      for (int i = 0; i < list->Count(); ++i) (*list)[i].Picture().Prepare();
}

class Hooks {
 public:
  Hooks() {
    const char* dir = std::getenv("ZEPHRA_TEST_HOOKS");
    if (!dir || !*dir) return;
    const std::string in = std::string(dir) + "/commands", out = std::string(dir) + "/replies";
    // Open for writing as well, so that the FIFO never reads as ended when
    // the soak closes its end between two commands.
    commands = open(in.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    replies = std::fopen(out.c_str(), "ae");
    if (commands < 0 || !replies) {
      std::fprintf(stderr, "zephra: test hooks: cannot open %s and %s\n", in.c_str(), out.c_str());
      std::exit(2);
    }
  }
  // A pad still plugged in at the end is closed by SDL_Quit, before this runs.
  ~Hooks() {
    if (commands >= 0) close(commands);
    if (replies) std::fclose(replies);
  }

  void Poll() {
    if (commands < 0) return;
    char buffer[512];
    ssize_t n;
    while ((n = read(commands, buffer, sizeof buffer)) > 0) pending.append(buffer, static_cast<std::size_t>(n));
    std::size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      Run(line);
    }
  }

 private:
  void Reply(const std::string& text) {
    std::fprintf(replies, "%s\n", text.c_str());
    std::fflush(replies);
  }

  // The device index of our pad: indices shift as devices come and go.
  int PadIndex() const {
    if (!pad) return -1;
    const SDL_JoystickID id = SDL_JoystickInstanceID(pad);
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id) return i;
    return -1;
  }

  void Run(const std::string& line) {
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    int a = 0, b = 0;
    if (verb == "plug") {
      if (pad) return Reply("error plugged already");
      SDL_VirtualJoystickDesc desc;
      SDL_zero(desc);
      desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
      desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
      desc.naxes = SDL_CONTROLLER_AXIS_MAX;
      desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
      desc.name = "Zephra test pad";
      const int index = SDL_JoystickAttachVirtualEx(&desc);
      pad = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
      if (!pad) return Reply(std::string("error ") + SDL_GetError());
      Reply("plugged " + std::to_string(index) + " controller " + std::to_string(SDL_IsGameController(index)));
    } else if (verb == "unplug") {
      const int index = PadIndex();
      if (index < 0) return Reply("error not plugged");
      SDL_JoystickDetachVirtual(index);
      SDL_JoystickClose(pad);
      pad = nullptr;
      Reply("unplugged");
    } else if ((verb == "press" || verb == "release") && words >> a) {
      if (!pad) return Reply("error not plugged");
      SDL_JoystickSetVirtualButton(pad, a, verb == "press" ? SDL_PRESSED : SDL_RELEASED);
    } else if (verb == "axis" && words >> a >> b) {
      if (!pad) return Reply("error not plugged");
      SDL_JoystickSetVirtualAxis(pad, a, static_cast<Sint16>(b));
    } else if (verb == "memory") {
      DecodeEveryPicture();
      Reply("memory resident_kib " + std::to_string(ResidentKib()) + " allocated_kib " + std::to_string(HeapKib()));
    } else if (verb == "ping") {
      std::string rest;
      std::getline(words, rest);
      Reply("pong" + rest);
    } else {
      Reply("error unknown command: " + line);
    }
  }

  int commands = -1;
  std::FILE* replies = nullptr;
  std::string pending;
  SDL_Joystick* pad = nullptr;
};

Hooks& TheHooks() {
  static Hooks hooks;
  return hooks;
}

}  // namespace

std::uint64_t TestHookSpeed() {
  static const std::uint64_t speed = [] {
    const char* text = std::getenv("ZEPHRA_TEST_SPEED");
    const long n = text ? std::strtol(text, nullptr, 10) : 1;
    return n >= 1 && n <= 16 ? static_cast<std::uint64_t>(n) : std::uint64_t{1};
  }();
  return speed;
}

std::uint64_t TestHookClock(std::uint64_t wallMs) {
  static const std::uint64_t start = wallMs;
  return start + (wallMs - start) * TestHookSpeed();
}

void TestHookPoll() { TheHooks().Poll(); }
