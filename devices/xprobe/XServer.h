// What the X server behind a window offers, read through the Xlib that SDL
// has loaded already (no X headers or libraries of our own): whether the
// window manager keeps the fullscreen promise of the EWMH, and whether
// events wait for the program. Under another window system nothing can be
// told, and the answers are the safe ones.
#pragma once

#include <string>
#include <vector>

struct SDL_Window;

// Whether GL can draw on a graphics card behind this X server, by the
// extensions it lists. Mesa reaches a card only through DRI3 or DRI2, and
// NVIDIA's own driver through extensions of its own (NV-GLX, NV-CONTROL);
// a server with none of them (Xvfb, a VNC server) gives GL only Mesa's
// software rasteriser, which costs more than SDL's own software path and
// maps some 60 MiB of driver to find out. Without GLX there is no GL at all.
// DRI2 alone does not tell: Xorg lists it with the dummy driver too.
enum class TGlCard {
  NoCard,      // no card to draw on: no need to load GL to know it
  Likely,      // a card's driver answers; GL's renderer name has the last word
  CannotTell,  // the server could not be asked, or its answer does not tell
};
// extensions: the names the server lists, or nullptr where it gave none.
TGlCard GlCardOf(const std::vector<std::string>* extensions);

class TXServer {
 public:
  explicit TXServer(SDL_Window* window);
  ~TXServer();
  TXServer(const TXServer&) = delete;
  TXServer& operator=(const TXServer&) = delete;

  // A manager that follows the EWMH shows a window on the whole screen when
  // asked; without one, the program must make a window of the screen's size.
  bool ManagerFullscreen() const { return managerFullscreen; }
  TGlCard GlCard() const { return glCard; }
  // Whether events wait, on the connection or read from it already (by
  // any call that waited for the server's answer); true where that cannot
  // be told.
  bool EventsWaiting() const;
  // Waits until something arrives on the connection or ms pass; false, at
  // once, where there is no connection to wait on.
  bool WaitForEvents(int ms) const;

 private:
  bool managerFullscreen = true;
  TGlCard glCard = TGlCard::CannotTell;
  int connection = -1;  // the socket the server's events come through
  void* library = nullptr;
  void* display = nullptr;
  int (*eventsQueued)(void* display, int mode) = nullptr;
};
