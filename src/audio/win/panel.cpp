/*
 * Runs the audio panel, which loads the current sample into the device, plays it or records a new
 * one, and shows state and position. UM_REFRESH brings a sample, a transfer thread prepares it and
 * opens the device, and UM_TRANSFER_DONE makes the panel ready. Commands then move the state, and
 * device messages end a play or recording. The window procedure works on g_p, while atomics and
 * g_changed inform the threads waiting in PlayAndWait and RecordAndWait. A transfer holds the
 * SampleLock while it prepares the data, a recording until its result is stored.
 */
#include "audio/win/panel.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "audio/device.h"
#include "audio/win/transport_pictures.h"
#include "editor/win/editor.h"
#include "effects/job.h"
#include "effects/selection.h"
#include "formats/filetypes.h"
#include "ids.h"
#include "os/thread.h"
#include "process/process.h"
#include "rexx/audio_cmd.h"
#include "sample/sample.h"
#include "settings/settings.h"
#include "shell/winbase/busypointer.h"
#include "shell/winbase/hooks.h"
#include "shell/runstate.h"
#include "shell/winbase/services.h"
#include "shell/winbase/styles.h"
#include "shell/winbase/placement.h"

namespace audio::win {

using namespace pm;
using namespace ids;

namespace {

constexpr ULONG kErrorBox = MB_OK | MB_ERROR | MB_MOVEABLE;
constexpr ULONG kPollMs = 100;
// The Recording Options flags.
constexpr std::int32_t kInputBits = 0x70, kInputMic = 0x10, kInputLine = 0x20, kInputCd = 0x40;
// These bits are the ones dialogs.cpp stores in the options' flags, and the values must agree.
// Here 16 bit is simply the absence of kQuality8.
constexpr std::int32_t kQuality8 = 0x100;

// What the panel shows, which is not quite the device's state: NoSample also stands for a sample
// that is still loading or could not be loaded. The order is that of kTexts in Display, which is
// indexed by these values.
enum class Show { NoSample, Stopped, Playing, Recording, Paused };

// What the open panel knows. OnInitDlg replaces it as a whole, so nothing carries over from an
// earlier opening; what has to outlive a panel is in the globals below.
struct Panel {
  HWND dlg = 0;
  int state = AS_STOPPED;
  int enable = 0;
  sample::SampleBuffer source;  // the sample last handed over (a copy holds its data)
  int autoPlay = 0;
  bool repeat = false;
  HWND settingsDlg = 0;
  unsigned transfer = 0;  // the number of the transfer whose end is awaited, 0 = none
  bool holdsLock = false;  // the SampleLock is the panel's while it records
  bool emptyRange = false;  // the range to play holds no frame: the transfer cannot succeed
  sample::SampleFormat recordFormat;
  std::int32_t playStart = 0;  // the frame of the sample the range to play starts at
  std::int64_t playFrame = -1;  // the frame being heard while playing, -1 = none
  std::string position;         // its time, drawn in the status line
};
Panel g_p;
// The transfer thread: hands the sample to the device under the SampleLock, opens the
// device for playback (an open that blocks holds this thread, never the window thread) and
// posts UM_TRANSFER_DONE (mp1 = its number, mp2 = 1 failed, 2 the device did not open, 0
// done); a stopped one posts nothing, and the end of one stopped too late is known by its
// number.
os::Thread g_transfer;
// Kept outside Panel so that the numbers go on when the panel is opened again. A message left over
// from transfer 3 then cannot pass for the first transfer of the next panel, which is number 4.
unsigned g_transfers = 0;

// Read by the threads that play and record through the panel; written here only.
std::atomic<HWND> g_window{0};
// The copy of g_p.state for the waiting threads. SetState writes both, so the state should not be
// changed in any other way.
std::atomic<int> g_state{AS_STOPPED};
// True once a sample is loaded and the device opened for it. A new sample, the start of a
// recording and the end of the panel clear it.
std::atomic<bool> g_ready{false};
// Counters the waiting threads watch: every failure the panel shows, every start.
std::atomic<unsigned> g_failures{0};
// Counted after the device has really started. A thread that remembered the earlier number notices
// even a play so short that it has ended before the thread looks, which the state alone would not
// show.
std::atomic<unsigned> g_playStarts{0};
std::atomic<unsigned> g_recordStarts{0};
// Moves with each of the above, so a play or record from another thread waits for the
// panel's next step instead of polling it.
os::ChangeSignal g_changed;

// These two outlive the panel: a warning switched off stays off at the next opening, until
// ResetWarnings.
bool g_playWarningOff = false;
bool g_recordWarningOff = false;

settings::Settings& S() { return settings::Global(); }
settings::RecordOptions Options() {
  return S().Read([](const settings::Values& v) { return v.recordOptions; });
}
std::string DeviceName() {
  return S().Read([](const settings::Values& v) { return settings::TextOf(v.device); });
}
bool Share() { return S().TestFlag(settings::SF_SHARE_AUDIO) != 0; }
int Volume() { return Options().volume; }

// The atomic copy is written before Notify, so a thread woken by it reads the new state.
void SetState(int s) {
  g_p.state = s;
  g_state = s;
  g_changed.Notify();
}
// The states are bits that combine. A paused play has AS_PLAYING and AS_PAUSED set, so this stays
// true during a pause, and code that means sound is running has to ask Paused() as well.
bool Playing() { return (g_p.state & AS_PLAYING) != 0; }
bool Recording() { return (g_p.state & AS_RECORDING) != 0; }
bool Paused() { return (g_p.state & AS_PAUSED) != 0; }

void Failed() {
  ++g_failures;
  g_changed.Notify();
}
void Progress100() {
  if (HWND f = MainFrame()) WinPostMsg(f, WM_COMMAND, CMD_PROGRESS, 100);
}

ULONG Box(const std::string& text, const std::string& caption, ULONG style = kErrorBox) {
  return WinMessageBox(g_p.dlg ? g_p.dlg : MainFrame(), text, caption, style);
}

// STATUSWNDPROC chooses its mark and colour by comparing this text, so a changed wording has to be
// changed there too.
void StatusText(const char* text) {
  WinSetDlgItemText(g_p.dlg, ID_AUDIO_STATUS, text);
  WinInvalidateRect(WinWindowFromID(g_p.dlg, ID_AUDIO_STATUS), nullptr, FALSE);
}

// ---- The play position: read from the device by a timer while a play runs ---------------

constexpr ULONG kPositionTimer = 0x51;
constexpr ULONG kPositionMs = 50;

// Formats a frame as minutes, seconds and tenths, cutting off the rest. Frame 3000000 at 44100 Hz
// is 680 tenths, which gives 680 / 600 = 1 minute, 68 % 60 = 8 seconds and 0 tenths: "1:08.0". A
// negative frame or a missing rate gives an empty text.
std::string PositionText(std::int64_t frame, std::int32_t rate) {
  if (rate <= 0 || frame < 0) return {};
  const std::int64_t tenths = frame * 10 / rate;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld:%02lld.%lld", static_cast<long long>(tenths / 600),
                static_cast<long long>(tenths / 10 % 60), static_cast<long long>(tenths % 10));
  return buf;
}

// The editor hears of each new frame, but the status line is redrawn just when its text changes.
// The text moves in tenths of a second and the timer ticks at 50 ms, so many ticks need no redraw.
// Frame -1 clears the position in both places.
void ShowPosition(std::int64_t frame) {
  std::string text = PositionText(frame, g_p.source.format.rate);
  if (frame != g_p.playFrame) editor::win::ShowPlayPosition(frame);
  g_p.playFrame = frame;
  if (text != g_p.position) {
    g_p.position = text;
    WinInvalidateRect(WinWindowFromID(g_p.dlg, ID_AUDIO_STATUS), nullptr, FALSE);
  }
}

// FramesPlayed counts from the start of the loaded range, so playStart is added to get the frame
// of the sample: 500 frames played of a range that starts at 1000 are shown as frame 1500. A
// negative count means there is no play to follow and ends the timer.
void OnPositionTimer() {
  std::int64_t played = Device().FramesPlayed();
  if (played < 0) {
    WinStopTimer(g_p.dlg, kPositionTimer);
    ShowPosition(-1);
    return;
  }
  ShowPosition(g_p.playStart + played);
}

// A play runs (also paused): the timer follows it; else the position goes.
void FollowPlay(bool playing) {
  if (playing) {
    WinStartTimer(g_p.dlg, kPositionTimer, kPositionMs);
    // The first reading is taken at once instead of at the first tick.
    OnPositionTimer();
  } else {
    WinStopTimer(g_p.dlg, kPositionTimer);
    ShowPosition(-1);
  }
}

// The display states: status text, the enabled buttons and the animated (latched) one.
void Display(Show s, bool recordToo = false) {
  static const char* const kTexts[] = {"No Sample", "Stopped", "Playing", "Recording", "Paused"};
  HWND d = g_p.dlg;
  if (!d) return;
  StatusText(kTexts[static_cast<int>(s)]);
  // FollowPlay reads the device immediately, and a negative count would stop the timer again.
  // Display(Show::Playing) therefore has to come after the device has started, as OnPlay does it.
  FollowPlay(s == Show::Playing || s == Show::Paused);
  bool rec = false, play = false, stop = false, pause = false;
  ULONG lit = 0;
  switch (s) {
    // recordToo separates an idle panel without a playable sample, where Record may be offered,
    // from one that is loading, where all four buttons stay off.
    case Show::NoSample: rec = recordToo && (g_p.enable & kCanRecord); break;
    case Show::Stopped:
      rec = (g_p.enable & kCanRecord) != 0;
      play = (g_p.enable & kCanPlay) != 0;
      break;
    case Show::Playing: stop = pause = true; lit = ID_AUDIO_PLAY; break;
    case Show::Recording: stop = pause = rec = true; lit = ID_AUDIO_RECORD; break;
    case Show::Paused: stop = pause = true; lit = ID_AUDIO_PAUSE; break;
  }
  const struct { ULONG id; bool on; } buttons[] = {
      {ID_AUDIO_RECORD, rec}, {ID_AUDIO_STOP, stop}, {ID_AUDIO_PAUSE, pause}, {ID_AUDIO_PLAY, play}};
  // Each button is set both ways on every call, so moving between two display states needs no step
  // to undo the last one. With lit at 0 none is animated or held down.
  for (const auto& b : buttons) {
    WinEnableControl(d, b.id, b.on);
    HWND w = WinWindowFromID(d, b.id);
    WinAnimateGraphicButton(w, b.id == lit);
    WinSetGraphicButtonDown(w, b.id == lit);
  }
}

// Returns nullptr for results that have no warning: kFormatSupported, and kFormatNoDevice, which
// OnNewSample reports through CannotOpen.
const char* WarningText(int result) {
  switch (result) {
    case kFormatRate:
      return "Your audio device does not support the current RATE.\n\nPress YES to disable this warning";
    case kFormatBits:
      return "Your audio device does not support the current sample size (bits/sample).  If you "
             "have an 8 bit adapter, you can force Varnek to play 16 bit samples by opening the "
             "SETTINGS box and selecting \"Play 16 bits on 8 bit audio\" on the Audio page.\n\n"
             "Press YES to disable this warning.";
    case kFormatChannels:
      return "Your audio device does not support the current number of channels.\n\nPress YES to "
             "disable this warning";
    case kFormatMode:
      return "Your audio device does not support sample playback.\n\nPress YES to disable this warning";
    default: return nullptr;
  }
}

// The box of a device that cannot be opened: which one (the name given and the ALSA PCM it
// stands for) and the system's reason.
void CannotOpen(const std::string& name) {
  std::string text = "The audio device cannot be opened.  Cannot load MMPM/2 support.\n\n\"" + name + "\"";
  if (PcmName(name) != name) text += " (ALSA PCM \"" + PcmName(name) + "\")";
  const int err = Device().OpenError();
  text += err == ETIMEDOUT ? ": it did not answer within 2 seconds."
          : err ? std::string(": ") + std::strerror(err) + "." : ": no reason was given.";
  Box(text, name);
}

// switchOff is the caller's flag, one for playing and one for recording, so silencing one kind
// leaves the other on.
void Warn(int result, bool& switchOff) {
  const char* text = WarningText(result);
  if (!text || switchOff) return;
  if (Box(text, "MMPM Load", MB_YESNO | MB_QUERY | MB_MOVEABLE) == MBID_YES) switchOff = true;
}

// Whether the Recording Options can be recorded; sets or clears kCanRecord.
int CheckRecording() {
  settings::RecordOptions o = Options();
  // OnRecord tests the same bit, so the sample size checked here is the one that will be recorded.
  int bits = (o.flags & kQuality8) ? 8 : 16;
  int r = Device().CheckFormat(DeviceName(), bits, o.rate, o.channels, true);
  if (r == kFormatSupported) g_p.enable |= kCanRecord;
  else g_p.enable &= ~kCanRecord;
  return r;
}

void ShowHelp() {
  if (!WinDisplayHelp(HELP_AUDIO)) WinAlarm();
}

// The recorded values become the sample in memory; the panel's hold on the lock ends.
void FinishRecording(bool stop) {
  // Takes the recording from the device and puts it into the shared sample. The lock is released
  // after that, so whoever gets it next finds the finished sample. If the device returns an error,
  // the sample stays empty as OnRecord made it.
  sample::SampleBuffer got;
  got.format = g_p.recordFormat;
  int r = Device().FinishRecording(got, stop);
  if (r == 0) {
    // The sample the recording started is filled in place: the sample it replaced stays the
    // undo copy.
    std::int32_t count = got.HasData() ? got.count : 0;
    // count was taken before this call because the update moves the data out of got. Without data
    // it is 0, so the count does not promise frames that are not there.
    sample::Shared().Update([&got, count](sample::SampleStore& s) {
      s.current.format = got.format;
      s.current.count = count;
      s.current.data = std::move(got.data);
    });
  }
  if (g_p.holdsLock) {
    g_p.holdsLock = false;
    process::Lock().Release();
  }
}

void AfterRecording() {
  // Callers have released the SampleLock by now, which matters because SelectionChanged gives up
  // with an alarm when the lock is in use. SelectionChanged(0) then loads the recorded sample, so
  // it can be played.
  shell::Refresh(ids::Refresh::Reset, ids::AutoPlay::Yes);
  SelectionChanged(0);
}

// ---- The status line ----------------------------------------------------------------------

constexpr const char* kStatusClass = "AudioStatusDisplay";

// The status line as the display of a transport: light text on a dark glass, a mark of the
// state before it, errors in red.
MRESULT EXPENTRY STATUSWNDPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg != WM_PAINT) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  RECTL r;
  HPS hps = WinBeginPaint(hwnd, 0, &r);
  if (!hps) return 0;
  WinQueryWindowRect(hwnd, &r);
  std::string text = WinQueryWindowText(hwnd);
  GpiSetAntialias(hps, TRUE);
  GpiErase(hps);
  // The right and top edges of a window rectangle lie outside it, while GpiBox draws up to its
  // corner point, hence the - 1.
  POINTL a{r.xLeft, r.yBottom}, b{r.xRight - 1, r.yTop - 1};
  LONG round = std::max<LONG>(2, (r.yTop - r.yBottom) / 4);
  GpiSetColor(hps, RGBCOLOR(0x1C, 0x27, 0x33));
  GpiMove(hps, &a);
  GpiBox(hps, DRO_FILL, &b, round, round);
  GpiSetColor(hps, RGBCOLOR(0x0B, 0x12, 0x1A));
  GpiSetLineWidth(hps, 1);
  GpiMove(hps, &a);
  GpiBox(hps, DRO_OUTLINE, &b, round, round);
  // An error is known by the word "Error" anywhere in the text, which covers both "MMPM/2 Error"
  // and "Error:  Cannot Acquire". A new error text needs that word to appear in red.
  bool error = text.rfind("Error", 0) == 0 || text.find("Error") != std::string::npos;
  LONG ink = error ? RGBCOLOR(0xFF, 0x8A, 0x80) : text == "Paused" ? RGBCOLOR(0xFF, 0xC8, 0x6B)
             : text == "No Sample" ? RGBCOLOR(0x8A, 0x9B, 0xAB) : RGBCOLOR(0x9B, 0xE7, 0xC4);
  // The state's mark at the left.
  LONG h = r.yTop - r.yBottom, cy = h / 2, m = std::max<LONG>(3, h / 5), x0 = r.xLeft + h / 2;
  // The mark scales with the height: 20 pixels give cy = 10, m = 4 and a centre 10 pixels from the
  // left edge. Recording is the one state whose mark differs in colour from its text.
  GpiSetColor(hps, text == "Recording" ? RGBCOLOR(0xFF, 0x55, 0x55) : ink);
  if (text == "Playing") {
    POINTL tri[] = {{x0 - m, cy - m}, {x0 - m, cy + m}, {x0 + m, cy}};
    GpiPolygon(hps, DRO_FILL, 3, tri);
  } else if (text == "Recording") {
    RECTL dot{x0 - m, cy - m, x0 + m, cy + m};
    GpiEllipse(hps, DRO_FILL, &dot);
  } else if (text == "Paused") {
    // Two bars, each 2 * m / 3 wide. With m = 4 they run from x0 - 4 to x0 - 2 and from x0 + 1 to
    // x0 + 3.
    for (LONG dx : {-m, m / 3}) {
      POINTL p0{x0 + dx, cy - m}, p1{x0 + dx + 2 * m / 3, cy + m};
      GpiMove(hps, &p0);
      GpiBox(hps, DRO_FILL, &p1);
    }
  } else if (text == "Stopped") {
    POINTL p0{x0 - m, cy - m}, p1{x0 + m, cy + m};
    GpiMove(hps, &p0);
    GpiBox(hps, DRO_FILL, &p1);
  }
  GpiSetFont(hps, 0, TRUE);
  RECTL t{r.xLeft + h, r.yBottom, r.xRight - h / 2, r.yTop};
  // The position is added after the comparisons above, which need the bare state text. The
  // window's own text stays without it, and that is what QueryPanel returns as status.
  if (!g_p.position.empty() && (text == "Playing" || text == "Paused")) text += "  " + g_p.position;
  WinDrawText(hps, text, &t, ink, 0, DT_CENTER | DT_VCENTER);
  WinEndPaint(hps);
  return 0;
}

void RegisterStatusClass() {
  static bool done = false;
  // Both OpenPanel and InstallAudioHooks call this. After a success it does nothing, while a
  // failed registration is tried again at the next call.
  if (!done) done = WinRegisterClass(kStatusClass, STATUSWNDPROC, CS_SIZEREDRAW, 0) != 0;
}

// ---- Messages --------------------------------------------------------------------------

void OnInitDlg(HWND hwnd) {
  // This comes first because the helpers called below reach the window through g_p.dlg.
  g_p = Panel{};
  g_p.dlg = hwnd;
  g_ready = false;
  g_changed.Notify();
  WinSendMsg(MainFrame(), WM_COMMAND, CMD_AUDIO_BUTTON_DOWN, 0);
  const struct { ULONG id; Transport t; ULONG period; } buttons[] = {
      {ID_AUDIO_RECORD, Transport::Record, 200}, {ID_AUDIO_STOP, Transport::Stop, 0},
      {ID_AUDIO_PAUSE, Transport::Pause, 200},   {ID_AUDIO_PLAY, Transport::Play, 100}};
  for (const auto& b : buttons) {
    HWND w = WinWindowFromID(hwnd, b.id);
    Transport t = b.t;
    // The painter is called long after this loop has ended, so it holds its own copy of t.
    WinSetGraphicButtonPainter(w, [t](HPS hps, LONG cx, LONG cy, int phase, BOOL down, BOOL enabled,
                                      BOOL hot) {
      DrawTransportButton(hps, t, cx, cy, phase, down != 0, enabled != 0, hot != 0);
    });
    // Stop has period 0 and gets no animation.
    if (b.period) WinSetGraphicButtonAnimation(w, b.period, TransportPhases(t));
  }
  HWND dial = WinWindowFromID(hwnd, ID_AUDIO_VOLUME);
  WinSetDialRange(dial, 0, 100);
  WinSetDialIncrements(dial, 1, 10);
  WinSetDialValue(dial, Volume());
  SetState(AS_STOPPED);
  // CheckRecording has to run before Display, which reads kCanRecord to decide on the Record
  // button.
  CheckRecording();
  Display(Show::NoSample, true);
  g_p.repeat = S().TestFlag(settings::SF_REPEAT) != 0;
}

// After this no transfer thread runs, so the caller may close the device and free its buffer. A
// finished transfer may still have its message in the queue; with g_p.transfer at 0,
// OnTransferDone drops it.
void StopTransfer() {
  bool running = g_transfer.Running();
  g_transfer.RequestStop();
  g_transfer.Join();
  if (running) Progress100();
  g_p.transfer = 0;
}

bool StartTransfer(const sample::SampleBuffer& s, std::int32_t start, std::int32_t end, int channel,
                   bool as8) {
  StopTransfer();
  // The number is taken after StopTransfer, which sets g_p.transfer to 0 and would wipe it out.
  unsigned number = ++g_transfers;
  g_p.transfer = number;
  // The thread works on its own copies of the window, sample and range, since g_p can change while
  // it runs.
  return g_transfer.Start([dlg = g_p.dlg, number, s, start, end, channel, as8] {
    if (!process::Lock().Acquire()) return;  // stopped while it waited
    int r = Device().Prepare(s, start, end, channel, as8) == 0 ? 0 : 1;
    // The lock goes back before the device is opened. The data has been prepared by then, and an
    // open that blocks would otherwise keep everyone else from the sample.
    process::Lock().Release();
    if (r == 0 && !os::StopRequested() && Device().OpenForPlayback(dlg, DeviceName(), Share()) != 0)
      r = 2;
    if (!os::StopRequested()) WinPostMsg(dlg, UM_TRANSFER_DONE, number, r);
  });
}

// 5129: a new sample (or the same one with a new selection choice).
void OnNewSample(MPARAM mp1, MPARAM mp2) {
  // What belongs to the previous sample ends first: the transfer thread, which uses the device,
  // then a running recording or play, then the open device and its buffer. Only after that is the
  // source replaced and checked.
  StopTransfer();
  g_ready = false;
  g_changed.Notify();
  if (Recording()) {
    Display(Show::Stopped);
    FinishRecording(false);
    Device().Release();
  } else if (Playing()) {
    Device().Release();
    Device().Stop();
  }
  Device().Close();
  SetState(AS_STOPPED);
  Device().FreeBuffer();
  // mp2 points to a buffer of the sender that is sure to exist just while the message is being
  // handled, so it is copied. A null pointer counts as no sample.
  const auto* src = static_cast<const sample::SampleBuffer*>(PVOIDFROMMP(mp2));
  g_p.source = src ? *src : sample::SampleBuffer{};
  g_p.autoPlay = SHORT1FROMMP(mp1);
  const sample::SampleBuffer& s = g_p.source;
  if (s.count <= 0 || !s.HasData()) {
    Display(Show::NoSample, true);
    return;
  }
  effects::Selection sel = effects::Clamped(effects::GetSelection(), s.Frames(), s.format.channels);
  int channel = S().TestFlag(settings::SF_CHANNEL_SELECTION) ? sel.channel : 0;
  // Channel 0 stands for all channels. A chosen one is played alone, so the device is asked about
  // a single channel even if the sample is stereo.
  int channels = channel ? 1 : s.format.channels;
  bool as8 = S().TestFlag(settings::SF_PLAY16_AS_8) != 0;
  int bits = as8 ? 8 : s.format.size;
  int r = Device().CheckFormat(DeviceName(), bits, s.format.rate, channels, false);
  if (r != kFormatSupported) {
    g_p.enable &= ~kCanPlay;
    Display(Show::NoSample, true);
    // Display writes a text of its own, so the error text has to follow it. Failed comes before
    // the box, so that waiting threads do not hang until the user has answered.
    StatusText("MMPM/2 Error");
    Failed();
    if (r == kFormatNoDevice) CannotOpen(DeviceName());
    else Warn(r, g_playWarningOff);
    return;
  }
  g_p.enable |= kCanPlay;
  std::int32_t start = 0, end = s.Frames();
  if (S().TestFlag(settings::SF_RANGE_SELECTION)) {
    start = sel.start;
    end = sel.end;
  }
  g_p.playStart = start;
  // An empty range is still handed to the transfer. Its failure then arrives in OnTransferDone,
  // where this flag selects the message about the range instead of the one about memory.
  g_p.emptyRange = S().TestFlag(settings::SF_RANGE_SELECTION) && start >= end;
  Display(Show::NoSample);
  StatusText("Loading Data");
  SetState(AS_STOPPED);
  // If the thread cannot be started, the failure is posted in its place and takes the usual path.
  // StartTransfer has set g_p.transfer by then, so the number matches.
  if (!StartTransfer(s, start, end, channel, as8)) WinPostMsg(g_p.dlg, UM_TRANSFER_DONE, g_p.transfer, 1);
}

void OnTransferDone(MPARAM mp1, MPARAM mp2) {
  // A transfer stopped for a newer one may have posted before it was stopped.
  if (g_p.transfer == 0 || static_cast<unsigned>(mp1) != g_p.transfer) return;
  g_p.transfer = 0;
  // The thread posts its message as its last step, so this join has little to wait for.
  g_transfer.Join();
  const LONG result = LONGFROMMP(mp2);
  if (result == 1) {
    Box(g_p.emptyRange ? effects::kEmptyRangeMessage
                       : "Unable to allocate enough memory for the desired operation",
        "Sample Playback");
    Display(Show::NoSample);
    g_p.autoPlay = 0;
    Progress100();
    Failed();
    return;
  }
  if (result != 0) {  // the transfer thread could not open the device
    CannotOpen(DeviceName());
    Device().FreeBuffer();
    g_p.autoPlay = 0;
    Progress100();
    Display(Show::NoSample);
    Failed();
    return;
  }
  Display(Show::Stopped);
  // Loading plays by itself just when the setting and the caller's autoPlay both ask for it. If
  // that play cannot start, the sample remains loaded and ready for the Play button.
  if (S().TestFlag(settings::SF_PLAY_ON_LOAD) && g_p.autoPlay) {
    if (Device().Acquire(Share()) != 0) {
      StatusText("Error:  Cannot Acquire");
      Failed();
    } else if (Device().PlayFromStart(g_p.dlg, Volume()) != 0) {
      Device().Release();
      Failed();
    } else {
      SetState(AS_PLAYING);
      Display(Show::Playing);
      ++g_playStarts;
      g_changed.Notify();
    }
  } else {
    SetState(AS_STOPPED);
    Device().Stop();
    Device().Release();
  }
  g_p.autoPlay = 0;
  Progress100();
  // Set last, so a thread in PlayAndWait sends its Play command to a panel that has finished
  // loading.
  g_ready = true;
  g_changed.Notify();
}

void OnPlay() {
  // Playing asks whether the sample is in use but does not take the lock; the device plays what
  // the transfer prepared earlier.
  if (process::Lock().Query(process::SampleLock::kShowInUse, "MMPM Play")) {
    WinAlarm();
    Failed();
    return;
  }
  if (Device().Acquire(Share()) != 0) {
    StatusText("Error:  Cannot Acquire");
    Failed();
    return;
  }
  if (Device().PlayFromStart(g_p.dlg, Volume()) != 0) {
    // Balances the Acquire above. Without it the device would stay acquired after a play that
    // never began.
    Device().Release();
    SetState(AS_STOPPED);
    Display(Show::Stopped);
    Failed();
    return;
  }
  SetState(AS_PLAYING);
  Display(Show::Playing);
  ++g_playStarts;
  g_changed.Notify();
}

void OnRecord() {
  settings::RecordOptions o = Options();
  // A zero in one of these makes recording impossible. The options dialog supplies defaults for
  // rate, flags and channels but not for the limit, which the user has to enter.
  if (!o.rate || !o.flags || !o.channels || !o.limit) {
    Box("Before you can record you must set a RATE, time LIMIT, CHANNELS, and QUALITY.\n\nPull "
        "down the MMPM system menu and select the RECORD OPTIONS item.",
        "MMPM Record");
    Failed();
    return;
  }
  if (!o.overwrite && g_p.source.count > 0 &&
      Box("Data is currently in memory.  The recording process clears all data before starting "
          "recording.\n\nPress OK to continue.",
          "MMPM Record", MB_OKCANCEL | MB_WARNING | MB_MOVEABLE) != MBID_OK) {
    Failed();
    return;
  }
  // TryAcquire is used and not Acquire, so the window thread does not wait for another holder.
  if (process::Lock().Query(process::SampleLock::kShowInUse, "MMPM Record") ||
      !process::Lock().TryAcquire()) {
    WinAlarm();
    Failed();
    return;
  }
  // From here each way out has to give the lock back: the failure branch below, FinishRecording,
  // or TearDown. Clearing the flag along with the release keeps it from being released twice.
  g_p.holdsLock = true;
  // A transfer may be waiting for the lock just taken. The stop request makes its Acquire return
  // false, so the join inside does not wait for the recording to end.
  StopTransfer();
  Device().Close();
  Device().FreeBuffer();
  g_ready = false;
  g_changed.Notify();
  sample::SampleFormat f;
  bool eight = (o.flags & kQuality8) != 0;
  f.originType = formats::FT_WAV;
  f.style = eight ? sample::STYLE_UNSIGNED : sample::STYLE_SIGNED;
  f.size = eight ? sample::SIZE_BYTE : sample::SIZE_WORD;
  f.channels = o.channels;
  f.rate = o.rate;
  // One second of sound in bytes: 44100 Hz, 2 channels and 16 bit give 44100 * 2 * 2 = 176400.
  f.avgBytesPerSec = o.rate * o.channels * (eight ? 1 : 2);
  g_p.recordFormat = f;
  // The shared sample becomes an empty one of the new format before the device starts;
  // FinishRecording fills it later.
  sample::Shared().Replace(f, 0, sample::Comment(), sample::Values());
  // A recording is a new sample: untitled until it is saved.
  sample::Shared().Update([](sample::SampleStore& s) {
    formats::SetTargetType(s, formats::FT_WAV);
    sample::SetName(s, "");
  });
  int input = o.flags & kInputBits;
  int connector = input == kInputMic ? kConnectorMic : input == kInputLine ? kConnectorLine
                  : input == kInputCd ? kConnectorCd : 0;
  // Starts out as a failure, so flags without an input bit skip the device and go to the branch
  // below.
  int r = 1;
  if (connector) {
    Device().Acquire(false);
    r = Device().StartRecording(g_p.dlg, o.limit, connector, f, o.volume, DeviceName(), o.monitor != 0);
  }
  if (r != 0) {
    g_p.holdsLock = false;
    process::Lock().Release();
    Failed();
    // The old sample has been replaced by now, so the rest of the program and the panel are
    // refreshed to the empty one.
    AfterRecording();
    return;
  }
  SetState(AS_RECORDING);
  Display(Show::Recording);
  ++g_recordStarts;
  g_changed.Notify();
}

void OnStop() {
  if (Playing()) {
    Device().Stop();
    Device().Release();
    Display(Show::Stopped);
    SetState(AS_STOPPED);
  } else if (Recording()) {
    Display(Show::Stopped);
    // The state says stopped before the recording is collected. An MM_COMMAND_DONE that still
    // arrives for it then fails the Recording() test in OnCommandDone, and the data is not
    // collected twice.
    SetState(AS_STOPPED);
    FinishRecording(true);
    AfterRecording();
  }
  SetState(AS_STOPPED);
}

void OnPause() {
  if (Paused()) {
    // Taking away just the paused bit leaves AS_PLAYING or AS_RECORDING in place, which tells
    // below what to show again.
    SetState(g_p.state & ~AS_PAUSED);
    if (Playing()) {
      Device().Resume();
      Display(Show::Playing);
    } else if (Recording()) {
      Device().Resume();
      Display(Show::Recording);
    }
  } else {
    SetState(g_p.state | AS_PAUSED);
    if (Playing() || Recording()) {
      Device().Pause();
      Display(Show::Paused);
    }
  }
}

// The end of a play (the cue point or its completion): stopped, and again with repeat.
void PlayEnded(bool again) {
  // The state and the device are cleared before the repeat, because it goes through the Play
  // command. OnPlay then checks the lock and acquires the device as it would for a click.
  SetState(AS_STOPPED);
  Device().Release();
  Display(Show::Stopped);
  if (again && g_p.repeat) WinSendMsg(g_p.dlg, WM_COMMAND, ID_AUDIO_PLAY, 0);
}

// A device that failed mid-way: the play or recording has ended with the system's reason,
// which is shown. It counts as a failure (before the state says stopped, so that whoever
// waits for the end sees it).
void DeviceFailed(const char* what) {
  StatusText("MMPM/2 Error");
  const int err = Device().LastError();
  std::string text = std::string("The audio device failed while ") + what + ".";
  if (err) text += std::string("\n\n") + std::strerror(err);
  Box(text, DeviceName());
}

void OnCommandDone(MPARAM mp1, MPARAM mp2) {
  // The low word of mp1 is the result. mp2 carries the number of the play in its low word and the
  // finished command in its high word.
  USHORT code = static_cast<USHORT>(SHORT1FROMMP(mp1));
  USHORT command = static_cast<USHORT>(SHORT2FROMMP(mp2));
  USHORT play = static_cast<USHORT>(SHORT1FROMMP(mp2));
  if (command == kCmdPlay && Playing() && !Paused()) {
    if (play != Device().PlayNumber()) return;  // a play that is over
    if (code == kNotifyError) Failed();
    // A play is repeated after a successful end only; an aborted or failed one stays stopped.
    PlayEnded(code == kNotifySuccessful);
    if (code == kNotifyError) DeviceFailed("playing");
  } else if (command == kCmdRecord && Recording() &&
             (code == kNotifySuccessful || code == kNotifyAborted || code == kNotifyInputEnded ||
              code == kNotifyError)) {
    // Running out of input, being aborted and a device error all end a recording like a normal
    // completion: FinishRecording still collects what the device has. An error is counted first
    // and shown last.
    if (code == kNotifyError) Failed();
    SetState(AS_STOPPED);
    Device().Release();
    Display(Show::Stopped);
    FinishRecording(false);
    AfterRecording();
    if (code == kNotifyError) DeviceFailed("recording");
  }
}

void OnCuePoint(MPARAM mp1) {
  // The cue point ends a play just as its completion does. If the completion follows, it finds the
  // state stopped, or with repeat a newer play number, and is ignored.
  if (!Playing() || static_cast<USHORT>(SHORT1FROMMP(mp1)) != Device().PlayNumber()) return;
  PlayEnded(true);
}

void OnVolume(MPARAM mp2) {
  int v = static_cast<USHORT>(SHORT1FROMMP(mp2));
  // Volume() reads this same field for playing, so the dial sets one volume for both playing and
  // recording.
  S().Update([v](settings::Values& values) { values.recordOptions.volume = v; });
  Device().SetVolume(v);
}

void TearDown(HWND hwnd) {
  // The timer and the settings dialog go first, while g_p still knows their windows. The transfer
  // has to be stopped before the device is closed under it, and a running recording is stored
  // before SetState clears the bit that Recording() tests.
  FollowPlay(false);
  if (g_p.settingsDlg && WinIsWindow(g_p.settingsDlg)) WinDestroyWindow(g_p.settingsDlg);
  g_p.settingsDlg = 0;
  StopTransfer();
  if (Recording()) FinishRecording(true);
  Device().Stop();
  Device().Release();
  Device().Close();
  Device().FreeBuffer();
  if (g_p.holdsLock) {
    g_p.holdsLock = false;
    process::Lock().Release();
  }
  if (!IsHeadless()) shell::StorePlacement(hwnd, settings::PL_MMPM);
  WinSendMsg(MainFrame(), WM_COMMAND, CMD_AUDIO_BUTTON_UP, 0);
  SetState(AS_STOPPED);
  g_ready = false;
  g_changed.Notify();
  g_p.source = sample::SampleBuffer{};
  g_p.dlg = 0;
  // PanelExists tests this handle, so clearing it and notifying ends the waits of threads that
  // were following the panel.
  g_window = 0;
  g_changed.Notify();
  if (shell::Windows().audio == hwnd) shell::Windows().audio = 0;
}

}  // namespace

MRESULT EXPENTRY MMPMDLGPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: OnInitDlg(hwnd); return 0;
    case UM_REFRESH: OnNewSample(mp1, mp2); return 0;
    case UM_TRANSFER_DONE: OnTransferDone(mp1, mp2); return 0;
    case MM_COMMAND_DONE: OnCommandDone(mp1, mp2); return 0;
    case MM_CUE_POINT: OnCuePoint(mp1); return 0;
    case WM_TIMER:
      if (static_cast<ULONG>(mp1) == kPositionTimer) OnPositionTimer();
      return 0;
    case WM_CONTROL:
      if (static_cast<ULONG>(SHORT1FROMMP(mp1)) == ID_AUDIO_VOLUME &&
          (SHORT2FROMMP(mp1) == CSN_CHANGED || SHORT2FROMMP(mp1) == CSN_TRACKING))
        OnVolume(mp2);
      return 0;
    case WM_COMMAND:
      switch (static_cast<ULONG>(static_cast<USHORT>(SHORT1FROMMP(mp1)))) {
        case ID_AUDIO_RECORD: OnRecord(); return 0;
        case ID_AUDIO_PLAY: OnPlay(); return 0;
        case ID_AUDIO_STOP: OnStop(); return 0;
        case ID_AUDIO_PAUSE: OnPause(); return 0;
        case CMD_RECORD_OPTIONS: RunRecordOptions(hwnd); return 0;
        case CMD_PLAYBACK_SETTINGS:
          // The settings dialog destroys itself without telling the panel, so a stored handle may
          // be stale. WinIsWindow decides whether to open a new dialog.
          if (!g_p.settingsDlg || !WinIsWindow(g_p.settingsDlg))
            g_p.settingsDlg = OpenPlaybackSettings(hwnd);
          return 0;
        case CMD_HELP: ShowHelp(); return 0;
        case DID_CANCEL: WinPostMsg(hwnd, WM_CLOSE, 0, 0); return 0;  // Escape
      }
      // Unknown commands end here and do not reach WinDefDlgProc.
      return 0;
    case WM_HELP: ShowHelp(); return 0;
    case WM_MOUSEMOVE: shell::ShowCurrentPointer(); break;
    case WM_CLOSE: ClosePanel(); return 0;
    case WM_DESTROY: TearDown(hwnd); return 0;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// The status line uses the panel's own window class, so RegisterStatusClass has to run before a
// dialog is made from this. Positions count from the bottom: Help at y 4 is the lowest item, and
// the status group at 50 is above the buttons.
const DLGTEMPLATE& PanelTemplate() {
  static const DLGTEMPLATE t = [] {
    DLGTEMPLATE d;
    d.id = DLG_AUDIO;
    d.title = "Audio";
    d.cx = 212;
    d.cy = 88;
    d.flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER | FCF_MINBUTTON;
    constexpr ULONG kButton = WS_VISIBLE | WS_TABSTOP;
    d.items = {
        {WC_STATIC, "Status", ID_AUDIO_STATUS_GROUP, 6, 50, 150, 34, shell::styles::kGroupBox},
        {kStatusClass, "No Sample", ID_AUDIO_STATUS, 12, 55, 138, 18, WS_VISIBLE},
        {WC_GRAPHICBUTTON, "Record", ID_AUDIO_RECORD, 6, 22, 35, 24, kButton | WS_GROUP},
        {WC_GRAPHICBUTTON, "Stop", ID_AUDIO_STOP, 44, 22, 35, 24, kButton},
        {WC_GRAPHICBUTTON, "Pause", ID_AUDIO_PAUSE, 82, 22, 35, 24, kButton},
        {WC_GRAPHICBUTTON, "Play", ID_AUDIO_PLAY, 120, 22, 36, 24, kButton},
        {WC_CIRCULARSLIDER, "Volume", ID_AUDIO_VOLUME, 160, 24, 48, 60, kButton | WS_GROUP},
        {WC_STATIC, "Volume", ID_AUDIO_VOLUME_LABEL, 160, 12, 48, 10,
         shell::styles::kLabelCentred},
        {WC_BUTTON, "~Help", CMD_HELP, 6, 4, 48, 14, kButton | BS_PUSHBUTTON},
    };
    return d;
  }();
  return t;
}

// WinLoadDlg runs OnInitDlg before it returns, so g_p.dlg is set from then on. A call while the
// panel is open does nothing, and its autoPlay is not used.
void OpenPanel(HWND owner, int autoPlay) {
  if (g_p.dlg && WinIsWindow(g_p.dlg)) return;
  RegisterStatusClass();
  HWND dlg = WinLoadDlg(HWND_DESKTOP, owner ? owner : MainFrame(), MMPMDLGPROC, PanelTemplate(), nullptr);
  if (!dlg) return;
  WinSysMenuAppend(dlg, "", 0);
  WinSysMenuAppend(dlg, "Record ~Options", CMD_RECORD_OPTIONS);
  WinSysMenuAppend(dlg, "Playback ~Settings", CMD_PLAYBACK_SETTINGS);
  shell::Windows().audio = dlg;
  g_window = dlg;
  g_changed.Notify();
  shell::MoveToPlacement(dlg, settings::PL_MMPM, true);
  static HPOINTER icon = WinLoadPointer(HWND_DESKTOP, 0, PTR_AUDIO);
  WinSetIcon(dlg, icon);
  const sample::SampleBuffer cur = sample::Shared().Current();
  // OnNewSample reads autoPlay from the low word of mp1: 65536 + 1 gives 1. Passing the address of
  // a local works because WinSendMsg returns after the message has been handled, and OnNewSample
  // makes its own copy.
  WinSendMsg(dlg, UM_REFRESH, 65536 + autoPlay, MPFROMP(&cur));
}

void ClosePanel() {
  HWND dlg = g_p.dlg;
  if (dlg && WinIsWindow(dlg)) WinDestroyWindow(dlg);
  Device().FreeBuffer();
}

void SelectionChanged(int flags) {
  if (process::Lock().Query(process::SampleLock::kSilent)) {
    WinAlarm();
    return;
  }
  if (!g_p.dlg) return;
  // Bit 1 of flags reports a changed range and bit 2 a changed channel; 0 asks for a reload in any
  // case. A changed range with range selection off would play the same data, so the loaded sample
  // is kept.
  bool reload = flags == 0 || ((flags & 1) && S().TestFlag(settings::SF_RANGE_SELECTION)) ||
                ((flags & 2) && S().TestFlag(settings::SF_CHANNEL_SELECTION));
  if (!reload) return;
  const sample::SampleBuffer cur = sample::Shared().Current();
  WinSendMsg(g_p.dlg, UM_REFRESH, 65536, MPFROMP(&cur));
}

bool PanelRepeat() { return g_p.repeat; }
void SetPanelRepeat(bool repeat) { g_p.repeat = repeat; }

void RecordOptionsChanged() {
  if (!g_p.dlg) return;
  int r = CheckRecording();
  if (r == kFormatSupported) {
    // During a play Record stays disabled, as Display left it; the display at the end of the play
    // enables it from the new kCanRecord.
    if (!Playing() && !Recording()) WinEnableControl(g_p.dlg, ID_AUDIO_RECORD, TRUE);
  } else {
    Display(Show::NoSample);
    Warn(r, g_recordWarningOff);
  }
}

PanelInfo QueryPanel() {
  PanelInfo i;
  i.window = g_p.dlg;
  i.state = g_p.state;
  i.enable = g_p.enable;
  i.ready = g_ready;
  i.repeat = g_p.repeat;
  i.status = g_p.dlg ? WinQueryDlgItemText(g_p.dlg, ID_AUDIO_STATUS) : "";
  i.playbackSettings = g_p.settingsDlg && WinIsWindow(g_p.settingsDlg) ? g_p.settingsDlg : 0;
  i.playFrame = g_p.playFrame;
  i.position = g_p.position;
  return i;
}

void ResetWarnings() {
  g_playWarningOff = false;
  g_recordWarningOff = false;
}

// ---- Playing and recording from other threads -----------------------------------------

namespace {

using Clock = std::chrono::steady_clock;

bool PanelExists() {
  // Read once, so that both tests use the same handle even if the window thread clears g_window in
  // between.
  HWND w = g_window;
  return w && WinIsWindow(w);
}

bool Stopping() { return os::StopRequested(); }

// Opens the panel through the main window when it is closed. The main window opens it
// while it handles the request, or says why it cannot (no audio, not enabled, the sample
// in use): once the request has been handled there is nothing more to wait for.
bool OpenOnRequest(bool& opened) {
  // With the panel already open, opened stays false, and CloseOpened will later leave that panel
  // alone.
  if (PanelExists()) return true;
  HWND frame = MainFrame();
  if (!frame) return false;
  WinPostMsg(frame, WM_COMMAND, CMD_OPEN_AUDIO, 0);
  opened = true;
  WinSendMsg(frame, UM_SYNC, 0, 0);
  return PanelExists();
}

// The waits below test their condition at every step of the panel, and at least every
// poll interval (which also sees a deadline pass or the sample lock freed).
void AwaitChange(unsigned seen) {
  g_changed.WaitAfter(seen, std::chrono::milliseconds(kPollMs));
}

// Waits while the panel exists, has shown no new failure and counter has not moved on.
bool WaitForStart(const std::atomic<unsigned>& counter, unsigned before, unsigned failures,
                  Clock::time_point deadline) {
  for (;;) {
    // The change number is read before the conditions are tested. A step of the panel between the
    // tests and the wait then makes the wait return at once instead of being missed.
    const unsigned seen = g_changed.Seen();
    // Tested first, so a start counts even if the panel has failed or closed right after it.
    if (counter != before) return true;
    if (!PanelExists() || g_failures != failures || Stopping() || Clock::now() >= deadline)
      return false;
    AwaitChange(seen);
  }
}

void WaitForStop() {
  for (;;) {
    const unsigned seen = g_changed.Seen();
    if (!PanelExists() || (g_state & AS_STOPPED) || Stopping()) return;
    AwaitChange(seen);
  }
}

void CloseOpened(bool& opened) {
  if (!opened) return;
  if (HWND w = g_window) WinPostMsg(w, WM_CLOSE, 0, 0);
  opened = false;
  // The next play or record finds the panel closed, not closing.
  if (HWND frame = MainFrame()) WinSendMsg(frame, UM_SYNC, 0, 0);
}

}  // namespace

int PlayAndWait(bool dontWait, bool& opened, const WaitLimits& limits) {
  opened = false;
  if (!shell::MmpmAvailable()) return 1;
  if (sample::Shared().Current().count <= 0) return 1;
  // Remembered before the panel is opened, so a failure while the sample loads counts against this
  // call.
  unsigned failures = g_failures, starts = g_playStarts;
  if (!OpenOnRequest(opened)) return 1;
  // One deadline covers both loading the sample and starting the play. The play itself may last as
  // long as it needs.
  auto deadline = Clock::now() + std::chrono::milliseconds(limits.startMs);
  for (;;) {
    const unsigned seen = g_changed.Seen();
    if (g_ready) break;
    if (!PanelExists() || g_failures != failures || Stopping() || Clock::now() >= deadline) return 1;
    AwaitChange(seen);
  }
  WinPostMsg(g_window, WM_COMMAND, ID_AUDIO_PLAY, 0);
  bool started = WaitForStart(g_playStarts, starts, failures, deadline);
  Progress100();
  if (!started) return 1;
  // Returns with the play still running. opened then tells the caller whether this call opened the
  // panel, which stays open.
  if (dontWait) return 0;
  WaitForStop();
  CloseOpened(opened);
  Progress100();
  return g_failures != failures ? 1 : 0;  // the device failed while it played
}

int RecordAndWait(bool dontWait, bool& opened, const WaitLimits& limits) {
  opened = false;
  if (!shell::MmpmAvailable()) return 1;
  unsigned failures = g_failures, starts = g_recordStarts;
  if (!OpenOnRequest(opened)) return 1;
  auto deadline = Clock::now() + std::chrono::milliseconds(limits.startMs);
  // Recording needs no loaded sample, so the wait is for the sample lock to be free and not for
  // g_ready. A transfer that is loading the old sample holds that lock while it prepares the data.
  do {
    AwaitChange(g_changed.Seen());
    if (!PanelExists() || Stopping() || Clock::now() >= deadline) return 1;
  } while (process::Lock().Query(process::SampleLock::kSilent));
  WinPostMsg(g_window, WM_COMMAND, ID_AUDIO_RECORD, 0);
  if (!WaitForStart(g_recordStarts, starts, failures, deadline)) return 1;
  if (dontWait) return 0;
  WaitForStop();
  CloseOpened(opened);
  os::Pause(kPollMs);
  Progress100();
  return g_failures != failures ? 1 : 0;  // the device failed while it recorded
}

void InstallAudioHooks() {
  RegisterStatusClass();
  // Other parts of the program reach the panel through these hooks, so this has to run before they
  // are called.
  shell::WindowHooks& h = shell::Hooks();
  h.openAudio = [](HWND owner) { OpenPanel(owner, 0); };
  h.closeAudio = [] { ClosePanel(); };
  editor::win::Audio().selectionChanged = [](int flags) { SelectionChanged(flags); };
  h.playAndWait = [] {
    bool opened = false;
    PlayAndWait(false, opened);
  };
  // A closed panel is opened and nothing is played yet. With an open one, a paused play or
  // recording counts as busy, so the command stops it and does not resume it.
  h.playOrStop = [] {
    if (!g_p.dlg) {
      if (MainFrame()) WinSendMsg(MainFrame(), WM_COMMAND, MPFROMSHORT(static_cast<int>(CMD_OPEN_AUDIO)), 0);
      return;
    }
    const bool busy = Playing() || Recording();
    WinSendMsg(g_p.dlg, WM_COMMAND, MPFROMSHORT(static_cast<int>(busy ? ID_AUDIO_STOP : ID_AUDIO_PLAY)), 0);
  };
  rexx::SetAudioPanelCalls({[](bool dontWait) {
                              bool opened = false;
                              return PlayAndWait(dontWait, opened);
                            },
                            [](bool dontWait) {
                              bool opened = false;
                              return RecordAndWait(dontWait, opened);
                            }});
}

}  // namespace audio::win
