/*
 * Drives a SocketEventSelector with real loopback sockets and checks which events it records, when
 * they repeat and what its waits return. A test selects a descriptor with an event mask, provokes
 * a condition in the kernel, then collects the result through WaitFor, which polls until something
 * shows up, or Quiet, which gives unwanted events time to appear. Both read through Enum, and the
 * tests rely on a recorded event being handed out once. Reenable follows the recv, send or accept
 * it belongs to and brings the event back if the condition still holds.
 */
#include "platform/socket_events.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include <gtest/gtest.h>

namespace {

using platform::SocketEventSelector;
using platform::SocketNetworkEvents;

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

uint16_t PortOf(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin_port);
}

int BoundUdp() {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  // Port 0 makes bind pick a free port, which PortOf reads back, so no fixed number can clash.
  sockaddr_in a = Loopback(0);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  return fd;
}

int Listener() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = Loopback(0);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  listen(fd, 8);
  return fd;
}

// Waits until events of `fd` show up (or the time runs out) and returns them.
uint32_t WaitFor(SocketEventSelector& sel, int fd, int* connectError = nullptr, int limitMs = 5000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  for (;;) {
    SocketNetworkEvents ev;
    sel.Enum(fd, &ev);
    if (ev.events != 0) {
      if (connectError) *connectError = ev.connectError;
      return ev.events;
    }
    if (std::chrono::steady_clock::now() >= end) return 0;
    // A wait may end without anything for this descriptor, so short slices bring the loop back to
    // Enum and the deadline about every 50 ms.
    sel.Wait(50);
  }
}

// Runs a few waits and returns what was recorded for `fd` meanwhile.
uint32_t Quiet(SocketEventSelector& sel, int fd, int* wokenBySockets = nullptr) {
  // Three waits of 20 ms give a wrong repeat about 60 ms to show up. Counting the waits that end
  // for sockets exposes a selector that spins on a ready descriptor.
  int woken = 0;
  for (int i = 0; i < 3; ++i)
    if (sel.Wait(20) == platform::kWaitSockets) ++woken;
  if (wokenBySockets) *wokenBySockets = woken;
  SocketNetworkEvents ev;
  sel.Enum(fd, &ev);
  return ev.events;
}

// Owns both descriptors, with -1 for an end that is not open. A test that closes an end itself
// sets it to -1, or the destructor would close that number again.
struct TcpPair {
  int client = -1;
  int server = -1;
  ~TcpPair() {
    if (client >= 0) close(client);
    if (server >= 0) close(server);
  }
};

// Connects a non-blocking client selected with the connecting mask.
TcpPair Connect(SocketEventSelector& sel) {
  TcpPair p;
  int lst = Listener();
  p.client = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_in a = Loopback(PortOf(lst));
  int r = connect(p.client, reinterpret_cast<sockaddr*>(&a), sizeof a);
  EXPECT_TRUE(r == 0 || errno == EINPROGRESS);
  EXPECT_EQ(sel.Select(p.client, 0x5E), 0);
  // The kernel completes the handshake through the listener's backlog, so one thread can connect
  // first and accept afterwards. The accepted connection outlives the listener closed below.
  p.server = accept4(lst, nullptr, nullptr, SOCK_CLOEXEC);
  close(lst);
  return p;
}

TEST(SocketEventSelector, ConnectReportsConnectAndOneWrite) {
  SocketEventSelector sel;
  ASSERT_TRUE(sel.IsValid());
  TcpPair p = Connect(sel);
  EXPECT_EQ(WaitFor(sel, p.client), platform::kSockEvConnect | platform::kSockEvWrite);
  // WRITE is not repeated while the socket stays writable.
  EXPECT_EQ(Quiet(sel, p.client), 0u);
}

TEST(SocketEventSelector, RefusedConnectIsCloseWithItsError) {
  SocketEventSelector sel;
  int lst = Listener();
  uint16_t port = PortOf(lst);
  // Once the listener is gone nobody listens on that port, so the connect below is refused.
  close(lst);
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_in a = Loopback(port);
  connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ASSERT_EQ(sel.Select(fd, 0x5E), 0);
  int err = 0;
  EXPECT_EQ(WaitFor(sel, fd, &err), platform::kSockEvClose);
  EXPECT_EQ(err, ECONNREFUSED);
  EXPECT_EQ(Quiet(sel, fd), 0u);
  sel.Select(fd, 0);
  close(fd);
}

TEST(SocketEventSelector, ReadIsReportedOnceUntilReenabled) {
  SocketEventSelector sel;
  int rx = BoundUdp();
  int tx = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in to = Loopback(PortOf(rx));
  ASSERT_EQ(sel.Select(rx, platform::kSockEvRead), 0);
  for (int i = 0; i < 2; ++i) sendto(tx, "ab", 2, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  EXPECT_EQ(WaitFor(sel, rx), platform::kSockEvRead);
  // Nobody reads: no further READ and no wake-ups from this socket.
  int woken = -1;
  EXPECT_EQ(Quiet(sel, rx, &woken), 0u);
  EXPECT_EQ(woken, 0);
  // Reading one of two datagrams and re-enabling reports the one left.
  char buf[8];
  ASSERT_EQ(recv(rx, buf, sizeof buf, 0), 2);
  sel.Reenable(rx, platform::kSockEvRead);
  EXPECT_EQ(WaitFor(sel, rx), platform::kSockEvRead);
  ASSERT_EQ(recv(rx, buf, sizeof buf, 0), 2);
  sel.Reenable(rx, platform::kSockEvRead);
  EXPECT_EQ(Quiet(sel, rx), 0u);
  sel.Select(rx, 0);
  close(rx);
  close(tx);
}

TEST(SocketEventSelector, WriteComesBackOnlyAfterABlockedSend) {
  SocketEventSelector sel;
  TcpPair p = Connect(sel);
  ASSERT_EQ(WaitFor(sel, p.client), platform::kSockEvConnect | platform::kSockEvWrite);
  std::vector<char> chunk(65536, 'x');
  size_t sent = 0;
  // The client is non-blocking, so the loop ends with EAGAIN once the buffers between both ends
  // are full. A send may take only part of the 65536 bytes, hence the running total.
  for (;;) {
    ssize_t n = send(p.client, chunk.data(), chunk.size(), MSG_NOSIGNAL);
    if (n < 0) {
      ASSERT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
      break;
    }
    sent += static_cast<size_t>(n);
  }
  sel.Reenable(p.client, platform::kSockEvWrite);
  EXPECT_EQ(Quiet(sel, p.client), 0u);  // buffers still full
  size_t got = 0;
  // The server end is blocking, so recv waits for bytes still in flight; stopping at the sent
  // total keeps it from waiting forever.
  while (got < sent) {
    ssize_t n = recv(p.server, chunk.data(), chunk.size(), 0);
    ASSERT_GT(n, 0);
    got += static_cast<size_t>(n);
  }
  EXPECT_EQ(WaitFor(sel, p.client), platform::kSockEvWrite);
  EXPECT_EQ(Quiet(sel, p.client), 0u);
}

TEST(SocketEventSelector, CloseWaitsUntilTheDataIsRead) {
  SocketEventSelector sel;
  TcpPair p = Connect(sel);
  ASSERT_NE(WaitFor(sel, p.client), 0u);
  ASSERT_EQ(send(p.server, "last words", 10, MSG_NOSIGNAL), 10);
  close(p.server);
  p.server = -1;
  EXPECT_EQ(WaitFor(sel, p.client), platform::kSockEvRead);
  EXPECT_EQ(Quiet(sel, p.client), 0u);  // unread data holds the CLOSE back
  char buf[32];
  ASSERT_EQ(recv(p.client, buf, sizeof buf, 0), 10);
  sel.Reenable(p.client, platform::kSockEvRead);
  EXPECT_EQ(WaitFor(sel, p.client), platform::kSockEvClose);
  // The end of the stream is still there, but re-enabling READ must not report CLOSE a second
  // time.
  sel.Reenable(p.client, platform::kSockEvRead);
  EXPECT_EQ(Quiet(sel, p.client), 0u);  // one-shot
}

TEST(SocketEventSelector, ResetIsReportedAsRead) {
  SocketEventSelector sel;
  TcpPair p = Connect(sel);
  ASSERT_NE(WaitFor(sel, p.client), 0u);
  // Linger switched on with a time of 0 makes close send a reset instead of an orderly end.
  linger lg{1, 0};
  setsockopt(p.server, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
  close(p.server);
  p.server = -1;
  EXPECT_EQ(WaitFor(sel, p.client), platform::kSockEvRead);
  char buf[8];
  // The error must still be pending here: had the selector fetched it with SO_ERROR, that would
  // have cleared it and recv would not fail with ECONNRESET.
  EXPECT_EQ(recv(p.client, buf, sizeof buf, 0), -1);
  EXPECT_EQ(errno, ECONNRESET);
}

TEST(SocketEventSelector, AcceptIsRearmedByReenable) {
  SocketEventSelector sel;
  int lst = Listener();
  ASSERT_EQ(sel.Select(lst, platform::kSockEvAccept), 0);
  sockaddr_in a = Loopback(PortOf(lst));
  int c1 = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int c2 = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(connect(c1, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(connect(c2, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  EXPECT_EQ(WaitFor(sel, lst), platform::kSockEvAccept);
  EXPECT_EQ(Quiet(sel, lst), 0u);
  int s1 = accept4(lst, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(s1, 0);
  // One accept leaves the second connection queued, so re-arming reports ACCEPT again without a
  // new client.
  sel.Reenable(lst, platform::kSockEvAccept);
  EXPECT_EQ(WaitFor(sel, lst), platform::kSockEvAccept);
  for (int fd : {s1, c1, c2, lst}) close(fd);
}

TEST(SocketEventSelector, WakeKindsAndSelection) {
  SocketEventSelector sel;
  EXPECT_EQ(sel.Wait(0), platform::kWaitTimeout);
  sel.Wake();
  sel.Wake();
  EXPECT_EQ(sel.Wait(1000), platform::kWaitSockets);
  EXPECT_EQ(sel.Wait(0), platform::kWaitTimeout);  // both wakes folded into one
  sel.WakeTimer();
  EXPECT_EQ(sel.Wait(1000), platform::kWaitTimer);

  int fd = BoundUdp();
  EXPECT_EQ(sel.Select(fd, platform::kSockEvRead), 0);
  EXPECT_EQ(sel.Count(), 1u);
  // BoundUdp creates a blocking socket, so the flag seen here was set by Select.
  EXPECT_TRUE(fcntl(fd, F_GETFL) & O_NONBLOCK);
  EXPECT_EQ(sel.Select(fd, 0), 0);
  EXPECT_EQ(sel.Count(), 0u);
  EXPECT_EQ(sel.Select(-1, platform::kSockEvRead), EBADF);
  close(fd);
}

}  // namespace
