/*
 * Drives the JSON-over-TCP exchange end to end through real sockets on the loopback address, once
 * between two or three exchanges and once against a peer that writes raw bytes. The exchange calls
 * its connect, message and disconnect handlers on other threads; an Endpoint records what they saw
 * under its mutex, and the test thread polls those records with WaitUntil. The paired tests run
 * both plain and over TLS, which needs process-wide TLS contexts to be set before connecting and
 * cleared afterwards. An exchange is created, given the net manager by Init, and then starts a
 * server or connects; teardown drops the exchanges before the manager they were given.
 */
#include "json_transport/json_message_xchange.h"

#include <gtest/gtest.h>

#include "base/process_log.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base_testing/fake_clock.h"
#include "base/string_utils.h"
#include "base_testing/temp_folder.h"
#include "core/base_brain.h"
#include "core/memory_key_storage_filer.h"
#include "json/value.h"
#include "net/net_manager_multi.h"
#include "net/openssl_contexts.h"
#include "net/packet.h"
#include "net/packet_pipe.h"
#include "net/tcp_secure_sock.h"
#include "testing/text_test_msg.h"
#include "net_testing/net_test_log.h"
#include "net_testing/raw_tls_peer.h"
#include "net_testing/tcp_test_peer.h"
#include "net_testing/tls_test_support.h"
#include "base_testing/wait_until.h"
#include "net_testing/free_port.h"
#include "base/mutex.h"

namespace Network {
namespace {

using namespace std::chrono_literals;
using testing_support::FakeProcessLog;
using testing_support::TempFolder;
using testing_support::WaitUntil;

// A catalogue message with one text; the test server answers "fail" with an error and "quiet"
// with nothing.
class EchoMsg : public json_testing::TextTestMsg {
 public:
  explicit EchoMsg(std::wstring t = L"") : TextTestMsg(L"echo", std::move(t)) {}
  // Adds a secret to what the base class writes, so the trace checks have a value that must be
  // masked. The base call's result is passed on unchanged.
  ErrInfo Serialize(JSON::Value& target) const override {
    ErrInfo result = TextTestMsg::Serialize(target);
    target[L"password"] = L"hunter2";
    return result;
  }
};
using EchoFactory = json_testing::TextTestFactory<EchoMsg>;

// One exchange with everything its callbacks saw.
struct Endpoint {
  std::unique_ptr<JsonMessageXchange> xchange;
  // Guards the recorded vectors, which the handlers fill while the test thread reads them. It does
  // not cover the two callbacks below, which are read without it.
  mutable os::Mutex mutex;
  std::vector<std::shared_ptr<IJsonTcpConnect>> connects;
  std::vector<uint64_t> contexts;
  std::vector<std::shared_ptr<JsonMsg>> messages;
  // An absent value means the handler was given no error text, which stays distinct from an empty
  // text.
  std::vector<std::optional<std::wstring>> disconnects;
  // Optional hooks with which a test adds behaviour to a handler. Each runs after the event has
  // been recorded, so a test that waits on a count may see the count rise before its hook has
  // finished.
  std::function<void(const std::shared_ptr<IJsonTcpConnect>&, const std::shared_ptr<JsonMsg>&)> onMessage;
  std::function<void()> onDisconnect;

  // Builds parameters whose handlers capture this object by pointer, so an Endpoint must stay at
  // its address for as long as an exchange can still call them.
  JsonXchangeParams Params(IJsonMsgFactory* factory) {
    JsonXchangeParams p;
    p.factory = factory;
    p.ConnectHandler = [this](const std::shared_ptr<IJsonTcpConnect>& c, uint64_t context) {
      os::MutexLock lock(mutex);
      connects.push_back(c);
      contexts.push_back(context);
    };
    p.MessageHandler = [this](const std::shared_ptr<IJsonTcpConnect>& c, const std::shared_ptr<JsonMsg>& m) {
      {
        // The lock ends before the hook runs. A hook may block for long or make further calls, and
        // meanwhile the test thread must still be able to read the counts.
        os::MutexLock lock(mutex);
        messages.push_back(m);
      }
      if (onMessage) onMessage(c, m);
    };
    p.DisconnectHandler = [this](const std::shared_ptr<IJsonTcpConnect>&, const std::wstring* text) {
      {
        os::MutexLock lock(mutex);
        // Copies the text, since the pointer belongs to the caller; null becomes an empty
        // optional.
        disconnects.push_back(text ? std::optional<std::wstring>(*text) : std::nullopt);
      }
      if (onDisconnect) onDisconnect();
    };
    return p;
  }
  size_t ConnectCount() const {
    os::MutexLock lock(mutex);
    return connects.size();
  }
  size_t DisconnectCount() const {
    os::MutexLock lock(mutex);
    return disconnects.size();
  }
  // Returns the first message with this id, or null while it has not arrived, so it can be polled.
  // The shared pointer keeps the message alive after the lock is released.
  std::shared_ptr<JsonMsg> FindMessage(uint32_t id) const {
    os::MutexLock lock(mutex);
    for (auto& m : messages)
      if (m->msg_id == id) return m;
    return nullptr;
  }
  // Finds an answer that reached the message handler by the id it acknowledges. An answer that a
  // waiting Send picked up does not appear here.
  std::shared_ptr<JsonMsg> FindAck(uint32_t id) const {
    os::MutexLock lock(mutex);
    for (auto& m : messages)
      if (m->ack_msg_id == id) return m;
    return nullptr;
  }
};

// Ends a JSON text with the zero byte that marks its end on the wire: "{}" becomes three bytes.
// The zero is added as a string of length one because appending the literal "\0" would add
// nothing.
std::string Frame(const std::string& text) { return text + std::string(1, '\0'); }

// The parameter selects the transport: false for plain TCP, true for TLS.
class JsonXchangeTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    log_ = net_testing::MakeLog(true, 4);
    NetManagerOptions options;
    options.log = log_;
    net_ = std::make_unique<NetManagerMulti>(L"JsonTest", true, 2, false, options);
    if (GetParam()) {
      cert_ = tls_testing::MakeSelfSigned();
      // The same self-signed certificate fills both certificate arguments: it is its own issuer,
      // so it can vouch for itself when the peer checks it.
      tls_testing::InstallCerts(folder_.path(), cert_.certPem, cert_.keyPem, cert_.certPem);
      auto contexts = std::make_shared<OpenSSLContexts>(folder_.wpath());
      contexts->InitializeOnce(log_);
      // This setting belongs to the whole process, so TearDown clears it again; otherwise the next
      // test would inherit these contexts.
      OpenSSLContexts::SetProcess(contexts);
    }
  }
  void TearDown() override {
    // The exchanges were initialised with a reference to the net manager, so they must be gone
    // before it is destroyed.
    server_.xchange.reset();
    client_.xchange.reset();
    net_.reset();
    if (GetParam()) OpenSSLContexts::SetProcess(nullptr);
  }

  bool Secure() const { return GetParam(); }

  JsonXchangeParams ServerParams() {
    JsonXchangeParams p = server_.Params(&factory_);
    // Zero leaves the server side without an idle time-out or keep-alive of its own, so that
    // timing here depends on the client's parameters.
    p.idleTimeout = 0ms;
    p.idlePeriod = 0ms;
    return p;
  }

  // Starts the server exchange on a free port and connects the client exchange to it.
  void StartPair(JsonXchangeParams clientParams, JsonXchangeParams serverParams) {
    // The context values 7 and 0 come back in each side's connect handler, where a test can
    // compare them. The function returns void because the ASSERT macros leave it with a plain
    // return.
    server_.xchange.reset(JsonMessageXchange::Create(L"server", 7, log_));
    client_.xchange.reset(JsonMessageXchange::Create(L"client", 0, log_));
    // Init has to come before starting or connecting; both calls are refused without it.
    ASSERT_TRUE(server_.xchange->Init(*net_, serverParams).IsOk());
    ASSERT_TRUE(client_.xchange->Init(*net_, clientParams).IsOk());
    // The helper picks a port and passes it to the lambda, which tries to start the server there;
    // a result of 0 is treated as failure.
    port_ = net_testing::StartOnFreeLoopbackPort([&](int port) {
      return server_.xchange->StartJsonServer(L"127.0.0.1", static_cast<uint16_t>(port), Secure());
    });
    ASSERT_NE(port_, 0);
    ASSERT_TRUE(client_.xchange->ConnectToJsonServer(link_, L"127.0.0.1", port_, L"srv", Secure()).IsOk());
    // The connect handlers run asynchronously. Waiting for both sides makes the first entry of
    // each connects vector available to the test.
    ASSERT_TRUE(WaitUntil([&] { return client_.ConnectCount() == 1 && server_.ConnectCount() == 1; }))
        << log_->Dump();
  }

  // The server's end of the first accepted connection. Call it only after a connect has been
  // recorded, because at(0) throws on an empty vector.
  std::shared_ptr<IJsonTcpConnect> ServerLink() {
    os::MutexLock lock(server_.mutex);
    return server_.connects.at(0);
  }

  TempFolder folder_;
  tls_testing::CertPair cert_;
  std::shared_ptr<FakeProcessLog> log_;
  std::unique_ptr<NetManagerMulti> net_;
  EchoFactory factory_;
  Endpoint server_;
  Endpoint client_;
  // The client's end of the connection, filled in by ConnectToJsonServer.
  std::shared_ptr<IJsonTcpConnect> link_;
  int port_ = 0;
};

TEST_P(JsonXchangeTest, PostsSendsRepliesAndBinaryFramesBetweenTwoExchanges) {
  server_.onMessage = [](const std::shared_ptr<IJsonTcpConnect>& c, const std::shared_ptr<JsonMsg>& m) {
    auto* echo = dynamic_cast<EchoMsg*>(m.get());
    // Messages of another type give a null cast and get no answer, so an acknowledgement does not
    // set off another one.
    if (!echo || echo->text == L"quiet") return;
    if (echo->text == L"fail") {
      auto error = std::make_shared<JsonMsgError>();
      error->ack_msg_id = m->msg_id;
      error->txt = L"refused";
      ErrInfo r = c->Post(error);
      // Marks the result as looked at. An error that is dropped unmarked reports itself to the
      // process log.
      r.SetChecked();
    } else {
      ErrInfo r = c->Post(std::make_shared<JsonMsgOk>(m->msg_id));
      r.SetChecked();
    }
  };
  JsonXchangeParams clientParams = client_.Params(&factory_);
  // Bounds how long Send waits. It is kept short because one request below is meant to run into
  // it.
  clientParams.replyTimeout = 500ms;
  StartPair(clientParams, ServerParams());
  // These are the context numbers StartPair gave to Create for the client and the server.
  EXPECT_EQ(client_.contexts.at(0), 0u);
  EXPECT_EQ(server_.contexts.at(0), 7u);
  EXPECT_EQ(link_->GetPeerId(), L"srv");

  // Posts in both directions keep their msg_id.
  auto toServer = std::make_shared<EchoMsg>(L"quiet");
  ASSERT_TRUE(link_->Post(toServer).IsOk());
  ASSERT_TRUE(WaitUntil([&] { return server_.FindMessage(toServer->msg_id) != nullptr; }));
  EXPECT_EQ(dynamic_cast<EchoMsg&>(*server_.FindMessage(toServer->msg_id)).text, L"quiet");
  auto toClient = std::make_shared<EchoMsg>(L"down");
  ASSERT_TRUE(ServerLink()->Post(toClient).IsOk());
  ASSERT_TRUE(WaitUntil([&] { return client_.FindMessage(toClient->msg_id) != nullptr; }));

  // Requests get the peer's "ok" or its "error" text.
  std::shared_ptr<JsonMsg> reply;
  auto request = std::make_shared<EchoMsg>(L"hello");
  // Send blocks until an answer with the request's id arrives or the reply time-out passes,
  // whereas Post returns without waiting for an answer.
  ErrInfo sent = link_->Send(request, reply);
  ASSERT_TRUE(sent.IsOk()) << sent.ToString();
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(reply->name, L"ok");
  EXPECT_EQ(reply->ack_msg_id, request->msg_id);
  EXPECT_EQ(client_.FindAck(request->msg_id), nullptr);  // a reply is not a message
  // An "error" answer turns into Send's own error result, carrying the peer's text, while the
  // reply is still handed over for inspection.
  sent = link_->Send(std::make_shared<EchoMsg>(L"fail"), reply);
  EXPECT_EQ(sent.GetText(), L"refused");
  sent.SetChecked();
  EXPECT_EQ(reply->name, L"error");

  // No reply in time: "Reply timeout"; the late reply reaches the message handler.
  auto late = std::make_shared<EchoMsg>(L"quiet");
  // The server stays silent on "quiet", so this call returns after about 500 ms.
  sent = link_->Send(late, reply);
  EXPECT_EQ(sent.GetText(), L"Reply timeout");
  sent.SetChecked();
  // No Send is waiting for this id any longer, so the answer is treated as an ordinary message and
  // FindAck can see it.
  ASSERT_TRUE(ServerLink()->Post(std::make_shared<JsonMsgOk>(late->msg_id)).IsOk());
  ASSERT_TRUE(WaitUntil([&] { return client_.FindAck(late->msg_id) != nullptr; }));

  // Binary packets pushed into the client's send pipe leave the server's receive pipe.
  struct Collector : IPacketPipeReceiver {
    // Resetting the pointer takes the packet out of the pipe's hands; just its size is kept.
    void OnPipePacket(std::unique_ptr<Packet>& packet) override {
      os::MutexLock lock(mutex);
      sizes.push_back(packet->Size());
      packet.reset();
    }
    size_t Count() {
      os::MutexLock lock(mutex);
      return sizes.size();
    }
    os::Mutex mutex;
    std::vector<size_t> sizes;
  } collector;
  // The pipe managers and the collector are locals, so the links and pipes must let go of them
  // before the test ends, as is done further down.
  PacketPipeManager clientPipes, serverPipes;
  link_->SetPacketPipes(&clientPipes, L"audio-out", L"");
  ServerLink()->SetRecvPipe(&serverPipes, L"audio-in");
  auto sink = serverPipes.GetPipe(L"audio-in", &collector);
  sink->AddReceiver(&collector, &collector);
  auto source = clientPipes.GetPipe(L"audio-out", &collector);
  auto small = std::make_unique<Packet>(3);
  // The content includes a zero byte and 0xFF, so it would break if binary data were cut at a
  // terminator as JSON text is. The length is passed explicitly because of the embedded zero.
  small->Append("\x00\xFF\x01", 3);
  source->PushPacket(std::move(small));
  // 65535, the largest 16-bit value, is the biggest size that must still pass; the packet of 65536
  // below is one byte over.
  auto biggest = std::make_unique<Packet>(65535);
  biggest->Resize(65535);
  source->PushPacket(std::move(biggest));
  ASSERT_TRUE(WaitUntil([&] { return collector.Count() == 2; }));
  // Comparing the whole vector also checks that the packets arrive in the order they were pushed.
  EXPECT_EQ(collector.sizes, (std::vector<size_t>{3, 65535}));
  auto tooBig = std::make_unique<Packet>(65536);
  tooBig->Resize(65536);
  // Post takes the packet by reference, and a refusal must leave it with the caller, which the
  // null check afterwards confirms.
  ErrInfo refused = link_->Post(tooBig);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(refused.GetText().rfind(L"Binary packet is too big", 0), 0u);
  refused.SetChecked();
  EXPECT_NE(tooBig, nullptr);
  // The pipes were obtained with the collector's address as the user, and the same address gives
  // them back before the collector goes out of scope.
  source->Release(&collector);
  sink->Release(&collector);
  link_->ReleasePipes();
  ServerLink()->ReleasePipes();

  // Traces carry the connection prefix and never the password.
  EXPECT_TRUE(log_->Contains(L"JsonTcpManager: client: (addr=127.0.0.1:" + std::to_wstring(port_) +
                             L"): ==> post: "));
  // The server's trace shows the client's port, which the system picked, so the match stops at the
  // colon.
  EXPECT_TRUE(log_->Contains(L"JsonTcpManager: server: (addr=127.0.0.1:"));
  EXPECT_TRUE(log_->Contains(L"<== recv: {\"msg\":\"echo\""));
  // EchoMsg adds the password on serializing; the trace must show the mask, and the real value
  // must be absent from the whole log.
  EXPECT_TRUE(log_->Contains(L"\"password\":\"***\""));
  EXPECT_FALSE(log_->Contains(L"hunter2"));

  // Closing one side runs the other side's disconnect handler without an error text.
  link_->Disconnect();
  ASSERT_TRUE(WaitUntil([&] { return server_.DisconnectCount() == 1; }));
  EXPECT_FALSE(server_.disconnects.at(0).has_value());
}

// A handler on the network thread: a post on its own link, a post on another link, and the link's
// own disconnect; and, in the second test, a synchronous call on the brain thread that itself posts
// on the link. None may deadlock; every post arrives.
class JsonXchangeHandlerTest : public JsonXchangeTest {
 protected:
  // Connects a second client once the first pair is established. That order makes index 0 in the
  // server's connects the first client and index 1 the second.
  void StartTwoClients() {
    StartPair(client_.Params(&factory_), ServerParams());
    second_.xchange.reset(JsonMessageXchange::Create(L"second", 0, log_));
    ASSERT_TRUE(second_.xchange->Init(*net_, second_.Params(&factory_)).IsOk());
    ASSERT_TRUE(second_.xchange->ConnectToJsonServer(secondLink_, L"127.0.0.1", port_, L"srv", Secure()).IsOk());
    ASSERT_TRUE(WaitUntil([&] { return second_.ConnectCount() == 1 && server_.ConnectCount() == 2; }));
    os::MutexLock lock(server_.mutex);
    secondOnServer_ = server_.connects.at(1);
  }
  void TearDown() override {
    // The hook captures locals of the finished test by reference, so it is cleared first; the
    // second exchange then goes before the base class destroys the net manager.
    server_.onMessage = nullptr;
    second_.xchange.reset();
    JsonXchangeTest::TearDown();
  }
  // Looks for a text among the received messages. The unchecked cast requires that the endpoint
  // has received nothing but EchoMsg, which holds while these tests post only that type.
  static bool Has(Endpoint& e, const wchar_t* text) {
    os::MutexLock lock(e.mutex);
    for (auto& m : e.messages)
      if (static_cast<EchoMsg&>(*m).text == text) return true;
    return false;
  }
  static std::shared_ptr<EchoMsg> Echo(const wchar_t* text) { return std::make_shared<EchoMsg>(text); }

  Endpoint second_;
  std::shared_ptr<IJsonTcpConnect> secondLink_;
  std::shared_ptr<IJsonTcpConnect> secondOnServer_;
  // Raised as the last step of a hook, so a hook that hangs is never counted.
  std::atomic<int> handled_{0};
};

TEST_P(JsonXchangeHandlerTest, AHandlerMayUseItsOwnAndOtherLinksFromInside) {
  StartTwoClients();
  // Kept in a separate variable so that the state of the server's end can still be read after it
  // has disconnected.
  std::shared_ptr<IJsonTcpConnect> firstOnServer = ServerLink();
  server_.onMessage = [&](const std::shared_ptr<IJsonTcpConnect>& c, const std::shared_ptr<JsonMsg>& m) {
    const std::wstring text = static_cast<EchoMsg&>(*m).text;
    if (text == L"own") {
      // The link used here is the one whose message is being handled at this moment, so Post must
      // not wait for that handler to finish.
      EXPECT_TRUE(c->Post(Echo(L"own-back")).IsOk());
    } else if (text == L"other") {
      EXPECT_TRUE(secondOnServer_->Post(Echo(L"to-other")).IsOk());
    } else if (text == L"disconnect") {
      EXPECT_TRUE(c->Post(Echo(L"last")).IsOk());
      // Closes the link from inside its own message handler; the call has to return for the
      // counter below to rise.
      c->Disconnect();
    }
    handled_.fetch_add(1);
  };
  for (const wchar_t* text : {L"own", L"other"}) ASSERT_TRUE(link_->Post(Echo(text)).IsOk());
  ASSERT_TRUE(WaitUntil([&] { return handled_.load() == 2; })) << handled_.load() << " of 2";
  ASSERT_TRUE(WaitUntil([&] { return Has(client_, L"own-back") && Has(second_, L"to-other"); }));

  // Sent after the other two have been handled, because handling it closes the link they used.
  ASSERT_TRUE(link_->Post(Echo(L"disconnect")).IsOk());
  ASSERT_TRUE(WaitUntil([&] { return client_.DisconnectCount() == 1; })) << log_->Dump();
  EXPECT_EQ(handled_.load(), 3);
  EXPECT_EQ(firstOnServer->GetState(), ITcpSock::Disconnected);
  // The other link is untouched and the server still serves it.
  ASSERT_TRUE(secondLink_->Post(Echo(L"own")).IsOk());
  ASSERT_TRUE(WaitUntil([&] { return Has(second_, L"own-back"); }));
}

TEST_P(JsonXchangeHandlerTest, AHandlerMayCallTheBrainSynchronously) {
  Core::BrainParams brainParams;
  brainParams.BaseFolder = folder_.wpath() + L"/brain";
  // Keeps the brain's storage in memory instead of in files.
  brainParams.Filer = Storage::MemoryKeyStorageFiler::Create();
  brainParams.SuppressTimeEvents = true;
  Core::BaseBrain brain(brainParams);
  ASSERT_TRUE(brain.Init().IsOk());
  ASSERT_TRUE(brain.Start().IsOk());
  StartTwoClients();
  server_.onMessage = [&](const std::shared_ptr<IJsonTcpConnect>& c, const std::shared_ptr<JsonMsg>&) {
    // The network thread waits here until the brain thread has run the inner function. The posts
    // are made on the brain thread, so they would deadlock if they needed a lock the waiting
    // thread holds.
    EXPECT_TRUE(brain.DoVoidFuncSync([&] {
      EXPECT_TRUE(c->Post(Echo(L"from-brain")).IsOk());
      EXPECT_TRUE(secondOnServer_->Post(Echo(L"to-other")).IsOk());
    }));
    handled_.fetch_add(1);
  };
  ASSERT_TRUE(link_->Post(Echo(L"brain")).IsOk());
  ASSERT_TRUE(WaitUntil([&] { return handled_.load() == 1; }));
  ASSERT_TRUE(WaitUntil([&] { return Has(client_, L"from-brain") && Has(second_, L"to-other"); }));
  // The hook refers to the local brain, so it is removed before the brain is stopped and
  // destroyed.
  server_.onMessage = nullptr;
  brain.Stop();
  brain.Deinit();
}

// The owner destroys its handlers' objects once Stop returns: a handler still running then, here
// the one that hears a peer's close, would run in freed memory. A handler may stop its own exchange.
TEST_P(JsonXchangeHandlerTest, StopWaitsForAHandlerInProgressAndAHandlerMayStopItsOwn) {
  StartTwoClients();
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // Signals that the handler is running and then parks it until the test releases it. A promise
  // can be set only once, so this relies on the server hearing a single disconnect.
  server_.onDisconnect = [&] {
    entered.set_value();
    released.wait();
    handled_.fetch_add(1);
  };
  secondLink_->Disconnect();
  entered.get_future().wait();
  // Stop is expected to block, so it runs on its own thread and leaves this one free to release
  // the handler.
  auto stopped = std::async(std::launch::async, [&] { server_.xchange->Stop(); });
  // A time-out is the wanted result: after 200 ms Stop must still be waiting for the parked
  // handler.
  EXPECT_EQ(stopped.wait_for(200ms), std::future_status::timeout);
  release.set_value();
  stopped.wait();
  // The handler counts after it is released, so a value of 1 at this point shows that Stop did not
  // return ahead of it.
  EXPECT_EQ(handled_.load(), 1);
  ASSERT_TRUE(WaitUntil([&] { return client_.DisconnectCount() == 1; }));
  EXPECT_EQ(server_.DisconnectCount(), 1u);  // the first link closed by its own side's stop, unheard
  server_.onDisconnect = nullptr;

  // A stopped exchange can be initialised and started again, here on the same port.
  ASSERT_TRUE(server_.xchange->Init(*net_, ServerParams()).IsOk());
  ASSERT_TRUE(server_.xchange->StartJsonServer(L"127.0.0.1", static_cast<uint16_t>(port_), Secure()).IsOk());
  ASSERT_TRUE(client_.xchange->ConnectToJsonServer(link_, L"127.0.0.1", port_, L"srv", Secure()).IsOk());
  // The recorded vectors are not cleared by the restart. The server goes from two connects to
  // three and the client from one to two; the second client stays away.
  ASSERT_TRUE(WaitUntil([&] { return server_.ConnectCount() == 3 && client_.ConnectCount() == 2; }));
  server_.onMessage = [&](const std::shared_ptr<IJsonTcpConnect>&, const std::shared_ptr<JsonMsg>&) {
    // Stop is called by the very handler it would normally wait for, so it must recognise that
    // case or it would wait for itself.
    server_.xchange->Stop();
    handled_.fetch_add(1);
  };
  ASSERT_TRUE(link_->Post(Echo(L"stop")).IsOk());
  // The counter goes from 1 to 2 once Stop has returned inside the handler, and the client hears
  // its second disconnect.
  ASSERT_TRUE(WaitUntil([&] { return handled_.load() == 2 && client_.DisconnectCount() == 2; }));
}

// A derived fixture is a suite of its own for the test framework, so it needs its own
// instantiation with both transports.
INSTANTIATE_TEST_SUITE_P(PlainAndTls, JsonXchangeHandlerTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Tls" : "Plain"; });

INSTANTIATE_TEST_SUITE_P(PlainAndTls, JsonXchangeTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Tls" : "Plain"; });

// Byte-level cases against a raw socket peer.
class JsonXchangeRawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_ = net_testing::MakeLog(true, 4);
    NetManagerOptions options;
    options.log = log_;
    // The hook is called with the mutex held, so installing or removing it waits for a running
    // call to end. For the same reason the hook itself must not install or remove one.
    options.beforeOwnerHears = [this] {
      os::MutexLock lock(betweenMutex_);
      if (between_) between_();
    };
    net_ = std::make_unique<NetManagerMulti>(L"JsonRaw", true, 2, false, options);
  }
  void TearDown() override {
    client_.xchange.reset();
    net_.reset();
  }
  // While it lives, `between` runs on the service thread after each socket's event pass, before the
  // socket's owner hears what the pass queued.
  struct BeforeOwnerHears {
    BeforeOwnerHears(JsonXchangeRawTest& test, std::function<void()> between) : test_(test) {
      os::MutexLock lock(test_.betweenMutex_);
      test_.between_ = std::move(between);
    }
    // Once this returns, the callback is neither running nor able to run again, so what it
    // captured may be destroyed.
    ~BeforeOwnerHears() {
      os::MutexLock lock(test_.betweenMutex_);
      test_.between_ = nullptr;
    }
    JsonXchangeRawTest& test_;
  };
  void Connect(JsonXchangeParams params) {
    client_.xchange.reset(JsonMessageXchange::Create(L"client", 0, log_));
    ASSERT_TRUE(client_.xchange->Init(*net_, params).IsOk());
    // The listener has existed since the fixture was built, so the system can complete the
    // connection before Accept is called.
    ASSERT_TRUE(
        client_.xchange->ConnectToJsonServer(link_, L"127.0.0.1", listener_.Port(), L"raw", false).IsOk());
    peer_ = listener_.Accept();
    ASSERT_TRUE(peer_);
    ASSERT_TRUE(WaitUntil([&] { return client_.ConnectCount() == 1; }));
  }

  std::shared_ptr<FakeProcessLog> log_;
  std::unique_ptr<NetManagerMulti> net_;
  EchoFactory factory_;
  Endpoint client_;
  net_testing::RawTcpListener listener_;
  std::unique_ptr<net_testing::RawTcpConn> peer_;
  std::shared_ptr<IJsonTcpConnect> link_;
  os::Mutex betweenMutex_;
  std::function<void()> between_ GUARDED_BY(betweenMutex_);
};

// The disconnect handler hears why a link ended: a refused connect, a reset and a refused TLS
// handshake give their reason, which is then the handler's to report (the error writes no line of
// its own); a plain close by the peer is no error, and the link says who closed it. So it is when
// the manager's pass closes the link after its socket closed itself and before the socket's notice
// arrives (which that close drops); the drop is reported once.
TEST_F(JsonXchangeRawTest, ADisconnectSaysWhy) {
  cmn::SetProcessLog(log_);  // where an error dropped unreported writes itself
  TempFolder certs;  // no ca.pem: a self-signed server is refused
  auto contexts = std::make_shared<OpenSSLContexts>(certs.wpath());
  contexts->InitializeOnce(log_);
  OpenSSLContexts::SetProcess(contexts);
  const tls_testing::CertPair cert = tls_testing::MakeSelfSigned();

  struct Case {
    const char* name;
    const wchar_t* reason;  // part of the reason; null: no error
  };
  const Case cases[] = {
      {"refused", L"(Connection refused)"},
      {"reset", L"(Connection reset by peer)"},
      {"closed", nullptr},
      {"tls refused", L"certificate refused: self-signed certificate"},
  };
  // Each of the four cases runs in both orders, and the outcome must be the same whether the
  // socket's notice or the manager's pass comes first.
  for (const bool managerFirst : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (managerFirst ? ", the manager's pass first" : ""));
      // A std::string makes the comparisons below compare characters; with a plain char pointer
      // they would compare addresses.
      const std::string name = c.name;
      // A fresh recorder for each run lets the counts start from zero.
      Endpoint client;
      JsonXchangeParams params = client.Params(&factory_);
      params.servicePeriod = 1h;  // the passes are the test's
      params.idleTimeout = 1h;    // a pass looks at links with a time-out only
      client.xchange.reset(JsonMessageXchange::Create(L"client", 0, log_));
      ASSERT_TRUE(client.xchange->Init(*net_, params).IsOk());
      // Dropped inside the pass, before the socket's notice could reach the link.
      std::atomic<size_t> droppedByPass{0};
      // The link's connect call has returned: a pass before it leaves the link, which it made but
      // had not opened yet, alone.
      std::atomic<bool> made{false};
      std::optional<BeforeOwnerHears> pass;
      if (managerFirst)
        pass.emplace(*this, [&] {
          if (!WaitUntil([&] { return made.load(); })) return;
          // Counts the disconnects reported during this pass alone. The pass that drops the link
          // sees 0 before and 1 after and adds 1; a later pass sees 1 both times and adds nothing.
          const size_t before = client.DisconnectCount();
          client.xchange->ServicePass();
          droppedByPass.fetch_add(client.DisconnectCount() - before);
        });
      std::shared_ptr<IJsonTcpConnect> link;
      if (name == "refused") {
        int port = 0;
        {
          // Opening a listener just to learn its port and closing it at once leaves a port where
          // nobody listens, so the connect is refused.
          net_testing::RawTcpListener gone;
          port = gone.Port();
        }
        ASSERT_TRUE(client.xchange->ConnectToJsonServer(link, L"127.0.0.1", port, L"raw", false).IsOk());
        made.store(true);
      } else if (name == "tls refused") {
        tls_testing::RawTlsPeer server({.server = true, .certPem = cert.certPem, .keyPem = cert.keyPem});
        const int port = server.Listen();
        ASSERT_NE(port, 0);
        ASSERT_TRUE(client.xchange->ConnectToJsonServer(link, L"127.0.0.1", port, L"raw", true).IsOk());
        made.store(true);
        ASSERT_TRUE(server.Accept());
        // The handshake fails on the server's side too, because the client rejects the self-signed
        // certificate.
        EXPECT_FALSE(server.Handshake());
        // Waits while the TLS peer still exists, so the disconnect comes from the client's refusal
        // and not from the peer going away at the end of this block.
        ASSERT_TRUE(WaitUntil([&] { return client.DisconnectCount() == 1; })) << log_->Dump();
      } else {
        net_testing::RawTcpListener listener;
        ASSERT_TRUE(
            client.xchange->ConnectToJsonServer(link, L"127.0.0.1", listener.Port(), L"raw", false).IsOk());
        made.store(true);
        std::unique_ptr<net_testing::RawTcpConn> peer = listener.Accept();
        ASSERT_TRUE(peer);
        ASSERT_TRUE(WaitUntil([&] { return client.ConnectCount() == 1; }));
        // A reset ends the connection with an error, while a close ends it in the normal way and
        // must yield no error text.
        if (name == "reset")
          peer->Reset();
        else
          peer->Close();
      }
      ASSERT_TRUE(WaitUntil([&] { return client.DisconnectCount() == 1; })) << log_->Dump();
      // Removing the hook first waits for a pass in progress, so the counter is final. The extra
      // pass after it checks that the drop is not reported a second time.
      pass.reset();
      client.xchange->ServicePass();
      EXPECT_EQ(client.DisconnectCount(), 1u);
      // Proves that the intended order really happened: with the hook in place the manager's pass
      // dropped the link, not the socket's notice.
      EXPECT_EQ(droppedByPass.load(), managerFirst ? 1u : 0u);
      os::MutexLock lock(client.mutex);
      const std::optional<std::wstring>& reason = client.disconnects[0];
      if (!c.reason) {
        // The streamed text is evaluated only when the check fails, that is when a reason exists,
        // so the dereference is valid.
        EXPECT_FALSE(reason.has_value()) << cmn::WideToUtf8(*reason);
        EXPECT_EQ(link->GetCloseReason(), L"closed by peer");
      } else if (!reason.has_value()) {
        ADD_FAILURE() << "no reason given; the link says: " << cmn::WideToUtf8(link->GetCloseReason());
      } else {
        EXPECT_NE(reason->find(c.reason), std::wstring::npos) << cmn::WideToUtf8(*reason);
      }
    }
  }
  // The log is shared by the eight runs, so this covers them together.
  EXPECT_EQ(log_->Count(L"Method=Network::TcpSock::OnCloseEvent"), 0) << log_->Dump();
  cmn::SetProcessLog(nullptr);
  OpenSSLContexts::SetProcess(nullptr);
}

TEST_F(JsonXchangeRawTest, BadTextAndUnknownNameAreLoggedAndTheLinkStays) {
  Connect(client_.Params(&factory_));
  // One write carries broken JSON, a name the factory does not know, a binary frame and a good
  // message. The last can be read only if the reader finds the end of each one before it. The
  // binary string needs its explicit length because it contains zeros.
  ASSERT_TRUE(peer_->Write(Frame("{oops") + Frame("{\"msg\":\"nobody\",\"msg_id\":4}") +
                           std::string("\xFF\x00\x01\x00Q", 5) +
                           Frame("{\"msg\":\"echo\",\"msg_id\":77,\"text\":\"after\"}")));
  ASSERT_TRUE(WaitUntil([&] { return client_.FindMessage(77) != nullptr; })) << log_->Dump();
  EXPECT_TRUE(log_->Contains(L"raw: JSON parse error: "));
  EXPECT_TRUE(log_->Contains(L"raw: Can not create JsonMsg"));
  EXPECT_EQ(link_->GetState(), ITcpSock::Connected);
  EXPECT_EQ(client_.DisconnectCount(), 0u);
}

// A message its reader refuses: the line gives the reader's reasons, and the link stays.
TEST_F(JsonXchangeRawTest, AMessageItsReaderRefusesIsLoggedWithTheReadersReasons) {
  class PickyMsg : public json_testing::TextTestMsg {
   public:
    PickyMsg() : TextTestMsg(L"picky", L"") {}
    ErrInfo Deserialize(const JSON::Value& source) override {
      ErrInfo result = TextTestMsg::Deserialize(source);
      // The number 5 is not a text, so the base class reports that and leaves the field empty;
      // this adds a second reason, which the log line shows ahead of the first.
      if (text.empty()) result.SetErrorText(L"picky needs a text");
      return result;
    }
  };
  json_testing::TextTestFactory<PickyMsg> picky;
  Connect(client_.Params(&picky));
  // The second frame is valid and arrives on the same link, which shows that the refusal did not
  // close it.
  ASSERT_TRUE(peer_->Write(Frame(R"({"msg":"picky","msg_id":4,"text":5})") +
                           Frame(R"({"msg":"picky","msg_id":77,"text":"after"})")));
  ASSERT_TRUE(WaitUntil([&] { return client_.FindMessage(77) != nullptr; })) << log_->Dump();
  EXPECT_TRUE(log_->Contains(L"raw: Can not create JsonMsg: picky needs a text; text 5 is not a text"))
      << log_->Dump();
}

TEST_F(JsonXchangeRawTest, OversizedTextClosesTheLink) {
  JsonXchangeParams params = client_.Params(&factory_);
  // The text sent below is 135 characters long: 33 before the x's, 100 of them, and 2 to close.
  // The error must name 64, so the separate attachment limit does not change the text limit.
  params.maxTextBytes = 64;
  params.maxAttachmentBytes = 8;
  Connect(params);
  ASSERT_TRUE(
      peer_->Write(Frame("{\"msg\":\"echo\",\"msg_id\":1,\"text\":\"" + std::string(100, 'x') + "\"}")));
  ASSERT_TRUE(WaitUntil([&] { return client_.DisconnectCount() == 1; })) << log_->Dump();
  EXPECT_NE(client_.disconnects.at(0).value_or(L"").find(L"JSON text is longer than 64 bytes"),
            std::wstring::npos);
  EXPECT_TRUE(log_->Contains(L"Disconnect peer. JSON text is longer than 64 bytes"));
  EXPECT_TRUE(peer_->WaitClosed());  // the peer sees the close
}

// The keep-alive, the idle time-out and the release of the closed link follow the exchange's
// clock; the test runs the service passes itself.
TEST_F(JsonXchangeRawTest, KeepAliveIdlesThenIdleTimeoutDropsASilentPeer) {
  testing_support::FakeClock clock;
  JsonXchangeParams params = client_.Params(&factory_);
  params.idleTimeout = 1200ms;
  params.idlePeriod = 1000ms;  // becomes 600 by the half-timeout rule
  // Long enough that the exchange's own passes stay out of the way.
  params.servicePeriod = 1h;
  params.releaseDelay = 100ms;
  params.clock = &clock;
  Connect(params);
  // Half of the 1200 ms time-out is 600 ms, which is less than the requested 1000 ms and so
  // replaces it.
  EXPECT_EQ(client_.xchange->GetManager()->GetParams().idlePeriod, 600ms);
  const auto start = link_->GetLastSendTime();
  // Moves the fake clock and then runs one service pass at the new time.
  auto passAfter = [&](std::chrono::milliseconds step) {
    clock.Advance(step);
    client_.xchange->ServicePass();
  };
  passAfter(600ms);
  EXPECT_EQ(link_->GetLastSendTime(), start);  // the period is not exceeded yet
  // The clock is now 601 ms past the start, just over the 600 ms period, so this pass sends a
  // keep-alive.
  passAfter(1ms);
  EXPECT_EQ(link_->GetLastSendTime(), start + 601ms);
  ASSERT_TRUE(
      peer_->ReadUntil([](const std::string& r) { return r.find("\"msg\":\"idle\"") != std::string::npos; }));
  // 601 + 599 = 1200 ms, which equals the time-out but does not exceed it. The keep-alive sent at
  // 601 ms does not extend the wait, since it counts received bytes.
  passAfter(599ms);  // 1200 ms without a received byte
  EXPECT_EQ(client_.DisconnectCount(), 0u);
  passAfter(1ms);
  ASSERT_EQ(client_.DisconnectCount(), 1u) << log_->Dump();
  // An idle drop is given to the handler without an error text; its reason appears in the log.
  EXPECT_FALSE(client_.disconnects.at(0).has_value());
  EXPECT_TRUE(log_->Contains(L"127.0.0.1:" + std::to_wstring(listener_.Port()) +
                             L" : Disconnect peer. Peer idle timeout"));
  EXPECT_EQ(log_->Count(L"==> post: {\"msg\":\"idle\""), 0);  // keep-alives are not traced
  // The closed link is released by a pass after the delay.
  auto manager = client_.xchange->GetManager();
  // The link closed at 1201 ms and the clock now reads 1301 ms. A wait of exactly 100 ms does not
  // yet exceed the release delay, so the manager still holds it; one more millisecond releases it.
  passAfter(100ms);
  EXPECT_EQ(manager->GetClosedCount(), 1u);
  passAfter(1ms);
  EXPECT_EQ(manager->GetClosedCount(), 0u);
  EXPECT_EQ(manager->GetConnectCount(), 0u);
}

TEST_F(JsonXchangeRawTest, ServerRestartsAfterStopAndRefusesConnectsBeforeInit) {
  std::unique_ptr<JsonMessageXchange> x(JsonMessageXchange::Create(L"srv", 0, log_));
  std::shared_ptr<IJsonTcpConnect> untouched = link_;
  // The port does not matter here, because the call fails before it would be used.
  ErrInfo early = x->ConnectToJsonServer(untouched, L"127.0.0.1", 1, L"p", false);
  EXPECT_NE(early.GetText().find(L"Wrong call to ConnectToJsonServer() before Init()"), std::wstring::npos);
  early.SetChecked();
  ErrInfo earlyServer = x->StartJsonServer(L"127.0.0.1", 1, false);
  EXPECT_NE(earlyServer.GetText().find(L"Wrong call to StartJsonServer() before Init()"), std::wstring::npos);
  earlyServer.SetChecked();

  const int port = net_testing::FreeLoopbackPort();
  // The server under test reports to the client_ recorder, which is why the connect count at the
  // end is read from there.
  ASSERT_TRUE(x->Init(*net_, client_.Params(&factory_)).IsOk());
  ASSERT_TRUE(x->StartJsonServer(L"127.0.0.1", static_cast<uint16_t>(port), false).IsOk());
  // Starting a running server again succeeds and leaves just a log line.
  ASSERT_TRUE(x->StartJsonServer(L"127.0.0.1", static_cast<uint16_t>(port), false).IsOk());
  EXPECT_TRUE(log_->Contains(L"JSON server already started"));
  x->Stop();
  ASSERT_TRUE(x->Init(*net_, client_.Params(&factory_)).IsOk());
  // No local host: every address.
  ASSERT_TRUE(x->StartJsonServer(nullptr, static_cast<uint16_t>(port), false).IsOk());
  // One line from the first start and one from the restart; the repeated start in between adds
  // none.
  EXPECT_EQ(log_->Count(L"JSON TCP-server started OK"), 2);
  EXPECT_TRUE(log_->Contains(L"JSON TCP-server started OK -- 0.0.0.0:" + std::to_wstring(port)));

  // The restarted server really listens.
  net_testing::RawTcpClient raw(port);
  EXPECT_TRUE(raw.Connected());
  ASSERT_TRUE(WaitUntil([&] { return client_.ConnectCount() == 1; }));
}

TEST_F(JsonXchangeRawTest, AConnectingLinkIsNeverTimedOut) {
  // A TLS client against a peer that never answers the handshake stays connecting.
  TempFolder folder;
  const tls_testing::CertPair cert = tls_testing::MakeSelfSigned();
  tls_testing::InstallCerts(folder.path(), cert.certPem, cert.keyPem, cert.certPem);
  auto contexts = std::make_shared<OpenSSLContexts>(folder.wpath());
  contexts->InitializeOnce(log_);
  OpenSSLContexts::SetProcess(contexts);
  // Longer than the test lasts, so the handshake limit cannot end the link first. The setting
  // outlives the exchange, so the default is put back at the end.
  SetTlsHandshakeTimeout(60s);
  JsonXchangeParams params = client_.Params(&factory_);
  params.idleTimeout = 100ms;
  params.idlePeriod = 40ms;
  // Here the exchange runs its own passes on the real clock, roughly fifty of them during the
  // sleep below.
  params.servicePeriod = 20ms;
  client_.xchange.reset(JsonMessageXchange::Create(L"client", 0, log_));
  ASSERT_TRUE(client_.xchange->Init(*net_, params).IsOk());
  ASSERT_TRUE(
      client_.xchange->ConnectToJsonServer(link_, L"127.0.0.1", listener_.Port(), L"tls", true).IsOk());
  // Accepts the TCP connection but sends nothing, so the client's handshake cannot finish.
  peer_ = listener_.Accept();
  ASSERT_TRUE(peer_);
  std::this_thread::sleep_for(1000ms);  // ten time-outs
  EXPECT_EQ(link_->GetState(), ITcpSock::Connecting);
  EXPECT_EQ(client_.DisconnectCount(), 0u);
  EXPECT_FALSE(log_->Contains(L"Peer idle timeout"));
  SetTlsHandshakeTimeout(kDefaultTlsHandshakeTimeout);
  // Drops the exchange with its half-open TLS link before the process-wide contexts are cleared.
  client_.xchange.reset();
  OpenSSLContexts::SetProcess(nullptr);
}

}  // namespace
}  // namespace Network
