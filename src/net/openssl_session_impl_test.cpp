/*
 * Drives a client and a server session against each other in one process, with Pump as the network
 * and certificates installed in a temporary folder. MakeContexts installs the certificates and
 * builds the contexts, MakeSession creates a session from them, and Handshake alternates the two
 * sides until both finish or one fails. Sessions made by a test share the fixture's log and fake
 * host, so assertions read log lines and reports from there.
 */
#include "openssl_session_impl.h"

#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <memory>
#include <string>
#include <vector>

#include "base/string_utils.h"
#include "base_testing/temp_folder.h"
#include "net_testing/net_test_log.h"
#include "testing/tls_test_support.h"

namespace Network {
namespace {

using tls_testing::CertSpec;
using testing_support::TempFolder;

// The identity 0xABCD would print as 0000ABCD, which lets a test look for it in a report. Both
// kinds of report go into one vector, so their relative order can be checked.
class FakeHost : public ISslSessionHost {
 public:
  std::wstring GetSessionLogName() const override { return L"TestMgr"; }
  int GetSessionHandle() const override { return 7; }
  uint32_t GetSessionIdentity() const override { return 0xABCD; }
  void ReportSessionClose(const ErrInfo& err) override { reports.push_back(L"close: " + err.GetText()); }
  void ReportSessionError(const ErrInfo& err) override { reports.push_back(L"error: " + err.GetText()); }
  std::vector<std::wstring> reports;
};

// Moves every ciphertext byte waiting in `from` into `to`.
void Pump(OpenSSLSessionImpl& from, OpenSSLSessionImpl& to) {
  // Output longer than 4096 bytes takes several turns; ReadOutput returns 0 or less once the
  // buffer is empty. A failed ASSERT_EQ ends only this function, not the calling test.
  char buf[4096];
  int n;
  while ((n = from.ReadOutput(buf, sizeof(buf))) > 0) ASSERT_EQ(to.WriteInput(buf, n), n);
}

// Runs handshake steps on both sides until both finished or one failed.
bool Handshake(OpenSSLSessionImpl& client, OpenSSLSessionImpl& server) {
  // The client steps first because the server has nothing to answer until a ClientHello arrives.
  // SSL_ERROR_WANT_READ just means the other side's bytes are due. The cap of 20 rounds turns a
  // stalled exchange into a false result instead of an endless loop.
  for (int round = 0; round < 20; ++round) {
    int e = 0;
    if (!client.IsInitFinished()) {
      client.HandshakeCall(&e);
      // Returning here skips Pump, so an alert from the client stays in its output buffer.
      if (e != SSL_ERROR_NONE && e != SSL_ERROR_WANT_READ) return false;
    }
    Pump(client, server);
    if (!server.IsInitFinished()) {
      server.HandshakeCall(&e);
      if (e != SSL_ERROR_NONE && e != SSL_ERROR_WANT_READ) return false;
    }
    Pump(server, client);
    if (client.IsInitFinished() && server.IsInitFinished()) return true;
  }
  return false;
}

std::string ReadAll(OpenSSLSessionImpl& s) {
  std::string out;
  char buf[1024];
  // The loop stops at the first result of 0 or less, which also covers a failure; callers notice
  // by comparing the text.
  int n;
  while ((n = s.ReadPlaintext(buf, sizeof(buf))) > 0) out.append(buf, n);
  return out;
}

class TlsSessionTest : public ::testing::Test {
 protected:
  // A server certificate for 127.0.0.1/localhost, optionally pinned as ca.pem.
  std::shared_ptr<OpenSSLContexts> MakeContexts(const CertSpec& spec, bool pin, bool withKey = true) {
    // A self-signed certificate is its own issuer, so pinning it as the CA is what lets the client
    // trust it.
    auto pair = tls_testing::MakeSelfSigned(spec);
    tls_testing::InstallCerts(folder_.path(), pair.certPem, withKey ? pair.keyPem : "",
                              pin ? pair.certPem : "");
    auto contexts = std::make_shared<OpenSSLContexts>(folder_.wpath());
    contexts->InitializeOnce(log_);
    return contexts;
  }

  std::unique_ptr<OpenSSLSessionImpl> MakeSession(int mode, const std::shared_ptr<OpenSSLContexts>& contexts,
                                                  const std::string& peer = "127.0.0.1") {
    // The session keeps a raw pointer to host_, a fixture member that outlives the sessions held
    // in a test body.
    auto s = std::make_unique<OpenSSLSessionImpl>(&host_, log_, true, contexts);
    s->SetMode(mode);
    s->SetPeerName(peer);
    ErrInfo err = s->CreateSSL();
    // EXPECT, not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(err.IsOk()) << err.ToString();
    return s;
  }

  TempFolder folder_;
  std::shared_ptr<testing_support::FakeProcessLog> log_ = net_testing::MakeLog(true, 4);
  FakeHost host_;
};

TEST_F(TlsSessionTest, InitialisationWritesItsLinesInOrderOnce) {
  auto contexts = MakeContexts({}, true);
  ASSERT_TRUE(contexts->IsInitialized()) << log_->Dump();
  const wchar_t* expected[] = {
      L"OPENSSL_init_ssl completed successfully",
      L"OpenSSL error strings loaded successfully",
      L"ERR_load_BIO_strings passed successfully",
      L"OpenSSL_add_all_algorithms passed successfully",
      L"OpenSSL random pool initialization passed successfully",
      L"OpenSSLSessionImpl::CreateCTX: Starting OpenSSLSessionImpl::CreateCTX",
      L"OpenSSLSessionImpl::CreateCTX: SSL_CTX_new passed",
      L"OpenSSLSessionImpl::CreateCTX: SSL_CTX_set_cipher_list loading",
      L"OpenSSLSessionImpl::CreateCTX: SSL_CTX_set_cipher_list passed successfully",
      L"OpenSSLSessionImpl::CreateCTX: loading certificates",
      L"OpenSSLSessionImpl::CreateCTX: certificates are loaded successfully",
      L"OpenSSLSessionImpl::CreateCTX: certificates are loaded successfully",
      L"Global client SSL context created successfully",
      L"OpenSSL successfully initialized",
      // The server context when the first server session asks for it.
      L"OpenSSLSessionImpl::CreateCTX: Starting OpenSSLSessionImpl::CreateCTX",
      L"Global server SSL context created successfully",
  };
  EXPECT_FALSE(log_->Contains(L"Global server SSL context"));
  ASSERT_NE(contexts->GetContext(OpenSSLContexts::kServer), nullptr);
  int at = 0;
  for (const wchar_t* line : expected) {
    int found = log_->Find(line, at);
    ASSERT_GE(found, at) << "missing in order: " << std::string(line, line + wcslen(line)) << "\n";
    // Moving past the match makes the two equal neighbours in the list need two separate log
    // lines.
    at = found + 1;
  }
  // A repeated call must add neither a second initialisation nor a second server context line, so
  // both counts stay 1.
  contexts->InitializeOnce(log_);
  EXPECT_NE(contexts->GetContext(OpenSSLContexts::kServer), nullptr);
  EXPECT_EQ(log_->Count(L"OpenSSL successfully initialized"), 1);
  EXPECT_EQ(log_->Count(L"Global server SSL context created successfully"), 1);
}

TEST_F(TlsSessionTest, HandshakeAndDataBothWaysInMemory) {
  auto contexts = MakeContexts({}, true);
  auto client = MakeSession(OpenSSLSessionImpl::kClient, contexts);
  auto server = MakeSession(OpenSSLSessionImpl::kServer, contexts);
  ASSERT_TRUE(Handshake(*client, *server)) << log_->Dump();
  EXPECT_TRUE(client->GetVerifyFailure().empty());

  std::string big(100000, 'x');
  // The repeating alphabet makes a lost or swapped chunk visible. At 16384 bytes per record at
  // most, 100000 bytes need at least seven records.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  size_t off = 0;
  std::string got;
  while (off < big.size()) {  // partial writes are allowed
    int n = client->WritePlaintext(big.data() + off, big.size() - off);
    ASSERT_GT(n, 0);
    off += n;
    Pump(*client, *server);
    got += ReadAll(*server);
  }
  EXPECT_EQ(got, big);
  ASSERT_EQ(server->WritePlaintext("pong", 4), 4);
  Pump(*server, *client);
  EXPECT_EQ(ReadAll(*client), "pong");
}

TEST_F(TlsSessionTest, ClientRefusesUnverifiableServers) {
  struct Case {
    const char* name;
    CertSpec spec;
    bool pin;
    std::string peer;
    std::wstring reason;
  };
  // Valid from three days ago until one day ago. The case also pins the certificate and asks for a
  // matching address, so expiry is the one reason left to refuse it.
  CertSpec expired;
  expired.notBeforeSeconds = -3 * 86400;
  expired.notAfterSeconds = -86400;
  // The first case fails on trust alone; the next two are pinned and fail on the name, one through
  // the host name check and one through the IP check.
  const Case cases[] = {
      {"unknown self-signed", {}, false, "127.0.0.1", L"self-signed certificate"},
      {"wrong host name", {}, true, "other.example", L"hostname mismatch"},
      {"wrong IP", {}, true, "127.0.0.2", L"IP address mismatch"},
      {"expired", expired, true, "127.0.0.1", L"certificate has expired"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A folder per case keeps a certificate pinned in one case out of the next.
    TempFolder folder;
    auto pair = tls_testing::MakeSelfSigned(c.spec);
    tls_testing::InstallCerts(folder.path(), pair.certPem, pair.keyPem, c.pin ? pair.certPem : "");
    auto contexts = std::make_shared<OpenSSLContexts>(folder.wpath());
    contexts->InitializeOnce(log_);
    auto client = MakeSession(OpenSSLSessionImpl::kClient, contexts, c.peer);
    auto server = MakeSession(OpenSSLSessionImpl::kServer, contexts);
    EXPECT_FALSE(Handshake(*client, *server));
    EXPECT_FALSE(client->IsInitFinished());
    EXPECT_EQ(client->GetVerifyFailure().find(c.reason) != std::wstring::npos, true)
        << std::string(c.reason.begin(), c.reason.end()) << " vs "
        << cmn::WideToUtf8(client->GetVerifyFailure());
  }
}

TEST_F(TlsSessionTest, PinnedServerIsAcceptedByHostName) {
  auto contexts = MakeContexts({}, true);
  auto client = MakeSession(OpenSSLSessionImpl::kClient, contexts, "localhost");
  auto server = MakeSession(OpenSSLSessionImpl::kServer, contexts);
  EXPECT_TRUE(Handshake(*client, *server)) << log_->Dump();
}

// A client needs no server context: none is made (nor its failure logged) until a server session
// asks for it; then a missing key is reported once, at level 0.
TEST_F(TlsSessionTest, MissingKeyLeavesOnlyTheClientContext) {
  auto contexts = MakeContexts({}, true, /*withKey=*/false);
  EXPECT_TRUE(contexts->IsInitialized());
  EXPECT_TRUE(log_->Contains(L"OpenSSL successfully initialized"));
  auto client = MakeSession(OpenSSLSessionImpl::kClient, contexts);
  EXPECT_FALSE(log_->Contains(L"server SSL context")) << log_->Dump();
  EXPECT_FALSE(log_->Contains(L"server.key")) << log_->Dump();

  // Built by hand because MakeSession expects CreateSSL to succeed, and here it has to fail.
  OpenSSLSessionImpl server(&host_, log_, true, contexts);
  server.SetMode(OpenSSLSessionImpl::kServer);
  ErrInfo err = server.CreateSSL();
  EXPECT_EQ(err.GetText(),
            L"Predefined SSL context is empty for server TCP socket. Most likely valid certificates are "
            L"not installed");
  err.SetChecked();
  int keyLine = log_->Find(L"SSL_CTX_use_PrivateKey_file failed to load " + folder_.wpath() +
                           L"/certs/json/server.key");
  ASSERT_GE(keyLine, 0) << log_->Dump();
  EXPECT_EQ(log_->Entries()[keyLine].level, 0);
  // Searching from keyLine shows that the cause is logged before the resulting context failure.
  const int contextLine = log_->Find(L"Can't create global server SSL context", keyLine);
  ASSERT_GT(contextLine, keyLine);
  EXPECT_EQ(log_->Entries()[contextLine].level, 0);
  // The failed server context does not take the client's away.
  EXPECT_NE(contexts->GetContext(OpenSSLSessionImpl::kClient), nullptr);

  // Not retried: the failure stays, nothing more is logged.
  const size_t before = log_->Entries().size();
  EXPECT_EQ(contexts->GetContext(OpenSSLSessionImpl::kServer), nullptr);
  contexts->InitializeOnce(log_);
  EXPECT_EQ(log_->Entries().size(), before);
}

TEST_F(TlsSessionTest, MismatchedKeyIsReported) {
  // Two calls give two unrelated key pairs; the certificate of one is installed with the key of
  // the other, so the check that they belong together has to fail.
  auto one = tls_testing::MakeSelfSigned();
  auto other = tls_testing::MakeSelfSigned();
  tls_testing::InstallCerts(folder_.path(), one.certPem, other.keyPem, "");
  OpenSSLContexts contexts(folder_.wpath());
  contexts.InitializeOnce(log_);
  EXPECT_EQ(contexts.GetContext(OpenSSLSessionImpl::kServer), nullptr);
  EXPECT_TRUE(
      log_->Contains(L"SSL_CTX_check_private_key failed. The public key doesn't match to certificate"));
}

TEST_F(TlsSessionTest, ErrorReportsCloseThenError) {
  auto contexts = MakeContexts({}, true);
  auto client = MakeSession(OpenSSLSessionImpl::kClient, contexts);
  client->SetState(OpenSSLSessionImpl::kHandshaking);
  // No handshake has run, so the test fixes the order and wording of the reports only up to the
  // reason, whose text is left open.
  client->Error(L"handshake failed", -1, true);
  EXPECT_EQ(client->GetState(), OpenSSLSessionImpl::kFailed);
  ASSERT_EQ(host_.reports.size(), 2u);
  // rfind limited to position 0 tests for a prefix.
  EXPECT_EQ(host_.reports[0].rfind(L"close: TestMgr: TLS handshake failed: ", 0), 0u) << cmn::WideToUtf8(host_.reports[0]);
  EXPECT_EQ(host_.reports[0].find(L"0000ABCD"), std::wstring::npos);
  EXPECT_EQ(host_.reports[1], L"error: handshake failed");
  client->Reset();
  EXPECT_EQ(client->GetState(), OpenSSLSessionImpl::kIdle);
  EXPECT_FALSE(client->HasSession());
}

}  // namespace
}  // namespace Network
