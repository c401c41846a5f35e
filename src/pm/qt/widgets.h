// The Qt widgets behind frames, clients and dialogs, and the helpers the pm/qt files share.
#pragma once
#include <QWidget>
#include <functional>

#include "pm/qt/qtws.h"

class QPainter;
class QTimer;
class QDragEnterEvent;
class QDragMoveEvent;
class QDragLeaveEvent;
class QDropEvent;

namespace pm::qt {

class FrameWidget : public QWidget {
 public:
  explicit FrameWidget(HWND h);
  QWidget* Body() const { return body_; }
  void SetMenuStrip(bool on);
  QWidget* MenuButton() const { return menuButton_; }
  int StripHeight() const;
  void Layout();
  void SetApplying(bool on) {
    applyingPos_ = on;
    if (!on) lastGeometry_ = requested_ = geometry();
  }
  // True while the window hears of a size the user is dragging.
  bool Tracking() const { return tracking_; }
  // A size set in answer to a drag keeps the frame's top-left corner.
  bool KeepsTopLeft() const { return tracking_ || settling_; }
  // A window manager still sizing the frame overrides a size set meanwhile; the frame
  // takes this size once the drag has come to rest.
  void DeferSize(QSize frameSize);
  // The program's own sizing supersedes an answer to a drag still waiting.
  void DropDeferredSize();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  HWND hwnd_;
  QWidget* body_ = nullptr;
  QWidget* strip_ = nullptr;
  QWidget* menuButton_ = nullptr;
  bool applyingPos_ = false;
  bool tracking_ = false;
  bool settling_ = false;
  QTimer* settle_ = nullptr;
  QSize deferred_;
  QRect lastGeometry_;
  QRect requested_;  // the geometry the program last set
};

class ClientWidget : public QWidget {
 public:
  ClientWidget(HWND h, QWidget* parent);
  QPainter* Painter() const { return painter_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dragLeaveEvent(QDragLeaveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  bool event(QEvent* e) override;

 private:
  HWND hwnd_;
  QPainter* painter_ = nullptr;
  QPoint wheelRest_;  // eighths of a degree short of a whole notch
  bool button2Used_ = false;
};

class DialogWidget : public QWidget {
 public:
  DialogWidget(HWND h, QWidget* parent);

 protected:
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void changeEvent(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  HWND hwnd_;
};

// The handle table (handles.cpp).
bool Exists(HWND hwnd);
HWND RegisterWin(std::unique_ptr<Win> w);
QWidget* ContainerOf(Win* w);
HWND TargetOf(Win* w);
HWND FrameOf(HWND hwnd);
void DestroyTopWindows();

// Cross-thread calls (crossthread.cpp).
void EnsureDispatcher();
bool OnWindowThread();
bool PostMessage(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT SendMessage(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Placing children from their parent's bottom (geometry.cpp).
void PlaceChild(Win* w);
void ReplaceChildren(QWidget* container);

// The system menu (sysmenu.cpp).
std::vector<MENUITEM> DefaultSysMenu(ULONG flags);
void PopupSysMenu(HWND frame, QPoint globalPos);

// Controls (controls.cpp).
// nullptr when cls names no control class.
QWidget* CreateControl(Win* w, const std::string& cls, const std::string& text, QWidget* parent);
bool SetControlText(Win* w, const std::string& text);
std::string ControlText(Win* w);

// Drops (system.cpp).
MRESULT DragOver(HWND hwnd, QDragMoveEvent* e, bool enter);
void DragLeave(HWND hwnd);
void Drop(HWND hwnd, QDropEvent* e);

}  // namespace pm::qt
