/*
 * Builds wide-string host and user names from the UTF-8 ones the platform reports, querying it
 * afresh on each call.
 */
#include "net/host_names.h"

#include "base/string_utils.h"
#include "platform/host_identity.h"

namespace os {

std::wstring GetComputerDnsHostName() { return cmn::Utf8ToWide(platform::HostName()); }

std::wstring GetUserSamName() {
  const std::string host = platform::HostName();
  const std::string user = platform::UserName();
  if (host.empty() || user.empty()) return {};
  return cmn::Utf8ToWide(host + "\\" + user);
}

// If GetUserSamName comes back empty, the '@' and any host name still follow.
std::wstring GetUserAtHost() { return GetUserSamName() + L"@" + GetComputerDnsHostName(); }

}  // namespace os
