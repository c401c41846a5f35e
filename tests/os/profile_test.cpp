/*
 * Tests the settings file store mainly by writing through a Profile, closing it and opening the
 * file again, so that the values compared come from disk and not from memory. Other tests lay down
 * raw text for the parser, or look at the bytes and names left in the folder. The rule behind most
 * of them is that what was stored comes back exactly, and that one bad line costs only what
 * depends on it.
 */
#include "os/profile.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/scripted_ws.h"
#include "common/settings_env.h"

using testing_support::ReadFileBytes;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

void WriteText(const std::string& path, const std::string& text) {
  // The size is passed along, so text containing NUL bytes is written in full.
  WriteFileBytes(path, text.data(), text.size());
}

// Keeps the order of readdir, which is unspecified, so it suits folders expected to hold a single
// name. A folder that cannot be opened gives an empty list.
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

std::string AllBytes() {
  std::string s;
  for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
  return s;
}

TEST(Profile, TextValuesRoundTripAnyBytes) {
  // Each value resembles some part of the file format, such as a section, a comment, an escape or
  // the data prefix, and must still come back as text: "hex:41" must not turn into "A". The last
  // one gives its length, 10, because a plain literal would end at the NUL after three characters.
  const std::vector<std::string> values = {
      "",
      "plain",
      AllBytes(),
      "hex:41",        // looks like data but is text
      "hex:",          // likewise, with no digits
      "\\x41\\n",      // escapes stay literal
      "a=b=c",         // '=' inside a value
      "[not a section]",
      "; not a comment",
      "line1\r\nline2\n",
      "  padded  ",
      std::string("nul\0inside", 10),
  };
  TempDir dir;
  std::string path = dir.File("p.ini");
  os::Profile p;
  ASSERT_TRUE(p.Open(path));
  for (std::size_t i = 0; i < values.size(); ++i)
    p.WriteString("app", "k" + std::to_string(i), values[i]);
  ASSERT_TRUE(p.Close());

  os::Profile q;
  ASSERT_TRUE(q.Open(path, false));
  for (std::size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(i);
    auto got = q.QueryString("app", "k" + std::to_string(i));
    // An empty string was stored too, so presence is checked apart from the value.
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, values[i]);
  }
}

TEST(Profile, NamesWithStructuralCharactersRoundTrip) {
  const std::vector<std::pair<std::string, std::string>> names = {
      {"Varnek 1.00", "INI path"},
      {"a]b", "k=v"},
      {"[x]", "[y]"},
      {"multi\nline", "key\nwith\r\nbreaks"},
      {"#app", ";key"},
      {"back\\slash", "tab\tkey"},
  };
  TempDir dir;
  std::string path = dir.File("p.ini");
  os::Profile p;
  ASSERT_TRUE(p.Open(path));
  // The value repeats both names, so an entry filed under the wrong section or key shows up as a
  // wrong value.
  for (const auto& [app, key] : names) p.WriteString(app, key, app + "|" + key);
  ASSERT_TRUE(p.Close());
  os::Profile q;
  ASSERT_TRUE(q.Open(path));
  for (const auto& [app, key] : names) {
    SCOPED_TRACE(app + "/" + key);
    EXPECT_EQ(q.QueryString(app, key).value_or("<absent>"), app + "|" + key);
  }
}

TEST(Profile, DataRoundTripsAndIsStoredAsHex) {
  TempDir dir;
  std::string path = dir.File("p.ini");
  const std::string bytes = AllBytes();
  os::Profile p;
  ASSERT_TRUE(p.Open(path));
  p.WriteData("app", "all", bytes.data(), bytes.size());
  const unsigned char four[4] = {0x07, 0x03, 0x06, 0x00};
  p.WriteData("app", "four", four, 4);
  // A null pointer is allowed with length 0, and the entry is still recorded.
  p.WriteData("app", "empty", nullptr, 0);
  ASSERT_TRUE(p.Close());

  auto file = ReadFileBytes(path);
  std::string text(file.begin(), file.end());
  EXPECT_NE(text.find("[app]\n"), std::string::npos);
  // The newlines on both sides make this match a whole line. Each byte takes two digits, so 7, 3,
  // 6, 0 becomes 07030600.
  EXPECT_NE(text.find("\nfour=hex:07030600\n"), std::string::npos) << text;

  os::Profile q;
  ASSERT_TRUE(q.Open(path));
  auto all = q.QueryData("app", "all");
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(std::string(all->begin(), all->end()), bytes);
  EXPECT_EQ(q.QueryData("app", "four"), (std::vector<std::uint8_t>{7, 3, 6, 0}));
  auto empty = q.QueryData("app", "empty");
  // Empty data differs from a missing key: the first has a value of length zero, the second has
  // none.
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
  EXPECT_FALSE(q.QueryData("app", "missing").has_value());
  EXPECT_FALSE(q.QueryData("other", "four").has_value());
}

TEST(Profile, KeysAndApplicationsAreCaseSensitive) {
  TempDir dir;
  os::Profile p;
  ASSERT_TRUE(p.Open(dir.File("p.ini")));
  p.WriteString("App", "Key", "1");
  p.WriteString("App", "key", "2");
  p.WriteString("app", "Key", "3");
  ASSERT_TRUE(p.Close());
  ASSERT_TRUE(p.Open(dir.File("p.ini")));
  EXPECT_EQ(p.QueryString("App", "Key"), "1");
  EXPECT_EQ(p.QueryString("App", "key"), "2");
  EXPECT_EQ(p.QueryString("app", "Key"), "3");
  // This fourth combination was never written. It would be found if either the section or the key
  // were compared without regard to case.
  EXPECT_FALSE(p.QueryString("app", "key").has_value());
}

TEST(Profile, MalformedLinesAreSkippedOneByOne) {
  TempDir dir;
  std::string path = dir.File("p.ini");
  // A broken or empty header ends the section before it, so the lines below belong nowhere until
  // the next good header. The second "[good]" continues the first. Carriage returns before a
  // newline are dropped, hex digits may be of either case, and an odd number of them spoils the
  // entry.
  WriteText(path,
            "orphan=before any section\n"
            "[good]\r\n"
            "ok1=one\r\n"
            "no equals sign\n"
            "=no key\n"
            "badhex=hex:0G\n"
            "oddhex=hex:07030\n"
            "badescape=a\\qb\n"
            "danglingescape=abc\\\n"
            "shortx=\\x4\n"
            "; a comment\n"
            "\n"
            "ok2=hex:0a0B\n"
            "[unterminated\n"
            "lost=under a broken header\n"
            "[]\n"
            "lost2=under an empty header\n"
            "[good]\n"
            "ok3=\\x41\\tZ");  // last line without a newline
  os::Profile p;
  ASSERT_TRUE(p.Open(path));
  EXPECT_EQ(p.QueryString("good", "ok1"), "one");
  EXPECT_EQ(p.QueryData("good", "ok2"), (std::vector<std::uint8_t>{0x0a, 0x0b}));
  // The file holds the escapes themselves here: \x41 is read as "A" and \t as a tab.
  EXPECT_EQ(p.QueryString("good", "ok3"), "A\tZ");
  // All are looked up under "good", since a stray line would most likely end up in the section
  // read before it.
  for (const char* key : {"orphan", "badhex", "oddhex", "badescape", "danglingescape", "shortx",
                          "lost", "lost2", "no equals sign", ""}) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(p.QueryString("good", key).has_value());
  }
  EXPECT_FALSE(p.QueryString("unterminated", "lost").has_value());
}

TEST(Profile, BinaryGarbageOpensAndKeepsWhatParses) {
  TempDir dir;
  std::string path = dir.File("p.ini");
  std::string junk;
  // The seed is fixed and unsigned arithmetic wraps in a defined way, so every run sees the same
  // junk.
  unsigned v = 12345;
  for (int i = 0; i < 4096; ++i) {
    v = v * 1103515245u + 12345u;
    // Takes bits 16 to 23, because the lowest bits of such a generator repeat after very few
    // steps.
    junk += static_cast<char>(v >> 16);
  }
  // The newline before the header ends the last junk line, so the good section starts on a line of
  // its own.
  WriteText(path, junk + "\n[app]\nkey=value\n" + junk);
  os::Profile p;
  ASSERT_TRUE(p.Open(path));
  EXPECT_EQ(p.QueryString("app", "key"), "value");
  // Whatever was kept must survive a rewrite and read back the same.
  p.WriteString("app", "new", "x");
  ASSERT_TRUE(p.Close());
  ASSERT_TRUE(p.Open(path));
  EXPECT_EQ(p.QueryString("app", "key"), "value");
  EXPECT_EQ(p.QueryString("app", "new"), "x");
}

TEST(Profile, OpenResults) {
  TempDir dir;
  os::Profile p;
  // The second argument decides whether a missing file is acceptable. With true it opens as an
  // empty profile, and with false the open fails.
  EXPECT_TRUE(p.Open(dir.File("new.ini"), true));
  EXPECT_TRUE(p.IsOpen());
  EXPECT_TRUE(p.Close());
  // Nothing written, so nothing created.
  EXPECT_EQ(access(dir.File("new.ini").c_str(), F_OK), -1);

  EXPECT_FALSE(p.Open(dir.File("new.ini"), false));
  EXPECT_FALSE(p.IsOpen());
  // Accepting a missing file does not extend to a missing folder.
  EXPECT_FALSE(p.Open(dir.File("no/such/dir/x.ini"), true));
  mkdir(dir.File("adir").c_str(), 0755);
  EXPECT_FALSE(p.Open(dir.File("adir"), true));  // exists but is not a readable file
  EXPECT_FALSE(p.Open("", true));
}

TEST(Profile, RewriteKeepsOtherEntriesAndLeavesNoTemporaryFile) {
  TempDir dir;
  std::string path = dir.File("p.ini");
  os::Profile p;
  ASSERT_TRUE(p.Open(path));
  p.WriteString("one", "a", "1");
  p.WriteString("two", "b", "2");
  ASSERT_TRUE(p.Close());
  ASSERT_TRUE(p.Open(path));
  // Only this entry is touched after reopening, so the one in section "two" survives only if the
  // rewrite carries over what was read.
  p.WriteString("one", "a", "changed");
  ASSERT_TRUE(p.Close());
  ASSERT_TRUE(p.Open(path));
  EXPECT_EQ(p.QueryString("one", "a"), "changed");
  EXPECT_EQ(p.QueryString("two", "b"), "2");
  EXPECT_EQ(DirNames(dir.path()), std::vector<std::string>{"p.ini"});
}

TEST(Profile, WritingThroughALinkReplacesItsTarget) {
  TempDir dir;
  mkdir(dir.File("real").c_str(), 0755);
  WriteText(dir.File("real/p.ini"), "[app]\nold=1\n");
  ASSERT_EQ(symlink((dir.path() + "/real/p.ini").c_str(), dir.File("link.ini").c_str()), 0);
  os::Profile p;
  ASSERT_TRUE(p.Open(dir.File("link.ini")));
  p.WriteString("app", "new", "2");
  ASSERT_TRUE(p.Close());
  struct stat st {};
  // lstat looks at the link itself, so the check below fails if saving put a regular file in its
  // place.
  ASSERT_EQ(lstat(dir.File("link.ini").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // Opened by its real path, to show that the new entry reached the target beside the old one.
  ASSERT_TRUE(p.Open(dir.File("real/p.ini")));
  EXPECT_EQ(p.QueryString("app", "old"), "1");
  EXPECT_EQ(p.QueryString("app", "new"), "2");
}

TEST(Profile, UserProfileLivesInTheConfigDirectory) {
  TempDir dir;
  ScopedEnv xdg("XDG_CONFIG_HOME", dir.path().c_str());
  EXPECT_EQ(os::UserProfilePath(), dir.path() + "/varnek/user.ini");
}

}  // namespace
