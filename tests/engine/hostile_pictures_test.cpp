// Pictures from a replaced assets folder that would take the game down or swamp it: each is
// refused once with a log line naming it, and the shipped art still passes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/render/PixelImage.h"
#include "engine/render/SvgImage.h"
#include "engine/render/Textures.h"
#include "support/EngineFixture.h"

namespace df {
namespace {
namespace fs = std::filesystem;

std::string Svg(const std::string& body) {
  return R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="100" height="100">)" +
         body + "</svg>";
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

class HostilePictures : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    root = fs::temp_directory_path() / ("df_hostile_" + std::to_string(::getpid()));
    fs::create_directories(root / "Art");
    Assets::SetRoot(root);
  }
  void TearDown() override {
    Textures::Reset();
    Assets::SetRoot(DF_SOURCE_ASSETS);
    fs::remove_all(root);
    EngineTest::TearDown();
  }
  fs::path root;
};

TEST_F(HostilePictures, SvgFeaturesTheArtNeverUsesAreRefusedBeforeLibrsvgSeesThem) {
  // A large convolution kernel aborts librsvg 2.54, and with it the game.
  const std::string convolve =
      Svg(R"x(<defs><filter id="f"><feConvolveMatrix order="25" kernelMatrix=")x" + Repeat("1 ", 625) +
          R"x("/></filter></defs><rect width="100" height="100" filter="url(#f)"/>)x");
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"Convolve", convolve, "<feConvolveMatrix>"},
      {"PrefixedPrimitive", Svg(R"x(<s:feTurbulence xmlns:s="http://www.w3.org/2000/svg"/>)x"), "<feTurbulence>"},
      {"Entity", "<!DOCTYPE svg [<!ENTITY e \"<rect/>\">]>" + Svg("&e;"), "entity declarations"},
      {"CharacterReference", Svg(R"x(<rect width="9" height="9" style="&#102;ilter: blur(9)"/>)x"), "character references"},
      {"EmbeddedImage", Svg(R"x(<image width="9" height="9" xlink:href="x.svg"/>)x"), "<image>"},
      {"Included", Svg(R"x(<xi:include xmlns:xi="http://www.w3.org/2001/XInclude" href="other.svg" parse="xml"/>)x"),
       "<include>"},
      {"DataUrl", Svg(R"x(<use href="data:image/svg+xml,x"/>)x"), "embedded documents"},
      {"Compressed", std::string("\x1f\x8b\x08\x00", 4) + "rest", "compressed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(root / "Art" / (std::string(c.name) + ".svg"), std::ios::binary) << c.bytes;
    LogCapture log;
    const std::string path = std::string("Art/") + c.name;
    EXPECT_TRUE(Textures::Sprite(path, {64, 64}).IsNull());
    EXPECT_TRUE(Textures::Sprite(path, {64, 64}).IsNull());
    EXPECT_EQ(log.ErrorCount(), 1) << "refused once";
    EXPECT_TRUE(log.ContainsError("Picture '" + path + "'"));
    EXPECT_TRUE(log.ContainsError(c.reason));
  }
}

TEST_F(HostilePictures, EveryShippedSvgPassesTheCheck) {
  int seen = 0;
  for (const auto& e : fs::recursive_directory_iterator(fs::path(DF_SOURCE_ASSETS)))
    if (e.path().extension() == ".svg") {
      std::ifstream in(e.path(), std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      EXPECT_EQ(svg::Refusal(bytes.str()), "") << e.path();
      ++seen;
    }
  EXPECT_GT(seen, 100);
}

// A PNG beyond the bound on a side is refused from its header, once, however often it is asked
// for: decoding it again each frame would take gigabytes and seconds for a large one.
TEST_F(HostilePictures, PngBeyondTheBoundIsRefusedFromItsHeaderOnce) {
  PixelImage wide;
  wide.width = static_cast<int>(PixelImage::MAX_PNG_SIDE) + 1;
  wide.height = 1;
  wide.pixels.assign(static_cast<size_t>(wide.width), 0xff336699u);
  std::string error;
  ASSERT_TRUE(wide.WritePng((root / "Art/Wide.png").string(), &error)) << error;
  PixelImage fits = wide;
  fits.width = static_cast<int>(PixelImage::MAX_PNG_SIDE);
  fits.pixels.resize(static_cast<size_t>(fits.width));
  ASSERT_TRUE(fits.WritePng((root / "Art/Fits.png").string(), &error)) << error;

  LogCapture log;
  const uint64_t decoded = Textures::RasterCount();
  for (int frame = 0; frame < 5; ++frame) EXPECT_TRUE(Textures::Sprite("Art/Wide", {64, 64}).IsNull());
  EXPECT_EQ(Textures::RasterCount(), decoded);
  EXPECT_EQ(log.ErrorCount(), 1);
  EXPECT_TRUE(log.ContainsError("Picture 'Art/Wide': the picture is 4097 x 1 pixels, more than 4096 on a side"));
  EXPECT_FALSE(Textures::Sprite("Art/Fits", {64, 64}).IsNull()) << "the bound itself is allowed";

  // A header that claims a huge picture in a tiny file is refused unread too.
  std::string header = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16) + std::string("\0\0\x4e\x20\0\0\x4e\x20", 8);
  EXPECT_TRUE(PixelImage::DecodePng(header, &error).Empty());
  EXPECT_EQ(error, "the picture is 20000 x 20000 pixels, more than 4096 on a side");
}

}  // namespace
}  // namespace df
