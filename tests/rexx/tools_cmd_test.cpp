// TOOLS commands through real scripts run unattended: the parse rules with their codes and
// texts, every tool end to end on the values the engines' own tests pin, a halt during an
// effect, and the exit status of a batch run whose effect failed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "common/rexx_script.h"
#include "common/scripted_ws.h"
#include "common/settings_env.h"
#include "common/values.h"
#include "effects/effects.h"
#include "formats/codec.h"
#include "ids.h"
#include "pm/api.h"
#include "os/thread.h"
#include "process/process.h"
#include "rexx/context.h"
#include "rexx/host.h"
#include "rexx/language.h"
#include "sample/sample.h"
#include "settings/settings.h"

using namespace rexx;
using testing_support::Captured;
using testing_support::RunBatch;
using Values = std::vector<std::int16_t>;
using Lines = std::vector<std::string>;

namespace {

// Makes v the current sample. The values are interleaved by channel and v.size() counts them all,
// so 4 values on 2 channels are 2 frames. The comment text is there for the end-to-end test, which
// checks that a tool carries it over to its result.
void Install(const Values& v, int channels, int rate) {
  sample::SampleFormat f;
  f.channels = static_cast<std::int16_t>(channels);
  f.rate = rate;
  f.style = sample::STYLE_SIGNED;
  f.size = sample::SIZE_WORD;
  f.originType = formats::FT_WAV;
  sample::Shared().Replace(f, static_cast<std::int32_t>(v.size()), sample::Comment::Copy("kept", 4),
                           testing_support::MakeValues(v));
}

// Returns a copy, so a list taken before a command can be compared with one taken after it.
// Without a sample the list is empty, which lets the same comparison work on an empty store.
Values Current() {
  const sample::SampleBuffer b = sample::Shared().Current();
  return b.data ? Values(b.data.get(), b.data.get() + b.count) : Values{};
}

// Splits at line feeds. A final line feed adds no empty entry, so "AU\nIFF\n" gives two lines,
// while an empty line in the middle is kept. Text after the last line feed still counts as a line.
Lines SplitLines(const std::string& s) {
  Lines out;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t j = s.find('\n', i);
    if (j == std::string::npos) j = s.size();
    out.push_back(s.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

// Sample, selection, settings and host are global and shared with the batch runs, so a test
// installs its sample, runs a script and then reads the result straight from the shared store.
// SetUp therefore has to clear whatever an earlier test left behind.
class ToolsScripts : public ::testing::Test {
 protected:
  void SetUp() override {
    settings::Global().Reset();
    sample::Clear(sample::Shared());
    effects::SetSelection({});
    // Test mode left on by a test that stopped early would make the following tools accept their
    // commands without running.
    TheHost().testMode = false;
  }
  void TearDown() override {
    sample::Clear(sample::Shared());
    effects::SetSelection({});
  }
  // A batch run of one script; the sample in memory is whatever the test installed.
  Captured Batch(const std::string& body) {
    testing_support::WriteFileBytes(dir.File("t.cmd"), body.data(), body.size());
    return RunBatch(dir, {dir.File("t.cmd")});
  }
  testing_support::TempDir dir;
  // Declared after dir because its value is the path of that directory, and members are
  // initialised in the order of their declaration.
  testing_support::ScopedEnv config{"XDG_CONFIG_HOME", dir.path().c_str()};
};

struct ParseRow {
  const char* command;
  // What DispatchCommand returns. A script does not see this number: on failure its RC holds the
  // message text.
  int code;
  const char* message;  // nullptr: the command length, as any success leaves it
};

// Each row fails before anything runs, so the sample stays exactly as it was. The texts come
// from a real unattended script (RC of each command), the codes from the same handler.
void ExpectParseRows(const std::vector<ParseRow>& rows, const char* preamble = "") {
  // With this switch on, the script goes on after a rejected command and reaches the say that
  // prints its RC. The switch and the preamble print nothing themselves, so the output has exactly
  // one line for each row.
  std::string body = std::string("'VARNEK IGNORE_SYNTAX_ERRORS YES'\n") + preamble;
  // Each command stands between single quotes so that REXX passes it on as written; a row must
  // therefore not contain a single quote.
  for (const ParseRow& r : rows) body += std::string("'") + r.command + "'\nsay rc\n";
  const Values before = Current();
  testing_support::TempDir dir;
  testing_support::WriteFileBytes(dir.File("p.cmd"), body.data(), body.size());
  Captured c = RunBatch(dir, {dir.File("p.cmd")});
  Lines said = SplitLines(c.out);
  // Has to be an ASSERT: the loop below indexes said by row, and a script that stopped early would
  // leave it too short.
  ASSERT_EQ(said.size(), rows.size()) << c.out << c.err;
  ScriptContext ctx;
  // Each row is checked twice: the line its script printed, then a direct call of the dispatcher,
  // which alone yields the numeric code.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ParseRow& r = rows[i];
    // After a success RC is the length of the command, so "TOOLS RATE 1" gives the text 12.
    const std::string want = r.message ? r.message : std::to_string(std::string(r.command).size());
    EXPECT_EQ(said[i], want) << r.command;
    std::string result;
    const std::string cmd = r.command;
    EXPECT_EQ(DispatchCommand(ctx, cmd.data(), static_cast<long>(cmd.size()), result), r.code)
        << r.command;
    EXPECT_EQ(result, want) << r.command;
  }
  // Compared once after both passes, so it covers the script and the direct calls together.
  EXPECT_EQ(Current(), before);
  EXPECT_FALSE(TheHost().effectFailed);
}

}  // namespace

TEST_F(ToolsScripts, ParseErrorsOnAStereoSample) {
  // 200 values on 2 channels make 100 frames, so the rows that need 1 or 4 channels fail on the
  // shape of the sample.
  Install(Values(200, 1000), 2, 8000);
  // The rows also pin which error wins. An AVERAGE 4_TO_1 without any FROM reports the missing
  // keyword, and only with FROM FL does it report that the sample has 2 channels instead of 4.
  // BALANCE4 differs: with just FL 50, still incomplete, it already reports the channels. Where
  // AVERAGE 2_TO_1 has no further word, the message quotes an empty word, which explains its two
  // blanks in a row.
  ExpectParseRows({
      {"TOOLS", 1544, "Error:  Missing required keyword"},
      {"TOOLS ECHO", 1540, "Error:  Keyword ECHO does not apply to this command"},
      {"TOOLS RATE", 1543, "Error:  Missing required parameter for keyword RATE"},
      {"TOOLS RATE 0", 1538, "Error:  Invalid value 0"},
      {"TOOLS RATE 70000", 1538, "Error:  Invalid value 70000"},
      {"TOOLS RATE 8000 NOW", 12, "Error:  Extra information ignored starting with NOW"},
      {"TOOLS FORMAT", 1543, "Error:  Missing required parameter for keyword FORMAT"},
      {"TOOLS FORMAT AVI", 1539, "Error:  Parameter AVI does not apply to the keyword FORMAT"},
      {"TOOLS FORMAT MP4", 1539, "Error:  Parameter MP4 does not apply to the keyword FORMAT"},
      {"TOOLS FORMAT W64", 1539, "Error:  Parameter W64 does not apply to the keyword FORMAT"},
      {"TOOLS FORMAT AU WAV", 12, "Error:  Extra information ignored starting with WAV"},
      {"TOOLS AVERAGE", 1543, "Error:  Missing required parameter for keyword AVERAGE"},
      {"TOOLS AVERAGE 3_TO_1", 1539, "Error:  Parameter 3_TO_1 does not apply to the keyword AVERAGE"},
      {"TOOLS AVERAGE 2_TO_1", 1540, "Error:   cannot be used as a keyword for this command"},
      {"TOOLS AVERAGE 2_TO_1 TO LEFT", 1540, "Error:  TO cannot be used as a keyword for this command"},
      {"TOOLS AVERAGE 2_TO_1 FROM", 1543, "Error:  Missing required parameter for keyword FROM"},
      {"TOOLS AVERAGE 2_TO_1 FROM UP", 1539, "Error:  Parameter UP does not apply to the keyword FROM"},
      {"TOOLS AVERAGE 2_TO_1 FROM LEFT FROM RIGHT", 12, "Error:  Extra information ignored starting with FROM"},
      {"TOOLS AVERAGE 4_TO_1", 1543, "Error:  Missing required keyword"},
      {"TOOLS AVERAGE 4_TO_2", 1543, "Error:  Missing required keyword"},
      {"TOOLS AVERAGE 4_TO_1 FROM FL TO L", 1284, "Error:  Keyword TO does not apply to this command"},
      {"TOOLS AVERAGE 4_TO_1 FROM XX", 1539, "Error:  Parameter XX does not apply to the keyword FROM"},
      {"TOOLS AVERAGE 4_TO_2 FROM FL FROM FR", 1547, "Error:  Unbalanced keyword FROM"},
      {"TOOLS AVERAGE 4_TO_2 TO L", 1547, "Error:  Unbalanced keyword TO"},
      {"TOOLS AVERAGE 4_TO_2 FROM FL TO L FROM RR", 1547, "Error:  Unbalanced keyword FROM"},
      {"TOOLS AVERAGE 4_TO_2 FROM FL TO C", 1539, "Error:  Parameter C does not apply to the keyword TO"},
      {"TOOLS AVERAGE 4_TO_2 FROM FL TO", 1543, "Error:  Missing required parameter for keyword TO"},
      {"TOOLS AVERAGE 4_TO_1 FROM FL", 1538,
       "Error:  The operation specifies 4 channels, but the current samples has 2 channels."},
      {"TOOLS DUPE 1_TO_3", 1539, "Error:  Parameter 1_TO_3 does not apply to the keyword DUPE"},
      {"TOOLS DUPE 1_TO_2", 1538,
       "Error:  The operation specifies 1 channels, but the current samples has 2 channels."},
      {"TOOLS DUPE 1_TO_4 FROM L", 12, "Error:  Extra information ignored starting with FROM"},
      {"TOOLS DUPE 2_TO_4", 1543, "Error:  Missing required keyword"},
      {"TOOLS DUPE 2_TO_4 FROM L TO FL FROM R TO FR FROM L TO RL", 1543, "Error:  Missing required keyword"},
      {"TOOLS DUPE 2_TO_4 FROM X", 1539, "Error:  Parameter X does not apply to the keyword FROM"},
      {"TOOLS DUPE 2_TO_4 FROM L TO XX", 1539, "Error:  Parameter XX does not apply to the keyword TO"},
      {"TOOLS DUPE 2_TO_4 FROM L FROM R", 1547, "Error:  Unbalanced keyword FROM"},
      {"TOOLS DUPE 2_TO_4 TO FL", 1547, "Error:  Unbalanced keyword TO"},
      {"TOOLS DUPE 2_TO_4 AT L", 1284, "Error:  Keyword AT does not apply to this command"},
      {"TOOLS SPEED", 1543, "Error:  Missing required parameter for keyword SPEED"},
      {"TOOLS SPEED FAST", 1539, "Error:  Parameter FAST does not apply to the keyword SPEED"},
      {"TOOLS SPEED 0", 1539, "Error:  Parameter 0 does not apply to the keyword SPEED"},
      {"TOOLS FILTER", 1543, "Error:  Missing required parameter for keyword FILTER"},
      {"TOOLS FILTER NOTCH", 1539, "Error:  Parameter NOTCH does not apply to the keyword FILTER"},
      {"TOOLS FILTER BANDPASS", 1543, "Error:  Missing required keyword"},
      {"TOOLS FILTER BANDPASS ADD_NOISE YES", 1543, "Error:  Missing required keyword"},
      {"TOOLS FILTER BANDPASS CENTER 1000 START 500", 1549,
       "Error:  Cannot mix START with CENTER and WIDTH keywords"},
      {"TOOLS FILTER BANDPASS WIDTH 10 CUTOFF 500", 1549,
       "Error:  Cannot mix END with CENTER and WIDTH keywords"},
      {"TOOLS FILTER BANDPASS START 10 CENTER 500", 1549,
       "Error:  Cannot mix CENTER with START and CUTOFF keywords"},
      {"TOOLS FILTER BANDPASS CUTOFF 10 WIDTH 500", 1549,
       "Error:  Cannot mix WIDTH with START and CUTOFF keywords"},
      {"TOOLS FILTER BANDPASS WIDTH", 1543, "Error:  Missing required parameter for keyword WIDTH"},
      {"TOOLS FILTER BANDPASS START 100 START 200", 1549, "Error:  Duplicate keyword START"},
      {"TOOLS FILTER BANDPASS START 0", 1538, "Error:  Invalid value 0"},
      {"TOOLS FILTER BANDPASS START 10 ADD_NOISE MAYBE", 1539, "Error:  Expected YES or NO and found MAYBE"},
      {"TOOLS FILTER BANDPASS GAIN 1", 1540, "Error:  Keyword GAIN does not apply to this command"},
      {"TOOLS FILTER LOWPASS CENTER 1000", 1543, "Error:  Missing required keyword"},
      {"TOOLS FILTER LOWPASS CENTER 1000 GAIN 1.5", 1538, "Error:  Invalid value 1.5"},
      {"TOOLS FILTER LOWPASS CENTER 1000 CENTER 2", 1549, "Error:  Duplicate keyword CENTER"},
      {"TOOLS FILTER LOWPASS START 1", 1284, "Error:  Keyword START does not apply to this command"},
      {"TOOLS FILTER LOWPASS GAIN", 1543, "Error:  Missing required parameter for keyword GAIN"},
      {"TOOLS EFFECT", 1543, "Error:  Missing required parameter for keyword EFFECT"},
      {"TOOLS EFFECT CHORUS", 1539, "Error:  Parameter CHORUS does not apply to the keyword EFFECT"},
      {"TOOLS EFFECT ECHO MARK 0:01.0", 1547, "Error:  Unbalanced keyword MARK"},
      {"TOOLS EFFECT ECHO VOLUME 0.5", 1547, "Error:  Unbalanced keyword VOLUME"},
      {"TOOLS EFFECT ECHO MARK 1 MARK 2", 1547, "Error:  Unbalanced keyword MARK"},
      {"TOOLS EFFECT ECHO MARK", 775, "Error:  Missing required parameter for keyword MARK"},
      {"TOOLS EFFECT ECHO MARK 0 VOLUME 0.5", 770, "Error:  Invalid value 0"},
      {"TOOLS EFFECT ECHO MARK -1 VOLUME 0.5", 770, "Error:  Invalid value -1"},
      {"TOOLS EFFECT ECHO MARK 1 VOLUME 2", 1538, "Error:  Invalid value 2"},
      {"TOOLS EFFECT ECHO MARK 1 VOLUME", 1543, "Error:  Missing required parameter for keyword VOLUME"},
      {"TOOLS EFFECT ECHO DELAY 1", 1284, "Error:  Keyword DELAY does not apply to this command"},
      {"TOOLS EFFECT INVERT NOW", 12, "Error:  Extra information ignored starting with NOW"},
      {"tools effect reverse now", 12, "Error:  Extra information ignored starting with now"},
      {"TOOLS EFFECT VIBRO SPEED 31 DEPTH 0.5", 1538, "Error:  Invalid value 31"},
      {"TOOLS EFFECT VIBRO SPEED 5", 1543, "Error:  Missing required keyword"},
      {"TOOLS EFFECT VIBRO SPEED 5 SPEED 6", 1549, "Error:  Duplicate keyword SPEED"},
      {"TOOLS EFFECT VIBRO RATE 5", 1284, "Error:  Keyword RATE does not apply to this command"},
      {"TOOLS EFFECT FADE DIRECTION IN METHOD STEP", 1539,
       "Error:  Parameter STEP does not apply to the keyword METHOD"},
      {"TOOLS EFFECT FADE DIRECTION UP METHOD LINEAR", 1539,
       "Error:  Parameter UP does not apply to the keyword DIRECTION"},
      {"TOOLS EFFECT FADE DIRECTION IN", 1543, "Error:  Missing required keyword"},
      {"TOOLS EFFECT LIMIT", 1543, "Error:  Missing required keyword"},
      {"TOOLS EFFECT LIMIT MULTIPLE 1.5 ALLOWCLIPPING YES", 12,
       "Error:  Extra information ignored starting with ALLOWCLIPPING"},
      {"TOOLS EFFECT LIMIT ALLOWCLIPPING YES", 1543, "Error:  Missing required keyword"},
      {"TOOLS EFFECT LIMIT MAX 0", 1538, "Error:  Invalid value 0"},
      {"TOOLS EFFECT LIMIT MAX", 1543, "Error:  Missing required parameter for keyword MAX"},
      {"TOOLS EFFECT LIMIT MULTIPLE 2.5", 1538, "Error:  Invalid value 2.5"},
      {"TOOLS EFFECT LIMIT LOUD 2", 1284, "Error:  Keyword LOUD does not apply to this command"},
      {"TOOLS EFFECT BALANCE4 FL 50", 1538,
       "Error:  The operation specifies 4 channels, but the current samples has 2 channels."},
      {"TOOLS EFFECT BALANCE2 L 50 R 50 METHOD STEP", 1543, "Error:  Missing required keyword"},
      {"TOOLS EFFECT BALANCE2 L 50 R 101 METHOD STEP DIRECTION IN", 1538, "Error:  Invalid value 101"},
      {"TOOLS EFFECT BALANCE2 FL 50", 1284, "Error:  Keyword FL does not apply to this command"},
      {"TOOLS EFFECT BALANCE2 L 50 L 60", 1549, "Error:  Duplicate keyword L"},
  });
}

// Every tool, complete and then followed by a stray word: nothing runs, the sample, its file
// type and the selection stay. A fixed-shape command reports the word as extra information;
// where the command is a list of keyword pairs the word is read as a keyword it does not take.
TEST_F(ToolsScripts, ACompleteCommandFollowedByAStrayWordChangesNothing) {
  Install(Values(200, 1000), 2, 8000);
  // A selection that is neither empty nor the whole sample, so that any reset or adjustment of it
  // would show.
  effects::SetSelection({10, 50, 0});
  const std::int32_t type = sample::Shared().LoadedType();
  const char* extra = "Error:  Extra information ignored starting with x";
  const char* notTaken = "Error:  Keyword x does not apply to this command";
  // AVERAGE 4_TO_2 does not fit this stereo sample, yet its row expects the complaint about x: the
  // words are read to the end before the channels are compared.
  ExpectParseRows({
      {"TOOLS FORMAT AU x", 12, extra},
      {"TOOLS AVERAGE 2_TO_1 FROM CENTER x", 12, extra},
      {"TOOLS AVERAGE 4_TO_2 FROM FL TO L x", 1284, notTaken},
      {"TOOLS DUPE 1_TO_2 x", 12, extra},
      {"TOOLS DUPE 2_TO_4 FROM L TO FL FROM L TO FR FROM R TO RL FROM R TO RR x", 1284, notTaken},
      {"TOOLS RATE 11025 x", 12, extra},
      {"TOOLS SPEED 4000 x", 12, extra},
      {"TOOLS SPEED DOUBLE x", 12, extra},
      {"TOOLS FILTER LOWPASS CENTER 1000 GAIN 0.5 x", 1284, notTaken},
      {"TOOLS FILTER BANDPASS START 100 CUTOFF 2000 x", 1540, notTaken},
      {"TOOLS EFFECT ECHO MARK 0.001 VOLUME 0.5 x", 1284, notTaken},
      {"TOOLS EFFECT INVERT x", 12, extra},
      {"TOOLS EFFECT REVERSE x", 12, extra},
      {"TOOLS EFFECT VIBRO SPEED 2 DEPTH 0.5 x", 1284, notTaken},
      {"TOOLS EFFECT VIBRO SPEED 2 DEPTH 0.5 SPEED 3", 1549, "Error:  Duplicate keyword SPEED"},
      {"TOOLS EFFECT FADE DIRECTION IN METHOD LINEAR x", 1284, notTaken},
      {"TOOLS EFFECT LIMIT MAX 50 x", 12, extra},
      {"TOOLS EFFECT LIMIT MULTIPLE 1.5 x", 12, extra},
      {"TOOLS EFFECT BALANCE2 L 50 R 100 METHOD LINEAR DIRECTION IN x", 1284, notTaken},
  });
  // ExpectParseRows compares only the sample values, so the file type, which TOOLS FORMAT AU would
  // change, and the selection are checked here.
  EXPECT_EQ(sample::Shared().LoadedType(), type);
  EXPECT_EQ(effects::CurrentSelection().start, 10);
  EXPECT_EQ(effects::CurrentSelection().end, 50);
}

TEST_F(ToolsScripts, ChannelChecksOnAMonoSampleAndTheEmptySample) {
  Install(Values(50, 7), 1, 8000);
  // The BALANCE2 row is also incomplete, yet it reports the channel count: for this command the
  // mismatch is found before the missing keywords are.
  ExpectParseRows({
      {"TOOLS AVERAGE 2_TO_1 FROM CENTER", 1538,
       "Error:  The operation specifies 2 channels, but the current samples has 1 channels."},
      {"TOOLS DUPE 2_TO_4 FROM L TO FL FROM L TO FR FROM R TO RL FROM R TO RR", 1538,
       "Error:  The operation specifies 2 channels, but the current samples has 1 channels."},
      {"TOOLS EFFECT BALANCE2 L 50", 1538,
       "Error:  The operation specifies 2 channels, but the current samples has 1 channels."},
  });
  // Without a sample even a bare TOOLS reports 1554, whereas on a loaded sample it reports the
  // missing keyword with 1544. The check for a sample therefore comes before the words are read.
  sample::Clear(sample::Shared());
  ExpectParseRows({
      {"TOOLS EFFECT INVERT", 1554, "Error:  No sample in memory...command aborted"},
      {"TOOLS FORMAT AU", 1554, "Error:  No sample in memory...command aborted"},
      {"TOOLS", 1554, "Error:  No sample in memory...command aborted"},
  });
}

TEST_F(ToolsScripts, TestModeAcceptsWithoutASampleAndChangesNothing) {
  // With no sample every check against it is skipped; with one, nothing runs on it.
  const std::vector<ParseRow> rows = {
      {"TOOLS EFFECT INVERT", 0, nullptr},
      {"TOOLS AVERAGE 2_TO_1 FROM CENTER", 0, nullptr},
      {"TOOLS EFFECT BALANCE4 FL 10 FR 20 RL 30 RR 40 METHOD STEP DIRECTION OUT", 0, nullptr},
      {"TOOLS FORMAT AU", 0, nullptr},
      {"TOOLS RATE 1", 0, nullptr},
      {"TOOLS FILTER BANDPASS START 10", 0, nullptr},
      {"TOOLS EFFECT LIMIT MAX 100", 0, nullptr},
      {"TOOLS EFFECT ECHO VOLUME 2", 1547, "Error:  Unbalanced keyword VOLUME"},
      {"TOOLS SPEED HALF", 0, nullptr},
  };
  // Set on the host for the direct calls in ExpectParseRows; the preamble turns the mode on for
  // the script that runs before them.
  TheHost().testMode = true;
  ExpectParseRows(rows, "'VARNEK TEST_MODE YES'\n");
  // A mono sample, on which AVERAGE 2_TO_1 and BALANCE4 would normally fail for their channel
  // count; in test mode they are accepted all the same.
  Install({1, -2, 3, -4}, 1, 8000);
  ExpectParseRows(rows, "'VARNEK TEST_MODE YES'\n");
  EXPECT_EQ(sample::Shared().LoadedType(), 0);
  TheHost().testMode = false;
}

// ---- every tool end to end, on the values the engines' own tests pin --------------------

struct EndToEnd {
  const char* name;
  // Interleaved values. On two channels {1, 2, 3, 4} is the frames (1, 2) and (3, 4), so DUPE
  // 2_TO_4, which copies L to FL and RL and R to FR and RR, gives 1, 2, 1, 2 and then 3, 4, 3, 4.
  Values in;
  int channels, rate;
  // Start, end and channel, with the end not included. Left as {}, VIBRO and LIMIT work on the
  // whole sample, whereas REVERSE treats it as an empty range and fails, so the cases for INVERT
  // and REVERSE name their frames. Channel 0 means all channels.
  effects::Selection selection;
  const char* command;
  // The exact values, rounding included. Averaging halves each value before adding, so 3 and 3
  // give 1 + 1 = 2, and two values of 32767 give 32766 without overflow. Scaled values lose their
  // fraction: 5 times 1.5 becomes 7.
  Values out;
  // AVERAGE and DUPE change the channel count and RATE changes the rate. SPEED keeps the rate and
  // drops frames instead: at 22050, both DOUBLE and 44100 keep every second value.
  int outChannels, outRate;
};

TEST_F(ToolsScripts, EveryToolRunsToItsEndOnTheScriptThread) {
  Values ramp30;
  for (int i = 0; i < 30; ++i) ramp30.push_back(static_cast<std::int16_t>(i));
  Values reversed30 = ramp30;
  // Builds the expected result by mirroring frames 10 to 19 in place: frame 10 gets 19 and frame
  // 19 gets 10. Frame 20, the end of the selection, stays as it was.
  for (int i = 10; i < 20; ++i) reversed30[i] = static_cast<std::int16_t>(29 - i);
  // The echo case shows the feedback. At 8 frames a second a mark of 0.25 is a delay of 2 frames,
  // so frame 2 becomes 30 + 10 / 2 = 35 and frame 4, past the input, 35 / 2 = 17. The tail halves
  // until it reaches 0, after 14 values. INVERT leaves -32768 alone because 16 bits have no
  // +32768. BALANCE2 with L 50 and direction IN scales its four frames by 50, 62.5, 75 and 87.5
  // percent.
  const EndToEnd cases[] = {
      {"average centre", {3, 3, -3, -3, 32767, 32767}, 2, 8000, {}, "TOOLS AVERAGE 2_TO_1 FROM CENTER",
       {2, -2, 32766}, 1, 8000},
      {"average four to one", {3, 5, 100, 100}, 4, 8000, {}, "TOOLS AVERAGE 4_TO_1 FROM FL FROM FR",
       {3}, 1, 8000},
      {"average four to two", {10, 20, 30, 40, -9, 9, -9, 9}, 4, 8000, {},
       "TOOLS AVERAGE 4_TO_2 FROM FL TO L FROM RL TO L FROM FR TO R FROM RR TO R",
       {20, 30, -8, 8}, 2, 8000},
      {"dupe one to two", {5, -6}, 1, 8000, {}, "TOOLS DUPE 1_TO_2", {5, 5, -6, -6}, 2, 8000},
      {"dupe one to four", {5}, 1, 8000, {}, "TOOLS DUPE 1_TO_4", {5, 5, 5, 5}, 4, 8000},
      {"dupe two to four", {1, 2, 3, 4}, 2, 8000, {},
       "TOOLS DUPE 2_TO_4 FROM L TO FL FROM R TO FR FROM L TO RL FROM R TO RR",
       {1, 2, 1, 2, 3, 4, 3, 4}, 4, 8000},
      {"rate doubled", {100, 201, -3, 0}, 1, 22050, {}, "TOOLS RATE 44100",
       {100, 150, 201, 99, -3, -1, 0, 0}, 1, 44100},
      {"speed doubled", {0, 1, 2, 3, 4, 5, 6, 7}, 1, 22050, {}, "TOOLS SPEED DOUBLE",
       {0, 2, 4, 6}, 1, 22050},
      {"speed as a number", {0, 1, 2, 3, 4, 5, 6, 7}, 1, 22050, {}, "TOOLS SPEED 44100",
       {0, 2, 4, 6}, 1, 22050},
      // A centre at or above half the rate passes everything; the gain still applies.
      {"low-pass at the rate", {20000, 20000, -20000, 100}, 1, 8000, {},
       "TOOLS FILTER LOWPASS CENTER 8000 GAIN 0.5", {10000, 10000, -10000, 50}, 1, 8000},
      {"band-pass bounds in either order", {10000, 0, 10000, -10000}, 1, 8000, {},
       "TOOLS FILTER BANDPASS START 3000 CUTOFF 1000", {1203, 0, -3126, -1203}, 1, 8000},
      {"band-pass by centre and width", {10000, 0, 10000, -10000}, 1, 8000, {},
       "TOOLS FILTER BANDPASS CENTER 2000 WIDTH 2000", {1203, 0, -3126, -1203}, 1, 8000},
      {"band-pass with filter noise", {32767, 0, -32767}, 1, 8000, {},
       "TOOLS FILTER BANDPASS ADD_NOISE YES START 1000 CUTOFF 3000", {5618, 0, -25828}, 1, 8000},
      // A mark past the end of the sample is dropped without a word.
      {"echo", {10, 20, 30, 40}, 1, 8, {}, "TOOLS EFFECT ECHO MARK 0.25 VOLUME 0.5 MARK 100 VOLUME 0.9",
       {10, 20, 35, 50, 17, 25, 8, 12, 4, 6, 2, 3, 1, 1}, 1, 8},
      {"invert", {1, -32768, 32767, 0, 5, 6}, 1, 8000, {1, 5, 0}, "TOOLS EFFECT INVERT",
       {1, -32768, -32767, 0, -5, 6}, 1, 8000},
      // The selection a script sees may be reversed or longer than the sample: it is ordered
      // and cut to the sample.
      {"invert on a reversed selection", {1, -32768, 32767, 0, 5, 6}, 1, 8000, {5, 1, 0},
       "TOOLS EFFECT INVERT", {1, -32768, -32767, 0, -5, 6}, 1, 8000},
      {"invert past the end", {1, 2, 3, 4, 5, 6}, 1, 8000, {4, 900, 0}, "TOOLS EFFECT INVERT",
       {1, 2, 3, 4, -5, -6}, 1, 8000},
      {"invert beyond the last channel", {1, 2, 3, 4}, 2, 8000, {0, 2, 7}, "TOOLS EFFECT INVERT",
       {1, -2, 3, -4}, 2, 8000},
      {"reverse", ramp30, 1, 8000, {10, 20, 0}, "TOOLS EFFECT REVERSE", reversed30, 1, 8000},
      {"vibro", {1000, 32767, -1000, 255, 32767, 254}, 1, 8, {}, "TOOLS EFFECT VIBRO SPEED 2 DEPTH 0.5",
       {3 * 192, -32768, -3 * 192, 128, 128 * 192, 0}, 1, 8},
      {"vibro on channel 2", {2550, 2550, 2550, 2550, 2550, 2550}, 2, 8, {0, 0, 2},
       "TOOLS EFFECT VIBRO DEPTH 0.5 SPEED 2", {2550, 1920, 2550, 2560, 2550, 1920}, 2, 8},
      // Single-precision gains: 0.7f and 0.9f are just below 0.7 and 0.9.
      {"fade in", Values(10, 30000), 1, 8000, {0, 10, 0}, "TOOLS EFFECT FADE DIRECTION IN METHOD LINEAR",
       {0, 3000, 6000, 9000, 12000, 15000, 18000, 20999, 24000, 26999}, 1, 8000},
      {"fade out slowly on channel 1", Values(8, 10000), 2, 8000, {0, 4, 1},
       "TOOLS EFFECT FADE METHOD SLOW DIRECTION OUT",
       {10000, 10000, 9375, 10000, 7500, 10000, 4375, 10000}, 2, 8000},
      // m = 0.5 × 32767 ÷ 20000.
      {"limit to half the peak", {100, -20000, 5}, 1, 8000, {}, "TOOLS EFFECT LIMIT MAX 50",
       {81, -16383, 4}, 1, 8000},
      {"limit by a multiple", {100, -10000, 5}, 1, 8000, {}, "TOOLS EFFECT LIMIT MULTIPLE 1.5",
       {150, -15000, 7}, 1, 8000},
      // Past full scale the factor is 32767 ÷ peak, in floating point (1.63835 here).
      {"limit by a multiple that would clip", {100, -20000, 5}, 1, 8000, {},
       "TOOLS EFFECT LIMIT MULTIPLE 2", {163, -32767, 8}, 1, 8000},
      // A full-scale negative value: 32767 ÷ 32768, not the integer 0 that silenced it.
      {"limit by a multiple on a full-scale sample", {100, -32768, 16384}, 1, 8000, {},
       "TOOLS EFFECT LIMIT MULTIPLE 1.5", {99, -32767, 16383}, 1, 8000},
      {"balance two channels", Values(12, 1000), 2, 8000, {1, 5, 0},
       "TOOLS EFFECT BALANCE2 L 50 R 100 METHOD LINEAR DIRECTION IN",
       {1000, 1000, 500, 1000, 625, 1000, 750, 1000, 875, 1000, 1000, 1000}, 2, 8000},
      {"balance four channels", Values(16, 1000), 4, 8000, {0, 4, 0},
       "TOOLS EFFECT BALANCE4 FL 50 FR 100 RL 100 RR 25 METHOD LINEAR DIRECTION OUT",
       {1000, 1000, 1000, 1000, 875, 1000, 1000, 812, 750, 1000, 1000, 625, 625, 1000, 1000, 437},
       4, 8000},
  };
  for (const EndToEnd& c : cases) {
    // Adds the case name to each failure below, since the loop runs them all through the same
    // lines.
    SCOPED_TRACE(c.name);
    Install(c.in, c.channels, c.rate);
    effects::SetSelection(c.selection);
    // The script prints RC, the only trace of the command in its output; the result itself stays
    // in the shared sample.
    Captured run = Batch(std::string("'") + c.command + "'\nsay rc\n");
    EXPECT_EQ(run.status, 0) << run.err;
    // RC is the command's length, so "TOOLS SPEED DOUBLE" prints 18.
    EXPECT_EQ(run.out, std::to_string(std::string(c.command).size()) + "\n");
    const sample::SampleBuffer b = sample::Shared().Current();
    EXPECT_EQ(Current(), c.out);
    EXPECT_EQ(b.format.channels, c.outChannels);
    EXPECT_EQ(b.format.rate, c.outRate);
    // The tool may have built a new buffer, and the comment given by Install must have moved over
    // with it.
    EXPECT_STREQ(static_cast<const char*>(b.comment), "kept");
    EXPECT_NE(b.data.get(), nullptr);
    // A query result of 0 means that nobody holds the sample lock. A tool that kept it would block
    // the next case, so both the lock and the job have to be free once the script is over.
    EXPECT_EQ(process::Lock().Query(process::SampleLock::kSilent), 0);
    EXPECT_FALSE(effects::Job().busy);
  }
}

TEST_F(ToolsScripts, FormatSetsTheTypeTheSampleIsSavedAs) {
  Install({1, 2, 3, 4}, 1, 8000);
  // The second command is in lower case to show that keywords and type names are read in either
  // case, and that a later FORMAT replaces an earlier one.
  Captured run = Batch("'TOOLS FORMAT AU'\nsay query('INFO', 'FORMAT')\n'tools format iff'\n"
                       "say query('INFO', 'FORMAT')\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "AU\nIFF\n");
  EXPECT_EQ(sample::Shared().LoadedType(), formats::FT_IFF);
  // The loaded type and the override for saving have to agree on the last FORMAT, while the sample
  // values below stay as installed.
  EXPECT_EQ(sample::Shared().SaveTypeOverride(), formats::FT_IFF);
  EXPECT_EQ(Current(), (Values{1, 2, 3, 4}));
}

TEST_F(ToolsScripts, TheMainWindowIsRefreshedAfterTheWorkUnlessTesting) {
  testing_support::ScriptedWindowSystem ws;
  // Two different handles, so the check on the receiver further down can tell the client window,
  // 11, from the frame, 10.
  pm::SetMainWindows(10, 11);
  Install({1, 2, 3, 4}, 1, 8000);
  effects::SetSelection({0, 4, 0});
  struct Case {
    const char* command;
    bool testMode;
    std::vector<pm::MPARAM> refreshes;  // mp1 of each UM_REFRESH sent to the client, mp2 0
  } cases[] = {
      {"TOOLS FORMAT AU", false, {0}},
      {"TOOLS EFFECT INVERT", false, {1}},
      {"TOOLS EFFECT ECHO", false, {1}},  // refreshed even though the echo could not start
      {"TOOLS FORMAT AU", true, {}},
      {"TOOLS EFFECT INVERT", true, {}},
  };
  ScriptContext ctx;
  for (const Case& c : cases) {
    // Emptied for every case, so the refreshes counted below belong to this command alone.
    ws.ClearRecords();
    TheHost().testMode = c.testMode;
    std::string result;
    const std::string cmd = c.command;
    EXPECT_EQ(DispatchCommand(ctx, cmd.data(), static_cast<long>(cmd.size()), result), 0) << result;
    // Collects the first parameter of each refresh and passes over other messages. Comparing the
    // whole list also catches a refresh sent twice.
    std::vector<pm::MPARAM> got;
    for (const testing_support::Msg& m : ws.Messages())
      if (m.msg == ids::UM_REFRESH) {
        EXPECT_EQ(m.hwnd, 11u) << c.command;
        EXPECT_EQ(m.mp2, 0u) << c.command;
        // Sent, not posted: the client window has handled the refresh by the time the command
        // returns.
        EXPECT_FALSE(m.posted) << c.command;
        got.push_back(m.mp1);
      }
    // TOOLS FORMAT refreshes with 0 and the effects with 1; in test mode the list must be empty.
    EXPECT_EQ(got, c.refreshes) << c.command;
    EXPECT_EQ(ctx.runningEffect, 0) << c.command;
  }
  TheHost().testMode = false;
  // The flag belongs to the global host and would otherwise make a later test see a failure.
  TheHost().effectFailed = false;  // the echo's
  // Exactly one inversion took place. Had the INVERT in test mode run as well, the values would be
  // positive again.
  EXPECT_EQ(Current(), (Values{-1, -2, -3, -4}));
  pm::SetMainWindows(0, 0);
}

// ---- a failing effect, unattended -----------------------------------------------------

TEST_F(ToolsScripts, AFailedEffectIsShownOnStandardErrorAndFailsTheBatchRun) {
  struct Case {
    const char* command;
    // {} leaves nothing selected, and {3, 3, 0} starts and ends at the same frame; either way
    // REVERSE or INVERT has no frames to work on.
    effects::Selection selection;
    // The title and text expected on standard error; nullptr marks the case that has to succeed.
    const char* box;
  } cases[] = {
      {"TOOLS EFFECT ECHO", {}, "Echo Effect: Unable to start the echo effect.  Process terminated.\n"},
      // A script that loads and applies without EDIT AREA meets this first.
      {"TOOLS EFFECT INVERT", {3, 3, 0},
       "Invert Samples: The selected range is empty.  Select the samples to use in the editor "
       "first.\n"},
      {"TOOLS EFFECT REVERSE", {}, "Reverse Samples: The selected range is empty.  Select the "
                                   "samples to use in the editor first.\n"},
      {"TOOLS RATE 8000", {}, nullptr},  // the same rate: the effect runs and succeeds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Install({10, 20, 30, 40, 50, 60}, 1, 8000);
    effects::SetSelection(c.selection);
    // Serves all cases: a failed effect must leave the values alone, and setting the rate that the
    // sample already has does not change them either.
    const Values before = Current();
    Captured run = Batch(std::string("'") + c.command + "'\nsay rc\nsay 'went on'\n");
    // The command itself succeeded: RC and the rest of the script are as for any success.
    EXPECT_EQ(run.out, std::to_string(std::string(c.command).size()) + "\nwent on\n");
    EXPECT_EQ(Current(), before);
    if (c.box) {
      // The failure shows only in the status of the whole run, so a caller can notice it although
      // the script never did.
      EXPECT_EQ(run.status, 1);
      EXPECT_NE(run.err.find(c.box), std::string::npos) << run.err;
      // The script was not stopped, so nothing may claim that it was halted.
      EXPECT_EQ(run.err.find("REXX halted"), std::string::npos) << run.err;
    } else {
      EXPECT_EQ(run.status, 0) << run.err;
    }
  }
}

// Runs the built program as a separate process, so the exit status and the two output streams are
// those a shell would see, unlike RunBatch, which works inside the test.
TEST_F(ToolsScripts, TheProgramExitsWithStatusOneWhenAnEffectFails) {
  const std::string program = testing_support::ProgramPath();
  // The test needs the finished binary; where it is absent the test is skipped instead of failing.
  if (access(program.c_str(), X_OK) != 0) GTEST_SKIP() << "the program is not built";
  testing_support::WriteFileBytes(dir.File("in.wav"), testing_support::MonoWave16(100, 50));
  // Quoted for the shell, because the path becomes part of a command line.
  const std::string d = "'" + dir.path() + "'";
  auto run = [&](const std::string& body) {
    testing_support::WriteFileBytes(dir.File("fx.cmd"), body.data(), body.size());
    // Changing into the directory lets the file names stay relative. The configuration home points
    // there too, and standard input is empty so that the program cannot wait for a key.
    return testing_support::RunCommand("cd " + d + " && XDG_CONFIG_HOME=" + d + " '" + program +
                                       "' --batch in.wav fx.cmd >stdout 2>stderr </dev/null");
  };
  // Reads what the latest run wrote; the shell empties both files at each start, so nothing from
  // an earlier run remains.
  auto text = [&](const char* name) { return testing_support::ReadFileText(dir.File(name)); };
  EXPECT_NE(run("'TOOLS EFFECT ECHO'\nsay 'went on'\n"), 0);
  // The script ran on to its end even though the effect failed and the exit status is not 0.
  EXPECT_EQ(text("stdout"), "went on\n");
  EXPECT_NE(text("stderr").find("Echo Effect: Unable to start the echo effect.  Process terminated."),
            std::string::npos)
      << text("stderr");
  // The counterpart: with a complete pair of MARK and VOLUME the same effect works and the status
  // is 0, so the failure above comes from the effect and not from the way the program is started.
  EXPECT_EQ(run("'TOOLS EFFECT ECHO MARK 0.001 VOLUME 0.5'\nsay query('INFO', 'SAMPLES')\n"), 0)
      << text("stderr");
  EXPECT_GT(std::stol(text("stdout")), 100);  // the tail made it longer
}

// ---- halting a script while its effect runs -------------------------------------------

TEST_F(ToolsScripts, StoppingTheScriptDuringAnEffectAbortsItAndFreesTheLock) {
  testing_support::ScriptedWindowSystem ws;
  Install(Values(800, 1000), 1, 8000);
  // Its address and count are compared at the end, to show that the same buffer is still current
  // and not a copy with equal values.
  const sample::SampleBuffer kept = sample::Shared().Current();
  // Measured after the sample is installed and before the script starts, so any memory that the
  // aborted effect fails to give back shows as a difference.
  const std::int64_t outstanding = process::Memory().OutstandingBytes();
  // A volume of 1.0 never dies away: the echo would measure its tail for 2^31 frames.
  const std::string body = "'TOOLS EFFECT ECHO MARK 0.01 VOLUME 1.0'\nsay 'after'\n";
  testing_support::WriteFileBytes(dir.File("h.cmd"), body.data(), body.size());
  testing_support::RecordingConsole con;
  Host& h = TheHost();
  // Start returns while the script runs on its own thread, which leaves this thread free to wait
  // for the effect and stop it.
  ASSERT_TRUE(h.Start(dir.File("h.cmd"), &con));
  // Until the effect holds the lock on the script thread (bounded so a fault cannot hang).
  for (int i = 0; i < 60000 && !con.ended &&
                  !(effects::Job().inlineRun && process::Lock().Query(process::SampleLock::kSilent));
       ++i)
    os::Sleep(1);
  // Tells a started effect from a loop that ran out or a script that ended early; stopping would
  // prove nothing in those cases.
  ASSERT_TRUE(effects::Job().inlineRun.load());
  h.Stop();
  // Release follows Stop and precedes the checks, which read the console and the job as the ended
  // script left them.
  h.Release();
  EXPECT_TRUE(con.ended);
  // The say after the effect must not have run: the halt ends the script as well as the effect.
  EXPECT_EQ(con.Of(LineKind::Output), Lines{});
  // Had the aborted effect kept the lock, no later command could work on the sample.
  EXPECT_EQ(process::Lock().Query(process::SampleLock::kSilent), 0);
  EXPECT_FALSE(effects::Job().busy);
  EXPECT_FALSE(effects::Job().inlineRun);
  EXPECT_EQ(effects::Job().runningEffect, 0);
  const sample::SampleBuffer now = sample::Shared().Current();
  // The abort came before any result was installed, so the sample in memory is the very buffer
  // from before the start.
  EXPECT_EQ(now.data.get(), kept.data.get());
  EXPECT_EQ(now.count, kept.count);
  EXPECT_EQ(process::Memory().OutstandingBytes(), outstanding);
  EXPECT_TRUE(ws.Boxes().empty());  // an abort is no failure to report
  EXPECT_FALSE(h.effectFailed);
}
