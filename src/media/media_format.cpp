/*
 * Translates media types to and from names through a heap-allocated table that library init and
 * term steps create and destroy, and uses those names to write a format to JSON and check it back.
 */
#include "media/media_format.h"

#include <atomic>

#include "json/value.h"
#include "media/library_init.h"
#include "name_table.h"

namespace media {

namespace {
// Keeps the media library initialised from static initialisation to static destruction.
const media::impl::LibraryInitTerm g_libraryRef;
}  // namespace

namespace {
// The constant initialiser makes this null before any dynamic initialisation, so a table stored
// while steps are being registered is not overwritten afterwards.
std::atomic<impl::NameTable*> g_mediaTypeNames{nullptr};
const bool g_registered =
    RegisterLibraryStep(LibraryStep::MediaTypeNames, &InitMediaTypeNames, &TermMediaTypeNames);
}  // namespace

void InitMediaTypeNames() {
  // The swap hands back any earlier table for deletion, so a repeated init does not leak it.
  delete g_mediaTypeNames.exchange(new impl::NameTable{{0, L"Undefined"}, {1, L"Audio"}, {2, L"Video"}});
}

void TermMediaTypeNames() { delete g_mediaTypeNames.exchange(nullptr); }

std::wstring MediaTypeToString(MediaType type) {
  const impl::NameTable* names = g_mediaTypeNames.load();
  if (!names) return L"Undefined";
  return names->ToString(static_cast<int32_t>(type));
}

MediaType MediaTypeFromString(const std::wstring& name) {
  const impl::NameTable* names = g_mediaTypeNames.load();
  if (!names) return MediaType::Undefined;
  // An unknown name becomes 0, the number of Undefined in the table.
  return static_cast<MediaType>(names->FromString(name).value_or(0));
}

void MediaFormat::ToJson(JSON::Value& json) const { json[L"MediaType"] = MediaTypeToString(mediaType_); }

// Only compares: mediaType_ is left unchanged.
bool MediaFormat::FromJson(const JSON::Value& json) {
  return MediaTypeFromString(json.GetWStringOr(L"MediaType", L"Undefined")) == mediaType_;
}

}  // namespace media
