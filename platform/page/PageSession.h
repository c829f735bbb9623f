// The page's game, once the frame driver has handed it to the browser's
// animation frames; none before, and none once it is over.
#pragma once

class TSession;

TSession* PageSession();
