#pragma once
// Optional encode/decode hook of the JSON transports. No implementation exists; every user
// passes null.
#include <string>

#include "base/err_info.h"

namespace Network {

class INetworkEncoder {
 public:
  virtual ~INetworkEncoder() = default;
  // Turns one complete received text into the text to parse.
  virtual ErrInfo Decode(const std::string& input, std::string& output) = 0;
};

}  // namespace Network
