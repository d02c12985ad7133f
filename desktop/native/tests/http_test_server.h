// A tiny HTTP/1.1 server on 127.0.0.1 for tests: answers each path with a scripted status, headers
// and body after a scripted delay, and records the request targets (a proxy's absolute URLs and
// CONNECT authorities as sent) and the connections. Thread-safe; each connection has its own thread.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace ombry::testing {

class HttpTestServer {
 public:
  struct Reply {
    int status = 200;
    std::chrono::milliseconds delay{0};
    std::string body{};
    std::optional<std::size_t> cut_after{};                      // send only this many body bytes, then close
    std::vector<std::pair<std::string, std::string>> headers{};  // e.g. {"Location", "/next"}
  };

  HttpTestServer() : listener_(bind_loopback()) {
    if (::listen(listener_, 64) != 0) throw std::runtime_error("listen failed");
    port_ = local_port(listener_);
    acceptor_ = std::thread([this] { accept_loop(); });
  }

  ~HttpTestServer() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
      // Wakes connections kept open and waiting for a next request.
      for (const int client : open_clients_) ::shutdown(client, SHUT_RDWR);
    }
    wake_.notify_all();
    ::shutdown(listener_, SHUT_RDWR);  // wakes accept()
    acceptor_.join();
    for (auto& connection : connections_) connection.join();
    ::close(listener_);
  }

  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  // Paths without a reply answer 404.
  void set_reply(const std::string& path, Reply reply) {
    const std::lock_guard lock(mutex_);
    replies_[path] = reply;
  }

  // Connections stay open for further requests (each answer says so); by default each answer
  // closes its connection.
  void keep_connections_open() {
    const std::lock_guard lock(mutex_);
    keep_alive_ = true;
  }

  // Connections accepted so far.
  std::size_t connections() const {
    const std::lock_guard lock(mutex_);
    return accepted_;
  }

  std::string url(const std::string& path = "") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  // Request targets in arrival order.
  std::vector<std::string> requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
  }

  // A loopback URL where nothing listens (the port was bound once and released).
  static std::string closed_url() {
    const int socket = bind_loopback();
    const int port = local_port(socket);
    ::close(socket);
    return "http://127.0.0.1:" + std::to_string(port);
  }

 private:
  static int bind_loopback() {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(socket);
      throw std::runtime_error("bind failed");
    }
    return socket;
  }

  static int local_port(int socket) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
  }

  void accept_loop() {
    for (;;) {
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      const std::lock_guard lock(mutex_);
      if (stopping_) {
        if (client >= 0) ::close(client);
        return;
      }
      if (client < 0) continue;
      ++accepted_;
      open_clients_.insert(client);
      connections_.emplace_back([this, client] {
        serve(client);
        const std::lock_guard lock(mutex_);
        open_clients_.erase(client);
        ::close(client);
      });
    }
  }

  void serve(int client) {
    timeval limit{.tv_sec = 10, .tv_usec = 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string received;
    for (bool more = true; more;) {
      char buffer[1024];
      while (received.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) return;
        received.append(buffer, static_cast<std::size_t>(got));
      }
      const std::string head = received.substr(0, received.find("\r\n\r\n") + 4);
      received.erase(0, head.size());
      // "GET /target HTTP/1.1"
      const auto first_space = head.find(' ');
      const auto second_space = head.find(' ', first_space + 1);
      const std::string target = head.substr(first_space + 1, second_space - first_space - 1);

      Reply reply{.status = 404, .body = "not found"};
      {
        std::unique_lock lock(mutex_);
        requests_.push_back(target);
        if (const auto it = replies_.find(target); it != replies_.end()) reply = it->second;
        more = keep_alive_ && !reply.cut_after;
        wake_.wait_for(lock, reply.delay, [this] { return stopping_; });
        if (stopping_) return;
      }
      std::string answer = "HTTP/1.1 " + std::to_string(reply.status) +
                           " Scripted\r\nContent-Length: " + std::to_string(reply.body.size()) + "\r\n";
      for (const auto& [name, value] : reply.headers) answer += name + ": " + value + "\r\n";
      answer += more ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
      answer += reply.body.substr(0, reply.cut_after.value_or(reply.body.size()));
      for (std::size_t sent = 0; sent < answer.size();) {
        const ssize_t n = ::send(client, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
          more = false;
          break;
        }
        sent += static_cast<std::size_t>(n);
      }
    }
    ::shutdown(client, SHUT_RDWR);
  }

  int listener_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool keep_alive_ = false;
  std::size_t accepted_ = 0;
  std::set<int> open_clients_;
  std::map<std::string, Reply> replies_;
  std::vector<std::string> requests_;
  std::thread acceptor_;
  std::vector<std::thread> connections_;
};

}  // namespace ombry::testing
