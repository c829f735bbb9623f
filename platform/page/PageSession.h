// The page's game, once the frame driver has handed it to the browser's
// animation frames; none before, and none once it is over.
#pragma once

#include "submit/BoardLink.h"

class TSession;

TSession* PageSession();

// The board's reply to the page's request id (platform/page/BoardLink.cpp),
// handed to whoever waits for it; none once it has gone.
void PageBoardReply(int id, TBoardReply reply);
