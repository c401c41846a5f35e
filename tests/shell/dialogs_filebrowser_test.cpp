/*
 * Drives the file browser without any window: the tests make the calls that typing, choosing and
 * double-clicking would lead to, then read back its texts, lists and request path. The Browser
 * tests work on a small real directory tree. Entering a directory also moves the process there, so
 * the working directory is state shared by all tests and the fixture restores it. The remaining
 * tests give the place and format functions plain text and need neither the tree nor a browser.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/scripted_ws.h"
#include "shell/filebrowser.h"

using shell::FileBrowser;
using Strings = std::vector<std::string>;

namespace {

class Browser : public ::testing::Test {
 protected:
  void SetUp() override {
    char buf[4096];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    // Remembered because browsing changes the working directory. TearDown goes back before tmp_ is
    // destroyed, so the process is not left standing in a deleted directory.
    oldCwd_ = buf;
    root_ = tmp_.path() + "/";
    // The names cover mixed case, a missing extension, a shared prefix and a hidden file, and the
    // expected lists below depend on exactly this set.
    for (const char* f : {"ab.wav", "AB.AU", "abc.voc", "xy.wav", "README", ".hidden.wav"})
      testing_support::WriteFileBytes(root_ + f, "x", 1);
    std::filesystem::create_directory(root_ + "sub");
    std::filesystem::create_directory(root_ + ".config");
    testing_support::WriteFileBytes(root_ + "sub/inner.WAV", "x", 1);
  }
  void TearDown() override { ASSERT_EQ(chdir(oldCwd_.c_str()), 0); }

  FileBrowser Make(std::string fullName, Strings history = {}) {
    // Builds a browser with two places, "/" at index 0 and the test directory at index 1. The
    // tests' place indexes refer to this order.
    FileBrowser b;
    FileBrowser::Config c;
    c.formats = shell::OpenFormats();
    c.masks = shell::FileMasks();
    c.history = std::move(history);
    c.fullName = std::move(fullName);
    b.Create(std::move(c), {{"/", "/"}, {root_, "tmp"}});
    return b;
  }

  testing_support::TempDir tmp_;
  std::string root_, oldCwd_;
};

TEST_F(Browser, OpensInTheDirectoryOfTheInitialName) {
  FileBrowser b = Make(root_ + "xy.wav");
  EXPECT_EQ(b.fullNameText(), root_ + "xy.wav");
  EXPECT_EQ(b.directoryText(), root_);
  EXPECT_EQ(b.placeIndex(), 1) << "the deepest place holding the directory is selected";
  EXPECT_EQ(b.maskText(), "*.*");
  EXPECT_EQ(b.formatText(), "Auto (*.*)");
  // Normal files only, with and without extension; no hidden ones.
  EXPECT_EQ(b.files(), (Strings{"AB.AU", "ab.wav", "abc.voc", "README", "xy.wav"}));
  EXPECT_EQ(b.directories(), (Strings{"..", "sub"}));
}

// "*.*" has its DOS meaning and also takes README, which has no dot. "?" stands for one character,
// so "A?.*" takes "ab.wav" but not "abc.voc".
TEST_F(Browser, MasksMatchWithoutRegardToCase) {
  struct Case {
    const char* mask;
    Strings files;
  } cases[] = {
      {"*.WAV", {"ab.wav", "xy.wav"}},
      {"*.au", {"AB.AU"}},
      {"*.*", {"AB.AU", "ab.wav", "abc.voc", "README", "xy.wav"}},
      {"A?.*", {"AB.AU", "ab.wav"}},
      {"*.SMP", {}},
  };
  FileBrowser b = Make(root_);
  for (const auto& c : cases) {
    b.MaskChanged(c.mask);
    EXPECT_EQ(b.files(), c.files) << c.mask;
    EXPECT_EQ(b.maskText(), c.mask);
  }
  // The mask stays in use when another directory is browsed.
  b.MaskChanged("*.wav");
  b.DirectoryActivated("sub");
  EXPECT_EQ(b.files(), (Strings{"inner.WAV"}));
}

TEST_F(Browser, TypingNarrowsTheFileList) {
  struct Case {
    std::string typed;
    Strings files;
  } cases[] = {
      {"ab", {"AB.AU", "ab.wav", "abc.voc"}},
      {"ab.w", {"ab.wav"}},
      {"AB.w", {"ab.wav"}},
      {"q", {}},
  };
  for (const auto& c : cases) {
    FileBrowser b = Make(root_);
    // The false marks the text as being typed, so it acts as a prefix filter; with true, as for a
    // history entry, the whole directory is listed.
    b.FullNameChanged(root_ + c.typed, false);
    EXPECT_EQ(b.files(), c.files) << c.typed;
    EXPECT_EQ(b.fullNameText(), root_ + c.typed);
    EXPECT_EQ(b.directoryText(), root_);
    // A name typed without a directory means the directory on show.
    ASSERT_EQ(chdir("/"), 0);
    FileBrowser r = Make(root_);
    r.FullNameChanged(c.typed, false);
    EXPECT_EQ(r.files(), c.files) << "relative " << c.typed;
    EXPECT_EQ(r.RequestPath(), root_ + c.typed);
  }
}

// After "sub/" the directory on show is already the subfolder, but the next text, "sub/i", still
// counts from the directory where typing began. Resolving it against the one on show would look
// for "sub/sub/".
TEST_F(Browser, RelativeNameTypedLetterByLetterStaysInItsDirectory) {
  FileBrowser b = Make(root_);
  const std::string typed = "sub/inner.W";
  for (std::size_t n = 1; n <= typed.size(); ++n) b.FullNameChanged(typed.substr(0, n), false);
  EXPECT_EQ(b.directoryText(), root_ + "sub/");
  EXPECT_EQ(b.files(), Strings{"inner.WAV"});
  EXPECT_EQ(b.RequestPath(), root_ + "sub/inner.W");
  // A refresh re-reads the same directory and still means the same file.
  b.Refresh({{"/", "/"}});
  EXPECT_EQ(b.directoryText(), root_ + "sub/");
  EXPECT_EQ(b.RequestPath(), root_ + "sub/inner.W");
}

TEST_F(Browser, HistoryEntryBrowsesItsDirectoryWithTheMask) {
  FileBrowser b = Make("", {root_ + "sub/inner.WAV", "", root_ + "ab.wav"});
  // The blank history entry is dropped and the others keep their order.
  EXPECT_EQ(b.historyList(), (Strings{root_ + "sub/inner.WAV", root_ + "ab.wav"}));
  b.MaskChanged("*.*");
  b.FullNameChanged(root_ + "ab.wav", true);
  // Not typing: every file of the directory is listed, not just "ab.wav*".
  EXPECT_EQ(b.directoryText(), root_);
  EXPECT_EQ(b.files().size(), 5u);
  EXPECT_EQ(b.fullNameText(), root_ + "ab.wav");
  EXPECT_EQ(b.RequestPath(), root_ + "ab.wav");
}

TEST_F(Browser, DirectoryDoubleClickFollowsDotDotAndMovesTheProcess) {
  FileBrowser b = Make(root_);
  b.DirectoryActivated("sub");
  EXPECT_EQ(b.directoryText(), root_ + "sub/");
  EXPECT_EQ(b.files(), (Strings{"inner.WAV"}));
  EXPECT_EQ(b.fullNameText(), root_ + "sub/*.*");
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(root_ + "sub"));
  b.DirectoryActivated("..");
  // ".." is appended to the text as it is, while the working directory comes out resolved.
  EXPECT_EQ(b.directoryText(), root_ + "sub/../");
  EXPECT_EQ(b.files().size(), 5u);
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(tmp_.path()));
  // Names with a slash never come from the list.
  b.DirectoryActivated("../..");
  EXPECT_EQ(b.directoryText(), root_ + "sub/../");
}

TEST_F(Browser, OkOnAFoldersPathBrowsesIntoItAndAFileIsARequest) {
  struct Case {
    std::string typed;
    bool entered;
    std::string dir;  // directory on show afterwards
  } cases[] = {
      {root_ + "sub", true, root_ + "sub/"},
      {root_ + "sub/", true, root_ + "sub/"},
      {"sub", true, root_ + "sub/"},  // relative: the directory on show
      {root_ + "sub/..", true, root_ + "sub/../"},
      {root_ + "ab.wav", false, root_},
      {root_ + "gone", false, root_},
      {root_ + "a", false, root_},
      {"", false, root_},
  };
  for (const auto& c : cases) {
    // Set again for each case, because a case that enters a directory moves the process. The
    // refused cases can then show that it stayed at "/".
    ASSERT_EQ(chdir("/"), 0);
    FileBrowser b = Make(root_);
    b.FullNameChanged(c.typed, false);
    EXPECT_EQ(b.EnterTypedDirectory(), c.entered) << c.typed;
    if (c.entered) {
      EXPECT_EQ(b.directoryText(), c.dir) << c.typed;
      EXPECT_EQ(b.fullNameText(), c.dir + "*.*") << c.typed;
      // The expected path is made comparable first: "sub/../" is folded away, and parent_path
      // drops the trailing slash.
      EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(c.dir).lexically_normal().parent_path())
          << c.typed;
      EXPECT_EQ(b.placeIndex(), 1) << c.typed;
    } else {
      EXPECT_EQ(b.fullNameText(), c.typed) << "a request keeps what was typed";
      EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path("/")) << c.typed;
    }
  }
  FileBrowser b = Make(root_);
  b.FullNameChanged(root_ + "sub", false);
  ASSERT_TRUE(b.EnterTypedDirectory());
  EXPECT_EQ(b.files(), Strings{"inner.WAV"});
  EXPECT_EQ(b.directories(), Strings{".."});
  EXPECT_EQ(b.RequestPath(), root_ + "sub/*.*");
}

TEST_F(Browser, FileSelectionFillsTheFullName) {
  FileBrowser b = Make(root_);
  b.FileSelected("xy.wav");
  EXPECT_EQ(b.fullNameText(), root_ + "xy.wav");
  EXPECT_EQ(b.RequestPath(), root_ + "xy.wav");
}

// The directory does not exist. The file list is empty, but ".." is still offered as a way out.
TEST_F(Browser, UnreadableDirectoryGivesEmptyLists) {
  FileBrowser b = Make(root_ + "gone/x.wav");
  EXPECT_TRUE(b.files().empty());
  EXPECT_EQ(b.directories(), Strings{".."});
}

TEST_F(Browser, PlaceChoiceBrowsesThePlace) {
  FileBrowser b = Make("/");
  EXPECT_EQ(b.placeIndex(), 0);
  b.PlaceChosen(1);
  EXPECT_EQ(b.directoryText(), root_);
  EXPECT_EQ(b.placeIndex(), 1);
  b.PlaceChosen(7);  // out of range: nothing happens
  EXPECT_EQ(b.directoryText(), root_);
  EXPECT_EQ(b.directories().front(), "..");
}

// Refreshing three times with the system's places must not add any of them again, and the root
// stays first.
TEST_F(Browser, RefreshKeepsEachPlaceOnce) {
  FileBrowser b = Make(root_);
  for (int i = 0; i < 3; ++i) b.Refresh(shell::SystemPlaces());
  Strings seen;
  for (const auto& p : b.places()) {
    EXPECT_EQ(std::count(seen.begin(), seen.end(), p.path), 0) << p.path;
    seen.push_back(p.path);
  }
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), "/");
}

// Replaces the real directory check, so the mount points need not exist. A path containing "file"
// counts as not being a directory, which drops "/data/file".
bool AnyDir(const std::string& p) { return p.find("file") == std::string::npos; }

TEST(Places, MountedFileSystemsAUserBrowses) {
  // Covers kernel file systems, an escaped space, a mount listed twice and lines with too few
  // fields. "/etc/hosts" and "/boot/efi" pass AnyDir, so they have to be left out by PlacesFrom
  // itself.
  const char* mounts =
      "/dev/sda1 / ext4 rw 0 0\n"
      "proc /proc proc rw 0 0\n"
      "sysfs /sys sysfs rw 0 0\n"
      "tmpfs /run tmpfs rw 0 0\n"
      "/dev/sdb1 /media/usb\\040stick vfat rw 0 0\n"
      "/dev/sdc1 /run/media/me/CARD exfat rw 0 0\n"
      "/dev/sda2 /etc/hosts ext4 rw 0 0\n"
      "/dev/sda3 /boot/efi vfat rw 0 0\n"
      "/dev/sda4 /data/file ext4 rw 0 0\n"
      "server:/x /mnt/nas nfs4 rw 0 0\n"
      "/dev/sdb1 /media/usb\\040stick vfat rw 0 0\n"
      "garbage\n"
      "\n";
  auto places = shell::PlacesFrom(mounts, "/home/me", &AnyDir);
  Strings paths;
  for (const auto& p : places) paths.push_back(p.path);
  // The root and the home folder lead. "/run/media/me/CARD/" is kept although the tmpfs at "/run"
  // is not.
  EXPECT_EQ(paths, (Strings{"/", "/home/me/", "/media/usb stick/", "/mnt/nas/",
                            "/run/media/me/CARD/"}));
  EXPECT_NE(places[1].label.find("Home"), std::string::npos);
  // No home folder, or a relative one, leaves just the root.
  EXPECT_EQ(shell::PlacesFrom("", "", &AnyDir).size(), 1u);
  EXPECT_EQ(shell::PlacesFrom("", "relative", &AnyDir).size(), 1u);
}

// An escape is a backslash with three octal digits. One that is too short, has a digit above 7 or
// would produce a null character stays as written.
TEST(Places, MountFieldEscapes) {
  EXPECT_EQ(shell::DecodeMountField("a\\040b\\011c"), "a b\tc");
  EXPECT_EQ(shell::DecodeMountField("end\\04"), "end\\04");
  EXPECT_EQ(shell::DecodeMountField("\\000x"), "\\000x");
  EXPECT_EQ(shell::DecodeMountField("\\9999"), "\\9999");
}

TEST(Formats, ListsAndTypes) {
  const auto& open = shell::OpenFormats();
  ASSERT_EQ(open.size(), 22u);
  std::vector<int> order;
  for (const auto& f : open) order.push_back(f.type);
  // Type numbers are not list positions, so code has to go from one to the other through the list.
  EXPECT_EQ(order, (std::vector<int>{0, 3, 1, 2, 11, 13, 4, 5, 6, 7, 8, 9, 10, 12, 14, 16, 17,
                                     18, 19, 20, 21, 15}));
  // Only read: movies, scripts, Wave64 and CAF.
  for (const auto& f : shell::SaveFormats())
    for (int t : {3, 15, 20, 21}) EXPECT_NE(f.type, t) << f.name;
  EXPECT_EQ(shell::SaveFormats().size(), 18u);
  EXPECT_EQ(shell::FileMasks().size(), 21u);
  EXPECT_EQ(shell::FileMasks()[5], "*.WAV");
  EXPECT_EQ(shell::FileMasks()[15], "*.FLAC");
  struct Case {
    const char* name;
    int type;
  } cases[] = {{"Auto (*.*)", 0},       {"RAW S Word (*.SW)", 8}, {"IRACAM (*.SF)", 10},
               {"RIFF Sound (*.WAV)", 13}, {"8SVX (*.IFF)", 14},   {"REXX (*.CMD)", 15},
               {"FLAC (*.FLAC)", 16},    {"Opus (*.OPUS)", 19},
               {"riff sound (*.wav)", 0}, {"", 0}};
  // Names must match exactly, including case. An unknown name gives 0, the same as "Auto".
  for (const auto& c : cases) EXPECT_EQ(shell::TypeForFormatName(c.name, open), c.type) << c.name;
  // A type that can be read but not written is unknown to the save list and so falls back to 0.
  EXPECT_EQ(shell::TypeForFormatName("REXX (*.CMD)", shell::SaveFormats()), 0);
}

TEST_F(Browser, ChosenFormatGivesTheRequestType) {
  FileBrowser b = Make(root_);
  EXPECT_EQ(b.RequestType(), 0);
  b.FormatChosen("RAW S Word (*.SW)");
  EXPECT_EQ(b.RequestType(), 8);
  // Type 8 stands at position 10 of the open list.
  EXPECT_EQ(b.formatIndex(), 10);
}

}  // namespace
