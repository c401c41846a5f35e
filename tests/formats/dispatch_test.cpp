/*
 * Checks how a file's type is found, loaded and saved: first the lookups by extension and type
 * number, then whole loads and saves through the shared sample. A load tries the announced type,
 * falls back to detection by content, and may ask for rate and channels through the scripted
 * window system, where each test queues answers and then reads what was shown. The later tests
 * feed in damaged or refused files and check that the shared sample, its modified flag and the
 * output stay as they should.
 */
#include <gtest/gtest.h>

#include "common/format_fixture.h"
#include "formats/dispatch.h"
#include "formats/filetypes.h"
#include "formats/loadsave.h"
#include "sample/stream.h"
#include "settings/settings.h"

using namespace testing_support;
using formats::FileTypeInfoOf;

namespace {

// The state is declared first, so it is built before the window system and torn down after it.
// Each test gets a new pair, so queued answers and counted boxes start from nothing.
class Dispatch : public ::testing::Test {
 protected:
  FormatsFixtureState state;
  ScriptedWindowSystem ws;
};

// Builds a 16-bit AIFF file in memory at 8000 Hz. The values are interleaved, so the frame count
// in COMM is the number of values divided by the channels.
Bytes Aiff16(const std::vector<std::int16_t>& v, std::uint16_t channels = 1) {
  ByteWriter w;
  std::uint32_t bytes = std::uint32_t(v.size() * 2);
  // The FORM size counts all that follows it: 4 for the type, 26 for COMM with its head, 16 for
  // the SSND head and its two zero fields, together 46, plus the data. SSND counts those two
  // fields as well, hence bytes + 8.
  w.Id("FORM").Be32(46 + bytes).Id("AIFF").Id("COMM").Be32(18).Be16(channels)
      .Be32(std::uint32_t(v.size() / channels)).Be16(16)
      .Raw({0x40, 0x0C, 0xFA, 0x00, 0, 0, 0, 0, 0, 0})  // 8000
      .Id("SSND").Be32(bytes + 8).Be32(0).Be32(0);
  for (auto x : v) w.Be16(std::uint16_t(x));
  return w.b;
}

// The part after the last dot decides, in either case, and anything unknown gives type 0.
TEST(FileTypes, TableAndExtensions) {
  // Edge cases in the list: a.wav.au goes by its last extension, the dot in /dir.x/file belongs to
  // the directory, a bare dot at the end counts as no extension, and .aiff is taken like .aif
  // while .aiffx is not.
  struct Case { const char* name; std::int32_t type; } cases[] = {
      {"a.aif", 1}, {"A.AU", 2}, {"movie.Avi", 3}, {"x.hcm", 4}, {"x.ub", 5}, {"x.sb", 6},
      {"x.uw", 7}, {"x.sw", 8}, {"x.ul", 9}, {"x.sf", 10}, {"x.voc", 11}, {"x.smp", 12},
      {"song.wav", 13}, {"x.iff", 14}, {"run.CMD", 15}, {"noext", 0}, {"x.aiff", 1}, {"X.AIFF", 1}, {"x.aiffx", 0},
      {"/dir.x/file", 0}, {"a.wav.au", 2}, {"x.", 0}, {"t.flac", 16}, {"t.MP3", 17},
      {"t.ogg", 18}, {"t.oga", 18}, {"t.Opus", 19}, {"t.w64", 20}, {"t.caf", 21},
  };
  for (const auto& c : cases) EXPECT_EQ(formats::TypeFromExtension(c.name), c.type) << c.name;

  EXPECT_STREQ(FileTypeInfoOf(10)->name, "IRACAM (*.SF)");
  EXPECT_STREQ(FileTypeInfoOf(0)->mask, "*.*");
  EXPECT_STREQ(FileTypeInfoOf(16)->name, "FLAC (*.FLAC)");
  // Type 22 is one past the last row and gives null instead of a row.
  EXPECT_EQ(FileTypeInfoOf(22), nullptr);
  // The libsndfile types come after 8SVX, before the scripts.
  const std::int32_t order[] = {0, 3, 1, 2, 11, 13, 4, 5, 6, 7, 8, 9, 10, 12, 14,
                                16, 17, 18, 19, 20, 21, 15};
  ASSERT_EQ(formats::DialogOrder().size(), 22u);
  for (int i = 0; i < 22; ++i) EXPECT_EQ(formats::DialogOrder()[i], order[i]);
  // Covers the types that cannot be saved, together with a number past each end of the table.
  for (std::int32_t t : {0, 3, 15, 20, 21, 22, -1}) EXPECT_FALSE(formats::IsWritableType(t)) << t;
  for (std::int32_t t = 1; t <= 19; ++t) {
    EXPECT_EQ(formats::IsWritableType(t), t != 3 && t != 15) << t;
  }
}

// Choosing a target type rewrites the sample's description to one that type can hold. For example,
// unsigned 8-bit data sent to type 1 becomes signed 8-bit in byte order 1, while u-law has to
// widen to signed 16-bit.
TEST(FileTypes, SetTargetTypeForcing) {
  using namespace sample;
  // The first fields are the type and the description before the call, the want fields the
  // description after it. The row for type 15 expects no change at all, and the row for type 9
  // keeps its byte order.
  struct Case {
    std::int32_t type, style; std::int16_t size; std::int32_t order;
    std::int32_t wantStyle; std::int16_t wantSize; std::int32_t wantOrder;
  } cases[] = {
      {1, STYLE_ULAW, 8, 0, STYLE_SIGNED, 16, 1},
      {1, STYLE_UNSIGNED, 8, 0, STYLE_SIGNED, 8, 1},
      {2, STYLE_UNSIGNED, 8, 0, STYLE_UNSIGNED, 8, 1},
      {13, STYLE_ULAW, 8, 1, STYLE_SIGNED, 16, 0},
      {13, STYLE_SIGNED, 8, 1, STYLE_UNSIGNED, 8, 0},
      {3, STYLE_UNSIGNED, 16, 1, STYLE_SIGNED, 16, 0},
      {4, STYLE_SIGNED, 16, 0, STYLE_UNSIGNED, 8, 1},
      {7, STYLE_SIGNED, 8, 1, STYLE_UNSIGNED, 16, 1},
      {9, STYLE_SIGNED, 16, 0, STYLE_ULAW, 8, 0},
      {11, STYLE_SIGNED, 16, 1, STYLE_UNSIGNED, 8, 0},
      {12, STYLE_UNSIGNED, 8, 1, STYLE_SIGNED, 16, 0},
      {14, STYLE_UNSIGNED, 16, 0, STYLE_SIGNED, 8, 1},
      {15, STYLE_UNSIGNED, 16, 0, STYLE_UNSIGNED, 16, 0},
      // FLAC keeps 8 bits; the lossy types hold 16.
      {16, STYLE_UNSIGNED, 8, 1, STYLE_SIGNED, 8, 0},
      {16, STYLE_ULAW, 8, 1, STYLE_SIGNED, 16, 0},
      {17, STYLE_UNSIGNED, 8, 1, STYLE_SIGNED, 16, 0},
      {18, STYLE_SIGNED, 8, 0, STYLE_SIGNED, 16, 0},
      {19, STYLE_ULAW, 8, 1, STYLE_SIGNED, 16, 0},
  };
  for (const auto& c : cases) {
    SampleStore s;
    s.current.format.style = c.style;
    s.current.format.size = c.size;
    s.current.format.byteOrder = c.order;
    ASSERT_EQ(formats::SetTargetType(s, c.type), 0);
    EXPECT_EQ(s.current.format.style, c.wantStyle) << c.type;
    EXPECT_EQ(s.current.format.size, c.wantSize) << c.type;
    EXPECT_EQ(s.current.format.byteOrder, c.wantOrder) << c.type;
    // The chosen type is stored twice, as the type the sample came from and as the type to save
    // as.
    EXPECT_EQ(s.loadedType, c.type);
    EXPECT_EQ(s.saveTypeOverride, c.type);
  }
  SampleStore s;
  // Type 0 stands for no particular format, so it cannot be a target; the call answers 1, as it
  // does for types that cannot be written.
  EXPECT_EQ(formats::SetTargetType(s, 0), 1);
  // Wave64 and CAF are only read.
  for (std::int32_t t : {20, 21, 22}) EXPECT_EQ(formats::SetTargetType(s, t), 1) << t;
}

// A message is the text for the code, an empty line and the path. Code 99 is unknown and gets the
// general text, while 0, 6 and the cancel code give an empty string.
TEST(FileTypes, ErrorMessagesAppendAtMost200PathCharacters) {
  std::string longPath(300, 'p');
  std::string m = formats::FileErrorMessage(3, longPath);
  EXPECT_EQ(m, "The \"Style\" of the data in the specified file is unsupported.\n\n" +
                   std::string(200, 'p'));
  EXPECT_EQ(formats::FileErrorMessage(99, "/f"),
            "The specified file is not of a recognized format.\n\n/f");
  EXPECT_EQ(formats::FileErrorMessage(0, "/f"), "");
  EXPECT_EQ(formats::FileErrorMessage(6, "/f"), "");
  EXPECT_EQ(formats::FileErrorMessage(formats::FE_CANCELLED, "/f"), "");

  ScriptedWindowSystem ws;
  // Two calls but one box: code 0 has an empty message, so nothing is shown for it.
  formats::ShowFileError(5, "/x.wav", "Open File");
  formats::ShowFileError(0, "/x.wav", "Open File");
  auto boxes = ws.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Open File");
  EXPECT_EQ(boxes[0].style, pm::MB_OK | pm::MB_ERROR | pm::MB_MOVEABLE);
  EXPECT_EQ(boxes[0].text, "Not enough memory to load the specified file.  Try increasing the "
                           "memory limit setting.\n\n/x.wav");
}

TEST_F(Dispatch, WavNamedAiffContentIsDetectedAsAiff) {
  // The announced type fails its check; detection finds AIFF first.
  EXPECT_EQ(LoadImage(Aiff16({1, -2, 3}), formats::FT_WAV), 0);
  // The loaded type is the one found in the content, not the one announced, so a later save can go
  // by the real format.
  EXPECT_EQ(sample::Shared().LoadedType(), formats::FT_AIFF);
  EXPECT_EQ(CurrentValues(), (std::vector<std::int16_t>{1, -2, 3}));
  EXPECT_EQ(sample::Shared().Current().modified, 0);
}

TEST_F(Dispatch, UnknownContentFailsWithStyleCodeAndClearsUndo) {
  settings::Global().SetFlag(settings::SF_UNDO, 1);
  // Gives the failing load something to lose: afterwards neither the current sample nor the undo
  // copy may hold data.
  InstallSample({5, 6}, 8000, 1, sample::STYLE_SIGNED, 16);
  Bytes junk(64, 0x5A);
  EXPECT_EQ(LoadImage(junk, 0), 3);
  EXPECT_FALSE(sample::Shared().Current().HasData());
  EXPECT_FALSE(sample::Shared().Snapshot().undo.HasData());
}

// A .au file without its header is read as raw u-law only when the flag asks for it; the same four
// bytes without the flag fail with 3.
TEST_F(Dispatch, HeaderlessAuFollowsTheSetting) {
  Bytes ulaw = {0x00, 0x80, 0xFF, 0x7F};
  EXPECT_EQ(LoadImage(ulaw, formats::FT_AU, formats::LOAD_HEADERLESS_AU), 0);
  const auto f = sample::Shared().Current().format;
  EXPECT_EQ(f.rate, 8012);
  EXPECT_EQ(f.channels, 1);
  EXPECT_EQ(f.style, sample::STYLE_ULAW);
  EXPECT_EQ(f.size, sample::SIZE_BYTE);  // described as raw u-law, like a .ul file
  EXPECT_EQ(f.byteOrder, sample::BIG_ENDIAN_ORDER);
  EXPECT_EQ(sample::Shared().LoadedType(), formats::FT_UL);
  // 0x00 and 0x80 are the u-law extremes, negative and positive; 0xFF and 0x7F are its two zeros
  // and both decode to 0.
  EXPECT_EQ(CurrentValues(), (std::vector<std::int16_t>{-32124, 32124, 0, 0}));
  // The rate and channel count are already settled for these files, so the user is not asked.
  EXPECT_TRUE(ws.RatePrompts().empty());

  EXPECT_EQ(LoadImage(ulaw, formats::FT_AU, 0), 3);
}

// Raw types have no header, so rate and channels come either from the prompt or from the caller.
// An unanswered prompt counts as cancelled.
TEST_F(Dispatch, RawPromptRunsUnlessRateAndChannelsGiven) {
  Bytes raw = {0x80, 0x81, 0x7F, 0x00};
  // Cancel: the raw type is given up, detection finds nothing.
  EXPECT_EQ(LoadImage(raw, formats::FT_UB), 3);
  ASSERT_EQ(ws.RatePrompts().size(), 1u);
  EXPECT_STREQ(ws.RatePrompts()[0].name, ".ub");
  EXPECT_EQ(ws.RatePrompts()[0].channels, 1);
  EXPECT_EQ(ws.RatePrompts()[0].bits, 8);

  // The answer gives 11025 Hz, two channels and high byte first, so 0x80 0x81 is read as 0x8081,
  // which is -32639.
  ws.QueueRate({1, 11025, 2, 1});
  EXPECT_EQ(LoadImage(raw, formats::FT_SW), 0);
  EXPECT_EQ(ws.RatePrompts().back().bits, 16);
  EXPECT_EQ(sample::Shared().Current().format.rate, 11025);
  EXPECT_EQ(sample::Shared().Current().format.channels, 2);
  EXPECT_EQ(CurrentValues(), (std::vector<std::int16_t>{-32639, 0x7F00}));

  ws.ClearRecords();
  // Rate and channels are passed in, so no prompt appears. Unsigned bytes are centred on 0x80 and
  // scaled by 256: 0x81 gives 256, 0x7F gives -256 and 0x00 gives -32768.
  EXPECT_EQ(LoadImage(raw, formats::FT_UB, 0, 22050, 1), 0);
  EXPECT_TRUE(ws.RatePrompts().empty());
  EXPECT_EQ(CurrentValues(), (std::vector<std::int16_t>{0, 256, -256, -32768}));
}

TEST_F(Dispatch, CommentControlCharactersBecomeBlanks) {
  ByteWriter w;
  // The RIFF length is left at 0 and the file still loads, so the reader does not depend on it.
  // The LIST chunk stands before the format chunk and its text still becomes the comment.
  w.Id("RIFF").Le32(0).Id("WAVE").Id("LIST").Le32(5).Text("a\tb\nc").Id("fmt ").Le32(16)
      .Le16(1).Le16(1).Le32(8000).Le32(8000).Le16(1).Le16(8).Id("data").Le32(1).U8(0x80);
  EXPECT_EQ(LoadImage(w.b, 0), 0);
  EXPECT_EQ(CurrentComment(), "a b c");
}

// Files of each format, written by us, with a channel count or rate patched to one no
// sample can have: every load fails, and no description with a negative field (nor any
// value) reaches the sample; the previous sample is not replaced.
TEST_F(Dispatch, ChannelsAndRatesNoSampleCanHaveAreRefusedByEveryReader) {
  // Writes a sound file of the given type to be patched afterwards. The code starts at -5 so that
  // a save that never sets it fails the check.
  auto saved = [](std::int32_t type) {
    InstallSample({1, 2, 3, 4}, 8000, 1, sample::STYLE_SIGNED, 16);
    int code = -5;
    Bytes b = SaveImage(type, &code);
    EXPECT_EQ(code, 0) << type;
    return b;
  };
  // The patch helpers take the bytes by value, so one saved file can serve several cases without
  // one patch leaking into the next.
  auto le16 = [](Bytes b, std::size_t at, std::uint16_t v) { b[at] = v & 255; b[at + 1] = v >> 8; return b; };
  auto le32 = [](Bytes b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 255;
    return b;
  };
  auto be32 = [](Bytes b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (v >> (24 - 8 * i)) & 255;
    return b;
  };
  const Bytes wav = saved(formats::FT_WAV), au = saved(formats::FT_AU), aiff = saved(formats::FT_AIFF),
              sf = saved(formats::FT_SF), smp = saved(formats::FT_SMP);
  // The offsets point at the channel or rate field of each saved file; the SMP rate is counted
  // from the end because it follows the sound data. 0xFFFF and 0xFFFFFFFF turn into -1 when stored
  // in signed fields, which is how a negative count or rate could get in.
  struct Case { const char* what; Bytes file; std::int32_t type; int code; } cases[] = {
      {"WAV 65535 channels at 0xFFFFFFFF Hz", le32(le16(wav, 22, 0xFFFF), 24, 0xFFFFFFFFu), 13, 1},
      {"AU 0 channels", be32(au, 20, 0), 2, 1},
      {"AU rate 0x80000000", be32(au, 16, 0x80000000u), 2, 1},
      {"AIFF 5 channels", [&] { Bytes b = aiff; b[20] = 0; b[21] = 5; return b; }(), 1, 3},
      {"IRCAM 5 channels", le32(sf, 8, 5), 10, 3},
      {"SMP rate 0xFFFFFFFF", le32(smp, smp.size() - 12, 0xFFFFFFFFu), 12, 1},
      {"SMP rate 0", le32(smp, smp.size() - 12, 0), 12, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each file is loaded once under its own type and once with 0 for detection, and both ways
    // must give the same code.
    for (std::int32_t type : {c.type, 0}) {
      // The sample to be kept has a rate and values that none of the patched files contain, so any
      // leak from a failed load would show.
      sample::Clear(sample::Shared());
      InstallSample({9, 9}, 11025, 1, sample::STYLE_SIGNED, 16);
      formats::FileRequest req;
      const std::string path = testing::TempDir() + "impossible.bin";
      WriteFileBytes(path, c.file);
      // Started only says that the request was taken up; how the load went is read from
      // req.result.
      EXPECT_EQ(formats::StartLoad({.dir = "", .name = path, .type = type, .origin = formats::ORIGIN_REXX}, req),
                formats::StartResult::Started);
      EXPECT_EQ(req.result, c.code);
      const sample::SampleBuffer now = sample::Shared().Current();
      EXPECT_EQ(now.format.rate, 11025);  // the previous sample stays
      EXPECT_EQ(CurrentValues(), (std::vector<std::int16_t>{9, 9}));
    }
    // The dispatch itself leaves nothing with a negative field.
    sample::SampleStore s;
    // A separate store shows what the dispatch itself leaves behind, which the shared sample
    // cannot, since it keeps its old contents.
    sample::Stream in;
    in.OpenMemory(c.file.data(), c.file.size());
    EXPECT_NE(formats::LoadDispatch(s, in, c.type, "x", 0, 0, 0, 0), 0);
    EXPECT_FALSE(s.current.HasData());
    EXPECT_GE(s.current.format.channels, 0);
    EXPECT_GE(s.current.format.rate, 0);
    sample::Clear(s);
  }
  // Raw files: the rate and channels a script gives must fit the sample too.
  for (auto rc : {std::pair<std::int32_t, std::int16_t>{-8000, 1}, {8000, 5}, {8000, -2}}) {
    SCOPED_TRACE(rc.first);
    sample::SampleStore s;
    sample::Stream in;
    const Bytes raw(16, 1);
    in.OpenMemory(raw.data(), raw.size());
    const int code = formats::LoadDispatch(s, in, formats::FT_SW, "x", 0, rc.first, rc.second, 0);
    // Refusing and loading are both accepted here. What matters is that a successful load ends up
    // with one channel and a refused one holds no data.
    if (code == 0) {
      EXPECT_EQ(s.current.format.channels, 1);  // a count below 1 is taken as mono
    } else {
      EXPECT_FALSE(s.current.HasData());
    }
    EXPECT_GE(s.current.format.channels, 0);
    EXPECT_GE(s.current.format.rate, 0);
    sample::Clear(s);
  }
}

TEST_F(Dispatch, UnknownChunkWarningOncePerLoadAndYesSilencesIt) {
  // Standard chunks without sound (fact, JUNK) are read past without a word.
  Bytes wav = MonoWave16Of({1, 2}, {"fact", "quux", "JUNK", "zork"});
  // No skips the chunk but leaves the warning on for later loads. The box names quux, and zork in
  // the same file brings no second one.
  ws.QueueAnswer(pm::MBID_NO);
  EXPECT_EQ(LoadImage(wav, 0), 0);
  auto boxes = ws.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Read .WAV file");
  EXPECT_EQ(boxes[0].text, "Unknown keyword quux in WAV header.  This chunk will be skipped.\n\n"
                           "Press YES to disable this warning.");
  EXPECT_EQ(boxes[0].style & pm::MB_BUTTONMASK, pm::MB_YESNO);

  // The second box proves that the earlier No did not silence anything. The third load then adds
  // none, so Yes outlasts the load it was given in.
  ws.QueueAnswer(pm::MBID_YES);
  EXPECT_EQ(LoadImage(wav, formats::FT_WAV), 0);
  EXPECT_EQ(ws.Boxes().size(), 2u);
  EXPECT_EQ(LoadImage(wav, formats::FT_WAV), 0);
  EXPECT_EQ(ws.Boxes().size(), 2u);  // Yes turned the warning off

  // The warning is switched on again first; otherwise the last load would be silent because of the
  // earlier Yes and would prove nothing about the setting.
  formats::SetUnknownChunkWarnings(true);
  settings::Global().SetFlag(settings::SF_IGNORE_UNKNOWN_BLOCKS, 1);
  formats::ApplyUnknownChunkSetting();
  EXPECT_EQ(LoadImage(wav, formats::FT_WAV), 0);
  EXPECT_EQ(ws.Boxes().size(), 2u);
}

TEST_F(Dispatch, SaveOfUnwritableTypesWritesNothing) {
  // The final 1 marks the sample as modified. A refused save must leave that mark, since nothing
  // has been stored, and only the WAV save at the end clears it.
  InstallSample({1, 2}, 8000, 1, sample::STYLE_SIGNED, 16, 0, "", 1);
  for (std::int32_t t : {0, 3, 15, 20, 21, 22}) {
    int code = -5;
    Bytes out = SaveImage(t, &code);
    EXPECT_EQ(code, 6) << t;
    EXPECT_TRUE(out.empty()) << t;
    EXPECT_EQ(sample::Shared().Current().modified, 1);
  }
  int code = -5;
  EXPECT_FALSE(SaveImage(formats::FT_WAV, &code).empty());
  EXPECT_EQ(code, 0);
  EXPECT_EQ(sample::Shared().Current().modified, 0);
}

// Raw words carry no note of their byte order, so the writer asks for it. With no answer queued
// the question counts as cancelled, and the save ends before the first byte with the sample still
// marked as modified.
TEST_F(Dispatch, RawWordByteOrderCancelBeforeAnythingIsWritten) {
  InstallSample({0x0102}, 8000, 1, sample::STYLE_SIGNED, 16, 0, "", 1);
  int code = -5;
  Bytes out = SaveImage(formats::FT_SW, &code, 1);
  EXPECT_EQ(code, formats::FE_CANCELLED);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(sample::Shared().Current().modified, 1);
  EXPECT_EQ(ws.Alarms(), 1);

  // The answer asks for the high byte first, so 0x0102 is written as 01 02. The choice applies to
  // the file alone: the sample's own byte order stays 0.
  ws.QueueSwap({1, 1});
  out = SaveImage(formats::FT_SW, &code, 1);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out, (Bytes{0x01, 0x02}));
  EXPECT_EQ(sample::Shared().Current().format.byteOrder, 0);
}

}  // namespace
