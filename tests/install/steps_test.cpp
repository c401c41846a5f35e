/*
 * Checks the installer's steps one at a time: splitting path lists, choosing help, source and
 * desktop folders, copying a file over an old one, and writing the desktop launcher. The folder
 * choices read an Environment filled in by hand, so each case sets just the fields it depends on.
 * The copy and search tests work on real files in temporary folders and compare contents, modes
 * and folder listings afterwards. Launcher text is checked by reading it back: Key picks out one
 * value, and ParseExec undoes the escaping to recover the arguments.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "install_fixtures.h"
#include "steps.h"

namespace install {
namespace {

using install_test::Exists;
using install_test::Listing;
using install_test::MakeDir;
using install_test::Mode;
using install_test::ReadFile;
using install_test::TempDir;
using install_test::WriteFile;

// The second argument is a set of single characters, each of which separates. With ":;" the text
// "/a;b:/c;" gives three pieces, while with ":" alone the semicolon in "/a;b" stays part of the
// name. Trailing slashes are kept.
TEST(InstallLists, SplitsPathListsSkippingEmptyPieces) {
  const struct {
    const char* list;
    const char* seps;
    std::vector<std::string> want;
  } cases[] = {
      {"", ":", {}},
      {":::", ":", {}},
      {"/a:/b c::/d/", ":", {"/a", "/b c", "/d/"}},
      {"/a;b:/c;", ":;", {"/a", "b", "/c"}},
      {"/a;b", ":", {"/a;b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitList(c.list, c.seps), c.want) << c.list;
}

TEST(InstallLists, HelpFoldersFallBackToTheUsersDataFolder) {
  Environment env;
  env.home = "/home/u";
  EXPECT_EQ(HelpDirectories(env), std::vector<std::string>{"/home/u/.local/share/varnek"});
  // A list made of separators alone has no pieces, so it counts as unset and the fallback applies.
  env.help = ";:";
  EXPECT_EQ(HelpDirectories(env), std::vector<std::string>{"/home/u/.local/share/varnek"});
  env.xdgDataHome = "/data";
  EXPECT_EQ(HelpDirectories(env), std::vector<std::string>{"/data/varnek"});
  // A help list with real pieces wins over both data folders, and both ';' and ':' split it.
  env.help = "/h1;/h2:/h3";
  EXPECT_EQ(HelpDirectories(env), (std::vector<std::string>{"/h1", "/h2", "/h3"}));
  env.path = "/usr/bin::/bin";
  EXPECT_EQ(ProgramDirectories(env), (std::vector<std::string>{"/usr/bin", "/bin"}));
}

TEST(InstallLists, SourceDirectoryIsTheProgramsOwnFolder) {
  const struct {
    const char* argv0;
    const char* self;
    const char* want;
  } cases[] = {
      {"/opt/v 1/varnek-install", "/elsewhere", "/opt/v 1/"},
      {"./varnek-install", "/elsewhere", "./"},
      {"build/src/varnek-install", "/x", "build/src/"},
      {"/varnek-install", "/x", "/"},
      // Started through PATH: the name alone says nothing about where it lives.
      {"varnek-install", "/usr/local/bin", "/usr/local/bin/"},
      {"varnek-install", "", ""},
  };
  for (const auto& c : cases) {
    Environment env;
    env.programPath = c.argv0;
    env.selfDir = c.self;
    EXPECT_EQ(SourceDirectory(env), c.want) << c.argv0;
  }
  // An empty folder becomes "/" here, yet SourceDirectory must give "" when it knows neither path,
  // as in the last case above. An unknown folder must not turn into the root.
  EXPECT_EQ(WithSeparator("/a"), "/a/");
  EXPECT_EQ(WithSeparator("/a/"), "/a/");
  EXPECT_EQ(WithSeparator(""), "/");
}

TEST(InstallDesktop, FolderFromUserDirsOrHomeDesktop) {
  const struct {
    const char* dirs;  // nullptr: no user-dirs.dirs
    const char* want;
  } cases[] = {
      {nullptr, "/home/u/Desktop"},
      {"XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", "/home/u/Schreibtisch"},
      {"# comment\nXDG_MUSIC_DIR=\"$HOME/Music\"\n  XDG_DESKTOP_DIR = \"/srv/desk top\"\n",
       "/srv/desk top"},
      {"XDG_DESKTOP_DIR=\"$HOME/a \\\"q\\\"\"\n", "/home/u/a \"q\""},
      {"XDG_DESKTOP_DIR=\"$HOME\"\n", "/home/u"},
      // Anything that would need a shell to evaluate is not used.
      {"XDG_DESKTOP_DIR=\"$(rm -rf x)/d\"\n", "/home/u/Desktop"},
      {"XDG_DESKTOP_DIR=\"$HOMEX/d\"\n", "/home/u/Desktop"},
      {"XDG_DESKTOP_DIR=relative\n", "/home/u/Desktop"},
      {"XDG_DESKTOP_DIR=\"/unterminated\n", "/home/u/Desktop"},
      {"XDG_DESKTOP_DIR=\"/first\"\nXDG_DESKTOP_DIR=\"/second\"\n", "/second"},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh folder, so the nullptr case cannot find a file written by another
    // one.
    TempDir config;
    if (c.dirs) WriteFile(config / "user-dirs.dirs", c.dirs);
    Environment env;
    env.home = "/home/u";
    env.xdgConfigHome = config.path();
    EXPECT_EQ(DesktopFolder(env), c.want) << (c.dirs ? c.dirs : "(none)");
  }
  // Without XDG_CONFIG_HOME the file is looked for in ~/.config.
  TempDir home;
  MakeDir(home / ".config");
  WriteFile(home / ".config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/D\"\n");
  Environment env;
  env.home = home.path();
  EXPECT_EQ(DesktopFolder(env), home / "D");
}

TEST(InstallCopy, ReplacesWholeAndLeavesNoTemporaryFile) {
  TempDir t;
  MakeDir(t / "to");
  WriteFile(t / "src", "new contents", 0700);
  WriteFile(t / "to/prog", "old");
  std::string error;
  ASSERT_TRUE(CopyReplacing(t / "src", t / "to", "prog", 0777, &error)) << error;
  EXPECT_EQ(ReadFile(t / "to/prog"), "new contents");
  EXPECT_EQ(Listing(t / "to"), "prog");
  // Only the owner's execute bit is checked, so the test does not depend on what becomes of the
  // group and other bits of 0777.
  EXPECT_NE(Mode(t / "to/prog") & 0100, 0u);
  // The mode is the one asked for, not the source's.
  ASSERT_TRUE(CopyReplacing(t / "src", t / "to/", "doc", 0666, &error)) << error;
  // The source has mode 0700, so a copied mode would show up here as an execute bit.
  EXPECT_EQ(Mode(t / "to/doc") & 0111, 0u);
  EXPECT_NE(Mode(t / "to/doc") & 0400, 0u);

  // A file copied onto itself survives.
  ASSERT_TRUE(CopyReplacing(t / "to/prog", t / "to", "prog", 0777, &error)) << error;
  // Source and target are the same file here; emptying the target before reading the source would
  // lose the contents.
  EXPECT_EQ(ReadFile(t / "to/prog"), "new contents");

  // Large enough to need many reads.
  std::string big(300000, '\0');
  // As 7 is odd, the low byte takes all 256 values before repeating: i = 36 gives 252 and i = 37
  // wraps to 3. Zero bytes and bytes above 127 are therefore copied too.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  WriteFile(t / "big", big);
  ASSERT_TRUE(CopyReplacing(t / "big", t / "to", "big", 0666, &error)) << error;
  EXPECT_EQ(ReadFile(t / "to/big"), big);
}

TEST(InstallCopy, FailuresLeaveTheOldFileAndCreateNoFolder) {
  TempDir t;
  MakeDir(t / "to");
  MakeDir(t / "to/adir");
  MakeDir(t / "srcdir");
  WriteFile(t / "to/prog", "old");
  WriteFile(t / "src", "new");
  const struct {
    std::string from, dir, name;
  } cases[] = {
      {t / "missing", t / "to", "prog"},       // no source
      {t / "srcdir", t / "to", "prog"},        // source is a folder
      {t / "src", t / "nowhere", "prog"},      // no target folder
      {t / "src", t / "nowhere/deeper", "prog"},
      {t / "src", t / "to", "adir"},           // a folder is in the way
      {t / "src", t / "to/prog", "x"},         // target "folder" is a file
  };
  // After each failure the old contents must be intact and the listing unchanged; a leftover
  // temporary file would appear beside "adir prog".
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(CopyReplacing(c.from, c.dir, c.name, 0777, &error)) << c.from << " -> " << c.dir;
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadFile(t / "to/prog"), "old");
    EXPECT_EQ(Listing(t / "to"), "adir prog");
  }
  EXPECT_FALSE(Exists(t / "nowhere"));
}

TEST(InstallCopy, UnwritableFolderKeepsTheOldFile) {
  // Permission bits do not stop root, so the copy below would succeed and the test would fail for
  // the wrong reason.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  TempDir t;
  MakeDir(t / "to");
  WriteFile(t / "to/prog", "old");
  WriteFile(t / "src", "new");
  ::chmod((t / "to").c_str(), 0555);
  // Mode 0555 on the folder forbids creating or renaming entries in it, whatever the mode of the
  // old file. The error argument is left out here, so it is optional.
  EXPECT_FALSE(CopyReplacing(t / "src", t / "to", "prog", 0777));
  ::chmod((t / "to").c_str(), 0755);
  EXPECT_EQ(ReadFile(t / "to/prog"), "old");
  EXPECT_EQ(Listing(t / "to"), "prog");
}

// Reads an Exec= value back the way launchers do: string escapes first, then quoting,
// then %% as a literal percent.
std::vector<std::string> ParseExec(const std::string& value) {
  // First pass, string escapes. An unknown escape yields the character itself, so four backslashes
  // in the file become two here and one after the quoting pass. A lone backslash at the end is
  // kept.
  std::string s;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      char c = value[++i];
      s += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c == 's' ? ' ' : c;
    } else {
      s += value[i];
    }
  }
  std::vector<std::string> args;
  std::string cur;
  // `any` records that an argument has begun, even an empty one: "" in quotes yields an empty
  // argument, while a run of blanks yields none.
  bool quoted = false, any = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (quoted) {
      // Inside quotes a backslash takes the next character literally, so an escaped quote does not
      // close the argument.
      if (c == '\\' && i + 1 < s.size()) cur += s[++i];
      else if (c == '"') quoted = false;
      else cur += c;
    } else if (c == '"') {
      // A quote need not start an argument; a"b c" is read as the single argument ab c.
      quoted = any = true;
    } else if (c == ' ') {
      if (any) args.push_back(cur);
      cur.clear();
      any = false;
    } else {
      cur += c;
      any = true;
    }
  }
  // No blank follows the last argument, so it is stored here.
  if (any) args.push_back(cur);
  for (auto& a : args) {
    std::string out;
    for (std::size_t i = 0; i < a.size(); ++i) {
      // Skips the first of two percent signs and copies the second: "100%%/%%F" becomes "100%/%F".
      // A single percent stays, so the field code %F comes through unchanged as its own argument.
      if (a[i] == '%' && i + 1 < a.size() && a[i + 1] == '%') ++i;
      out += a[i];
    }
    a = out;
  }
  return args;
}

// Returns the value of the first line starting with the key. The newline in the search keeps
// "Name" from matching inside a longer key, and the 2 added to the length covers that newline and
// the '='. Without a closing newline the value runs to the end of the text. A missing key gives
// "<missing>", which differs from an empty value.
std::string Key(const std::string& entry, const std::string& key) {
  std::size_t p = entry.find("\n" + key + "=");
  if (p == std::string::npos) return "<missing>";
  p += key.size() + 2;
  return entry.substr(p, entry.find('\n', p) - p);
}

TEST(InstallDesktop, LauncherRunsTheProgramOnItsFiles) {
  const char* const names[] = {
      "/usr/local/bin/varnek",
      "/opt/my programs/varnek",
      "/tmp/$(touch pwned)/`id`/varnek",
      "/tmp/back\\slash/varnek",
      "/tmp/quo\"te/it's/varnek",
      "/tmp/100%/%F/varnek",
      "/tmp/semi;colon|pipe&amp/tab\there/varnek",
      "/tmp/new\nline/varnek",
  };
  for (const char* name : names) {
    std::string entry = DesktopEntry(name);
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
    EXPECT_EQ(Key(entry, "Type"), "Application");
    EXPECT_EQ(Key(entry, "Name"), "Varnek");
    EXPECT_EQ(Key(entry, "Terminal"), "false");
    std::string exec = Key(entry, "Exec");
    // Exactly two arguments must come back: a blank or quote in the name must not split it, and %F
    // must stay outside it.
    EXPECT_EQ(ParseExec(exec), (std::vector<std::string>{name, "%F"})) << exec;
    // One line per key: nothing in the name may start a line of its own.
    std::size_t lines = 0;
    for (char c : entry) lines += c == '\n';
    EXPECT_EQ(lines, 10u) << entry;
  }
  // A relative program folder still gives a launcher that finds the program.
  std::string exec = Key(DesktopEntry("bin/varnek"), "Exec");
  std::vector<std::string> args = ParseExec(exec);
  ASSERT_EQ(args.size(), 2u);
  EXPECT_EQ(args[0].front(), '/');
  // The 11 is the length of "/bin/varnek". What stands before it depends on the folder the test
  // runs in, so only the two ends are checked.
  EXPECT_EQ(args[0].substr(args[0].size() - 11), "/bin/varnek");
}

TEST(InstallDesktop, MimeTypesCoverTheAssociatedExtensions) {
  std::string mime = Key(DesktopEntry("/b/varnek"), "MimeType");
  // The closing semicolon matters below too: each type is searched for with its own ';', so a
  // longer type with the same beginning does not count as a match.
  EXPECT_EQ(mime.back(), ';');
  for (const char* t : {"audio/x-wav;", "audio/basic;", "audio/x-aiff;", "audio/x-voc;",
                        "audio/x-hcom;", "audio/x-ircam;", "audio/x-smp;", "audio/x-8svx;",
                        "audio/x-ub;", "audio/x-sb;", "audio/x-uw;", "audio/x-sw;", "audio/x-ul;",
                        "audio/flac;", "audio/mpeg;", "audio/ogg;", "audio/x-vorbis+ogg;",
                        "audio/x-opus+ogg;", "audio/x-w64;", "audio/x-caf;"})
    EXPECT_NE(mime.find(t), std::string::npos) << t;
  // Listed once each, and no image types (shared-mime-info calls *.iff an image).
  auto types = AssociatedMimeTypes();
  for (std::size_t i = 0; i < types.size(); ++i) {
    EXPECT_EQ(types[i].rfind("audio/", 0), 0u) << types[i];
    for (std::size_t j = i + 1; j < types.size(); ++j) EXPECT_NE(types[i], types[j]);
  }
}

// The packaged menu entry and the installer's launcher open the same file types.
TEST(InstallDesktop, PackagedEntryListsTheSameTypesAsTheLauncher) {
  // The two values are compared as whole strings, so the order of the types and the closing
  // semicolon must agree as well.
  std::string packaged =
      Key(ReadFile(std::string(VARNEK_SOURCE_DIR) + "/data/desktop/varnek.desktop"), "MimeType");
  EXPECT_EQ(packaged, Key(DesktopEntry("/b/varnek"), "MimeType"));
}

TEST(InstallDesktop, FindsProgramsOnlyWhereTheyAreExecutable) {
  TempDir t;
  MakeDir(t / "a");
  MakeDir(t / "b");
  // A folder named gio, which usually has execute bits as well; the search must not take it for a
  // program.
  MakeDir(t / "c/gio");
  WriteFile(t / "a/gio", "#!/bin/sh\n", 0644);
  WriteFile(t / "b/gio", "#!/bin/sh\n", 0755);
  // The search goes through c (a folder), a (mode 0644) and an empty piece before it reaches the
  // executable file in b.
  EXPECT_EQ(FindProgram("gio", t / "c" + ":" + t / "a" + "::" + t / "b"), t / "b/gio");
  EXPECT_EQ(FindProgram("gio", t / "a"), "");
  EXPECT_EQ(FindProgram("gio", ""), "");
}

}  // namespace
}  // namespace install
