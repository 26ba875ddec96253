/*
 * Keeps lookup tables that turn numbers into display names, plus the ordered list of tag names.
 * Each Init function allocates its tables and the matching Term function frees them, so lookups
 * give names only in between. Outside that span the tag getter returns null and
 * MetadataNameToString returns an empty text.
 */
#include "mediafile/metadata_names.h"

#include <atomic>
#include <initializer_list>
#include <map>
#include <utility>

namespace media {

namespace {

using Table = std::map<int64_t, std::wstring>;

// Built and dropped by the library's init and term lists, which run under the library's lock.
Table* g_fade = nullptr;
Table* g_item = nullptr;
Table* g_category = nullptr;
Table* g_broadcast = nullptr;
Table* g_content = nullptr;
std::vector<std::wstring>* g_tags = nullptr;

Table* Make(std::initializer_list<std::pair<const int64_t, std::wstring>> rows) { return new Table(rows); }

// Takes the pointer by reference so that it can be nulled; lookups test for null and would
// otherwise use a freed table.
template <class T>
void Drop(T*& table) {
  delete table;
  table = nullptr;
}

}  // namespace

void InitMetadataFadeNames() { g_fade = Make({{0, L"None"}, {1, L"Linear"}, {2, L"DBLinear"}}); }
void TermMetadataFadeNames() { Drop(g_fade); }

void InitMetadataTagNames() {
  // MediaMetadata switches on these positions, for example 9 for "Genre", and its search leaves
  // out the last entry. New names therefore need matching cases there and must come before the
  // empty string.
  g_tags = new std::vector<std::wstring>{L"Album", L"Artist",      L"Author", L"Category", L"Comment", L"DbName",
                                         L"Name",  L"AlbumArtist", L"Title",  L"Genre",    L""};
}
void TermMetadataTagNames() { Drop(g_tags); }

void InitMetadataItemNames() {
  g_item = Make({{0, L"Invalid"}, {3, L"Pause"}, {4, L"Phono"}, {16, L"Movie"}});
  g_category =
      Make({{0, L"Undefined"}, {1, L"Commercials"}, {2, L"Jingles"}, {3, L"Music"}, {4, L"Program"}, {5, L"News"}});
}
void TermMetadataItemNames() {
  Drop(g_category);
  Drop(g_item);
}

void InitMetadataBroadcastNames() {
  g_content = Make({{0, L"Invalid"}, {1, L"Advert"}, {2, L"News"}, {4, L"Program"}, {16, L"Music"},
                    {1073741824, L"Regular"}});
  g_broadcast = Make({{-1, L"Unknown"}, {0, L"BroadCast"}, {1, L"Retranslation"}, {2, L"Repeat"}});
}
void TermMetadataBroadcastNames() {
  Drop(g_broadcast);
  Drop(g_content);
}

const std::vector<std::wstring>* GetMetadataTagNames() { return g_tags; }

std::wstring MetadataNameToString(MetadataVocabulary vocabulary, int64_t number) {
  const Table* table = nullptr;
  switch (vocabulary) {
    case MetadataVocabulary::FadeType:
      table = g_fade;
      break;
    case MetadataVocabulary::ItemKind:
      table = g_item;
      break;
    case MetadataVocabulary::Category:
      table = g_category;
      break;
    case MetadataVocabulary::BroadcastKind:
      table = g_broadcast;
      break;
    case MetadataVocabulary::ContentKind:
      table = g_content;
      break;
  }
  // A missing table and an unknown number give the same empty result, so callers cannot tell them
  // apart.
  if (!table) return {};
  const auto it = table->find(number);
  return it == table->end() ? std::wstring() : it->second;
}

}  // namespace media
