// Dialog 16, "Varnek Installation": where the program and its help go, and whether a
// desktop launcher is made.
#pragma once
#include <QDialog>
#include <QString>
#include <functional>
#include <map>
#include <memory>

#include "help/helpbook.h"
#include "steps.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace install {

class HelpWindow;

enum : int {
  kDialogId = 16,
  kSourceDir = 4097,
  kProgramDir = 4098,
  kHelpDir = 4099,
  kFullHelp = 4100,
  kCondensedHelp = 4101,
  kDesktopObject = 4102,
  kHelpButton = 4103,
  kInstallButton = 4104,
  kHelpPanel = 25000,
};

constexpr const char* kProgramFile = "varnek";
constexpr const char* kHelpFile = "varnek.hlp";
constexpr const char* kSmallHelpFile = "smallhlp.hlp";

class InstallDialog : public QDialog {
  Q_OBJECT

 public:
  enum class Icon { None, Exclamation, Error };
  // Where message boxes go; by default a modal box owned by the dialog.
  using MessageSink = std::function<void(Icon, const QString& title, const QString& text)>;

  explicit InstallDialog(Environment env, QWidget* parent = nullptr);
  ~InstallDialog() override;

  void setMessageSink(MessageSink sink) { sink_ = std::move(sink); }
  // The control with that id, or nullptr.
  QWidget* control(int id) const;

  // Fills the controls and opens help; runs once, queued from the constructor so the
  // dialog is already up when a message box appears.
  void initialise();
  bool helpAvailable() const { return help_ != nullptr; }
  // The help window once help has been shown, else nullptr.
  HelpWindow* helpWindow() const { return helpWindow_; }
  // The command handler: 4103 shows help, 4104 installs, others are ignored.
  void command(int id);

 private:
  bool runInstall();
  void showHelp();
  void openHelp();
  void message(Icon icon, const QString& title, const QString& text);

  Environment env_;
  MessageSink sink_;
  bool initialised_ = false;
  std::unique_ptr<help::Book> help_;
  HelpWindow* helpWindow_ = nullptr;
  std::map<int, QWidget*> controls_;
  QLineEdit* source_ = nullptr;
  QComboBox* program_ = nullptr;
  QComboBox* helpDir_ = nullptr;
  QRadioButton* full_ = nullptr;
  QRadioButton* condensed_ = nullptr;
  QCheckBox* object_ = nullptr;
};

}  // namespace install
