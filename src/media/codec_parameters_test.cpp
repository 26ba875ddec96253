#include "media/codec_parameters.h"

#include <gtest/gtest.h>

#include "media/audio_codec_type.h"

namespace media {
namespace {

TEST(CodecParametersTest, FactoryMakesOneClassPerCompressedType) {
  for (int32_t type = -1; type <= 31; ++type) {
    auto p = CreateCodecParameters(type);
    const int kinds = (p && p->AsMp2()) + (p && p->AsMp3()) + (p && p->AsOpus()) +
                      (p && p->AsCompressedPcm()) + (p && p->AsG726());
    switch (type) {
      case MP2:
        EXPECT_NE(p->AsMp2(), nullptr);
        break;
      case MP3:
        EXPECT_NE(p->AsMp3(), nullptr);
        break;
      case OPUS:
        EXPECT_NE(p->AsOpus(), nullptr);
        break;
      case CompressedPCM:
        EXPECT_NE(p->AsCompressedPcm(), nullptr);
        break;
      case G726:
        EXPECT_NE(p->AsG726(), nullptr);
        break;
      default:
        EXPECT_EQ(p, nullptr) << type;
        continue;
    }
    EXPECT_EQ(kinds, 1) << type;
    EXPECT_TRUE(p->Clone()->IsEqual(*p)) << type;
  }
}

}  // namespace
}  // namespace media
