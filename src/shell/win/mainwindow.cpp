/*
 * Runs the main window: a row of five square picture buttons above an optional footnote line.
 * CLIENTWNDPROC turns clicks, keys and commands into actions, which open or close the other
 * windows through Hooks(), and button commands coming back set each button up or down. Loads and
 * saves start from messages and end in OnLoadDone and OnSaveDone, with one request object for
 * each. All window state sits in g_main, which OnCreate resets, so the frame hook and the frame
 * overheads must be set after the client exists. The button side follows from the client width,
 * and the frame is sized to fit the buttons.
 */
#include "shell/win/mainwindow.h"

#include <atomic>
#include <cctype>
#include <cstring>

#include "formats/dispatch.h"
#include "os/path.h"
#include "os/thread.h"
#include "sample/sample.h"
#include "settings/settings.h"
#include "process/process.h"
#include "rexx/console.h"
#include "rexx/host.h"
#include "shell/win/startup.h"
#include "shell/winbase/busypointer.h"
#include "shell/winbase/hooks.h"
#include "shell/winbase/pictures.h"
#include "shell/winbase/placement.h"

namespace shell {

using namespace pm;
using namespace ids;

namespace {

constexpr ULONG kErrorBox = MB_OK | MB_ERROR | MB_MOVEABLE;
constexpr const char* kBusyText = "The samples in memory are currently in use.";
constexpr LONG kButtonSide = 64;  // before the window is first sized

// These values index g_main.buttons, the table in OnCreate and the tips in WM_QUERYTIP, so a new
// button needs an entry at the same place in each. B_COUNT must stay last.
enum ButtonIndex { B_OPEN, B_SAVE, B_AUDIO, B_EDIT, B_TOOLS, B_COUNT };

// x and y are the lower left corner of the square in client coordinates. up and dn stay 0 until
// the button is painted at its present side.
struct Button {
  ULONG picture = 0;
  int column = 0;
  LONG x = 0, y = 0, side = kButtonSide;
  bool down = false;
  HBITMAP up = 0, dn = 0;
  const char* footnote = "";
};

// F is the height kept for the footnote line, 0 when there is none. H is how much wider the frame
// is than the client, and T plus V how much taller.
struct MainWindow {
  HWND frame = 0;
  HWND client = 0;
  Button buttons[B_COUNT];
  HWND footnote = 0;
  std::string footnoteText;
  LONG F = 0, H = 0, T = 0, V = 0;
  // Set by MAINFRAMEPROC when a border drag starts and used up by the next OnSize, which then fits
  // the frame to the buttons.
  bool sizing = false;
  LONG mouseX = 0, mouseY = 0;
  bool closed = false;
  PFNWP oldFrameProc = nullptr;
};

MainWindow g_main;
// 0 means not greeted yet, 1 that About is up, 3 that Welcome was chosen, and 2 that the greeting
// is over. OnCreate leaves 0, and the timer moves 1 and 3 on to 2.
std::atomic<int> g_greeting{0};
// A load runs in the background on this object and OnLoadDone reads its result and path, so it has
// to outlive the call that starts it.
formats::FileRequest g_loadReq;
formats::FileRequest g_saveReq;

settings::Settings& S() { return settings::Global(); }

void Box(const std::string& text, const std::string& caption, ULONG style = kErrorBox) {
  WinMessageBox(g_main.frame, text, caption, style);
}

// A button's pictures are drawn for its side when it is first painted: a batch run, whose
// window is never shown, never draws them.
void LoadPictures(Button& b, LONG side) {
  if (b.up) GpiDeleteBitmap(b.up);
  if (b.dn) GpiDeleteBitmap(b.dn);
  b.side = side;
  b.up = b.dn = 0;
}

void DrawPicturesOnce(Button& b) {
  // A client narrower than 15 pixels gives a side of 0 or less, for which no picture can be drawn.
  if (b.up || b.side <= 0) return;
  b.up = LoadPicture(b.picture, b.side, b.side);
  b.dn = LoadPicture(b.picture + PIC_DOWN_OFFSET, b.side, b.side);
}

void PlaceButton(Button& b) {
  // Each column takes the side plus a gap of 2: with side 64, column 3 starts at 3 * 66 + 2 = 200.
  // Set F and the side before calling this.
  b.x = b.column * (b.side + 2) + 2;
  b.y = g_main.F + 2;
}

void InvalidateButton(const Button& b) {
  RECTL r{b.x, b.y, b.x + b.side + 1, b.y + b.side + 1};
  WinInvalidateRect(g_main.client, &r, 0);
}

// A long load, save, effect or edit shows how far it is in the footnote line as well as in
// the pointer; at 100 the footnote comes back.
void ShowProgress(int percent) {
  if (!g_main.footnote) return;
  if (percent > 0 && percent < 100)
    WinSetWindowText(g_main.footnote, "Working...  " + std::to_string(percent) + "% done");
  else
    WinSetWindowText(g_main.footnote, g_main.footnoteText);
}

void SetButton(ButtonIndex i, bool down) {
  Button& b = g_main.buttons[i];
  // Repeated commands for the same state cause no repaint.
  if (b.down == down) return;
  b.down = down;
  InvalidateButton(b);
}

// A point hits a button when it lies within its square, both edges included.
bool Hit(const Button& b, LONG x, LONG y) {
  return x >= b.x && x <= b.x + b.side && y >= b.y && y <= b.y + b.side;
}

std::string FileNameOf(const std::string& path) {
  os::PathParts p = os::SplitPath(path);
  return p.name + p.ext;
}

void SplitDirName(const std::string& path, std::string& dir, std::string& name) {
  os::PathParts p = os::SplitPath(path);
  dir = p.drive + p.dir;
  name = p.name + p.ext;
}

// Ends the display of work in progress: the pointer for finished work comes back, and the footnote
// line shows its stored text again.
void ShowNormalPointer() {
  SetCurrentPointer(Pointers().PointerFor(kPercentDone));
  ShowCurrentPointer();
  ShowProgress(kPercentDone);
}

// ---- Actions --------------------------------------------------------------------------

bool Busy(const char* caption) {
  if (process::Lock().Query(process::SampleLock::kShowInUse, caption)) {
    WinAlarm();
    return true;
  }
  return false;
}

void AudioAction() {
  if (!MmpmAvailable()) {
    WinSendMsg(g_main.frame, WM_COMMAND, CMD_AUDIO_BUTTON_DOWN, 0);
    Box("MMPM is has not been detected on your system.", "MMPM");
    return;
  }
  if (Busy("Start MMPM")) return;
  // The last of three checks: MMPM must be present, the samples free and MMPM support switched on,
  // in that order, so a system without MMPM gets its own message first.
  if (S().TestFlag(settings::SF_MMPM)) {
    if (Hooks().openAudio) Hooks().openAudio(g_main.frame);
  } else {
    Box("MMPM is not enabled.  To enable it, open the SETTINGS box and select the MMPM support.",
        "MMPM");
  }
}

void CloseAudioAction() {
  // A refused close leaves the window open and the button down, so the user can simply press again
  // later.
  if (Busy("Select")) return;
  if (Hooks().closeAudio) Hooks().closeAudio();
}

void EditorAction() {
  if (Busy("Start Editor")) return;
  if (Hooks().openEditor) Hooks().openEditor(g_main.frame);
}

void CloseEditorAction() {
  if (Busy("Select")) return;
  if (Hooks().destroyEditor) Hooks().destroyEditor();
}

void OpenAction() {
  std::string dir, name;
  // The dialog starts at the newest place in the history, entry 0; with an empty history both
  // directory and name stay empty.
  std::string first = settings::TextOf(S().Snapshot().openHistory[0]);
  if (!first.empty()) SplitDirName(first, dir, name);
  if (Hooks().openFileDialog) Hooks().openFileDialog(FILE_DIALOG_OPEN, g_main.frame, dir, name);
}

void SaveAction() {
  if (sample::Shared().Current().count == 0) {
    Box("No samples currently in memory.  You must first load a sample before using the tools.",
        "Save");
    return;
  }
  std::string dir, name;
  SplitDirName(sample::Shared().Name(), dir, name);
  if (Hooks().openFileDialog) Hooks().openFileDialog(FILE_DIALOG_SAVE, g_main.frame, dir, name);
}

void ToolsAction() {
  if (Hooks().openTools) Hooks().openTools(g_main.frame);
}

void PropertiesAction() {
  if (Hooks().openProperties) Hooks().openProperties(g_main.frame);
}

// The result lets OnChar pass Alt+H on to the default handling when help could not be shown.
bool HelpAction() {
  if (!WinDisplayHelp(HELP_MAIN)) {
    WinAlarm();
    return false;
  }
  return true;
}

void PressButton(ButtonIndex i) {
  // Only reads the state; the button changes when a CMD_..._BUTTON_ command arrives. A button that
  // is down closes its window, one that is up opens it.
  bool down = g_main.buttons[i].down;
  switch (i) {
    case B_OPEN: if (down) { if (Hooks().destroyFileDialog) Hooks().destroyFileDialog(FILE_DIALOG_OPEN); } else OpenAction(); break;
    case B_SAVE: if (down) { if (Hooks().destroyFileDialog) Hooks().destroyFileDialog(FILE_DIALOG_SAVE); } else SaveAction(); break;
    case B_AUDIO: if (down) CloseAudioAction(); else AudioAction(); break;
    case B_EDIT: if (down) CloseEditorAction(); else EditorAction(); break;
    case B_TOOLS: if (down) { if (Hooks().closeTools) Hooks().closeTools(); } else ToolsAction(); break;
    default: break;
  }
}

// The hook on the frame's system menu window: the footnote names it while the pointer is on it.
PFNWP g_oldSysMenuProc = nullptr;

MRESULT EXPENTRY SYSMENUHOOKPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_MOUSEMOVE)
    WinPostMsg(g_main.frame, WM_COMMAND, CMD_FOOTNOTE, MPFROMP(kFootnoteSysMenu));
  // Messages can arrive before WinSubclassWindow has returned the old procedure, hence the default
  // one as a stand-by.
  return (g_oldSysMenuProc ? g_oldSysMenuProc : WinDefWindowProc)(hwnd, msg, mp1, mp2);
}

// ---- Messages ------------------------------------------------------------------------------

void OnCreate(HWND client) {
  // Clears everything left from an earlier window, the saved frame procedure and the overheads
  // included, so InstallFrameHook and SetFrameOverheads have to come later.
  g_main = MainWindow{};
  g_main.client = client;
  g_main.frame = WinQueryWindow(client, QW_PARENT);
  SetMainWindows(g_main.frame, client);
  HWND frame = g_main.frame;

  WinSysMenuRemove(frame, SC_MAXIMIZE);
  WinSysMenuRemove(frame, SC_TASKMANAGER);
  WinSysMenuRemove(frame, SC_HIDE);
  WinSysMenuAppend(frame, "~About...", CMD_ABOUT);
  WinSysMenuAppend(frame, "~Welcome...", CMD_WELCOME);
  WinSysMenuAppend(frame, "~Help...\tAlt-H", CMD_HELP);
  WinSysMenuAppend(frame, "", 0);
  WinSysMenuAppend(frame, "~Reset Size", CMD_RESET_SIZE);
  WinSysMenuAppend(frame, "~Properties...\tAlt-P", CMD_PROPERTIES);

  // The setting decides here whether the line exists at all. F must be known before the buttons
  // are placed, since they stand on top of it.
  bool footnotes = S().TestFlag(settings::SF_FOOTNOTE);
  if (footnotes) {
    HPS hps = WinGetPS(client);
    FONTMETRICS fm;
    GpiQueryFontMetrics(hps, &fm);
    WinReleasePS(hps);
    g_main.F = fm.lMaxBaselineExt + 5;
  }

  // Rows follow ButtonIndex. The footnote strings are kept as bare pointers and also posted in
  // messages, so they must be literals or live as long as the program.
  static const struct { ULONG picture; int column; const char* footnote; } table[B_COUNT] = {
      {PIC_OPEN, 0, "Read samples from a file"}, {PIC_SAVE, 1, "Save samples to a file"},
      {PIC_AUDIO, 2, "Play/Record samples"},      {PIC_EDIT, 3, "Edit samples in memory"},
      {PIC_TOOLS, 4, "Tools for special effects"},
  };
  for (int i = 0; i < B_COUNT; ++i) {
    Button& b = g_main.buttons[i];
    b.picture = table[i].picture;
    if (i == B_AUDIO && !MmpmAvailable()) b.picture = PIC_AUDIO_OFF;
    b.column = table[i].column;
    b.footnote = table[i].footnote;
    LoadPictures(b, kButtonSide);
    PlaceButton(b);
  }

  if (footnotes) {
    g_main.footnoteText = kFootnoteWelcome;
    // The width of 1 is only a start; OnSize stretches the line to the row of buttons.
    g_main.footnote = WinCreateWindow(frame, WC_STATIC, kFootnoteWelcome,
                                      WS_VISIBLE | SS_TEXT | DT_LEFT | DT_BOTTOM, 5, 5, 1, g_main.F,
                                      frame, HWND_TOP, ID_FOOTNOTE);
  }
  if (HWND sysMenu = WinWindowFromID(frame, FID_SYSMENU))
    g_oldSysMenuProc = WinSubclassWindow(sysMenu, SYSMENUHOOKPROC);

  // A headless run shows no pointer: its progress needs none drawn.
  if (!IsHeadless()) Pointers().Load();
  SetCurrentPointer(Pointers().PointerFor(kPercentDone));
  process::Lock().Release();
  WinAcceptDrops(client, TRUE);

  // Greets only when no state was set beforehand, so a caller can suppress it with
  // SetGreetingState. A user already welcomed gets About, which the next timer tick removes; the
  // others get Welcome, followed at that tick by the first-run help page.
  if (g_greeting == 0) {
    if (S().Snapshot().currentVersion >= settings::Settings::kWelcomedVersion) {
      if (Hooks().openAbout) Hooks().openAbout(HWND_DESKTOP, false);
      g_greeting = 1;
    } else {
      if (Hooks().openWelcome) Hooks().openWelcome(HWND_DESKTOP);
      else S().MarkWelcomed();
      g_greeting = 3;
    }
  }
}

void OnPaint(HWND hwnd) {
  RECTL r;
  HPS hps = WinBeginPaint(hwnd, 0, &r);
  if (!hps) return;
  GpiErase(hps);
  for (Button& b : g_main.buttons) {
    DrawPicturesOnce(b);
    // A picture that could not be loaded leaves its place blank.
    HBITMAP bm = b.down ? b.dn : b.up;
    RECTL dst{b.x, b.y, b.x + b.side, b.y + b.side};
    if (bm) WinDrawBitmap(hps, bm, &dst);
  }
  WinEndPaint(hps);
}

// The frame overheads measured again: a window manager may frame the window (or change its
// title bar) after start-up, and a size built on stale overheads clips the buttons.
void MeasureOverheads() {
  SWP f, c;
  if (!WinQueryWindowPos(g_main.frame, &f) || !WinQueryWindowPos(g_main.client, &c)) return;
  g_main.H = f.cx - c.cx;
  // V keeps its value and T takes the rest: a frame 40 taller than the client with V at 4 gives T
  // = 36. If either query fails, the old figures stand.
  g_main.T = f.cy - c.cy - g_main.V;
}

void OnSize(LONG width) {
  // The side that fits five buttons: width 403 gives 403 / 5 - 2 = 78, and a row of 5 * 78 + 10 =
  // 400, so a drag snaps the client to 400.
  LONG d = width / 5 - 2;
  if (g_main.sizing) {
    // Cleared before the frame is resized, because that brings another WM_SIZE, which must lay out
    // the buttons and not resize the frame again.
    g_main.sizing = false;
    MeasureOverheads();
    WinSetWindowPos(g_main.frame, 0, 0, 0, 5 * d + g_main.H + 10, d + g_main.F + g_main.T + g_main.V + 4,
                    SWP_SIZE);
    // A frame already of that size sends no second WM_SIZE; the pictures follow this one.
    RECTL r;
    if (!WinQueryWindowRect(g_main.client, &r) || r.xRight != width) return;
  }
  for (Button& b : g_main.buttons) {
    LoadPictures(b, d);
    PlaceButton(b);
  }
  WinInvalidateRect(g_main.client, nullptr, 0);
  if (g_main.footnote)
    WinSetWindowPos(g_main.footnote, 0, 0, 0, 5 * d + 10, g_main.F, SWP_SIZE);
}

// One tick serves several windows: the tools through their hook, the editor and the Rexx output by
// a posted WM_TIMER. The greeting is read once, so a tick makes one step at most.
void OnTimer() {
  if (Hooks().toolsTimer) Hooks().toolsTimer();
  if (Windows().editor) WinPostMsg(Windows().editor, WM_TIMER, kMainTimer, 0);
  int g = g_greeting;
  if (g == 1) {
    if (Hooks().destroyAbout && Windows().about) Hooks().destroyAbout();
    g_greeting = 2;
  } else if (g == 3) {
    WinDisplayHelp(HELP_FIRST_RUN);
    g_greeting = 2;
  }
  if (Windows().rexxOutput) WinPostMsg(Windows().rexxOutput, WM_TIMER, kMainTimer, 0);
}

// Does the tidying that OnLoadDone would have done, so a load that is refused leaves no busy
// pointer and no open drop conversation.
void LoadNotStarted() {
  ShowNormalPointer();
  Refresh(ids::Refresh::Reset, ids::AutoPlay::Yes);
  if (Hooks().endDropConversation) Hooks().endDropConversation();
}

void StartMainLoad(const std::string& dir, const std::string& name, std::int32_t type) {
  // Running is tested first, so a request still in use is not handed to StartLoad a second time; a
  // second load is turned away, not queued.
  const bool started =
      !g_loadReq.Running() &&
      formats::StartLoad(
          {.dir = dir, .name = name, .type = type, .notify = g_main.frame, .background = true},
          g_loadReq) == formats::StartResult::Started;
  if (!started) LoadNotStarted();
}

void OnLoadDone(MPARAM origin) {
  // Comes before the result is looked at, so the drop conversation ends for a failed load as well.
  if (Hooks().endDropConversation) Hooks().endDropConversation();
  if (g_loadReq.result != formats::FE_OK) {
    CountFailedLoad();
    formats::ShowFileError(g_loadReq.result, g_loadReq.path, "Open File");
    Refresh(ids::Refresh::Reset, ids::AutoPlay::Yes);
  } else {
    // Only a file picked in the dialog enters the open history, not one that was dropped or named
    // as an argument.
    if (origin == formats::ORIGIN_DIALOG)
      S().Update([](settings::Values& v) { settings::Settings::AddToHistory(v.openHistory, g_loadReq.path); });
    Refresh(ids::Refresh::Reset, ids::AutoPlay::Yes);
    // SF_MMPM is tested here as well because AudioAction would otherwise show its box about MMPM
    // not being enabled after each load.
    if (S().TestFlag(settings::SF_MMPM) && S().TestFlag(settings::SF_PLAY_ON_LOAD)) AudioAction();
    if (S().TestFlag(settings::SF_AUTO_DISMISS_OPEN) && Windows().openDialog)
      WinPostMsg(Windows().openDialog, WM_CLOSE, 0, 0);
  }
  ShowNormalPointer();
}

void RefreshSaveDialog() {
  if (Windows().saveDialog) WinSendMsg(Windows().saveDialog, UM_REFRESH, 0, 0);
}

// A good save enters the history, puts the file's name in the title and may close the dialog. A
// failed one shows its error and leaves the title, the history and the dialog as they were, so the
// user can try again.
void OnSaveDone() {
  if (g_saveReq.result != formats::FE_OK) {
    formats::ShowFileError(g_saveReq.result, g_saveReq.path, "Save File");
  } else {
    S().Update([](settings::Values& v) { settings::Settings::AddToHistory(v.saveHistory, g_saveReq.path); });
    WinSetWindowText(g_main.frame, FileNameOf(g_saveReq.path));
    if (S().TestFlag(settings::SF_AUTO_DISMISS_SAVE) && Windows().saveDialog)
      WinPostMsg(Windows().saveDialog, WM_CLOSE, 0, 0);
  }
  RefreshSaveDialog();
  ShowNormalPointer();
}

void OnSaveFile(const char* path, std::int32_t type) {
  const sample::SampleBuffer cur = sample::Shared().Current();
  if (cur.count > 0 && cur.HasData() && path) {
    sample::Shared().Update([](sample::SampleStore& s) { s.saveTypeOverride = 0; });
    std::string dir, name;
    SplitDirName(path, dir, name);
    // A save still running counts as a failed start. On any failure the dialog is refreshed here,
    // since no OnSaveDone will follow to do it for this request.
    int r = g_saveReq.Running() ? 1
                                : formats::StartSave(g_main.frame, 1, dir, name, type,
                                                     formats::ORIGIN_DIALOG, 0, g_saveReq);
    if (r != 0) RefreshSaveDialog();
  } else {
    Box("There is no valid data in memory for this operation.", "Save File");
    RefreshSaveDialog();
  }
}

void OnClose(HWND) {
  // WM_CLOSE, WM_DESTROY and WM_QUIT all lead here, and only the first may do the work.
  if (g_main.closed) return;
  g_main.closed = true;
  // A minimized or maximized frame is restored before StorePlacement, so the stored position is
  // that of the normal window.
  WinSetWindowPos(g_main.frame, 0, 0, 0, 0, 0, SWP_RESTORE);
  WinStopTimer(g_main.client, kMainTimer);
  WinStopTimer(g_main.client, kPlaceTimer);
  Pointers().Unload();
  // Follows Unload so that the current pointer is not left at one of the unloaded pictures.
  SetCurrentPointer(Pointers().Normal());
  // A headless run keeps the user's window position as it was.
  if (!IsHeadless()) {
    StorePlacement(g_main.frame, settings::PL_MAIN);
  }
}

// Commands that return are finished here, while those that break, the CMD_OPEN_ group and unknown
// ones, go on to the default procedure as well.
MRESULT OnCommand(HWND hwnd, MPARAM mp1, MPARAM mp2) {
  ULONG cmd = static_cast<USHORT>(SHORT1FROMMP(mp1));
  switch (cmd) {
    case CMD_SAVE_BUTTON_DOWN: SetButton(B_SAVE, true); return 0;
    case CMD_SAVE_BUTTON_UP: SetButton(B_SAVE, false); return 0;
    case CMD_OPEN_BUTTON_DOWN: SetButton(B_OPEN, true); return 0;
    case CMD_OPEN_BUTTON_UP: SetButton(B_OPEN, false); return 0;
    case CMD_TOOLS_BUTTON_DOWN: SetButton(B_TOOLS, true); return 0;
    case CMD_TOOLS_BUTTON_UP: SetButton(B_TOOLS, false); return 0;
    case CMD_AUDIO_BUTTON_DOWN: SetButton(B_AUDIO, true); return 0;
    case CMD_AUDIO_BUTTON_UP: SetButton(B_AUDIO, false); return 0;
    case CMD_EDIT_BUTTON_DOWN: SetButton(B_EDIT, true); return 0;
    case CMD_EDIT_BUTTON_UP: SetButton(B_EDIT, false); return 0;
    case CMD_PROGRESS: {
      const int percent = static_cast<int>(LONGFROMMP(mp2));
      SetCurrentPointer(Pointers().PointerFor(percent));
      ShowCurrentPointer();
      ShowProgress(percent);
      // The editor shows its own edit's progress.
      if (Windows().editor) WinPostMsg(Windows().editor, WM_COMMAND, CMD_PROGRESS, mp2);
      return 0;
    }
    case CMD_ABOUT:
      if (Hooks().openAbout) Hooks().openAbout(HWND_DESKTOP, true);
      return 0;
    case CMD_LOAD_DONE: OnLoadDone(mp2); return 0;
    case CMD_HELP: HelpAction(); return 0;
    case CMD_SAVE_DONE: OnSaveDone(); return 0;
    case CMD_WELCOME:
      if (Hooks().openWelcome) Hooks().openWelcome(HWND_DESKTOP);
      else S().MarkWelcomed();
      return 0;
    case CMD_RESET_SIZE:
      MeasureOverheads();
      // A client 330 wide gives a side of 330 / 5 - 2 = 64, and 68 is that side plus 4. The
      // overheads are measured just before, as the frame must be larger by exactly those.
      WinSetWindowPos(g_main.frame, 0, 0, 0, g_main.H + 330, g_main.F + g_main.T + g_main.V + 68, SWP_SIZE);
      KeepOnScreen(g_main.frame);
      return 0;
    case CMD_FOOTNOTE: {
      const char* text = static_cast<const char*>(PVOIDFROMMP(mp2));
      // The comparison is by content. Mouse moves post this command again and again, and the line
      // is rewritten only when the text differs.
      if (S().TestFlag(settings::SF_FOOTNOTE) && g_main.footnote && text && g_main.footnoteText != text) {
        g_main.footnoteText = text;
        WinSetWindowText(g_main.footnote, text);
      }
      return 0;
    }
    case CMD_PROPERTIES: PropertiesAction(); return 0;
    case CMD_OPEN_AUDIO: AudioAction(); break;
    case CMD_OPEN_EDITOR: EditorAction(); break;
    case CMD_OPEN_TOOLS: ToolsAction(); break;
    case CMD_OPEN_LOAD_DIALOG: OpenAction(); break;
    case CMD_OPEN_SAVE_DIALOG: SaveAction(); break;
    case CMD_OPEN_PROPERTIES: PropertiesAction(); break;
    case CMD_SETTINGS_APPLIED: return 0;
    default: break;
  }
  return WinDefWindowProc(hwnd, WM_COMMAND, mp1, mp2);
}

// Returning 1 marks the key as used. The first block takes presses without Alt and the second
// those with Alt, so one press cannot act twice; letters are lowered first, so Shift and Caps Lock
// make no difference.
MRESULT OnChar(HWND hwnd, MPARAM mp1, MPARAM mp2) {
  USHORT flags = static_cast<USHORT>(SHORT1FROMMP(mp1));
  // Besides the Alt keys: Ctrl+O open, Ctrl+S save, Space play or stop.
  if (!(flags & (KC_KEYUP | KC_ALT))) {
    USHORT vk = static_cast<USHORT>(SHORT2FROMMP(mp2));
    int ch = std::tolower(static_cast<USHORT>(SHORT1FROMMP(mp2)) & 0xFF);
    if ((flags & KC_CTRL) && (flags & KC_CHAR) && ch == 'o') { OpenAction(); return 1; }
    if ((flags & KC_CTRL) && (flags & KC_CHAR) && ch == 's') { SaveAction(); return 1; }
    if (!(flags & (KC_CTRL | KC_SHIFT)) && (flags & KC_VIRTUALKEY) && vk == VK_SPACE) {
      if (Hooks().playOrStop) Hooks().playOrStop();
      return 1;
    }
  }
  if ((flags & KC_ALT) && (flags & KC_CHAR) && !(flags & KC_KEYUP)) {
    int ch = std::tolower(static_cast<USHORT>(SHORT1FROMMP(mp2)) & 0xFF);
    switch (ch) {
      case 'a': AudioAction(); return 1;
      case 'e': EditorAction(); return 1;
      case 'h':
        if (HelpAction()) return 1;
        break;
      case 'o': OpenAction(); return 1;
      case 'p': PropertiesAction(); return 1;
      case 's': SaveAction(); return 1;
      case 't': ToolsAction(); return 1;
      case 'x': ExitConfirmation(); return 1;
      default: break;
    }
  }
  return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
}

HWND HolderOf(SecondaryWindow which) {
  const Holders& h = Windows();
  switch (which) {
    case SW_EDITOR: return h.editor;
    case SW_OPEN_DIALOG: return h.openDialog;
    case SW_SAVE_DIALOG: return h.saveDialog;
    case SW_AUDIO: return h.audio;
    case SW_PROPERTIES: return h.properties;
    case SW_TOOLS: return h.tools;
  }
  return 0;
}

}  // namespace

// Messages that return are fully handled; those that break also get the default handling, which
// sizing, activation and closing rely on.
MRESULT EXPENTRY CLIENTWNDPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE: OnCreate(hwnd); return 0;
    case WM_PAINT: OnPaint(hwnd); return 0;
    case WM_MOUSEMOVE: {
      g_main.mouseX = SHORT1FROMMP(mp1);
      g_main.mouseY = SHORT2FROMMP(mp1);
      ShowCurrentPointer();
      if (S().TestFlag(settings::SF_FOOTNOTE)) {
        const char* text = kFootnoteWelcome;
        for (const Button& b : g_main.buttons)
          if (Hit(b, g_main.mouseX, g_main.mouseY)) text = b.footnote;
        // The text travels as a pointer in a posted message and is read later, so it has to be a
        // constant string.
        WinPostMsg(g_main.frame, WM_COMMAND, CMD_FOOTNOTE, MPFROMP(text));
      }
      return 1;
    }
    case WM_BUTTON1DOWN: {
      g_main.mouseX = SHORT1FROMMP(mp1);
      g_main.mouseY = SHORT2FROMMP(mp1);
      // Buttons stand 2 pixels apart, for instance 2 to 66 and 68 to 132 at side 64, so a point
      // hits one at most even with both edges counted.
      for (int i = 0; i < B_COUNT; ++i)
        if (Hit(g_main.buttons[i], g_main.mouseX, g_main.mouseY)) {
          PressButton(static_cast<ButtonIndex>(i));
          break;
        }
      return 1;
    }
    case WM_BUTTON1UP: return 1;
    case WM_QUERYTIP: {
      // A picture button's tip: what it does and its keys.
      static const char* const tips[B_COUNT] = {
          "Open: read samples from a file (Alt+O, Ctrl+O)", "Save: save samples to a file (Alt+S, Ctrl+S)",
          "Audio: play/record samples (Alt+A; Space plays or stops)", "Edit: edit samples in memory (Alt+E)",
          "Tools: tools for special effects (Alt+T)"};
      // The string belongs to the sender and is filled in place; away from the buttons it is left
      // as it was.
      auto* tip = static_cast<std::string*>(PVOIDFROMMP(mp2));
      for (int i = 0; tip && i < B_COUNT; ++i)
        if (Hit(g_main.buttons[i], SHORT1FROMMP(mp1), SHORT2FROMMP(mp1))) *tip = tips[i];
      return 1;
    }
    case WM_CHAR: return OnChar(hwnd, mp1, mp2);
    case WM_ACTIVATE:
      WinSetActiveHelpWindow(mp1 ? g_main.frame : 0);
      break;
    case WM_INITMENU:
      WinSetActiveHelpWindow(g_main.frame);
      break;
    // Only the width is passed on, because the height follows from it.
    case WM_SIZE: OnSize(SHORT1FROMMP(mp2)); break;
    case WM_TIMER:
      // The placement timer keeps ticking until SettleMainPlacement reports that it is done.
      if (mp1 == static_cast<MPARAM>(kMainTimer)) OnTimer();
      else if (mp1 == static_cast<MPARAM>(kPlaceTimer) && SettleMainPlacement()) WinStopTimer(hwnd, kPlaceTimer);
      return 0;
    case WM_HELP: HelpAction(); return 0;
    case WM_COMMAND: return OnCommand(hwnd, mp1, mp2);
    // The path is copied into strings before the handler returns. A null path still goes on, with
    // empty names, so that a failed start gets its tidying.
    case UM_LOAD_FILE: {
      const char* path = static_cast<const char*>(PVOIDFROMMP(mp1));
      std::string dir, name;
      if (path) SplitDirName(path, dir, name);
      StartMainLoad(dir, name, static_cast<std::int32_t>(LONGFROMMP(mp2)));
      return 0;
    }
    case UM_SAVE_FILE:
      OnSaveFile(static_cast<const char*>(PVOIDFROMMP(mp1)), static_cast<std::int32_t>(LONGFROMMP(mp2)));
      return 0;
    case UM_REFRESH:
      Refresh(static_cast<ids::Refresh>(LONGFROMMP(mp1)),
              static_cast<ids::AutoPlay>(LONGFROMMP(mp2)));
      break;
    case UM_LOAD_ARGUMENT: {
      const char* dir = static_cast<const char*>(PVOIDFROMMP(mp1));
      const char* name = static_cast<const char*>(PVOIDFROMMP(mp2));
      StartMainLoad(dir ? dir : "", name ? name : "", 0);
      return 0;
    }
    case UM_SHOW_FRAME:
      WinShowWindow(g_main.frame, mp1 ? TRUE : FALSE);
      return 0;
    case UM_QUERY_WINDOW:
      return static_cast<MRESULT>(HolderOf(static_cast<SecondaryWindow>(mp1)));
    case DM_DRAGOVER:
    case DM_DRAGLEAVE:
    case DM_DROPHELP:
    case DM_DROP:
      // The hook's answer is final. Without a hook, a drag over the window is told that nothing
      // can be dropped here.
      if (Hooks().dropMessage) return Hooks().dropMessage(hwnd, msg, mp1, mp2);
      return msg == DM_DRAGOVER ? MRFROM2SHORT(DOR_NEVERDROP, 0) : 0;
    case WM_CLOSE:
    case WM_DESTROY:
    case WM_QUIT:
      OnClose(hwnd);
      break;
    default: break;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Every way of closing the frame (its system menu, the window manager's button and Alt+F4)
// comes as the Close command: with a modified sample it asks what Alt+X asks.
MRESULT EXPENTRY MAINFRAMEPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  PFNWP old = g_main.oldFrameProc ? g_main.oldFrameProc : WinDefWindowProc;
  // Only the close command asks about a modified sample. Returning 0 swallows it when the user
  // wants to stay, and the window lives on.
  if (msg == WM_SYSCOMMAND && (static_cast<ULONG>(SHORT1FROMMP(mp1)) & 0xFFFF) == SC_CLOSE &&
      !rexx::ModifiedSampleMayGo(g_main.frame))
    return 0;
  if (msg != WM_QUERYTRACKINFO) return old(hwnd, msg, mp1, mp2);
  // The former procedure runs first because it fills the tracking data that is changed below.
  MRESULT r = old(hwnd, msg, mp1, mp2);
  auto* ti = static_cast<TRACKINFO*>(PVOIDFROMMP(mp2));
  ULONG fs = static_cast<ULONG>(LONGFROMMP(mp1)) & 0xF;
  // The low four bits tell which edges move. Drags by a side, a corner or the bottom end in a snap
  // by OnSize; the top edge alone falls to the default case. A value of 0 leaves the flag as it
  // was.
  switch (fs) {
    case 0: break;
    case TF_LEFT: case TF_LEFT | TF_TOP: case TF_RIGHT: case TF_RIGHT | TF_TOP: case TF_BOTTOM:
    case TF_LEFT | TF_BOTTOM: case TF_RIGHT | TF_BOTTOM:
      g_main.sizing = true;
      break;
    case TF_MOVE:
      g_main.sizing = false;
      break;
    default:
      // The frame cannot grow in this drag.
      if (ti) ti->rclBoundary = ti->rclTrack;
      g_main.sizing = false;
      break;
  }
  return r;
}

// Call this once per window, after creation: a second call would store MAINFRAMEPROC as its own
// predecessor, and it would then call itself without end.
void InstallFrameHook(HWND frame) { g_main.oldFrameProc = WinSubclassWindow(frame, MAINFRAMEPROC); }

int GreetingState() { return g_greeting; }
void SetGreetingState(int state) { g_greeting = state; }
formats::FileRequest& MainLoadRequest() { return g_loadReq; }
formats::FileRequest& MainSaveRequest() { return g_saveReq; }
// MeasureOverheads later replaces H and T but keeps V, so V lasts until it is set again here or a
// new window is created.
void SetFrameOverheads(LONG H, LONG T, LONG V) {
  g_main.H = H;
  g_main.T = T;
  g_main.V = V;
}

void ExitConfirmation() { rexx::ConfirmProgramExit(g_main.frame); }

// Returns a copy that does not follow later changes. All buttons share one side, so d is taken
// from the first.
MainWindowInfo QueryMainWindow() {
  MainWindowInfo info;
  info.d = g_main.buttons[0].side;
  info.F = g_main.F;
  info.H = g_main.H;
  info.T = g_main.T;
  info.V = g_main.V;
  for (int i = 0; i < B_COUNT; ++i) {
    const Button& b = g_main.buttons[i];
    info.buttons[i] = {b.x, b.y, b.side, b.down, b.picture};
  }
  info.footnote = g_main.footnote;
  info.footnoteText = g_main.footnoteText;
  info.closed = g_main.closed;
  return info;
}

}  // namespace shell
