#include "bench_support.h"

#include <cstdio>

#include "base/string_utils.h"
#include "net/openssl_contexts.h"

namespace bench {

void StderrLog::WriteAlways(const std::wstring& text) { Write(-1, text); }

void StderrLog::Write(int level, const std::wstring& text) {
  if (level <= 0) fprintf(stderr, "%s\n", cmn::WideToUtf8(text).c_str());
}

CertFolder::CertFolder() {
  const Network::tls_testing::CertPair pair = Network::tls_testing::MakeSelfSigned();
  Network::tls_testing::InstallCerts(folder.Path(), pair.certPem, pair.keyPem, pair.certPem);
  contexts = std::make_shared<Network::OpenSSLContexts>(folder.WPath());
  contexts->InitializeOnce(std::make_shared<StderrLog>());
}

bool CertFolder::Ready() const { return contexts->IsInitialized(); }

CertFolder& Certs() {
  static CertFolder folder;
  return folder;
}

}  // namespace bench
