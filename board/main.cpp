// zephra-board: the board of best games from every player, each entered
// with the score its replay plays to (README: the board).
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "automation/Options.h"
#include "board/Server.h"
#include "board/Verifier.h"

namespace {

const char* const Usage =
    "Usage: zephra-board [OPTION]...\n"
    "The board of best Zephra games: each game sent is played here from its replay\n"
    "and entered with the score it plays to.\n"
    "\n"
    "  --listen ADDRESS          where to answer, HOST:PORT (default 127.0.0.1:8660)\n"
    "  --db WHERE                an SQLite file (default: board.sqlite in $STATE_DIRECTORY,\n"
    "                            else zephra-board.sqlite here), or postgresql://... to share\n"
    "                            one table between servers; or set ZEPHRA_BOARD_DB\n"
    "  --web DIR                 the browser build of the game (tools/web.sh's dist/web),\n"
    "                            to watch games in (default: beside the program, or dist/web)\n"
    "  --origin URL              a page elsewhere that may send games here (repeat for more)\n"
    "  --trust-proxy             take the player's address from X-Real-IP (behind a proxy)\n"
    "  --verifiers N             games checked at once (default: the processors)\n"
    "  --queue N                 games waiting for a check before more are refused (default 4 a checker)\n"
    "  --uploads-per-minute N    games one address may send (default 6; 0: no limit)\n"
    "  --requests-per-minute N   requests one address may make (default 600; 0: no limit)\n"
    "  --verify                  read a replay on standard input, write what it plays to\n"
    "  --help, --version\n";

[[noreturn]] void Bad(const std::string& what) {
  std::fprintf(stderr, "zephra-board: %s (zephra-board --help)\n", what.c_str());
  std::exit(2);
}

int Whole(const std::string& option, const std::string& text, int least, int most) {
  int v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < least || v > most)
    Bad(option + " needs a whole number from " + std::to_string(least) + " to " + std::to_string(most) + ", not '" +
        text + "'");
  return v;
}

std::string OwnProgram() {
  std::error_code ec;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) Bad("cannot find this program's own file: /proc/self/exe");
  return path.string();
}

std::string DefaultWeb(const std::string& program) {
  const auto beside = std::filesystem::path(program).parent_path().parent_path() / "share/zephra-board/web";
  std::error_code ec;
  if (std::filesystem::is_directory(beside, ec)) return beside.string();
  if (std::filesystem::is_directory("dist/web", ec)) return "dist/web";
  return std::string();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string listen = "127.0.0.1:8660", db, web;
  bool webGiven = false;
  TBoardOptions options;
  int verifiers = static_cast<int>(std::thread::hardware_concurrency());
  int queue = -1;
  if (verifiers < 1) verifiers = 1;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) Bad(a + " needs a value");
      return args[++i];
    };
    if (a == "--help") {
      std::fputs(Usage, stdout);
      return 0;
    } else if (a == "--version") {
      std::printf("zephra-board, checking games of %s\n", VersionText);
      return 0;
    } else if (a == "--verify") {
      return VerifyChildMain();
    } else if (a == "--listen") {
      listen = value();
    } else if (a == "--db") {
      db = value();
    } else if (a == "--web") {
      web = value();
      webGiven = true;
    } else if (a == "--origin") {
      options.Origins.push_back(value());
    } else if (a == "--trust-proxy") {
      options.TrustProxy = true;
    } else if (a == "--verifiers") {
      verifiers = Whole(a, value(), 1, 256);
    } else if (a == "--queue") {
      queue = Whole(a, value(), 0, 10000);
    } else if (a == "--uploads-per-minute") {
      options.UploadsPerMinute = Whole(a, value(), 0, 1000000);
    } else if (a == "--requests-per-minute") {
      options.RequestsPerMinute = Whole(a, value(), 0, 1000000);
    } else {
      Bad("unknown option '" + a + "'");
    }
  }
  if (queue < 0) queue = 4 * verifiers;
  const auto colon = listen.rfind(':');
  if (colon == std::string::npos || colon == 0) Bad("--listen needs HOST:PORT, not '" + listen + "'");
  std::string host = listen.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const int port = Whole("--listen's port", listen.substr(colon + 1), 1, 65535);
  if (db.empty())
    if (const char* env = std::getenv("ZEPHRA_BOARD_DB")) db = env;
  if (db.empty()) {
    const char* state = std::getenv("STATE_DIRECTORY");
    db = state && *state ? (std::filesystem::path(state) / "board.sqlite").string() : "zephra-board.sqlite";
  }
  const std::string program = OwnProgram();
  options.WebDir = webGiven ? web : DefaultWeb(program);
  options.Threads = verifiers + queue + 8;

  // What the board writes is its own alone.
  umask(077);
  // A connection or a checker gone is an error where it happens, not a signal.
  signal(SIGPIPE, SIG_IGN);
  // SIGTERM and SIGINT end the server in order: a thread of its own waits
  // for them, the others never see them.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  std::unique_ptr<TStore> store;
  try {
    store = OpenStore(db);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zephra-board: %s\n", e.what());
    return 1;
  }
  TChildVerifier verifier({program, "--verify"}, TChildLimits{}, verifiers, queue);
  TBoardServer server(*store, verifier, options);
  if (!server.Bind(host, port)) {
    std::fprintf(stderr, "zephra-board: cannot listen on %s (in use, or not an address of this machine)\n",
                 listen.c_str());
    return 1;
  }
  const bool postgres = db.rfind("postgres", 0) == 0;
  std::printf("zephra-board: the board is at http://%s/ (games kept in %s; %d checkers, %d waiting at most)\n",
              listen.c_str(), postgres ? "PostgreSQL" : db.c_str(), verifiers, queue);
  std::fflush(stdout);
  std::thread stopper([&] {
    int sig = 0;
    sigwait(&stop, &sig);
    server.Stop();
  });
  const bool ok = server.Listen();
  // Listen ended by itself: wake the waiting thread.
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  return ok ? 0 : 1;
}
