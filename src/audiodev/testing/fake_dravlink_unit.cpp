/*
 * Plays the unit's side of the control protocol: it records what the client sends and answers from
 * a set of stored replies that a test can change. Messages arrive on the connection's worker,
 * which stores them, remembers the sender and builds the answer under one lock, then wakes waiting
 * tests and sends with the lock released. Tests read the record through copies or wait on it by
 * name. Audio does not pass through here, apart from a helper that builds RTP packets for the
 * separate datagram peer.
 */
#include "audiodev_testing/fake_dravlink_unit.h"

#include "net/packet.h"
#include "rtp/rtp_header.h"
#include "rtp/rtp_packet.h"

namespace audiodev_testing {

using Network::JsonMsg;

namespace {

// A copy of a stored answer with an identity of its own.
template <class Msg>
std::shared_ptr<JsonMsg> Fresh(const Msg& stored) {
  // Sending works on a copy, so the stored answer stays as the test set it. Without a new id, two
  // replies made from the same stored message would carry the same one.
  auto msg = std::make_shared<Msg>(stored);
  msg->msg_id = JsonMsg::NextMsgId();
  msg->peer.Clear();
  return msg;
}

// Cuts each character to one byte, which is right for ASCII text such as a numeric address.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

}  // namespace

FakeDravlinkUnit::FakeDravlinkUnit() : FakeDravlinkUnit(Network::net_testing::FreeUdpLoopbackAddr()) {}

FakeDravlinkUnit::FakeDravlinkUnit(const Network::SockAddr& control)
    : control_(control), rtp_(Narrow(control.AddrToString()).c_str()) {
  {
    // The answers are complete before the connection starts, because a request may come in on its
    // worker from then on.
    os::MutexLock lock(mutex_);
    Network::JsonMsgDevInfo& info = answers_.devInfo;
    info.unit_id = L"unit-1";
    info.unit_type = L"VQ262";
    info.rtp_port = rtp_.Addr().GetPort();
    info.inputs = 2;
    info.outputs = 1;
    answers_.state.device_freq = 48000;
    answers_.state.inputs = {Network::InputState{Network::InputSelectAnalog, Network::InputGainPlus4dBu, 48000}};
  }
  net_ = Network::CreateNetManager(L"FakeDravlinkUnit", true, 0, false);
  connection_ = Network::JsonUdpConnect::Create({L"FakeDravlinkUnit.JsonUdpConnect"}, *net_);
  Network::JsonUdpConnectParams params;
  params.receiver = this;
  params.factory = &Network::AsioDriverJsonMsgFactory::Instance();
  params.localAddr = control_;
  ErrInfo init = connection_->Init(params);
  if (init.IsOk()) init = connection_->Start();
  init.SetChecked();
}

FakeDravlinkUnit::~FakeDravlinkUnit() {
  // The connection calls back into this object and was created on net_, so it stops first and the
  // manager goes last.
  connection_->Stop();
  connection_.reset();
  net_.reset();
}

std::vector<std::shared_ptr<JsonMsg>> FakeDravlinkUnit::Received() {
  // The caller gets a copy of the list, so Count and ReceivedNames can walk it without holding up
  // the worker. The messages themselves are shared.
  os::MutexLock lock(mutex_);
  return received_;
}

std::vector<std::wstring> FakeDravlinkUnit::ReceivedNames() {
  std::vector<std::wstring> names;
  for (const auto& msg : Received()) names.push_back(msg->GetName());
  return names;
}

size_t FakeDravlinkUnit::Count(const std::wstring& name) {
  size_t n = 0;
  for (const auto& msg : Received()) n += msg->GetName() == name;
  return n;
}

std::shared_ptr<JsonMsg> FakeDravlinkUnit::WaitFor(const std::wstring& name, size_t count,
                                                   std::chrono::milliseconds limit) {
  std::shared_ptr<JsonMsg> last;
  os::MutexLock lock(mutex_);
  // Recounts from the start on each wake-up and leaves the newest match in last. With count 2 and
  // three matches already in, the third is returned.
  auto arrived = [&]() REQUIRES(mutex_) {
    size_t n = 0;
    for (const auto& msg : received_)
      if (msg->GetName() == name) {
        ++n;
        last = msg;
      }
    return n >= count;
  };
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!arrived() && std::chrono::steady_clock::now() < deadline) changed_.WaitUntil(mutex_, deadline);
  // Checked once more after the loop, so a message that came in right at the deadline still
  // counts.
  return arrived() ? last : nullptr;
}

Network::SockAddr FakeDravlinkUnit::ClientAddr() {
  os::MutexLock lock(mutex_);
  return client_;
}

void FakeDravlinkUnit::SendToClient(std::shared_ptr<JsonMsg> msg) {
  connection_->Send(msg, ClientAddr()).SetChecked();
}

void FakeDravlinkUnit::OnMsgReceived(Network::IJsonUdpManager*, const std::shared_ptr<JsonMsg>& msg,
                                     const Network::SockAddr& from) {
  // Pings are dropped here, so they neither wake a waiter nor change the client address.
  if (!msg || msg->GetName() == L"ping") return;
  std::shared_ptr<JsonMsg> answer;
  {
    // Recording and answering share one lock, so a Change takes effect wholly before or wholly
    // after a request. A silent request is still recorded, which lets a test wait for it.
    os::MutexLock lock(mutex_);
    received_.push_back(msg);
    client_ = from;
    if (!answers_.silent.count(msg->GetName())) answer = Answer(*msg);
  }
  changed_.NotifyAll();
  if (answer) connection_->Send(answer, from).SetChecked();
}

// Null means that no reply is sent. The set requests end that way after storing their value, which
// the matching get request then returns. The casts rely on the message name fixing its type.
std::shared_ptr<JsonMsg> FakeDravlinkUnit::Answer(const JsonMsg& msg) {
  const std::wstring& name = msg.GetName();
  if (name == L"get_dev_info" || name == L"dev_find") return Fresh(answers_.devInfo);
  if (name == L"get_state") return Fresh(answers_.state);
  if (name == L"get_bypass") {
    Network::JsonMsgBypass reply;
    reply.bypass = answers_.bypass;
    return Fresh(reply);
  }
  if (name == L"set_bypass") answers_.bypass = static_cast<const Network::JsonMsgSetBypass&>(msg).bypass;
  if (name == L"set_fm_freq") answers_.fmFreq = static_cast<const Network::JsonMsgSetFmFreq&>(msg).freq;
  if (name == L"get_fm_freq") {
    Network::JsonMsgFmFreq reply;
    reply.freq = answers_.fmFreq;
    return Fresh(reply);
  }
  if (name == L"get_fm_quality") return Fresh(answers_.fmQuality);
  if (name == L"get_rds_data") return Fresh(answers_.rdsData);
  if (name == L"get_inputs") {
    Network::JsonMsgInputs reply;
    // The reply comes from the record, not from answers_: the newest set_inputs wins. After one
    // naming A and a later one naming B it lists B, and with none received it is empty.
    for (auto it = received_.rbegin(); it != received_.rend(); ++it) {
      if ((*it)->GetName() != L"set_inputs") continue;
      for (const auto& e : static_cast<const Network::JsonMsgSetInputs&>(**it).inputs) reply.inputs.push_back(e.address);
      break;
    }
    return Fresh(reply);
  }
  return nullptr;
}

std::string FakeDravlinkUnit::AudioPacket(uint8_t payloadType, uint16_t seq, uint32_t timestamp, float value,
                                          uint32_t frames) {
  auto packet = Network::CreateRtpPcmPacket(payloadType, frames);
  Network::SetRtpSequence(packet->Data(), seq);
  Network::SetRtpTimestamp(packet->Data(), timestamp);
  // Opposite signs let a test tell the channels apart: a value of 0.25 gives 0.25 on the left and
  // -0.25 on the right.
  std::vector<float> left(frames, value), right(frames, -value);
  Network::WriteRtpPcmChannel(*packet, left.data(), 0, 1, 0, frames);
  Network::WriteRtpPcmChannel(*packet, right.data(), 1, 1, 0, frames);
  return std::string(packet->Vector().begin(), packet->Vector().end());
}

}  // namespace audiodev_testing
