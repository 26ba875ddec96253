#pragma once
// Pins how a record reads a text: the full text into a new one, then, into one holding the full
// text, an empty text, the full text with every item "?", with every text item 7, and a value that
// is no object. Each outcome is the reader's result and what the record writes after.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <set>
#include <string>

#include "base/string_utils.h"
#include "json/parsing_builder.h"
#include "json/value.h"
#include "json_testing/parse_or_fail.h"

namespace CoreTest {

inline JSON::Value ParseJson(const std::string& utf8) { return JsonTest::ParseOrFail(utf8); }

inline constexpr size_t kReadings = 5;
using Outcomes = std::array<const char*, kReadings>;
inline constexpr const char* kReadingNames[kReadings] = {"full", "empty", "all odd", "texts as numbers",
                                                         "no object"};

// A reader: reads source into a new record (first filled from fill, when given) and tells the
// outcome and what the record then writes.
using PinnedReader = std::function<std::string(const JSON::Value* fill, const JSON::Value& source)>;

struct PinnedRead {
  const char* what;
  PinnedReader read;
  const char* full;
  Outcomes outcomes;
};

// Every item of an object (element of an array) replaced; the kept keys stay as they are.
inline JSON::Value ReplaceItems(const JSON::Value& v, bool textsAsNumbers,
                                const std::set<std::wstring>& kept) {
  JSON::Value out = v;
  auto replace = [&](JSON::Value& item) {
    if (textsAsNumbers) {
      if (item.GetType() == JSON::ValueType::String) item = 7;
    } else {
      item = L"?";
    }
  };
  if (v.GetType() == JSON::ValueType::Object) {
    v.ForEachItem([&](const std::wstring& key, const JSON::Value&) {
      if (!kept.count(key)) replace(out[std::wstring_view(key)]);
    });
  } else if (v.GetType() == JSON::ValueType::Array) {
    for (size_t i = 0; i < v.ArraySize(); ++i) replace(out[i]);
  }
  return out;
}

inline std::string WrittenText(const std::function<void(JSON::Value&)>& write) {
  try {
    JSON::Value v;
    write(v);
    return cmn::WideToUtf8(v.ToString());
  } catch (const JSON::Exception& e) {
    return std::string("unwritable: ") + e.what();
  }
}

template <class T>
std::string WrittenRecord(const T& record) {
  return WrittenText([&](JSON::Value& v) { record.ToJson(v); });
}

template <class T>
std::string ReadRecord(const JSON::Value* fill, const JSON::Value& source) {
  T record;
  if (fill) record.FromJson(*fill);
  std::string outcome;
  try {
    outcome = record.FromJson(source) ? "true" : "false";
  } catch (const JSON::Exception&) {
    outcome = "throws";
  }
  return outcome + " " + WrittenRecord(record);
}

// A new record's text, pinned beside its readings.
struct PinnedText {
  const char* what;
  std::function<std::string()> write;
  const char* text;
};

template <class T>
std::string NewRecordText() {
  return WrittenRecord(T());
}

inline bool PrintPins() { return std::getenv("ORV_PRINT_PINS") != nullptr; }

inline void CheckPinnedTexts(const PinnedText* rows, size_t count) {
  for (size_t r = 0; r < count; ++r) {
    SCOPED_TRACE(rows[r].what);
    const std::string got = rows[r].write();
    if (PrintPins())
      std::cout << "PIN\t" << rows[r].what << "\tnew\t" << got << "\n";
    else
      EXPECT_EQ(got, rows[r].text);
  }
}

// Checks each row; ORV_PRINT_PINS=1 prints every outcome as read today instead.
inline void CheckPinnedReads(const PinnedRead* rows, size_t count, const std::set<std::wstring>& kept,
                             const JSON::Value& empty) {
  const bool print = PrintPins();
  for (size_t r = 0; r < count; ++r) {
    const PinnedRead& row = rows[r];
    SCOPED_TRACE(row.what);
    const JSON::Value full = ParseJson(row.full);
    const JSON::Value notObject = ParseJson("[]");
    const std::array<std::pair<const JSON::Value*, JSON::Value>, kReadings> readings{{
        {nullptr, full},
        {&full, empty},
        {&full, ReplaceItems(full, false, kept)},
        {&full, ReplaceItems(full, true, kept)},
        {&full, notObject},
    }};
    for (size_t i = 0; i < kReadings; ++i) {
      SCOPED_TRACE(kReadingNames[i]);
      const std::string got = row.read(readings[i].first, readings[i].second);
      if (print)
        std::cout << "PIN\t" << row.what << "\t" << i << "\t" << got << "\n";
      else
        EXPECT_EQ(got, row.outcomes[i]);
    }
  }
}

}  // namespace CoreTest
