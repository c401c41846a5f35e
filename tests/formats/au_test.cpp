/*
 * Checks the reading and writing of AU files: byte order, encodings, comments, wrong or missing
 * sizes, and the question about u-law when saving. Most images come from AuFile, go through
 * LoadImage and are judged by the code and by the shared sample. The writer test sets the global
 * settings and queues the answer to a message box before it saves, then looks at the bytes, the
 * boxes shown and the sample's description, and finally loads the bytes again. Some tests also
 * watch the memory counters, which they reset before loading.
 */
#include <gtest/gtest.h>

#include "common/format_fixture.h"
#include "formats/filetypes.h"
#include "settings/settings.h"
#include "process/process.h"

using namespace testing_support;

namespace {

class Au : public ::testing::Test {
 protected:
  FormatsFixtureState state;
  ScriptedWindowSystem ws;
};

// The header is the magic and five numbers, 24 bytes, with the rate fixed at 8000 and two
// channels. The magic is written as given, while the numbers follow the chosen byte order.
// Whatever lies in rest before headerSize is the comment, and the values come after it.
Bytes AuFile(const Bytes& magic, bool big, std::uint32_t headerSize, std::uint32_t dataSize,
             std::uint32_t encoding, const Bytes& rest) {
  ByteWriter w;
  w.Raw(magic);
  auto put = [&](std::uint32_t v) { big ? w.Be32(v) : w.Le32(v); };
  put(headerSize);
  put(dataSize);
  put(encoding);
  put(8000);
  put(2);
  w.Raw(rest);
  return w.b;
}

TEST_F(Au, AllFourMagicsSelectTheByteOrder) {
  struct Case { Bytes magic; bool big; } cases[] = {
      {{0x2E, 0x73, 0x6E, 0x64}, true}, {{0x2E, 0x73, 0x64, 0x00}, true},
      {{0x64, 0x6E, 0x73, 0x2E}, false}, {{0x00, 0x64, 0x73, 0x2E}, false}};
  for (const auto& c : cases) {
    // The same four data bytes serve both orders, so the first two read as 0x0102 in a big-endian
    // file and as 0x0201 in a little-endian one.
    Bytes f = AuFile(c.magic, c.big, 24, 4, 3, {0x01, 0x02, 0x03, 0x04});
    ASSERT_EQ(LoadImage(f, 0), 0);
    EXPECT_EQ(sample::Shared().LoadedType(), formats::FT_AU);
    EXPECT_EQ(sample::Shared().Current().format.byteOrder, c.big ? 1 : 0);
    std::vector<std::int16_t> want = c.big ? std::vector<std::int16_t>{0x0102, 0x0304}
                                           : std::vector<std::int16_t>{0x0201, 0x0403};
    EXPECT_EQ(CurrentValues(), want);
    EXPECT_EQ(sample::Shared().Current().format.channels, 2);
  }
}

TEST_F(Au, EncodingsCommentsAndBadHeaders) {
  Bytes magic = {0x2E, 0x73, 0x6E, 0x64};
  // A header size of 28 leaves four bytes for the comment. The u-law bytes 0x00 and 0x80 decode to
  // the two extremes, and the sample is then described as 16-bit although the file has one byte
  // per value.
  ASSERT_EQ(LoadImage(AuFile(magic, true, 28, 2, 1, {'a', 'b', 'c', 'd', 0x00, 0x80}), 0), 0);
  EXPECT_EQ(CurrentComment(), "abcd");
  EXPECT_EQ(sample::Shared().Current().format.style, sample::STYLE_ULAW);
  EXPECT_EQ(sample::Shared().Current().format.size, 16);
  EXPECT_EQ(CurrentValues(), (std::vector<std::int16_t>{-32124, 32124}));

  ASSERT_EQ(LoadImage(AuFile(magic, true, 24, 2, 2, {0x80, 0x7F}), 0), 0);
  EXPECT_EQ(CurrentValues(), (std::vector<std::int16_t>{-32768, 0x7F00}));
  // The comment "abcd" of the file before must not survive loading a file without one.
  EXPECT_EQ(CurrentComment(), "");

  // Header size below 24, comment past the end: not AU at all. An encoding we do not read:
  // an AU file all the same, whose style is refused, even where headerless files are allowed.
  EXPECT_EQ(LoadImage(AuFile(magic, true, 20, 2, 2, {0, 0}), formats::FT_AU), 3);
  // The file is 26 bytes long, so a header of 40 would end beyond it.
  EXPECT_EQ(LoadImage(AuFile(magic, true, 40, 2, 2, {0, 0}), formats::FT_AU), 3);
  for (std::uint32_t encoding : {4u, 6u, 0u}) {
    SCOPED_TRACE(encoding);
    EXPECT_EQ(LoadImage(AuFile(magic, true, 24, 2, encoding, {0, 0}), formats::FT_AU), 3);
    EXPECT_EQ(LoadImage(AuFile(magic, true, 24, 2, encoding, {0, 0}), formats::FT_AU,
                        formats::LOAD_HEADERLESS_AU), 3);
    EXPECT_EQ(sample::Shared().LoadedType(), 0);
  }
}

TEST_F(Au, AnnouncedSizeBeyondTheFileEndsEarlyWithTheValuesPresent) {
  Bytes magic = {0x2E, 0x73, 0x6E, 0x64};
  // The file holds 4 bytes of values. 0xFFFFFFFF is absent here because it means an unknown size,
  // which the next test covers.
  for (std::uint32_t size : {10u, 0xFFFFFFFEu, 0x7FFFFFFFu}) {
    process::Memory().ResetCounters();
    EXPECT_EQ(LoadImage(AuFile(magic, true, 24, size, 3, {0x00, 0x01, 0x00, 0x02}), 0), 1)
        << size;
    EXPECT_EQ(CurrentValues(), (std::vector<std::int16_t>{1, 2}));
    // Only what the file could fill was allocated.
    EXPECT_EQ(process::Memory().OutstandingBytes(), 4);
    // The sample is emptied before the next pass resets the counters, so each figure belongs to
    // one load.
    sample::Clear(sample::Shared());
  }
}

TEST_F(Au, UnknownDataSizeReadsToTheEnd) {
  Bytes magic = {0x2E, 0x73, 0x6E, 0x64};
  process::Memory().ResetCounters();
  // Five bytes follow the comment. The last one is half of a 16-bit value and is dropped without
  // turning the result into an error, leaving two values in 4 bytes.
  EXPECT_EQ(LoadImage(AuFile(magic, true, 28, 0xFFFFFFFFu, 3, {'a', 'b', 'c', 'd', 0x00, 0x01,
                                                              0x00, 0x02, 0x80}), 0), 0);
  EXPECT_EQ(CurrentValues(), (std::vector<std::int16_t>{1, 2}));
  EXPECT_EQ(CurrentComment(), "abcd");
  EXPECT_EQ(process::Memory().OutstandingBytes(), 4);
}

TEST_F(Au, ZeroDataSizeWithValuesAfterItReadsToTheEnd) {
  Bytes magic = {0x2E, 0x73, 0x6E, 0x64};
  EXPECT_EQ(LoadImage(AuFile(magic, true, 24, 0, 3, {0x00, 0x01, 0x00, 0x02}), 0), 0);
  EXPECT_EQ(CurrentValues(), (std::vector<std::int16_t>{1, 2}));
  // Nothing after the header: an empty file, as before.
  EXPECT_EQ(LoadImage(AuFile(magic, true, 24, 0, 3, {}), formats::FT_AU), 0);
  EXPECT_EQ(sample::Shared().Current().count, 0);
}

// Channels and rates no sample can have are a header fault of the AU file; nothing of the
// description reaches the sample.
TEST_F(Au, ImpossibleChannelsAndRatesAreHeaderFaults) {
  // Four channels are the most accepted here and five are refused. A rate of 0x7FFFFFFF passes,
  // while 0x80000000 would turn negative as a signed number. The expected code is 1, not the 3
  // given for headers that are not AU or have an unread encoding.
  struct Case { std::uint32_t rate, channels; int code; } cases[] = {
      {8000, 0, 1}, {8000, 5, 1}, {8000, 0xFFFF, 1}, {0, 1, 1}, {0xFFFFFFFFu, 0xFFFF, 1},
      {0x80000000u, 1, 1}, {0x7FFFFFFFu, 4, 0}, {8000, 0x10001, 0},  // the low 16 bits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " channels");
    ByteWriter w;
    // AuFile fixes the rate and the channels, so this header is put together by hand.
    w.Id(".snd").Be32(24).Be32(4).Be32(3).Be32(c.rate).Be32(c.channels).Raw({0, 1, 0, 2});
    EXPECT_EQ(LoadImage(w.b, 0), c.code);
    const auto f = sample::Shared().Current().format;
    if (c.code == 0) {
      EXPECT_EQ(CurrentValues(), (std::vector<std::int16_t>{1, 2}));
    } else {
      EXPECT_FALSE(sample::Shared().Current().HasData());
      // Raw header numbers such as 0xFFFF or 0xFFFFFFFF would appear as -1 in the signed fields of
      // the description.
      EXPECT_GE(f.channels, 0);
      EXPECT_GE(f.rate, 0);
    }
  }
}

TEST_F(Au, WriterEncodingChoiceAndUlawQuestion) {
  using namespace sample;
  // Each row gives the settings and the sample before saving, the answer waiting for the message
  // box, and what must follow. Encoding 1 is u-law, 2 is signed 8-bit and 3 is 16-bit. The
  // question comes up in the undecided state for a sample that is not u-law yet; with the force
  // flag u-law is written without asking. Where u-law is written, the sample is described as 8-bit
  // u-law afterwards.
  struct Case {
    std::uint32_t flags; std::int32_t style; std::int16_t size; pm::ULONG answer;
    bool asked; std::uint32_t encoding; std::int32_t styleAfter; std::int16_t sizeAfter;
  } cases[] = {
      {0, STYLE_UNSIGNED, 8, 0, false, 1, STYLE_ULAW, 8},
      {0, STYLE_SIGNED, 16, 0, false, 3, STYLE_SIGNED, 16},
      {0, STYLE_SIGNED, 8, 0, false, 2, STYLE_SIGNED, 8},
      {0, STYLE_ULAW, 16, 0, false, 1, STYLE_ULAW, 8},
      {settings::SF_AU_ULAW_UNDECIDED, STYLE_SIGNED, 16, pm::MBID_NO, true, 3, STYLE_SIGNED, 16},
      {settings::SF_AU_ULAW_UNDECIDED, STYLE_SIGNED, 16, pm::MBID_YES, true, 1, STYLE_ULAW, 8},
      {settings::SF_AU_ULAW_UNDECIDED, STYLE_ULAW, 16, 0, false, 1, STYLE_ULAW, 8},
      {settings::SF_AU_ULAW_FORCE, STYLE_SIGNED, 16, 0, false, 1, STYLE_ULAW, 8},
  };
  for (const auto& c : cases) {
    settings::Global().status = c.flags;
    ws.ClearRecords();
    // An answer is queued for the rows that expect a question; the others must get by without one.
    if (c.answer) ws.QueueAnswer(c.answer);
    InstallSample({0, 1000, -1000}, 22050, 1, c.style, c.size, LITTLE_ENDIAN_ORDER, "hi");
    int code = -5;
    Bytes out = SaveImage(formats::FT_AU, &code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(ws.Boxes().size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(ws.Boxes()[0].caption, "SAVE .AU");
      EXPECT_EQ(ws.Boxes()[0].text.rfind("The current data format is not ULAW.", 0), 0u);
    }
    EXPECT_EQ(Be32At(out, 0), 0x2E736E64u);
    // The header size is 24 plus the two characters of the comment "hi", with no padding.
    EXPECT_EQ(Be32At(out, 4), 26u);
    // The three values take 6 bytes as 16-bit and 3 bytes otherwise, so the files are 32 and 29
    // bytes long.
    std::uint32_t bytes = c.encoding == 3 ? 2 : 1;
    EXPECT_EQ(Be32At(out, 8), 3 * bytes);
    EXPECT_EQ(Be32At(out, 12), c.encoding);
    EXPECT_EQ(Be32At(out, 16), 22050u);
    EXPECT_EQ(out.size(), 26 + 3 * bytes);
    const auto f = sample::Shared().Current().format;
    EXPECT_EQ(f.style, c.styleAfter);
    EXPECT_EQ(f.size, c.sizeAfter);
    EXPECT_EQ(f.byteOrder, LITTLE_ENDIAN_ORDER);  // only the file was big endian

    // What was written reads back as written.
    ASSERT_EQ(LoadImage(out, 0), 0);
    EXPECT_EQ(CurrentComment(), "hi");
    // The exact values are compared for 16-bit files alone, since the one-byte encodings lose
    // precision.
    if (c.encoding == 3) {
      EXPECT_EQ(CurrentValues(), (std::vector<std::int16_t>{0, 1000, -1000}));
    }
  }
}

}  // namespace
