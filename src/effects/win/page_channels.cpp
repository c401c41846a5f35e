// The average, duplicate and balance channel pages.
#include "effects/win/pages.h"
#include "shell/winbase/styles.h"

namespace effects::win {

using namespace pm;
using namespace shell::styles;
using namespace ids;

namespace {

// In bit order: row i of the average page goes with bit i of the tick masks.
const char* const kInputs[] = {"Front Left", "Front Right", "Rear Left", "Rear Right"};

// ---- average -------------------------------------------------------------------------
struct AveragePage {
  int mode = 0;       // 0 none, 1 "4 to 1" or a stereo source, 2 "4 to 2"
  // Its meaning depends on the source. For stereo it is 1 left, 2 right, 3 centre; for four
  // channels it holds tick bits, the L column in bits 0..3 and the R column in bits 4..7.
  int selection = 3;  // centre
};
// Static, so the choices outlast the dialog window and the next refresh shows them again.
AveragePage g_avg;

void AverageRColumn(HWND hwnd, bool enable) {
  for (ULONG i = 0; i < 4; ++i) WinEnableControl(hwnd, ID_AVG_R_FIRST + i, enable);
}
void AverageFourChannel(HWND hwnd, bool enable) {
  EnableAll(hwnd, {ID_AVG_4TO2, ID_AVG_4TO1}, enable);
  for (ULONG i = 0; i < 4; ++i) WinEnableControl(hwnd, ID_AVG_L_FIRST + i, enable);
  // This switches the R column as well, so a caller that wants it off for "4 to 1" must disable it
  // afterwards.
  AverageRColumn(hwnd, enable);
}
// Bit i of each mask sets row i: 0x5 ticks rows 0 and 2, the two left inputs.
void AverageTicks(HWND hwnd, int lBits, int rBits) {
  for (ULONG i = 0; i < 4; ++i) {
    WinCheckButton(hwnd, ID_AVG_L_FIRST + i, (lBits >> i) & 1);
    WinCheckButton(hwnd, ID_AVG_R_FIRST + i, (rBits >> i) & 1);
  }
}
// The reverse of AverageTicks for one column: ticks in rows 1 and 3 give 0xA.
int Ticked(HWND hwnd, ULONG first) {
  int bits = 0;
  for (ULONG i = 0; i < 4; ++i)
    if (WinQueryButtonCheckstate(hwnd, first + i)) bits |= 1 << i;
  return bits;
}
int Channels(MPARAM mp2) {
  const sample::SampleStore* st = StoreOf(mp2);
  // An absent store and an empty sample both count as 0 channels.
  return st && st->current.count ? st->current.format.channels : 0;
}

// ---- duplicate -----------------------------------------------------------------------
struct DuplicatePage {
  int outputs = 2;
  // 165 is 0xA5: the left input goes to outputs 0 and 2 (low half 0x5), the right input to outputs
  // 1 and 3 (high half 0xA).
  int routing = 165;
};
DuplicatePage g_dupe;

void DupeGrid(HWND hwnd, bool enable) {
  for (ULONG id = ID_DUPE_GRID_FIRST; id <= ID_DUPE_GRID_LAST; ++id) WinEnableControl(hwnd, id, enable);
}
// The grid's buttons in pairs (left input, right input) for each output; left bits 0..3,
// right bits 4..7.
ULONG GridButton(int output, bool rightInput) {
  // Output 2 with the right input is the first id plus 5.
  return ID_DUPE_GRID_FIRST + static_cast<ULONG>(output * 2 + (rightInput ? 1 : 0));
}

// ---- balance -------------------------------------------------------------------------
struct BalancePage {
  std::int16_t method = METHOD_LINE;
  std::int16_t direction = DIRECTION_IN;
  std::int16_t percent[4] = {100, 100, 100, 100};
  std::uint64_t block = 0;  // by its serial: a later block may take the same address
  // No real sample has this count, so the first refresh cannot take the page for up to date.
  std::int32_t count = -1;
  // Its address is sent with the start command, so it lives here and not on the handler's stack.
  BalanceParams record;
};
BalancePage g_bal;

constexpr ULONG kBalLabelFirst = ID_BAL_LABEL_FIRST;
// Indices 0..3 are the four-channel fields and 4..5 the stereo ones; the labels have consecutive
// ids in the same order.
constexpr ULONG kBalFields[] = {ID_BAL_FL, ID_BAL_FR, ID_BAL_RL, ID_BAL_RR, ID_BAL_L, ID_BAL_R};
// Ordered as the method values from METHOD_LINE up, because the page converts between index and
// method by adding or subtracting METHOD_LINE.
constexpr ULONG kBalMethods[] = {ID_BAL_LINE, ID_BAL_SLOW, ID_BAL_FAST, ID_BAL_STEP};

void ShowField(HWND hwnd, int i, bool show) {
  WinShowWindow(WinWindowFromID(hwnd, kBalFields[i]), show);
  WinShowWindow(WinWindowFromID(hwnd, kBalLabelFirst + static_cast<ULONG>(i)), show);
}

void BalancePictures(HWND hwnd) {
  // Pictures come in pairs, in and out, for each method. The slow curve (i = 1) going out is
  // therefore PIC_CURVE_FIRST + 1 + 2 = PIC_CURVE_FIRST + 3.
  const ULONG b = g_bal.direction == DIRECTION_IN ? PIC_CURVE_FIRST : PIC_CURVE_FIRST + 1;
  const ULONG windows[] = {ID_BAL_PICTURE_LINE, ID_BAL_PICTURE_SLOW, ID_BAL_PICTURE_FAST, ID_BAL_PICTURE_STEP};
  for (ULONG i = 0; i < 4; ++i) WinSendDlgItemMsg(hwnd, windows[i], UM_SET_PICTURE, b + 2 * i, 0);
}

void BalanceChoices(HWND hwnd, bool enable) {
  // Apply is switched along with the rest, so a caller that must keep it off does so after this
  // call.
  EnableAll(hwnd, {ID_BAL_IN, ID_BAL_OUT, ID_BAL_LINE, ID_BAL_SLOW, ID_BAL_FAST, ID_BAL_STEP, ID_BAL_APPLY}, enable);
}

}  // namespace

const DLGTEMPLATE& AverageTemplate() {
  // Built on the first call and kept, so the returned reference stays valid for the life of the
  // program.
  static const DLGTEMPLATE t = [] {
    DLGTEMPLATE d = PageTemplate(DLG_AVERAGE, "Average Channels");
    d.items = {
        {WC_STATIC, "2 Channels to 1", 0, 6, 86, 144, 26, kGroupBox},
        {WC_BUTTON, "Left", ID_AVG_LEFT, 12, 90, 42, 10, kRadio | WS_GROUP | WS_TABSTOP},
        {WC_BUTTON, "Center", ID_AVG_CENTER, 58, 90, 42, 10, kRadio},
        {WC_BUTTON, "Right", ID_AVG_RIGHT, 104, 90, 42, 10, kRadio},
        {WC_STATIC, "4 Channel Source", 0, 6, 14, 144, 70, kGroupBox},
        {WC_BUTTON, "4 to 2 Channels", ID_AVG_4TO2, 12, 65, 100, 9, kRadio | WS_GROUP | WS_TABSTOP},
        {WC_BUTTON, "4 to 1 Channels", ID_AVG_4TO1, 12, 56, 100, 9, kRadio},
        {WC_STATIC, "L", 0, 84, 48, 14, 8, kLabelCentred},
        {WC_STATIC, "R", 0, 108, 48, 14, 8, kLabelCentred},
    };
    for (ULONG i = 0; i < 4; ++i) {
      // Rows go downward from 40 in steps of 8: 40, 32, 24, 16.
      const SHORT y = static_cast<SHORT>(40 - 8 * static_cast<int>(i));
      d.items.push_back({WC_STATIC, kInputs[i], 0, 12, y, 64, 8, kLabel});
      // Only the first tick box opens a group and takes the tab stop.
      d.items.push_back({WC_BUTTON, "", ID_AVG_L_FIRST + i, 86, y, 12, 8, kCheck | (i == 0 ? WS_GROUP | WS_TABSTOP : 0)});
      d.items.push_back({WC_BUTTON, "", ID_AVG_R_FIRST + i, 110, y, 12, 8, kCheck});
    }
    d.items.push_back({WC_BUTTON, "~Apply", ID_AVG_APPLY, 98, 0, 52, 13, kPushFirstDisabled});
    return d;
  }();
  return t;
}

// A refresh fits the controls to the sample's channel count, clicks keep the mode in g_avg, and
// Apply gathers the ticks or the radio choice into one start command. Apply goes grey when pressed
// and is enabled again by a refresh with a suitable sample.
MRESULT EXPENTRY AVGDLGPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case UM_REFRESH: {
      ShowPointer();
      if (!StoreOf(mp2) || StoreOf(mp2)->current.count == 0) {
        WinEnableControl(hwnd, ID_AVG_APPLY, FALSE);
        return 0;
      }
      const int channels = Channels(mp2);
      if (g_avg.selection == 0) g_avg.selection = 3;
      if (channels == 2) {
        AverageFourChannel(hwnd, false);
        EnableAll(hwnd, {ID_AVG_LEFT, ID_AVG_CENTER, ID_AVG_RIGHT, ID_AVG_APPLY}, true);
        g_avg.mode = 1;
      } else if (channels == 4) {
        AverageFourChannel(hwnd, true);
        EnableAll(hwnd, {ID_AVG_LEFT, ID_AVG_CENTER, ID_AVG_RIGHT}, false);
        AverageTicks(hwnd, 0xF, 0);
        WinEnableControl(hwnd, ID_AVG_APPLY, TRUE);
        // Mode 0 is left behind by a sample with neither two nor four channels; "4 to 1" then
        // becomes the choice.
        if (g_avg.mode == 0) g_avg.mode = 1;
        // Must follow AverageFourChannel, which has just enabled this column.
        if (g_avg.mode == 1) AverageRColumn(hwnd, false);
      } else {
        AverageFourChannel(hwnd, false);
        EnableAll(hwnd, {ID_AVG_LEFT, ID_AVG_CENTER, ID_AVG_RIGHT, ID_AVG_APPLY}, false);
        g_avg.mode = 0;
      }
      // A value other than 1 or 2, such as tick bits from a four-channel run, shows as Center.
      const ULONG radio = g_avg.selection == 1 ? ID_AVG_LEFT : g_avg.selection == 2 ? ID_AVG_RIGHT : ID_AVG_CENTER;
      WinCheckButton(hwnd, radio, 1);
      if (channels == 4) WinCheckButton(hwnd, g_avg.mode == 2 ? ID_AVG_4TO2 : ID_AVG_4TO1, 1);
      return 0;
    }
    case WM_CONTROL: {
      const ULONG id = static_cast<USHORT>(SHORT1FROMMP(mp1));
      if (SHORT2FROMMP(mp1) != BN_CLICKED) return 0;
      if (id == ID_AVG_4TO2) {
        AverageTicks(hwnd, 0x5, 0xA);  // L: front left and rear left; R: the right ones
        AverageRColumn(hwnd, true);
        g_avg.mode = 2;
      } else if (id == ID_AVG_4TO1) {
        // The R ticks are passed back unchanged: the column is only disabled, and Apply reads it
        // in mode 2 alone.
        AverageTicks(hwnd, 0xF, Ticked(hwnd, ID_AVG_R_FIRST));
        AverageRColumn(hwnd, false);
        g_avg.mode = 1;
      }
      return 0;
    }
    case WM_COMMAND: {
      if (static_cast<USHORT>(SHORT1FROMMP(mp1)) != ID_AVG_APPLY) return 0;
      // Tested before the button is disabled, so a refusal leaves Apply ready for another try.
      if (!LockFree("Average")) return 0;
      WinEnableControl(hwnd, ID_AVG_APPLY, FALSE);
      // Read from the shared sample at the moment of the press, not remembered from the last
      // refresh.
      const int channels = sample::Shared().Current().format.channels;
      if (channels == 4) {
        g_avg.selection = Ticked(hwnd, ID_AVG_L_FIRST);
        // With L ticks 0x5 and R ticks 0xA the selection becomes 0xA5.
        if (g_avg.mode == 2) g_avg.selection |= Ticked(hwnd, ID_AVG_R_FIRST) << 4;
      } else if (channels == 2) {
        const ULONG checked = WinQueryCheckedRadio(hwnd, ID_AVG_LEFT);
        g_avg.selection = checked == ID_AVG_LEFT ? 1 : checked == ID_AVG_RIGHT ? 2 : 3;
      } else {
        return 0;
      }
      // The mode travels in the low half of mp2 and the selection in the high half.
      SendStart(hwnd, CMD_APPLY_AVERAGE, MPFROM2SHORT(g_avg.mode, g_avg.selection));
      return 0;
    }
    default: break;
  }
  return PageDefault(hwnd, msg, mp1, mp2);
}

const DLGTEMPLATE& DuplicateTemplate() {
  static const DLGTEMPLATE t = [] {
    DLGTEMPLATE d = PageTemplate(DLG_DUPLICATE, "Duplicate Channels");
    d.items = {
        {WC_STATIC, "1 Channel", 0, 6, 86, 144, 26, kGroupBox},
        {WC_BUTTON, "to 2", ID_DUPE_TO2, 12, 92, 50, 10, kRadio | WS_GROUP | WS_TABSTOP},
        {WC_BUTTON, "to 4", ID_DUPE_TO4, 70, 92, 50, 10, kRadio},
        {WC_STATIC, "2 Channels", 0, 6, 18, 144, 66, kGroupBox},
        {WC_STATIC, "Output", 0, 12, 64, 36, 9, kLabel},
        {WC_STATIC, "Front", 0, 50, 64, 46, 9, kLabelCentred},
        {WC_STATIC, "Rear", 0, 100, 64, 46, 9, kLabelCentred},
        {WC_STATIC, "Left", 0, 50, 54, 23, 9, kLabelCentred},
        {WC_STATIC, "Right", 0, 73, 54, 23, 9, kLabelCentred},
        {WC_STATIC, "Left", 0, 100, 54, 23, 9, kLabelCentred},
        {WC_STATIC, "Right", 0, 123, 54, 23, 9, kLabelCentred},
        {WC_STATIC, "Input L", 0, 12, 42, 36, 10, kLabel},
        {WC_STATIC, "Input R", 0, 12, 28, 36, 10, kLabel},
    };
    // One column per output. Each column is a radio group of its own, opened by the left-input
    // button, so choosing an input for one output leaves the other outputs alone.
    const SHORT xs[] = {56, 79, 106, 129};
    for (int out = 0; out < 4; ++out) {
      d.items.push_back({WC_BUTTON, "", GridButton(out, false), xs[out], 42, 12, 10,
                         kRadio | WS_GROUP | (out == 0 ? WS_TABSTOP : 0)});
      d.items.push_back({WC_BUTTON, "", GridButton(out, true), xs[out], 28, 12, 10, kRadio});
    }
    d.items.push_back({WC_BUTTON, "~Apply", ID_DUPE_APPLY, 98, 2, 52, 14, kPushFirstDisabled});
    return d;
  }();
  return t;
}

MRESULT EXPENTRY DUPEDLGPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case UM_REFRESH: {
      ShowPointer();
      const int channels = Channels(mp2);
      if (channels == 0) return 0;
      if (channels == 1) {
        DupeGrid(hwnd, false);
        EnableAll(hwnd, {ID_DUPE_TO2, ID_DUPE_TO4, ID_DUPE_APPLY}, true);
        // Anything but 4 is brought to 2, so the stored count agrees with the button shown.
        if (g_dupe.outputs == 4) {
          WinCheckButton(hwnd, ID_DUPE_TO4, 1);
        } else {
          WinCheckButton(hwnd, ID_DUPE_TO2, 1);
          g_dupe.outputs = 2;
        }
      } else if (channels == 2) {
        if (g_dupe.outputs == 0) g_dupe.outputs = 4;
        DupeGrid(hwnd, true);
        EnableAll(hwnd, {ID_DUPE_TO2, ID_DUPE_TO4}, false);
        // A mono run stores a routing of 0, which would leave the grid without a choice; the
        // default routing comes back here.
        if (g_dupe.routing == 0) g_dupe.routing = 165;
        for (int out = 0; out < 4; ++out) {
          if ((g_dupe.routing >> (out + 4)) & 1) WinCheckButton(hwnd, GridButton(out, true), 1);
          if ((g_dupe.routing >> out) & 1) WinCheckButton(hwnd, GridButton(out, false), 1);
        }
        WinEnableControl(hwnd, ID_DUPE_APPLY, TRUE);
      } else {
        DupeGrid(hwnd, false);
        EnableAll(hwnd, {ID_DUPE_TO2, ID_DUPE_TO4, ID_DUPE_APPLY}, false);
      }
      return 0;
    }
    case WM_COMMAND: {
      if (static_cast<USHORT>(SHORT1FROMMP(mp1)) != ID_DUPE_APPLY) return 0;
      if (!LockFree("Dupe")) return 0;
      WinEnableControl(hwnd, ID_DUPE_APPLY, FALSE);
      const int channels = sample::Shared().Current().format.channels;
      if (channels == 1) {
        // The grid has no say for a mono sample, so no routing bits are sent.
        g_dupe.routing = 0;
        g_dupe.outputs = WinQueryButtonCheckstate(hwnd, ID_DUPE_TO4) ? 4 : 2;
      } else if (channels == 2) {
        g_dupe.routing = 0;
        // Rebuilt from the buttons with the bit layout the refresh reads: left on outputs 0 and 2
        // with right on 1 and 3 gives 5 + 160 = 165.
        for (int out = 0; out < 4; ++out) {
          if (WinQueryButtonCheckstate(hwnd, GridButton(out, false))) g_dupe.routing |= 1 << out;
          if (WinQueryButtonCheckstate(hwnd, GridButton(out, true))) g_dupe.routing |= 1 << (out + 4);
        }
        g_dupe.outputs = 4;
      } else {
        return 0;
      }
      SendStart(hwnd, CMD_APPLY_DUPLICATE, MPFROM2SHORT(g_dupe.outputs, g_dupe.routing));
      return 0;
    }
    default: break;
  }
  return PageDefault(hwnd, msg, mp1, mp2);
}

const DLGTEMPLATE& BalanceTemplate() {
  static const DLGTEMPLATE t = [] {
    DLGTEMPLATE d = PageTemplate(DLG_BALANCE, "Balance channels");
    const char* const labels[] = {"%FL", "%FR", "%RL", "%RR", "%L", "%R"};
    // The stereo fields share the places of the first two four-channel fields; ShowField keeps one
    // set hidden.
    const SHORT xs[] = {6, 52, 6, 52, 6, 52}, ys[] = {98, 98, 86, 86, 98, 98};
    for (int i = 0; i < 6; ++i) {
      d.items.push_back({WC_STATIC, labels[i], kBalLabelFirst + static_cast<ULONG>(i), xs[i], ys[i], 18, 10, kLabel});
      d.items.push_back({WC_ENTRYFIELD, "100", kBalFields[i], static_cast<SHORT>(xs[i] + 19), ys[i], 24, 10,
                         kEntryRight});
    }
    const ULONG off = WS_DISABLED;
    for (const DLGITEM& it : std::vector<DLGITEM>{
             {WC_STATIC, "Dir", 0, 100, 76, 50, 36, kGroupBox},
             {WC_BUTTON, "~In", ID_BAL_IN, 106, 92, 40, 10, kRadio | off | WS_GROUP | WS_TABSTOP},
             {WC_BUTTON, "~Out", ID_BAL_OUT, 106, 80, 40, 10, kRadio | off},
             {WC_STATIC, "Method", 0, 6, 20, 144, 54, kGroupBox},
             {WC_BUTTON, "~Line", ID_BAL_LINE, 12, 52, 36, 10, kRadio | off | WS_GROUP | WS_TABSTOP},
             {"BalanceBitmapWindow1", "", ID_BAL_PICTURE_LINE, 48, 46, 26, 20, WS_VISIBLE},
             {WC_BUTTON, "~Fast", ID_BAL_FAST, 12, 28, 36, 10, kRadio | off},
             {"BalanceBitmapWindow3", "", ID_BAL_PICTURE_FAST, 48, 24, 26, 20, WS_VISIBLE},
             {WC_BUTTON, "~Slow", ID_BAL_SLOW, 82, 52, 36, 10, kRadio | off},
             {"BalanceBitmapWindow2", "", ID_BAL_PICTURE_SLOW, 118, 46, 26, 20, WS_VISIBLE},
             {WC_BUTTON, "S~tep", ID_BAL_STEP, 82, 28, 36, 10, kRadio | off},
             {"BalanceBitmapWindow4", "", ID_BAL_PICTURE_STEP, 118, 24, 26, 20, WS_VISIBLE},
             {WC_BUTTON, "Global Range", ID_GLOBAL_RANGE, 6, 4, 80, 10, kCheckDisabled | WS_GROUP},
             {WC_BUTTON, "~Apply", ID_BAL_APPLY, 98, 2, 52, 14, kPushFirstDisabled},
         })
      d.items.push_back(it);
    return d;
  }();
  return t;
}

MRESULT EXPENTRY BALANCEDLGPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    // Percentages and direction start afresh with each dialog, while the method is kept. Resetting
    // the block and count makes the next refresh fill the page.
    case WM_INITDLG:
      WinEnableControl(hwnd, ID_BAL_APPLY, FALSE);
      WinCheckButton(hwnd, ID_GLOBAL_RANGE, 1);
      for (std::int16_t& p : g_bal.percent) p = 100;
      g_bal.direction = DIRECTION_IN;
      g_bal.block = 0;
      g_bal.count = -1;
      return 0;
    case UM_REFRESH: {
      ShowPointer();
      const sample::SampleStore* st = StoreOf(mp2);
      if (!st || st->current.count == 0) {
        BalanceChoices(hwnd, false);
        return 0;
      }
      const std::uint64_t block = st->current.data ? st->current.data.Cache()->Serial() : 0;
      // With mp1 zero and the same block and count, nothing is rewritten, so percentages being
      // typed survive a repeated refresh. A nonzero mp1 forces the update.
      if (!mp1 && block == g_bal.block && st->current.count == g_bal.count) return 0;
      g_bal.block = block;
      g_bal.count = st->current.count;
      const int channels = st->current.format.channels;
      // Other channel counts hide all six fields.
      for (int i = 0; i < 6; ++i) ShowField(hwnd, i, (channels == 4 && i < 4) || (channels == 2 && i >= 4));
      if (channels == 2) {
        SetNumber(hwnd, ID_BAL_L, g_bal.percent[0]);
        SetNumber(hwnd, ID_BAL_R, g_bal.percent[1]);
      } else if (channels == 4) {
        for (int i = 0; i < 4; ++i) SetNumber(hwnd, kBalFields[i], g_bal.percent[i]);
      }
      // Brought into range first, because the next line uses it as an array index.
      if (g_bal.method < METHOD_LINE || g_bal.method > METHOD_STEP) g_bal.method = METHOD_LINE;
      WinCheckButton(hwnd, kBalMethods[g_bal.method - METHOD_LINE], 1);
      if (g_bal.direction != DIRECTION_IN) g_bal.direction = DIRECTION_OUT;
      WinCheckButton(hwnd, g_bal.direction == DIRECTION_IN ? ID_BAL_IN : ID_BAL_OUT, 1);
      BalancePictures(hwnd);
      BalanceChoices(hwnd, true);
      // BalanceChoices has just enabled Apply, so this has to come after it.
      if (channels != 2 && channels != 4) WinEnableControl(hwnd, ID_BAL_APPLY, FALSE);
      return 0;
    }
    case WM_CONTROL: {
      const ULONG id = static_cast<USHORT>(SHORT1FROMMP(mp1));
      if (SHORT2FROMMP(mp1) != BN_CLICKED) return 0;
      if (id == ID_BAL_IN || id == ID_BAL_OUT) {
        g_bal.direction = id == ID_BAL_IN ? DIRECTION_IN : DIRECTION_OUT;
        BalancePictures(hwnd);
      }
      // No match leaves the method as it was, so clicks on other buttons pass through harmlessly.
      for (int i = 0; i < 4; ++i)
        if (id == kBalMethods[i]) g_bal.method = static_cast<std::int16_t>(METHOD_LINE + i);
      return 0;
    }
    case WM_COMMAND: {
      if (static_cast<USHORT>(SHORT1FROMMP(mp1)) != ID_BAL_APPLY) return 0;
      if (!LockFree("Balance")) return 0;
      const sample::SampleBuffer b = sample::Shared().Current();
      const Selection sel = SelectionFor(b);
      if (b.format.channels == 4) {
        // Only the low 16 bits of the number are kept: 70000 becomes 4464.
        for (int i = 0; i < 4; ++i) g_bal.percent[i] = static_cast<std::int16_t>(static_cast<unsigned long>(ReadLong(hwnd, kBalFields[i])));
      } else {
        // A stereo pair uses the first two slots, from which the refresh also fills these fields.
        g_bal.percent[0] = static_cast<std::int16_t>(static_cast<unsigned long>(ReadLong(hwnd, ID_BAL_L)));
        g_bal.percent[1] = static_cast<std::int16_t>(static_cast<unsigned long>(ReadLong(hwnd, ID_BAL_R)));
      }
      // Starts from the defaults so that nothing from an earlier run remains in a member not set
      // below.
      g_bal.record = BalanceParams{};
      g_bal.record.start = sel.start;
      g_bal.record.end = sel.end;
      g_bal.record.channel = sel.channel;
      g_bal.record.method = g_bal.method;
      g_bal.record.direction = g_bal.direction;
      for (int i = 0; i < 4; ++i) g_bal.record.percent[i] = g_bal.percent[i];
      // mp2 carries a pointer to the record, not a copy, so the next Apply overwrites the same
      // storage.
      SendStart(hwnd, CMD_APPLY_BALANCE, MPFROMP(&g_bal.record));
      return 0;
    }
    default: break;
  }
  return PageDefault(hwnd, msg, mp1, mp2);
}

}  // namespace effects::win
