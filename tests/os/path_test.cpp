/*
 * Checks path splitting and folding, mask matching, directory listing and the choice of the
 * configuration folder, mostly through tables of input and expected result. The listing tests
 * share a fixture that fills a fresh temporary folder with files of different attributes before
 * each test. The configuration test swaps environment variables through ScopedEnv objects whose
 * blocks bound each setting.
 */
#include "os/path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/scripted_ws.h"
#include "common/settings_env.h"

using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

struct SplitCase {
  const char* path;
  const char* dir;
  const char* name;
  const char* ext;
};

TEST(SplitPath, Table) {
  // The directory part keeps its trailing slash, and the extension starts at the last dot of the
  // name. A dot in first place does not count, so ".hidden" has no extension while ".cfg.ini"
  // splits into ".cfg" and ".ini". The name ".." stays whole.
  const SplitCase cases[] = {
      {"/a/b.c.wav", "/a/", "b.c", ".wav"},
      {"/dir.x/file", "/dir.x/", "file", ""},  // a dot in the directory is no extension
      {"/dir.x/", "/dir.x/", "", ""},
      {"song.WAV", "", "song", ".WAV"},
      {"noext", "", "noext", ""},
      {"/home/u/.hidden", "/home/u/", ".hidden", ""},
      {"/home/u/.cfg.ini", "/home/u/", ".cfg", ".ini"},
      {"/a/..", "/a/", "..", ""},
      {"/a/trailing.", "/a/", "trailing", "."},
      {"/", "/", "", ""},
      {"", "", "", ""},
      {"rel/dir/x.au", "rel/dir/", "x", ".au"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    os::PathParts p = os::SplitPath(c.path);
    EXPECT_EQ(p.drive, "");
    EXPECT_EQ(p.dir, c.dir);
    EXPECT_EQ(p.name, c.name);
    EXPECT_EQ(p.ext, c.ext);
    EXPECT_EQ(p.dir + p.name + p.ext, c.path);  // nothing is lost
  }
}

TEST(FullPath, FoldsDotsAndTakesRelativeNamesFromTheCurrentDirectory) {
  char buf[4096];
  // Relative names depend on where the tests are run, so their expected results are built from the
  // real current directory.
  ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
  const std::string cwd = buf;
  struct Case {
    const char* name;
    std::string full;
  };
  // In the first row ".." removes "b" and "." simply drops out. At the root ".." has nothing to
  // remove and stays there, while doubled and trailing slashes disappear.
  const Case cases[] = {
      {"/a/b/../c/./d.wav", "/a/c/d.wav"},
      {"/a//b/", "/a/b"},
      {"/..", "/"},
      {"/../../x", "/x"},
      {"/", "/"},
      {"/a/..", "/"},
      {"/a/.hidden/..x", "/a/.hidden/..x"},  // only whole "." and ".." parts fold
      {"rel/x.au", cwd + "/rel/x.au"},
      {"", cwd == "/" ? "/" : cwd},
      {".", cwd == "/" ? "/" : cwd},
      {"./sub/../y", (cwd == "/" ? "" : cwd) + "/y"},
  };
  for (const auto& c : cases) EXPECT_EQ(os::FullPath(c.name), c.full) << c.name;
}

TEST(IsDirectory, OnlyDirectoriesThatExist) {
  TempDir dir;
  WriteFileBytes(dir.File("f.wav"), "", 0);
  mkdir(dir.File("d").c_str(), 0755);
  EXPECT_TRUE(os::IsDirectory(dir.path()));
  EXPECT_TRUE(os::IsDirectory(dir.File("d")));
  EXPECT_TRUE(os::IsDirectory(dir.File("d") + "/"));
  EXPECT_FALSE(os::IsDirectory(dir.File("f.wav")));
  EXPECT_FALSE(os::IsDirectory(dir.File("missing")));
  // The empty path is not taken for the current directory, although FullPath reads it that way.
  EXPECT_FALSE(os::IsDirectory(""));
}

TEST(WithSlash, Table) {
  // The empty path stays empty. If it became "/", a relative name appended to it would point into
  // the root folder.
  const char* const cases[][2] = {
      {"/a", "/a/"}, {"/a/", "/a/"}, {"/", "/"}, {"", ""}, {"rel", "rel/"}};
  for (const auto& c : cases) EXPECT_EQ(os::WithSlash(c[0]), c[1]) << c[0];
}

TEST(MatchMask, Table) {
  struct Case {
    const char* name;
    const char* mask;
    bool match;
  };
  // Letter case is ignored and the mask must cover the whole name. A final ".*" also accepts a
  // name without a dot, so "ab.*" takes "ab" but not "abc". A question mark stands for exactly one
  // character, which is why "a?c.*" refuses "ac.x". The row with many stars has no match, and a
  // matcher that tried every split would do a lot of work to find that out.
  const Case cases[] = {
      {"song.wav", "*.wav", true},
      {"SONG.WAV", "*.wav", true},
      {"song.wav", "*.WAV", true},
      {"song.wave", "*.wav", false},
      {"song.au", "*.wav", false},
      {"abc.x", "a?c.*", true},
      {"ac.x", "a?c.*", false},
      {"README", "*.*", true},  // "*.*" lists files without an extension too
      {"a.b.c", "*.*", true},
      {"ab", "ab.*", true},
      {"abc", "ab.*", false},
      {"anything", "*", true},
      {"", "*", true},
      {"ab.wav", "ab*", true},
      {"ab.wav", "ab.w*", true},
      {"ab.au", "ab.w*", false},
      {"xab.wav", "ab*", false},
      {"aaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*c", false},
      {"mississippi", "m*iss*ppi", true},
      {"x", "", false},
      {"x?y", "x?y", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " ~ " + c.mask);
    EXPECT_EQ(os::MatchMask(c.name, c.mask), c.match);
  }
}

class FindFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This file alone has content, so its reported size of 5 cannot be confused with that of
    // another.
    WriteFileBytes(dir_.File("b.wav"), "12345", 5);
    WriteFileBytes(dir_.File("A.WAV"), "", 0);
    WriteFileBytes(dir_.File("c.au"), "", 0);
    WriteFileBytes(dir_.File(".hidden.wav"), "", 0);
    WriteFileBytes(dir_.File("ro.wav"), "", 0);
    chmod(dir_.File("ro.wav").c_str(), 0444);
    // The directory and the pipe below are named like sound files, so only the attribute filter
    // can keep them out of a "*.wav" listing.
    mkdir(dir_.File("sub.wav").c_str(), 0755);
    mkfifo(dir_.File("pipe.wav").c_str(), 0644);
  }
  std::vector<std::string> Names(const std::string& mask, std::uint32_t allowed,
                                 std::uint32_t mustHave) {
    std::vector<os::DirEntry> out;
    // EXPECT is used because ASSERT returns without a value and does not compile in a function
    // that returns one.
    EXPECT_TRUE(os::FindFiles(dir_.path(), mask, allowed, mustHave, out));
    std::vector<std::string> names;
    for (const auto& e : out) names.push_back(e.name);
    return names;
  }
  TempDir dir_;
};

TEST_F(FindFilesTest, AttributeFilters) {
  using V = std::vector<std::string>;
  struct Case {
    const char* what;
    const char* mask;
    std::uint32_t allowed, mustHave;
    V names;
  };
  // The first number admits further kinds beside normal files, and the second then drops entries
  // lacking the required bits. Directories alone therefore need FILE_DIRECTORY in both. Read-only
  // files count as normal and pass without being named. The comparison includes order, so the
  // listing has to be sorted.
  const Case cases[] = {
      {"normal files only, read-only ones included", "*.wav", os::FILE_NORMAL, 0,
       V{"A.WAV", "b.wav", "ro.wav"}},
      {"with directories", "*.wav", os::FILE_DIRECTORY, 0,
       V{"A.WAV", "b.wav", "ro.wav", "sub.wav"}},
      {"directories only", "*", os::FILE_DIRECTORY, os::FILE_DIRECTORY, V{"sub.wav"}},
      {"with hidden", "*.wav", os::FILE_HIDDEN, 0, V{".hidden.wav", "A.WAV", "b.wav", "ro.wav"}},
      {"with system", "*.wav", os::FILE_SYSTEM, 0, V{"A.WAV", "b.wav", "pipe.wav", "ro.wav"}},
      {"read-only required", "*", os::FILE_NORMAL, os::FILE_READONLY, V{"ro.wav"}},
      {"other mask", "*.au", os::FILE_NORMAL, 0, V{"c.au"}},
      {"everything", "*.*",
       os::FILE_HIDDEN | os::FILE_SYSTEM | os::FILE_DIRECTORY | os::FILE_READONLY, 0,
       V{".hidden.wav", "A.WAV", "b.wav", "c.au", "pipe.wav", "ro.wav", "sub.wav"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Names(c.mask, c.allowed, c.mustHave), c.names);
  }
}

TEST_F(FindFilesTest, EntriesCarryAttributesAndSize) {
  std::vector<os::DirEntry> out;
  // Trailing slash or not, the same directory.
  ASSERT_TRUE(os::FindFiles(dir_.path() + "/", "b.WAV", os::FILE_NORMAL, 0, out));
  ASSERT_EQ(out.size(), 1u);
  // The mask was "b.WAV", but the entry reports the name as it is spelled on disk.
  EXPECT_EQ(out[0].name, "b.wav");
  EXPECT_EQ(out[0].size, 5u);
  EXPECT_EQ(out[0].attributes, os::FILE_NORMAL);

  ASSERT_TRUE(os::FindFiles(dir_.path(), "sub.wav", os::FILE_DIRECTORY, 0, out));
  // The vector still held b.wav from the call above, so a count of one shows that results are
  // replaced, not appended.
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].attributes, os::FILE_DIRECTORY);
}

TEST(FindFiles, MissingDirectoryFailsAndClearsOutput) {
  TempDir dir;
  // Starts with three entries, so that the clearing on failure can be seen.
  std::vector<os::DirEntry> out(3);
  EXPECT_FALSE(os::FindFiles(dir.File("nope"), "*", os::FILE_NORMAL, 0, out));
  EXPECT_TRUE(out.empty());
}

TEST(ConfigDir, XdgConfigHomeThenHome) {
  TempDir dir;
  {
    // The value already ends in a slash, and the result must not double it.
    ScopedEnv xdg("XDG_CONFIG_HOME", (dir.path() + "/xdg/").c_str());
    EXPECT_EQ(os::ConfigDir(), dir.path() + "/xdg/varnek/");
    struct stat st {};
    // Asking for the folder also creates it, parents included: "xdg" did not exist before the
    // call.
    ASSERT_EQ(stat((dir.path() + "/xdg/varnek").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
  }
  // Unset, empty and relative values all fall back to HOME. The cast gives the list one element
  // type, since a bare nullptr has a type of its own.
  for (const char* xdgValue : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
    SCOPED_TRACE(xdgValue ? xdgValue : "(unset)");
    ScopedEnv xdg("XDG_CONFIG_HOME", xdgValue);
    ScopedEnv home("HOME", dir.path().c_str());
    EXPECT_EQ(os::ConfigDir(), dir.path() + "/.config/varnek/");
    struct stat st {};
    EXPECT_EQ(stat((dir.path() + "/.config/varnek").c_str(), &st), 0);
  }
}

}  // namespace
