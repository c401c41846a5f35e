// Audio page (dialog 86): audio support and how samples are played. "Enable MMPM/2 Support"
// keeps its name; it switches the program's audio support.
#include "audio/device.h"
#include "settings/settings.h"
#include "settings/win/pages.h"
#include "shell/runstate.h"
#include "shell/winbase/services.h"
#include "shell/winbase/styles.h"

namespace settings::win {

using namespace pm;
using namespace ids;

namespace {


const FlagBox kBoxes[] = {
    {ID_PROP_MMPM, SF_MMPM},
    {ID_PROP_SHARE_AUDIO, SF_SHARE_AUDIO},
    {ID_PROP_PLAY_CMDLINE, SF_PLAY_CMDLINE},
    {ID_PROP_PLAY_ON_LOAD, SF_PLAY_ON_LOAD},
    {ID_PROP_EXIT_AFTER_PLAY, SF_EXIT_AFTER_CMDLINE},
};
// Kept apart from kBoxes because Store has to compare this one flag before and after it is
// written.
const FlagBox kPlay16As8{ID_PROP_PLAY16_AS_8, SF_PLAY16_AS_8};

// The controls that mean something only with audio support on.
const ULONG kDependent[] = {ID_PROP_SHARE_AUDIO, ID_PROP_PLAY_CMDLINE, ID_PROP_EXIT_AFTER_PLAY,
                            ID_PROP_PLAY_ON_LOAD, ID_PROP_PLAY16_AS_8, ID_PROP_DEVICE};

// Only enables or greys the controls. Their contents stay as they are, and Store writes them even
// while they are greyed.
void EnableDependent(HWND page, bool on) {
  for (ULONG id : kDependent) WinEnableControl(page, id, on);
}

void Load(HWND page) {
  // Without audio support the switch itself is greyed. This is decided anew at each load, so
  // UM_REFRESH sets it too.
  WinEnableControl(page, ID_PROP_MMPM, AudioSupportAvailable());
  LoadFlagBoxes(page, kBoxes);
  LoadFlagBox(page, kPlay16As8);
  WinSetDlgItemText(page, ID_PROP_DEVICE, Global().Read([](const Values& v) { return TextOf(v.device); }));
  EnableDependent(page, Global().TestFlag(SF_MMPM));
}

void Store(HWND page) {
  std::string device = WinQueryDlgItemText(page, ID_PROP_DEVICE);
  Global().Update([&device](Values& v) { CopyText(v.device, device); });
  StoreFlagBoxes(page, kBoxes);
  int before = Global().TestFlag(SF_PLAY16_AS_8);
  StoreFlagBox(page, kPlay16As8);
  // The audio panel prepares the sample again for the new sample size, without playing it.
  if (Global().TestFlag(SF_PLAY16_AS_8) != before) shell::Refresh(ids::Refresh::Reset);
}

}  // namespace

bool AudioSupportAvailable() { return shell::MmpmAvailable(); }

namespace {

const DLGTEMPLATE& AudioPageTemplate() {
  static const DLGTEMPLATE t = [] {
    DLGTEMPLATE d;
    d.id = DLG_PROP_AUDIO;
    d.cx = 236;
    d.cy = 124;
    d.flags = 0;
    d.items = {
        {WC_BUTTON, "Enable MMPM/2 Support", ID_PROP_MMPM, 12, 98, 200, 10, shell::styles::kCheckTabFirst},
        {WC_BUTTON, "Share ~Audio device", ID_PROP_SHARE_AUDIO, 24, 84, 190, 10, shell::styles::kCheckTab},
        {WC_BUTTON, "Play on ~Commandline load", ID_PROP_PLAY_CMDLINE, 24, 72, 190, 10, shell::styles::kCheckTab},
        {WC_BUTTON, "Play sample on ~load", ID_PROP_PLAY_ON_LOAD, 24, 60, 190, 10, shell::styles::kCheckTab},
        {WC_BUTTON, "~Exit after commandline play", ID_PROP_EXIT_AFTER_PLAY, 24, 48, 190, 10, shell::styles::kCheckTab},
        {WC_BUTTON, "Play ~16 bits on 8 bit audio", ID_PROP_PLAY16_AS_8, 24, 36, 190, 10, shell::styles::kCheckTab},
        {WC_STATIC, "Device", 0, 24, 16, 40, 12, shell::styles::kLabel},
        {WC_COMBOBOX, "", ID_PROP_DEVICE, 66, 15, 150, 13, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN},
    };
    return d;
  }();
  return t;
}

// The field takes any name; its list offers the stored default and the PCMs the ALSA
// configuration lists. Asking ALSA takes about a millisecond, so it is done here.
void Create(HWND page) {
  HWND field = WinWindowFromID(page, ID_PROP_DEVICE);
  WinSetEntryTextLimit(field, kTextSize - 1);
  WinInsertLboxItem(field, LIT_END, "Waveaudio01");
  for (const std::string& name : audio::Device().PcmNames()) WinInsertLboxItem(field, LIT_END, name);
}

void Control(HWND page, ULONG id, USHORT code) {
  if (id == ID_PROP_MMPM && code == BN_CLICKED)
    EnableDependent(page, WinQueryButtonCheckstate(page, ID_PROP_MMPM) == 1);
}

}  // namespace

const PageKind& AudioPage() {
  static const PageKind k{DLG_PROP_AUDIO, "Audio", "Set Audio Parameters", HELP_PROP_AUDIO,
                          AudioPageTemplate, Load, Store, Create, Control};
  return k;
}

}  // namespace settings::win
