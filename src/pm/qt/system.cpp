// The api.h window system on Qt, message boxes, clipboard, drops, help and calls from workers.
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <QUrl>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <unistd.h>

#include "os/signals.h"
#include "pm/qt/qtws.h"
#include "pm/qt/widgets.h"
#include "pm/terminal_text.h"

namespace pm {
namespace {

// Puts the window system interface on Qt and holds the process-wide state behind it. Message boxes
// from any thread are run on the window thread, where a queued answer, the automatic answer or a
// headless run can settle them before a real box is built. Drags and drops become DRAGINFO
// messages, with raw audio first saved to a temporary directory. WinInitialize creates the
// application and installs the window system, and WinTerminate undoes both in reverse order. A
// stop signal is passed through a pipe to the event loop, which then closes the main frame.
std::atomic<bool> g_headless{false};
std::atomic<int> g_alarms{0};
// Guards the queued answers, the automatic answer flag and the list of shown boxes.
std::mutex g_boxMutex;
std::deque<ULONG> g_boxAnswers;
bool g_autoAnswer = false;
std::vector<qt::ShownBox> g_shownBoxes;
HelpHooks g_help;
// Keeps lines whole when threads write at once; PrintBox and the Qt message handler share it.
std::mutex g_stderrMutex;

// A box nobody sees goes to standard error as "caption: text".
void PrintBox(const std::string& text, const std::string& caption) {
  std::lock_guard<std::mutex> g(g_stderrMutex);
  std::fprintf(stderr, "%s: %s\n", TerminalText(caption).c_str(), TerminalText(text).c_str());
  std::fflush(stderr);
}

struct ButtonSpec {
  const char* text;
  ULONG id;
  QMessageBox::ButtonRole role;
};

// The labels carry the mnemonics every desktop's boxes offer (Alt+Y or just Y for Yes).
std::vector<ButtonSpec> ButtonsOf(ULONG style) {
  using R = QMessageBox::ButtonRole;
  switch (style & MB_BUTTONMASK) {
    case MB_OKCANCEL: return {{"&OK", MBID_OK, R::AcceptRole}, {"&Cancel", MBID_CANCEL, R::RejectRole}};
    case MB_RETRYCANCEL: return {{"&Retry", MBID_RETRY, R::AcceptRole}, {"&Cancel", MBID_CANCEL, R::RejectRole}};
    case MB_ABORTRETRYIGNORE:
      return {{"&Abort", MBID_ABORT, R::RejectRole}, {"&Retry", MBID_RETRY, R::AcceptRole},
              {"&Ignore", MBID_IGNORE, R::AcceptRole}};
    case MB_YESNO: return {{"&Yes", MBID_YES, R::YesRole}, {"&No", MBID_NO, R::NoRole}};
    case MB_YESNOCANCEL:
      return {{"&Yes", MBID_YES, R::YesRole}, {"&No", MBID_NO, R::NoRole}, {"&Cancel", MBID_CANCEL, R::RejectRole}};
    case MB_CANCEL: return {{"&Cancel", MBID_CANCEL, R::RejectRole}};
    case MB_ENTER: return {{"&Enter", MBID_ENTER, R::AcceptRole}};
    case MB_ENTERCANCEL: return {{"&Enter", MBID_ENTER, R::AcceptRole}, {"&Cancel", MBID_CANCEL, R::RejectRole}};
    default: return {{"&OK", MBID_OK, R::AcceptRole}};
  }
}

// On the window thread.
ULONG ShowBox(HWND owner, const std::string& text, const std::string& caption, ULONG style) {
  {
    // The lock covers this block alone. Held across box.exec() it would block a nested box, or
    // another thread reading ShownBoxes, until the user answered. The box is recorded first, so it
    // is listed however it gets answered.
    std::lock_guard<std::mutex> g(g_boxMutex);
    g_shownBoxes.push_back({owner, text, caption, style});
    if (!g_boxAnswers.empty()) {
      ULONG a = g_boxAnswers.front();
      g_boxAnswers.pop_front();
      return a;
    }
    if (g_autoAnswer) return DefaultButton(style);
  }
  if (g_headless) {
    PrintBox(text, caption);
    return DefaultButton(style);
  }
  // Stays null when the owner is unknown or its window is hidden, and the box then comes up
  // without a parent.
  QWidget* parent = nullptr;
  if (QWidget* o = qt::WidgetOf(owner)) {
    if (o->window()->isVisible()) parent = o->window();
  }
  // The box comes up over the window the user is working in (the Save dialog asking about
  // its file, say), not over an owner somewhere else on the screen.
  if (QWidget* active = QApplication::activeWindow(); parent && active && active != parent &&
                                                       active->isVisible() &&
                                                       active->property("pmhwnd").isValid())
    parent = active;
  QMessageBox box(parent);
  box.setWindowTitle(QString::fromStdString(caption));
  box.setText(QString::fromStdString(text).trimmed());
  switch (style & MB_ICONMASK) {
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
  }
  box.setWindowModality(Qt::ApplicationModal);
  std::vector<ButtonSpec> specs = ButtonsOf(style);
  std::vector<QPushButton*> buttons;
  for (auto& s : specs) buttons.push_back(box.addButton(QString::fromLatin1(s.text), s.role));
  // A default beyond the buttons falls back to the first: MB_DEFBUTTON3 on an OK/Cancel box gives
  // index 2 of 2 buttons, so OK becomes the default.
  size_t def = (style & MB_DEFBUTTON3) ? 2 : (style & MB_DEFBUTTON2) ? 1 : 0;
  if (def >= buttons.size()) def = 0;
  box.setDefaultButton(buttons[def]);
  // Escape is Cancel, else No (a Yes/No question), else the only button.
  QPushButton* escape = specs.size() == 1 ? buttons[0] : nullptr;
  // The order matters because a later match overwrites an earlier one: with Yes, No and Cancel the
  // escape button is first No, then Cancel. Abort/Retry/Ignore matches neither id, and the choice
  // is left to Qt.
  for (ULONG id : {MBID_NO, MBID_CANCEL})
    for (size_t i = 0; i < specs.size(); ++i)
      if (specs[i].id == id) escape = buttons[i];
  if (escape) box.setEscapeButton(escape);
  box.exec();
  // buttons was filled in the order of specs, so one index serves both. If no button matches, the
  // style's default is the answer.
  for (size_t i = 0; i < buttons.size(); ++i)
    if (box.clickedButton() == buttons[i]) return specs[i].id;
  return DefaultButton(style);
}

// A thin adapter from the WindowSystem interface to the qt functions; only MessageBox and Alarm
// add logic of their own. It has no state, so one static instance is enough.
class QtWindowSystem : public WindowSystem {
 public:
  bool Post(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) override {
    return qt::PostMessage(hwnd, msg, mp1, mp2);
  }
  MRESULT Send(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) override {
    return qt::SendMessage(hwnd, msg, mp1, mp2);
  }
  bool IsWindow(HWND hwnd) override { return qt::Exists(hwnd); }
  ULONG MessageBox(HWND owner, const std::string& text, const std::string& caption,
                   ULONG style) override {
    // Set beforehand so that the failure path has an answer to return. The lambda writes r by
    // reference, so RunOnWindowThread must not return success before the box is answered.
    ULONG r = DefaultButton(style);
    // Nobody can answer any more (exit): the default button, on stderr like a headless run.
    if (!qt::RunOnWindowThread([&] { r = ShowBox(owner, text, caption, style); }))
      PrintBox(text, caption);
    return r;
  }
  void Alarm() override {
    // Counted before the headless test, so AlarmCount also includes alarms that made no sound.
    ++g_alarms;
    if (!g_headless) qt::RunOnWindowThread([] { QApplication::beep(); });
  }
  bool ClipboardHasSound() override { return qt::ClipboardHasSound(); }
  bool PutSoundOnClipboard(const std::vector<std::uint8_t>& image) override {
    return qt::PutSoundOnClipboard(image);
  }
  bool ReadSoundFromClipboard(std::vector<std::uint8_t>& image) override {
    return qt::ReadSoundFromClipboard(image);
  }
  void EmptyClipboard() override { qt::EmptyClipboard(); }
  bool PutSoundImage(std::shared_ptr<const std::vector<std::uint8_t>> image) override {
    return qt::PutSoundImage(std::move(image));
  }
  bool ReadSoundImage(SoundImage& out) override { return qt::ReadSoundImage(out); }
};

// Empty until the first drop that needs a file; later drops reuse the same directory until the
// process exits.
std::string g_dropDir;
void RemoveDropDir() {
  if (!g_dropDir.empty()) {
    std::error_code ec;
    // Runs at exit, so file system errors go into ec instead of being thrown.
    std::filesystem::remove_all(g_dropDir, ec);
  }
}

}  // namespace

namespace qt {

void Install() {
  EnsureDispatcher();
  // Static because SetWindowSystem is given its address, which must stay valid after this call; a
  // second Install passes the same object again.
  static QtWindowSystem ws;
  SetWindowSystem(&ws);
}

int AlarmCount() { return g_alarms; }

void AutoAnswerBoxes(bool on) {
  std::lock_guard<std::mutex> g(g_boxMutex);
  g_autoAnswer = on;
}

// Answers are used first in, first out, one per box, and come before both the automatic answer and
// the headless default. The id is returned as it stands, without a look at the box's buttons.
void QueueBoxAnswer(ULONG id) {
  std::lock_guard<std::mutex> g(g_boxMutex);
  g_boxAnswers.push_back(id);
}

std::vector<ShownBox> ShownBoxes() {
  std::lock_guard<std::mutex> g(g_boxMutex);
  return g_shownBoxes;
}

// Also drops answers not yet used; the automatic answer setting stays as it was.
void ClearShownBoxes() {
  std::lock_guard<std::mutex> g(g_boxMutex);
  g_shownBoxes.clear();
  g_boxAnswers.clear();
}

// ---- Drops --------------------------------------------------------------------------------

namespace {

USHORT OperationOf(Qt::KeyboardModifiers m) {
  bool shift = m & Qt::ShiftModifier, ctrl = m & Qt::ControlModifier;
  // Both keys together must be tested first, or Shift+Ctrl would be taken for a plain move.
  if (shift && ctrl) return DO_LINK;
  if (shift) return DO_MOVE;
  if (ctrl) return DO_COPY;
  return DO_DEFAULT;
}

// Describes the drag for the window's messages. Local files arrive with container and source
// filled in; other items are marked rendered and have only a target name until Render gives them a
// file. No usable data means an empty item list, which the callers refuse.
DRAGINFO InfoOf(HWND hwnd, const QDropEvent* e) {
  DRAGINFO di;
  di.operation = OperationOf(e->modifiers());
  QWidget* w = WidgetOf(hwnd);
  QPointF p = e->position();
  di.x = static_cast<LONG>(p.x());
  // Window coordinates count from the bottom: in a widget 100 high, Qt's y of 10 becomes 100 - 1 -
  // 10 = 89.
  di.y = w ? w->height() - 1 - static_cast<LONG>(p.y()) : 0;
  USHORT ops = 0;
  if (e->possibleActions() & Qt::CopyAction) ops |= DO_COPYABLE;
  if (e->possibleActions() & Qt::MoveAction) ops |= DO_MOVEABLE;
  const QMimeData* md = e->mimeData();
  if (md && md->hasUrls()) {
    for (const QUrl& u : md->urls()) {
      DRAGITEM it;
      it.supportedOps = ops;
      if (u.isLocalFile()) {
        QFileInfo fi(u.toLocalFile());
        it.container = QDir::cleanPath(fi.absolutePath()).toStdString();
        // The container always ends in a slash, so container plus source is the path: /tmp/a.wav
        // splits into /tmp/ and a.wav. For the root, cleanPath already leaves the slash in place.
        if (it.container.empty() || it.container.back() != '/') it.container += '/';
        it.source = fi.fileName().toStdString();
        it.target = it.source;
      } else {
        it.target = QFileInfo(u.path()).fileName().toStdString();
        it.rendered = true;
      }
      di.items.push_back(it);
    }
  } else if (md && (md->hasFormat("audio/wav") || md->hasFormat("audio/x-wav"))) {
    DRAGITEM it;
    it.supportedOps = ops;
    it.target = "dropped.wav";
    it.rendered = true;
    di.items.push_back(it);
  }
  return di;
}

// Data without a local file is written to a private temporary file first.
bool Render(DRAGITEM& it, const QMimeData* md) {
  QByteArray data;
  if (md->hasFormat("audio/wav")) data = md->data("audio/wav");
  else if (md->hasFormat("audio/x-wav")) data = md->data("audio/x-wav");
  // A remote URL that comes without audio data ends here, and Drop then ignores the event.
  if (data.isEmpty()) return false;
  if (g_dropDir.empty()) {
    std::string tmpl = QDir::tempPath().toStdString() + "/varnek-drop-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated copy.
    // The directory it makes is open to the current user alone.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) return false;
    g_dropDir = buf.data();
    // Registered once, since this branch is skipped as soon as g_dropDir is set.
    std::atexit(RemoveDropDir);
  }
  // Only the name part of what the source suggests, so it cannot point elsewhere.
  std::string name = std::filesystem::path(it.target).filename().string();
  if (name.empty() || name == "." || name == "..") name = "dropped.wav";
  QFile f(QString::fromStdString(g_dropDir + "/" + name));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  if (f.write(data) != data.size()) return false;
  it.container = g_dropDir + "/";
  it.source = name;
  return true;
}

}  // namespace

// Asks the window about the drag on entry and on each move, and turns its DOR_ answer into Qt's
// accept state. di lives on this stack, so the handler may use the pointer during the call but
// must not keep it.
MRESULT DragOver(HWND hwnd, QDragMoveEvent* e, bool enter) {
  Win* w = Find(hwnd);
  if (!w || !w->acceptDrops) {
    e->ignore();
    return 0;
  }
  DRAGINFO di = InfoOf(hwnd, e);
  if (di.items.empty()) {
    e->ignore();
    return 0;
  }
  MRESULT r = Dispatch(hwnd, DM_DRAGOVER, MPFROMP(&di), 0);
  USHORT ind = static_cast<USHORT>(SHORT1FROMMP(r));
  if (ind == DOR_DROP) {
    e->setDropAction(Qt::CopyAction);
    // Qt sends a widget no further moves once it has ignored the enter event, so that is kept for
    // DOR_NEVERDROP. Other refusals accept the event with IgnoreAction: nothing can be dropped
    // here, but the window is asked again as the pointer moves.
    e->accept();
  } else if (enter && ind == DOR_NEVERDROP) {
    e->ignore();
  } else {
    e->accept();
    e->setDropAction(Qt::IgnoreAction);
  }
  return r;
}

void DragLeave(HWND hwnd) {
  Win* w = Find(hwnd);
  if (w && w->acceptDrops) Dispatch(hwnd, DM_DRAGLEAVE, 0, 0);
}

void Drop(HWND hwnd, QDropEvent* e) {
  Win* w = Find(hwnd);
  if (!w || !w->acceptDrops) {
    e->ignore();
    return;
  }
  DRAGINFO di = InfoOf(hwnd, e);
  if (di.items.empty()) {
    e->ignore();
    return;
  }
  DRAGITEM& first = di.items.front();
  // The file has to exist before DM_DROP, because the handler is given container and source as a
  // path.
  if (first.rendered && !Render(first, e->mimeData())) {
    e->ignore();
    return;
  }
  e->setDropAction(Qt::CopyAction);
  e->accept();
  Dispatch(hwnd, DM_DROP, MPFROMP(&di), 0);
}

}  // namespace qt

// Two switches are kept in step: the widget's makes Qt deliver drag events at all, and the
// window's acceptDrops is what DragOver, DragLeave and Drop check.
BOOL WinAcceptDrops(HWND hwnd, BOOL accept) {
  qt::Win* w = qt::Find(hwnd);
  if (!w || !w->widget) return 0;
  w->acceptDrops = accept != 0;
  w->widget->setAcceptDrops(accept != 0);
  return 1;
}

// ---- Help, calls from workers, headless -----------------------------------------------------

void SetHelpHooks(HelpHooks hooks) { g_help = std::move(hooks); }
// Returns 0 when no display hook is set.
int WinDisplayHelp(ULONG panel) { return g_help.display ? g_help.display(panel) : 0; }
void WinSetActiveHelpWindow(HWND hwnd) {
  if (g_help.setActive) g_help.setActive(hwnd);
}
BOOL WinRunOnWindowThread(const std::function<void()>& fn) { return qt::RunOnWindowThread(fn); }
// A headless run's standard error carries the program's boxes; the toolkit's own chatter
// (no runtime directory, no session) is left out, its errors are not.
static void QuietHandler(QtMsgType type, const QMessageLogContext&, const QString& msg) {
  if (type == QtDebugMsg || type == QtInfoMsg || type == QtWarningMsg) return;
  std::lock_guard<std::mutex> g(g_stderrMutex);
  std::fprintf(stderr, "%s\n", msg.toLocal8Bit().constData());
}
void SetHeadless(bool headless) {
  g_headless = headless;
  // Passing nullptr gives Qt its default message handler back.
  qInstallMessageHandler(headless ? QuietHandler : nullptr);
}

// Stays null when the application object was made elsewhere, so WinTerminate destroys only one
// that WinInitialize created.
static std::unique_ptr<QApplication> g_app;
// Qt aborts the process when its platform cannot start; without any display to talk to,
// say so and let the caller end with a status instead.
static bool HaveDisplay() {
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    // A variable that is set but empty counts as unset.
    return v && *v;
  };
  return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

// Uses an existing application object or creates one, and returns false only when it would have to
// create one without a display. QApplication keeps references to argc and argv, so both must
// outlive it.
bool WinInitialize(int& argc, char** argv) {
  if (!QApplication::instance()) {
    if (!HaveDisplay()) return false;
    g_app = std::make_unique<QApplication>(argc, argv);
    // Qt takes the user's locale; numbers in scripts, settings and files are written with a
    // point whatever it is, and a batch run that brings its windows up late must not change.
    setlocale(LC_NUMERIC, "C");
  }
  QApplication::setApplicationName("Varnek");
  QApplication::setApplicationVersion(VARNEK_VERSION);
  qt::Install();
  return true;
}
void WinTerminate() {
  // Detached before the application goes, so that later calls do not reach Qt objects already
  // destroyed.
  SetWindowSystem(nullptr);
  g_app.reset();
}
void WinBeginShutdown() { qt::BeginShutdown(); }

// Read end, then write end. The -1 also tells WinCloseOnTerminate that nothing is set up yet,
// which makes a second call do nothing.
static int g_termPipe[2] = {-1, -1};
// Runs as a signal handler, where few calls are allowed; write is one of them. The real work waits
// for the notifier in the event loop.
static void OnTerm(int) {
  char c = 1;
  ssize_t r = write(g_termPipe[1], &c, 1);
  (void)r;
}
void WinCloseOnTerminate() {
  if (g_termPipe[0] >= 0 || pipe(g_termPipe) != 0) return;
  fcntl(g_termPipe[0], F_SETFD, FD_CLOEXEC);
  fcntl(g_termPipe[1], F_SETFD, FD_CLOEXEC);
  // The application owns the notifier, so WinInitialize has to come before this call.
  auto* n = new QSocketNotifier(g_termPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(n, &QSocketNotifier::activated, [] {
    char buf[16];
    // Takes the bytes out, or the notifier would keep firing. Up to 16 signals waiting in the pipe
    // are thus answered with a single close.
    ssize_t r = read(g_termPipe[0], buf, sizeof buf);
    (void)r;
    // The frame gets an ordinary WM_CLOSE and handles it in its own way; without a main frame the
    // message loop is told to quit.
    if (HWND f = MainFrame()) WinPostMsg(f, WM_CLOSE, 0, 0);
    else WinPostQuitMsg(0);
  });
  // Comes last, so the pipe and its reader are ready before a signal can call OnTerm.
  os::SetStopSignalAction(OnTerm);
}
bool IsHeadless() { return g_headless; }

}  // namespace pm
