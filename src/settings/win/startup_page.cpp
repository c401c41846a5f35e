// Startup page (dialog 85): what the program keeps between runs and shows at the start.
#include "settings/settings.h"
#include "settings/win/pages.h"
#include "shell/winbase/styles.h"

namespace settings::win {

using namespace pm;
using namespace shell::styles;
using namespace ids;

namespace {

// Pairs each check box with its settings flag. Loading and storing the page both use this one
// table, so a box added here also needs an item with the same id in the template below.
const FlagBox kBoxes[] = {
    {ID_PROP_FOOTNOTE, SF_FOOTNOTE},
    {ID_PROP_SAVE_POSITIONS, SF_SAVE_PLACEMENTS},
    {ID_PROP_SAVE_OPEN_PATHS, SF_SAVE_OPEN_PATHS},
    {ID_PROP_SAVE_SAVE_PATHS, SF_SAVE_SAVE_PATHS},
};

}  // namespace

namespace {

// Built on the first call and kept for the program's life, so the returned reference stays valid.
const DLGTEMPLATE& StartupPageTemplate() {
  static const DLGTEMPLATE t = [] {
    DLGTEMPLATE d;
    d.id = DLG_PROP_STARTUP;
    d.cx = 236;
    d.cy = 124;
    d.flags = 0;
    // The boxes are 14 apart, from y 92 down to 50. Only the first carries kCheckTabFirst, so a
    // box put before it has to take that style over.
    d.items = {
        {WC_BUTTON, "Show ~Footnote display", ID_PROP_FOOTNOTE, 12, 92, 200, 10, kCheckTabFirst},
        {WC_BUTTON, "Save ~Window positions", ID_PROP_SAVE_POSITIONS, 12, 78, 200, 10, kCheckTab},
        {WC_BUTTON, "Save file ~Open paths", ID_PROP_SAVE_OPEN_PATHS, 12, 64, 200, 10, kCheckTab},
        {WC_BUTTON, "Save file ~Save paths", ID_PROP_SAVE_SAVE_PATHS, 12, 50, 200, 10, kCheckTab},
    };
    return d;
  }();
  return t;
}

}  // namespace

const PageKind& StartupPage() {
  static const PageKind k{DLG_PROP_STARTUP, "Startup", "Set Startup Parameters", HELP_PROP_STARTUP,
                          StartupPageTemplate,
                          [](HWND page) { LoadFlagBoxes(page, kBoxes); },
                          [](HWND page) { StoreFlagBoxes(page, kBoxes); }};
  return k;
}

}  // namespace settings::win
