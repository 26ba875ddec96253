#pragma once
#include <functional>

#include "base/err_info.h"

namespace Network::net_testing {

// A TCP port on 127.0.0.1 that was free a moment ago.
int FreeLoopbackPort();
// Starts a listener with start(port) on free loopback ports until one succeeds (another process may
// take a port between the check and the bind); the port, or 0 after five failed attempts.
int StartOnFreeLoopbackPort(const std::function<ErrInfo(int port)>& start);

}  // namespace Network::net_testing
