#pragma once

// The loop that feeds one whole text to a character parser (internal to the library).

#include <cstddef>

#include "json/parser.h"

namespace JSON {

// feed(pos) passes on the text from pos and returns the count the parser used. True as soon as a
// complete value was read; with finish, the end of text is fed when the text is used up and the
// value must then be complete. Exceptions pass to the caller.
template <class Feed>
bool FeedText(Parse::IGenericCharParser& parser, size_t length, bool finish, Feed feed) {
  size_t pos = 0;
  while (pos < length) {
    const size_t used = feed(pos);
    if (parser.HasError()) return false;
    if (parser.IsDone()) return true;
    if (used == 0) return false;
    pos += used;
  }
  if (!finish) return true;
  return parser.PutEnd() && parser.IsDone();
}

}  // namespace JSON
