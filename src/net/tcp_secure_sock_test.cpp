/*
 * Tests the TLS socket over real loopback connections, using our own listener, raw sockets, a
 * scripted TLS peer or the openssl tool as the other end. A test first installs certificates and
 * contexts, which also builds the client and server managers, then listens and connects.
 * Connecting returns before the handshake ends, so results are polled from recording owners that
 * collect connects, data, closes and errors. The handshake limit and the TLS contexts are
 * process-wide, so teardown puts them back for the next test. Tests that need a full queue or a
 * broken engine hold the socket's lock to stop the service thread from encrypting.
 */
#include "tcp_secure_sock.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "base/process_log.h"
#include "base/string_utils.h"
#include "base_testing/temp_folder.h"
#include "net_manager_core.h"
#include "net/openssl_contexts.h"
#include "net_testing/net_test_log.h"
#include "tcp_listen_sock.h"
#include "openssl_session_impl.h"
#include "testing/child_process.h"
#include "testing/raw_tls_peer.h"
#include "testing/tls_test_support.h"
#include "base_testing/wait_until.h"
#include "testing/free_port.h"

namespace Network {
namespace {

using namespace std::chrono_literals;
using tls_testing::AcceptingOwner;
using tls_testing::ChildProcess;
using tls_testing::RawTlsPeer;
using tls_testing::RecordingOwner;
using testing_support::TempFolder;
using testing_support::WaitUntil;

std::string Narrow(const std::wstring& w) { return cmn::WideToUtf8(w); }

// A plain POSIX listener that accepts and then never says a word.
struct SilentServer {
  // There is no accept() call. Once listen() has run, the kernel completes TCP connections into
  // the backlog by itself, so a client gets connected and then waits for an answer to its hello.
  SilentServer() {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in the zeroed address is 0, so bind() lets the kernel pick a free one and
    // getsockname() reads back which.
    socklen_t len = sizeof(a);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    ::listen(fd, 4);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  ~SilentServer() { ::close(fd); }
  int fd = -1;
  int port = 0;
};

// Real TLS on 127.0.0.1: a certificate made at run time in <program folder>/certs/json, the
// process-wide contexts built from that folder, one manager per side.
class TlsSocketTest : public ::testing::Test {
 protected:
  // Sockets close while the managers they run on still exist, and the managers go before the
  // contexts are withdrawn. The timeout is a static of the class, so a test that shortened it
  // would otherwise shorten it for the tests that follow.
  void TearDown() override {
    for (auto& s : clients_) s->Close();
    if (listener_) listener_->Close();
    clientMgr_.reset();
    serverMgr_.reset();
    OpenSSLContexts::SetProcess(nullptr);
    TcpSecureSock::SetHandshakeTimeoutMs(TcpSecureSock::kDefaultHandshakeTimeoutMs);
  }

  // Must run before Listen or Connect, since it creates the managers both of them dereference.
  // Without withKey the key is installed as empty text. Without pin the client has no certificate
  // to trust and refuses the server as self-signed.
  void Install(bool withKey, bool pin) {
    cert_ = tls_testing::MakeSelfSigned();
    tls_testing::InstallCerts(folder_.path(), cert_.certPem, withKey ? cert_.keyPem : "",
                              pin ? cert_.certPem : "");
    auto contexts = std::make_shared<OpenSSLContexts>(folder_.wpath());
    contexts->InitializeOnce(log_);
    OpenSSLContexts::SetProcess(contexts);
    // The managers take whatever log_ holds now, so a test that wants another log must replace it
    // before calling Install.
    NetManagerOptions options;
    options.log = log_;
    serverMgr_ = std::make_unique<NetManagerCore>(L"TlsServer", true, false, options);
    clientMgr_ = std::make_unique<NetManagerCore>(L"TlsClient", true, false, options);
  }

  // Opens on port 0 and returns the port actually bound, so tests do not compete for a fixed
  // number. Failure is reported with EXPECT because ASSERT cannot be used in a function that
  // returns a value.
  int Listen(bool secure = true) {
    listener_ = CreateTcpListenSockOn(*serverMgr_);
    TcpListenSockParams params;
    params.LocalAddr = tls_testing::Loopback(0);
    params.Secure = secure;
    params.ListenManager = acceptor_;
    ErrInfo err = listener_->Open(params);
    EXPECT_TRUE(err.IsOk()) << Narrow(err.ToString());
    return tls_testing::BoundPort(listener_);
  }

  // Only starts the connection: a successful Open says nothing yet about the handshake, so callers
  // wait on the owner. The socket is kept in clients_ so that TearDown closes it even when a
  // failed assertion ends the test early.
  std::shared_ptr<TcpSecureSock> Connect(int port, const std::shared_ptr<RecordingOwner>& owner,
                                         const std::wstring& host = {}) {
    // The cast gives access to members the tests need beyond ITcpSock, such as SetPeerHostName,
    // GetHandshakeState and Reset.
    auto socket = std::dynamic_pointer_cast<TcpSecureSock>(CreateTcpSecureSockOn(*clientMgr_));
    // Set before Open so that the name is in place when the handshake starts. With no host the
    // certificate is checked against the remote IP address.
    if (!host.empty()) socket->SetPeerHostName(host);
    TcpSockParams params;
    params.RemoteAddr = tls_testing::Loopback(port);
    params.Manager = owner;
    ErrInfo err = socket->Open(params);
    EXPECT_TRUE(err.IsOk()) << Narrow(err.ToString());
    clients_.push_back(socket);
    return socket;
  }

  // Starts `openssl s_server` with the test certificate and connects our client once it listens.
  std::shared_ptr<TcpSecureSock> ConnectToOpensslServer(ChildProcess& server,
                                                        const std::shared_ptr<RecordingOwner>& owner) {
    // The tool gets its own copy of the key, so it can serve even when Install left the key out of
    // the certs folder.
    tls_testing::WriteTextFile(folder_.path() + "/key.pem", cert_.keyPem);
    // The tool takes its port on the command line, so a number has to be picked before it starts.
    const int port = net_testing::FreeLoopbackPort();
    EXPECT_TRUE(server.Start({"openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port), "-cert",
                              folder_.path() + "/certs/json/server.pem", "-key", folder_.path() + "/key.pem",
                              "-quiet"}));
    std::shared_ptr<TcpSecureSock> client;
    // Until the tool listens our connects are refused (OnClose); try again then.
    bool up = WaitUntil([&] {
      // Checked before anything else, so that a connection made during the last pause is not
      // replaced by a new one.
      if (owner->Connects() == 1) return true;
      // A client still open may be in the middle of its handshake and is left alone; only a closed
      // one is replaced. All attempts share one owner, so its list of closes may hold refused
      // attempts and callers should not expect it to be empty.
      if (!client || !client->IsOpen()) client = Connect(port, owner);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      return owner->Connects() == 1;
    });
    EXPECT_TRUE(up) << server.Output() << Narrow(log_->Dump());
    return client;
  }

  // Declared first and therefore destroyed last, so the certificate folder outlives the managers
  // and sockets below.
  TempFolder folder_;
  tls_testing::CertPair cert_;
  std::shared_ptr<testing_support::FakeProcessLog> log_ = net_testing::MakeLog(true, 4);
  std::unique_ptr<NetManagerCore> serverMgr_;
  std::unique_ptr<NetManagerCore> clientMgr_;
  std::shared_ptr<AcceptingOwner> acceptor_ = std::make_shared<AcceptingOwner>();
  std::shared_ptr<ITcpListenSock> listener_;
  std::vector<std::shared_ptr<TcpSecureSock>> clients_;
};

TEST_F(TlsSocketTest, AcceptsOurClientAfterTheHandshakeAndCarriesDataBothWays) {
  Install(/*withKey=*/true, /*pin=*/true);
  std::atomic<int> stateAtAccept{-1};
  // The state is captured inside the callback. Read after the wait, it could not tell whether the
  // handshake had finished before the accept was announced or only later.
  acceptor_->onAccept = [&](ITcpSock* s) {
    stateAtAccept = static_cast<TcpSecureSock*>(s)->GetHandshakeState();
  };
  auto owner = std::make_shared<RecordingOwner>();
  auto client = Connect(Listen(), owner);
  // The two ends finish the handshake at different moments, so both are awaited before either is
  // used.
  ASSERT_TRUE(WaitUntil([&] { return owner->Connects() == 1 && acceptor_->AcceptCount() == 1; }))
      << Narrow(log_->Dump());
  EXPECT_EQ(stateAtAccept.load(), OpenSSLSessionImpl::kEstablished);
  EXPECT_EQ(client->GetState(), ITcpSock::Connected);

  // A TLS record holds at most 16384 bytes of plaintext, so 100000 bytes need at least seven
  // records. The repeating alphabet exposes lost or swapped ones: 16384 % 26 is 4, so each full
  // record starts four letters further on than the one before.
  std::string up(100000, '\0');
  for (size_t i = 0; i < up.size(); ++i) up[i] = static_cast<char>('a' + i % 26);
  ErrInfo sent = client->Send(up.data(), up.size());
  ASSERT_TRUE(sent.IsOk());
  auto serverSide = acceptor_->Socket(0);
  auto serverOwner = acceptor_->Owner(0);
  ASSERT_TRUE(WaitUntil([&] { return serverOwner->DataSize() == up.size(); }));
  EXPECT_EQ(serverOwner->Data(), up);

  ErrInfo back = serverSide->Send("pong", 4);
  ASSERT_TRUE(back.IsOk());
  ASSERT_TRUE(WaitUntil([&] { return owner->Data() == "pong"; }));
  EXPECT_TRUE(owner->Errors().empty());
}

TEST_F(TlsSocketTest, EmptyAnswerAfterTheHandshakeClosesTheConnection) {
  Install(/*withKey=*/true, /*pin=*/true);
  // The accept is still counted, which shows that the handshake completed and that the refusal
  // came from the owner's answer. The client's connects are not checked, because its own handshake
  // can finish before the server turns it away.
  acceptor_->refuse = true;
  auto owner = std::make_shared<RecordingOwner>();
  Connect(Listen(), owner);
  ASSERT_TRUE(WaitUntil([&] { return acceptor_->AcceptCount() == 1 && !owner->Closes().empty(); }))
      << Narrow(log_->Dump());
  EXPECT_FALSE(acceptor_->Socket(0)->IsOpen());
}

TEST_F(TlsSocketTest, ClientRefusesAServerItCannotVerify) {
  Install(/*withKey=*/true, /*pin=*/false);
  auto owner = std::make_shared<RecordingOwner>();
  auto client = Connect(Listen(), owner);
  // OnClose, then OnError.
  ASSERT_TRUE(WaitUntil([&] { return !owner->Errors().empty(); })) << Narrow(log_->Dump());
  EXPECT_EQ(owner->Closes().size(), 1u);
  EXPECT_EQ(owner->Connects(), 0);
  EXPECT_EQ(owner->Errors().back(), L"handshake failed");
  // The close says why, in the same words for every attempt (no session number).
  EXPECT_NE(owner->Closes().back().find(L"TlsClient: TLS handshake failed: certificate refused: self-signed "
                                        L"certificate"),
            std::wstring::npos)
      << Narrow(owner->Closes().back());
  // No host name was given, so the log names the peer by its IP address.
  EXPECT_TRUE(log_->Contains(L"server certificate refused: self-signed certificate; peer = \"127.0.0.1\""))
      << Narrow(log_->Dump());
  EXPECT_TRUE(WaitUntil([&] { return !client->IsOpen(); }));
  // The client gave up before completing its side, so the server's handshake did not finish either
  // and the accepting owner was not told.
  EXPECT_EQ(acceptor_->AcceptCount(), 0u);
}

// With the logging switch off (the program's default), a refused server writes no line of its own at
// either end, nor does an error dropped after the close that reported it: the owner, told why with the
// close, decides what to write, and can count repeats of one server.
TEST_F(TlsSocketTest, ARefusedHandshakeWritesNoLineOfItsOwnWithTheSwitchOff) {
  // Replaced before Install, which passes this log to both managers.
  log_ = net_testing::MakeLog(false, 2);
  // Kept apart from log_ to catch what is written through the process-wide log instead of a
  // manager's.
  auto processLog = net_testing::MakeLog(false, 2);
  cmn::SetProcessLog(processLog);
  Install(/*withKey=*/true, /*pin=*/false);
  auto owner = std::make_shared<RecordingOwner>();
  auto client = Connect(Listen(), owner);
  ASSERT_TRUE(WaitUntil([&] { return !owner->Errors().empty() && !client->IsOpen(); }));
  // The error's copy held by the delivered notification goes just after the callback returns.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  for (const wchar_t* part : {L"handshake", L"certificate", L"SSL"})
    EXPECT_EQ(log_->Count(part), 0) << Narrow(log_->Dump());
  // The close's error is the owner's to report (this owner drops it); nothing else is written.
  EXPECT_EQ(processLog->Count(L"Error: handshake failed"), 0) << Narrow(processLog->Dump());
  EXPECT_EQ(processLog->Count(L"SSL/TLS handshake failed"), 0) << Narrow(processLog->Dump());
  // The process log is global, so it is detached here to keep later tests from writing into this
  // one.
  cmn::SetProcessLog(nullptr);
}

TEST_F(TlsSocketTest, ClientChecksTheHostNameAskedFor) {
  Install(/*withKey=*/true, /*pin=*/true);
  auto good = std::make_shared<RecordingOwner>();
  auto bad = std::make_shared<RecordingOwner>();
  // Both clients use the same listener and certificate and differ only in the name they ask for,
  // so the name check alone explains the different outcomes.
  const int port = Listen();
  Connect(port, good, L"localhost");
  Connect(port, bad, L"intercom.example");
  ASSERT_TRUE(WaitUntil([&] { return good->Connects() == 1 && !bad->Closes().empty(); }))
      << Narrow(log_->Dump());
  EXPECT_EQ(bad->Connects(), 0);
  EXPECT_TRUE(log_->Contains(L"server certificate refused: hostname mismatch; peer = \"intercom.example\""));
}

// The one test at the real 3 s limit; it also covers the refusals while the handshake runs.
TEST_F(TlsSocketTest, SilentServerMakesTheClientCloseAfterTheHandshakeLimit) {
  Install(/*withKey=*/true, /*pin=*/true);
  SilentServer server;
  auto owner = std::make_shared<RecordingOwner>();
  // Built by hand instead of through Connect, because the first Send has to happen before Open.
  auto client = std::dynamic_pointer_cast<TcpSecureSock>(CreateTcpSecureSockOn(*clientMgr_));
  clients_.push_back(client);

  ErrInfo early = client->Send("x", 1);
  EXPECT_EQ(early.GetText(), L"Secure socket can't send data - SSL/TLS session is not initialized");
  EXPECT_TRUE(early.IsChecked());

  TcpSockParams params;
  params.RemoteAddr = tls_testing::Loopback(server.port);
  params.Manager = owner;
  ASSERT_TRUE(client->Open(params).IsOk());
  // The state turns to handshaking on the service thread just before the SSL object exists, so
  // wait for the refusal that needs both.
  const std::wstring notCompleted = L"Secure socket can't send data - SSL/TLS handshake is not completed.";
  ASSERT_TRUE(WaitUntil([&] {
    return client->GetHandshakeState() == OpenSSLSessionImpl::kHandshaking &&
           client->Send("x", 1).GetText() == notCompleted;
  })) << Narrow(log_->Dump());
  // TCP is already connected here, but the socket keeps reporting Connecting until the handshake
  // is done, so the owner does not take it for usable.
  EXPECT_EQ(client->GetState(), ITcpSock::Connecting);
  // The packet overload refuses at the same stage as the raw one above, but with a text of its
  // own.
  EXPECT_EQ(client->Send(std::make_shared<Packet>(4)).GetText(),
            L"TCP send failure : Socket is not connected or SSL/TLS handshake is not completed yet");

  // The handshake limit is 3 s; the longer wait leaves room for a slow machine.
  ASSERT_TRUE(WaitUntil([&] { return !client->IsOpen(); }, 15s)) << Narrow(log_->Dump());
  EXPECT_TRUE(
      log_->Contains(L"Close() invoked after handshake timeout (3 sec) has expired; state = Disconnected"));
  // The timeout closes the socket without any callback: the owner sees no connect, error or close,
  // and can learn of it only from the socket's state.
  EXPECT_EQ(owner->Connects(), 0);
  EXPECT_TRUE(owner->Errors().empty());
  EXPECT_TRUE(owner->Closes().empty());
  // After the close the refusal is the same as before Open, not the one given during the
  // handshake.
  EXPECT_EQ(client->Send("x", 1).GetText(),
            L"Secure socket can't send data - SSL/TLS session is not initialized");
}

TEST_F(TlsSocketTest, ListenerDropsAClientThatNeverHandshakes) {
  Install(/*withKey=*/true, /*pin=*/true);
  // The limit applies to sockets created from now on, so it is set before the listener can accept
  // one. 200 ms keeps the test short.
  TcpSecureSock::SetHandshakeTimeoutMs(200);
  const int port = Listen();
  int raw = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  SockAddr addr = tls_testing::Loopback(port);
  ASSERT_EQ(::connect(raw, addr.Get(), SockAddr::Length()), 0);
  // If the server did not close, recv() would give up after 10 s and return -1, failing the check
  // below instead of hanging the test.
  timeval tv{10, 0};
  ::setsockopt(raw, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
  char c;
  // Zero means an orderly close with nothing sent; a single byte from the server would give 1.
  EXPECT_EQ(::recv(raw, &c, 1, 0), 0);  // closed by the server without a word
  ::close(raw);
  EXPECT_EQ(acceptor_->AcceptCount(), 0u);
  EXPECT_TRUE(log_->Contains(L"Close() invoked after handshake timeout"));
}

// Without a server key a client starts quietly (it needs no server context); the first incoming
// connection finds the key missing, says so once, and is refused.
TEST_F(TlsSocketTest, MissingKeyRefusesIncomingButNotOutgoing) {
  Install(/*withKey=*/false, /*pin=*/true);
  EXPECT_FALSE(log_->Contains(L"server.key")) << Narrow(log_->Dump());
  EXPECT_FALSE(log_->Contains(L"Can't create global server SSL context"));

  // TCP itself connects, since the missing key is noticed only when the server handles the
  // incoming connection. The client therefore hears a close.
  auto owner = std::make_shared<RecordingOwner>();
  Connect(Listen(), owner);
  ASSERT_TRUE(WaitUntil([&] { return !owner->Closes().empty(); })) << Narrow(log_->Dump());
  EXPECT_TRUE(
      log_->Contains(L"Predefined SSL context is empty for server TCP socket. Most likely valid "
                     L"certificates are not installed"));
  EXPECT_EQ(log_->Count(L"SSL_CTX_use_PrivateKey_file failed to load "), 1);
  EXPECT_EQ(log_->Count(L"Can't create global server SSL context"), 1);
  EXPECT_EQ(acceptor_->AcceptCount(), 0u);
  EXPECT_EQ(owner->Connects(), 0);

  // Outgoing TLS still works, here against the openssl tool's server with the same certificate.
  if (ChildProcess::FindProgram("openssl").empty()) GTEST_SKIP() << "openssl tool not installed";
  ChildProcess server;
  // A fresh owner, because the first one has already recorded a close.
  auto out = std::make_shared<RecordingOwner>();
  ConnectToOpensslServer(server, out);
  EXPECT_EQ(out->Connects(), 1);
}

TEST_F(TlsSocketTest, OurClientTalksToTheOpensslServer) {
  Install(/*withKey=*/true, /*pin=*/true);
  if (ChildProcess::FindProgram("openssl").empty()) GTEST_SKIP() << "openssl tool not installed";
  ChildProcess server;
  auto owner = std::make_shared<RecordingOwner>();
  auto client = ConnectToOpensslServer(server, owner);
  ASSERT_EQ(owner->Connects(), 1);
  ASSERT_TRUE(client->Send("hello from client\n", 18).IsOk());
  // The tool prints what it decrypts and encrypts what it reads from stdin, so its two pipes check
  // both directions against an independent program.
  EXPECT_TRUE(server.WaitForOutput("hello from client", 10s)) << server.Output();
  ASSERT_TRUE(server.WriteStdin("hello from server\n"));
  EXPECT_TRUE(WaitUntil([&] { return owner->Data().find("hello from server") != std::string::npos; }))
      << owner->Data();
}

TEST_F(TlsSocketTest, OpensslClientHandshakesWithOurListener) {
  Install(/*withKey=*/true, /*pin=*/true);
  if (ChildProcess::FindProgram("openssl").empty()) GTEST_SKIP() << "openssl tool not installed";
  const int port = Listen();
  ChildProcess client;
  // With -verify_return_error the tool aborts when verification fails, so an accepted connection
  // also shows that our certificate satisfied it.
  ASSERT_TRUE(client.Start({"openssl", "s_client", "-connect", "127.0.0.1:" + std::to_string(port), "-CAfile",
                            folder_.path() + "/certs/json/ca.pem", "-verify_return_error", "-quiet"}));
  ASSERT_TRUE(WaitUntil([&] { return acceptor_->AcceptCount() == 1; }))
      << client.Output() << Narrow(log_->Dump());
  ASSERT_TRUE(client.WriteStdin("ping\n"));
  auto owner = acceptor_->Owner(0);
  ASSERT_TRUE(WaitUntil([&] { return owner->Data() == "ping\n"; })) << owner->Data();
  ASSERT_TRUE(acceptor_->Socket(0)->Send("pong\n", 5).IsOk());
  EXPECT_TRUE(client.WaitForOutput("pong", 10s)) << client.Output();
}

// Holding the socket's lock keeps the service thread from encrypting: the ring fills.
TEST_F(TlsSocketTest, FullRingMakesSendWaitAndAClosedSocketFailsTheWaitingSend) {
  Install(/*withKey=*/true, /*pin=*/true);
  auto owner = std::make_shared<RecordingOwner>();
  auto client = Connect(Listen(), owner);
  ASSERT_TRUE(WaitUntil([&] { return owner->Connects() == 1 && acceptor_->AcceptCount() == 1; }));
  auto serverOwner = acceptor_->Owner(0);

  // Each packet carries its number and a semicolon, so the joined text shows loss and order
  // without doubt: "12;" cannot be mistaken for "1;2;".
  auto packet = [](int i) {
    auto p = std::make_shared<Packet>(8);
    std::string text = std::to_string(i) + ";";
    p->Append(text.data(), text.size());
    return p;
  };
  std::string expected;
  std::atomic<bool> done{false};
  std::thread sender;
  {
    std::lock_guard hold(client->GetMutex());
    // 1000 is kPlaintextRingSize, so this loop fills the ring exactly and none of these sends has
    // to wait.
    for (int i = 0; i < 1000; ++i) {
      ASSERT_TRUE(client->Send(packet(i)).IsOk());
      expected += std::to_string(i) + ";";
    }
    EXPECT_EQ(client->GetPendingOutputCount(), 1000u);
    // The packet that does not fit is sent from another thread. Waiting on this one would keep the
    // lock held, and the service thread could never make room.
    sender = std::thread([&] {
      ErrInfo err = client->Send(packet(1000));
      EXPECT_TRUE(err.IsOk());
      done = true;
    });
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(done.load());  // waits while the ring is full
  }
  // Joined only after the lock is released; inside the block the sender would wait for room that
  // cannot appear, and the join would not return.
  sender.join();
  expected += "1000;";
  // The expected text is 10 * 2 + 90 * 3 + 900 * 4 + 5 = 3895 bytes, the last five being the
  // packet that had to wait.
  ASSERT_TRUE(WaitUntil([&] { return serverOwner->DataSize() == expected.size(); }));
  EXPECT_EQ(serverOwner->Data(), expected);

  // Closed while waiting: the send reports the failure.
  ErrInfo waited = ERR_INFO_HERE("test");
  {
    std::lock_guard hold(client->GetMutex());
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(client->Send(packet(i)).IsOk());
    // The result is written by the sender thread and read only after join(), so it needs no lock.
    sender = std::thread([&] { waited = client->Send(packet(1000)); });
    std::this_thread::sleep_for(50ms);
    // Closing under the same lock means that no packet can leave the ring first, so the waiting
    // send cannot succeed by finding room.
    client->Close();
  }
  sender.join();
  EXPECT_EQ(waited.GetText(), L"TCP send failure : Socket is not open");
}

TEST_F(TlsSocketTest, EncryptionFailureClosesInsteadOfLeavingAGap) {
  Install(/*withKey=*/true, /*pin=*/true);
  auto owner = std::make_shared<RecordingOwner>();
  auto client = Connect(Listen(), owner);
  ASSERT_TRUE(WaitUntil([&] { return owner->Connects() == 1 && acceptor_->AcceptCount() == 1; }));
  auto serverOwner = acceptor_->Owner(0);
  {
    // Holding the lock lets the reset and both sends finish before the service thread tries to
    // encrypt anything.
    std::lock_guard hold(client->GetMutex());
    client->Reset();  // the TLS engine is gone; the plaintext can no longer be encrypted
    // Send still succeeds because it only queues the packet; the failure appears later, when the
    // service thread encrypts it.
    ASSERT_TRUE(client->Send(std::make_shared<Packet>(16)).IsOk());
    // A second packet with real content shows that nothing queued behind the failed one is
    // delivered on its own.
    auto second = std::make_shared<Packet>(4);
    second->Append("late", 4);
    ASSERT_TRUE(client->Send(second).IsOk());
  }
  ASSERT_TRUE(WaitUntil([&] { return !client->IsOpen(); })) << Narrow(log_->Dump());
  // The owner hears of it once the socket's lock is released, which is after the close.
  ASSERT_TRUE(WaitUntil([&] { return !owner->Errors().empty(); }));
  // Two packets were queued, but the owner gets one error, for the connection as a whole.
  ASSERT_EQ(owner->Errors().size(), 1u);
  EXPECT_EQ(owner->Errors().back(), L"SSL failed to encrypt and write");
  ASSERT_TRUE(WaitUntil([&] { return !serverOwner->Closes().empty(); }));
  // Checked after the peer has seen the close, when no more data can be on its way.
  EXPECT_EQ(serverOwner->DataSize(), 0u);
}

// Asks the kernel about the real descriptor instead of trusting the parameters passed in. The
// socket must be open and derive from BaseSock, as the cast result is used unchecked. A failed
// getsockopt() also yields false.
bool NoDelayOf(const std::shared_ptr<ITcpSock>& socket) {
  int on = 0;
  socklen_t len = sizeof(on);
  const int fd = dynamic_cast<BaseSock*>(socket.get())->GetSocket();
  return ::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &len) == 0 && on != 0;
}

TEST_F(TlsSocketTest, NoDelayIsSetOnOutgoingAndAcceptedSocketsWhenAskedFor) {
  Install(/*withKey=*/true, /*pin=*/true);
  for (bool secure : {false, true}) {
    for (bool noDelay : {false, true}) {
      SCOPED_TRACE(std::string(secure ? "TLS" : "TCP") + (noDelay ? " with" : " without") + " TCP_NODELAY");
      // A new acceptor per round, so that AcceptCount() starts at zero and Socket(0) is the socket
      // of this combination.
      acceptor_ = std::make_shared<AcceptingOwner>();
      listener_ = CreateTcpListenSockOn(*serverMgr_);
      TcpListenSockParams lp;
      lp.LocalAddr = tls_testing::Loopback(0);
      lp.Secure = secure;
      lp.NoDelay = noDelay;
      lp.ListenManager = acceptor_;
      ASSERT_TRUE(listener_->Open(lp).IsOk());

      auto owner = std::make_shared<RecordingOwner>();
      // This client is not in clients_, so the round closes it itself.
      std::shared_ptr<ITcpSock> client =
          secure ? CreateTcpSecureSockOn(*clientMgr_) : clientMgr_->CreateTcpSock();
      TcpSockParams cp;
      cp.RemoteAddr = tls_testing::Loopback(tls_testing::BoundPort(listener_));
      cp.Manager = owner;
      cp.NoDelay = noDelay;
      ASSERT_TRUE(client->Open(cp).IsOk());
      ASSERT_TRUE(WaitUntil([&] { return owner->Connects() == 1 && acceptor_->AcceptCount() == 1; }))
          << Narrow(log_->Dump());
      // Read before the sockets close, while their descriptors are still valid.
      EXPECT_EQ(NoDelayOf(client), noDelay);
      // The accepted socket was given no parameters by the test; its setting can come only from
      // those of the listener.
      EXPECT_EQ(NoDelayOf(acceptor_->Socket(0)), noDelay);
      client->Close();
      listener_->Close();
    }
  }
}

// A refused handshake tells the peer why before the socket closes, whichever side refuses.
TEST_F(TlsSocketTest, RefusedHandshakeSendsItsAlertBeforeClosing) {
  // Our listener refuses a client that offers nothing newer than TLS 1.1.
  {
    Install(/*withKey=*/true, /*pin=*/true);
    RawTlsPeer old({.maxVersion = TLS1_1_VERSION});
    ASSERT_TRUE(old.Connect(Listen()));
    // The handshake runs to its failure on this thread, and the alert that ended it is then looked
    // up among those received.
    EXPECT_FALSE(old.Handshake());
    EXPECT_TRUE(old.ReceivedAlert("protocol version")) << ::testing::PrintToString(old.AlertsReceived());
    EXPECT_EQ(acceptor_->AcceptCount(), 0u);
    listener_->Close();
  }
  // Our client refuses a server whose certificate it cannot verify.
  {
    // A second self-signed certificate, different from the one Install pinned. The client does
    // have a trusted certificate here, just not this one.
    tls_testing::CertPair untrusted = tls_testing::MakeSelfSigned();
    RawTlsPeer server({.server = true, .certPem = untrusted.certPem, .keyPem = untrusted.keyPem});
    const int port = server.Listen();
    ASSERT_NE(port, 0);
    auto owner = std::make_shared<RecordingOwner>();
    // Connect does not wait for the handshake, so this same thread can go on to play the server
    // below.
    Connect(port, owner);
    ASSERT_TRUE(server.Accept());
    EXPECT_FALSE(server.Handshake());
    // Which alert is sent depends on how OpenSSL classes the verification error, so either one is
    // accepted.
    EXPECT_TRUE(server.ReceivedAlert("unknown CA") || server.ReceivedAlert("bad certificate"))
        << ::testing::PrintToString(server.AlertsReceived());
    EXPECT_EQ(owner->Connects(), 0);
  }
}

TEST_F(TlsSocketTest, DamagedRecordAfterTheHandshakeClosesTheLinkAtOnceWithItsAlert) {
  Install(/*withKey=*/true, /*pin=*/true);
  RawTlsPeer peer({});
  ASSERT_TRUE(peer.Connect(Listen()));
  ASSERT_TRUE(peer.Handshake());
  ASSERT_TRUE(WaitUntil([&] { return acceptor_->AcceptCount() == 1; })) << Narrow(log_->Dump());
  ASSERT_TRUE(peer.Write("first"));
  // Waiting for the intact record first proves that the link works and keeps it apart from the
  // damaged one.
  ASSERT_TRUE(WaitUntil([&] { return acceptor_->Owner(0)->Data() == "first"; }));

  ASSERT_TRUE(peer.Write("second", /*corrupt=*/true));
  // Reading on until the close collects the alert, which arrives before the connection ends.
  peer.ReadUntilClosed();
  EXPECT_TRUE(peer.ReceivedAlert("bad record mac")) << ::testing::PrintToString(peer.AlertsReceived());
  ASSERT_TRUE(WaitUntil([&] { return !acceptor_->Owner(0)->Closes().empty(); }));
  // The owner hears of the close before the socket has finished closing.
  EXPECT_TRUE(WaitUntil([&] { return !acceptor_->Socket(0)->IsOpen(); }));
  // Nothing of the damaged record reached the owner; its data still ends with the intact one.
  EXPECT_EQ(acceptor_->Owner(0)->Data(), "first");
  EXPECT_EQ(log_->Count(L"received TLS record refused"), 1) << Narrow(log_->Dump());
  // One line, not one per failed read.
  EXPECT_EQ(log_->Count(L"ProcessReceivedBytes failed with SSL"), 0);
}

}  // namespace
}  // namespace Network
