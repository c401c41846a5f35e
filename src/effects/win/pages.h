// What every page of the tools notebook shares, and the pages' procedures and templates.
#pragma once
#include <cstdint>
#include <string>

#include "effects/effects.h"
#include "ids.h"
#include "pm/pm.h"
#include "sample/sample.h"

namespace effects::win {

// Every tool page is this size, in dialog units; the notebook centres it in its page area.
constexpr pm::SHORT kPageCx = 155;
constexpr pm::SHORT kPageCy = 115;

// An empty page template of that size (no frame: the notebook holds it).
pm::DLGTEMPLATE PageTemplate(pm::ULONG id, const char* title);
// A slider of 101 positions for 0 to 1: ticks every 5 (longer every 10) and texts every 20.
// Positions 0..last with a tick every `step`, a long one every `major`.
void SetUpSliderTicks(pm::HWND slider, int last, int step, int major);
void SetUpFractionSlider(pm::HWND slider);

// Common page behaviour: WM_HELP asks the tools window for help, mouse moves and refreshes
// show the current progress pointer, the page keeps its content centred when the notebook
// sizes it, and a command never dismisses it.
pm::MRESULT PageDefault(pm::HWND page, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2);
// The section pages' procedure: static text only.
pm::MRESULT EXPENTRY NULLDLGPROC(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM);

// The pointer the main window chose last, shown now.
void ShowPointer();
// Apply's test of the sample lock: true when free; when taken the in-use box (with the
// page's short title) has been shown and the alarm sounded.
bool LockFree(const char* caption);
// Sends the tools window (the page's owner) a start command.
void SendStart(pm::HWND page, pm::ULONG command, pm::MPARAM mp2);
// The editor's selection as the sample allows it, at the moment of Apply.
Selection SelectionFor(const sample::SampleBuffer& b);
// The store a refresh carries in mp2 (nullptr when none).
inline const sample::SampleStore* StoreOf(pm::MPARAM mp2) {
  return static_cast<const sample::SampleStore*>(pm::PVOIDFROMMP(mp2));
}

// Text helpers: the value of up to 32 characters as C's atol and atof read them.
long ReadLong(pm::HWND dlg, pm::ULONG id);
double ReadDouble(pm::HWND dlg, pm::ULONG id);
// Frequencies and rates typed on the pages: 0..65534.
int ClampHz(long v);
void SetNumber(pm::HWND dlg, pm::ULONG id, long v);
// Enables or disables a list of controls.
void EnableAll(pm::HWND dlg, std::initializer_list<pm::ULONG> ids, bool enable);

// Dialog templates and procedures, by page.
const pm::DLGTEMPLATE& InfoTemplate();
const pm::DLGTEMPLATE& TypeTemplate();
const pm::DLGTEMPLATE& AverageTemplate();
const pm::DLGTEMPLATE& DuplicateTemplate();
const pm::DLGTEMPLATE& BandpassTemplate();
const pm::DLGTEMPLATE& LowpassTemplate();
const pm::DLGTEMPLATE& RateTemplate();
const pm::DLGTEMPLATE& SpeedTemplate();
const pm::DLGTEMPLATE& EchoTemplate();
const pm::DLGTEMPLATE& InvertTemplate();
const pm::DLGTEMPLATE& ReverseTemplate();
const pm::DLGTEMPLATE& VibroTemplate();
const pm::DLGTEMPLATE& FadeTemplate();
const pm::DLGTEMPLATE& LimitTemplate();
const pm::DLGTEMPLATE& BalanceTemplate();
const pm::DLGTEMPLATE& SectionTemplate(pm::ULONG id);

pm::MRESULT EXPENTRY INFODLGPROC(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM);
pm::MRESULT EXPENTRY TYPEDLGPROC(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM);
pm::MRESULT EXPENTRY AVGDLGPROC(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM);
pm::MRESULT EXPENTRY DUPEDLGPROC(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM);
pm::MRESULT EXPENTRY BANDPASSDLGPROC(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM);
pm::MRESULT EXPENTRY LOWPASSDLGPROC(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM);
pm::MRESULT EXPENTRY RATEDLGPROC(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM);
pm::MRESULT EXPENTRY SPEEDDLGPROC(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM);
pm::MRESULT EXPENTRY ECHODLGPROC(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM);
pm::MRESULT EXPENTRY INVERTDLGPROC(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM);
pm::MRESULT EXPENTRY REVERSEDLGPROC(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM);
pm::MRESULT EXPENTRY VIBRODLGPROC(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM);
pm::MRESULT EXPENTRY FADEDLGPROC(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM);
pm::MRESULT EXPENTRY VOLUMEDLGPROC(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM);
pm::MRESULT EXPENTRY BALANCEDLGPROC(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM);

// Curve picture 49..56 drawn at cx × cy (the fade and balance pages); 0 for other ids.
pm::HBITMAP LoadCurvePicture(pm::ULONG id, pm::LONG cx, pm::LONG cy);

// Window classes the pages use (registered once, before the first page is made).
void RegisterPageClasses();

// The limit page's sample peak: remembered by the tools window for the page at each refresh.
std::int32_t LimitPeak();
// False while the peak of the sample in memory is still being measured.
bool LimitPeakReady();

}  // namespace effects::win
