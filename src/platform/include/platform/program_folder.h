#pragma once
#include <string>

namespace platform {

// Absolute path of the running executable, read from /proc/self/exe; empty on failure.
std::string ExecutablePath();

// Folder of the running executable, without a trailing '/'; empty on failure.
std::string ProgramFolder();

// File name of the running executable (the part after the last '/').
std::string ProgramFileName();

}  // namespace platform
