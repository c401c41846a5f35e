// DISPLAY window keyword value [CHANNEL channel]: opens, closes and turns the program's
// windows through the window code's hooks.
#include <mutex>

#include "ids.h"
#include "pm/api.h"
#include "rexx/context.h"
#include "rexx/display.h"
#include "rexx/groups.h"
#include "rexx/host.h"
#include "sample/sample.h"

namespace rexx {
namespace {

std::mutex g_m;
DisplayHooks g_hooks;

// Returns a copy, so the mutex is already free when a hook runs. A hook may block on the window
// thread, and holding g_m meanwhile would stall SetDisplayHooks.
DisplayHooks Hooks() {
  std::lock_guard<std::mutex> lock(g_m);
  return g_hooks;
}

struct Target {
  int keyword;
  DisplayWindow window;
};
// The two page keywords share a window with TOOLS and PROPERTIES, so a page request can open its
// notebook first.
const Target kTargets[] = {
    {K_OPEN, DisplayWindow::Open},        {K_SAVE, DisplayWindow::Save},
    {K_EDITOR, DisplayWindow::Editor},    {K_TOOLS, DisplayWindow::Tools},
    {K_PROPERTIES, DisplayWindow::Properties}, {K_AUDIO, DisplayWindow::Audio},
    {K_TOOLPAGE, DisplayWindow::Tools},   {K_PROPPAGE, DisplayWindow::Properties},
};

// The page dialogs, in the order of the tool page and property page words.
const ids::Id kToolPages[] = {
    ids::DLG_INFO,         ids::DLG_TYPE,           ids::DLG_SECTION_CHANNELS,
    ids::DLG_AVERAGE,      ids::DLG_DUPLICATE,      ids::DLG_SECTION_SAMPLE,
    ids::DLG_RATE,         ids::DLG_SPEED,          ids::DLG_SECTION_FILTERS,
    ids::DLG_BANDPASS,     ids::DLG_LOWPASS,        ids::DLG_SECTION_EFFECTS,
    ids::DLG_ECHO,         ids::DLG_INVERT,         ids::DLG_REVERSE,
    ids::DLG_VIBRO,        ids::DLG_SECTION_VOLUME, ids::DLG_FADE,
    ids::DLG_VOLUME,       ids::DLG_BALANCE};
// Indexed by the matched word less one: the third property page word gives entry 2, DLG_PROP_MISC.
// Reordering either the words or this table turns to the wrong page.
const ids::Id kPropertyPages[] = {ids::DLG_PROP_AUDIO, ids::DLG_PROP_MEMORY, ids::DLG_PROP_MISC,
                                  ids::DLG_PROP_REXX, ids::DLG_PROP_STARTUP};

// The keyword errors are reported with the EDIT group's base, the value errors with
// DISPLAY's own.
int Fail(std::string& result, std::string text, int base, int kind) {
  result = std::move(text);
  return Code(base, kind);
}

int MissingValue(std::string& result, int keyword) {
  return Fail(result, Format(msg::kMissingParam, KeywordName(keyword)), B_DISPLAY, E_MISSING_PARAM);
}

// EDITOR YES CHANNEL n, read once the editor is open: the one part of a command that is
// parsed after an action. It keeps the rule itself, so its channel is shown only when
// nothing follows.
Request EditorChannel(const Tokens& t, bool act, const DisplayHooks& hooks, std::string& result) {
  if (LookupKeyword(At(t, 2)) != K_CHANNEL)
    return Fail(result, Format(msg::kNotApply, t[2]), B_EDIT, E_NOT_APPLY);
  int n = MatchWord(Kind::Channel, At(t, 3), result);
  if (n < 0) return MissingValue(result, K_CHANNEL);
  if (n == 0) return Code(B_DISPLAY, E_NOT_ACCEPTED);
  if (!act || !hooks.showChannel) return Request::Accept(4);
  return Request::Accept(4, [n, &hooks](std::string&) {
    if (sample::Shared().Current().format.channels >= n) hooks.showChannel(n);
    return 0;
  });
}

}  // namespace

void SetDisplayHooks(DisplayHooks hooks) {
  std::lock_guard<std::mutex> lock(g_m);
  g_hooks = std::move(hooks);
}

Request ParseDisplay(ScriptContext&, const Tokens& t, std::string& result) {
  int k = LookupKeyword(At(t, 0));
  if (k == K_MISSING) return Fail(result, msg::kMissingKeyword, B_EDIT, E_MISSING_KEYWORD);
  const Target* target = nullptr;
  for (const Target& x : kTargets)
    if (x.keyword == k) target = &x;
  if (!target) return Fail(result, Format(msg::kNotApply, t[0]), B_EDIT, E_NOT_APPLY);

  const bool page = k == K_TOOLPAGE || k == K_PROPPAGE;
  Kind kind = k == K_TOOLPAGE ? Kind::ToolPage : k == K_PROPPAGE ? Kind::PropPage : Kind::YesNo;
  int w = MatchWord(kind, At(t, 1), result);
  if (w < 0) return MissingValue(result, k);
  if (w == 0) return Code(B_DISPLAY, E_NOT_ACCEPTED);

  const bool act = !TheHost().testMode;
  const bool open = page || w == 1;
  const int pageDialog =
      !page ? 0 : static_cast<int>(k == K_TOOLPAGE ? kToolPages[w - 1] : kPropertyPages[w - 1]);
  const DisplayWindow window = target->window;
  // Opens, closes or turns; the hooks as they are once the windows are up.
  auto show = [act, open, page, window, pageDialog] {
    // A window that was never opened needs no closing.
    if (act && open) pm::EnsureWindows();
    const DisplayHooks hooks = Hooks();
    if (act) {
      auto& call = open ? hooks.open : hooks.close;
      if (call) call(window);
      if (page && hooks.turnToPage) hooks.turnToPage(window, pageDialog);
    }
    return hooks;
  };
  // The editor opens before what follows EDITOR YES is read.
  if (k == K_EDITOR && open && t.size() > 2)
    return Request::Accept(t.size(), [show, act, &t](std::string& r) {
      const DisplayHooks hooks = show();
      return Carry(EditorChannel(t, act, hooks, r), t, r);
    });
  return Request::Accept(2, [show](std::string&) {
    show();
    return 0;
  });
}

}  // namespace rexx
