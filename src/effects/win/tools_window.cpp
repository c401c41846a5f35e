/*
 * Builds the tools notebook from a fixed list of pages, hands the pages the current sample and
 * passes effect commands to the shared job. Opening loads the frame window, then creates the pages
 * in order; later refreshes take one snapshot and walk the same page list. Commands start, finish
 * or abort the job and switch the Abort button to match. The window's state sits in one global
 * record, and the peak worker reports back with a posted message instead of touching it. A close
 * clears that record before the window is destroyed, so the destroy message that follows finds
 * nothing left to do.
 */
#include "effects/win/tools_window.h"

#include <algorithm>

#include "effects/effects.h"
#include "effects/win/pages.h"
#include "formats/filetypes.h"
#include "os/thread.h"
#include "process/process.h"
#include "sample/sample.h"
#include "settings/settings.h"
#include "shell/winbase/busypointer.h"
#include "shell/winbase/hooks.h"
#include "shell/winbase/services.h"
#include "shell/winbase/placement.h"
#include "shell/winbase/styles.h"

namespace effects::win {

using namespace pm;
using namespace shell::styles;
using namespace ids;

namespace {

struct Page {
  ULONG dialog = 0;
  HWND hwnd = 0;
};

// hwnd doubles as the "is open" flag. Forget clears it with both lists, while the icon, the orphan
// flag and the measurement number outlive a close and serve the next window.
struct ToolsWindow {
  HWND hwnd = 0;
  HPOINTER icon = 0;
  std::vector<PageEntry> table;
  std::vector<Page> pages;
  // A job whose window closed while it ran: its completion went nowhere, so the timer (or
  // the next start) finishes it once its worker has ended.
  bool orphanedJob = false;
  // A long sample's peak is measured off the window thread into the block's cache, on one
  // worker for every measurement; the limit page waits for it. The block measured, by its
  // serial (0 = none).
  os::Worker peakWorker;
  std::uint64_t measuring = 0;
  // Number of the latest measurement. It only grows, even across a close, so a message from an
  // earlier measurement can be told from the current one.
  long measurement = 0;
};
ToolsWindow g;

// Row order is page order. A zero help id, as on the section rows, makes Help sound the alarm.
// Build gives up past kMaxPages (21), so the 20 rows here leave room for one more.
const std::vector<PageRow> kPages = {
    {DLG_INFO, "~Info", true, "Current Sample (Page 1 of 1)", 24651},
    {DLG_TYPE, "~Format", true, "Change Sample Type (Page 1 of 1)", 24652},
    {DLG_SECTION_CHANNELS, "Chan", true, "Channels Operations (Page 0 of 2)", 0},
    {DLG_AVERAGE, "~Avg", false, "Average channels (Page 1 of 2)", 24653},
    {DLG_DUPLICATE, "~Dupe", false, "Duplicate channels (Page 2 of 2)", 24662},
    {DLG_SECTION_FILTERS, "Filter", true, "Filter Operations (Page 0 of 2)", 0},
    {DLG_BANDPASS, "Ba~nd", false, "Band-Pass Filter (Page 1 of 2)", 24655},
    {DLG_LOWPASS, "Lo~w", false, "Low-Pass Filter (Page 2 of 2)", 24656},
    {DLG_SECTION_SAMPLE, "Sample", true, "Sample Rate/Speed (Page 0 of 2)", 0},
    {DLG_RATE, "Ra~te", false, "Change Sample Rate (Page 1 of 2)", 24657},
    {DLG_SPEED, "~Speed", false, "Change Playback Speed (Page 2 of 2)", 24660},
    {DLG_SECTION_EFFECTS, "Effect", true, "Add special effects (Page 0 of 4)", 0},
    {DLG_ECHO, "~Echo", false, "Echo Effect (Page 1 of 4)", 24654},
    {DLG_INVERT, "~Invert", false, "Invert Sample Data (Page 2 of 4)", 24666},
    {DLG_REVERSE, "~Reverse", false, "Reverse Sample Data (Page 3 of 4)", 24661},
    {DLG_VIBRO, "~Vibro", false, "Vibro-Champ Effect (Page 4 of 4)", 24658},
    {DLG_SECTION_VOLUME, "Volume", true, "Adjust Volume (Page 0 of 3)", 0},
    {DLG_FADE, "~Fade", false, "Fade volume (Page 1 of 3)", 24663},
    {DLG_VOLUME, "~Limit", false, "Limit Sample Volume (Page 2 of 3)", 24659},
    {DLG_BALANCE, "~Balance", false, "Balance channels (Page 3 of 3)", 24664},
};

struct PageDialog {
  const DLGTEMPLATE* tmpl;
  PFNWP proc;
};

// An id without its own case falls to the section template and the static-text procedure, so a new
// tool page needs a case here as well as a row in kPages.
PageDialog DialogOf(ULONG id) {
  switch (id) {
    case DLG_INFO: return {&InfoTemplate(), INFODLGPROC};
    case DLG_TYPE: return {&TypeTemplate(), TYPEDLGPROC};
    case DLG_AVERAGE: return {&AverageTemplate(), AVGDLGPROC};
    case DLG_DUPLICATE: return {&DuplicateTemplate(), DUPEDLGPROC};
    case DLG_BANDPASS: return {&BandpassTemplate(), BANDPASSDLGPROC};
    case DLG_LOWPASS: return {&LowpassTemplate(), LOWPASSDLGPROC};
    case DLG_RATE: return {&RateTemplate(), RATEDLGPROC};
    case DLG_SPEED: return {&SpeedTemplate(), SPEEDDLGPROC};
    case DLG_ECHO: return {&EchoTemplate(), ECHODLGPROC};
    case DLG_INVERT: return {&InvertTemplate(), INVERTDLGPROC};
    case DLG_REVERSE: return {&ReverseTemplate(), REVERSEDLGPROC};
    case DLG_VIBRO: return {&VibroTemplate(), VIBRODLGPROC};
    case DLG_FADE: return {&FadeTemplate(), FADEDLGPROC};
    case DLG_VOLUME: return {&LimitTemplate(), VOLUMEDLGPROC};
    case DLG_BALANCE: return {&BalanceTemplate(), BALANCEDLGPROC};
    default: return {&SectionTemplate(id), NULLDLGPROC};
  }
}

// Relies on the section ids being consecutive. A tool page numbered inside this range would get no
// refresh from RefreshPage.
bool IsSection(ULONG id) { return id >= DLG_SECTION_CHANNELS && id <= DLG_SECTION_VOLUME; }

// Samples up to this many values are measured at once; longer ones on a worker.
constexpr std::int32_t kPeakInPlace = 1 << 22;

// The values the peak is taken over.
std::int32_t PeakCount(const sample::SampleBuffer& b) {
  // A negative count becomes 0, and a count larger than the block is cut to the block's size, so
  // the peak never reads past the data.
  return static_cast<std::int32_t>(
      std::min<std::size_t>(static_cast<std::size_t>(std::max(b.count, 0)), b.data.size()));
}

// The block's peak once it has been measured (it is kept with the block), else -1.
std::int32_t KnownPeak(const sample::SampleBuffer& b) {
  // A sample without data has a known peak of 0, not -1, so it never waits for a measurement.
  return b.data ? b.data.Cache()->KnownPeak(PeakCount(b)) : 0;
}

// Returns at once: a measurement still ending posts under its old number, which is ignored.
void StopMeasuring() {
  g.peakWorker.Cancel();
  g.measuring = 0;
}

// The peak, measured now or known already; or -1 when a worker measures a long block (the
// peak comes with UM_PEAK_READY).
std::int32_t Measure(const sample::SampleBuffer& b) {
  // Also handles a sample without data (peak 0), which is why the cache can be dereferenced below.
  if (std::int32_t peak = KnownPeak(b); peak >= 0) return peak;
  const std::int32_t count = PeakCount(b);
  sample::BlockCache& cache = *b.data.Cache();
  if (count <= kPeakInPlace) {
    StopMeasuring();  // an older block's
    return cache.Peak(b.data, count);
  }
  // Refreshes can come repeatedly for the same block; restarting each time would throw away the
  // work done so far.
  if (g.measuring == cache.Serial()) return -1;  // its measurement runs
  StopMeasuring();
  g.measuring = cache.Serial();
  // The number travels with the job and returns in mp2 of UM_PEAK_READY. If block A is measurement
  // 4 and block B replaces it as 5, a late message carrying 4 no longer matches.
  const long no = ++g.measurement;
  const HWND tools = g.hwnd;
  // Everything the worker needs is captured by value, so it never reads g from its own thread. A
  // negative result posts nothing.
  g.peakWorker.Post([tools, no, data = b.data, count] {
    if (data.Cache()->Peak(data, count, [] { return os::StopRequested(); }) >= 0)
      WinPostMsg(tools, UM_PEAK_READY, 0, no);
  });
  return -1;
}

// The page's refresh in the form it takes: the rate pages get the rate, the limit page the
// peak position, the others the store.
void RefreshPage(const Page& p, int flags, const sample::SampleStore& st, bool created) {
  const sample::SampleBuffer& b = st.current;
  // The meaning of the message parameters depends on the page: mp2 is a plain number for the rate
  // and speed pages and a store pointer for the others, and the limit page gets a slider position
  // in mp1 where the others get the flags. A page procedure must read them accordingly.
  switch (p.dialog) {
    case DLG_RATE: WinSendMsg(p.hwnd, UM_REFRESH, flags, b.format.rate); break;
    // An empty sample is shown to the speed page as rate 0, whatever rate its format still holds.
    case DLG_SPEED: WinSendMsg(p.hwnd, UM_REFRESH, flags, b.count ? b.format.rate : 0); break;
    case DLG_VOLUME:
      if (const std::int32_t peak = Measure(b); peak >= 0)
        WinSendMsg(p.hwnd, UM_REFRESH, PeakPosition(peak), MPFROMP(&st));
      else
        WinEnableControl(p.hwnd, ID_LIMIT_APPLY, FALSE);  // until the peak is known
      break;
    case DLG_TYPE:
      // Must come before the first refresh of the format page, and is sent once per page window.
      if (created) WinSendMsg(p.hwnd, UM_TYPE_INIT, 0, MPFROMP(&st));
      WinSendMsg(p.hwnd, UM_REFRESH, flags, MPFROMP(&st));
      break;
    case DLG_VIBRO:
      // Later sample changes are not sent to this page; it hears of the sample only when it is
      // created.
      if (created) WinSendMsg(p.hwnd, UM_REFRESH, flags, MPFROMP(&st));
      break;
    default:
      if (!IsSection(p.dialog)) WinSendMsg(p.hwnd, UM_REFRESH, flags, MPFROMP(&st));
      break;
  }
}

void Progress(int percent) { process::DeliverProgress(process::ProgressMode::Send, percent); }

bool Build(HWND dlg) {
  HWND book = WinWindowFromID(dlg, ID_TOOLS_NOTEBOOK);
  if (!book) return false;
  // One snapshot for the whole build, so all pages start from the same sample even if it changes
  // meanwhile.
  const sample::SampleStore st = sample::Shared().Snapshot();
  for (const PageRow& row : kPages) {
    PageDialog pd = DialogOf(row.dialog);
    // The notebook is the page's parent and the tools window its owner; pages send their commands
    // to the owner.
    HWND page = WinLoadDlg(book, dlg, pd.proc, *pd.tmpl, nullptr);
    if (!page) return false;
    ULONG attrs = (row.major ? BKA_MAJOR : BKA_MINOR) | BKA_STATUSTEXTON;
    ULONG id = WinInsertNotebookPage(book, page, attrs, row.tab);
    if (id == 0) return false;
    if (!WinSetNotebookStatusText(book, id, row.status) || !WinSetNotebookTabText(book, id, row.tab))
      return false;
    Page p{row.dialog, page};
    g.pages.push_back(p);
    RefreshPage(p, 1, st, true);
    if (static_cast<int>(g.table.size()) >= kMaxPages) return false;
    // Counts the pages finished before this one: the first reports 0, the twentieth 19 * 100 / 21
    // = 90, and the call after the loop brings it to 100.
    Progress(static_cast<int>(g.table.size()) * 100 / kMaxPages);
    g.table.push_back({row.dialog, id, row.help, 0});
  }
  Progress(100);
  return true;
}

// Drops the record of the window without destroying it. Once hwnd is 0, OnClose ignores the
// window, so anything that needs the handle or the page list has to run first.
void Forget() {
  StopMeasuring();
  g.hwnd = 0;
  shell::Windows().tools = 0;
  g.table.clear();
  g.pages.clear();
}

// Finishes a job left by a closed window once its worker is done.
void SettleOrphan() {
  EffectJob& job = Job();
  // While the worker runs the flag stays set, and the next timer tick, start or opening tries
  // again.
  if (!g.orphanedJob || job.worker.Running()) return;
  g.orphanedJob = false;
  // The job may have been finished by another path already; then there is nothing to complete.
  if (job.runningEffect == 0) return;
  FinishEffect(job, true);
  shell::Refresh(ids::Refresh::Update);
}

void OnClose(HWND hwnd) {
  // Reached twice on a normal close, from WM_CLOSE and again from WM_DESTROY. The first pass ends
  // in Forget, so the second stops here and the placement is stored only once.
  if (hwnd != g.hwnd || !hwnd) return;
  EffectJob& job = Job();
  if (job.runningEffect != 0) {
    AbortEffect(job);
    // The completion command would go to a window that no longer exists, so SettleOrphan takes
    // over finishing the job.
    g.orphanedJob = true;
  }
  // Needs the window still alive, hence before Forget and before the caller destroys it.
  shell::StorePlacement(hwnd, settings::PL_TOOLS);
  WinSendMsg(MainFrame(), WM_COMMAND, CMD_TOOLS_BUTTON_UP, 0);
  Forget();
}

// The notebook knows pages by its own ids, so the top page is looked up in the table to find its
// help id. A top page not in the table gets the general tools help.
void HelpForTopPage(HWND hwnd) {
  ULONG top = WinQueryNotebookTopPage(WinWindowFromID(hwnd, ID_TOOLS_NOTEBOOK));
  for (const PageEntry& e : g.table) {
    if (e.pageId != top) continue;
    if (e.help == 0 || !WinDisplayHelp(e.help)) WinAlarm();
    return;
  }
  if (!WinDisplayHelp(HELP_TOOLS)) WinAlarm();
}

void ChangeType(HWND hwnd, MPARAM mp2) {
  if (sample::Shared().Current().count == 0) {
    WinMessageBox(hwnd, kNoSampleMessage, "Tools", MB_OK | MB_ERROR | MB_MOVEABLE);
    return;
  }
  // Starts as nonzero so that a refresh follows only when SetTargetType has returned 0.
  int r = 1;
  sample::Shared().Update([&](sample::SampleStore& s) {
    r = formats::SetTargetType(s, static_cast<std::int32_t>(LONGFROMMP(mp2)));
  });
  if (r == 0) shell::Refresh(ids::Refresh::Update);
}

MRESULT OnCommand(HWND hwnd, MPARAM mp1, MPARAM mp2) {
  const ULONG cmd = static_cast<USHORT>(SHORT1FROMMP(mp1));
  EffectJob& job = Job();
  switch (cmd) {
    case CMD_HELP: HelpForTopPage(hwnd); return 0;
    case CMD_TURN_PAGE:
      // mp2 is the notebook's page id here, not a dialog id; UM_TOOLS_TURN_TO does the
      // translation.
      WinTurnToNotebookPage(WinWindowFromID(hwnd, ID_TOOLS_NOTEBOOK), static_cast<ULONG>(mp2));
      return 0;
    case CMD_CHANGE_TYPE: ChangeType(hwnd, mp2); return 0;
    // Posted, not sent, so the window is not destroyed while it is still handling this command.
    case DID_CANCEL: WinPostMsg(hwnd, WM_CLOSE, 0, 0); return 0;  // Escape
    case CMD_TOOLS_ABORT:
      AbortEffect(job);
      WinEnableControl(hwnd, ID_TOOLS_ABORT, FALSE);
      shell::Refresh(ids::Refresh::Update);
      Progress(100);
      return 0;
    default: break;
  }
  const EffectDescriptor* info = FindEffectByCommand(cmd);
  if (!info) return 0;
  if (cmd == info->startCommand) {
    // A leftover job whose worker has ended must be finished first, or its runningEffect would
    // still be set when the new start is considered.
    SettleOrphan();
    // Abort is enabled only if the start was accepted; a refused start leaves the button as it
    // was.
    if (HandleStartCommand(job, hwnd, cmd, mp2)) WinEnableControl(hwnd, ID_TOOLS_ABORT, TRUE);
  } else if (HandleDoneCommand(job, cmd)) {
    WinEnableControl(hwnd, ID_TOOLS_ABORT, FALSE);
    shell::Refresh(ids::Refresh::Update);
  }
  return 0;
}

}  // namespace


// An unmeasured peak (-1) reads as 0, the same as silence; LimitPeakReady tells the two apart.
std::int32_t LimitPeak() { return std::max(KnownPeak(sample::Shared().Current()), 0); }
bool LimitPeakReady() { return KnownPeak(sample::Shared().Current()) >= 0; }

const DLGTEMPLATE& ToolsTemplate() {
  static const DLGTEMPLATE t = [] {
    DLGTEMPLATE d;
    d.id = DLG_TOOLS;
    d.title = "Tools";
    d.cx = 300;
    d.cy = 194;
    d.flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER | FCF_MINBUTTON;
    d.items = {
        {WC_NOTEBOOK, "", ID_TOOLS_NOTEBOOK, 4, 22, 292, 168,
         WS_VISIBLE | BKS_SPIRALBIND | BKS_MAJORTABRIGHT | BKS_BACKPAGESBR},
        {WC_BUTTON, "~Abort", ID_TOOLS_ABORT, 188, 4, 52, 14, kPush | WS_DISABLED},
        {WC_BUTTON, "~Help", ID_TOOLS_HELP, 244, 4, 52, 14, kPush},
    };
    return d;
  }();
  return t;
}

MRESULT EXPENTRY TOOLSDLGPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      WinSendMsg(MainFrame(), WM_COMMAND, CMD_TOOLS_BUTTON_DOWN, 0);
      ShowPointer();
      return 0;
    case UM_REFRESH: ShowPointer(); return 0;
    case UM_PEAK_READY: {
      // Drops messages from a replaced measurement, and those arriving after StopMeasuring has
      // cleared the serial.
      if (static_cast<long>(mp2) != g.measurement || !g.measuring) return 0;
      const sample::SampleStore st = sample::Shared().Snapshot();
      const std::uint64_t measured = g.measuring;
      g.measuring = 0;  // this measurement is over either way
      // A newer sample is measured (or refreshed) on its own.
      if (!st.current.data || st.current.data.Cache()->Serial() != measured) return 0;
      for (const Page& p : g.pages)
        if (p.dialog == DLG_VOLUME) RefreshPage(p, 0, st, false);
      return 0;
    }
    case UM_TOOLS_TURN_TO:
      for (const PageEntry& e : g.table)
        if (e.dialog == static_cast<ULONG>(mp1)) {
          WinSendMsg(hwnd, WM_COMMAND, CMD_TURN_PAGE, static_cast<MPARAM>(e.pageId));
          return 0;
        }
      return 1;
    case WM_MOUSEMOVE: ShowPointer(); return 1;
    case WM_HELP: WinSendMsg(hwnd, WM_COMMAND, CMD_HELP, 0); return 0;
    case WM_COMMAND: return OnCommand(hwnd, mp1, mp2);
    case WM_CLOSE:
      // Sends the button-up command and stores the placement while the window still exists.
      // WM_DESTROY repeats the call for a window destroyed directly, as DestroyTools does.
      OnClose(hwnd);
      WinDestroyWindow(hwnd);
      return 0;
    case WM_DESTROY: OnClose(hwnd); return 0;
    default: break;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

bool OpenTools(HWND owner) {
  if (g.hwnd) return false;
  static const bool registered = [] {
    WinRegisterClass(kToolsClass, TOOLSDLGPROC, CS_SIZEREDRAW | CS_MOVENOTIFY, 0);
    RegisterPageClasses();
    return true;
  }();
  (void)registered;
  SettleOrphan();
  HWND dlg = WinLoadDlg(HWND_DESKTOP, owner, TOOLSDLGPROC, ToolsTemplate(), nullptr);
  if (!dlg) return false;
  // Set before Build, because refreshing the limit page may start a measurement that posts to
  // g.hwnd.
  g.hwnd = dlg;
  shell::Windows().tools = dlg;
  if (!Build(dlg)) {
    // Forgetting first makes the WM_DESTROY below a no-op in OnClose, so a half-built window
    // stores no placement; the Tools button is then released by hand.
    Forget();
    WinDestroyWindow(dlg);
    WinSendMsg(MainFrame(), WM_COMMAND, CMD_TOOLS_BUTTON_UP, 0);
    Progress(100);
    return false;
  }
  Progress(100);
  shell::MoveToPlacement(dlg, settings::PL_TOOLS, true);
  // Loaded once and reused by later windows; DestroyTools frees it.
  if (!g.icon) g.icon = WinLoadPointer(HWND_DESKTOP, 0, PTR_TOOLS);
  WinSetIcon(dlg, g.icon);
  return true;
}

int TurnToPage(ULONG dialogId) {
  const HWND tools = shell::Windows().tools;
  if (!tools) return 1;
  return static_cast<int>(WinSendMsg(tools, UM_TOOLS_TURN_TO, dialogId, 0));
}

void CloseToolsNow() {
  if (g.hwnd) WinSendMsg(g.hwnd, WM_CLOSE, 0, 0);
}

void DestroyTools() {
  // Runs OnClose through WM_DESTROY, so a running job is aborted here too. The icon goes after the
  // window that shows it.
  if (g.hwnd) WinDestroyWindow(g.hwnd);
  if (g.icon) WinDestroyPointer(g.icon);
  g.icon = 0;
}

void RefreshTools(int flags) {
  if (!g.hwnd) return;
  // The window itself only updates the pointer; the pages are refreshed one by one below from a
  // single snapshot.
  WinSendMsg(g.hwnd, UM_REFRESH, 0, 0);
  const sample::SampleStore st = sample::Shared().Snapshot();
  for (const Page& p : g.pages) RefreshPage(p, flags, st, false);
}

void ToolsTimer() { SettleOrphan(); }

HWND ToolsWindow() { return g.hwnd; }

std::vector<PageEntry> PageTable() { return g.table; }

HWND PageWindow(ULONG dialogId) {
  for (const Page& p : g.pages)
    if (p.dialog == dialogId) return p.hwnd;
  return 0;
}

void InstallToolsHooks() {
  shell::WindowHooks& h = shell::Hooks();
  h.openTools = [](HWND owner) { OpenTools(owner); };
  h.closeTools = [] { CloseToolsNow(); };
  h.refreshTools = [](int flags) { RefreshTools(flags); };
  h.toolsTimer = [] { ToolsTimer(); };
}

}  // namespace effects::win
