#include "json_transport/json_udp_connect.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <map>
#include <set>

#include "base/string_format.h"
#include "base/time_utils.h"
#include "net/net_manager.h"
#include "testing/json_udp_test_support.h"
#include "net_testing/net_test_log.h"
#include "base_testing/fake_clock.h"
#include "base_testing/wait_until.h"
#include "base/mutex.h"

namespace Network {
namespace {

using namespace udp_testing;
using namespace std::chrono_literals;

struct Endpoint {
  Recorder recorder;
  std::shared_ptr<JsonUdpConnect> connect;
};

struct JsonUdpConnectTest : ::testing::Test {
  testing_support::FakeClock clock;  // for the tests that give it to a connection; outlives them
  std::shared_ptr<testing_support::FakeProcessLog> log = net_testing::MakeLog(false);
  std::unique_ptr<NetManager> net = std::make_unique<NetManager>(L"U", true, false, NetManagerOptions{log});
  NoteFactory factory;
  Endpoint a, b;

  void TearDown() override {
    if (a.connect) a.connect->Stop();
    if (b.connect) b.connect->Stop();
    net->Stop();
  }
  JsonUdpConnectParams Params(Endpoint& e, SockAddr peer = {}) {
    JsonUdpConnectParams p;
    p.receiver = &e.recorder;
    p.factory = &factory;
    p.localAddr = FreeLoopbackAddr();
    p.defaultSendAddr = peer;
    return p;
  }
  // The ack count rises just after the sender was told (OnMsgSent): a test that reads the count
  // waits for it, not for the notification.
  static bool WaitAcked(const Endpoint& e, uint32_t count) {
    return testing_support::WaitUntil([&] { return e.connect->GetStatistics().msgAcked >= count; });
  }
  void Open(Endpoint& e, const JsonUdpConnectParams& p, bool start = true) {
    e.connect = JsonUdpConnect::Create({L"Dev"}, *net, log);
    ASSERT_TRUE(e.connect->Init(p).IsOk());
    if (!start) return;
    ErrInfo started = e.connect->Start();
    ASSERT_TRUE(started.IsOk()) << started.ToString().c_str();
  }
};

const JsonMsgAtt* AsSegment(const std::shared_ptr<JsonMsg>& m) {
  return m && m->GetName() == L"attach" ? static_cast<const JsonMsgAtt*>(m.get()) : nullptr;
}

TEST_F(JsonUdpConnectTest, LargeAttachmentsTravelAsLeaderAndSegments) {
  RawPeer peer;
  auto p = Params(a, peer.Addr());
  p.ackTimeout = 5000ms;
  Open(a, p);
  struct Case {
    size_t size;
    std::vector<size_t> segments;
  };
  const Case cases[] = {
      {0, {}}, {1300, {}}, {1301, {1300, 1}}, {2600, {1300, 1300}}, {2700, {1300, 1300, 100}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    auto msg = Note(L"n", c.size);
    const auto bytes = msg->attachment;
    a.connect->Send(msg, SockAddr()).SetChecked();
    auto leader = peer.ReceiveMsg();
    ASSERT_TRUE(leader);
    EXPECT_EQ(leader->GetMsgId(), msg->GetMsgId());
    EXPECT_EQ(leader->att, c.size);  // announced
    EXPECT_EQ(leader->attachment.size(), c.segments.empty() ? c.size : 0u);  // came with it
    if (c.segments.empty()) {
      EXPECT_EQ(leader->attachment, bytes);
    }
    peer.Ack(a.connect->GetLocalAddr(), leader->GetMsgId());
    size_t offset = 0;
    for (size_t i = 0; i < c.segments.size(); ++i) {
      {
        os::MutexLock lock(a.recorder.mutex);
        EXPECT_TRUE(a.recorder.sent.empty());
      }
      auto segment = peer.ReceiveMsg();
      const JsonMsgAtt* s = AsSegment(segment);
      ASSERT_TRUE(s);
      EXPECT_EQ(s->leader_id, msg->GetMsgId());
      EXPECT_EQ(s->seg_number, i);
      EXPECT_EQ(s->seg_count, c.segments.size());
      ASSERT_EQ(s->attachment.size(), c.segments[i]);
      EXPECT_TRUE(std::equal(s->attachment.begin(), s->attachment.end(), bytes.begin() + offset));
      offset += c.segments[i];
      peer.Ack(a.connect->GetLocalAddr(), s->GetMsgId());
    }
    ASSERT_TRUE(a.recorder.WaitFor([&] { return a.recorder.sent.size() == 1; }));
    EXPECT_EQ(a.recorder.sent[0], msg);
    a.recorder.sent.clear();
  }
  EXPECT_FALSE(peer.Receive(50));
  ASSERT_TRUE(WaitAcked(a, 1u + 1u + 3u + 3u + 4u));
  EXPECT_EQ(a.connect->GetStatistics().msgAcked, 1u + 1u + 3u + 3u + 4u);
}

TEST_F(JsonUdpConnectTest, DeliversMessagesOnceAndWholeBetweenTwoConnections) {
  auto pa = Params(a);
  auto pb = Params(b);
  pa.defaultSendAddr = pb.localAddr;
  pb.defaultSendAddr = pa.localAddr;
  pa.ackTimeout = pb.ackTimeout = 5000ms;  // no resend on a slow machine
  Open(a, pa);
  Open(b, pb);
  const size_t sizes[] = {0, 1300, 1301, 5000};
  for (size_t i = 0; i < 4; ++i)
    a.connect->Send(Note(std::to_wstring(i), sizes[i], uint8_t(i)), SockAddr()).SetChecked();
  b.connect->Send(Note(L"back", 10), SockAddr()).SetChecked();
  ASSERT_TRUE(b.recorder.WaitFor([&] { return b.recorder.received.size() == 4; }));
  ASSERT_TRUE(
      a.recorder.WaitFor([&] { return a.recorder.sent.size() == 4 && a.recorder.received.size() == 1; }));
  for (size_t i = 0; i < 4; ++i) {
    auto& note = static_cast<NoteMsg&>(*b.recorder.received[i].first);
    EXPECT_EQ(note.text, std::to_wstring(i));
    EXPECT_EQ(note.attachment, Pattern(sizes[i], uint8_t(i)));
    EXPECT_EQ(note.att, sizes[i]);
    EXPECT_EQ(b.recorder.received[i].second, pa.localAddr);
  }
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(b.recorder.Received(), 4u);
  ASSERT_TRUE(WaitAcked(a, 1u + 1u + 3u + 5u));
  ASSERT_TRUE(WaitAcked(b, 1u));
  auto sa = a.connect->GetStatistics();
  auto sb = b.connect->GetStatistics();
  EXPECT_EQ(sa.msgAcked, 1u + 1u + 3u + 5u);
  EXPECT_EQ(sb.msgAccepted, 1u + 1u + 3u + 5u);
  EXPECT_EQ(sa.msgAccepted, 1u);
  EXPECT_EQ(sb.msgAcked, 1u);
  EXPECT_EQ(sa.unmatchedAcks + sb.unmatchedAcks + sa.duplicates + sb.duplicates, 0u);
  EXPECT_TRUE(a.recorder.errors.empty());
  EXPECT_TRUE(b.recorder.errors.empty());
}

TEST_F(JsonUdpConnectTest, RepeatedMessageIsAckedAgainButDeliveredOncePerSource) {
  Open(b, Params(b));  // no peer address: open to every source
  RawPeer one, two;
  const SockAddr to = b.connect->GetLocalAddr();
  NoteMsg first(L"first");
  one.SendMsg(to, first);
  auto ack = one.ReceiveMsg();
  ASSERT_TRUE(ack);
  EXPECT_EQ(ack->GetName(), L"ack");
  EXPECT_EQ(ack->ack_msg_id, first.GetMsgId());
  two.SendMsg(to, NoteMsg(L"between"));
  ASSERT_TRUE(two.ReceiveMsg());
  // The ack was lost: the same msg_id again, after another peer spoke.
  one.SendMsg(to, first);
  auto again = one.ReceiveMsg();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->ack_msg_id, first.GetMsgId());
  one.SendMsg(to, NoteMsg(L"next"));
  ASSERT_TRUE(one.ReceiveMsg());
  // A copy the network held back arrives after a newer message: acked, not delivered again.
  one.SendMsg(to, first);
  ASSERT_TRUE(one.ReceiveMsg());
  ASSERT_TRUE(b.recorder.WaitFor([&] { return b.recorder.received.size() == 3; }));
  std::this_thread::sleep_for(50ms);
  auto notes = b.recorder.Notes();
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(static_cast<NoteMsg&>(*notes[0]).text, L"first");
  EXPECT_EQ(static_cast<NoteMsg&>(*notes[1]).text, L"between");
  EXPECT_EQ(static_cast<NoteMsg&>(*notes[2]).text, L"next");
  auto s = b.connect->GetStatistics();
  EXPECT_EQ(s.msgAccepted, 3u);
  EXPECT_EQ(s.duplicates, 2u);
  EXPECT_EQ(s.duplicatesAgain, 2u);
}

TEST_F(JsonUdpConnectTest, WithAPeerAddressOtherSourcesAreDroppedAndCounted) {
  RawPeer device, stranger;
  Open(b, Params(b, device.Addr()));
  const SockAddr to = b.connect->GetLocalAddr();
  stranger.SendMsg(to, NoteMsg(L"spoof"));
  stranger.SendMsg(to, JsonMsgAck(12345));
  device.SendMsg(to, NoteMsg(L"real"));
  ASSERT_TRUE(device.ReceiveMsg());
  ASSERT_TRUE(b.recorder.WaitFor([&] { return b.recorder.received.size() == 1; }));
  EXPECT_FALSE(stranger.Receive(50));  // not even acknowledged
  auto s = b.connect->GetStatistics();
  EXPECT_EQ(s.foreignDropped, 2u);
  EXPECT_EQ(s.unmatchedAcks, 0u);
  EXPECT_EQ(static_cast<NoteMsg&>(*b.recorder.received[0].first).text, L"real");

  // Discovery (broadcast) stays open.
  Open(a, [&] {
    auto p = Params(a, device.Addr());
    p.broadcast = true;
    return p;
  }());
  stranger.SendMsg(a.connect->GetLocalAddr(), NoteMsg(L"answer"));
  ASSERT_TRUE(stranger.ReceiveMsg());
  ASSERT_TRUE(a.recorder.WaitFor([&] { return a.recorder.received.size() == 1; }));
}

TEST_F(JsonUdpConnectTest, UnansweredMessageIsGivenUpAfterItsTriesAndTheNextOneFollows) {
  // Given up on the leader itself, and on a segment after the leader was acknowledged. The time-outs
  // run on the connection's clock, moved only once a transmission has reached the peer: an ack
  // the test sends is never late, however busy the machine.
  for (int ackedParts : {0, 1}) {
    SCOPED_TRACE(ackedParts);
    RawPeer peer;
    Endpoint e;
    auto p = Params(e, peer.Addr());
    p.clock = &clock;
    Open(e, p);
    auto split = Note(L"split", 3000);
    auto next = Note(L"next");
    e.connect->Send(split, SockAddr()).SetChecked();
    e.connect->Send(next, SockAddr()).SetChecked();
    for (int i = 0; i < ackedParts; ++i) {
      auto part = peer.ReceiveMsg();
      ASSERT_TRUE(part);
      peer.Ack(e.connect->GetLocalAddr(), part->GetMsgId());
    }
    std::map<uint32_t, int> transmissions;
    std::shared_ptr<JsonMsg> m;
    // A transmission's time-out is armed before it is sent.
    while ((m = peer.ReceiveMsg()) && m->GetMsgId() != next->GetMsgId()) {
      ++transmissions[m->GetMsgId()];
      clock.Advance(p.ackTimeout);
    }
    ASSERT_TRUE(m);
    ASSERT_EQ(transmissions.size(), 1u);  // no further segment of the given-up message
    EXPECT_EQ(transmissions.begin()->second, 3);
    peer.Ack(e.connect->GetLocalAddr(), next->GetMsgId());
    ASSERT_TRUE(WaitAcked(e, uint32_t(ackedParts + 1)));
    ASSERT_EQ(e.recorder.sent.size(), 1u);
    EXPECT_EQ(e.recorder.sent[0], next);
    ASSERT_EQ(e.recorder.errors.size(), 1u);
    EXPECT_EQ(e.recorder.errors[0], L"Protocol error. No ack received");
    auto s = e.connect->GetStatistics();
    EXPECT_EQ(s.resends, 2u);
    EXPECT_EQ(s.msgAcked, uint32_t(ackedParts + 1));
    e.connect->Stop();
  }
}

TEST_F(JsonUdpConnectTest, ResendFollowsTheDefaultAckTimeout) {
  RawPeer peer;
  Open(a, Params(a, peer.Addr()));  // 300 ms, the real value
  auto msg = Note(L"late");
  const int64_t queued = cmn::GetSteadyClockMs();
  a.connect->Send(msg, SockAddr()).SetChecked();
  ASSERT_TRUE(peer.ReceiveMsg());
  const int64_t first = cmn::GetSteadyClockMs();
  auto again = peer.ReceiveMsg();
  const int64_t second = cmn::GetSteadyClockMs();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->GetMsgId(), msg->GetMsgId());
  EXPECT_GE(second - queued, 300);
  EXPECT_LT(second - first, 600);
  peer.Ack(a.connect->GetLocalAddr(), msg->GetMsgId());
  ASSERT_TRUE(WaitAcked(a, 1));
  auto s = a.connect->GetStatistics();
  EXPECT_EQ(s.resends, 1u);
  EXPECT_EQ(s.msgAcked, 1u);
  EXPECT_LT(s.maxAckTimeMs, 300u);  // measured from the last transmission
}

TEST_F(JsonUdpConnectTest, OneMessageInFlightAndSegmentsNeverInterleave) {
  RawPeer peer;
  auto p = Params(a, peer.Addr());
  p.ackTimeout = 10000ms;
  Open(a, p);
  constexpr int kPerThread = 4;
  auto sender = [&](uint8_t seed) {
    for (int i = 0; i < kPerThread; ++i)
      a.connect->Send(Note(L"t", i % 2 ? 10 : 3000, seed), SockAddr()).SetChecked();
  };
  std::thread t1(sender, 1), t2(sender, 2);
  std::vector<std::shared_ptr<JsonMsg>> order;
  const size_t expected = 2 * (kPerThread / 2) * (1 + 1 + 3);
  while (order.size() < expected) {
    auto m = peer.ReceiveMsg();
    ASSERT_TRUE(m);
    EXPECT_FALSE(peer.Receive(30)) << "a second datagram before the ack";
    order.push_back(m);
    peer.Ack(a.connect->GetLocalAddr(), m->GetMsgId());
  }
  t1.join();
  t2.join();
  for (size_t i = 0; i < order.size(); ++i) {
    if (AsSegment(order[i]) || order[i]->attachment.size() <= 1300) continue;
    ASSERT_LE(i + 3, order.size() - 1);
    for (uint32_t k = 0; k < 3; ++k) {
      const JsonMsgAtt* s = AsSegment(order[i + 1 + k]);
      ASSERT_TRUE(s) << i;
      EXPECT_EQ(s->leader_id, order[i]->GetMsgId());
      EXPECT_EQ(s->seg_number, k);
    }
  }
  ASSERT_TRUE(a.recorder.WaitFor([&] { return a.recorder.sent.size() == 2 * kPerThread; }));
}

TEST_F(JsonUdpConnectTest, ReassemblyToleratesStrayAndInterruptingMessages) {
  RawPeer peer;
  Open(b, Params(b, peer.Addr()));
  const SockAddr to = b.connect->GetLocalAddr();
  auto roundTrip = [&](const JsonMsg& m) {
    peer.SendMsg(to, m);
    auto ack = peer.ReceiveMsg();
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->ack_msg_id, m.GetMsgId());
  };
  auto segment = [](uint32_t leader, uint32_t n, uint32_t count, std::vector<uint8_t> bytes) {
    JsonMsgAtt s;
    s.leader_id = leader;
    s.seg_number = n;
    s.seg_count = count;
    s.att = bytes.size();
    s.attachment = std::move(bytes);
    return s;
  };
  const auto bytes = Pattern(2000);
  auto leaderOf = [&](const std::wstring& text, uint64_t announced = 2000) {
    NoteMsg l(text);
    l.att = announced;  // carried by the segments
    return l;
  };
  // A segment with no reassembly pending: acknowledged and discarded.
  roundTrip(segment(77, 0, 2, Pattern(10)));
  // A message in the middle of a reassembly ends it and is delivered itself.
  NoteMsg cut = leaderOf(L"cut");
  roundTrip(cut);
  roundTrip(NoteMsg(L"interrupt"));
  roundTrip(segment(cut.GetMsgId(), 0, 2, {bytes.begin(), bytes.begin() + 1300}));
  // Out of order, or naming another leader: the reassembly ends.
  NoteMsg wrong = leaderOf(L"wrong");
  roundTrip(wrong);
  roundTrip(segment(wrong.GetMsgId(), 1, 2, {bytes.begin() + 1300, bytes.end()}));
  NoteMsg other = leaderOf(L"other");
  roundTrip(other);
  roundTrip(segment(other.GetMsgId() + 1000, 0, 2, {bytes.begin(), bytes.begin() + 1300}));
  // Too large for the space left.
  NoteMsg tooLarge = leaderOf(L"too large", 1000);
  roundTrip(tooLarge);
  roundTrip(segment(tooLarge.GetMsgId(), 0, 1, Pattern(1001)));
  // The sound one.
  NoteMsg whole = leaderOf(L"whole");
  roundTrip(whole);
  roundTrip(segment(whole.GetMsgId(), 0, 2, {bytes.begin(), bytes.begin() + 1300}));
  roundTrip(segment(whole.GetMsgId(), 1, 2, {bytes.begin() + 1300, bytes.end()}));
  // An ack that matches nothing.
  peer.SendMsg(to, JsonMsgAck(424242));

  ASSERT_TRUE(b.recorder.WaitFor([&] { return b.recorder.received.size() == 2; }));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return b.connect->GetStatistics().unmatchedAcks == 1; }));
  std::this_thread::sleep_for(50ms);
  auto notes = b.recorder.Notes();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(static_cast<NoteMsg&>(*notes[0]).text, L"interrupt");
  EXPECT_EQ(static_cast<NoteMsg&>(*notes[1]).text, L"whole");
  EXPECT_EQ(notes[1]->attachment, bytes);
  EXPECT_FALSE(peer.Receive(50));  // the stray ack is not answered
  auto s = b.connect->GetStatistics();
  EXPECT_EQ(s.msgAccepted, 13u);
  EXPECT_EQ(s.duplicates, 0u);
  EXPECT_EQ(s.reassemblyDropped, 4u);  // cut, wrong, other and too large
}

// One forged segment bearing the peer's address: every datagram is acknowledged, and the message
// whose segments disagree is dropped, counted and named in one line instead of vanishing; the
// sender's true segments that follow cost no further line.
TEST_F(JsonUdpConnectTest, AMessageWhoseSegmentsDisagreeIsDroppedWithOneCountedLine) {
  RawPeer peer;
  Open(b, Params(b, peer.Addr()));
  const SockAddr to = b.connect->GetLocalAddr();
  auto roundTrip = [&](const JsonMsg& m) {
    peer.SendMsg(to, m);
    auto ack = peer.ReceiveMsg();
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->ack_msg_id, m.GetMsgId());
  };
  auto segment = [](uint32_t leader, uint32_t n, uint32_t count, std::vector<uint8_t> bytes) {
    JsonMsgAtt s;
    s.leader_id = leader;
    s.seg_number = n;
    s.seg_count = count;
    s.att = bytes.size();
    s.attachment = std::move(bytes);
    return s;
  };
  const auto bytes = Pattern(2000);
  const std::vector<uint8_t> head(bytes.begin(), bytes.begin() + 1300), tail(bytes.begin() + 1300, bytes.end());
  struct Case {
    const char* name;
    std::function<JsonMsgAtt(uint32_t leader)> forged;  // sent between the true segments 0 and 1
    const wchar_t* why;
  };
  const Case cases[] = {
      {"count", [&](uint32_t l) { return segment(l, 1, 3, tail); }, L"counts 3 segments, the first counted 2"},
      {"offset", [&](uint32_t l) { return segment(l, 2, 2, tail); }, L"segment 2 came where 1 was due"},
      // On the wire a segment's size is its "att": one that says 10 carries 10 bytes.
      {"size",
       [&](uint32_t l) {
         JsonMsgAtt s = segment(l, 1, 2, tail);
         s.att = 10;
         return s;
       },
       L"carry 1310 bytes of the 2000 announced"},
      {"short", [&](uint32_t l) { return segment(l, 1, 2, Pattern(100)); }, L"carry 1400 bytes of the 2000"},
  };
  uint32_t dropped = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int linesBefore = log->Count(L" dropped: ");
    NoteMsg leader(L"forged");
    leader.att = bytes.size();
    roundTrip(leader);
    roundTrip(segment(leader.GetMsgId(), 0, 2, head));
    roundTrip(c.forged(leader.GetMsgId()));
    roundTrip(segment(leader.GetMsgId(), 1, 2, tail));
    ++dropped;
    ASSERT_TRUE(testing_support::WaitUntil([&] { return b.connect->GetStatistics().reassemblyDropped == dropped; }));
    EXPECT_EQ(log->Count(L" dropped: "), linesBefore + 1) << log->Dump();
    EXPECT_EQ(log->Count(c.why), 1) << log->Dump();
  }
  // A sound message still travels, and nothing forged was delivered.
  NoteMsg whole(L"whole");
  whole.att = bytes.size();
  roundTrip(whole);
  roundTrip(segment(whole.GetMsgId(), 0, 2, head));
  roundTrip(segment(whole.GetMsgId(), 1, 2, tail));
  ASSERT_TRUE(b.recorder.WaitFor([&] { return b.recorder.received.size() == 1; }));
  auto notes = b.recorder.Notes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(static_cast<NoteMsg&>(*notes[0]).text, L"whole");
  EXPECT_EQ(b.connect->GetStatistics().reassemblyDropped, dropped);
}

// The segments of a message come from its sender's address. A message with one from anywhere else
// is dropped, counted and named in one line, however many strangers' datagrams the same minute saw
// (each cause of such lines has its own allowance); its sender's true segments that follow are
// discarded.
TEST_F(JsonUdpConnectTest, AMessageWithASegmentFromAnotherAddressIsDroppedCountedAndNamed) {
  RawPeer peer, forger;
  struct Case {
    const char* name;
    bool knowsPeer;       // the connection has the peer's address (else: open to every source)
    int strangers;        // datagrams from strangers just before
    std::vector<bool> forged;  // per segment: sent by the forger instead of the peer
    bool sameAddress;     // the forger's segments bear the peer's address (sent from its socket)
    bool delivered;       // else dropped, counted and named
  };
  const Case cases[] = {
      {"first forged, open", false, 0, {true, false}, false, false},
      {"last forged, open", false, 0, {false, true}, false, false},
      {"all forged, open", false, 0, {true, true}, false, false},
      {"none forged, open", false, 0, {false, false}, false, true},
      // The forger's datagrams never reach the reassembly: the true segments make the message.
      {"all forged after strangers, knows its peer", true, 8, {true, true}, false, true},
      {"a disagreeing one after strangers, knows its peer", true, 8, {false, true}, true, false},
  };
  const auto bytes = Pattern(2000);
  const auto forgedBytes = Pattern(2000, 9);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (b.connect) b.connect->Stop();
    log->Clear();
    Open(b, Params(b, c.knowsPeer ? peer.Addr() : SockAddr()));
    const SockAddr to = b.connect->GetLocalAddr();
    RawPeer stranger;
    for (int i = 0; i < c.strangers; ++i) stranger.SendMsg(to, NoteMsg(L"stranger"));

    NoteMsg leader(L"leader");
    leader.att = bytes.size();
    peer.SendMsg(to, leader);
    ASSERT_TRUE(peer.ReceiveMsg());
    for (uint32_t n = 0; n < c.forged.size(); ++n) {
      JsonMsgAtt s;
      s.leader_id = leader.GetMsgId();
      s.seg_number = n;
      s.seg_count = 2;
      const auto& from = c.forged[n] ? forgedBytes : bytes;
      s.attachment.assign(from.begin() + n * 1300, n == 0 ? from.begin() + 1300 : from.end());
      s.att = s.attachment.size();
      if (c.sameAddress && c.forged[n]) s.seg_count = 3;  // a forgery that does not fit
      const RawPeer& sender = c.forged[n] && !c.sameAddress ? forger : peer;
      sender.SendMsg(to, s);
      if (!c.knowsPeer || &sender == &peer) ASSERT_TRUE(sender.ReceiveMsg());  // acknowledged
    }
    // The sender's true segments, as they come after a forgery, are discarded without a count.
    for (uint32_t n = 0; n < c.forged.size(); ++n) {
      if (!c.forged[n] || c.sameAddress) continue;
      JsonMsgAtt s;
      s.leader_id = leader.GetMsgId();
      s.seg_number = n;
      s.seg_count = 2;
      s.attachment.assign(bytes.begin() + n * 1300, n == 0 ? bytes.begin() + 1300 : bytes.end());
      s.att = s.attachment.size();
      peer.SendMsg(to, s);
      ASSERT_TRUE(peer.ReceiveMsg());
    }
    NoteMsg after(L"after");
    peer.SendMsg(to, after);
    ASSERT_TRUE(peer.ReceiveMsg());
    ASSERT_TRUE(b.recorder.WaitFor([&] { return !b.recorder.NotesLocked().empty() &&
                                                b.recorder.NotesLocked().back()->GetMsgId() == after.GetMsgId(); }))
        << log->Dump();
    // Expectations only from here, so a failing case does not hide the ones after it.
    const auto notes = b.recorder.Notes();
    if (c.delivered) {
      EXPECT_EQ(notes.size(), 2u);
      if (notes.size() == 2) {
        EXPECT_EQ(static_cast<NoteMsg&>(*notes[0]).text, L"leader");
        EXPECT_EQ(notes[0]->attachment, bytes);
      }
    } else {
      EXPECT_EQ(notes.size(), 1u) << "a message with a forged segment was delivered";
    }
    EXPECT_EQ(b.connect->GetStatistics().reassemblyDropped, c.delivered ? 0u : 1u) << log->Dump();
    EXPECT_EQ(log->Count(StringFormat(L"message %u from %ls dropped: ", leader.GetMsgId(),
                                      peer.Addr().ToString().c_str())),
              c.delivered ? 0 : 1)
        << log->Dump();
    os::MutexLock lock(b.recorder.mutex);
    b.recorder.received.clear();
  }
}

TEST_F(JsonUdpConnectTest, PingsGoToASilentPeerOnlyAndAreAcknowledged) {
  RawPeer peer;
  auto p = Params(a, peer.Addr());
  p.pingEnabled = true;
  p.pingPeriod = 200ms;
  Open(a, p);
  const SockAddr to = a.connect->GetLocalAddr();
  // Silent peer: pings arrive and are acknowledged.
  for (int i = 0; i < 2; ++i) {
    auto ping = peer.ReceiveMsg();
    ASSERT_TRUE(ping);
    EXPECT_EQ(ping->GetName(), L"ping");
    peer.Ack(to, ping->GetMsgId());
  }
  ASSERT_TRUE(testing_support::WaitUntil([&] { return a.connect->GetStatistics().pingsAcked == 2; }));
  // Traffic every 20 ms postpones them; only the acks of that traffic come back.
  int pings = 0;
  const auto end = std::chrono::steady_clock::now() + 800ms;
  while (std::chrono::steady_clock::now() < end) {
    NoteMsg talk(L"talk");
    peer.SendMsg(to, talk);
    while (auto m = peer.ReceiveMsg(20)) {
      if (m->GetName() == L"ping") {
        ++pings;
        peer.Ack(to, m->GetMsgId());
      }
      if (m->ack_msg_id == talk.GetMsgId()) break;
    }
  }
  // At most one that was already due when the traffic started.
  EXPECT_LE(pings, 1);
  // Silent again: pings resume.
  std::shared_ptr<JsonMsg> m;
  while ((m = peer.ReceiveMsg()) && m->GetName() != L"ping") {
  }
  ASSERT_TRUE(m);
  auto s = a.connect->GetStatistics();
  EXPECT_GE(s.pingsSent, 3u);
  EXPECT_EQ(s.pingsReceived, 0u);

  // The other side delivers and counts a received ping.
  Open(b, Params(b, peer.Addr()));
  JsonMsgPing ping;
  peer.SendMsg(b.connect->GetLocalAddr(), ping);
  ASSERT_TRUE(b.recorder.WaitFor([&] { return b.recorder.received.size() == 1; }));
  EXPECT_EQ(b.recorder.received[0].first->GetName(), L"ping");
  EXPECT_EQ(b.connect->GetStatistics().pingsReceived, 1u);
}

TEST_F(JsonUdpConnectTest, LifeCycle) {
  RawPeer peer;
  Open(a, Params(a, peer.Addr()), false);
  ErrInfo slot1 = static_cast<IJsonUdpManager&>(*a.connect).Init(JsonUdpManagerParams());
  EXPECT_EQ(slot1.GetText(), L"Method not available");
  EXPECT_FALSE(a.connect->IsRunning());
  // Queued before Start, sent once the worker runs.
  auto early = Note(L"early");
  a.connect->Send(early, SockAddr()).SetChecked();
  EXPECT_FALSE(peer.Receive(50));
  ASSERT_TRUE(a.connect->Start().IsOk());
  EXPECT_TRUE(a.connect->IsRunning());
  auto m = peer.ReceiveMsg();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->GetMsgId(), early->GetMsgId());
  peer.Ack(a.connect->GetLocalAddr(), m->GetMsgId());
  ASSERT_TRUE(a.recorder.WaitFor([&] { return a.recorder.sent.size() == 1; }));

  // SendDirect: one datagram, nothing tracked.
  ASSERT_TRUE(a.connect->SendDirect(Note(L"direct"), SockAddr()).IsOk());
  ASSERT_TRUE(peer.ReceiveMsg());
  EXPECT_FALSE(peer.Receive(400));

  // Stop from a notification on the worker only raises the flag.
  a.recorder.onReceived = [&](const std::shared_ptr<JsonMsg>&) { a.connect->Stop(); };
  peer.SendMsg(a.connect->GetLocalAddr(), NoteMsg(L"stop"));
  ASSERT_TRUE(a.recorder.WaitFor([&] { return a.recorder.received.size() == 1; }));
  auto stopAck = peer.ReceiveMsg();
  ASSERT_TRUE(stopAck);
  EXPECT_EQ(stopAck->GetName(), L"ack");
  ASSERT_TRUE(a.recorder.WaitFor([&] { return !a.connect->IsRunning(); }, 10s));
  a.recorder.onReceived = nullptr;
  ErrInfo restarted = a.connect->Start();
  ASSERT_TRUE(restarted.IsOk()) << restarted.ToString().c_str();
  EXPECT_EQ(a.connect->GetStatistics().msgAccepted, 0u);
  auto after = Note(L"after");
  a.connect->Send(after, SockAddr()).SetChecked();
  auto m2 = peer.ReceiveMsg();
  ASSERT_TRUE(m2);
  EXPECT_EQ(m2->GetMsgId(), after->GetMsgId());
}

// Resends, giving up and the next message follow the connection's clock: nothing is resent before
// the time-out is over on it, and everything comes as soon as it is, without real waiting.
TEST_F(JsonUdpConnectTest, ResendsAndGiveUpFollowTheConnectionsClock) {
  RawPeer peer;
  auto p = Params(a, peer.Addr());
  p.clock = &clock;
  Open(a, p);
  const SockAddr to = a.connect->GetLocalAddr();
  // A message from the peer, delivered once the work queued before it has run.
  int barriers = 0;
  auto settle = [&] {
    NoteMsg marker(L"barrier");
    peer.SendMsg(to, marker);
    ++barriers;
    ASSERT_TRUE(a.recorder.WaitFor([&] { return a.recorder.received.size() == size_t(barriers); }));
  };
  auto silent = Note(L"silent");
  auto next = Note(L"next");
  a.connect->Send(silent, SockAddr()).SetChecked();
  a.connect->Send(next, SockAddr()).SetChecked();
  // Every datagram the peer gets, acks of the barriers left out.
  auto receiveMsg = [&] {
    for (;;) {
      auto m = peer.ReceiveMsg();
      if (!m || m->GetName() != L"ack") return m;
    }
  };
  auto first = receiveMsg();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->GetMsgId(), silent->GetMsgId());
  for (uint32_t resend = 1; resend <= 2; ++resend) {
    clock.Advance(299ms);
    settle();
    EXPECT_EQ(a.connect->GetStatistics().resends, resend - 1);
    clock.Advance(1ms);
    auto again = receiveMsg();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetMsgId(), silent->GetMsgId());
    EXPECT_EQ(a.connect->GetStatistics().resends, resend);
  }
  clock.Advance(300ms);  // the third transmission is unanswered as well
  auto following = receiveMsg();
  ASSERT_TRUE(following);
  EXPECT_EQ(following->GetMsgId(), next->GetMsgId());
  {
    os::MutexLock lock(a.recorder.mutex);
    ASSERT_EQ(a.recorder.errors.size(), 1u);
    EXPECT_EQ(a.recorder.errors[0], L"Protocol error. No ack received");
  }
  clock.Advance(100ms);
  peer.Ack(to, next->GetMsgId());
  ASSERT_TRUE(a.recorder.WaitFor([&] { return a.recorder.sent.size() == 1; }));
  EXPECT_EQ(a.recorder.sent[0], next);
  EXPECT_EQ(a.connect->GetStatistics().maxAckTimeMs, 100u);  // on the connection's clock
}

// Keep-alive pings on the connection's clock: one per period of silence; received traffic moves
// the next one a full period past it.
TEST_F(JsonUdpConnectTest, PingsFollowTheConnectionsClock) {
  RawPeer peer;
  auto p = Params(a, peer.Addr());
  p.clock = &clock;
  p.pingEnabled = true;
  p.pingPeriod = 1000ms;
  Open(a, p);
  const SockAddr to = a.connect->GetLocalAddr();
  int talks = 0;
  // The peer talks; once its message is delivered, the timers due before it have run.
  auto talk = [&] {
    peer.SendMsg(to, NoteMsg(L"talk"));
    ++talks;
    ASSERT_TRUE(a.recorder.WaitFor([&] { return a.recorder.received.size() == size_t(talks); }));
  };
  auto nextPing = [&] {
    for (;;) {
      auto m = peer.ReceiveMsg();
      if (!m || m->GetName() == L"ping") return m;
    }
  };
  clock.Advance(999ms);
  talk();  // at 999 ms: the first ping is now due at 1999 ms
  EXPECT_EQ(a.connect->GetStatistics().pingsSent, 0u);
  clock.Advance(999ms);
  talk();  // at 1998 ms; moves it to 2998 ms
  EXPECT_EQ(a.connect->GetStatistics().pingsSent, 0u);
  clock.Advance(1000ms);
  auto ping = nextPing();
  ASSERT_TRUE(ping);
  peer.Ack(to, ping->GetMsgId());
  ASSERT_TRUE(testing_support::WaitUntil([&] { return a.connect->GetStatistics().pingsAcked == 1; }));
  clock.Advance(1000ms);  // silence: one more a period later
  ASSERT_TRUE(nextPing());
  EXPECT_EQ(a.connect->GetStatistics().pingsSent, 2u);
}

std::string ThreadName() {
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

// The connections of one network manager share one named work thread; another manager has its own.
TEST_F(JsonUdpConnectTest, ConnectionsOfOneManagerShareOneWorkThread) {
  NetManager otherNet(L"V", true, false, NetManagerOptions{log});
  os::Mutex mutex;
  std::map<std::string, std::set<std::thread::id>> seen;
  std::map<std::string, std::string> names;
  Endpoint c;
  auto record = [&](const std::string& who) {
    return [&, who](const std::shared_ptr<JsonMsg>&) {
      os::MutexLock lock(mutex);
      seen[who].insert(std::this_thread::get_id());
      names[who] = ThreadName();
    };
  };
  a.recorder.onReceived = record("a");
  b.recorder.onReceived = record("b");
  c.recorder.onReceived = record("c");
  Open(a, Params(a));
  Open(b, Params(b));
  c.connect = JsonUdpConnect::Create({L"Other"}, otherNet, log);
  ASSERT_TRUE(c.connect->Init(Params(c)).IsOk());
  ASSERT_TRUE(c.connect->Start().IsOk());
  RawPeer peer;
  for (int i = 0; i < 3; ++i)
    for (Endpoint* e : {&a, &b, &c}) peer.SendMsg(e->connect->GetLocalAddr(), NoteMsg(L"hi"));
  for (Endpoint* e : {&a, &b, &c})
    ASSERT_TRUE(e->recorder.WaitFor([&] { return e->recorder.received.size() == 3; }));
  c.connect->Stop();
  os::MutexLock lock(mutex);
  ASSERT_EQ(seen["a"].size(), 1u);
  EXPECT_EQ(seen["a"], seen["b"]);
  ASSERT_EQ(seen["c"].size(), 1u);
  EXPECT_NE(*seen["c"].begin(), *seen["a"].begin());
  for (const char* who : {"a", "b", "c"}) EXPECT_EQ(names[who], "orv-json-udp") << who;
}

struct RelayCase {
  const char* name;
  Relay::Rule rule;
};

class JsonUdpRelayTest : public JsonUdpConnectTest, public ::testing::WithParamInterface<RelayCase> {};

TEST_P(JsonUdpRelayTest, EveryMessageArrivesOnceWholeAndInOrder) {
  auto pa = Params(a);
  auto pb = Params(b);
  Relay relay(pa.localAddr, pb.localAddr, GetParam().rule);
  pa.defaultSendAddr = relay.Addr();
  pb.defaultSendAddr = relay.Addr();
  for (auto* p : {&pa, &pb}) {
    p->ackTimeout = 100ms;  // above a loaded machine's round trip: resends follow real losses
    p->tries = 30;
  }
  Open(a, pa);
  Open(b, pb);
  constexpr size_t kCount = 12;
  for (size_t i = 0; i < kCount; ++i) {
    a.connect->Send(Note(std::to_wstring(i), i % 3 == 0 ? 5000 : 20, uint8_t(i)), SockAddr()).SetChecked();
    b.connect->Send(Note(std::to_wstring(i)), SockAddr()).SetChecked();
  }
  ASSERT_TRUE(b.recorder.WaitFor([&] { return b.recorder.NotesLocked().size() == kCount; }, 60s));
  ASSERT_TRUE(a.recorder.WaitFor([&] { return a.recorder.NotesLocked().size() == kCount; }, 60s));
  ASSERT_TRUE(a.recorder.WaitFor([&] { return a.recorder.sent.size() == kCount; }, 60s));
  std::this_thread::sleep_for(200ms);
  auto atB = b.recorder.Notes();
  auto atA = a.recorder.Notes();
  ASSERT_EQ(atB.size(), kCount);
  ASSERT_EQ(atA.size(), kCount);
  for (size_t i = 0; i < kCount; ++i) {
    EXPECT_EQ(static_cast<NoteMsg&>(*atB[i]).text, std::to_wstring(i));
    EXPECT_EQ(atB[i]->attachment, Pattern(i % 3 == 0 ? 5000 : 20, uint8_t(i)));
    EXPECT_EQ(static_cast<NoteMsg&>(*atA[i]).text, std::to_wstring(i));
  }
  EXPECT_TRUE(a.recorder.errors.empty());
  EXPECT_TRUE(b.recorder.errors.empty());
  EXPECT_GT(relay.Dropped() + relay.Duplicated() + relay.Held(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Rules, JsonUdpRelayTest,
                         ::testing::Values(RelayCase{"drop30", {7, 0.3, 0, 0}},
                                           RelayCase{"duplicate", {11, 0, 0.4, 0}},
                                           RelayCase{"reorder", {13, 0, 0, 0.3}},
                                           RelayCase{"mixed", {17, 0.15, 0.15, 0.15}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Network
