// The windows a script opens, closes and turns with DISPLAY. The window code fills these
// (the script host itself knows no windows); every entry is called on the script thread and
// reaches the windows through the window thread. Without them DISPLAY changes nothing.
#pragma once
#include <functional>

namespace rexx {

enum class DisplayWindow { Open, Save, Editor, Tools, Properties, Audio };

struct DisplayHooks {
  // Opens the window through the main window unless it is open, and waits until it exists
  // (once a second, at most nine times).
  std::function<void(DisplayWindow)> open;
  // Asks an open window to close.
  std::function<void(DisplayWindow)> close;
  // Turns an open notebook (tools or properties) to the page of a page dialog id; an id not
  // in its page table changes nothing.
  std::function<void(DisplayWindow, int pageDialog)> turnToPage;
  // Shows channel 1 to 4 in an open editor when the sample has that channel.
  std::function<void(int channel)> showChannel;
};

void SetDisplayHooks(DisplayHooks hooks);

}  // namespace rexx
