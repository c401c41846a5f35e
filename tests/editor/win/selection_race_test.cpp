// The selection is changed by a script (EDIT AREA, EDIT MANIPULATE) while the user works in
// the editor (placing marks, typing Start and End, choosing channels): under
// ThreadSanitizer the two must not race, and neither side ever sees half of the other's
// change.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "common/values.h"
#include "editor/win/editor.h"
#include "effects/selection.h"
#include "ids.h"
#include "pm/pm.h"
#include "pm/qt/qtws.h"
#include "rexx/context.h"
#include "rexx/host.h"
#include "rexx/language.h"
#include "sample/sample.h"
#include "settings/settings.h"

using namespace pm;
using namespace ids;

namespace {

constexpr std::int32_t kFrames = 80000;  // ten seconds at 8000 Hz

bool Ordered(const effects::Selection& s) { return s.start <= s.end; }

TEST(SelectionRace, AScriptAndTheEditorChangeTheSelectionAtOnce) {
  settings::Global().SetFlag(settings::SF_UNDO | settings::SF_RANGE_SELECTION |
                                 settings::SF_CHANNEL_SELECTION,
                             0);
  std::vector<std::int16_t> v(2 * kFrames, 5);
  sample::SampleFormat f;
  f.channels = 2;
  f.rate = 8000;
  f.size = 16;
  f.style = sample::STYLE_SIGNED;
  sample::Shared().Replace(f, 2 * kFrames, sample::Comment(), testing_support::MakeValues(v));
  effects::SetSelection({});
  rexx::TheHost().testMode = false;
  qt::AutoAnswerBoxes(true);
  editor::win::OpenEditor(0);
  const HWND dlg = editor::win::EditorWindow();
  ASSERT_NE(dlg, 0u);

  // The script's ranges lie in the second half, the editor's in the first: a selection
  // made of one side's start and the other's end is reversed.
  std::atomic<bool> done{false};
  std::atomic<int> torn{0}, scriptSteps{0};
  std::thread script([&] {
    rexx::ScriptContext ctx;
    const char* const commands[] = {
        "EDIT AREA PART START 0:06.0 END 0:07.0", "EDIT MANIPULATE 2",
        "EDIT AREA PART END 0:09.5 START 0:08.0", "EDIT MANIPULATE ALL",
        "EDIT AREA ENTIRE_SAMPLE"};
    for (int i = 0; !done || i < 200; ++i) {
      const std::string c = commands[i % 5];
      std::string result;
      EXPECT_EQ(rexx::DispatchCommand(ctx, c.data(), static_cast<long>(c.size()), result), 0)
          << c << ": " << result;
      if (!Ordered(effects::GetSelection())) ++torn;
      ++scriptSteps;
      if (i >= 5000) break;
    }
  });

  auto notify = [dlg](Id code, long frame) {
    WinSendMsg(dlg, UM_DISPLAY_NOTIFY, MPFROM2SHORT(0, static_cast<int>(code)), MPFROMLONG(frame));
  };
  auto type = [dlg](ULONG id, const std::string& text) {
    WinSetDlgItemText(dlg, id, text);
    WinSendMsg(dlg, WM_CONTROL, MPFROM2SHORT(static_cast<int>(id), EN_KILLFOCUS), 0);
  };
  for (int i = 0; i < 300; ++i) {
    notify(DN_MARK1_PLACED, 100 + i);
    notify(DN_MARK2_PLACED, 20000 + i);
    WinClickButton(dlg, ID_EDIT_PART);
    type(ID_EDIT_START, "0:00.5");
    type(ID_EDIT_END, "0:01.5");
    WinClickButton(dlg, ID_EDIT_SELECT_CHANNEL);
    WinClickButton(dlg, ID_EDIT_ALL_CHANNELS);
    WinClickButton(dlg, ID_EDIT_ENTIRE);
    const sample::SampleStore st = sample::Shared().Snapshot();
    WinSendMsg(dlg, UM_REFRESH, 1, MPFROMP(&st));
    if (!Ordered(effects::GetSelection())) ++torn;
  }
  done = true;
  script.join();

  EXPECT_EQ(torn, 0);
  EXPECT_GE(scriptSteps, 200);
  const effects::Selection s = effects::GetSelection();
  EXPECT_TRUE(Ordered(s));
  EXPECT_LE(s.end, kFrames);
  editor::win::DestroyEditor();
  qt::AutoAnswerBoxes(false);
  sample::Shared().Clear();
  effects::SetSelection({});
}

}  // namespace
