// FILE OPEN/SAVE on real sound files, from real scripts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "common/rexx_script.h"
#include "common/scripted_ws.h"
#include "formats/loadsave.h"
#include "rexx/batch.h"
#include "rexx/host.h"
#include "rexx/mmpm.h"
#include "sample/sample.h"
#include "settings/settings.h"

using namespace rexx;
using testing_support::RecordingConsole;
using Lines = std::vector<std::string>;

namespace {

// Settings and the sample are shared by the whole process, so they are reset for each test;
// otherwise a sample or path left by one script would change what the next one reports.
class FileScripts : public ::testing::Test {
 public:
  void SetUp() override {
    // A skip raised here keeps the test body from running, but TearDown still runs, so it has to
    // cope with a half-finished set-up.
    if (!testing_support::HaveProgram("sox")) GTEST_SKIP() << "sox is needed to make sound files";
    settings::Global().Reset();
    settings::Global().status = settings::kDefaultStatus;
    sample::Clear(sample::Shared());
    // A quarter of a second at 8000 Hz makes 2000 frames, which with two channels is 4000
    // sixteen-bit values. Each channel gets its own tone, so swapped channels would show up as
    // different data.
    ASSERT_EQ(testing_support::RunCommand("sox -n -r 8000 -c 2 -b 16 '" + dir.File("a.wav") +
                                          "' synth 0.25 sine 440 sine 660"),
              0);
  }
  // The runner set by a test captures that test's locals by reference, so it must be removed
  // before another test can reach it.
  void TearDown() override {
    formats::SetScriptRunner(nullptr);
    sample::Clear(sample::Shared());
  }
  void Run(const std::string& body) { testing_support::RunScript(dir.File("t.cmd"), body, con); }

  testing_support::ScriptedWindowSystem ws;
  testing_support::TempDir dir;
  RecordingConsole con;
};

// Copies the shared buffer so the values can still be compared after sample::Clear. The count
// covers both channels: 2000 stereo frames give 4000 entries.
std::vector<std::int16_t> Current() {
  const sample::SampleBuffer& b = sample::Shared().Current();
  return std::vector<std::int16_t>(b.data.get(), b.data.get() + b.count);
}

}  // namespace

TEST_F(FileScripts, OpenSaveRoundTripThroughRelativeNames) {
  // With syntax errors ignored, a failing call yields its code as a line of output instead of
  // ending the script, so the later lines are still seen. The save path is given with "/sub/.." to
  // check that it is reduced to the plain directory, which then completes the relative name b.sw.
  Run("'VARNEK IGNORE_SYNTAX_ERRORS YES'\n"
      "say file('OPEN', '" + dir.File("a.wav") + "')\n"
      "say query('INFO', 'RATE') query('INFO', 'CHANNELS') query('INFO', 'SAMPLES')"
      " query('INFO', 'FORMAT') query('INFO', 'DATASIZE') query('INFO', 'TIME')\n"
      "say query('FILE', 'OPENPATH')\n"
      "say file('SAVEPATH', '" + dir.path() + "/sub/..')\n"
      "say file('SAVE', 'b.sw', 'FORMAT', 'SW', 'ENDIAN', 'BIG')\n");
  std::string d = dir.path() + "/";
  EXPECT_EQ(con.Of(LineKind::Error), Lines{}) << ws.Boxes().size();
  // SAY joins the six answers with single blanks. SAMPLES counts frames, not values, so 2000 at
  // rate 8000 gives the time 0:00.2500. The open path follows the directory of the file just
  // opened.
  EXPECT_EQ(con.Of(LineKind::Output),
            (Lines{d + "a.wav", "8000 2 2000 WAV WORD 0:00.2500", d, d, d + "b.sw"}));
  std::vector<std::int16_t> original = Current();
  ASSERT_EQ(original.size(), 4000u);

  // The raw file holds the values big endian.
  auto bytes = testing_support::ReadFileBytes(dir.File("b.sw"));
  ASSERT_EQ(bytes.size(), original.size() * 2);
  // The high byte comes first: 0x01 0x02 gives 0x0102, or 258. The cast brings back the sign, so
  // 0xFF 0xFE gives -2.
  for (std::size_t i = 0; i < original.size(); ++i)
    ASSERT_EQ(static_cast<std::int16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]), original[i]) << i;

  // Loading it back as raw words needs no prompt with RATE, CHANNELS and ENDIAN given.
  sample::Clear(sample::Shared());
  // A second recorder keeps this script's lines apart from those already held in con.
  RecordingConsole again;
  testing_support::RunScript(
      dir.File("u.cmd"),
      "'VARNEK IGNORE_SYNTAX_ERRORS YES'\n"
      "call file 'OPEN', '" + dir.File("a.wav") + "'\n"
      "say file('OPEN', 'b.sw', 'FORMAT', 'SW', 'RATE', '8000', 'CHANNELS', '2', 'ENDIAN', 'BIG')\n"
      "say query('INFO', 'RATE') query('INFO', 'CHANNELS') query('INFO', 'FORMAT')\n",
      again);
  EXPECT_EQ(again.Of(LineKind::Output), (Lines{d + "b.sw", "8000 2 SW"}));
  // Raw data carries no header, so a rate prompt would appear here if the keywords had not
  // supplied the layout.
  EXPECT_TRUE(ws.RatePrompts().empty());
  // Reading with the wrong byte order would turn 0x0102 into 0x0201. The script also loads a.wav,
  // which holds the same values, so it is the SW format and the name check that tie the data to
  // b.sw.
  EXPECT_EQ(Current(), original);
  EXPECT_EQ(sample::Name(sample::Shared()), d + "b.sw");
}

TEST_F(FileScripts, SavedWaveIsReadableBySox) {
  Run("call file 'OPEN', '" + dir.File("a.wav") + "'\n"
      "call file 'SAVE', '" + dir.File("c.wav") + "'\n");
  EXPECT_EQ(con.Of(LineKind::Error), Lines{});
  // sox reads the header independently of the program's own loader; the shell returns 0 when both
  // the rate and the channel count agree.
  EXPECT_EQ(testing_support::RunCommand("test \"$(sox --i -r '" + dir.File("c.wav") +
                                        "')\" = 8000 && test \"$(sox --i -c '" +
                                        dir.File("c.wav") + "')\" = 2"),
            0);
}

// In test mode the calls still return the full names as if they had worked, so a script's flow can
// be tried out while the sample stays empty and no file appears.
TEST_F(FileScripts, TestModeNeitherLoadsNorSaves) {
  Run("'VARNEK TEST_MODE YES'\n"
      "say file('OPEN', '" + dir.File("a.wav") + "')\n"
      "say file('SAVE', '" + dir.File("d.wav") + "')\n");
  EXPECT_EQ(con.Of(LineKind::Output), (Lines{dir.File("a.wav"), dir.File("d.wav")}));
  EXPECT_FALSE(sample::Shared().Current().HasData());
  EXPECT_EQ(access(dir.File("d.wav").c_str(), F_OK), -1);
}

// OPEN with FORMAT WAV is already complete, so RATE counts as surplus. The call returns 12 instead
// of the path, and the empty sample shows that the arguments are checked before the file is
// loaded.
TEST_F(FileScripts, ExtraArgumentsAreRejectedBeforeTheLoad) {
  Run("'VARNEK IGNORE_SYNTAX_ERRORS YES'\n"
      "say file('OPEN', '" + dir.File("a.wav") + "', 'FORMAT', 'WAV', 'RATE', '1')\n");
  EXPECT_EQ(con.Of(LineKind::Output), (Lines{"12"}));
  EXPECT_EQ(con.Of(LineKind::Error), (Lines{"Error:  Extra information ignored starting with RATE"}));
  EXPECT_FALSE(sample::Shared().Current().HasData());
}

TEST_F(FileScripts, OpeningAScriptStartsNoSecondScript) {
  int calls = 0, started = 0;
  // The directory and name are joined as they are, so the first must end in a separator. Start is
  // tried while the calling script is still running, which is why the host refuses it.
  formats::SetScriptRunner([&](const std::string& d, const std::string& n) {
    ++calls;
    if (TheHost().Start(d + n, &con)) ++started;
    return 0;
  });
  testing_support::WriteFileBytes(dir.File("other.cmd"), "say 'second'\n", 13);
  Run("say file('OPEN', '" + dir.File("other.cmd") + "')\n");
  // OPEN still returns the path, although the runner was called once and no script was started.
  EXPECT_EQ(con.Of(LineKind::Output), (Lines{dir.File("other.cmd")}));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(started, 0);
}

TEST_F(FileScripts, StreamConsoleSplitsOutputAndErrorsAndReadsInput) {
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  std::string in = dir.File("in.txt");
  testing_support::WriteFileBytes(in, "first line\r\nsecond\n", 19);
  int fd = open(in.c_str(), O_RDONLY);
  // The block below ends the console's life before its descriptor is closed and its streams are
  // read and closed.
  ASSERT_GE(fd, 0);
  {
    StreamConsole console(fd, out, err);
    // The input holds two lines, so the third PULL meets the end and gets an empty string, shown
    // as []. BOGUS comes last because errors are not ignored here and it halts what follows.
    std::string body =
        "parse pull a\nsay a\nparse pull b\nsay b\nparse pull c\nsay '[' || c || ']'\n"
        "say message('TEXT', 'Sure?', 'TITLE', 'Ask', 'ASK', 'YESNO', 'ICON', 'QUERY')\n"
        "'BOGUS'\nsay 'gone'\n";
    testing_support::WriteFileBytes(dir.File("b.cmd"), body.data(), body.size());
    Host& h = TheHost();
    ASSERT_TRUE(h.Start(dir.File("b.cmd"), &console));
    h.Wait();
    // The host was given a pointer to the console, so it must let go of it before the block
    // destroys it.
    h.Release();
  }
  close(fd);
  // The stream was last written to, so it must be rewound before it can be read. It is closed here
  // as well, so each stream can be passed just once.
  auto slurp = [](FILE* f) {
    std::string s;
    std::rewind(f);
    // An int is needed because EOF lies outside the range of character values.
    int c;
    while ((c = std::fgetc(f)) != EOF) s += static_cast<char>(c);
    std::fclose(f);
    return s;
  };
  // The carriage return of the first line is dropped. The YES/NO question is answered YES with no
  // input left, and its text goes to the error stream, not here.
  EXPECT_EQ(slurp(out), "first line\nsecond\n[]\nYES\n");
  std::string e = slurp(err);
  EXPECT_NE(e.find("Ask: Sure?\n"), std::string::npos) << e;
  EXPECT_NE(e.find("Error:  Unknown command group BOGUS\n"), std::string::npos) << e;
  EXPECT_NE(e.find("REXX halted due to error.\n"), std::string::npos) << e;
  EXPECT_EQ(e.find("gone"), std::string::npos) << e;
}
