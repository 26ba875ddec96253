/*
 * Speaks TLS as client or server through OpenSSL, with outgoing records held in a memory BIO
 * before they reach the socket. Connect, or Listen and then Accept, provides the socket, and Setup
 * ties an SSL object to it; Handshake comes next, then Write and ReadUntilClosed. Pump moves the
 * waiting records from memory to the socket, and can damage the last byte on the way. Alerts are
 * collected by a library callback under the mutex, so another thread may query them.
 */
#include "testing/raw_tls_peer.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace Network::tls_testing {

namespace {

// Reads do not block (the library must return to let Pump send what it wrote); sends may wait.
void PrepareSocket(int fd) {
  timeval tv{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// A hang-up or socket error also makes poll return 1, so the next read gets to report it; a
// time-out and a failed poll both give false.
bool WaitReadable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 10000) == 1;
}

}  // namespace

RawTlsPeer::RawTlsPeer(const Options& options) : options_(options) {
  ctx_ = SSL_CTX_new(TLS_method());
  // The failure shows up later: Setup returns false while ctx_ is null.
  if (!ctx_) return;
  SSL_CTX_set_info_callback(ctx_, &RawTlsPeer::OnInfo);
  if (options_.maxVersion != 0) {
    // Old versions need the lowest security level to be offered at all.
    SSL_CTX_set_security_level(ctx_, 0);
    SSL_CTX_set_cipher_list(ctx_, "DEFAULT:@SECLEVEL=0");
    // The range runs from TLS 1.0 up to maxVersion, so TLS1_1_VERSION offers 1.0 and 1.1.
    SSL_CTX_set_min_proto_version(ctx_, TLS1_VERSION);
    SSL_CTX_set_max_proto_version(ctx_, options_.maxVersion);
  }
  if (options_.server) {
    BIO* certBio = BIO_new_mem_buf(options_.certPem.data(), static_cast<int>(options_.certPem.size()));
    BIO* keyBio = BIO_new_mem_buf(options_.keyPem.data(), static_cast<int>(options_.keyPem.size()));
    X509* cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    // The context takes its own references, so the local certificate and key are freed below.
    if (cert) SSL_CTX_use_certificate(ctx_, cert);
    if (key) SSL_CTX_use_PrivateKey(ctx_, key);
    X509_free(cert);
    EVP_PKEY_free(key);
    BIO_free(certBio);
    BIO_free(keyBio);
  } else {
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_NONE, nullptr);
  }
}

RawTlsPeer::~RawTlsPeer() {
  // SSL_free also frees the two BIOs given to SSL_set_bio, so out_ must not be freed here. The
  // socket BIO was made with BIO_NOCLOSE, which leaves closing fd_ to this destructor.
  if (ssl_) SSL_free(ssl_);
  if (ctx_) SSL_CTX_free(ctx_);
  if (fd_ >= 0) ::close(fd_);
  if (listenFd_ >= 0) ::close(listenFd_);
}

// The library reports many kinds of events here; the mask lets only alerts read from the peer
// through. A close_notify is an alert too, so an orderly end is recorded as well. The app data set
// in Setup leads back to the object.
void RawTlsPeer::OnInfo(const ssl_st* ssl, int where, int ret) {
  if (!(where & SSL_CB_READ_ALERT)) return;
  auto* self = static_cast<RawTlsPeer*>(SSL_get_app_data(ssl));
  if (!self) return;
  std::lock_guard lock(self->mutex_);
  self->alerts_.push_back(SSL_alert_desc_string_long(ret));
}

bool RawTlsPeer::Connect(int port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) return false;
  PrepareSocket(fd_);
  return Setup();
}

int RawTlsPeer::Listen() {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(a);
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || ::listen(listenFd_, 4) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    return 0;
  return ntohs(a.sin_port);
}

bool RawTlsPeer::Accept() {
  pollfd p{listenFd_, POLLIN, 0};
  if (::poll(&p, 1, 10000) != 1) return false;
  fd_ = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd_ < 0) return false;
  PrepareSocket(fd_);
  return Setup();
}

bool RawTlsPeer::Setup() {
  if (!ctx_) return false;
  ssl_ = SSL_new(ctx_);
  if (!ssl_) return false;
  SSL_set_app_data(ssl_, this);
  // Records are read straight from the socket and written into memory first, where Pump sees them.
  BIO* in = BIO_new_socket(fd_, BIO_NOCLOSE);
  out_ = BIO_new(BIO_s_mem());
  SSL_set_bio(ssl_, in, out_);
  if (options_.server)
    SSL_set_accept_state(ssl_);
  else
    SSL_set_connect_state(ssl_);
  return true;
}

bool RawTlsPeer::Pump(bool corrupt) {
  char* data = nullptr;
  long size = BIO_get_mem_data(out_, &data);
  if (size <= 0) return true;
  // Copied before the reset, because `data` points into the BIO's own buffer.
  std::string bytes(data, static_cast<size_t>(size));
  (void)BIO_reset(out_);
  // On an encrypted record this breaks the peer's integrity check. XOR with a nonzero value
  // changes any byte, e.g. 0x00 becomes 0x5A.
  if (corrupt) bytes.back() = static_cast<char>(bytes.back() ^ 0x5A);
  size_t offset = 0;
  while (offset < bytes.size()) {
    ssize_t n = ::send(fd_, bytes.data() + offset, bytes.size() - offset, MSG_NOSIGNAL);
    // The socket does not block, so a full send buffer gives EAGAIN: wait for room and send again
    // from the same offset. After a time-out n is still -1 and the check below returns false.
    if (n < 0 && errno == EAGAIN) {
      pollfd p{fd_, POLLOUT, 0};
      if (::poll(&p, 1, 10000) == 1) continue;
    }
    if (n <= 0) return false;
    offset += static_cast<size_t>(n);
  }
  return true;
}

bool RawTlsPeer::Handshake() {
  if (!ssl_) return false;
  for (;;) {
    // SSL_get_error also looks at the thread's error queue, where an old entry would make this
    // call look failed.
    ERR_clear_error();
    int r = SSL_do_handshake(ssl_);
    int e = SSL_get_error(ssl_, r);
    // Sent before the result is judged: the last handshake message, or the alert of a failed
    // handshake, may still wait in out_. Waiting for the peer without sending first would leave
    // both sides waiting.
    Pump();
    if (r == 1) return true;
    if (e != SSL_ERROR_WANT_READ || !WaitReadable(fd_)) return false;
  }
}

bool RawTlsPeer::Write(const std::string& text, bool corrupt) {
  if (!ssl_) return false;
  // Clears out older records first, so the byte damaged below belongs to this text.
  Pump();
  ERR_clear_error();
  if (SSL_write(ssl_, text.data(), static_cast<int>(text.size())) != static_cast<int>(text.size())) return false;
  return Pump(corrupt);
}

std::string RawTlsPeer::ReadUntilClosed() {
  std::string got;
  if (!ssl_) return got;
  char buf[4096];
  for (;;) {
    ERR_clear_error();
    int n = SSL_read(ssl_, buf, sizeof(buf));
    int e = SSL_get_error(ssl_, n);
    Pump();
    if (n > 0) {
      got.append(buf, static_cast<size_t>(n));
      continue;
    }
    // The 10 s start anew with each wait. A close, an error or a silent peer ends the loop, and
    // the text decrypted so far is returned.
    if (e != SSL_ERROR_WANT_READ || !WaitReadable(fd_)) break;
  }
  return got;
}

std::vector<std::string> RawTlsPeer::AlertsReceived() const {
  std::lock_guard lock(mutex_);
  return alerts_;
}

bool RawTlsPeer::ReceivedAlert(const std::string& description) const {
  std::lock_guard lock(mutex_);
  return std::find(alerts_.begin(), alerts_.end(), description) != alerts_.end();
}

}  // namespace Network::tls_testing
