/*
 * Runs the installer dialog against a temporary folder tree that stands for the release, the PATH
 * and HELP folders and the user's home. SetUp prepares the tree and the Environment, a test may
 * still alter either, and Open then builds the dialog from them. Messages go to a sink that stores
 * them in shown, so no box waits for an answer. After a press of Install the tests compare the
 * reported message, the dialog's result and the exact folder contents. The steps run in the order
 * program, help file, launcher, and the first failure stops the rest.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBrowser>

#include <string>
#include <vector>

#include "help_window.h"
#include "install_dialog.h"
#include "install_fixtures.h"

namespace install {
namespace {

using install_test::Exists;
using install_test::Listing;
using install_test::MakeDir;
using install_test::Mode;
using install_test::ReadFile;
using install_test::TempDir;
using install_test::WriteFile;

// One message as the dialog handed it to the sink, converted to std::string so that it compares
// directly with the texts below.
struct Shown {
  InstallDialog::Icon icon;
  std::string title, text;
};

// These texts are compared in full, so a change of wording in the dialog has to be made here as
// well.
const char* const kExeMessage = "Unable to copy the executable varnek to the target location";
const char* const kHelpMessage = "Unable to copy the help file to the target location";
const char* const kObjectMessage = "Unable to create an object on the Desktop.";
const char* const kSuccess =
    "Varnek has been successfully installed.  It can be started by running varnek from a "
    "command prompt";

// A release folder (program, both help files, the installer's path), two program folders
// on PATH, two help folders on HELP and a home whose user-dirs.dirs names the desktop.
class InstallDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    src = t / "release";
    MakeDir(src);
    // The mode matters: the default installation test expects the copy to be executable by its
    // owner.
    WriteFile(src + "/varnek", "#!/bin/sh\necho varnek\n", 0755);
    WriteFile(src + "/varnek.hlp", kFullHelpText);
    WriteFile(src + "/smallhlp.hlp", "VARNEK HELP 1\n:panel 25000 Small\nshort\n");
    for (const char* d : {"bin1", "bin2", "help1", "help2", "home/.config", "home/My Desktop"})
      MakeDir(t / d);
    WriteFile(t / "home/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/My Desktop\"\n");
    // No such file is created; the folder part is what gives the dialog its initial source folder.
    env.programPath = src + "/varnek-install";
    // The doubled colon makes an empty PATH entry, which must not turn up as a choice: the program
    // list is expected to hold two folders. HELP is separated by semicolons instead.
    env.path = t / "bin1" + "::" + t / "bin2";
    env.help = t / "help1" + ";" + t / "help2";
    env.home = t / "home";
    desktop = t / "home/My Desktop";
  }

  // Panel 25000 is the one the installer shows; a help file without it counts as unusable. The
  // main panel comes first, so showing simply the first panel would be noticed.
  static constexpr const char* kFullHelpText =
      "VARNEK HELP 1\n:panel 24576 Main\nm\n:panel 25000 Installing Varnek\nPick the folders.\n";

  // Builds the dialog and lets its queued initialisation run, as when it is shown.
  InstallDialog& Open() {
    // A second call replaces the dialog, so references from an earlier Open are no longer valid.
    // The recorded messages stay, and a test that reopens clears them itself.
    dialog = std::make_unique<InstallDialog>(env);
    // Has to be set before the events run, because the queued initialisation can already report
    // that help is not available.
    dialog->setMessageSink([this](InstallDialog::Icon icon, const QString& title, const QString& text) {
      shown.push_back({icon, title.toStdString(), text.toStdString()});
    });
    dialog->show();
    QCoreApplication::processEvents();
    return *dialog;
  }

  // Fetches a control by its id and checks its type. It uses EXPECT because gtest's ASSERT macros
  // need a function returning void; the id is printed with the failure, but the null pointer is
  // still returned.
  template <class W>
  W* Control(int id) {
    auto* w = qobject_cast<W*>(dialog->control(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
  }
  // Sets the edit field only, so a folder that is not in the list can be entered as if typed.
  void SetProgramDir(const std::string& s) { Control<QComboBox>(kProgramDir)->setEditText(QString::fromStdString(s)); }
  void SetHelpDir(const std::string& s) { Control<QComboBox>(kHelpDir)->setEditText(QString::fromStdString(s)); }
  // The tests look at the files straight after this call, so the whole installation has to be
  // finished when click returns.
  void Install() { Control<QPushButton>(kInstallButton)->click(); }

  // The dialog reported `text` as its only message and stayed open.
  void ExpectFailure(const char* text, InstallDialog::Icon icon = InstallDialog::Icon::Exclamation) {
    // Guards the shown[0] accesses. A failure here leaves only this helper, not the test that
    // called it.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, text);
    EXPECT_EQ(shown[0].title, "Install 1.1");
    EXPECT_EQ(shown[0].icon, icon);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_NE(dialog->result(), QDialog::Accepted);
  }
  // Success also arrives as a message with the exclamation icon, so title and text are what tell
  // it from a failure. It must be the only message, hence the shown.clear() calls between two
  // attempts.
  void ExpectSuccess() {
    ASSERT_EQ(shown.size(), 1u) << (shown.empty() ? "" : shown[0].text);
    EXPECT_EQ(shown[0].title, "INSTALL");
    EXPECT_EQ(shown[0].text, kSuccess);
    EXPECT_EQ(shown[0].icon, InstallDialog::Icon::Exclamation);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
  }

  // Declared first and so destroyed last: the folder tree outlives the dialog that works on it.
  TempDir t;
  std::string src, desktop;
  Environment env;
  std::unique_ptr<InstallDialog> dialog;
  std::vector<Shown> shown;
};

TEST_F(InstallDialogTest, StartsWithEveryControlInItsInitialState) {
  InstallDialog& d = Open();
  EXPECT_EQ(d.windowTitle(), "Varnek Installation");
  EXPECT_TRUE(shown.empty()) << shown[0].text;
  EXPECT_TRUE(d.helpAvailable());

  // The source folder is displayed with a trailing slash, though programPath names a file inside
  // it.
  EXPECT_EQ(Control<QLineEdit>(kSourceDir)->text().toStdString(), src + "/");
  auto* program = Control<QComboBox>(kProgramDir);
  EXPECT_TRUE(program->isEditable());
  ASSERT_EQ(program->count(), 2);
  EXPECT_EQ(program->itemText(1).toStdString(), t / "bin2");
  EXPECT_EQ(program->currentText().toStdString(), t / "bin1");
  auto* help = Control<QComboBox>(kHelpDir);
  ASSERT_EQ(help->count(), 2);
  EXPECT_EQ(help->currentText().toStdString(), t / "help1");

  const struct {
    int id;
    const char* text;
    bool checked;
  } buttons[] = {{kFullHelp, "Full Help", true},
                 {kCondensedHelp, "Condensed Help", false},
                 {kDesktopObject, "Create WPS Object", true},
                 {kHelpButton, "&Help", false},
                 {kInstallButton, "&Install", false}};
  for (const auto& b : buttons) {
    // The common base class lets one loop check radio buttons, check box and push buttons; the
    // push buttons simply report unchecked.
    auto* w = Control<QAbstractButton>(b.id);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->text(), b.text);
    EXPECT_EQ(w->isChecked(), b.checked) << b.text;
  }
  // The radio buttons are one exclusive group titled "Help Version".
  Control<QRadioButton>(kCondensedHelp)->click();
  EXPECT_FALSE(Control<QRadioButton>(kFullHelp)->isChecked());
  auto* group = qobject_cast<QGroupBox*>(Control<QRadioButton>(kFullHelp)->parentWidget());
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->title(), "Help Version");
  // Initialisation happens once: a second run does not undo the user's choices.
  d.initialise();
  EXPECT_TRUE(Control<QRadioButton>(kCondensedHelp)->isChecked());
}

// Cleared before Open, since the folder list is filled during initialisation. The folder offered
// in its place is not among those SetUp creates.
TEST_F(InstallDialogTest, WithoutHelpVariableOffersTheUsersDataFolder) {
  env.help.clear();
  Open();
  auto* help = Control<QComboBox>(kHelpDir);
  ASSERT_EQ(help->count(), 1);
  EXPECT_EQ(help->currentText().toStdString(), t / "home/.local/share/varnek");
}

TEST_F(InstallDialogTest, DefaultChoicesInstallProgramHelpAndLauncher) {
  Open();
  Install();
  ExpectSuccess();
  EXPECT_EQ(ReadFile(t / "bin1/varnek"), ReadFile(src + "/varnek"));
  EXPECT_EQ(Mode(t / "bin1/varnek") & 0100, 0100u);
  EXPECT_EQ(ReadFile(t / "help1/varnek.hlp"), kFullHelpText);
  // Comparing the whole listing also proves that no temporary or second file was left beside the
  // copy.
  EXPECT_EQ(Listing(t / "bin1"), "varnek");
  EXPECT_EQ(Listing(t / "help1"), "varnek.hlp");
  EXPECT_EQ(Listing(t / "bin2"), "");
  std::string launcher = ReadFile(desktop + "/varnek.desktop");
  EXPECT_NE(launcher.find("\nName=Varnek\n"), std::string::npos);
  // The / joins before the +, so the closing quote and the %F are part of the string appended to
  // the folder. The path has to be quoted in the launcher, with %F, the desktop entry code for a
  // list of files, outside the quotes.
  EXPECT_NE(launcher.find("\nExec=\"" + t / "bin1/varnek\" %F\n"), std::string::npos) << launcher;
  EXPECT_NE(launcher.find("\nMimeType=audio/x-wav;"), std::string::npos);
  EXPECT_EQ(Mode(desktop + "/varnek.desktop") & 0100, 0100u);
  EXPECT_EQ(Listing(desktop), "varnek.desktop");
}

// The condensed file changes its name on the way: smallhlp.hlp arrives as varnek.hlp, the only
// name in the target folder.
TEST_F(InstallDialogTest, CondensedHelpIsInstalledAsTheHelpFile) {
  Open();
  Control<QRadioButton>(kCondensedHelp)->click();
  Install();
  ExpectSuccess();
  EXPECT_EQ(ReadFile(t / "help1/varnek.hlp"), ReadFile(src + "/smallhlp.hlp"));
  EXPECT_EQ(Listing(t / "help1"), "varnek.hlp");
}

TEST_F(InstallDialogTest, TypedFoldersWorkWithOrWithoutTrailingSeparator) {
  Open();
  SetProgramDir(t / "bin2");
  // Help gets a trailing slash, program and source do not, so both forms pass through the joining
  // of folder and file name.
  SetHelpDir(t / "help2/");
  Control<QLineEdit>(kSourceDir)->setText(QString::fromStdString(src));
  Install();
  ExpectSuccess();
  EXPECT_TRUE(Exists(t / "bin2/varnek"));
  EXPECT_TRUE(Exists(t / "help2/varnek.hlp"));
  EXPECT_FALSE(Exists(t / "bin1/varnek"));
}

TEST_F(InstallDialogTest, FolderNamesAreUsedLiterally) {
  // Blanks, command substitution and other shell characters are just characters.
  const std::string odd = t / "my progs $(touch PWNED) `touch PWNED2`; & |x";
  const std::string oddHelp = t / "help 'q' \"d\" $HOME";
  MakeDir(odd);
  MakeDir(oddHelp);
  Open();
  SetProgramDir(odd);
  SetHelpDir(oddHelp);
  Install();
  ExpectSuccess();
  EXPECT_EQ(ReadFile(odd + "/varnek"), ReadFile(src + "/varnek"));
  EXPECT_EQ(ReadFile(oddHelp + "/varnek.hlp"), kFullHelpText);
  // If a shell saw the name, touch would create these files relative to its working folder, so
  // both the temporary tree and the test's own folder are searched.
  EXPECT_FALSE(Exists(t / "PWNED"));
  EXPECT_FALSE(Exists("PWNED"));
  EXPECT_FALSE(Exists("PWNED2"));
  std::string launcher = ReadFile(desktop + "/varnek.desktop");
  // In the launcher file each dollar sign and backquote has two backslashes before it: one quotes
  // the character inside the Exec argument, and the entry's string escaping doubles it. The C++
  // literal doubles them once more.
  EXPECT_NE(launcher.find("\\\\$(touch PWNED) \\\\`touch PWNED2\\\\`"), std::string::npos) << launcher;
}

TEST_F(InstallDialogTest, RunningTwiceReplacesFilesAndLauncher) {
  Open();
  Install();
  ExpectSuccess();
  // New contents for both source files, so that a copy skipped because the target exists would be
  // noticed.
  WriteFile(src + "/varnek", "#!/bin/sh\necho version 2\n", 0755);
  WriteFile(src + "/varnek.hlp", "VARNEK HELP 1\n:panel 25000 Second\n");
  shown.clear();
  Open();
  SetProgramDir(t / "bin2");
  Install();
  ExpectSuccess();
  EXPECT_EQ(ReadFile(t / "bin2/varnek"), "#!/bin/sh\necho version 2\n");
  EXPECT_EQ(ReadFile(t / "help1/varnek.hlp"), "VARNEK HELP 1\n:panel 25000 Second\n");
  std::string launcher = ReadFile(desktop + "/varnek.desktop");
  // The launcher has to follow the second choice, bin2, and replace the first one rather than
  // stand beside it.
  EXPECT_NE(launcher.find("Exec=\"" + t / "bin2/varnek\" %F"), std::string::npos) << launcher;
  EXPECT_EQ(Listing(desktop), "varnek.desktop");
  EXPECT_EQ(Listing(t / "help1"), "varnek.hlp");
}

TEST_F(InstallDialogTest, UncheckedDesktopObjectMakesNoLauncher) {
  Open();
  Control<QCheckBox>(kDesktopObject)->click();
  Install();
  ExpectSuccess();
  EXPECT_TRUE(Exists(t / "bin1/varnek"));
  EXPECT_EQ(Listing(desktop), "");
}

// The program is copied first, so its failure must leave the help folder and the desktop empty as
// well.
TEST_F(InstallDialogTest, MissingSourceShowsTheExecutableMessageAndStaysOpen) {
  ::unlink((src + "/varnek").c_str());
  Open();
  Install();
  ExpectFailure(kExeMessage);
  EXPECT_EQ(Listing(t / "bin1"), "");
  EXPECT_EQ(Listing(t / "help1"), "");
  EXPECT_EQ(Listing(desktop), "");
  // The user corrects the source and tries again in the same dialog.
  WriteFile(src + "/varnek", "fixed", 0755);
  shown.clear();
  Install();
  ExpectSuccess();
  EXPECT_EQ(ReadFile(t / "bin1/varnek"), "fixed");
}

TEST_F(InstallDialogTest, MissingTargetFolderFailsTheCopyAndIsNotCreated) {
  Open();
  // None of the three levels exists; checking the topmost one shows that not even a part of the
  // path was created.
  SetProgramDir(t / "no/such/bin");
  Install();
  ExpectFailure(kExeMessage);
  EXPECT_FALSE(Exists(t / "no"));
  EXPECT_EQ(Listing(t / "help1"), "");
}

TEST_F(InstallDialogTest, HelpCopyFailureKeepsTheProgramAlreadyCopied) {
  // An old program in the target shows that the copy replaced it and that the later help failure
  // does not bring it back.
  WriteFile(t / "bin1/varnek", "old");
  Open();
  SetHelpDir(t / "no-help-here");
  Install();
  ExpectFailure(kHelpMessage);
  EXPECT_EQ(ReadFile(t / "bin1/varnek"), ReadFile(src + "/varnek"));
  EXPECT_FALSE(Exists(t / "no-help-here"));
  EXPECT_EQ(Listing(desktop), "");

  ::unlink((src + "/smallhlp.hlp").c_str());
  // The same dialog is used again, now with a good target but the condensed source file removed: a
  // missing source gives the same message as a missing target.
  shown.clear();
  SetHelpDir(t / "help1");
  Control<QRadioButton>(kCondensedHelp)->click();
  Install();
  ExpectFailure(kHelpMessage);
}

// The launcher is the last step, so the program is already in place when it fails. This is the one
// failure here that carries the error icon.
TEST_F(InstallDialogTest, MissingDesktopFolderReportsTheObjectError) {
  WriteFile(t / "home/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Gone\"\n");
  Open();
  Install();
  ExpectFailure(kObjectMessage, InstallDialog::Icon::Error);
  EXPECT_FALSE(Exists(t / "home/Gone"));
  EXPECT_TRUE(Exists(t / "bin1/varnek"));
}

TEST_F(InstallDialogTest, LauncherIsMarkedTrustedWhenGioIsThere) {
  // A stand-in gio on the PATH records the arguments it was given, one per line.
  MakeDir(t / "tools");
  // The script finds its own folder through $0 and writes there, so the test needs no fixed path.
  // It must be executable to be started.
  WriteFile(t / "tools/gio",
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args\"\n",
            0755);
  // Appended last, so bin1 remains the preselected program folder although tools now counts as a
  // PATH folder too.
  env.path += ":" + t / "tools";
  Open();
  Install();
  ExpectSuccess();
  // Exactly four arguments, with the launcher path as one of them although the folder name My
  // Desktop contains a blank.
  EXPECT_EQ(ReadFile(t / "tools/args"),
            "set\n" + desktop + "/varnek.desktop\nmetadata::trusted\ntrue\n");
}

TEST_F(InstallDialogTest, HelpShowsTheInstallersPanel) {
  InstallDialog& d = Open();
  // The help window does not exist until help is first asked for.
  EXPECT_EQ(d.helpWindow(), nullptr);
  Control<QPushButton>(kHelpButton)->click();
  HelpWindow* w = d.helpWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->windowTitle(), "Varnek install Help Window");
  EXPECT_EQ(w->currentPanel(), kHelpPanel);
  EXPECT_TRUE(w->browser()->toPlainText().contains("Installing Varnek"));
  EXPECT_TRUE(w->browser()->toPlainText().contains("Pick the folders."));
  // Other commands do nothing.
  d.command(1);
  d.command(4105);
  EXPECT_TRUE(shown.empty());
  EXPECT_TRUE(d.isVisible());
}

TEST_F(InstallDialogTest, HelpFromTheHelpFoldersWhenNotBesideTheInstaller) {
  ::unlink((src + "/varnek.hlp").c_str());
  // Only the second HELP folder gets a file, so the search must go on after finding nothing in the
  // first.
  WriteFile(t / "help2/varnek.hlp", "VARNEK HELP 1\n:panel 25000 From HELP\n");
  InstallDialog& d = Open();
  EXPECT_TRUE(shown.empty());
  d.command(kHelpButton);
  ASSERT_NE(d.helpWindow(), nullptr);
  EXPECT_TRUE(d.helpWindow()->browser()->toPlainText().contains("From HELP"));
}

TEST_F(InstallDialogTest, WithoutUsableHelpSaysSoOnceAndHelpDoesNothing) {
  const char* const files[] = {
      nullptr,                                          // no help file anywhere
      "not a help file\n",                              // wrong first line
      "VARNEK HELP 1\n:panel 24576 Only the main\n",    // no installer panel
  };
  // Each round starts with a new dialog and no messages, while the folder tree is shared by all
  // three.
  for (const char* content : files) {
    ::unlink((src + "/varnek.hlp").c_str());
    if (content) WriteFile(src + "/varnek.hlp", content);
    shown.clear();
    InstallDialog& d = Open();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Help Creation Error");
    EXPECT_EQ(shown[0].text, "Help Not Available");
    EXPECT_EQ(shown[0].icon, InstallDialog::Icon::None);
    EXPECT_FALSE(d.helpAvailable());
    // Sends the command directly; it must neither open a window nor repeat the message from the
    // start.
    d.command(kHelpButton);
    EXPECT_EQ(d.helpWindow(), nullptr);
    EXPECT_EQ(shown.size(), 1u);
    // Installing still works without the viewer's help (the condensed file is there).
    Control<QRadioButton>(kCondensedHelp)->click();
    Install();
    // The help message is still the first entry, so the last one is checked here instead of
    // calling ExpectSuccess, which wants a single message.
    EXPECT_EQ(shown.back().title, "INSTALL");
    // That put a help file with the panel into a HELP folder; the next case starts clean.
    ::unlink((t / "help1/varnek.hlp").c_str());
  }
}

}  // namespace
}  // namespace install
