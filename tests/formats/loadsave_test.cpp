/*
 * Runs loads and saves of sound files against real files in a temporary folder, with a scripted
 * window system that records boxes and messages and hands out queued answers. An outcome shows in
 * two stages: the start call says whether the request was taken up or refused with a box, and a
 * request taken up leaves its final code in req.result. Background requests also post a completion
 * command, so their tests wait for it before they read the outcome. The sample, the settings, the
 * script runner and the process lock are shared by the whole program, so tests set what they
 * depend on first. Saves are also judged by the folder listing, where a leftover temporary file
 * would show.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "common/format_fixture.h"
#include "formats/filetypes.h"
#include "formats/loadsave.h"
#include "formats/replace_file.h"
#include "ids.h"
#include "settings/settings.h"
#include "process/process.h"

using namespace testing_support;
using formats::FileRequest;

namespace {

// Differs from the handles 1 and 2 given to SetMainWindows, so messages for the requester can be
// told from those for the main windows.
constexpr pm::HWND kNotify = 77;

class LoadSave : public ::testing::Test {
 protected:
  // The process lock outlives a single test. A hold left by an earlier one would keep the next
  // load or save waiting, so the loop releases until the query gives 0.
  void SetUp() override {
    pm::SetMainWindows(1, 2);
    while (process::Lock().Query(0)) process::Lock().Release();
  }
  // Runners set by the tests capture local variables by reference, so they have to be removed once
  // the test body has ended.
  void TearDown() override { formats::SetScriptRunner(nullptr); }

  // Waits for the completion command of a background request.
  bool WaitFor(std::uint32_t command) {
    // Gives up after 3000 pauses of 5 ms, about 15 seconds. The whole record is scanned on each
    // pass, so a completion that came before the call counts too, as does one from an earlier
    // request unless ClearRecords was called in between.
    for (int i = 0; i < 3000; ++i) {
      for (const auto& m : ws.Messages())
        if (m.hwnd == kNotify && m.msg == pm::WM_COMMAND && m.mp1 == pm::MPARAM(command))
          return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  // Keeps the recorded order, which lets tests take the last element as the completion and the one
  // before it as the final progress.
  std::vector<Msg> NotifyMessages() {
    std::vector<Msg> out;
    for (const auto& m : ws.Messages())
      if (m.hwnd == kNotify) out.push_back(m);
    return out;
  }
  // The order of a directory iterator is unspecified, so the names are sorted before they are
  // compared. Subfolders are listed but not entered.
  std::vector<std::string> DirEntries() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Members are destroyed in reverse order of declaration, so req goes first, while the folder,
  // the window system and the fixture state still exist.
  FormatsFixtureState state;
  ScriptedWindowSystem ws;
  TempDir dir;
  FileRequest req;
};

// A refusal is told by the return value and one box. No completion follows even for a background
// request, so a caller that waited for one after Refused would wait in vain.
TEST_F(LoadSave, MissingFileIsReportedAtOnceWithoutCompletion) {
  EXPECT_EQ(formats::StartLoad({.dir = dir.path() + "/",
                                .name = "none.wav",
                                .origin = 1,
                                .notify = kNotify,
                                .background = true},
                               req),
            formats::StartResult::Refused);
  ASSERT_EQ(ws.Boxes().size(), 1u);
  EXPECT_EQ(ws.Boxes()[0].text, "The specified file was not found.\n\n" + dir.File("none.wav"));
  EXPECT_EQ(ws.Boxes()[0].caption, "Open File");
  EXPECT_TRUE(NotifyMessages().empty());
  EXPECT_EQ(
      formats::StartLoad(
          {.dir = dir.path() + "/", .name = "", .origin = 1, .notify = kNotify, .background = true},
          req),
      formats::StartResult::Refused);
}

// Only regular files are loaded: a directory, a FIFO (whose open would wait for a writer,
// on the window thread in the dialog's case), a device or a socket, also behind a link, is
// "not found" at once and changes nothing.
TEST_F(LoadSave, OnlyRegularFilesAreLoadedAndNothingElseIsWaitedFor) {
  std::filesystem::create_directory(dir.File("deeper"));
  std::filesystem::create_directory(dir.File("tools.cmd"));  // a script's name is no exception
  ASSERT_EQ(mkfifo(dir.File("fifo.wav").c_str(), 0600), 0);
  std::filesystem::create_symlink(dir.File("fifo.wav"), dir.File("link.wav"));
  std::filesystem::create_symlink("/dev/null", dir.File("null.wav"));
  // Binding the socket creates its entry in the folder; the descriptor stays open until the loads
  // have been tried.
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sockPath = dir.File("sock.wav");
  // The path is copied with its terminating zero into a fixed array, so its length has to be
  // strictly less than the array's size.
  ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
  std::strcpy(addr.sun_path, sockPath.c_str());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const char* const names[] = {"deeper", "tools.cmd", "fifo.wav", "link.wav", "null.wav", "sock.wav"};
  // A known sample, name and undo setting make a side effect visible: a load that got as far as
  // replacing the sample would change the values or the name, or leave an undo copy.
  InstallSample({4, 5, 6}, 8000, 1, sample::STYLE_SIGNED, 16);
  sample::SetName(sample::Shared(), dir.File("kept.wav"));
  settings::Global().SetFlag(settings::SF_UNDO, 1);
  int scripts = 0;
  formats::SetScriptRunner([&](const std::string&, const std::string&) {
    ++scripts;
    return 0;
  });
  // Should an open wait on the FIFO, a writer comes after a few seconds and the test fails.
  std::atomic<bool> done{false}, rescued{false};
  // Waits up to 500 times 10 ms, about 5 seconds. Until the join below, the test may use only
  // EXPECT: an ASSERT would return while this thread is still joinable, and its destructor would
  // then end the whole program.
  std::thread watchdog([&] {
    for (int i = 0; i < 500 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (done) return;
    rescued = true;
    // Opening a FIFO for writing without blocking fails when nobody reads it and succeeds when a
    // reader is waiting in open, which releases that reader. The watchdog therefore cannot get
    // stuck itself.
    const int w = open(dir.File("fifo.wav").c_str(), O_WRONLY | O_NONBLOCK);
    if (w >= 0) close(w);
  });
  // In the background or not, by name or with a type chosen.
  std::vector<std::string> expected;
  // Six names, two modes and two types make 24 refusals. The expected texts are gathered in call
  // order, so a missing, doubled or misplaced box makes the comparison fail.
  for (const char* n : names)
    for (int background : {1, 0})
      for (std::int32_t type : {formats::FT_AUTO, formats::FT_WAV}) {
        EXPECT_EQ(formats::StartLoad({.dir = dir.path() + "/",
                                      .name = n,
                                      .type = type,
                                      .origin = 1,
                                      .notify = kNotify,
                                      .background = static_cast<bool>(background)},
                                     req),
                  formats::StartResult::Refused)
            << n << " " << background << " " << type;
        expected.push_back("The specified file was not found.\n\n" + dir.File(n));
      }
  // Set before the join, so the watchdog leaves after its current 10 ms pause instead of running
  // its full time.
  done = true;
  watchdog.join();
  close(sock);
  EXPECT_FALSE(rescued) << "a load waited on the FIFO";
  std::vector<std::string> texts;
  for (const auto& box : ws.Boxes()) {
    texts.push_back(box.text);
    EXPECT_EQ(box.caption, "Open File");
  }
  EXPECT_EQ(texts, expected);
  EXPECT_EQ(scripts, 0);
  EXPECT_TRUE(NotifyMessages().empty());
  EXPECT_EQ(CurrentValues(), (std::vector<std::int16_t>{4, 5, 6}));
  EXPECT_EQ(sample::Name(sample::Shared()), dir.File("kept.wav"));
  EXPECT_FALSE(sample::UndoAvailable(sample::Shared()));
  EXPECT_EQ(process::Lock().Query(0), 0);

  // A link to a regular file is that file.
  WriteFileBytes(dir.File("real.wav"), MonoWave16Of({7, 8}));
  std::filesystem::create_symlink(dir.File("real.wav"), dir.File("alias.wav"));
  EXPECT_EQ(formats::StartLoad({.dir = dir.path() + "/", .name = "alias.wav", .origin = 1}, req),
            formats::StartResult::Started);
  // Started means only that the request was taken up; result tells how it ended, with 0 for
  // success. Background is not asked for here, so it can be read straight after the call.
  EXPECT_EQ(req.result, 0);
  EXPECT_EQ(CurrentValues(), (std::vector<std::int16_t>{7, 8}));
}

TEST_F(LoadSave, BackgroundLoadPostsProgressThenDoneWithOrigin) {
  WriteFileBytes(dir.File("a.wav"), MonoWave16Of({1, 2, 3}));
  ASSERT_EQ(formats::StartLoad({.dir = dir.path() + "/",
                                .name = "a.wav",
                                .origin = formats::ORIGIN_DROP,
                                .notify = kNotify,
                                .background = true},
                               req),
            formats::StartResult::Started);
  ASSERT_TRUE(WaitFor(ids::CMD_LOAD_DONE));
  // The completion is posted by the worker itself, which may still be on its way out when the
  // message is seen. Joining puts its remaining work before the reads below.
  req.thread->Join();
  auto msgs = NotifyMessages();
  ASSERT_GE(msgs.size(), 2u);
  // The last two messages are the final progress at 100 and then the completion. Earlier progress
  // messages may precede them, which is why the count is only checked from below.
  EXPECT_EQ(msgs[msgs.size() - 2].mp1, pm::MPARAM(ids::CMD_PROGRESS));
  EXPECT_EQ(msgs[msgs.size() - 2].mp2, 100);
  // The completion carries the origin of the request in mp2, not a result code, so the receiver
  // has to read req.result to learn whether the load worked.
  EXPECT_EQ(msgs.back().mp2, formats::ORIGIN_DROP);
  EXPECT_TRUE(msgs.back().posted);
  EXPECT_EQ(req.result, 0);
  EXPECT_EQ(CurrentValues(), (std::vector<std::int16_t>{1, 2, 3}));
  EXPECT_EQ(sample::Name(sample::Shared()), dir.File("a.wav"));
  EXPECT_EQ(sample::Shared().Current().modified, 0);
  EXPECT_EQ(process::Lock().Query(0), 0);
}

// A load that fails, whatever its code and with or without undo, loses nothing: the
// previous sample stays current with its name, type and modified flag.
TEST_F(LoadSave, FailedLoadsLeaveThePreviousSampleAsItWas) {
  Bytes shortWav = MonoWave16Of({1, 2});  // data ends early: code 1
  // Two 16-bit values make 44 + 4 = 48 bytes. Cutting two leaves one value, while byte 40, the low
  // byte of the data length, now claims 8 bytes. The reader gets the value 1 and then meets the
  // end of the file.
  shortWav.resize(shortWav.size() - 2);
  shortWav[40] = 8;
  WriteFileBytes(dir.File("short.wav"), shortWav);
  WriteFileBytes(dir.File("junk.xyz"), Bytes(40, 0x11));  // not a sound file: code 3
  Bytes wide = MonoWave16Of({1, 2});  // an encoding nobody reads: code 4
  // Bytes 20 and 21 hold the format tag of a wave file with the low byte first, so the tag becomes
  // 0x1234.
  wide[20] = 0x34;
  wide[21] = 0x12;
  WriteFileBytes(dir.File("wide.wav"), wide);
  struct Case { const char* name; int code; } cases[] = {
      {"short.wav", 1}, {"junk.xyz", 3}, {"wide.wav", 4}};
  for (int undo : {0, 1}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (undo ? " with undo" : " without undo"));
      settings::Global().SetFlag(settings::SF_UNDO, undo);
      // Starts each run from an empty store, so the undo copy left by the short file is not taken
      // for the work of the next case.
      sample::Shared().Clear();
      WriteFileBytes(dir.File("before.wav"), MonoWave16Of({9, 8, 7}));
      ASSERT_EQ(
          formats::StartLoad({.dir = dir.path() + "/", .name = "before.wav", .origin = 3}, req),
          formats::StartResult::Started);
      // A successful load leaves the flag at 0, so it is raised by hand; otherwise a failed load
      // that cleared it would go unnoticed.
      sample::Shared().Update([](sample::SampleStore& s) { s.current.modified = 1; });
      // The file exists and is a regular one, so the load counts as started even though it fails;
      // the failure is found only in req.result.
      ASSERT_EQ(formats::StartLoad({.dir = dir.path() + "/", .name = c.name, .origin = 3}, req),
                formats::StartResult::Started);
      EXPECT_EQ(req.result, c.code);
      const sample::SampleStore after = sample::Shared().Snapshot();
      EXPECT_EQ(CurrentValues(), (std::vector<std::int16_t>{9, 8, 7}));
      EXPECT_EQ(sample::Name(after), dir.File("before.wav"));
      EXPECT_EQ(after.loadedType, formats::FT_WAV);
      EXPECT_EQ(after.current.modified, 1);
      // What a file cut short gave is the undo copy; nothing else replaced it.
      const bool partialKept = undo && c.code == 1;
      // Of the six runs only the short file with undo on is expected to leave an undo copy. The
      // other two files fail without giving any values to keep.
      EXPECT_EQ(after.undo.HasData(), partialKept);
      if (partialKept) {
        EXPECT_EQ(after.undo.data[0], 1);
      }
    }
  }
  // Synchronous loads have no notify window: no completion is posted anywhere.
  for (const auto& m : ws.Messages()) EXPECT_NE(m.mp1, pm::MPARAM(ids::CMD_LOAD_DONE));
}

TEST_F(LoadSave, AnAbortedLoadLeavesThePreviousSampleAsItWas) {
  const std::size_t values = 20'000'000;
  Bytes big = MonoWave16Of({});
  big.resize(44 + values * 2, 0x01);
  // Writes the data length into bytes 40 to 43 with the low byte first: 20,000,000 values of two
  // bytes are 40,000,000, or 0x02625A00, stored as 00 5A 62 02.
  for (int i = 0; i < 4; ++i) big[40 + i] = std::uint8_t((values * 2) >> (8 * i));
  WriteFileBytes(dir.File("big.wav"), big);
  big.clear();
  InstallSample({4, 5}, 8000, 1, sample::STYLE_SIGNED, 16, 0, "", 1);
  sample::SetName(sample::Shared(), "/kept/name.wav");
  ASSERT_EQ(formats::StartLoad({.dir = dir.path() + "/",
                                .name = "big.wav",
                                .origin = 1,
                                .notify = kNotify,
                                .background = true},
                               req),
            formats::StartResult::Started);
  while (!process::Lock().Query(0) && req.Running()) std::this_thread::yield();
  // Reached once the lock is taken or the load is no longer running. Without the second condition,
  // a load that ended between two looks at the lock would leave the loop spinning for ever.
  EXPECT_EQ(formats::AbortLoad(req), 0);
  ASSERT_TRUE(WaitFor(ids::CMD_LOAD_DONE));
  if (req.result == 1) {  // the abort came before the end of the file
    EXPECT_EQ(CurrentValues(), (std::vector<std::int16_t>{4, 5}));
    EXPECT_EQ(sample::Shared().Name(), "/kept/name.wav");
    EXPECT_EQ(sample::Shared().Current().modified, 1);
  }
}

TEST_F(LoadSave, WaveWithoutDataSaysSoAndLeavesNoSample) {
  InstallSample({9, 9}, 8000, 1, sample::STYLE_SIGNED, 16);
  Bytes noData = MonoWave16Of({});
  // The first 36 bytes are the 12-byte RIFF header and the 24-byte format chunk, so the file ends
  // exactly where the data chunk should begin.
  noData.resize(36);
  WriteFileBytes(dir.File("empty.wav"), noData);
  EXPECT_EQ(formats::StartLoad({.dir = dir.path() + "/", .name = "empty.wav", .origin = 3}, req),
            formats::StartResult::Started);
  ASSERT_EQ(ws.Boxes().size(), 1u);
  EXPECT_EQ(ws.Boxes()[0].text, "The sound file has no data.  Aborting.");
  EXPECT_EQ(ws.Boxes()[0].caption, "File Read");
  // This case differs from the failures with codes 1, 3 and 4: the sample that was in memory is
  // gone afterwards.
  EXPECT_FALSE(sample::Shared().Current().HasData());
}

TEST_F(LoadSave, ScriptFilesGoToTheScriptHost) {
  std::string gotDir, gotName;
  formats::SetScriptRunner([&](const std::string& d, const std::string& n) {
    gotDir = d;
    gotName = n;
    return 0;
  });
  WriteFileBytes(dir.File("go.cmd"), Bytes{'/', '*', '*', '/'});
  EXPECT_EQ(formats::StartLoad({.dir = dir.path() + "/",
                                .name = "go.cmd",
                                .origin = 1,
                                .notify = kNotify,
                                .background = true},
                               req),
            formats::StartResult::Started);
  // Read without waiting, although background was asked for: the runner has already been called
  // when StartLoad returns.
  EXPECT_EQ(gotDir, dir.path() + "/");
  EXPECT_EQ(gotName, "go.cmd");
  // The request went in with origin 1 and the load changes it, so code that handles the completion
  // must not count on finding the origin it passed.
  EXPECT_EQ(req.origin, formats::ORIGIN_REXX);
  auto msgs = NotifyMessages();
  // A script gives no progress messages; its completion is the only one.
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].mp1, pm::MPARAM(ids::CMD_LOAD_DONE));
  EXPECT_EQ(msgs[0].mp2, 3);
}

TEST_F(LoadSave, SaveOverExistingAsksAndNoLeavesItUntouched) {
  WriteFileBytes(dir.File("keep.wav"), Bytes{'o', 'l', 'd'});
  InstallSample({1, 2}, 8000, 1, sample::STYLE_SIGNED, 16, 0, "", 1);
  // Answers are queued before the call, because a save that is not in the background asks its
  // question before it returns.
  ws.QueueAnswer(pm::MBID_NO);
  // The 0 after the window runs the save within the call, where 1 would use a worker. After the
  // name come the type, with 0 for none chosen, then the origin and the byte order a script asks
  // for. A return of 1 means the save was not begun.
  EXPECT_EQ(formats::StartSave(kNotify, 0, dir.path() + "/", "keep.wav", 0, 1, 0, req), 1);
  ASSERT_EQ(ws.Boxes().size(), 1u);
  EXPECT_EQ(ws.Boxes()[0].text, "The file specified already exists.  Overwrite?\n\n" + dir.File("keep.wav"));
  EXPECT_EQ(ws.Boxes()[0].style & pm::MB_BUTTONMASK, pm::MB_YESNO);
  EXPECT_EQ(ReadFileBytes(dir.File("keep.wav")), (Bytes{'o', 'l', 'd'}));

  ws.QueueAnswer(pm::MBID_YES);
  EXPECT_EQ(formats::StartSave(kNotify, 0, dir.path() + "/", "keep.wav", 0, 1, 0, req), 0);
  EXPECT_EQ(req.result, 0);
  EXPECT_EQ(ReadFileBytes(dir.File("keep.wav")), MonoWave16Of({1, 2}));
  EXPECT_EQ(sample::Shared().Current().modified, 0);
  EXPECT_EQ(sample::Name(sample::Shared()), dir.File("keep.wav"));
  // A temporary file left beside the saved one would appear here as a second name.
  EXPECT_EQ(DirEntries(), (std::vector<std::string>{"keep.wav"}));
  auto msgs = NotifyMessages();
  ASSERT_GE(msgs.size(), 2u);
  // A save run within the call still posts its completion when it has a window to notify, and
  // posts it last.
  EXPECT_EQ(msgs.back().mp1, pm::MPARAM(ids::CMD_SAVE_DONE));
  EXPECT_EQ(msgs.back().mp2, 0);
}

TEST_F(LoadSave, SaveOverASymbolicLinkReplacesTheFileItPointsTo) {
  std::filesystem::create_directory(dir.File("real"));
  WriteFileBytes(dir.File("real/target.wav"), Bytes{'o', 'l', 'd'});
  std::filesystem::create_symlink(dir.File("real/target.wav"), dir.File("link.wav"));
  InstallSample({5, 6}, 8000, 1, sample::STYLE_SIGNED, 16, 0, "", 1);
  ws.QueueAnswer(pm::MBID_YES);
  ASSERT_EQ(formats::StartSave(kNotify, 0, dir.path() + "/", "link.wav", 0, 1, 0, req), 0);
  EXPECT_EQ(req.result, 0);
  // Renaming the new file onto link.wav would turn the link into a plain file and leave the target
  // with its old bytes, so the replacement has to happen at the resolved path.
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.wav")));
  EXPECT_EQ(ReadFileBytes(dir.File("real/target.wav")), MonoWave16Of({5, 6}));
}

// The saved file replaces the old one with its owner, group, mode and extended attributes,
// not with the saving user's (a root save over nobody's 0640 file left it unreadable to
// nobody).
TEST_F(LoadSave, SavingOverAFileKeepsItsOwnerModeAndAttributes) {
  const std::string path = dir.File("owned.wav");
  WriteFileBytes(path, Bytes{'o', 'l', 'd'});
  // Only root may give a file to another user, so the ownership checks apply only in that case.
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  }
  // Set explicitly, so the mode to be kept does not depend on the umask in force when the file was
  // created.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  // Some file systems take no user attributes. A failed call then drops the check below and not
  // the whole test.
  const bool xattrs = setxattr(path.c_str(), "user.varnek", "kept", 4, 0) == 0;
  InstallSample({1, 2}, 8000, 1, sample::STYLE_SIGNED, 16, 0, "", 1);
  ws.QueueAnswer(pm::MBID_YES);
  ASSERT_EQ(formats::StartSave(kNotify, 0, dir.path() + "/", "owned.wav", 0, 1, 0, req), 0);
  EXPECT_EQ(req.result, 0);
  EXPECT_EQ(ReadFileBytes(path), MonoWave16Of({1, 2}));
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
  }
  if (xattrs) {
    // getxattr returns the four bytes without a terminator, so the zeroed buffer is what makes the
    // string comparison valid.
    char value[16] = {};
    EXPECT_EQ(getxattr(path.c_str(), "user.varnek", value, sizeof value), 4);
    EXPECT_STREQ(value, "kept");
  }
  EXPECT_EQ(DirEntries(), (std::vector<std::string>{"owned.wav"}));
}

// A save killed before its rename leaves its temporary file; the next save into the folder
// removes it, and never the file of a writer that still lives or still holds its lock.
TEST_F(LoadSave, ASaveRemovesTheTemporaryFilesOfKilledSavesOnly) {
  pid_t dead = fork();
  if (dead == 0) _exit(0);
  ASSERT_GT(dead, 0);
  // Until it is reaped, an ended child still occupies its process number and would look alive to a
  // check by number.
  waitpid(dead, nullptr, 0);
  pid_t live = fork();
  // This child sleeps until it is killed at the end, so its number belongs to a living process
  // during the save.
  if (live == 0) {
    pause();
    _exit(0);
  }
  ASSERT_GT(live, 0);
  const std::string p = std::string(formats::kSavePrefix);
  // A temporary name is the prefix, the writer's process number, a dash and a suffix. Of the five
  // files below only this one has both a dead writer and no lock, and so it is the only one to be
  // removed.
  const std::string stale = p + std::to_string(dead) + "-a1b2c3";
  const std::string living = p + std::to_string(live) + "-d4e5f6";
  const std::string locked = p + std::to_string(dead) + "-g7h8i9";  // a writer elsewhere
  const std::string mine = p + std::to_string(getpid()) + "-j0k1l2";
  const std::string unnamed = p + "m3n4o5";  // no writer in the name: not ours to judge
  for (const auto& n : {stale, living, locked, mine, unnamed}) WriteFileBytes(dir.File(n), Bytes{'x'});
  // A flock belongs to the open file and not to the process, so the save meets a conflict when it
  // opens the same file again, even though both happen in this process.
  int held = open(dir.File(locked).c_str(), O_RDONLY);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  InstallSample({1, 2}, 8000, 1, sample::STYLE_SIGNED, 16, 0, "", 1);
  ASSERT_EQ(formats::StartSave(kNotify, 0, dir.path() + "/", "new.wav", 0, 1, 0, req), 0);
  EXPECT_EQ(req.result, 0);
  std::vector<std::string> want{living, locked, mine, unnamed, "new.wav"};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(DirEntries(), want);
  close(held);
  kill(live, SIGKILL);
  waitpid(live, nullptr, 0);
}

TEST_F(LoadSave, FailedSaveKeepsTheOldFileAndLeavesNoPartialFile) {
  WriteFileBytes(dir.File("old.wav"), Bytes{'o', 'l', 'd'});
  // A 32-bit description: the header goes out, then the data step fails with code 2.
  InstallSample({1, 2}, 8000, 1, sample::STYLE_SIGNED, 32, 0, "", 1);
  sample::SetName(sample::Shared(), "/loaded/from.wav");
  ws.QueueAnswer(pm::MBID_YES);
  // Returns 0 because the save was begun; the failure comes later on the worker and shows only in
  // req.result.
  EXPECT_EQ(formats::StartSave(kNotify, 1, dir.path() + "/", "old.wav", 0, 1, 0, req), 0);
  ASSERT_TRUE(WaitFor(ids::CMD_SAVE_DONE));
  req.thread->Join();
  EXPECT_EQ(req.result, 2);
  // Only a save that wrote its file renames the sample.
  EXPECT_EQ(sample::Name(sample::Shared()), "/loaded/from.wav");
  EXPECT_EQ(ReadFileBytes(dir.File("old.wav")), (Bytes{'o', 'l', 'd'}));
  // The header had already been written when the data step failed, so a single name here also
  // shows that the unfinished temporary file was removed.
  EXPECT_EQ(DirEntries(), (std::vector<std::string>{"old.wav"}));
  EXPECT_EQ(sample::Shared().Current().modified, 1);
  EXPECT_EQ(process::Lock().Query(0), 0);
}

TEST_F(LoadSave, MoviesAndScriptsAreRefusedBeforeTheFileIsTouched) {
  InstallSample({1, 2}, 8000, 1, sample::STYLE_SIGNED, 16, 0, "", 1);
  WriteFileBytes(dir.File("clip.avi"), Bytes{'m', 'o', 'v'});
  // The type is judged whether it comes from the name or from the argument: x.wav is refused
  // because FT_CMD was chosen, and clip.avi with or without a type.
  struct Case { const char* name; std::int32_t type; } cases[] = {
      {"clip.avi", 0}, {"clip.avi", formats::FT_AVI}, {"x.wav", formats::FT_CMD},
      {"x.cmd", 0}, {"x.unknown", 0}};
  for (const auto& c : cases) {
    // Clears the boxes of the previous case, so the count of one below belongs to this call alone.
    ws.ClearRecords();
    EXPECT_EQ(formats::StartSave(kNotify, 1, dir.path() + "/", c.name, c.type, 1, 0, req), 1)
        << c.name;
    ASSERT_EQ(ws.Boxes().size(), 1u) << c.name;  // no overwrite question first
    EXPECT_EQ(ws.Boxes()[0].text,
              "The operation specified cannot be performed on the file.\n\n" + dir.File(c.name));
    EXPECT_EQ(ws.Boxes()[0].caption, "Save File");
    EXPECT_TRUE(NotifyMessages().empty());
  }
  EXPECT_EQ(ReadFileBytes(dir.File("clip.avi")), (Bytes{'m', 'o', 'v'}));
  // None of the refused x names was created.
  EXPECT_EQ(DirEntries(), (std::vector<std::string>{"clip.avi"}));
  EXPECT_EQ(sample::Shared().Current().modified, 1);
}

// Nothing in memory, or a sample without a whole frame: refused with the no-data text, in
// every writable type, and nothing is written or asked.
TEST_F(LoadSave, SavingWithNoDataIsRefusedAndWritesNothing) {
  WriteFileBytes(dir.File("keep.au"), Bytes{'o', 'l', 'd'});
  for (int state = 0; state < 3; ++state) {
    if (state == 0) sample::Clear(sample::Shared());
    if (state == 1) InstallSample({}, 8000, 1, sample::STYLE_SIGNED, 16, 0, "", 1);
    // One value with two channels is half a frame: there is data, but 1 / 2 gives no whole frame
    // to write.
    if (state == 2) InstallSample({5}, 8000, 2, sample::STYLE_SIGNED, 16, 0, "", 1);
    for (std::int32_t type = 1; type <= 14; ++type) {
      if (!formats::IsWritableType(type)) continue;
      // The new name shows that nothing is created, and the existing one that the refusal comes
      // before the overwrite question.
      for (const char* name : {"new.x", "keep.au"}) {
        SCOPED_TRACE(std::to_string(state) + " " + std::to_string(type) + " " + name);
        ws.ClearRecords();
        EXPECT_EQ(formats::StartSave(0, 0, dir.path() + "/", name, type, formats::ORIGIN_REXX, 0,
                                     req), 1);
        ASSERT_EQ(ws.Boxes().size(), 1u);
        EXPECT_EQ(ws.Boxes()[0].text, "There is no valid data in memory for this operation.");
        EXPECT_EQ(ws.Boxes()[0].caption, "Save File");
      }
    }
  }
  EXPECT_EQ(ReadFileBytes(dir.File("keep.au")), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(DirEntries(), (std::vector<std::string>{"keep.au"}));
  // The dispatch refuses the same way when it is reached directly.
  int code = -5;
  EXPECT_TRUE(SaveImage(formats::FT_AU, &code).empty());
  EXPECT_EQ(code, formats::FE_NO_DATA);
}

// Rates, channels and lengths a format's fields cannot hold are refused before the file is
// touched, as the type that cannot be written is; what the fields hold is written.
TEST_F(LoadSave, ValuesAFormatCannotHoldAreRefusedBeforeTheFileIsTouched) {
  // The cases sit on both sides of each limit. IFF has 16 bits for the rate, so 65535 fits and
  // 65536 does not. VOC stores 256 - 1000000 / rate in one byte: 1000000 / 3906 is still 256 and
  // gives no usable divisor, while 3907 gives 255. 16777216 is 2 to the 24th, the last point up to
  // which a 32-bit float holds every integer. WAV also stores bytes per second: 0x7FFFFFFF * 2
  // fits in 32 bits, four channels do not.
  struct Case { std::int32_t type; std::int32_t rate; std::int16_t channels; bool refused; } cases[] = {
      {formats::FT_IFF, 96000, 1, true},     {formats::FT_IFF, 65536, 2, true},
      {formats::FT_IFF, 65535, 1, false},    {formats::FT_IFF, 8000, 5, true},
      {formats::FT_IFF, 8000, 4, false},     {formats::FT_VOC, 3000, 1, true},
      {formats::FT_VOC, 3906, 2, true},      {formats::FT_VOC, 3907, 1, false},
      {formats::FT_VOC, 1000000, 1, false},  {formats::FT_VOC, 1000001, 1, true},
      {formats::FT_SF, 16777217, 1, true},   {formats::FT_SF, 16777216, 1, false},
      {formats::FT_SF, -8000, 1, true},
      {formats::FT_WAV, 0x7FFFFFFF, 4, true}, {formats::FT_WAV, 0x7FFFFFFF, 1, false},
      {formats::FT_AU, 0x7FFFFFFF, 4, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.rate) + " " +
                 std::to_string(c.channels));
    WriteFileBytes(dir.File("t.out"), Bytes{'o', 'l', 'd'});
    // Three whole frames whatever the channel count, for example 15 values for five channels, so a
    // refusal cannot come from missing data.
    InstallSample(std::vector<std::int16_t>(std::size_t(c.channels) * 3, 256), c.rate,
                  c.channels, sample::STYLE_SIGNED, 16, 0, "", 1);
    ws.ClearRecords();
    ws.QueueAnswer(pm::MBID_YES);  // the overwrite question, when it comes
    int r = formats::StartSave(0, 0, dir.path() + "/", "t.out", c.type, formats::ORIGIN_REXX, 0,
                               req);
    if (c.refused) {
      EXPECT_EQ(r, 1);
      // One box means that the overwrite question was not asked before the refusal.
      ASSERT_EQ(ws.Boxes().size(), 1u);
      EXPECT_EQ(ws.Boxes()[0].text,
                "The operation specified cannot be performed on the file.\n\n" + dir.File("t.out"));
      EXPECT_EQ(ReadFileBytes(dir.File("t.out")), (Bytes{'o', 'l', 'd'}));
      EXPECT_EQ(sample::Shared().Current().modified, 1);
    } else {
      EXPECT_EQ(r, 0);
      EXPECT_EQ(req.result, 0);
      // The old content was three bytes, so a longer file shows that it was replaced.
      EXPECT_GT(ReadFileBytes(dir.File("t.out")).size(), 3u);
    }
    EXPECT_EQ(DirEntries(), (std::vector<std::string>{"t.out"}));
  }
}

// HCOM holds one channel at four rates and VOC one or two channels; any other sample is
// refused with the header text before the file is touched, so a script's save says why, as
// the Save window always did.
TEST_F(LoadSave, HcomAndVocRefuseWhatTheirHeadersCannotSayWithTheirMessage) {
  // 5512 is 22050 / 4 = 5512.5 cut to a whole number, and it is accepted. The VOC cases keep the
  // rate at 22050, which passes with two channels, so three and four are refused for their channel
  // count alone.
  struct Case { std::int32_t type; std::int32_t rate; std::int16_t channels; bool refused; } cases[] = {
      {formats::FT_HCOM, 44100, 1, true}, {formats::FT_HCOM, 22050, 2, true},
      {formats::FT_HCOM, 8000, 1, true},  {formats::FT_HCOM, 22050, 1, false},
      {formats::FT_HCOM, 5512, 1, false}, {formats::FT_VOC, 22050, 4, true},
      {formats::FT_VOC, 22050, 3, true},  {formats::FT_VOC, 22050, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.rate) + " " +
                 std::to_string(c.channels));
    WriteFileBytes(dir.File("t.out"), Bytes{'o', 'l', 'd'});
    InstallSample(std::vector<std::int16_t>(std::size_t(c.channels) * 3, 256), c.rate,
                  c.channels, sample::STYLE_SIGNED, 16, 0, "", 1);
    ws.ClearRecords();
    ws.QueueAnswer(pm::MBID_YES);  // the overwrite question, when it comes
    int r = formats::StartSave(0, 0, dir.path() + "/", "t.out", c.type, formats::ORIGIN_REXX, 0,
                               req);
    if (c.refused) {
      EXPECT_EQ(r, 1);
      ASSERT_EQ(ws.Boxes().size(), 1u);
      // This is the header text, not the general one that the previous test expects when a VOC
      // rate is out of range, so the two refusals must stay distinct.
      EXPECT_EQ(ws.Boxes()[0].text, formats::FileErrorMessage(formats::FE_HEADER, dir.File("t.out")));
      EXPECT_EQ(ws.Boxes()[0].caption, "Save File");
      EXPECT_EQ(ReadFileBytes(dir.File("t.out")), (Bytes{'o', 'l', 'd'}));
    } else {
      EXPECT_EQ(r, 0);
      EXPECT_EQ(req.result, 0);
      EXPECT_GT(ReadFileBytes(dir.File("t.out")).size(), 3u);
    }
  }
}

TEST_F(LoadSave, SaveTypeOverrideAndUnwritableDirectory) {
  InstallSample({0x0102}, 8000, 1, sample::STYLE_SIGNED, 16, 0, "", 1);
  // With type 0 in the call, the target type stored with the sample decides and the extension does
  // not: x.wav comes out as an AU file.
  sample::Shared().Update([](sample::SampleStore& s) { formats::SetTargetType(s, formats::FT_AU); });
  EXPECT_EQ(formats::StartSave(0, 0, dir.path() + "/", "x.wav", 0, 3, 0, req), 0);
  EXPECT_EQ(ReadFileBytes(dir.File("x.wav")).at(0), 0x2E);  // AU magic, not RIFF

  // Root may write whatever the mode bits say, so the folder would not refuse the save.
  if (geteuid() != 0) {
    std::filesystem::create_directory(dir.File("ro"));
    chmod(dir.File("ro").c_str(), 0555);
    EXPECT_EQ(formats::StartSave(0, 0, dir.File("ro") + "/", "y.wav", formats::FT_WAV, 3, 0, req), 1);
    // rfind from position 0 matches only at the start, so this compares the beginning of the text
    // and leaves the path after it open.
    EXPECT_EQ(ws.Boxes().back().text.rfind("The operation specified cannot be performed", 0), 0u);
    chmod(dir.File("ro").c_str(), 0755);
  }
}

TEST_F(LoadSave, CancelledByteOrderLeavesTheOldFileAndTheModifiedFlag) {
  WriteFileBytes(dir.File("w.sw"), Bytes{'o', 'l', 'd'});
  // The two bytes of 0x0102 differ, so the file shows which order was written.
  InstallSample({0x0102}, 8000, 1, sample::STYLE_SIGNED, 16, 0, "", 1);
  sample::SetName(sample::Shared(), "/loaded/from.sw");
  ws.QueueAnswer(pm::MBID_YES);  // overwrite
  // No swap answer queued: the prompt is cancelled.
  EXPECT_EQ(formats::StartSave(kNotify, 0, dir.path() + "/", "w.sw", 0, 1, 0, req), 0);
  // The save had been begun, so the call gives 0 and the cancelled prompt is reported as a result
  // code.
  EXPECT_EQ(req.result, formats::FE_CANCELLED);
  EXPECT_EQ(sample::Name(sample::Shared()), "/loaded/from.sw");
  EXPECT_EQ(ReadFileBytes(dir.File("w.sw")), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(DirEntries(), (std::vector<std::string>{"w.sw"}));
  EXPECT_EQ(sample::Shared().Current().modified, 1);
  EXPECT_EQ(ws.Alarms(), 1);

  // From a script the byte order of the request is used and nothing is asked.
  ws.QueueAnswer(pm::MBID_YES);
  EXPECT_EQ(formats::StartSave(0, 0, dir.path() + "/", "w.sw", 0, formats::ORIGIN_REXX, 1, req), 0);
  EXPECT_EQ(req.result, 0);
  // Byte order 1 puts the high byte first.
  EXPECT_EQ(ReadFileBytes(dir.File("w.sw")), (Bytes{0x01, 0x02}));
  // The records were not cleared between the two saves, so a count of one is the prompt of the
  // first save, and the script's save added none.
  EXPECT_EQ(ws.SwapPrompts().size(), 1u);
}

TEST_F(LoadSave, AbortingUnwindsWithLockFreeAndCompletionPosted) {
  // Big enough that the load is still running when the abort comes.
  const std::size_t values = 20'000'000;
  Bytes big = MonoWave16Of({});
  big.resize(44 + values * 2, 0x01);
  big[40] = std::uint8_t((values * 2) & 0xFF);
  big[41] = std::uint8_t((values * 2) >> 8);
  big[42] = std::uint8_t((values * 2) >> 16);
  big[43] = std::uint8_t((values * 2) >> 24);
  WriteFileBytes(dir.File("big.wav"), big);
  big.clear();
  settings::Global().SetFlag(settings::SF_UNDO, 1);
  InstallSample({7}, 8000, 1, sample::STYLE_SIGNED, 16);
  process::Lock().Acquire();  // the worker waits for the lock: it cannot finish before the abort
  ASSERT_EQ(formats::StartLoad({.dir = dir.path() + "/",
                                .name = "big.wav",
                                .origin = 1,
                                .notify = kNotify,
                                .background = true},
                               req),
            formats::StartResult::Started);
  // Gives the worker time to reach the lock. The outcome does not depend on the length, since the
  // load cannot go on while the lock is held here.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_TRUE(req.Running());
  // The abort has to come before the release; in the other order the worker could take the lock
  // and finish the load first.
  EXPECT_EQ(formats::AbortLoad(req), 0);
  process::Lock().Release();
  // The abort only asks: the load's own completion says it ended.
  EXPECT_TRUE(WaitFor(ids::CMD_LOAD_DONE));
  EXPECT_FALSE(req.Running());
  EXPECT_EQ(req.result, 1);
  EXPECT_EQ(CurrentValues(), (std::vector<std::int16_t>{7}));  // never replaced
  // With no load running there is nothing to stop, and the call says so with 1.
  EXPECT_EQ(formats::AbortLoad(req), 1);

  // Abort in the middle of reading: the previous sample comes back.
  ws.ClearRecords();
  ASSERT_EQ(formats::StartLoad({.dir = dir.path() + "/",
                                .name = "big.wav",
                                .origin = 1,
                                .notify = kNotify,
                                .background = true},
                               req),
            formats::StartResult::Started);
  while (!process::Lock().Query(0) && req.Running()) std::this_thread::yield();
  EXPECT_EQ(formats::AbortLoad(req), 0);
  EXPECT_TRUE(WaitFor(ids::CMD_LOAD_DONE));
  EXPECT_EQ(process::Lock().Query(0), 0);
  // The load may still reach the end of the file before it notices the abort, so the old values
  // are required only when the result says it was stopped.
  if (req.result == 1) {
    EXPECT_EQ(CurrentValues(), (std::vector<std::int16_t>{7}));
  }

  // Abort of a save waiting for the lock: nothing written, completion posted.
  ws.ClearRecords();
  process::Lock().Acquire();
  ASSERT_EQ(formats::StartSave(kNotify, 1, dir.path() + "/", "out.wav", 0, 1, 0, req), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The same order as for the load: ask for the stop while the lock is still held, then let the
  // worker go on and find the request.
  EXPECT_EQ(formats::AbortSave(req), 0);
  process::Lock().Release();
  EXPECT_TRUE(WaitFor(ids::CMD_SAVE_DONE));
  EXPECT_EQ(req.result, 1);
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.wav")));
}

}  // namespace
