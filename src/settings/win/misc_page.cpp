// Misc page (dialog 88): undo, how files are read, and where the INI file lives. The
// location is a directory; empty means the default one of the user's configuration.
#include "formats/filetypes.h"
#include "settings/properties.h"
#include "settings/settings.h"
#include "settings/win/pages.h"
#include "shell/winbase/styles.h"

namespace settings::win {

using namespace pm;
using namespace shell::styles;
using namespace ids;

namespace {

// Only two-state boxes belong here, because StoreFlagBox treats any state but 1 as off. The ULaw
// box has a third state and is handled by hand in Load and Store.
const FlagBox kBoxes[] = {
    {ID_PROP_UNDO, SF_UNDO},
    {ID_PROP_REQUIRE_AU_HEADER, SF_REQUIRE_AU_HEADER},
    {ID_PROP_IGNORE_BLOCKS, SF_IGNORE_UNKNOWN_BLOCKS},
};

// The three states of "~Force all .au to ULaw": clear, checked, grey.
constexpr int kClear = 0, kChecked = 1, kGrey = 2;

void Load(HWND page) {
  LoadFlagBoxes(page, kBoxes);
  Settings& s = Global();
  // Two status bits give three states, and the force bit wins if both are set. The default status
  // 0x60307 contains 0x40000 but not 0x80000, so it shows grey.
  int ulaw = s.TestFlag(SF_AU_ULAW_FORCE) ? kChecked : s.TestFlag(SF_AU_ULAW_UNDECIDED) ? kGrey : kClear;
  WinCheckButton(page, ID_PROP_FORCE_ULAW, ulaw);
  WinSetDlgItemText(page, ID_PROP_INI_PATH, s.Read([](const Values& v) { return TextOf(v.iniPath); }));
}

void Store(HWND page) {
  Settings& s = Global();
  // Cut to 259 characters, so that the location and its NUL fit a Text.
  std::string location = WinQueryDlgItemText(page, ID_PROP_INI_PATH).substr(0, kTextSize - 1);
  // An invalid location only brings up the message; the rest of the page is still stored below.
  if (ApplyIniLocation(s, location) == IniLocation::Invalid)
    WinMessageBox(MainFrame(),
                  "The .ini path specified is not an existing directory.\n"
                  "The location of the .ini path unchanged.",
                  "invalid .ini path", MB_OK | MB_ERROR | MB_MOVEABLE);
  StoreFlagBoxes(page, kBoxes);
  int ulaw = WinQueryButtonCheckstate(page, ID_PROP_FORCE_ULAW);
  // Both bits are written each time, so that at most one stays set: grey gives undecided 1 and
  // force 0, checked gives 0 and 1, clear gives 0 and 0.
  s.SetFlag(SF_AU_ULAW_UNDECIDED, ulaw == kGrey ? 1 : 0);
  s.SetFlag(SF_AU_ULAW_FORCE, ulaw == kChecked ? 1 : 0);
  // Must come after StoreFlagBoxes, so that the new SF_IGNORE_UNKNOWN_BLOCKS is already in the
  // status word when it runs.
  formats::ApplyUnknownChunkSetting();
}

}  // namespace

namespace {

const DLGTEMPLATE& MiscPageTemplate() {
  static const DLGTEMPLATE t = [] {
    DLGTEMPLATE d;
    d.id = DLG_PROP_MISC;
    d.cx = 236;
    d.cy = 124;
    d.flags = 0;
    d.items = {
        {WC_BUTTON, "Enable ~UNDO", ID_PROP_UNDO, 12, 98, 200, 10, kCheckTabFirst},
        {WC_BUTTON, "~Ignore unknown header blocks", ID_PROP_IGNORE_BLOCKS, 12, 84, 200, 10, kCheckTab},
        {WC_BUTTON, "~Require header in .au files", ID_PROP_REQUIRE_AU_HEADER, 12, 70, 200, 10, kCheckTab},
        {WC_BUTTON, "~Force all .au to ULaw", ID_PROP_FORCE_ULAW, 12, 56, 200, 10,
         WS_VISIBLE | WS_TABSTOP | BS_AUTO3STATE},
        {WC_STATIC, "Location of .INI", 0, 12, 32, 200, 10, kLabel},
        {WC_ENTRYFIELD, "", ID_PROP_INI_PATH, 12, 18, 212, 12, kEntry},
    };
    return d;
  }();
  return t;
}

void Create(HWND page) {
  // The same 259 characters that Store cuts to, so typed text is not shortened there.
  WinSetEntryTextLimit(WinWindowFromID(page, ID_PROP_INI_PATH), kTextSize - 1);
}

}  // namespace

const PageKind& MiscPage() {
  // The control function is left out and stays null, so PAGEPROC passes this page's WM_CONTROL on
  // to PageDefault.
  static const PageKind k{DLG_PROP_MISC, "Misc", "Set Miscellaneous Parameters", HELP_PROP_MISC,
                          MiscPageTemplate, Load, Store, Create};
  return k;
}

}  // namespace settings::win
