#pragma once

namespace Network {

// The RTP input stream's state as the audio engine reports it.
enum RtpInputEvent : int { RtpInputOk = 0, RtpInputLost = 1 };

}  // namespace Network
