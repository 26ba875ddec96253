#include "base/mutex.h"
#pragma once
#include <mutex>
#include <string>
#include <vector>

struct ssl_ctx_st;
struct ssl_st;
struct bio_st;

namespace Network::tls_testing {

// A TLS peer on a blocking loopback socket, written straight against the TLS library, that sees
// the records it sends: it can damage one on the way and records every alert it receives.
class RawTlsPeer {
 public:
  struct Options {
    bool server = false;
    std::string certPem;  // a server's certificate and key
    std::string keyPem;
    int maxVersion = 0;  // e.g. TLS1_1_VERSION to offer only old versions; 0: the library's
  };

  explicit RawTlsPeer(const Options& options);
  ~RawTlsPeer();
  RawTlsPeer(const RawTlsPeer&) = delete;
  RawTlsPeer& operator=(const RawTlsPeer&) = delete;

  bool Connect(int port);  // client
  int Listen();            // server: the port on 127.0.0.1, 0 on failure
  bool Accept();           // server: one connection, within 10 s
  // Runs the handshake to its end; false when it failed.
  bool Handshake();
  // Encrypts the text and sends it; `corrupt` flips the record's last byte on the way.
  bool Write(const std::string& text, bool corrupt = false);
  // Reads plaintext until the peer closes or the stream fails (10 s at most).
  std::string ReadUntilClosed();
  // Descriptions of the alerts received, e.g. "bad record mac".
  std::vector<std::string> AlertsReceived() const;
  bool ReceivedAlert(const std::string& description) const;

 private:
  static void OnInfo(const ssl_st* ssl, int where, int ret);
  bool Setup();
  bool Pump(bool corrupt = false);

  Options options_;
  ssl_ctx_st* ctx_ = nullptr;
  ssl_st* ssl_ = nullptr;
  bio_st* out_ = nullptr;
  int listenFd_ = -1;
  int fd_ = -1;
  mutable os::Mutex mutex_;
  std::vector<std::string> alerts_;
};

}  // namespace Network::tls_testing
