/*
 * Checks the SMP codec against files built byte by byte, against its own output read back, and
 * against sox. SmpFile assembles an image in file order: its constructor writes the header, then
 * Values and Trailer must be chained in that sequence, since each call only appends. Load runs an
 * image through a new codec into an OwnedStore, where the tests look at values, rate and comment.
 * The rate lies in the trailer behind the values, so a file that ends early can still give its
 * values but no rate.
 */
#include <gtest/gtest.h>

#include "common/codec_driver.h"
#include "common/scripted_ws.h"
#include "formats/codec.h"

namespace {

using namespace testing_support;

// The header takes 18 + 4 + 60 + 30 + 4 = 116 bytes: signature at 0, version at 18, comment at 22,
// name at 82 and frame count at 112. The count is passed in separately from the values, so a test
// can make it disagree with them.
struct SmpFile {
  Bytes b;
  SmpFile(const std::string& comment, std::uint32_t frames) {
    Text("SOUND SAMPLE DATA ", 18).Text("2.1 ", 4).Text(comment, 60).Text("name", 30);
    Long(frames);
  }
  // Fields have a fixed width: longer text is cut and shorter text is padded with blanks, never
  // with zero bytes.
  SmpFile& Text(const std::string& t, std::size_t width) {
    std::string s = t.substr(0, width);
    s.resize(width, ' ');
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  SmpFile& Byte(std::uint8_t v) { b.push_back(v); return *this; }
  SmpFile& Word(std::uint16_t v) { return Byte(v & 0xFF).Byte(v >> 8); }
  SmpFile& Long(std::uint32_t v) { return Word(v & 0xFFFF).Word(v >> 16); }
  SmpFile& Values(const std::vector<std::int16_t>& v) {
    for (auto x : v) Word(static_cast<std::uint16_t>(x));
    return *this;
  }
  // The trailer is 2 + 8 * 11 + 8 * 14 + 13 = 215 bytes long, with the rate 203 bytes after its
  // start.
  SmpFile& Trailer(std::uint32_t rate) {
    Word(0);
    for (int i = 0; i < 8; ++i) Long(0).Long(0).Byte(0).Word(0);
    for (int i = 0; i < 8; ++i) Text("", 10).Long(0xFFFFFFFF);
    return Byte(60).Long(rate).Long(0).Long(0);
  }
};

LoadOutcome Load(const Bytes& b, OwnedStore& st) {
  auto c = formats::MakeSmpCodec();
  return LoadBytes(*c, b, st);
}

TEST(SmpRead, HeaderValuesAndTrailerRate) {
  const auto f = SmpFile("a comment", 3).Values({5, -5, 32767}).Trailer(32000);
  OwnedStore st;
  const auto o = Load(f.b, st);
  EXPECT_TRUE(o.checked);
  ASSERT_EQ(o.header, 0);
  ASSERT_EQ(o.data, 0);
  EXPECT_EQ(st.Values(), (std::vector<std::int16_t>{5, -5, 32767}));
  EXPECT_EQ(st.Format().rate, 32000);
  EXPECT_EQ(st.Format().channels, 1);
  EXPECT_EQ(st.Format().style, sample::STYLE_SIGNED);
  EXPECT_EQ(st.Format().size, 16);
  EXPECT_EQ(st.Format().byteOrder, 0);
  // 59 of the 60 comment characters, blanks included.
  EXPECT_EQ(st.Comment(), "a comment" + std::string(50, ' '));
}

TEST(SmpRead, MissingTrailerLeavesNoRate) {
  // The lone zero word is the start of a trailer that stops before the rate; the load must still
  // succeed.
  const auto f = SmpFile("x", 2).Values({1, 2}).Word(0);
  OwnedStore st;
  ASSERT_EQ(Load(f.b, st).data, 0);
  EXPECT_EQ(st.Format().rate, 0);
  EXPECT_EQ(st.Values(), (std::vector<std::int16_t>{1, 2}));
}

TEST(SmpRead, AnnouncedFramesBeyondTheFileEndWithTheValuesPresent) {
  // The large counts test the size arithmetic: taken as signed 32-bit numbers, 0xFFFFFFFF is -1,
  // and 0x7FFFFFFF doubled to bytes is -2. Code 1 reports the early end, yet the three values
  // stay.
  for (std::uint32_t frames : {5u, 0xFFFFFFFFu, 0x7FFFFFFFu}) {
    SCOPED_TRACE(frames);
    const auto f = SmpFile("x", frames).Values({7, 8, 9});
    OwnedStore st;
    const auto o = Load(f.b, st);
    ASSERT_EQ(o.header, 0);
    EXPECT_EQ(o.data, 1);
    EXPECT_EQ(st.Values(), (std::vector<std::int16_t>{7, 8, 9}));
  }
}

TEST(SmpRead, WrongSignatureOrVersion) {
  // Offsets 0 and 16 fall in the signature, 18 and 21 on the first and last characters of the
  // version. Flipping 0x20 turns S into s and the final blank into a zero byte, so letter case and
  // padding both count.
  for (std::size_t at : {0u, 16u, 18u, 21u}) {
    auto f = SmpFile("x", 1).Values({1}).Trailer(8000);
    f.b[at] ^= 0x20;
    OwnedStore st;
    const auto o = Load(f.b, st);
    EXPECT_FALSE(o.checked) << at;
    EXPECT_EQ(o.header, 1) << at;
  }
  OwnedStore st;
  // Fifty bytes are less than the 116 of a header, so the file ends inside it.
  EXPECT_EQ(Load(Bytes(50, 'S'), st).header, 1);
}

TEST(SmpWrite, StereoKeepsFirstChannelAndLayout) {
  OwnedStore st;
  // Style, size and order are all set to something the file does not hold, so the checks after the
  // save can see each of them change.
  st.Set({1, 100, -2, 200, 3, 300}, 22050, 2, sample::STYLE_UNSIGNED, 8, 1);
  formats::SaveContext ctx;
  ctx.path = "/a/rather/long/directory/name/for/the/sample.smp";
  auto w = formats::MakeSmpCodec();
  const auto saved = SaveBytes(*w, st, ctx);
  ASSERT_EQ(saved.data, 0);
  // The sample is set without a comment, and the writer then fills the field with this text. The
  // count is 3 because six stereo values make three frames.
  SmpFile want("Varnek 1.38", 3);
  // The name field takes the first 30 characters of the whole path, here
  // "/a/rather/long/directory/name/", so the file's own name is lost.
  std::copy_n(ctx.path.begin(), 30, want.b.begin() + 82);
  want.Values({1, -2, 3}).Word(0);
  // Built by hand because the writer's trailer differs from the one Trailer makes: the first of
  // the eight entries starts with 0xFFFFFFFF, and so does the last long.
  want.Long(0xFFFFFFFF).Long(0).Byte(0).Word(0);
  for (int i = 1; i < 8; ++i) want.Long(0).Long(0).Byte(0).Word(0);
  for (int i = 0; i < 8; ++i) want.Text("", 10).Long(0xFFFFFFFF);
  want.Byte(60).Long(22050).Long(0).Long(0xFFFFFFFF);
  EXPECT_EQ(saved.bytes, want.b);
  // Not restored: the sample is now described as the file holds it.
  EXPECT_EQ(st.Format().style, sample::STYLE_SIGNED);
  EXPECT_EQ(st.Format().size, 16);
  EXPECT_EQ(st.Format().byteOrder, 0);

  OwnedStore back;
  ASSERT_EQ(Load(saved.bytes, back).data, 0);
  EXPECT_EQ(back.Values(), (std::vector<std::int16_t>{1, -2, 3}));
  EXPECT_EQ(back.Format().channels, 1);
  EXPECT_EQ(back.Format().rate, 22050);
}

TEST(SmpWrite, CommentIsCutTo60) {
  OwnedStore st;
  st.Set({1}, 8000, 1, sample::STYLE_SIGNED, 16, 0, std::string(70, 'k'));
  auto w = formats::MakeSmpCodec();
  const auto saved = SaveBytes(*w, st, {});
  OwnedStore back;
  ASSERT_EQ(Load(saved.bytes, back).data, 0);
  // All 60 characters are in the file, at offsets 22 to 81, but the reader hands back 59 of them.
  EXPECT_EQ(back.Comment(), std::string(59, 'k'));
  EXPECT_EQ(saved.bytes[81], 'k');
  EXPECT_EQ(saved.bytes[82], ' ');
}

TEST(SmpSox, SoxFilesLoadAndOurFilesDecodeInSox) {
  if (!HaveSox()) GTEST_SKIP() << "sox not installed";
  TempDir dir;
  const auto signal = TestSignal(4000, 7);
  WriteS16(dir.File("src.raw"), signal);
  ASSERT_EQ(RunCommand("sox -V1 -t raw -r 24000 -c 1 -e signed-integer -b 16 -L '" +
                       dir.File("src.raw") + "' '" + dir.File("sox.smp") + "'"),
            0);
  OwnedStore st;
  auto r = formats::MakeSmpCodec();
  ASSERT_EQ(LoadFile(*r, dir.File("sox.smp"), st).data, 0);
  EXPECT_EQ(st.Values(), signal);
  EXPECT_EQ(st.Format().rate, 24000);

  // The sample saved here is the one just loaded from sox's file, so its rate of 24000 has to
  // survive both the read and the write.
  auto w = formats::MakeSmpCodec();
  formats::SaveContext ctx;
  ctx.path = dir.File("ours.smp");
  const auto saved = SaveBytes(*w, st, ctx);
  WriteFileBytes(ctx.path, saved.bytes);
  EXPECT_EQ(SoxDecode(ctx.path), signal);
  EXPECT_EQ(RunCommand("test \"$(soxi -r '" + ctx.path + "')\" = 24000"), 0);
}

}  // namespace
