/*
 * Sets up OpenSSL and owns one client and one server context. Process hands out a shared instance
 * after InitializeOnce has prepared the library and the client context; the server context follows
 * in ServerContext on first request, and GetContext chooses by mode. onceMutex_ covers the single
 * setup attempt, initMutex_ setup and teardown, and serverMutex_ the server context with its
 * stored log. Where they nest, they are taken in that order. Callers get raw context pointers that
 * stay owned by this object.
 */
#include "net/openssl_contexts.h"

#include <openssl/err.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include "base/process_log.h"
#include "base/string_utils.h"
#include "base_log/environment.h"

namespace Network {

namespace {

// Starts from all suites, removes weak ones and those without authentication or encryption, then
// sorts by key strength. The list governs TLS 1.2 and below; OpenSSL configures TLS 1.3 suites
// separately.
constexpr const char* kCipherList = "ALL:!LOW:!EXP:!MD5:!aNULL:!eNULL:@STRENGTH";

void LogAt(const std::shared_ptr<cmn::IProcessLog>& log, int level, const std::wstring& text) {
  if (log) log->Write(level, text);
}

const wchar_t* ModeWord(int mode) { return mode == OpenSSLContexts::kServer ? L"server" : L"client"; }

// True only for a regular file, also through a symbolic link; a directory or a failed stat gives
// false.
bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::wstring DefaultProgramFolder() {
  IEnvironment* env = EnvironmentRef().Get();
  return env ? env->GetAppFolderPath() : std::wstring();
}

// A local static is built on first use and that construction is thread-safe, so the mutex is ready
// even for callers that run during static initialization.
os::Mutex& ProcessMutex() {
  static os::Mutex m;
  return m;
}

std::shared_ptr<OpenSSLContexts>& ProcessSlot() {
  static std::shared_ptr<OpenSSLContexts> slot;
  return slot;
}

}  // namespace

OpenSSLContexts::OpenSSLContexts(std::wstring programFolder) : programFolder_(std::move(programFolder)) {
  if (programFolder_.empty()) programFolder_ = DefaultProgramFolder();
}

OpenSSLContexts::~OpenSSLContexts() { CleanupSSL(); }

ErrInfo OpenSSLContexts::InitializeSSL(const std::shared_ptr<cmn::IProcessLog>& log) {
  // An ErrInfo without error text counts as success, so returning it untouched reports that all is
  // well.
  ErrInfo err = ERR_INFO_HERE("Network::OpenSSLSessionImpl::InitializeSSL");
  os::MutexLock lock(initMutex_);
  if (initialized_) return err;

  if (OPENSSL_init_ssl(0, nullptr) != 1) {
    err.SetErrorText(L"Can't initialize OpenSSL");
    return err;
  }
  LogAt(log, 4, L"OPENSSL_init_ssl completed successfully");
  // Missing error strings only make later messages less readable, so this failure is logged and
  // setup goes on.
  if (OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr) == 1)
    LogAt(log, 4, L"OpenSSL error strings loaded successfully");
  else
    LogAt(log, 0, L"OpenSSL error strings loading failed");
  // ERR_load_BIO_strings is this call in OpenSSL 3.
  OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
  LogAt(log, 4, L"ERR_load_BIO_strings passed successfully");
  OPENSSL_init_crypto(OPENSSL_INIT_ADD_ALL_CIPHERS | OPENSSL_INIT_ADD_ALL_DIGESTS, nullptr);
  LogAt(log, 4, L"OpenSSL_add_all_algorithms passed successfully");
  if (RAND_poll() == 1)
    LogAt(log, 4, L"OpenSSL random pool initialization passed successfully");
  else
    LogAt(log, 0,
          L"OpenSSL random numbers pool initialization failed. The reason is there is not enough "
          L"enthropy in the system.");

  // Without this index no application data can be attached to an SSL object, so this failure ends
  // the setup.
  if (GetAppDataIndex() < 0) {
    char buf[256] = {};
    ERR_error_string_n(ERR_peek_last_error(), buf, sizeof(buf));
    std::wstring text =
        L"Init socket fatal error: failed to get application data index for new SSL socket. Error: " +
        cmn::Utf8ToWide(buf);
    LogAt(log, 0, text);
    err.SetErrorText(text);
    return err;
  }

  if (clientContext_) SSL_CTX_free(clientContext_);
  clientContext_ = CreateCTX(kClient, log);
  if (!clientContext_) {
    err.SetErrorText(L"Can't create global client SSL context");
    return err;
  }
  LogAt(log, 4, L"Global client SSL context created successfully");
  // The server context (certificate and key) is made when the first server session asks for it:
  // a client has none to load.
  {
    // log_ is kept for the later server context. It is written under serverMutex_ because
    // ServerContext reads it under that lock.
    os::MutexLock server(serverMutex_);
    log_ = log;
  }
  // Set last: ServerContext tests this flag before it uses log_.
  initialized_ = true;
  return err;
}

ssl_ctx_st* OpenSSLContexts::ServerContext() {
  os::MutexLock lock(serverMutex_);
  // Before setup this returns null without marking an attempt, so a later call can still build the
  // context. After a failed attempt serverTried_ keeps further sessions from reading the files
  // again; they get null until CleanupSSL resets the flag.
  if (serverContext_ || serverTried_ || !initialized_.load()) return serverContext_;
  serverTried_ = true;
  serverContext_ = CreateCTX(kServer, log_);
  if (serverContext_)
    LogAt(log_, 4, L"Global server SSL context created successfully");
  else
    LogAt(log_, 0, L"Can't create global server SSL context");
  return serverContext_;
}

void OpenSSLContexts::InitializeOnce(const std::shared_ptr<cmn::IProcessLog>& log) {
  // Held throughout, so that concurrent first users wait for the contexts.
  os::MutexLock once(onceMutex_);
  if (initRan_) return;
  // Set before the attempt, so a failed setup is not repeated by later callers.
  initRan_ = true;
  ErrInfo err = InitializeSSL(log);
  if (err.IsOk())
    LogAt(log, 4, L"OpenSSL successfully initialized");
  else
    LogAt(log, 0, err.ToString());
  // The result goes no further than the log; callers notice a failure by the null context.
  err.SetChecked();
}

// SSL_CTX_free drops one reference. SSL objects made from a context hold their own, so open
// sessions keep it alive beyond this call.
void OpenSSLContexts::CleanupSSL() {
  os::MutexLock lock(initMutex_);
  if (clientContext_) SSL_CTX_free(clientContext_);
  clientContext_ = nullptr;
  os::MutexLock server(serverMutex_);
  if (serverContext_) SSL_CTX_free(serverContext_);
  serverContext_ = nullptr;
  serverTried_ = false;
}

ssl_ctx_st* OpenSSLContexts::GetContext(int mode) {
  // Any mode other than kServer gets the client context.
  return mode == kServer ? ServerContext() : clientContext_;
}

ssl_ctx_st* OpenSSLContexts::CreateCTX(int mode, const std::shared_ptr<cmn::IProcessLog>& log) {
  LogAt(log, 4, L"OpenSSLSessionImpl::CreateCTX: Starting OpenSSLSessionImpl::CreateCTX");
  SSL_CTX* ctx = SSL_CTX_new(mode == kServer ? TLS_server_method() : TLS_client_method());
  LogAt(log, 4, L"OpenSSLSessionImpl::CreateCTX: SSL_CTX_new passed");
  if (!ctx) {
    LogAt(log, 0,
          std::wstring(L"OpenSSLSessionImpl::CreateCTX: Can't create SSL context for ") + ModeWord(mode));
    return nullptr;
  }
  LogAt(log, 4, L"OpenSSLSessionImpl::CreateCTX: SSL_CTX_set_cipher_list loading");
  // Both settings must succeed, or the context is discarded; the second refuses protocols older
  // than TLS 1.2.
  if (SSL_CTX_set_cipher_list(ctx, kCipherList) != 1 ||
      SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) != 1) {
    LogAt(log, 0, std::wstring(L"Can't set SSL cipher list for ") + ModeWord(mode));
    SSL_CTX_free(ctx);
    LogAt(log, 4, L"OpenSSLSessionImpl::CreateCTX: SSL_CTX_free passed successfully");
    return nullptr;
  }
  LogAt(log, 4, L"OpenSSLSessionImpl::CreateCTX: SSL_CTX_set_cipher_list passed successfully");

  // With a program folder of /opt/app, the server certificate is read from
  // /opt/app/certs/json/server.pem.
  const std::string folder = cmn::WideToUtf8(programFolder_) + "/certs/json/";
  LogAt(log, 4, L"OpenSSLSessionImpl::CreateCTX: loading certificates");
  ErrInfo loaded = ERR_INFO_HERE("Network::OpenSSLSessionImpl::CreateCTX");
  if (mode == kServer) {
    loaded = LoadCertificates(ctx, folder + "server.pem", folder + "server.key");
  } else {
    // Empty names make LoadCertificates succeed at once: the client presents no certificate of its
    // own.
    loaded = LoadCertificates(ctx, {}, {});
    // Servers are verified against the system store plus an operator-pinned ca.pem.
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    // A missing system store is logged but does not discard the context; peers must then verify
    // against ca.pem alone.
    if (SSL_CTX_set_default_verify_paths(ctx) != 1)
      LogAt(log, 0, L"OpenSSLSessionImpl::CreateCTX: system trust store is not available");
    const std::string ca = folder + "ca.pem";
    // The file is optional, so its absence is silent, while one that exists but cannot be loaded
    // is logged.
    if (FileExists(ca) && SSL_CTX_load_verify_locations(ctx, ca.c_str(), nullptr) != 1)
      LogAt(log, 0,
            L"OpenSSLSessionImpl::CreateCTX: can't load trusted certificates from " + cmn::Utf8ToWide(ca));
    // OpenSSL's error queue belongs to the thread; entries left by the store calls could be
    // mistaken for a failure of a later SSL operation.
    ERR_clear_error();
  }
  if (!loaded.IsOk()) {
    LogAt(log, 0, loaded.GetText());
    loaded.SetChecked();
    // The context has not been handed to anyone yet, so it must be freed here.
    SSL_CTX_free(ctx);
    return nullptr;
  }
  LogAt(log, 4, L"OpenSSLSessionImpl::CreateCTX: certificates are loaded successfully");
  SSL_CTX_set_options(ctx, SSL_OP_ALL | SSL_OP_NO_SSLv3);
  SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_OFF);
  LogAt(log, 4, L"OpenSSLSessionImpl::CreateCTX: certificates are loaded successfully");
  return ctx;
}

ErrInfo OpenSSLContexts::LoadCertificates(ssl_ctx_st* context, const std::string& certificateFile,
                                          const std::string& keyFile) {
  ErrInfo err = ERR_INFO_HERE("Network::OpenSSLSessionImpl::LoadCertificates");
  if (certificateFile.empty() || keyFile.empty()) return err;
  if (SSL_CTX_use_certificate_file(context, certificateFile.c_str(), SSL_FILETYPE_PEM) != 1) {
    ERR_clear_error();
    err.SetErrorText(L"SSL_CTX_use_certificate_file failed to load " + cmn::Utf8ToWide(certificateFile));
    return err;
  }
  if (SSL_CTX_use_PrivateKey_file(context, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
    // OpenSSL 3 already compares the key with the certificate here.
    bool mismatch = false;
    // Reading until the queue is empty also clears it for later calls. A mismatch is not reported
    // here but falls through to the check below, which fails and gives the clearer message; other
    // errors, such as a missing key file, are reported as a load failure.
    while (unsigned long e = ERR_get_error()) {
      if (ERR_GET_LIB(e) == ERR_LIB_X509 &&
          (ERR_GET_REASON(e) == X509_R_KEY_VALUES_MISMATCH || ERR_GET_REASON(e) == X509_R_KEY_TYPE_MISMATCH))
        mismatch = true;
    }
    if (!mismatch) {
      err.SetErrorText(L"SSL_CTX_use_PrivateKey_file failed to load " + cmn::Utf8ToWide(keyFile));
      return err;
    }
  }
  if (SSL_CTX_check_private_key(context) != 1) {
    ERR_clear_error();
    err.SetErrorText(L"SSL_CTX_check_private_key failed. The public key doesn't match to certificate");
    return err;
  }
  return err;
}

// The index is allocated once and shared by all instances in the process. A negative result is
// stored too, so a failed allocation is not tried again. The library is initialized first because
// a caller may arrive before InitializeSSL.
int OpenSSLContexts::GetAppDataIndex() {
  static const int index = [] {
    OPENSSL_init_ssl(0, nullptr);
    return CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_SSL, 0, const_cast<char*>("SSL socket"), nullptr, nullptr,
                                   nullptr);
  }();
  return index;
}

std::shared_ptr<OpenSSLContexts> OpenSSLContexts::Process(const std::shared_ptr<cmn::IProcessLog>& log) {
  std::shared_ptr<OpenSSLContexts> contexts;
  {
    // This lock covers only the slot. The slow setup runs after it is released, and the local copy
    // keeps the instance alive if SetProcess replaces it meanwhile.
    os::MutexLock lock(ProcessMutex());
    if (!ProcessSlot()) ProcessSlot() = std::make_shared<OpenSSLContexts>();
    contexts = ProcessSlot();
  }
  contexts->InitializeOnce(log);
  return contexts;
}

// Passing null empties the slot, and the next Process call makes a new default instance. Holders
// of the old one keep it; if the slot had the last reference, its cleanup runs here under the
// lock.
void OpenSSLContexts::SetProcess(std::shared_ptr<OpenSSLContexts> contexts) {
  os::MutexLock lock(ProcessMutex());
  ProcessSlot() = std::move(contexts);
}

}  // namespace Network
