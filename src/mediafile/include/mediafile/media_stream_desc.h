#pragma once
// The name of one media stream: an identifier text and its 64-bit FNV-1a hash over the text's
// UTF-16 code units (low byte first). Every media buffer carries one; descriptors are compared by
// hash only.
#include <cstdint>
#include <memory>
#include <string>

namespace media {

class MediaStreamDesc {
 public:
  // A new unique identifier.
  MediaStreamDesc();
  // The text, or a new unique identifier when it is empty.
  explicit MediaStreamDesc(const std::wstring& id);
  virtual ~MediaStreamDesc() = default;

  void SetId(const std::wstring& id);
  const std::wstring& GetId() const { return Id; }
  uint64_t GetIdHash() const { return IdHash; }

  static uint64_t HashId(const std::wstring& id);

  std::wstring Id;
  uint64_t IdHash = 0;
};

using StreamDescPtr = std::shared_ptr<MediaStreamDesc>;

// Replaces the variable's descriptor with one whose Id is exactly the text (also when empty).
const std::wstring& MakeStreamDesc(StreamDescPtr& desc, const std::wstring& id);
// The Id, or an empty text without a descriptor.
const std::wstring& GetStreamId(const StreamDescPtr& desc);
bool IsEmptyStreamDesc(const StreamDescPtr& desc);
// Same object, both empty pointers, or both present with equal hashes.
bool IsSameStream(const StreamDescPtr& a, const StreamDescPtr& b);
// An independent copy; an empty pointer for an empty pointer.
StreamDescPtr CloneStreamDesc(const StreamDescPtr& desc);
// The stream acceptance rule of graph nodes: a non-empty descriptor is accepted when it names the
// node's stream, or, while the node has none, the node adopts a copy of it.
bool AcceptStreamDesc(StreamDescPtr& own, const StreamDescPtr& given);

}  // namespace media
