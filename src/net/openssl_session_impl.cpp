/*
 * Runs a TLS endpoint without a socket: the engine reads ciphertext from one memory buffer and
 * leaves its own in the other. CreateSSL reads the mode and peer name, so both have to be set
 * before it. A caller then feeds WriteInput, steps HandshakeCall or ReadPlaintext, and drains
 * ReadOutput, where handshake replies and encrypted data wait. The error queue belongs to the
 * thread, so a result has to be examined before another library call changes what is queued.
 */
#include "openssl_session_impl.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "base/process_log.h"
#include "base/string_format.h"
#include "base/string_utils.h"

namespace Network {

namespace {

bool IsIpAddressText(const std::string& text) {
  in_addr v4{};
  in6_addr v6{};
  return inet_pton(AF_INET, text.c_str(), &v4) == 1 || inet_pton(AF_INET6, text.c_str(), &v6) == 1;
}

}  // namespace

OpenSSLSessionImpl::OpenSSLSessionImpl(ISslSessionHost* host, std::shared_ptr<cmn::IProcessLog> log,
                                       bool logging, std::shared_ptr<OpenSSLContexts> contexts)
    : host_(host), log_(std::move(log)), logging_(logging), contexts_(std::move(contexts)) {
  if (!contexts_) contexts_ = OpenSSLContexts::Process(log_);
}

OpenSSLSessionImpl::~OpenSSLSessionImpl() { OpenSSLSessionImpl::Reset(); }

// Mode, peer name and contexts survive, so CreateSSL can be called again without setting them.
void OpenSSLSessionImpl::Reset() {
  state_ = kIdle;
  hasSession_ = false;
  if (ssl_) SSL_free(ssl_);  // frees both buffers
  ssl_ = nullptr;
  bioIn_ = nullptr;
  bioOut_ = nullptr;
}

std::wstring OpenSSLSessionImpl::LogPrefix() const {
  if (!host_) return L"";
  return host_->GetSessionLogName();
}

// A missing context returns before an existing session is touched. Later failures leave
// hasSession_ false, though ssl_ may stay allocated until the next call or Reset frees it.
ErrInfo OpenSSLSessionImpl::CreateSSL() {
  ErrInfo err = ERR_INFO_HERE("Network::OpenSSLSessionImpl::CreateSSL");
  SSL_CTX* ctx = contexts_ ? contexts_->GetContext(mode_) : nullptr;
  if (!ctx) {
    std::wstring text = StringFormat(
        L"Predefined SSL context is empty for %ls TCP socket. Most likely valid certificates are not "
        L"installed",
        mode_ == kServer ? L"server" : L"client");
    if (logging_ && log_) log_->Write(0, text);
    err.SetErrorText(text);
    return err;
  }
  if (ssl_) {
    // Cleared before the free because other threads read the flag.
    hasSession_ = false;
    SSL_free(ssl_);
    ssl_ = nullptr;
    bioIn_ = bioOut_ = nullptr;
  }
  ssl_ = SSL_new(ctx);
  if (!ssl_) {
    LogSslErrors("CreateSSL");
    err.SetErrorText(L"Can't create OpenSSL session");
    return err;
  }
  // The index is requested once for the process (at initialisation), not per session.
  const int index = OpenSSLContexts::GetAppDataIndex();
  if (index < 0) {
    char buf[256] = {};
    ERR_error_string_n(ERR_peek_last_error(), buf, sizeof(buf));
    std::wstring text =
        L"Init socket fatal error: failed to get application data index for new SSL socket. Error: " +
        cmn::Utf8ToWide(buf);
    if (logging_ && log_) log_->Write(0, text);
    err.SetErrorText(text);
    return err;
  }
  SSL_set_ex_data(ssl_, index, this);
  if (mode_ == kServer) {
    SSL_set_verify(ssl_, SSL_VERIFY_NONE, nullptr);
    SSL_set_accept_state(ssl_);
  } else {
    // Peer verification comes from the client context; the name asked for is checked here.
    if (!peerName_.empty()) {
      // An address is matched against the certificate's IP entries. Only the host name branch also
      // sends the name in the ClientHello, because that extension does not carry literal
      // addresses.
      if (IsIpAddressText(peerName_)) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), peerName_.c_str());
      } else {
        SSL_set1_host(ssl_, peerName_.c_str());
        SSL_set_tlsext_host_name(ssl_, peerName_.c_str());
      }
    }
    SSL_set_connect_state(ssl_);
  }
  bioIn_ = BIO_new(BIO_s_mem());
  if (!bioIn_) {
    err.SetErrorText(L"Can't create BioIn buffer");
    return err;
  }
  bioOut_ = BIO_new(BIO_s_mem());
  if (!bioOut_) {
    // SSL_set_bio has not run yet, so SSL_free would not release this buffer.
    BIO_free(bioIn_);
    bioIn_ = nullptr;
    err.SetErrorText(L"Can't create BioOut buffer");
    return err;
  }
  // Ownership of both buffers passes to ssl_ here; bioIn_ and bioOut_ stay as borrowed pointers.
  SSL_set_bio(ssl_, bioIn_, bioOut_);
  SSL_set_app_data(ssl_, this);
  // Partial writes let SSL_write report success after one record, at most 16384 bytes of
  // plaintext, so callers loop. The second flag lets a retry pass the same bytes from a different
  // address.
  SSL_set_mode(ssl_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  hasSession_ = true;
  return err;
}

void OpenSSLSessionImpl::Error(const wchar_t* label, int result, bool reportClose) {
  state_ = kFailed;
  // Read first, because SSL_get_error judges the latest call on ssl_ together with this thread's
  // error queue; `result` has to be that call's return value.
  const int code = ssl_ ? SSL_get_error(ssl_, result) : SSL_ERROR_SSL;
  const int handle = host_ ? host_->GetSessionHandle() : -1;
  const uint32_t identity = host_ ? host_->GetSessionIdentity() : 0;
  std::wstring line = StringFormat(L"%ls: SSL Session %d (%08X): OpenSSL error %d [%ls]", LogPrefix().c_str(),
                                   handle, identity, code, label);
  if (logging_ && log_) log_->Write(0, line);
  if (!host_) return;
  if (reportClose) {
    // The owner hears why: a refused certificate, else the library's reason. The text is the same
    // for every attempt at one server (no session number), so that its owner can count repeats.
    std::wstring why = GetVerifyFailure();
    if (!why.empty())
      why = L"certificate refused: " + why;
    else
      why = GetLastErrorReason();
    ErrInfo closeErr = ERR_INFO_HERE("Network::OpenSSLSessionImpl::Error");
    closeErr.SetErrorText(StringFormat(L"%ls: TLS %ls: %ls", LogPrefix().c_str(), label,
                                       why.empty() ? StringFormat(L"OpenSSL error %d", code).c_str()
                                                   : why.c_str()));
    host_->ReportSessionClose(closeErr);
    closeErr.SetChecked();
  }
  ErrInfo err = ERR_INFO_HERE("Network::OpenSSLSessionImpl::Error");
  err.SetErrorText(label);
  // Reported with the close already: a link its owner has let go writes no line of its own for it.
  if (reportClose) err.SetChecked();
  host_->ReportSessionError(err);
  err.SetChecked();
}

void OpenSSLSessionImpl::LogSslErrors(const char* label) {
  if (!logging_ || !log_) return;
  // ERR_get_error removes each entry, so GetLastErrorReason finds nothing afterwards. With logging
  // off the queue is left as it was.
  while (unsigned long e = ERR_get_error()) {
    char buf[200] = {};
    ERR_error_string_n(e, buf, sizeof(buf));
    log_->Write(0, cmn::Utf8ToWide(std::string(label) + ": " + buf));
  }
}

// Returns 1 once the handshake is complete. A -1 with SSL_ERROR_WANT_READ means the input buffer
// ran dry: send what ReadOutput gives, feed more and call again.
int OpenSSLSessionImpl::HandshakeCall(int* sslError) {
  if (!ssl_) {
    *sslError = SSL_ERROR_SSL;
    return -1;
  }
  // The error queue is per thread and shared by every session of the service thread.
  ERR_clear_error();
  const int r = mode_ == kServer ? SSL_accept(ssl_) : SSL_connect(ssl_);
  *sslError = SSL_get_error(ssl_, r);
  return r;
}

bool OpenSSLSessionImpl::IsInitFinished() const { return ssl_ && SSL_is_init_finished(ssl_); }

int OpenSSLSessionImpl::WriteInput(const void* data, size_t length) {
  if (!bioIn_ || length == 0) return 0;
  // BIO_write takes an int, so a length of 3000000000 is passed as 2147483647; the result tells
  // how much was taken.
  return BIO_write(bioIn_, data, static_cast<int>(std::min<size_t>(length, INT32_MAX)));
}

int OpenSSLSessionImpl::ReadPlaintext(void* data, size_t length) {
  if (!ssl_) return -1;
  // An error left by another session could make GetSslError report SSL_ERROR_SSL for a read that
  // merely needs more input.
  ERR_clear_error();
  return SSL_read(ssl_, data, static_cast<int>(std::min<size_t>(length, INT32_MAX)));
}

int OpenSSLSessionImpl::WritePlaintext(const void* data, size_t length) {
  if (!ssl_) return -1;
  ERR_clear_error();
  return SSL_write(ssl_, data, static_cast<int>(std::min<size_t>(length, INT32_MAX)));
}

int OpenSSLSessionImpl::GetSslError(int result) const {
  return ssl_ ? SSL_get_error(ssl_, result) : SSL_ERROR_SSL;
}

int OpenSSLSessionImpl::ReadOutput(void* data, size_t length) {
  if (!bioOut_) return -1;
  return BIO_read(bioOut_, data, static_cast<int>(std::min<size_t>(length, INT32_MAX)));
}

size_t OpenSSLSessionImpl::PendingOutput() const { return bioOut_ ? BIO_ctrl_pending(bioOut_) : 0; }

bool OpenSSLSessionImpl::OutputShouldRetry() const { return bioOut_ && BIO_should_retry(bioOut_); }

std::wstring OpenSSLSessionImpl::GetLastErrorReason() const {
  const unsigned long e = ERR_peek_last_error();
  if (e == 0) return {};
  const char* reason = ERR_reason_error_string(e);
  return reason ? cmn::Utf8ToWide(reason) : StringFormat(L"error %lu", e);
}

std::wstring OpenSSLSessionImpl::GetVerifyFailure() const {
  if (!ssl_ || mode_ != kClient) return {};
  const long result = SSL_get_verify_result(ssl_);
  // X509_V_OK is also the value before a certificate has arrived, so an empty text does not prove
  // that the handshake succeeded.
  if (result == X509_V_OK) return {};
  return cmn::Utf8ToWide(X509_verify_cert_error_string(result));
}

}  // namespace Network
