#include "devices/video/GlProbe.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#if defined(__linux__)
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace {

bool answersProbe = false;

void PrintGlRenderer() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
  // A bare context on a hidden window of one pixel tells the name; a whole
  // renderer would cost its shaders as well.
  if (SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL)) {
    if (SDL_GLContext context = SDL_GL_CreateContext(probe)) {
      using GetString = const unsigned char* (*)(unsigned);
      auto glGetString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
      const unsigned GL_RENDERER_NAME = 0x1F01;
      const unsigned char* name = glGetString ? glGetString(GL_RENDERER_NAME) : nullptr;
      if (name) std::fputs(reinterpret_cast<const char*>(name), stdout);
      SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(probe);
  }
  SDL_Quit();
}

}  // namespace

bool RunAsGlProbe(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], GlProbeArgument) == 0) {
    PrintGlRenderer();
    return true;
  }
  answersProbe = true;
  return false;
}

std::string ProbeGlRenderer() {
#if defined(__linux__)
  if (!answersProbe) return {};
  int out[2];
  if (pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  char self[] = "/proc/self/exe";
  char arg0[] = "zephra";
  std::string argument(GlProbeArgument);
  char* argv[] = {arg0, argument.data(), nullptr};
  pid_t child = -1;
  const bool spawned = posix_spawn(&child, self, &actions, nullptr, argv, environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string name;
  if (spawned) {
    // A driver that hangs is no card worth waiting for.
    char buffer[256];
    for (;;) {
      pollfd p{out[0], POLLIN, 0};
      if (poll(&p, 1, 5000) <= 0) {
        kill(child, SIGKILL);
        name.clear();
        break;
      }
      const ssize_t n = read(out[0], buffer, sizeof buffer);
      if (n <= 0) break;
      name.append(buffer, static_cast<std::size_t>(n));
    }
    waitpid(child, nullptr, 0);
  }
  close(out[0]);
  return name;
#else
  return {};
#endif
}
