/*
 * Connects the dialogs to the code that calls them without naming them. Window actions go into the
 * Hooks() table as small forwarding lambdas, while pointers, bitmaps, format prompts and help are
 * registered with the modules that ask for them.
 */
#include "shell/winbase/busypointer.h"
#include "shell/win/dialogs.h"
#include "shell/win/dragdrop.h"
#include "shell/win/filedialog.h"
#include "shell/win/helphost.h"
#include "shell/winbase/hooks.h"
#include "shell/winbase/pictures.h"

namespace shell {

// A hook is reached only after this has run, so it belongs before the first window that may use
// one.
void InstallDialogHooks() {
  WindowHooks& h = Hooks();
  h.openFileDialog = [](int kind, pm::HWND owner, const std::string& dir, const std::string& name) {
    OpenFileDialog(kind, owner, dir, name);
  };
  h.destroyFileDialog = [](int kind) { DestroyFileDialog(kind); };
  h.openAbout = [](pm::HWND owner, bool withButtons) { OpenAbout(owner, withButtons); };
  h.openWelcome = [](pm::HWND owner) { OpenWelcome(owner); };
  h.destroyAbout = [] { DestroyAbout(); };
  h.dropMessage = [](pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
    return DropMessage(hwnd, msg, mp1, mp2);
  };
  h.endDropConversation = [] { EndDropConversation(); };
  h.createHelp = [](pm::HWND frame) { Help().Create(frame); };
  h.destroyHelp = [] { Help().Destroy(); };

  InstallPointerProvider();
  pm::SetBitmapProvider([](pm::ULONG id, pm::LONG cx, pm::LONG cy) { return LoadPicture(id, cx, cy); });
  formats::SetPromptHooks(PromptDialogs(RunRateDialog, RunSwapDialog));
  // The order matters: the first function displays a help panel, the second learns which window is
  // active.
  pm::SetHelpHooks({[](pm::ULONG panel) { return Help().Display(panel); },
                    [](pm::HWND active) { Help().SetActiveWindow(active); }});
}

}  // namespace shell
