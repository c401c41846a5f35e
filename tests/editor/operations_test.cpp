// The edit operations against the real sample store, tracker and clipboard images, with the
// scripted window system as the clipboard and the user.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/scripted_ws.h"
#include "common/values.h"
#include "editor/clipboard.h"
#include "editor/operations.h"
#include "formats/codec.h"
#include "formats/wav.h"
#include "ids.h"
#include "process/process.h"
#include "settings/settings.h"

namespace editor {
namespace {

using V = std::vector<std::int16_t>;
// Three distinct handles let a test tell who was addressed: progress is counted only when it goes
// to kClient, and message boxes must name kEditor, the default owner of a request, as theirs.
constexpr pm::HWND kFrame = 11, kClient = 12, kEditor = 90;

// avgBytesPerSec is 4321 on purpose out of step with the other fields (mono 16-bit at 22050 would
// be 44100), so a result still showing 4321 was carried over from the sample, not computed anew.
sample::SampleFormat Format(int channels, int rate = 22050, int size = 16) {
  sample::SampleFormat f;
  f.byteOrder = 1;
  f.originType = 2;
  f.style = sample::STYLE_SIGNED;
  f.channels = static_cast<std::int16_t>(channels);
  f.rate = rate;
  f.avgBytesPerSec = 4321;
  f.size = static_cast<std::int16_t>(size);
  return f;
}

// Frame f, channel k of the test samples: R's values are (k + 1) × 10 + f, the clipboard's
// (k + 1) × 100 + f, so every value says where it came from.
V Made(int channels, int frames, int scale) {
  // Frames are interleaved: Made(2, 2, 10) gives {10, 20, 11, 21}. With scale 10 the channels'
  // values start to overlap after ten frames, so longer samples are told apart by position as
  // well.
  V v;
  for (int f = 0; f < frames; ++f)
    for (int k = 0; k < channels; ++k) v.push_back(static_cast<std::int16_t>((k + 1) * scale + f));
  return v;
}

// The operations take no store argument; they work on the process-wide sample and settings, so
// this fixture resets both around each test and checks that the memory counters return to where
// they began.
class Operations : public ::testing::Test {
 protected:
  testing_support::ScriptedWindowSystem ws;
  sample::SharedSample& store = sample::Shared();
  std::int64_t baseBytes = 0, baseCalls = 0;

  void SetUp() override {
    settings::Global().Reset();
    settings::Global().SetFlag(settings::SF_UNDO, 1);
    pm::SetMainWindows(kFrame, kClient);
    // The sample has to be emptied before the two baselines are read. A block left by an earlier
    // test would otherwise be counted in them, and its later release would hide or fake a
    // difference in TearDown.
    sample::Clear(store);
    baseBytes = process::Memory().OutstandingBytes();
    baseCalls = process::Memory().OutstandingCalls();
  }
  void TearDown() override {
    // Clearing first gives back the current block and the undo copy, so whatever still differs
    // from the baseline was kept by an operation. The buffers local to the test body are already
    // destroyed at this point.
    sample::Clear(store);
    settings::Global().Reset();
    EXPECT_EQ(process::Memory().OutstandingBytes(), baseBytes);
    EXPECT_EQ(process::Memory().OutstandingCalls(), baseCalls);
  }

  // Installs a sample as a load would: no undo copy, not modified.
  void Load(const V& v, int channels, int rate = 22050, int size = 16, const char* comment = "kept") {
    // The count handed to Replace is in values, not frames: three stereo frames make a count of 6.
    sample::Clear(store);
    store.Replace(Format(channels, rate, size), static_cast<std::int32_t>(v.size()),
                  sample::Comment::Copy(comment, static_cast<std::int32_t>(std::strlen(comment))),
                  testing_support::MakeValues(v));
    // Any undo copy is dropped and the modified mark cleared, so a later UndoValues() or modified
    // == 1 can only come from the operation under test.
    store.Update([](sample::SampleStore& s) {
      sample::ReleaseBuffer(s.undo);
      s.current.modified = 0;
    });
  }
  // Puts a sound on the clipboard as another program would.
  void Clip(const V& v, int channels, int rate = 22050, int size = 16, const char* comment = nullptr) {
    // The sound goes out as a complete WAV image, so the operations have to parse it as they would
    // a foreign one. With size 8 the low byte of each value is lost on the way: 201 comes back as
    // 0.
    sample::SampleBuffer b;
    b.format = Format(channels, rate, size);
    b.count = static_cast<std::int32_t>(v.size());
    b.data = testing_support::MakeValues(v);
    if (comment) b.comment = sample::Comment::Copy(comment, static_cast<std::int32_t>(std::strlen(comment)));
    ws.SetClipboardImage(formats::WriteWavImage(b));
  }
  V Current() const {
    // The local buffer holds on to the block while the range is copied. A sample without data has
    // a count of 0 and yields an empty vector, which the tests rely on for the undo copy too.
    const sample::SampleBuffer b = store.Current();
    return V(b.data.get(), b.data.get() + b.count);
  }
  V UndoValues() const {
    const sample::SampleStore s = store.Snapshot();
    return V(s.undo.data.get(), s.undo.data.get() + s.undo.count);
  }
  int Channels() const { return store.Current().format.channels; }
  // Frames count from 0 and the end is exclusive: 1, 3 covers frames 1 and 2. Channels count from
  // 1, and 0 stands for all of them. An owner of 0 means there is no window to ask or tell.
  EditRequest Req(std::int32_t start, std::int32_t end, std::int32_t channel, pm::HWND owner = kEditor) {
    return {owner, {start, end, channel}};
  }
  // The clipboard's sound as this program reads it.
  sample::SampleBuffer ClipboardSound() {
    // A missing image fails the test but still returns an empty buffer, so the caller's comparison
    // fails in the ordinary way instead of reading through an empty optional.
    sample::SampleBuffer b;
    auto image = ws.ClipboardImage();
    EXPECT_TRUE(image.has_value());
    if (image) {
      EXPECT_EQ(ReadClipboardImage(image->data(), image->size(), b), CLIP_SOUND);
    }
    return b;
  }
  // Gathers the percentages in the order they were sent. They must be sent, not posted. Records
  // add up over several operations, so two in a row give two runs in one list.
  std::vector<pm::MPARAM> Progress() {
    std::vector<pm::MPARAM> p;
    for (const auto& m : ws.Messages())
      if (m.hwnd == kClient && m.msg == pm::WM_COMMAND && m.mp1 == ids::CMD_PROGRESS) {
        EXPECT_FALSE(m.posted);
        p.push_back(m.mp2);
      }
    return p;
  }
};

// ---- Paste and Merge over the channel cases --------------------------------------------

struct ChannelCase {
  // rc is the channel count of the loaded sample, pc that of the clipboard, and channel the
  // selected one, with 0 for all. outChannels exceeds rc only in the rows that widen the sample.
  const char* name;
  int rc, pc, channel;
  V expected;
  int outChannels;
};

// R has 2 frames, the clipboard 2, inserted at frame 1.
const ChannelCase kPasteCases[] = {
    {"same channels, all", 2, 2, 0, {10, 20, 100, 200, 101, 201, 11, 21}, 2},
    {"same channels, channel 2 takes the clipboard's channel 2", 2, 2, 2, {10, 20, 0, 200, 0, 201, 11, 21}, 2},
    {"mono clip, all", 2, 1, 0, {10, 20, 100, 100, 101, 101, 11, 21}, 2},
    {"mono clip, channel 1", 2, 1, 1, {10, 20, 100, 0, 101, 0, 11, 21}, 2},
    {"fewer channels, all", 3, 2, 0, {10, 20, 30, 100, 200, 0, 101, 201, 0, 11, 21, 31}, 3},
    {"fewer channels, channel 3 takes the first", 3, 2, 3, {10, 20, 30, 0, 0, 100, 0, 0, 101, 11, 21, 31}, 3},
    {"more channels, channel 1 takes the first", 1, 2, 1, {10, 100, 101, 11}, 1},
    {"more channels, all widens", 1, 2, 0, {10, 0, 100, 200, 101, 201, 11, 0}, 2},
    {"stereo widened to four", 2, 4, 0,
     {10, 20, 0, 0, 100, 200, 300, 400, 101, 201, 301, 401, 11, 21, 0, 0}, 4},
    {"more channels, channel 2 of stereo takes the first", 2, 4, 2, {10, 20, 0, 100, 0, 101, 11, 21}, 2},
};

// R has 2 frames, the clipboard 2, merged from frame 1: frame 1 mixes, frame 2 is the clip.
const ChannelCase kMergeCases[] = {
    {"same channels, all", 2, 2, 0, {10, 20, 55, 110, 101, 201}, 2},
    {"same channels, channel 2", 2, 2, 2, {10, 20, 11, 110, 0, 201}, 2},
    {"mono clip, all", 2, 1, 0, {10, 20, 55, 60, 101, 101}, 2},
    {"mono clip, channel 1", 2, 1, 1, {10, 20, 55, 21, 101, 0}, 2},
    {"fewer channels, all", 3, 2, 0, {10, 20, 30, 55, 110, 31, 101, 201, 0}, 3},
    {"fewer channels, channel 3 takes the first", 3, 2, 3, {10, 20, 30, 11, 21, 65, 0, 0, 101}, 3},
    {"more channels, channel 1 takes the first", 1, 2, 1, {10, 55, 101}, 1},
    {"more channels, all widens: new channels unmixed", 1, 2, 0, {10, 0, 55, 200, 101, 201}, 2},
    {"more channels, channel 2 of stereo takes the first", 2, 4, 2, {10, 20, 11, 60, 0, 101}, 2},
};

// Inserted frames need a value in every channel of the result, and those the clip does not supply
// are silent. With three channels, a stereo clip and channel 3 selected, clip frame {100, 200}
// becomes {0, 0, 100}: its first channel goes to the chosen place and its second is dropped.
TEST_F(Operations, PasteFollowsEveryRowOfTheChannelTable) {
  for (const auto& c : kPasteCases) {
    SCOPED_TRACE(c.name);
    Load(Made(c.rc, 2, 10), c.rc);
    Clip(Made(c.pc, 2, 100), c.pc);
    // Equal start and end mark a bare insertion point. The returned code is the number of clip
    // frames, 2 in each row, whatever the channel counts.
    EditResult r = Paste(Req(1, 1, c.channel));
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.used.start, 1);
    EXPECT_EQ(Current(), c.expected);
    EXPECT_EQ(Channels(), c.outChannels);
    // The undo copy keeps the old channel count even where the result was widened; undoing has to
    // bring back the narrower layout as well as the values.
    EXPECT_EQ(UndoValues(), Made(c.rc, 2, 10));
  }
}

// Where both sides have a value the result is their average: 11 and 100 give 55, 21 and 200 give
// 110. Frame 2 lies past the sample, so the clip stands there at full level. A channel that
// widening adds has no partner either, which is why 200 stays 200 and is not halved.
TEST_F(Operations, MergeFollowsEveryRowOfTheChannelTable) {
  for (const auto& c : kMergeCases) {
    SCOPED_TRACE(c.name);
    Load(Made(c.rc, 2, 10), c.rc);
    Clip(Made(c.pc, 2, 100), c.pc);
    EditResult r = Merge(Req(1, 2, c.channel));
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(Current(), c.expected);
    EXPECT_EQ(Channels(), c.outChannels);
    EXPECT_EQ(UndoValues(), Made(c.rc, 2, 10));
  }
}

// Halving must round toward zero, not down: -3 with 0 gives -1, where a right shift would give -2,
// and 7 with 0 gives 3. The selection is empty, yet both clip frames are mixed in, and the three
// values after them stay as they were.
TEST_F(Operations, MergeAveragesTowardZeroAndKeepsTheSampleBeyondAShortClip) {
  Load({-3, 7, 5, 5, 9}, 1);
  Clip({0, 0}, 1);
  EXPECT_EQ(Merge(Req(0, 0, 0)).code, 2);
  EXPECT_EQ(Current(), (V{-1, 3, 5, 5, 9}));
}

TEST_F(Operations, MergeNearTheEndGrowsTheSample) {
  // A 100-frame clip at frame 950 of 1000: averages to 999, the clip alone after.
  Load(V(1000, 40), 1);
  Clip(V(100, 20), 1);
  // Only the start of the selection counts: it spans 10 frames, but all 100 clip frames are
  // merged. The end falls at 950 + 100 = 1050, and the 50 overlapping frames average 40 and 20 to
  // 30.
  EXPECT_EQ(Merge(Req(950, 960, 0)).code, 100);
  V now = Current();
  ASSERT_EQ(now.size(), 1050u);
  EXPECT_EQ(now[949], 40);
  EXPECT_EQ(now[950], 30);
  EXPECT_EQ(now[999], 30);
  EXPECT_EQ(now[1000], 20);
  EXPECT_EQ(now[1049], 20);
}

// Channel 2 gets 50 frames of silence beside the clip, so both channels grow by the same length
// and stay in step: 150 frames, 300 values. Index 120 is frame 60 of channel 1, the first after
// the insertion.
TEST_F(Operations, PasteOfAMonoClipIntoOneChannelOfStereo) {
  Load(Made(2, 100, 10), 2);
  Clip(V(50, 7), 1);
  EXPECT_EQ(Paste(Req(10, 20, 1)).code, 50);
  V now = Current();
  ASSERT_EQ(now.size(), 300u);
  for (int f = 10; f < 60; ++f) {
    EXPECT_EQ(now[std::size_t(f) * 2], 7);
    EXPECT_EQ(now[std::size_t(f) * 2 + 1], 0);
  }
  EXPECT_EQ(now[120], 10 + 10);  // R's frame 10 follows the clip
}

TEST_F(Operations, PasteKeepsTheDescriptionTakesTheSmallerSizeAndBuildsOneBlock) {
  Load(Made(2, 3, 10), 2, 22050, 16, "the comment");
  Clip(Made(2, 2, 100), 2, 22050, 8);
  // The counters are read after Load and Clip, so the differences below belong to the paste alone.
  const std::int64_t calls = process::Memory().OutstandingCalls();
  const std::int64_t bytes = process::Memory().OutstandingBytes();
  // The clip is 8-bit and the sample 16-bit, which would raise a question; an owner of 0 lets the
  // paste go ahead without one.
  ASSERT_EQ(Paste(Req(0, 0, 0, 0)).code, 2);
  // One new block of the final size; the old one is the undo copy, the clip's is gone.
  EXPECT_EQ(process::Memory().OutstandingCalls(), calls + 1);
  // Five frames of two channels at two bytes each, 20 bytes. Values take two bytes in memory even
  // though format.size is now 8.
  EXPECT_EQ(process::Memory().OutstandingBytes(), bytes + 5 * 2 * 2);
  const sample::SampleBuffer b = store.Current();
  EXPECT_EQ(b.format.size, 8);
  EXPECT_EQ(b.format.rate, 22050);
  EXPECT_EQ(b.format.byteOrder, 1);
  EXPECT_EQ(b.format.originType, 2);
  EXPECT_EQ(b.format.style, sample::STYLE_SIGNED);
  EXPECT_EQ(b.format.avgBytesPerSec, 4321);
  EXPECT_EQ(std::string(b.comment), "the comment");
  EXPECT_EQ(b.modified, 1);
  // 8-bit clipboard values keep their high byte only.
  EXPECT_EQ(Current(), (V{0, 0, 0, 0, 10, 20, 11, 21, 12, 22}));
  EXPECT_EQ(Progress().back(), 100);
  // Undo and its undo.
  EXPECT_EQ(Undo(), 0);
  // Undo exchanges the sample with its undo copy instead of discarding one, so a second call
  // brings back the pasted state: 5 frames of 2 channels, 10 values.
  EXPECT_EQ(Current(), Made(2, 3, 10));
  EXPECT_EQ(Undo(), 0);
  EXPECT_EQ(Current().size(), 10u);
}

// The sample is 16-bit at 22050, and a clip that differs is asked about first for size, then for
// rate. A Cancel ends the operation at once: after one on the size, the rate question must not
// appear, and the code is 0 with nothing changed.
TEST_F(Operations, QuestionsOnSizeAndRateAndTheirCancel) {
  struct Case {
    const char* name;
    int size, rate;
    std::vector<pm::ULONG> answers;
    std::vector<std::string> asked;
    int code;
  };
  const std::string bits = kTextBits, rate = kTextRate;
  const Case cases[] = {
      {"both differ, both OK", 8, 11025, {pm::MBID_OK, pm::MBID_OK}, {bits, rate}, 3},
      {"Cancel on the size", 8, 11025, {pm::MBID_CANCEL}, {bits}, 0},
      {"Cancel on the rate", 16, 11025, {pm::MBID_CANCEL}, {rate}, 0},
      {"only the size differs", 8, 22050, {pm::MBID_OK}, {bits}, 3},
      {"nothing differs", 16, 22050, {}, {}, 3},
  };
  for (bool merge : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (merge ? " (merge)" : " (paste)"));
      Load(Made(1, 4, 10), 1);
      Clip(Made(1, 3, 100), 1, c.rate, c.size);
      // Records are cleared after the setup and before the answers are queued, so the boxes
      // examined below belong to this one operation.
      ws.ClearRecords();
      for (auto a : c.answers) ws.QueueAnswer(a);
      EditResult r = merge ? Merge(Req(1, 2, 0)) : Paste(Req(1, 2, 0));
      EXPECT_EQ(r.code, c.code);
      std::vector<std::string> asked;
      for (const auto& b : ws.Boxes()) {
        asked.push_back(b.text);
        EXPECT_EQ(b.caption, merge ? "Edit - Merge" : "Edit - Paste");
        EXPECT_EQ(b.owner, kEditor);
        EXPECT_EQ(b.style, pm::MB_OKCANCEL | pm::MB_WARNING | pm::MB_MOVEABLE);
      }
      EXPECT_EQ(asked, c.asked);
      if (c.code == 0) {
        EXPECT_EQ(Current(), Made(1, 4, 10));
        // An empty undo copy shows that the sample was never replaced, which equal values alone
        // would not prove.
        EXPECT_TRUE(UndoValues().empty());
      } else {
        // The sample's rate wins and the clip is not resampled: its 3 frames go in as 3 frames, as
        // the code says.
        EXPECT_EQ(store.Current().format.rate, 22050);
      }
    }
  }
}

// The clip differs in both size and rate, so an owner would be asked twice. Without one the paste
// carries on as if both were answered OK, and an empty clipboard is refused by the code 0 alone.
TEST_F(Operations, WithoutAnOwnerNothingIsAskedOrShown) {
  Load(Made(1, 4, 10), 1);
  Clip(Made(1, 3, 100), 1, 8000, 8);
  EXPECT_EQ(Paste(Req(0, 0, 0, 0)).code, 3);
  ws.SetClipboardImage(std::nullopt);
  EXPECT_EQ(Paste(Req(0, 0, 0, 0)).code, 0);
  EXPECT_TRUE(ws.Boxes().empty());
}

TEST_F(Operations, ClipboardWithoutASoundIsRefusedWithItsMessage) {
  Load(Made(1, 4, 10), 1);
  std::vector<std::uint8_t> strange(formats::WriteWavImage(store.Current()));
  std::memcpy(strange.data() + 12, "junk", 4);  // an unknown chunk where "fmt " was
  // An absent image and a RIFF image whose first chunk is unknown take the same way out: one error
  // box with the same text, code 0, and the sample left alone.
  for (auto image : {std::optional<std::vector<std::uint8_t>>(), std::optional(strange)}) {
    for (bool merge : {false, true}) {
      ws.SetClipboardImage(image);
      ws.ClearRecords();
      EXPECT_EQ((merge ? Merge(Req(0, 0, 0)) : Paste(Req(0, 0, 0))).code, 0);
      ASSERT_EQ(ws.Boxes().size(), 1u);
      EXPECT_EQ(ws.Boxes()[0].text, kTextNotRiff);
      EXPECT_EQ(ws.Boxes()[0].caption, merge ? "Edit - Merge" : "Edit - Paste");
      EXPECT_EQ(ws.Boxes()[0].style, pm::MB_OK | pm::MB_ERROR | pm::MB_MOVEABLE);
      EXPECT_EQ(Current(), Made(1, 4, 10));
    }
  }
}

TEST_F(Operations, PasteIntoAnEmptySampleMakesTheClipTheSample) {
  for (bool merge : {false, true}) {
    SCOPED_TRACE(merge ? "merge" : "paste");
    // Emptied again in each round, because the first round leaves a sample behind and the second
    // would then mix into it.
    sample::Clear(store);
    Clip(Made(2, 5, 100), 2, 11025, 16, "line\none\t");
    // The selection 3 to 9 on channel 1 has no meaning without a sample. It is ignored, and the
    // whole stereo clip comes in with its own rate and channel count.
    EditResult r = merge ? Merge(Req(3, 9, 1)) : Paste(Req(3, 9, 1));
    EXPECT_EQ(r.code, 5);
    const sample::SampleStore s = store.Snapshot();
    EXPECT_EQ(V(s.current.data.get(), s.current.data.get() + s.current.count), Made(2, 5, 100));
    EXPECT_EQ(s.current.format.rate, 11025);
    EXPECT_EQ(s.current.format.channels, 2);
    EXPECT_EQ(s.current.format.originType, formats::FT_WAV);
    EXPECT_EQ(s.loadedType, formats::FT_WAV);
    EXPECT_EQ(s.saveTypeOverride, formats::FT_WAV);
    // The line feed and the tab each turn into one space, so the comment keeps its length.
    EXPECT_EQ(std::string(s.current.comment), "line one ");
    EXPECT_FALSE(s.undo.HasData());  // nothing went to the undo copy
    EXPECT_TRUE(ws.Boxes().empty());
  }
}

// ---- Copy, Cut, Zero, Remove ----------------------------------------------------------

TEST_F(Operations, CopyOfAllChannelsAndOfOneChannel) {
  Load(Made(2, 1000, 10), 2, 22050, 16, "");
  // 1000 frames of 2 channels at 2 bytes are 4000 bytes, plus 44 of headers. The empty comment
  // adds no LIST chunk. The RIFF size leaves out its own 8-byte header: 4044 - 8 = 4036.
  ASSERT_EQ(Copy(Req(0, 1000, 0)).code, 1);
  auto image = ws.ClipboardImage();
  ASSERT_TRUE(image);
  ASSERT_EQ(image->size(), 4044u);
  std::uint32_t riff;
  std::memcpy(&riff, image->data() + 4, 4);
  EXPECT_EQ(riff, 4036u);
  EXPECT_EQ(Current(), Made(2, 1000, 10));  // copy changes nothing

  Load(Made(3, 6, 10), 3, 8000, 16, "note");
  ASSERT_EQ(Copy(Req(4, 1, 2)).code, 1);  // reversed: frames 1 to 3 of channel 2
  // One channel of three is copied out as a mono sound. Channel 2 holds 20 + f, so frames 1 to 3
  // give 21, 22, 23.
  sample::SampleBuffer b = ClipboardSound();
  EXPECT_EQ(b.format.channels, 1);
  EXPECT_EQ(b.format.rate, 8000);
  EXPECT_EQ(V(b.data.get(), b.data.get() + b.count), (V{21, 22, 23}));
  EXPECT_EQ(std::string(b.comment), "note");
  EXPECT_EQ(Progress().back(), 100);
}

TEST_F(Operations, CopyOfAnEightBitSampleStoresTheHighByte) {
  Load({-32768, 0, 32767, -1}, 1, 8000, 8);
  ASSERT_EQ(Copy(Req(0, 4, 0)).code, 1);
  auto image = ws.ClipboardImage();
  ASSERT_TRUE(image);
  // With the comment "kept" as LIST INFO ICMT: "INFO", item header, "kept", NUL, pad.
  ASSERT_EQ(image->size(), 44u + 8 + 4 + 8 + 6 + 4);
  // The samples are the last chunk, so the final four bytes are the values. 8-bit WAV is unsigned
  // with silence at 0x80: the high byte is taken and 128 added, so -1 has high byte 0xFF and is
  // stored as 0x7F.
  EXPECT_EQ(std::vector<std::uint8_t>(image->end() - 4, image->end()),
            (std::vector<std::uint8_t>{0x00, 0x80, 0xFF, 0x7F}));
}

TEST_F(Operations, CutIsCopyThenRemoveAndNothingWhenTheClipboardRefuses) {
  Load(Made(1, 6, 10), 1);
  ws.RefuseClipboard(true);
  // Code 1 reports the refused copy. The removal must wait for a successful copy, or the selected
  // frames would be lost from both the sample and the clipboard.
  EXPECT_EQ(Cut(Req(1, 3, 0)).code, 1);
  EXPECT_EQ(Current(), Made(1, 6, 10));
  EXPECT_TRUE(UndoValues().empty());
  ws.RefuseClipboard(false);
  EXPECT_EQ(Cut(Req(1, 3, 0)).code, 0);
  EXPECT_EQ(Current(), (V{10, 13, 14, 15}));
  sample::SampleBuffer b = ClipboardSound();
  EXPECT_EQ(V(b.data.get(), b.data.get() + b.count), (V{11, 12}));
}

TEST_F(Operations, ZeroOnAllChannelsAndOnOne) {
  Load(Made(2, 4, 10), 2);
  EXPECT_EQ(Zero(Req(1, 3, 0)).code, 0);
  EXPECT_EQ(Current(), (V{10, 20, 0, 0, 0, 0, 13, 23}));
  // Frames 0 to 2 of channel 2 are cleared. Only the 20 in frame 0 still had a value to lose, so
  // the undo copy differs from the result there and holds the state after the first Zero, not the
  // loaded sample: undo goes back one step.
  EXPECT_EQ(Zero(Req(3, 0, 2)).code, 0);  // reversed
  EXPECT_EQ(Current(), (V{10, 0, 0, 0, 0, 0, 13, 23}));
  EXPECT_EQ(UndoValues(), (V{10, 20, 0, 0, 0, 0, 13, 23}));
}

// Removing from one channel cannot shorten the sample, as the other channel still needs its 100
// frames. Channel 2 closes the gap instead: frame 10 takes frame 20's value 40, frame 89 takes the
// last one, 119, and frames 90 to 99 become silent.
TEST_F(Operations, RemoveOfOneChannelMovesItUpAndSilencesItsEnd) {
  Load(Made(2, 100, 10), 2);
  EXPECT_EQ(Remove(Req(10, 20, 2)).code, 0);
  V now = Current();
  ASSERT_EQ(now.size(), 200u);
  for (int f = 0; f < 100; ++f) {
    SCOPED_TRACE(f);
    EXPECT_EQ(now[std::size_t(f) * 2], 10 + f);
    EXPECT_EQ(now[std::size_t(f) * 2 + 1], f < 10 ? 20 + f : f < 90 ? 20 + f + 10 : 0);
  }
}

TEST_F(Operations, RemoveOfAPartAndOfTheWholeSample) {
  Load(Made(2, 5, 10), 2);
  EXPECT_EQ(Remove(Req(1, 3, 0)).code, 0);
  EXPECT_EQ(Current(), (V{10, 20, 13, 23, 14, 24}));
  // Removing everything returns 1 and leaves no block and no comment, but the format stays. The
  // undo copy holds the three frames from just before, so the sample can still be brought back.
  EXPECT_EQ(Remove(Req(0, 3, 0)).code, 1);
  const sample::SampleStore s = store.Snapshot();
  EXPECT_FALSE(s.current.HasData());
  EXPECT_EQ(s.current.count, 0);
  EXPECT_EQ(s.current.format.channels, 2);
  EXPECT_EQ(s.current.format.rate, 22050);
  EXPECT_EQ(s.current.comment.size(), 0);
  EXPECT_EQ(V(s.undo.data.get(), s.undo.data.get() + s.undo.count), (V{10, 20, 13, 23, 14, 24}));
}

// A selection set before the sample changed, or typed backwards, stays within the block.
TEST_F(Operations, StaleAndReversedSelectionsAreLimitedToTheSample) {
  struct Case {
    const char* name;
    effects::Selection given;
    effects::Selection used;
  };
  // Both ends are limited to 0 to 4 frames and then put in order. 900 and 700 both become 4, an
  // empty range at the end, and channel 4 of a stereo sample becomes 2, its last.
  const Case cases[] = {
      {"reversed", {3, 1, 0}, {1, 3, 0}},
      {"beyond the end", {2, 5000, 0}, {2, 4, 0}},
      {"all beyond", {900, 700, 0}, {4, 4, 0}},
      {"negative start", {-20, 2, 0}, {0, 2, 0}},
      {"channel beyond the sample", {0, 1, 4}, {0, 1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Load(Made(2, 4, 10), 2);
    EditResult z = Zero({kEditor, c.given});
    EXPECT_EQ(z.used.start, c.used.start);
    EXPECT_EQ(z.used.end, c.used.end);
    EXPECT_EQ(z.used.channel, c.used.channel);
    V want = Made(2, 4, 10);
    for (int f = c.used.start; f < c.used.end; ++f)
      for (int k = 0; k < 2; ++k)
        if (c.used.channel == 0 || c.used.channel == k + 1) want[std::size_t(f * 2 + k)] = 0;
    EXPECT_EQ(Current(), want);
    Load(Made(2, 4, 10), 2);
    EXPECT_EQ(Remove({kEditor, c.given}).used.end, c.used.end);
    Load(Made(2, 4, 10), 2);
    Clip({1, 2}, 2);
    EXPECT_EQ(Paste({kEditor, c.given}).used.start, c.used.start);
    // The clip is one stereo frame, so 4 + 1 frames make 10 values wherever the limited start
    // lies, even at the very end.
    EXPECT_EQ(Current().size(), 10u);
  }
}

// One-channel passes work in pieces; a long sample crosses their edges.
TEST_F(Operations, OneChannelPassesOverALongSample) {
  constexpr int kFrames = 70001, kChannels = 3;
  V r(std::size_t(kFrames) * kChannels + 2);  // two values of a frame that is not whole
  // Values stay below 30011, so the cast to 16 bits does not alter them, and a frame moved to the
  // wrong place shows up as a different number.
  for (std::size_t i = 0; i < r.size(); ++i) r[i] = static_cast<std::int16_t>(i % 30011);
  const int start = 16000, end = 50123;
  V zeroed = r, removed = r;
  for (int f = 0; f < kFrames; ++f) {
    const std::size_t i = std::size_t(f) * kChannels + 2;
    if (f >= start && f < end) zeroed[i] = 0;
    // Channel 3 moves up by 34123 frames: frame 16000 takes the value of frame 50123. From frame
    // 35878 on, which is 70001 - 34123, nothing is left to take and the channel is silent. The two
    // loose values at the end must stay as they are.
    if (f >= start) removed[i] = f + (end - start) < kFrames ? r[i + std::size_t(end - start) * kChannels] : 0;
  }
  Load(r, kChannels);
  EXPECT_EQ(Zero(Req(start, end, 3)).code, 0);
  EXPECT_EQ(Current(), zeroed);
  Load(r, kChannels);
  EXPECT_EQ(Remove(Req(start, end, 3)).code, 0);
  EXPECT_EQ(Current(), removed);
  std::vector<pm::MPARAM> p = Progress();
  // Two runs of 0 to 100 in steps of ten, one for Zero and one for Remove: the passes must report
  // each step once, however the pieces divide the sample.
  EXPECT_EQ(p, (std::vector<pm::MPARAM>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
}

TEST_F(Operations, NoMemoryForTheNewBlockShowsTheMessageAndChangesNothing) {
  Load(Made(2, 4096, 10), 2);
  Clip(Made(2, 4096, 100), 2);
  // The limit is lowered only after Load and Clip, which need memory themselves.
  settings::Global().maxMemory = 5;  // the sample's 16 KiB and little more
  struct Case {
    const char* name;
    EditResult (*op)(const EditRequest&);
    const char* text;
    const char* caption;
  };
  const Case cases[] = {
      {"zero", Zero, kTextNoTempCopy, "Edit - Clear"},
      {"remove", Remove, kTextNoTempCopy, "Edit - Remove"},
      {"copy one channel", Copy, nullptr, nullptr},
      {"paste", Paste, kTextNoReceiveCopy, "Edit - Paste"},
      {"merge", Merge, kTextNoReceiveCopy, "Edit - Merge"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ws.ClearRecords();
    EditResult r = c.op(Req(10, 20, 0));
    if (!c.text) continue;
    // Failure has a different code per operation: Zero and Remove return 1, while Paste and Merge
    // return 0, since a positive code from them is a frame count.
    EXPECT_EQ(r.code, c.op == Zero || c.op == Remove ? 1 : 0);
    ASSERT_EQ(ws.Boxes().size(), 1u);
    EXPECT_EQ(ws.Boxes()[0].text, c.text);
    EXPECT_EQ(ws.Boxes()[0].caption, c.caption);
    EXPECT_EQ(Current(), Made(2, 4096, 10));
  }
  settings::Global().maxMemory = 4;  // exactly the sample: not even the one-channel copy
  ws.ClearRecords();
  // Ten frames of one channel need only 20 bytes, and even those are refused. For Copy 0 is the
  // failure and 1 the success.
  EXPECT_EQ(Copy(Req(0, 10, 1)).code, 0);
  ASSERT_EQ(ws.Boxes().size(), 1u);
  EXPECT_EQ(ws.Boxes()[0].caption, "Edit - Copy/Cut");
  EXPECT_EQ(ws.Boxes()[0].text, kTextNoTempCopy);
}

TEST_F(Operations, UndoNeedsUndoOnAndAnUndoCopy) {
  Load(Made(1, 3, 10), 1);
  EXPECT_EQ(Undo(), 1);
  Zero(Req(0, 1, 0));
  // Switching undo off blocks Undo but does not discard the copy already made, so it works again
  // once the flag is back on.
  settings::Global().SetFlag(settings::SF_UNDO, 0);
  EXPECT_EQ(Undo(), 1);
  EXPECT_EQ(Current(), (V{0, 11, 12}));
  settings::Global().SetFlag(settings::SF_UNDO, 1);
  EXPECT_EQ(Undo(), 0);
  EXPECT_EQ(Current(), Made(1, 3, 10));
}

TEST_F(Operations, WithUndoOffTheOldBlockIsFreedAtOnce) {
  settings::Global().SetFlag(settings::SF_UNDO, 0);
  Load(Made(1, 3, 10), 1);
  const std::int64_t calls = process::Memory().OutstandingCalls();
  // The new block is added and the old one released, so the count stays level. With undo on, the
  // old block would live on as the undo copy and the count would rise by one.
  Zero(Req(0, 1, 0));
  EXPECT_EQ(process::Memory().OutstandingCalls(), calls);
  EXPECT_TRUE(UndoValues().empty());
}

TEST_F(Operations, ClearEmptiesTheClipboard) {
  Clip({1, 2}, 1);
  EXPECT_TRUE(ClipboardHasSound());
  ClearClipboard();
  EXPECT_FALSE(ClipboardHasSound());
}

}  // namespace
}  // namespace editor
