// The key tables of the player's documents, made from the game's table of
// actions (devices/Actions.h), so that they say what the game does:
//
//   keydocs text                 the keys as plain text (the Windows README.txt)
//   keydocs check FILE...        whether the tables between FILE's markers are
//                                the table's; exit status 1 with the first
//                                that is not
//   keydocs write FILE...        puts the table's in their place
//
// A Markdown file marks each table with "<!-- keys KIND -->" before it and
// "<!-- /keys -->" after it, KIND one of play, watch, title.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "devices/Actions.h"

namespace {

bool KindOf(const std::string& name, TKeysKind& kind) {
  if (name == "play") kind = TKeysKind::Play;
  else if (name == "watch") kind = TKeysKind::Watch;
  else if (name == "title") kind = TKeysKind::Title;
  else return false;
  return true;
}

std::string Text() {
  const TActionTable& t = GameActions();
  return KeysPlain(KeyLines(t, TKeysKind::Play)) + "\nWatching a replay:\n" + KeysPlain(KeyLines(t, TKeysKind::Watch)) +
         "\nOn the title, once games have been played, the best of them:\n" +
         KeysPlain(KeyLines(t, TKeysKind::Title));
}

// The file with every marked table as the game's table makes it; false
// with what is wrong when a marker is.
bool Remade(const std::string& text, std::string& out, std::string& error) {
  const std::string open = "<!-- keys ", close = "<!-- /keys -->";
  out.clear();
  for (std::size_t from = 0;;) {
    const std::size_t at = text.find(open, from);
    if (at == std::string::npos) {
      out += text.substr(from);
      return true;
    }
    const std::size_t end = text.find(" -->\n", at);
    TKeysKind kind;
    if (end == std::string::npos || !KindOf(text.substr(at + open.size(), end - at - open.size()), kind)) {
      error = "a keys marker names no kind (play, watch, title)";
      return false;
    }
    const std::size_t stop = text.find(close, end);
    if (stop == std::string::npos) {
      error = "a keys marker is not closed";
      return false;
    }
    out += text.substr(from, end + 5 - from) + KeysMarkdown(KeyLines(GameActions(), kind), kind);
    from = stop;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "text" && argc == 2) {
    std::fputs(Text().c_str(), stdout);
    return 0;
  }
  if ((mode != "check" && mode != "write") || argc < 3) {
    std::fputs("usage: keydocs text | check FILE... | write FILE...\n", stderr);
    return 2;
  }
  int status = 0;
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "keydocs: %s: cannot be read\n", argv[i]);
      return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string remade, error;
    if (!Remade(text.str(), remade, error)) {
      std::fprintf(stderr, "keydocs: %s: %s\n", argv[i], error.c_str());
      return 2;
    }
    if (remade == text.str()) continue;
    if (mode == "check") {
      std::fprintf(stderr, "keydocs: %s: its key tables are not the game's (keydocs write %s)\n", argv[i], argv[i]);
      status = 1;
    } else {
      std::ofstream(argv[i], std::ios::binary) << remade;
    }
  }
  return status;
}
