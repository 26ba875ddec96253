/*
 * Keeps one TCP link to each configured server address, sends outgoing messages over all links
 * that are up, and turns link events into events for the owner's sender. Callers only store a list
 * or a reconnect request and post a pass; the pass, on the client queue, closes, builds and
 * connects links. Callbacks from the links arrive on another thread and meet the pass at the
 * client list, under its mutex. SetConnections may come before Start, but Deinit is accepted only
 * after Stop. A message received over several links of one server goes through a duplicate filter
 * before it reaches the owner.
 */
#include "intercom/abonent_json_client.h"

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <system_error>

#include "base/clock.h"
#include "base/mutex.h"
#include "base/process_log.h"
#include "base/sequence_checker.h"
#include "base/string_format.h"
#include "base/task_queue.h"
#include "base_log/environment.h"
#include "base_log/error_state.h"
#include "intercom/messages/dect_messages.h"
#include "intercom/messages/json_msg_factory.h"
#include "intercom/messages/panel_messages.h"
#include "json_msg_filter.h"
#include "json_transport/json_message_xchange.h"
#include "json_transport/json_tcp_connect.h"

namespace CrvClient {
namespace {

const wchar_t kLogStream[] = L"AbonentJsonClient";
const wchar_t kLogPrefix[] = L"AbonentJsonClient: ";

// One configured server address.
struct JsonClient {
  // The index makes the name unique even when two addresses share a server name: "A" at positions
  // 0 and 1 gives "A#Abonent-JSON-client.0" and "A#Abonent-JSON-client.1". The name is handed to
  // the link and comes back as its peer id, which is how OnConnect finds the client again.
  JsonClient(const JsonClientParams& p, size_t index)
      : name(StringFormat(L"%ls#Abonent-JSON-client.%u", p.name.c_str(), static_cast<unsigned>(index))),
        serverAddress(p.serverAddress),
        serverPort(p.serverPort),
        selfAddress(p.selfAddress),
        selfPort(p.selfPort),
        errorState((p.secure ? L"Secure JsonClient." : L"JsonClient.") + name),
        secure(p.secure),
        toTcpPipeName(p.toTcpPipeName),
        fromTcpPipeName(p.fromTcpPipeName) {}

  // The fields below name and ports are read and written under the client list's mutex.
  int32_t GetState() const { return connection ? connection->GetState() : 0; }

  std::wstring name;
  std::wstring serverAddress;
  int32_t serverPort;
  std::wstring selfAddress;
  int32_t selfPort;
  // Start of the latest connect attempt. Empty means none is remembered, so the next pass may
  // connect at once.
  std::optional<cmn::Clock::SteadyTime> lastAttempt;
  std::shared_ptr<Network::IJsonTcpConnect> connection;
  // Between the start of a connect and the storing of its link: the link may report itself first.
  bool connecting = false;
  // Initialized from name, so it must stay declared after it: members are constructed in the order
  // of their declaration.
  ErrorState errorState;
  bool secure;
  std::wstring toTcpPipeName;
  std::wstring fromTcpPipeName;
};

// The client's work runs on a task queue ("orv-json-client", from Start to Stop): a pass applies a
// new list or a reconnect request and starts the connects that are due. A pass is posted at once
// when the list changes, a reconnect is asked for, a link drops or a hand-moved clock moves, and
// as a delayed task every wake period.
class AbonentJsonClient final : public IAbonentJsonClient, private cmn::Clock::Listener {
 public:
  AbonentJsonClient(Sync::IEventSender* sender, std::shared_ptr<Network::INetManager> netManager,
                    Network::PacketPipeManager* pipes, AbonentJsonClientSettings settings);
  ~AbonentJsonClient() override;

  void SetConnections(const std::vector<JsonClientParams>& params) override;
  void RequestReconnect() override;
  ErrInfo Start() override;
  ErrInfo Stop() override;
  ErrInfo Deinit() override;
  uint32_t GetClientStates(std::vector<JsonClientState>* states) override;
  uint32_t SendOk(uint32_t ackedMsgId) override;
  uint32_t SendError(int32_t code, const wchar_t* text, uint32_t ackedMsgId) override;
  uint32_t SendToAllServers(const std::shared_ptr<Network::JsonMsg>& msg) override;
  uint32_t SendButtonEvent(int32_t btnId, int32_t directionId, int32_t action) override;
  uint32_t SendDectUnitPresence(const std::vector<Network::Corvane::DectUnitPresenceInfo>& units) override;
  uint32_t SendDectRegistrationMode(const CorvaneCommon::DectRegistrationMode& mode,
                                    int32_t dectNumber) override;
  uint32_t SendDectUnitButtonEvent(const std::wstring& unitId, int32_t buttonNumber, int32_t action) override;

 private:
  void OnClockAdvanced() override { PostPass(); }
  // Posts a pass unless one is already waiting to run.
  void PostPass();

  bool LevelOn(int level) const;
  void Log(int level, const std::wstring& text) const;

  // Network manager thread.
  void OnConnect(const std::shared_ptr<Network::IJsonTcpConnect>& connection);
  void OnDisconnect(const std::shared_ptr<Network::IJsonTcpConnect>& connection, const std::wstring* reason);
  void OnMessage(const std::shared_ptr<Network::IJsonTcpConnect>& connection,
                 const std::shared_ptr<Network::JsonMsg>& msg);

  // Client queue.
  void Pass() RUN_ON(sequence_);
  void Tick() RUN_ON(sequence_);
  void InitClients(const std::vector<JsonClientParams>& params) RUN_ON(sequence_);
  // reason: announced for every link that was up (empty at a stop: nobody is left to tell).
  void DisconnectClients(const std::wstring& reason = {}) RUN_ON(sequence_);
  void ConnectPass() RUN_ON(sequence_);

  Sync::IEventSender* sender_;
  std::shared_ptr<Network::INetManager> netManager_;
  Network::PacketPipeManager* pipes_;
  AbonentJsonClientSettings settings_;
  cmn::Clock& clock_;
  std::shared_ptr<cmn::IProcessLog> log_;
  bool logOn_ = false;
  std::atomic<bool> running_{false};
  Network::JsonXchangeParams xchangeParams_;
  JsonMsgFilter filter_;

  // Guards the list and the changing fields of its clients. It is released before a link is told
  // to connect, disconnect or post, because a link may call OnConnect, which takes this mutex,
  // before the connect call has returned.
  os::Mutex clientsMutex_;
  std::vector<std::shared_ptr<JsonClient>> clients_ GUARDED_BY(clientsMutex_);

  // Separate from clientsMutex_, so that a caller storing a new list does not wait for work on the
  // clients.
  os::Mutex listMutex_;
  std::vector<JsonClientParams> configured_ GUARDED_BY(listMutex_);
  bool reconnect_ GUARDED_BY(listMutex_) = false;

  // The tasks of the client queue; handed on to the next queue after a Stop.
  os::SequenceChecker sequence_;
  // The list that clients_ was last built from. Pass compares it with configured_, so setting an
  // equal list again does not restart the links.
  std::vector<JsonClientParams> applied_ GUARDED_BY(sequence_);

  os::Mutex queueMutex_;
  std::unique_ptr<os::TaskQueue> queue_ GUARDED_BY(queueMutex_);
  std::atomic<bool> passPosted_{false};

  // Last, so that it goes first: its links call back into the members above.
  std::unique_ptr<Network::JsonMessageXchange> xchange_;
};

AbonentJsonClient::AbonentJsonClient(Sync::IEventSender* sender,
                                     std::shared_ptr<Network::INetManager> netManager,
                                     Network::PacketPipeManager* pipes, AbonentJsonClientSettings settings)
    : sender_(sender),
      netManager_(std::move(netManager)),
      pipes_(pipes),
      settings_(std::move(settings)),
      clock_(settings_.clock ? *settings_.clock : cmn::SystemClock()),
      log_(settings_.log ? settings_.log : EnvironmentRef().Get()->GetDebugLog()),
      filter_(&clock_, settings_.filterExpiry, log_) {
  // Asked once, here: the answer holds for the life of the client. It also implies that log_ is
  // not null, which LevelOn relies on.
  logOn_ = log_ && log_->IsLogEnabled(kLogStream);
  xchange_.reset(Network::JsonMessageXchange::Create(L"Abonent-JSON-client", 0, settings_.log));
  xchangeParams_.factory =
      settings_.factory ? settings_.factory : &Network::Corvane::JsonMsgFactory::Instance();
  // The three handlers capture this without owning it, so the exchange has to be stopped while the
  // client is still whole; the destructor does that explicitly.
  xchangeParams_.ConnectHandler = [this](const std::shared_ptr<Network::IJsonTcpConnect>& c, uint64_t) {
    OnConnect(c);
  };
  xchangeParams_.MessageHandler = [this](const std::shared_ptr<Network::IJsonTcpConnect>& c,
                                         const std::shared_ptr<Network::JsonMsg>& m) { OnMessage(c, m); };
  xchangeParams_.DisconnectHandler = [this](const std::shared_ptr<Network::IJsonTcpConnect>& c,
                                            const std::wstring* reason) { OnDisconnect(c, reason); };
  xchangeParams_.idleTimeout = settings_.idleTimeout;
  xchangeParams_.idlePeriod = settings_.idlePeriod;
  // A zero or negative period leaves the value that JsonXchangeParams starts with.
  if (settings_.servicePeriod.count() > 0) xchangeParams_.servicePeriod = settings_.servicePeriod;
  if (!clock_.IsRealTime()) clock_.AddListener(this);
}

AbonentJsonClient::~AbonentJsonClient() {
  // An owner that did not stop the client leaves it to us: the queue must end before its object.
  if (running_.load()) {
    ErrInfo stopped = Stop();
    stopped.SetChecked();
  }
  // The clock goes first, so that it can no longer ask for passes. Links closed by the exchange
  // below may still call OnDisconnect, but the queue is gone by then and PostPass does nothing
  // with the request.
  if (!clock_.IsRealTime()) clock_.RemoveListener(this);
  xchange_->Stop();
  xchange_.reset();
}

bool AbonentJsonClient::LevelOn(int level) const {
  return logOn_ && Network::IsLogLevelOn(log_.get(), level);
}

void AbonentJsonClient::Log(int level, const std::wstring& text) const {
  if (LevelOn(level)) log_->Write(level, kLogPrefix + text);
}

// Only stores the list; the links change later, on the client queue. Of several lists set before a
// pass runs, the last one counts. Before Start there is no queue to post to, and the first pass
// after the start picks the list up.
void AbonentJsonClient::SetConnections(const std::vector<JsonClientParams>& params) {
  {
    os::MutexLock lock(listMutex_);
    configured_ = params;
  }
  PostPass();
}

void AbonentJsonClient::RequestReconnect() {
  {
    os::MutexLock lock(listMutex_);
    // A flag and not a counter: several requests made before the next pass cause one reconnect.
    reconnect_ = true;
  }
  PostPass();
}

void AbonentJsonClient::PostPass() {
  // Whoever turns the flag from false to true posts the task; the others rely on that one, which
  // has not read the shared state yet. If the post fails or there is no queue, the flag is taken
  // back, or no pass could be posted again.
  if (passPosted_.exchange(true)) return;
  os::MutexLock lock(queueMutex_);
  if (!queue_ || !queue_->PostTask([this] {
        DCHECK_RUN_ON(&sequence_);
        // Cleared before the pass and not after it, so that a change made while the pass runs
        // posts another one instead of being lost.
        passPosted_ = false;
        Pass();
      }))
    passPosted_ = false;
}

ErrInfo AbonentJsonClient::Start() {
  ErrInfo result = ERR_INFO_HERE("CrvClient::AbonentJsonClient::Start");
  if (running_.load()) return result.SetErrorText(L"AbonentJsonClient: already started.");
  if (!netManager_) return result.SetErrorText(L"AbonentJsonClient: no network manager.");
  result = xchange_->Init(*netManager_, xchangeParams_);
  if (!result.IsOk()) return result;
  Log(1, L"Starting processing thread");
  // Set before the queue exists, because Pass returns at once while this is false and the first
  // pass would do nothing.
  running_.store(true);
  try {
    // Made outside the queue mutex: the queue registers with the clock, whose listener call
    // (OnClockAdvanced) takes that mutex.
    auto queue = std::make_unique<os::TaskQueue>("orv-json-client", clock_);
    os::MutexLock lock(queueMutex_);
    queue_ = std::move(queue);
    // Then a pass every wake period.
    queue_->PostDelayedTask(
        [this] {
          DCHECK_RUN_ON(&sequence_);
          Tick();
        },
        settings_.wakePeriod);
  } catch (const std::system_error&) {
    running_.store(false);
    // result holds the outcome of Init by now, so it is made anew to carry this function's own
    // error.
    result = ERR_INFO_HERE("CrvClient::AbonentJsonClient::Start");
    return result.SetErrorText(L"AbonentJsonClient: cannot start the processing thread.");
  }
  // A first pass at once: a list set before the start is applied without waiting.
  PostPass();
  return result;
}

ErrInfo AbonentJsonClient::Stop() {
  ErrInfo result = ERR_INFO_HERE("CrvClient::AbonentJsonClient::Stop");
  if (!running_.load()) return result.SetErrorText(L"AbonentJsonClient: already stopped.");
  Log(1, L"Stopping processing thread");
  // Cleared first, so that a pass still waiting in the queue returns without opening links that
  // would have to be closed again.
  running_.store(false);
  std::unique_ptr<os::TaskQueue> queue;
  {
    os::MutexLock lock(queueMutex_);
    // Taken out under the mutex, so PostPass and Tick find no queue from here on and can post
    // nothing after the final task.
    queue = std::move(queue_);
  }
  // The last task drops every link; the pass or tick running now ends first.
  queue->PostTask([this] {
    DCHECK_RUN_ON(&sequence_);
    DisconnectClients();
  });
  // Must run without queueMutex_: a Tick running now takes that mutex at its end to post its
  // successor, and waiting for it with the mutex held would be a deadlock.
  queue->Stop(true);
  queue.reset();
  // A pass that was posted but did not get to clear the flag would otherwise block every PostPass
  // after the next Start.
  passPosted_ = false;
  sequence_.Detach();
  return result;
}

ErrInfo AbonentJsonClient::Deinit() {
  ErrInfo result = ERR_INFO_HERE("CrvClient::AbonentJsonClient::Deinit");
  if (running_.load()) return result.SetErrorText(L"AbonentJsonClient: not stopped yet.");
  // Declared outside the locked block, so the clients, and whatever they still hold, are released
  // after the mutex is free.
  std::vector<std::shared_ptr<JsonClient>> released;
  {
    os::MutexLock lock(clientsMutex_);
    released.swap(clients_);
  }
  return result;
}

// Returns the number of links in state 2, the state this client counts as connected. states may be
// null when only that number is wanted; otherwise it is emptied and gets one entry per configured
// address, connected or not.
uint32_t AbonentJsonClient::GetClientStates(std::vector<JsonClientState>* states) {
  if (states) states->clear();
  uint32_t connected = 0;
  // The links are asked for their peers once the list's lock is released.
  std::vector<std::shared_ptr<Network::IJsonTcpConnect>> links;
  {
    os::MutexLock lock(clientsMutex_);
    for (const auto& client : clients_) {
      const int32_t state = client->GetState();
      if (state == 2) ++connected;
      if (!states) continue;
      states->push_back({client->serverAddress, client->serverPort, state, {}});
      // A null is stored for a link that is not up, to keep both vectors in step. With states 2,
      // 0, 2 the links are {first, null, third}, and the loop below fills the peer address of
      // entries 0 and 2 only.
      links.push_back(state == 2 ? client->connection : nullptr);
    }
  }
  for (size_t i = 0; i < links.size(); ++i)
    if (links[i]) (*states)[i].peerAddress = links[i]->GetPeerAddrString();
  return connected;
}

uint32_t AbonentJsonClient::SendOk(uint32_t ackedMsgId) {
  return SendToAllServers(std::make_shared<Network::JsonMsgOk>(ackedMsgId));
}

uint32_t AbonentJsonClient::SendError(int32_t code, const wchar_t* text, uint32_t ackedMsgId) {
  auto error = std::make_shared<Network::JsonMsgError>();
  // The code travels as unsigned: -1 goes out as 4294967295.
  error->code = static_cast<uint32_t>(code);
  error->txt = text ? text : L"";
  error->ack_msg_id = ackedMsgId;
  return SendToAllServers(error);
}

// Collects the links that are up under the mutex and posts after releasing it; all of them share
// the one message object. The return value is the message's id, also when no link was up, so it is
// no proof of delivery. A null message gives 0.
uint32_t AbonentJsonClient::SendToAllServers(const std::shared_ptr<Network::JsonMsg>& msg) {
  if (!msg) return 0;
  std::vector<std::shared_ptr<Network::IJsonTcpConnect>> links;
  {
    os::MutexLock lock(clientsMutex_);
    for (const auto& client : clients_)
      if (client->connection && client->connection->GetState() == 2) links.push_back(client->connection);
  }
  // A failed post reports itself when its result is dropped; the other links still get theirs.
  for (const auto& link : links) link->Post(msg);
  return msg->msg_id;
}

// Like the typed senders below, fills one message and hands it to SendToAllServers, so it goes to
// all connected servers and the returned id has the same meaning.
uint32_t AbonentJsonClient::SendButtonEvent(int32_t btnId, int32_t directionId, int32_t action) {
  auto button = std::make_shared<Network::Corvane::JsonMsgButtonEvent>();
  button->btn_id = btnId;
  button->direction_id = directionId;
  button->action = action;
  return SendToAllServers(button);
}

uint32_t AbonentJsonClient::SendDectUnitPresence(
    const std::vector<Network::Corvane::DectUnitPresenceInfo>& units) {
  auto presence = std::make_shared<Network::Corvane::JsonMsgDectUnitPresence>();
  presence->Units = units;
  return SendToAllServers(presence);
}

uint32_t AbonentJsonClient::SendDectRegistrationMode(const CorvaneCommon::DectRegistrationMode& mode,
                                                     int32_t dectNumber) {
  auto change = std::make_shared<Network::Corvane::JsonMsgDectRegistrationMode>();
  change->Mode = mode;
  change->Number = dectNumber;
  return SendToAllServers(change);
}

uint32_t AbonentJsonClient::SendDectUnitButtonEvent(const std::wstring& unitId, int32_t buttonNumber,
                                                    int32_t action) {
  auto button = std::make_shared<Network::Corvane::JsonMsgDectUnitButtonEvent>();
  button->UnitId = unitId;
  button->ButtonNumber = buttonNumber;
  button->Action = static_cast<uint32_t>(action);
  return SendToAllServers(button);
}

// Runs on the network manager's thread, possibly while ConnectPass is still inside its connect
// call for this very client. The link is stored before the event is posted, so that an owner
// reacting to the event finds it counted.
void AbonentJsonClient::OnConnect(const std::shared_ptr<Network::IJsonTcpConnect>& connection) {
  const std::wstring peerId = connection->GetPeerId();
  filter_.ClearServer(JsonMsgFilter::ServerOf(peerId));
  {
    // A link can come up before its connect call has returned; the owner's state query on the connect
    // event must already count it.
    os::MutexLock lock(clientsMutex_);
    // Only a client in the middle of a connect and without a link accepts one, so a late report
    // cannot replace a stored link. If the connect call returns a different link, ConnectPass puts
    // that one in its place.
    for (const auto& client : clients_)
      if (client->name == peerId && client->connecting && !client->connection) client->connection = connection;
  }
  if (sender_) sender_->PostEvent(std::make_shared<ServerTcpConnectEvent>(connection));
  if (LevelOn(2))
    Log(2, StringFormat(L"Connected JSON client \"%ls\" to %ls", peerId.c_str(),
                        connection->GetPeerAddrString().c_str()));
}

void AbonentJsonClient::OnDisconnect(const std::shared_ptr<Network::IJsonTcpConnect>& connection,
                                     const std::wstring* reason) {
  const std::wstring peerId = connection->GetPeerId();
  filter_.ClearServer(JsonMsgFilter::ServerOf(peerId));
  // Without an error the link still tells a close by the server from a time-out.
  const std::wstring why = reason ? *reason : connection->GetCloseReason();
  if (sender_) sender_->PostEvent(std::make_shared<ServerTcpDisconnectEvent>(connection, why));
  // Asks for a pass, not for an immediate connect: ConnectPass still waits until reconnectPeriod
  // has gone by since the last attempt, and a later tick makes the attempt if this pass comes too
  // early.
  PostPass();
  if (LevelOn(2))
    Log(2, StringFormat(L"Disconnected JSON client \"%ls\" from %ls (%ls)", peerId.c_str(),
                        connection->GetPeerAddrString().c_str(), why.empty() ? L"OK" : why.c_str()));
}

void AbonentJsonClient::OnMessage(const std::shared_ptr<Network::IJsonTcpConnect>& connection,
                                  const std::shared_ptr<Network::JsonMsg>& msg) {
  // Idle messages only keep a link alive, so they are dropped before the duplicate filter sees
  // them and do not reach the owner.
  if (!msg || msg->name == L"idle") return;
  const std::wstring peerId = connection->GetPeerId();
  if (filter_.IsDuplicate(JsonMsgFilter::ServerOf(peerId), JsonMsgFilter::MakeKey(peerId, msg->msg_id)))
    return;
  if (sender_) sender_->PostEvent(std::make_shared<ServerTcpMessageEvent>(connection, msg));
}

// Posts its successor only when the pass is done, so the wake period runs from the end of one pass
// to the start of the next and ticks do not pile up behind a slow connect. The chain ends when
// Stop has taken the queue.
void AbonentJsonClient::Tick() {
  Pass();
  os::MutexLock lock(queueMutex_);
  if (queue_)
    queue_->PostDelayedTask(
        [this] {
          DCHECK_RUN_ON(&sequence_);
          Tick();
        },
        settings_.wakePeriod);
}

void AbonentJsonClient::Pass() {
  if (!running_.load()) return;
  bool changed = false;
  bool reconnect = false;
  {
    os::MutexLock lock(listMutex_);
    if (configured_ != applied_) {
      applied_ = configured_;
      changed = true;
    }
    // The request is taken and cleared under the same lock as the list, so one arriving later is
    // kept for the next pass. The slow work follows without the lock.
    reconnect = reconnect_;
    reconnect_ = false;
  }
  // A new list outranks a reconnect request, since it closes all links anyway. Both ways leave the
  // clients without a remembered attempt, so the ConnectPass below tries them at once.
  if (changed) {
    Log(1, L"Received new configuration parameters. Restarting JSON clients now.");
    DisconnectClients(L"closed for a new list of servers");
    InitClients(applied_);
  } else if (reconnect) {
    Log(1, L"Received reconnect request. Reconnecting JSON clients now.");
    DisconnectClients(L"closed for a reconnect");
  }
  ConnectPass();
}

void AbonentJsonClient::InitClients(const std::vector<JsonClientParams>& params) {
  Log(1, StringFormat(L"Initializing %u JSON clients connections.", static_cast<unsigned>(params.size())));
  std::map<std::wstring, int> linksPerServer;
  for (const auto& p : params) ++linksPerServer[p.name];
  std::set<std::wstring> filtered;
  // Only servers reached by two or more links need duplicate filtering. Configured names A, A, B
  // give the counts A 2 and B 1, so just A is put into the set.
  for (const auto& [server, links] : linksPerServer)
    if (links >= 2) filtered.insert(server);

  os::MutexLock lock(clientsMutex_);
  clients_.clear();
  for (size_t i = 0; i < params.size(); ++i) {
    auto client = std::make_shared<JsonClient>(params[i], i);
    clients_.push_back(client);
    Log(1, StringFormat(L"Initialized new JSON client connection: \"%ls\", %ls:%u", client->name.c_str(),
                        client->serverAddress.c_str(), static_cast<unsigned>(client->serverPort)));
  }
  filter_.SetFilteredServers(std::move(filtered));
}

// Works on a copy of the list, so the mutex is not held while links close. The clients stay in
// clients_ without a link; only InitClients or Deinit removes them.
void AbonentJsonClient::DisconnectClients(const std::wstring& reason) {
  Log(2, L"Disconnecting JSON clients...");
  std::vector<std::shared_ptr<JsonClient>> clients;
  {
    os::MutexLock lock(clientsMutex_);
    clients = clients_;
  }
  for (const auto& client : clients) {
    filter_.UnregisterClient(client->name);
    std::shared_ptr<Network::IJsonTcpConnect> connection;
    bool wasUp = false;
    {
      os::MutexLock lock(clientsMutex_);
      // Read before the swap, because GetState looks at the connection that the swap takes away.
      wasUp = client->GetState() == 2;
      connection.swap(client->connection);
      // Forgetting the attempt lets a reconnect start in the same pass instead of waiting out
      // reconnectPeriod.
      client->lastAttempt.reset();
    }
    if (connection) connection->Disconnect();
    // A link closed from this side reports nothing itself; its owner would count it up forever.
    if (wasUp && !reason.empty() && sender_)
      sender_->PostEvent(std::make_shared<ServerTcpDisconnectEvent>(connection, reason));
    Log(2, StringFormat(L"JSON client \"%ls\" disconnected.", client->name.c_str()));
  }
}

// Tries each client that has no live link and whose waiting time is over. The time is read once,
// so all attempts of a pass carry the same stamp however long the connects take.
void AbonentJsonClient::ConnectPass() {
  const cmn::Clock::SteadyTime now = clock_.SteadyNow();
  std::vector<std::shared_ptr<JsonClient>> clients;
  {
    os::MutexLock lock(clientsMutex_);
    clients = clients_;
  }
  unsigned attempts = 0;
  for (const auto& client : clients) {
    std::shared_ptr<Network::IJsonTcpConnect> dead;
    {
      os::MutexLock lock(clientsMutex_);
      // With a period of 5 s and an attempt at second 10, passes before second 15 skip the client
      // and the one at second 15 tries again. A client without a remembered attempt is not held
      // back.
      if (client->lastAttempt && now < *client->lastAttempt + settings_.reconnectPeriod) continue;
      // A link still connecting is left alone until it fails.
      if (client->GetState() != 0) continue;
      // Stamped before the connect, so a failed attempt also has to wait out the period. The dead
      // link is moved out here and closed below, after the mutex is released.
      client->lastAttempt = now;
      dead = std::move(client->connection);
      client->connecting = true;
    }
    if (dead) dead->Disconnect();
    Log(2, StringFormat(L"Attempt to connect JSON client \"%ls\" with self addr %ls:%u to %ls:%u.",
                        client->name.c_str(), client->selfAddress.c_str(),
                        static_cast<unsigned>(client->selfPort), client->serverAddress.c_str(),
                        static_cast<unsigned>(client->serverPort)));
    std::shared_ptr<Network::IJsonTcpConnect> connection;
    // Called without the mutex, since OnConnect may need it before this returns. An empty own
    // address is passed as null.
    ErrInfo result = xchange_->ConnectToJsonServerFrom(
        connection, client->selfAddress.empty() ? nullptr : client->selfAddress.c_str(), client->selfPort,
        client->serverAddress.c_str(), client->serverPort, client->name, client->secure);
    std::shared_ptr<Network::IJsonTcpConnect> old;
    {
      os::MutexLock lock(clientsMutex_);
      client->connecting = false;
      // Equal when OnConnect has already stored this link, and then nothing changes. Otherwise the
      // returned link, or null after a failure, replaces what is there, and the replaced one is
      // closed once the mutex is free.
      if (connection != client->connection) {
        old = std::move(client->connection);
        client->connection = connection;
      }
    }
    if (old) old->Disconnect();
    // Pipes belong to a link and not to the client, so each new link gets them again. A null pipe
    // manager or an empty pipe name leaves that direction without one.
    if (connection && pipes_) {
      if (!client->toTcpPipeName.empty()) connection->SetSendPipe(pipes_, client->toTcpPipeName);
      if (!client->fromTcpPipeName.empty()) connection->SetRecvPipe(pipes_, client->fromTcpPipeName);
    }
    if (!result.IsOk())
      Log(2, StringFormat(L"Error connecting JSON client \"%ls\" to %ls:%u: %ls", client->name.c_str(),
                          client->serverAddress.c_str(), static_cast<unsigned>(client->serverPort),
                          result.ToStringNoLocation().c_str()));
    // Given successes as well as failures, so a connect that works replaces an earlier error.
    client->errorState.SetState(result);
    ++attempts;
  }
  if (attempts > 0) Log(2, StringFormat(L"%u attempts to connect done.", attempts));
}

}  // namespace

// The peer id is the client's name, with the index suffix; the part before it is the configured
// server name, the same one InitClients uses for the filter.
std::wstring ServerNameOf(const Network::IJsonTcpConnect& link) {
  return JsonMsgFilter::ServerOf(link.GetPeerId());
}

// The caller owns the returned object. sender and pipes are kept as plain pointers and must
// outlive it; either may be null, which means no events or no pipes. Without a network manager the
// object is still created, but its Start returns an error.
IAbonentJsonClient* CreateAbonentJsonClient(Sync::IEventSender* sender,
                                            std::shared_ptr<Network::INetManager> netManager,
                                            Network::PacketPipeManager* pipes,
                                            AbonentJsonClientSettings settings) {
  return new AbonentJsonClient(sender, std::move(netManager), pipes, std::move(settings));
}

}  // namespace CrvClient
