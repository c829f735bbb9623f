#include "devices/xprobe/XServer.h"

#if defined(__linux__)
#include <poll.h>
#endif

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <vector>

TGlCard GlCardOf(const std::vector<std::string>* extensions) {
  if (!extensions) return TGlCard::CannotTell;
  const auto has = [extensions](const char* name) {
    return std::find(extensions->begin(), extensions->end(), name) != extensions->end();
  };
  if (!has("GLX")) return TGlCard::NoCard;
  // A server lists DRI3 only where a screen has a device behind it; Xorg
  // lists DRI2 whatever its driver, the dummy one too.
  if (has("NV-GLX") || has("NV-CONTROL") || has("DRI3")) return TGlCard::Likely;
  if (has("DRI2")) return TGlCard::CannotTell;
  return TGlCard::NoCard;
}

TXServer::TXServer(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  connection = ConnectionNumber(info.info.x11.display);
  void* lib = library = SDL_LoadObject("libX11.so.6");
  if (!lib) return;
  display = info.info.x11.display;
  eventsQueued = reinterpret_cast<int (*)(void*, int)>(SDL_LoadFunction(lib, "XEventsQueued"));
  using InternAtom = Atom (*)(Display*, const char*, Bool);
  using GetProperty = int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                              unsigned long*, unsigned char**);
  using Free = int (*)(void*);
  using RootOf = Window (*)(Display*);
  using ListExtensions = char** (*)(Display*, int*);
  using FreeExtensionList = int (*)(char**);
  auto listExtensions = reinterpret_cast<ListExtensions>(SDL_LoadFunction(lib, "XListExtensions"));
  auto freeExtensionList = reinterpret_cast<FreeExtensionList>(SDL_LoadFunction(lib, "XFreeExtensionList"));
  if (listExtensions && freeExtensionList) {
    int count = 0;
    if (char** names = listExtensions(info.info.x11.display, &count)) {
      const std::vector<std::string> extensions(names, names + count);
      freeExtensionList(names);
      glCard = GlCardOf(&extensions);
    }
  }
  auto internAtom = reinterpret_cast<InternAtom>(SDL_LoadFunction(lib, "XInternAtom"));
  auto getProperty = reinterpret_cast<GetProperty>(SDL_LoadFunction(lib, "XGetWindowProperty"));
  auto xfree = reinterpret_cast<Free>(SDL_LoadFunction(lib, "XFree"));
  auto rootOf = reinterpret_cast<RootOf>(SDL_LoadFunction(lib, "XDefaultRootWindow"));
  if (internAtom && getProperty && xfree && rootOf) {
    Display* d = info.info.x11.display;
    auto windowProperty = [&](Window w, const char* name, std::vector<unsigned long>& out) {
      out.clear();
      const Atom atom = internAtom(d, name, True);
      if (atom == None) return;
      Atom type = None;
      int format = 0;
      unsigned long count = 0, left = 0;
      unsigned char* data = nullptr;
      if (getProperty(d, w, atom, 0, 1024, False, AnyPropertyType, &type, &format, &count, &left, &data) ==
              Success &&
          data && format == 32) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        out.assign(values, values + count);
      }
      if (data) xfree(data);
    };
    // A manager that follows the EWMH names a window of its own on the
    // root, which names itself again, and lists what it supports.
    std::vector<unsigned long> check, again, supported;
    windowProperty(rootOf(d), "_NET_SUPPORTING_WM_CHECK", check);
    if (!check.empty()) windowProperty(check[0], "_NET_SUPPORTING_WM_CHECK", again);
    windowProperty(rootOf(d), "_NET_SUPPORTED", supported);
    const Atom fullscreen = internAtom(d, "_NET_WM_STATE_FULLSCREEN", True);
    managerFullscreen = !check.empty() && again == check && fullscreen != None &&
                        std::find(supported.begin(), supported.end(), fullscreen) != supported.end();
  }
#else
  (void)window;
#endif
}

TXServer::~TXServer() {
  if (library) SDL_UnloadObject(library);
}

bool TXServer::EventsWaiting() const {
#if defined(__linux__) && defined(SDL_VIDEO_DRIVER_X11)
  if (connection >= 0) {
    // Xlib reads what has arrived whenever it waits for an answer (as the
    // window's picture is handed over); that stays in its queue, unseen on
    // the socket.
    if (eventsQueued && eventsQueued(display, QueuedAlready) > 0) return true;
    pollfd p{connection, POLLIN, 0};
    // A timeout of 0 only looks and never blocks.
    return poll(&p, 1, 0) > 0;
  }
#endif
  return true;
}

bool TXServer::WaitForEvents(int ms) const {
#if defined(__linux__)
  if (connection >= 0) {
    // What Xlib has read already would never wake the socket.
    if (eventsQueued && eventsQueued(display, QueuedAlready) > 0) return true;
    pollfd p{connection, POLLIN, 0};
    poll(&p, 1, ms);
    // True even when the time ran out: it says that waiting was possible, not that an event came.
    return true;
  }
#endif
  (void)ms;
  return false;
}
