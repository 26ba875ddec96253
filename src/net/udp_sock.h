#pragma once
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <memory>
#include <vector>

#include "base/err_info.h"
#include "base_sock.h"
#include "net/packet.h"
#include "net/udp_sock.h"

class ErrorState;

namespace Network {

// The datagram socket. Receives on the manager's service thread; sends either at once on the
// caller's thread (SyncSend) or through a single-producer ring drained by the service thread.
class UdpSock : public IUdpSock, public BaseSock, public std::enable_shared_from_this<UdpSock> {
 public:
  // Most datagrams one service pass reads from one socket before it serves the others.
  static constexpr size_t kMaxDatagramsPerPass = 64;
  // Datagrams longer than RecvPacketSize are reported through OnError once in this period; the
  // others are counted into the next report.
  static constexpr std::chrono::minutes kOversizeReportPeriod{1};

  explicit UdpSock(INetManagerImpl& manager);
  ~UdpSock() override;

  // IUdpSock
  INetManager& GetNetManager() override { return manager_.GetFace(); }
  ErrInfo Open(const UdpSockParams& params) override;
  void Close() override;
  ErrInfo SetSendAddr(const SockAddr& addr) override;
  ErrInfo Send(std::unique_ptr<Packet>&& packet, const SockAddr& dest) override;
  ErrInfo Send(std::shared_ptr<Packet> packet, const SockAddr& dest) override;
  ErrInfo Send(const void* data, size_t length, const SockAddr& dest) override;
  const SockAddr& GetRecvAddr() const override { return params_.RecvAddr; }
  UdpSock* GetUdpSock() override { return this; }

  // BaseSock
  std::shared_ptr<BaseSock> SharedFromThis() override { return shared_from_this(); }
  int GetSockType() const override { return 1; }
  uint32_t GetEventMask() const override;
  bool HandleSocketEvents(uint32_t events) override;
  bool HasPendingOutput() const override;
  uint32_t GetLoadWeight() const override { return params_.LoadWeight; }

  class CallbackJob;

 protected:
  Notification BindError(const ErrInfo& err) override;
  Notification BindClose(const ErrInfo& err) override;

 private:
  struct Datagram {
    std::unique_ptr<Packet> packet;  // none: a datagram too long to take, of `length` bytes
    SockAddr sender;
    size_t length = 0;
  };
  using Datagrams = std::vector<Datagram>;

  struct SendItem {
    std::unique_ptr<Packet> owned;
    std::shared_ptr<Packet> shared;
    SockAddr dest;
    const Packet* Get() const { return owned ? owned.get() : shared.get(); }
    bool Empty() const { return !owned && !shared; }
    void Reset() {
      owned.reset();
      shared.reset();
    }
  };

  ErrInfo SendSync(const void* data, size_t length, const SockAddr& dest);
  ErrInfo SendAsync(SendItem&& item);
  ErrInfo& AddSendContext(ErrInfo& result, const SockAddr& dest);
  bool OnWriteEvent();
  bool ReadDatagrams();
  // Lock held. The OnError of an oversize datagram, when none was reported in the period.
  void ReportOversize(const SockAddr& sender, size_t length, std::shared_ptr<Datagrams>& batch);
  // Hands the datagrams to the receiver bound at read time, one by one, until a Close stops it.
  Notification BindDatagrams(std::weak_ptr<IUdpReceiver> receiver, std::shared_ptr<Datagrams> datagrams);
  const SockAddr& PickDest(const SockAddr& dest) const;

  UdpSockParams params_;
  SendItem current_;
  std::vector<SendItem> ring_;
  std::unique_ptr<ErrorState> sendErrors_;
  std::atomic<uint64_t> head_{0};
  std::atomic<uint64_t> tail_{0};
  bool writable_ = true;
  // Under the socket's lock. The receive packets of a pass that were not filled.
  std::array<std::unique_ptr<Packet>, kMaxDatagramsPerPass> spare_;
  std::optional<cmn::Clock::SteadyTime> oversizeReported_;
  uint64_t oversizeNotReported_ = 0;
};

}  // namespace Network
