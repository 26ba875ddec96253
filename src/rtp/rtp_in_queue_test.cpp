/*
 * Drives the queue with bare headers and compares what it delivers, the events it raises and what
 * it logs. QueueFixture records deliveries as sequence numbers and events in order, so a test
 * reads as a list of pushes and the expected output. Most limits follow from the fixture's
 * defaults of 2 slots and a late tolerance of 200. Tests that look at the log create it before the
 * fixture, because the queue picks up the process log in its constructor.
 */
#include "rtp/rtp_in_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "base_testing/fake_clock.h"
#include "rtp/rtp_header.h"
#include "rtp_testing/recorded_debug_log.h"

namespace {

using Network::RtpInQueueEvent;
using Ev = RtpInQueueEvent;

std::unique_ptr<Network::Packet> MakePacket(uint16_t seq) {
  // Must be at least a full header long, or Push would ignore the packet.
  auto p = Network::Packet::Create(16);
  p->Resize(16);
  Network::InitRtpHeader(p->Data(), 2);
  Network::SetRtpSequence(p->Data(), seq);
  return p;
}

// Output as sequence numbers, -1 for an empty (lost) packet, and the events in order.
struct QueueFixture {
  explicit QueueFixture(uint32_t n = 2, uint32_t t = 200, const cmn::Clock* clock = nullptr)
      : queue(L"Rx", clock) {
    queue.Init({n, t});
    // The callback keeps a pointer to this fixture, so the fixture must stay where it was built.
    queue.SetDeliverCallback([this](std::unique_ptr<Network::Packet> p) {
      out.push_back(p ? Network::GetRtpSequence(p->Data()) : -1);
    });
    queue.AddEventCallback([this](RtpInQueueEvent e) { events.push_back(e); });
  }
  void Push(std::initializer_list<int> seqs) {
    for (int s : seqs) queue.Push(MakePacket(static_cast<uint16_t>(s)));
  }
  // Moves E to `e` by passing the packets up to it in order.
  void AdvanceTo(int e) {
    for (int s = 0; s < e; ++s) queue.Push(MakePacket(static_cast<uint16_t>(s)));
    // Forgets the run-up, so that a test sees only what follows it.
    out.clear();
    events.clear();
  }
  RtpInQueue queue;
  std::vector<int> out;
  std::vector<RtpInQueueEvent> events;
};

// The cases sit on both sides of the limits. With 0 expected and 2 slots, 4 is the last distance
// that skips ahead and 5 the first that resets. Going back, 65336 is distance -200 and only late,
// while 65335 is -201 and resets.
TEST(RtpInQueueTest, FirstPacketOfAFreshQueueByDistance) {
  struct Case {
    int seq;
    std::vector<int> out;
    std::vector<Ev> events;
    int64_t expectedAfter;
    uint32_t held;
  };
  const Case cases[] = {
      {0, {0}, {}, 1, 0},
      {1, {}, {}, 0, 1},
      {4, {-1, -1, -1, -1, 4}, {Ev::SkipAhead, Ev::PacketLost, Ev::PacketLost, Ev::PacketLost, Ev::PacketLost}, 5, 0},
      {5, {5}, {Ev::ResetAhead}, 6, 0},
      {65535, {}, {}, 0, 0},
      {65336, {}, {Ev::LatePacketDropped}, 0, 0},
      {65335, {65335}, {Ev::ResetBehind}, 65336, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seq);
    rtp_testing::RecordedDebugLog log;
    QueueFixture f;
    f.Push({c.seq});
    EXPECT_EQ(f.out, c.out);
    EXPECT_EQ(f.events, c.events);
    EXPECT_EQ(f.queue.GetExpectedSeqNum(), c.expectedAfter);
    EXPECT_EQ(f.queue.GetHeldCount(), c.held);
    // Only the two cases that restart the numbering write a reset line; a skip or a late packet
    // does not.
    const bool reset = c.seq == 5 || c.seq == 65335;
    EXPECT_EQ(log.Count(L"RTP stream sync RESET"), reset ? 1 : 0);
  }
}

TEST(RtpInQueueTest, ResetLineNamesTheStreamAndPositions) {
  rtp_testing::RecordedDebugLog log;
  QueueFixture f;
  f.Push({5});
  const auto items = log.Items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].level, 0);
  // The seq_num value is the expected number plus the distance, 0 + 5, while seq_num_hdr is the
  // raw 16-bit field.
  EXPECT_EQ(items[0].text,
            L"Rx: RTP stream sync RESET: ExpectedSeqNum=0, seq_num=5, seq_num_hdr=5, PacketQueueNonEmptyCount=0");
}

TEST(RtpInQueueTest, HeldPacketsComeOutInOrder) {
  QueueFixture f;
  // Packet 2 goes to slot 1 and packet 1 to slot 0, whatever their order of arrival.
  f.Push({2, 1});
  EXPECT_TRUE(f.out.empty());
  EXPECT_EQ(f.queue.GetHeldCount(), 2u);
  f.Push({0});
  EXPECT_EQ(f.out, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(f.events, (std::vector<Ev>{Ev::ParkedDelivered}));
  EXPECT_EQ(f.queue.GetExpectedSeqNum(), 3);
  EXPECT_EQ(f.queue.GetHeldCount(), 0u);
}

TEST(RtpInQueueTest, HeldPacketBehindAHoleMovesDownAndWaits) {
  QueueFixture f(3);
  f.AdvanceTo(10);
  f.Push({12});  // slot 1 (slot 0 empty)
  // Slot 0 is empty, so nothing held follows 10 and no event is raised. The expected number
  // becomes 11, and 12 moves from slot 1 to slot 0.
  f.Push({10});
  EXPECT_EQ(f.out, (std::vector<int>{10}));
  EXPECT_TRUE(f.events.empty());
  EXPECT_EQ(f.queue.GetHeldCount(), 1u);
  f.Push({11});  // closes the gap: 12 follows from its new slot 0
  EXPECT_EQ(f.out, (std::vector<int>{10, 11, 12}));
  EXPECT_EQ(f.events, (std::vector<Ev>{Ev::ParkedDelivered}));
}

TEST(RtpInQueueTest, DuplicateHeldPacketKeepsOne) {
  QueueFixture f;
  f.Push({1, 1});
  EXPECT_EQ(f.queue.GetHeldCount(), 1u);
  f.Push({0});
  EXPECT_EQ(f.out, (std::vector<int>{0, 1}));
}

TEST(RtpInQueueTest, LostPacketsFillTheirPositions) {
  QueueFixture f;
  f.AdvanceTo(7);
  // 10 is two ahead of the new E = 8, so it waits in slot 1 until 11 gives the gap up.
  f.Push({7, 10});
  EXPECT_EQ(f.out, (std::vector<int>{7}));
  // At distance 3 from 8 this is past the 2 slots: 8 and 9 are given up, 10 comes out of its slot
  // and no further position needs filling.
  f.Push({11});
  EXPECT_EQ(f.out, (std::vector<int>{7, -1, -1, 10, 11}));
  EXPECT_EQ(f.events, (std::vector<Ev>{Ev::SkipAhead, Ev::PacketLost, Ev::PacketLost}));
  // Three ahead with nothing held: three empty packets, then the packet.
  f.Push({15});
  EXPECT_EQ(f.out, (std::vector<int>{7, -1, -1, 10, 11, -1, -1, -1, 15}));
}

TEST(RtpInQueueTest, SkipAheadDeliversHeldPacketsInPlace) {
  QueueFixture f;
  f.Push({2, 4});  // 2 held in slot 1; 4 skips: E=0 lost, slot 0 lost, slot 1 = 2, then 3 lost
  EXPECT_EQ(f.out, (std::vector<int>{-1, -1, 2, -1, 4}));
  EXPECT_EQ(f.queue.GetExpectedSeqNum(), 5);
}

TEST(RtpInQueueTest, WrapsAroundTheSequenceSpace) {
  QueueFixture f;
  // Passes 0 to 65534 in order, which leaves 65535 as the expected number.
  f.AdvanceTo(65535);
  // Distance 1 across the wrap, so it is held in slot 0 and not taken for a packet from far
  // behind.
  f.Push({0});
  EXPECT_TRUE(f.out.empty());
  f.Push({65535});
  EXPECT_EQ(f.out, (std::vector<int>{65535, 0}));
  // The expected number is wider than the header field and goes on counting past 65535 when
  // packets arrive in order.
  EXPECT_EQ(f.queue.GetExpectedSeqNum(), 65537);
}

TEST(RtpInQueueTest, ReanchorDropsHeldPacketsWithAnEvent) {
  rtp_testing::RecordedDebugLog log;
  QueueFixture f;
  f.Push({1, 100});
  EXPECT_EQ(f.out, (std::vector<int>{100}));
  EXPECT_EQ(f.events, (std::vector<Ev>{Ev::ResetAhead, Ev::ParkedDropped}));
  // The log line shows 1 because it is written before the held packet is dropped.
  EXPECT_EQ(log.Count(L"PacketQueueNonEmptyCount=1"), 1);
  f.Push({101});
  EXPECT_EQ(f.out, (std::vector<int>{100, 101}));
}

TEST(RtpInQueueTest, ClearAndReleaseForgetHeldPackets) {
  QueueFixture f;
  f.Push({1});
  // Only the held packet goes; 0 is still the expected number, as the next pushes show.
  f.queue.Clear();
  EXPECT_EQ(f.queue.GetHeldCount(), 0u);
  // Packet 0 is delivered alone because 1 was cleared, and 2 is held again for Release to drop.
  f.Push({0, 2});
  EXPECT_EQ(f.out, (std::vector<int>{0}));
  f.queue.Release();
  f.queue.Init({2, 200});
  // Packet 1 is still the expected one after the new Init, and 2 does not follow it because
  // Release let it go.
  f.Push({1});
  EXPECT_EQ(f.out, (std::vector<int>{0, 1}));
  EXPECT_TRUE(f.events.empty());
}

TEST(RtpInQueueTest, EmptyAndShortPacketsAreIgnored) {
  QueueFixture f;
  f.queue.Push(nullptr);
  auto shortPacket = Network::Packet::Create(4);
  shortPacket->Resize(4);
  f.queue.Push(std::move(shortPacket));
  EXPECT_TRUE(f.out.empty());
  EXPECT_TRUE(f.events.empty());
}

TEST(RtpInQueueTest, ZeroPacketsCountAtMostOnceAMinute) {
  rtp_testing::RecordedDebugLog log;
  // The start falls on a whole minute, so the later step of ten seconds stays inside the same
  // minute.
  testing_support::FakeClock clock(cmn::Clock::UtcTime(std::chrono::hours(24 * 365 * 50)));
  QueueFixture f(2, 200, &clock);
  f.Push({0, 4});  // 3 lost: the first non-zero count only arms the gate
  f.Push({8});     // 3 more
  EXPECT_EQ(log.Count(L"zero packets count"), 0);
  clock.Advance(std::chrono::minutes(1));
  f.Push({12});  // 3 more: 9 in all, reported
  clock.Advance(std::chrono::seconds(10));
  f.Push({16});  // same minute: kept
  ASSERT_EQ(log.Count(L"zero packets count"), 1);
  EXPECT_EQ(log.Count(L"Rx: RTP stream zero packets count: 9"), 1);
  clock.Advance(std::chrono::minutes(1));
  // An in-order packet adds no loss but still triggers the report of the three positions lost
  // before 16.
  f.Push({17});
  EXPECT_EQ(log.Count(L"Rx: RTP stream zero packets count: 3"), 1);
}

TEST(RtpInQueueTest, ResetLinesAreLimitedPerMinuteAndTheRestCounted) {
  rtp_testing::RecordedDebugLog log;
  testing_support::FakeClock clock(cmn::Clock::UtcTime(std::chrono::hours(24 * 365 * 50)));
  QueueFixture f(2, 200, &clock);
  // Every packet jumps 1000 ahead: 20 re-anchorings in one minute.
  for (int i = 1; i <= 20; ++i) f.Push({1000 * i});
  // The limit applies to log lines only; the events are raised for all 20 resets.
  EXPECT_EQ(std::count(f.events.begin(), f.events.end(), Ev::ResetAhead), 20);
  EXPECT_EQ(log.Count(L"Rx: RTP stream sync RESET"), static_cast<int>(RtpInQueue::kResetLinesPerMinute));
  clock.Advance(std::chrono::minutes(1));
  f.Push({30000});
  EXPECT_EQ(log.Count(L"Rx: RTP stream sync RESET"), static_cast<int>(RtpInQueue::kResetLinesPerMinute) + 1);
  // Of the 20 resets 5 were written, which leaves 15 for the first line of the next minute to
  // mention.
  EXPECT_EQ(log.Count(L"seq_num_hdr=30000, PacketQueueNonEmptyCount=0 (15 earlier resets not logged)"), 1);
}

// With 2 slots the stream continues up to distance 4, so 104 is the last number that keeps it and
// 105 the first that starts a new one.
TEST(RtpInQueueTest, StartOverRebasesUnlessThePacketContinuesTheStream) {
  struct Case {
    int seq;
    bool startsOver;
    std::vector<int> out;  // after pushing seq
  };
  // E = 100 with 102 held back.
  const Case cases[] = {
      {100, false, {100}},               // the expected packet; 102 stays held
      {103, false, {-1, -1, 102, 103}},  // within 2N: the queue skips ahead as usual
      {104, false, {-1, -1, 102, -1, 104}},
      {105, true, {105}},  // beyond: a new stream, the held packet is gone
      {99, true, {99}},    // behind, as a stream restarting a little earlier
      {0, true, {0}},      // a restart from 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seq);
    rtp_testing::RecordedDebugLog log;
    QueueFixture f;
    f.AdvanceTo(100);
    f.Push({102});
    EXPECT_EQ(f.queue.StartOver(static_cast<uint16_t>(c.seq)), c.startsOver);
    f.Push({c.seq});
    EXPECT_EQ(f.out, c.out);
    // After StartOver has moved the position, the packet arrives at distance 0, so Push has no
    // reset to log.
    EXPECT_EQ(log.Count(L"RESET"), 0);
  }
}

}  // namespace
