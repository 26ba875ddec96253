#pragma once
// The metadata name tables the media library's init list builds (steps 9 to 12): fade types, the
// tag names used for tag access by name, item kinds and categories, content and broadcast kinds.
#include <cstdint>
#include <string>
#include <vector>

namespace media {

enum class MetadataVocabulary { FadeType, ItemKind, Category, BroadcastKind, ContentKind };

void InitMetadataFadeNames();
void TermMetadataFadeNames();
void InitMetadataTagNames();
void TermMetadataTagNames();
void InitMetadataItemNames();  // item kinds, then categories
void TermMetadataItemNames();
void InitMetadataBroadcastNames();  // content kinds, then broadcast kinds
void TermMetadataBroadcastNames();

// The 11 tag names ("Album" ... "Genre", then ""); null outside the library's lifetime.
const std::vector<std::wstring>* GetMetadataTagNames();
// The empty text for a number without a name and outside the library's lifetime.
std::wstring MetadataNameToString(MetadataVocabulary vocabulary, int64_t number);

}  // namespace media
