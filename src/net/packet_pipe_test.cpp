/*
 * Checks how a named pipe hands out packets and when the manager forgets it. The tests use
 * addresses of local variables as user ids, so the ints' values play no part and can stay unset. A
 * receiver that takes keeps its packets in `taken`, while `offered` also counts the ones it
 * declined.
 */
#include "net/packet_pipe.h"

#include <gtest/gtest.h>

#include "net/packet.h"

using namespace Network;

namespace {

// Records what it is offered and takes packets only when told to.
class Receiver : public IPacketPipeReceiver {
 public:
  explicit Receiver(bool takes) : takes_(takes) {}
  void OnPipePacket(std::unique_ptr<Packet>& packet) override {
    ++offered;
    // Moving out of the reference leaves the caller's pointer null, which ends the offering in
    // PushPacket.
    if (takes_) taken.push_back(std::move(packet));
  }
  int offered = 0;
  std::vector<std::unique_ptr<Packet>> taken;

 private:
  bool takes_;
};

class Subscriber : public IPacketPipeSubscriber {
 public:
  void OnPipePublishedPacket(const std::shared_ptr<Packet>&) override {}
};

std::unique_ptr<Packet> MakePacket(uint8_t byte) {
  auto p = Packet::Create(1);
  p->Append(&byte, 1);
  return p;
}

}  // namespace

TEST(PacketPipe, SameNameSamePipe) {
  PacketPipeManager m;
  int a, b;
  auto p1 = m.GetPipe(L"rtp", &a);
  EXPECT_EQ(p1, m.GetPipe(L"rtp", &b));
  EXPECT_NE(p1, m.GetPipe(L"other", &a));
  EXPECT_EQ(p1->GetName(), L"rtp");
}

TEST(PacketPipe, ReceiversAreOfferedInOrderUntilOneTakes) {
  PacketPipeManager m;
  int user1, user2, stranger;
  auto pipe = m.GetPipe(L"p", &user1);
  // Attaches the second user; the result is not needed because it is the same pipe.
  m.GetPipe(L"p", &user2);
  Receiver declines(false), takes(true), last(true), unattached(true);
  pipe->AddReceiver(&stranger, &unattached);  // never attached: ignored
  pipe->AddReceiver(&user1, &declines);
  pipe->AddReceiver(&user2, &takes);
  pipe->AddReceiver(&user2, &last);
  pipe->PushPacket(MakePacket(7));
  pipe->PushPacket(MakePacket(8));
  EXPECT_EQ(unattached.offered, 0);
  // Both packets pass the decliner and stop at `takes`, so `last` sees none.
  EXPECT_EQ(declines.offered, 2);
  ASSERT_EQ(takes.taken.size(), 2u);
  EXPECT_EQ(takes.taken[0]->Data()[0], 7);
  EXPECT_EQ(takes.taken[1]->Data()[0], 8);
  EXPECT_EQ(last.offered, 0);

  // Without receivers, or when none takes it, the packet is dropped.
  auto lonely = m.GetPipe(L"lonely", &user1);
  lonely->PushPacket(MakePacket(1));
}

TEST(PacketPipe, ReleaseDropsOnlyThatUsersEntries) {
  PacketPipeManager m;
  int u1, u2;
  auto pipe = m.GetPipe(L"p", &u1);
  m.GetPipe(L"p", &u2);
  Receiver r1(true), r2a(false), r2b(true);
  Subscriber s1, s2;
  pipe->AddReceiver(&u2, &r2a);
  pipe->AddReceiver(&u1, &r1);
  pipe->AddReceiver(&u2, &r2b);
  pipe->AddSubscriber(&u1, &s1);
  pipe->AddSubscriber(&u2, &s2);
  pipe->Release(&u1);
  EXPECT_EQ(m.GetPipe(L"p", &u2), pipe);  // still registered
  pipe->PushPacket(MakePacket(1));
  EXPECT_EQ(r1.offered, 0);
  // r2a declines and r2b takes: u2's receivers keep their order after u1's entry between them is
  // removed.
  EXPECT_EQ(r2a.offered, 1);
  EXPECT_EQ(r2b.taken.size(), 1u);
  pipe->AddReceiver(&u1, &r1);  // released: no longer attached
  pipe->PushPacket(MakePacket(2));
  EXPECT_EQ(r1.offered, 0);
}

TEST(PacketPipe, ReleasingTheOnlyUserForgetsThePipe) {
  PacketPipeManager m;
  int u;
  auto old = m.GetPipe(L"p", &u);
  Receiver r(true);
  old->AddReceiver(&u, &r);
  // `old` keeps the object alive after the manager drops it, so the fresh pipe cannot reuse its
  // address.
  old->Release(&u);
  auto fresh = m.GetPipe(L"p", &u);
  EXPECT_NE(fresh, old);
  fresh->PushPacket(MakePacket(1));  // a new, empty pipe
  EXPECT_EQ(r.offered, 0);
  // A late release of the old pipe leaves the new registration alone.
  old->Release(&u);
  EXPECT_EQ(m.GetPipe(L"p", &u), fresh);
}
