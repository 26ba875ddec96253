#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "base/err_info.h"
#include "base/mutex.h"
#include "base/thread_annotations.h"

struct ssl_ctx_st;

namespace cmn {
class IProcessLog;
}

namespace Network {

// The TLS library state of a process: the one-time library set-up, a client context that verifies
// servers and a server context with the certificate and key from <program folder>/certs/json.
// One process-wide set serves every TLS socket (Process()); tests build sets of their own.
class OpenSSLContexts {
 public:
  enum Mode { kClient = 1, kServer = 2 };

  // An empty folder means the process environment's application folder.
  explicit OpenSSLContexts(std::wstring programFolder = {});
  ~OpenSSLContexts();  // CleanupSSL
  OpenSSLContexts(const OpenSSLContexts&) = delete;
  OpenSSLContexts& operator=(const OpenSSLContexts&) = delete;

  // Library set-up and the client context; a success is remembered, a failure is returned each
  // call. The server context is made on its first use (GetContext), with this log.
  ErrInfo InitializeSSL(const std::shared_ptr<cmn::IProcessLog>& log);
  // Runs InitializeSSL on the first call only and logs its outcome; later calls do nothing, so a
  // failed initialisation stays failed.
  void InitializeOnce(const std::shared_ptr<cmn::IProcessLog>& log);
  void CleanupSSL();

  bool IsInitialized() const { return initialized_.load(); }
  // The context of a mode, or null when it cannot be made. The server context is made on the
  // first call for it (a failure is logged once and stays); both are read-only once made.
  ssl_ctx_st* GetContext(int mode);
  const std::wstring& GetProgramFolder() const { return programFolder_; }

  // One context; null on failure (logged).
  ssl_ctx_st* CreateCTX(int mode, const std::shared_ptr<cmn::IProcessLog>& log);
  // Certificate and key into a context; two empty paths load nothing.
  static ErrInfo LoadCertificates(ssl_ctx_st* context, const std::string& certificateFile,
                                  const std::string& keyFile);

  // Extra-data index under which sessions hang on their TLS session objects; asked for once per
  // process. -1 when the library refused one.
  static int GetAppDataIndex();

  // The process-wide set, initialised (once) by the first caller with that caller's log.
  static std::shared_ptr<OpenSSLContexts> Process(const std::shared_ptr<cmn::IProcessLog>& log);
  // Replaces the process-wide set (tests: another program folder, a missing key).
  static void SetProcess(std::shared_ptr<OpenSSLContexts> contexts);

 private:
  std::wstring programFolder_;
  os::Mutex initMutex_;
  os::Mutex onceMutex_;
  bool initRan_ GUARDED_BY(onceMutex_) = false;
  std::atomic<bool> initialized_{false};
  ssl_ctx_st* clientContext_ = nullptr;
  ssl_ctx_st* ServerContext();
  os::Mutex serverMutex_;
  ssl_ctx_st* serverContext_ GUARDED_BY(serverMutex_) = nullptr;
  bool serverTried_ GUARDED_BY(serverMutex_) = false;
  std::shared_ptr<cmn::IProcessLog> log_ GUARDED_BY(serverMutex_);
};

}  // namespace Network
