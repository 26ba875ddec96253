#pragma once
#include "base_log/environment.h"
#include "media/library_init.h"

namespace rtp_testing {

// The media library for a test, with the process environment made first: the first audio buffer
// would otherwise make the environment mid-test, and the environment installs its own process log
// over the one the test recorded with.
struct MediaEnvironment {
  MediaEnvironment() { EnvironmentRef().Get(); }
  media::impl::LibraryInitTerm library;
};

}  // namespace rtp_testing
