#pragma once

namespace Network {

// The RTP input stream's state as the transceiver reports it: packets arrive, or none for a second.
enum RtpInputEvent : int { RtpInputOk = 0, RtpInputLost = 1 };

}  // namespace Network
