/*
 * Runs a small HTTP server on its own thread, so that web request tests meet real sockets without
 * leaving the machine. The constructor listens before it starts the thread, so a client can
 * connect as soon as it returns. Run takes connections one at a time and either parks them
 * unanswered or passes them to Serve, which reads a request and sends a fixed answer.
 */
#include "LocalHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <vector>

namespace df::test {
namespace {

int BindLoopback(int* port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port, which getsockname reads back below.
  addr.sin_port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) throw std::runtime_error("bind failed");
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  *port = ntohs(addr.sin_port);
  return fd;
}

// True when fd became readable within `ms`, false on timeout.
bool WaitReadable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, ms) > 0;
}

}  // namespace

LocalHttpServer::LocalHttpServer(Mode mode, std::string response) : _mode(mode), _response(std::move(response)) {
  _listen = BindLoopback(&_port);
  if (::listen(_listen, 8) != 0) throw std::runtime_error("listen failed");
  _thread = std::thread([this] { Run(); });
}

LocalHttpServer::~LocalHttpServer() {
  // Set before Release, so a gated Serve woken by the shutdown does not count as answered after a
  // release.
  _stop = true;
  Release();
  _thread.join();
  ::close(_listen);
}

std::string LocalHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(_port) + path;
}

void LocalHttpServer::Release() {
  std::lock_guard lock(_mutex);
  // Changed under the mutex, so a waiter cannot miss it between testing the flag and going to
  // sleep.
  _release = true;
  _released.notify_all();
}

std::string LocalHttpServer::Response(int status, const std::string& reason, const std::string& body) {
  return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: text/plain\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

int LocalHttpServer::ClosedPort() {
  int port = 0;
  int fd = BindLoopback(&port);
  ::close(fd);
  return port;
}

void LocalHttpServer::Run() {
  std::vector<int> held;  // silent connections stay open until the server stops
  while (!_stop) {
    // The short wait lets the loop notice _stop even when no client connects.
    if (!WaitReadable(_listen, 50)) continue;
    int client = ::accept4(_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    if (_mode == Mode::Silent) {
      held.push_back(client);
      continue;
    }
    Serve(client);
    ::close(client);
  }
  for (int fd : held) ::close(fd);
}

void LocalHttpServer::Serve(int client) {
  std::string request;
  char buf[1024];
  // The header may arrive in pieces; the blank line marks its end.
  while (request.find("\r\n\r\n") == std::string::npos) {
    if (!WaitReadable(client, 2000)) return;
    ssize_t n = ::recv(client, buf, sizeof buf, 0);
    if (n <= 0) return;
    request.append(buf, static_cast<size_t>(n));
  }
  ++_requests;
  if (_mode == Mode::Gated) {
    std::unique_lock lock(_mutex);
    bool released = _released.wait_for(lock, std::chrono::seconds(5), [this] { return _release; });
    _answeredAfterRelease = released && !_stop;
  }
  size_t sent = 0;
  while (sent < _response.size()) {
    // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client that hung
    // up into an error return instead of a SIGPIPE that would end the test process.
    ssize_t n = ::send(client, _response.data() + sent, _response.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

}  // namespace df::test
