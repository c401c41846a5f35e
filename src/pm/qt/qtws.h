// Internals of the Qt implementation of pm/: the window records behind the handles.
// Only pm/qt/ and tests include this header.
#pragma once
#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pm/pm.h"

class QApplication;
class QTimer;
class QPainter;
class QImage;

namespace pm::qt {

enum class Kind { Frame, Client, Dialog, Control };

struct ControlKind;  // controls.h

struct Win {
  HWND hwnd = 0;
  Kind kind = Kind::Client;
  std::string cls;
  QPointer<QWidget> widget;
  PFNWP proc = nullptr;
  HWND parent = 0;       // HWND_DESKTOP for top-level windows
  HWND owner = 0;
  ULONG id = 0;
  ULONG style = 0;
  ULONG frameFlags = 0;
  void* user = nullptr;
  std::string text;      // the PM text (with "~" mnemonics)
  std::vector<HWND> children;  // creation order
  bool destroying = false;
  // Children keep their PM position (from the parent's bottom) when the parent resizes.
  bool placed = false;
  LONG pmX = 0, pmY = 0;
  // Frames.
  HWND client = 0;
  QWidget* body = nullptr;     // the area below the menu strip: client and frame children
  std::vector<MENUITEM> sysMenu;
  bool hasSysMenu = false;
  // Dialogs.
  bool modal = false;
  bool dismissed = false;
  ULONG result = 0;
  class QEventLoop* loop = nullptr;
  // Timers by id.
  std::map<ULONG, QTimer*> timers;
  // Controls: what their class makes of them is in the kind's record and widget.
  const ControlKind* control = nullptr;
  LONG textLimit = 32;
  bool acceptDrops = false;
};

// The window thread's view of the handles. nullptr when hwnd is not a window.
Win* Find(HWND hwnd);
HWND HandleOf(const QWidget* w);   // 0 when the widget is no window of ours
QWidget* WidgetOf(HWND hwnd);
MRESULT Dispatch(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Sets up the layer on the window thread once the QApplication exists; registers the
// api.h window system. Idempotent.
void Install();
// Sends and boxes from workers stop waiting for the window thread (exit).
void BeginShutdown();
void ResetShutdown();  // tests that run the exit path more than once
// Runs fn on the window thread and waits for it (from the window thread: at once). False
// when the layer shut down before fn ran.
bool RunOnWindowThread(const std::function<void()>& fn);

// The clipboard's sound (clipboard.cpp), from any thread: carried out on the window thread.
bool ClipboardHasSound();
bool PutSoundOnClipboard(const std::vector<std::uint8_t>& image);
bool ReadSoundFromClipboard(std::vector<std::uint8_t>& image);
bool PutSoundImage(std::shared_ptr<const std::vector<std::uint8_t>> image);
bool ReadSoundImage(WindowSystem::SoundImage& out);
void EmptyClipboard();

// Tests.
int AlarmCount();
void RefuseTimers(bool refuse);
// Answers for the next message boxes shown on screen (instead of asking), in order.
void QueueBoxAnswer(ULONG id);
// Boxes without a queued answer answer with their default button instead of waiting.
void AutoAnswerBoxes(bool on);
struct ShownBox { HWND owner; std::string text, caption; ULONG style; };
std::vector<ShownBox> ShownBoxes();
void ClearShownBoxes();

// Painting internals.
struct PS;
HPS BeginPaintFor(QWidget* w, QPainter* p);   // used by paint events
void EndPaintFor(HPS hps);
QImage* ImageOf(HBITMAP hbm);
HBITMAP BitmapFromImage(const QImage& img);
QPixmap PixmapOf(HPOINTER ptr);

// Text conversion: "~" mnemonics to "&", and back.
QString ToQtText(const std::string& pm);
QString PlainText(const std::string& pm);   // mnemonics removed

}  // namespace pm::qt
