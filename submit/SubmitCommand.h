// zephra --submit FILE [--name NAME]: one replay sent to the board the
// settings name, by hand, and the board's answer in one line: its place on
// standard output (status 0), or why it is not there on standard error
// (status 1 for the board's refusal or no answer; 2 for what is wrong here:
// no board chosen, no name, a file that cannot be read).
#pragma once

#include <functional>
#include <string>

#include "devices/Settings.h"
#include "submit/BoardLink.h"

int SubmitReplay(const std::string& file, const std::string& name, const TSettings& settings,
                 const std::string& settingsWhere, const std::function<TBoardReply(const TBoardPost&)>& send);
