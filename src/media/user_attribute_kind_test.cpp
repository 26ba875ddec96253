#include "media/user_attribute_kind.h"

#include <gtest/gtest.h>

namespace {

// Looked up during static initialisation, before any media-library reference exists.
const std::wstring kEarly = media::UserAttributeKindToString(2);

TEST(UserAttributeKind, Names) {
  EXPECT_EQ(kEarly, L"Artists");
  const struct {
    uint32_t kind;
    const wchar_t* name;
  } cases[] = {{0, L""}, {1, L"Categories"}, {2, L"Artists"}, {3, L"Authors"}, {4, L""}, {0xFFFFFFFF, L""}};
  for (const auto& c : cases) EXPECT_EQ(media::UserAttributeKindToString(c.kind), c.name) << c.kind;
}

}  // namespace
