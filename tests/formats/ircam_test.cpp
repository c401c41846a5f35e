/*
 * Checks the IRCAM reader and writer on files with a 1024-byte header followed by 16-bit samples,
 * in either byte order. The header has fixed fields and then a list of items, one of which carries
 * the comment. A builder makes good and damaged files in memory, round trips go through the codec
 * both ways, and sox, if installed, reads and writes the same format as an outside check.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "common/codec_driver.h"
#include "common/scripted_ws.h"
#include "formats/codec.h"
#include "settings/settings.h"

namespace {

using namespace testing_support;

// Writes every field in the chosen byte order, the magic number included, which is how a reader
// can tell the two apart: the first byte is 0x64 in little endian and 0x00 in big endian.
struct SfFile {
  Bytes b;
  bool big;
  SfFile(bool bigEndian, float rate, std::uint32_t channels, std::uint32_t packing)
      : big(bigEndian) {
    Long(0x0001A364);
    std::uint32_t bits;
    // Copies the bits of the float instead of converting its value: 8000 Hz is stored as
    // 0x45FA0000, not as the integer 8000.
    std::memcpy(&bits, &rate, 4);
    Long(bits).Long(channels).Long(packing);
  }
  SfFile& Word(std::uint16_t v) {
    if (big) { b.push_back(v >> 8); b.push_back(v & 0xFF); }
    else { b.push_back(v & 0xFF); b.push_back(v >> 8); }
    return *this;
  }
  SfFile& Long(std::uint32_t v) { return big ? Word(v >> 16).Word(v & 0xFFFF) : Word(v & 0xFFFF).Word(v >> 16); }
  SfFile& Item(std::uint16_t code, const std::string& body) {
    // An item's size includes its own four bytes of code and size, so a 7-character text is
    // written with size 11.
    Word(code).Word(static_cast<std::uint16_t>(body.size() + 4));
    b.insert(b.end(), body.begin(), body.end());
    return *this;
  }
  // The sound starts at 1024 however many items there are, so this has to come after the items and
  // before the values.
  SfFile& Pad() { b.resize(1024, 0); return *this; }
  SfFile& Values(const std::vector<std::int16_t>& v) {
    for (auto x : v) Word(static_cast<std::uint16_t>(x));
    return *this;
  }
};

LoadOutcome Load(const Bytes& b, OwnedStore& st) {
  auto c = formats::MakeIrcamCodec();
  return LoadBytes(*c, b, st);
}

TEST(IrcamRead, BothByteOrdersWithCommentItem) {
  for (bool big : {false, true}) {
    SCOPED_TRACE(big);
    SfFile f(big, 22050.9f, 2, 2);
    // Item 7 is unknown and skipped by its size, the second of two comments wins, and code 0 with
    // size 4 ends the list. The fraction of the rate is cut off, giving 22050.
    f.Item(7, "skip me").Item(2, "first").Item(2, "the comment").Word(0).Word(4).Pad();
    f.Values({1, -2, 0x1234, -32768});
    OwnedStore st;
    const auto o = Load(f.b, st);
    EXPECT_TRUE(o.checked);
    ASSERT_EQ(o.header, 0);
    ASSERT_EQ(o.data, 0);
    EXPECT_EQ(st.Format().byteOrder, big ? 1 : 0);
    EXPECT_EQ(st.Format().rate, 22050);
    EXPECT_EQ(st.Format().channels, 2);
    EXPECT_EQ(st.Format().style, sample::STYLE_SIGNED);
    EXPECT_EQ(st.Format().size, 16);
    EXPECT_EQ(st.Values(), (std::vector<std::int16_t>{1, -2, 0x1234, -32768}));
    EXPECT_EQ(st.Comment(), "the comment");
  }
}

struct BadSf {
  const char* name;
  Bytes file;
  int header, data;
};

TEST(IrcamRead, DamagedHeadersFailCleanly) {
  // Little-endian files, so the byte changed for the bad magic is the lowest one of the number.
  auto base = [](float rate, std::uint32_t ch, std::uint32_t pack) { return SfFile(false, rate, ch, pack); };
  Bytes badMagic = base(8000, 1, 2).Pad().b;
  badMagic[0] = 0x65;
  // An item of size 0 gives no way to step on to the next one, so the reader must stop there
  // instead of looping.
  Bytes zeroSize = base(8000, 1, 2).Word(5).Word(0).Pad().Values({1}).b;
  // The item claims 60000 bytes in a file of 1030.
  Bytes pastEnd = base(8000, 1, 2).Word(2).Word(60000).b;
  pastEnd.resize(1030, 'x');
  // The fixed fields are judged at the header stage, the items and the 32-bit packing only with
  // the data. 65537 channels would turn into 1 if cut to 16 bits, and 1e20 does not fit an integer
  // rate, so both have to be caught before the conversion.
  const std::vector<BadSf> cases = {
      {"magic", badMagic, 1, -1},
      {"packing 3", base(8000, 1, 3).Pad().Values({1}).b, 1, -1},
      {"packing 4", base(8000, 1, 4).Pad().Values({1, 2}).b, 0, 2},
      {"short header", base(8000, 1, 2).b, 1, -1},
      {"nan rate", base(std::numeric_limits<float>::quiet_NaN(), 1, 2).Pad().b, 1, -1},
      {"huge rate", base(1e20f, 1, 2).Pad().b, 1, -1},
      {"no channels", base(8000, 0, 2).Pad().b, 1, -1},
      {"channels beyond 16 bits", base(8000, 65537, 2).Pad().b, 1, -1},
      {"item of size 0", zeroSize, 0, 1},
      {"item past the end", pastEnd, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OwnedStore st;
    const auto o = Load(c.file, st);
    EXPECT_EQ(o.checked, c.header == 0);
    EXPECT_EQ(o.header, c.header);
    EXPECT_EQ(o.data, c.data);
  }
}

TEST(IrcamRead, MemoryShortageIsReportedBeforeTheUnreadableEncoding) {
  // 32-bit values cannot be read (2), but a block too large for the limit says so first.
  const Bytes file = SfFile(false, 8000, 1, 4).Pad().Values(std::vector<std::int16_t>(8192, 1)).b;
  for (const std::int32_t pages : {0, 1}) {
    SCOPED_TRACE(pages);
    settings::Global().maxMemory = pages;
    OwnedStore st;
    const auto o = Load(file, st);
    // Put back before the first check that can leave the test, so that a failure does not pass the
    // limit on to later tests.
    settings::Global().maxMemory = 0;
    ASSERT_EQ(o.header, 0);
    EXPECT_EQ(o.data, pages == 0 ? 2 : 5);
  }
}

// The sample is described as unsigned 8-bit, but the file gets signed 16-bit words in the sample's
// byte order. With no comment set, the writer puts in its own text. The description is changed for
// the write only and must be back afterwards.
TEST(IrcamWrite, LayoutKeepsOrderAndComment) {
  OwnedStore st;
  st.Set({0x0102, -1}, 11025, 1, sample::STYLE_UNSIGNED, 8, 1);
  auto w = formats::MakeIrcamCodec();
  const auto saved = SaveBytes(*w, st, {});
  ASSERT_EQ(saved.data, 0);
  SfFile want(true, 11025.0f, 1, 2);
  want.Item(2, "IRCAM sound sample format").Word(0).Word(4).Pad().Values({0x0102, -1});
  EXPECT_EQ(saved.bytes, want.b);
  EXPECT_EQ(st.Format().style, sample::STYLE_UNSIGNED);  // restored
  EXPECT_EQ(st.Format().size, 8);
  EXPECT_EQ(st.Format().byteOrder, 1);
}

TEST(IrcamWrite, RoundTripKeepsCommentOrderAndValues) {
  const auto signal = TestSignal(3000);
  // Longer than the header has room for. The 16 fixed bytes, an item head of 4, 1000 characters
  // and the end item of 4 fill exactly 1024, so the comment comes back cut to 1000.
  const std::string longText(1200, 'c');
  for (std::int32_t order : {0, 1}) {
    for (const std::string& comment : {std::string("my words"), longText}) {
      OwnedStore st;
      st.Set(signal, 44100, 2, sample::STYLE_SIGNED, 16, order, comment);
      auto w = formats::MakeIrcamCodec();
      const auto saved = SaveBytes(*w, st, {});
      OwnedStore back;
      ASSERT_EQ(Load(saved.bytes, back).data, 0);
      EXPECT_EQ(back.Values(), signal);
      EXPECT_EQ(back.Format().byteOrder, order);
      EXPECT_EQ(back.Format().rate, 44100);
      EXPECT_EQ(back.Format().channels, 2);
      EXPECT_EQ(back.Comment(), comment.substr(0, 1000));
    }
  }
}

TEST(IrcamSox, SoxFilesLoadAndOurFilesDecodeInSox) {
  if (!HaveSox()) GTEST_SKIP() << "sox not installed";
  TempDir dir;
  const auto signal = TestSignal(4000, 5);
  WriteS16(dir.File("src.raw"), signal);
  // sox writes the little-endian magic; for big endian it uses another machine's magic,
  // so that order is checked on files we write.
  const std::string soxFile = dir.File("sox.sf");
  ASSERT_EQ(RunCommand("sox -V1 -t raw -r 16000 -c 2 -e signed-integer -b 16 -L '" +
                       dir.File("src.raw") + "' -L -t ircam '" + soxFile + "'"),
            0);
  OwnedStore st;
  auto r = formats::MakeIrcamCodec();
  // Reads a file that this codec had no part in making, so a mistake shared by our reader and
  // writer cannot hide.
  ASSERT_EQ(LoadFile(*r, soxFile, st).data, 0);
  EXPECT_EQ(st.Values(), signal);
  EXPECT_EQ(st.Format().rate, 16000);
  EXPECT_EQ(st.Format().channels, 2);
  EXPECT_EQ(st.Format().byteOrder, 0);
  EXPECT_EQ(st.Comment(), "Processed by SoX");
  for (std::int32_t order : {0, 1}) {
    SCOPED_TRACE(order);
    // Only the description's byte order changes; the values stay, so sox must decode both files to
    // the same signal.
    st.Format().byteOrder = order;
    auto w = formats::MakeIrcamCodec();
    const auto saved = SaveBytes(*w, st, {});
    const std::string ours = dir.File("ours" + std::to_string(order) + ".sf");
    WriteFileBytes(ours, saved.bytes);
    EXPECT_EQ(SoxDecode(ours), signal);
    // Compares the rate sox reads from our header, which proves that the float field is written in
    // the right byte order as well.
    EXPECT_EQ(RunCommand("test \"$(soxi -r '" + ours + "')\" = 16000"), 0);
  }
}

}  // namespace
