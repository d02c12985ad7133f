// An HTTPS server on 127.0.0.1 with a self-signed certificate that no system trusts: it counts
// the connections, the TLS handshakes that a client completed and the requests it read, and
// answers each request 200. One connection at a time, on its own thread.
#pragma once

#include <gio/gio.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

namespace ombry::testing {

class TlsTestServer {
 public:
  TlsTestServer() {
    GError* error = nullptr;
    certificate_ = g_tls_certificate_new_from_pem(kPem, -1, &error);
    if (!certificate_) throw std::runtime_error(error->message);
    listener_ = g_socket_listener_new();
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
    GSocketAddress* bound = nullptr;
    const bool listening = g_socket_listener_add_address(listener_, address, G_SOCKET_TYPE_STREAM,
                                                         G_SOCKET_PROTOCOL_TCP, nullptr, &bound, &error);
    g_object_unref(address);
    g_object_unref(loopback);
    if (!listening) throw std::runtime_error(error->message);
    port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
    g_object_unref(bound);
    stop_ = g_cancellable_new();
    thread_ = std::thread([this] { serve(); });
  }

  ~TlsTestServer() {
    g_cancellable_cancel(stop_);
    thread_.join();
    g_socket_listener_close(listener_);
    g_object_unref(listener_);
    g_object_unref(stop_);
    g_object_unref(certificate_);
  }

  TlsTestServer(const TlsTestServer&) = delete;
  TlsTestServer& operator=(const TlsTestServer&) = delete;

  std::string url(const std::string& path = "") const { return "https://127.0.0.1:" + std::to_string(port_) + path; }
  int connections() const { return connections_; }
  int handshakes() const { return handshakes_; }
  int requests() const { return requests_; }

 private:
  void serve() {
    while (GSocketConnection* connection = g_socket_listener_accept(listener_, nullptr, stop_, nullptr)) {
      ++connections_;
      GIOStream* tls = g_tls_server_connection_new(G_IO_STREAM(connection), certificate_, nullptr);
      if (tls && g_tls_connection_handshake(G_TLS_CONNECTION(tls), stop_, nullptr)) {
        ++handshakes_;
        char buffer[4096];
        if (g_input_stream_read(g_io_stream_get_input_stream(tls), buffer, sizeof buffer, stop_, nullptr) > 0) {
          ++requests_;
          static constexpr char kAnswer[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
          g_output_stream_write_all(g_io_stream_get_output_stream(tls), kAnswer, sizeof kAnswer - 1, nullptr, stop_,
                                    nullptr);
        }
      }
      if (tls) {
        g_io_stream_close(tls, nullptr, nullptr);
        g_object_unref(tls);
      }
      g_object_unref(connection);
    }
  }

  // Made once for these tests: openssl req -x509, P-256, CN and address 127.0.0.1, 100 years.
  static constexpr char kPem[] = R"(-----BEGIN CERTIFICATE-----
MIIBkDCCATagAwIBAgIULKW+emScMjGec20bVKnoJjVqvD4wCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxODAzMTk1NFoYDzIxMjYxMTI0
MDMxOTU0WjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAAQ0brYKv0bkq/fYVqfwEsYw+DLd7t7r8hcs1pqU07qElzoJNKQXWun0
41xMUoweU0H48JV5DO/bKAnsJy084xQPo2QwYjAdBgNVHQ4EFgQUyAaSc5c9l3Ev
U5pWMRGwtcmkVQYwHwYDVR0jBBgwFoAUyAaSc5c9l3EvU5pWMRGwtcmkVQYwDwYD
VR0TAQH/BAUwAwEB/zAPBgNVHREECDAGhwR/AAABMAoGCCqGSM49BAMCA0gAMEUC
IA9R7cFRMP118igdcyuj28xU0Q54GOwzwHONZUa1vnErAiEA86a0kCZE74wGGQtp
GOW3R/3po3eSkOnJzyozxUohZFU=
-----END CERTIFICATE-----
-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgcBfeQIEwJwXgDUey
ShNy9Gk7Ti7rWk/tUGtmsWhXM+qhRANCAAQ0brYKv0bkq/fYVqfwEsYw+DLd7t7r
8hcs1pqU07qElzoJNKQXWun041xMUoweU0H48JV5DO/bKAnsJy084xQP
-----END PRIVATE KEY-----
)";

  GTlsCertificate* certificate_ = nullptr;
  GSocketListener* listener_ = nullptr;
  GCancellable* stop_ = nullptr;
  int port_ = 0;
  std::atomic<int> connections_ = 0;
  std::atomic<int> handshakes_ = 0;
  std::atomic<int> requests_ = 0;
  std::thread thread_;
};

}  // namespace ombry::testing
