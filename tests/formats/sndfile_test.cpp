// The types read and written through libsndfile: files made by sox and ffmpeg load with the
// values sox decodes (without dither), what we write decodes in sox and ffmpeg to our
// sample, and a machine without the library gets a message that names its package.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "common/format_fixture.h"
#include "formats/filetypes.h"
#include "formats/loadsave.h"
#include "formats/sndfile_codec.h"
#include "formats/sndfile_lib.h"
#include "settings/settings.h"

using namespace testing_support;
namespace sf = formats::sndfile;

namespace {

std::vector<std::int16_t> S16(const Bytes& b) {
  std::vector<std::int16_t> v(b.size() / 2);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = std::int16_t(b[2 * i] | (b[2 * i + 1] << 8));
  return v;
}

double Rms(const std::vector<std::int16_t>& v) {
  double s = 0;
  for (auto x : v) s += double(x) * x;
  return v.empty() ? 0 : std::sqrt(s / double(v.size()));
}

// What sox writes as the comment of a FLAC or Ogg file when it is given none.
const char* const kSox = "Processed by SoX";

class Sndfile : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!sf::Get()) GTEST_SKIP() << "libsndfile is not installed";
    if (!HaveProgram("sox") || !HaveProgram("ffmpeg")) GTEST_SKIP() << "sox or ffmpeg missing";
    // 0.25 s of two tones, stereo and in 24 bits, so the reduction to 16 bits is seen.
    ASSERT_EQ(Sh("sox -q -n -r 44100 -c 2 -b 24 " + dir.File("src.wav") +
                 " synth 0.25 sine 440 sine 1330 gain -2"), 0);
  }
  void TearDown() override { sf::SetLibraryName("libsndfile.so.1"); }

  int Sh(const std::string& cmd) { return RunCommand(cmd + " >/dev/null 2>&1"); }
  // What sox decodes a file to, rounded without dither.
  std::vector<std::int16_t> SoxValues(const std::string& file) {
    std::string raw = file + ".s16";
    EXPECT_EQ(Sh("sox -D " + file + " -t raw -e signed -b 16 -L " + raw), 0) << file;
    return S16(ReadFileBytes(raw));
  }
  std::vector<std::int16_t> FfmpegValues(const std::string& file, int channels) {
    std::string raw = file + ".ff16";
    EXPECT_EQ(Sh("ffmpeg -nostdin -y -i " + file + " -ac " + std::to_string(channels) +
                 " -f s16le " + raw), 0) << file;
    return S16(ReadFileBytes(raw));
  }
  int Load(const std::string& name, std::int32_t type = 0) {
    formats::FileRequest req;
    if (formats::StartLoad({.dir = dir.path() + "/", .name = name, .type = type,
                            .origin = formats::ORIGIN_CMDLINE},
                           req) != formats::StartResult::Started)
      return -1;
    return req.result;
  }
  int Save(const std::string& name, std::int32_t type = 0) {
    formats::FileRequest req;
    int r = formats::StartSave(0, 0, dir.path() + "/", name, type, formats::ORIGIN_REXX, 0, req);
    return r != 0 ? -1 : req.result;
  }

  FormatsFixtureState state;
  ScriptedWindowSystem ws;
  TempDir dir;
};

// Lossless files load value for value as `sox -D` decodes them; the lossy ones within the
// decoders' own rounding of ffmpeg's output. Names without their extension are found by
// content, after every native check.
TEST_F(Sndfile, FilesOfOtherToolsLoadAsTheyDecode) {
  struct Case {
    const char* name; const char* make; std::int32_t type; int channels, rate, size;
    int tolerance;  // -1: sox's values exactly; n: within n of ffmpeg's (sox's for Ogg, whose
                    // end ffmpeg does not trim)
    const char* comment;
  } cases[] = {
      {"s24.wav", "sox src.wav -b 24 %s", formats::FT_WAV, 2, 44100, 16, -1, ""},
      {"s32.wav", "sox src.wav -b 32 %s", formats::FT_WAV, 2, 44100, 16, -1, ""},
      {"f32.wav", "sox src.wav -e floating-point %s", formats::FT_WAV, 2, 44100, 16, -1, ""},
      {"ext4.wav", "sox src.wav -b 24 %s remix 1 2 1 2", formats::FT_WAV, 4, 44100, 16, -1, ""},
      {"rf64.wav", "ffmpeg -nostdin -i src.wav -c:a pcm_s24le -rf64 always %s", formats::FT_WAV,
       2, 44100, 16, -1, ""},
      {"s24.aif", "sox src.wav -b 24 %s", formats::FT_AIFF, 2, 44100, 16, -1, ""},
      {"f32.aifc", "sox src.wav -e floating-point %s", formats::FT_AIFF, 2, 44100, 16, -1, ""},
      {"a.w64", "sox src.wav %s", formats::FT_W64, 2, 44100, 16, -1, ""},
      {"a.caf", "sox src.wav %s", formats::FT_CAF, 2, 44100, 16, -1, ""},
      {"a24.flac", "sox src.wav --comment 'take one' %s", formats::FT_FLAC, 2, 44100, 16, -1,
       "take one"},
      {"a16.flac", "sox src.wav -b 16 -r 22050 %s", formats::FT_FLAC, 2, 22050, 16, -1, kSox},
      {"a8.flac", "sox src.wav -b 8 -c 1 %s", formats::FT_FLAC, 1, 44100, 8, -1, kSox},
      {"flac.bin", "sox src.wav -t flac %s", formats::FT_FLAC, 2, 44100, 16, -1, kSox},
      {"a.ogg", "sox src.wav --comment 'a voice' %s", formats::FT_OGG, 2, 44100, 16, 1,
       "a voice"},
      {"a.oga", "sox src.wav -c 1 -t ogg %s", formats::FT_OGG, 1, 44100, 16, 1, kSox},
      {"a.mp3", "ffmpeg -nostdin -i src.wav -b:a 192k -metadata title=Song %s", formats::FT_MP3,
       2, 44100, 16, 2, "Song"},
      {"mp3.bin", "ffmpeg -nostdin -i src.wav -f mp3 -id3v2_version 0 -write_xing 0 %s",
       formats::FT_MP3, 2, 44100, 16, 2, ""},
      {"a.opus", "ffmpeg -nostdin -i src.wav -ar 48000 -c:a libopus -metadata title=Hi %s",
       formats::FT_OPUS, 2, 48000, 16, 24, "Hi"},  // ffmpeg decodes Opus itself
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char cmd[300];
    std::snprintf(cmd, sizeof cmd, c.make, c.name);
    ASSERT_EQ(Sh("cd " + dir.path() + " && " + cmd), 0);
    ASSERT_EQ(Load(c.name), 0);
    const sample::SampleBuffer b = sample::Shared().Current();
    EXPECT_EQ(sample::Shared().LoadedType(), c.type);
    EXPECT_EQ(b.format.channels, c.channels);
    EXPECT_EQ(b.format.rate, c.rate);
    EXPECT_EQ(b.format.size, c.size);
    EXPECT_EQ(b.format.style, sample::STYLE_SIGNED);
    EXPECT_EQ(CurrentComment(), c.comment);
    const std::vector<std::int16_t> got = CurrentValues();
    if (c.tolerance < 0) {
      EXPECT_EQ(got, SoxValues(dir.File(c.name)));
    } else {
      const std::vector<std::int16_t> want = c.type == formats::FT_OGG
                                                 ? SoxValues(dir.File(c.name))
                                                 : FfmpegValues(dir.File(c.name), c.channels);
      ASSERT_EQ(got.size(), want.size());
      int worst = 0;
      for (std::size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::abs(got[i] - want[i]));
      EXPECT_LE(worst, c.tolerance);
    }
  }
  EXPECT_TRUE(ws.Boxes().empty());
}

// A long Ogg Vorbis stream decoded in parts at once gives the values of one decode from
// start to end, whatever the number of parts.
TEST_F(Sndfile, LongVorbisInPartsEqualsOneDecode) {
  ASSERT_EQ(Sh("cd " + dir.path() + " && sox -n -r 44100 -c 2 long.ogg synth 61 sine 200-3000 "
               "sine 500 gain -3"), 0);
  std::vector<std::vector<std::int16_t>> loads;
  for (int parts : {1, 4, 3}) {
    sf::SetParallelParts(parts);
    ASSERT_EQ(Load("long.ogg"), 0) << parts;
    if (parts > 1) {
      EXPECT_EQ(sf::PartsTaken(), parts);
    }
    loads.push_back(CurrentValues());
  }
  sf::SetParallelParts(0);
  ASSERT_EQ(loads[0].size(), 61u * 44100 * 2);
  EXPECT_TRUE(loads[1] == loads[0]);
  EXPECT_TRUE(loads[2] == loads[0]);
  const std::vector<std::int16_t> sox = SoxValues(dir.File("long.ogg"));
  ASSERT_EQ(sox.size(), loads[0].size());
  int worst = 0;
  for (std::size_t i = 0; i < sox.size(); ++i) worst = std::max(worst, std::abs(sox[i] - loads[1][i]));
  EXPECT_LE(worst, 1);
}

TEST(SndfileValues, RoundToNearestAndFloatClips) {
  const std::int32_t ints[] = {0, 0x7FFF, 0x8000, -0x8000, -0x8001, 0x12348000, 0x7FFF7FFF,
                               0x7FFF8000, INT32_MAX, INT32_MIN};
  const std::int16_t wantInts[] = {0, 0, 1, 0, -1, 0x1235, 32767, 32767, 32767, -32768};
  std::int16_t out[10];
  sf::IntsToValues(ints, out, 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(out[i], wantInts[i]) << i;
  const float floats[] = {0.5f, -0.5f, 1.0f, -1.0f, 1.5f, -2.0f, 1e30f, -INFINITY, NAN,
                          1.0f / 65536, -1.0f / 65536};
  const std::int16_t wantFloats[] = {16384, -16384, 32767, -32768, 32767, -32768, 32767,
                                     -32768, 0, 1, 0};
  std::int16_t fout[11];
  sf::FloatsToValues(floats, fout, 11);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(fout[i], wantFloats[i]) << i;
}

// A float WAV beyond full scale, through the native reader's hand-off: values clip, they
// never wrap, and sox reads the same file to the same values.
TEST_F(Sndfile, FloatBeyondFullScaleClips) {
  const float v[] = {0.25f, 1.5f, -3.0f, 0.999f, -1.0f, 1.0f};
  ByteWriter w;
  w.Id("RIFF").Le32(36 + sizeof v).Id("WAVE").Id("fmt ").Le32(16).Le16(3).Le16(1).Le32(8000)
      .Le32(32000).Le16(4).Le16(32).Id("data").Le32(sizeof v);
  for (float f : v) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    w.Le32(u);
  }
  ASSERT_EQ(LoadImage(w.b, 0), 0);
  const std::vector<std::int16_t> want = {8192, 32767, -32768, 32735, -32768, 32767};
  EXPECT_EQ(CurrentValues(), want);
  EXPECT_EQ(sample::Shared().LoadedType(), formats::FT_WAV);
  WriteFileBytes(dir.File("hot.wav"), w.b);
  EXPECT_EQ(SoxValues(dir.File("hot.wav")), want);
}

TEST_F(Sndfile, MoreThanFourChannelsAreRefused) {
  ASSERT_EQ(Sh("cd " + dir.path() + " && sox src.wav -b 24 six.wav remix 1 2 1 2 1 2"), 0);
  ASSERT_EQ(Sh("cd " + dir.path() + " && sox src.wav six.flac remix 1 2 1 2 1 2"), 0);
  for (const char* name : {"six.wav", "six.flac"}) {
    SCOPED_TRACE(name);
    ws.ClearRecords();
    EXPECT_EQ(Load(name), formats::FE_CHANNELS);
    EXPECT_FALSE(sample::Shared().Current().HasData());
    EXPECT_EQ(formats::FileErrorMessage(formats::FE_CHANNELS, "/x"),
              "The specified file has more than four channels; a sample holds at most four."
              "\n\n/x");
  }
}

// Every writable new type from one sample: FLAC decodes value for value (8-bit samples as
// 8 bits), the lossy ones at our rate, channels, length and level; the comment is the
// format's own tag.
TEST_F(Sndfile, WhatWeWriteDecodesToOurSample) {
  ASSERT_EQ(Sh("cd " + dir.path() + " && sox src.wav -b 16 s16.wav"), 0);
  ASSERT_EQ(Load("s16.wav"), 0);
  const std::vector<std::int16_t> values = CurrentValues();
  auto to8 = [](std::int16_t x) { return std::int16_t((x >> 8) * 256); };
  struct Case { const char* name; std::int32_t type; int rate; std::int16_t size; bool lossless; } cases[] = {
      {"o16.flac", formats::FT_FLAC, 44100, 16, true},
      {"o8.flac", formats::FT_FLAC, 44100, 8, true},
      {"o.ogg", formats::FT_OGG, 44100, 16, false},
      {"o.mp3", formats::FT_MP3, 44100, 16, false},
      {"o.opus", formats::FT_OPUS, 48000, 16, false},
      {"typed.bin", formats::FT_FLAC, 44100, 16, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InstallSample(values, c.rate, 2, sample::STYLE_SIGNED, c.size, 0, "in the hall", 1);
    const bool byName = c.type == formats::TypeFromExtension(c.name);
    ASSERT_EQ(Save(c.name, byName ? 0 : c.type), 0);
    EXPECT_EQ(sample::Shared().Current().modified, 0);
    EXPECT_EQ(sample::Shared().Current().format.size, c.size);  // the description stays
    const std::string file = dir.File(c.name);
    std::vector<std::int16_t> want = values;
    if (c.size == 8) {
      for (auto& x : want) x = to8(x);
    }
    if (c.lossless) {
      EXPECT_EQ(SoxValues(file), want);
    } else {
      const std::vector<std::int16_t> got =
          c.type == formats::FT_OGG ? SoxValues(file) : FfmpegValues(file, 2);
      EXPECT_EQ(got.size(), want.size());
      EXPECT_NEAR(20 * std::log10(Rms(got) / Rms(want)), 0.0, 0.5);
    }
    std::string info = file + ".info";
    ASSERT_EQ(RunCommand("ffprobe -v error -show_entries stream=sample_rate,channels:stream_tags:format_tags "
                         "-of default=nw=1 " + file + " > " + info + " 2>&1"), 0);
    const std::string text = ReadFileText(info);
    EXPECT_NE(text.find("sample_rate=" + std::to_string(c.rate)), std::string::npos) << text;
    EXPECT_NE(text.find("channels=2"), std::string::npos) << text;
    EXPECT_NE(text.find("in the hall"), std::string::npos) << text;
    // And it loads back with its comment.
    ASSERT_EQ(Load(c.name, c.type), 0);
    EXPECT_EQ(CurrentComment(), "in the hall");
    EXPECT_EQ(sample::Shared().LoadedType(), c.type);
  }
  // No file is left beside the targets.
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().rfind(".varnek-save", 0), std::string::npos);
}

// A comment that is not UTF-8 (the original's code page, or any bytes) reaches the tags as
// Latin-1; libFLAC would crash on it as it is.
TEST_F(Sndfile, CommentsThatAreNotUtf8AreWrittenAsLatin1) {
  EXPECT_EQ(sf::TagText("abc", 3), "abc");
  EXPECT_EQ(sf::TagText("caf\xC3\xA9", 5), "caf\xC3\xA9");          // UTF-8 stays
  EXPECT_EQ(sf::TagText("caf\xE9", 4), "caf\xC3\xA9");               // Latin-1 é
  EXPECT_EQ(sf::TagText("\xC3", 1), "\xC3\x83");                   // cut short
  EXPECT_EQ(sf::TagText("\xC0\xAF", 2), "\xC3\x80\xC2\xAF");         // overlong
  EXPECT_EQ(sf::TagText("\xED\xA0\x80", 3), "\xC3\xAD\xC2\xA0\xC2\x80");  // surrogate
  for (const char* name : {"c.flac", "c.ogg"}) {
    SCOPED_TRACE(name);
    InstallSample(std::vector<std::int16_t>(4000, 300), 44100, 1, sample::STYLE_SIGNED, 16, 0,
                  "Processe\xCC\xCC by SoX", 1);
    ASSERT_EQ(Save(name), 0);
    ASSERT_EQ(Load(name), 0);
    EXPECT_EQ(CurrentComment(), "Processe\xC3\x8C\xC3\x8C by SoX");
  }
}

// A WAVE comment is kept as the file's INFO list (ICMT beside ISFT and the like); the tag of
// a new type holds its comment item, not the list's bytes.
TEST_F(Sndfile, AWaveInfoListGivesItsCommentItemAsTheTag) {
  ASSERT_EQ(Sh("cd " + dir.path() + " && ffmpeg -nostdin -y -i src.wav -c:a pcm_s16le "
               "-metadata comment='from the desk' -metadata title='Take 2' info.wav"), 0);
  for (const char* name : {"i.flac", "i.ogg", "i.mp3"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(Load("info.wav"), 0);
    ASSERT_NE(sample::Shared().Current().comment.ListBody(), nullptr);
    ASSERT_EQ(Save(name), 0);
    const std::string info = dir.File(name) + ".info";
    ASSERT_EQ(RunCommand("ffprobe -v error -show_entries stream_tags:format_tags -of default=nw=1 " +
                         dir.File(name) + " > " + info + " 2>&1"), 0);
    const std::string text = ReadFileText(info);
    EXPECT_NE(text.find("from the desk"), std::string::npos) << text;
    EXPECT_EQ(text.find("INFO"), std::string::npos) << text;
    ASSERT_EQ(Load(name), 0);
    EXPECT_EQ(CurrentComment(), "from the desk");
  }
}

// MPEG audio holds one or two channels: a four-channel save is refused with a box before
// the file is touched, not left to fail inside the library without a word.
TEST_F(Sndfile, Mp3RefusesMoreThanTwoChannelsBeforeTheFileIsTouched) {
  for (std::int16_t channels : {3, 4}) {
    SCOPED_TRACE(channels);
    InstallSample(std::vector<std::int16_t>(std::size_t(channels) * 2000, 100), 44100, channels,
                  sample::STYLE_SIGNED, 16, 0, "", 1);
    ws.ClearRecords();
    EXPECT_EQ(Save("o.mp3"), -1);
    ASSERT_EQ(ws.Boxes().size(), 1u);
    EXPECT_EQ(ws.Boxes()[0].caption, "Save File");
    EXPECT_FALSE(std::filesystem::exists(dir.File("o.mp3")));
  }
  InstallSample(std::vector<std::int16_t>(4000, 100), 44100, 2, sample::STYLE_SIGNED, 16, 0, "", 1);
  EXPECT_EQ(Save("o.mp3"), 0);
}

TEST_F(Sndfile, OpusAndMp3RefuseRatesTheyCannotHold) {
  InstallSample(std::vector<std::int16_t>(2000, 100), 44100, 1, sample::STYLE_SIGNED, 16, 0, "", 1);
  EXPECT_EQ(Save("o.opus"), -1);
  InstallSample(std::vector<std::int16_t>(2000, 100), 8012, 1, sample::STYLE_SIGNED, 16, 0, "", 1);
  EXPECT_EQ(Save("o.mp3"), -1);
  const auto boxes = ws.Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  for (const auto& b : boxes) {
    EXPECT_EQ(b.caption, "Save File");
    EXPECT_NE(b.text.find("cannot hold the sample's rate"), std::string::npos) << b.text;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("o.opus")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("o.mp3")));
  // 8000 Hz is an Opus rate.
  InstallSample(std::vector<std::int16_t>(2000, 100), 8000, 1, sample::STYLE_SIGNED, 16, 0, "", 1);
  EXPECT_EQ(Save("o.opus"), 0);
}

// Without the library: the program runs, native files load as ever, and a file that needs
// it (read or written) is refused with a message naming the package.
TEST_F(Sndfile, AMissingLibraryIsNamedInTheMessage) {
  ASSERT_EQ(Sh("cd " + dir.path() + " && sox src.wav a.flac && sox src.wav -b 24 s24.wav && "
               "sox src.wav -b 16 s16.wav"), 0);
  sf::SetLibraryName("libsndfile-not-here.so.1");
  EXPECT_EQ(sf::Get(), nullptr);
  EXPECT_EQ(Load("a.flac"), formats::FE_NO_LIBRARY);
  EXPECT_EQ(Load("s24.wav"), formats::FE_NO_LIBRARY);
  const std::string text = formats::FileErrorMessage(formats::FE_NO_LIBRARY, "/p");
  EXPECT_NE(text.find("\"libsndfile1\""), std::string::npos) << text;
  ASSERT_EQ(Load("s16.wav"), 0);
  EXPECT_EQ(Save("o.flac"), -1);
  ASSERT_EQ(ws.Boxes().size(), 1u);
  EXPECT_NE(ws.Boxes()[0].text.find("libsndfile1"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.File("o.flac")));
  EXPECT_EQ(Save("o.au"), 0);
  EXPECT_FALSE(sf::Bound());
}

// Content detection: what each signature gives, and what it leaves alone.
TEST(SndfileSniff, SignaturesAndNearMisses) {
  auto frame = [](Bytes& b, std::uint8_t h2) {  // MPEG-1 layer III, 128 kbit/s, 44100 Hz
    std::size_t len = 144 * 128000 / 44100 + ((h2 >> 1) & 1);
    Bytes f(len, 0);
    f[0] = 0xFF, f[1] = 0xFB, f[2] = h2;
    b.insert(b.end(), f.begin(), f.end());
  };
  Bytes twoFrames, oneFrame, badRate;
  frame(twoFrames, 0x90);
  frame(twoFrames, 0x92);
  frame(oneFrame, 0x90);
  oneFrame.resize(oneFrame.size() + 20, 0x55);
  frame(badRate, 0xF0);
  frame(badRate, 0xF0);
  Bytes id3flac = ByteWriter().Text("ID3").U8(3).U8(0).U8(0).Raw({0, 0, 0, 4}).Raw({1, 2, 3, 4})
                      .Text("fLaC").b;
  Bytes id3 = ByteWriter().Text("ID3").U8(4).U8(0).U8(0).Raw({0, 0, 0, 0}).b;
  auto ogg = [](const std::string& packet) {
    ByteWriter w;
    w.Text("OggS").U8(0).U8(2);
    for (int i = 0; i < 20; ++i) w.U8(0);
    w.U8(1).U8(std::uint8_t(packet.size())).Text(packet);
    return w.b;
  };
  auto aiff = [](const char* form, std::uint16_t bits, const char* kind) {
    ByteWriter w;
    w.Id("FORM").Be32(100).Id(form).Id("COMM").Be32(kind ? 24 : 18).Be16(1).Be32(0).Be16(bits)
        .Raw(Bytes(10, 0));
    if (kind) w.Id(kind).Raw({0, 0});
    return w.b;
  };
  struct Case { const char* what; Bytes bytes; std::int32_t type; } cases[] = {
      {"flac", ByteWriter().Text("fLaC").U8(0).b, formats::FT_FLAC},
      {"id3 before flac", id3flac, formats::FT_FLAC},
      {"id3", id3, formats::FT_MP3},
      {"two mpeg frames", twoFrames, formats::FT_MP3},
      {"one mpeg frame", oneFrame, 0},
      {"reserved mpeg rate", badRate, 0},
      {"vorbis", ogg("\x01vorbis"), formats::FT_OGG},
      {"opus", ogg("OpusHead"), formats::FT_OPUS},
      {"ogg of something else", ogg("\x80theora"), 0},
      {"w64", ByteWriter().Raw({'r', 'i', 'f', 'f', 0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28,
                                0xDB, 0x04, 0xC1, 0, 0}).Raw(Bytes(8, 0))
                  .Raw({'w', 'a', 'v', 'e', 0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0, 0xC0, 0x4F,
                        0x8E, 0xDB, 0x8A}).b, formats::FT_W64},
      {"caf", ByteWriter().Text("caff").Be16(1).Be16(0).b, formats::FT_CAF},
      {"rf64", ByteWriter().Id("RF64").Le32(0xFFFFFFFF).Id("WAVE").b, formats::FT_WAV},
      {"riff wave", ByteWriter().Id("RIFF").Le32(4).Id("WAVE").b, 0},
      {"aiff 24 bits", aiff("AIFF", 24, nullptr), formats::FT_AIFF},
      {"aifc float", aiff("AIFC", 32, "fl32"), formats::FT_AIFF},
      {"aiff 16 bits", aiff("AIFF", 16, nullptr), 0},
      {"aiff 12 bits", aiff("AIFF", 12, nullptr), 0},
      {"aifc ima4", aiff("AIFC", 16, "ima4"), 0},
      {"empty", Bytes{}, 0},
      {"short", Bytes{'f', 'L'}, 0},
  };
  for (const auto& c : cases) {
    sample::Stream in;
    in.OpenMemory(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(sf::Sniff(in), c.type) << c.what;
    EXPECT_EQ(in.Tell(), 0) << c.what;
  }
}

// The command line of a batch run converts a FLAC to every type, and a run that touches no
// such file never loads the library.
TEST_F(Sndfile, BatchRunConvertsAndLoadsTheLibraryOnlyWhenNeeded) {
  if (!std::filesystem::exists(ProgramPath())) GTEST_SKIP() << "the program is not built here";
  ASSERT_EQ(Sh("cd " + dir.path() + " && sox src.wav -b 16 -r 48000 in.flac && sox src.wav -b 16 "
               "small.wav trim 0 0.01"), 0);
  std::string script = "conv.cmd";
  std::string body;
  // (VOC holds its rate as a time constant: 48000 Hz comes back as 48012.)
  const char* outs[] = {"o.au", "o.aif", "o.wav", "o.iff", "o.flac", "o.ogg", "o.opus",
                        "o.mp3"};
  for (const char* o : outs) body += "call file 'SAVE', '" + dir.File(o) + "'\n";
  // The type words of a script name the new types.
  body += "call file 'SAVE', '" + dir.File("typed.snd") + "', 'FORMAT', 'OGG'\n"
          "call file 'OPEN', '" + dir.File("typed.snd") + "', 'FORMAT', 'OGG'\n"
          "say query('INFO', 'FORMAT')\n";
  WriteFileBytes(dir.File(script), body.data(), body.size());
  const std::string run = "cd " + dir.path() + " && env -u DISPLAY XDG_CONFIG_HOME=" +
                          dir.path() + "/cfg '" + ProgramPath() + "' --batch ";
  ASSERT_EQ(RunCommand(run + "in.flac conv.cmd >out 2>err"), 0) << ReadFileText(dir.File("err"));
  EXPECT_NE(ReadFileText(dir.File("out")).find("OGG\n"), std::string::npos);
  for (const char* o : outs) {
    SCOPED_TRACE(o);
    const std::string info = dir.File(std::string(o) + ".rate");
    ASSERT_EQ(RunCommand("ffprobe -v error -show_entries stream=sample_rate -of csv=p=0 " +
                         dir.File(o) + " > " + info + " 2>/dev/null"), 0);
    EXPECT_EQ(ReadFileText(info), "48000\n");
  }
  const std::string small = "call file 'SAVE', '" + dir.File("small.au") + "'\n";
  WriteFileBytes(dir.File("small.cmd"), small.data(), small.size());
  ASSERT_EQ(RunCommand(run + "small.wav small.cmd >out 2>err"), 0);
  ASSERT_EQ(RunCommand(run + "in.flac small.cmd >out 2>err.flac"), 0);
  ASSERT_EQ(RunCommand("cd " + dir.path() + " && LD_DEBUG=libs env -u DISPLAY XDG_CONFIG_HOME=" +
                       dir.path() + "/cfg '" + ProgramPath() +
                       "' --batch small.wav small.cmd >out 2>debug"), 0);
  EXPECT_EQ(ReadFileText(dir.File("debug")).find("libsndfile"), std::string::npos);
  ASSERT_EQ(RunCommand("cd " + dir.path() + " && LD_DEBUG=libs env -u DISPLAY XDG_CONFIG_HOME=" +
                       dir.path() + "/cfg '" + ProgramPath() +
                       "' --batch in.flac small.cmd >out 2>debug"), 0);
  EXPECT_NE(ReadFileText(dir.File("debug")).find("libsndfile"), std::string::npos);
}

}  // namespace
