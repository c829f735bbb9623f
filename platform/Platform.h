// What the desktop and the page do differently, behind one face: each call
// is made twice, in platform/desktop/ (Linux and the BSDs, Windows) and in
// platform/page/ (the browser), and the build takes one of the two rooms.
// Nothing above devices/ but this room knows which platform it runs on.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "devices/Settings.h"
#include "session/Host.h"
#include "submit/BoardLink.h"

class TSession;

// The settings store: the player's settings as the store keeps them, with
// what could not be taken from them (each line on err too).
struct TStoredSettings {
  TSettings Settings = DefaultSettings();
  std::vector<std::string> Problems;
};
TStoredSettings ReadSettings(std::FILE* err);
// Where the store is here (a file's path, the page's storage key), and
// where it is by the platform's rules, for --help.
std::string SettingsWhere();
std::string SettingsPlace();

// The data store: the folder that holds what the game keeps for its player
// (kept games, the best scores); "" where the system names none.
std::string DataFolder();

// Whether a window can find a screen to open on.
bool ScreenExpected();

// What a session runs with here.
TSessionHost SessionHost();

// The link to a board of best games (submit/BoardLink.h): libcurl on a
// thread of its own on the desktop; in the page, the browser's fetch, to
// the board that served the page only (web/board.js).
std::unique_ptr<TBoardLink> BoardLink();
// One game sent and its reply waited for (zephra --submit). The page never
// waits: it says so in Failure.
TBoardReply SendToBoardNow(const TBoardPost& post);

// The frame driver: runs a session until it is over and returns the exit
// status. The page hands a session with a window to the browser's frames
// and returns at once; the page's own calls (platform/page/PageApi.h)
// reach it from then on.
int Drive(std::unique_ptr<TSession> session);
