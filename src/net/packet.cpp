/*
 * Grows a packet's bytes at the back and removes them from the front, so what remains starts at
 * index 0.
 */
#include "net/packet.h"

namespace Network {

void Packet::Append(const void* data, size_t length) {
  if (data == nullptr || length == 0) return;
  const auto* p = static_cast<const uint8_t*>(data);
  data_.insert(data_.end(), p, p + length);
}

void Packet::EraseFront(size_t n) {
  // Asking for more than is held empties the packet instead of erasing past its end.
  if (n >= data_.size()) {
    data_.clear();
    return;
  }
  data_.erase(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(n));
}

}  // namespace Network
