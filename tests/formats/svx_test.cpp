/*
 * Checks the reading and writing of 8SVX files on images built in memory. Head supplies the chunks
 * up to the end of VHDR and each test appends its own; LoadImage then fills the shared sample,
 * whose values and format are compared. The writer test goes from InstallSample through SaveImage
 * and feeds the bytes back to LoadImage.
 */
#include <gtest/gtest.h>

#include "common/format_fixture.h"
#include "formats/filetypes.h"

using namespace testing_support;

namespace {

class Svx : public ::testing::Test {
 protected:
  FormatsFixtureState state;
  ScriptedWindowSystem ws;
};

// The FORM size stays 0, and images built on this still load. The 20 bytes of VHDR are three
// longs, the rate as a word, two single bytes and a last long.
ByteWriter Head(std::uint8_t compression = 0) {
  ByteWriter w;
  w.Id("FORM").Be32(0).Id("8SVX").Id("VHDR").Be32(20).Be32(0).Be32(0).Be32(0).Be16(16000)
      .U8(1).U8(compression).Be32(65536);
  return w;
}

TEST_F(Svx, StereoBodyIsChannelMajor) {
  ByteWriter w = Head();
  w.Id("CHAN").Be32(4).Be32(6);
  Bytes body(2000);
  // 1000 is no multiple of 251, so bytes f and 1000 + f differ and swapped channels would show.
  for (int i = 0; i < 2000; ++i) body[std::size_t(i)] = std::uint8_t(i % 251);
  w.Id("BODY").Be32(2000).Raw(body);
  ASSERT_EQ(LoadImage(w.b, 0), 0);
  EXPECT_EQ(sample::Shared().LoadedType(), formats::FT_IFF);
  const auto v = CurrentValues();
  ASSERT_EQ(v.size(), 2000u);
  EXPECT_EQ(sample::Shared().Current().format.channels, 2);
  EXPECT_EQ(sample::Shared().Current().format.rate, 16000);
  for (int f = 0; f < 1000; ++f) {
    ASSERT_EQ(v[std::size_t(2 * f)], std::int8_t(body[std::size_t(f)]) * 256) << f;
    ASSERT_EQ(v[std::size_t(2 * f + 1)], std::int8_t(body[std::size_t(1000 + f)]) * 256) << f;
  }
}

TEST_F(Svx, HeaderFaultsAndShortBody) {
  struct Case { const char* what; Bytes file; int code; } cases[] = {
      {"compressed", Head(1).Id("BODY").Be32(2).Raw({1, 2}).b, 3},
      {"VHDR size", ByteWriter().Id("FORM").Be32(0).Id("8SVX").Id("VHDR").Be32(18).b, 3},
      {"CHAN size", Head().Id("CHAN").Be32(2).Be16(0).Id("BODY").Be32(1).U8(1).b, 3},
      {"no BODY", Head().Id("ANNO").Be32(2).Raw({'a', 'b'}).b, 3},
      {"empty BODY", Head().Id("BODY").Be32(0).b, 3},
      {"no rate", ByteWriter().Id("FORM").Be32(0).Id("8SVX").Id("BODY").Be32(1).U8(1).b, 3},
      {"NAME past the end", Head().Id("NAME").Be32(0xFFFFFFFF).Raw({'a'}).b, 3},
  };
  for (const auto& c : cases) EXPECT_EQ(LoadImage(c.file, formats::FT_IFF), c.code) << c.what;

  // Mono without CHAN; the body announces more than the file holds.
  EXPECT_EQ(LoadImage(Head().Id("BODY").Be32(0xFFFFFF00u).Raw({1, 2, 3}).b, 0), 1);
  // Code 1 still leaves a sample: the three bytes present, each times 256.
  EXPECT_EQ(CurrentValues(), (std::vector<std::int16_t>{256, 512, 768}));
  EXPECT_EQ(sample::Shared().Current().format.channels, 1);
}

TEST_F(Svx, WriterWithOddCommentRoundTrips) {
  // The low bytes are all zero, so storing only the high bytes loses nothing and the reload can
  // equal v.
  std::vector<std::int16_t> v = {0x0100, -0x0200, 0x0300, -0x0400, 0x7F00, -32768};
  InstallSample(v, 22050, 2, sample::STYLE_UNSIGNED, 16, 0, "abcde", 1);
  int code = -5;
  Bytes out = SaveImage(formats::FT_IFF, &code);
  ASSERT_EQ(code, 0);
  // FORM 72 + count + 8 + 5 + 1; NAME of size 6 padded with one NUL.
  EXPECT_EQ(Be32At(out, 4), 72u + 6 + 14);
  EXPECT_EQ(out.size(), 8 + 72u + 6 + 14);
  EXPECT_EQ(std::string(out.begin() + 48, out.begin() + 60), std::string("Varnek 1.38\0", 12));
  EXPECT_EQ(std::string(out.begin() + 60, out.begin() + 64), "NAME");
  EXPECT_EQ(Be32At(out, 64), 6u);
  EXPECT_EQ(Be32At(out, 82), 6u);  // CHAN mask for two channels
  // One channel after the other: the high bytes of values 0, 2 and 4, then of 1, 3 and 5.
  EXPECT_EQ(Bytes(out.end() - 6, out.end()), (Bytes{0x01, 0x03, 0x7F, 0xFE, 0xFC, 0x80}));
  EXPECT_EQ(sample::Shared().Current().format.style, sample::STYLE_UNSIGNED);
  EXPECT_EQ(sample::Shared().Current().format.size, 16);

  ASSERT_EQ(LoadImage(out, 0), 0);
  EXPECT_EQ(CurrentValues(), v);
  // The pad byte is counted in the size of NAME, so it comes back as a trailing space.
  EXPECT_EQ(CurrentComment(), "abcde ");
  EXPECT_EQ(sample::Shared().Current().format.channels, 2);
  EXPECT_EQ(sample::Shared().Current().format.rate, 22050);
}

}  // namespace
