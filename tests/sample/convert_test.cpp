/*
 * Checks the sample conversions in three layers: single mu-law codes, single values in each
 * encoding, and whole blocks, then the reading and writing of streams built on them. The per-value
 * functions serve as the reference for the block codecs, so a wrong rule there shows up in both
 * sets of tests. The stream tests share a fixture that holds one buffer and a scripted window
 * system from which the progress messages are read back. They set the format and count first, call
 * ReadValues or WriteValues, and then compare the result code, the count, the values and the bytes
 * still allocated.
 */
#include "sample/convert.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "common/scripted_ws.h"
#include "ids.h"
#include "settings/settings.h"
#include "process/process.h"

using namespace sample;

// Codes with the top bit clear are negative and those with it set are positive, and a larger code
// within a half means a smaller magnitude. Zero therefore has two codes, 0x7F and 0xFF, and
// compression settles on 0xFF.
TEST(Ulaw, KnownCodes) {
  EXPECT_EQ(UlawExpand(0x00), -32124);
  EXPECT_EQ(UlawExpand(0x7F), 0);
  EXPECT_EQ(UlawExpand(0x80), 32124);
  EXPECT_EQ(UlawExpand(0xFF), 0);
  EXPECT_EQ(UlawCompress(0), 0xFF);
  // -32768 has magnitude 32768 and clips like -32635: code 0x00 is replaced by 0x02.
  EXPECT_EQ(UlawCompress(-32768), UlawCompress(-32635));
  EXPECT_EQ(UlawCompress(-32768), 0x02);
  EXPECT_EQ(UlawCompress(32767), 0x80);
}

TEST(Ulaw, CompressionInvertsExpansionForEveryCode) {
  for (int c = 0; c < 256; ++c) {
    std::uint8_t back = UlawCompress(UlawExpand(static_cast<std::uint8_t>(c)));
    std::uint8_t want = static_cast<std::uint8_t>(c);
    if (want == 0x00) want = 0x02;  // 0x00 is never produced
    if (want == 0x7F) want = 0xFF;  // both zero codes come back as +0
    EXPECT_EQ(back, want) << "code " << c;
  }
}

TEST(Ulaw, CompressionErrorIsBoundedBySegmentStep) {
  // A step of 7 visits about 9,400 of the 65,536 possible values, which reaches every segment on
  // both sides of zero.
  for (int s = -32768; s <= 32767; s += 7) {
    std::uint8_t code = UlawCompress(static_cast<std::int16_t>(s));
    // 0x02 expands to -30076, so an input of -32768 is off by 2692 where the bound below would
    // allow only 644.
    if (code == 0x02) continue;  // the loudest negative code is replaced by its neighbour
    int e = UlawExpand(code);
    int mag = s < 0 ? -s : s;
    // Each segment step is 1/16 of its range or less; above the clip point the value
    // saturates at the largest code.
    int bound = mag > 32635 ? mag - 32124 : std::max(mag / 16, 8);
    // Worked bounds: a magnitude of 16000 may be off by 1000, 100 may be off by 8 because 100 / 16
    // = 6 is under the floor, and 32767 may be off by 643.
    EXPECT_LE(std::abs(e - s), bound) << s;
  }
}

// One stored value and the 16-bit value it must become in memory; size is the announced bit width,
// which mu-law ignores.
struct ValueCase {
  std::int32_t style, size;
  std::uint32_t stored;
  std::int16_t memory;
};

// Memory values are signed 16-bit, so 8-bit input is centred and multiplied by 256: unsigned 0xFF
// gives (255 - 128) * 256 = 32512, and signed 0xFF gives -1 * 256 = -256. Unsigned 16-bit input
// only has 0x8000 subtracted. The two mu-law rows use different sizes to show that the size has no
// effect on the result.
TEST(Values, PerValueConversionTable) {
  const ValueCase cases[] = {
      {STYLE_UNSIGNED, 8, 0x80, 0},       {STYLE_UNSIGNED, 8, 0x00, -32768},
      {STYLE_UNSIGNED, 8, 0xFF, 32512},   {STYLE_SIGNED, 8, 0x80, -32768},
      {STYLE_SIGNED, 8, 0x7F, 32512},     {STYLE_SIGNED, 8, 0xFF, -256},
      {STYLE_UNSIGNED, 16, 0x8000, 0},    {STYLE_UNSIGNED, 16, 0x0000, -32768},
      {STYLE_SIGNED, 16, 0xFFFF, -1},     {STYLE_SIGNED, 16, 0x7FFF, 32767},
      {STYLE_ULAW, 16, 0x00, -32124},     {STYLE_ULAW, 8, 0x80, 32124},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToMemory(c.style, c.size, c.stored), c.memory)
        << c.style << "/" << c.size << " " << c.stored;
  }
  // Reducing to 8 bits truncates toward minus infinity.
  EXPECT_EQ(FromMemory(STYLE_UNSIGNED, 8, -1), 0x7Fu);
  // Dropping the low 8 bits of -1 still leaves -1, stored as 0xFF, while 255 falls to 0. Rounding
  // to the nearest would turn 255 into 1 instead.
  EXPECT_EQ(FromMemory(STYLE_SIGNED, 8, -1), 0xFFu);
  EXPECT_EQ(FromMemory(STYLE_SIGNED, 8, 255), 0x00u);
  EXPECT_EQ(FromMemory(STYLE_UNSIGNED, 16, 0), 0x8000u);
  EXPECT_EQ(FromMemory(STYLE_UNSIGNED, 16, -32768), 0x0000u);
}

// Each block is encoded and decoded in both byte orders. The encoded bytes are put together by
// hand and compared with FromMemory, so a mistake made alike in EncodeBlock and DecodeBlock cannot
// cancel out.
TEST(Values, BlockCodecsAgreeWithPerValueRules) {
  const std::int32_t encodings[][2] = {{STYLE_UNSIGNED, 8}, {STYLE_SIGNED, 8}, {STYLE_ULAW, 8},
                                      {STYLE_UNSIGNED, 16}, {STYLE_SIGNED, 16}};
  std::vector<std::int16_t> mem;
  // Steps of 97 give 676 values from -32768 upwards, with low bytes that vary enough to expose
  // swapped or dropped bytes.
  for (int v = -32768; v <= 32767; v += 97) mem.push_back(static_cast<std::int16_t>(v));
  for (auto [style, size] : encodings) {
    // The 8-bit encodings run with both settings too, because the byte order must make no
    // difference to them.
    for (bool big : {false, true}) {
      int bpv = size == 16 ? 2 : 1;
      std::vector<std::uint8_t> raw(mem.size() * bpv);
      EncodeBlock(mem.data(), raw.data(), mem.size(), style, size, big);
      std::vector<std::int16_t> back(mem.size());
      DecodeBlock(raw.data(), back.data(), mem.size(), style, size, big);
      for (std::size_t i = 0; i < mem.size(); ++i) {
        std::uint32_t stored = FromMemory(style, size, mem[i]);
        std::uint32_t fromRaw =
            bpv == 1 ? raw[i] : big ? (raw[2 * i] << 8 | raw[2 * i + 1]) : (raw[2 * i + 1] << 8 | raw[2 * i]);
        ASSERT_EQ(fromRaw, stored) << style << "/" << size << " big=" << big << " i=" << i;
        // The decoded value is compared with the converted stored value and not with mem[i], since
        // 8-bit and mu-law storage lose precision.
        ASSERT_EQ(back[i], ToMemory(style, size, stored));
      }
    }
  }
}

// Gives each test an empty buffer, no memory limit and zeroed allocation counters. Every test then
// ends with a leak check.
class ReadWriteValues : public ::testing::Test {
 protected:
  void SetUp() override {
    // The limit lives in the global settings and would carry over from one test to the next; 0
    // means no limit.
    settings::Global().maxMemory = 0;
    process::Memory().ResetCounters();
  }
  void TearDown() override {
    // The buffer has to be released before the count is read, because the member itself is
    // destroyed only after TearDown has run.
    ReleaseBuffer(buf);
    EXPECT_EQ(process::Memory().OutstandingBytes(), 0);
  }
  // The percentages of the CMD_PROGRESS messages recorded so far.
  std::vector<long> Progress() {
    // Other recorded messages are passed over, so only the order and repetition of the progress
    // percentages matter to the callers.
    std::vector<long> pct;
    for (auto& m : ws.Messages())
      if (m.msg == pm::WM_COMMAND && m.mp1 == ids::CMD_PROGRESS) pct.push_back(m.mp2);
    return pct;
  }
  // Eleven entries, as both ends are reported. Comparing the whole vector also catches a repeated
  // or swapped tenth.
  const std::vector<long> kTenths{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
  testing_support::ScriptedWindowSystem ws;
  SampleBuffer buf;
};

// Reading and writing have separate expectations because they differ for mu-law with size 16: it
// can be read but is refused with 2 on writing.
TEST_F(ReadWriteValues, ResultCodesForEncodings) {
  const std::uint8_t bytes[4] = {1, 2, 3, 4};
  struct { std::int32_t style, size; int read, write; } cases[] = {
      {STYLE_ALAW, 8, 2, 2},   {STYLE_NONE, 8, 2, 2},    {STYLE_ALAW, 16, 2, 2},
      {STYLE_NONE, 16, 3, 3},  {STYLE_ULAW, 16, 0, 2},   {STYLE_SIGNED, 32, 2, 2},
      {STYLE_SIGNED, 12, 4, 4},
  };
  for (auto c : cases) {
    Stream in;
    in.OpenMemory(bytes, sizeof bytes);
    // The buffer is reused between cases. Releasing it sets the count to 0 and drops the data, so
    // the format and count must be filled in afterwards.
    ReleaseBuffer(buf);
    buf.format.style = c.style;
    buf.format.size = static_cast<std::int16_t>(c.size);
    buf.count = 2;
    EXPECT_EQ(ReadValues(in, buf), c.read) << c.style << "/" << c.size;
    Stream out;
    out.OpenMemoryWrite();
    EXPECT_EQ(WriteValues(out, buf), c.write) << c.style << "/" << c.size;
    // A refused encoding must be noticed before the first byte goes out, so that no partial output
    // is left behind.
    if (c.write != 0) {
      EXPECT_TRUE(out.Bytes().empty());
    }
  }
}

// Three bytes are enough for three values even though the size says 16. Taking two bytes per value
// would need six and end as a short file.
TEST_F(ReadWriteValues, UlawWordReadsOneBytePerValue) {
  const std::uint8_t bytes[3] = {0x00, 0x80, 0xFF};
  Stream in;
  in.OpenMemory(bytes, 3);
  buf.format.style = STYLE_ULAW;
  buf.format.size = 16;
  buf.count = 3;
  ASSERT_EQ(ReadValues(in, buf), 0);
  EXPECT_EQ(buf.data[0], -32124);
  EXPECT_EQ(buf.data[1], 32124);
  EXPECT_EQ(buf.data[2], 0);
}

// Five bytes hold two whole 16-bit values and one odd byte. The count is lowered from 0x7FFFFFFF
// to 2 before allocation, which the 4 outstanding bytes prove.
TEST_F(ReadWriteValues, ShortFileKeepsWhatWasThereAndNeverOverAllocates) {
  const std::uint8_t bytes[5] = {0x01, 0x00, 0x02, 0x00, 0x03};
  Stream in;
  in.OpenMemory(bytes, 5);
  buf.format.style = STYLE_SIGNED;
  buf.format.size = 16;
  buf.count = 0x7FFFFFFF;  // absurd announced count
  // Starting from -1 shows that the 2 checked later was written by the call.
  std::int32_t read = -1;
  EXPECT_EQ(ReadValues(in, buf, &read), 1);
  EXPECT_EQ(read, 2);
  ASSERT_EQ(buf.count, 2);
  EXPECT_EQ(buf.data[0], 1);
  EXPECT_EQ(buf.data[1], 2);
  EXPECT_EQ(process::Memory().OutstandingBytes(), 4);
}

// A file cut after it was opened (another program truncating it): the values that were
// there stay, half a word at the cut is not taken as a value, the rest are 0.
TEST_F(ReadWriteValues, FileCutWhileReadingLeavesZerosAfterTheCut) {
  testing_support::TempDir dir;
  const std::string path = dir.File("cut.sw");
  // The bytes at the cut are nonzero on purpose: if the lone 0xAB were taken as half a value, the
  // third result would not be 0.
  const std::uint8_t bytes[8] = {0x01, 0x00, 0x02, 0x00, 0xAB, 0xCD, 0x04, 0x00};
  testing_support::WriteFileBytes(path, bytes, sizeof bytes);
  Stream in;
  ASSERT_TRUE(in.Open(path, "rb"));
  // The cut must follow Open. Five bytes remain, which is two whole values and one byte of the
  // third.
  ASSERT_EQ(truncate(path.c_str(), 5), 0);
  buf.format.style = STYLE_SIGNED;
  buf.format.size = 16;
  buf.count = 4;
  std::int32_t read = -1;
  EXPECT_EQ(ReadValues(in, buf, &read), 1);
  EXPECT_EQ(read, 2);
  // Unlike a file that is short from the start, the count stays at the announced 4 and only the
  // read total drops to 2.
  ASSERT_EQ(buf.count, 4);
  EXPECT_EQ(std::vector<std::int16_t>(buf.data.get(), buf.data.get() + 4),
            (std::vector<std::int16_t>{1, 2, 0, 0}));
}

TEST_F(ReadWriteValues, MemoryLimitGivesCode5BeforeTheEncodingIsChecked) {
  // 12288 bytes are enough for 4097 values of one or two bytes, so for those sizes the count is
  // not lowered to fit the file and the full request meets the limit.
  std::vector<std::uint8_t> bytes(3 * 4096, 0);
  // The allocation comes first: an unreadable encoding that cannot get its block either
  // is reported as lack of memory.
  const std::int32_t encodings[][2] = {
      {STYLE_UNSIGNED, 8}, {STYLE_ALAW, 8}, {STYLE_NONE, 16}, {STYLE_SIGNED, 32}, {STYLE_SIGNED, 12}};
  for (auto [style, size] : encodings) {
    Stream in;
    in.OpenMemory(bytes.data(), bytes.size());
    // The limit is counted in pages of 4096 bytes, so 1 is the smallest one that can be set.
    settings::Global().maxMemory = 1;
    ReleaseBuffer(buf);
    buf.format.style = style;
    buf.format.size = static_cast<std::int16_t>(size);
    buf.count = 4097;  // 8194 bytes over the 4096-byte limit
    EXPECT_EQ(ReadValues(in, buf), 5) << style << "/" << size;
    EXPECT_EQ(buf.data, nullptr);
    // The limit is lifted again within the loop, because it is global and other tests need to
    // allocate freely.
    settings::Global().maxMemory = 0;
  }
}

TEST_F(ReadWriteValues, RoundTripThroughFileWithProgress) {
  testing_support::TempDir dir;
  const std::size_t n = 100000;
  buf.format.style = STYLE_SIGNED;
  buf.format.size = 16;
  buf.format.byteOrder = 1;
  buf.count = n;
  ASSERT_EQ(AllocateData(buf), 0);
  // The products wrap to 16 bits. As 7919 is odd, the first 65536 values are all different, so a
  // lost or shifted block cannot go unnoticed.
  for (std::size_t i = 0; i < n; ++i) buf.data.Mutable()[i] = static_cast<std::int16_t>(i * 7919);
  {
    Stream out;
    ASSERT_TRUE(out.Open(dir.File("a.raw"), "wb"));
    ASSERT_EQ(WriteValues(out, buf), 0);
    // The result of closing counts as part of the write and is checked before the file is read
    // back.
    ASSERT_TRUE(out.Close());
  }
  auto bytes = testing_support::ReadFileBytes(dir.File("a.raw"));
  ASSERT_EQ(bytes.size(), 2 * n);
  // The second value is 7919 = 0x1EEF, so with the high byte first the byte at offset 2 is 0x1E.
  EXPECT_EQ(bytes[2], static_cast<std::uint8_t>((7919 >> 8) & 0xFF));  // big endian
  SampleBuffer back;
  // The file holds bare values without a header, so the reader has to be given the format and the
  // count.
  back.format = buf.format;
  back.count = n;
  Stream in;
  ASSERT_TRUE(in.Open(dir.File("a.raw"), "rb"));
  // Drops the messages of the write, leaving only those of the read for the final comparison.
  ws.ClearRecords();
  ASSERT_EQ(ReadValues(in, back), 0);
  for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(back.data[i], buf.data[i]);
  ReleaseBuffer(back);
  EXPECT_EQ(Progress(), kTenths);
}

// Each pass delivers every tenth exactly once, 0 first and 100 last, however its blocks
// fall: lengths below, at and across the block size, and short or clamped files.
TEST_F(ReadWriteValues, EveryTenthOnceInReadAndWrite) {
  struct Case {
    std::size_t fileValues, announced;
    int code;
  };
  const Case cases[] = {
      {100000, 100000, 0}, {99991, 99991, 0}, {16384, 16384, 0}, {1500, 1500, 0},
      {40000, 50000, 1},  // the file ends early
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fileValues);
    // 0x80 is the midpoint of unsigned 8-bit: it becomes 0 in memory and 0x80 again on writing, so
    // the output can be compared byte for byte.
    std::vector<std::uint8_t> bytes(c.fileValues, 0x80);
    Stream in;
    in.OpenMemory(bytes.data(), bytes.size());
    ReleaseBuffer(buf);
    buf.format.style = STYLE_UNSIGNED;
    buf.format.size = 8;
    buf.count = static_cast<std::int32_t>(c.announced);
    ws.ClearRecords();
    ASSERT_EQ(ReadValues(in, buf), c.code);
    EXPECT_EQ(Progress(), kTenths);

    Stream out;
    out.OpenMemoryWrite();
    // Without this the write would be judged on the tenths of the read as well, and the list would
    // hold 22 entries.
    ws.ClearRecords();
    // Even the short case writes with code 0: the read lowered its count from 50000 to 40000, so
    // exactly the bytes of the input come out again.
    ASSERT_EQ(WriteValues(out, buf), 0);
    EXPECT_EQ(out.Bytes(), bytes);
    EXPECT_EQ(Progress(), kTenths);
  }
}
