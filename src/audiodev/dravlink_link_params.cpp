/*
 * Builds a fresh parameter set on each call, so a caller can adjust its own copy without affecting
 * other links; the message factory is the one shared instance.
 */
#include "dravlink_link_params.h"

#include "audiodev/json_msg_asio_driver.h"

namespace Dravlink {

Network::JsonUdpConnectParams LinkParams(Network::IJsonUdpReceiver* receiver, cmn::Clock* clock) {
  Network::JsonUdpConnectParams params;
  params.receiver = receiver;
  params.factory = &Network::AsioDriverJsonMsgFactory::Instance();
  params.maxDatagramSize = 1472;
  params.ackTimeout = std::chrono::milliseconds(300);
  params.tries = 3;
  params.chunkSize = 1300;
  params.pingEnabled = false;
  params.pingPeriod = std::chrono::milliseconds(1000);
  params.clock = clock;
  return params;
}

}  // namespace Dravlink
