/*
 * Checks how the program's settings are defaulted, loaded, brought into range, changed and written
 * back to an INI file. In the fixture tests each Settings object from Loaded stands for one run of
 * the program: it loads, is changed through Update or its plain members status and maxMemory, and
 * writes with Save, and a second Loaded shows what the next run would find. WriteIni and Stored go
 * around Settings through os::Profile, so a test can plant damaged bytes or look at the exact
 * bytes stored. The configuration home must be redirected before Load, which the fixture does in
 * its constructor. The history, text and sharing tests need no file and work on bare lists, texts
 * or one object in memory.
 */
#include "settings/settings.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/scripted_ws.h"
#include "common/settings_env.h"
#include "os/profile.h"

using settings::Settings;
using settings::TextOf;
using testing_support::ReadFileBytes;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

// The section name in the INI file. The hand-written files in GarbageAndTruncatedFilesNeverCrash
// spell it out as [Varnek 1.00], so both must change together.
constexpr const char* kApp = "Varnek 1.00";

// Each test gets its own configuration home, so the user profile and the default INI
// directory are both inside the test's temporary directory.
class SettingsTest : public ::testing::Test {
 protected:
  // The variable is set here and not in a test body, because Loaded, WriteIni and Stored all count
  // on paths below home_.
  SettingsTest() : xdg_("XDG_CONFIG_HOME", home_.path().c_str()) {}

  std::string ConfigDir() const { return home_.path() + "/varnek/"; }
  std::string DefaultIni() const { return ConfigDir() + "varnek.ini"; }

  // Simulates one program start. With no INI file present, mmpm only changes the default status; a
  // status already in the file is not touched by it.
  std::unique_ptr<Settings> Loaded(bool mmpm = false) {
    auto s = std::make_unique<Settings>();
    s->Load("/usr/bin/varnek", mmpm);
    return s;
  }

  // Writes an INI file holding the given entries of the program's application.
  void WriteIni(const std::string& path,
                const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& data,
                const std::vector<std::pair<std::string, std::string>>& texts = {}) {
    // The result is not checked: tests that call this in a loop find the directory already there
    // from the second round on.
    mkdir(ConfigDir().c_str(), 0700);
    os::Profile p;
    // A failed ASSERT leaves only this helper, not the test that called it, so the test goes on
    // and reports its own failures too.
    ASSERT_TRUE(p.Open(path));
    for (const auto& [k, v] : data) p.WriteData(kApp, k, v.data(), v.size());
    for (const auto& [k, v] : texts) p.WriteString(kApp, k, v);
    ASSERT_TRUE(p.Close());
  }

  // Reads the raw bytes of one item without going through Settings. An absent item and an item of
  // zero length both come back as an empty vector, so compare against the expected bytes or size.
  std::vector<std::uint8_t> Stored(const std::string& key) {
    os::Profile p;
    EXPECT_TRUE(p.Open(DefaultIni(), false));
    return p.QueryData(kApp, key).value_or(std::vector<std::uint8_t>{});
  }

  // Must stay declared before xdg_: members are built in this order, and the constructor reads
  // home_.path() to set the variable. On destruction the variable is put back first, then the
  // directory goes.
  TempDir home_;
  ScopedEnv xdg_;
};

TEST_F(SettingsTest, ConstructionDefaults) {
  Settings s;
  EXPECT_EQ(s.Snapshot().iniFileName, "varnek.ini");
  EXPECT_EQ(s.status, 0u);
  EXPECT_EQ(s.maxMemory, 0);
  EXPECT_EQ(s.Snapshot().currentVersion, 0);
  EXPECT_EQ(TextOf(s.Snapshot().device), "");
  EXPECT_EQ(s.Snapshot().recordOptions.volume, 80);
  EXPECT_EQ(s.Snapshot().rexxOptions.history, 64);
  EXPECT_EQ(s.Snapshot().rexxOptions.stdinColor, -1);
  EXPECT_EQ(s.Snapshot().rexxOptions.stderrColor, 2);
  EXPECT_EQ(s.Snapshot().rexxOptions.commandColor, 1);
  // The path lists hold pointers into the texts of this very object, so it needs a name and must
  // outlive them; lists taken from a temporary Snapshot would dangle.
  const settings::Values v = s.Snapshot();
  const auto saveList = v.SavePathList(), openList = v.OpenPathList();
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(saveList[i], v.saveHistory[i].data());
    EXPECT_EQ(openList[i], v.openHistory[i].data());
  }
  // Ten entries are followed by a null pointer, so a list has eleven slots and a reader can stop
  // at the null.
  EXPECT_EQ(saveList[10], nullptr);
  EXPECT_EQ(openList[10], nullptr);
  EXPECT_STREQ(settings::kPlacementKeys[settings::PL_OPEN], "fil2mem");
  EXPECT_STREQ(settings::kPlacementKeys[settings::PL_REXX], "rexx");

  s.status = 5;
  s.Update([](settings::Values& v) { settings::CopyText(v.device, "x"); });
  s.Reset();
  EXPECT_EQ(s.status, 0u);
  EXPECT_EQ(TextOf(s.Snapshot().device), "");
}

// With no file, status gets a default that depends on mmpm: 0x60307 without it and 0x6030F with
// it, one bit (0x8) apart. Save succeeds although the test never makes the varnek directory, so
// the program creates its default directory itself.
TEST_F(SettingsTest, FreshSystemDefaultsAndFileCreatedAtExit) {
  struct Case {
    bool mmpm;
    std::uint32_t status;
  };
  for (Case c : {Case{false, 0x60307u}, Case{true, 0x6030Fu}}) {
    SCOPED_TRACE(c.mmpm);
    // Removes what the previous case saved; otherwise the second case would load a stored status
    // instead of the default.
    unlink(DefaultIni().c_str());
    auto s = Loaded(c.mmpm);
    EXPECT_EQ(TextOf(s->Snapshot().iniPath), ConfigDir());
    EXPECT_EQ(s->Snapshot().iniFileName, DefaultIni());
    EXPECT_EQ(s->status, c.status);
    EXPECT_EQ(TextOf(s->Snapshot().device), "Waveaudio01");
    // This is what makes the stored version 294 below; without the call it stays 0, as the
    // byte-for-byte test shows.
    s->MarkWelcomed();
    // The initialiser follows the stored order of the record, in which cx is the third number and
    // x the fifth, hence cx 300 and x 50 in the checks below.
    s->Update([](settings::Values& v) { v.placements[settings::PL_EDIT] = {1, 200, 300, 40, 50, 0, 0, 0, 0}; });
    ASSERT_TRUE(s->Save());

    auto t = Loaded(!c.mmpm);  // the stored status wins over the MMPM default
    EXPECT_EQ(t->status, c.status);
    EXPECT_EQ(t->Snapshot().currentVersion, 294);
    EXPECT_EQ(TextOf(t->Snapshot().device), "Waveaudio01");
    EXPECT_EQ(t->Snapshot().placements[settings::PL_EDIT].x, 50);
    EXPECT_EQ(t->Snapshot().placements[settings::PL_EDIT].cx, 300);
  }
}

TEST_F(SettingsTest, EverythingRoundTripsThroughTheFile) {
  auto s = Loaded();
  // All bits on also turns on the flags that guard the histories and placements; with one of them
  // off, Save would leave that group out and the comparison would fail.
  s->status = 0xFFFFFFFFu;
  s->maxMemory = 32767;
  s->Update([](settings::Values& v) {
    v.currentVersion = 294;
    settings::CopyText(v.device, "hw:0,0");
    for (int i = 0; i < 10; ++i) {
      settings::CopyText(v.saveHistory[i], "/save/" + std::to_string(i) + ".wav");
      // The name holds a non-ASCII letter, a space and an equals sign, so reading a line back must
      // split it at the first equals sign only and keep the bytes of the text.
      settings::CopyText(v.openHistory[i], "/open/ü " + std::to_string(i) + "=x.au");
    }
    // Each placement gets different numbers, some negative, so two records swapped between keys or
    // a lost sign would show.
    for (int i = 0; i < settings::PL_COUNT; ++i)
      v.placements[i] = {i, i + 1, i + 2, -i, -100 * i, 7, 8, 9, 10};
    // These values lie inside the ranges applied on load; one outside, such as a volume of 101,
    // would come back changed and break the comparison.
    v.recordOptions = {0x212, 44100, 2, 0, 22050, 55, 1, 1};
    v.rexxOptions = {500, 3, 4, 5, 6};
  });
  ASSERT_TRUE(s->Save());

  auto t = Loaded();
  EXPECT_EQ(t->status, 0xFFFFFFFFu);
  EXPECT_EQ(t->maxMemory, 32767);
  const settings::Values a = s->Snapshot(), b = t->Snapshot();
  EXPECT_EQ(b.currentVersion, 294);
  EXPECT_EQ(TextOf(b.device), "hw:0,0");
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(TextOf(b.saveHistory[i]), TextOf(a.saveHistory[i]));
    EXPECT_EQ(TextOf(b.openHistory[i]), TextOf(a.openHistory[i]));
  }
  for (int i = 0; i < settings::PL_COUNT; ++i) {
    SCOPED_TRACE(i);
    // 36 bytes is the whole record, nine 32-bit numbers. The record options below take 28, with
    // two 16-bit fields among the 32-bit ones, and the REXX options 20.
    EXPECT_EQ(std::memcmp(&b.placements[i], &a.placements[i], 36), 0);
  }
  EXPECT_EQ(std::memcmp(&b.recordOptions, &a.recordOptions, 28), 0);
  EXPECT_EQ(std::memcmp(&b.rexxOptions, &a.rexxOptions, 20), 0);
}

// Fixes the file format itself, which a round trip cannot do: a change of byte order or field
// order made in both Load and Save would still round-trip but could not read existing files.
TEST_F(SettingsTest, BinaryItemsAreStoredLittleEndianByteForByte) {
  auto s = Loaded();
  s->status = 0x6030F;
  s->maxMemory = 0x01020304;
  s->Update([](settings::Values& v) {
    v.placements[settings::PL_MAIN] = {0x11, 0x22, 0x33, -1, 0x0102, 0, 0, 0, 0};
    v.recordOptions = {0x101, 0x0A0B0C0D, 2, 0, 11025, 80, 1, 0};
    v.rexxOptions = {64, -1, -1, 2, 1};
  });
  ASSERT_TRUE(s->Save());

  using B = std::vector<std::uint8_t>;
  EXPECT_EQ(Stored("status"), (B{0x0F, 0x03, 0x06, 0x00}));
  EXPECT_EQ(Stored("max memory"), (B{0x04, 0x03, 0x02, 0x01}));
  EXPECT_EQ(Stored("Current Version"), (B{0, 0, 0, 0}));
  // The lowest byte comes first: -1 becomes four FF bytes, and x, the fifth number, puts 0x0102 at
  // offset 16 as 02 01.
  EXPECT_EQ(Stored("main"), (B{0x11, 0, 0, 0, 0x22, 0, 0, 0, 0x33, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,
                               0x02, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // Channels and the reserved field share four bytes (2, 0, 0, 0), and the rate 11025 is 0x2B11,
  // stored as 11 2B 00 00.
  EXPECT_EQ(Stored("mmpm Options"),
            (B{0x01, 0x01, 0, 0, 0x0D, 0x0C, 0x0B, 0x0A, 2, 0, 0, 0, 0x11, 0x2B, 0, 0, 80, 0, 0, 0,
               1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Stored("rexx Options"), (B{64, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                       0xFF, 2, 0, 0, 0, 1, 0, 0, 0}));
  for (int i = 0; i < settings::PL_COUNT; ++i) EXPECT_EQ(Stored(settings::kPlacementKeys[i]).size(), 36u);

  os::Profile p;
  ASSERT_TRUE(p.Open(DefaultIni(), false));
  EXPECT_EQ(p.QueryString(kApp, "device"), "Waveaudio01");
  EXPECT_EQ(p.QueryString(kApp, "save 0"), "");
  EXPECT_EQ(p.QueryString(kApp, "open 9"), "");
}

// Defaults depend on whether the item is absent, not on its value. A user who turned every flag
// off must not get 0x6030F back at the next start.
TEST_F(SettingsTest, StatusStoredAsZeroStaysZero) {
  WriteIni(DefaultIni(), {{"status", {0, 0, 0, 0}}});
  auto s = Loaded(true);
  EXPECT_EQ(s->status, 0u);
  EXPECT_EQ(TextOf(s->Snapshot().device), "Waveaudio01");  // device absent: still defaulted
}

// The lower limit is tested on the low 16 bits read as a signed number, but a history that passes
// keeps all its 32 bits. So 0x00017FFF passes as 32767 and stays 98303, while 0x0001000A counts as
// 10 and becomes 64.
TEST_F(SettingsTest, RexxHistoryIsAtLeast64) {
  struct Case {
    std::int32_t stored, loaded;
  };
  const Case cases[] = {
      {10, 64}, {63, 64}, {64, 64}, {1000, 1000}, {-5, 64},
      {0x0001000A, 64},           // only the low 16 bits count: 10
      {0x0000FFFF, 64},           // low 16 bits are -1
      {0x00017FFF, 0x00017FFF},   // low 16 bits 32767: kept as stored
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    std::vector<std::uint8_t> rec(20, 0);
    // Spells the number out lowest byte first, as the file holds it, whatever the byte order of
    // the machine. The cast to unsigned makes the shift of a negative number well defined.
    for (int i = 0; i < 4; ++i) rec[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(c.stored) >> (8 * i));
    // Byte 12 is the low byte of the fourth 32-bit number, so raising the history must not reset
    // the rest of the record.
    rec[12] = 9;  // stderr colour travels with it
    WriteIni(DefaultIni(), {{"rexx Options", rec}});
    auto s = Loaded();
    EXPECT_EQ(s->Snapshot().rexxOptions.history, c.loaded);
    EXPECT_EQ(s->Snapshot().rexxOptions.stderrColor, 9);
  }
}

TEST(SettingsHistory, MostRecentFirstWithoutCaseDuplicates) {
  using V = std::vector<std::string>;
  struct Case {
    const char* what;
    V added;
    V expected;  // entries 0.. of the list, the rest empty
  };
  // A path equal to an entry but for case is moved up, not added. Away from the top the new
  // spelling wins, so b, a, B gives B, a; at entry 0 the list is left as it is. A match in a full
  // list drops nothing: only the entries above the match shift down.
  const Case cases[] = {
      {"same file twice", V{"/x/a.wav", "/x/a.wav"}, V{"/x/a.wav"}},
      {"b, a, B", V{"/x/b.wav", "/x/a.wav", "/x/B.WAV"}, V{"/x/B.WAV", "/x/a.wav"}},
      {"entry 0 in other case keeps its text", V{"/x/a.wav", "/X/A.WAV"}, V{"/x/a.wav"}},
      {"middle entry moves to the top", V{"1", "2", "3", "4"/*top*/, "2"}, V{"2", "4", "3", "1"}},
      {"eleven pushes the oldest out",
       V{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"},
       V{"10", "9", "8", "7", "6", "5", "4", "3", "2", "1"}},
      {"last entry matched in a full list",
       V{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0"},
       V{"0", "9", "8", "7", "6", "5", "4", "3", "2", "1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::array<settings::Text, 10> list{};
    for (const auto& p : c.added) Settings::AddToHistory(list, p);
    for (std::size_t i = 0; i < 10; ++i)
      EXPECT_EQ(TextOf(list[i]), i < c.expected.size() ? c.expected[i] : "") << "entry " << i;
  }
}

// The new path has to be cut to 259 characters before it is compared. Compared at its full 400 it
// would match nothing, and the same file would take two entries.
TEST(SettingsHistory, OverlongPathIsTruncatedAndStillRecognised) {
  std::array<settings::Text, 10> list{};
  std::string longPath(400, 'a');
  Settings::AddToHistory(list, longPath);
  Settings::AddToHistory(list, "/other");
  Settings::AddToHistory(list, std::string(400, 'A'));
  EXPECT_EQ(TextOf(list[0]), std::string(259, 'A'));
  EXPECT_EQ(TextOf(list[1]), "/other");
  EXPECT_EQ(TextOf(list[2]), "");
}

// Each flag guards one group of items: with it off, the group written by an earlier run
// comes back at the next start, whatever this run changed.
TEST_F(SettingsTest, UnsetSaveFlagsKeepTheOlderLists) {
  struct Case {
    const char* what;
    std::uint32_t flag;
  };
  for (Case c : {Case{"open paths", settings::SF_SAVE_OPEN_PATHS},
                 Case{"save paths", settings::SF_SAVE_SAVE_PATHS},
                 Case{"placements", settings::SF_SAVE_PLACEMENTS}}) {
    SCOPED_TRACE(c.what);
    unlink(DefaultIni().c_str());
    {
      auto s = Loaded();
      // The first run, with default flags, stores all three groups, so the second run has
      // something older to keep.
      s->Update([](settings::Values& v) {
        Settings::AddToHistory(v.openHistory, "/old/open.wav");
        Settings::AddToHistory(v.saveHistory, "/old/save.wav");
        v.placements[settings::PL_TOOLS].x = 11;
      });
      ASSERT_TRUE(s->Save());
    }
    {
      auto s = Loaded();
      s->Update([](settings::Values& v) {
        Settings::AddToHistory(v.openHistory, "/new/open.wav");
        Settings::AddToHistory(v.saveHistory, "/new/save.wav");
        v.placements[settings::PL_TOOLS].x = 22;
      });
      // Cleared only in the second run, after its changes are made: Save must skip the guarded
      // group and leave the first run's items in the file, not erase them.
      s->SetFlag(c.flag, 0);
      ASSERT_TRUE(s->Save());
    }
    auto s = Loaded();
    bool open = c.flag == settings::SF_SAVE_OPEN_PATHS;
    bool save = c.flag == settings::SF_SAVE_SAVE_PATHS;
    bool place = c.flag == settings::SF_SAVE_PLACEMENTS;
    EXPECT_EQ(TextOf(s->Snapshot().openHistory[0]), open ? "/old/open.wav" : "/new/open.wav");
    // Where the group was saved, the second run's path went on top of the loaded one, so the old
    // path is at entry 1. Where it was not, the list still has its single old entry.
    EXPECT_EQ(TextOf(s->Snapshot().openHistory[1]), open ? "" : "/old/open.wav");
    EXPECT_EQ(TextOf(s->Snapshot().saveHistory[0]), save ? "/old/save.wav" : "/new/save.wav");
    EXPECT_EQ(s->Snapshot().placements[settings::PL_TOOLS].x, place ? 11 : 22);
    EXPECT_EQ(s->TestFlag(c.flag), 0);  // the status itself is always written
  }
}

// An item of the wrong size is ignored whole and its value stays as constructed. For status this
// means 0, not the default 0x6030F, because the item is there even though it cannot be used.
TEST_F(SettingsTest, DamagedItemsKeepTheirConstructedValues) {
  using B = std::vector<std::uint8_t>;
  WriteIni(DefaultIni(),
           {{"status", B{1, 2, 3}},            // too short: unreadable, not absent
            {"mmpm Options", B(27, 0x55)},     // one byte short
            {"rexx Options", B(21, 0x55)},     // one byte long
            {"main", B(40, 0x55)},             // placement too long
            {"fil2mem", B(36, 0x01)},          // the right size: taken
            {"max memory", B{}},
            {"Current Version", B{0x26, 0x01, 0, 0}}},
           {{"device", "null"}});
  auto s = Loaded(true);
  EXPECT_EQ(s->status, 0u);
  EXPECT_EQ(s->Snapshot().recordOptions.volume, 80);
  EXPECT_EQ(s->Snapshot().recordOptions.flags, 0);
  EXPECT_EQ(s->Snapshot().rexxOptions.history, 64);
  EXPECT_EQ(s->Snapshot().rexxOptions.stderrColor, 2);
  EXPECT_EQ(s->Snapshot().placements[settings::PL_MAIN].x, 0);
  EXPECT_EQ(s->Snapshot().placements[settings::PL_OPEN].x, 0x01010101);
  EXPECT_EQ(s->maxMemory, 0);
  // The bytes 26 01 00 00 read lowest first are 0x126, which is 294.
  EXPECT_EQ(s->Snapshot().currentVersion, 294);
  EXPECT_EQ(TextOf(s->Snapshot().device), "null");
}

TEST_F(SettingsTest, GarbageAndTruncatedFilesNeverCrash) {
  mkdir(ConfigDir().c_str(), 0700);
  // The junk comes from a fixed seed and the top byte of each step, so each run sees the same
  // bytes and a failure can be repeated. The unsigned arithmetic wraps by definition.
  std::string junk;
  unsigned v = 99;
  for (int i = 0; i < 8192; ++i) {
    v = v * 1664525u + 1013904223u;
    junk += static_cast<char>(v >> 24);
  }
  struct Case {
    const char* what;
    std::string text;
    std::uint32_t status;
  };
  // Seven hex digits are not whole bytes, so the item is dropped on reading and counts as absent;
  // three whole bytes, as in DamagedItemsKeepTheirConstructedValues, count as present and give 0.
  // In the cut file the bytes 10 00 00 00 make 0x10, so the status before the break is still used.
  const Case cases[] = {
      {"binary garbage", junk, 0x60307},
      {"truncated hex status is dropped, so defaults apply",
       "[Varnek 1.00]\nstatus=hex:0000000\ndevice=hw:1\n", 0x60307},
      {"file cut inside a line", "[Varnek 1.00]\nstatus=hex:10000000\nopen 0=/a/b.w", 0x10},
      {"empty file", "", 0x60307},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(DefaultIni(), c.text.data(), c.text.size());
    auto s = Loaded();
    EXPECT_EQ(s->status, c.status);
    EXPECT_FALSE(TextOf(s->Snapshot().device).empty());
    EXPECT_TRUE(s->Save());  // and what was read can be written back
    auto t = Loaded();
    EXPECT_EQ(t->status, c.status);
  }
}

// What a damaged or hand-edited file holds is brought into each value's range; in range
// it is kept as stored.
TEST_F(SettingsTest, ValuesOutOfTheirRangeAreClampedOnLoad) {
  using B = std::vector<std::uint8_t>;
  auto le32 = [](std::int32_t v) {
    B b(4);
    for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
    return b;
  };
  // Builds the 28 bytes by hand, in file order, so that values Settings would never write can be
  // stored. The reserved bytes are set to 0x7F to prove that Load zeroes them.
  auto record = [&](std::int32_t flags, std::int32_t limit, std::int16_t channels, std::int32_t rate,
                    std::int32_t volume, std::int32_t monitor, std::int32_t overwrite) {
    B b;
    for (std::int32_t v : {flags, limit}) for (auto x : le32(v)) b.push_back(x);
    b.push_back(static_cast<std::uint8_t>(channels));
    b.push_back(static_cast<std::uint8_t>(channels >> 8));
    b.push_back(0x7F), b.push_back(0x7F);  // reserved
    for (std::int32_t v : {rate, volume, monitor, overwrite}) for (auto x : le32(v)) b.push_back(x);
    return b;
  };
  auto rexx = [&](std::int32_t history, std::int32_t in, std::int32_t out, std::int32_t err,
                  std::int32_t cmd) {
    B b;
    for (std::int32_t v : {history, in, out, err, cmd}) for (auto x : le32(v)) b.push_back(x);
    return b;
  };
  struct Case {
    const char* what;
    std::int32_t maxMemory, wantMemory;
    B record;
    settings::RecordOptions wantRecord;
    B rexx;
    settings::RexxOptions wantRexx;
  };
  // Flags are masked with 0x377, so 0x400 leaves 0. Numbers go to the nearest end: volume 101
  // becomes 100, three channels become 2, and a negative limit or rate becomes 0. Any nonzero
  // monitor or overwrite becomes 1. A colour outside -1 to 15 goes back to its constructed value
  // instead: 16 for stderr gives 2, not 15.
  const Case cases[] = {
      {"in range is kept", 256, 256, record(0x212, 44100, 2, 22050, 55, 1, 0),
       {0x212, 44100, 2, 0, 22050, 55, 1, 0}, rexx(500, -1, 0, 15, 7), {500, -1, 0, 15, 7}},
      {"all bits set", -1, 0, record(-1, -1, -1, -1, -1, -1, -1), {0x377, 0, 0, 0, 0, 0, 1, 1},
       rexx(-1, -1, -1, -1, -1), {64, -1, -1, -1, -1}},
      {"the smallest numbers", INT32_MIN, 0,
       record(INT32_MIN, INT32_MIN, INT16_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN),
       {0, 0, 0, 0, 0, 0, 1, 1}, rexx(INT32_MIN, INT32_MIN, -2, 16, INT32_MAX), {64, -1, -1, 2, 1}},
      {"the largest numbers", INT32_MAX, 32767,
       record(INT32_MAX, INT32_MAX, INT16_MAX, INT32_MAX, INT32_MAX, 7, 2),
       {0x377, INT32_MAX, 2, 0, INT32_MAX, 100, 1, 1}, rexx(32767, 3, 4, 5, 6), {32767, 3, 4, 5, 6}},
      {"just past the ends", 32768, 32767, record(0x400, 0, 3, 0, 101, 0, 0), {0, 0, 2, 0, 0, 100, 0, 0},
       rexx(63, 14, 15, 16, -2), {64, 14, 15, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteIni(DefaultIni(), {{"max memory", le32(c.maxMemory)}, {"mmpm Options", c.record},
                            {"rexx Options", c.rexx}});
    auto s = Loaded();
    EXPECT_EQ(s->maxMemory, c.wantMemory);
    const settings::Values v = s->Snapshot();
    const settings::RecordOptions& r = v.recordOptions;
    const settings::RecordOptions& w = c.wantRecord;
    EXPECT_EQ(r.flags, w.flags);
    EXPECT_EQ(r.limit, w.limit);
    EXPECT_EQ(r.channels, w.channels);
    EXPECT_EQ(r.reserved, 0);
    EXPECT_EQ(r.rate, w.rate);
    EXPECT_EQ(r.volume, w.volume);
    EXPECT_EQ(r.monitor, w.monitor);
    EXPECT_EQ(r.overwrite, w.overwrite);
    // Comparing raw bytes works because the record is five 32-bit numbers with no padding; the
    // fields are printed since memcmp alone would not tell which one differs.
    EXPECT_EQ(std::memcmp(&v.rexxOptions, &c.wantRexx, sizeof c.wantRexx), 0)
        << v.rexxOptions.history << " " << v.rexxOptions.stdinColor << " " << v.rexxOptions.stdoutColor
        << " " << v.rexxOptions.stderrColor << " " << v.rexxOptions.commandColor;
  }
}

// A FIFO (or any file that is not a regular one) where the INI file should be is not
// waited on: start-up goes on as with an unreadable file, and exit leaves it alone.
TEST_F(SettingsTest, AFifoAsTheIniFileNeitherBlocksNorIsReplaced) {
  mkdir(ConfigDir().c_str(), 0700);
  ASSERT_EQ(mkfifo(DefaultIni().c_str(), 0600), 0);
  // Load runs on its own thread so that a blocking open shows as a timeout here and does not hang
  // the whole test program.
  auto loading = std::async(std::launch::async, [this] { return Loaded(true); });
  if (loading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Let the blocked open go, so the test can end and report.
    int fd = open(DefaultIni().c_str(), O_WRONLY);
    // The future of std::async waits for its thread when destroyed, so leaving through FAIL with
    // the loader still blocked would never return. Opening the writing end and closing it gives
    // the loader an end of file.
    if (fd >= 0) close(fd);
    FAIL() << "loading the settings waits on the FIFO";
  }
  auto s = loading.get();
  // The name exists, so this is not a fresh system: despite mmpm being true no default status is
  // set.
  EXPECT_EQ(s->status, 0u);
  EXPECT_FALSE(s->Save());
  struct stat st {};
  // lstat looks at the name itself, so a FIFO replaced by a link would not pass as unchanged.
  ASSERT_EQ(lstat(DefaultIni().c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(SettingsTest, UnreadableIniLeavesEverythingOff) {
  // A directory where the file should be: it exists but cannot be read as a profile.
  mkdir(ConfigDir().c_str(), 0700);
  // Unlike on a fresh system, even the device stays empty: the defaults are for a file that is
  // absent or can be read, not for one that fails to open.
  mkdir(DefaultIni().c_str(), 0700);
  auto s = Loaded(true);
  EXPECT_EQ(s->status, 0u);
  EXPECT_EQ(TextOf(s->Snapshot().device), "");
  EXPECT_FALSE(s->Save());
}

// Lists the names in a directory without the two dot entries; one that cannot be opened gives an
// empty list. The order is whatever readdir gives, so sort before comparing more than one name.
std::vector<std::string> DirNames(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
        names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

TEST_F(SettingsTest, FailedWriteLeavesTheOldFileIntact) {
  {
    auto s = Loaded();
    ASSERT_TRUE(s->Save());
  }
  const auto before = ReadFileBytes(DefaultIni());
  auto s = Loaded();
  // Each path is 214 characters, under the limit of 259, so the last digit survives and all ten
  // stay distinct. Together they take over 2000 bytes, far more than the 64 allowed beyond the old
  // size.
  s->Update([](settings::Values& v) {
    for (int i = 0; i < 10; ++i)
      Settings::AddToHistory(v.openHistory, "/a/long/path/" + std::string(200, 'x') + std::to_string(i));
  });

  // A file-size limit makes the write fail halfway, even for root.
  rlimit old {};
  getrlimit(RLIMIT_FSIZE, &old);
  // Passing the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
  // write return an error that Save can report.
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // Only the soft limit is lowered. Lowering the hard limit too could not be undone without
  // privileges.
  small.rlim_cur = before.size() + 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool saved = s->Save();
  // Put back before the checks, because the limit holds for the whole process and would also hit
  // any later test that writes a file.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(saved);
  EXPECT_EQ(ReadFileBytes(DefaultIni()), before);
  // Nothing but the INI file may remain, so a half-written temporary file has to be removed after
  // the failure.
  EXPECT_EQ(DirNames(ConfigDir()), std::vector<std::string>{"varnek.ini"});

  if (geteuid() != 0) {  // permissions do not stop root
    // A directory without write permission still lets an existing file be overwritten in place, so
    // the failure expected here requires Save to create a new file beside the old one. The mode is
    // put back at once so that the directory can be emptied at the end.
    chmod(ConfigDir().c_str(), 0500);
    EXPECT_FALSE(s->Save());
    chmod(ConfigDir().c_str(), 0700);
    EXPECT_EQ(ReadFileBytes(DefaultIni()), before);
  }
}

// The place of the INI file is kept in user.ini in the default directory, not in the INI file
// itself, since it must be known before that file can be found. WriteIniPath stores it and the
// next Load follows it.
TEST_F(SettingsTest, IniPathFromTheUserProfile) {
  std::string other = home_.path() + "/elsewhere/";
  mkdir(other.c_str(), 0700);
  {
    auto s = Loaded();
    s->Update([&](settings::Values& v) { settings::CopyText(v.iniPath, other); });
    ASSERT_TRUE(s->WriteIniPath());
    s->maxMemory = 256;
    ASSERT_TRUE(s->Save());  // the new location takes effect for this exit already
  }
  EXPECT_EQ(access((other + "varnek.ini").c_str(), F_OK), 0);
  // Load alone creates no file: the first run started with the default location and left nothing
  // there.
  EXPECT_NE(access(DefaultIni().c_str(), F_OK), 0);

  auto s = Loaded();
  EXPECT_EQ(TextOf(s->Snapshot().iniPath), other);
  EXPECT_EQ(s->IniFile(), other + "varnek.ini");
  EXPECT_EQ(s->maxMemory, 256);

  // An INI path in a directory that does not exist: nothing loads, nothing is saved.
  s->Update([&](settings::Values& v) { settings::CopyText(v.iniPath, home_.path() + "/missing/"); });
  ASSERT_TRUE(s->WriteIniPath());
  auto t = Loaded();
  EXPECT_EQ(t->status, 0u);
  EXPECT_FALSE(t->Save());
  // Save makes no directory for a path the user chose, unlike the default one.
  EXPECT_NE(access((home_.path() + "/missing").c_str(), F_OK), 0);
}

TEST_F(SettingsTest, OverlongIniPathIsRefused) {
  auto s = Loaded();
  // The limit applies to the full file name and not to the directory: these 250 characters fit
  // into a Text, so CopyText keeps them whole, and only the added file name goes over.
  std::string dir = "/" + std::string(248, 'd') + "/";  // 250 + "varnek.ini" = 260
  s->Update([&](settings::Values& v) { settings::CopyText(v.iniPath, dir); });
  EXPECT_FALSE(s->WriteIniPath());
  EXPECT_EQ(s->IniFile(), dir + "varnek.ini");  // no overrun, just refused

  s->Update([&](settings::Values& v) { settings::CopyText(v.iniPath, "/" + std::string(247, 'd') + "/"); });  // exactly 259
  EXPECT_TRUE(s->WriteIniPath());
  os::Profile user;
  ASSERT_TRUE(user.Open(ConfigDir() + "user.ini", false));
  EXPECT_EQ(user.QueryString(kApp, "INI path"), "/" + std::string(247, 'd') + "/");
}

TEST(SettingsText, CopyTextTruncatesAndTerminates) {
  settings::Text t;
  // Filled with a visible letter so that a terminator CopyText forgot would not be hidden by zeros
  // already there.
  t.fill('z');
  settings::CopyText(t, std::string(300, 'q'));
  EXPECT_EQ(TextOf(t), std::string(259, 'q'));
  EXPECT_EQ(t[259], '\0');
  settings::CopyText(t, "short");
  EXPECT_EQ(TextOf(t), "short");
  EXPECT_EQ(t[6], '\0');  // no tail of the old text behind the new one
  // The length is given so that the string really contains the zero byte; TextOf ends at the first
  // one.
  settings::CopyText(t, std::string("a\0b", 3));
  EXPECT_EQ(TextOf(t), "a");
}

// A reader on another thread sees each change whole: a text is one of those written, never
// a mix, and two values changed together are seen together.
TEST(SettingsSharing, ReadersSeeEveryChangeWhole) {
  Settings s;
  const std::string longText(259, 'a'), shortText = "b";
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 20000; ++i)
      s.Update([&](settings::Values& v) {
        // The two texts differ greatly in length, 259 against 1, so a copy taken halfway through a
        // change would show a mixed text or two unequal values.
        settings::CopyText(v.device, i % 2 ? longText : shortText);
        settings::CopyText(v.iniPath, i % 2 ? longText : shortText);
      });
    done = true;
  });
  int torn = 0, seen = 0;
  while (!done) {
    const settings::Values v = s.Snapshot();
    const std::string device = TextOf(v.device), path = TextOf(v.iniPath);
    // An empty text is whole too: it is what the constructor leaves, and the reader may look
    // before the first change.
    bool whole = device.empty() || device == longText || device == shortText;
    if (!whole || device != path) ++torn;
    ++seen;
  }
  writer.join();
  EXPECT_EQ(torn, 0) << "of " << seen;
  // The last round is i = 19999, an odd number, so the long text must remain.
  EXPECT_EQ(TextOf(s.Snapshot().device), longText);  // the last change
}

// Flags set through one call of Global are read through another, so both must reach the same
// object.
TEST(SettingsGlobal, OneInstance) { EXPECT_EQ(&settings::Global(), &settings::Global()); }

}  // namespace
