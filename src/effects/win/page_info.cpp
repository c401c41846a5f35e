// The sample information page, the change type page and the section pages.
#include <string>

#include "effects/win/pages.h"
#include "formats/filetypes.h"
#include "shell/winbase/styles.h"

namespace effects::win {

using namespace pm;
using namespace shell::styles;
using namespace ids;

namespace {

// Ties a caption to the id of its read-only field; InfoTemplate lays the pairs out and FillInfo
// writes to the ids.
struct InfoRow {
  const char* label;
  ULONG id;
};
// The order here is the order on the page from top to bottom. FillInfo addresses fields by id, so
// rows can be reordered without touching it.
const InfoRow kInfoRows[] = {
    {"Load Format", ID_INFO_LOAD_FORMAT}, {"Data Type", ID_INFO_DATA_TYPE},
    {"Data Style", ID_INFO_DATA_STYLE},   {"Channels", ID_INFO_CHANNELS},
    {"Sampling Rate", ID_INFO_RATE},      {"Data Size", ID_INFO_DATA_SIZE},
    {"Samples", ID_INFO_SAMPLES},         {"Comment", ID_INFO_COMMENT},
    {"Byte Order", ID_INFO_BYTE_ORDER},
};

// Returns string literals, so the pointer stays valid for good; a style outside the four known
// ones still gives a text to show.
const char* StyleText(std::int32_t style) {
  switch (style) {
    case sample::STYLE_UNSIGNED: return "Unsigned";
    case sample::STYLE_SIGNED: return "Signed";
    case sample::STYLE_ULAW: return "U-Law";
    case sample::STYLE_ALAW: return "A-Law";
    default: return "Unknown";
  }
}

const char* SizeText(std::int32_t size) {
  switch (size) {
    case sample::SIZE_BYTE: return "BYTE";
    case sample::SIZE_WORD: return "WORD";
    case sample::SIZE_LONG: return "LONG";
    default: return "Unknown";
  }
}

// Origin and type name come from the type the store was loaded as, while the remaining fields
// describe the current buffer, so the two may differ after an effect has changed the sample.
void FillInfo(HWND dlg, const sample::SampleStore& st) {
  const sample::SampleBuffer& b = st.current;
  const sample::SampleFormat& f = b.format;
  WinSetDlgItemText(dlg, ID_INFO_LOAD_FORMAT, formats::TypeOrigin(st.loadedType));
  WinSetDlgItemText(dlg, ID_INFO_DATA_TYPE, formats::TypeShortName(st.loadedType));
  WinSetDlgItemText(dlg, ID_INFO_DATA_STYLE, StyleText(f.style));
  WinSetDlgItemText(dlg, ID_INFO_CHANNELS, std::to_string(static_cast<std::uint16_t>(f.channels)));
  WinSetDlgItemText(dlg, ID_INFO_RATE, std::to_string(f.rate));
  WinSetDlgItemText(dlg, ID_INFO_DATA_SIZE, SizeText(f.size));
  // The count covers all channels together, so 88200 values in 2 channels show as 44100 samples. A
  // channel count of 0 shows 0 instead of dividing by it.
  WinSetDlgItemText(dlg, ID_INFO_SAMPLES, std::to_string(f.channels ? b.count / f.channels : 0));
  const std::int32_t n = b.comment.size();
  // The length is passed explicitly, so the text need not end in a null character. An empty
  // comment shows as NONE.
  const std::string comment = n ? std::string(static_cast<const char*>(b.comment), static_cast<std::size_t>(n)) : "NONE";
  // Raised before the text is set, because an entry field holds no more than its limit and a long
  // comment would not fit. Short comments still get a limit of 32.
  WinSetEntryTextLimit(WinWindowFromID(dlg, ID_INFO_COMMENT), std::max<LONG>(32, n));
  WinSetDlgItemText(dlg, ID_INFO_COMMENT, comment);
  WinSetDlgItemText(dlg, ID_INFO_BYTE_ORDER, f.byteOrder ? "Big Endian" : "Little Endian");
}

// ---- change type ---------------------------------------------------------------------
struct TypeButton {
  // The type number is what the store keeps in loadedType and what CMD_CHANGE_TYPE carries, so it
  // has to agree with the rest of the program; the id only names the button.
  ULONG id;
  const char* text;
  std::int32_t type;
};
// The position in this table decides the place on the page, nine to a column. "Undefined" must
// stay last, because ButtonOfType falls back on the final entry.
const TypeButton kTypes[] = {
    {ID_TYPE_AU, "Sun (.au)", 2},          {ID_TYPE_AIF, "Amiga (.aif)", 1},
    {ID_TYPE_HCM, "MAC (.hcm)", 4},        {4948, "RAW (.ub)", 5},
    {4949, "RAW (.sb)", 6},                {4950, "RAW (.uw)", 7},
    {4951, "RAW (.sw)", 8},                {4952, "RAW (.ul)", 9},
    {4953, "IRACAM (.sf)", 10},            {4954, "PC (.voc)", 11},
    {4955, "SmpVs (.smp)", 12},            {4956, "PC (.wav)", 13},
    {ID_TYPE_IFF, "8SVX (.iff)", 14},      {ID_TYPE_FLAC, "FLAC (.flac)", 16},
    {4962, "Ogg Vorbis (.ogg)", 18},       {4963, "Opus (.opus)", 19},
    {ID_TYPE_MP3, "MPEG (.mp3)", 17},      {ID_TYPE_UNDEFINED, "Undefined", 0},
};

struct TypePage {
  // The type of the button last clicked or, after a refresh, the type the sample was loaded as. It
  // is also the value Apply sends.
  std::int32_t selected = 0;
};
TypePage g_type;

// Finds the radio button for a type. Type 12 gives the SmpVs button, a number not in the table
// gives "Undefined", and null means that no button should be checked.
const TypeButton* ButtonOfType(std::int32_t type) {
  if (type == 3 || type == 15) return nullptr;  // AVI audio and scripts check nothing
  for (const TypeButton& b : kTypes)
    if (b.type == type) return &b;
  return &kTypes[std::size(kTypes) - 1];
}

}  // namespace

// Nine rows, 11 units apart: the first sits at 100 and the last at 100 - 8 * 11 = 12. Dialog
// coordinates count from the bottom, so y falls as the rows go down.
const DLGTEMPLATE& InfoTemplate() {
  static const DLGTEMPLATE t = [] {
    DLGTEMPLATE d = PageTemplate(DLG_INFO, "Sample Information");
    SHORT y = 100;
    for (const InfoRow& r : kInfoRows) {
      d.items.push_back({WC_STATIC, r.label, 0, 4, y, 64, 10, kLabel});
      d.items.push_back({WC_ENTRYFIELD, "", r.id, 70, y, 82, 10, kEntryReadOnly});
      y = static_cast<SHORT>(y - 11);
    }
    return d;
  }();
  return t;
}

// The page only shows data, so a refresh is the one message it handles itself. Without a store the
// fields keep their previous text.
MRESULT EXPENTRY INFODLGPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == UM_REFRESH) {
    ShowPointer();
    if (const sample::SampleStore* st = StoreOf(mp2)) FillInfo(hwnd, *st);
    return 0;
  }
  return PageDefault(hwnd, msg, mp1, mp2);
}

const DLGTEMPLATE& TypeTemplate() {
  static const DLGTEMPLATE t = [] {
    DLGTEMPLATE d = PageTemplate(DLG_TYPE, "Change Type");
    d.items.push_back({WC_STATIC, "Save the sample as", 0, 4, 18, 148, 94, kGroupBox});
    // Two columns of nine.
    for (std::size_t i = 0; i < std::size(kTypes); ++i) {
      // Index 8 ends the first column at height 18; index 9 starts the second at x 82, back at
      // height 98.
      SHORT x = i < 9 ? 10 : 82;
      SHORT y = static_cast<SHORT>(98 - static_cast<int>(i % 9) * 10);
      // Only the first button opens a group, which makes all eighteen one set of radio buttons:
      // checking one clears the others, and Tab enters the set at one place.
      ULONG style = kRadioDisabled | (i == 0 ? WS_GROUP | WS_TABSTOP : 0);
      d.items.push_back({WC_BUTTON, kTypes[i].text, kTypes[i].id, x, y, 68, 10, style});
    }
    d.items.push_back({WC_BUTTON, "~Apply", ID_TYPE_APPLY, 98, 2, 52, 14,
                       kPushFirstDisabled});
    return d;
  }();
  return t;
}

// Needs UM_TYPE_INIT once after creation, since the template creates the buttons disabled. After
// that a refresh checks the button of the loaded type, a click records another, and Apply sends
// the recorded number.
MRESULT EXPENTRY TYPEDLGPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case UM_TYPE_INIT:  // right after its creation: every format can be written
      // Type 0 is "Undefined", which names no format to write, so its button stays disabled and
      // can only be checked by a refresh.
      for (const TypeButton& b : kTypes)
        if (b.type != 0) WinEnableControl(hwnd, b.id, TRUE);
      return 0;
    case UM_REFRESH: {
      ShowPointer();
      const sample::SampleStore* st = StoreOf(mp2);
      const std::int32_t type = st ? st->loadedType : 0;
      g_type.selected = type;
      if (const TypeButton* b = ButtonOfType(type)) {
        WinCheckButton(hwnd, b->id, 1);
      } else {
        // Checking a button clears its neighbours, but here none is to be checked, so each one has
        // to be cleared by hand.
        for (const TypeButton& x : kTypes) WinCheckButton(hwnd, x.id, 0);
      }
      // A fresh sample already has its own type, so there is nothing to apply until another format
      // is clicked.
      WinEnableControl(hwnd, ID_TYPE_APPLY, FALSE);
      return 0;
    }
    case WM_CONTROL: {
      const ULONG id = static_cast<USHORT>(SHORT1FROMMP(mp1));
      if (SHORT2FROMMP(mp1) != BN_CLICKED) break;
      for (const TypeButton& b : kTypes)
        if (b.id == id) {
          const std::int32_t before = g_type.selected;
          g_type.selected = b.type;
          WinEnableControl(hwnd, ID_TYPE_APPLY, g_type.selected != before);
        }
      return 0;
    }
    case WM_COMMAND:
      if (SHORT1FROMMP(mp1) == static_cast<SHORT>(ID_TYPE_APPLY)) {
        if (!LockFree("Type")) return 0;
        WinEnableControl(hwnd, ID_TYPE_APPLY, FALSE);
        // The number itself travels in the message, so unlike the filter pages no record has to be
        // kept alive.
        SendStart(hwnd, CMD_CHANGE_TYPE, g_type.selected);
      }
      return 0;
    default: break;
  }
  return PageDefault(hwnd, msg, mp1, mp2);
}

// Serves all the section pages from one table. An unknown id gets the first template, so the
// caller always has a valid reference.
const DLGTEMPLATE& SectionTemplate(ULONG id) {
  struct Section {
    ULONG id;
    const char* title;
    std::vector<const char*> lines;
  };
  static const Section kSections[] = {
      {DLG_SECTION_CHANNELS, "Channels", {"Use the pages in this section to", "modify the number of channels", "in a sample."}},
      {DLG_SECTION_EFFECTS, "Special Effects", {"Use the pages in this section to", "perform special effects on a", "sample."}},
      {DLG_SECTION_SAMPLE, "Modify Samples", {"Use the pages in this section to", "modify the sampling rate or", "playback speed of a sample."}},
      {DLG_SECTION_FILTERS, "Filters", {"Use the pages in this section to", "filter samples."}},
      {DLG_SECTION_VOLUME, "Adjust Intensity", {"Use the pages in this section to", "adjust the intensity of a sample."}},
  };
  // Filled once and constant afterwards, so the vector never reallocates and references into it
  // stay valid.
  static const std::vector<DLGTEMPLATE> kTemplates = [] {
    std::vector<DLGTEMPLATE> v;
    for (const Section& s : kSections) {
      DLGTEMPLATE d = PageTemplate(s.id, s.title);
      // The text runs downwards from 76 in steps of 11, so three lines sit at 76, 65 and 54.
      SHORT y = 76;
      for (const char* line : s.lines) {
        d.items.push_back({WC_STATIC, line, 0, 8, y, 140, 10, kLabelCentred});
        y = static_cast<SHORT>(y - 11);
      }
      v.push_back(d);
    }
    return v;
  }();
  for (const DLGTEMPLATE& d : kTemplates)
    if (d.id == id) return d;
  return kTemplates.front();
}

}  // namespace effects::win
