// The real program in a headless batch run: exit status, messages on standard error, and
// the user's configuration left alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/scripted_ws.h"

using testing_support::TempDir;

namespace {

using testing_support::ReadFileText;

const std::string kVarnek = testing_support::ProgramPath();

std::vector<unsigned char> Wave(int n) { return testing_support::MonoWave16(n, 1); }

class Batch : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(std::filesystem::exists(kVarnek)) << kVarnek; }
  // Runs varnek with args (already quoted); returns the exit status.
  int Run(const std::string& args, const std::string& env = "") {
    std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY " + env + " XDG_CONFIG_HOME='" + dir_.path() + "/config' '" +
                      kVarnek + "' " + args + " >'" + dir_.File("out") + "' 2>'" + dir_.File("err") + "'";
    return testing_support::RunCommand(cmd);
  }
  std::string Q(const std::string& s) { return "'" + s + "'"; }
  std::string Err() { return ReadFileText(dir_.File("err")); }
  std::string Out() { return ReadFileText(dir_.File("out")); }
  TempDir dir_;
};

TEST_F(Batch, GoodFilesLoadSilentlyWithStatusZero) {
  testing_support::WriteFileBytes(dir_.File("a.wav"), Wave(100));
  testing_support::WriteFileBytes(dir_.File("b.wav"), Wave(10));
  EXPECT_EQ(Run("--batch " + Q(dir_.File("a.wav")) + " " + Q(dir_.File("b.wav"))), 0);
  EXPECT_EQ(Err(), "");
  EXPECT_EQ(Out(), "");
  // A headless run leaves no configuration behind.
  EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/config/varnek/varnek.ini"));
}

TEST_F(Batch, FailedLoadsAreWrittenAsCaptionAndTextAndGiveStatusOne) {
  testing_support::WriteFileBytes(dir_.File("ok.wav"), Wave(10));
  testing_support::WriteFileBytes(dir_.File("junk.wav"), std::vector<unsigned char>(100, 'x'));
  std::string missing = dir_.File("missing.au");
  EXPECT_EQ(Run("--batch " + Q(missing) + " " + Q(dir_.File("junk.wav")) + " " + Q(dir_.File("ok.wav"))), 1);
  std::string err = Err();
  EXPECT_NE(err.find("Open File: The specified file was not found.\n\n" + missing + "\n"), std::string::npos) << err;
  EXPECT_NE(err.find("Open File: The \"Style\" of the data in the specified file is unsupported.\n\n" +
                     dir_.File("junk.wav") + "\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(err.find("Memory Error"), std::string::npos);
}

// The settings file is someone else's to damage (its folder may be shared): a FIFO in its
// place neither holds start-up nor is replaced, and a memory limit out of its range does
// not make every load fail.
TEST_F(Batch, ADamagedSettingsFileNeitherHangsNorRefusesLoads) {
  testing_support::WriteFileBytes(dir_.File("a.wav"), Wave(100));
  const std::string ini = dir_.path() + "/config/varnek/varnek.ini";
  std::filesystem::create_directories(dir_.path() + "/config/varnek");
  // Bounded, so a hang fails the test instead of holding it.
  auto run = [&] {
    return testing_support::RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME=" +
                                       Q(dir_.path() + "/config") + " timeout -s KILL 30 " + Q(kVarnek) +
                                       " --batch " + Q(dir_.File("a.wav")) + " >" + Q(dir_.File("out")) +
                                       " 2>" + Q(dir_.File("err")));
  };
  ASSERT_EQ(testing_support::RunCommand("mkfifo " + Q(ini)), 0);
  EXPECT_EQ(run(), 0) << Err();
  EXPECT_TRUE(std::filesystem::is_fifo(ini));
  std::filesystem::remove(ini);
  for (const char* limit : {"FFFFFFFF", "00000080", "FFFF0000"}) {
    const std::string text = std::string("[Varnek 1.00]\nmax memory=hex:") + limit + "\n";
    testing_support::WriteFileBytes(ini, text.data(), text.size());
    EXPECT_EQ(run(), 0) << limit << ": " << Err();
    EXPECT_EQ(Err(), "") << limit;
  }
}

TEST_F(Batch, NoFilesEndsAtOnce) {
  EXPECT_EQ(Run("--batch"), 0);
  EXPECT_EQ(Err(), "");
}

TEST_F(Batch, OptionsThatAnswerByThemselves) {
  EXPECT_EQ(Run("--version"), 0);
  EXPECT_EQ(Out(), "Varnek 1.38\n");
  EXPECT_EQ(Run("--help"), 0);
  EXPECT_NE(Out().find("--batch"), std::string::npos);
  EXPECT_EQ(Run("--bogus"), 2);
  EXPECT_NE(Err().find("unknown option '--bogus'"), std::string::npos);
}

TEST_F(Batch, WindowsWithoutAnyDisplayEndWithAMessageAndABatchRunStillWorks) {
  testing_support::WriteFileBytes(dir_.File("a.wav"), Wave(10));
  // No display and no platform chosen: the toolkit would abort the process.
  EXPECT_EQ(Run("", "-u QT_QPA_PLATFORM"), 1);
  EXPECT_NE(Err().find("varnek: cannot open the display"), std::string::npos) << Err();
  EXPECT_EQ(Run("--batch " + Q(dir_.File("a.wav")), "-u QT_QPA_PLATFORM"), 0) << Err();
}

// Scripts in a batch run: written into the test's folder.
class BatchScripts : public Batch {
 protected:
  std::string Script(const std::string& name, const std::string& body) {
    std::string path = dir_.File(name);
    testing_support::WriteFileBytes(path, body.data(), body.size());
    return Q(path);
  }
};

// Loading the window toolkit is most of a small conversion's time: a run that shows no
// window must not load it, and one that needs windows after all brings them up.
TEST_F(BatchScripts, TheWindowToolkitIsLoadedOnlyWhenAStepNeedsWindows) {
  testing_support::WriteFileBytes(dir_.File("a.wav"), Wave(300));
  std::string convert = Script("convert.cmd", "call file 'SAVE', '" + dir_.File("a.au") + "'\n");
  ASSERT_EQ(Run("--batch " + Q(dir_.File("a.wav")) + " " + convert, "LD_DEBUG=libs"), 0) << Err();
  EXPECT_TRUE(std::filesystem::exists(dir_.File("a.au")));
  EXPECT_EQ(Err().find("libQt6"), std::string::npos);

  std::string show = Script("show.cmd", "'DISPLAY EDITOR YES'\nsay rc\n");
  ASSERT_EQ(Run("--batch " + Q(dir_.File("a.wav")) + " " + show, "LD_DEBUG=libs"), 0) << Err();
  EXPECT_NE(Err().find("libQt6Widgets"), std::string::npos);
  EXPECT_EQ(Out(), "18\n");  // a command's RC on success is its length
}

// A run that neither plays nor records nor asks about audio does not bind the audio
// library; one that asks gets the answer it always got.
TEST_F(BatchScripts, TheAudioLibraryIsBoundOnlyWhenTheRunAsksForAudio) {
  testing_support::WriteFileBytes(dir_.File("a.wav"), Wave(300));
  std::string convert = Script("convert.cmd", "call file 'SAVE', '" + dir_.File("a.au") + "'\n");
  ASSERT_EQ(Run("--batch " + Q(dir_.File("a.wav")) + " " + convert, "LD_DEBUG=libs"), 0) << Err();
  EXPECT_TRUE(std::filesystem::exists(dir_.File("a.au")));
  EXPECT_EQ(Err().find("libasound"), std::string::npos);

  std::string ask = Script("ask.cmd", "say query('PROPERTIES', 'ENABLE_MMPM')\n");
  ASSERT_EQ(Run("--batch " + ask, "LD_DEBUG=libs"), 0) << Err();
  EXPECT_NE(Err().find("libasound"), std::string::npos);
  EXPECT_EQ(Out(), "YES\n");
}

// What the script did before the windows came up stays: the sample, the selection and what
// it copied.
TEST_F(BatchScripts, WindowsThatComeUpMidRunKeepTheClipboardTheSampleAndTheSelection) {
  testing_support::WriteFileBytes(dir_.File("a.wav"), Wave(4000));
  std::string s = Script("mid.cmd",
                         "'EDIT AREA PART START 0:00.1 END 0:00.2'\n"
                         "'EDIT OPERATION COPY'\n"
                         "'DISPLAY EDITOR YES'\n"
                         "'EDIT OPERATION PASTE'\n"
                         "say query('INFO', 'SAMPLES')\n"
                         "'DISPLAY EDITOR NO'\n");
  ASSERT_EQ(Run("--batch " + Q(dir_.File("a.wav")) + " " + s), 0) << Err();
  // 0.1 s at 8000 Hz is 800 frames, pasted once more.
  EXPECT_EQ(Out(), "4800\n") << Err();
}

TEST_F(BatchScripts, AScriptFileThatCannotBeOpenedFailsTheRun) {
  std::string missing = dir_.File("missing.cmd");
  EXPECT_EQ(Run("--batch " + Q(missing)), 1);
  EXPECT_NE(Err().find("Open File: The specified file was not found.\n\n" + missing + "\n"), std::string::npos)
      << Err();
}

// SIGTERM ends a batch run as closing the program does: the script is halted, with or
// without windows.
TEST_F(BatchScripts, SigtermHaltsTheScript) {
  for (const char* first : {"", "'DISPLAY EDITOR YES'\n"}) {
    std::string s = Script("loop.cmd", std::string(first) + "say 'started'\ndo forever\n  nop\nend\n");
    // Started in the background; the signal comes once the script runs.
    std::string runner = "cd " + Q(dir_.path()) + "\nenv -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME=" +
                         Q(dir_.path() + "/config") + " timeout -s KILL 60 " + Q(kVarnek) + " --batch " + s +
                         " >out 2>err &\np=$!\nfor i in $(seq 1200); do grep -q started out 2>/dev/null && break; "
                         "sleep 0.05; done\nkill -TERM $p\nwait $p\n";
    testing_support::WriteFileBytes(dir_.File("term.sh"), runner.data(), runner.size());
    EXPECT_EQ(testing_support::RunCommand("sh " + Q(dir_.File("term.sh"))), 1) << first << Err();
    EXPECT_NE(Err().find("Program interrupted"), std::string::npos) << first << Err();
  }
}

// Every stop signal ends a batch run as SIGTERM does: status 1 and the interruption said,
// also when it comes in the script's last clause, too late for the interpreter to halt it
// (there it used to end with status 0 and no word); a save it cuts short leaves no
// temporary file behind (SIGHUP used to kill the program and leave it).
TEST_F(BatchScripts, EveryStopSignalEndsTheRunWithStatusOneAndLeavesNoTemporaryFile) {
  testing_support::WriteFileBytes(dir_.File("big.wav"), testing_support::MonoWave16(4'000'000, 1));
  const char* loop = "say 'started'\ndo forever\n  nop\nend\n";
  const char* lastClause = "say 'started'\npull x\n";  // halted inside its last clause
  const char* saving = "say 'started'\ndo forever\n  call file 'SAVE', 'out.wav'\nend\n";
  struct Row {
    const char* sig;
    const char* body;
    bool withSample;
  } rows[] = {{"TERM", loop, false},      {"INT", loop, false},       {"HUP", loop, false},
              {"TERM", lastClause, false}, {"INT", lastClause, false}, {"HUP", lastClause, false},
              {"HUP", saving, true},       {"TERM", saving, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.sig) + " " + r.body);
    std::string s = Script("stop.cmd", r.body);
    std::string files = (r.withSample ? Q(dir_.File("big.wav")) + " " : std::string()) + s;
    // Standard input stays open and empty; timeout hands the signal on to the program
    // (and does not leave SIGINT ignored, as a shell does for a background job).
    std::string runner = "cd " + Q(dir_.path()) + "\nrm -f in; mkfifo in; exec 3<>in\nenv -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME=" +
                         Q(dir_.path() + "/config") + " timeout -s KILL 60 " + Q(kVarnek) + " --batch " + files +
                         " <in >out 2>err &\np=$!\nfor i in $(seq 1200); do grep -q started out 2>/dev/null && break; "
                         "sleep 0.05; done\nsleep 0.3\nkill -" + r.sig + " $p\nwait $p\necho $? >status\nrm -f in\n";
    testing_support::WriteFileBytes(dir_.File("stop.sh"), runner.data(), runner.size());
    testing_support::RunCommand("sh " + Q(dir_.File("stop.sh")));
    EXPECT_EQ(ReadFileText(dir_.File("status")), "1\n") << Err();
    EXPECT_NE(Err().find("Program interrupted"), std::string::npos) << Err();
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
      EXPECT_EQ(e.path().filename().string().rfind(".varnek-save-", 0), std::string::npos) << e.path();
  }
}

// A script that recurses without end stops with the interpreter's resources error instead
// of taking the program down with its stack (it crashed after about 19 300 levels); deep
// but finite recursion still runs. The interpreter's own traceback of an error in nested
// routines writes past its buffer (a fault of the library, reported by the address
// sanitizer whatever the depth): the run goes on past that report here.
TEST_F(BatchScripts, EndlessRecursionStopsWithAnErrorAndTheRunEnds) {
  struct Row {
    const char* body;
    int status;
    const char* want;  // on standard error (status 1) or output (status 0)
  } rows[] = {
      {"say 'before'\ncall f 1\nexit\nf: procedure\n  parse arg n\n  call f n + 1\n  return\n", 1,
       "System resources exhausted"},
      {"say 'before'\nsay g(1)\nexit\ng: procedure\n  return g(arg(1) + 1)\n", 1, "System resources exhausted"},
      {"call f 1\nsay 'done' result\nexit\nf: procedure\n  parse arg n\n  if n = 12000 then return n\n"
       "  call f n + 1\n  return result\n",
       0, "done 12000\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.body);
    std::string s = Script("deep.cmd", r.body);
    EXPECT_EQ(Run("--batch " + s, "ASAN_OPTIONS=halt_on_error=0"), r.status) << Err();
    if (r.status == 0) {
      EXPECT_EQ(Out(), r.want);
    } else {
      EXPECT_EQ(Out(), "before\n");
      EXPECT_NE(Err().find("Error 5 running \"" + dir_.File("deep.cmd") + "\", line "), std::string::npos) << Err();
      EXPECT_NE(Err().find(r.want), std::string::npos) << Err();
      EXPECT_EQ(Err().find(" +++ "), std::string::npos);  // no line per level
    }
  }
}

// Qt takes the user's locale when the windows come up; in one with a decimal comma the
// script's "0.001" must still read as a number.
TEST_F(BatchScripts, NumbersInScriptsKeepTheirPointInADecimalCommaLocale) {
  std::string loc = dir_.path() + "/locale";
  if (testing_support::RunCommand("mkdir -p " + Q(loc) + " && localedef -i de_DE -f UTF-8 " +
                                  Q(loc + "/de_DE.UTF-8") + " >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no locale can be made here";
  testing_support::WriteFileBytes(dir_.File("a.wav"), Wave(100));
  std::string s = Script("echo.cmd",
                         "'DISPLAY EDITOR YES'\n'TOOLS EFFECT ECHO MARK 0.001 VOLUME 0.5'\n"
                         "say query('INFO', 'SAMPLES')\n");
  ASSERT_EQ(Run("--batch " + Q(dir_.File("a.wav")) + " " + s,
                "LOCPATH=" + Q(loc) + " LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8"),
            0)
      << Err();
  EXPECT_GT(std::stol(Out()), 100);  // the echo's tail made it longer
}

}  // namespace
