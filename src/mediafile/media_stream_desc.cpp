/*
 * Identifies a stream by a text id and a 64-bit hash of it. Comparison looks only at the hash, so
 * Id has to be changed through SetId, which renews both. AcceptStreamDesc copies the first
 * non-empty descriptor it is given and from then on accepts those with an equal hash.
 */
#include "mediafile/media_stream_desc.h"

#include "base/guid.h"

namespace media {

namespace {
constexpr uint64_t kOffsetBasis = 0xcbf29ce484222325ull;
constexpr uint64_t kPrime = 0x100000001b3ull;

void HashUnit(uint64_t& h, uint16_t unit) {
  h = (h ^ (unit & 0xFF)) * kPrime;
  h = (h ^ (unit >> 8)) * kPrime;
}
}  // namespace

MediaStreamDesc::MediaStreamDesc() : Id(cmn::NewGuidString()), IdHash(HashId(Id)) {}

// An empty id is replaced by a new GUID here, whereas SetId and MakeStreamDesc keep it empty.
MediaStreamDesc::MediaStreamDesc(const std::wstring& id)
    : Id(id.empty() ? cmn::NewGuidString() : id), IdHash(HashId(Id)) {}

void MediaStreamDesc::SetId(const std::wstring& id) {
  Id = id;
  IdHash = HashId(Id);
}

uint64_t MediaStreamDesc::HashId(const std::wstring& id) {
  uint64_t h = kOffsetBasis;
  for (wchar_t ch : id) {
    const uint32_t c = static_cast<uint32_t>(ch);
    // Hashes a surrogate pair, so 16-bit and 32-bit wchar_t agree: U+1F600 gives v = 0xF600 and
    // the units D83D and DE00.
    if (c > 0xFFFF && c <= 0x10FFFF) {
      const uint32_t v = c - 0x10000;
      HashUnit(h, static_cast<uint16_t>(0xD800 | (v >> 10)));
      HashUnit(h, static_cast<uint16_t>(0xDC00 | (v & 0x3FF)));
    } else {
      HashUnit(h, static_cast<uint16_t>(c));
    }
  }
  return h;
}

const std::wstring& MakeStreamDesc(StreamDescPtr& desc, const std::wstring& id) {
  desc = std::make_shared<MediaStreamDesc>();
  desc->SetId(id);
  return desc->Id;
}

const std::wstring& GetStreamId(const StreamDescPtr& desc) {
  static const std::wstring empty;
  return desc ? desc->Id : empty;
}

bool IsEmptyStreamDesc(const StreamDescPtr& desc) { return !desc || desc->Id.empty(); }

bool IsSameStream(const StreamDescPtr& a, const StreamDescPtr& b) {
  if (a == b) return true;
  if (!a || !b) return false;
  return a->IdHash == b->IdHash;
}

StreamDescPtr CloneStreamDesc(const StreamDescPtr& desc) {
  if (!desc) return nullptr;
  auto copy = std::make_shared<MediaStreamDesc>(*desc);
  return copy;
}

}  // namespace media

namespace media {

bool AcceptStreamDesc(StreamDescPtr& own, const StreamDescPtr& given) {
  if (IsEmptyStreamDesc(given)) return false;
  if (!own) {
    own = CloneStreamDesc(given);
    return true;
  }
  return IsSameStream(own, given);
}

}  // namespace media
