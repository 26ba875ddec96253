/*
 * Asks the system for the host name and the effective user's login name, turning a failure into an
 * empty string.
 */
#include "platform/host_identity.h"

#include <limits.h>
#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace platform {

std::string HostName() {
  char buf[HOST_NAME_MAX + 1] = {};
  // The zeroed last byte lies outside the size given, so the text always ends in NUL.
  if (gethostname(buf, sizeof(buf) - 1) != 0) return {};
  return std::string(buf);
}

std::string UserName() {
  long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(hint > 0 ? static_cast<size_t>(hint) : 1024);
  passwd pw{};
  passwd* result = nullptr;
  for (;;) {
    int rc = getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &result);
    // The buffer doubles, 1024 to 2048 and so on, until it reaches 1 MiB; a further ERANGE gives
    // an empty name.
    if (rc == ERANGE && buf.size() < (1u << 20)) {
      buf.resize(buf.size() * 2);
      continue;
    }
    if (rc != 0 || result == nullptr || result->pw_name == nullptr) return {};
    return std::string(result->pw_name);
  }
}

}  // namespace platform
