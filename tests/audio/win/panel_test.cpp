// The audio panel over real ALSA (the test home's file device): display states, buttons,
// playing, pausing, stopping, recording, the selection, warnings and boxes, the dialogs, and
// playing and recording from other threads without ever hanging.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <filesystem>
#include <future>
#include <set>

#include "audio/alsa.h"
#include "audio/alsa_home.h"
#include "audio/device.h"
#include "audio/win/panel.h"
#include "common/scripted_ws.h"
#include "common/settings_env.h"
#include "editor/win/display.h"
#include "editor/win/editor.h"
#include "effects/selection.h"
#include "formats/filetypes.h"
#include "ids.h"
#include "pm/pm.h"
#include "pm/qt/qtws.h"
#include "process/process.h"
#include "sample/sample.h"
#include "settings/settings.h"
#include "shell/winbase/hooks.h"
#include "shell/win/mainwindow.h"
#include "shell/win/startup.h"

using namespace pm;
using namespace ids;
using audio::win::QueryPanel;

namespace {

// The help panels asked for, in order. The hook set in Start fills it and SetUp empties it.
std::vector<ULONG> g_help;

template <class P>
bool PumpUntil(P pred, int ms = 10000) {
  // The limit counts rounds, not clock time: 10000 allows 2000 rounds of 5. The condition is asked
  // once more after the last round, so a change made by that round still counts. Messages are
  // served here, so this belongs on the window thread.
  for (int i = 0; i < ms / 5 && !pred(); ++i) WinProcessPending(5);
  return pred();
}

using audio_test::BytesOf;
using audio_test::Ramp;

class Panel : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test has a configuration of its own: the exit path saves the settings.
    config_ = std::make_unique<testing_support::ScopedEnv>("XDG_CONFIG_HOME", (dir_.path() + "/config").c_str());
    settings::Global().Reset();
    sample::Clear(sample::Shared());
    process::Memory().ResetCounters();
    effects::SetSelection({});
    shell::Windows() = shell::Holders{};
    qt::ClearShownBoxes();
    qt::AutoAnswerBoxes(true);
    qt::ResetShutdown();
    audio::win::ResetWarnings();
    g_help.clear();
    std::filesystem::remove(Played());
  }
  void TearDown() override {
    Stop();
    qt::AutoAnswerBoxes(false);
    audio::AudioDevice::SetLibraryName("libasound.so.2");
  }
  void Start() {
    shell::ProgramOptions o;
    o.programPath = dir_.path() + "/varnek";
    ASSERT_TRUE(shell::StartUp(o));
    started_ = true;
    frame_ = MainFrame();
    ASSERT_NE(frame_, 0u);
    SetHelpHooks({[](ULONG panel) { g_help.push_back(panel); return 1; }, nullptr});
    settings::Global().SetFlag(settings::SF_MMPM, 1);
    settings::Global().Update([](settings::Values& v) {
      v.recordOptions = {0x112, 500, 1, 0, 8000, 100, 0, 0};  // count, mic, 8 bit
      settings::CopyText(v.device, "Waveaudio01");
    });
    // The main window's banner goes, so only the panel's boxes are seen.
    if (shell::Hooks().destroyAbout) shell::Hooks().destroyAbout();
  }
  void Stop() {
    if (!started_) return;
    shell::ExitHandler();
    WinProcessPending(0);
    started_ = false;
  }
  static std::string Played() { return audio_test::AlsaHome::Get().Played(); }
  static std::vector<unsigned char> PlayedBytes() { return testing_support::ReadFileBytes(Played()); }
  void Load(const std::vector<std::int16_t>& values, int channels = 1, int rate = 8000) {
    sample::SampleFormat f;
    f.channels = static_cast<std::int16_t>(channels);
    f.rate = rate;
    f.size = 16;
    f.style = sample::STYLE_SIGNED;
    f.originType = formats::FT_WAV;
    sample::Values v = sample::Values::Allocate(values.size());
    std::copy(values.begin(), values.end(), v.Mutable());
    sample::Shared().Replace(f, static_cast<std::int32_t>(values.size()), sample::Comment(), std::move(v));
  }
  void Device(const char* name) {
    settings::Global().Update([name](settings::Values& v) { settings::CopyText(v.device, name); });
  }
  // Opens the panel as the Audio button does; true once it is ready to play.
  bool OpenPanel() {
    WinSendMsg(frame_, WM_COMMAND, CMD_OPEN_AUDIO, 0);
    panel_ = QueryPanel().window;
    bool ok = panel_ && PumpUntil([] { return QueryPanel().ready; });
    std::string boxes;
    for (auto& b : qt::ShownBoxes()) boxes += b.caption + ": " + b.text + "\n";
    EXPECT_TRUE(ok) << Status() << " lock " << process::Lock().Query(0) << "\n" << boxes;
    return ok;
  }
  void Reload() { editor::win::Audio().selectionChanged(editor::win::kSelectionAny); }
  std::string Status() { return QueryPanel().status; }
  bool WaitStopped() {
    return PumpUntil([] { return QueryPanel().state == audio::win::AS_STOPPED && QueryPanel().status == "Stopped"; });
  }
  void Click(ULONG id) { WinSendMsg(panel_, WM_COMMAND, id, MPFROM2SHORT(CMDSRC_PUSHBUTTON, 0)); }
  // Which transport buttons are enabled, and which one runs (with its period).
  struct Buttons {
    bool record, stop, pause, play;
    ULONG lit, period;
    bool operator==(const Buttons&) const = default;
  };
  Buttons Transport() {
    Buttons b{WinIsControlEnabled(panel_, ID_AUDIO_RECORD) != 0, WinIsControlEnabled(panel_, ID_AUDIO_STOP) != 0,
              WinIsControlEnabled(panel_, ID_AUDIO_PAUSE) != 0, WinIsControlEnabled(panel_, ID_AUDIO_PLAY) != 0,
              0, 0};
    for (ULONG id : {ID_AUDIO_RECORD, ID_AUDIO_STOP, ID_AUDIO_PAUSE, ID_AUDIO_PLAY}) {
      HWND w = WinWindowFromID(panel_, id);
      ULONG period = 0;
      if (WinQueryGraphicButtonAnimation(w, &period)) {
        EXPECT_EQ(b.lit, 0u) << "two buttons run";
        EXPECT_TRUE(WinQueryGraphicButtonDown(w));
        b.lit = id;
        b.period = period;
      } else {
        EXPECT_FALSE(WinQueryGraphicButtonDown(w));
      }
    }
    return b;
  }
  std::vector<qt::ShownBox> Boxes(const std::string& caption) {
    std::vector<qt::ShownBox> out;
    for (auto& b : qt::ShownBoxes())
      if (b.caption == caption) out.push_back(b);
    return out;
  }

  // The order matters: members are destroyed from the last to the first, so the environment
  // variable is put back before the directory object goes.
  testing_support::TempDir dir_;
  std::unique_ptr<testing_support::ScopedEnv> config_;
  bool started_ = false;
  HWND frame_ = 0, panel_ = 0;
};

const std::string kChannelsWarning =
    "Your audio device does not support the current number of channels.\n\nPress YES to disable this warning";

// One full life of the panel: open, play 2400 frames (0.3 seconds at 8000 Hz) to the end, ask for
// help and close.
TEST_F(Panel, OpensLoadsAndPlaysTheSampleToItsEnd) {
  Start();
  auto values = Ramp(2400);
  Load(values);
  ASSERT_TRUE(OpenPanel());
  EXPECT_EQ(shell::Windows().audio, panel_);
  // Button 2 of the main window is the Audio button; it stays down as long as the panel is open.
  EXPECT_TRUE(shell::QueryMainWindow().buttons[2].down);
  auto menu = WinQuerySysMenu(panel_);
  // The panel's own entries sit at the end of the system menu, so they are counted from there: an
  // entry with id 0, then the two commands.
  ASSERT_GE(menu.size(), 3u);
  EXPECT_EQ(menu[menu.size() - 3].id, 0u);
  EXPECT_EQ(menu[menu.size() - 2].text, "Record ~Options");
  EXPECT_EQ(menu[menu.size() - 2].id, CMD_RECORD_OPTIONS);
  EXPECT_EQ(menu[menu.size() - 1].text, "Playback ~Settings");
  EXPECT_EQ(menu[menu.size() - 1].id, CMD_PLAYBACK_SETTINGS);
  EXPECT_EQ(Status(), "Stopped");
  EXPECT_EQ(QueryPanel().enable, audio::win::kCanPlay | audio::win::kCanRecord);
  EXPECT_EQ(Transport(), (Buttons{true, false, false, true, 0, 0}));
  EXPECT_EQ(WinQueryDialValue(WinWindowFromID(panel_, ID_AUDIO_VOLUME)), 100);

  ASSERT_TRUE(WinClickButton(panel_, ID_AUDIO_PLAY));
  // Read without pumping in between: the click itself has to bring the panel into the playing
  // state.
  EXPECT_EQ(Status(), "Playing");
  EXPECT_EQ(QueryPanel().state, audio::win::AS_PLAYING);
  EXPECT_EQ(Transport(), (Buttons{false, true, true, false, ID_AUDIO_PLAY, 100}));
  ASSERT_TRUE(WaitStopped());
  EXPECT_EQ(Transport(), (Buttons{true, false, false, true, 0, 0}));
  auto got = PlayedBytes();
  auto want = BytesOf(values);
  // The device may write more than the sample, so only the beginning of the file is compared.
  ASSERT_GE(got.size(), want.size());
  EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin()));

  WinSendMsg(panel_, WM_COMMAND, CMD_HELP, 0);
  EXPECT_EQ(g_help, std::vector<ULONG>{HELP_AUDIO});
  // Posted, not sent, so the window closes from the message loop and the test has to pump until it
  // is gone.
  WinPostMsg(panel_, WM_CLOSE, 0, 0);
  ASSERT_TRUE(PumpUntil([this] { return !WinIsWindow(panel_); }));
  EXPECT_EQ(shell::Windows().audio, 0u);
  EXPECT_FALSE(shell::QueryMainWindow().buttons[2].down);
  // A width other than 0 shows that closing stored the window's placement.
  EXPECT_NE(settings::Global().PlacementOf(settings::PL_MMPM).cx, 0);
}

// Space (in the main window or the editor) plays and stops through the panel, opening it
// first when it is closed; Escape closes the panel as it closes the other windows.
TEST_F(Panel, SpacePlaysAndStopsAndEscapeClosesThePanel) {
  Start();
  Load(Ramp(40000, 1));
  auto space = [&] {
    WinSendMsg(MainClient(), WM_CHAR, MPFROM2SHORT(KC_VIRTUALKEY, 1), MPFROM2SHORT(' ', VK_SPACE));
  };
  space();
  panel_ = QueryPanel().window;
  ASSERT_NE(panel_, 0u);
  ASSERT_TRUE(PumpUntil([] { return QueryPanel().ready; }));
  space();
  EXPECT_EQ(Status(), "Playing");
  space();
  EXPECT_EQ(Status(), "Stopped");
  EXPECT_EQ(QueryPanel().state, audio::win::AS_STOPPED);
  WinSendMsg(panel_, WM_CHAR, MPFROM2SHORT(KC_VIRTUALKEY, 1), MPFROM2SHORT(0, VK_ESC));
  ASSERT_TRUE(PumpUntil([] { return QueryPanel().window == 0; }));
  EXPECT_EQ(shell::Windows().audio, 0u);
}

TEST_F(Panel, PauseHoldsAndStopEndsPlayback) {
  Start();
  auto values = Ramp(40000, 1);  // five seconds
  Load(values);
  ASSERT_TRUE(OpenPanel());
  Click(ID_AUDIO_PLAY);
  // No messages are pumped between the two clicks, and five seconds of sound leave ample time to
  // catch the play halfway.
  Click(ID_AUDIO_PAUSE);
  EXPECT_EQ(Status(), "Paused");
  // Pausing adds a bit to the playing state and does not replace it; the second click on Pause
  // takes it away again.
  EXPECT_EQ(QueryPanel().state, audio::win::AS_PLAYING | audio::win::AS_PAUSED);
  EXPECT_EQ(Transport(), (Buttons{false, true, true, false, ID_AUDIO_PAUSE, 200}));
  Click(ID_AUDIO_PAUSE);
  EXPECT_EQ(Status(), "Playing");
  EXPECT_EQ(Transport(), (Buttons{false, true, true, false, ID_AUDIO_PLAY, 100}));
  Click(ID_AUDIO_STOP);
  EXPECT_EQ(Status(), "Stopped");
  EXPECT_EQ(QueryPanel().state, audio::win::AS_STOPPED);
  // Gives anything still under way a chance to reach the file before it is read.
  WinProcessPending(50);
  auto got = PlayedBytes();
  auto want = BytesOf(values);
  // Shorter than the sample, yet equal as far as it goes: the stop cut the playback off, and what
  // had been played was in order from the start.
  EXPECT_LT(got.size(), want.size());
  EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin()));
  // Repeat plays the sample again when it ends (Playback Settings): a new play each time.
  audio::win::SetPanelRepeat(true);
  // 800 frames last a tenth of a second, so several repeats fit well within the wait.
  Load(Ramp(800));
  Reload();
  ASSERT_TRUE(PumpUntil([] { return QueryPanel().ready; }));
  std::uint16_t first = audio::Device().PlayNumber();
  Click(ID_AUDIO_PLAY);
  // The click accounts for the first new play, so a difference of 3 needs at least two repeats
  // after it.
  ASSERT_TRUE(PumpUntil([first] { return audio::Device().PlayNumber() - first >= 3; }));
  EXPECT_EQ(Status(), "Playing");
  Click(ID_AUDIO_STOP);
  EXPECT_EQ(Status(), "Stopped");
}

TEST_F(Panel, RecordsFromTheInputIntoTheSample) {
  Start();
  std::vector<unsigned char> input(1000);
  for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<unsigned char>(i * 5 + 1);
  testing_support::WriteFileBytes(audio_test::AlsaHome::Get().Source(), input);
  settings::Global().SetFlag(settings::SF_UNDO, 1);
  Load(Ramp(100));
  sample::Shared().SetName("/music/loaded.wav");
  ASSERT_TRUE(OpenPanel());
  // With data in memory and Overwrite off the panel asks first; Cancel leaves the sample.
  qt::QueueBoxAnswer(MBID_CANCEL);
  Click(ID_AUDIO_RECORD);
  auto asked = Boxes("MMPM Record");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].style & MB_BUTTONMASK, MB_OKCANCEL);
  EXPECT_EQ(sample::Shared().Current().count, 100);
  EXPECT_EQ(Status(), "Stopped");
  qt::QueueBoxAnswer(MBID_OK);
  Click(ID_AUDIO_RECORD);
  EXPECT_EQ(Status(), "Recording");
  EXPECT_EQ(Transport(), (Buttons{true, true, true, false, ID_AUDIO_RECORD, 200}));
  EXPECT_EQ(process::Lock().Query(0), 1);  // the recording holds the sample
  ASSERT_TRUE(PumpUntil([] { return QueryPanel().state == audio::win::AS_STOPPED; }));
  const sample::SampleBuffer got = sample::Shared().Current();
  ASSERT_EQ(got.count, 500);
  EXPECT_EQ(got.format.size, 8);
  EXPECT_EQ(got.format.style, sample::STYLE_UNSIGNED);
  EXPECT_EQ(sample::Shared().LoadedType(), formats::FT_WAV);
  for (int i = 0; i < 500; ++i) ASSERT_EQ(got.data.get()[i], input[i] * 256 - 32768) << i;
  // What was in memory before is the undo copy, with its name; the recording has none
  // until it is saved, so Save proposes no file to overwrite.
  EXPECT_EQ(sample::Shared().Snapshot().undo.count, 100);
  EXPECT_EQ(sample::Shared().Name(), "");
  EXPECT_STREQ(sample::Shared().Snapshot().undoName, "/music/loaded.wav");
  // The panel has loaded what it recorded (its transfer took the lock the recording gave up).
  ASSERT_TRUE(PumpUntil([] { return QueryPanel().ready; }));
  EXPECT_EQ(Status(), "Stopped");
  EXPECT_EQ(process::Lock().Query(0), 0);
  // Options without a limit cannot record.
  settings::Global().Update([](settings::Values& v) { v.recordOptions.limit = 0; });
  qt::ClearShownBoxes();
  Click(ID_AUDIO_RECORD);
  auto refused = Boxes("MMPM Record");
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].text.rfind("Before you can record you must set a RATE, time LIMIT, CHANNELS, and QUALITY.", 0), 0u);
  EXPECT_EQ(sample::Shared().Current().count, 500);
}

TEST_F(Panel, FormatsTheDeviceCannotTakeWarnOncePerPath) {
  Start();
  Device("twochannels");
  Load(Ramp(100));
  qt::QueueBoxAnswer(MBID_NO);  // No keeps the warning
  // Opened by hand because the mono sample does not suit this device and the panel will not become
  // ready.
  WinSendMsg(frame_, WM_COMMAND, CMD_OPEN_AUDIO, 0);
  panel_ = QueryPanel().window;
  ASSERT_NE(panel_, 0u);
  EXPECT_EQ(Status(), "MMPM/2 Error");
  EXPECT_FALSE(QueryPanel().ready);
  // Only the play bit is looked at here; the recording side has its own check and its own warning.
  EXPECT_EQ(QueryPanel().enable & audio::win::kCanPlay, 0);
  EXPECT_EQ(Transport(), (Buttons{false, false, false, false, 0, 0}));
  auto warned = Boxes("MMPM Load");
  ASSERT_EQ(warned.size(), 1u);
  EXPECT_EQ(warned[0].text, kChannelsWarning);
  EXPECT_EQ(warned[0].style & MB_BUTTONMASK, MB_YESNO);
  // Yes silences the playback warnings for the rest of the run...
  qt::ClearShownBoxes();
  qt::QueueBoxAnswer(MBID_YES);
  Reload();
  // The No given at opening kept the warning alive, so this reload shows it once more. The Yes
  // given here silences the next reload, and the count stays at 1.
  EXPECT_EQ(Boxes("MMPM Load").size(), 1u);
  Reload();
  EXPECT_EQ(Boxes("MMPM Load").size(), 1u);
  // Silencing the box does not hide the problem: the status line still reports it.
  EXPECT_EQ(Status(), "MMPM/2 Error");
  // ...but not the recording warnings (mono options on a two-channel device).
  qt::ClearShownBoxes();
  audio::win::RecordOptionsChanged();
  ASSERT_EQ(Boxes("MMPM Load").size(), 1u);
  EXPECT_EQ(Boxes("MMPM Load")[0].text, kChannelsWarning);
  // A stereo sample plays there.
  std::vector<std::int16_t> stereo = Ramp(200);
  // 200 values in two channels make 100 frames, a format this device takes.
  Load(stereo, 2);
  Reload();
  ASSERT_TRUE(PumpUntil([] { return QueryPanel().ready; }));
  EXPECT_EQ(Status(), "Stopped");
}

TEST_F(Panel, ADeviceThatDoesNotExist) {
  Start();
  Device("nosuchpcm");
  Load(Ramp(100));
  WinSendMsg(frame_, WM_COMMAND, CMD_OPEN_AUDIO, 0);
  panel_ = QueryPanel().window;
  ASSERT_NE(panel_, 0u);
  // The capability check cannot open it: an error in the status line, no format warning,
  // and a box that names the device and tells why.
  const std::string kNoSuchPcm =
      "The audio device cannot be opened.  Cannot load MMPM/2 support.\n\n\"nosuchpcm\": " +
      std::string(std::strerror(ENOENT)) + ".";
  EXPECT_EQ(Status(), "MMPM/2 Error");
  EXPECT_TRUE(Boxes("MMPM Load").empty());
  ASSERT_EQ(Boxes("nosuchpcm").size(), 1u);
  EXPECT_EQ(Boxes("nosuchpcm")[0].text, kNoSuchPcm);
  EXPECT_EQ(Transport(), (Buttons{false, false, false, false, 0, 0}));
  qt::ClearShownBoxes();
  // A device that goes away between the check and the open gets the box, named by its name.
  Device("Waveaudio01");
  ASSERT_TRUE(process::Lock().TryAcquire());  // holds the transfer
  const sample::SampleBuffer cur = sample::Shared().Current();
  WinSendMsg(panel_, UM_REFRESH, 65536, MPFROMP(&cur));
  EXPECT_EQ(Status(), "Loading Data");
  Device("nosuchpcm");
  process::Lock().Release();
  ASSERT_TRUE(PumpUntil([this] { return !Boxes("nosuchpcm").empty(); }));
  EXPECT_EQ(Boxes("nosuchpcm")[0].text, kNoSuchPcm);
  EXPECT_EQ(Boxes("nosuchpcm")[0].style & MB_ICONMASK, MB_ERROR);
  EXPECT_EQ(Status(), "No Sample");
  EXPECT_FALSE(QueryPanel().ready);
}

TEST_F(Panel, PlaysTheEditorsSelectionWhenAskedTo) {
  Start();
  // Stereo frames: left i, right 1000 + i.
  std::vector<std::int16_t> values;
  for (int i = 0; i < 1000; ++i) {
    values.push_back(static_cast<std::int16_t>(i));
    values.push_back(static_cast<std::int16_t>(1000 + i));
  }
  Load(values, 2);
  ASSERT_TRUE(OpenPanel());
  // Off, a changed range or channel does not reload the sample.
  effects::SetSelection({700, 200, 2});
  editor::win::Audio().selectionChanged(editor::win::kSelectionRange);
  editor::win::Audio().selectionChanged(editor::win::kSelectionChannel);
  EXPECT_TRUE(QueryPanel().ready);
  // On, it does; a reversed range plays in order, channel 2 alone.
  settings::Global().SetFlag(settings::SF_RANGE_SELECTION | settings::SF_CHANNEL_SELECTION, 1);
  editor::win::Audio().selectionChanged(editor::win::kSelectionRange);
  EXPECT_FALSE(QueryPanel().ready);
  ASSERT_TRUE(PumpUntil([] { return QueryPanel().ready; }));
  Click(ID_AUDIO_PLAY);
  ASSERT_TRUE(WaitStopped());
  std::vector<std::int16_t> right;
  for (int i = 200; i < 700; ++i) right.push_back(static_cast<std::int16_t>(1000 + i));
  auto want = BytesOf(right);
  auto got = PlayedBytes();
  ASSERT_GE(got.size(), want.size());
  EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin()));
  // A selection beyond the sample is held to it.
  std::filesystem::remove(Played());
  effects::SetSelection({990, 5000, 7});
  editor::win::Audio().selectionChanged(editor::win::kSelectionChannel);
  ASSERT_TRUE(PumpUntil([] { return QueryPanel().ready; }));
  Click(ID_AUDIO_PLAY);
  ASSERT_TRUE(WaitStopped());
  want = BytesOf({1990, 1991, 1992, 1993, 1994, 1995, 1996, 1997, 1998, 1999});
  got = PlayedBytes();
  ASSERT_GE(got.size(), want.size());
  EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin()));
  // An empty range cannot be played: the box says so, not that memory ran out.
  effects::SetSelection({300, 300, 0});
  editor::win::Audio().selectionChanged(editor::win::kSelectionRange);
  ASSERT_TRUE(PumpUntil([this] { return !Boxes("Sample Playback").empty(); }));
  EXPECT_EQ(Boxes("Sample Playback")[0].text,
            "The selected range is empty.  Select the samples to use in the editor first.");
  EXPECT_EQ(Status(), "No Sample");
  EXPECT_FALSE(QueryPanel().ready);
  effects::SetSelection({990, 5000, 7});
  editor::win::Audio().selectionChanged(editor::win::kSelectionRange);
  ASSERT_TRUE(PumpUntil([] { return QueryPanel().ready; }));
  // While the sample is in use the panel only sounds the alarm.
  int alarms = qt::AlarmCount();
  ASSERT_TRUE(process::Lock().TryAcquire());
  editor::win::Audio().selectionChanged(editor::win::kSelectionAny);
  process::Lock().Release();
  EXPECT_EQ(qt::AlarmCount(), alarms + 1);
  EXPECT_TRUE(QueryPanel().ready);
}

// While a play runs the panel shows where it has come to and the editor draws its line
// there, both moving forward; the end takes both away.
TEST_F(Panel, ThePlayPositionMovesInThePanelAndTheEditor) {
  Start();
  // Two seconds, so that a slow machine still sees the position move several times.
  Load(Ramp(16000, 3), 1, 8000);
  editor::win::OpenEditor(frame_);
  HWND display = WinWindowFromID(editor::win::EditorWindow(), ID_EDIT_DISPLAY);
  editor::win::WaveformState w;
  ASSERT_TRUE(editor::win::QueryWaveformState(display, &w));
  EXPECT_EQ(w.playFrame, -1);
  // The range 2000..16000 plays: positions count from the sample's start.
  settings::Global().SetFlag(settings::SF_RANGE_SELECTION, 1);
  ASSERT_TRUE(OpenPanel());
  effects::SetSelection({2000, 16000, 0});
  Reload();
  ASSERT_TRUE(PumpUntil([] { return QueryPanel().ready; }));
  Click(ID_AUDIO_PLAY);
  std::vector<std::int64_t> panel, line;
  std::set<std::string> texts;
  while (PumpUntil([] { return false; }, 20), QueryPanel().state & audio::win::AS_PLAYING) {
    auto info = QueryPanel();
    if (info.playFrame < 0) continue;
    panel.push_back(info.playFrame);
    texts.insert(info.position);
    ASSERT_TRUE(editor::win::QueryWaveformState(display, &w));
    line.push_back(w.playFrame);
    EXPECT_EQ(w.playFrame, info.playFrame);
    if (panel.size() > 400) break;
  }
  ASSERT_TRUE(WaitStopped());
  ASSERT_GE(panel.size(), 3u);
  EXPECT_TRUE(std::is_sorted(panel.begin(), panel.end()));
  EXPECT_TRUE(std::is_sorted(line.begin(), line.end()));
  EXPECT_GE(panel.front(), 2000);
  EXPECT_LT(panel.back(), 16000);
  EXPECT_GT(panel.back(), panel.front());
  EXPECT_GE(texts.size(), 2u);  // the time moved on the status line
  for (const auto& t : texts) {  // minutes:seconds.tenths from the range's 0.25 s on
    EXPECT_EQ(t.size(), 6u) << t;
    EXPECT_GE(t, "0:00.2");
    EXPECT_LE(t, "0:02.0");
  }
  EXPECT_EQ(QueryPanel().playFrame, -1);
  EXPECT_EQ(QueryPanel().position, "");
  ASSERT_TRUE(editor::win::QueryWaveformState(display, &w));
  EXPECT_EQ(w.playFrame, -1);
  editor::win::DestroyEditor();
}

TEST_F(Panel, TheVolumeDialSetsTheVolume) {
  Start();
  Load(Ramp(100));
  ASSERT_TRUE(OpenPanel());
  HWND dial = WinWindowFromID(panel_, ID_AUDIO_VOLUME);
  // Only the notice is sent; the dial itself is not turned. This tests the panel's handling of the
  // new value apart from the dial.
  WinSendMsg(panel_, WM_CONTROL, MPFROM2SHORT(ID_AUDIO_VOLUME, CSN_CHANGED), 40);
  EXPECT_EQ(settings::Global().Snapshot().recordOptions.volume, 40);
  // The dial itself: a key step turns it and tells the panel.
  WinSetDialValue(dial, 40);
  QWidget* w = qt::WidgetOf(dial);
  ASSERT_NE(w, nullptr);
  // An arrow key moves the dial by 1, from 40 to 41, and Page Up below by 10, from 41 to 51. The
  // settings have to follow each time.
  QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
  QApplication::sendEvent(w, &up);
  EXPECT_EQ(WinQueryDialValue(dial), 41);
  EXPECT_EQ(settings::Global().Snapshot().recordOptions.volume, 41);
  QKeyEvent page(QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier);
  QApplication::sendEvent(w, &page);
  EXPECT_EQ(settings::Global().Snapshot().recordOptions.volume, 51);
}

// ---- The dialogs -------------------------------------------------------------------------

TEST_F(Panel, RecordingOptionsEnableWhatTheDeviceCanRecord) {
  Start();
  // One row per device, with the controls that must be enabled and those that must not. Inputs and
  // monitor stay enabled even on a device that cannot record.
  struct Row {
    const char* device;
    std::vector<ULONG> enabled, disabled;
  } rows[] = {
      {"Waveaudio01",
       {ID_REC_MONO, ID_REC_STEREO, ID_REC_11025, ID_REC_22050, ID_REC_44100, ID_REC_8BIT, ID_REC_16BIT,
        ID_REC_MIC, ID_REC_LINE, ID_REC_MONITOR},
       {ID_REC_CD}},
      {"playonly",
       {ID_REC_MIC, ID_REC_LINE, ID_REC_MONITOR},
       {ID_REC_MONO, ID_REC_STEREO, ID_REC_11025, ID_REC_22050, ID_REC_44100, ID_REC_8BIT, ID_REC_16BIT,
        ID_REC_CD}},
      {"twochannels",
       {ID_REC_STEREO, ID_REC_MIC, ID_REC_LINE, ID_REC_MONITOR},
       {ID_REC_MONO, ID_REC_11025, ID_REC_22050, ID_REC_44100, ID_REC_8BIT, ID_REC_16BIT, ID_REC_CD}},
  };
  for (const Row& r : rows) {
    Device(r.device);
    // The dialog is loaded anew for each row, after the device was set, so that it looks at the
    // right one.
    HWND d = WinLoadDlg(HWND_DESKTOP, 0, audio::win::RECORDOPTIONSDLGPROC, audio::win::RecordOptionsTemplate(), nullptr);
    ASSERT_NE(d, 0u);
    for (ULONG id : r.enabled) EXPECT_TRUE(WinIsControlEnabled(d, id)) << r.device << " " << id;
    for (ULONG id : r.disabled) EXPECT_FALSE(WinIsControlEnabled(d, id)) << r.device << " " << id;
    WinDestroyWindow(d);
  }
}

TEST_F(Panel, RecordingOptionsFillTheDefaultsAndKeepTheLimitInThreeUnits) {
  Start();
  // Nearly everything is 0 so that the dialog has to fill in its defaults; the limit of 55125, the
  // volume of 70 and the monitor switch are given.
  settings::Global().Update([](settings::Values& v) { v.recordOptions = {0, 55125, 0, 0, 0, 70, 1, 0}; });
  HWND d = WinLoadDlg(HWND_DESKTOP, 0, audio::win::RECORDOPTIONSDLGPROC, audio::win::RecordOptionsTemplate(), nullptr);
  ASSERT_NE(d, 0u);
  WinProcessPending(0);
  // The same limit in its three units: time, frames and bytes.
  auto texts = [d] {
    return WinQueryDlgItemText(d, ID_REC_TIME_ENTRY) + "|" + WinQueryDlgItemText(d, ID_REC_COUNT_ENTRY) + "|" +
           WinQueryDlgItemText(d, ID_REC_MEMORY_ENTRY);
  };
  auto stored = [] { return settings::Global().Snapshot().recordOptions; };
  // No rate, kind, input, channels or quality: 11025, Time, Mic, Mono, 8 bit.
  EXPECT_EQ(WinQueryCheckedRadio(d, ID_REC_11025), ID_REC_11025);
  EXPECT_EQ(WinQueryCheckedRadio(d, ID_REC_TIME), ID_REC_TIME);
  EXPECT_EQ(WinQueryCheckedRadio(d, ID_REC_MIC), ID_REC_MIC);
  EXPECT_EQ(WinQueryCheckedRadio(d, ID_REC_MONO), ID_REC_MONO);
  EXPECT_EQ(WinQueryCheckedRadio(d, ID_REC_8BIT), ID_REC_8BIT);
  EXPECT_EQ(WinQueryButtonCheckstate(d, ID_REC_MONITOR), 1);
  EXPECT_EQ(WinQueryButtonCheckstate(d, ID_REC_OVERWRITE), 0);
  EXPECT_EQ(WinQueryDlgItemText(d, ID_REC_RATE_ENTRY), "11025");
  EXPECT_FALSE(WinIsControlEnabled(d, ID_REC_RATE_ENTRY));
  EXPECT_TRUE(WinIsControlEnabled(d, ID_REC_TIME_ENTRY));
  EXPECT_FALSE(WinIsControlEnabled(d, ID_REC_COUNT_ENTRY));
  EXPECT_FALSE(WinIsControlEnabled(d, ID_REC_MEMORY_ENTRY));
  // 55125 frames at 11025 Hz last 5 seconds, and in mono 8 bit each frame is one byte.
  EXPECT_EQ(texts(), "0:05.0000|55125|55125");
  EXPECT_EQ(stored().flags, 0x111);  // edited in place
  EXPECT_EQ(stored().rate, 11025);
  // Stereo and 16 bit change the memory, a rate the time.
  WinClickButton(d, ID_REC_STEREO);
  WinClickButton(d, ID_REC_16BIT);
  // The frame count is what stays fixed: at 4 bytes a frame the memory becomes 55125 * 4 = 220500.
  // The time changes only with the rate, and 55125 / 22050 is 2.5 seconds.
  EXPECT_EQ(texts(), "0:05.0000|55125|220500");
  WinClickButton(d, ID_REC_22050);
  EXPECT_EQ(texts(), "0:02.5000|55125|220500");
  // Another rate is typed in and read when the field loses the focus.
  WinClickButton(d, ID_REC_OTHER);
  EXPECT_TRUE(WinIsControlEnabled(d, ID_REC_RATE_ENTRY));
  WinSetDlgItemText(d, ID_REC_RATE_ENTRY, "8000");
  // Setting the text does not move the focus, so the notice that makes the dialog read the field
  // is sent by hand.
  WinSendMsg(d, WM_CONTROL, MPFROM2SHORT(ID_REC_RATE_ENTRY, EN_KILLFOCUS), 0);
  EXPECT_EQ(stored().rate, 8000);
  // The memory field counts bytes: 4 per stereo 16-bit frame.
  WinClickButton(d, ID_REC_MEMORY);
  EXPECT_TRUE(WinIsControlEnabled(d, ID_REC_MEMORY_ENTRY));
  EXPECT_FALSE(WinIsControlEnabled(d, ID_REC_TIME_ENTRY));
  WinSetDlgItemText(d, ID_REC_MEMORY_ENTRY, "8002");
  WinSendMsg(d, WM_CONTROL, MPFROM2SHORT(ID_REC_MEMORY_ENTRY, EN_KILLFOCUS), 0);
  // 8002 bytes hold 2000 whole frames of 4. The odd 2 bytes are dropped, so the field shows 8000,
  // and 2000 frames at 8000 Hz last a quarter second.
  EXPECT_EQ(texts(), "0:00.2500|2000|8000");
  WinClickButton(d, ID_REC_TIME);
  WinSetDlgItemText(d, ID_REC_TIME_ENTRY, "1:30");
  WinSendMsg(d, WM_CONTROL, MPFROM2SHORT(ID_REC_TIME_ENTRY, EN_KILLFOCUS), 0);
  // 1:30 is 90 seconds, times 8000 frames a second.
  EXPECT_EQ(stored().limit, 720000);
  EXPECT_EQ(stored().flags, 0x211);
  WinClickButton(d, ID_REC_LINE);
  EXPECT_EQ(stored().flags, 0x221);
  // Reset returns to what the dialog opened with; Apply moves that point.
  WinClickButton(d, ID_REC_RESET);
  // Everything changed since the opening is undone at once: rate, channels, quality and limit.
  EXPECT_EQ(texts(), "0:05.0000|55125|55125");
  EXPECT_EQ(WinQueryCheckedRadio(d, ID_REC_MONO), ID_REC_MONO);
  EXPECT_EQ(stored().channels, 1);
  WinClickButton(d, ID_REC_STEREO);
  WinClickButton(d, ID_REC_APPLY);
  // Changed after Apply, so the next Reset takes this back but keeps the stereo that was applied.
  WinClickButton(d, ID_REC_OVERWRITE);
  WinClickButton(d, ID_REC_RESET);
  EXPECT_EQ(stored().channels, 2);
  EXPECT_EQ(stored().overwrite, 0);
  // The dialog leaves the volume alone; it belongs to the dial on the panel.
  EXPECT_EQ(stored().volume, 70);
  WinClickButton(d, CMD_HELP);
  EXPECT_EQ(g_help, std::vector<ULONG>{HELP_RECORD_OPTIONS});
  WinDestroyWindow(d);
}

TEST_F(Panel, PlaybackSettingsApplyTheSwitchesAndReload) {
  Start();
  Load(Ramp(100));
  effects::SetSelection({10, 60, 0});
  ASSERT_TRUE(OpenPanel());
  ASSERT_TRUE(WinSysMenuSelect(panel_, CMD_PLAYBACK_SETTINGS));
  ASSERT_TRUE(PumpUntil([] { return QueryPanel().playbackSettings != 0; }));
  HWND d = QueryPanel().playbackSettings;
  WinSysMenuSelect(panel_, CMD_PLAYBACK_SETTINGS);
  WinProcessPending(20);
  EXPECT_EQ(QueryPanel().playbackSettings, d);  // one at a time
  EXPECT_EQ(WinQueryWindowText(d), "Playback Settings");
  for (ULONG id : {ID_PLAY_CHANNEL, ID_PLAY_RANGE, ID_PLAY_REPEAT}) EXPECT_EQ(WinQueryButtonCheckstate(d, id), 0);
  WinClickButton(d, ID_PLAY_RANGE);
  WinClickButton(d, ID_PLAY_REPEAT);
  // Working copies until Apply; Reset refills from the settings.
  EXPECT_EQ(settings::Global().TestFlag(settings::SF_RANGE_SELECTION), 0);
  WinClickButton(d, ID_PLAY_RESET);
  EXPECT_EQ(WinQueryButtonCheckstate(d, ID_PLAY_RANGE), 0);
  WinClickButton(d, ID_PLAY_RANGE);
  WinClickButton(d, ID_PLAY_REPEAT);
  WinClickButton(d, ID_PLAY_APPLY);
  EXPECT_EQ(settings::Global().TestFlag(settings::SF_RANGE_SELECTION), 1);
  EXPECT_EQ(settings::Global().TestFlag(settings::SF_CHANNEL_SELECTION), 0);
  EXPECT_EQ(settings::Global().TestFlag(settings::SF_REPEAT), 1);
  EXPECT_TRUE(QueryPanel().repeat);
  EXPECT_FALSE(QueryPanel().ready);  // the sample reloads with the new choice
  ASSERT_TRUE(PumpUntil([] { return QueryPanel().ready; }));
  WinClickButton(d, CMD_HELP);
  EXPECT_EQ(g_help, std::vector<ULONG>{HELP_PLAYBACK_SETTINGS});
  WinPostMsg(d, WM_CLOSE, 0, 0);
  ASSERT_TRUE(PumpUntil([d] { return !WinIsWindow(d); }));
  EXPECT_EQ(QueryPanel().playbackSettings, 0u);
}

// ---- From other threads: bounded waits ------------------------------------------------------

// Runs fn on a thread of its own while the window thread serves it.
template <class F>
int OnAnotherThread(F fn) {
  // The async policy forces a real thread. A deferred call would not begin until get, and the poll
  // below would never see it ready.
  std::future<int> f = std::async(std::launch::async, fn);
  // The window thread must keep serving messages here: the calls under test work on a panel that
  // lives on this thread. Waiting on the future directly would block both sides.
  PumpUntil([&f] { return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000);
  EXPECT_EQ(f.wait_for(std::chrono::seconds(0)), std::future_status::ready) << "the wait did not end";
  return f.get();
}

// A device whose open blocks (a file plugin onto a FIFO nobody reads): the open waits on
// the transfer thread, so the window thread goes on serving messages meanwhile; the open is
// given up within its bound, the panel shows that the device cannot be opened, and a play
// from a script fails (the name is refused at once from then on).
TEST_F(Panel, ADeviceWhoseOpenBlocksHoldsNeitherTheWindowThreadNorThePlay) {
  Start();
  Device("blocking");
  Load(Ramp(400));
  // Counted before the panel opens: its transfer thread may begin the open at once.
  const std::uint64_t before = audio::alsa::OpensBegun();
  WinSendMsg(frame_, WM_COMMAND, CMD_OPEN_AUDIO, 0);
  panel_ = QueryPanel().window;
  ASSERT_NE(panel_, 0u);
  ASSERT_TRUE(PumpUntil([before] { return audio::alsa::OpensBegun() != before; }));
  // The open is under way: a volume change posted now is handled before its failure shows.
  WinPostMsg(panel_, WM_CONTROL, MPFROM2SHORT(ID_AUDIO_VOLUME, CSN_CHANGED), 37);
  ASSERT_TRUE(PumpUntil([] { return settings::Global().Snapshot().recordOptions.volume == 37; }));
  EXPECT_TRUE(Boxes("blocking").empty());
  EXPECT_EQ(Status(), "Loading Data");
  ASSERT_TRUE(PumpUntil([this] { return !Boxes("blocking").empty(); }));
  EXPECT_EQ(Boxes("blocking")[0].text,
            "The audio device cannot be opened.  Cannot load MMPM/2 support.\n\n\"blocking\": it did "
            "not answer within 2 seconds.");
  EXPECT_EQ(Status(), "No Sample");
  EXPECT_FALSE(QueryPanel().ready);
  audio::win::ClosePanel();
  bool opened = false;
  EXPECT_EQ(OnAnotherThread([&opened] { return audio::win::PlayAndWait(false, opened); }), 1);
}

TEST_F(Panel, PlayAndWaitOpensPlaysAndClosesThePanel) {
  Start();
  auto values = Ramp(1600);
  Load(values);
  bool opened = false;
  // The first argument is false, so the call waits for the end of the sound; 0 means success.
  EXPECT_EQ(OnAnotherThread([&opened] { return audio::win::PlayAndWait(false, opened); }), 0);
  EXPECT_FALSE(opened);  // closed again
  ASSERT_TRUE(PumpUntil([] { return QueryPanel().window == 0; }));
  auto want = BytesOf(values);
  auto got = PlayedBytes();
  ASSERT_GE(got.size(), want.size());
  EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin()));
  // Not waiting, it returns while the panel plays and leaves it open.
  Load(Ramp(40000, 1));
  // Five seconds of sound are still playing when the call returns, so the status can be checked
  // without haste.
  EXPECT_EQ(OnAnotherThread([&opened] { return audio::win::PlayAndWait(true, opened); }), 0);
  EXPECT_TRUE(opened);
  EXPECT_EQ(Status(), "Playing");
}

TEST_F(Panel, PlayAndRecordAndWaitFailWithoutHanging) {
  Start();
  Load(Ramp(400));
  // Each row breaks one condition of an otherwise working setup; both calls must then report
  // failure within their limits.
  struct Case {
    const char* what;
    std::function<void()> setup;
    bool record;
  } cases[] = {
      {"no sample", [] { sample::Clear(sample::Shared()); }, false},
      {"audio not enabled", [] { settings::Global().SetFlag(settings::SF_MMPM, 0); }, false},
      {"audio not enabled", [] { settings::Global().SetFlag(settings::SF_MMPM, 0); }, true},
      {"no such device", [this] { Device("nosuchpcm"); }, false},
      {"cannot record", [this] { Device("playonly"); }, true},
      {"no limit", [] { settings::Global().Update([](settings::Values& v) { v.recordOptions.limit = 0; }); }, true},
      {"the sample stays in use", [] { ASSERT_TRUE(process::Lock().TryAcquire()); }, false},
      {"the sample stays in use", [] { ASSERT_TRUE(process::Lock().TryAcquire()); }, true},
  };
  for (const Case& c : cases) {
    // Runs on the window thread before the other thread starts, so the call finds the broken
    // condition already in place.
    c.setup();
    // A short limit keeps the rows quick in which the sample stays locked and the call can do
    // nothing but wait.
    audio::win::WaitLimits limits{300};
    bool opened = false;
    int r = OnAnotherThread([&] {
      return c.record ? audio::win::RecordAndWait(false, opened, limits) : audio::win::PlayAndWait(false, opened, limits);
    });
    EXPECT_EQ(r, 1) << c.what;
    process::Lock().Release();
    // From here on the working setup is restored, so a row does not inherit the fault of the one
    // before it.
    if (QueryPanel().window) audio::win::ClosePanel();
    settings::Global().SetFlag(settings::SF_MMPM, 1);
    Device("Waveaudio01");
    settings::Global().Update([](settings::Values& v) { v.recordOptions.limit = 500; });
    Load(Ramp(400));
  }
}

TEST_F(Panel, WithoutTheLibraryThereIsNoAudioAndNothingWaits) {
  // Unbound and renamed before Start, because the start is when the program finds out whether it
  // has audio.
  audio::Device().Unbind();
  audio::AudioDevice::SetLibraryName("libasound-that-is-not-there.so.2");
  Start();
  EXPECT_FALSE(shell::MmpmAvailable());
  EXPECT_EQ(shell::QueryMainWindow().buttons[2].picture, PIC_AUDIO_OFF);
  Load(Ramp(100));
  // Alt+A in the main window asks for the audio panel from the keyboard.
  WinSendMsg(MainClient(), WM_CHAR, MPFROM2SHORT(KC_ALT | KC_CHAR, 1), MPFROM2SHORT('a', 0));
  auto box = Boxes("MMPM");
  ASSERT_EQ(box.size(), 1u);
  EXPECT_EQ(box[0].text, "MMPM is has not been detected on your system.");
  EXPECT_TRUE(shell::QueryMainWindow().buttons[2].down);
  EXPECT_EQ(QueryPanel().window, 0u);
  bool opened = false;
  // Both calls fail with 1 and the default limits, and neither leaves a panel open.
  EXPECT_EQ(OnAnotherThread([&opened] { return audio::win::PlayAndWait(false, opened); }), 1);
  EXPECT_EQ(OnAnotherThread([&opened] { return audio::win::RecordAndWait(false, opened); }), 1);
  EXPECT_FALSE(opened);
  // The program stops before the real library comes back. Binding it here makes sure later tests
  // find it loaded.
  Stop();
  audio::AudioDevice::SetLibraryName("libasound.so.2");
  EXPECT_EQ(audio::Device().Bind(), 0);
}

}  // namespace

#ifdef FAKE_ASOUND_PATH
namespace {

// A card another program holds (the stand-in library's "busy"): the sample loads, Play is
// refused with the status line saying so, and a script's play fails at once.
TEST_F(Panel, ACardAnotherProgramHoldsCannotBeAcquired) {
  // The library already bound has to be let go before the other name can take effect, and both
  // steps come before Start.
  audio::Device().Unbind();
  audio::AudioDevice::SetLibraryName(FAKE_ASOUND_PATH);
  Start();
  ASSERT_TRUE(shell::MmpmAvailable());
  Device("busy");
  Load(Ramp(400));
  // The panel gets ready although snd_pcm_open answers -EBUSY for this name; the refusal only
  // shows when Play needs the card.
  ASSERT_TRUE(OpenPanel());
  EXPECT_EQ(Status(), "Stopped");
  Click(ID_AUDIO_PLAY);
  EXPECT_EQ(Status(), "Error:  Cannot Acquire");
  EXPECT_EQ(QueryPanel().state, audio::win::AS_STOPPED);
  bool opened = false;
  // The panel is already open with its sample loaded, so the failure comes from the card and not
  // from the loading.
  EXPECT_EQ(OnAnotherThread([&opened] { return audio::win::PlayAndWait(false, opened); }), 1);
  EXPECT_EQ(Status(), "Error:  Cannot Acquire");
  // Stop runs while the library in use is still bound; only then is it exchanged for the real one.
  Stop();
  audio::Device().Unbind();
  audio::AudioDevice::SetLibraryName("libasound.so.2");
  EXPECT_EQ(audio::Device().Bind(), 0);
}

}  // namespace
#endif
