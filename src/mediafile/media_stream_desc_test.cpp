/*
 * Checks the id hash against fixed values and the rules for comparing, cloning and emptiness. The
 * fixed values pin the byte order and the surrogate handling, so a change to either would show.
 */
#include "mediafile/media_stream_desc.h"

#include <gtest/gtest.h>

namespace media {
namespace {

TEST(MediaStreamDesc, HashesUtf16CodeUnits) {
  EXPECT_EQ(0xcbf29ce484222325ull, MediaStreamDesc::HashId(L""));
  EXPECT_EQ(0x089be207b544f1e4ull, MediaStreamDesc::HashId(L"a"));           // 61 00
  EXPECT_EQ(0xf39a100fb654058aull, MediaStreamDesc::HashId(L"\U0001F600"));  // 3D D8 00 DE
  MediaStreamDesc d(L"a");
  EXPECT_EQ(L"a", d.Id);
  EXPECT_EQ(0x089be207b544f1e4ull, d.IdHash);
  d.SetId(L"\U0001F600");
  EXPECT_EQ(0xf39a100fb654058aull, d.IdHash);
}

TEST(MediaStreamDesc, IdentityAndEquality) {
  const StreamDescPtr none;
  const auto a1 = std::make_shared<MediaStreamDesc>(L"audio-1");
  const auto a2 = std::make_shared<MediaStreamDesc>(L"audio-1");
  const auto d1 = std::make_shared<MediaStreamDesc>();
  const auto d2 = std::make_shared<MediaStreamDesc>();
  // The constructor turns an empty id into a generated one, while MakeStreamDesc below keeps it
  // empty.
  const auto fromEmpty = std::make_shared<MediaStreamDesc>(L"");
  EXPECT_EQ(35u, d1->Id.size());  // a new identifier
  EXPECT_FALSE(fromEmpty->Id.empty());

  EXPECT_TRUE(IsSameStream(a1, a2));
  EXPECT_TRUE(IsSameStream(a1, CloneStreamDesc(a1)));
  // The clone is a separate object with the same hash.
  EXPECT_NE(a1.get(), CloneStreamDesc(a1).get());
  // Each default-constructed descriptor gets its own identifier, so two of them must differ.
  EXPECT_FALSE(IsSameStream(d1, d2));
  EXPECT_TRUE(IsSameStream(none, none));
  // Null equals only null, in either argument order.
  EXPECT_FALSE(IsSameStream(none, a1));
  EXPECT_FALSE(IsSameStream(a1, none));
  EXPECT_EQ(nullptr, CloneStreamDesc(none));

  StreamDescPtr e1, e2;
  EXPECT_EQ(L"", MakeStreamDesc(e1, L""));
  MakeStreamDesc(e2, L"");
  EXPECT_TRUE(IsEmptyStreamDesc(e1));
  EXPECT_TRUE(IsEmptyStreamDesc(none));
  EXPECT_FALSE(IsEmptyStreamDesc(a1));
  EXPECT_TRUE(IsSameStream(e1, e2));  // empty ids hash alike
  EXPECT_EQ(L"", GetStreamId(none));
  EXPECT_EQ(L"audio-1", GetStreamId(a1));
}

}  // namespace
}  // namespace media
