#include "board/Verifier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// A sanitizer build maps far more address space than it uses: no limit on
// it there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool LimitAddressSpace = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool LimitAddressSpace = false;
#else
constexpr bool LimitAddressSpace = true;
#endif
#else
constexpr bool LimitAddressSpace = true;
#endif

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

TVerdict Refused(const std::string& why) {
  TVerdict v;
  v.Reason = why;
  return v;
}

}  // namespace

TChildVerifier::TChildVerifier(std::vector<std::string> command, TChildLimits limits, int workers, int queue)
    : command(std::move(command)), limits(limits), workers(workers < 1 ? 1 : workers), queue(queue < 0 ? 0 : queue) {}

int TChildVerifier::Running() const {
  std::lock_guard lock(mutex);
  return running;
}

int TChildVerifier::Waiting() const {
  std::lock_guard lock(mutex);
  return waiting;
}

TVerdict TChildVerifier::Verify(const std::string& text) {
  {
    std::unique_lock lock(mutex);
    if (running >= workers) {
      if (waiting >= queue) throw TBusy("the board is checking as many games as it can; send yours again in a minute");
      ++waiting;
      free.wait(lock, [&] { return running < workers; });
      --waiting;
    }
    ++running;
  }
  struct TSlot {
    TChildVerifier& v;
    ~TSlot() {
      {
        std::lock_guard lock(v.mutex);
        --v.running;
      }
      v.free.notify_one();
    }
  } slot{*this};
  return RunChild(text);
}

TVerdict TChildVerifier::RunChild(const std::string& text) const {
  // One socket both ways: written with MSG_NOSIGNAL, so a child gone never
  // raises SIGPIPE in the server.
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
    throw std::runtime_error(std::string("socketpair: ") + std::strerror(errno));
  std::vector<char*> argv;
  for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const rlimit cpu{static_cast<rlim_t>(limits.CpuSeconds), static_cast<rlim_t>(limits.CpuSeconds + 1)};
  const rlimit memory{limits.MemoryBytes, limits.MemoryBytes};
  const rlimit none{0, 0};
  const rlimit files{16, 16};

  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  }
  if (pid == 0) {
    // The child: only calls that are safe after fork in a threaded program.
    setrlimit(RLIMIT_CPU, &cpu);
    if (LimitAddressSpace) setrlimit(RLIMIT_AS, &memory);
    setrlimit(RLIMIT_FSIZE, &none);
    setrlimit(RLIMIT_CORE, &none);
    setrlimit(RLIMIT_NOFILE, &files);
    if (dup2(fds[1], 0) < 0 || dup2(fds[1], 1) < 0) _exit(127);
    // What the server holds open (its sockets, its database) stays there.
    if (close_range(3, ~0u, 0) != 0)
      for (int fd = 3; fd < 4096; ++fd) close(fd);
    // The server's own handling of signals is not the child's.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  const int fd = fds[0];
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(limits.WallSeconds);
  std::string out;
  const std::size_t outMost = text.size() + (64u << 10);
  std::size_t sent = 0;
  bool timedOut = false;
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  for (;;) {
    pollfd p{fd, static_cast<short>(POLLIN | (sent < text.size() ? POLLOUT : 0)), 0};
    const int left = MillisecondsLeft(deadline);
    if (left == 0) {
      timedOut = true;
      break;
    }
    const int n = poll(&p, 1, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) continue;
    if ((p.revents & POLLOUT) && sent < text.size()) {
      const ssize_t w = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
      if (w > 0) sent += static_cast<std::size_t>(w);
      else if (w < 0 && errno != EAGAIN && errno != EINTR) sent = text.size();  // the child stopped reading
      if (sent == text.size()) shutdown(fd, SHUT_WR);
    }
    if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
      char buf[65536];
      const ssize_t r = read(fd, buf, sizeof buf);
      if (r > 0) {
        out.append(buf, static_cast<std::size_t>(r));
        if (out.size() > outMost) break;
      } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
        break;
      }
    }
  }
  close(fd);
  if (timedOut || out.size() > outMost) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (timedOut)
    return Refused("the replay took longer than the board gives one game to check (" +
                   std::to_string(limits.WallSeconds) + " s)");
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    if (sig == SIGXCPU || sig == SIGKILL)
      return Refused("the replay took more of the processor than the board gives one game to check");
    std::fprintf(stderr, "zephra-board: the checker stopped on signal %d\n", sig);
    return Refused("the board could not check this replay (its checker stopped on signal " + std::to_string(sig) + ")");
  }
  TVerdict v;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !ReadVerdict(out, v)) {
    std::fprintf(stderr, "zephra-board: the checker ended with status %d and no verdict\n",
                 WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return Refused("the board could not check this replay (its checker ended without a verdict)");
  }
  return v;
}

TVerdict TInProcessVerifier::Verify(const std::string& text) {
  std::lock_guard lock(mutex);
  return VerifyReplay(text, limits);
}

int VerifyChildMain(const TBoardLimits& limits) {
  std::string text;
  char buf[65536];
  for (;;) {
    const ssize_t r = read(0, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    text.append(buf, static_cast<std::size_t>(r));
    if (text.size() > limits.MaxBytes) break;
  }
  TVerdict v;
  try {
    v = VerifyReplay(text, limits);
  } catch (const std::exception& e) {
    v = TVerdict();
    v.Reason = std::string("the game could not be played: ") + e.what();
    for (char& c : v.Reason)
      if (c == '\n' || c == '\r') c = ' ';
  }
  const std::string out = WriteVerdict(v);
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t w = write(1, out.data() + done, out.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return 1;
    done += static_cast<std::size_t>(w);
  }
  return 0;
}
