/*
 * Exchanges JSON messages over one UDP socket, one message per datagram. Init stores the
 * parameters, Start creates and opens the socket and Stop closes it; Init and Start both stop a
 * running socket first. SendDirect serialises a message, sends it and then tells the receiver,
 * while an incoming datagram passes an optional sender filter and the parser before it reaches
 * that same receiver. mutex_ covers the socket pointer and the default send address, and is
 * released before any socket call or receiver callback.
 */
#include "json_transport/json_udp_manager.h"

#include "base_log/debug_log.h"
#include "base_log/environment.h"
#include "base/string_format.h"
#include "net/net_interfaces.h"
#include "net/packet.h"

namespace Network {

// Start hands weak_from_this to the socket, which works only while a shared_ptr owns the manager,
// so instances are made here.
std::shared_ptr<JsonUdpManager> JsonUdpManager::Create(const ComponentInfo& component,
                                                       INetManager& netManager,
                                                       std::shared_ptr<cmn::IProcessLog> log) {
  return std::shared_ptr<JsonUdpManager>(new JsonUdpManager(component, netManager, std::move(log)));
}

JsonUdpManager::JsonUdpManager(const ComponentInfo& component, INetManager& netManager,
                               std::shared_ptr<cmn::IProcessLog> log)
    : name_(component.name.empty() ? std::wstring(L"JsonUdpManager") : component.name),
      netManager_(netManager),
      log_(std::move(log)),
      strangerLog_(name_ + L" (datagrams from strangers)", {.manyPeers = true}),
      droppedLog_(name_ + L" (dropped messages)") {
  if (!log_) log_ = EnvironmentRef().Get()->GetDebugLog();
  debugLog_ = dynamic_cast<IDebugLog*>(log_.get());
}

JsonUdpManager::~JsonUdpManager() { Stop(); }

// A log that is not an IDebugLog has no level to ask for, so it gets every line; with an IDebugLog
// at level 3, a level 4 line is skipped.
bool JsonUdpManager::LevelOn(int level) const {
  if (!log_) return false;
  return !debugLog_ || level <= debugLog_->GetLoggingLevel();
}

ErrInfo JsonUdpManager::Init(const JsonUdpManagerParams& params) {
  ErrInfo result = ERR_INFO_HERE("Network::JsonUdpManager::Init");
  // Comes before the lock because Stop takes mutex_ itself, and a callback that Close waits for
  // may need it too.
  Stop();
  os::MutexLock lock(mutex_);
  params_ = params;
  return result;
}

ErrInfo JsonUdpManager::Start() {
  ErrInfo result = ERR_INFO_HERE("Network::JsonUdpManager::Start");
  Stop();
  std::shared_ptr<IUdpSock> socket = netManager_.CreateUdpSock();
  if (!socket) return result.SetErrorText(L"Bad socket");
  foreignDropped_.store(0);
  UdpSockParams open;
  open.RecvAddr = params_.localAddr;
  open.Broadcast = params_.broadcast;
  open.RecvPacketSize = params_.maxDatagramSize;
  open.SyncSend = true;
  // The manager owns the socket, so a strong pointer back would form a cycle and keep both alive.
  open.Receiver = weak_from_this();
  {
    os::MutexLock lock(mutex_);
    // Stored before Open, so that a callback arriving at once can already send, and Stop can find
    // the socket if Open fails.
    socket_ = socket;
  }
  ErrInfo opened = socket->Open(open);
  if (!opened.IsOk()) {
    Stop();
    return opened;
  }
  return result;
}

void JsonUdpManager::Stop() {
  std::shared_ptr<IUdpSock> socket;
  {
    os::MutexLock lock(mutex_);
    // The swap leaves socket_ null, so a second or concurrent Stop finds nothing to close.
    socket.swap(socket_);
  }
  // Close waits for a datagram callback in progress; no lock of ours is held meanwhile.
  if (socket) socket->Close();
}

bool JsonUdpManager::IsRunning() const {
  os::MutexLock lock(mutex_);
  return socket_ != nullptr;
}

// Takes effect without a restart, both for later sends and for the peer that onlyFromSendAddr
// accepts.
ErrInfo JsonUdpManager::SetDefaultSendAddr(const SockAddr& addr) {
  ErrInfo result = ERR_INFO_HERE("Network::JsonUdpManager::SetDefaultSendAddr");
  os::MutexLock lock(mutex_);
  params_.defaultSendAddr = addr;
  return result;
}

SockAddr JsonUdpManager::GetLocalAddr() const {
  os::MutexLock lock(mutex_);
  return params_.localAddr;
}

SockAddr JsonUdpManager::GetDefaultSendAddr() const {
  os::MutexLock lock(mutex_);
  return params_.defaultSendAddr;
}

ErrInfo JsonUdpManager::SendDirect(const std::shared_ptr<JsonMsg>& msg, const SockAddr& destination) {
  ErrInfo result = ERR_INFO_HERE("Network::JsonUdpManager::SendDirect");
  if (!msg) return result.SetErrorText(L"Bad message");
  Packet packet(params_.maxDatagramSize);
  // Serialising comes first, so a message that does not fit in maxDatagramSize fails even when no
  // socket is open.
  ErrInfo written = msg->ToPacket(packet, false, params_.maxDatagramSize);
  if (!written.IsOk()) return written;
  std::shared_ptr<IUdpSock> socket;
  SockAddr to;
  {
    os::MutexLock lock(mutex_);
    // The copied pointer keeps the socket object alive through Send even if another thread calls
    // Stop after the lock is released.
    socket = socket_;
    to = destination.IsAddrSet() ? destination : params_.defaultSendAddr;
  }
  if (!socket) return result.SetErrorText(L"Bad socket");
  if (!to.IsAddrSet()) return result.SetErrorText(L"Bad send address");
  ErrInfo sent = socket->Send(packet.Data(), packet.Size(), to);
  if (!sent.IsOk()) return sent;
  if (params_.receiver) params_.receiver->OnMsgSent(this, msg);
  if (LevelOn(4))
    log_->Write(4, StringFormat(L"%ls: MSG: -> (%ls) %ls : %ls", name_.c_str(), to.ToString().c_str(),
                                msg->GetName().c_str(), msg->ToString().c_str()));
  return result;
}

void JsonUdpManager::OnDataReceived(IUdpSock*, std::unique_ptr<Packet>&& packet, const SockAddr& sender) {
  std::unique_ptr<Packet> held = std::move(packet);
  if (held) OnDatagramReceived(*held, sender);
}

void JsonUdpManager::OnDatagramReceived(const Packet& packet, const SockAddr& source) {
  if (params_.onlyFromSendAddr) {
    // Checked before parsing: a stranger's datagram costs no more than its bytes.
    const SockAddr peer = GetDefaultSendAddr();
    // Without a valid default address there is no peer to compare with, so the filter lets every
    // sender through.
    if (peer.IsValid() && !(peer == source)) {
      foreignDropped_.fetch_add(1);
      if (LevelOn(4))
        WritePeerLine(PeerLine::Stranger, 4, [&] {
          return name_ + L": dropped a datagram from " + source.ToString() + L" (not the peer)";
        });
      return;
    }
  }
  std::shared_ptr<JsonMsg> msg = JsonMsg::FromPacket(packet, params_.factory, &source);
  // One unreadable datagram costs one OnError call; the socket stays open for the next.
  if (!msg) {
    ErrInfo err = ERR_INFO_HERE("Network::JsonUdpManager::OnDatagramReceived");
    err.SetErrorText(L"Bad message received");
    if (params_.receiver) params_.receiver->OnError(this, std::move(err));
    return;
  }
  if (LevelOn(4))
    log_->Write(4, StringFormat(L"%ls: MSG: <- (%ls) %ls : %ls", name_.c_str(), source.ToString().c_str(),
                                msg->GetName().c_str(), msg->ToString().c_str()));
  if (params_.receiver) params_.receiver->OnMsgReceived(this, msg, source);
}

void JsonUdpManager::OnError(IUdpSock*, ErrInfo err) {
  if (params_.receiver) params_.receiver->OnError(this, std::move(err));
}

// Dropped unchecked: the error logs itself.
void JsonUdpManager::OnClose(IUdpSock*, ErrInfo err) {}

}  // namespace Network
