#include "records/RecordFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "devices/Platform.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

std::string Dir(const std::string& path) { return Utf8Of(PathOf(path).parent_path()); }

std::string Why() { return std::strerror(errno); }

#ifdef _WIN32

// Windows refuses for a moment what another program has open or is
// renaming: a file being renamed over cannot be opened, and a file open
// in another program cannot be renamed over. Both pass in a few
// milliseconds, so they are tried again for a while (the records' worker
// and --scores alone wait here, never the game).
template <class Attempt>
bool Persisting(Attempt attempt) {
  for (int tries = 0;; ++tries) {
    if (attempt()) return true;
    const DWORD why = GetLastError();
    if (tries == 9 || (why != ERROR_ACCESS_DENIED && why != ERROR_SHARING_VIOLATION && why != ERROR_LOCK_VIOLATION))
      return false;
    Sleep(static_cast<DWORD>(10 * (tries + 1)));
  }
}

enum { OpenRead = _O_RDONLY, OpenAppend = _O_WRONLY | _O_APPEND, OpenCreate = _O_CREAT, OpenNew = _O_CREAT | _O_EXCL };
int Open(const std::string& path, int flags) {
  int fd = -1;
  const int all = flags | _O_BINARY | _O_NOINHERIT;
  Persisting([&] { return _wsopen_s(&fd, PathOf(path).c_str(), all, _SH_DENYNO, _S_IREAD | _S_IWRITE) == 0; });
  return fd;
}
long WriteSome(int fd, const char* data, std::size_t size) {
  return _write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}
long ReadSome(int fd, char* data, std::size_t size) { return _read(fd, data, static_cast<unsigned>(size)); }
bool Rewind(int fd) { return _lseek(fd, 0, SEEK_SET) == 0; }
bool SyncData(int fd) { return _commit(fd) == 0; }
void CloseFd(int fd) { _close(fd); }

// The lock is a byte far beyond any data, so that it keeps no program from
// reading the file (Windows' locks are mandatory over what they cover).
bool LockFd(int fd, bool wait) {
  OVERLAPPED at{};
  at.OffsetHigh = 0x7fffffff;
  const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
  return LockFileEx(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), flags, 0, 1, 0, &at) != 0;
}

// A temporary of a name no one has: what mkstemp does, by hand.
int UniqueTemporary(const std::string& path, std::string& tmp) {
  std::random_device random;
  for (int tries = 0; tries < 100; ++tries) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(random()));
    tmp = path + suffix;
    const int fd = Open(tmp, _O_WRONLY | OpenNew);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool MoveToNew(const std::string& from, const std::string& to, bool& taken) {
  if (Persisting([&] { return MoveFileExW(PathOf(from).c_str(), PathOf(to).c_str(), MOVEFILE_WRITE_THROUGH) != 0; }))
    return true;
  const DWORD why = GetLastError();
  taken = why == ERROR_ALREADY_EXISTS || why == ERROR_FILE_EXISTS;
  errno = taken ? EEXIST : EIO;
  return false;
}

bool MoveOver(const std::string& from, const std::string& to) {
  if (Persisting([&] {
        return MoveFileExW(PathOf(from).c_str(), PathOf(to).c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
      }))
    return true;
  errno = EACCES;
  return false;
}

#else

enum { OpenRead = O_RDONLY, OpenAppend = O_WRONLY | O_APPEND, OpenCreate = O_CREAT, OpenNew = O_CREAT | O_EXCL };
int Open(const std::string& path, int flags) { return ::open(path.c_str(), flags | O_CLOEXEC, 0644); }
long WriteSome(int fd, const char* data, std::size_t size) { return static_cast<long>(::write(fd, data, size)); }
long ReadSome(int fd, char* data, std::size_t size) { return static_cast<long>(::read(fd, data, size)); }
bool Rewind(int fd) { return ::lseek(fd, 0, SEEK_SET) == 0; }
#if defined(__APPLE__)
bool SyncData(int fd) { return ::fsync(fd) == 0; }
#else
bool SyncData(int fd) { return ::fdatasync(fd) == 0; }
#endif
void CloseFd(int fd) { ::close(fd); }

bool LockFd(int fd, bool wait) {
#ifdef ZEPHRA_RECORDS_UNLOCKED
  // One program alone keeps these records (the page's one tab).
  (void)fd;
  (void)wait;
  return true;
#else
  int done;
  while ((done = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB))) != 0 && errno == EINTR) {
  }
  return done == 0;
#endif
}

int UniqueTemporary(const std::string& path, std::string& tmp) {
  std::string name = path + ".XXXXXX";
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return -1;
  tmp = name;
  ::fchmod(fd, 0644);  // as the file it replaces was made, not mkstemp's 0600
  return fd;
}

bool MoveToNew(const std::string& from, const std::string& to, bool& taken) {
#if defined(__linux__)
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  taken = errno == EEXIST;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without that rename: a hard link is made only under a
  // free name, then the old name goes.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return true;
  }
  taken = errno == EEXIST;
  if (errno != EPERM && errno != ENOTSUP) return false;
#endif
  // Without either (no hard links, or the page's one program): looked at,
  // then renamed.
  struct stat there;
  if (::stat(to.c_str(), &there) == 0) {
    taken = true;
    errno = EEXIST;
    return false;
  }
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool MoveOver(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

#endif

bool WriteAll(int fd, std::string_view bytes, std::string& error) {
  while (!bytes.empty()) {
    const long n = WriteSome(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? Why() : "nothing could be written";
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool ReadFd(int fd, std::string& text, std::string& error) {
  text.clear();
  char buffer[16384];
  for (;;) {
    const long n = ReadSome(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = Why();
      return false;
    }
    if (n == 0) return true;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

TReadResult ReadRecordFile(const std::string& path, std::string& text, std::string& error) {
  text.clear();
  const int fd = Open(path, OpenRead);
  if (fd < 0) {
    // Under a file where a folder would be there is no file either.
    const bool missing = errno == ENOENT || errno == ENOTDIR;
    error = Why();
    return missing ? TReadResult::Missing : TReadResult::Failed;
  }
  const bool read = ReadFd(fd, text, error);
  CloseFd(fd);
  return read ? TReadResult::Read : TReadResult::Failed;
}

TRecordFile& TRecordFile::operator=(TRecordFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd = other.fd;
    other.fd = -1;
  }
  return *this;
}

bool TRecordFile::CreateNew(const std::string& path, bool& taken, std::string& error) {
  Close();
  fd = Open(path, OpenAppend | OpenNew);
  taken = fd < 0 && errno == EEXIST;
  if (fd < 0) error = Why();
  return fd >= 0;
}

bool TRecordFile::OpenToAppend(const std::string& path, std::string& error) {
  Close();
  fd = Open(path, OpenAppend | OpenCreate);
  if (fd < 0) error = Why();
  return fd >= 0;
}

bool TRecordFile::OpenToRead(const std::string& path, std::string& error) {
  Close();
  fd = Open(path, OpenRead);
  if (fd < 0) error = Why();
  return fd >= 0;
}

bool TRecordFile::Lock(std::string& error) {
  if (LockFd(fd, true)) return true;
  error = Why();
  return false;
}

bool TRecordFile::TryLock() { return LockFd(fd, false); }

bool TRecordFile::Append(std::string_view bytes, std::string& error) { return WriteAll(fd, bytes, error); }

bool TRecordFile::ReadAll(std::string& text, std::string& error) {
  if (!Rewind(fd)) {
    error = Why();
    return false;
  }
  return ReadFd(fd, text, error);
}

bool TRecordFile::Sync(std::string& error) {
  if (SyncData(fd)) return true;
  error = Why();
  return false;
}

void TRecordFile::Close() {
  if (fd >= 0) CloseFd(fd);
  fd = -1;
}

bool ReplaceWholeFile(const std::string& path, std::string_view bytes, std::string& error) {
  std::string tmp;
  const int fd = UniqueTemporary(path, tmp);
  if (fd < 0) {
    error = Why();
    return false;
  }
  bool ok = WriteAll(fd, bytes, error);
  if (ok && !SyncData(fd)) {
    ok = false;
    error = Why();
  }
  CloseFd(fd);
  if (ok && !MoveOver(tmp, path)) {
    ok = false;
    error = Why();
  }
  if (!ok) {
    std::error_code ec;
    std::filesystem::remove(PathOf(tmp), ec);
    return false;
  }
  SyncFolder(Dir(path));
  return true;
}

bool RenameToNew(const std::string& from, const std::string& to, bool& taken, std::string& error) {
  taken = false;
  if (!MoveToNew(from, to, taken)) {
    error = Why();
    return false;
  }
  SyncFolder(Dir(to));
  return true;
}

bool RenameOpenToNew(TRecordFile& file, const std::string& from, const std::string& to, bool& taken,
                     std::string& error) {
#ifdef _WIN32
  file.Close();
#else
  (void)file;
#endif
  return RenameToNew(from, to, taken, error);
}

std::string NthName(const std::string& base, int n) {
  std::string name = base;
  if (n > 1) name.append("-").append(std::to_string(n));
  return name;
}

bool RemoveRecordFile(const std::string& path, std::string& error) {
  std::error_code ec;
  std::filesystem::remove(PathOf(path), ec);
  if (ec) error = ec.message();
  return !ec;
}

bool MakeRecordFolder(const std::string& dir, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(PathOf(dir), ec);
  if (ec) error = ec.message();
  return !ec;
}
