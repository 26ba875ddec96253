#pragma once
// A hook a sender passes every packet through before sending; the packets it yields go out instead.
#include <memory>
#include <vector>

#include "net/packet.h"

namespace Network {

class IRtpPacketTransformer {
 public:
  virtual ~IRtpPacketTransformer() = default;
  virtual std::vector<std::unique_ptr<Packet>> Transform(std::unique_ptr<Packet> packet) = 0;
};

}  // namespace Network
