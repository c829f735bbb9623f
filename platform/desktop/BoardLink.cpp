// The desktop's link to a board of best games: libcurl (OpenSSL on Linux,
// Schannel on Windows, each checking the board's certificate against the
// system's), one game at a time on a thread of the link's own.
#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/Platform.h"
#include "session/Options.h"

namespace {

constexpr std::size_t BodyMost = 64 << 10;

struct TTransfer {
  TBoardReply Reply;
  const std::atomic<bool>* Stop = nullptr;
};

std::size_t TakeBody(char* data, std::size_t size, std::size_t count, void* to) {
  std::string& body = static_cast<TTransfer*>(to)->Reply.Body;
  const std::size_t n = size * count;
  body.append(data, std::min(n, BodyMost - std::min(BodyMost, body.size())));
  return n;
}

std::size_t TakeHeader(char* data, std::size_t size, std::size_t count, void* to) {
  const std::size_t n = size * count;
  const std::string line(data, n);
  const std::string key = "retry-after:";
  if (line.size() > key.size() && curl_strnequal(line.c_str(), key.c_str(), key.size())) {
    std::string value = line.substr(key.size());
    const std::size_t a = value.find_first_not_of(" \t"), b = value.find_last_not_of(" \t\r\n");
    static_cast<TTransfer*>(to)->Reply.RetryAfter = a == std::string::npos ? "" : value.substr(a, b - a + 1);
  }
  return n;
}

// Non-zero ends the transfer: the link is going.
int Progress(void* of, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* t = static_cast<TTransfer*>(of);
  return t->Stop && t->Stop->load() ? 1 : 0;
}

TBoardReply Post(const TBoardPost& post, const std::atomic<bool>* stop) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  TTransfer t;
  t.Stop = stop;
  CURL* curl = curl_easy_init();
  if (!curl) {
    t.Reply.Failure = "libcurl could not start";
    return t.Reply;
  }
  curl_mime* mime = curl_mime_init(curl);
  curl_mimepart* part = curl_mime_addpart(mime);
  curl_mime_name(part, "name");
  curl_mime_data(part, post.Name.data(), post.Name.size());
  part = curl_mime_addpart(mime);
  curl_mime_name(part, "replay");
  curl_mime_filename(part, post.FileName.c_str());
  curl_mime_type(part, "text/plain");
  curl_mime_data(part, post.Replay.data(), post.Replay.size());
  // No wait for a "100 Continue" the board never needs to send.
  curl_slist* headers = curl_slist_append(nullptr, "Expect:");
  char error[CURL_ERROR_SIZE] = "";
  const std::string url = post.Board + "api/games";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, VersionText);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  // The board plays a long game through before it answers (a minute at
  // most); a connection that goes quiet for long is let go of.
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 15L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 240L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 120L);
#ifdef _WIN32
  // Schannel asks whether the certificate was revoked; a network that keeps
  // that question from its answer (a firewall, a captive portal) does not
  // keep the game from a board whose certificate is good.
  curl_easy_setopt(curl, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
#endif
  // An address in the clear is this machine's own: never through a proxy.
  if (url.rfind("http://", 0) == 0) curl_easy_setopt(curl, CURLOPT_PROXY, "");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, TakeBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, TakeHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  const CURLcode done = curl_easy_perform(curl);
  if (done == CURLE_OK) {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    t.Reply.Status = static_cast<int>(status);
  } else {
    t.Reply.Failure = *error ? error : curl_easy_strerror(done);
  }
  curl_slist_free_all(headers);
  curl_mime_free(mime);
  curl_easy_cleanup(curl);
  return t.Reply;
}

class TCurlLink final : public TBoardLink {
 public:
  TCurlLink() : thread([this] { Loop(); }) {}
  ~TCurlLink() override {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stop = true;
    }
    wake.notify_one();
    thread.join();
  }

  void Send(TBoardPost post, std::function<void(TBoardReply)> done) override {
    {
      std::lock_guard<std::mutex> lock(mutex);
      jobs.emplace_back(std::move(post), std::move(done));
    }
    wake.notify_one();
  }

 private:
  void Loop() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      wake.wait(lock, [this] { return stop.load() || !jobs.empty(); });
      if (stop) return;
      auto [post, done] = std::move(jobs.front());
      jobs.pop_front();
      lock.unlock();
      TBoardReply reply = Post(post, &stop);
      if (!stop) done(std::move(reply));
      lock.lock();
    }
  }

  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::pair<TBoardPost, std::function<void(TBoardReply)>>> jobs;
  std::atomic<bool> stop{false};
  std::thread thread;  // last: it starts once all it uses is there
};

}  // namespace

std::unique_ptr<TBoardLink> BoardLink() { return std::make_unique<TCurlLink>(); }

TBoardReply SendToBoardNow(const TBoardPost& post) { return Post(post, nullptr); }
