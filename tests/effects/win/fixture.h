// A tools notebook over a stand-in main window that records what it is told.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

// Before Qt: the effect parameters have a member Qt's keywords would take.
#include "common/values.h"
#include "effects/effects.h"
#include "effects/win/tools_window.h"
#include "ids.h"
#include "pm/pm.h"
#include "pm/qt/qtws.h"
#include "process/process.h"
#include "sample/sample.h"
#include "settings/settings.h"
#include "shell/winbase/hooks.h"

namespace tools_test {

struct Command {
  pm::ULONG id;
  pm::MPARAM mp2;
};

class ToolsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A sample of the given layout with these values (WAV, signed 16 bits).
  static void Load(std::int16_t channels, std::int32_t rate, const std::vector<std::int16_t>& v,
                   const std::string& comment = "", std::int32_t type = 13);
  static std::vector<std::int16_t> Values();
  pm::HWND Open();
  static pm::HWND Page(pm::ULONG dialog) { return effects::win::PageWindow(dialog); }
  // Runs posted messages until the job is idle again (false when it never got there).
  static bool WaitIdle();
  template <class P>
  static bool PumpUntil(P pred) {
    for (int i = 0; i < 2000 && !pred(); ++i) pm::WinProcessPending(5);
    return pred();
  }
  static bool Enabled(pm::HWND page, pm::ULONG id) { return pm::WinIsControlEnabled(page, id) != 0; }
  static bool Checked(pm::HWND page, pm::ULONG id) { return pm::WinQueryButtonCheckstate(page, id) != 0; }
  // A button clicked as the user does: check it and tell its page.
  static void Click(pm::HWND page, pm::ULONG id);
  std::vector<int> Progress() const;  // CMD_PROGRESS percentages in order
  int Count(pm::ULONG command) const;

  pm::HWND frame_ = 0, client_ = 0;

 public:
  static std::vector<Command> commands_;
  static std::vector<pm::ULONG> helpShown_;
  static bool helpWorks_;
};

}  // namespace tools_test
