/*
 * Checks WAV input and output along two paths. LoadImage and SaveImage work on the one sample that
 * sample::Shared() holds, so a test installs or loads a sample first and then looks at the bytes
 * or at Current(). WriteWavImage and ReadWavImage handle clipboard images through a SampleBuffer
 * that the test holds itself, and they follow stricter chunk rules and another chunk order. The
 * inputs are built byte by byte with ByteWriter, so the offsets and lengths in the checks can be
 * worked out by hand. The expected result codes are part of the contract: 0 for a good load, other
 * numbers for particular faults.
 */
#include <gtest/gtest.h>

#include "common/format_fixture.h"
#include "common/values.h"
#include "formats/filetypes.h"
#include "formats/wav.h"
#include "process/process.h"
#include "sample/convert.h"
#include "settings/settings.h"

using namespace testing_support;

namespace {

class Wav : public ::testing::Test {
 protected:
  // Constructed anew for each test along with the fixture; the WavImage tests, which do not use
  // this fixture, declare one of their own.
  FormatsFixtureState state;
  ScriptedWindowSystem ws;
};

// Builds a file up to the end of its fmt chunk, 36 bytes when fmtSize is 16, so a test only
// appends what follows. The RIFF length, byte rate and block alignment stay 0, so tests that load
// such a file with code 0 also show that the loader does not depend on those fields.
ByteWriter WavHead(std::uint16_t tag, std::uint16_t channels, std::uint16_t bits,
                   std::uint32_t fmtSize = 16) {
  ByteWriter w;
  w.Id("RIFF").Le32(0).Id("WAVE").Id("fmt ").Le32(fmtSize).Le16(tag).Le16(channels)
      .Le32(11025).Le32(0).Le16(0).Le16(bits);
  // A longer fmt chunk is filled with zeros to its announced length; with 18 that is two extra
  // bytes, which keeps the next chunk id where the reader expects it.
  for (std::uint32_t i = 16; i < fmtSize; ++i) w.U8(0);
  return w;
}

TEST_F(Wav, RoundTripsKeepValuesCommentAndHeader) {
  using namespace sample;
  struct Case { std::int16_t channels; std::int32_t style; std::int16_t size; } cases[] = {
      {1, STYLE_SIGNED, 16}, {2, STYLE_SIGNED, 16}, {1, STYLE_UNSIGNED, 8}, {2, STYLE_UNSIGNED, 8}};
  // Each value has a low byte of 0 (32767 & ~255 is 32512, or 0x7F00), because an 8-bit file keeps
  // only the high byte. With other values the 8-bit cases could not come back equal.
  const std::vector<std::int16_t> values = {0, 256, -256, 32767 & ~255, -32768, 512};
  // The explicit length of 17 keeps the embedded zeros and makes the list body odd: 4 for INFO, 4
  // for ICMT, 4 for the length and 5 for the text. The oddness is what brings the pad byte into
  // play.
  const std::string comment("INFOICMT\x05\0\0\0hello\0", 17);
  for (const auto& c : cases) {
    InstallSample(values, 11025, c.channels, c.style, c.size, 0, comment, 1);
    int code = -5;
    Bytes out = SaveImage(formats::FT_WAV, &code);
    ASSERT_EQ(code, 0);
    std::uint32_t dataBytes = std::uint32_t(values.size()) * std::uint32_t(c.size / 8);
    // The odd LIST chunk is followed by its pad byte, counted in the RIFF size only.
    EXPECT_EQ(out.size(), 44 + 8 + comment.size() + 1 + dataBytes);
    // With 16-bit values dataBytes is 12, so the file has 44 + 8 + 17 + 1 + 12 = 82 bytes and the
    // RIFF length is 74, the file size less 8. The LIST length checked next stays 17, without the
    // pad.
    EXPECT_EQ(Le32At(out, 4), dataBytes + 36 + comment.size() + 1 + 8);
    EXPECT_EQ(Le32At(out, 40), comment.size());
    // LIST starts at 36 and its body at 44, so the pad byte is at 61 and the data id at 62.
    EXPECT_EQ(out[44 + comment.size()], 0);
    EXPECT_EQ(std::string(out.begin() + 45 + comment.size(), out.begin() + 49 + comment.size()),
              "data");
    // Bytes per second, rounded up from bits: 16 bits in stereo at 11025 Hz give 44100, and 8 bits
    // in mono give 11025. The block alignment is rounded the same way.
    EXPECT_EQ(Le32At(out, 28), std::uint32_t((c.size * c.channels * 11025 + 7) / 8));
    EXPECT_EQ(Le16At(out, 32), (c.size * c.channels + 7) / 8);
    EXPECT_EQ(std::string(out.begin() + 36, out.begin() + 40), "LIST");
    ASSERT_EQ(LoadImage(out, 0), 0);
    EXPECT_EQ(sample::Shared().LoadedType(), formats::FT_WAV);
    EXPECT_EQ(CurrentValues(), values);
    EXPECT_EQ(sample::Shared().Current().format.channels, c.channels);
    EXPECT_EQ(sample::Shared().Current().format.size, c.size);
    EXPECT_EQ(sample::Shared().Current().format.style, c.style);
    // Byte for byte, except that control characters read back as blanks.
    std::string want = comment;
    // The length bytes 5, 0, 0, 0 inside the list all fall below 32, so the expected text has four
    // blanks after INFOICMT.
    for (char& ch : want)
      if (static_cast<unsigned char>(ch) < 32) ch = ' ';
    EXPECT_EQ(CurrentComment().substr(0, 12), want.substr(0, 12));
    EXPECT_EQ(sample::Shared().Current().comment.size(), std::int32_t(comment.size()));
  }
}

// Chunks of odd size: other writers pad them, this program's older files did not; the id at
// the chunk's end tells which.
TEST_F(Wav, OddChunksPaddedOrNot) {
  auto fmt = [](ByteWriter& w) {
    w.Id("fmt ").Le32(16).Le16(1).Le16(1).Le32(8000).Le32(16000).Le16(2).Le16(16);
  };
  // The second value is 0xFFFF, which reads back as -1. A reader that lost its place by one byte
  // would not find the data id at all.
  auto data = [](ByteWriter& w) { w.Id("data").Le32(4).Le16(5).Le16(0xFFFF); };
  // In the unpadded cases the next id starts at an odd offset. Skipping a pad byte that is not
  // there would give the id 'a', 't', 'a', 4 instead of data; not skipping one that is there would
  // give an id starting with 0.
  struct Case { const char* what; Bytes file; const char* comment; } cases[] = {
      {"padded list before fmt",
       [&] { ByteWriter w; w.Id("RIFF").Le32(0).Id("WAVE").Id("LIST").Le32(3).Text("abc").U8(0);
             fmt(w); data(w); return w.b; }(), "abc"},
      {"padded unknown chunk before data",
       [&] { ByteWriter w; w.Id("RIFF").Le32(0).Id("WAVE"); fmt(w);
             w.Id("junk").Le32(5).Text("12345").U8(0); data(w); return w.b; }(), ""},
      {"padded list before data",
       [&] { ByteWriter w; w.Id("RIFF").Le32(0).Id("WAVE"); fmt(w);
             w.Id("LIST").Le32(5).Text("hello").U8(0); data(w); return w.b; }(), "hello"},
      {"unpadded list before data (older files)",
       [&] { ByteWriter w; w.Id("RIFF").Le32(0).Id("WAVE"); fmt(w);
             w.Id("LIST").Le32(5).Text("hello"); data(w); return w.b; }(), "hello"},
      {"unpadded list before fmt (older clipboard images)",
       [&] { ByteWriter w; w.Id("RIFF").Le32(0).Id("WAVE").Id("LIST").Le32(3).Text("abc");
             fmt(w); data(w); return w.b; }(), "abc"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::uint32_t riff = std::uint32_t(c.file.size() - 8);
    // Puts the real RIFF length in, low byte first. ReadWavImage treats that length as the end of
    // the image, so the 0 written by the lambdas would not do for it.
    for (int i = 0; i < 4; ++i) c.file[4 + i] = std::uint8_t(riff >> (8 * i));
    ASSERT_EQ(LoadImage(c.file, formats::FT_WAV), 0);
    EXPECT_EQ(CurrentValues(), (std::vector<std::int16_t>{5, -1}));
    EXPECT_EQ(CurrentComment(), c.comment);
    // Only the cases with the list before fmt also go through ReadWavImage, since that is where
    // WriteWavImage puts the list.
    if (std::string(c.what).find("before fmt") != std::string::npos) {
      sample::SampleBuffer b;
      ASSERT_TRUE(formats::ReadWavImage(c.file.data(), c.file.size(), b));
      EXPECT_EQ(std::string(b.comment, std::size_t(b.comment.size())), c.comment);
      EXPECT_EQ(b.count, 2);
    }
  }
}

// A comment from another format is written as an INFO list with one ICMT item (text, NUL,
// pad) and read back as the same text; a LIST read from a file goes back unchanged.
TEST_F(Wav, CommentsAsInfoItemsAndListsKeptAsRead) {
  InstallSample({1, 2}, 8000, 1, sample::STYLE_SIGNED, 16, 0, "ab", 1);
  int code = -5;
  Bytes out = SaveImage(formats::FT_WAV, &code);
  ASSERT_EQ(code, 0);
  // The body is 16 bytes: INFO, ICMT and the length take 12, then come the two letters, a NUL and
  // a pad byte. The item length is 3 because it counts the NUL but not the pad.
  const Bytes list = ByteWriter().Id("LIST").Le32(16).Id("INFO").Id("ICMT").Le32(3).Text("ab")
                         .U8(0).U8(0).b;
  EXPECT_EQ(Bytes(out.begin() + 36, out.begin() + 36 + long(list.size())), list);
  EXPECT_EQ(Le32At(out, 4), out.size() - 8);
  ASSERT_EQ(LoadImage(out, 0), 0);
  EXPECT_EQ(CurrentComment(), "ab");

  // Control characters are blanks where the comment is shown, bytes as read where stored.
  const Bytes odd = ByteWriter().Id("INFO").Id("ISFT").Le32(3).Text("x\ty").U8(0).b;
  ByteWriter w;
  w.Id("RIFF").Le32(0).Id("WAVE").Id("LIST").Le32(std::uint32_t(odd.size())).Raw(odd)
      .Id("fmt ").Le32(16).Le16(1).Le16(1).Le32(8000).Le32(16000).Le16(2).Le16(16)
      .Id("data").Le32(2).Le16(7);
  ASSERT_EQ(LoadImage(w.b, 0), 0);
  // A list without an ICMT item is shown whole. The length 3, 0, 0, 0 becomes four blanks, and the
  // tab and the final pad byte become one blank each, 16 characters in all.
  EXPECT_EQ(CurrentComment(), "INFOISFT    x y ");
  // An effect's copy of the comment carries the list along.
  const sample::Comment copy = sample::Comment::Copy(sample::Shared().Current().comment);
  ASSERT_NE(copy.ListBody(), nullptr);
  // The stored body must still hold the tab and the zeros. Saving from the blanked text would
  // destroy the item length and make the list unreadable.
  EXPECT_EQ(*copy.ListBody(), std::string(odd.begin(), odd.end()));
  out = SaveImage(formats::FT_WAV, &code);
  ASSERT_EQ(code, 0);
  // The list came before fmt in the loaded file but is written after it, with its header at 36 and
  // its body at 44.
  EXPECT_EQ(Bytes(out.begin() + 44, out.begin() + 44 + long(odd.size())), odd);
}

// The file header differs from the sample's own description here: tag 1 with 16 bits goes into the
// file, while the shared format must still say u-law, 8 bits and byte order 1 after the save.
TEST_F(Wav, UlawDescriptionIsWrittenAsSixteenBitPcmAndRestored) {
  InstallSample({100, -100}, 8000, 1, sample::STYLE_ULAW, 8, 1);
  int code = -5;
  Bytes out = SaveImage(formats::FT_WAV, &code);
  ASSERT_EQ(code, 0);
  EXPECT_EQ(Le16At(out, 34), 16);
  EXPECT_EQ(Le16At(out, 20), 1);
  const auto f = sample::Shared().Current().format;
  EXPECT_EQ(f.style, sample::STYLE_ULAW);
  EXPECT_EQ(f.size, 8);
  EXPECT_EQ(f.byteOrder, 1);
}

TEST_F(Wav, HeaderFaults) {
  // Code 4 stands for an encoding tag that is refused, code 3 for a broken chunk structure. Both
  // tag cases use 16 bits and one channel, so that only the tag can be the cause.
  struct Case { const char* what; Bytes file; std::int32_t type; int code; } cases[] = {
      // (24-bit and float data go to libsndfile, see the sndfile tests.)
      {"unknown tag", WavHead(0x1234, 1, 16).Id("data").Le32(2).Raw({1, 2}).b, formats::FT_WAV, 4},
      {"not PCM", WavHead(3, 1, 16).Id("data").Le32(2).Raw({1, 2}).b, formats::FT_WAV, 4},
      {"data before fmt",
       ByteWriter().Id("RIFF").Le32(0).Id("WAVE").Id("data").Le32(2).Raw({1, 2}).b,
       formats::FT_WAV, 3},
      {"LIST past the end",
       ByteWriter().Id("RIFF").Le32(0).Id("WAVE").Id("LIST").Le32(1000).Raw({1, 2}).b,
       formats::FT_WAV, 3},
      {"no RIFF", ByteWriter().Id("RIFX").Le32(0).Id("WAVE").b, formats::FT_WAV, 3},
  };
  for (const auto& c : cases) EXPECT_EQ(LoadImage(c.file, c.type), c.code) << c.what;
}

TEST_F(Wav, LongFmtIsSkippedAndShortDataEndsEarly) {
  // The data chunk announces 0xFFFFFFF0 bytes but only 6 follow. The load reports 1 and still
  // keeps the values 7, 8, 9, even though three values do not fill whole stereo frames.
  Bytes f = WavHead(1, 2, 16, 18).Id("data").Le32(0xFFFFFFF0u).Le16(7).Le16(8).Le16(9).b;
  process::Memory().ResetCounters();
  EXPECT_EQ(LoadImage(f, 0), 1);
  EXPECT_EQ(CurrentValues(), (std::vector<std::int16_t>{7, 8, 9}));
  // Three values of two bytes each: the memory held must match what was read, not the announced
  // length.
  EXPECT_EQ(process::Memory().OutstandingBytes(), 6);
}

// A file that ends after fmt is not a fault. It loads with code 0, so code that uses the sample
// must check HasData() and not rely on the result code.
TEST_F(Wav, FmtWithoutDataGivesNoValues) {
  EXPECT_EQ(LoadImage(WavHead(1, 1, 8).b, 0), 0);
  EXPECT_EQ(sample::Shared().Current().count, 0);
  EXPECT_FALSE(sample::Shared().Current().HasData());
}

// The chunks standard files carry beside the sound are read past without a word; the
// warning stays for chunks nobody knows; a list of another kind than INFO is no comment.
TEST_F(Wav, ChunksWithoutSoundAreSkippedSilently) {
  // The third field is the number of message boxes expected. The odd bodies (PAD with 3 bytes, id3
  // with 5) test skipping together with padding, and the adtl list must not replace the comment
  // "ok" read earlier.
  struct Case { const char* id; Bytes body; std::size_t boxes; } cases[] = {
      {"fact", {1, 0, 0, 0}, 0}, {"cue ", {0, 0, 0, 0}, 0}, {"bext", Bytes(602, ' '), 0},
      {"JUNK", Bytes(28, 0), 0}, {"PAD ", Bytes(3, 0), 0}, {"id3 ", {'I', 'D', '3', 3, 0}, 0},
      {"smpl", Bytes(36, 0), 0},
      {"LIST", ByteWriter().Id("adtl").Id("labl").Le32(6).Le32(1).Text("a").U8(0).b, 0},
      {"zork", {1, 2}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    ws.ClearRecords();
    // Switched on again for each case, so that no boxes means the chunk was passed over quietly
    // and not that warnings were off.
    formats::SetUnknownChunkWarnings(true);
    ByteWriter w;
    w.Id("RIFF").Le32(0).Id("WAVE").Id("LIST").Le32(16).Id("INFO").Id("ICMT").Le32(3).Text("ok")
        .U8(0).U8(0).Id("fmt ").Le32(16).Le16(1).Le16(1).Le32(8000).Le32(16000).Le16(2).Le16(16);
    w.Id(c.id).Le32(std::uint32_t(c.body.size())).Raw(c.body);
    if (c.body.size() & 1) w.U8(0);
    w.Id("data").Le32(4).Le16(7).Le16(0xFFFF);
    // Answers the box that zork brings up; with this answer the load goes on and still returns 0.
    ws.QueueAnswer(pm::MBID_NO);
    ASSERT_EQ(LoadImage(w.b, 0), 0);
    EXPECT_EQ(CurrentValues(), (std::vector<std::int16_t>{7, -1}));
    EXPECT_EQ(CurrentComment(), "ok");
    EXPECT_EQ(ws.Boxes().size(), c.boxes);
  }
}

// Encodings by format tag: u-law (7) as A-law (6), also as extensible sub-formats.
TEST_F(Wav, CompandedTagsAreRead) {
  using namespace sample;
  // The extensible fmt chunk has 40 bytes: the 16 common ones, a 2-byte extension size of 22, and
  // those 22 bytes. Tag 0xFFFE only points to the real encoding, which is the sub value at the
  // start of the 16-byte sub-format id.
  auto extensible = [](std::uint16_t sub) {
    ByteWriter w;
    w.Id("RIFF").Le32(0).Id("WAVE").Id("fmt ").Le32(40).Le16(0xFFFE).Le16(1).Le32(8000)
        .Le32(8000).Le16(1).Le16(8).Le16(22).Le16(8).Le32(4).Le16(sub)
        .Raw({0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71});
    return w;
  };
  struct Case { const char* what; ByteWriter head; std::int32_t style; std::int16_t (*expand)(std::uint8_t); }
  cases[] = {
      {"u-law", WavHead(7, 1, 8), STYLE_ULAW, UlawExpand},
      {"a-law", WavHead(6, 1, 8), STYLE_ALAW, AlawExpand},
      {"extensible u-law", extensible(7), STYLE_ULAW, UlawExpand},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Three one-byte codes become three 16-bit values in memory, while the format keeps the
    // companded style it was read with. The loop variable is not const because Id() appends to the
    // header held in the case.
    Bytes f = c.head.Id("data").Le32(3).Raw({0x00, 0x7F, 0xD5}).b;
    ASSERT_EQ(LoadImage(f, 0), 0);
    EXPECT_EQ(sample::Shared().LoadedType(), formats::FT_WAV);
    EXPECT_EQ(sample::Shared().Current().format.style, c.style);
    EXPECT_EQ(CurrentValues(), (std::vector<std::int16_t>{c.expand(0x00), c.expand(0x7F), c.expand(0xD5)}));
  }
}

// Files written where their length was not known: the values run to the end of the file.
TEST_F(Wav, UnknownDataSizesReadToTheEnd) {
  // The first case ends in half a value: five bytes give 1 and 2, and the lone fifth byte is
  // dropped. A length of 0 means "to the end" only if no chunk follows; otherwise the 12 bytes of
  // the LIST would be taken for six values.
  struct Case { const char* what; std::uint32_t size; Bytes after; std::vector<std::int16_t> values; } cases[] = {
      {"0xFFFFFFFF (ffmpeg)", 0xFFFFFFFFu, {1, 0, 2, 0, 3}, {1, 2}},
      {"0x7FFFF000 (sox)", 0x7FFFF000u, {1, 0, 2, 0}, {1, 2}},
      {"0 with values after it", 0, {1, 0, 2, 0}, {1, 2}},
      {"0 before another chunk", 0, ByteWriter().Id("LIST").Le32(4).Id("INFO").b, {}},
      {"0 at the end", 0, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes f = WavHead(1, 1, 16).Id("data").Le32(c.size).Raw(c.after).b;
    ASSERT_EQ(LoadImage(f, 0), 0);
    EXPECT_EQ(CurrentValues(), c.values);
  }
}

// A description no sample can have, or a second one, is refused as a header fault.
TEST_F(Wav, ImpossibleOrRepeatedDescriptionsAreHeaderFaults) {
  auto file = [](std::uint16_t channels, std::uint32_t rate) {
    return ByteWriter().Id("RIFF").Le32(0).Id("WAVE").Id("fmt ").Le32(16).Le16(1).Le16(channels)
        .Le32(rate).Le32(0).Le16(0).Le16(16).Id("data").Le32(4).Le16(1).Le16(2).b;
  };
  // Some of these only fit the file's unsigned fields: 65535 channels would turn into -1 in 16
  // signed bits, and a rate of 2^31 would turn negative in 32. Five channels are refused, while
  // the last check below loads four.
  struct Case { const char* what; Bytes file; } cases[] = {
      {"65535 channels at 0xFFFFFFFF Hz", file(0xFFFF, 0xFFFFFFFFu)},
      {"no channels", file(0, 8000)}, {"5 channels", file(5, 8000)},
      {"rate 0", file(1, 0)}, {"rate 2^31", file(1, 0x80000000u)},
      {"a second fmt", WavHead(1, 1, 16).Id("fmt ").Le32(16).Le16(1).Le16(2).Le32(8000).Le32(0)
                           .Le16(0).Le16(8).Id("data").Le32(2).Le16(1).b},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (std::int32_t type : {0, 13}) {
      // Code 1 is also what a file with short data returns, but there the values are kept. Here no
      // data may remain, so the code alone does not tell whether a sample is present.
      EXPECT_EQ(LoadImage(c.file, type), 1);
      EXPECT_FALSE(sample::Shared().Current().HasData());
      // Even after a refusal the description must not hold a negative channel count or rate taken
      // from the header.
      EXPECT_GE(sample::Shared().Current().format.channels, 0);
      EXPECT_GE(sample::Shared().Current().format.rate, 0);
    }
  }
  // The largest rate a sample holds is taken.
  ASSERT_EQ(LoadImage(file(4, 0x7FFFFFFFu), 0), 0);
  EXPECT_EQ(sample::Shared().Current().format.rate, 0x7FFFFFFF);
}

// What sox and ffmpeg write to a pipe loads with every value they decode.
TEST_F(Wav, PipedFilesOfOtherToolsLoadWhole) {
  if (!HaveProgram("sox") || !HaveProgram("ffmpeg")) GTEST_SKIP() << "sox or ffmpeg missing";
  TempDir dir;
  const std::string src = dir.File("src.wav");
  ASSERT_EQ(RunCommand("sox -q -n -r 8000 -c 2 -b 16 '" + src + "' synth 0.05 sine 440 sine 900"), 0);
  // The .au cases run through the same loop with type 0, so the loader has to find out the format
  // itself.
  struct Case { const char* name; std::string command; } cases[] = {
      {"sox.wav", "sox -q '" + src + "' -t wav - 2>/dev/null"},
      {"ffmpeg.wav", "ffmpeg -loglevel error -i '" + src + "' -f wav -"},
      {"sox.au", "sox -q '" + src + "' -t au - 2>/dev/null"},
      {"ffmpeg.au", "ffmpeg -loglevel error -i '" + src + "' -f au -"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.File(c.name);
    // Going through cat makes the tool's output a pipe, where it cannot seek back to fill in the
    // lengths once they are known.
    ASSERT_EQ(RunCommand(c.command + " | cat > '" + file + "'"), 0);
    const std::string raw = file + ".raw";
    ASSERT_EQ(RunCommand("sox -q '" + src + "' -t raw -e signed -b 16 -L '" + raw + "'"), 0);
    const Bytes b = ReadFileBytes(raw);
    std::vector<std::int16_t> want(b.size() / 2);
    // The raw file was asked for with the low byte first (-L), so the bytes FF FF give 65535,
    // which becomes -1 as a 16-bit value.
    for (std::size_t i = 0; i < want.size(); ++i) want[i] = std::int16_t(b[2 * i] | b[2 * i + 1] << 8);
    ASSERT_EQ(LoadImage(ReadFileBytes(file), 0, 0, 0, 0, 0, file), 0);
    EXPECT_EQ(CurrentValues(), want);
    EXPECT_EQ(sample::Shared().Current().format.channels, 2);
  }
}

TEST(WavImage, LayoutOfClipboardImages) {
  FormatsFixtureState state;
  sample::SampleBuffer b;
  std::vector<std::int16_t> v(2000);
  // The product is unsigned and wraps below zero, but the conversion to 16 bits gives the intended
  // ramp from -5000 to 8993.
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = std::int16_t(i * 7 - 5000);
  b.format.channels = 2;
  b.format.rate = 44100;
  b.format.size = 16;
  b.format.style = sample::STYLE_SIGNED;
  // The count is in single values, not stereo frames: 2000 values of 2 bytes plus 44 header bytes
  // make the 4044 checked below.
  b.count = 2000;
  b.data = testing_support::MakeValues(v);
  Bytes img = formats::WriteWavImage(b);
  EXPECT_EQ(img.size(), 4044u);
  EXPECT_EQ(Le32At(img, 4), 4036u);
  EXPECT_EQ(Le16At(img, 32), 0);  // block alignment 0 on the clipboard

  sample::SampleBuffer back;
  ASSERT_TRUE(formats::ReadWavImage(img.data(), img.size(), back));
  EXPECT_EQ(std::vector<std::int16_t>(back.data.get(), back.data.get() + back.count), v);
  EXPECT_EQ(back.format.channels, 2);
  EXPECT_EQ(back.format.rate, 44100);
  EXPECT_EQ(back.format.originType, formats::FT_WAV);
  // Released here because the same buffer takes the second image further down.
  sample::ReleaseBuffer(back);

  // 8 bits with a comment: LIST right after WAVE, its pad byte, fmt at 26, bytes high
  // byte + 128, and the odd data chunk's pad byte.
  std::vector<std::int16_t> small = {-32768, 0, 0x7F00};
  char comment[] = "hello";
  b.format.size = 8;
  b.format.channels = 1;
  b.count = 3;
  b.data = testing_support::MakeValues(small);
  b.comment = sample::Comment::Copy(comment, 5);
  img = formats::WriteWavImage(b);
  // The comment goes out as other programs read it: LIST INFO with one ICMT item.
  const Bytes list = ByteWriter().Id("LIST").Le32(18).Id("INFO").Id("ICMT").Le32(6).Text("hello")
                         .U8(0).b;
  EXPECT_EQ(Bytes(img.begin() + 12, img.begin() + 12 + long(list.size())), list);
  // The list chunk has 8 + 18 = 26 bytes and starts at 12, so fmt follows at 38. SaveImage puts
  // the list after fmt instead.
  EXPECT_EQ(std::string(img.begin() + 38, img.begin() + 42), "fmt ");
  // The high bytes are -128, 0 and 127; adding 128 gives 0x00, 0x80 and 0xFF. The last 0x00 is the
  // pad byte, which the RIFF length includes.
  EXPECT_EQ(Bytes(img.end() - 4, img.end()), (Bytes{0x00, 0x80, 0xFF, 0x00}));
  EXPECT_EQ(Le32At(img, 4), img.size() - 8);
  ASSERT_TRUE(formats::ReadWavImage(img.data(), img.size(), back));
  EXPECT_EQ(std::string(back.comment, 5), "hello");
  EXPECT_EQ(std::vector<std::int16_t>(back.data.get(), back.data.get() + back.count), small);
  sample::ReleaseBuffer(back);
}

TEST(WavImage, RefusedImages) {
  FormatsFixtureState state;
  // A complete image of 46 bytes, hence the RIFF length of 38. The cases below are cut from it,
  // extended from it or built in the same way.
  Bytes good = ByteWriter().Id("RIFF").Le32(36 + 2).Id("WAVE").Id("fmt ").Le32(16).Le16(1)
                   .Le16(1).Le32(8000).Le32(16000).Le16(0).Le16(16).Id("data").Le32(2)
                   .Le16(5).b;
  // The same image announcing a RIFF length past its end, so the walk reads on.
  auto longer = [&good](const Bytes& more) {
    Bytes b = good;
    // The length is 38, so its other three bytes are 0 and setting the low byte is enough to make
    // it 100. Without this the appended chunks would lie behind the image's end and be ignored.
    b[4] = 100;
    b.insert(b.end(), more.begin(), more.end());
    return b;
  };
  // The image reader refuses what LoadImage lets pass in places, such as A-law. The 2056-bit case
  // has 257 data bytes, exactly one value of that width, so the length gives no reason to refuse
  // it.
  struct Case { const char* what; Bytes image; } cases[] = {
      {"id without its length", longer({'f', 'a', 'c', 't', 4, 0})},
      {"second data", longer(ByteWriter().Id("data").Le32(2).Le16(6).b)},
      {"LIST past the end",
       ByteWriter().Id("RIFF").Le32(100).Id("WAVE").Id("LIST").Le32(1000).Le16(1).b},
      {"fmt cut short",
       ByteWriter().Id("RIFF").Le32(100).Id("WAVE").Id("fmt ").Le32(16).Le32(1).Le32(8000).b},
      {"unknown chunk", ByteWriter().Id("RIFF").Le32(100).Id("WAVE").Id("fact").Le32(4).Le32(0).b},
      {"data before fmt", ByteWriter().Id("RIFF").Le32(100).Id("WAVE").Id("data").Le32(2).Le16(1).b},
      {"data past the end", Bytes(good.begin(), good.end() - 1)},
      {"fmt with 0 bits", ByteWriter().Id("RIFF").Le32(100).Id("WAVE").Id("fmt ").Le32(16)
                              .Le16(1).Le16(1).Le32(8000).Le32(0).Le16(0).Le16(0).Id("data")
                              .Le32(2).Le16(1).b},
      {"no RIFF", Bytes(4, 0)},
      {"fmt after data", longer(ByteWriter().Id("fmt ").Le32(16).Le16(1).Le16(1).Le32(134786116)
                                    .Le32(0).Le16(0).Le16(2056).b)},
      {"second fmt", ByteWriter().Id("RIFF").Le32(100).Id("WAVE").Raw(Bytes(good.begin() + 12,
                         good.begin() + 36)).Raw(Bytes(good.begin() + 12, good.end())).b},
      {"2056 bits", ByteWriter().Id("RIFF").Le32(100).Id("WAVE").Id("fmt ").Le32(16).Le16(1)
                        .Le16(1).Le32(8000).Le32(0).Le16(0).Le16(2056).Id("data").Le32(257)
                        .Raw(Bytes(257, 1)).b},
      {"a-law", ByteWriter().Id("RIFF").Le32(100).Id("WAVE").Id("fmt ").Le32(16).Le16(6)
                    .Le16(1).Le32(8000).Le32(0).Le16(0).Le16(8).Id("data").Le32(1).U8(1).b},
  };
  for (const auto& c : cases) {
    sample::SampleBuffer b;
    EXPECT_FALSE(formats::ReadWavImage(c.image.data(), c.image.size(), b)) << c.what;
    // After a refusal the buffer must hold no data, so the caller has nothing to release.
    EXPECT_EQ(b.data, nullptr);
  }
  // Whatever follows the RIFF length is not part of the image.
  Bytes trailed = good;
  ByteWriter junk = ByteWriter().Id("junk").Le32(1000);
  // The image ends at byte 46 by its RIFF length. The junk header after it claims 1000 bytes that
  // do not exist, so reading on would run into a chunk past the end.
  trailed.insert(trailed.end(), junk.b.begin(), junk.b.end());
  for (const Bytes* image : {&good, &trailed}) {
    sample::SampleBuffer b;
    ASSERT_TRUE(formats::ReadWavImage(image->data(), image->size(), b));
    EXPECT_EQ(b.count, 1);
    EXPECT_EQ(b.data[0], 5);
    sample::ReleaseBuffer(b);
  }
}

}  // namespace
