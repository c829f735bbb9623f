// What the X server behind a window offers, read through the Xlib that SDL
// has loaded already (no X headers or libraries of our own): whether the
// window manager keeps the fullscreen promise of the EWMH, and whether
// events wait for the program. Under another window system nothing can be
// told, and the answers are the safe ones.
#pragma once

struct SDL_Window;

class TXServer {
 public:
  explicit TXServer(SDL_Window* window);
  ~TXServer();
  TXServer(const TXServer&) = delete;
  TXServer& operator=(const TXServer&) = delete;

  // A manager that follows the EWMH shows a window on the whole screen when
  // asked; without one, the program must make a window of the screen's size.
  bool ManagerFullscreen() const { return managerFullscreen; }
  // Whether events wait, on the connection or read from it already (by
  // any call that waited for the server's answer); true where that cannot
  // be told.
  bool EventsWaiting() const;
  // Waits until something arrives on the connection or ms pass; false, at
  // once, where there is no connection to wait on.
  bool WaitForEvents(int ms) const;

 private:
  bool managerFullscreen = true;
  int connection = -1;  // the socket the server's events come through
  void* library = nullptr;
  void* display = nullptr;
  int (*eventsQueued)(void* display, int mode) = nullptr;
};
