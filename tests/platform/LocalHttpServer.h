#pragma once
// A tiny HTTP server on 127.0.0.1 for the web request tests, one connection at a time.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace df::test {

class LocalHttpServer {
 public:
  enum class Mode {
    Answer,  // reads the request and answers with `response`
    Silent,  // accepts and never answers (the client must time out)
    Gated,   // answers only after Release(), or after 5 s without it
  };

  /// Listens on a free loopback port at once; `response` is the raw HTTP answer.
  explicit LocalHttpServer(Mode mode, std::string response = OkResponse("hello"));
  ~LocalHttpServer();

  int Port() const { return _port; }
  std::string Url(const std::string& path = "/") const;
  /// Lets a gated server answer.
  void Release();
  /// A gated server answered because of Release(), not because it gave up waiting.
  bool AnsweredAfterRelease() const { return _answeredAfterRelease; }
  /// Requests read so far.
  int RequestCount() const { return _requests; }

  /// "HTTP/1.1 <status>" with `body` and a matching Content-Length.
  static std::string Response(int status, const std::string& reason, const std::string& body);
  static std::string OkResponse(const std::string& body) { return Response(200, "OK", body); }

  /// A loopback port on which nothing listens.
  static int ClosedPort();

 private:
  void Run();
  void Serve(int client);

  Mode _mode;
  std::string _response;
  int _listen = -1;
  int _port = 0;
  std::atomic<bool> _stop{false};
  std::atomic<int> _requests{0};
  std::atomic<bool> _answeredAfterRelease{false};
  std::mutex _mutex;
  std::condition_variable _released;
  bool _release = false;
  std::thread _thread;
};

}  // namespace df::test
