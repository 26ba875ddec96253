/*
 * Drives the JSON client over real loopback TCP sockets and checks the events it posts, the lines
 * it logs and the messages that reach the servers. The fixture starts four fake servers on one
 * port, gives the client a fake clock, a captured log and a recording event sender, and tears the
 * client down before the network manager it borrows. A typical test connects a list of links, acts
 * at one end and waits on event counts; these only grow during a test, so the expected figures are
 * running totals. Reconnect timing follows the fake clock, which stands still until a test
 * advances it. To show that something did not arrive, tests first send marker notes and wait for
 * those.
 */
#include "intercom/abonent_json_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/string_utils.h"
#include "base_testing/fake_clock.h"
#include "intercom/device_enums.h"
#include "intercom/messages/dect_messages.h"
#include "intercom/messages/panel_messages.h"
#include "intercom_testing/fake_json_server.h"
#include "json_transport/json_tcp_connect.h"
#include "json_transport_testing/text_test_msg.h"
#include "net/net_manager_multi.h"
#include "net/packet.h"
#include "net/packet_pipe.h"
#include "net_testing/net_test_log.h"
#include "net_testing/tcp_test_peer.h"
#include "net_testing/tls_test_support.h"
#include "base_testing/wait_until.h"
#include "net_testing/free_port.h"
#include "base/mutex.h"

namespace CrvClient {
namespace {

using namespace std::chrono_literals;
using testing::FakeJsonServer;
using testing::RecordingEventSender;

// The default argument lets a note be built without a text, which is then filled in when a
// received message is parsed; tests tell notes apart by that text.
class NoteMsg : public Network::json_testing::TextTestMsg {
 public:
  explicit NoteMsg(std::wstring t = L"") : TextTestMsg(L"note", std::move(t)) {}
};
using NoteFactory = Network::json_testing::TextTestFactory<NoteMsg>;

// The server side of the built messages, notes besides.
class BuiltMessagesFactory : public Network::IJsonMsgFactory {
 public:
  // Names not listed here, "note" among them, fall through to the note factory, so servers using
  // this factory still understand plain notes.
  std::unique_ptr<Network::JsonMsg> Create(const std::wstring& name) override {
    if (name == L"btn") return std::make_unique<Network::Corvane::JsonMsgButtonEvent>();
    if (name == L"dect-unit-presence") return std::make_unique<Network::Corvane::JsonMsgDectUnitPresence>();
    if (name == L"dect-registration-mode-change")
      return std::make_unique<Network::Corvane::JsonMsgDectRegistrationMode>();
    if (name == L"dect-unit-call-state")
      return std::make_unique<Network::Corvane::JsonMsgDectUnitButtonEvent>();
    return NoteFactory().Create(name);
  }
};

// Fails to serialise the first time only, so that one link's post fails and the others' do not.
class FailsOnceMsg : public NoteMsg {
 public:
  explicit FailsOnceMsg(std::wstring t) : NoteMsg(std::move(t)) {}
  // The error is returned before target is touched. One object is posted to several links, so the
  // count runs across them: the first link to serialise it fails and later ones get the normal
  // note.
  ErrInfo Serialize(JSON::Value& target) const override {
    if (calls_++ == 0) return ERR_INFO_HERE("FailsOnceMsg::Serialize").SetErrorText(L"refused once");
    return NoteMsg::Serialize(target);
  }

 private:
  // Mutable because Serialize is const yet has to remember that it has already failed once.
  mutable int calls_ = 0;
};

// Keeps every line with the client clock's steady time at which it was written.
std::shared_ptr<testing_support::FakeProcessLog> MakeTimedLog(const cmn::Clock& clock, bool streamsOn) {
  auto log = Network::net_testing::MakeLog(streamsOn);
  // The log keeps the clock's address, not a copy, so the clock must outlive any writing to the
  // log. The fixture ensures this by declaring clock_ ahead of log_.
  log->clock = &clock;
  return log;
}

// Collects the bytes of the packets that reach a pipe.
struct PipeSink : Network::IPacketPipeReceiver {
  // Copies the bytes out before dropping the packet; the reset leaves the caller's pointer null,
  // which marks the packet as consumed. The lock is needed because packets arrive while the test
  // thread polls Received().
  void OnPipePacket(std::unique_ptr<Network::Packet>& packet) override {
    os::MutexLock lock(mutex);
    received.emplace_back(reinterpret_cast<const char*>(packet->Data()), packet->Size());
    packet.reset();
  }
  // Returns a copy made under the lock, so the caller can compare it while further packets are
  // being added.
  std::vector<std::string> Received() {
    os::MutexLock lock(mutex);
    return received;
  }
  os::Mutex mutex;
  std::vector<std::string> received;
};

// An index into this array means the same thing throughout: server i, its address and, with the
// list from FourLinks(), link i. Different loopback addresses let four listeners share one port
// number.
const std::array<const wchar_t*, 4> kHosts = {L"127.0.0.1", L"127.0.0.2", L"127.0.0.3", L"127.0.0.4"};

class AbonentJsonClientTest : public ::testing::Test {
 protected:
  // The manager comes first because the servers hold a reference to it. If StartServers() fails
  // fatally, the test framework skips the test body and still runs TearDown().
  void SetUp() override {
    Network::NetManagerOptions options;
    options.log = serverLog_;
    net_ = std::make_unique<Network::NetManagerMulti>(L"ClientTest", true, 2, false, options);
    StartServers();
  }
  void TearDown() override {
    // The order matters: the client uses net_ through a pointer that owns nothing, and the servers
    // use it by reference, so both must be gone before the manager is.
    client_.reset();
    for (auto& s : servers_) s.reset();
    net_.reset();
  }

  void StartServers() {
    // A port found free may still be taken on one of the four addresses, or be taken before the
    // servers bind it. A round counts only if all four start; otherwise those that did are dropped
    // and a new port is tried, five times at most.
    for (int attempt = 0; attempt < 5; ++attempt) {
      port_ = Network::net_testing::FreeLoopbackPort();
      bool all = true;
      for (size_t i = 0; i < servers_.size(); ++i) {
        servers_[i] = std::make_unique<FakeJsonServer>(*net_, kHosts[i], &factory_, serverLog_);
        ErrInfo started = servers_[i]->Start(port_);
        all = all && started.IsOk();
        // A failed start is an expected outcome here, already noted in all, so the result is
        // marked as handled.
        started.SetChecked();
      }
      if (all) return;
      for (auto& s : servers_) s.reset();
    }
    FAIL() << "no common free port on 127.0.0.1 to 127.0.0.4";
  }

  // Servers "A" (127.0.0.1, .2) and "B" (.3, .4), plain TCP.
  std::vector<JsonClientParams> FourLinks() const {
    std::vector<JsonClientParams> list;
    for (size_t i = 0; i < kHosts.size(); ++i) {
      JsonClientParams p;
      // The name is what groups links into one server: links 0 and 1 are two ways to A, links 2
      // and 3 two ways to B. The duplicate filter works within such a group.
      p.name = i < 2 ? L"A" : L"B";
      p.serverAddress = kHosts[i];
      p.serverPort = port_;
      p.secure = false;
      list.push_back(p);
    }
    return list;
  }

  // The clock and factory are passed as plain pointers to fixture members, so a client built from
  // these settings must not outlive the fixture. Tests change single fields of the returned copy
  // before calling MakeClient().
  AbonentJsonClientSettings Settings() {
    AbonentJsonClientSettings s;
    s.clock = &clock_;
    s.log = log_;
    s.factory = &factory_;
    return s;
  }

  void MakeClient(AbonentJsonClientSettings settings, Network::PacketPipeManager* pipes = nullptr) {
    // The fixture owns the manager and outlives the client.
    std::shared_ptr<Network::INetManager> net(std::shared_ptr<void>(), net_.get());
    client_.reset(CreateAbonentJsonClient(&sender_, net, pipes, std::move(settings)));
  }

  // Starts the client on the list and waits until every link is up at both ends.
  void StartConnected(const std::vector<JsonClientParams>& list) {
    if (!client_) MakeClient(Settings());
    client_->SetConnections(list);
    ASSERT_TRUE(client_->Start().IsOk());
    ASSERT_TRUE(sender_.WaitUntil([&] { return sender_.Count(EventIdServerTcpConnect) == list.size(); }))
        << log_->Dump();
    // The connect event tells only of the client's end. A test that posts from the server at once
    // needs the accepted link registered there too, hence the second wait.
    for (size_t i = 0; i < list.size(); ++i)
      ASSERT_TRUE(servers_[i]->WaitUntil([&] { return servers_[i]->Links().size() == 1; }));
    ASSERT_EQ(client_->GetClientStates(nullptr), list.size());
  }

  // Posts a note with the given msg_id on server i's link.
  void PostNote(size_t server, uint32_t msgId, const std::wstring& text) {
    auto note = std::make_shared<NoteMsg>(text);
    note->msg_id = msgId;
    ASSERT_TRUE(servers_[server]->PostToLinks(note));
  }

  std::vector<std::wstring> ReceivedNotes() const {
    std::vector<std::wstring> out;
    // The cast skips messages of other types, so the result holds notes alone, in the order their
    // events were recorded. That order means nothing between links.
    for (const auto& e : sender_.Of<ServerTcpMessageEvent>())
      if (auto* note = dynamic_cast<const NoteMsg*>(e->Message.get())) out.push_back(note->text);
    return out;
  }

  // Every link delivers in order: once a marker sent after them has arrived from each of the
  // given servers, everything they sent before has been through the filter.
  void Flush(const std::vector<size_t>& servers) {
    const size_t before = Markers();
    // Each marker gets an id of its own, 900001, 900002 and so on. With a shared id, the markers
    // on two links of one server would count as copies, one would be filtered out and the wait
    // below would never reach its total.
    for (size_t i : servers) PostNote(i, 900000 + static_cast<uint32_t>(++flushes_), L"flush");
    ASSERT_TRUE(sender_.WaitUntil([&] { return Markers() == before + servers.size(); }));
  }
  size_t Markers() const {
    const auto notes = ReceivedNotes();
    return static_cast<size_t>(std::count(notes.begin(), notes.end(), L"flush"));
  }
  size_t NotesOtherThanFlush() const {
    size_t n = 0;
    for (const auto& text : ReceivedNotes()) n += text != L"flush" ? 1 : 0;
    return n;
  }

  // Declaration order carries meaning here: log_ takes the address of clock_ in its initialiser,
  // and destruction runs in reverse, so client_, declared last, goes before the sender, factory,
  // log and clock it points to.
  testing_support::FakeClock clock_;
  std::shared_ptr<testing_support::FakeProcessLog> log_ = MakeTimedLog(clock_, true);
  std::shared_ptr<testing_support::FakeProcessLog> serverLog_ = Network::net_testing::MakeLog(true, 1);
  NoteFactory factory_;
  Network::PacketPipeManager clientPipes_;
  Network::PacketPipeManager serverPipes_;
  std::unique_ptr<Network::NetManagerMulti> net_;
  std::array<std::unique_ptr<FakeJsonServer>, 4> servers_;
  int port_ = 0;
  // Never reset within a test, which keeps marker ids unique over repeated Flush() calls.
  int flushes_ = 0;
  RecordingEventSender sender_;
  std::unique_ptr<IAbonentJsonClient> client_;
};

TEST_F(AbonentJsonClientTest, ConnectsEveryLinkOnceAndNamesItAfterItsServer) {
  StartConnected(FourLinks());
  // The number at the end is the position in the whole list, not within one server, so B's links
  // carry 2 and 3.
  const std::array<const wchar_t*, 4> names = {L"A#Abonent-JSON-client.0", L"A#Abonent-JSON-client.1",
                                               L"B#Abonent-JSON-client.2", L"B#Abonent-JSON-client.3"};
  std::set<std::wstring> peerIds;
  for (const auto& e : sender_.Of<ServerTcpConnectEvent>()) peerIds.insert(e->Connection->GetPeerId());
  // StartConnected() has already pinned the number of connect events to four, so four different
  // ids mean one event per link.
  EXPECT_EQ(peerIds, std::set<std::wstring>(names.begin(), names.end()));
  for (size_t i = 0; i < names.size(); ++i) {
    const std::wstring addr = std::wstring(kHosts[i]) + L":" + std::to_wstring(port_);
    EXPECT_EQ(log_->Count(L"AbonentJsonClient: Initialized new JSON client connection: \"" +
                          std::wstring(names[i]) + L"\", " + addr),
              1);
    EXPECT_EQ(log_->Count(L"AbonentJsonClient: Connected JSON client \"" + std::wstring(names[i]) +
                          L"\" to " + addr),
              1)
        << log_->Dump();
    EXPECT_EQ(servers_[i]->AcceptCount(), 1u);
  }
  EXPECT_EQ(log_->Count(L"AbonentJsonClient: Initializing 4 JSON clients connections."), 1);

  std::vector<JsonClientState> states;
  EXPECT_EQ(client_->GetClientStates(&states), 4u);
  ASSERT_EQ(states.size(), 4u);
  for (size_t i = 0; i < states.size(); ++i) {
    EXPECT_EQ(states[i].serverAddress, kHosts[i]);
    EXPECT_EQ(states[i].serverPort, port_);
    // State 2 is what a connected link reports; a link whose connect failed reports 0 in a later
    // test.
    EXPECT_EQ(states[i].state, 2);
  }

  ASSERT_TRUE(client_->Stop().IsOk());
  // The vector still holds four entries from the call above, so the later check that it is empty
  // also shows that old contents are cleared.
  EXPECT_EQ(client_->GetClientStates(&states), 0u) << "the thread drops every link on its way out";
  // Once before the first list, once on the way out.
  EXPECT_EQ(log_->Count(L"AbonentJsonClient: Disconnecting JSON clients..."), 2);
  ASSERT_TRUE(client_->Deinit().IsOk());
  EXPECT_EQ(client_->GetClientStates(&states), 0u);
  EXPECT_TRUE(states.empty());
}

// The owner asks for the link states when it handles a connect event; a link that came up before its
// connect call returned must already count.
TEST_F(AbonentJsonClientTest, ALinkCountsAsConnectedWhenItsConnectEventIsPosted) {
  os::Mutex mutex;
  std::vector<std::pair<std::wstring, int32_t>> seen;  // peer id, its state at the event
  // The handler calls back into the client from within the event, so this also requires that
  // GetClientStates() can be called at that moment without blocking for good.
  sender_.onEvent = [&](const Sync::EventPtr& event) {
    auto connect = std::dynamic_pointer_cast<const ServerTcpConnectEvent>(event);
    if (!connect) return;
    const std::wstring peerId = connect->Connection->GetPeerId();
    // The link's list position is read back from its peer id: "B#Abonent-JSON-client.2" gives "2"
    // after the last dot, hence index 2.
    const size_t index = std::stoul(peerId.substr(peerId.rfind(L'.') + 1));
    std::vector<JsonClientState> states;
    client_->GetClientStates(&states);
    os::MutexLock lock(mutex);
    // A link missing from the state list is recorded as -1, so it fails the later comparison with
    // 2 instead of being read out of range.
    seen.emplace_back(peerId, index < states.size() ? states[index].state : -1);
  };
  // Whether the event could overtake the state depends on timing, so the connect is repeated: five
  // rounds of four links give the 20 entries expected below.
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    if (round == 0) {
      StartConnected(FourLinks());
    } else {
      const size_t before = sender_.Count(EventIdServerTcpConnect);
      client_->RequestReconnect();
      ASSERT_TRUE(sender_.WaitUntil([&] { return sender_.Count(EventIdServerTcpConnect) == before + 4; }));
    }
  }
  // The handler refers to local variables of this test while the client lives on until TearDown(),
  // so it must be removed before they go out of scope.
  sender_.onEvent = nullptr;
  os::MutexLock lock(mutex);
  ASSERT_EQ(seen.size(), 20u);
  for (const auto& [peerId, state] : seen) EXPECT_EQ(state, 2) << cmn::WideToUtf8(peerId);
}

// All four notes share msg_id 7. Within A the second copy is dropped, and likewise within B, but
// A's 7 and B's 7 are different messages, so two events remain.
TEST_F(AbonentJsonClientTest, TwoCopiesFromOneServerGiveOneEventAndServersNeverCollide) {
  StartConnected(FourLinks());
  PostNote(0, 7, L"A over 1");
  PostNote(1, 7, L"A over 2");
  PostNote(2, 7, L"B over 1");
  PostNote(3, 7, L"B over 2");
  ASSERT_TRUE(servers_[0]->PostToLinks(std::make_shared<Network::JsonMsgIdle>()));
  Flush({0, 1, 2, 3});

  // Either copy may arrive first, so only the leading letter is compared. A multiset is used so
  // that a second copy getting through would show up as an extra letter.
  std::multiset<wchar_t> fromServer;
  for (const auto& text : ReceivedNotes())
    if (text != L"flush") fromServer.insert(text[0]);
  EXPECT_EQ(fromServer, (std::multiset<wchar_t>{L'A', L'B'}));
  // The idle message from server 0 was sent ahead of its marker, so by now it has been handled and
  // must have produced no message event.
  for (const auto& e : sender_.Of<ServerTcpMessageEvent>()) EXPECT_NE(e->Message->GetName(), L"idle");

  // A third copy begins a new pair.
  PostNote(0, 7, L"A again");
  Flush({0});
  // Two from the first round plus this one. Had the id stayed known after its pair was complete,
  // the count would still be 2.
  EXPECT_EQ(NotesOtherThanFlush(), 3u);
}

TEST_F(AbonentJsonClientTest, AServerWithOneLinkIsNotFiltered) {
  auto list = FourLinks();
  list.pop_back();  // A, A, B
  StartConnected(list);
  PostNote(2, 9, L"B first");
  PostNote(2, 9, L"B second");
  PostNote(0, 9, L"A over 1");
  PostNote(1, 9, L"A over 2");
  Flush({0, 1, 2});
  // B has a single link, so equal ids there are not copies and both pass; A's two copies count
  // once: 2 + 1 = 3.
  EXPECT_EQ(NotesOtherThanFlush(), 3u);
}

TEST_F(AbonentJsonClientTest, AOneLinkListDeliversEveryCopy) {
  auto list = FourLinks();
  list.resize(1);
  StartConnected(list);
  PostNote(0, 11, L"one");
  PostNote(0, 11, L"two");
  Flush({0});
  EXPECT_EQ(NotesOtherThanFlush(), 2u);
}

TEST_F(AbonentJsonClientTest, AStoppedServerIsReportedAndReconnectedOnlyAfterThePeriod) {
  AbonentJsonClientSettings settings = Settings();
  settings.reconnectPeriod = 3s;
  MakeClient(settings);
  // Read before the client starts. The clock does not move until the test advances it, so the
  // first attempts carry exactly this time.
  const auto firstPass = clock_.SteadyNow();
  StartConnected(FourLinks());
  // A message server A sent on one link only; its key stays pending.
  PostNote(0, 42, L"before restart");
  // Makes sure the client has taken in note 42 before the servers stop, so that its key really is
  // waiting for a second copy.
  Flush({0, 1});

  servers_[0]->Stop();
  servers_[1]->Stop();
  ASSERT_TRUE(sender_.WaitUntil([&] { return sender_.Count(EventIdServerTcpDisconnect) == 2; }));
  std::set<std::wstring> down;
  for (const auto& e : sender_.Of<ServerTcpDisconnectEvent>()) {
    down.insert(e->Connection->GetPeerId());
    EXPECT_EQ(e->Reason, L"closed by peer") << "an orderly close is no error, but says who closed";
  }
  EXPECT_EQ(down, (std::set<std::wstring>{L"A#Abonent-JSON-client.0", L"A#Abonent-JSON-client.1"}));
  EXPECT_EQ(log_->Count(L"AbonentJsonClient: Disconnected JSON client \"A#Abonent-JSON-client.0\" from"), 1);
  EXPECT_EQ(client_->GetClientStates(nullptr), 2u);

  // Both servers must listen again before the clock moves. The attempt at 3 s is the only one that
  // the frozen clock allows, and it has to succeed.
  ASSERT_TRUE(servers_[0]->Start(port_).IsOk());
  ASSERT_TRUE(servers_[1]->Start(port_).IsOk());
  // Stopping 1 ms short gives an early attempt a time of its own: one made at 2999 ms would fail
  // the comparison with firstPass + 3s further down.
  clock_.Advance(3s - 1ms);
  clock_.Advance(1ms);
  ASSERT_TRUE(sender_.WaitUntil([&] { return sender_.Count(EventIdServerTcpConnect) == 6; })) << log_->Dump();
  ASSERT_TRUE(servers_[0]->WaitUntil([&] { return servers_[0]->Links().size() == 1; }));
  ASSERT_TRUE(servers_[1]->WaitUntil([&] { return servers_[1]->Links().size() == 1; }));
  for (const auto& at : log_->TimesOf(L"Attempt to connect JSON client \"A#Abonent-JSON-client.0\""))
    EXPECT_TRUE(at == firstPass || at == firstPass + 3s) << "attempt off the reconnect period";
  EXPECT_EQ(log_->TimesOf(L"Attempt to connect JSON client \"A#Abonent-JSON-client.0\"").size(), 2u);
  // B's link stayed up, so the pass that reconnects A must not try it again.
  EXPECT_EQ(log_->TimesOf(L"Attempt to connect JSON client \"B#Abonent-JSON-client.2\"").size(), 1u);

  // The restarted server counts its msg_ids from the start again; its fresh message must pass.
  PostNote(0, 42, L"after restart");
  Flush({0, 1});
  const auto notes = ReceivedNotes();
  EXPECT_EQ(std::count(notes.begin(), notes.end(), L"after restart"), 1);
}

// A peer that resets the link gives a disconnect whose reason carries the socket error, whether
// the reset is seen before or after the connect.
TEST_F(AbonentJsonClientTest, AResetLinkReportsTheSocketError) {
  // A peer that accepts and resets at once.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(0x7F000005);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
  ASSERT_EQ(::listen(fd, 4), 0);
  socklen_t len = sizeof(a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  std::thread resetter([fd] {
    // Bounded, so that a client that never connects fails the test instead of hanging it.
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10000) != 1) return;
    const int peer = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) return;
    // Lingering switched on with a time of zero makes close() send a reset instead of an orderly
    // end of stream.
    linger l{1, 0};
    ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
    ::close(peer);
  });
  JsonClientParams p;
  p.name = L"C";
  p.serverAddress = L"127.0.0.5";
  p.serverPort = ntohs(a.sin_port);
  p.secure = false;
  MakeClient(Settings());
  client_->SetConnections({p});
  ASSERT_TRUE(client_->Start().IsOk());
  resetter.join();
  // The result is kept first and asserted only after the listening socket is closed, so the
  // descriptor is released even when the wait fails.
  const bool down = sender_.WaitUntil([&] { return sender_.Count(EventIdServerTcpDisconnect) >= 1; });
  ::close(fd);
  ASSERT_TRUE(down) << log_->Dump();
  const auto event = sender_.Of<ServerTcpDisconnectEvent>().front();
  EXPECT_EQ(event->Connection->GetPeerId(), L"C#Abonent-JSON-client.0");
  // The slash closes the number: without it, the search would also accept a longer code that
  // merely begins with the same digits.
  EXPECT_NE(event->Reason.find(L"ErrCode: " + std::to_wstring(ECONNRESET) + L"/"), std::wstring::npos)
      << event->Reason << L"\n"
      << log_->Dump();
}

// A link that drops without a socket error still says why: its server closed it, or the server
// stayed silent past the keep-alive time-out.
TEST_F(AbonentJsonClientTest, ALinkDroppedWithoutAnErrorSaysWhy) {
  struct Case {
    const char* name;
    bool serverCloses;  // else it stays silent
    const wchar_t* reason;
  };
  // The second text contains the idle time-out set below, so the two 300 ms values have to change
  // together.
  const Case cases[] = {
      {"closed by the server", true, L"closed by peer"},
      {"silent server", false, L"time-out: nothing received for 300 ms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Network::net_testing::RawTcpListener server;
    AbonentJsonClientSettings settings = Settings();
    settings.clock = nullptr;  // the keep-alive runs on the exchange's own timer
    // These run in real time. The raw listener never answers, so nothing the client sends each 100
    // ms brings a reply and the 300 ms of silence run out.
    settings.idleTimeout = 300ms;
    settings.idlePeriod = 100ms;
    settings.servicePeriod = 50ms;
    MakeClient(settings);
    JsonClientParams p;
    p.name = L"S";
    p.serverAddress = L"127.0.0.1";
    p.serverPort = server.Port();
    p.secure = false;
    client_->SetConnections({p});
    ASSERT_TRUE(client_->Start().IsOk());
    std::unique_ptr<Network::net_testing::RawTcpConn> accepted = server.Accept();
    ASSERT_TRUE(accepted);
    // Both cases record into the same sender, so the second starts with an event already counted;
    // only a rise above this figure belongs to the current case.
    const size_t before = sender_.Count(EventIdServerTcpDisconnect);
    // An orderly close: what the client sent meanwhile, unread, would turn a full close into a reset.
    if (c.serverCloses) ::shutdown(accepted->Fd(), SHUT_WR);
    ASSERT_TRUE(sender_.WaitUntil([&] { return sender_.Count(EventIdServerTcpDisconnect) > before; }))
        << log_->Dump();
    EXPECT_EQ(sender_.Of<ServerTcpDisconnectEvent>().back()->Reason, c.reason);
    // Logged after the event is posted.
    const std::wstring line = L"Disconnected JSON client \"S#Abonent-JSON-client.0\" from 127.0.0.1:" +
                              std::to_wstring(server.Port()) + L" (" + c.reason + L")";
    EXPECT_TRUE(testing_support::WaitUntil([&] { return log_->Count(line) == 1; })) << log_->Dump();
    ASSERT_TRUE(client_->Stop().IsOk());
    // Each case needs its own settings and listener, so the client is dropped here and built anew
    // in the next round.
    client_.reset();
  }
}

TEST_F(AbonentJsonClientTest, AFailedConnectIsLoggedAndRetriedAfterThePeriodWithoutStoppingOthers) {
  auto list = FourLinks();
  list.resize(2);
  list[0].serverAddress = L"";  // no address: the connect fails at once
  MakeClient(Settings());
  client_->SetConnections(list);
  ASSERT_TRUE(client_->Start().IsOk());
  // The text ends in "to :" because the address is empty and only the colon before the port is
  // left.
  const std::wstring failed =
      L"AbonentJsonClient: Error connecting JSON client \"A#Abonent-JSON-client.0\" to :";
  ASSERT_TRUE(sender_.WaitUntil([&] { return sender_.Count(EventIdServerTcpConnect) == 1; }));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return log_->Count(failed) == 1; })) << log_->Dump();
  EXPECT_EQ(sender_.Of<ServerTcpConnectEvent>().front()->Connection->GetPeerId(), L"A#Abonent-JSON-client.1");
  // The return value counts connected links alone, while the filled vector also has an entry for
  // the link that failed, at its list position with state 0.
  ASSERT_TRUE(testing_support::WaitUntil([&] { return client_->GetClientStates(nullptr) == 1; }));
  std::vector<JsonClientState> states;
  client_->GetClientStates(&states);
  EXPECT_EQ(states.at(0).state, 0);
  ASSERT_TRUE(servers_[1]->WaitUntil([&] { return servers_[1]->AcceptCount() == 1; }));

  // The settings leave the reconnect period at its default, and 5 s on the fake clock must be
  // enough for a second attempt on the failed link.
  clock_.Advance(5s);
  ASSERT_TRUE(testing_support::WaitUntil([&] { return log_->Count(failed) == 2; })) << log_->Dump();
  // The connected link is not touched by the passes.
  EXPECT_EQ(log_->Count(L"Attempt to connect JSON client \"A#Abonent-JSON-client.1\""), 1);
  EXPECT_EQ(servers_[1]->AcceptCount(), 1u);
}

TEST_F(AbonentJsonClientTest, AReconnectRequestDropsAndReconnectsEveryLinkAtOnce) {
  StartConnected(FourLinks());
  // The clock stands still: the spacing of attempts does not apply.
  client_->RequestReconnect();
  // Four connects from the start plus four new ones, with no clock advance in between.
  ASSERT_TRUE(sender_.WaitUntil([&] { return sender_.Count(EventIdServerTcpConnect) == 8; })) << log_->Dump();
  EXPECT_EQ(log_->Count(L"AbonentJsonClient: Received reconnect request. Reconnecting JSON clients now."), 1);
  for (auto& s : servers_) EXPECT_TRUE(s->WaitUntil([&] { return s->AcceptCount() == 2; }));
  // The one line stems from the first list: a reconnect request keeps the list and must not be
  // treated as new configuration.
  EXPECT_EQ(log_->Count(L"AbonentJsonClient: Received new configuration parameters."), 1);
}

// A link closed from this side reports itself nowhere: the client announces each one that was up, with
// why, before any new link's connect, so that its owner never counts a closed link as connected. A
// stop announces nothing.
TEST_F(AbonentJsonClientTest, LinksClosedForANewListOrAReconnectAreAnnouncedOnceEach) {
  StartConnected(FourLinks());
  auto serverA = FourLinks();
  serverA.resize(2);
  // The totals follow from the links that go and come. The reconnect closes 4 and opens 4, giving
  // 8 connects and 4 disconnects; the list with A alone closes 4 and opens 2, giving 10 and 8; the
  // empty list closes the last 2, giving 10 and 10.
  struct Step {
    const char* what;
    std::function<void()> act;
    size_t connects, disconnects;  // totals after the step
    const wchar_t* reason;
  } steps[] = {
      {"reconnect", [&] { client_->RequestReconnect(); }, 8, 4, L"closed for a reconnect"},
      {"server A only", [&] { client_->SetConnections(serverA); }, 10, 8, L"closed for a new list of servers"},
      {"no server", [&] { client_->SetConnections({}); }, 10, 10, L"closed for a new list of servers"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const size_t before = sender_.Count(EventIdServerTcpDisconnect);
    const size_t connectsAtStart = sender_.Count(EventIdServerTcpConnect);
    step.act();
    ASSERT_TRUE(sender_.WaitUntil([&] {
      return sender_.Count(EventIdServerTcpConnect) == step.connects &&
             sender_.Count(EventIdServerTcpDisconnect) == step.disconnects;
    })) << log_->Dump();
    const auto downs = sender_.Of<ServerTcpDisconnectEvent>();
    std::set<std::wstring> closed;
    // Events from earlier steps stay in the record, so checking begins at the index where this
    // step's disconnects start.
    for (size_t i = before; i < downs.size(); ++i) {
      EXPECT_EQ(downs[i]->Reason, step.reason);
      closed.insert(downs[i]->Connection->GetPeerId());
    }
    // Comparing the number of different peer ids with the number of new events catches one link
    // being announced twice in place of another.
    EXPECT_EQ(closed.size(), step.disconnects - before);
    // Every announcement is posted before the first connect of the links that follow.
    const auto events = sender_.Events();
    size_t lastDown = 0, connectsBefore = 0;
    for (size_t i = 0; i < events.size(); ++i)
      if (events[i]->GetId() == EventIdServerTcpDisconnect) lastDown = i;
    // In the first step events 0 to 3 are connects, 4 to 7 disconnects and 8 to 11 connects again.
    // The last disconnect is at 7 with four connects before it, equal to connectsAtStart; a new
    // link that connected too early would make it five.
    for (size_t i = 0; i < lastDown; ++i) connectsBefore += events[i]->GetId() == EventIdServerTcpConnect;
    EXPECT_EQ(connectsBefore, connectsAtStart);
  }
  EXPECT_EQ(client_->GetClientStates(nullptr), 0u);

  client_->SetConnections(serverA);
  ASSERT_TRUE(sender_.WaitUntil([&] { return sender_.Count(EventIdServerTcpConnect) == 12; })) << log_->Dump();
  ASSERT_TRUE(client_->Stop().IsOk());
  // Two links were up when the client stopped, yet the total stays at the 10 reached before.
  EXPECT_EQ(sender_.Count(EventIdServerTcpDisconnect), 10u);
}

TEST_F(AbonentJsonClientTest, AnEqualListChangesNothingAndAnyChangedFieldRestartsAll) {
  StartConnected(FourLinks());
  client_->SetConnections(FourLinks());
  // Both are read in one pass: an equal list would otherwise hide the reconnect request.
  client_->RequestReconnect();
  ASSERT_TRUE(sender_.WaitUntil([&] { return sender_.Count(EventIdServerTcpConnect) == 8; })) << log_->Dump();
  EXPECT_EQ(log_->Count(L"Received reconnect request."), 1);
  // Still the line from the first list: setting an equal one is not reported as new configuration.
  EXPECT_EQ(log_->Count(L"Received new configuration parameters. Restarting JSON clients now."), 1);

  auto changed = FourLinks();
  // One field of one link differs, and still all four links restart, which takes the connect total
  // from 8 to 12.
  changed[3].fromTcpPipeName = L"FromTcp";
  client_->SetConnections(changed);
  ASSERT_TRUE(sender_.WaitUntil([&] { return sender_.Count(EventIdServerTcpConnect) == 12; }))
      << log_->Dump();
  EXPECT_EQ(log_->Count(L"Received new configuration parameters. Restarting JSON clients now."), 2);
  // One for the first list and one for the changed list; the reconnect in between reuses the links
  // already set up and logs no such line.
  EXPECT_EQ(log_->Count(L"AbonentJsonClient: Initializing 4 JSON clients connections."), 2);
}

TEST_F(AbonentJsonClientTest, SendsReachEveryConnectedLinkWithOneMsgId) {
  // Quiet links: a post's trace line would render the message before it is packed.
  auto quiet = MakeTimedLog(clock_, false);
  AbonentJsonClientSettings settings = Settings();
  settings.log = quiet;
  MakeClient(settings);
  StartConnected(FourLinks());
  auto hasOn = [&](size_t i, const std::function<bool(const Network::JsonMsg&)>& match) {
    for (const auto& m : servers_[i]->Messages())
      if (match(*m)) return true;
    return false;
  };
  // Waits on the servers one after another and gives up at the first that never gets a match, so
  // true means that all four received the message.
  auto onAll = [&](const std::function<bool(const Network::JsonMsg&)>& match) {
    for (size_t i = 0; i < servers_.size(); ++i)
      if (!servers_[i]->WaitUntil([&] { return hasOn(i, match); })) return false;
    return true;
  };

  NoteMsg request(L"request");
  const uint32_t id = client_->Send(request);
  // Send() writes the id it chose into the message passed in, so the caller can match a later
  // acknowledgement against it.
  EXPECT_EQ(id, request.msg_id);
  EXPECT_TRUE(onAll([&](const Network::JsonMsg& m) {
    auto* note = dynamic_cast<const NoteMsg*>(&m);
    return note && note->msg_id == id && note->text == L"request";
  }));

  // An acknowledged id of 0 is a value like any other here and must arrive as 0.
  const uint32_t okId = client_->SendOk(0);
  EXPECT_TRUE(onAll([&](const Network::JsonMsg& m) {
    return m.GetName() == L"ok" && m.msg_id == okId && m.ack_msg_id == 0;
  }));
  const uint32_t errorId = client_->SendError(3, L"bad request", 77);
  EXPECT_TRUE(onAll([&](const Network::JsonMsg& m) {
    auto* error = dynamic_cast<const Network::JsonMsgError*>(&m);
    return error && error->msg_id == errorId && error->code == 3 && error->txt == L"bad request" &&
           error->ack_msg_id == 77;
  }));

  // The first link's post fails; the other three still get the message.
  auto flaky = std::make_shared<FailsOnceMsg>(L"flaky");
  const uint32_t flakyId = client_->SendToAllServers(flaky);
  EXPECT_EQ(flakyId, flaky->msg_id);
  auto isFlaky = [&](const Network::JsonMsg& m) { return m.msg_id == flakyId; };
  for (size_t i = 1; i < servers_.size(); ++i)
    EXPECT_TRUE(servers_[i]->WaitUntil([&] { return hasOn(i, isFlaky); }));
  // Acts as a marker on link 0, which delivers in order. Once it has arrived, the failed message
  // can no longer be on its way, and its absence below is conclusive.
  const uint32_t afterId = client_->Send(NoteMsg(L"after"));
  EXPECT_TRUE(servers_[0]->WaitUntil(
      [&] { return hasOn(0, [&](const Network::JsonMsg& m) { return m.msg_id == afterId; }); }));
  EXPECT_FALSE(hasOn(0, isFlaky));
}

TEST_F(AbonentJsonClientTest, BuiltMessagesCarryTheirArguments) {
  // Local to this test, while the servers keep its address. That is why the client and servers are
  // destroyed at the end of the body and not left to TearDown().
  BuiltMessagesFactory serverFactory;
  for (size_t i = 0; i < servers_.size(); ++i) {
    // The assignment destroys the old server before the new one starts, which frees the address
    // and port that Start() is about to bind.
    servers_[i] = std::make_unique<FakeJsonServer>(*net_, kHosts[i], &serverFactory, serverLog_);
    ASSERT_TRUE(servers_[i]->Start(port_).IsOk());
  }
  auto list = FourLinks();
  list.resize(1);
  StartConnected(list);
  // Finds the message by the id its send call returned. It gives null when the wait runs out, and
  // the cast of null stays null, so the caller's ASSERT_TRUE fails cleanly.
  auto received = [&](uint32_t id) -> std::shared_ptr<Network::JsonMsg> {
    std::shared_ptr<Network::JsonMsg> found;
    servers_[0]->WaitUntil([&] {
      for (const auto& m : servers_[0]->Messages())
        if (m->msg_id == id) found = m;
      return found != nullptr;
    });
    return found;
  };

  // The three arguments differ from one another, so a mix-up in their order would show in the
  // fields.
  auto button = std::dynamic_pointer_cast<Network::Corvane::JsonMsgButtonEvent>(
      received(client_->SendButtonEvent(4, 3, 2)));
  ASSERT_TRUE(button);
  EXPECT_EQ(button->btn_id, 4);
  EXPECT_EQ(button->direction_id, 3);
  EXPECT_EQ(button->action, 2);

  Network::Corvane::DectUnitPresenceInfo unit;
  unit.UnitId = L"unit-7";
  unit.ChannelNum = 3;
  auto presence = std::dynamic_pointer_cast<Network::Corvane::JsonMsgDectUnitPresence>(
      received(client_->SendDectUnitPresence({unit, unit})));
  ASSERT_TRUE(presence);
  // Two equal units are sent on purpose: the list must arrive with both, in full and without
  // merging.
  EXPECT_EQ(presence->Units, (std::vector<Network::Corvane::DectUnitPresenceInfo>{unit, unit}));

  auto mode = std::dynamic_pointer_cast<Network::Corvane::JsonMsgDectRegistrationMode>(
      received(client_->SendDectRegistrationMode(CorvaneCommon::DectRegistrationMode::Roaming, 12)));
  ASSERT_TRUE(mode);
  EXPECT_EQ(mode->Mode, CorvaneCommon::DectRegistrationMode::Roaming);
  EXPECT_EQ(mode->Number, 12);

  auto key = std::dynamic_pointer_cast<Network::Corvane::JsonMsgDectUnitButtonEvent>(
      received(client_->SendDectUnitButtonEvent(L"unit-7", 5, 1)));
  ASSERT_TRUE(key);
  EXPECT_EQ(key->UnitId, L"unit-7");
  EXPECT_EQ(key->ButtonNumber, 5);
  EXPECT_EQ(key->Action, 1u);
  client_.reset();
  for (auto& s : servers_) s.reset();
}

TEST_F(AbonentJsonClientTest, WithoutAFactoryInTheSettingsTheCatalogueBuildsReceivedMessages) {
  AbonentJsonClientSettings settings = Settings();
  // With no factory given, the client must fall back on its own catalogue. The server keeps the
  // note factory, which is enough because it only sends the button message and never has to parse
  // one.
  settings.factory = nullptr;
  MakeClient(settings);
  auto list = FourLinks();
  list.resize(1);
  StartConnected(list);
  auto button = std::make_shared<Network::Corvane::JsonMsgButtonEvent>();
  button->btn_id = 9;
  ASSERT_TRUE(servers_[0]->PostToLinks(button));
  ASSERT_TRUE(sender_.WaitUntil([&] { return sender_.Count(EventIdServerTcpMessage) == 1; }));
  auto* received = dynamic_cast<const Network::Corvane::JsonMsgButtonEvent*>(
      sender_.Of<ServerTcpMessageEvent>()[0]->Message.get());
  ASSERT_NE(received, nullptr);
  EXPECT_EQ(received->btn_id, 9);
  EXPECT_EQ(received->msg_id, button->msg_id);
}

TEST_F(AbonentJsonClientTest, LinksCarryTheirServersPipes) {
  PipeSink atServerB;
  PipeSink atClient;
  auto serverPipe = serverPipes_.GetPipe(L"SrvB", &atServerB);
  // The sink's address serves twice, as the receiver and as the user key under which the pipe was
  // obtained; the same key is handed to Release() at the end.
  serverPipe->AddReceiver(&atServerB, &atServerB);
  auto fromTcp = clientPipes_.GetPipe(L"FromTcp", &atClient);
  fromTcp->AddReceiver(&atClient, &atClient);
  // Only B's two servers attach the receiving pipe, so bytes that turn up in atServerB cannot have
  // gone to A. The hook must be set before the client connects.
  for (size_t i = 2; i < 4; ++i)
    servers_[i]->onAccept = [this](const std::shared_ptr<Network::IJsonTcpConnect>& link) {
      link->SetRecvPipe(&serverPipes_, L"SrvB");
    };
  auto list = FourLinks();
  for (auto& p : list) {
    // Both links of a server share one outgoing pipe, ToTcpA or ToTcpB, while everything received
    // from any server goes into the single pipe FromTcp.
    p.toTcpPipeName = L"ToTcp" + p.name;
    p.fromTcpPipeName = L"FromTcp";
  }
  MakeClient(Settings(), &clientPipes_);
  StartConnected(list);

  // Only the address is used, as a key for GetPipe() and Release(); the value has no meaning.
  int user = 0;
  auto toB = clientPipes_.GetPipe(L"ToTcpB", &user);
  auto packet = Network::Packet::Create(8);
  packet->Append("to-b", 4);
  toB->PushPacket(std::move(packet));
  EXPECT_TRUE(testing_support::WaitUntil([&] { return atServerB.Received().size() == 1; }));
  // The packet was pushed once into a pipe that two links share, and it is expected at server B
  // once.
  EXPECT_EQ(atServerB.Received(), std::vector<std::string>{"to-b"});

  auto fromA = std::make_shared<Network::Packet>(8);
  fromA->Append("from-a", 6);
  ErrInfo posted = servers_[0]->Links().at(0)->Post(fromA);
  ASSERT_TRUE(posted.IsOk());
  EXPECT_TRUE(testing_support::WaitUntil([&] { return atClient.Received().size() == 1; }));
  EXPECT_EQ(atClient.Received(), std::vector<std::string>{"from-a"});

  // The client goes first because its links still use the pipes. The pipes are then released while
  // the sinks, which are locals, still exist.
  client_.reset();
  toB->Release(&user);
  fromTcp->Release(&atClient);
  serverPipe->Release(&atServerB);
}

TEST_F(AbonentJsonClientTest, LifecycleCallsOutOfOrderAreRefused) {
  MakeClient(Settings());
  struct Step {
    const char* what;
    std::function<ErrInfo()> call;
    const wchar_t* error;  // null: success
  };
  // The steps run in order on one client, each starting from the state the previous one left. A
  // refused call must leave that state unchanged: after the refused "deinit while running", "stop"
  // still succeeds. The last step leaves the client running for the checks that follow.
  const Step steps[] = {
      {"stop before start", [&] { return client_->Stop(); }, L"AbonentJsonClient: already stopped."},
      {"deinit before start", [&] { return client_->Deinit(); }, nullptr},
      {"start", [&] { return client_->Start(); }, nullptr},
      {"start again", [&] { return client_->Start(); }, L"AbonentJsonClient: already started."},
      {"deinit while running", [&] { return client_->Deinit(); }, L"AbonentJsonClient: not stopped yet."},
      {"stop", [&] { return client_->Stop(); }, nullptr},
      {"stop again", [&] { return client_->Stop(); }, L"AbonentJsonClient: already stopped."},
      {"deinit", [&] { return client_->Deinit(); }, nullptr},
      {"start after deinit", [&] { return client_->Start(); }, nullptr},
  };
  for (const Step& step : steps) {
    ErrInfo result = step.call();
    if (step.error) {
      EXPECT_FALSE(result.IsOk()) << step.what;
      EXPECT_EQ(result.GetText(), step.error) << step.what;
    } else {
      EXPECT_TRUE(result.IsOk()) << step.what << ": "
                                 << std::string(result.GetText().begin(), result.GetText().end());
    }
    result.SetChecked();
  }
  // Two starts and one stop succeeded; the refused calls log neither line.
  EXPECT_EQ(log_->Count(L"AbonentJsonClient: Starting processing thread"), 2);
  EXPECT_EQ(log_->Count(L"AbonentJsonClient: Stopping processing thread"), 1);

  // Without any list: nothing to send on, yet every send answers its msg_id.
  std::vector<JsonClientState> states{JsonClientState{}};
  EXPECT_EQ(client_->GetClientStates(&states), 0u);
  EXPECT_TRUE(states.empty());
  NoteMsg note(L"nowhere");
  EXPECT_EQ(client_->Send(note), note.msg_id);
  EXPECT_NE(client_->SendOk(1), 0u);
  // Destroyed while running: the destructor stops and joins the thread.
  client_.reset();
}

TEST_F(AbonentJsonClientTest, StartWithoutANetworkManagerFails) {
  // Creating the client without a manager works; it is Start() that refuses. The client then
  // counts as never started, so Stop() gives the same answer as for a client already stopped.
  client_.reset(CreateAbonentJsonClient(&sender_, nullptr, nullptr, Settings()));
  ErrInfo result = client_->Start();
  EXPECT_FALSE(result.IsOk());
  result.SetChecked();
  ErrInfo stop = client_->Stop();
  EXPECT_EQ(stop.GetText(), L"AbonentJsonClient: already stopped.");
  stop.SetChecked();
}

}  // namespace
}  // namespace CrvClient
