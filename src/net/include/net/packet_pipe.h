#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include "base/mutex.h"

namespace Network {

class Packet;
class PacketPipeManager;

// Offered each packet pushed into a pipe; takes it by moving it out of the pointer.
class IPacketPipeReceiver {
 public:
  virtual ~IPacketPipeReceiver() = default;
  virtual void OnPipePacket(std::unique_ptr<Packet>& packet) = 0;
};

// Registered with a pipe for packets published to all subscribers (no pipe operation calls it).
class IPacketPipeSubscriber {
 public:
  virtual ~IPacketPipeSubscriber() = default;
  virtual void OnPipePublishedPacket(const std::shared_ptr<Packet>& packet) = 0;
};

// A named in-process channel. Users attach through PacketPipeManager::GetPipe and must Release
// before they are destroyed; receivers and subscribers are not owned.
// PushPacket runs the receivers with the pipe's (non-recursive) lock held: a receiver must not
// call back into the same pipe.
class PacketPipe {
 public:
  using UserId = const void*;

  PacketPipe(PacketPipeManager* manager, std::wstring name, UserId firstUser);
  virtual ~PacketPipe();
  PacketPipe(const PacketPipe&) = delete;
  PacketPipe& operator=(const PacketPipe&) = delete;

  const std::wstring& GetName() const { return name_; }

  // Ignored for a user that is not attached; the same pair twice gives two entries.
  void AddReceiver(UserId user, IPacketPipeReceiver* receiver);
  void AddSubscriber(UserId user, IPacketPipeSubscriber* subscriber);
  // Detaches the user with its receivers and subscribers; the last user's release takes the pipe
  // out of its manager.
  void Release(UserId user);
  // Offers the packet to the receivers in registration order until one takes it; an untaken
  // packet is destroyed.
  void PushPacket(std::unique_ptr<Packet> packet);

 private:
  friend class PacketPipeManager;

  PacketPipeManager* const manager_;
  const std::wstring name_;
  os::Mutex mutex_;
  std::set<UserId> users_ GUARDED_BY(mutex_);
  std::vector<std::pair<UserId, IPacketPipeReceiver*>> receivers_ GUARDED_BY(mutex_);
  std::vector<std::pair<UserId, IPacketPipeSubscriber*>> subscribers_ GUARDED_BY(mutex_);
};

// The registry of pipes by name; lock order: the manager, then a pipe.
class PacketPipeManager {
 public:
  PacketPipeManager() = default;
  virtual ~PacketPipeManager();
  PacketPipeManager(const PacketPipeManager&) = delete;
  PacketPipeManager& operator=(const PacketPipeManager&) = delete;

  // Gets or creates the named pipe and attaches the user (once).
  std::shared_ptr<PacketPipe> GetPipe(const std::wstring& name, PacketPipe::UserId user);

 private:
  friend class PacketPipe;

  os::Mutex mutex_;
  std::map<std::wstring, std::shared_ptr<PacketPipe>> pipes_ GUARDED_BY(mutex_);
};

}  // namespace Network
