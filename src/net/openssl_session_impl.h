#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/err_info.h"
#include "net/openssl_contexts.h"

struct ssl_st;
struct bio_st;

namespace cmn {
class IProcessLog;
}

namespace Network {

// What a TLS session needs of the socket that holds it: the parts of its log lines and the
// reports to the socket's owner.
class ISslSessionHost {
 public:
  virtual ~ISslSessionHost() = default;
  virtual std::wstring GetSessionLogName() const = 0;  // the manager's name
  virtual int GetSessionHandle() const = 0;            // socket handle, -1 when closed
  virtual uint32_t GetSessionIdentity() const = 0;     // the "%08X" identity of the socket
  virtual void ReportSessionClose(const ErrInfo& err) = 0;
  virtual void ReportSessionError(const ErrInfo& err) = 0;
};

// One TLS session over two memory buffers: received ciphertext goes into the input buffer,
// ciphertext to send is read from the output buffer. The socket moves the bytes; this class is the
// only one that calls the TLS library. Used on the socket's service thread under its lock.
class OpenSSLSessionImpl {
 public:
  enum Mode { kClient = 1, kServer = 2 };
  enum State { kIdle = 0, kHandshaking = 2, kEstablished = 3, kFailed = 4 };
  // Result of a handshake step.
  enum StepResult { kStepDone = 0, kStepPending = 1, kStepFailed = 2 };

  // The contexts default to the process-wide set, whose first use initialises the library.
  OpenSSLSessionImpl(ISslSessionHost* host, std::shared_ptr<cmn::IProcessLog> log, bool logging,
                     std::shared_ptr<OpenSSLContexts> contexts = {});
  virtual ~OpenSSLSessionImpl();
  OpenSSLSessionImpl(const OpenSSLSessionImpl&) = delete;
  OpenSSLSessionImpl& operator=(const OpenSSLSessionImpl&) = delete;

  // Frees the TLS session object with its buffers; state Idle.
  virtual void Reset();
  virtual void SetMode(int mode) { mode_ = mode; }
  virtual int GetMode() const { return mode_; }
  // Readable from any thread.
  virtual int GetState() const { return state_.load(); }
  void SetState(int state) { state_.store(state); }

  // Host name or IP text the client checks the server certificate against (empty: no check of
  // the name, which only a caller without a peer address uses).
  void SetPeerName(const std::string& name) { peerName_ = name; }
  const std::string& GetPeerName() const { return peerName_; }

  // The TLS session object and its buffers for the current mode.
  ErrInfo CreateSSL();
  bool HasSession() const { return hasSession_.load(); }  // any thread

  // Records a library failure: state Failed, a log line, then the owner reports.
  void Error(const wchar_t* label, int result, bool reportClose);
  // The library's queued errors into the log (only with logging on).
  void LogSslErrors(const char* label);

  // One SSL_accept / SSL_connect call; its SSL_get_error code goes to *sslError.
  int HandshakeCall(int* sslError);
  bool IsInitFinished() const;
  // Ciphertext from the peer into the input buffer; the BIO_write result.
  int WriteInput(const void* data, size_t length);
  // Plaintext out of the engine (SSL_read result) and into it (SSL_write result).
  int ReadPlaintext(void* data, size_t length);
  int WritePlaintext(const void* data, size_t length);
  int GetSslError(int result) const;
  // Ciphertext for the peer (BIO_read result; <= 0 when empty) and what is waiting.
  int ReadOutput(void* data, size_t length);
  size_t PendingOutput() const;
  // The output buffer carries the should-retry flag (its normal state once emptied).
  bool OutputShouldRetry() const;
  // The reason text of the library's latest queued error; empty when none is queued.
  std::wstring GetLastErrorReason() const;
  // Why the server certificate was refused; empty when it was not.
  std::wstring GetVerifyFailure() const;

  // Log lines name the session by its socket.
  std::wstring LogPrefix() const;

 private:
  ISslSessionHost* host_;
  std::shared_ptr<cmn::IProcessLog> log_;
  bool logging_;
  std::shared_ptr<OpenSSLContexts> contexts_;
  ssl_st* ssl_ = nullptr;
  bio_st* bioIn_ = nullptr;
  bio_st* bioOut_ = nullptr;
  int mode_ = kClient;
  std::atomic<int> state_{kIdle};
  std::atomic<bool> hasSession_{false};
  std::string peerName_;
};

}  // namespace Network
