/*
 * Builds the installer's dialog and carries out what its buttons ask for. The constructor creates
 * the widgets and queues initialise, which fills in defaults from env_ and loads the help book.
 * Both buttons go through command: one opens the help window, the other reads the widgets, copies
 * program and help and writes the launcher with the functions of steps.h. Reports to the user pass
 * through message, where a sink can replace the modal box.
 */
#include "install_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "help_window.h"

namespace install {
namespace {

// Local and FromLocal are a pair: paths cross between widget text and the byte strings of the file
// functions through Qt's file name encoding, so use them together.
std::string Local(const QString& s) { return QFile::encodeName(s).toStdString(); }
QString FromLocal(const std::string& s) { return QFile::decodeName(QByteArray::fromStdString(s)); }

const char* const kTitle = "Install 1.1";

void Fill(QComboBox* box, const std::vector<std::string>& entries) {
  box->setUpdatesEnabled(false);
  box->clear();
  for (const auto& e : entries) box->addItem(FromLocal(e));
  box->setUpdatesEnabled(true);
  if (box->count() > 0) box->setCurrentIndex(0);
}

}  // namespace

InstallDialog::InstallDialog(Environment env, QWidget* parent)
    : QDialog(parent), env_(std::move(env)) {
  setWindowTitle(QStringLiteral("Varnek Installation"));
  setObjectName(QString::number(kDialogId));

  // Registers a widget under its number, both as object name and in controls_, where control looks
  // it up. The map doesn't own the widgets; their Qt parents do.
  auto remember = [this](int id, QWidget* w) {
    w->setObjectName(QString::number(id));
    w->setProperty("controlId", id);
    controls_[id] = w;
  };

  source_ = new QLineEdit(this);
  remember(kSourceDir, source_);
  program_ = new QComboBox(this);
  helpDir_ = new QComboBox(this);
  for (QComboBox* box : {program_, helpDir_}) {
    box->setEditable(true);
    // Enter must not add what was typed to the list offered from the environment.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumWidth(360);
  }
  remember(kProgramDir, program_);
  remember(kHelpDir, helpDir_);

  auto* group = new QGroupBox(QStringLiteral("Help Version"), this);
  full_ = new QRadioButton(QStringLiteral("Full Help"), group);
  condensed_ = new QRadioButton(QStringLiteral("Condensed Help"), group);
  auto* radios = new QButtonGroup(this);
  radios->addButton(full_);
  radios->addButton(condensed_);
  auto* groupLayout = new QVBoxLayout(group);
  groupLayout->addWidget(full_);
  groupLayout->addWidget(condensed_);
  remember(kFullHelp, full_);
  remember(kCondensedHelp, condensed_);

  object_ = new QCheckBox(QStringLiteral("Create WPS Object"), this);
  remember(kDesktopObject, object_);

  auto* helpButton = new QPushButton(QStringLiteral("&Help"), this);
  auto* installButton = new QPushButton(QStringLiteral("&Install"), this);
  // Push buttons in a QDialog are auto-default unless told otherwise, so Enter in a path field
  // would press one of them, possibly starting the install.
  helpButton->setAutoDefault(false);
  installButton->setAutoDefault(false);
  remember(kHelpButton, helpButton);
  remember(kInstallButton, installButton);
  connect(helpButton, &QPushButton::clicked, this, [this] { command(kHelpButton); });
  connect(installButton, &QPushButton::clicked, this, [this] { command(kInstallButton); });
  auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(f1, &QShortcut::activated, this, [this] { showHelp(); });

  auto* grid = new QGridLayout;
  auto label = [this](const char* text, QWidget* buddy) {
    auto* l = new QLabel(QString::fromUtf8(text), this);
    l->setBuddy(buddy);
    return l;
  };
  grid->addWidget(label("From", source_), 0, 0);
  grid->addWidget(source_, 0, 1);
  grid->addWidget(label("Location of executable", program_), 1, 0);
  grid->addWidget(program_, 1, 1);
  grid->addWidget(label("Location of Help file", helpDir_), 2, 0);
  grid->addWidget(helpDir_, 2, 1);
  auto* options = new QHBoxLayout;
  options->addWidget(group);
  options->addWidget(object_, 0, Qt::AlignVCenter);
  options->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(helpButton);
  buttons->addWidget(installButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(options);
  layout->addLayout(buttons);

  // The queued call runs when the event loop next handles events, so until then the fields are
  // empty and no help is loaded, unless a caller runs initialise directly.
  QMetaObject::invokeMethod(this, &InstallDialog::initialise, Qt::QueuedConnection);
}

// As a child, the window would otherwise be deleted by the QObject base destructor, which runs
// after the members, help_ included, are gone. Deleting it here also takes it off the parent's
// child list, so it isn't deleted twice.
InstallDialog::~InstallDialog() {
  delete helpWindow_;  // it refers to help_
}

QWidget* InstallDialog::control(int id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

void InstallDialog::initialise() {
  // A direct call may come before the queued one; the flag keeps the second from overwriting what
  // the user has entered since.
  if (initialised_) return;
  initialised_ = true;
  full_->setChecked(true);
  object_->setChecked(true);
  source_->setText(FromLocal(SourceDirectory(env_)));
  Fill(program_, ProgramDirectories(env_));
  Fill(helpDir_, HelpDirectories(env_));
  openHelp();
}

// The help beside the installer first (the file being installed), then the HELP folders.
void InstallDialog::openHelp() {
  // With the installer in /media/x/ and HELP=/a;/b, the order tried is /media/x/varnek.hlp,
  // /a/varnek.hlp, /b/varnek.hlp.
  std::vector<std::string> dirs{SourceDirectory(env_)};
  for (const auto& d : SplitList(env_.help, ":;")) dirs.push_back(d);
  for (const auto& d : dirs) {
    auto book = std::make_unique<help::Book>();
    // A book that loads but lacks the installer's panel is passed over too, so a non-null help_
    // means showHelp has something to display.
    if (book->Load(WithSeparator(d) + kHelpFile) && book->Find(kHelpPanel)) {
      // Runs at most once, from initialise, and before a help window can exist; replacing help_
      // later would leave that window with a dangling reference.
      help_ = std::move(book);
      return;
    }
  }
  message(Icon::None, QStringLiteral("Help Creation Error"), QStringLiteral("Help Not Available"));
}

void InstallDialog::command(int id) {
  if (id == kHelpButton) {
    showHelp();
  } else if (id == kInstallButton) {
    // The dialog closes on success alone. After a failure runInstall has already reported the
    // reason, and the dialog stays open for another try.
    if (runInstall()) {
      // Names the command a user types here; VARNEK.EXE at an OS/2 prompt would not run.
      message(Icon::Exclamation, QStringLiteral("INSTALL"),
              QStringLiteral("Varnek has been successfully installed.  It can be started by "
                             "running varnek from a command prompt"));
      accept();
    }
  }
}

// Works in the order program, help file, launcher, and stops at the first failure with one
// message. Files already put in place by earlier steps stay there.
bool InstallDialog::runInstall() {
  // The texts are path names and nothing else: no shell, no expansion, no new folders.
  const std::string source = WithSeparator(Local(source_->text()));
  const std::string program = WithSeparator(Local(program_->currentText()));
  const std::string help = WithSeparator(Local(helpDir_->currentText()));
  const bool fullHelp = full_->isChecked();
  const bool makeObject = object_->isChecked();

  if (!CopyReplacing(source + kProgramFile, program, kProgramFile, 0777)) {
    // The file the user must check for is "varnek"; there is no Varnek.exe to look for.
    message(Icon::Exclamation, QString::fromLatin1(kTitle),
            QStringLiteral("Unable to copy the executable varnek to the target location"));
    return false;
  }
  // Either version is installed as varnek.hlp, so the condensed file is renamed on the way and
  // replaces a full one installed before.
  if (!CopyReplacing(source + (fullHelp ? kHelpFile : kSmallHelpFile), help, kHelpFile, 0666)) {
    message(Icon::Exclamation, QString::fromLatin1(kTitle),
            QStringLiteral("Unable to copy the help file to the target location"));
    return false;
  }
  if (makeObject) {
    const std::string desktop = DesktopFolder(env_);
    if (!WriteReplacing(desktop, kLauncherName, DesktopEntry(program + kProgramFile), 0777)) {
      message(Icon::Error, QString::fromLatin1(kTitle),
              QStringLiteral("Unable to create an object on the Desktop."));
      return false;
    }
    // GNOME runs a launcher only once it is marked trusted; without gio the executable
    // mode is what other desktops look at.
    const std::string gio = FindProgram("gio", env_.path);
    // Marking the launcher is best effort: a missing gio, a failed start or a bad exit code
    // doesn't change the result, since the launcher is already written. Arguments go as a list, so
    // a desktop path with spaces stays one argument.
    if (!gio.empty()) {
      QProcess p;
      p.start(FromLocal(gio), {QStringLiteral("set"), FromLocal(WithSeparator(desktop) + kLauncherName),
                               QStringLiteral("metadata::trusted"), QStringLiteral("true")});
      // The waits block the dialog, so they are bounded at about 16 seconds in total (5 to start,
      // 10 to finish, 1 after the kill).
      if (p.waitForStarted(5000) && !p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(1000);
      }
    }
  }
  return true;
}

void InstallDialog::showHelp() {
  // Without a book the request is silently ignored; openHelp has already told the user. The window
  // is created on first use and kept, so later calls return it to the installer's panel.
  if (!help_) return;
  if (!helpWindow_) helpWindow_ = new HelpWindow(*help_, this);
  helpWindow_->showPanel(kHelpPanel);
  helpWindow_->show();
  helpWindow_->raise();
}

void InstallDialog::message(Icon icon, const QString& title, const QString& text) {
  // With a sink set nothing blocks, and the caller goes on as if the box had been dismissed.
  if (sink_) {
    sink_(icon, title, text);
    return;
  }
  QMessageBox box(icon == Icon::Exclamation ? QMessageBox::Warning
                  : icon == Icon::Error     ? QMessageBox::Critical
                                            : QMessageBox::NoIcon,
                  title, text, QMessageBox::Ok, this);
  box.exec();
}

}  // namespace install
