/*
 * Tests the VOC codec on its own, in both directions. VocFile assembles images block by block,
 * well formed or broken on purpose, and a codec from MakeVocCodec reads them into an OwnedStore,
 * whose values, format and comment are then compared, along with the message boxes that the
 * scripted window system recorded. The write tests fill a store, save it to bytes and compare
 * these with a fixed layout, read them back, or hand them to sox and ffmpeg. Rates often travel as
 * time constants, so many expected rates are the result of a rounded division.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "common/codec_driver.h"
#include "common/scripted_ws.h"
#include "formats/codec.h"
#include "formats/dispatch.h"
#include "process/process.h"

namespace {

using namespace testing_support;

// Builds VOC files block by block.
struct VocFile {
  Bytes b;
  explicit VocFile(std::uint16_t offset = 26) {
    const char sig[] = "Creative Voice File\x1A";
    // Stopping at 20 bytes leaves out the literal's closing NUL; with the three words the header
    // is 26 bytes long, which is the default offset of the first block.
    b.assign(sig, sig + 20);
    Word(offset);
    Word(0x010A);
    Word(0x1129);
  }
  VocFile& Byte(std::uint8_t v) { b.push_back(v); return *this; }
  VocFile& Word(std::uint16_t v) { b.push_back(v & 0xFF); b.push_back(v >> 8); return *this; }
  // The length is 24 bits, low byte first, and is written as given without regard to the bytes
  // that follow, which lets a test announce more than it supplies.
  VocFile& Head(std::uint8_t type, std::uint32_t len) {
    Byte(type);
    Byte(len & 0xFF).Byte((len >> 8) & 0xFF).Byte((len >> 16) & 0xFF);
    return *this;
  }
  VocFile& Sound(std::uint8_t tc, const Bytes& bytes, std::uint8_t pack = 0) {
    // The length counts the time constant and packing bytes too, hence the 2. The constant stands
    // for 1000000 / (256 - tc) Hz: 156 gives 10000.
    Head(1, static_cast<std::uint32_t>(bytes.size() + 2)).Byte(tc).Byte(pack);
    b.insert(b.end(), bytes.begin(), bytes.end());
    return *this;
  }
  // A continuation carries neither rate nor encoding; it takes both from the sound before it.
  VocFile& More(const Bytes& bytes) {
    Head(2, static_cast<std::uint32_t>(bytes.size()));
    b.insert(b.end(), bytes.begin(), bytes.end());
    return *this;
  }
  // n is the number of values at the block's own constant, which can differ from the sound's and
  // is then scaled.
  VocFile& Silence(std::uint16_t n, std::uint8_t tc) { return Head(3, 3).Word(n).Byte(tc); }
  // Here the constant has 16 bits and stands for 256000000 / (65536 - tc), divided among the
  // channels; mode 1 is stereo.
  VocFile& Ext(std::uint16_t tc, std::uint8_t mode) { return Head(8, 4).Word(tc).Byte(0).Byte(mode); }
  // A new-format sound block: rate, bits, channels, codec, then the bytes.
  VocFile& New(std::uint32_t rate, std::uint8_t bits, std::uint8_t channels, std::uint16_t codec,
               const Bytes& bytes) {
    // The 12 extra bytes are the rate as two words, low word first, then bits, channels, codec and
    // two zero words.
    Head(9, static_cast<std::uint32_t>(bytes.size() + 12)).Word(rate & 0xFFFF).Word(rate >> 16);
    Byte(bits).Byte(channels).Word(codec).Word(0).Word(0);
    b.insert(b.end(), bytes.begin(), bytes.end());
    return *this;
  }
  VocFile& Text(const std::string& t) {
    Head(5, static_cast<std::uint32_t>(t.size()));
    b.insert(b.end(), t.begin(), t.end());
    return *this;
  }
  VocFile& End() { return Byte(0); }
};

class VocRead : public testing::Test {
 protected:
  ScriptedWindowSystem ws;
  OwnedStore st;
  // A new codec for each call means that no codec state passes from one file to the next, while
  // the store is reused.
  LoadOutcome Load(const Bytes& file) {
    auto c = formats::MakeVocCodec();
    return LoadBytes(*c, file, st);
  }
};

TEST_F(VocRead, SoundContinuationSilenceMarkersAndText) {
  VocFile f;
  f.Head(4, 2).Word(7)                     // marker, ignored
      .Sound(156, {0x80, 0xFF, 0x00})      // 1000000 / 100 = 10000 Hz
      .Byte(0x11).More({0x81})             // a 0x11 byte before a type is skipped
      .Silence(3, 156)
      .Silence(4, 206)                     // scaled: 4 * 50 / 100 = 2
      .Text("hello voc")
      .Head(6, 2).Word(3).Head(7, 0)       // repeat blocks are not repeated
      .End();
  const auto o = Load(f.b);
  EXPECT_TRUE(o.checked);
  ASSERT_EQ(o.header, 0);
  ASSERT_EQ(o.data, 0);
  EXPECT_EQ(st.Format().rate, 10000);
  EXPECT_EQ(st.Format().channels, 1);
  EXPECT_EQ(st.Format().style, sample::STYLE_UNSIGNED);
  EXPECT_EQ(st.Format().size, 8);
  // Bytes are centred on 0x80 and multiplied by 256: 0xFF gives 127 * 256 = 32512. The last five
  // values are the silence, 3 + 2 of them, which in unsigned sound is the lowest value.
  EXPECT_EQ(st.Values(), (std::vector<std::int16_t>{0, 32512, -32768, 256, -32768, -32768,
                                                    -32768, -32768, -32768}));
  EXPECT_EQ(st.Comment(), "hello voc");
  EXPECT_TRUE(ws.Boxes().empty());
}

TEST_F(VocRead, ThousandValueSilenceAndStereoModeAtTheEnd) {
  // The extended block after the sound, as this program's older files have it: its mode
  // gives the channels, the sound block's constant the rate.
  VocFile f;
  // Constant 211 means 1000000 / 45 = 22222 Hz. The silence has the same constant and keeps its
  // 1000 values, and the 0 in the late extended block does not touch the rate.
  f.Sound(211, {0x90, 0x70}).Silence(1000, 211).Head(8, 4).Word(0).Byte(0).Byte(1).End();
  ASSERT_EQ(Load(f.b).data, 0);
  EXPECT_EQ(st.Format().channels, 2);
  EXPECT_EQ(st.Format().rate, 22222);
  const auto v = st.Values();
  ASSERT_EQ(v.size(), 1002u);
  EXPECT_EQ(v[0], 0x10 * 256);
  EXPECT_EQ(std::count(v.begin() + 2, v.end(), -32768), 1000);
}

TEST_F(VocRead, ExtendedBlockBeforeTheSoundGivesItsRateAndChannels) {
  // Worked through for 53927: 65536 - 53927 = 11609, and 256000000 / 11609 = 22051, or 11025 for
  // each of two channels. Mode 7 counts as mono.
  struct Case { std::uint16_t tc; std::uint8_t mode; std::int32_t rate; std::int16_t channels; };
  // 65536 - 256000000 / x: 44100 mono 59732, 22050 stereo 53927, constant 0 the lowest.
  for (const Case c : {Case{59732, 0, 44107, 1}, Case{53927, 1, 11025, 2}, Case{0, 0, 3906, 1},
                       Case{53927, 7, 22051, 1}}) {
    SCOPED_TRACE(c.tc);
    VocFile f;
    // The sound block's own constant (100) is not the rate then; a continuation goes on.
    f.Ext(c.tc, c.mode).Sound(100, {0x80, 0x90}).More({0xA0, 0xB0}).End();
    ASSERT_EQ(Load(f.b).data, 0);
    EXPECT_EQ(st.Format().rate, c.rate);
    EXPECT_EQ(st.Format().channels, c.channels);
    EXPECT_EQ(st.Values(), (std::vector<std::int16_t>{0, 0x1000, 0x2000, 0x3000}));
    EXPECT_TRUE(ws.Boxes().empty());
  }
}

TEST_F(VocRead, NewFormatBlocksInEveryEncoding) {
  using namespace sample;
  // Bits and codec together choose the expected style and size. The a-law and u-law rows take
  // their values from the sample expanders, so they check that the right law is chosen and not the
  // expansion itself.
  struct Case {
    const char* name; std::uint8_t bits, channels; std::uint16_t codec; Bytes bytes;
    std::int32_t style; std::int16_t size; std::vector<std::int16_t> values;
  } cases[] = {
      {"16-bit stereo", 16, 2, 4, {0x34, 0x12, 0x00, 0x80, 0xFF, 0x7F, 0x01, 0x00, 0x09},
       STYLE_SIGNED, 16, {0x1234, -32768, 32767, 1}},  // the odd last byte is no value
      {"8-bit", 8, 1, 0, {0x80, 0xFF, 0x00}, STYLE_UNSIGNED, 8, {0, 32512, -32768}},
      {"a-law", 8, 1, 6, {0xD5, 0x55, 0x2A}, STYLE_ALAW, 8,
       {AlawExpand(0xD5), AlawExpand(0x55), AlawExpand(0x2A)}},
      {"u-law quad", 8, 4, 7, {0xFF, 0x7F, 0x00, 0x80}, STYLE_ULAW, 8,
       {UlawExpand(0xFF), UlawExpand(0x7F), UlawExpand(0x00), UlawExpand(0x80)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VocFile f;
    f.Text("note").New(44100, c.bits, c.channels, c.codec, c.bytes).End();
    ASSERT_EQ(Load(f.b).data, 0);
    EXPECT_EQ(st.Format().rate, 44100);
    EXPECT_EQ(st.Format().channels, c.channels);
    EXPECT_EQ(st.Format().style, c.style);
    EXPECT_EQ(st.Format().size, c.size);
    EXPECT_EQ(st.Values(), c.values);
    EXPECT_EQ(st.Comment(), "note");
    EXPECT_TRUE(ws.Boxes().empty());
  }
  // Continuations keep the block's encoding; silence in signed sound is zero.
  VocFile f;
  // Constant 131 is 1000000 / 125 = 8000 Hz, equal to the block's rate, so the two silent values
  // stay two.
  f.New(8000, 16, 1, 4, {0x00, 0x01}).More({0x00, 0x02}).Silence(2, 131).End();
  ASSERT_EQ(Load(f.b).data, 0);
  EXPECT_EQ(st.Values(), (std::vector<std::int16_t>{0x100, 0x200, 0, 0}));  // 8000 Hz: 2 values
}

struct VocErrorCase {
  const char* name;
  Bytes file;
  const char* text;
};

TEST_F(VocRead, BlockErrorsShowTheirTextAndEndWithCodeOne) {
  // Several faults share a message: a changed channel count gives the rate text and a changed
  // encoding the compression text. In the last row the first sound takes 256000000 / 11609 = 22051
  // Hz from the extended block, while the second goes by its own constant, 22222 Hz, and so
  // differs.
  const std::vector<VocErrorCase> cases = {
      {"rate 0", VocFile().Sound(0, {1}).End().b,
       "Error:  Invalid rate in header.\n\nRead aborting"},
      {"rate change", VocFile().Sound(100, {1}).Sound(101, {2}).End().b,
       "Error:  Rate change in data read.  Varnek supports a single rate for the entire "
       "file.\n\nRead aborting"},
      {"packing", VocFile().Sound(100, {1}, 1).End().b,
       "Error:  Unsupported compression type specified in the data header.\n\nRead aborting"},
      {"silence", VocFile().Silence(10, 0).End().b,
       "Error:  A silence block with zero length has been specified.\\Read aborting."},
      {"no terminator", VocFile().Sound(100, {1, 2}).b,
       "Error:  End of file reached prematurely.\n\nRead terminated."},
      {"unknown", VocFile().Sound(100, {1}).Head(10, 0).End().b,
       "Error:  The header contains an unknown marker.\n\nRead aborting."},
      {"unknown within the file", VocFile().Sound(100, {1}).Head(31, 2).Word(0).End().b,
       "Error:  The header contains an unknown marker.\n\nRead aborting."},
      {"new-format ADPCM", VocFile().New(8000, 4, 1, 0x0001, {1, 2}).End().b,
       "Error:  Unsupported compression type specified in the data header.\n\nRead aborting"},
      {"new-format rate 0", VocFile().New(0, 16, 1, 4, {1, 2}).End().b,
       "Error:  Invalid rate in header.\n\nRead aborting"},
      {"new-format rate 2^31", VocFile().New(0x80000000u, 16, 1, 4, {1, 2}).End().b,
       "Error:  Invalid rate in header.\n\nRead aborting"},
      {"new-format 0 channels", VocFile().New(8000, 16, 0, 4, {1, 2}).End().b,
       "Error:  Unsupported number of channels specified in the data header.\n\nRead aborting."},
      {"new-format 5 channels", VocFile().New(8000, 8, 5, 0, {1, 2, 3, 4, 5}).End().b,
       "Error:  Unsupported number of channels specified in the data header.\n\nRead aborting."},
      {"encoding change", VocFile().New(8000, 16, 1, 4, {1, 2}).New(8000, 8, 1, 7, {1}).End().b,
       "Error:  Unsupported compression type specified in the data header.\n\nRead aborting"},
      {"channel change", VocFile().New(8000, 16, 1, 4, {1, 2}).New(8000, 16, 2, 4, {1, 2, 3, 4})
                             .End().b,
       "Error:  Rate change in data read.  Varnek supports a single rate for the entire "
       "file.\n\nRead aborting"},
      {"extended rate change", VocFile().Ext(0xD2A7, 0).Sound(211, {1}).Sound(211, {2}).End().b,
       "Error:  Rate change in data read.  Varnek supports a single rate for the entire "
       "file.\n\nRead aborting"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The window system lives as long as the test, so without clearing, the boxes of earlier rows
    // would upset the count of one below.
    ws.ClearRecords();
    const auto o = Load(c.file);
    ASSERT_EQ(o.header, 0);
    EXPECT_EQ(o.data, 1);
    EXPECT_FALSE(st.s.current.HasData());
    const auto boxes = ws.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].caption, "VOC Format Read");
    EXPECT_EQ(boxes[0].style & pm::MB_ICONMASK, pm::MB_ERROR);
  }
}

TEST_F(VocRead, NoRateOrBadSignatureFail) {
  EXPECT_EQ(Load(VocFile().Text("only text").End().b).data, 1);  // no time constant seen
  Bytes bad = VocFile().Sound(100, {1}).End().b;
  // One changed letter in the signature is enough for the check to fail; the shorter file below
  // ends before the 26-byte header does.
  bad[3] = 'X';
  const auto o = Load(bad);
  EXPECT_FALSE(o.checked);
  EXPECT_EQ(o.header, 1);
  EXPECT_EQ(Load(Bytes(10, 'C')).header, 1);
}

TEST_F(VocRead, AnnouncedLengthsAreNotTrustedBeyondTheFile) {
  // A sound block claiming 16 MB with three bytes present: the sound ends with the file.
  VocFile f;
  f.Head(1, 0xFFFFFF).Byte(156).Byte(0).Byte(0x80).Byte(0x81).Byte(0x82);
  // A block cut off by the end of the file is a success without a box, while a complete block with
  // no terminator after it is the premature end of file error in the table above.
  ASSERT_EQ(Load(f.b).data, 0);
  EXPECT_EQ(st.Values(), (std::vector<std::int16_t>{0, 256, 512}));
  EXPECT_TRUE(ws.Boxes().empty());
  // A text block longer than the file drops the comment instead of reading past the end.
  VocFile g;
  g.Sound(156, {0x80}).Head(5, 5000).Byte('a');
  Load(g.b);
  EXPECT_EQ(st.Comment(), "");
  // Zero-length blocks still move on.
  VocFile h;
  h.Sound(156, {0x80});
  for (int i = 0; i < 50; ++i) h.Head(7, 0);
  h.End();
  ASSERT_EQ(Load(h.b).data, 0);
  EXPECT_EQ(st.Values().size(), 1u);
}

TEST_F(VocRead, StopRequestEndsTheReadWithCodeOne) {
  VocFile f;
  // The file is complete and well formed, so code 1 can come only from the stop request.
  f.Sound(156, Bytes(1 << 20, 0x90)).End();
  EXPECT_EQ(LoadDataWhileStopping(formats::MakeVocCodec, f.b), 1);
}

TEST_F(VocRead, DataOffsetIsHonoured) {
  // Two filler words bring the first block to offset 30. A reader starting at the usual 26 would
  // meet a zero byte, take it for the terminator and find no sound.
  VocFile f(30);
  f.Word(0).Word(0).Sound(156, {0xC0}).End();
  ASSERT_EQ(Load(f.b).data, 0);
  EXPECT_EQ(st.Values(), (std::vector<std::int16_t>{0x40 * 256}));
}

// Silence blocks whose lengths the first rate rescales can announce billions of values in
// a few bytes: under AUTO such a load is a memory shortage when the machine lacks the room.
std::int64_t SmallMachine() { return std::int64_t{128} << 20; }  // 128 MiB free: 64 allowed

TEST(VocMemory, RescaledSilenceBeyondTheAvailableMemoryIsAShortage) {
  ScriptedWindowSystem ws;
  // Memory() is shared by the whole process, so what earlier tests counted has to go before the
  // outstanding bytes can be compared with 0.
  process::Memory().ResetCounters();
  VocFile f;
  // Constant 255 means 1000000 Hz, the highest rate a sound block can give, so the silence below
  // grows the most. Three blocks come to 50134275 values, about 100 million bytes at two bytes a
  // value, against a limit of 67108864.
  f.Sound(255, {0x80});
  // Each block: 65535 values at constant 1, scaled by 255 to the first block's rate.
  for (int i = 0; i < 3; ++i) f.b.insert(f.b.end(), {3, 3, 0, 0, 0xFF, 0xFF, 1});
  f.End();
  process::Memory().SetAvailableSource(SmallMachine);
  {
    OwnedStore st;
    auto r = formats::MakeVocCodec();
    EXPECT_EQ(LoadBytes(*r, f.b, st).data, formats::FE_MEMORY);
    // Checked while the store is still alive, so the failed load itself must have given back what
    // it took.
    EXPECT_EQ(process::Memory().OutstandingBytes(), 0);
  }
  EXPECT_EQ(formats::FileErrorMessage(formats::FE_MEMORY, "x.voc"),
            "Not enough memory to load the specified file.  Try increasing the memory limit "
            "setting.\n\nx.voc");
  // One block less fits: 1 + 2 × 16711425 values.
  f.b.resize(f.b.size() - 8);
  // The cut took the last silence block, seven bytes, and the terminator, which is written again
  // here. The remaining 33422851 values need 66845702 bytes, just under the limit.
  f.End();
  {
    OwnedStore st;
    auto r = formats::MakeVocCodec();
    EXPECT_EQ(LoadBytes(*r, f.b, st).data, 0);
    EXPECT_EQ(st.s.current.count, 1 + 2 * 65535 * 255);
  }
  // This line must be reached, or later tests would run under the small limit; the checks above
  // are EXPECTs, which do not leave the function as an ASSERT would.
  process::Memory().SetAvailableSource(nullptr);
}

class VocWrite : public testing::Test {
 protected:
  ScriptedWindowSystem ws;
};

TEST_F(VocWrite, LayoutOfAMonoSampleWithComment) {
  OwnedStore st;
  st.Set({0, -32768, 32767, 255}, 22050, 1, sample::STYLE_SIGNED, 16, 1, "abc");
  auto c = formats::MakeVocCodec();
  const auto saved = SaveBytes(*c, st, {});
  ASSERT_EQ(saved.data, 0);
  Bytes want = VocFile().b;
  // The extended block comes before the sound block it describes.
  const Bytes rest = {5, 3, 0, 0, 'a', 'b', 'c',
                      // extended block: 65536 - 256000000 / 22050 = 53927 = 0xD2A7
                      8, 4, 0, 0, 0xA7, 0xD2, 0, 0,
                      1, 6, 0, 0, 211, 0, 0x80, 0x00, 0xFF, 0x80,
                      0};
  // Only high bytes are stored, moved up by 0x80, so 0 and 255 both become 0x80. The sound block's
  // 211 comes from 1000000 / 22050 = 45 and 256 - 45.
  want.insert(want.end(), rest.begin(), rest.end());
  EXPECT_EQ(saved.bytes, want);
  // Writing unsigned 8-bit data must not change how the sample in memory is described.
  EXPECT_EQ(st.Format().style, sample::STYLE_SIGNED);
  EXPECT_EQ(st.Format().size, 16);
  EXPECT_EQ(st.Format().byteOrder, 1);
}

TEST_F(VocWrite, RoundTripsRoundTheRateAndKeepStereo) {
  const auto signal = TestSignal(2000);
  for (std::int16_t channels : {1, 2}) {
    SCOPED_TRACE(channels);
    OwnedStore st;
    st.Set(signal, 22050, channels);
    auto w = formats::MakeVocCodec();
    const auto saved = SaveBytes(*w, st, {});
    ASSERT_EQ(saved.data, 0);
    OwnedStore back;
    auto r = formats::MakeVocCodec();
    ASSERT_EQ(LoadBytes(*r, saved.bytes, back).data, 0);
    // The extended block before the sound gives the rate, as sox and ffmpeg read it:
    // 256000000 / 11609 mono, 256000000 / 2 / 5804 stereo.
    EXPECT_EQ(back.Format().rate, channels == 1 ? 22051 : 22053);
    EXPECT_EQ(back.Format().channels, channels);
    const auto v = back.Values();
    ASSERT_EQ(v.size(), signal.size());
    for (std::size_t i = 0; i < v.size(); ++i) ASSERT_EQ(v[i], (signal[i] >> 8) * 256) << i;
  }
}

TEST_F(VocWrite, UnwritableDescriptionsFailBeforeAnythingIsWritten) {
  struct Case { std::int16_t channels; std::int32_t rate; };
  // Three channels, no channels, and a rate of 0, from which no time constant can be worked out.
  for (const Case c : {Case{3, 8000}, Case{0, 8000}, Case{1, 0}}) {
    OwnedStore st;
    st.Set({1, 2, 3}, c.rate, c.channels);
    auto w = formats::MakeVocCodec();
    const auto saved = SaveBytes(*w, st, {});
    EXPECT_EQ(saved.header, 1);
    EXPECT_TRUE(saved.bytes.empty());
    EXPECT_EQ(st.Format().style, sample::STYLE_SIGNED);  // description untouched
    EXPECT_EQ(st.Format().size, 16);
  }
}

TEST_F(VocWrite, RatesOutsideTheTimeConstantRangeStillReadBack) {
  OwnedStore st;
  // 2000 Hz would need 256000000 / 2000 = 128000 steps, but a 16-bit constant reaches 65536 at
  // most, which gives 3906 Hz.
  st.Set({0, 0}, 2000, 1);
  auto w = formats::MakeVocCodec();
  const auto saved = SaveBytes(*w, st, {});
  OwnedStore back;
  auto r = formats::MakeVocCodec();
  ASSERT_EQ(LoadBytes(*r, saved.bytes, back).data, 0);
  EXPECT_EQ(back.Format().rate, 3906);  // the lowest rate the extended block holds
}

TEST(VocSox, SoxFilesLoadAndOurFilesDecodeInSox) {
  if (!HaveSox()) GTEST_SKIP() << "sox not installed";
  ScriptedWindowSystem ws;
  TempDir dir;
  const auto signal = TestSignal(5000, 2);
  WriteS16(dir.File("src.raw"), signal);
  ASSERT_EQ(RunCommand("sox -V1 -D -t raw -r 11025 -c 1 -e signed-integer -b 16 -L '" +
                       dir.File("src.raw") + "' -b 8 -e unsigned-integer '" +
                       dir.File("sox.voc") + "'"),
            0);
  OwnedStore st;
  auto r = formats::MakeVocCodec();
  ASSERT_EQ(LoadFile(*r, dir.File("sox.voc"), st).data, 0);
  // Sox gives its own reading of the same file, so what its conversion to 8 bits lost does not
  // enter the comparison.
  EXPECT_EQ(st.Values(), SoxDecode(dir.File("sox.voc")));
  EXPECT_EQ(st.Format().rate, 10989);  // sox rounds the constant to 165: 1000000 / 91
  EXPECT_TRUE(ws.Boxes().empty());

  // Stereo: sox puts the extended block first, which gives the rate (ffprobe reads 11024).
  ASSERT_EQ(RunCommand("sox -V1 -D -t raw -r 11025 -c 2 -e signed-integer -b 16 -L '" +
                       dir.File("src.raw") + "' -b 8 -e unsigned-integer '" +
                       dir.File("stereo.voc") + "'"),
            0);
  OwnedStore stereo;
  auto r2 = formats::MakeVocCodec();
  ASSERT_EQ(LoadFile(*r2, dir.File("stereo.voc"), stereo).data, 0);
  EXPECT_EQ(stereo.Format().channels, 2);
  EXPECT_EQ(stereo.Format().rate, 11024);
  EXPECT_EQ(stereo.Values(), SoxDecode(dir.File("stereo.voc")));

  OwnedStore ours;
  ours.Set(signal, 11025, 1);
  auto w = formats::MakeVocCodec();
  const auto saved = SaveBytes(*w, ours, {});
  WriteFileBytes(dir.File("ours.voc"), saved.bytes);
  const auto decoded = SoxDecode(dir.File("ours.voc"));
  ASSERT_EQ(decoded.size(), signal.size());
  for (std::size_t i = 0; i < signal.size(); ++i)
    ASSERT_EQ(decoded[i], (signal[i] >> 8) * 256) << i;
}

// Files that sox and ffmpeg write load with the rate and channels they read back and the
// values sox decodes: extended blocks before the sound, new-format blocks in each encoding.
TEST(VocSox, FilesOfOtherToolsLoadAsTheyReadThem) {
  if (!HaveSox() || !HaveProgram("ffmpeg")) GTEST_SKIP() << "sox or ffmpeg not installed";
  ScriptedWindowSystem ws;
  TempDir dir;
  const std::string src = dir.File("src.wav");
  ASSERT_EQ(RunCommand("sox -V1 -n -r 44100 -c 2 -b 16 '" + src +
                       "' synth 0.05 sine 440 sine 1330 gain -1"), 0);
  // A common beginning for the ffmpeg commands. Each command in the table ends with a space, and
  // the loop adds the quoted output path.
  const std::string ff = "ffmpeg -loglevel error -y -i '" + src + "' ";
  // The 8-bit PCM rows expect 44107 because their rate comes from the extended block: 256000000 /
  // 88200 = 2902, and 256000000 / 2902 / 2 = 44107. The other rows expect the exact 44100.
  struct Case {
    const char* name; std::string command; std::int32_t rate; std::int16_t channels;
  } cases[] = {
      {"sox-s16-mono", "sox -V1 '" + src + "' -c 1 -b 16 ", 44100, 1},
      {"sox-s16-stereo", "sox -V1 '" + src + "' -b 16 ", 44100, 2},
      {"sox-u8-stereo", "sox -V1 '" + src + "' -b 8 ", 44107, 2},
      {"ffmpeg-ulaw-mono", ff + "-ac 1 -c:a pcm_mulaw -f voc ", 44100, 1},
      {"ffmpeg-ulaw-stereo", ff + "-c:a pcm_mulaw -f voc ", 44100, 2},
      {"ffmpeg-alaw-mono", ff + "-ac 1 -c:a pcm_alaw -f voc ", 44100, 1},
      {"ffmpeg-alaw-stereo", ff + "-c:a pcm_alaw -f voc ", 44100, 2},
      {"ffmpeg-s16-stereo", ff + "-c:a pcm_s16le -f voc ", 44100, 2},
      {"ffmpeg-u8-stereo", ff + "-c:a pcm_u8 -f voc ", 44107, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.File(std::string(c.name) + ".voc");
    ASSERT_EQ(RunCommand(c.command + "'" + file + "'"), 0);
    OwnedStore st;
    auto r = formats::MakeVocCodec();
    ASSERT_EQ(LoadFile(*r, file, st).data, 0);
    EXPECT_EQ(st.Format().rate, c.rate);
    EXPECT_EQ(st.Format().channels, c.channels);
    const auto want = SoxDecode(file);
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(st.Values(), want);
    EXPECT_TRUE(ws.Boxes().empty());
  }
  // What we write reads back in sox and ffmpeg at the rate we read.
  for (std::int32_t rate : {44100, 22050, 8000}) {
    SCOPED_TRACE(rate);
    OwnedStore ours;
    ours.Set(TestSignal(1000), rate, 1);
    auto w = formats::MakeVocCodec();
    const auto saved = SaveBytes(*w, ours, {});
    ASSERT_EQ(saved.data, 0);
    const std::string file = dir.File("ours.voc");
    WriteFileBytes(file, saved.bytes);
    // Our own reader supplies the rate that ffprobe is held against, since the rate asked for need
    // not survive: 8000 does, while 44100 becomes 256000000 / 5804 = 44107.
    OwnedStore back;
    auto r = formats::MakeVocCodec();
    ASSERT_EQ(LoadFile(*r, file, back).data, 0);
    const std::string info = dir.File("rate.txt");
    ASSERT_EQ(RunCommand("ffprobe -v error -show_entries stream=sample_rate -of csv=p=0 '" +
                         file + "' > '" + info + "'"), 0);
    const auto text = ReadFileBytes(info);
    EXPECT_EQ(std::string(text.begin(), text.end()), std::to_string(back.Format().rate) + "\n");
    if (rate == 44100) {
      EXPECT_EQ(back.Format().rate, 44107);
    }
  }
}

}  // namespace
