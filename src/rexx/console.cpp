/*
 * Asks the user whether the program may end and, on OK, posts a close message to the main frame.
 * True therefore means the close was requested, not that it has happened yet.
 */
#include "rexx/console.h"

#include "sample/sample.h"

namespace rexx {

bool ConfirmProgramExit(pm::HWND owner) {
  const sample::SampleBuffer b = sample::Shared().Current();
  const char* text = b.HasData() && b.modified
                         ? "Modified buffers exist.  Are you sure you want to exit?"
                         : "Are you sure that you want to EXIT?";
  pm::ULONG r = pm::WinMessageBox(owner, text, "Exit",
                                  pm::MB_OKCANCEL | pm::MB_ICONQUESTION | pm::MB_SYSTEMMODAL);
  if (r != pm::MBID_OK) return false;
  if (pm::HWND frame = pm::MainFrame()) pm::WinPostMsg(frame, pm::WM_CLOSE, 0, 0);
  return true;
}

}  // namespace rexx
