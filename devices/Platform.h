#pragma once

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

// What the operating systems do differently, kept in one place. Paths are
// UTF-8 everywhere.

// Windows starts the game without a console, as players expect from a game
// started from Explorer; run from a command prompt, --help, --version and
// --trace - still print there. Standard output is binary everywhere, so a
// trace written to it has the same bytes on every system. Call first thing.
void PrepareStandardStreams();

// Whether a window run can find a screen. On Linux and the BSDs SDL finds it
// through DISPLAY (X11) or WAYLAND_DISPLAY; with neither, and no video
// driver chosen by the user (SDL_VIDEODRIVER), it would fall back to a
// driver that shows nothing, after warnings of its own, and the game would
// play unseen. Elsewhere there is always a screen.
bool DisplayExpected();

// Moves FROM over TO in one step, replacing TO if it exists. False on failure.
bool ReplaceFileWith(const std::string& from, const std::string& to);

// The whole of the file at PATH, through the C library (the standard
// library's streams would bring their locales into the browser's download
// for nothing). False with the system's reason when it cannot be opened or
// read; a folder cannot be read.
bool ReadWholeFile(const std::string& path, std::string& text, std::string& error);
// BYTES as the file at PATH, made anew or emptied. False with the system's
// reason; what was written of it stays.
bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error);

// Waits until the copies from the window's own pixels to the screen, handed
// to the system, are done: Windows may hold them back in a batch (GDI's),
// and the game draws in those pixels again at once. Nothing elsewhere,
// where the copy is done when it is handed over.
void FinishWindowCopies();

// A UTF-8 path as the standard library's, and back.
std::filesystem::path PathOf(const std::string& utf8);
std::string Utf8Of(const std::filesystem::path& path);

// The folder that holds what the game keeps for its player (kept games, the
// best scores): $XDG_DATA_HOME/zephra, else ~/.local/share/zephra, on Linux;
// the roaming application data folder's zephra on Windows. Empty when the
// system names none. It is not made here.
std::string PlayerDataFolder();

// After a file was made, renamed or removed in the folder DIR, makes that
// change itself last through a power cut (the file's own bytes are synced
// apart). Nothing where the system has no such step.
void SyncFolder(const std::string& dir);

// A file written by appending whole pieces, for files that grow while the
// game runs and must survive it: what was appended is in the system's hands
// at once (a crash or kill of the game loses none of it), and SyncSoon asks
// for it to reach the disk. The disk is waited on by a thread of the file's
// own, never by the game, so a slow disk cannot hold a frame up.
class TAppendFile {
 public:
  TAppendFile() = default;
  ~TAppendFile();
  TAppendFile(const TAppendFile&) = delete;
  TAppendFile& operator=(const TAppendFile&) = delete;

  // Makes the file: a new one only (false when one is there) when exclusive,
  // else a new or emptied one. False with the system's reason.
  bool Open(const std::string& path, bool exclusive, std::string& error);
  bool IsOpen() const { return fd >= 0; }
  // All of bytes at the end, or false with the reason.
  bool Append(std::string_view bytes, std::string& error);
  // Asks for what was appended so far to reach the disk, soon.
  void SyncSoon();
  // What was appended reaches the disk, then the file closes. False with the
  // reason when either fails; the file is closed all the same.
  bool Close(std::string& error);

 private:
  void SyncLoop();

  int fd = -1;
  std::mutex mutex;
  std::condition_variable wake;
  bool syncWanted = false;
  bool stopping = false;
  std::string syncError;
  std::thread syncer;
};
