/*
 * Plays the intercom server for desktop client tests, over a JSON link and a UDP socket for RTP. A
 * login is answered with "connect", the setup if there is one, and the conversation list; later
 * requests change the conversations and are confirmed. One thread receives audio, keeps what it
 * decodes and echoes it, unless a tone is configured, which a second thread then sends. Login
 * data, setup text, conversations and received audio are shared between threads under mutex_.
 * Start must succeed before messages or audio can flow.
 */
#include "fake_intercom_server.h"

#include <algorithm>
#include <cmath>

#include "base/process_log.h"
#include "base/string_utils.h"
#include "intercom/messages/conversation_list_messages.h"
#include "intercom/messages/core_messages.h"
#include "intercom/messages/intercom_gui_action_messages.h"
#include "intercom/messages/json_msg_factory.h"
#include "intercom/messages/setup_messages.h"
#include "intercom_testing/fake_json_server.h"
#include "json/parsing_builder.h"
#include "json/value.h"
#include "media/audio_codec_type.h"
#include "net/net_manager.h"
#include "net_testing/free_port.h"
#include "net_testing/udp_peer.h"
#include "rtp/rtp_payload_type.h"

namespace DesktopTest {

namespace {

// "connect" with the codec settings as given, keys left out included.
class ConnectMessage : public Network::Corvane::JsonMsgConnect {
 public:
  // The base class writes first, so the raw object replaces its codec parameters. Anything but an
  // object, as in a fresh message, leaves the base's version in place.
  ErrInfo Serialize(JSON::Value& target) const override {
    ErrInfo result = JsonMsgConnect::Serialize(target);
    if (result.IsOk() && rawCodecParams.GetType() == JSON::ValueType::Object)
      target[L"rtp-audio-codec-params"] = rawCodecParams;
    return result;
  }
  JSON::Value rawCodecParams;
};
// A message of the given name whose keys are written as given.
class RawMessage : public Network::JsonMsg {
 public:
  RawMessage(std::wstring name, JSON::Value keys) : JsonMsg(std::move(name)), keys_(std::move(keys)) {}
  ErrInfo Serialize(JSON::Value& target) const override {
    ErrInfo result = JsonMsg::Serialize(target);
    // Copied after the base has written its part, so a key of the same name given by the test
    // wins.
    if (result.IsOk())
      keys_.ForEachItem([&target](const std::wstring& key, const JSON::Value& value) { target[key] = value; });
    return result;
  }

 private:
  JSON::Value keys_;
};

// The fixed RTP header without contributing sources.
constexpr size_t kRtpHeader = 12;
// 480000 samples, ten seconds of one channel at 48 kHz.
constexpr size_t kKeptSamples = 10 * 48000;
// 6000 packets, one minute at 10 ms each.
constexpr size_t kKeptArrivals = 60 * 100;
constexpr auto kPacketTime = std::chrono::milliseconds(10);
constexpr uint32_t kToneSsrc = 0x5e17e5;

// Network byte order: 0x1234 is written as 0x12, 0x34. The string must already reach past at + 1.
void Put16(std::string& out, size_t at, uint16_t v) {
  out[at] = char(v >> 8);
  out[at + 1] = char(v & 0xFF);
}
void Put32(std::string& out, size_t at, uint32_t v) {
  Put16(out, at, uint16_t(v >> 16));
  Put16(out, at + 2, uint16_t(v & 0xFFFF));
}
}  // namespace

// Ids come from the index, so equal names still give distinct conversations: the second name gets
// "connection-1", "abonent-1" and page slot 1. Both sides start in the Off state.
std::vector<CorvaneCommon::ConversationInfo> FakeIntercomServer::MakeConversations(
    const std::vector<std::wstring>& names) {
  using namespace CorvaneCommon;
  std::vector<ConversationInfo> list(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    ConversationInfo& c = list[i];
    const std::wstring n = std::to_wstring(i);
    c.ConnectionId = L"connection-" + n;
    c.PartnerInfo.Ref.Id = L"abonent-" + n;
    c.PartnerInfo.Name = names[i];
    c.PartnerInfo.Caps = IntercomPartnerCaps::WithControl;
    c.PartnerInfo.DevType = DeviceType::Desktop;
    c.PartnerStatus = IntercomNetworkStatus::NetConnected;
    c.PartnerEnabled = true;
    c.PageSlot = PageSlotInfo{SlotType::Slot, {uint32_t(i)}};
    for (IntercomState* state : {&c.SelfIntercomState, &c.PartnerIntercomState}) {
      state->OperationMode = IntercomOperationMode::OffListenDialog;
      state->StateControlMode = IntercomStateControlMode::Classic;
      state->SpeakControlMode = IntercomSpeakControlMode::Click;
      state->ConnectState = IntercomConnectionState::Off;
    }
  }
  return list;
}

// The parameter has been moved from, so the other members read options_, which therefore has to be
// declared before them in the class.
FakeIntercomServer::FakeIntercomServer(Options options)
    : options_(std::move(options)),
      clientHost_("127.0.0.1"),
      setup_(options_.setup),
      clientRtpPort_(options_.clientRtpPort),
      reader_(options_.samplingRate, options_.codec, options_.codecParams),
      conversations_(MakeConversations(options_.abonents)) {
  // Until a login names the client's own.
  reader_.SetChannels(options_.channels);
}

// Delayed answers stop first, then both loops are told to end and joined while rtp_ still exists.
// The server goes before net_, which it was built on. The checks allow for a Start that failed or
// was never called.
FakeIntercomServer::~FakeIntercomServer() {
  if (answers_) answers_->Stop(false);
  running_.store(false);
  if (receiver_.joinable()) receiver_.join();
  if (toneSender_.joinable()) toneSender_.join();
  if (server_) server_->Stop();
  server_.reset();
  net_.reset();
}

// The RTP socket is bound before the JSON server listens, because the answer to a login names its
// port. The threads start last, so a failed start leaves none running.
ErrInfo FakeIntercomServer::Start() {
  ErrInfo result = ERR_INFO_HERE("DesktopTest::FakeIntercomServer::Start");
  const std::string host = cmn::WideToUtf8(options_.host);
  rtp_ = std::make_unique<Network::net_testing::RawUdpPeer>(host.c_str(), options_.rtpPort);
  if (!rtp_->Bound())
    return result.SetErrorText(L"cannot bind the RTP port " + std::to_wstring(options_.rtpPort));
  // Before the first message can come.
  if (options_.answerSetup && options_.answerDelay.count() > 0)
    answers_ = std::make_unique<os::TaskQueue>("fake-answers");
  net_ = Network::CreateNetManager(L"FakeIntercomServer", true, 0, false);
  server_ = std::make_unique<CrvClient::testing::FakeJsonServer>(
      *net_, options_.host, &Network::Corvane::JsonMsgFactory::Instance(), cmn::GetProcessLog());
  server_->onMessage = [this](const std::shared_ptr<Network::IJsonTcpConnect>& link,
                              const std::shared_ptr<Network::JsonMsg>& message) { OnMessage(link, message); };
  auto start = [&](int port) { return server_->Start(port, options_.secure); };
  // Port 0 asks for a free loopback port; a result of 0 means that none was found.
  if (options_.jsonPort != 0) {
    if (ErrInfo started = start(options_.jsonPort); !started.IsOk()) return started;
  } else if (Network::net_testing::StartOnFreeLoopbackPort(start) == 0) {
    return result.SetErrorText(L"no free loopback port for the JSON server");
  }
  // Set before the threads exist, as their loops would otherwise end at once.
  running_.store(true);
  receiver_ = std::thread([this] { Receive(); });
  if (options_.toneHz > 0) toneSender_ = std::thread([this] { SendTone(); });
  return result;
}

uint64_t FakeIntercomServer::RtpKernelDrops() const { return rtp_ ? rtp_->KernelDrops() : 0; }

int FakeIntercomServer::JsonPort() const { return server_ ? server_->Port() : 0; }
uint16_t FakeIntercomServer::RtpPort() const { return rtp_ ? rtp_->Addr().GetPort() : 0; }

size_t FakeIntercomServer::Logins() const {
  os::MutexLock lock(mutex_);
  return logins_;
}

std::vector<float> FakeIntercomServer::Heard() const {
  os::MutexLock lock(mutex_);
  return heard_;
}

namespace {
// The items of `kept` (the last of `count` items) from item `position` on.
template <class T>
std::vector<T> Since(const std::vector<T>& kept, uint64_t count, uint64_t& position) {
  // The number of items already dropped. With count 100 and 40 kept, first is 60: position 90
  // gives the last 10 items, while position 50 is raised to 60 and gives all 40. Either way
  // position becomes 100 for the next call.
  const uint64_t first = count - kept.size();
  const size_t from = size_t(std::clamp(position, first, count) - first);
  position = count;
  return std::vector<T>(kept.begin() + std::ptrdiff_t(from), kept.end());
}
}  // namespace

// Start with position 0 and pass the same variable again to get just what is new.
std::vector<float> FakeIntercomServer::HeardSince(uint64_t& position) const {
  os::MutexLock lock(mutex_);
  return Since(heard_, heardCount_, position);
}

std::vector<FakeIntercomServer::Arrival> FakeIntercomServer::ArrivalsSince(uint64_t& position) const {
  os::MutexLock lock(mutex_);
  return Since(arrivals_, arrivalCount_, position);
}

std::vector<CorvaneCommon::ConversationInfo> FakeIntercomServer::Conversations() const {
  os::MutexLock lock(mutex_);
  return conversations_;
}

void FakeIntercomServer::OnMessage(const std::shared_ptr<Network::IJsonTcpConnect>& link,
                                   const std::shared_ptr<Network::JsonMsg>& message) {
  // Runs before any handling and without the mutex held, so the hook may call the locking getters.
  if (onMessage) onMessage(*message);
  if (auto login = std::dynamic_pointer_cast<Network::Corvane::Core::JsonMsgBasicLogin>(message)) {
    {
      // The lock ends before Greet, whose helpers take the same mutex.
      os::MutexLock lock(mutex_);
      ++logins_;
      if (!login->RtpAddr.empty()) clientHost_ = cmn::WideToUtf8(login->RtpAddr);
      // Ports outside 1 to 65535 are ignored; a cast would turn 70000 into 4464.
      if (login->RtpPort > 0 && login->RtpPort <= 0xFFFF) clientRtpPort_ = uint16_t(login->RtpPort);
      if (!login->ChanId.empty() && login->ChanId.front()) ownAbonent_ = *login->ChanId.front();
      if (login->NumChans > 0) reader_.SetChannels(uint32_t(login->NumChans));
    }
    Greet(link);
    return;
  }
  if (message->GetName() == L"setup") {
    // Counted even when no answer follows.
    setups_.fetch_add(1);
    auto setup = options_.answerSetup ? SetupMessage() : nullptr;
    if (!setup) return;
    if (!answers_) {
      link->Post(setup).SetChecked();
      return;
    }
    // The answer's content is fixed now, so a later SetSetup does not alter it. The weak pointer
    // keeps a queued answer from holding a closed link open; if the link is gone, nothing is sent.
    answers_->PostDelayedTask(
        [setup, weak = std::weak_ptr<Network::IJsonTcpConnect>(link)] {
          if (auto open = weak.lock()) open->Post(setup).SetChecked();
        },
        options_.answerDelay);
    return;
  }
  ApplyRequest(*message);
}

// Sends connect, setup and list in that order, each only if the one before was posted.
void FakeIntercomServer::Greet(const std::shared_ptr<Network::IJsonTcpConnect>& link) {
  auto connect = std::make_shared<ConnectMessage>();
  connect->RtpPort = RtpPort();
  connect->SamplingRate = options_.samplingRate;
  connect->RedundRole = options_.role;
  if (!options_.codec.empty()) connect->RtpAudioCodecType = media::AudioCodecTypeFromString(options_.codec);
  // Parameters that do not parse are cleared, so Serialize keeps what the base wrote.
  if (!options_.codecParams.empty() && !JSON::ParseText(options_.codecParams, connect->rawCodecParams))
    connect->rawCodecParams = JSON::Value();
  // The station and its abonent are enabled: the operator may work.
  connect->Enabled = true;
  connect->ChanEnabled = {true};
  ErrInfo posted = link->Post(connect);
  if (auto setup = SetupMessage(); setup && posted.IsOk()) posted = link->Post(setup);
  if (posted.IsOk()) posted = link->Post(ListMessage());
  posted.SetChecked();
}

// Null for an empty or unparsable text; callers then send nothing. The text is copied under the
// lock and parsed outside it.
std::shared_ptr<Network::JsonMsg> FakeIntercomServer::SetupMessage() const {
  std::wstring text;
  {
    os::MutexLock lock(mutex_);
    text = setup_;
  }
  if (text.empty()) return nullptr;
  JSON::Value keys;
  if (!JSON::ParseText(text, keys)) return nullptr;
  return std::make_shared<RawMessage>(L"setup", std::move(keys));
}

// Changes later answers only; SendSetup pushes it to connected clients.
void FakeIntercomServer::SetSetup(std::wstring keys) {
  os::MutexLock lock(mutex_);
  setup_ = std::move(keys);
}

void FakeIntercomServer::SendSetup() {
  if (auto setup = SetupMessage(); setup && server_) server_->PostToLinks(setup);
}

bool FakeIntercomServer::Post(const std::shared_ptr<Network::JsonMsg>& message) {
  return server_ && server_->PostToLinks(message);
}

std::shared_ptr<Network::JsonMsg> FakeIntercomServer::ListMessage() const {
  auto list = std::make_shared<Network::Corvane::JsonMsgConversationsList>();
  os::MutexLock lock(mutex_);
  list->Abonent.Id = ownAbonent_;
  list->Conversations = std::make_shared<Network::Corvane::JsonMsgConversationsList::List>(conversations_);
  return list;
}

// A listen or talk request changes the operator's side of the named conversations; the change goes
// back as "conversations-list-update", as a server confirms it.
void FakeIntercomServer::ApplyRequest(const Network::JsonMsg& message) {
  // A single action becomes a list of one, so both message kinds share the loop below.
  std::vector<Network::Corvane::IntercomGuiAction> actions;
  if (const auto* one = dynamic_cast<const Network::Corvane::JsonMsgIntercomGuiAction*>(&message))
    actions.push_back(*one);
  else if (const auto* many = dynamic_cast<const Network::Corvane::JsonMsgIntercomGuiActions*>(&message))
    actions = many->Actions;
  if (actions.empty()) return;
  auto update = std::make_shared<Network::Corvane::JsonMsgConversationsListUpdate>();
  update->Conversations = std::make_shared<Network::Corvane::JsonMsgConversationsList::List>();
  update->DeletedConversations = std::make_shared<std::vector<CorvaneCommon::IntercomAbonentRef>>();
  {
    os::MutexLock lock(mutex_);
    update->Abonent.Id = ownAbonent_;
    for (const auto& action : actions) {
      // Without a SelfState there is nothing to change. An unknown connection id matches nothing
      // either, and if no conversation changed, no update is sent.
      if (!action.SelfState) continue;
      for (auto& c : conversations_) {
        if (c.ConnectionId != action.ConnectionId) continue;
        c.SelfIntercomState.ConnectState = *action.SelfState;
        update->Conversations->push_back(c);
      }
    }
  }
  if (!update->Conversations->empty()) server_->PostToLinks(update);
}

void FakeIntercomServer::Receive() {
  while (running_.load()) {
    Network::SockAddr from;
    // Returns without a datagram after the timeout, so the loop notices when running_ is cleared.
    const auto datagram = rtp_->Receive(20, &from);
    if (!datagram) continue;
    packets_.fetch_add(1);
    if (onDatagram) onDatagram(*datagram);
    Decode(*datagram);
    if (options_.toneHz > 0) continue;
    uint16_t port;
    {
      os::MutexLock lock(mutex_);
      port = clientRtpPort_;
    }
    // Goes to the sender's address, but to the port the client announced rather than the one it
    // sent from.
    rtp_->SendBytes(Network::SockAddr(from.AddrToString(), port), *datagram);
  }
}

// 10 ms packets of 16-bit PCM, paced by the clock; after a stall the pace starts anew rather than
// sending a burst.
void FakeIntercomServer::SendTone() {
  const uint32_t rate = options_.samplingRate;
  // At 48000 Hz this is 480 frames, so a stereo packet has 12 + 480 * 2 * 2 = 1932 bytes.
  const uint32_t frames = rate / 100;
  uint16_t sequence = 0;
  uint32_t timestamp = 0;
  uint64_t n = 0;
  auto next = std::chrono::steady_clock::now();
  while (running_.load()) {
    std::this_thread::sleep_until(next);
    next += kPacketTime;
    // Smaller delays are caught up by sending without sleeping; more than 100 ms behind the next
    // due time, the schedule restarts from now.
    if (std::chrono::steady_clock::now() - next > 10 * kPacketTime) next = std::chrono::steady_clock::now();
    if (Logins() == 0) continue;
    // The client's last payload type is reused, so the tone comes in a format it sends itself.
    // Until one above 0 is seen, the type follows from the rate and channel options.
    const int seen = lastType_.load();
    const uint8_t type = seen > 0 ? uint8_t(seen) : Network::GetRtpPcm16PayloadType(rate, options_.channels);
    const uint32_t fixed = Network::GetRtpPayloadChannels(type);
    const uint32_t channels = fixed != 0 ? fixed : options_.channels;
    std::string packet(kRtpHeader + size_t(frames) * channels * 2, '\0');
    // RTP version 2, with no padding, extension or contributing sources.
    packet[0] = char(0x80);
    packet[1] = char(type & 0x7F);
    Put16(packet, 2, sequence++);
    Put32(packet, 4, timestamp);
    Put32(packet, 8, kToneSsrc);
    // Advances by frames, not by samples, so the channel count does not affect it.
    timestamp += frames;
    size_t at = kRtpHeader;
    for (uint32_t f = 0; f < frames; ++f, ++n) {
      // Half of full scale. n runs on across packets, so the sine has no jump at their borders.
      const auto v = int16_t(std::lround(0.5 * 32767 * std::sin(2 * M_PI * options_.toneHz * double(n) / rate)));
      for (uint32_t c = 0; c < channels; ++c, at += 2) {
        // Samples are low byte first, unlike the header fields.
        packet[at] = char(uint16_t(v) & 0xFF);
        packet[at + 1] = char(uint16_t(v) >> 8);
      }
    }
    std::string host;
    uint16_t port;
    {
      os::MutexLock lock(mutex_);
      host = clientHost_;
      port = clientRtpPort_;
    }
    rtp_->SendBytes(Network::SockAddr(cmn::Utf8ToWide(host), port), packet);
    sent_.fetch_add(1);
  }
}

void FakeIntercomServer::Decode(const std::string& datagram) {
  if (datagram.size() < kRtpHeader) return;
  // The mask drops the marker bit: 0xE0 gives type 96. Stored even if the payload cannot be
  // decoded.
  lastType_.store(uint8_t(datagram[1]) & 0x7F);
  os::MutexLock lock(mutex_);
  const auto read = reader_.Read(datagram);
  if (!read) return;
  heard_.insert(heard_.end(), read->samples.begin(), read->samples.end());
  heardCount_ += read->samples.size();
  // Trimmed only beyond twice the limit, so the costly shift to the front is rare. heardCount_
  // keeps counting, which lets Since work out how much was dropped.
  if (heard_.size() > 2 * kKeptSamples) heard_.erase(heard_.begin(), heard_.end() - kKeptSamples);
  arrivals_.push_back(read->arrival);
  ++arrivalCount_;
  if (arrivals_.size() > 2 * kKeptArrivals)
    arrivals_.erase(arrivals_.begin(), arrivals_.end() - kKeptArrivals);
}

}  // namespace DesktopTest
