#pragma once
// The transport settings of every link to a network audio unit, the session's and discovery's.
#include "base/clock.h"
#include "json_transport/json_udp_connect.h"

namespace Dravlink {

// The unit's messages, one datagram of at most 1472 bytes, 3 tries 300 ms apart, attachments in
// 1300-byte chunks, no pings; the caller sets the addresses and broadcast.
Network::JsonUdpConnectParams LinkParams(Network::IJsonUdpReceiver* receiver, cmn::Clock* clock);

}  // namespace Dravlink
