#include "shell/winbase/services.h"

#include "ids.h"
#include "os/path.h"
#include "os/thread.h"
#include "pm/pm.h"
#include "rexx/host.h"
#include "sample/sample.h"
#include "shell/winbase/hooks.h"

namespace shell {

using namespace pm;
using namespace ids;

namespace {

// How OpenAndWait waits for a window it asked for.
constexpr int kOpenWaitTries = 9;
constexpr ULONG kOpenWaitMs = 1000;

}  // namespace

void Refresh(ids::Refresh what, ids::AutoPlay play) {
  // The windows' own messages carry the numbers.
  const int flags = static_cast<int>(what), autoPlay = static_cast<int>(play);
  Holders& h = Windows();
  // The windows get a copy that lives for the send; what they keep, they copy (and so hold
  // the data block).
  const sample::SampleStore st = sample::Shared().Snapshot();
  if (h.openDialog) WinSendMsg(h.openDialog, UM_REFRESH, 0, flags);
  if (h.editor) {
    WinSendMsg(h.editor, UM_REFRESH, flags, MPFROMP(&st));
  } else {
    // A running script may have set the selection: with its output window, or in a batch
    // run, which has none.
    const bool scriptRuns = h.rexxOutput || rexx::TheHost().Busy();
    if (!scriptRuns && Hooks().resetSelection) Hooks().resetSelection(0, 0, st.current.Frames());
    if (h.audio)
      WinSendMsg(h.audio, UM_REFRESH, static_cast<MPARAM>(flags) * 65536 + autoPlay, MPFROMP(&st.current));
  }
  if (Hooks().refreshTools) Hooks().refreshTools(flags);
  if (HWND frame = MainFrame()) {
    os::PathParts p = os::SplitPath(sample::Name(st));
    WinSetWindowText(frame, p.name + p.ext);
  }
}

int OpenAndWait(SecondaryWindow which) {
  HWND frame = MainFrame();
  if (!frame) return 0;
  if (WinSendMsg(frame, UM_QUERY_WINDOW, which, 0)) return 0;
  static const ULONG commands[] = {CMD_OPEN_EDITOR, CMD_OPEN_LOAD_DIALOG, CMD_OPEN_SAVE_DIALOG,
                                   CMD_OPEN_AUDIO, CMD_OPEN_PROPERTIES, CMD_OPEN_TOOLS};
  if (which == SW_TOOLS) WinPostMsg(frame, WM_COMMAND, commands[which], 0);
  else WinSendMsg(frame, WM_COMMAND, commands[which], 0);
  for (int i = 0; i < kOpenWaitTries; ++i) {
    HWND w = static_cast<HWND>(WinSendMsg(frame, UM_QUERY_WINDOW, which, 0));
    if (w && WinIsWindow(w)) break;
    if (os::StopRequested()) break;
    os::Pause(kOpenWaitMs);  // a stop ends the wait at once
  }
  return 1;
}

void CloseWindow(SecondaryWindow which) {
  HWND frame = MainFrame();
  if (!frame) return;
  if (HWND w = static_cast<HWND>(WinSendMsg(frame, UM_QUERY_WINDOW, which, 0)))
    WinPostMsg(w, WM_CLOSE, 0, 0);
}

}  // namespace shell
