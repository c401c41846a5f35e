/*
 * Checks how AIFF files are read and written and how their ten-byte sample rates are converted.
 * The tests put file images together in memory, pass them to LoadImage and compare its code and
 * the shared sample with what the bytes mean. Saving takes the way back: a sample is installed,
 * SaveImage returns the bytes, and these are loaded again. Loading replaces the shared sample, so
 * whatever a test wants to know about the sample after saving must be read before the next load.
 */
#include <gtest/gtest.h>

#include "common/format_fixture.h"
#include "formats/aiff.h"
#include "formats/filetypes.h"

using namespace testing_support;

namespace {

class Aiff : public ::testing::Test {
 protected:
  FormatsFixtureState state;
  ScriptedWindowSystem ws;
};

// An 80-bit extended number: the exponent 0x400B less the bias 0x3FFF is 12, and the mantissa byte
// 0xFA stands for 250 / 128, so the rate is 250 / 128 * 4096 = 8000.
const Bytes kRate8000 = {0x40, 0x0B, 0xFA, 0, 0, 0, 0, 0, 0, 0};

// Builds the file up to the end of COMM, whose 18 bytes are 2 + 4 + 2 + 10; callers append the
// chunks that follow. The FORM size and the frame count stay 0, and files made this way still
// load, so the reader does not depend on them.
ByteWriter Form(std::uint16_t channels, std::uint16_t bits, const Bytes& rate = kRate8000) {
  ByteWriter w;
  w.Id("FORM").Be32(0).Id("AIFF").Id("COMM").Be32(18).Be16(channels).Be32(0).Be16(bits)
      .Raw(rate);
  return w;
}

TEST(AiffRate, ExtendedNumbers) {
  struct Case { std::int32_t rate; Bytes bytes; } cases[] = {
      {22050, {0x40, 0x0D, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}},
      {8000, kRate8000},
      {1, {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {0, Bytes(10, 0)},
  };
  for (const auto& c : cases) {
    std::uint8_t b[10];
    formats::RateToExtended(c.rate, b);
    EXPECT_EQ(Bytes(b, b + 10), c.bytes) << c.rate;
    std::int32_t back = -1;
    ASSERT_TRUE(formats::ExtendedToRate(c.bytes.data(), back));
    EXPECT_EQ(back, c.rate);
  }
  // These rates go through both conversions and must come back exactly, up to the largest signed
  // 32-bit value.
  for (std::int32_t r : {44100, 8012, 11025, 48000, 65535, 96000, 0x7FFFFFFF}) {
    std::uint8_t b[10];
    formats::RateToExtended(r, b);
    std::int32_t back = -1;
    ASSERT_TRUE(formats::ExtendedToRate(b, back));
    EXPECT_EQ(back, r);
  }
  // 44100.5 truncates; infinity and 2^40 have no 32-bit rate.
  Bytes frac = {0x40, 0x0E, 0xAC, 0x44, 0x80, 0, 0, 0, 0, 0};
  std::int32_t r = 0;
  ASSERT_TRUE(formats::ExtendedToRate(frac.data(), r));
  EXPECT_EQ(r, 44100);
  Bytes inf = {0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0};
  Bytes huge = {0x40, 0x27, 0x80, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(formats::ExtendedToRate(inf.data(), r));
  EXPECT_FALSE(formats::ExtendedToRate(huge.data(), r));
}

TEST_F(Aiff, StereoWithOddChunkAndSsndOffset) {
  ByteWriter w = Form(2, 16);
  w.Id("MARK").Be32(3).Raw({1, 2, 3}).U8(0);  // odd size: one pad byte
  // The chunk size covers the offset and block size fields, 8 bytes, then 4 bytes to skip and 8
  // bytes of values. The offset of 4 makes the reader pass over the four nines.
  w.Id("SSND").Be32(8 + 4 + 8).Be32(4).Be32(0).Raw({9, 9, 9, 9});
  w.Be16(1).Be16(2).Be16(0xFFFF).Be16(0x8000);
  ASSERT_EQ(LoadImage(w.b, 0), 0);
  EXPECT_EQ(sample::Shared().LoadedType(), formats::FT_AIFF);
  EXPECT_EQ(CurrentValues(), (std::vector<std::int16_t>{1, 2, -1, -32768}));
  EXPECT_EQ(sample::Shared().Current().format.channels, 2);
  EXPECT_EQ(sample::Shared().Current().format.rate, 8000);
  EXPECT_EQ(sample::Shared().Current().format.byteOrder, 1);
}

TEST_F(Aiff, HeaderFaults) {
  // Code 3 is expected for each header fault, in contrast to code 1 below for a sound header with
  // too little data.
  struct Case { const char* what; Bytes file; int code; } cases[] = {
      {"SSND before COMM",
       ByteWriter().Id("FORM").Be32(0).Id("AIFF").Id("SSND").Be32(10).Be32(0).Be32(0).Be16(1).b, 3},
      {"COMM size 20", ByteWriter().Id("FORM").Be32(0).Id("AIFF").Id("COMM").Be32(20).b, 3},
      {"block size", Form(1, 16).Id("SSND").Be32(10).Be32(0).Be32(4).Be16(1).b, 3},
      {"12 bits", Form(1, 12).Id("SSND").Be32(10).Be32(0).Be32(0).Be16(1).b, 3},
      {"infinite rate",
       Form(1, 16, {0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}).Id("SSND").Be32(10).Be32(0).Be32(0)
           .Be16(1).b, 3},
      {"skipped chunk past the end", Form(1, 16).Id("APPL").Be32(100).Raw({1, 2}).b, 3},
      {"offset past the end", Form(1, 16).Id("SSND").Be32(10).Be32(64).Be32(0).Be16(1).b, 3},
  };
  for (const auto& c : cases) EXPECT_EQ(LoadImage(c.file, formats::FT_AIFF), c.code) << c.what;
  // Data shorter than the chunk announces: the values there, code 1.
  EXPECT_EQ(LoadImage(Form(1, 8).Id("SSND").Be32(8 + 100).Be32(0).Be32(0).Raw({1, 0xFF}).b, 0),
            1);
  // Eight-bit values land in the high byte: 1 becomes 256 and 0xFF, which is -1, becomes -256.
  EXPECT_EQ(CurrentValues(), (std::vector<std::int16_t>{256, -256}));
}

TEST_F(Aiff, WriterLayoutAndRestoredDescription) {
  InstallSample({1000, -1000, 0, 0x7F00}, 44100, 2, sample::STYLE_ULAW, 8, 0, "", 1);
  int code = -5;
  Bytes out = SaveImage(formats::FT_AIFF, &code);
  ASSERT_EQ(code, 0);
  // The header takes 12 bytes for FORM, 26 for COMM and 16 for SSND with its two fields, 54 in
  // all, before the 8 bytes of values.
  ASSERT_EQ(out.size(), 54u + 8);
  EXPECT_EQ(std::string(out.begin(), out.begin() + 4), "FORM");
  EXPECT_EQ(Be32At(out, 4), 46u + 8);
  EXPECT_EQ(Be32At(out, 22), 2u);  // frames
  EXPECT_EQ(out[26], 0);
  EXPECT_EQ(out[27], 16);
  EXPECT_EQ(Be32At(out, 42), 16u);
  // The file was written with 16 bits, yet the sample must still be described as 8-bit u-law
  // afterwards.
  const auto f = sample::Shared().Current().format;
  EXPECT_EQ(f.style, sample::STYLE_ULAW);
  EXPECT_EQ(f.size, 8);
  EXPECT_EQ(f.byteOrder, 0);
  ASSERT_EQ(LoadImage(out, 0), 0);
  EXPECT_EQ(CurrentValues(), (std::vector<std::int16_t>{1000, -1000, 0, 0x7F00}));
  EXPECT_EQ(sample::Shared().Current().format.rate, 44100);

  InstallSample({0x1234, -0x1234, 5}, 8012, 1, sample::STYLE_UNSIGNED, 8);
  out = SaveImage(formats::FT_AIFF, &code);
  ASSERT_EQ(code, 0);
  ASSERT_EQ(LoadImage(out, 0), 0);
  // An 8-bit file keeps the high byte alone: 0x1234 becomes 0x1200, -0x1234 is 0xEDCC and becomes
  // 0xED00 = -0x1300, and 5 becomes 0.
  EXPECT_EQ(CurrentValues(), (std::vector<std::int16_t>{0x1200, -0x1300, 0}));
  EXPECT_EQ(sample::Shared().Current().format.rate, 8012);
}

}  // namespace
