#include "devices/Platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#ifdef _WIN32

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

namespace {

bool HasHandle(DWORD which) {
  HANDLE h = GetStdHandle(which);
  return h != nullptr && h != INVALID_HANDLE_VALUE;
}

std::wstring Wide(const std::string& utf8) {
  // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered here.
  if (utf8.empty()) return {};
  // The first call only measures. As the length is passed in, no terminator is counted; the
  // wstring supplies its own.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

}  // namespace

void PrepareStandardStreams() {
  // A program built for the windowed subsystem gets handles only when the
  // caller redirected them; otherwise borrow the console it was started from.
  const bool out = HasHandle(STD_OUTPUT_HANDLE), err = HasHandle(STD_ERROR_HANDLE);
  if ((!out || !err) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    if (!out) std::freopen("CONOUT$", "w", stdout);
    if (!err) std::freopen("CONOUT$", "w", stderr);
  }
  // In text mode each line feed written to stdout would become a carriage return and a line feed.
  _setmode(_fileno(stdout), _O_BINARY);
}

bool ReplaceFileWith(const std::string& from, const std::string& to) {
  // std::rename will not replace an existing file here.
  return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool DisplayExpected() { return true; }

std::string PlayerDataFolder() {
  // The roaming application data folder, as the system names it to every
  // program it starts.
  const wchar_t* roaming = _wgetenv(L"APPDATA");
  if (!roaming || !roaming[0]) return {};
  return Utf8Of(std::filesystem::path(roaming) / L"zephra");
}

// Renames are written through (above); Windows has no folder to sync.
void SyncFolder(const std::string&) {}

void FinishWindowCopies() { GdiFlush(); }

namespace {

int OpenAppending(const std::string& path, bool exclusive) {
  int fd = -1;
  // Exclusive fails when the file already exists; otherwise an existing file is emptied. Child
  // processes do not inherit the descriptor.
  const int flags = _O_WRONLY | _O_CREAT | _O_APPEND | _O_BINARY | _O_NOINHERIT | (exclusive ? _O_EXCL : _O_TRUNC);
  return _wsopen_s(&fd, Wide(path).c_str(), flags, _SH_DENYNO, _S_IREAD | _S_IWRITE) == 0 ? fd : -1;
}
long WriteSome(int fd, const char* data, std::size_t size) {
  // _write takes an unsigned count and returns an int, so a call is capped at 1 GiB; Append loops
  // over the rest.
  return _write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}
int SyncData(int fd) { return _commit(fd); }
int CloseFile(int fd) { return _close(fd); }

}  // namespace

#else

#include <fcntl.h>
#include <unistd.h>

void PrepareStandardStreams() {}

bool DisplayExpected() {
#if (defined(__linux__) || defined(__FreeBSD__) || defined(__OpenBSD__) || defined(__NetBSD__)) && \
    !defined(__ANDROID__)
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
    if (const char* value = std::getenv(name); value && *value) return true;
  return false;
#else
  return true;
#endif
}

bool ReplaceFileWith(const std::string& from, const std::string& to) {
  // POSIX rename replaces an existing target in one step, so a reader finds either the old file or
  // the new one.
  return std::rename(from.c_str(), to.c_str()) == 0;
}

std::string PlayerDataFolder() {
  // XDG's rule for base directories: a relative XDG_DATA_HOME is ignored.
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return std::string(data) + "/zephra";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/share/zephra";
  // Empty means that no folder could be found.
  return {};
}

// A new or renamed entry lasts through a crash only once its folder is synced too. This is a best
// effort: failures are not reported.
void SyncFolder(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

void FinishWindowCopies() {}

namespace {

int OpenAppending(const std::string& path, bool exclusive) {
  const int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC);
  return ::open(path.c_str(), flags, 0644);
}
long WriteSome(int fd, const char* data, std::size_t size) { return static_cast<long>(::write(fd, data, size)); }
#if defined(__APPLE__)
int SyncData(int fd) { return ::fsync(fd); }
#else
// fdatasync leaves out metadata not needed to read the data back, such as the modification time,
// but does write a changed file size.
int SyncData(int fd) { return ::fdatasync(fd); }
#endif
int CloseFile(int fd) { return ::close(fd); }

}  // namespace

#endif

namespace {

std::FILE* OpenFile(const std::string& path, bool write) {
#ifdef _WIN32
  return _wfopen(Wide(path).c_str(), write ? L"wb" : L"rb");
#else
  return std::fopen(path.c_str(), write ? "wb" : "rb");
#endif
}

}  // namespace

// After a read error text holds what was read up to then, so the result must be checked before
// text is used.
bool ReadWholeFile(const std::string& path, std::string& text, std::string& error) {
  text.clear();
  std::FILE* f = OpenFile(path, false);
  if (!f) {
    error = std::strerror(errno);
    return false;
  }
  char buffer[16384];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  const bool ok = !std::ferror(f);
  if (!ok) error = std::strerror(errno);
  std::fclose(f);
  return ok;
}

bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error) {
  std::FILE* f = OpenFile(path, true);
  if (!f) {
    error = std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (!ok) error = std::strerror(errno);
  // fclose writes out what is still buffered, so a full disk may show only here. An earlier error
  // is kept, being the first cause.
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    error = std::strerror(errno);
  }
  return ok;
}

// Going through u8string marks the bytes as UTF-8; a plain std::string would be read in the
// system's narrow encoding on Windows.
std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const std::filesystem::path& path) {
  const std::u8string s = path.u8string();
  return std::string(s.begin(), s.end());
}

// The thread must be joined before its std::thread member is destroyed, or the program is
// terminated. Callers who need the result call Close themselves.
TAppendFile::~TAppendFile() {
  std::string ignored;
  Close(ignored);
}

bool TAppendFile::Open(const std::string& path, bool exclusive, std::string& error) {
  std::string ignored;
  Close(ignored);
  fd = OpenAppending(path, exclusive);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  stopping = syncWanted = false;
  // Where the system starts no threads (a page's), the close's sync is
  // the only one, and a memory file system has nothing to wait for.
  try {
    syncer = std::thread([this] { SyncLoop(); });
  } catch (const std::system_error&) {
  }
  return true;
}

// A write may take only part of the bytes, so this goes on with the rest. On failure, some of them
// may already be in the file.
bool TAppendFile::Append(std::string_view bytes, std::string& error) {
  while (!bytes.empty()) {
    const long n = WriteSome(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? std::strerror(errno) : "nothing could be written";
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void TAppendFile::SyncSoon() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    syncWanted = true;
  }
  wake.notify_one();
}

void TAppendFile::SyncLoop() {
  std::unique_lock<std::mutex> lock(mutex);
  for (;;) {
    wake.wait(lock, [this] { return syncWanted || stopping; });
    // Leaves even when a sync is still wanted, because Close syncs once more after the join.
    if (stopping) return;
    // Cleared before the sync, so that a request made during it brings another round; requests
    // made before it share this one.
    syncWanted = false;
    // SyncSoon takes the same mutex and would otherwise wait for the disk.
    lock.unlock();
    const bool ok = SyncData(fd) == 0;
    // Saved at once, since taking the lock may change errno.
    const int why = errno;
    lock.lock();
    // A failed sync may not show again at the next: Close reports it.
    if (!ok && syncError.empty()) syncError = std::strerror(why);
  }
}

bool TAppendFile::Close(std::string& error) {
  if (fd < 0) return true;
  if (syncer.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    wake.notify_one();
    // After the join nothing else uses fd or syncError, so both can be used without the lock and
    // the descriptor can be closed.
    syncer.join();
  }
  bool ok = SyncData(fd) == 0;
  if (!ok) error = std::strerror(errno);
  // An earlier background failure makes Close fail even if the last sync went well, since some
  // data may not have reached the disk.
  if (ok && !syncError.empty()) {
    ok = false;
    error = syncError;
  }
  syncError.clear();
  if (CloseFile(fd) != 0 && ok) {
    ok = false;
    error = std::strerror(errno);
  }
  fd = -1;
  return ok;
}
