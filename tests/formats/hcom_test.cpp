/*
 * Writes and reads HCOM files, which store 8-bit sound as a first value followed by Huffman-coded
 * differences. Expected and damaged files are put together byte by byte with a small builder and
 * run through the codec in memory. The round trips compare values after cutting them to what the
 * format can keep, and the last test exchanges files with sox when it is installed.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "common/codec_driver.h"
#include "common/scripted_ws.h"
#include "formats/codec.h"

namespace {

using namespace testing_support;

// Builds a file field by field, high byte first: a 128-byte header with FSSD at 65, the HCOM tag,
// then count, checksum, compression and divisor. The calls return the object, so dictionary, first
// value and code words can be chained on in file order.
struct HcomFile {
  Bytes b;
  HcomFile(std::uint32_t count, std::uint32_t divisor, std::uint32_t compression = 1) {
    b.assign(128, 0);
    b[1] = 1;
    b[2] = 'A';
    std::memcpy(&b[65], "FSSD", 4);
    b[86] = 32;
    const char tag[] = "HCOM";
    b.insert(b.end(), tag, tag + 4);
    // The checksum, at offset 136, is left at 0; a test that compares whole files fills it in.
    Long(count).Long(0).Long(compression).Long(divisor);
  }
  HcomFile& Byte(std::uint8_t v) { b.push_back(v); return *this; }
  HcomFile& Word(std::uint16_t v) { return Byte(v >> 8).Byte(v & 0xFF); }
  HcomFile& Long(std::uint32_t v) { return Word(v >> 16).Word(v & 0xFFFF); }
  // Each entry is a pair of child indexes, or -1 and a value for a leaf. One zero byte follows the
  // last entry, so the first sample value comes right after it.
  HcomFile& Dict(const std::vector<std::pair<std::int16_t, std::int16_t>>& e) {
    Word(static_cast<std::uint16_t>(e.size()));
    for (auto [l, r] : e) Word(static_cast<std::uint16_t>(l)).Word(static_cast<std::uint16_t>(r));
    return Byte(0);
  }
};

LoadOutcome Load(const Bytes& b, OwnedStore& st) {
  auto c = formats::MakeHcomCodec();
  return LoadBytes(*c, b, st);
}

SaveOutcome Save(OwnedStore& st) {
  auto c = formats::MakeHcomCodec();
  return SaveBytes(*c, st, {});
}

// What the format keeps of a value after the first: its high byte, with the lowest
// byte value coming back one step up.
std::int16_t Kept(std::int16_t v, bool first) {
  // The shift rounds down, so 0x1234 becomes 0x1200 and -1 becomes -256. A later -32768 comes back
  // as -127 * 256 = -32512.
  const int h = v >> 8;
  return static_cast<std::int16_t>(h == -128 && !first ? -32512 : h * 256);
}

TEST(HcomWrite, EncodesTheDictionaryAndCodesAsBuilt) {
  OwnedStore st;
  // Differences 0, 0, 0, 1, 2: counts 3, 1, 1.
  st.Set({0, 0, 0, 0, 256, 768}, 22050, 1);
  const auto saved = Save(st);
  ASSERT_EQ(saved.data, 0);
  HcomFile want(6, 1);
  // The checksum is the sum of the code words; with a single word 0xE8000000 only its top byte is
  // not zero.
  want.b[136] = 0xE8;  // checksum: the one code word
  // A 0 bit goes to the left child, a 1 bit to the right. Difference 0 is entry 4, one step right
  // of the root, so its code is 1; 1 has the code 01 and 2 has 00. The five differences give 1 1 1
  // 01 00, which padded with zeros is 0xE8.
  want.Dict({{1, 4}, {2, 3}, {-1, 2}, {-1, 1}, {-1, 0}}).Byte(0x80).Long(0xE8000000);
  EXPECT_EQ(saved.bytes, want.b);
  // The description is forced only for the write.
  EXPECT_EQ(st.Format().style, sample::STYLE_SIGNED);
  EXPECT_EQ(st.Format().size, 16);
  EXPECT_EQ(st.Format().byteOrder, 0);
}

TEST(HcomRoundTrip, KeepsHighBytesAtEveryRate) {
  const auto signal = TestSignal(20000, 4);
  // These are 22050 divided by 1, 2, 3 and 4, with the half cut off the last.
  for (std::int32_t rate : {22050, 11025, 7350, 5512}) {
    SCOPED_TRACE(rate);
    OwnedStore st;
    st.Set(signal, rate, 1);
    const auto saved = Save(st);
    ASSERT_EQ(saved.data, 0);
    OwnedStore back;
    const auto o = Load(saved.bytes, back);
    EXPECT_TRUE(o.checked);
    ASSERT_EQ(o.data, 0);
    EXPECT_EQ(back.Format().rate, rate);
    EXPECT_EQ(back.Format().channels, 1);
    EXPECT_EQ(back.Format().style, sample::STYLE_UNSIGNED);
    EXPECT_EQ(back.Format().size, 8);
    const auto v = back.Values();
    ASSERT_EQ(v.size(), signal.size());
    for (std::size_t i = 0; i < v.size(); ++i) ASSERT_EQ(v[i], Kept(signal[i], i == 0)) << i;
  }
}

TEST(HcomRoundTrip, DegenerateAndSkewedSamplesDecode) {
  std::vector<std::vector<std::int16_t>> samples = {
      {0},                             // one value
      {-32768, -32768},                // two values, one difference
      std::vector<std::int16_t>(5000, 1234),  // a single difference value throughout
  };
  // Exactly 65536 occurrences of one difference next to a few others.
  std::vector<std::int16_t> skewed(65537, 0);
  for (int i = 1; i <= 40; ++i) skewed.push_back(static_cast<std::int16_t>(i * 700));
  samples.push_back(skewed);
  // A ramp of every difference value, with heavily uneven counts for deep codes.
  std::vector<std::int16_t> uneven;
  int h = 0;
  for (int d = 0; d < 256; ++d)
    for (int r = 0; r < 1 + (d % 17) * (d % 5) * 9; ++r) {
      // Each new byte is the last one plus d, modulo 256, so the difference to be coded is d
      // itself. It is repeated between 1 and 577 times, depending on d.
      h = (h + d) & 0xFF;
      uneven.push_back(static_cast<std::int16_t>((h - 128) * 256));
    }
  samples.push_back(uneven);
  for (const auto& s : samples) {
    SCOPED_TRACE(s.size());
    OwnedStore st;
    st.Set(s, 11025, 1);
    const auto saved = Save(st);
    ASSERT_EQ(saved.data, 0);
    OwnedStore back;
    ASSERT_EQ(Load(saved.bytes, back).data, 0);
    const auto v = back.Values();
    ASSERT_EQ(v.size(), s.size());
    for (std::size_t i = 0; i < v.size(); ++i) ASSERT_EQ(v[i], Kept(s[i], i == 0)) << i;
  }
}

TEST(HcomWrite, SilenceStartsWith0x80AndDivisorsMatchRates) {
  OwnedStore st;
  st.Set({0, 0, 512}, 7350, 1);
  const auto saved = Save(st);
  ASSERT_EQ(saved.data, 0);
  // The entry count stands at 148 and the entries start at 150 with four bytes each. After them
  // comes the zero byte, so the first value is at 151 + 4 * n.
  const std::size_t n = (saved.bytes[148] << 8) | saved.bytes[149];
  EXPECT_EQ(saved.bytes[151 + 4 * n], 0x80);
  EXPECT_EQ(saved.bytes[147], 3);  // divisor
}

TEST(HcomWrite, OtherRatesAndChannelsAreRefusedUntouched) {
  struct Case { std::int32_t rate; std::int16_t channels; };
  // Only mono at 22050 divided by 1 to 4 is taken. The refusal comes at the header stage, before
  // any output and with the sample's description unchanged.
  for (const Case c : {Case{44100, 1}, Case{22050, 2}, Case{0, 1}, Case{8000, 1}}) {
    OwnedStore st;
    st.Set({1, 2}, c.rate, c.channels);
    const auto saved = Save(st);
    EXPECT_EQ(saved.header, 1);
    EXPECT_TRUE(saved.bytes.empty());
    EXPECT_EQ(st.Format().style, sample::STYLE_SIGNED);
  }
}

// The codes expected from the header and the data stage; -1 means that the data stage is not
// reached.
struct BadHcom {
  const char* name;
  Bytes file;
  int header, data;
};

TEST(HcomRead, DamagedFilesFailCleanly) {
  Bytes noFssd = HcomFile(2, 1).Dict({{-1, 0}}).Byte(0x80).Long(0).b;
  noFssd[66] = 'X';
  Bytes noHcom = HcomFile(2, 1).Dict({{-1, 0}}).Byte(0x80).Long(0).b;
  noHcom[129] = 'X';
  HcomFile big(2, 1);
  // The entries are all present in the file, so it is refused for the number 513 and not for being
  // cut short.
  big.Word(513);
  big.b.resize(big.b.size() + 513 * 4 + 10, 0);
  // Faults in the fixed fields stop the header stage with 1. Broken trees show only while decoding
  // and give 4: in the child outside case the first bit of 0xC0000000 is 1 and leads to entry 7 of
  // three. Data that runs out gives 1, as with 40 values announced and one word of 32 one-bit
  // codes.
  const std::vector<BadHcom> cases = {
      {"no FSSD", noFssd, 1, -1},
      {"no HCOM", noHcom, 1, -1},
      {"compression 2", HcomFile(2, 1, 2).Dict({{-1, 0}}).Byte(0x80).b, 1, -1},
      {"divisor 0", HcomFile(2, 0).Dict({{-1, 0}}).Byte(0x80).b, 1, -1},
      {"divisor 5", HcomFile(2, 5).Dict({{-1, 0}}).Byte(0x80).b, 1, -1},
      {"513 entries", big.b, 1, -1},
      {"dictionary cut short", HcomFile(2, 1).Word(3).Long(0).b, 1, -1},
      // Root children 1 and 7 in a dictionary of three entries.
      {"child outside", HcomFile(3, 1).Dict({{1, 7}, {-1, 0}, {-1, 1}}).Byte(0x80).Long(0xC0000000).b, 0, 4},
      {"empty dictionary", HcomFile(3, 1).Dict({}).Byte(0x80).Long(0).b, 0, 4},
      {"negative child", HcomFile(3, 1).Dict({{-5, 1}, {-1, 0}}).Byte(0x80).Long(0x80000000).b, 0, 4},
      {"data ends early", HcomFile(40, 1).Dict({{1, 2}, {-1, 0}, {-1, 1}}).Byte(0x80).Long(0).b, 0, 1},
      {"no first value", HcomFile(1, 1).Dict({{1, 2}, {-1, 0}, {-1, 1}}).b, 0, 1},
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

TEST(HcomRead, HugeCountAllocatesOnlyWhatTheFileCanFill) {
  // 0xFFFFFFFF values announced, one code word present: 1 + 32 values at most.
  const auto f = HcomFile(0xFFFFFFFF, 2).Dict({{1, 2}, {-1, 0}, {-1, 1}}).Byte(0x90).Long(0x55555555);
  OwnedStore st;
  const auto o = Load(f.b, st);
  ASSERT_EQ(o.header, 0);
  // The load reports the early end, yet the values decoded up to there stay in the store.
  EXPECT_EQ(o.data, 1);
  EXPECT_EQ(st.Format().rate, 11025);
  const auto v = st.Values();
  ASSERT_EQ(v.size(), 33u);
  // Bits 0101...: differences 0 and 1 alternate from 0x90.
  EXPECT_EQ(v[0], 0x10 * 256);
  EXPECT_EQ(v[1], 0x10 * 256);
  EXPECT_EQ(v[2], 0x11 * 256);
  // The 32 bits contain 16 ones, so the last value is 0x90 + 16 = 0xA0, which is 32 steps above
  // the middle.
  EXPECT_EQ(v[32], (0x90 + 16 - 128) * 256);
}

TEST(HcomRead, StopRequestEndsTheReadWithCodeOne) {
  OwnedStore st;
  // A long sample keeps the decoder busy while the stop request arrives.
  st.Set(TestSignal(300000), 22050, 1);
  const auto saved = Save(st);
  EXPECT_EQ(LoadDataWhileStopping(formats::MakeHcomCodec, saved.bytes), 1);
}

TEST(HcomSox, SoxFilesLoadAndOurFilesDecodeInSox) {
  if (!HaveSox()) GTEST_SKIP() << "sox not installed";
  TempDir dir;
  const auto signal = TestSignal(6000, 6);
  WriteS16(dir.File("src.raw"), signal);
  // The -D option turns dithering off, so sox adds no noise when it reduces the samples to 8 bits.
  ASSERT_EQ(RunCommand("sox -V1 -D -t raw -r 11025 -c 1 -e signed-integer -b 16 -L '" +
                       dir.File("src.raw") + "' -t hcom '" + dir.File("sox.hcm") + "'"),
            0);
  // The reference is sox's own decoding of its file, not the source signal, so only the two
  // decoders are compared.
  const auto soxValues = SoxDecode(dir.File("sox.hcm"), "-t hcom");
  ASSERT_FALSE(soxValues.empty());
  OwnedStore st;
  auto r = formats::MakeHcomCodec();
  ASSERT_EQ(LoadFile(*r, dir.File("sox.hcm"), st).data, 0);
  EXPECT_EQ(st.Format().rate, 11025);
  const auto v = st.Values();
  ASSERT_EQ(v.size(), soxValues.size());
  for (std::size_t i = 0; i < v.size(); ++i) ASSERT_EQ(v[i], Kept(soxValues[i], i == 0)) << i;

  OwnedStore ours;
  ours.Set(signal, 11025, 1);
  const auto saved = Save(ours);
  WriteFileBytes(dir.File("ours.hcm"), saved.bytes);
  const auto decoded = SoxDecode(dir.File("ours.hcm"), "-t hcom");
  ASSERT_EQ(decoded.size(), signal.size());
  // Both sides are cut the same way, so a different treatment of the lowest byte value does not
  // count as an error.
  for (std::size_t i = 0; i < signal.size(); ++i)
    ASSERT_EQ(Kept(decoded[i], i == 0), Kept(signal[i], i == 0)) << i;
}

}  // namespace
