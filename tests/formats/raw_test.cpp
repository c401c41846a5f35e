/*
 * Checks the headerless sample codecs by loading byte strings, saving samples and comparing both
 * directions with sox. Such a file carries no description of itself, so each load takes its rate,
 * channel count and byte order from a LoadContext built by Given, and the decoded values land in
 * an OwnedStore for inspection. Saves go from a store through SaveBytes to bytes, with the order
 * of 16-bit words taken from the SaveContext or from a scripted answer to a prompt. The comparison
 * with sox is skipped where sox is not installed.
 */
#include <gtest/gtest.h>

#include "common/codec_driver.h"
#include "common/scripted_ws.h"
#include "formats/codec.h"
#include "sample/convert.h"

namespace {

using namespace testing_support;
using formats::MakeRawCodec;

// Order 0 is low byte first and 1 is high byte first: the bytes 12 34 load as 0x3412 or as 0x1234.
formats::LoadContext Given(std::int32_t rate, std::int16_t channels, std::int32_t order = 0) {
  formats::LoadContext c;
  c.rate = rate;
  c.channels = channels;
  c.byteOrder = order;
  return c;
}

// A row holds the input bytes and their order, then the style, size and values expected in the
// store. Values are 16 bits wide whatever the file's width, so a byte lands in the high half:
// unsigned 0xFF becomes (255 - 128) * 256 = 32512.
struct RawCase {
  std::int32_t type;
  Bytes file;
  std::int32_t order;
  std::int32_t style;
  std::int16_t size;
  std::vector<std::int16_t> values;
};

TEST(RawLoad, DecodesEachTypeAndIgnoresATrailingPartialWord) {
  // Unsigned words are offset by 32768, so 0x8000 loads as 0 and 0xFFFF as 32767. The odd last
  // bytes 0x12 and 0x07 must yield no value. In u-law, 0xFF and 0x7F are both zero, while 0x00 and
  // 0x80 are the extremes.
  const std::vector<RawCase> cases = {
      {formats::FT_UB, {0x80, 0x00, 0xFF, 0x7F}, 0, 1, 8, {0, -32768, 32512, -256}},
      {formats::FT_SB, {0x80, 0x00, 0x7F, 0xFF}, 0, 2, 8, {-32768, 0, 32512, -256}},
      {formats::FT_UW, {0x00, 0x80, 0xFF, 0xFF, 0x00, 0x00, 0x12}, 0, 1, 16, {0, 32767, -32768}},
      {formats::FT_UW, {0x80, 0x00, 0x00, 0x01}, 1, 1, 16, {0, -32767}},
      {formats::FT_SW, {0x34, 0x12, 0x00, 0x80, 0x07}, 0, 2, 16, {0x1234, -32768}},
      {formats::FT_SW, {0x12, 0x34, 0xFF, 0xFE}, 1, 2, 16, {0x1234, -2}},
      {formats::FT_UL, {0xFF, 0x00, 0x80, 0x7F}, 0, 3, 8, {0, -32124, 32124, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " order " << c.order);
    auto codec = MakeRawCodec(c.type);
    OwnedStore st;
    const auto o = LoadBytes(*codec, c.file, st, Given(8000, 2, c.order));
    EXPECT_FALSE(o.checked);  // raw types are never detected
    ASSERT_EQ(o.header, 0);
    EXPECT_EQ(o.data, 0);
    EXPECT_EQ(st.Format().style, c.style);
    EXPECT_EQ(st.Format().size, c.size);
    EXPECT_EQ(st.Format().rate, 8000);
    EXPECT_EQ(st.Format().channels, 2);
    EXPECT_EQ(st.Values(), c.values);
  }
}

TEST(RawLoad, RateZeroIsRefusedAndChannelsZeroBecomeOne) {
  const Bytes file = {1, 2, 3, 4};
  OwnedStore st;
  auto codec = MakeRawCodec(formats::FT_SB);
  EXPECT_EQ(LoadBytes(*codec, file, st, Given(0, 1)).header, 1);
  // A new codec for the second load keeps it independent of any state left by the refused one.
  codec = MakeRawCodec(formats::FT_SB);
  const auto o = LoadBytes(*codec, file, st, Given(11025, 0));
  ASSERT_EQ(o.header, 0);
  EXPECT_EQ(st.Format().channels, 1);
  EXPECT_EQ(st.s.current.count, 4);
}

TEST(RawLoad, EmptyFileGivesNoData) {
  OwnedStore st;
  auto codec = MakeRawCodec(formats::FT_SW);
  const auto o = LoadBytes(*codec, {}, st, Given(8000, 1));
  EXPECT_EQ(o.header, 0);
  EXPECT_EQ(o.data, 0);
  // Both codes report success for an empty file, so the lack of data shows only in the store.
  EXPECT_FALSE(st.s.current.HasData());
}

TEST(RawLoad, StopRequestEndsTheReadWithCodeOne) {
  // The 4 MiB give the stop request time to arrive during the read; a tiny file could be finished
  // first.
  const Bytes file(4 << 20, 0x40);
  EXPECT_EQ(LoadDataWhileStopping([] { return MakeRawCodec(formats::FT_UB); }, file,
                                  Given(8000, 1)),
            1);
}

TEST(RawSave, EachTypeRoundTripsWithinItsQuantisation) {
  const auto signal = TestSignal(3001);
  // Walking the codes as a range relies on FT_UB to FT_UL being consecutive, with nothing but raw
  // types between them.
  for (std::int32_t type = formats::FT_UB; type <= formats::FT_UL; ++type) {
    SCOPED_TRACE(type);
    OwnedStore st;
    // The sample says order 0 while the context asks for 1, so a save that left its own order in
    // the store would be noticed below.
    st.Set(signal, 22050, 1, sample::STYLE_SIGNED, 16, 0);
    auto w = MakeRawCodec(type);
    formats::SaveContext ctx;
    ctx.interactive = 0;
    ctx.byteOrder = 1;
    const auto saved = SaveBytes(*w, st, ctx);
    ASSERT_EQ(saved.data, 0);
    // The forced encoding applies only to the file written.
    EXPECT_EQ(st.Format().style, sample::STYLE_SIGNED);
    EXPECT_EQ(st.Format().size, 16);
    EXPECT_EQ(st.Format().byteOrder, 0);
    const bool word = type == formats::FT_UW || type == formats::FT_SW;
    ASSERT_EQ(saved.bytes.size(), signal.size() * (word ? 2 : 1));
    OwnedStore back;
    auto r = MakeRawCodec(type);
    ASSERT_EQ(LoadBytes(*r, saved.bytes, back, Given(22050, 1, 1)).data, 0);
    const auto got = back.Values();
    ASSERT_EQ(got.size(), signal.size());
    for (std::size_t i = 0; i < signal.size(); ++i) {
      std::int16_t want = signal[i];
      if (type == formats::FT_UL) {
        want = sample::UlawExpand(sample::UlawCompress(signal[i]));
      } else if (!word) {
        // The shift rounds downwards, also for negative values: 300 becomes 1 * 256 = 256, and -1
        // becomes -1 * 256 = -256.
        want = static_cast<std::int16_t>((signal[i] >> 8) * 256);
      }
      ASSERT_EQ(got[i], want) << "value " << i;
    }
  }
}

class RawSwapPrompt : public testing::Test {
 protected:
  ScriptedWindowSystem ws;
  OwnedStore st;
  // Each value has two different bytes, so a swap cannot go unnoticed: 0x0102 would read as
  // 0x0201, and -2, which is 0xFFFE, as 0xFEFF.
  void SetUp() override { st.Set({0x0102, -2}, 8000, 1, sample::STYLE_SIGNED, 16, 0); }
};

TEST_F(RawSwapPrompt, BigAnswerWritesHighBytesFirstAndKeepsTheSampleOrder) {
  // The first number accepts the prompt and the second chooses high byte first.
  ws.QueueSwap({1, 1});
  auto codec = MakeRawCodec(formats::FT_UW);
  const auto saved = SaveBytes(*codec, st, {});
  ASSERT_EQ(saved.prepare, 0);
  ASSERT_EQ(saved.data, 0);
  // The unsigned offset 0x8000 turns 0x0102 into 0x8102 and 0xFFFE into 0x7FFE, each then written
  // high byte first.
  EXPECT_EQ(saved.bytes, (Bytes{0x81, 0x02, 0x7F, 0xFE}));
  const auto prompts = ws.SwapPrompts();
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_STREQ(prompts[0].name, ".uw");
  EXPECT_EQ(prompts[0].byteOrder, 0);
  EXPECT_EQ(st.Format().byteOrder, 0);
  EXPECT_EQ(st.Format().style, sample::STYLE_SIGNED);
  EXPECT_EQ(ws.Alarms(), 0);
}

TEST_F(RawSwapPrompt, CancelStopsTheSaveBeforeAnythingIsWritten) {
  // A leading 0 cancels, so the order given beside it must have no effect.
  ws.QueueSwap({0, 1});
  auto codec = MakeRawCodec(formats::FT_SW);
  const auto saved = SaveBytes(*codec, st, {});
  EXPECT_NE(saved.prepare, 0);
  EXPECT_TRUE(saved.bytes.empty());
  EXPECT_EQ(ws.Alarms(), 1);
}

TEST_F(RawSwapPrompt, ScriptSavesUseTheGivenOrderWithoutAsking) {
  auto codec = MakeRawCodec(formats::FT_SW);
  formats::SaveContext ctx;
  // With interactive at 0 the order comes from the context; a default context, as in the two tests
  // above, asks.
  ctx.interactive = 0;
  ctx.byteOrder = 1;
  const auto saved = SaveBytes(*codec, st, ctx);
  EXPECT_EQ(saved.bytes, (Bytes{0x01, 0x02, 0xFF, 0xFE}));
  EXPECT_TRUE(ws.SwapPrompts().empty());
  // Byte types never ask.
  auto bytes = MakeRawCodec(formats::FT_UB);
  // Only the high byte survives, plus 128: 0x0102 gives 1 + 128 = 0x81, and -2 gives -1 + 128 =
  // 0x7F.
  EXPECT_EQ(SaveBytes(*bytes, st, {}).bytes, (Bytes{0x81, 0x7F}));
  EXPECT_TRUE(ws.SwapPrompts().empty());
}

struct SoxRaw {
  std::int32_t type;
  const char* ext;
};

TEST(RawSox, FilesAgreeWithSoxBothWays) {
  if (!HaveSox()) GTEST_SKIP() << "sox not installed";
  const auto signal = TestSignal(4000, 3);
  TempDir dir;
  WriteS16(dir.File("src.raw"), signal);
  const std::vector<SoxRaw> cases = {{formats::FT_UB, "ub"}, {formats::FT_SB, "sb"},
                                     {formats::FT_UW, "uw"}, {formats::FT_SW, "sw"},
                                     {formats::FT_UL, "ul"}};
  const std::string in = "-t raw -r 8000 -c 1 -e signed-integer -b 16 -L ";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ext);
    const std::string soxFile = dir.File(std::string("sox.") + c.ext);
    // Without -D sox may add dither when it reduces 16 bits to 8, and an exact comparison would
    // then fail.
    ASSERT_EQ(RunCommand("sox -V1 -D " + in + "'" + dir.File("src.raw") + "' -L '" + soxFile + "'"), 0);
    const std::string rawType = std::string("-t ") + c.ext + " -r 8000 -c 1 -L";
    const auto soxValues = SoxDecode(soxFile, rawType);
    ASSERT_EQ(soxValues.size(), signal.size());
    OwnedStore st;
    auto r = MakeRawCodec(c.type);
    ASSERT_EQ(LoadFile(*r, soxFile, st, Given(8000, 1, 0)).data, 0);
    EXPECT_EQ(st.Values(), soxValues);

    OwnedStore ours;
    ours.Set(signal, 8000, 1);
    auto w = MakeRawCodec(c.type);
    formats::SaveContext ctx;
    // The byte order stays at its default, which must mean low byte first, because both readers of
    // this file are told so.
    ctx.interactive = 0;
    const auto saved = SaveBytes(*w, ours, ctx);
    const std::string ourFile = dir.File(std::string("ours.") + c.ext);
    WriteFileBytes(ourFile, saved.bytes);
    // sox must read back exactly what we hold after the format's quantisation.
    OwnedStore held;
    auto again = MakeRawCodec(c.type);
    ASSERT_EQ(LoadBytes(*again, saved.bytes, held, Given(8000, 1, 0)).data, 0);
    EXPECT_EQ(SoxDecode(ourFile, rawType), held.Values());
  }
}

}  // namespace
