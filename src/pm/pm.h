// The window-system layer as window code sees it: a small Presentation Manager in C++,
// implemented on Qt 6 Widgets in pm/qt/. No Qt type appears here.
//
// How a window is written
// -----------------------
//   MRESULT EXPENTRY MYWNDPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
//     switch (msg) {
//       case WM_CREATE:  ...; return 0;                // children may be created here
//       case WM_COMMAND: switch (SHORT1FROMMP(mp1)) { ... } return 0;
//       case WM_CONTROL: id = SHORT1FROMMP(mp1), code = SHORT2FROMMP(mp1); ...
//       case WM_PAINT: { RECTL r; HPS hps = WinBeginPaint(hwnd, 0, &r); ...;
//                        WinEndPaint(hps); return 0; }
//     }
//     return WinDefWindowProc(hwnd, msg, mp1, mp2);    // dialogs: WinDefDlgProc
//   }
//   WinRegisterClass("My Class", MYWNDPROC, CS_SIZEREDRAW, 0);
//   HWND client; ULONG fl = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER;
//   HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &fl, "My Class", "Title",
//                                   0, 0, &client);
// A dialog is a table of DLGITEMs in a DLGTEMPLATE, run modal with WinDlgBox or modeless
// with WinLoadDlg; its procedure gets WM_INITDLG (mp2 = the creation parameter), then
// WM_COMMAND for push buttons (mp1 = id) and WM_CONTROL for the other controls'
// notifications. Controls are reached by id (WinWindowFromID) and handled by the calls
// below. Per-window state goes in WinSetWindowPtr(hwnd, QWL_USER, p).
//
// Rules
// - Everything here runs on the window thread, except what api.h declares (WinPostMsg,
//   WinSendMsg, WinIsWindow, WinMessageBox, WinAlarm) and WinRunOnWindowThread, which any
//   thread may call. A send from a worker blocks the worker until the window thread
//   handled it.
// - Geometry is PM geometry: pixels, origin bottom-left of the parent (of the screen for
//   top-level windows), y up. Dialog templates are in dialog units.
// - Handles are never reused, so a stale handle is simply "no window" (WinIsWindow false).
// - WinDefWindowProc on WM_CLOSE: for the main frame or client it posts WM_QUIT (ends the
//   message loop); any other window is destroyed. Secondary windows handle WM_CLOSE
//   themselves when they have something to store first.
// - A frame hands every message except its own (WM_SYSCOMMAND, WM_QUERYTRACKINFO, sizing,
//   creation, destruction, painting) to its client, so the program can address the frame.
// - The system menu (FCF_SYSMENU) is a menu opened with the right mouse button on the
//   window and with a small menu button at its top edge. Its own items post WM_SYSCOMMAND
//   to the frame; items the program adds send WM_COMMAND (mp2 low word CMDSRC_MENU) to the
//   client, or to the dialog.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pm/api.h"

namespace pm {

#define EXPENTRY

using LONG = std::int32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using BOOL = int;
using HPS = std::uintptr_t;       // presentation space, valid between begin and end
using HBITMAP = std::uintptr_t;
using HPOINTER = std::uintptr_t;
using PFNWP = MRESULT (*)(HWND, ULONG, MPARAM, MPARAM);
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

constexpr HWND HWND_DESKTOP = 1;
constexpr HWND HWND_TOP = 3;
constexpr HWND HWND_BOTTOM = 4;

// ---- Message parameter packing -------------------------------------------------------
constexpr MPARAM MPFROMLONG(LONG l) { return static_cast<MPARAM>(static_cast<std::uint32_t>(l)); }
constexpr MPARAM MPFROMSHORT(int s) { return static_cast<MPARAM>(static_cast<USHORT>(s)); }
constexpr MPARAM MPFROM2SHORT(int lo, int hi) {
  return static_cast<MPARAM>(static_cast<std::uint32_t>(static_cast<USHORT>(lo)) |
                             (static_cast<std::uint32_t>(static_cast<USHORT>(hi)) << 16));
}
inline MPARAM MPFROMP(const void* p) { return reinterpret_cast<MPARAM>(p); }
constexpr LONG LONGFROMMP(MPARAM mp) { return static_cast<LONG>(static_cast<std::uint32_t>(mp)); }
constexpr SHORT SHORT1FROMMP(MPARAM mp) { return static_cast<SHORT>(mp & 0xFFFF); }
constexpr SHORT SHORT2FROMMP(MPARAM mp) { return static_cast<SHORT>((mp >> 16) & 0xFFFF); }
inline void* PVOIDFROMMP(MPARAM mp) { return reinterpret_cast<void*>(mp); }
constexpr MRESULT MRFROMLONG(LONG l) { return static_cast<MRESULT>(l); }
constexpr MRESULT MRFROM2SHORT(int lo, int hi) { return MPFROM2SHORT(lo, hi); }
constexpr LONG LONGFROMMR(MRESULT mr) { return static_cast<LONG>(mr); }

// ---- Messages (besides those of api.h) ------------------------------------------------
constexpr ULONG WM_ENABLE = 0x0004;
constexpr ULONG WM_SHOW = 0x0005;
constexpr ULONG WM_MOVE = 0x0006;
constexpr ULONG WM_ACTIVATE = 0x000D;     // mp1: 1 active, 0 inactive
constexpr ULONG WM_SETFOCUS = 0x000F;
constexpr ULONG WM_VSCROLL = 0x0031;      // mp1 = id, mp2 = MPFROM2SHORT(pos, SB_*)
constexpr ULONG WM_HSCROLL = 0x0032;
constexpr ULONG WM_INITMENU = 0x0033;     // the system menu is about to open
constexpr ULONG WM_MINMAXFRAME = 0x0046;
constexpr ULONG WM_QUERYTRACKINFO = 0x004B;  // to the frame: mp1 = TF_* flags, mp2 = TRACKINFO*
constexpr ULONG WM_MOUSEMOVE = 0x0070;    // mp1 = MPFROM2SHORT(x, y); return 1 when handled
// The pointer rests on a window: mp1 = MPFROM2SHORT(x, y), mp2 = std::string* the window
// fills with the tip for that point (left empty: no tip).
constexpr ULONG WM_QUERYTIP = 0x7E00;
constexpr ULONG WM_BUTTON1DOWN = 0x0071;
constexpr ULONG WM_BUTTON1UP = 0x0072;
constexpr ULONG WM_BUTTON1DBLCLK = 0x0073;
constexpr ULONG WM_BUTTON2DOWN = 0x0074;
constexpr ULONG WM_BUTTON2UP = 0x0075;
constexpr ULONG WM_BUTTON2DBLCLK = 0x0076;
// Drops (WinAcceptDrops): mp1 = DRAGINFO*.
constexpr ULONG DM_DROPHELP = 812;
constexpr ULONG DM_DRAGLEAVE = 813;
constexpr ULONG DM_DRAGOVER = 814;        // answer MRFROM2SHORT(DOR_*, DO_*)
constexpr ULONG DM_DROP = 815;

// WM_COMMAND mp2 low word.
constexpr USHORT CMDSRC_PUSHBUTTON = 1;
constexpr USHORT CMDSRC_MENU = 2;
constexpr USHORT CMDSRC_ACCELERATOR = 3;
constexpr USHORT CMDSRC_OTHER = 0;

// Dialog results.
constexpr ULONG DID_OK = 1;
constexpr ULONG DID_CANCEL = 2;
constexpr ULONG DID_ERROR = 0xFFFF;

// System menu commands (WM_SYSCOMMAND mp1).
constexpr ULONG SC_SIZE = 0x8000;
constexpr ULONG SC_MOVE = 0x8001;
constexpr ULONG SC_MINIMIZE = 0x8002;
constexpr ULONG SC_MAXIMIZE = 0x8003;
constexpr ULONG SC_CLOSE = 0x8004;
constexpr ULONG SC_RESTORE = 0x8008;
constexpr ULONG SC_HIDE = 0x8011;
constexpr ULONG SC_TASKMANAGER = 0x8017;

// ---- WM_CHAR --------------------------------------------------------------------------
// mp1 = MPFROM2SHORT(KC_* flags, repeat count), mp2 = MPFROM2SHORT(character, VK_*).
constexpr USHORT KC_CHAR = 0x0001;
constexpr USHORT KC_VIRTUALKEY = 0x0002;
constexpr USHORT KC_SHIFT = 0x0008;
constexpr USHORT KC_CTRL = 0x0010;
constexpr USHORT KC_ALT = 0x0020;
constexpr USHORT KC_KEYUP = 0x0040;
constexpr USHORT VK_BACKSPACE = 0x05;
constexpr USHORT VK_TAB = 0x06;
constexpr USHORT VK_NEWLINE = 0x08;
constexpr USHORT VK_SHIFT = 0x09;   // the modifier keys alone: their own WM_CHAR
constexpr USHORT VK_CTRL = 0x0A;
constexpr USHORT VK_ALT = 0x0B;
constexpr USHORT VK_ESC = 0x0F;
constexpr USHORT VK_SPACE = 0x10;
constexpr USHORT VK_PAGEUP = 0x11;
constexpr USHORT VK_PAGEDOWN = 0x12;
constexpr USHORT VK_END = 0x13;
constexpr USHORT VK_HOME = 0x14;
constexpr USHORT VK_LEFT = 0x15;
constexpr USHORT VK_UP = 0x16;
constexpr USHORT VK_RIGHT = 0x17;
constexpr USHORT VK_DOWN = 0x18;
constexpr USHORT VK_INSERT = 0x1A;
constexpr USHORT VK_DELETE = 0x1B;
constexpr USHORT VK_ENTER = 0x1E;
constexpr USHORT VK_F1 = 0x20;
// The key's state now: 0x8000 set while it is down (VK_SHIFT, VK_CTRL, VK_ALT).
LONG WinGetKeyState(HWND desktop, LONG vk);

// ---- Geometry ---------------------------------------------------------------------------
struct POINTL { LONG x = 0, y = 0; };
struct RECTL { LONG xLeft = 0, yBottom = 0, xRight = 0, yTop = 0; };  // right/top exclusive
struct SWP {
  ULONG fl = 0;
  LONG cy = 0, cx = 0, y = 0, x = 0;
  HWND hwndInsertBehind = 0;
  HWND hwnd = 0;
};
constexpr ULONG SWP_SIZE = 0x0001;
constexpr ULONG SWP_MOVE = 0x0002;
constexpr ULONG SWP_ZORDER = 0x0004;
constexpr ULONG SWP_SHOW = 0x0008;
constexpr ULONG SWP_HIDE = 0x0010;
constexpr ULONG SWP_ACTIVATE = 0x0080;
constexpr ULONG SWP_MINIMIZE = 0x0400;
constexpr ULONG SWP_MAXIMIZE = 0x0800;
constexpr ULONG SWP_RESTORE = 0x1000;

// Tracking flags of a user's resize (WM_QUERYTRACKINFO mp1): the edges that moved.
constexpr ULONG TF_LEFT = 0x0001;
constexpr ULONG TF_TOP = 0x0002;
constexpr ULONG TF_RIGHT = 0x0004;
constexpr ULONG TF_BOTTOM = 0x0008;
constexpr ULONG TF_MOVE = 0x000F;
// The frame rectangle before the drag and the bound of the drag. A hook that sets
// rclBoundary to rclTrack keeps the frame at its old size.
struct TRACKINFO {
  ULONG fs = 0;
  RECTL rclTrack;
  RECTL rclBoundary;
};

// ---- Window styles ----------------------------------------------------------------------
constexpr ULONG WS_VISIBLE = 0x80000000;
constexpr ULONG WS_DISABLED = 0x40000000;
constexpr ULONG WS_CLIPCHILDREN = 0x20000000;
constexpr ULONG WS_TABSTOP = 0x00020000;
constexpr ULONG WS_GROUP = 0x00010000;
constexpr ULONG CS_SIZEREDRAW = 0x0004;
constexpr ULONG CS_MOVENOTIFY = 0x0001;

// Frame creation flags (WinCreateStdWindow, dialog templates' flags).
constexpr ULONG FCF_TITLEBAR = 0x0001;
constexpr ULONG FCF_SYSMENU = 0x0002;
constexpr ULONG FCF_SIZEBORDER = 0x0008;
constexpr ULONG FCF_MINBUTTON = 0x0010;
constexpr ULONG FCF_MAXBUTTON = 0x0020;
constexpr ULONG FCF_MINMAX = FCF_MINBUTTON | FCF_MAXBUTTON;
constexpr ULONG FCF_DLGBORDER = 0x0200;
constexpr ULONG FCF_ICON = 0x4000;
constexpr ULONG FCF_TASKLIST = 0x0800;
constexpr ULONG FCF_NOBYTEALIGN = 0x1000;

// Frame child ids.
constexpr ULONG FID_SYSMENU = 0x8002;
constexpr ULONG FID_TITLEBAR = 0x8003;
constexpr ULONG FID_MINMAX = 0x8004;
constexpr ULONG FID_CLIENT = 0x8008;

// ---- Window classes of the controls ---------------------------------------------------
extern const char* const WC_FRAME;
extern const char* const WC_BUTTON;
extern const char* const WC_STATIC;
extern const char* const WC_ENTRYFIELD;
extern const char* const WC_LISTBOX;
extern const char* const WC_COMBOBOX;
extern const char* const WC_SCROLLBAR;
extern const char* const WC_SLIDER;
extern const char* const WC_SPINBUTTON;
extern const char* const WC_NOTEBOOK;
extern const char* const WC_MLE;
extern const char* const WC_GRAPHICBUTTON;
extern const char* const WC_CIRCULARSLIDER;

// Button styles (low bits choose the kind).
constexpr ULONG BS_PUSHBUTTON = 0;
constexpr ULONG BS_CHECKBOX = 1;
constexpr ULONG BS_AUTOCHECKBOX = 2;
constexpr ULONG BS_RADIOBUTTON = 3;
constexpr ULONG BS_AUTORADIOBUTTON = 4;
constexpr ULONG BS_3STATE = 5;
constexpr ULONG BS_AUTO3STATE = 6;
constexpr ULONG BS_PRIMARYSTYLES = 0x000F;
constexpr ULONG BS_DEFAULT = 0x0400;
// Static styles.
constexpr ULONG SS_TEXT = 0x0001;
constexpr ULONG SS_GROUPBOX = 0x0002;
constexpr ULONG SS_ICON = 0x0003;     // text = pointer id in decimal ("#1")
constexpr ULONG SS_BITMAP = 0x0004;   // text = bitmap id ("#2"), drawn by the picture hook
constexpr ULONG SS_PRIMARYSTYLES = 0x000F;
// Text alignment (statics, WinDrawText).
constexpr ULONG DT_LEFT = 0x0000;
constexpr ULONG DT_CENTER = 0x0100;
constexpr ULONG DT_RIGHT = 0x0200;
constexpr ULONG DT_TOP = 0x0000;
constexpr ULONG DT_VCENTER = 0x0400;
constexpr ULONG DT_BOTTOM = 0x0800;
constexpr ULONG DT_WORDBREAK = 0x4000;
constexpr ULONG DT_ERASERECT = 0x8000;   // WinDrawText fills the rectangle with bg first
// Entry fields.
constexpr ULONG ES_RIGHT = 0x0002;
constexpr ULONG ES_MARGIN = 0x0008;
constexpr ULONG ES_READONLY = 0x0040;
// List boxes and combo boxes.
constexpr ULONG LS_HORZSCROLL = 0x0004;
constexpr ULONG CBS_SIMPLE = 0x0001;
constexpr ULONG CBS_DROPDOWN = 0x0002;       // entry field with a list
constexpr ULONG CBS_DROPDOWNLIST = 0x0004;   // list only
// Scroll bars.
constexpr ULONG SBS_HORZ = 0x0000;
constexpr ULONG SBS_VERT = 0x0001;
// Sliders.
constexpr ULONG SLS_HORIZONTAL = 0x0000;
constexpr ULONG SLS_VERTICAL = 0x0001;
constexpr ULONG SLS_READONLY = 0x0080;
// Spin buttons.
constexpr ULONG SPBS_READONLY = 0x0001;
constexpr ULONG SPBS_NUMERICONLY = 0x0008;
// Notebooks (style accepted for the record; the tabs are always on top).
constexpr ULONG BKS_SPIRALBIND = 0x0000;
constexpr ULONG BKS_MAJORTABRIGHT = 0x0000;
constexpr ULONG BKS_BACKPAGESBR = 0x0000;
// Multi-line edit.
constexpr ULONG MLS_READONLY = 0x0004;
constexpr ULONG MLS_VSCROLL = 0x0010;
constexpr ULONG MLS_HSCROLL = 0x0020;

// ---- Control notifications: WM_CONTROL mp1 = MPFROM2SHORT(id, code), mp2 = control ----
constexpr USHORT BN_CLICKED = 1;       // check boxes and radio buttons (push: WM_COMMAND)
constexpr USHORT BN_DBLCLICKED = 2;
constexpr USHORT EN_SETFOCUS = 0x0001;
constexpr USHORT EN_KILLFOCUS = 0x0002;
constexpr USHORT EN_CHANGE = 0x0004;
constexpr USHORT LN_SELECT = 1;
constexpr USHORT LN_SETFOCUS = 2;
constexpr USHORT LN_KILLFOCUS = 3;
constexpr USHORT LN_ENTER = 5;         // Enter or double-click
constexpr USHORT CBN_EFCHANGE = 1;     // text of the entry field changed
constexpr USHORT CBN_LBSELECT = 5;     // list selection changed
constexpr USHORT CBN_ENTER = 7;
constexpr USHORT SPBN_UPARROW = 0x20A;
constexpr USHORT SPBN_DOWNARROW = 0x20B;
constexpr USHORT SPBN_ENDSPIN = 0x20C;
constexpr USHORT SPBN_CHANGE = 0x20D;
constexpr USHORT SLN_CHANGE = 1;       // arm released at a new position
constexpr USHORT SLN_SLIDERTRACK = 2;  // arm being dragged
constexpr USHORT BKN_PAGESELECTED = 130;  // mp2 = PAGESELECTNOTIFY*
constexpr USHORT MLN_CHANGE = 7;
constexpr USHORT CSN_CHANGED = 1353;   // circular slider: new value (mp2 = value)
constexpr USHORT CSN_TRACKING = 1354;  // circular slider: being dragged (mp2 = value)
struct PAGESELECTNOTIFY {
  HWND hwndBook = 0;
  ULONG ulPageIdCur = 0;
  ULONG ulPageIdNew = 0;
};
// Scroll bar commands (WM_HSCROLL/WM_VSCROLL mp2 high word).
constexpr USHORT SB_LINEUP = 1, SB_LINELEFT = 1;
constexpr USHORT SB_LINEDOWN = 2, SB_LINERIGHT = 2;
constexpr USHORT SB_PAGEUP = 3, SB_PAGELEFT = 3;
constexpr USHORT SB_PAGEDOWN = 4, SB_PAGERIGHT = 4;
constexpr USHORT SB_SLIDERTRACK = 5;
constexpr USHORT SB_SLIDERPOSITION = 6;
constexpr USHORT SB_ENDSCROLL = 7;

// ---- Windows ---------------------------------------------------------------------------
// Client classes; cbWindowData is accepted for the record (use QWL_USER).
BOOL WinRegisterClass(const char* className, PFNWP proc, ULONG classStyle, ULONG cbWindowData);
// A frame with a client of clientClass (0/empty = no client). The client's WM_CREATE runs
// inside this call. resId: pointer id of the window icon (FCF_ICON), 0 = none.
HWND WinCreateStdWindow(HWND parent, ULONG style, ULONG* flCreateFlags, const char* clientClass,
                        const char* title, ULONG clientStyle, ULONG resId, HWND* client);
// A child control or a child of a registered class, at (x, y) pixels of the parent.
HWND WinCreateWindow(HWND parent, const char* className, const char* text, ULONG style, LONG x,
                     LONG y, LONG cx, LONG cy, HWND owner, HWND insertBehind, ULONG id,
                     void* ctlData = nullptr);
BOOL WinDestroyWindow(HWND hwnd);     // sends WM_DESTROY, then removes the window
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
PFNWP WinSubclassWindow(HWND hwnd, PFNWP proc);  // returns the previous procedure
BOOL WinShowWindow(HWND hwnd, BOOL show);
BOOL WinIsWindowVisible(HWND hwnd);
BOOL WinEnableWindow(HWND hwnd, BOOL enable);
BOOL WinIsWindowEnabled(HWND hwnd);
BOOL WinSetWindowPos(HWND hwnd, HWND insertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl);
BOOL WinQueryWindowPos(HWND hwnd, SWP* swp);
BOOL WinQueryWindowRect(HWND hwnd, RECTL* rect);   // (0, 0, width, height)
BOOL WinSetWindowText(HWND hwnd, const std::string& text);
std::string WinQueryWindowText(HWND hwnd);
BOOL WinSetFocus(HWND desktop, HWND hwnd);
HWND WinWindowFromID(HWND parent, ULONG id);   // direct children; FID_CLIENT for a frame
ULONG WinQueryWindowID(HWND hwnd);
constexpr LONG QW_NEXT = 0;    // the next child of the same parent, in creation order
constexpr LONG QW_TOP = 2;     // the first child
constexpr LONG QW_PARENT = 5;
constexpr LONG QW_OWNER = 7;
HWND WinQueryWindow(HWND hwnd, LONG cmd);
constexpr LONG QWL_USER = 0;
BOOL WinSetWindowPtr(HWND hwnd, LONG index, void* p);
void* WinQueryWindowPtr(HWND hwnd, LONG index);
// The desktop rectangle (the primary screen).
BOOL WinQueryDesktopRect(RECTL* rect);
// Window icon from a pointer (frames and dialogs).
BOOL WinSetIcon(HWND frame, HPOINTER icon);
BOOL WinInvalidateRect(HWND hwnd, const RECTL* rect, BOOL includeChildren);
BOOL WinUpdateWindow(HWND hwnd);
BOOL WinEnableWindowUpdate(HWND hwnd, BOOL enable);

// Starts the window system on the calling thread, which becomes the window thread, and
// registers the api.h implementation. argc/argv may be adjusted (toolkit options). False
// when no display can be opened. WinTerminate ends it (after every window is destroyed).
bool WinInitialize(int& argc, char** argv);
void WinTerminate();
// A stop signal the script host does not take (SIGTERM: the session ending, kill; SIGHUP:
// the terminal closed; SIGINT with no script) closes the main frame as its Close item
// would, so the program ends through its normal exit path.
void WinCloseOnTerminate();
// From now on sends and message boxes of workers no longer wait for the window thread (a
// box answers with its default button): the exit path calls this before joining workers.
void WinBeginShutdown();
// The message loop of the window thread: runs until WM_QUIT; returns the quit's mp1.
int WinRunMessageLoop();
// Posts WM_QUIT to the loop (any thread).
void WinPostQuitMsg(int code = 0);
// True on the window thread.
bool WinIsWindowThread();
// Runs pending posted messages (tests: lets queued work happen without a loop).
void WinProcessPending(int milliseconds = 0);
// Lets a shown frame window get its title bar and border from the window manager, which
// happens after the window is shown, waiting at most milliseconds: frame overheads measured
// before that leave the decoration out. TRUE when the frame is decorated.
BOOL WinWaitForFrame(HWND frame, int milliseconds);

// ---- Timers ---------------------------------------------------------------------------
// WM_TIMER (mp1 = id) every period milliseconds; returns id, 0 when refused.
ULONG WinStartTimer(HWND hwnd, ULONG id, ULONG periodMs);
BOOL WinStopTimer(HWND hwnd, ULONG id);

// ---- Dialogs ---------------------------------------------------------------------------
// One control of a template. Position and size in dialog units, origin bottom-left of the
// dialog's client area.
struct DLGITEM {
  const char* cls = nullptr;   // WC_* or a registered class name
  const char* text = "";
  ULONG id = 0;
  SHORT x = 0, y = 0, cx = 0, cy = 0;
  ULONG style = WS_VISIBLE;
  void* ctlData = nullptr;
};
struct DLGTEMPLATE {
  ULONG id = 0;
  const char* title = "";
  SHORT x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER;  // FCF_*
  std::vector<DLGITEM> items;
};
// Modeless: created hidden (WM_INITDLG has run); show it with WinShowWindow or
// WinSetWindowPos with SWP_SHOW. parent HWND_DESKTOP = a top-level dialog; a notebook or
// another window = a child (notebook pages).
HWND WinLoadDlg(HWND parent, HWND owner, PFNWP proc, const DLGTEMPLATE& tmpl, void* createParams);
// Modal: runs until WinDismissDlg, returns its result (DID_CANCEL at once when headless).
ULONG WinDlgBox(HWND parent, HWND owner, PFNWP proc, const DLGTEMPLATE& tmpl, void* createParams);
// Ends a modal dialog with result; a modeless dialog is hidden (destroy it yourself).
BOOL WinDismissDlg(HWND dlg, ULONG result);
// Default dialog processing: WM_COMMAND dismisses with the command id, WM_CLOSE acts as
// "Cancel" (WM_COMMAND DID_CANCEL), Enter presses the default button, Escape is Cancel.
MRESULT WinDefDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Dialog units to pixels (x and y of a point, or cx and cy of a size).
POINTL WinMapDlgPoints(LONG x, LONG y);

// ---- Controls by id --------------------------------------------------------------------
BOOL WinSetDlgItemText(HWND dlg, ULONG id, const std::string& text);
std::string WinQueryDlgItemText(HWND dlg, ULONG id);
BOOL WinQueryDlgItemShort(HWND dlg, ULONG id, SHORT* value, BOOL isSigned);
BOOL WinEnableControl(HWND dlg, ULONG id, BOOL enable);
BOOL WinIsControlEnabled(HWND dlg, ULONG id);
MRESULT WinSendDlgItemMsg(HWND dlg, ULONG id, ULONG msg, MPARAM mp1, MPARAM mp2);

// Check boxes and radio buttons: 0 unchecked, 1 checked, 2 indeterminate (3-state).
// Checking a radio button unchecks the others of its group (WS_GROUP starts a group).
BOOL WinCheckButton(HWND dlg, ULONG id, int state);
int WinQueryButtonCheckstate(HWND dlg, ULONG id);
// The checked radio button of the group that contains id (its id), 0 = none.
ULONG WinQueryCheckedRadio(HWND dlg, ULONG firstId);
// Push buttons: the button as if clicked (WM_COMMAND to the owner).
BOOL WinClickButton(HWND dlg, ULONG id);

// List boxes, and the list of combo boxes (the same calls on a combo handle).
constexpr LONG LIT_END = -1;
constexpr LONG LIT_SORTASCENDING = -2;
constexpr LONG LIT_NONE = -1;
constexpr LONG LIT_FIRST = -1;
LONG WinInsertLboxItem(HWND lbox, LONG index, const std::string& text);  // -> index
BOOL WinDeleteAllLboxItems(HWND lbox);
LONG WinQueryLboxCount(HWND lbox);
std::string WinQueryLboxItemText(HWND lbox, LONG index);
BOOL WinSetLboxItemText(HWND lbox, LONG index, const std::string& text);
// Selected item at or after `after` (LIT_FIRST: from the top), LIT_NONE when none.
LONG WinQueryLboxSelectedItem(HWND lbox, LONG after = LIT_FIRST);
BOOL WinSelectLboxItem(HWND lbox, LONG index, BOOL select);  // sends the notification
// The index of the item equal to text (case-insensitive), LIT_NONE when none.
LONG WinSearchLboxItem(HWND lbox, const std::string& text);

// Entry fields (and the entry field of a combo box): the text is WinSetWindowText. As in
// PM, an entry field takes 32 characters until its limit is set.
BOOL WinSetEntryTextLimit(HWND entry, LONG limit);
LONG WinQueryEntryTextLimit(HWND entry);
// The marked characters first .. last − 1 (EM_SETSEL; a last beyond the end marks to the
// end); typing replaces them.
BOOL WinSetEntrySelection(HWND entry, LONG first, LONG last);
BOOL WinQueryEntrySelection(HWND entry, LONG* first, LONG* last);

// Scroll bars.
BOOL WinSetScrollBar(HWND sb, LONG pos, LONG first, LONG last);
BOOL WinSetScrollThumb(HWND sb, LONG visible, LONG total);
LONG WinQueryScrollPos(HWND sb);
void WinQueryScrollRange(HWND sb, LONG* first, LONG* last);

// Sliders: positions 0 .. count-1.
BOOL WinSetSliderCount(HWND slider, LONG count);
BOOL WinSetSliderTickSize(HWND slider, LONG pos, LONG size);  // size 0 = no tick
BOOL WinSetSliderScaleText(HWND slider, LONG pos, const std::string& text);
BOOL WinSetSliderPos(HWND slider, LONG pos);
LONG WinQuerySliderPos(HWND slider);

// Spin buttons: numeric with limits, or over a list of values.
BOOL WinSetSpinLimits(HWND spin, LONG low, LONG high);
BOOL WinSetSpinValue(HWND spin, LONG value);     // numeric value, or index into the list
LONG WinQuerySpinValue(HWND spin);
BOOL WinSetSpinArray(HWND spin, const std::vector<std::string>& values);
std::string WinQuerySpinText(HWND spin);

// Notebooks: pages are windows (usually modeless dialogs created with the notebook as
// parent). Page ids are never 0.
constexpr ULONG BKA_MAJOR = 0x0040;
constexpr ULONG BKA_MINOR = 0x0080;
constexpr ULONG BKA_STATUSTEXTON = 0x0001;
ULONG WinInsertNotebookPage(HWND book, HWND page, ULONG attributes, const std::string& tabText,
                            const std::string& statusText = "");
BOOL WinSetNotebookTabText(HWND book, ULONG pageId, const std::string& text);
BOOL WinSetNotebookStatusText(HWND book, ULONG pageId, const std::string& text);
std::string WinQueryNotebookStatusText(HWND book, ULONG pageId);
BOOL WinTurnToNotebookPage(HWND book, ULONG pageId);
ULONG WinQueryNotebookTopPage(HWND book);
HWND WinQueryNotebookPageWindow(HWND book, ULONG pageId);
std::vector<ULONG> WinQueryNotebookPages(HWND book);

// Graphic buttons: push buttons showing a picture the program draws. A click sends
// WM_COMMAND (mp1 = id, mp2 low word CMDSRC_PUSHBUTTON) as a push button does; the button
// can be latched down and can animate its picture: the painter's phase then steps from 1
// to phases every periodMs (it is 0 while the picture stands still). The window text is the
// button's name (tool tip).
using ButtonPainter =
    std::function<void(HPS hps, LONG cx, LONG cy, int phase, BOOL down, BOOL enabled, BOOL hot)>;
BOOL WinSetGraphicButtonPainter(HWND button, ButtonPainter painter);
BOOL WinSetGraphicButtonAnimation(HWND button, ULONG periodMs, int phases);
BOOL WinAnimateGraphicButton(HWND button, BOOL animate);
// TRUE while animating; the period and phase in use when asked.
BOOL WinQueryGraphicButtonAnimation(HWND button, ULONG* periodMs = nullptr, int* phase = nullptr);
BOOL WinSetGraphicButtonDown(HWND button, BOOL down);
BOOL WinQueryGraphicButtonDown(HWND button);

// Circular sliders (a dial): a value between low and high, changed by dragging, the wheel
// and the arrow keys (by the scroll increment; Page Up and Down by the tick increment).
// WM_CONTROL CSN_TRACKING while dragged and CSN_CHANGED for every settled value, mp2 = the
// value. Setting the value sends nothing.
BOOL WinSetDialRange(HWND dial, LONG low, LONG high);
BOOL WinSetDialIncrements(HWND dial, LONG scroll, LONG tick);
BOOL WinSetDialValue(HWND dial, LONG value);
LONG WinQueryDialValue(HWND dial);

// ---- Painting (y up, origin bottom-left of the window) ---------------------------------
// Colours: the PM indices, or RGB values made with RGBCOLOR.
constexpr LONG CLR_DEFAULT = -3;
constexpr LONG CLR_WHITE = -2;
constexpr LONG CLR_BLACK = -1;
constexpr LONG CLR_BACKGROUND = 0;
constexpr LONG CLR_BLUE = 1;
constexpr LONG CLR_RED = 2;
constexpr LONG CLR_PINK = 3;
constexpr LONG CLR_GREEN = 4;
constexpr LONG CLR_CYAN = 5;
constexpr LONG CLR_YELLOW = 6;
constexpr LONG CLR_NEUTRAL = 7;
constexpr LONG CLR_DARKGRAY = 8;
constexpr LONG CLR_DARKBLUE = 9;
constexpr LONG CLR_DARKRED = 10;
constexpr LONG CLR_DARKPINK = 11;
constexpr LONG CLR_DARKGREEN = 12;
constexpr LONG CLR_DARKCYAN = 13;
constexpr LONG CLR_BROWN = 14;
constexpr LONG CLR_PALEGRAY = 15;
constexpr LONG RGBCOLOR(int r, int g, int b, int alpha = 255) {
  // Bit 30 marks RGB; alpha is stored inverted so that 0 means opaque.
  return 0x40000000 | ((255 - alpha) & 0x3F) << 24 | (r & 255) << 16 | (g & 255) << 8 | (b & 255);
}
struct FONTMETRICS {
  LONG lMaxBaselineExt = 0;  // line height
  LONG lMaxAscender = 0;
  LONG lMaxDescender = 0;
  LONG lAveCharWidth = 0;
  LONG lEmHeight = 0;
};

HPS WinBeginPaint(HWND hwnd, HPS unused, RECTL* update);  // only inside WM_PAINT
BOOL WinEndPaint(HPS hps);
// A presentation space for measuring (font metrics, text widths); drawing into it does
// nothing. Release with WinReleasePS.
HPS WinGetPS(HWND hwnd);
BOOL WinReleasePS(HPS hps);
BOOL GpiErase(HPS hps);                          // fills with the window background
BOOL WinFillRect(HPS hps, const RECTL* rect, LONG color);
BOOL GpiSetColor(HPS hps, LONG color);
BOOL GpiSetLineWidth(HPS hps, LONG width);
BOOL GpiSetAntialias(HPS hps, BOOL on);
BOOL GpiMove(HPS hps, const POINTL* pt);
LONG GpiLine(HPS hps, const POINTL* pt);          // from the current position
LONG GpiPolyLine(HPS hps, LONG count, const POINTL* pts);
constexpr LONG DRO_OUTLINE = 2;
constexpr LONG DRO_FILL = 1;
constexpr LONG DRO_OUTLINEFILL = 3;
// Box from the current position to corner; xRound/yRound > 0 round the corners.
LONG GpiBox(HPS hps, LONG control, const POINTL* corner, LONG xRound = 0, LONG yRound = 0);
LONG GpiPolygon(HPS hps, LONG control, LONG count, const POINTL* pts);
LONG GpiEllipse(HPS hps, LONG control, const RECTL* bounds);
// Text with its baseline at pt.
LONG GpiCharStringAt(HPS hps, const POINTL* pt, const std::string& text);
LONG WinDrawText(HPS hps, const std::string& text, const RECTL* rect, LONG fg, LONG bg,
                 ULONG flags);
BOOL GpiSetFont(HPS hps, LONG pointSize, BOOL bold);  // 0 = the window's font
BOOL GpiQueryFontMetrics(HPS hps, FONTMETRICS* fm);
LONG GpiQueryTextWidth(HPS hps, const std::string& text);
// Clipping to a rectangle (nullptr = none).
BOOL GpiSetClipRect(HPS hps, const RECTL* rect);

// Bitmaps: drawn by the program into a presentation space of their own.
HBITMAP GpiCreateBitmap(LONG cx, LONG cy);       // transparent
HPS GpiBitmapPS(HBITMAP hbm);                    // draw into it, then WinReleasePS
BOOL GpiDeleteBitmap(HBITMAP hbm);
// Draws hbm scaled to the rectangle.
BOOL WinDrawBitmap(HPS hps, HBITMAP hbm, const RECTL* dst);
// The program's bitmap resources (static SS_BITMAP controls, pictures), drawn at a size by
// the provider the program registers; 0 when there is none.
using BitmapProvider = std::function<HBITMAP(ULONG id, LONG cx, LONG cy)>;
void SetBitmapProvider(BitmapProvider provider);
HBITMAP GpiLoadBitmap(ULONG id, LONG cx, LONG cy);
// Writes a PNG (screenshots, tests).
BOOL GpiSaveBitmapPng(HBITMAP hbm, const std::string& path);
// Renders a window and its children into a new bitmap (screenshots, tests).
HBITMAP WinGrabWindow(HWND hwnd);

// ---- Pointers --------------------------------------------------------------------------
constexpr LONG SPTR_ARROW = 1;
constexpr LONG SPTR_TEXT = 2;
constexpr LONG SPTR_WAIT = 3;
constexpr LONG SPTR_MOVE = 5;
constexpr LONG SPTR_ILLEGAL = 18;
HPOINTER WinQuerySysPointer(HWND desktop, LONG id, BOOL copy);
HPOINTER WinCreatePointer(HBITMAP hbm, LONG xHotspot, LONG yHotspot);  // y up from bottom
BOOL WinDestroyPointer(HPOINTER ptr);
// The program's pointer resources (1 = program icon, 48..63 ...), from the provider
// (SetPointerProvider); without one, 1 is the arrow and the others the wait pointer.
HPOINTER WinLoadPointer(HWND desktop, ULONG module, ULONG id);
using PointerProvider = std::function<HPOINTER(ULONG id)>;
void SetPointerProvider(PointerProvider provider);
// Shows ptr as the mouse pointer over every window of the program until the next call.
BOOL WinSetPointer(HWND desktop, HPOINTER ptr);
HPOINTER WinQueryPointer(HWND desktop);

// ---- Clipboard (window thread) ---------------------------------------------------------
// MIME types; "audio/wav" also finds and replaces "audio/x-wav" data.
BOOL WinPutClipboardData(const std::string& mime, const std::vector<unsigned char>& bytes);
BOOL WinQueryClipboardData(const std::string& mime, std::vector<unsigned char>& bytes);
BOOL WinClipboardHasData(const std::string& mime);

// ---- Drop targets ---------------------------------------------------------------------
constexpr USHORT DO_DEFAULT = 0xBFFE;
constexpr USHORT DO_UNKNOWN = 0xBFFF;
constexpr USHORT DO_COPY = 0x0010;
constexpr USHORT DO_LINK = 0x0018;
constexpr USHORT DO_MOVE = 0x0020;
constexpr USHORT DOR_NODROP = 0;      // not now
constexpr USHORT DOR_DROP = 1;        // accept
constexpr USHORT DOR_NODROPOP = 2;    // not this operation
constexpr USHORT DOR_NEVERDROP = 3;   // never
constexpr USHORT DO_COPYABLE = 0x0001;
constexpr USHORT DO_MOVEABLE = 0x0002;
struct DRAGITEM {
  std::string container;   // directory of the file, ending in '/'
  std::string source;      // file name
  std::string target;      // name suggested for a rendered copy
  USHORT supportedOps = DO_COPYABLE | DO_MOVEABLE;
  bool rendered = false;   // the data had no local file and was written to a temporary one
};
struct DRAGINFO {
  USHORT operation = DO_DEFAULT;
  HWND source = 0;         // 0: another program
  LONG x = 0, y = 0;       // in the target window
  std::vector<DRAGITEM> items;
};
// The window gets DM_DRAGOVER, DM_DRAGLEAVE and DM_DROP (mp1 = DRAGINFO*).
BOOL WinAcceptDrops(HWND hwnd, BOOL accept);

// ---- System menu -----------------------------------------------------------------------
struct MENUITEM {
  std::string text;   // "~" marks the mnemonic, "\t" separates the key text; empty = separator
  ULONG id = 0;
  bool enabled = true;
};
std::vector<MENUITEM> WinQuerySysMenu(HWND frame);
BOOL WinSysMenuAppend(HWND frame, const std::string& text, ULONG id);  // text "" = separator
BOOL WinSysMenuRemove(HWND frame, ULONG id);                          // with its submenu
// Runs the item as if chosen (tests, keyboard shortcuts).
BOOL WinSysMenuSelect(HWND frame, ULONG id);

// ---- Help ------------------------------------------------------------------------------
// The help host fills these; without them help is unavailable (display returns 0).
struct HelpHooks {
  std::function<int(ULONG panel)> display;       // 1 = shown
  std::function<void(HWND active)> setActive;    // 0 = none active
};
void SetHelpHooks(HelpHooks hooks);
int WinDisplayHelp(ULONG panel);                 // 0 = no help: the caller sounds the alarm
void WinSetActiveHelpWindow(HWND hwnd);

// ---- Calls from workers and headless runs ----------------------------------------------
// Runs fn on the window thread while the calling thread waits (on the window thread: at
// once), so a worker's question can be a dialog. FALSE when fn did not run: no window
// system, or the exit path stopped waiting for the window thread (WinBeginShutdown).
BOOL WinRunOnWindowThread(const std::function<void()>& fn);
// Headless: nothing is shown, boxes go to standard error as "caption: text" and answer
// with their default button, modal dialogs are cancelled.
void SetHeadless(bool headless);
bool IsHeadless();

}  // namespace pm
