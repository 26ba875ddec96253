#pragma once
#include <string>

namespace platform {

// The machine's host name (gethostname), UTF-8; empty on failure.
std::string HostName();

// Login name of the user the process runs as (getpwuid_r on the effective uid); empty on failure.
std::string UserName();

}  // namespace platform
