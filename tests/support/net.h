// Test support: loopback listeners that stand in for network printers and
// print servers, and a relay that stands for a server that stops
// answering.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A listener on 127.0.0.1; port 0 takes any free port. -1 on failure.
inline int listenOn(int port, int backlog = 4) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  struct sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  if (bind(fd, (struct sockaddr*)&a, sizeof a) != 0 || listen(fd, backlog) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A loopback port held bound but not listening: connections to it are
// refused, and no other test's listener can take it meanwhile. listen() on
// the same socket opens it later.
inline int boundOnly() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  struct sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, (struct sockaddr*)&a, sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

inline int portOf(int fd) {
  struct sockaddr_in a = {};
  socklen_t len = sizeof a;
  getsockname(fd, (struct sockaddr*)&a, &len);
  return ntohs(a.sin_port);
}

// A relay on 127.0.0.1 between clients and a server that stands for a
// server that stops answering in the middle of a request: it passes bytes
// both ways until a client has sent `hold`, and from then on, as `mode`
// says, drops what that client sends (its connection stays open), keeps
// it back until release(), or drops what the server answers that client.
// Other connections, later ones included, are passed on as they are, even
// when they send hold too.
class Relay {
 public:
  enum Mode { DropRequest, DelayRequest, DropAnswer };

  Relay(int serverPort, std::string hold, Mode mode = DropRequest)
      : serverPort_(serverPort), hold_(std::move(hold)), mode_(mode) {
    listener_ = listenOn(0, 16);
    if (pipe(stop_) != 0) stop_[0] = stop_[1] = -1;
    thread_ = std::thread([this] { run(); });
  }
  ~Relay() {
    ssize_t woken = write(stop_[1], "x", 1);  // a pipe's first byte always goes
    (void)woken;
    thread_.join();
    for (Pair& p : pairs_) {
      close(p.client);
      close(p.server);
    }
    close(listener_);
    close(stop_[0]);
    close(stop_[1]);
  }
  Relay(const Relay&) = delete;
  Relay& operator=(const Relay&) = delete;

  int port() const { return portOf(listener_); }

  // True once a client has sent hold, within ms.
  bool waitHeld(int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    return held_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return holding_; });
  }

  // With DelayRequest: what was kept back goes on, and all that follows.
  void release() {
    ssize_t woken = write(stop_[1], "r", 1);
    (void)woken;
  }

 private:
  struct Pair {
    int client, server;
    std::string tail;  // the client's last bytes, where hold may begin
    bool held;
    std::string delayed;  // kept back until release()
  };

  static int connectTo(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (connect(fd, (struct sockaddr*)&a, sizeof a) != 0) {
      close(fd);
      return -1;
    }
    return fd;
  }

  static bool sendAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
      ssize_t w = send(fd, p, n, MSG_NOSIGNAL);
      if (w <= 0) return false;
      p += w;
      n -= (std::size_t)w;
    }
    return true;
  }

  // Passes on what the client sent, up to and with hold; false at its end.
  bool fromClient(Pair& p) {
    char buf[65536];
    ssize_t n = read(p.client, buf, sizeof buf);
    if (n <= 0) return false;
    if (p.held) {
      if (mode_ == DropAnswer || (mode_ == DelayRequest && released_))
        return sendAll(p.server, buf, (std::size_t)n);
      if (mode_ == DelayRequest) p.delayed.append(buf, (std::size_t)n);
      return true;
    }
    std::string seen = p.tail + std::string(buf, (std::size_t)n);
    std::size_t at = holding_ ? std::string::npos : seen.find(hold_);  // the first client's
    std::size_t pass = (std::size_t)n;
    if (at != std::string::npos) pass = at + hold_.size() - p.tail.size();
    if (!sendAll(p.server, buf, pass)) return false;
    p.tail = seen.size() > hold_.size() ? seen.substr(seen.size() - hold_.size()) : seen;
    if (at != std::string::npos) {
      p.held = true;
      std::string rest(buf + pass, (std::size_t)n - pass);
      if (mode_ == DropAnswer && !sendAll(p.server, rest.data(), rest.size())) return false;
      if (mode_ == DelayRequest) p.delayed = rest;
      std::lock_guard<std::mutex> lock(mutex_);
      holding_ = true;
      held_.notify_all();
    }
    return true;
  }

  bool fromServer(Pair& p) {
    char buf[65536];
    ssize_t n = read(p.server, buf, sizeof buf);
    if (n > 0 && p.held && mode_ == DropAnswer) return true;
    return n > 0 && sendAll(p.client, buf, (std::size_t)n);
  }

  void run() {
    for (;;) {
      std::vector<struct pollfd> fds = {{stop_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
      for (Pair& p : pairs_) {
        fds.push_back({p.client, POLLIN, 0});
        fds.push_back({p.server, POLLIN, 0});
      }
      if (poll(fds.data(), fds.size(), -1) < 0) continue;
      if (fds[0].revents) {
        char why = 'x';
        if (read(stop_[0], &why, 1) != 1 || why != 'r') return;
        released_ = true;
        for (Pair& p : pairs_) {
          if (!p.delayed.empty()) sendAll(p.server, p.delayed.data(), p.delayed.size());
          p.delayed.clear();
        }
        continue;
      }
      std::vector<Pair> open;
      for (std::size_t i = 0; i < pairs_.size(); i++) {
        Pair& p = pairs_[i];
        bool ok = (!fds[2 + 2 * i].revents || fromClient(p)) &&
                  (!fds[3 + 2 * i].revents || fromServer(p));
        if (ok) {
          open.push_back(p);
        } else {
          close(p.client);
          close(p.server);
        }
      }
      pairs_ = open;
      if (fds[1].revents & POLLIN) {
        int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        int server = client >= 0 ? connectTo(serverPort_) : -1;
        if (server >= 0)
          pairs_.push_back({client, server, std::string(), false, std::string()});
        else if (client >= 0)
          close(client);
      }
    }
  }

  int serverPort_;
  std::string hold_;
  Mode mode_;
  bool released_ = false;
  int listener_ = -1;
  int stop_[2];
  std::vector<Pair> pairs_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable held_;
  bool holding_ = false;
};
