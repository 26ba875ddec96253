#pragma once
// Lifetime of the media library: the first reference runs the init list, the last one the term
// list in reverse. Every media object and every media source file holds a reference.
#include <functional>

namespace os {
class BackgroundWorker;
}

namespace media {

namespace impl {
class LibraryInitTerm {
 public:
  LibraryInitTerm();
  LibraryInitTerm(const LibraryInitTerm&);
  LibraryInitTerm& operator=(const LibraryInitTerm&) { return *this; }
  ~LibraryInitTerm();
};
}  // namespace impl

// Order numbers of the init list; steps of other libraries register with their own number.
enum class LibraryStep : int {
  MediaTypeNames = 1,
  AudioCodecTypeTables = 2,
  MpegHeaderNames = 3,
  VideoColorSpaceTable = 4,
  VideoCodecTypeTable = 5,
  VideoLayoutTables = 6,
  AudioBufferPool = 7,
  VideoBufferPool = 8,
  MetadataFadeNames = 9,
  MetadataTagNames = 10,
  MetadataItemNames = 11,
  MetadataBroadcastNames = 12,
  MediaFileFactory = 13,
  PreloadersWorker = 14,
};

// Adds a step to the init list (one per order number; a second registration is ignored). When the
// library is already initialised the init function runs at once, so registration order during
// static initialisation does not matter. Returns true when the step was added.
bool RegisterLibraryStep(LibraryStep order, std::function<void()> init, std::function<void()> term);

// The init and term lists; normally run only through LibraryInitTerm.
void InitMediaLibrary();
void TermMediaLibrary();
bool IsMediaLibraryInitialized();

// The preloader worker (step 14): made, never started; null outside the library's lifetime.
void StartPreloadersWorker();
void StopPreloadersWorker();
os::BackgroundWorker* GetPreloadersWorker();

}  // namespace media
