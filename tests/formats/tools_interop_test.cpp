// sox and ffmpeg as the judges of what we write and the makers of what we read: every format
// we write from every kind of source decodes in them to the values, rate and channels we
// hold; the files they write (and the standard layouts users bring) load with their values.
#include <gtest/gtest.h>

#include <cstring>

#include "common/format_fixture.h"
#include "formats/filetypes.h"
#include "formats/loadsave.h"
#include "sample/convert.h"
#include "settings/settings.h"

using namespace testing_support;

namespace {

std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

class ToolsInterop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveProgram("sox") || !HaveProgram("ffmpeg") || !HaveProgram("ffprobe"))
      GTEST_SKIP() << "sox and ffmpeg are not installed";
    ASSERT_EQ(Sox("-n -r 11025 -c 2 -b 16 " + dir.File("st.wav") +
                  " synth 0.12 sine 440 sine 1330 gain -1"), 0);
    ASSERT_EQ(Load("st.wav"), 0);
    stereo = CurrentValues();
    ASSERT_EQ(stereo.size(), 2646u);
  }
  int Sox(const std::string& args) { return RunCommand("sox -q " + args + " 2>/dev/null"); }
  int Ffmpeg(const std::string& args) {
    return RunCommand("ffmpeg -nostdin -v error -y " + args + " 2>/dev/null");
  }
  // A command's standard output and error.
  std::string Output(const std::string& cmd) {
    std::string out = dir.File("out.txt");
    RunCommand(cmd + " > " + out + " 2>&1");
    return Text(ReadFileBytes(out));
  }
  // What sox decodes a file to, as 16-bit values; empty when sox refuses it.
  std::vector<std::int16_t> SoxValues(const std::string& file) {
    std::string raw = file + ".s16";
    if (Sox(file + " -t raw -e signed -b 16 -L " + raw) != 0) return {};
    return Words(ReadFileBytes(raw));
  }
  std::vector<std::int16_t> FfmpegValues(const std::string& file) {
    std::string raw = file + ".ff16";
    if (Ffmpeg("-i " + file + " -f s16le -c:a pcm_s16le " + raw) != 0) return {};
    return Words(ReadFileBytes(raw));
  }
  static std::vector<std::int16_t> Words(const Bytes& b) {
    std::vector<std::int16_t> v(b.size() / 2);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = std::int16_t(b[2 * i] | (b[2 * i + 1] << 8));
    return v;
  }
  // "channels=2\nsample_rate=11025\n" from ffprobe, or what it said instead.
  std::string Probe(const std::string& file, const std::string& what) {
    return Output("ffprobe -v error -show_entries " + what + " -of default=nw=1 " + file);
  }
  int Load(const std::string& name) {
    formats::FileRequest req;
    // The load's FileError; -1 when it was refused.
    return formats::StartLoad(
               {.dir = dir.path() + "/", .name = name, .origin = formats::ORIGIN_CMDLINE}, req) ==
                   formats::StartResult::Started
               ? req.result
               : -1;
  }
  int Save(const std::string& name, std::int32_t type) {
    formats::FileRequest req;
    int r = formats::StartSave(0, 0, dir.path() + "/", name, type, formats::ORIGIN_REXX, 0, req);
    return r != 0 ? -1 : req.result;
  }

  FormatsFixtureState state;
  ScriptedWindowSystem ws;
  TempDir dir;
  std::vector<std::int16_t> stereo;
};

std::int16_t Same(std::int16_t v) { return v; }
std::int16_t High(std::int16_t v) { return std::int16_t((v >> 8) * 256); }
std::int16_t Ulaw(std::int16_t v) { return sample::UlawExpand(sample::UlawCompress(v)); }

// Odd lengths and odd comments everywhere: each written file decodes in sox (and in ffprobe
// where it knows the format) to our values, channels and rate.
TEST_F(ToolsInterop, EveryFormatWeWriteDecodesInSoxAndFfprobe) {
  using namespace sample;
  struct Case {
    const char* name; std::int32_t type; std::int32_t rate; std::int16_t channels;
    std::int32_t style; std::int16_t size; std::size_t values;
    std::int16_t (*expect)(std::int16_t); bool probe;
  } cases[] = {
      {"o16.wav", formats::FT_WAV, 11025, 2, STYLE_SIGNED, 16, 1202, Same, true},
      {"o8.wav", formats::FT_WAV, 11025, 1, STYLE_UNSIGNED, 8, 1201, High, true},
      {"o.au", formats::FT_AU, 11025, 2, STYLE_SIGNED, 16, 1202, Same, true},
      {"oul.au", formats::FT_AU, 8000, 1, STYLE_ULAW, 8, 1201, Ulaw, true},
      {"o8.aif", formats::FT_AIFF, 11025, 1, STYLE_SIGNED, 8, 1201, High, true},
      {"o16.aif", formats::FT_AIFF, 11025, 2, STYLE_SIGNED, 16, 1202, Same, true},
      {"o.8svx", formats::FT_IFF, 65535, 1, STYLE_SIGNED, 8, 1201, High, true},
      {"os.8svx", formats::FT_IFF, 11025, 2, STYLE_SIGNED, 8, 1202, High, false},
      {"om.voc", formats::FT_VOC, 11111, 1, STYLE_SIGNED, 16, 1201, High, true},
      {"os.voc", formats::FT_VOC, 11025, 2, STYLE_SIGNED, 16, 1202, High, true},
      {"o.sf", formats::FT_SF, 11025, 2, STYLE_SIGNED, 16, 1202, Same, false},
      {"o.smp", formats::FT_SMP, 11025, 1, STYLE_SIGNED, 16, 1201, Same, false},
      {"o.hcom", formats::FT_HCOM, 22050, 1, STYLE_SIGNED, 16, 1201, High, false},
      {"one.hcom", formats::FT_HCOM, 11025, 1, STYLE_SIGNED, 16, 1, High, false},
  };
  for (const std::string comment : {"odd", "IRCAM sound sample format"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " / " + comment);
      std::vector<std::int16_t> values(stereo.begin(), stereo.begin() + long(c.values));
      InstallSample(values, c.rate, c.channels, c.style, c.size, 0, comment, 1);
      ASSERT_EQ(Save(c.name, c.type), 0);
      const std::string file = dir.File(c.name);
      std::vector<std::int16_t> want;
      for (std::size_t i = 0; i < values.size(); ++i) want.push_back(c.expect(values[i]));
      EXPECT_EQ(SoxValues(file), want);
      // sox reads its files without a word; AU headers shorter than 28 bytes (a comment of
      // under four characters) are the AU layout and only draw a remark.
      // (Its report of a VOC text block is no warning about the file.)
      if (c.type != formats::FT_AU) {
        std::string warnings = Output("sox -V2 " + file + " -n 2>&1 | grep -v 'VOC TEXT'");
        EXPECT_EQ(warnings.find("WARN"), std::string::npos) << warnings;
      }
      const std::string channels = std::to_string(c.channels);
      EXPECT_EQ(Output("soxi -V1 -c " + file), channels + "\n");
      // The VOC rate travels as a time constant and changes on the way by design.
      if (c.type != formats::FT_VOC) {
        EXPECT_EQ(Output("soxi -V1 -r " + file), std::to_string(c.rate) + "\n");
      }
      if (c.probe) {
        std::string p = Probe(file, "stream=channels");
        EXPECT_EQ(p, "channels=" + channels + "\n");
        if (c.type != formats::FT_VOC) {
          EXPECT_EQ(Probe(file, "stream=sample_rate"), "sample_rate=" + std::to_string(c.rate) + "\n");
        }
        EXPECT_EQ(FfmpegValues(file), want);
      }
    }
  }
}

// The LIST INFO of another writer comes back byte for byte, and every tag with it; a comment
// from another format becomes an INFO comment item that both tools show and we read back.
TEST_F(ToolsInterop, WaveCommentsKeepTheirBytesAndReachTheTools) {
  ASSERT_EQ(Ffmpeg("-i " + dir.File("st.wav") + " -metadata title=Tune -metadata comment=Hi "
                   "-metadata artist=Someone " + dir.File("tags.wav")), 0);
  auto listOf = [](const Bytes& f) {
    for (std::size_t at = 12; at + 8 <= f.size();) {
      std::uint32_t n = Le32At(f, at + 4);
      if (std::memcmp(&f[at], "LIST", 4) == 0) return Bytes(f.begin() + long(at) + 8, f.begin() + long(at + 8 + n));
      at += 8 + n + (n & 1);
    }
    return Bytes{};
  };
  ASSERT_EQ(Load("tags.wav"), 0);
  ASSERT_EQ(Save("back.wav", formats::FT_WAV), 0);
  const Bytes theirs = listOf(ReadFileBytes(dir.File("tags.wav")));
  ASSERT_FALSE(theirs.empty());
  EXPECT_EQ(listOf(ReadFileBytes(dir.File("back.wav"))), theirs);
  std::string tags = Probe(dir.File("back.wav"), "format_tags=title,comment,artist");
  EXPECT_NE(tags.find("TAG:title=Tune"), std::string::npos) << tags;
  EXPECT_NE(tags.find("TAG:comment=Hi"), std::string::npos) << tags;
  EXPECT_NE(tags.find("TAG:artist=Someone"), std::string::npos) << tags;

  for (const std::string comment : {"hello", "ab", "x", "Varnek 1.38  "}) {
    SCOPED_TRACE(comment);
    InstallSample(stereo, 11025, 2, sample::STYLE_SIGNED, 16, 0, comment, 1);
    ASSERT_EQ(Save("c.au", formats::FT_AU), 0);
    ASSERT_EQ(Load("c.au"), 0);
    ASSERT_EQ(Save("c.wav", formats::FT_WAV), 0);
    EXPECT_EQ(SoxValues(dir.File("c.wav")), stereo);
    EXPECT_EQ(Probe(dir.File("c.wav"), "format_tags=comment"), "TAG:comment=" + comment + "\n");
    EXPECT_EQ(FfmpegValues(dir.File("c.wav")), stereo);
    ASSERT_EQ(Load("c.wav"), 0);
    EXPECT_EQ(CurrentComment(), comment);
    // And once more: the list read back is written back as it was.
    ASSERT_EQ(Save("d.wav", formats::FT_WAV), 0);
    EXPECT_EQ(listOf(ReadFileBytes(dir.File("d.wav"))), listOf(ReadFileBytes(dir.File("c.wav"))));
  }
}

// A-law, float and pipe-written AU files from sox.
TEST_F(ToolsInterop, AuFilesOfEveryKindSoxWrites) {
  ASSERT_EQ(Sox(dir.File("st.wav") + " -e a-law " + dir.File("alaw.au")), 0);
  ASSERT_EQ(Load("alaw.au"), 0);
  EXPECT_EQ(CurrentValues(), SoxValues(dir.File("alaw.au")));
  EXPECT_EQ(sample::Shared().Current().format.style, sample::STYLE_ALAW);
  EXPECT_EQ(sample::Shared().Current().format.channels, 2);

  // Written to a pipe: the size is unknown (all bits set) and runs to the end.
  ASSERT_EQ(RunCommand("sox -q " + dir.File("st.wav") + " -t raw - | sox -q -t raw -r 11025 -c 2 "
                       "-e signed -b 16 - -t au - 2>/dev/null | cat > " + dir.File("pipe.au")), 0);
  ASSERT_EQ(Be32At(ReadFileBytes(dir.File("pipe.au")), 8), 0xFFFFFFFFu);
  ASSERT_EQ(Load("pipe.au"), 0);
  EXPECT_EQ(CurrentValues(), stereo);

  // An encoding we do not read is refused as AU, never read as headerless u-law.
  ASSERT_EQ(Sox(dir.File("st.wav") + " -e float -b 32 " + dir.File("float.au")), 0);
  settings::Global().SetFlag(settings::SF_REQUIRE_AU_HEADER, false);
  EXPECT_EQ(Load("float.au"), formats::FE_STYLE);
  EXPECT_EQ(CurrentValues(), stereo);  // the failed load left the previous sample
}

// Standard files users bring: extensible WAV, A-law WAV, AIFF-C, AVI as ffmpeg writes it.
TEST_F(ToolsInterop, StandardFilesFromSoxAndFfmpegLoad) {
  ASSERT_EQ(Sox("-n -r 8000 -c 4 -b 16 " + dir.File("four.wav") + " synth 0.02 sine 300 sine 500 "
                "sine 700 sine 900 gain -2"), 0);
  struct Case { const char* name; std::string make; std::int16_t channels; std::int32_t type; } cases[] = {
      {"ext16.wav", "sox -q four.wav -b 16 ext16.wav", 4, formats::FT_WAV},
      {"ext8.wav", "sox -q four.wav -b 8 -e unsigned ext8.wav", 4, formats::FT_WAV},
      {"ffext16.wav", "ffmpeg -v error -i four.wav -c:a pcm_s16le ffext16.wav", 4, formats::FT_WAV},
      {"ffext8.wav", "ffmpeg -v error -i four.wav -c:a pcm_u8 ffext8.wav", 4, formats::FT_WAV},
      {"alaw.wav", "sox -q st.wav -e a-law alaw.wav", 2, formats::FT_WAV},
      {"ffalaw.wav", "ffmpeg -v error -i st.wav -c:a pcm_alaw ffalaw.wav", 2, formats::FT_WAV},
      // u-law (tag 7) with its fact chunk; a broadcast WAV's bext: no unknown-chunk box.
      {"ulaw.wav", "sox -q st.wav -e u-law ulaw.wav", 2, formats::FT_WAV},
      {"ffulaw.wav", "ffmpeg -v error -i st.wav -c:a pcm_mulaw ffulaw.wav", 2, formats::FT_WAV},
      {"bext.wav", "ffmpeg -v error -i st.wav -c:a pcm_s16le -write_bext 1 bext.wav", 2,
       formats::FT_WAV},
      {"piped.wav", "sh -c 'ffmpeg -nostdin -v error -i st.wav -f wav - | cat > piped.wav'", 2,
       formats::FT_WAV},
      {"none.aifc", "sox -q st.wav -t aifc -e signed -b 16 none.aifc", 2, formats::FT_AIFF},
      {"sowt.aif", "ffmpeg -v error -i st.wav -c:a pcm_s16le -f aiff sowt.aif", 2, formats::FT_AIFF},
      {"s16.avi", "ffmpeg -v error -i st.wav -c:a pcm_s16le s16.avi", 2, formats::FT_AVI},
      {"u8.avi", "ffmpeg -v error -i st.wav -ac 1 -c:a pcm_u8 u8.avi", 1, formats::FT_AVI},
      {"movie.avi", "ffmpeg -v error -f lavfi -i color=c=red:s=16x16:r=10:d=0.05 -i st.wav "
                    "-c:v rawvideo -pix_fmt bgr24 -c:a pcm_s16le -shortest movie.avi", 2,
       formats::FT_AVI},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(RunCommand("cd " + dir.path() + " && " + c.make + " 2>/dev/null </dev/null"), 0);
    const std::vector<std::int16_t> want = FfmpegValues(dir.File(c.name));
    ASSERT_FALSE(want.empty());
    ws.ClearRecords();
    ASSERT_EQ(Load(c.name), 0);
    EXPECT_EQ(sample::Shared().LoadedType(), c.type);
    EXPECT_EQ(sample::Shared().Current().format.channels, c.channels);
    EXPECT_EQ(CurrentValues(), want);
    EXPECT_TRUE(ws.Boxes().empty());
    if (c.type == formats::FT_AVI) {
      // The same without its index: the movie data is walked instead.
      Bytes f = ReadFileBytes(dir.File(c.name));
      std::size_t at = 12;
      while (at + 8 <= f.size() && std::memcmp(&f[at], "idx1", 4) != 0)
        at += 8 + Le32At(f, at + 4) + (Le32At(f, at + 4) & 1);
      ASSERT_LT(at, f.size());
      f.resize(at);
      const std::uint32_t riff = std::uint32_t(at - 8);
      std::memcpy(&f[4], &riff, 4);
      WriteFileBytes(dir.File("noindex.avi"), f);
      ASSERT_EQ(Load("noindex.avi"), 0);
      EXPECT_EQ(CurrentValues(), want);
    }
  }
}

}  // namespace
