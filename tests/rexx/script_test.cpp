// Real scripts through Regina: results, RC, the failure rules, echo, console reads, stop.
#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>
#include <unistd.h>

#include "common/rexx_script.h"
#include "common/scripted_ws.h"
#include "os/signals.h"
#include "os/thread.h"
#include "rexx/host.h"
#include "rexx/mmpm.h"
#include "sample/sample.h"
#include "settings/settings.h"

using namespace rexx;
using testing_support::RecordingConsole;
using Lines = std::vector<std::string>;

namespace {

// As the program's main does, before any thread.
const bool g_stopSignalsBlocked = (os::BlockStopSignals(), true);

// The host, settings and sample outlive each test, so what a script changes has to be reset before
// the next one starts.
class Scripts : public ::testing::Test {
 public:
  void SetUp() override {
    settings::Global().Reset();
    settings::Global().status = settings::kDefaultStatus;
    sample::Clear(sample::Shared());
    // A fixed answer keeps the results from depending on what the machine has loaded.
    SetMmpmLoadedQuery([] { return false; });
  }
  void TearDown() override { SetMmpmLoadedQuery(nullptr); }
  void Run(const std::string& body) { testing_support::RunScript(dir.File("t.cmd"), body, con); }
  Lines Out() { return con.Of(LineKind::Output); }
  Lines Err() { return con.Of(LineKind::Error); }
  Lines Echo() { return con.Of(LineKind::Command); }
  // Compares whole lines, so a message with extra text before or after it does not count.
  bool ErrHas(const std::string& s) {
    for (auto& l : Err())
      if (l == s) return true;
    return false;
  }

  testing_support::ScriptedWindowSystem ws;
  testing_support::TempDir dir;
  RecordingConsole con;
};

}  // namespace

TEST_F(Scripts, SuccessLeavesTheCommandLengthInRcAndTheResultIsShown) {
  // RC is the length of the command as typed, extra blanks included: "VARNEK OUTPUT YES" has 17
  // characters, and "varnek   close yes" has 18 because of its three blanks. The value given to
  // RETURN is shown as a last line of output.
  Run("'VARNEK OUTPUT YES'\nsay rc\n'varnek   close yes'\nsay rc\nsay query('VARNEK', 'VERSION')\n"
      "return 'all done'\n");
  EXPECT_EQ(Out(), (Lines{"17", "18", "1.38", "all done"}));
  EXPECT_TRUE(Err().empty());
  EXPECT_EQ(TheHost().LastScriptResult(), "all done");
  EXPECT_FALSE(TheHost().scriptFailed);
  EXPECT_TRUE(con.ended);
}

TEST_F(Scripts, AFailingCommandLeavesItsMessageInRcAndHaltsLaterOutput) {
  // The script itself runs on after a failed command, so x can save the message, but its SAY lines
  // are held back until errors are ignored. From then on SAY x gets through.
  Run("'BOGUS GROUP'\nx = rc\nsay 'hidden'\n'VARNEK IGNORE_SYNTAX_ERRORS YES'\nsay x\n");
  EXPECT_EQ(Out(), (Lines{"Error:  Unknown command group BOGUS"}));
  Lines err = Err();
  ASSERT_FALSE(err.empty());
  EXPECT_EQ(err.front(), "Error:  Unknown command group BOGUS");
  // One halted line replaces the SAY, one precedes the next command.
  EXPECT_EQ(std::count(err.begin(), err.end(), std::string(kHaltedText)), 2);
  // Ignoring errors later in the script does not clear the failure already recorded.
  EXPECT_TRUE(TheHost().scriptFailed);
}

TEST_F(Scripts, AFailingFunctionStopsTheScriptUnlessErrorsAreIgnored) {
  // A failing function is stricter than a failing command: the script ends at the call, and the
  // start result is not zero.
  Run("x = query('EDIT', 'AREA')\nsay 'not reached'\n");
  EXPECT_TRUE(Out().empty());
  EXPECT_TRUE(ErrHas("Error:  Unknown command group EDIT"));
  EXPECT_NE(TheHost().LastStartResult(), 0);

  RecordingConsole second;
  testing_support::RunScript(dir.File("u.cmd"),
                             "'VARNEK IGNORE_SYNTAX_ERRORS YES'\nsay query('EDIT', 'AREA')\n"
                             "say 'reached'\n",
                             second);
  // With errors ignored, the same call returns its code as an ordinary value and the script ends
  // normally.
  EXPECT_EQ(second.Of(LineKind::Output), (Lines{"2309", "reached"}));
  EXPECT_EQ(TheHost().LastStartResult(), 0);
}

TEST_F(Scripts, CommandsAndCallsAreEchoedUntilOutputIsTurnedOff) {
  // Errors are ignored first because two of these QUERY calls fail and would otherwise end the
  // script.
  Run("'VARNEK IGNORE_SYNTAX_ERRORS YES'\n"
      "x = Query()\n"
      "x = query('VARNEK', 'a b', , 'd')\n"
      "'VARNEK OUTPUT NO'\n"
      "'VARNEK CLOSE YES'\n"
      "x = query('VARNEK', 'VERSION')\n");
  // A call is echoed with its name in capitals and its arguments joined by commas, and an omitted
  // argument leaves its place empty. OUTPUT NO is itself still echoed, since the line is shown
  // before the command takes effect; the two lines after it are not.
  EXPECT_EQ(Echo(), (Lines{"VARNEK IGNORE_SYNTAX_ERRORS YES", "QUERY()", "QUERY(VARNEK,a b,,d)",
                           "VARNEK OUTPUT NO"}));
}

TEST_F(Scripts, FunctionFailuresWithIgnoreReturnTheirCodes) {
  // Apart from the bare 12, the codes here combine a function and a reason as function * 256 +
  // reason, with 2 for FILE, 7 for MESSAGE and 9 for QUERY. A keyword that does not apply is
  // reason 4, giving 516, 1796 and 2308. A new row should keep to this pattern.
  struct Row {
    const char* call;
    const char* value;
    const char* message;
  } rows[] = {
      {"file()", "519", "Error:  Missing required parameter for keyword "},
      {"file('OPENPATH')", "519", "Error:  Missing required parameter for keyword OPENPATH"},
      {"file('bogus', 'x')", "516", "Error:  Keyword bogus does not apply to this command"},
      {"file('OPENPATH', '/no/such/place')", "528", "Error:  Invalid path - '/no/such/place'"},
      {"file('OPEN', 'a.wav', 'RATE', '8000')", "516",
       "Error:  RATE cannot be used as a keyword for this command"},
      {"file('OPEN', 'a.wav', 'FORMAT')", "519",
       "Error:  Missing required parameter for keyword FORMAT"},
      {"file('OPEN', 'a.wav', 'FORMAT', 'MP4')", "515",
       "Error:  Expected AU or AIF or ... or SW and found MP4"},
      {"file('OPEN', 'a.raw', 'FORMAT', 'UB', 'RATE', '8000', 'rate', '8000')", "525",
       "Error:  Duplicate keyword rate"},
      {"file('OPEN', 'a.raw', 'FORMAT', 'UB', 'RATE')", "519",
       "Error:  Missing required parameter for keyword RATE"},
      {"file('OPEN', 'a.raw', 'FORMAT', 'UB', 'RATE', '0')", "514", "Error:  Invalid value 0"},
      {"file('OPEN', 'a.raw', 'FORMAT', 'UB', 'CHANNELS', '3')", "515",
       "Error:  Expected 1, or 2, or 4 and found 3"},
      {"file('OPEN', 'a.raw', 'FORMAT', 'UB', 'ENDIAN', 'BIG')", "516",
       "Error:  Keyword ENDIAN does not apply to this command"},
      {"file('OPEN', 'a.raw', 'FORMAT', 'UW', 'ENDIAN', 'UP')", "515",
       "Error:  Expected BIG or LITTLE and found UP"},
      {"file('SAVE', 'x.avi', 'FORMAT', 'avi')", "515",
       "Error:  Parameter avi does not apply to the keyword FORMAT"},
      {"file('SAVE', 'x.sw', 'FORMAT', 'SW')", "516",
       "Error:  Keyword  does not apply to this command"},
      {"file('SAVE', 'x.sw', 'FORMAT', 'SW', 'RATE', '1')", "516",
       "Error:  Keyword RATE does not apply to this command"},
      {"file('SAVE', 'x.sw', 'FORMAT', 'SW', 'ENDIAN')", "519",
       "Error:  Missing required parameter for keyword ENDIAN"},
      {"file('SAVE', 'x.sw', 'FORMAT', 'SW', 'ENDIAN', 'MIDDLE')", "515",
       "Error:  Expected BIG or LITTLE and found MIDDLE"},
      {"file('OPEN', '/no/such/file.wav')", "529", "Error:  Unable to read /no/such/file.wav"},
      {"message('TEXT', 'x', 'TITLE', 'y', 'ASK', 'OK')", "1800",
       "Error:  Missing required keyword ICON"},
      {"message('TITLE', 'y')", "1800", "Error:  Missing required keyword TEXT"},
      {"message('TEXT', 'x', 'text', 'y')", "1805", "Error:  Duplicate keyword text"},
      {"message('SIZE', 'x')", "1796", "Error:  Keyword SIZE does not apply to this command"},
      {"message('TEXT')", "1799", "Error:  Missing required parameter for keyword TEXT"},
      {"message('TEXT', 'x', 'TITLE', 'y', 'ASK', 'MAYBE', 'ICON', 'QUERY')", "1795",
       "Error:  Expected OK, OKCANCEL, RETRYCANCEL, CANCEL, ENTER, ENTERCANCEL, RETRYCANCEL, "
       "ABORTRETRYIGNORE, YESNO, or YESNOCANCEL and found MAYBE"},
      {"message('TEXT', 'x', 'TITLE', 'y', 'ASK', 'OK', 'ICON', 'SMILE')", "1795",
       "Error:  Expected NOICON, ICONHAND, QUESTION,EXCLAMATION, ASTERISK, INFORMATION, QUERY, "
       "WARNING, or ERROR and found SMILE"},
      {"message('TEXT', 'x', 'MODE', 'MODAL')", "1795",
       "Error:  Expected APPLICATION or SYSTEM and found MODAL"},
      {"query()", "2313", "Error:  No command found to parse"},
      {"query('EDIT', 'AREA')", "2309", "Error:  Unknown command group EDIT"},
      {"query('INFO')", "2312", "Error:  Missing required keyword"},
      {"query('INFO', 'BOGUS')", "2308", "Error:  Keyword BOGUS does not apply to this command"},
      {"query('FILE', 'RATE')", "2308", "Error:  Keyword RATE does not apply to this command"},
      {"query('VARNEK', 'VERSION', 'x')", "12", "Error:  Extra information ignored starting with x"},
  };
  // A new console for each row lets the checks demand exactly one line of output and one error, so
  // a failure reported twice would be caught.
  for (const Row& r : rows) {
    RecordingConsole c;
    testing_support::RunScript(dir.File("f.cmd"),
                               std::string("'VARNEK IGNORE_SYNTAX_ERRORS YES'\nsay ") + r.call +
                                   "\n",
                               c);
    EXPECT_EQ(c.Of(LineKind::Output), (Lines{r.value})) << r.call;
    EXPECT_EQ(c.Of(LineKind::Error), (Lines{r.message})) << r.call;
  }
}

TEST_F(Scripts, QueryAnswers) {
  settings::Settings& s = settings::Global();
  // These values have to be in place before the script runs, as its AUDIO answers are worked out
  // from them: a limit of 12000 frames at rate 8000 lasts 1.5 seconds, and with two channels of
  // one byte each it takes 24000 bytes.
  s.Update([](settings::Values& v) {
    v.recordOptions.rate = 8000;
    v.recordOptions.limit = 12000;
    v.recordOptions.channels = 2;
    v.recordOptions.flags = 0x100 | 0x20;
  });
  s.SetFlag(settings::SF_REPEAT, 1);
  // A limit of zero is reported by the MEMORY property as AUTO, not as a number.
  s.maxMemory = 0;
  Run("'VARNEK CLOSE NO'\n"
      "say query('varnek', 'close') query('VARNEK', 'TEST_MODE') query('VARNEK', 'OUTPUT')\n"
      "say query('INFO', 'COMMENT') query('INFO', 'SAMPLES') query('INFO', 'TIME')"
      " query('INFO', 'FORMAT') query('INFO', 'CHANNELS') query('INFO', 'BYTEORDER')\n"
      "say query('AUDIO', 'TIME') query('AUDIO', 'MEMORY') query('AUDIO', 'INPUT')"
      " query('AUDIO', 'QUALITY') query('AUDIO', 'REPEAT') query('AUDIO', 'VOLUME')\n"
      "say query('PROPERTIES', 'MEMORY') query('PROPERTIES', 'FORCE_ULAW')"
      " query('PROPERTIES', 'UNDO') query('PROPERTIES', 'REXX_DISPLAY_HISTORY')\n"
      "say '[' || query('FILE', 'OPENPATH') || ']'\n");
  // With no sample loaded, the INFO time is a plain 0 and not a formatted time. The brackets in
  // the last line make the empty path visible.
  EXPECT_EQ(Out(), (Lines{"NO NO YES", "NONE 0 0 Unknown Unknown LITTLE",
                          "0:01.5000 24000 LINE 8 YES 80", "AUTO MAYBE NO 64", "[]"}));
}

TEST_F(Scripts, MessageShowsItsBoxAndReturnsTheButton) {
  // One answer is queued, for the first box; the second box finds the queue empty and comes back
  // as OK.
  con.QueueAnswer(pm::MBID_NO);
  Run("say message('TEXT', 'Go on?', 'TITLE', 'Script', 'ASK', 'YESNO', 'ICON', 'QUERY',"
      " 'MODE', 'SYSTEM', 'MOVEABLE', 'YES')\n"
      "say message('TEXT', 'x', 'TITLE', 'y', 'ASK', 'OKCANCEL', 'ICON', 'NOICON')\n"
      "'VARNEK TEST_MODE YES'\n"
      "say '[' || message('TEXT', 'x', 'TITLE', 'y', 'ASK', 'OK', 'ICON', 'ERROR') || ']'\n");
  // In test mode MESSAGE returns an empty string and shows no box, which is why three calls leave
  // two boxes.
  EXPECT_EQ(Out(), (Lines{"NO", "OK", "[]"}));
  auto boxes = con.Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "Go on?");
  EXPECT_EQ(boxes[0].title, "Script");
  EXPECT_EQ(boxes[0].buttons, pm::MB_YESNO);
  EXPECT_EQ(boxes[0].icon, 0x10u);
  // MODE and MOVEABLE are combined into one set of flags, kept apart from the buttons and the
  // icon. The second box gives neither keyword, so its flags are 0.
  EXPECT_EQ(boxes[0].flags, pm::MB_SYSTEMMODAL | pm::MB_MOVEABLE);
  EXPECT_EQ(boxes[1].buttons, pm::MB_OKCANCEL);
  EXPECT_EQ(boxes[1].icon, 0u);
  EXPECT_EQ(boxes[1].flags, 0u);
}

TEST_F(Scripts, ConsoleReadsHandTheLineToPullAndClearTheErrorFlag) {
  con.QueueInput("hello there");
  // The line is longer than a read can return, so the script sees its first 259 characters.
  con.QueueInput(std::string(300, 'z'));
  Run("'VARNEK IGNORE_SYNTAX_ERRORS YES'\n"
      "'NOPE'\n"
      "say query('VARNEK', 'ERROR_OCCURRED')\n"
      "parse pull a\n"
      "say query('VARNEK', 'ERROR_OCCURRED')\n"
      "say a\n"
      "pull b\n"
      "say length(b)\n");
  EXPECT_EQ(Out(), (Lines{"YES", "NO", "hello there", "259"}));
  // Each PULL causes one read of its own, so no line is fetched ahead or lost.
  EXPECT_EQ(con.reads, 2);
}

TEST_F(Scripts, ExitRequestGoesToTheConsoleUnlessTesting) {
  // The first EXIT shows the exit text as output and still leaves its length, 11, in RC. The
  // script goes on after it, so the request does not stop the script. In test mode the second EXIT
  // neither shows the text nor reaches the console.
  Run("'VARNEK EXIT'\nsay rc\n'VARNEK TEST_MODE YES'\n'VARNEK EXIT'\n");
  EXPECT_EQ(con.exits, 1);
  EXPECT_EQ(Out(), (Lines{kExitText, "11"}));
}

TEST_F(Scripts, ASecondScriptIsRefusedWhileTheFirstOrItsConsoleExists) {
  // The loop never ends by itself, so the host is certain to be busy when the second start is
  // tried.
  testing_support::WriteFileBytes(dir.File("loop.cmd"), "do forever; end\n", 16);
  Host& h = TheHost();
  ASSERT_TRUE(h.Start(dir.File("loop.cmd"), &con));
  RecordingConsole other;
  EXPECT_FALSE(h.Start(dir.File("loop.cmd"), &other));
  // Stop ends the script but leaves its console attached, so the host stays taken until Release.
  // Stopping and releasing are two steps, and a new start needs both.
  h.Stop();
  EXPECT_FALSE(h.Running());
  EXPECT_FALSE(h.Start(dir.File("loop.cmd"), &other));  // the first console is still there
  h.Release();
  EXPECT_FALSE(h.Attached());
}

TEST_F(Scripts, StopHaltsATightLoopAndAWaitingRead) {
  // The cases differ in where the halt has to take effect: in an empty loop, in a loop that runs
  // clauses, in a read with no input queued, and in a script that traps the halt and must still
  // come to an end.
  const char* bodies[] = {"do forever; end\n", "do forever; x = 1; end\n", "pull x\nsay 'no'\n",
                          "signal on halt\ndo forever; end\nhalt: say 'trapped'\n"};
  for (const char* body : bodies) {
    RecordingConsole c;
    testing_support::WriteFileBytes(dir.File("s.cmd"), body, std::strlen(body));
    Host& h = TheHost();
    ASSERT_TRUE(h.Start(dir.File("s.cmd"), &c));
    // Gives the script time to get into its loop or its read, so that Stop meets it there and not
    // during start-up.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Stop blocks until the script is gone, so it runs on another thread, where the wait can be
    // limited to 30 seconds and the failing script named.
    auto done = std::async(std::launch::async, [&] { h.Stop(); });
    ASSERT_EQ(done.wait_for(std::chrono::seconds(30)), std::future_status::ready) << body;
    EXPECT_FALSE(h.Running());
    EXPECT_TRUE(c.ended);
    h.Release();
    // A stopped read must not pass for an empty line: the script would then carry on and say 'no'.
    for (auto& l : c.Of(LineKind::Output)) EXPECT_NE(l, "no");
  }
}

TEST_F(Scripts, AMissingScriptShowsNothingAndEnds) {
  Host& h = TheHost();
  // Start succeeds even though the file is absent. The failure shows up later, in the start
  // result, and the console is still told that the script has ended.
  ASSERT_TRUE(h.Start(dir.File("absent.cmd"), &con));
  h.Wait();
  h.Release();
  EXPECT_TRUE(con.ended);
  EXPECT_NE(h.LastStartResult(), 0);
  EXPECT_TRUE(Out().empty());
}

TEST_F(Scripts, AnInterruptOnAnotherThreadHaltsTheScriptInsteadOfCrashing) {
  // A terminal's Ctrl+C reaches an arbitrary thread; the interpreter's own handler would
  // crash there, so it must end up on the script thread.
  testing_support::WriteFileBytes(dir.File("loop.cmd"), "do forever; end\n", 16);
  Host& h = TheHost();
  ASSERT_TRUE(h.Start(dir.File("loop.cmd"), &con));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // The signal is aimed at the process, not at a thread. The stop signals were blocked before any
  // thread began and new threads inherit that mask, so the program has to collect the signal
  // itself and pass the halt on to the script.
  kill(getpid(), SIGINT);  // as a terminal sends it: to the process
  // Polls for at least 30 seconds instead of calling Stop, so that the signal is what ends the
  // loop.
  for (int i = 0; i < 3000 && h.Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(h.Running());
  // An interrupt ends the script but does not detach the console, so Release is needed here just
  // as it is after Stop.
  h.Release();
  EXPECT_TRUE(con.ended);
  EXPECT_NE(h.LastStartResult(), 0);
}
