// A release feed on 127.0.0.1 for updater tests: serves fixed bodies by path, and can cut a
// body short after announcing its full length. Thread-safe; one thread per connection.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace ombry::testing {

class UpdateFeedServer {
 public:
  struct File {
    std::string body;
    int status = 200;
    std::optional<std::size_t> cut_after{};  // send only this many body bytes, then close
  };

  UpdateFeedServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0) {
      throw std::runtime_error("feed server: cannot listen on 127.0.0.1");
    }
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
  }

  ~UpdateFeedServer() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    ::shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    for (auto& worker : workers_) worker.join();
    ::close(listener_);
  }

  UpdateFeedServer(const UpdateFeedServer&) = delete;
  UpdateFeedServer& operator=(const UpdateFeedServer&) = delete;

  void put(const std::string& path, File file) {
    const std::lock_guard lock(mutex_);
    files_[path] = std::move(file);
  }

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  void accept_loop() {
    for (;;) {
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      const std::lock_guard lock(mutex_);
      if (stopping_) {
        if (client >= 0) ::close(client);
        return;
      }
      if (client >= 0) workers_.emplace_back([this, client] { serve(client); });
    }
  }

  void serve(int client) {
    timeval limit{.tv_sec = 10, .tv_usec = 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string head;
    char buffer[2048];
    while (head.find("\r\n\r\n") == std::string::npos) {
      const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      head.append(buffer, static_cast<std::size_t>(got));
    }
    const auto first = head.find(' ');
    const auto second = head.find(' ', first + 1);
    const std::string path = first == std::string::npos ? "" : head.substr(first + 1, second - first - 1);
    File file{.body = "not found", .status = 404};
    {
      const std::lock_guard lock(mutex_);
      if (const auto it = files_.find(path); it != files_.end()) file = it->second;
    }
    std::string reply = "HTTP/1.1 " + std::to_string(file.status) + " X\r\nContent-Length: " +
                        std::to_string(file.body.size()) + "\r\nConnection: close\r\n\r\n";
    reply += file.body.substr(0, file.cut_after.value_or(file.body.size()));
    std::size_t sent = 0;
    while (sent < reply.size()) {
      const ssize_t n = ::send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    ::shutdown(client, SHUT_RDWR);
    ::close(client);
  }

  int listener_ = -1;
  int port_ = 0;
  std::thread acceptor_;
  std::mutex mutex_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
  std::map<std::string, File> files_;
};

}  // namespace ombry::testing
