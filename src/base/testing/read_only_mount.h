#pragma once
#include <string>

namespace testing_support {

// Makes the folder read-only for this process alone: a read-only bind mount of it over itself in a
// private mount namespace (inside a user namespace of its own when not root). Call it in a forked
// child before any thread starts. Empty when done, else why it cannot be done here (skip then).
std::string MountReadOnlyHere(const std::string& folder);

// Takes the read-only mount away again; the folder is writable for this process as before.
bool UnmountReadOnlyHere(const std::string& folder);

}  // namespace testing_support
