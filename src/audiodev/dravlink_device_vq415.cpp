/*
 * Keeps one entry per FM input for frequency, reception quality and RDS texts, and refreshes these
 * lists by asking the unit. Connecting sizes the lists from the unit's input count and then
 * requests all three; replies come in through OnMsgReceived, and a handler stores one only if its
 * length matches. Storing a reply also records its message id, which the request functions hand to
 * RequestReply as the sign that an answer came. Lists and ids share stateMutex_.
 */
#include "dravlink_device_vq415.h"

namespace Dravlink {

DeviceVq415::DeviceVq415(Network::INetManager& jsonNet, std::shared_ptr<Network::INetManager> rtpNet,
                         cmn::Clock& clock)
    : DeviceBase(jsonNet, std::move(rtpNet), clock) {}

// The session must end while this object is still whole. Called from the base destructor, the
// virtual hooks would no longer reach the overrides here, and the lists would already be
// destroyed.
DeviceVq415::~DeviceVq415() { Deinit(); }

void DeviceVq415::Reset() {
  freqs_.clear();
  quality_.clear();
  rds_.clear();
  lastFmFreqId_ = lastFmQualityId_ = lastRdsDataId_ = 0;
}

void DeviceVq415::OnConnected() {
  {
    os::MutexLock lock(stateMutex_);
    Reset();
    // A negative count would turn into a huge size_t, so it is raised to 0 and the lists stay
    // empty.
    const size_t inputs = static_cast<size_t>(std::max(info_.Inputs, 0));
    // Sizing comes before the requests because the handlers refuse replies whose length differs
    // from these lists. The lock is released before the requests, since the handlers take it to
    // store the replies.
    freqs_.assign(inputs, kDefaultFmFreq);
    quality_.assign(inputs, FmQuality{});
    rds_.assign(inputs, RdsData{});
  }
  // Errors are dropped unchecked, which logs them; Init still succeeds.
  SendMsgGetFmFreq(true);
  SendMsgGetFmQuality(true);
  SendMsgGetRdsData(true);
}

// With the lists empty, a late reply that still carries entries fails the length check and cannot
// bring old values back.
void DeviceVq415::OnDisconnected() {
  os::MutexLock lock(stateMutex_);
  Reset();
}

ErrInfo DeviceVq415::SendMsgGetFmFreq(bool waitReply) {
  return RequestReply(std::make_shared<Network::JsonMsgGetFmFreq>(),
                      [this]() REQUIRES(stateMutex_) { return lastFmFreqId_; }, L"fm_freq", waitReply);
}

ErrInfo DeviceVq415::SendMsgGetFmQuality(bool waitReply) {
  return RequestReply(std::make_shared<Network::JsonMsgGetFmQuality>(),
                      [this]() REQUIRES(stateMutex_) { return lastFmQualityId_; }, L"fm_quality", waitReply);
}

ErrInfo DeviceVq415::SendMsgGetRdsData(bool waitReply) {
  return RequestReply(std::make_shared<Network::JsonMsgGetRdsData>(),
                      [this]() REQUIRES(stateMutex_) { return lastRdsDataId_; }, L"rds_data", waitReply);
}

bool DeviceVq415::GetFmFreq(std::vector<int32_t>& freqs, bool refresh) {
  // A failed refresh returns before the output is touched, so the caller's vector keeps its old
  // content.
  if (refresh && !SendMsgGetFmFreq(true).IsOk()) return false;
  os::MutexLock lock(stateMutex_);
  freqs = freqs_;
  return true;
}

bool DeviceVq415::SetFmFreq(const std::vector<int32_t>& freqs) {
  const size_t inputs = static_cast<size_t>(std::max(GetInputCount(), 0));
  // A list that is too short is refused, while extra entries are cut off: with two inputs,
  // {100100, 100200, 100300} sends only the first two.
  if (freqs.size() < inputs) return false;
  auto msg = std::make_shared<Network::JsonMsgSetFmFreq>();
  msg->freq.assign(freqs.begin(), freqs.begin() + static_cast<std::ptrdiff_t>(inputs));
  if (!SendMessageToDevice(msg, true).IsOk()) return false;
  // Reads the frequencies back, so the cache holds what the unit reports and not what was asked
  // for. If only this step fails, the result is false although the unit took the change.
  return SendMsgGetFmFreq(true).IsOk();
}

bool DeviceVq415::GetFmQuality(std::vector<FmQuality>& quality, bool refresh) {
  if (refresh && !SendMsgGetFmQuality(true).IsOk()) return false;
  os::MutexLock lock(stateMutex_);
  quality = quality_;
  return true;
}

bool DeviceVq415::GetRdsData(std::vector<RdsData>& rds, bool refresh) {
  if (refresh && !SendMsgGetRdsData(true).IsOk()) return false;
  os::MutexLock lock(stateMutex_);
  rds = rds_;
  return true;
}

void DeviceVq415::OnMsgReceived(Network::IJsonUdpManager* sender, const std::shared_ptr<Network::JsonMsg>& msg,
                                const Network::SockAddr& from) {
  if (auto* freq = dynamic_cast<const Network::JsonMsgFmFreq*>(msg.get()))
    OnFmFreq(*freq);
  else if (auto* quality = dynamic_cast<const Network::JsonMsgFmQuality*>(msg.get()))
    OnFmQuality(*quality);
  else if (auto* rds = dynamic_cast<const Network::JsonMsgRdsData*>(msg.get()))
    OnRdsData(*rds);
  // The base class sees the message in each case, also after one of the handlers above has taken
  // it.
  DeviceBase::OnMsgReceived(sender, msg, from);
}

void DeviceVq415::OnFmFreq(const Network::JsonMsgFmFreq& msg) {
  {
    os::MutexLock lock(stateMutex_);
    if (msg.freq.size() == freqs_.size()) {
      freqs_ = msg.freq;
      // Recorded only for an accepted list, so a reply of the wrong length leaves a waiting
      // request waiting.
      lastFmFreqId_ = msg.GetMsgId();
      return;
    }
  }
  Log(L"Freq list size is not correct");
}

void DeviceVq415::OnFmQuality(const Network::JsonMsgFmQuality& msg) {
  {
    os::MutexLock lock(stateMutex_);
    const size_t n = quality_.size();
    // The five arrays run in parallel, with index i meaning one receiver in each. One array of
    // another length rejects the whole message, so no entry is updated in part.
    if (msg.rssi.size() == n && msg.snr.size() == n && msg.multipath.size() == n && msg.pilot.size() == n &&
        msg.valid.size() == n) {
      for (size_t i = 0; i < n; ++i)
        quality_[i] = FmQuality{msg.rssi[i], msg.snr[i], msg.multipath[i], msg.pilot[i], msg.valid[i]};
      lastFmQualityId_ = msg.GetMsgId();
      return;
    }
  }
  Log(L"Fm quality list size is not correct");
}

void DeviceVq415::OnRdsData(const Network::JsonMsgRdsData& msg) {
  {
    os::MutexLock lock(stateMutex_);
    const size_t n = rds_.size();
    if (msg.psrv.size() == n && msg.text.size() == n && msg.time.size() == n) {
      for (size_t i = 0; i < n; ++i) rds_[i] = RdsData{msg.psrv[i], msg.text[i], msg.time[i]};
      lastRdsDataId_ = msg.GetMsgId();
      return;
    }
  }
  Log(L"Fm RDS data list size is not correct");
}

}  // namespace Dravlink
