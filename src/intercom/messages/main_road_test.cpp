/*
 * Runs a login conversation between two message exchanges, one acting as server and one as client,
 * over a loopback connection inside one process. The client's login makes the server answer with a
 * connect message, the connect makes the client send its setup and a conversation list request,
 * and the request brings back the list that ends the main wait. A Side stores an incoming message
 * before running its reply handler, so once the list has arrived the earlier steps of the chain
 * can be read back without waiting. Both exchanges share one network manager, one factory and one
 * log, and they are stopped and released before those go away.
 */
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

#include "intercom_testing/catalogue_test_factory.h"
#include "json_transport/json_message_xchange.h"
#include "net/net_manager_multi.h"
#include "net_testing/net_test_log.h"
#include "net_testing/tls_test_support.h"
#include "base_testing/wait_until.h"
#include "net_testing/free_port.h"
#include "base/mutex.h"

namespace Network::Corvane {
namespace {

using testing_support::WaitUntil;

// One exchange and every message its links delivered.
struct Side {
  std::unique_ptr<JsonMessageXchange> xchange;
  // Guards messages, which the message handler appends to while the test body polls it through
  // Find. It does not cover onMessage, so that has to be assigned before the exchange starts
  // delivering.
  os::Mutex mutex;
  std::vector<std::shared_ptr<JsonMsg>> messages;
  std::function<void(const std::shared_ptr<IJsonTcpConnect>&, const std::shared_ptr<JsonMsg>&)> onMessage;

  // The message handler captures this, so the Side must stay at its address and outlive any
  // delivery by the exchange that was given these parameters.
  JsonXchangeParams Params(IJsonMsgFactory* factory) {
    JsonXchangeParams p;
    p.factory = factory;
    p.ConnectHandler = [](const std::shared_ptr<IJsonTcpConnect>&, uint64_t) {};
    p.DisconnectHandler = [](const std::shared_ptr<IJsonTcpConnect>&, const std::wstring*) {};
    p.MessageHandler = [this](const std::shared_ptr<IJsonTcpConnect>& c, const std::shared_ptr<JsonMsg>& m) {
      {
        // The inner block ends the lock before onMessage runs, so a reply handler can post or
        // search messages without holding the mutex. Storing first also means that a reply seen by
        // the peer proves the message that caused it is already recorded here.
        os::MutexLock lock(mutex);
        messages.push_back(m);
      }
      if (onMessage) onMessage(c, m);
    };
    return p;
  }
  // Returns the first stored message whose dynamic type is M or derives from it, and null when
  // there is none, which lets the same call serve as a polling condition and as a lookup.
  template <class M>
  std::shared_ptr<M> Find() {
    os::MutexLock lock(mutex);
    for (auto& m : messages)
      if (auto typed = std::dynamic_pointer_cast<M>(m)) return typed;
    return nullptr;
  }
};

TEST(MainRoad, LoginConnectSetupAndConversationListOverLoopback) {
  auto log = net_testing::MakeLog(true, 4);
  NetManagerOptions options;
  // The manager and both exchanges write to this one log, so the password search at the end covers
  // the output of all three.
  options.log = log;
  auto net = std::make_unique<NetManagerMulti>(L"MainRoadTest", true, 1, false, options);
  IntercomTest::MainRoadFactory factory;
  Side server, client;

  // The server's half of the conversation: a login is answered with a connect, a list request with
  // a list, and other messages are stored without a reply.
  server.onMessage = [](const std::shared_ptr<IJsonTcpConnect>& link, const std::shared_ptr<JsonMsg>& m) {
    if (auto login = std::dynamic_pointer_cast<JsonMsgLogin>(m)) {
      auto connect = std::make_shared<JsonMsgConnect>();
      connect->RtpPort = 6799;
      connect->SamplingRate = 48000;
      connect->RedundRole = 1;
      EXPECT_TRUE(link->Post(connect).IsOk());
    } else if (auto req = std::dynamic_pointer_cast<JsonMsgReqConversationsList>(m)) {
      auto list = std::make_shared<JsonMsgConversationsList>();
      // Echoing the requested Abonent lets the client side check that the id "operator" survived
      // the trip in both directions.
      list->Abonent = req->Abonent;
      // The list is created with two elements so that both can be filled by index; the partner
      // name goes into the second one to show that fields stay with their own element.
      list->Conversations = std::make_shared<JsonMsgConversationsList::List>(2);
      (*list->Conversations)[0].ConnectionId = L"c1";
      (*list->Conversations)[1].ConnectionId = L"c2";
      (*list->Conversations)[1].PartnerInfo.Name = L"Partner";
      EXPECT_TRUE(link->Post(list).IsOk());
    }
  };
  // The connect triggers two posts in a row, setup first and then the list request, so the client
  // needs no further input to finish its half.
  client.onMessage = [](const std::shared_ptr<IJsonTcpConnect>& link, const std::shared_ptr<JsonMsg>& m) {
    if (std::dynamic_pointer_cast<JsonMsgConnect>(m)) {
      auto setup = std::make_shared<JsonMsgSetup>();
      setup->SamplingRate = 48000;
      // The first channel has no gain and the second has 0.5, so the gap must survive for the
      // value to come back at index 1. 0.5 is exact in binary, which allows the later comparison
      // with ==.
      setup->GainIn = {std::nullopt, 0.5f};
      EXPECT_TRUE(link->Post(setup).IsOk());
      auto req = std::make_shared<JsonMsgReqConversationsList>();
      req->Abonent.Id = L"operator";
      EXPECT_TRUE(link->Post(req).IsOk());
    }
  };

  // Create hands back a raw pointer whose ownership passes to the unique_ptr here.
  server.xchange.reset(JsonMessageXchange::Create(L"server", 1, log));
  client.xchange.reset(JsonMessageXchange::Create(L"client", 0, log));
  ASSERT_TRUE(server.xchange->Init(*net, server.Params(&factory)).IsOk());
  ASSERT_TRUE(client.xchange->Init(*net, client.Params(&factory)).IsOk());
  // The callback tries to start the server on the port it is offered, and a result of 0 means that
  // no start succeeded.
  const int port = net_testing::StartOnFreeLoopbackPort([&](int p) {
    return server.xchange->StartJsonServer(L"127.0.0.1", static_cast<uint16_t>(p), false);
  });
  ASSERT_NE(port, 0);
  std::shared_ptr<IJsonTcpConnect> link;
  ASSERT_TRUE(client.xchange->ConnectToJsonServer(link, L"127.0.0.1", port, L"srv", false).IsOk());
  // A successful return from ConnectToJsonServer is not taken as a usable link: the login is
  // posted after the state has been polled to 2.
  ASSERT_TRUE(WaitUntil([&] { return link->GetState() == 2; }));

  auto login = std::make_shared<JsonMsgLogin>();
  login->PeerType = CorvaneCommon::DeviceType::Desktop;
  login->PeerId = L"desk-1";
  login->NumChans = 1;
  login->Password = L"pw";
  login->ProtocolVersion = 5;
  ASSERT_TRUE(link->Post(login).IsOk());

  // The list is the last link of the chain, so this one wait covers login, connect and request as
  // well. On a timeout the log is printed to show how far the exchange got.
  ASSERT_TRUE(WaitUntil([&] { return client.Find<JsonMsgConversationsList>() != nullptr; })) << log->Dump();
  // No wait is needed: the server stored the login before it posted the connect that led to the
  // list.
  auto serverLogin = server.Find<JsonMsgLogin>();
  ASSERT_TRUE(serverLogin);
  EXPECT_EQ(serverLogin->PeerId, L"desk-1");
  EXPECT_EQ(serverLogin->ProtocolVersion, 5);
  auto connect = client.Find<JsonMsgConnect>();
  ASSERT_TRUE(connect);
  EXPECT_EQ(connect->RedundRole, 1u);
  // Nothing is sent in reply to the setup, so its arrival at the server is waited for separately.
  ASSERT_TRUE(WaitUntil([&] { return server.Find<JsonMsgSetup>() != nullptr; }));
  EXPECT_EQ(server.Find<JsonMsgSetup>()->GainIn, (std::vector<std::optional<float>>{std::nullopt, 0.5f}));
  auto list = client.Find<JsonMsgConversationsList>();
  EXPECT_EQ(list->Abonent.Id, L"operator");
  // A fatal check, because the next line reads the element at index 1.
  ASSERT_EQ(list->Conversations->size(), 2u);
  EXPECT_EQ(list->Conversations->at(1).PartnerInfo.Name, L"Partner");
  // The password travelled but no log line shows it.
  EXPECT_EQ(serverLogin->Password, L"pw");
  // The search includes the JSON quotes, so it looks for the password as a complete string value
  // and not for the letters pw inside other words.
  EXPECT_EQ(log->Dump().find(L"\"pw\""), std::wstring::npos);

  // Both exchanges are stopped before either is destroyed, and the manager goes last because the
  // exchanges were initialised with a reference to it. Doing this here, while the Sides are still
  // whole, matters because the handlers point into them, and a Side's implicit destruction would
  // destroy messages and mutex before xchange.
  client.xchange->Stop();
  server.xchange->Stop();
  client.xchange.reset();
  server.xchange.reset();
  net.reset();
}

}  // namespace
}  // namespace Network::Corvane
