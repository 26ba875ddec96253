#pragma once
#include <string>

namespace os {

// The machine's host name; empty on failure.
std::wstring GetComputerDnsHostName();
// "<host>\<user>"; empty when either name cannot be had.
std::wstring GetUserSamName();
// GetUserSamName, '@', GetComputerDnsHostName.
std::wstring GetUserAtHost();

}  // namespace os
