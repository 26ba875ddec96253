/*
 * Checks how DesktopServerMessageController turns the stored DesktopConfig into JSON/TCP links and
 * reacts when the configuration, the links or the brain change. Most tests store a configuration
 * in the brain, let the controller hand a list of links to the client, and watch the result from
 * three sides: the recorder wrapped around the client, the messages that reached the fake servers,
 * and the log lines. Work happens on other threads, so a test waits for the links to settle before
 * it takes a baseline or makes a change. The last fixture does without servers and checks what
 * remains after the controller is destroyed.
 */
#include "desktop/desktop_server_message_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/process_log.h"
#include "base/string_utils.h"
#include "base_testing/fake_clock.h"
#include "base_testing/temp_folder.h"
#include "core/memory_key_storage_filer.h"
#include "desktop/build_version_info.h"
#include "desktop/operator_view.h"
#include "desktop/desktop_config.h"
#include "desktop/desktop_records.h"
#include "desktop_testing/fake_intercom_server.h"
#include "desktop_testing/recording_json_client.h"
#include "desktop_testing/server_links_fixture.h"
#include "intercom/messages/conversation_list_messages.h"
#include "intercom/messages/intercom_gui_action_messages.h"
#include "intercom/messages/setup_messages.h"
#include "intercom_testing/fake_json_server.h"
#include "json/value.h"
#include "net/net_manager_multi.h"
#include "net/openssl_contexts.h"
#include "net_testing/net_test_log.h"
#include "net_testing/tls_test_support.h"
#include "base_testing/wait_until.h"

namespace {

using namespace CrvDesktop;
using DesktopTest::RecordingJsonClient;

// The parameter selects plain TCP (false) or TLS (true). It goes through Secure() both into the
// way the tests start servers and into the value expected in each link, so every TEST_P of this
// class runs in both modes.
class ServerLinksTest : public DesktopTest::ServerLinksFixture, public ::testing::WithParamInterface<bool> {
 protected:
  bool Secure() const override { return GetParam(); }
};

// The configuration names A main, A reserve and B main, and the list must hold them in that order.
// Both links to A share one outgoing pipe, while the incoming pipe is common to all three.
TEST_P(ServerLinksTest, StartBuildsOneLinkPerConfiguredAddressWithItsLogLine) {
  Make(Config());
  // The list may arrive after Make returns; front() on an empty recorder would be undefined, so
  // the wait comes first.
  ASSERT_TRUE(testing_support::WaitUntil([&] { return !recorder_->Lists().empty(); }));
  const auto list = recorder_->Lists().front();
  // Has to be an ASSERT: the loop below indexes rows, which has exactly three entries, by the
  // position in the list.
  ASSERT_EQ(list.size(), 3u);
  struct Row {
    const wchar_t* name;
    const wchar_t* address;
    const wchar_t* own;
    const wchar_t* toPipe;
    const wchar_t* role;
  };
  // The own address differs by role: main links bind to the first desktop address, and the reserve
  // link gets the second one, which is empty in this configuration.
  const Row rows[] = {{L"A", kHosts[kA1], L"127.0.0.1", L"DesktopTcpAudio.to_tcp.A", L"A (main)"},
                      {L"A", kHosts[kA2], L"", L"DesktopTcpAudio.to_tcp.A", L"A (reserve)"},
                      {L"B", kHosts[kB1], L"127.0.0.1", L"DesktopTcpAudio.to_tcp.B", L"B (main)"}};
  for (size_t i = 0; i < list.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list[i].name, rows[i].name);
    EXPECT_EQ(list[i].serverAddress, rows[i].address);
    EXPECT_EQ(list[i].serverPort, port_);
    EXPECT_EQ(list[i].secure, Secure());
    EXPECT_EQ(list[i].selfAddress, rows[i].own);
    EXPECT_EQ(list[i].selfPort, 0);
    EXPECT_EQ(list[i].toTcpPipeName, rows[i].toPipe);
    EXPECT_EQ(list[i].fromTcpPipeName, L"DesktopTcpAudio.from_tcp");
    EXPECT_EQ(log_->Count(L"DesktopServerMessageController: Setup client \"Desk(client-uniq)\" JSON/TCP "
                          L"connection to server " +
                          std::wstring(rows[i].role) + L" at \"" + rows[i].address + L":" +
                          std::to_wstring(port_) + L"\""),
              1);
  }
  // B has no reserve address configured, so it must be skipped without a setup line.
  EXPECT_EQ(log_->Count(L"to server B (reserve)"), 0);
  WaitAllUp();
  EXPECT_TRUE(log_->Contains(
      L"DesktopServerMessageController: JSON/TCP connections info passed to connection engine"));
}

// The login is compared as JSON, so the test pins the key names and value types that go over the
// wire, not just the members of the message class.
TEST_P(ServerLinksTest, EveryLinkGetsOneLoginWithTheStoredIdentityThenTheLinkStates) {
  Make(Config());
  WaitAllUp();
  const BuildVersionInfo build = GetBuildVersionInfo();
  for (size_t i = 0; i < servers_.size(); ++i) {
    SCOPED_TRACE(i);
    const auto logins = Of<Network::Corvane::JsonMsgLogin>(*servers_[i]);
    // An ASSERT because logins[0] is read next; more than one login would mean that a link logged
    // in twice.
    ASSERT_EQ(logins.size(), 1u);
    const JSON::Value v = Json(*logins[0]);
    const std::pair<const wchar_t*, std::wstring> texts[] = {{L"peer-type", L"Desktop"},
                                                             {L"peer-id", L"client-uniq"},
                                                             {L"guid", L"device-guid"},
                                                             {L"rtp-addr", L"127.0.0.1"},
                                                             {L"rtp-addr2", L""},
                                                             {L"tcp-addr-server-a", kHosts[kA1]},
                                                             {L"tcp-addr-server-a2", kHosts[kA2]},
                                                             {L"tcp-addr-server-b", kHosts[kB1]},
                                                             {L"tcp-addr-server-b2", L""},
                                                             {L"mac-addr", L"02:00:00:00:00:01"},
                                                             {L"device-name", L"Desk"},
                                                             {L"chan-id-0", L"abonent-uniq"},
                                                             {L"chan-name-0", L"Operator"},
                                                             {L"build-ver", build.Version},
                                                             {L"build-date", build.Date}};
    // The default is an empty string, so for the keys expected to be empty this passes whether the
    // key is absent or present and empty.
    for (const auto& [key, value] : texts) EXPECT_EQ(v.GetWStringOr(key, L""), value) << cmn::WideToUtf8(key);
    // The channel mask has one bit per channel: two channels give binary 11, which is 3. A mono
    // configuration gives 1, as a later test checks.
    const std::pair<const wchar_t*, int64_t> numbers[] = {{L"rtp-port", 5004},
                                                          {L"tcp-port-server-a", port_},
                                                          {L"tcp-port-server-b", port_},
                                                          {L"num-chans", 2},
                                                          {L"chan-mask", 3},
                                                          {L"protocol-version", 5},
                                                          {L"rtp-sync-protocol-version", 1},
                                                          {L"stretch-buffer-type", 2},
                                                          {L"system", 1},
                                                          {L"custom-slots-layout-columns", 4},
                                                          {L"custom-slots-layout-rows", 3}};
    // The default of -99 equals none of the expected numbers, so a missing key fails here instead
    // of passing by accident.
    for (const auto& [key, value] : numbers) EXPECT_EQ(v.GetInt64Or(key, -99), value) << cmn::WideToUtf8(key);
    // The reader fills an absent "mac-addr2" as empty.
    EXPECT_EQ(v.GetWStringOr(L"mac-addr2", L""), L"");
    // FindItem returning null means that the key is not in the message at all, which is stricter
    // than an empty value.
    EXPECT_EQ(v.FindItem(L"mobile-device-token"), nullptr);
    const JSON::Value* caps = v.FindItem(L"capabilities");
    ASSERT_NE(caps, nullptr);
    EXPECT_TRUE(caps->GetBoolOr(L"rtp-over-tcp", false));
    EXPECT_EQ(caps->FindItem(L"service-type"), nullptr);
    EXPECT_EQ(logins[0]->Password, L"");
  }
  EXPECT_EQ(log_->Count(L"TCP notification: JSON/TCP connected. id="), 3);
  EXPECT_TRUE(log_->Contains(L"active_connections=3"));
}

// The four numbers given to WaitLinkStates stand for A main, A reserve, B main and B reserve: 1 is
// a link that is up, 0 one that is down, 2 one that is not configured. The first argument is the
// server that must receive those states. For example {1, 0, 0, 2} becomes {1, 1, 0, 2} once A's
// reserve server starts.
TEST_P(ServerLinksTest, LinksComingAndGoingAreReportedAndTheLastOneClearsTheConnectionState) {
  // Stopped before Make, so that the first attempts on these two links fail and A's main link
  // comes up alone.
  servers_[kA2]->Stop();
  servers_[kB1]->Stop();
  Make(Config());
  // The first link alone: the other configured links are down, the unconfigured B2 absent.
  ASSERT_TRUE(WaitLinkStates(kA1, {1, 0, 0, 2})) << cmn::WideToUtf8(log_->Dump());
  // Started on the same port, because the client keeps trying the address and port it was
  // configured with.
  ASSERT_TRUE(servers_[kA2]->Start(port_, Secure()).IsOk());
  ASSERT_TRUE(WaitLinkStates(kA2, {1, 1, 0, 2}));
  ASSERT_TRUE(WaitLinkStates(kA1, {1, 1, 0, 2}));
  // A failed attempt's event can report the new link before its own event logs it in.
  ASSERT_TRUE(WaitCount<Network::Corvane::JsonMsgLogin>(kA2, 1));
  // A's main server must still have a single login: another link coming up is reported to it as a
  // state, not by logging in again.
  EXPECT_EQ(Of<Network::Corvane::JsonMsgLogin>(*servers_[kA1]).size(), 1u);
  EXPECT_EQ(Of<Network::Corvane::JsonMsgLogin>(*servers_[kA2]).size(), 1u);

  // A stale "connected" record, as the server's "connect" leaves it.
  ASSERT_TRUE(brain_->DoVoidFuncSync([&] {
    DesktopConnectionState state;
    state.ConnectedToServer = true;
    state.ActiveServerIpAddr1 = L"127.0.0.1";
    brain_->GetStorage()->SetTypedValue(L"DesktopConnectionState0", Storage::MakeValue(state),
                                        Storage::MakeOperationInfo(L"test"));
  }));
  servers_[kA1]->Stop();
  ASSERT_TRUE(WaitLinkStates(kA2, {0, 1, 0, 2}));
  // One link is still up, so losing the other must leave the record as it is.
  EXPECT_TRUE(StoredState()->ConnectedToServer);

  // This was the last link that was up; B has been down since the start. Its close is what has to
  // clear the stored record.
  servers_[kA2]->Stop();
  ASSERT_TRUE(testing_support::WaitUntil([&] { return !StoredState()->ConnectedToServer; }));
  EXPECT_EQ(StoredState()->ActiveServerIpAddr1, L"");  // replaced by a cleared record
  EXPECT_TRUE(log_->Contains(L"TCP notification: JSON/TCP disconnected. id="));
  EXPECT_TRUE(log_->Contains(L"active_connections=0 ("));
}

// A stored change that leaves no link up (no reachable port, or only servers that are down) leaves no
// server connected: the stale "connected" record is cleared, each link's close is logged, and each
// configured address without a port says so once.
struct NoLinkCase {
  const char* what;
  // Edits a copy of the fixture's configuration, which is then stored as one change.
  std::function<void(DesktopConfig&)> change;
  std::vector<size_t> down;  // servers stopped before the change
  int portLines;             // "its JSON port is 0" lines
};

// The parameter is an index into the array of cases inside the test. A case added there needs its
// index added to the instantiation, and an index past the end would read outside the array.
class NoLinkTest : public DesktopTest::ServerLinksFixture, public ::testing::WithParamInterface<int> {};

TEST_P(NoLinkTest, AChangeThatLeavesNoLinkLeavesNoServerConnected) {
  // The count of port lines follows the configured addresses: with both ports 0 it is A main, A
  // reserve and B main, so 3; with only port A at 0 it is the two addresses of A, so 2. In the
  // last case the ports stay valid and no such line is expected.
  const NoLinkCase cases[] = {
      {"both ports 0", [](DesktopConfig& c) { c.ServerJsonPortA = c.ServerJsonPortB = 0; }, {}, 3},
      {"port A 0, server B down", [](DesktopConfig& c) { c.ServerJsonPortA = 0; }, {kB1}, 2},
      {"server A moved, server B down",
       [](DesktopConfig& c) {
         // The port is kept and only the address moves, to one where the test runs no server. The
         // reserve address is cleared as well, or A's second link would stay up.
         c.ServerIpAddrA1 = L"127.0.0.9";
         c.ServerIpAddrA2.clear();
       },
       {kB1},
       0},
  };
  const NoLinkCase& test = cases[GetParam()];
  SCOPED_TRACE(test.what);
  Make(Config());
  WaitAllUp();
  // Starting from a record that says connected gives the wait below something to see; with a
  // record already cleared it would pass without the controller doing anything.
  DesktopConnectionState state;
  state.ConnectedToServer = true;
  state.ActiveServerIpAddr1 = kHosts[kA1];
  StoreState(state);
  // Stopping B here leaves A's links up, so the record is not cleared yet; the configuration
  // change must do it.
  for (size_t i : test.down) servers_[i]->Stop();
  DesktopConfig config = Config();
  test.change(config);
  StoreConfig(config);
  EXPECT_TRUE(testing_support::WaitUntil([&] { return !StoredState()->ConnectedToServer; })) << Dumps();
  // The state may be cleared before the client has taken the new list and closed its links.
  EXPECT_TRUE(testing_support::WaitUntil([&] { return client_->GetClientStates(nullptr) == 0u; })) << Dumps();
  // Read again once the links are closed, to show that their late close events did not bring the
  // connected record back.
  EXPECT_FALSE(StoredState()->ConnectedToServer);
  EXPECT_EQ(log_->Count(L"its JSON port is 0"), test.portLines) << Dumps();
  // Applies to the first two cases, where port A is 0. The line must appear once for the address,
  // not once per attempt.
  if (test.portLines > 0)
    EXPECT_EQ(log_->Count(L"DesktopServerMessageController: No JSON/TCP connection to server A (main) at "
                          L"\"127.0.0.1\": its JSON port is 0"),
              1);
  // Server A's links closed by the new list are logged as closed.
  EXPECT_TRUE(testing_support::WaitUntil(
      [&] { return log_->Count(L"active_connections=0 (closed for a new list of servers)") >= 1; }))
      << Dumps();
}

// One value for each entry of the array of cases in the test.
INSTANTIATE_TEST_SUITE_P(Cases, NoLinkTest, ::testing::Values(0, 1, 2));

// A server that refuses every attempt costs one line per link, then one count a minute for all the
// links: ten minutes of refused attempts (hundreds) write a few lines, and the refused connects none
// of their own.
TEST_P(ServerLinksTest, ARefusingServerIsLoggedOnceThenCountedOnceAMinute) {
  auto processLog = Network::net_testing::MakeLog(true);
  // The process log is global. It is installed before the client is made, so that lines from the
  // layers below the controller are caught from the first attempt.
  cmn::SetProcessLog(processLog);
  for (auto& s : servers_) s->Stop();
  // Nothing may start yet: StartAndRefuseFor starts the brain itself and then runs the ten minutes
  // of refusals.
  Make(Config(), /*start=*/false);
  // A fatal failure inside a helper returns from the helper alone; this macro makes the test stop
  // as well.
  ASSERT_NO_FATAL_FAILURE(StartAndRefuseFor(10));
  size_t bytes = 0;
  for (const std::wstring& line : log_->Lines()) bytes += line.size();
  // The limit is for the total over ten minutes. One line per attempt, with hundreds of attempts,
  // would soon exceed it.
  EXPECT_LT(bytes, 20u * 1024) << Dumps();
  // The number at the end of an id runs on across the servers: 0 and 1 are A's links and 2 is B's,
  // not 0 again.
  for (const wchar_t* id : {L"id=A#Abonent-JSON-client.0", L"id=A#Abonent-JSON-client.1", L"id=B#Abonent-JSON-client.2"}) {
    SCOPED_TRACE(cmn::WideToUtf8(id));
    EXPECT_GE(log_->Count(std::wstring(L"JSON/TCP disconnected. ") + id), 1);
  }
  // The repeats of all links: one short count line a minute.
  const int counts = log_->Count(L" more times in ");
  EXPECT_GE(counts, 1) << Dumps();
  // Ten minutes give about ten counts; the eleventh allows for a period that is cut by the start
  // or the end of the run.
  EXPECT_LE(counts, 11) << Dumps();
  // Equal counts mean that every "more times" line is about the disconnect notification, so no
  // other message was repeated often enough to be collapsed.
  EXPECT_EQ(log_->Count(L"TCP notification: JSON/TCP disconnected [the same "), counts) << Dumps();
  EXPECT_EQ(processLog->Count(L"Network::TcpSock::OnCloseEvent"), 0) << cmn::WideToUtf8(processLog->Dump());
  // Taken out again because it is global and would otherwise go on collecting lines from the tests
  // that follow.
  cmn::SetProcessLog(nullptr);
}

// Servers whose certificate the client refuses, every log at the program's default (level 2, the
// optional streams off).
class RefusedTlsServerTest : public DesktopTest::ServerLinksFixture {
 protected:
  // The logs are replaced in the constructor, which GoogleTest runs before SetUp, so they are in
  // place before anything is built with them.
  RefusedTlsServerTest() {
    netLog_ = Network::net_testing::MakeLog(false, 2);
    clientLog_ = Network::net_testing::MakeLog(false, 2);
  }
  bool Secure() const override { return true; }
  // The client does not trust the servers' certificate, so TCP connects but the TLS handshake
  // fails. That is another path than the refused connect of the test above.
  bool Trusted() const override { return false; }
};

// A refused TLS server is logged like a refusing one: a line per link, naming why, when the refusals
// start, then one count a minute for all the links. No layer below adds a line per attempt, and the
// lines are the same at every attempt so that they can be counted.
TEST_F(RefusedTlsServerTest, IsLoggedOnceThenCountedOnceAMinute) {
  auto processLog = Network::net_testing::MakeLog(false, 2);
  cmn::SetProcessLog(processLog);
  Make(Config(), /*start=*/false);
  ASSERT_NO_FATAL_FAILURE(StartAndRefuseFor(10));
  // The casts give all four pointers the same type, which the deduced initializer list requires.
  // Controller, network, client and process logs are added up, so a line per attempt in any of
  // them breaks the limit.
  const auto all = {log_, std::static_pointer_cast<testing_support::FakeProcessLog>(netLog_),
                    std::static_pointer_cast<testing_support::FakeProcessLog>(clientLog_), processLog};
  std::wstring dump;
  size_t bytes = 0;
  for (const auto& log : all) {
    dump += log->Dump();
    for (const std::wstring& line : log->Lines()) bytes += line.size();
  }
  // Eleven minutes: under 2 KB each.
  EXPECT_LT(bytes, 11u * 2048) << cmn::WideToUtf8(dump);
  for (const wchar_t* id : {L"id=A#Abonent-JSON-client.0", L"id=A#Abonent-JSON-client.1", L"id=B#Abonent-JSON-client.2"}) {
    SCOPED_TRACE(cmn::WideToUtf8(id));
    EXPECT_GE(log_->Count(std::wstring(L"JSON/TCP disconnected. ") + id), 1) << cmn::WideToUtf8(dump);
  }
  // Every link's line names why; the counts between them take the place of the attempts.
  EXPECT_EQ(log_->Count(L"TLS handshake failed: certificate refused: self-signed certificate"),
            log_->Count(L"JSON/TCP disconnected. id="))
      << cmn::WideToUtf8(dump);
  // The repeats can be counted as "the same" only if their text does not change, so an attempt
  // number or a time in the reason would break this check.
  const int counts = log_->Count(L"TCP notification: JSON/TCP disconnected [the same ");
  EXPECT_GE(counts, 1) << cmn::WideToUtf8(dump);
  EXPECT_LE(counts, 11) << cmn::WideToUtf8(dump);
  // The reason belongs in the controller's disconnect line; the process log must not mention the
  // failed handshake a second time.
  for (const wchar_t* part : {L"handshake", L"certificate", L"SSL"})
    EXPECT_EQ(processLog->Count(part), 0) << cmn::WideToUtf8(dump);
  cmn::SetProcessLog(nullptr);
}

// Covers the two ways metrics leave: a request from one server, which is answered on all links,
// and a direct SendMetrics call.
TEST_P(ServerLinksTest, MetricsGoToEveryLinkOnRequestAndWhenTheBrainSendsThem) {
  Make(Config());
  WaitAllUp();
  // B alone asks, yet the loop below expects one metrics message at each of the three servers.
  ASSERT_TRUE(servers_[kB1]->PostToLinks(std::make_shared<Network::JsonMsgGetMetrics>()));
  for (size_t i = 0; i < servers_.size(); ++i) ASSERT_TRUE(WaitCount<Network::JsonMsgMetrics>(i, 1)) << i;

  // Collecting and sending run on the brain's thread, as the controller's own handlers do.
  ASSERT_TRUE(
      brain_->DoVoidFuncSync([&] { controller_->SendMetrics(brain_->GetMetricsRegistry().Collect()); }));
  // Widened to 64 bits before multiplying: the product, 1765000000000000, does not fit in a 32-bit
  // int.
  const int64_t expectedTime = int64_t(1765000000) * 1000000;
  for (size_t i = 0; i < servers_.size(); ++i) {
    ASSERT_TRUE(WaitCount<Network::JsonMsgMetrics>(i, 2)) << i;
    // Looks at both messages, the requested one and the sent one. Each carries the same time and
    // an acknowledgement id of 0, so the answer to a request is not marked as a reply.
    for (const auto& m : Of<Network::JsonMsgMetrics>(*servers_[i])) {
      EXPECT_EQ(m->ClientTime, expectedTime);
      EXPECT_EQ(m->ack_msg_id, 0u);
    }
  }
}

// Walks through the three reactions in order of cost: a "setup" on the existing links, a new login
// on the same list, and a new list. Each step builds on the configuration stored before it, so the
// difference the controller sees is just the fields changed in that step.
TEST_P(ServerLinksTest, StoredConfigurationChangesBecomeSetupReconnectOrNewLinks) {
  Make(Config());
  WaitAllUp();
  // The baseline is a count taken once the links are up, since starting has already handed over a
  // list.
  const size_t listsBefore = recorder_->Lists().size();

  // A name only: one "setup" everywhere, same links.
  DesktopConfig renamed = Config();
  renamed.ClientName = L"Desk 2";
  StoreConfig(renamed);
  for (size_t i = 0; i < servers_.size(); ++i) {
    ASSERT_TRUE(WaitCount<Network::Corvane::JsonMsgSetup>(i, 1)) << i;
    EXPECT_EQ(Of<Network::Corvane::JsonMsgSetup>(*servers_[i]).back()->DeviceName, L"Desk 2");
  }
  EXPECT_EQ(recorder_->Lists().size(), listsBefore);
  EXPECT_EQ(recorder_->Reconnects(), 0);

  // The format together with the name: every link logs in again, and no "setup" is sent.
  DesktopConfig mono = renamed;
  mono.ClientName = L"Desk 3";
  mono.RtpAudioFormat.SetNumChans(1);
  StoreConfig(mono);
  // Read without a wait, so it depends on StoreConfig returning after the controller has handled
  // the change.
  EXPECT_EQ(recorder_->Reconnects(), 1);
  for (size_t i = 0; i < servers_.size(); ++i) {
    // Two logins in total: the one made at the start and the one after the reconnect.
    ASSERT_TRUE(WaitCount<Network::Corvane::JsonMsgLogin>(i, 2)) << i;
    const auto login = Of<Network::Corvane::JsonMsgLogin>(*servers_[i]).back();
    EXPECT_EQ(login->NumChans, 1);
    EXPECT_EQ(login->ChanMask, 1u);
    // The field is left out for mono, while the stereo login above carries 2.
    EXPECT_FALSE(login->StretchBufferType.has_value());
    EXPECT_EQ(login->DeviceName, L"Desk 3");
  }
  size_t setups = 0;
  for (const auto& name : recorder_->Sent()) setups += name == L"setup" ? 1 : 0;
  // The recorder counts a message once however many links it goes to. The renaming reached three
  // servers but was a single send, and the mono step must not have added another although it
  // changed the name too.
  EXPECT_EQ(setups, 1u);

  // An address: a new link list without B's main address, and B's link closes.
  DesktopConfig noB = mono;
  noB.ServerIpAddrB1.clear();
  StoreConfig(noB);
  const auto lists = recorder_->Lists();
  // Exactly one more than at the start: neither the renaming nor the change of format handed over
  // a list.
  ASSERT_EQ(lists.size(), listsBefore + 1);
  ASSERT_EQ(lists.back().size(), 2u);
  // A's links come first, so removing B leaves A's reserve at index 1.
  EXPECT_EQ(lists.back()[1].serverAddress, kHosts[kA2]);
  ASSERT_TRUE(servers_[kB1]->WaitUntil([&] { return servers_[kB1]->Links().empty(); }));
}

// Every field of the network settings, and only those, makes the links anew, exactly once: by a new
// list of links, or by a reconnect where the list stays as it was.
TEST_P(ServerLinksTest, EachNetworkFieldMakesTheLinksAnewOnce) {
  Make(Config());
  WaitAllUp();
  // What a step must cause: nothing, a list that differs from the last one, or a reconnect with an
  // equal list.
  enum Remake { kNone, kNewList, kReconnect };
  // The steps add up on one configuration, so their order matters. The B reserve address set early
  // on is what a later step clears, and that step also sets the channels back to 2 after the one
  // before made them 1. The desktop's second address gives a new list because reserve links exist
  // at that point and carry it as their own address.
  const struct {
    const char* field;
    std::function<void(DesktopConfig&)> change;
    Remake remake;
  } steps[] = {
      {"ServerSecureTCP", [](DesktopConfig& c) { c.ServerSecureTCP = !c.ServerSecureTCP; }, kNewList},
      {"ServerIpAddrA1", [](DesktopConfig& c) { c.ServerIpAddrA1 = L"127.0.0.9"; }, kNewList},
      {"ServerIpAddrA2", [](DesktopConfig& c) { c.ServerIpAddrA2 = L"127.0.0.10"; }, kNewList},
      {"ServerJsonPortA", [](DesktopConfig& c) { c.ServerJsonPortA += 1; }, kNewList},
      {"ServerIpAddrB1", [](DesktopConfig& c) { c.ServerIpAddrB1 = L"127.0.0.11"; }, kNewList},
      {"ServerIpAddrB2", [](DesktopConfig& c) { c.ServerIpAddrB2 = L"127.0.0.12"; }, kNewList},
      {"ServerJsonPortB", [](DesktopConfig& c) { c.ServerJsonPortB += 1; }, kNewList},
      {"AutoSelfIpEnabled", [](DesktopConfig& c) { c.AutoSelfIpEnabled = !c.AutoSelfIpEnabled; }, kReconnect},
      {"DesktopIpAddr1", [](DesktopConfig& c) { c.DesktopIpAddr1 = L"127.0.0.2"; }, kNewList},
      {"DesktopIpAddr2", [](DesktopConfig& c) { c.DesktopIpAddr2 = L"127.0.0.1"; }, kNewList},
      {"DesktopIpMask1", [](DesktopConfig& c) { c.DesktopIpMask1 = L"255.255.0.0"; }, kReconnect},
      {"DesktopIpMask2", [](DesktopConfig& c) { c.DesktopIpMask2 = L"255.255.0.0"; }, kReconnect},
      {"DesktopRtpPort", [](DesktopConfig& c) { c.DesktopRtpPort += 2; }, kReconnect},
      {"DesktopRtpPort and RtpAudioFormat",
       [](DesktopConfig& c) {
         c.DesktopRtpPort += 2;
         c.RtpAudioFormat.SetNumChans(1);
       },
       kReconnect},
      {"ServerIpAddrB2 and RtpAudioFormat",
       [](DesktopConfig& c) {
         // An address and the audio format change together. The new list already makes every link
         // log in again, so a reconnect on top of it would make the links twice.
         c.ServerIpAddrB2.clear();
         c.RtpAudioFormat.SetNumChans(2);
       },
       kNewList},
      {"ClientName", [](DesktopConfig& c) { c.ClientName = L"Other"; }, kNone},
  };
  DesktopConfig config = Config();
  for (const auto& step : steps) {
    SCOPED_TRACE(step.field);
    // Recorder results are copied before the change, so that the last list before and after can be
    // compared.
    const auto before = recorder_->Lists();
    const int reconnects = recorder_->Reconnects();
    step.change(config);
    StoreConfig(config);
    const auto lists = recorder_->Lists();
    ASSERT_FALSE(lists.empty());
    // The size grows for a reconnect too: a change of a network field hands over a list even if it
    // equals the last one. Size alone therefore cannot tell the two apart, and the next check
    // compares the contents.
    EXPECT_EQ(lists.size(), before.size() + (step.remake == kNone ? 0 : 1));
    EXPECT_EQ(lists.back() != before.back(), step.remake == kNewList);
    EXPECT_EQ(recorder_->Reconnects(), reconnects + (step.remake == kReconnect ? 1 : 0));
    const auto& made = lists.back();
    // The first link is A's main one, hence the comparison with port A. With kNone there is no new
    // list to look at.
    if (step.remake != kNone && !made.empty()) {
      EXPECT_EQ(made.front().secure, config.ServerSecureTCP);
      EXPECT_EQ(made.front().serverPort, int32_t(config.ServerJsonPortA));
    }
  }
}

// The controller must translate slot numbers when the column count changes, because a number
// encodes row and column: 5 is 1 * 4 + 1 with four columns and 1 * 2 + 1 = 3 with two.
TEST_P(ServerLinksTest, AColumnChangeSendsTheMovedSlotsInOneGuiActionsMessage) {
  // Two connections on a 4-column table: slot 0 (row 0) keeps its number, slot 5 (row 1, column 1)
  // becomes 3 on a 2-column table.
  Network::Corvane::JsonMsgConversationsList list;
  list.Conversations = std::make_shared<Network::Corvane::JsonMsgConversationsList::List>(2);
  for (size_t i = 0; i < 2; ++i) {
    auto& c = (*list.Conversations)[i];
    c.ConnectionId = i == 0 ? L"c0" : L"c5";
    c.PartnerInfo.Ref.Id = i == 0 ? L"partner-0" : L"partner-5";
    CorvaneCommon::PageSlotInfo slot;
    slot.Type = CorvaneCommon::SlotType::Permanent;
    slot.Slots = {i == 0 ? 0u : 5u};
    c.PageSlot = slot;
  }
  Make(Config());
  // The table is filled directly, on the brain's thread, so that the slots are held before the
  // layout changes.
  OnBrain([&] { view_.Reset(list.Conversations); });
  WaitAllUp();

  DesktopConfig narrow = Config();
  narrow.AbonentsLayout.Columns = 2;
  StoreConfig(narrow);
  for (size_t i = 0; i < servers_.size(); ++i) {
    ASSERT_TRUE(WaitCount<Network::Corvane::JsonMsgIntercomGuiActions>(i, 1)) << i;
    ASSERT_TRUE(WaitCount<Network::Corvane::JsonMsgSetup>(i, 1)) << i;
    const auto actions = Of<Network::Corvane::JsonMsgIntercomGuiActions>(*servers_[i]);
    ASSERT_EQ(actions.size(), 1u);
    // One action for two connections: slot 0 has the same number in both layouts, so c0 must not
    // be sent.
    ASSERT_EQ(actions[0]->Actions.size(), 1u);
    const auto& a = actions[0]->Actions[0];
    EXPECT_EQ(a.ConnectionId, L"c5");
    EXPECT_EQ(a.Abonent.Type, CorvaneCommon::AbonentType::Abonent);
    EXPECT_EQ(a.Abonent.Id, L"abonent-uniq");
    EXPECT_EQ(a.Partner.Id, L"partner-5");
    EXPECT_EQ(a.SelfState, CorvaneCommon::IntercomConnectionState::Off);
    ASSERT_TRUE(a.Slot.has_value());
    // The new number goes to the server as a request; the checks after the loop show that the
    // local table is not renumbered yet.
    EXPECT_EQ(a.Slot->Slots, std::vector<uint32_t>{3});
    EXPECT_EQ(Of<Network::Corvane::JsonMsgSetup>(*servers_[i]).back()->CustomSlotsLayoutColumns, 2u);
  }
  // The table keeps the server's numbering until the server answers.
  EXPECT_EQ(connections_.getSlotConnections(5).size(), 1u);

  // A table too narrow for a held slot: the error is logged and nothing is moved.
  DesktopConfig tooSmall = narrow;
  // With a single column there is no place for something held in column 1. The table still has
  // slot 5, as no server has answered the move.
  tooSmall.AbonentsLayout.Columns = 1;
  tooSmall.AbonentsLayout.Rows = 1;
  StoreConfig(tooSmall);
  for (size_t i = 0; i < servers_.size(); ++i)
    ASSERT_TRUE(WaitCount<Network::Corvane::JsonMsgSetup>(i, 2)) << i;
  // The second "setup" has arrived by now, so the change was handled; a count that is still 1
  // shows that no move was sent for it.
  for (size_t i = 0; i < servers_.size(); ++i)
    EXPECT_EQ(Of<Network::Corvane::JsonMsgIntercomGuiActions>(*servers_[i]).size(), 1u);
  bool errorLogged = false;
  // Level 0 is the error level, and rfind with position 0 tests whether the text starts with the
  // controller's prefix.
  for (const auto& [level, text, at] : log_->Entries())
    errorLogged = errorLogged || (level == 0 && text.rfind(L"DesktopServerMessageController: ", 0) == 0);
  EXPECT_TRUE(errorLogged) << cmn::WideToUtf8(log_->Dump());
}

// With no link up there is nobody to tell, but the client must still be stopped, and exactly once.
TEST_P(ServerLinksTest, StoppingBeforeAnyLinkStopsTheClientAndSendsNothing) {
  servers_[kA1]->Stop();
  servers_[kA2]->Stop();
  servers_[kB1]->Stop();
  Make(Config());
  // Waits until the client has its list, so that the stop meets a client already trying to
  // connect.
  ASSERT_TRUE(testing_support::WaitUntil([&] { return !recorder_->Lists().empty(); }));
  brain_->Stop();
  // Records for the fixture that the brain was stopped here.
  started_ = false;
  EXPECT_EQ(recorder_->Stops(), 1);
  EXPECT_TRUE(recorder_->Sent().empty());
}

// The generator names the two variants Plain and Tls, in place of the indexes 0 and 1, in test
// names and filters.
INSTANTIATE_TEST_SUITE_P(PlainAndTls, ServerLinksTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Tls" : "Plain";
                         });

// A change of the network settings while logged in: every link logs in again with the new values
// and the servers' lists fill the grid again, while the client's clock stands still (a link that
// waited for its retry period would never come back); a change outside them sends no login.
struct NetworkChange {
  // Also becomes the last part of the test name, so it has to be unique and made of letters,
  // digits and underscores.
  const char* name;
  // The settings logged in with, from the fixture's.
  std::function<void(DesktopConfig&)> start;
  std::function<void(DesktopConfig&)> change;
  // kNone also expects a "setup" at every server, which the test uses as its sign that the change
  // has been handled.
  enum Remake { kNone, kNewList, kReconnect } remake;
  // What the new login must carry, given the changed settings.
  std::function<void(const Network::Corvane::JsonMsgLogin&, const DesktopConfig&)> check;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the structure.
void PrintTo(const NetworkChange& c, std::ostream* out) { *out << c.name; }

// The fake servers answer every login, so a test can follow a change all the way from storage
// through the new login to the refilled grid.
class NetworkChangeTest : public DesktopTest::ServerLinksFixture,
                          public ::testing::WithParamInterface<NetworkChange> {
 protected:
  // All servers send the same list, so the grid must end up with 20 filled slots, not 20 for each
  // server.
  static constexpr size_t kAbonents = 20;

  void SetUp() override {
    ServerLinksFixture::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone; going on would use
    // servers that may not have started.
    if (HasFatalFailure()) return;
    // Set before Make, which builds the client that is to use this clock.
    clientClock_ = &clock_;
    std::vector<std::wstring> names;
    for (size_t i = 0; i < kAbonents; ++i) names.push_back(L"Abonent " + std::to_wstring(i));
    const auto list = DesktopTest::FakeIntercomServer::MakeConversations(names);
    // As a server answers a login: "connect", then the whole list.
    for (size_t i = 0; i < servers_.size(); ++i)
      servers_[i]->onMessage = [i, list](const std::shared_ptr<Network::IJsonTcpConnect>& link,
                                         const std::shared_ptr<Network::JsonMsg>& message) {
        // Other messages, such as "setup", get no answer, so the number of lists that arrive
        // equals the number of logins.
        if (message->GetName() != L"login") return;
        auto connect = std::make_shared<Network::Corvane::JsonMsgConnect>();
        connect->RtpPort = 7000;
        connect->SamplingRate = 16000;
        // B's server reports role 1, both servers of A report 0.
        connect->RedundRole = i == kB1 ? 1 : 0;
        auto conversations = std::make_shared<Network::Corvane::JsonMsgConversationsList>();
        // Each answer gets its own copy of the list, so messages to different links share no data.
        conversations->Conversations = std::make_shared<Network::Corvane::JsonMsgConversationsList::List>(list);
        // The order counts: a link gets "connect" first and then the list.
        link->Post(connect).SetChecked();
        link->Post(conversations).SetChecked();
      };
  }

  // The fake servers the configuration names.
  static std::vector<size_t> Reached(const DesktopConfig& c) {
    // Returns server indexes in ascending order, each one once even if two address fields name the
    // same host. Empty addresses and those of no fake server drop out: with B's address cleared
    // and A unchanged the result is A's two servers.
    std::vector<size_t> out;
    for (size_t i = 0; i < kHosts.size(); ++i)
      for (const std::wstring* address : {&c.ServerIpAddrA1, &c.ServerIpAddrA2, &c.ServerIpAddrB1, &c.ServerIpAddrB2})
        if (*address == kHosts[i] && std::find(out.begin(), out.end(), i) == out.end()) out.push_back(i);
    return out;
  }
  // Counts from the start of the test and is not reset by a reconnect, so a server reached before
  // and after a change ends at 2.
  size_t Logins(size_t server) { return Of<Network::Corvane::JsonMsgLogin>(*servers_[server]).size(); }
  size_t FilledSlots() {
    size_t n = 0;
    // The grid belongs to the brain's thread, so it is read there. OnBrain has to finish before it
    // returns, since the function writes to a local variable.
    OnBrain([&] { n = connections_.occupiedSlots().size(); });
    return n;
  }
};

// Brings the links up, takes baselines, stores one change and then checks either that nothing was
// remade or that each server still configured got exactly one new link, login and list.
TEST_P(NetworkChangeTest, LogsInAgainAndTheGridFillsAgain) {
  const NetworkChange& c = GetParam();
  DesktopConfig config = Config();
  if (c.start) c.start(config);
  Make(config);
  const std::vector<size_t> before = Reached(config);
  for (size_t s : before) ASSERT_TRUE(servers_[s]->WaitUntil([&] { return Logins(s) == 1; })) << s << "\n" << Dumps();
  // Every server's list has come.
  ASSERT_TRUE(testing_support::WaitUntil([&] {
    return GuiEvents<AbonentListResetEvent>().size() == before.size() && FilledSlots() == kAbonents;
  })) << Dumps();
  // Taken after every list has arrived; a baseline read earlier would count the tail of the first
  // connection as an effect of the change.
  std::array<size_t, 3> accepted{};
  for (size_t s = 0; s < servers_.size(); ++s) accepted[s] = servers_[s]->AcceptCount();
  const size_t lists = GuiEvents<AbonentListResetEvent>().size();
  const auto links = recorder_->Lists().back();
  std::array<size_t, 3> setups{};
  for (size_t s = 0; s < servers_.size(); ++s) setups[s] = CountNamed(*servers_[s], L"setup");

  c.change(config);
  StoreConfig(config);
  // Compares contents, not the number of lists, because a reconnect may hand over a list equal to
  // the last.
  EXPECT_EQ(recorder_->Lists().back() != links, c.remake == NetworkChange::kNewList);
  EXPECT_EQ(recorder_->Reconnects(), c.remake == NetworkChange::kReconnect ? 1 : 0);
  const std::vector<size_t> after = Reached(config);
  if (c.remake == NetworkChange::kNone) {
    // Its "setup" has gone out after anything the change could have asked of the links.
    for (size_t s : after) ASSERT_TRUE(WaitNamed(s, L"setup", setups[s] + 1)) << s;
    // No new login and no new accepted connection: the links of before are still in use.
    for (size_t s : after) {
      EXPECT_EQ(Logins(s), 1u) << s;
      EXPECT_EQ(servers_[s]->AcceptCount(), accepted[s]) << s;
    }
    EXPECT_EQ(FilledSlots(), kAbonents);
    EXPECT_EQ(GuiEvents<AbonentListResetEvent>().size(), lists);
    return;
  }
  for (size_t s : after) {
    // A server that was logged in before has two logins in total; one first named by the change
    // would have just one.
    const size_t expected = std::find(before.begin(), before.end(), s) != before.end() ? 2 : 1;
    ASSERT_TRUE(servers_[s]->WaitUntil([&] { return Logins(s) == expected; })) << s << "\n" << Dumps();
    // Gets the latest login together with the changed configuration, so a check can compare the
    // two. Cases without a check pass nullptr.
    if (c.check) c.check(*Of<Network::Corvane::JsonMsgLogin>(*servers_[s]).back(), config);
    // One new link each: the links were made anew once.
    EXPECT_EQ(servers_[s]->AcceptCount(), accepted[s] + 1) << s;
  }
  // Each server's list came again, and the grid is whole.
  ASSERT_TRUE(testing_support::WaitUntil([&] {
    // The filled grid alone would prove nothing, as it was full before the change; the extra reset
    // events show that the lists really came again.
    return GuiEvents<AbonentListResetEvent>().size() >= lists + after.size() && FilledSlots() == kAbonents;
  })) << Dumps();
}

using Login = Network::Corvane::JsonMsgLogin;
// Two cases remove an address first to get a reconnect where the same field would otherwise give a
// new list. Without B's address its port is part of no link, and without reserve servers the
// desktop's second address is bound by no link. The login still carries both values, so the
// servers have to be told by logging in again.
INSTANTIATE_TEST_SUITE_P(
    Fields, NetworkChangeTest,
    ::testing::Values(
        NetworkChange{"DesktopRtpPort", nullptr, [](DesktopConfig& c) { c.DesktopRtpPort = 27161; },
                      NetworkChange::kReconnect, [](const Login& l, const DesktopConfig&) { EXPECT_EQ(l.RtpPort, 27161); }},
        NetworkChange{"AutoSelfIpEnabled", nullptr, [](DesktopConfig& c) { c.AutoSelfIpEnabled = true; },
                      NetworkChange::kReconnect, nullptr},
        NetworkChange{"DesktopIpMask1", nullptr, [](DesktopConfig& c) { c.DesktopIpMask1 = L"255.0.0.0"; },
                      NetworkChange::kReconnect, nullptr},
        NetworkChange{"DesktopIpMask2", nullptr, [](DesktopConfig& c) { c.DesktopIpMask2 = L"255.0.0.0"; },
                      NetworkChange::kReconnect, nullptr},
        NetworkChange{"ServerJsonPortBWithoutServerB", [](DesktopConfig& c) { c.ServerIpAddrB1.clear(); },
                      [](DesktopConfig& c) { c.ServerJsonPortB += 1; }, NetworkChange::kReconnect,
                      [](const Login& l, const DesktopConfig& c) {
                        // The address stays empty while the changed port is sent all the same,
                        // which is the reason for the reconnect.
                        EXPECT_EQ(l.TcpAddrServerB, L"");
                        EXPECT_EQ(uint32_t(l.TcpPortServerB), c.ServerJsonPortB);
                      }},
        NetworkChange{"DesktopIpAddr2WithoutReserves", [](DesktopConfig& c) { c.ServerIpAddrA2.clear(); },
                      [](DesktopConfig& c) { c.DesktopIpAddr2 = L"127.0.0.7"; }, NetworkChange::kReconnect,
                      [](const Login& l, const DesktopConfig&) { EXPECT_EQ(l.RtpAddr2, L"127.0.0.7"); }},
        NetworkChange{"DesktopIpAddr1", nullptr, [](DesktopConfig& c) { c.DesktopIpAddr1 = L"127.0.0.5"; },
                      NetworkChange::kNewList, [](const Login& l, const DesktopConfig&) { EXPECT_EQ(l.RtpAddr, L"127.0.0.5"); }},
        NetworkChange{"ServerIpAddrA2AndRtpAudioFormat", nullptr,
                      [](DesktopConfig& c) {
                        // Address and format change in one store; the test's accept count then
                        // proves that the links were made anew once, not once for each field.
                        c.ServerIpAddrA2.clear();
                        c.RtpAudioFormat.SetNumChans(1);
                      },
                      NetworkChange::kNewList,
                      [](const Login& l, const DesktopConfig&) {
                        EXPECT_EQ(l.TcpAddrServerA2, L"");
                        EXPECT_EQ(l.NumChans, 1);
                      }},
        NetworkChange{"AbonentsLayout", nullptr, [](DesktopConfig& c) { c.AbonentsLayout.Rows += 2; },
                      NetworkChange::kNone, nullptr},
        NetworkChange{"AbonentName", nullptr, [](DesktopConfig& c) { c.AbonentName = L"Other"; },
                      NetworkChange::kNone, nullptr}),
    [](const ::testing::TestParamInfo<NetworkChange>& info) { return std::string(info.param.name); });

// The controller alone on a brain: no server is needed to see what it leaves behind.
class ControllerLifetimeTest : public ::testing::Test {
 protected:
  // Builds brain, network and client in that order, since the client is given pointers to the
  // other two.
  void SetUp() override {
    Core::BrainParams params;
    params.BaseFolder = folder_.wpath();
    params.Filer = Storage::MemoryKeyStorageFiler::Create();
    params.SuppressTimeEvents = true;
    DesktopConfig config;
    config.ClientUniq = L"u";
    config.ServerIpAddrA1 = L"127.0.0.1";
    config.ServerJsonPortA = 9;  // nothing listens: the link never comes up
    config.ServerSecureTCP = false;
    // The configuration is stored under its key before Init, so the controller finds it as soon as
    // the brain starts.
    params.InitialValues = {{L"DesktopConfig0", Storage::MakeValue(config)}};
    brain_ = std::make_unique<Core::BaseBrain>(params);
    ASSERT_TRUE(brain_->Init().IsOk());
    net_ = std::make_unique<Network::NetManagerMulti>(L"DesktopLifetimeTest", true, 1, false);
    CrvClient::AbonentJsonClientSettings settings;
    settings.log = log_;
    // An aliasing shared_ptr with an empty owner: it points to the network manager but does not
    // keep it alive. net_ remains the owner and has to outlive the client.
    std::shared_ptr<Network::INetManager> net(std::shared_ptr<void>(), net_.get());
    // The same object is held by a raw pointer, to read the records, and by client_, which takes
    // ownership two lines further on.
    recorder_ = new RecordingJsonClient(std::unique_ptr<CrvClient::IAbonentJsonClient>(
        CrvClient::CreateAbonentJsonClient(brain_.get(), net, nullptr, settings)));
    client_.reset(recorder_);
  }
  void TearDown() override {
    // The order is needed: the brain stops first so that no handler uses the client, then the
    // client goes, then the network manager it points to without owning.
    brain_->Stop();
    brain_->Deinit();
    client_.reset();
    net_.reset();
  }

  testing_support::TempFolder folder_;
  std::shared_ptr<testing_support::FakeProcessLog> log_ = Network::net_testing::MakeLog(true, 2);
  std::unique_ptr<Core::BaseBrain> brain_;
  std::unique_ptr<Network::NetManagerMulti> net_;
  // Not an owner; valid until client_ is reset.
  RecordingJsonClient* recorder_ = nullptr;
  std::shared_ptr<CrvClient::IAbonentJsonClient> client_;
};

// Each stimulus sent after the destruction is one that a live controller answers with something
// the recorder would show.
TEST_F(ControllerLifetimeTest, NoEventOrStorageChangeReachesADestroyedController) {
  ServerMessageControllerSettings own;
  own.log = log_;
  // Created before the brain starts, so it sees the start and hands over the first list; that list
  // proves it was working before it is destroyed.
  auto controller = std::make_unique<DesktopServerMessageController>(*brain_, nullptr, client_, own);
  ASSERT_TRUE(brain_->Start().IsOk());
  ASSERT_TRUE(testing_support::WaitUntil([&] { return recorder_->Lists().size() == 1; }));
  EXPECT_TRUE(log_->Contains(L"DesktopServerMessageController: Created"));

  // Destroyed on the brain's thread, where its handlers run, so none of them can be in progress at
  // that moment.
  ASSERT_TRUE(brain_->DoVoidFuncSync([&] { controller.reset(); }));
  EXPECT_TRUE(log_->Contains(L"DesktopServerMessageController: Destroyed"));

  // A changed address, a link event, a server request and a stop: none of them may reach it.
  ASSERT_TRUE(brain_->DoVoidFuncSync([&] {
    DesktopConfig moved = brain_->GetStorage()->GetValue<DesktopConfig>(L"DesktopConfig0")->Record();
    // With a controller still subscribed, the new address would produce a second list.
    moved.ServerIpAddrA1 = L"127.0.0.2";
    brain_->GetStorage()->SetTypedValue(L"DesktopConfig0", Storage::MakeValue(moved),
                                        Storage::MakeOperationInfo(L"test"));
    DesktopConnectionState state;
    state.ConnectedToServer = true;
    brain_->GetStorage()->SetTypedValue(L"DesktopConnectionState0", Storage::MakeValue(state),
                                        Storage::MakeOperationInfo(L"test"));
  }));
  brain_->SendEvent(std::make_shared<CrvClient::ServerTcpDisconnectEvent>(nullptr, L""));
  brain_->SendEvent(std::make_shared<CrvClient::ServerTcpMessageEvent>(
      nullptr, std::make_shared<Network::JsonMsgGetMetrics>()));
  brain_->SendEvent(Sync::MakeEvent(Sync::EventIdBrainStopping));
  // The list count answers for the changed address, the sent messages for the metrics request, and
  // the stop count for the event that the brain is stopping.
  EXPECT_EQ(recorder_->Lists().size(), 1u);
  EXPECT_TRUE(recorder_->Sent().empty());
  EXPECT_EQ(recorder_->Stops(), 0);
}

}  // namespace
