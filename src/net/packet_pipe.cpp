/*
 * Offers pushed packets to the receivers registered on a named pipe. The manager keeps one shared
 * pipe per name, and GetPipe attaches the user, without which AddReceiver and AddSubscriber do
 * nothing. Where both mutexes are needed, the manager's is taken before the pipe's.
 */
#include "net/packet_pipe.h"

#include <algorithm>

#include "net/packet.h"

namespace Network {

PacketPipe::PacketPipe(PacketPipeManager* manager, std::wstring name, UserId firstUser)
    : manager_(manager), name_(std::move(name)) {
  users_.insert(firstUser);
  receivers_.reserve(10);
  subscribers_.reserve(10);
}

PacketPipe::~PacketPipe() = default;

void PacketPipe::AddReceiver(UserId user, IPacketPipeReceiver* receiver) {
  os::MutexLock lock(mutex_);
  if (users_.count(user) != 0) receivers_.emplace_back(user, receiver);
}

void PacketPipe::AddSubscriber(UserId user, IPacketPipeSubscriber* subscriber) {
  os::MutexLock lock(mutex_);
  if (users_.count(user) != 0) subscribers_.emplace_back(user, subscriber);
}

void PacketPipe::Release(UserId user) {
  // Held to the end, so GetPipe cannot attach a user between the check for an empty pipe and the
  // erase.
  os::MutexLock managerLock(manager_->mutex_);
  bool unused = false;
  {
    os::MutexLock lock(mutex_);
    if (users_.erase(user) != 0) {
      std::erase_if(receivers_, [user](const auto& r) { return r.first == user; });
      std::erase_if(subscribers_, [user](const auto& s) { return s.first == user; });
    }
    unused = users_.empty();
  }
  if (!unused) return;
  // Only this pipe's own entry: a pipe released late must not drop a newer one of the same name.
  auto it = manager_->pipes_.find(name_);
  // Erasing may destroy this pipe, which is why its own lock was released in the inner scope and
  // no member is used afterwards.
  if (it != manager_->pipes_.end() && it->second.get() == this) manager_->pipes_.erase(it);
}

void PacketPipe::PushPacket(std::unique_ptr<Packet> packet) {
  os::MutexLock lock(mutex_);
  for (const auto& [user, receiver] : receivers_) {
    // A receiver takes the packet by moving it out, which leaves the pointer null.
    if (!packet) break;
    receiver->OnPipePacket(packet);
  }
}

PacketPipeManager::~PacketPipeManager() = default;

std::shared_ptr<PacketPipe> PacketPipeManager::GetPipe(const std::wstring& name, PacketPipe::UserId user) {
  os::MutexLock lock(mutex_);
  std::shared_ptr<PacketPipe>& pipe = pipes_[name];
  if (!pipe) {
    pipe = std::make_shared<PacketPipe>(this, name, user);
    return pipe;
  }
  os::MutexLock pipeLock(pipe->mutex_);
  pipe->users_.insert(user);
  return pipe;
}

}  // namespace Network
