/*
 * Runs the manager over real loopback sockets, with a RawPeer as the other end. StartBound starts
 * it on a free address with a Recorder as receiver, and the tests then check the raw bytes, the
 * recorded callbacks, the log lines and the error texts. They cover sending, failed sends,
 * unreadable input, handlers that re-enter the manager, a missing receiver and a failed bind.
 */
#include "json_transport/json_udp_manager.h"

#include <gtest/gtest.h>

#include <thread>

#include "net/net_manager.h"
#include "testing/json_udp_test_support.h"
#include "net_testing/net_test_log.h"

namespace Network {
namespace {

using namespace udp_testing;

struct JsonUdpManagerTest : ::testing::Test {
  std::shared_ptr<testing_support::FakeProcessLog> log = net_testing::MakeLog(false);
  std::unique_ptr<NetManager> net = std::make_unique<NetManager>(L"U", true, false, NetManagerOptions{log});
  NoteFactory factory;
  Recorder recorder;
  RawPeer peer;
  // Declared last and so destroyed first: the manager keeps a reference to net and plain pointers
  // to recorder and factory.
  std::shared_ptr<JsonUdpManager> manager = JsonUdpManager::Create({L"Dev"}, *net, log);

  void TearDown() override {
    // The manager closes its socket while the NetManager that created it is still running.
    manager->Stop();
    net->Stop();
  }
  void StartBound(SockAddr defaultAddr = {}) {
    JsonUdpManagerParams p;
    p.receiver = &recorder;
    p.factory = &factory;
    p.localAddr = FreeLoopbackAddr();
    p.defaultSendAddr = defaultAddr;
    ASSERT_TRUE(manager->Init(p).IsOk());
    ErrInfo started = manager->Start();
    ASSERT_TRUE(started.IsOk()) << started.ToString().c_str();
  }
};

TEST_F(JsonUdpManagerTest, SendsOneDatagramPerMessageAndReportsItSent) {
  StartBound(peer.Addr());
  auto msg = Note(L"hello", 10);
  msg->att = 10;
  // An unset destination makes SendDirect fall back to the default address given to StartBound.
  ASSERT_TRUE(manager->SendDirect(msg, SockAddr()).IsOk());
  SockAddr from;
  auto bytes = peer.Receive(10000, &from);
  ASSERT_TRUE(bytes);
  const size_t zero = bytes->find('\0');
  ASSERT_NE(zero, std::string::npos);
  // The datagram is the JSON text, one zero byte, then the attachment: if the zero is at index 40,
  // the size is 40 + 1 + 10 = 51.
  EXPECT_EQ(bytes->size(), zero + 1 + 10);
  EXPECT_EQ(std::string(bytes->begin() + zero + 1, bytes->end()),
            std::string(msg->attachment.begin(), msg->attachment.end()));
  EXPECT_EQ(from, manager->GetLocalAddr());
  ASSERT_EQ(recorder.sent.size(), 1u);
  // The receiver gets the very message object that was passed in, not a copy.
  EXPECT_EQ(recorder.sent[0], msg);
  EXPECT_TRUE(log->Contains(L"Dev: MSG: -> (" + peer.Addr().ToString() + L") note : "));
}

TEST_F(JsonUdpManagerTest, SendFailuresSendNothing) {
  auto small = Note(L"x");
  ErrInfo before = manager->SendDirect(small, peer.Addr());
  // The message and its destination are good here, so the missing socket is what stops the send.
  EXPECT_EQ(before.GetText(), L"Bad socket");
  EXPECT_FALSE(manager->IsRunning());

  StartBound();
  EXPECT_TRUE(manager->IsRunning());
  ErrInfo noAddr = manager->SendDirect(small, SockAddr());
  EXPECT_EQ(noAddr.GetText(), L"Bad send address");

  // The attachment alone has 1473 bytes, and the text and its terminator come on top, so ToPacket
  // fails before the socket is used.
  auto big = Note(L"big", 1473);
  ErrInfo oversized = manager->SendDirect(big, peer.Addr());
  EXPECT_FALSE(oversized.IsOk());
  EXPECT_EQ(oversized.GetText(), L"Can not deserialize msg. Packet too small");

  EXPECT_FALSE(peer.Receive(100));
  EXPECT_TRUE(recorder.sent.empty());

  // The explicit destination wins over the default one.
  RawPeer other;
  ASSERT_TRUE(manager->SetDefaultSendAddr(other.Addr()).IsOk());
  ASSERT_TRUE(manager->SendDirect(small, peer.Addr()).IsOk());
  EXPECT_TRUE(peer.Receive(10000));
  EXPECT_FALSE(other.Receive(50));
}

TEST_F(JsonUdpManagerTest, UnreadableDatagramsAreReportedAndTheSocketStaysOpen) {
  StartBound();
  const SockAddr to = manager->GetLocalAddr();
  const std::string cases[] = {
      std::string("not json\0", 9),
      std::string(R"({"msg":"note","msg_id":5})"),  // no terminator
      std::string(R"({"msg":"unknown","msg_id":5})") + '\0',
      std::string(R"({"msg":"note"})") + '\0',  // no msg_id
  };
  for (const std::string& c : cases) peer.SendBytes(to, c);
  peer.SendMsg(to, NoteMsg(L"fine"));
  // The good message is sent last, so its arrival means the four bad ones were already handled and
  // their errors can be counted without another wait.
  ASSERT_TRUE(recorder.WaitFor([&] { return recorder.received.size() == 1; }));
  ASSERT_EQ(recorder.errors.size(), 4u);
  for (auto& e : recorder.errors) EXPECT_EQ(e, L"Bad message received");
  auto& [msg, source] = recorder.received[0];
  EXPECT_EQ(static_cast<NoteMsg&>(*msg).text, L"fine");
  EXPECT_EQ(source, peer.Addr());
  EXPECT_EQ(msg->peer, peer.Addr());
}

// The handler runs with no socket lock held: it may wait for a thread that sends on the same
// socket, and stop its manager, after which nothing more is reported.
TEST_F(JsonUdpManagerTest, AHandlerMayWaitForASenderAndStopItsManager) {
  StartBound(peer.Addr());
  recorder.onReceived = [&](const std::shared_ptr<JsonMsg>& msg) {
    const std::wstring text = static_cast<NoteMsg&>(*msg).text;
    if (text == L"ask") {
      std::thread sender([&] {
        ErrInfo sent = manager->SendDirect(Note(L"answer"), SockAddr());
        EXPECT_TRUE(sent.IsOk()) << sent.ToString().c_str();
      });
      // If the callback held a lock that SendDirect needs, the sender would wait for the handler
      // and the handler for the sender, and this join would never return.
      sender.join();
    } else if (text == L"stop") {
      // Called from inside the callback, so Close must not wait for that same callback to finish.
      manager->Stop();
    }
  };
  const SockAddr to = manager->GetLocalAddr();
  peer.SendMsg(to, NoteMsg(L"ask"));
  auto answer = peer.ReceiveMsg();
  ASSERT_TRUE(answer);
  EXPECT_EQ(static_cast<NoteMsg&>(*answer).text, L"answer");

  peer.SendMsg(to, NoteMsg(L"stop"));
  ASSERT_TRUE(recorder.WaitFor([&] { return recorder.received.size() == 2; }));
  EXPECT_FALSE(manager->IsRunning());
  peer.SendMsg(to, NoteMsg(L"late"));
  net->Stop();  // whatever the service thread still had is done
  // The two are "ask" and "stop"; "late" was sent after the handler had closed the socket.
  EXPECT_EQ(recorder.Received(), 2u);
}

TEST_F(JsonUdpManagerTest, WithoutReceiverDatagramsAreDroppedAfterTheirLogLine) {
  JsonUdpManagerParams p;
  p.factory = &factory;
  p.localAddr = FreeLoopbackAddr();
  ASSERT_TRUE(manager->Init(p).IsOk());
  ASSERT_TRUE(manager->Start().IsOk());
  peer.SendMsg(manager->GetLocalAddr(), NoteMsg(L"lost"));
  // With no receiver, the log line is the only sign that the datagram was read and parsed.
  EXPECT_TRUE(log->WaitFor(L"Dev: MSG: <- (" + peer.Addr().ToString() + L") note : "));

  // Init stops the running manager.
  ASSERT_TRUE(manager->Init(p).IsOk());
  // Init only stores the parameters, so the manager stays stopped until the next Start.
  EXPECT_FALSE(manager->IsRunning());
}

TEST_F(JsonUdpManagerTest, StartReportsABindFailure) {
  JsonUdpManagerParams p;
  p.receiver = &recorder;
  p.localAddr = peer.Addr();  // taken
  ASSERT_TRUE(manager->Init(p).IsOk());
  ErrInfo started = manager->Start();
  EXPECT_FALSE(started.IsOk());
  // An error dropped unchecked logs itself, so this expected one is marked as checked.
  started.SetChecked();
  // Start calls Stop when Open fails, which clears the stored socket.
  EXPECT_FALSE(manager->IsRunning());
}

}  // namespace
}  // namespace Network
