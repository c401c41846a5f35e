// The audio panel's dialogs: Recording Options (modal, template 93) and Playback Settings
// (modeless, template 94).
#include <algorithm>
#include <cstdint>
#include <string>

#include "audio/device.h"
#include "audio/win/panel.h"
#include "ids.h"
#include "rexx/language.h"
#include "settings/settings.h"
#include "shell/winbase/placement.h"
#include "shell/winbase/styles.h"

namespace audio::win {

using namespace pm;
using namespace shell::styles;
using namespace ids;

namespace {

settings::Settings& S() { return settings::Global(); }

// ---- Recording Options -------------------------------------------------------------------

constexpr std::int32_t kLimitTime = 0x1, kLimitCount = 0x2, kLimitMemory = 0x4, kLimitBits = 0x7;
// Each kind of choice has its own bits in RecordOptions::flags, and the mask ending in Bits covers
// the values of one kind. A time limit, the microphone and 8 bit together are 0x1 | 0x10 | 0x100 =
// 0x111. A change has to clear the whole mask before it sets a bit, or two buttons of one set
// would count as chosen.
constexpr std::int32_t kInputMic = 0x10, kInputLine = 0x20, kInputCd = 0x40, kInputBits = 0x70;
// panel.cpp defines the input bits and kQuality8 again to read the same flags, so a value changed
// here has to change there too.
constexpr std::int32_t kQuality8 = 0x100, kQuality16 = 0x200, kQualityBits = 0x300;

// The state of the options dialog while it is open. One global instance is enough because the
// dialog is modal, and WM_INITDLG loads both records afresh from the settings at each opening.
struct OptionsDialog {
  settings::RecordOptions options;  // what the dialog shows; the settings' record follows it
  settings::RecordOptions backup;   // what ~Reset returns to
};
OptionsDialog g_options;

// The options are edited in place: every change is the settings' record at once.
void Store() {
  const settings::RecordOptions o = g_options.options;
  S().Update([&o](settings::Values& v) { v.recordOptions = o; });
}

// Gives the bytes of one frame, which holds one value per channel: 16 bit stereo takes 2 * 2 = 4.
// A quality other than 16 bit counts as one byte and channels below 1 count as 1, so the result is
// at least 1 and ReadEntry can divide by it.
long BytesPerFrame(const settings::RecordOptions& o) {
  return ((o.flags & kQualityBits) == kQuality16 ? 2 : 1) * std::max<long>(1, o.channels);
}

// Writes the one stored limit, a number of frames, in its three forms. A limit of 22050 in 16 bit
// mono shows 22050 as the count and 22050 * 2 = 44100 as the memory. The rate, channels and
// quality enter into the conversion, so this has to run again after one of them changes.
void LimitTexts(HWND d) {
  const settings::RecordOptions& o = g_options.options;
  WinSetDlgItemText(d, ID_REC_TIME_ENTRY, rexx::FramesToTime(o.limit, o.rate));
  WinSetDlgItemText(d, ID_REC_COUNT_ENTRY, std::to_string(o.limit));
  WinSetDlgItemText(d, ID_REC_MEMORY_ENTRY, std::to_string(static_cast<long>(o.limit) * BytesPerFrame(o)));
}

// Opens the entry of the chosen limit kind for typing and closes the other two, which go on
// showing the same limit converted. With no limit bit set all three would be closed, which is why
// Fill sets a default kind before it calls this.
void EnableLimitEntry(HWND d) {
  std::int32_t kind = g_options.options.flags & kLimitBits;
  WinEnableControl(d, ID_REC_TIME_ENTRY, kind == kLimitTime);
  WinEnableControl(d, ID_REC_COUNT_ENTRY, kind == kLimitCount);
  WinEnableControl(d, ID_REC_MEMORY_ENTRY, kind == kLimitMemory);
}

// Puts the options into the controls and first completes what is missing: rate 0 becomes 11025,
// channels 0 becomes 1, and an empty group of bits gets the time limit, the microphone or 8 bit.
// The limit itself gets no default; OnRecord in panel.cpp refuses to record while it is 0.
void Fill(HWND d) {
  settings::RecordOptions& o = g_options.options;
  if (o.rate == 0) o.rate = 11025;
  // A rate without a button of its own selects Other and opens the rate entry: 8000 checks
  // ID_REC_OTHER and can be edited, while 22050 checks its own button and closes the entry.
  ULONG rateButton = o.rate == 11025 ? ID_REC_11025 : o.rate == 22050 ? ID_REC_22050
                     : o.rate == 44100 ? ID_REC_44100 : ID_REC_OTHER;
  WinCheckButton(d, rateButton, 1);
  WinEnableControl(d, ID_REC_RATE_ENTRY, rateButton == ID_REC_OTHER);
  WinSetDlgItemText(d, ID_REC_RATE_ENTRY, std::to_string(o.rate));
  if (!(o.flags & kLimitBits)) o.flags |= kLimitTime;
  std::int32_t kind = o.flags & kLimitBits;
  WinCheckButton(d, kind == kLimitCount ? ID_REC_COUNT : kind == kLimitMemory ? ID_REC_MEMORY : ID_REC_TIME, 1);
  EnableLimitEntry(d);
  if (!(o.flags & kInputBits)) o.flags |= kInputMic;
  std::int32_t input = o.flags & kInputBits;
  WinCheckButton(d, input == kInputLine ? ID_REC_LINE : input == kInputCd ? ID_REC_CD : ID_REC_MIC, 1);
  if (o.channels == 0) o.channels = 1;
  WinCheckButton(d, o.channels == 2 ? ID_REC_STEREO : ID_REC_MONO, 1);
  if (!(o.flags & kQualityBits)) o.flags |= kQuality8;
  WinCheckButton(d, (o.flags & kQualityBits) == kQuality16 ? ID_REC_16BIT : ID_REC_8BIT, 1);
  WinCheckButton(d, ID_REC_MONITOR, o.monitor ? 1 : 0);
  WinCheckButton(d, ID_REC_OVERWRITE, o.overwrite ? 1 : 0);
  LimitTexts(d);
  // The completed options become the backup, so Reset returns to them and not to the record as
  // WM_INITDLG read it. When Reset itself calls Fill, the options were just copied from the
  // backup, which therefore keeps its values.
  g_options.backup = o;
  Store();
}

// The buttons the device can use: each is tried in record mode with the others at their
// plainest (8 bit, 11025 Hz, mono).
void EnableByCapability(HWND d) {
  // The buttons that a probe below can turn on start disabled, so a device that answers no probe
  // leaves them that way.
  for (ULONG id : {ID_REC_MONO, ID_REC_STEREO, ID_REC_11025, ID_REC_22050, ID_REC_44100,
                   ID_REC_8BIT, ID_REC_16BIT, ID_REC_CD})
    WinEnableControl(d, id, FALSE);
  for (ULONG id : {ID_REC_LINE, ID_REC_MIC, ID_REC_MONITOR}) WinEnableControl(d, id, TRUE);
  std::string name = S().Read([](const settings::Values& v) { return settings::TextOf(v.device); });
  // The last argument asks about recording instead of playing. An answer other than
  // kFormatSupported counts as no, whatever its cause.
  auto can = [&](int bits, int rate, int channels) {
    return Device().CheckFormat(name, bits, rate, channels, true) == kFormatSupported;
  };
  if (can(8, 11025, 1))
    for (ULONG id : {ID_REC_MONO, ID_REC_11025, ID_REC_8BIT}) WinEnableControl(d, id, TRUE);
  // Each further probe changes one value of the plain format, so the enabled buttons say nothing
  // about combinations: a device may take 16 bit and 44100 Hz singly but not together.
  // CheckRecording in panel.cpp tests the full combination once the dialog has closed.
  if (can(16, 11025, 1)) WinEnableControl(d, ID_REC_16BIT, TRUE);
  if (can(8, 11025, 2)) WinEnableControl(d, ID_REC_STEREO, TRUE);
  if (can(8, 22050, 1)) WinEnableControl(d, ID_REC_22050, TRUE);
  if (can(8, 44100, 1)) WinEnableControl(d, ID_REC_44100, TRUE);
}

// An entry field that lost the focus is read into the options.
void ReadEntry(HWND d, ULONG id) {
  settings::RecordOptions& o = g_options.options;
  std::string text = WinQueryDlgItemText(d, id);
  long v = 0;
  // The three limit entries are converted to frames, the unit the limit is stored in, and meet
  // below the switch. The rate entry changes a different field and so finishes within its own
  // case.
  switch (id) {
    case ID_REC_TIME_ENTRY: v = rexx::TimeToFrames(text, o.rate); break;
    case ID_REC_COUNT_ENTRY: v = rexx::ReadInt(text); break;
    // Division drops a partial frame: 1001 bytes in 16 bit stereo give 1001 / 4 = 250 frames, and
    // LimitTexts then shows 1000.
    case ID_REC_MEMORY_ENTRY: v = rexx::ReadInt(text) / BytesPerFrame(o); break;
    case ID_REC_RATE_ENTRY:
      // A rate that is not a positive 32 bit number is ignored, and the next line puts the old one
      // back into the entry. The limit keeps its number of frames, so its time changes with the
      // rate: 22050 frames last 2 seconds at 11025 Hz and 1 second at 22050 Hz.
      if (long rate = rexx::ReadInt(text); rate > 0 && rate <= INT32_MAX) o.rate = static_cast<std::int32_t>(rate);
      WinSetDlgItemText(d, ID_REC_RATE_ENTRY, std::to_string(o.rate));
      LimitTexts(d);
      Store();
      return;
    default: return;
  }
  // The value is brought into range before it is narrowed, so a negative entry is stored as 0.
  // Writing the texts again replaces what was typed with what was kept.
  o.limit = static_cast<std::int32_t>(std::clamp<long>(v, 0, INT32_MAX));
  LimitTexts(d);
  Store();
}

void OnOptionsClick(HWND d, ULONG id) {
  settings::RecordOptions& o = g_options.options;
  // Clears one group of bits and leaves the others alone: flags 0x111 with kQualityBits and
  // kQuality16 become 0x211.
  auto setBits = [&o](std::int32_t mask, std::int32_t bits) { o.flags = (o.flags & ~mask) | bits; };
  switch (id) {
    case ID_REC_TIME: setBits(kLimitBits, kLimitTime); EnableLimitEntry(d); break;
    case ID_REC_COUNT: setBits(kLimitBits, kLimitCount); EnableLimitEntry(d); break;
    case ID_REC_MEMORY: setBits(kLimitBits, kLimitMemory); EnableLimitEntry(d); break;
    case ID_REC_MIC: setBits(kInputBits, kInputMic); break;
    case ID_REC_LINE: setBits(kInputBits, kInputLine); break;
    case ID_REC_CD: setBits(kInputBits, kInputCd); break;
    case ID_REC_MONO: o.channels = 1; break;
    case ID_REC_STEREO: o.channels = 2; break;
    case ID_REC_11025: o.rate = 11025; break;
    case ID_REC_22050: o.rate = 22050; break;
    case ID_REC_44100: o.rate = 44100; break;
    // Other just opens the entry. The previous rate stays in force until the entry loses the focus
    // and ReadEntry takes its number.
    case ID_REC_OTHER: WinEnableControl(d, ID_REC_RATE_ENTRY, TRUE); break;
    case ID_REC_8BIT: setBits(kQualityBits, kQuality8); break;
    case ID_REC_16BIT: setBits(kQualityBits, kQuality16); break;
    case ID_REC_MONITOR: o.monitor = WinQueryButtonCheckstate(d, id) ? 1 : 0; break;
    case ID_REC_OVERWRITE: o.overwrite = WinQueryButtonCheckstate(d, id) ? 1 : 0; break;
    default: return;
  }
  // A fixed rate closes the entry and shows its number there, so that the entry and the chosen
  // button agree.
  if (id == ID_REC_11025 || id == ID_REC_22050 || id == ID_REC_44100) {
    WinEnableControl(d, ID_REC_RATE_ENTRY, FALSE);
    WinSetDlgItemText(d, ID_REC_RATE_ENTRY, std::to_string(o.rate));
  }
  LimitTexts(d);
  Store();
}

// ---- Playback Settings -------------------------------------------------------------------

void FillPlayback(HWND d) {
  WinCheckButton(d, ID_PLAY_CHANNEL, S().TestFlag(settings::SF_CHANNEL_SELECTION));
  WinCheckButton(d, ID_PLAY_RANGE, S().TestFlag(settings::SF_RANGE_SELECTION));
  // Repeat is taken from the panel and not from SF_REPEAT, because the panel's copy is the one
  // PlayEnded obeys.
  WinCheckButton(d, ID_PLAY_REPEAT, PanelRepeat() ? 1 : 0);
}

// Unlike the recording options, these choices take effect at Apply. Repeat goes to SF_REPEAT,
// which a newly opened panel starts from, and to the panel's own copy. SelectionChanged has to
// come last: it makes the panel load the sample again, and that reads the channel and range flags
// set here.
void ApplyPlayback(HWND d) {
  S().SetFlag(settings::SF_CHANNEL_SELECTION, WinQueryButtonCheckstate(d, ID_PLAY_CHANNEL) ? 1 : 0);
  S().SetFlag(settings::SF_RANGE_SELECTION, WinQueryButtonCheckstate(d, ID_PLAY_RANGE) ? 1 : 0);
  bool repeat = WinQueryButtonCheckstate(d, ID_PLAY_REPEAT) != 0;
  S().SetFlag(settings::SF_REPEAT, repeat ? 1 : 0);
  SetPanelRepeat(repeat);
  SelectionChanged(0);
}

void Help(ULONG panel) {
  if (!WinDisplayHelp(panel)) WinAlarm();
}

}  // namespace

MRESULT EXPENTRY RECORDOPTIONSDLGPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      g_options.options = S().Read([](const settings::Values& v) { return v.recordOptions; });
      g_options.backup = g_options.options;
      shell::MoveToPlacement(hwnd, settings::PL_MMPM_OPTIONS, false);
      // Posted, so Fill runs after WM_INITDLG has returned. The defaults it adds reach the
      // settings at that moment, not before.
      WinPostMsg(hwnd, UM_REFRESH, 0, 0);
      EnableByCapability(hwnd);
      return 0;
    case UM_REFRESH: Fill(hwnd); return 0;
    case WM_CONTROL: {
      ULONG id = static_cast<USHORT>(SHORT1FROMMP(mp1));
      USHORT code = static_cast<USHORT>(SHORT2FROMMP(mp1));
      // A typed value is read when its entry loses the focus, so a half typed number is not
      // converted or stored.
      if (code == EN_KILLFOCUS &&
          (id == ID_REC_TIME_ENTRY || id == ID_REC_COUNT_ENTRY || id == ID_REC_MEMORY_ENTRY ||
           id == ID_REC_RATE_ENTRY))
        ReadEntry(hwnd, id);
      else if (code == BN_CLICKED)
        OnOptionsClick(hwnd, id);
      return 0;
    }
    case WM_COMMAND:
      switch (static_cast<ULONG>(static_cast<USHORT>(SHORT1FROMMP(mp1)))) {
        // The changes are in the settings already, so Apply just moves the point that Reset
        // returns to. Closing the dialog without Apply keeps them as well.
        case ID_REC_APPLY: g_options.backup = g_options.options; return 0;
        case ID_REC_RESET:
          g_options.options = g_options.backup;
          Fill(hwnd);
          return 0;
        case CMD_HELP: Help(HELP_RECORD_OPTIONS); return 0;
      }
      // Commands without a case here, DID_CANCEL among them, go on to WinDefDlgProc. This
      // procedure has no closing code of its own.
      break;
    case WM_HELP: Help(HELP_RECORD_OPTIONS); return 0;
    case WM_DESTROY:
      if (!IsHeadless()) shell::StorePlacement(hwnd, settings::PL_MMPM_OPTIONS);
      return 0;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// The dialog is modeless, so Escape and WM_CLOSE destroy the window here. The panel is not told;
// it tests its stored handle with WinIsWindow before using it.
MRESULT EXPENTRY SETTINGSDLGPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      shell::MoveToPlacement(hwnd, settings::PL_MMPM_SETTINGS, false);
      FillPlayback(hwnd);
      return 0;
    case UM_REFRESH: FillPlayback(hwnd); return 0;
    case WM_COMMAND:
      switch (static_cast<ULONG>(static_cast<USHORT>(SHORT1FROMMP(mp1)))) {
        case ID_PLAY_APPLY: ApplyPlayback(hwnd); return 0;
        case ID_PLAY_RESET: FillPlayback(hwnd); return 0;
        case CMD_HELP: Help(HELP_PLAYBACK_SETTINGS); return 0;
        case DID_CANCEL: WinDestroyWindow(hwnd); return 0;
      }
      return 0;
    case WM_HELP: Help(HELP_PLAYBACK_SETTINGS); return 0;
    case WM_CLOSE: WinDestroyWindow(hwnd); return 0;
    case WM_DESTROY:
      if (!IsHeadless()) shell::StorePlacement(hwnd, settings::PL_MMPM_SETTINGS);
      return 0;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// Built at the first call and kept for the rest of the program, so the reference stays valid.
// Positions count y from the bottom: Apply at 6 is in the lowest row, and the Rate group ends at
// 88 + 76 = 164 of 168. Each radio set begins with a kRadioTabFirst item and its other buttons
// follow directly, so a new button belongs inside its set.
const DLGTEMPLATE& RecordOptionsTemplate() {
  static const DLGTEMPLATE t = [] {
    DLGTEMPLATE d;
    d.id = DLG_RECORD_OPTIONS;
    d.title = "Recording Options";
    d.cx = 260;
    d.cy = 168;
    d.items = {
        {WC_STATIC, "Rate", ID_REC_RATE_GROUP, 6, 88, 84, 76, kGroupBox},
        {WC_BUTTON, "~11025", ID_REC_11025, 12, 142, 72, 10, kRadioTabFirst},
        {WC_BUTTON, "~22050", ID_REC_22050, 12, 131, 72, 10, kRadioTab},
        {WC_BUTTON, "~44100", ID_REC_44100, 12, 120, 72, 10, kRadioTab},
        {WC_BUTTON, "~Other", ID_REC_OTHER, 12, 109, 72, 10, kRadioTab},
        {WC_ENTRYFIELD, "", ID_REC_RATE_ENTRY, 14, 94, 68, 11, kEntryFirst},
        {WC_STATIC, "Channels", ID_REC_CHANNELS_GROUP, 94, 130, 76, 34, kGroupBox},
        {WC_BUTTON, "(1) ~Mono", ID_REC_MONO, 100, 145, 66, 10, kRadioTabFirst},
        {WC_BUTTON, "(2) ~Stereo", ID_REC_STEREO, 100, 134, 66, 10, kRadioTab},
        {WC_STATIC, "Quality", ID_REC_QUALITY_GROUP, 94, 88, 76, 36, kGroupBox},
        {WC_BUTTON, "~8 bit", ID_REC_8BIT, 100, 105, 66, 10, kRadioTabFirst},
        {WC_BUTTON, "1~6 bit", ID_REC_16BIT, 100, 94, 66, 10, kRadioTab},
        {WC_STATIC, "Input", ID_REC_INPUT_GROUP, 174, 88, 80, 76, kGroupBox},
        {WC_BUTTON, "~Mic", ID_REC_MIC, 180, 142, 68, 10, kRadioTabFirst},
        {WC_BUTTON, "~Line", ID_REC_LINE, 180, 131, 68, 10, kRadioTab},
        {WC_BUTTON, "~CD", ID_REC_CD, 180, 120, 68, 10, kRadioTab},
        {WC_STATIC, "Limit", ID_REC_LIMIT_GROUP, 6, 38, 248, 46, kGroupBox},
        {WC_BUTTON, "~Time", ID_REC_TIME, 12, 66, 90, 10, kRadioTabFirst},
        {WC_BUTTON, "~Sample Count", ID_REC_COUNT, 12, 55, 90, 10, kRadioTab},
        {WC_BUTTON, "~Memory (bytes)", ID_REC_MEMORY, 12, 44, 90, 10, kRadioTab},
        {WC_ENTRYFIELD, "", ID_REC_TIME_ENTRY, 108, 65, 80, 11, kEntryFirst},
        {WC_ENTRYFIELD, "", ID_REC_COUNT_ENTRY, 108, 54, 80, 11, kEntryFirst},
        {WC_ENTRYFIELD, "", ID_REC_MEMORY_ENTRY, 108, 43, 80, 11, kEntryFirst},
        {WC_BUTTON, "Monitor ~Input", ID_REC_MONITOR, 8, 24, 90, 10, kCheckTabFirst},
        {WC_BUTTON, "~Overwrite", ID_REC_OVERWRITE, 104, 24, 90, 10, kCheckTabFirst},
        {WC_BUTTON, "~Apply", ID_REC_APPLY, 6, 6, 50, 14, kPushFirst | BS_DEFAULT},
        {WC_BUTTON, "~Reset", ID_REC_RESET, 60, 6, 50, 14, kPushFirst},
        {WC_BUTTON, "~Help", CMD_HELP, 114, 6, 50, 14, kPushFirst},
    };
    return d;
  }();
  return t;
}

const DLGTEMPLATE& PlaybackSettingsTemplate() {
  static const DLGTEMPLATE t = [] {
    DLGTEMPLATE d;
    d.id = DLG_PLAYBACK_SETTINGS;
    d.title = "Playback Settings";
    d.cx = 176;
    d.cy = 70;
    d.items = {
        {WC_BUTTON, "Use Channel Selection", ID_PLAY_CHANNEL, 8, 52, 160, 10, kCheckTabFirst},
        {WC_BUTTON, "Use Range Selection", ID_PLAY_RANGE, 8, 40, 160, 10, kCheckTabFirst},
        {WC_BUTTON, "Repeat", ID_PLAY_REPEAT, 8, 28, 160, 10, kCheckTabFirst},
        {WC_BUTTON, "~Apply", ID_PLAY_APPLY, 6, 6, 50, 14, kPushFirst | BS_DEFAULT},
        {WC_BUTTON, "~Reset", ID_PLAY_RESET, 62, 6, 50, 14, kPushFirst},
        {WC_BUTTON, "~Help", CMD_HELP, 118, 6, 50, 14, kPushFirst},
    };
    return d;
  }();
  return t;
}

// WinDlgBox returns when the dialog has closed, so the panel checks the device against the final
// options.
void RunRecordOptions(HWND panel) {
  WinDlgBox(HWND_DESKTOP, panel, RECORDOPTIONSDLGPROC, RecordOptionsTemplate(), nullptr);
  RecordOptionsChanged();
}

HWND OpenPlaybackSettings(HWND panel) {
  return WinLoadDlg(HWND_DESKTOP, panel, SETTINGSDLGPROC, PlaybackSettingsTemplate(), nullptr);
}

}  // namespace audio::win
