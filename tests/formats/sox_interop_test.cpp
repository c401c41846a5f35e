// Files written by sox load with the values sox decodes; files we write decode in sox to the
// values we hold, within each format's own quantisation.
#include <gtest/gtest.h>

#include "common/format_fixture.h"
#include "formats/filetypes.h"
#include "formats/loadsave.h"
#include "sample/convert.h"
#include "settings/settings.h"

using namespace testing_support;

namespace {

// Each test gets its own temporary directory, in which SetUp has sox make two sources, st.wav and
// mo.wav; the tests then compare the sample we hold with what SoxValues reads from the same file.
class SoxInterop : public ::testing::Test {
 protected:
  // A skip or a failed ASSERT here keeps the test body from running, so the bodies can count on
  // both source files.
  void SetUp() override {
    if (!HaveProgram("sox")) GTEST_SKIP() << "sox is not installed";
    // A two-tone stereo source and a mono one, 0.05 s each.
    ASSERT_EQ(Sox("-n -r 8000 -c 2 -b 16 " + dir.File("st.wav") +
                  " synth 0.05 sine 440 sine 1330 gain -1"), 0);
    ASSERT_EQ(Sox("-n -r 11025 -c 1 -b 16 " + dir.File("mo.wav") + " synth 0.05 sine 300 gain -2"), 0);
  }
  int Sox(const std::string& args) { return RunCommand("sox -q " + args + " 2>/dev/null"); }

  // What sox decodes a file to, as 16-bit values.
  std::vector<std::int16_t> SoxValues(const std::string& file) {
    std::string raw = file + ".s16";
    // -L fixes the byte order of the raw output, which the loop below relies on whatever the
    // host's own order is.
    EXPECT_EQ(Sox(file + " -t raw -e signed -b 16 -L " + raw), 0) << file;
    Bytes b = ReadFileBytes(raw);
    std::vector<std::int16_t> v(b.size() / 2);
    // The low byte comes first: 0x00, 0x80 joins to 0x8000 and the cast makes it -32768.
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = std::int16_t(b[2 * i] | (b[2 * i + 1] << 8));
    return v;
  }

  // The result is read as soon as StartLoad returns, so the load has to be finished by then.
  int Load(const std::string& name) {
    formats::FileRequest req;
    // The load's FileError; -1 when it was refused.
    return formats::StartLoad(
               {.dir = dir.path() + "/", .name = name, .origin = formats::ORIGIN_CMDLINE}, req) ==
                   formats::StartResult::Started
               ? req.result
               : -1;
  }

  // Members are destroyed in reverse order, so the directory and the window system go before the
  // state they were built after.
  FormatsFixtureState state;
  ScriptedWindowSystem ws;
  TempDir dir;
};

TEST_F(SoxInterop, SoxFilesLoadWithTheValuesSoxDecodes) {
  struct Case { const char* name; const char* source; const char* options; std::int32_t type;
                std::int16_t channels; } cases[] = {
      {"ulaw.au", "mo.wav", "-e u-law", formats::FT_AU, 1},
      {"s8.au", "st.wav", "-e signed -b 8", formats::FT_AU, 2},
      {"s16be.au", "st.wav", "-e signed -b 16 -B", formats::FT_AU, 2},
      {"s16le.au", "mo.wav", "-e signed -b 16 -L", formats::FT_AU, 1},
      {"u8m.wav", "mo.wav", "-e unsigned -b 8", formats::FT_WAV, 1},
      {"u8s.wav", "st.wav", "-e unsigned -b 8", formats::FT_WAV, 2},
      {"s16m.wav", "mo.wav", "-b 16", formats::FT_WAV, 1},
      {"s16s.wav", "st.wav", "-b 16", formats::FT_WAV, 2},
      {"a16.aiff", "st.wav", "-b 16", formats::FT_AIFF, 2},
      {"a8.aiff", "mo.wav", "-b 8", formats::FT_AIFF, 1},
      {"m.8svx", "mo.wav", "", formats::FT_IFF, 1},
      {"s.8svx", "st.wav", "", formats::FT_IFF, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Sox(dir.File(c.source) + " " + c.options + " " + dir.File(c.name)), 0);
    // Sox decodes the converted file and not the source, so what u-law or 8 bits lose is missing
    // on both sides and the comparison can be exact.
    std::vector<std::int16_t> want = SoxValues(dir.File(c.name));
    ASSERT_FALSE(want.empty());
    ASSERT_EQ(Load(c.name), 0);
    EXPECT_EQ(sample::Shared().LoadedType(), c.type);
    EXPECT_EQ(sample::Shared().Current().format.channels, c.channels);
    EXPECT_EQ(CurrentValues(), want);
  }
}

TEST_F(SoxInterop, FilesWeWriteDecodeInSoxToOurValues) {
  using namespace sample;
  // Our sample: everything from the stereo source, so the values span the whole range.
  ASSERT_EQ(Load("st.wav"), 0);
  // A copy is needed because InstallSample replaces the current sample in each round.
  const std::vector<std::int16_t> values = CurrentValues();
  ASSERT_GT(values.size(), 100u);
  // Keeps the high byte; the shift rounds down, so 0x1234 gives 0x1200 and -1 gives -256.
  auto to8 = [](std::int16_t v) { return std::int16_t((v >> 8) * 256); };
  auto ulaw = [](std::int16_t v) { return UlawExpand(UlawCompress(v)); };
  auto same = [](std::int16_t v) { return v; };
  // The lambdas capture nothing and so convert to the plain function pointer in expect. Unsigned
  // 8-bit sound is expected to come out of an AU file as u-law, hence the ulaw entry for oul.au.
  struct Case {
    const char* name; std::int32_t type; std::int32_t style; std::int16_t size;
    std::int16_t (*expect)(std::int16_t);
  } cases[] = {
      {"o16.au", formats::FT_AU, STYLE_SIGNED, 16, same},
      {"o8.au", formats::FT_AU, STYLE_SIGNED, 8, to8},
      {"oul.au", formats::FT_AU, STYLE_UNSIGNED, 8, ulaw},
      {"o16.wav", formats::FT_WAV, STYLE_SIGNED, 16, same},
      {"o8.wav", formats::FT_WAV, STYLE_UNSIGNED, 8, to8},
      {"o16.aif", formats::FT_AIFF, STYLE_SIGNED, 16, same},
      {"o8.aif", formats::FT_AIFF, STYLE_SIGNED, 8, to8},
      {"o16.aiff", formats::FT_AUTO, STYLE_SIGNED, 16, same},  // the type from ".aiff"
      {"o.8svx", formats::FT_IFF, STYLE_SIGNED, 8, to8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InstallSample(values, 8000, 2, c.style, c.size, 0, "", 1);
    formats::FileRequest req;
    // StartSave's return value tells whether the save was accepted; the outcome of the writing
    // itself is in req.result.
    ASSERT_EQ(formats::StartSave(0, 0, dir.path() + "/", c.name, c.type, formats::ORIGIN_REXX, 0,
                                 req), 0);
    ASSERT_EQ(req.result, 0);
    std::vector<std::int16_t> want(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) want[i] = c.expect(values[i]);
    EXPECT_EQ(SoxValues(dir.File(c.name)), want);
    // Raw values carry no rate, so the rate in the header is checked apart, through soxi.
    std::string info = dir.File(c.name) + ".info";
    ASSERT_EQ(RunCommand("soxi -r " + dir.File(c.name) + " > " + info + " 2>/dev/null"), 0);
    Bytes rate = ReadFileBytes(info);
    EXPECT_EQ(std::string(rate.begin(), rate.end()), "8000\n");
  }
}

}  // namespace
