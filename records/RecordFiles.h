// The files of the player's records, made safe for several copies of the
// game at once (two windows, a window and --scores, two sessions of one
// account) and for a crash at any moment: an advisory lock around each
// change (flock on Linux, LockFileEx on Windows; the page has one program
// only), names taken by exclusive creation, unique temporaries, renames that
// never replace what another program made, and every change synced.
//
// Only the records' worker writes through these; reading is for anyone.
#pragma once

#include <string>
#include <string_view>

// How reading a whole file went: a file that is not there is no fault, one
// that cannot be read (its permissions, a disk error, a folder in its
// place) is.
enum class TReadResult { Read, Missing, Failed };
TReadResult ReadRecordFile(const std::string& path, std::string& text, std::string& error);

// An open file of the records, held by one owner. A lock on it stands for
// "in use": the lock file's for the table, a game's own for the game under
// way (a program killed lets go of it, so whoever takes it knows the game
// was cut short).
class TRecordFile {
 public:
  TRecordFile() = default;
  ~TRecordFile() { Close(); }
  TRecordFile(TRecordFile&& other) noexcept : fd(other.fd) { other.fd = -1; }
  TRecordFile& operator=(TRecordFile&& other) noexcept;
  TRecordFile(const TRecordFile&) = delete;
  TRecordFile& operator=(const TRecordFile&) = delete;

  // A new file only: false, with taken set, when the name is someone's.
  bool CreateNew(const std::string& path, bool& taken, std::string& error);
  // The file there, made when missing, to write at its end.
  bool OpenToAppend(const std::string& path, std::string& error);
  // The file there, to read.
  bool OpenToRead(const std::string& path, std::string& error);
  bool IsOpen() const { return fd >= 0; }

  // The file's lock, exclusive, waited for.
  bool Lock(std::string& error);
  // The same without waiting: false when another program holds it.
  bool TryLock();

  bool Append(std::string_view bytes, std::string& error);
  bool ReadAll(std::string& text, std::string& error);
  // What was written is on the disk.
  bool Sync(std::string& error);
  // Lets go of the file and of its lock.
  void Close();

 private:
  int fd = -1;
};

// bytes as the whole file at path, in one step: written to a unique
// temporary beside it, synced, renamed over it, the folder synced. False with
// the reason; the file as it was and no temporary left behind.
bool ReplaceWholeFile(const std::string& path, std::string_view bytes, std::string& error);
// Renames from to `to` only when nothing has that name: false with taken set
// when something has. The folder is synced.
bool RenameToNew(const std::string& from, const std::string& to, bool& taken, std::string& error);
// The same for a file held open (and locked) by file, which is let go of
// only where an open file cannot be renamed (Windows), just before.
bool RenameOpenToNew(TRecordFile& file, const std::string& from, const std::string& to, bool& taken,
                     std::string& error);
// The n-th name tried for base, when the ones before were taken: base,
// base-2, base-3 ...
std::string NthName(const std::string& base, int n);
// Removes the file; one that is gone already is no fault.
bool RemoveRecordFile(const std::string& path, std::string& error);
// Makes the folder and those above it.
bool MakeRecordFolder(const std::string& dir, std::string& error);
