#include "bench_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "base/string_utils.h"
#include "net/openssl_contexts.h"

namespace bench {

void StderrLog::WriteAlways(const std::wstring& text) { Write(-1, text); }

void StderrLog::Write(int level, const std::wstring& text) {
  if (level <= 0) fprintf(stderr, "%s\n", cmn::WideToUtf8(text).c_str());
}

CertFolder::CertFolder() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "orv_bench_XXXXXX").string();
  path = mkdtemp(tmpl.data());
  const std::string dir = path + "/certs/json";
  std::filesystem::create_directories(dir);
  const std::string cmd =
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1 "
      "-subj /CN=localhost -addext subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout '" +
      dir + "/server.key' -out '" + dir + "/server.pem' >/dev/null 2>&1 && cp '" + dir + "/server.pem' '" +
      dir + "/ca.pem'";
  const int rc = std::system(cmd.c_str());
  made = rc == 0;
  if (!made) fprintf(stderr, "certificate command failed (%d): %s\n", rc, cmd.c_str());
  contexts = std::make_shared<Network::OpenSSLContexts>(cmn::Utf8ToWide(path));
  contexts->InitializeOnce(std::make_shared<StderrLog>());
}

CertFolder::~CertFolder() {
  contexts.reset();
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

bool CertFolder::Ready() const { return made && contexts->IsInitialized(); }

CertFolder& Certs() {
  static CertFolder folder;
  return folder;
}

}  // namespace bench
