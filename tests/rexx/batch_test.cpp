// varnek --batch: the command line of sound files and a script, on the standard streams.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "common/rexx_script.h"
#include "common/scripted_ws.h"
#include "common/settings_env.h"
#include "pm/terminal_text.h"
#include "rexx/batch.h"
#include "sample/sample.h"
#include "settings/settings.h"

namespace {

using testing_support::Captured;
using testing_support::RunBatch;

// Fixture for two ways of running a batch. RunBatch works inside the test process, so a test can
// look at sample::Shared() afterwards, while RunProgram starts the built program through the
// shell. Both use a temporary directory that SetUp fills with in.wav. The shared sample is cleared
// before and after each test because it outlives the fixture.
class Batch : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp, and gtest then leaves out the test body but still runs
    // TearDown.
    if (!testing_support::HaveProgram("sox")) GTEST_SKIP() << "sox makes the input file";
    settings::Global().Reset();
    sample::Clear(sample::Shared());
    // Half a second at 11025 Hz is 5512.5 frames, and the tests below count on 5512. One channel
    // of 16 bits makes a frame one value of two bytes.
    ASSERT_EQ(testing_support::RunCommand("sox -n -r 11025 -c 1 -b 16 '" + dir.File("in.wav") +
                                          "' synth 0.5 sine 440"),
              0);
  }
  void TearDown() override { sample::Clear(sample::Shared()); }
  void Script(const std::string& name, const std::string& body) {
    testing_support::WriteFileBytes(dir.File(name), body.data(), body.size());
  }
  // The real program in a batch run in dir (its configuration there too): the exit status.
  int RunProgram(const std::string& args) {
    // Quoted so that the shell takes the directory as one word.
    std::string d = "'" + dir.path() + "'";
    // args goes into the command line as it stands, so it can hold several words and the caller
    // must quote a name with special characters. Input comes from /dev/null, so a script that
    // reads gets end of file instead of waiting on a terminal. The output lands in the files
    // stdout and stderr in dir, and each run overwrites those of the run before.
    return testing_support::RunCommand("cd " + d + " && XDG_CONFIG_HOME=" + d + " '" +
                                       testing_support::ProgramPath() + "' --batch " + args +
                                       " >stdout 2>stderr </dev/null");
  }
  // Reads a file of dir, in practice the stdout or stderr left by the latest RunProgram, so it
  // must be called before the next run.
  std::string Text(const char* name) { return testing_support::ReadFileText(dir.File(name)); }
  testing_support::TempDir dir;
  testing_support::ScopedEnv config{"XDG_CONFIG_HOME", nullptr};
};

}  // namespace

TEST_F(Batch, ConvertsAFileUnattended) {
  testing_support::ScopedEnv env("XDG_CONFIG_HOME", dir.path().c_str());
  // OPENPATH and SAVEPATH let the script use bare names, and the full paths that FILE returns show
  // that the directories were applied. 5512 frames at 11025 Hz last 0.49995 s, which the TIME
  // query gives as 0:00.5000.
  Script("conv.cmd",
         "call file 'OPENPATH', '" + dir.path() + "'\n"
         "call file 'SAVEPATH', '" + dir.path() + "'\n"
         "say 'Loaded' file('OPEN', 'in.wav')\n"
         "say query('INFO', 'RATE') query('INFO', 'CHANNELS') query('INFO', 'TIME')\n"
         "say 'Saved' file('SAVE', 'out.sw', 'FORMAT', 'SW', 'ENDIAN', 'BIG')\n");
  Captured c = RunBatch(dir, {dir.File("conv.cmd")});
  EXPECT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(c.out, "Loaded " + dir.File("in.wav") + "\n11025 1 0:00.5000\nSaved " +
                       dir.File("out.sw") + "\n");
  // Echoes go to standard error, never into the script's output.
  EXPECT_NE(c.err.find("FILE(OPENPATH,"), std::string::npos) << c.err;
  auto bytes = testing_support::ReadFileBytes(dir.File("out.sw"));
  const sample::SampleBuffer& b = sample::Shared().Current();
  // count is in 16-bit values, hence two bytes each. A wrong size has to end the test here, since
  // the loop below indexes bytes by count.
  ASSERT_EQ(bytes.size(), static_cast<std::size_t>(b.count) * 2);
  // Big-endian puts the high byte first: 0x12 0x34 gives 0x1234. The cast brings back the sign, so
  // 0xFF 0xFE becomes 65534 and then -2.
  for (int i = 0; i < b.count; ++i)
    ASSERT_EQ(static_cast<std::int16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]), b.data[i]) << i;
}

TEST_F(Batch, SoundFilesOnTheCommandLineLoadBeforeTheScriptAndPullReadsStdin) {
  // PULL reads a line of standard input and turns it to upper case, so "yes please" is said as YES
  // PLEASE. The count of 5512 can come only from in.wav, as the script itself loads nothing.
  Script("info.cmd", "pull answer\nsay answer query('INFO', 'SAMPLES')\n");
  Captured c = RunBatch(dir, {dir.File("in.wav"), dir.File("info.cmd")}, "yes please\n");
  EXPECT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(c.out, "YES PLEASE 5512\n");
}

TEST_F(Batch, AFailureGivesStatusOneAndGoesToStandardError) {
  // With nobody to ask, the YESNO question is answered YES, and its title and text go to standard
  // error. The faulty PROPERTIES command then halts the script, which is why 'hidden' is missing
  // from the output.
  Script("bad.cmd",
         "say message('TEXT', 'Overwrite?', 'TITLE', 'Ask', 'ASK', 'YESNO', 'ICON', 'QUERY')\n"
         "'PROPERTIES MEMORY MAX'\nsay 'hidden'\n");
  Captured c = RunBatch(dir, {dir.File("bad.cmd")});
  EXPECT_EQ(c.status, 1);
  EXPECT_EQ(c.out, "YES\n");
  EXPECT_NE(c.err.find("Ask: Overwrite?\n"), std::string::npos) << c.err;
  EXPECT_NE(c.err.find("Error:  Expected AUTO and found MAX\n"), std::string::npos) << c.err;
  EXPECT_NE(c.err.find("REXX halted due to error.\n"), std::string::npos) << c.err;

  // An IF without an expression is a REXX syntax error, so no command of the program is involved
  // in this failure.
  Script("syntax.cmd", "say 'start'\nif then\n");
  Captured s = RunBatch(dir, {dir.File("syntax.cmd")});
  EXPECT_EQ(s.status, 1);  // the interpreter's own error counts as a failure too

  // No script is given here: a sound file that fails to load is enough for status 1.
  Captured missing = RunBatch(dir, {dir.File("nothing.wav")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("The specified file was not found."), std::string::npos) << missing.err;
}

TEST_F(Batch, AnAgreedExitEndsTheScriptWithoutFailure) {
  // VARNEK EXIT asks for confirmation and the batch run agrees. 'after' is never said, yet the
  // status stays 0, unlike a script halted by an error. The notice about the attempt goes to
  // standard output and the question to standard error.
  Script("exit.cmd", "say 'before'\n'VARNEK EXIT'\nsay 'after'\n");
  Captured c = RunBatch(dir, {dir.File("exit.cmd")});
  EXPECT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(c.out, "before\nAttempting Exit.  The user may override this.\n");
  EXPECT_NE(c.err.find("Exit: Are you sure that you want to EXIT?\n"), std::string::npos) << c.err;
}

TEST_F(Batch, TheProgramConvertsAFileInBatchMode) {
  if (access(testing_support::ProgramPath().c_str(), X_OK) != 0) GTEST_SKIP() << "the program is not built";
  // The paths are '.', which works because RunProgram changes into dir first. The reply still
  // names out.sw by its full path.
  Script("convert.cmd",
         "call file 'OPENPATH', '.'\ncall file 'SAVEPATH', '.'\n"
         "say 'Saved' file('SAVE', 'out.sw', 'FORMAT', 'SW', 'ENDIAN', 'BIG')\n"
         "'PROPERTIES UNDO YES'\n");
  int status = RunProgram("in.wav convert.cmd");
  EXPECT_EQ(status, 0) << Text("stderr");
  EXPECT_EQ(Text("stdout"), "Saved " + dir.File("out.sw") + "\n");
  // sox makes the reference from the same input as headerless signed 16-bit data, with -B for
  // big-endian, so the program's bytes are checked against an independent converter.
  ASSERT_EQ(testing_support::RunCommand("cd '" + dir.path() +
                                        "' && sox in.wav -t raw -e signed -b 16 -B ref.raw"),
            0);
  EXPECT_EQ(testing_support::ReadFileBytes(dir.File("out.sw")),
            testing_support::ReadFileBytes(dir.File("ref.raw")));

  // The same rejected command as in the in-process test, here to see that the failure reaches the
  // exit status of the real process.
  Script("fail.cmd", "'PROPERTIES MEMORY MAX'\n");
  status = RunProgram("fail.cmd");
  EXPECT_NE(status, 0);
  EXPECT_NE(Text("stderr").find("Error:  Expected AUTO and found MAX"), std::string::npos);
}

// The program's own refresh after each command must not put back the whole-sample selection
// a batch script replaced: there is no output window to tell it that a script runs.
TEST_F(Batch, TheProgramKeepsAScriptsSelectionBetweenCommands) {
  if (access(testing_support::ProgramPath().c_str(), X_OK) != 0) GTEST_SKIP() << "the program is not built";
  // CUT relies on the selection made by the command before it. Had a refresh put the whole sample
  // back, the cut would not leave the 4409 frames expected below. The fade adds one more command
  // between the cut and the query and does not change the length.
  Script("cut.cmd",
         "'EDIT AREA PART START 0:00.1 END 0:00.2'\n"
         "'EDIT OPERATION CUT'\n"
         "'TOOLS EFFECT FADE DIRECTION IN METHOD LINEAR'\n"
         "say query('INFO', 'SAMPLES')\n");
  int status = RunProgram("in.wav cut.cmd");
  EXPECT_EQ(status, 0) << Text("stderr");
  // 5512 frames less frames 1102 to 2205 (0.1 s and 0.2 s at 11025 Hz).
  EXPECT_EQ(Text("stdout"), std::to_string(5512 - (2205 - 1102)) + "\n");
}

TEST(TerminalText, ControlCharactersAreWrittenAsEscapes) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"plain /a/b c.wav", "plain /a/b c.wav"},
      {"lines\nand\ttabs stay", "lines\nand\ttabs stay"},
      {"a\x1b[2Jb", "a\\x1b[2Jb"},
      {"cr\rbs\bbel\aff\fvt\v", "cr\\rbs\\bbel\\aff\\fvt\\v"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"del\x7f", "del\\x7f"},
      {"c1 \xc2\x9b" "31m", "c1 \\u009b31m"},
      {"\xc2\xa0 and \xc3\xbc stay", "\xc2\xa0 and \xc3\xbc stay"},  // no-break space, u umlaut
      {"lone \xc2", "lone \xc2"},
      {"latin-1 \xfc stays", "latin-1 \xfc stays"},
  };
  // The expected text labels a failure because it is printable, while the input may hold raw
  // control characters.
  for (const auto& c : cases) EXPECT_EQ(pm::TerminalText(c.in), c.out) << c.out;
}

// A file name that holds control characters reaches the terminal escaped, in the load
// routine's box, in a command's error line and in what the script says.
TEST_F(Batch, NamesWithControlCharactersReachTheTerminalEscaped) {
  const std::string name = "x\x1b[2J\r\a.wav";
  // Hex strings build the same name inside REXX: '1b'x is escape and '0d07'x is carriage return
  // and bell. With syntax errors ignored, the script survives the failed OPEN and reaches SAY.
  Script("names.cmd",
         "'VARNEK IGNORE_SYNTAX_ERRORS YES'\n"
         "n = 'x' || '1b'x || '[2J' || '0d07'x || '.wav'\n"
         "call file 'OPEN', n\n"
         "say 'name:' n\n");
  // The file does not exist, so both the command line and the script fail to open it, and the
  // status is 1 even though the script runs to its end.
  EXPECT_EQ(RunProgram("'" + dir.File(name) + "' names.cmd"), 1);
  const std::string err = Text("stderr"), out = Text("stdout");
  const std::string shown = "x\\x1b[2J\\r\\a.wav";
  EXPECT_NE(err.find("Open File: The specified file was not found.\n\n" + dir.File(shown) + "\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("Error:  Unable to read " + dir.File(shown) + "\n"), std::string::npos) << err;
  EXPECT_EQ(out, "name: " + shown + "\n");
  // Searches the whole of both streams, so a raw character in a line not checked above, such as an
  // echo, is caught too.
  for (char c : {'\x1b', '\r', '\a'}) {
    // Printed as a number, so that a failure does not send the control character to the tester's
    // own terminal.
    EXPECT_EQ(err.find(c), std::string::npos) << static_cast<int>(c);
    EXPECT_EQ(out.find(c), std::string::npos) << static_cast<int>(c);
  }
}

// A FIFO named as a sound file (on the command line or to FILE OPEN) is no file to load: the
// run goes on at once instead of waiting in open() for a writer that never comes.
TEST_F(Batch, AFifoIsNotWaitedForOnTheCommandLineOrByAScript) {
  // Nothing ever opens the FIFO for writing, so a plain blocking open for reading would hang.
  ASSERT_EQ(mkfifo(dir.File("fifo.wav").c_str(), 0600), 0);
  Script("open.cmd", "call file 'OPEN', '" + dir.File("fifo.wav") + "'\n");
  const std::string d = "'" + dir.path() + "'";
  // The FIFO comes from the command line, from a script, and then before a good file, where the
  // later successful load must not wipe out the failure.
  for (const std::string args : {"fifo.wav", "open.cmd", "fifo.wav in.wav"}) {
    SCOPED_TRACE(args);
    // timeout ends a stuck run after 30 seconds and exits with 124, which tells a hang apart from
    // the expected status of 1.
    const int status = testing_support::RunCommand(
        "cd " + d + " && XDG_CONFIG_HOME=" + d + " timeout 30 '" + testing_support::ProgramPath() +
        "' --batch " + args + " >stdout 2>stderr </dev/null");
    EXPECT_NE(status, 124) << "the run waited on the FIFO";
    EXPECT_EQ(status, 1);  // the failed load counts
    EXPECT_NE(Text("stderr").find("The specified file was not found."), std::string::npos)
        << Text("stderr");
  }
}
