// On the desktop the program has a loop of its own: the session runs pass
// after pass until it is over.
#include "platform/Platform.h"
#include "session/Session.h"

TSessionHost SessionHost() {
  TSessionHost host;
  host.DataFolder = DataFolder();
  host.BoardLink = BoardLink;
  return host;
}

int Drive(std::unique_ptr<TSession> session) {
  session->Run();
  return session->Finish();
}
