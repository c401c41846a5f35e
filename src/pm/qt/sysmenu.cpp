// The system menu of frames and dialogs: its items, the popup, and the chosen command.
#include <QMenu>
#include <algorithm>

#include "pm/qt/qtws.h"
#include "pm/qt/widgets.h"

namespace pm {
namespace qt {

// Builds the default system menu, shows it as a Qt popup and turns a chosen id into a posted
// message. The entries live in the window's sysMenu vector, which the append and remove calls edit
// and the popup reads when it opens. A popup choice goes through WinSysMenuSelect like a direct
// call, so both meet the same check for a present, enabled item. An entry with empty text is a
// separator.
std::vector<MENUITEM> DefaultSysMenu(ULONG flags) {
  std::vector<MENUITEM> m;
  m.push_back({"Res~tore\tAlt+F5", SC_RESTORE, true});  // R is the main window's Reset Size
  m.push_back({"~Move\tAlt+F7", SC_MOVE, true});
  if (flags & FCF_SIZEBORDER) m.push_back({"~Size\tAlt+F8", SC_SIZE, true});
  if (flags & FCF_MINBUTTON) m.push_back({"Mi~nimize\tAlt+F9", SC_MINIMIZE, true});
  // Without its flag Maximize stays in the menu but disabled, while Size and Minimize are left
  // out.
  m.push_back({"Ma~ximize\tAlt+F10", SC_MAXIMIZE, (flags & FCF_MAXBUTTON) != 0});
  m.push_back({"~Hide\tAlt+F11", SC_HIDE, true});
  m.push_back({"", 0, true});
  m.push_back({"~Close\tAlt+F4", SC_CLOSE, true});
  m.push_back({"", 0, true});
  m.push_back({"Window ~List\tCtrl+Esc", SC_TASKMANAGER, true});
  return m;
}

void PopupSysMenu(HWND frame, QPoint globalPos) {
  Win* w = Find(frame);
  if (!w || !w->hasSysMenu) return;
  // The handler may edit the menu or destroy the window, so the pointer is looked up again
  // afterwards.
  Dispatch(TargetOf(w), WM_INITMENU, MPFROMSHORT(static_cast<int>(FID_SYSMENU)), 0);
  w = Find(frame);
  if (!w) return;
  QMenu menu(w->widget);
  // Starting at true drops a leading separator as well as repeated ones, such as those left after
  // items are removed.
  bool lastSep = true;
  for (const MENUITEM& it : w->sysMenu) {
    if (it.text.empty()) {
      if (!lastSep) menu.addSeparator();
      lastSep = true;
      continue;
    }
    QString t = ToQtText(it.text);
    QAction* a = menu.addAction(t);
    a->setData(static_cast<uint>(it.id));
    a->setEnabled(it.enabled);
    lastSep = false;
  }
  QAction* chosen = menu.exec(globalPos);
  if (chosen) WinSysMenuSelect(frame, chosen->data().toUInt());
}

}  // namespace qt

using namespace qt;

std::vector<MENUITEM> WinQuerySysMenu(HWND frame) {
  Win* w = Find(frame);
  return w ? w->sysMenu : std::vector<MENUITEM>{};
}

BOOL WinSysMenuAppend(HWND frame, const std::string& text, ULONG id) {
  Win* w = Find(frame);
  if (!w || !w->hasSysMenu) return 0;
  w->sysMenu.push_back({text, id, true});
  return 1;
}

BOOL WinSysMenuRemove(HWND frame, ULONG id) {
  Win* w = Find(frame);
  if (!w) return 0;
  auto& m = w->sysMenu;
  auto it = std::find_if(m.begin(), m.end(), [id](const MENUITEM& i) { return !i.text.empty() && i.id == id; });
  if (it == m.end()) return 0;
  m.erase(it);
  return 1;
}

BOOL WinSysMenuSelect(HWND frame, ULONG id) {
  Win* w = Find(frame);
  if (!w) return 0;
  bool found = false;
  for (auto& i : w->sysMenu)
    if (!i.text.empty() && i.id == id && i.enabled) found = true;
  if (!found) return 0;
  // 0x8000 to 0x80FF go to the frame itself as system commands; an appended id such as 0x8100
  // reaches the target as WM_COMMAND.
  if (id >= 0x8000 && id <= 0x80FF) {
    PostMessage(frame, WM_SYSCOMMAND, MPFROMSHORT(static_cast<int>(id)), MPFROM2SHORT(CMDSRC_MENU, 0));
  } else {
    PostMessage(TargetOf(w), WM_COMMAND, MPFROMSHORT(static_cast<int>(id)), MPFROM2SHORT(CMDSRC_MENU, 0));
  }
  return 1;
}

}  // namespace pm
