// The integrity digest against published vectors and, at every block boundary, another library.
#include <gtest/gtest.h>

#include <string>

#include "persistence/Sha1.h"
#include "DbFixture.h"

namespace df {
namespace {

TEST(Sha1Digest, MatchesThePublishedVectors) {
  const struct {
    std::string text;
    const char* hex;
  } cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1'000'000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const auto& c : cases) EXPECT_EQ(Sha1().Hex(c.text), c.hex) << c.text.size() << " bytes";
}

TEST(Sha1Digest, AgreesWithAnotherLibraryAcrossBlockEdges) {
  // Lengths around 55/56 and 64 decide whether the length fits the last block.
  std::string text;
  for (int n = 0; n <= 200; ++n) {
    EXPECT_EQ(Sha1().Hex(text), test::Sha1Hex(text)) << n << " bytes";
    text += static_cast<char>('\x80' + n % 97);  // bytes above 0x7F too, as UTF-8 text has
  }
}

}  // namespace
}  // namespace df
