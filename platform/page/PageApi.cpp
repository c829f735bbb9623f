// What the page asks of its game (web/*.js): pause from its button or when
// the tab is hidden or left, the buttons beside the picture, its replays
// (web/replays.js) and its records (web/storage.js). Each does nothing before the game runs or once it is over.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

#include "overlays/Hints.h"
#include "records/Records.h"
#include "platform/page/PageSession.h"
#include "session/Session.h"

extern "C" {

EMSCRIPTEN_KEEPALIVE void zephra_set_paused(int on) {
  if (TSession* s = PageSession()) s->SetPaused(on != 0);
}

// The options screen, from the page's button: over the title, or over the
// game paused, laid out for fingers when the button was touched; the same
// button puts it away. 1 while it is up (a tap on the paused picture is
// then its).
EMSCRIPTEN_KEEPALIVE void zephra_options(int fingers) {
  if (TSession* s = PageSession()) s->OptionsOpen() ? s->CloseOptions() : s->OpenOptions(fingers != 0);
}
EMSCRIPTEN_KEEPALIVE int zephra_options_open() { return PageSession() && PageSession()->OptionsOpen() ? 1 : 0; }

// A button of the page held or let go: 1 fire, 2 repair.
EMSCRIPTEN_KEEPALIVE void zephra_press(int button, int down) {
  if (TSession* s = PageSession()) s->Press(button, down != 0);
}

// A finger put down (0), moved (1) or lifted (2) on the page off the
// canvas, at x, y in the canvas's widths and heights from its top left.
EMSCRIPTEN_KEEPALIVE void zephra_finger(int kind, double id, double x, double y) {
  const auto k = kind == 0 ? TFingerEvent::Down : kind == 1 ? TFingerEvent::Move : TFingerEvent::Up;
  if (TSession* s = PageSession())
    s->Finger(TFingerEvent{k, static_cast<std::int64_t>(id), static_cast<float>(x), static_cast<float>(y)});
}

// The canvas as the page lays it out: w x h device pixels, where a text of
// readable device pixels is the smallest that reads.
EMSCRIPTEN_KEEPALIVE void zephra_set_canvas(int w, int h, int readable) {
  if (TSession* s = PageSession()) s->ShowOnCanvas(w, h, readable);
}

// The player took to touch (1) or to keys (0).
EMSCRIPTEN_KEEPALIVE void zephra_use_touch(int on) {
  if (TSession* s = PageSession()) s->UseTouch(on != 0);
}

// How far the picture is turned (0, 90, 270), for the page to lay out its
// shape.
EMSCRIPTEN_KEEPALIVE int zephra_rotation() { return PageSession() ? PageSession()->Rotation() : 0; }

// The smallest text written over the last picture, in points of the
// picture's own pixels (0: none), for the page's checks of what reads.
EMSCRIPTEN_KEEPALIVE int zephra_smallest_text() { return PageSession() ? PageSession()->SmallestTextPoints() : 0; }

// The replay of the game under way as far as it has gone, else of the last
// game played; "" when there is none. The text lives until the next call.
EMSCRIPTEN_KEEPALIVE const char* zephra_last_replay() {
  static std::string text;
  std::string name;
  text = PageSession() ? PageSession()->LastReplay(name) : std::string();
  return text.c_str();
}

// The file name of that replay, for the page to save it under.
EMSCRIPTEN_KEEPALIVE const char* zephra_last_replay_name() {
  static std::string name;
  name.clear();
  if (TSession* s = PageSession()) s->LastReplay(name);
  return name.c_str();
}

// Watches the replay of the text (a file the player opened or dropped on
// the page) from the next animation frame, with the viewer's keys; Escape
// or its end goes back to a fresh game. 0, or 2 with one line on standard
// error when it is no replay this program reads.
EMSCRIPTEN_KEEPALIVE int zephra_watch_replay(const char* text, const char* name) {
  TSession* s = PageSession();
  if (!s || !text) return 1;
  try {
    return s->Watch(text, name && *name ? name : "the replay") ? 0 : 2;
  } catch (const std::exception& e) {
    // Memory for a copy of it: the game goes on.
    std::fprintf(stderr, "zephra: %s: %s\n", name && *name ? name : "the replay", e.what());
    return 2;
  }
}

// The best scores as zephra --scores lists them; "" before any. The text
// lives until the next call.
EMSCRIPTEN_KEEPALIVE const char* zephra_best_scores() {
  static std::string text;
  TSession* s = PageSession();
  text = s && s->Records() ? ShowScoreTable(s->Records()->Table()) : std::string();
  return text.c_str();
}

// The keys as the player has them, for the line under the picture.
EMSCRIPTEN_KEEPALIVE const char* zephra_key_hints() {
  static std::string text;
  text.clear();
  if (TSession* s = PageSession())
    for (const std::string& line : TitleHints(s->Settings(), false))
      text += (text.empty() ? "" : " \u00b7 ") + line;
  return text.c_str();
}

// 1 while a replay is watched; and back from it to a fresh game, as Escape
// does in a window (the page keeps Escape for leaving full screen).
EMSCRIPTEN_KEEPALIVE int zephra_watching() { return PageSession() && PageSession()->Watching() ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE void zephra_stop_watching() {
  if (TSession* s = PageSession()) s->StopWatching();
}

// The board's reply to a game sent (web/board.js): its status (0 when none
// came), body and Retry-After, or why none came.
EMSCRIPTEN_KEEPALIVE void zephra_board_reply(int id, int status, const char* body, const char* retryAfter,
                                             const char* failure) {
  TBoardReply reply;
  reply.Status = status;
  reply.Body = body ? body : "";
  reply.RetryAfter = retryAfter ? retryAfter : "";
  reply.Failure = failure ? failure : "";
  PageBoardReply(id, std::move(reply));
}
}
