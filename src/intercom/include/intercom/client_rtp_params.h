#pragma once
// The RTP audio stream between a client and its server as the server assigns it, with its JSON form.

#include "core/stored_value.h"
#include "rtp/rtp_io_info.h"

namespace JSON {
class Value;
}

namespace Corvane::Core {

inline constexpr const wchar_t* ClientRtpParamsTypeId = L"ClientRtpParams";

// Only the members of the table below travel; every other member keeps its value.
struct ClientRtpParams : Network::RtpIoInfo {
  virtual ~ClientRtpParams() = default;
  // Over the TCP link nothing is missing; otherwise both transport descriptions must be valid.
  virtual bool IsIncomplete() const;

  void ToJson(JSON::Value& target) const;
  // A missing "RtpFormat" or an "RtpAudioDataLength" that is no unsigned 32-bit integer throws
  // JSON::Exception after the earlier keys were stored.
  bool FromJson(const JSON::Value& source);

  bool operator==(const ClientRtpParams& other) const {
    return static_cast<const Network::RtpIoInfo&>(*this) == other;
  }
  bool operator!=(const ClientRtpParams& other) const { return !(*this == other); }
};

}  // namespace Corvane::Core

STORAGE_VALUE_TYPE(Corvane::Core::ClientRtpParams, Corvane::Core::ClientRtpParamsTypeId);
