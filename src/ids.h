// Every message, command, window, control, help panel and resource id of the program, one
// table per id space. The numbers are fixed: scripts, help files and other programs send or
// name them. Qt-free and self-contained, so core code may include it.
//
// Each space ends in a list of its ids (ranges for ids that come in runs) checked at compile
// time: two ids of one space with the same number do not build.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ids {

using Id = std::uint32_t;  // the window system's ULONG
// The file dialog's, the prompts' and the pointers' ids are int: their Qt-free logic in
// shell/ compares them with the ints it keeps.

// ---- Checking ---------------------------------------------------------------------------

// A run of ids first..last; a single id is a run of one.
struct Run {
  long long first, last;
  constexpr Run(long long id) : first(id), last(id) {}
  constexpr Run(long long f, long long l) : first(f), last(l) {}
};

// True when no two runs of the space share a number.
template <std::size_t N>
consteval bool Disjoint(const Run (&runs)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    if (runs[i].first > runs[i].last) return false;
    for (std::size_t j = i + 1; j < N; ++j)
      if (runs[i].first <= runs[j].last && runs[j].first <= runs[i].last) return false;
  }
  return true;
}

template <std::size_t N>
consteval bool AllAtLeast(const Run (&runs)[N], long long floor) {
  for (const Run& r : runs)
    if (r.first < floor) return false;
  return true;
}

// ---- Window messages (msg of WinSendMsg / WinPostMsg) -----------------------------------

constexpr Id UM_LOAD_FILE = 5125;      // to the main window: mp1 = path, mp2 = FileType
constexpr Id UM_SAVE_FILE = 5126;      // to the main window: mp1 = path, mp2 = FileType
constexpr Id UM_REFRESH = 5129;        // the sample changed (main window, file dialogs, pages)
constexpr Id UM_LOAD_ARGUMENT = 5141;  // to the main window: mp1 = directory, mp2 = name
constexpr Id UM_TRANSFER_DONE = 5133;  // to the audio panel: mp2 = 0 done, 1 the transfer failed, 2 the device did not open
constexpr Id UM_START_SCRIPT = 0x1001;  // to the script starter window (WM_USER + 1)
constexpr Id UM_CONSOLE_CALL = 0x1002;  // to the REXX output frame: a console call waits
// Handled by no window: a send of it returns once what was posted before has been handled.
constexpr Id UM_SYNC = 0x1FFF;
constexpr Id UM_SHOW_FRAME = 0x7F01;    // to the main window: mp1 1 show, 0 hide
constexpr Id UM_QUERY_WINDOW = 0x7F02;  // to the main window: mp1 = SecondaryWindow -> handle
// The main window's UM_REFRESH: mp1 what changed, mp2 whether an open audio panel plays.
// Reset = a new sample (or a new way of showing it): windows start over; Update = the
// sample in place changed.
enum class Refresh : int { Update = 0, Reset = 1 };
enum class AutoPlay : int { No = 0, Yes = 1 };
// The properties notebook's pages: UM_REFRESH loads a page from the settings, this stores it.
constexpr Id UM_STORE_PAGE = 5140;

// The waveform display control ("EditDisplayWindow", "EchoDisplayWindow") and its owner.
constexpr Id UM_DISPLAY_NOTIFY = 17920;     // to the owner: mp1 = code << 16, mp2 = frame
constexpr Id UM_DISPLAY_SAMPLE = 17936;     // mp1 = const SampleBuffer* or 0
constexpr Id UM_DISPLAY_MARKS = 17937;      // mp1 = slots, mp2 = std::int32_t* (-1 = unused)
constexpr Id UM_DISPLAY_DRAW_MARKS = 17938;
constexpr Id UM_DISPLAY_REDRAW = 17939;     // the waveform and the marks
constexpr Id UM_DISPLAY_ZOOM = 17940;       // mp1 = frames per pixel (0 = 1)
constexpr Id UM_DISPLAY_WIDTH = 17941;      // returns the width in pixels
constexpr Id UM_DISPLAY_CENTER = 17946;     // mp1 = the frame to bring to the middle
constexpr Id UM_DISPLAY_BUTTON1 = 17949;    // mp2 = 1 button 1 places marks, 0 does nothing
constexpr Id UM_DISPLAY_BUTTON2 = 17950;    // mp2 = 1 / 0 for button 2
constexpr Id UM_DISPLAY_VALUE = 17951;      // mp2 = a value the control keeps
constexpr Id UM_DISPLAY_CHANNEL = 17952;    // mp1 = channel shown (1 to 4)
constexpr Id UM_DISPLAY_EMPTY = 17953;      // show the empty state
// The control's own: its summary builder posts progress (mp1 = the build's number).
constexpr Id UM_DISPLAY_SUMMARY = 0x7F10;
// To the editor: its edit job ended (mp1 = the job's number).
constexpr Id UM_EDIT_DONE = 0x7F11;
// To a waveform control: the play line at mp2 = the frame being played (-1 = none).
constexpr Id UM_DISPLAY_PLAY_LINE = 0x7F12;

inline constexpr Run kMessages[] = {UM_LOAD_FILE,     UM_SAVE_FILE,    UM_REFRESH,
                                    UM_LOAD_ARGUMENT, UM_START_SCRIPT, UM_CONSOLE_CALL,
                                    UM_SYNC,          UM_SHOW_FRAME,   UM_QUERY_WINDOW,
                                    UM_STORE_PAGE,
                                    UM_DISPLAY_NOTIFY, {UM_DISPLAY_SAMPLE, UM_DISPLAY_WIDTH},
                                    UM_DISPLAY_CENTER, {UM_DISPLAY_BUTTON1, UM_DISPLAY_EMPTY},
                                    {UM_DISPLAY_SUMMARY, UM_DISPLAY_PLAY_LINE}, UM_TRANSFER_DONE,
                                    5120 /* UM_TYPE_INIT, below */, {0x7F20, 0x7F21} /* UM_PEAK_READY, UM_TOOLS_TURN_TO */};
static_assert(Disjoint(kMessages), "two window messages share a number");
static_assert(AllAtLeast(kMessages, 0x1000), "the program's messages start at WM_USER");

// ---- Audio device events (src/audio/device.h), posted to the window named with a command --

// A command finished: mp1 = user parameter × 65536 + notification code,
// mp2 = command number × 65536 + play number.
constexpr Id MM_COMMAND_DONE = 1280;
// The cue point was played: mp1 = user parameter × 65536 + play number, mp2 = its byte.
constexpr Id MM_CUE_POINT = 1283;

inline constexpr Run kAudioEvents[] = {MM_COMMAND_DONE, MM_CUE_POINT};
static_assert(Disjoint(kAudioEvents), "two audio events share a number");

// Codes of UM_DISPLAY_NOTIFY (high half of mp1).
constexpr Id DN_MARK1_PLACED = 17942;
constexpr Id DN_MARK1_PICKED = 17943;
constexpr Id DN_MARK2_PLACED = 17944;
constexpr Id DN_MARK2_PICKED = 17945;
constexpr Id DN_ZOOMED = 17947;       // Ctrl+wheel zoomed the view: mp2 = frames per pixel
constexpr Id DN_SCROLLED = 17948;
// A drag on a selection's pair of marks selected a range: its press frame, then its release.
constexpr Id DN_RANGE_FROM = 17954;
constexpr Id DN_RANGE_TO = 17955;

inline constexpr Run kDisplayNotifications[] = {{DN_MARK1_PLACED, DN_MARK2_PICKED},
                                                {DN_ZOOMED, DN_SCROLLED}, {DN_RANGE_FROM, DN_RANGE_TO}};
static_assert(Disjoint(kDisplayNotifications), "two display notifications share a number");

// ---- WM_COMMAND ids (mp1 of WM_COMMAND) -------------------------------------------------

// Secondary windows tell the main window that they opened (DOWN) or closed (UP).
constexpr Id CMD_SAVE_BUTTON_DOWN = 4112;
constexpr Id CMD_SAVE_BUTTON_UP = 4113;
constexpr Id CMD_OPEN_BUTTON_DOWN = 4114;
constexpr Id CMD_OPEN_BUTTON_UP = 4115;
constexpr Id CMD_TOOLS_BUTTON_DOWN = 4116;
constexpr Id CMD_TOOLS_BUTTON_UP = 4117;
constexpr Id CMD_AUDIO_BUTTON_DOWN = 4118;
constexpr Id CMD_AUDIO_BUTTON_UP = 4119;
constexpr Id CMD_EDIT_BUTTON_DOWN = 4120;
constexpr Id CMD_EDIT_BUTTON_UP = 4121;
constexpr Id CMD_PROGRESS = 4607;  // to the main window: mp2 = percentage
// The main window's own commands and the completions it receives.
constexpr Id CMD_ABOUT = 5124;
constexpr Id CMD_LOAD_DONE = 5128;
constexpr Id CMD_HELP = 5130;  // every window with a ~Help button or menu item
constexpr Id CMD_SAVE_DONE = 5131;
constexpr Id CMD_WELCOME = 5132;
constexpr Id CMD_RESET_SIZE = 5134;
constexpr Id CMD_FOOTNOTE = 5136;
constexpr Id CMD_PROPERTIES = 5139;
// The audio panel's system menu.
constexpr Id CMD_RECORD_OPTIONS = 5135;
constexpr Id CMD_PLAYBACK_SETTINGS = 5138;
constexpr Id CMD_OPEN_AUDIO = 5536;
constexpr Id CMD_OPEN_EDITOR = 5537;
constexpr Id CMD_OPEN_TOOLS = 5538;
constexpr Id CMD_OPEN_LOAD_DIALOG = 5539;
constexpr Id CMD_OPEN_SAVE_DIALOG = 5540;
constexpr Id CMD_OPEN_PROPERTIES = 5541;
constexpr Id CMD_SETTINGS_APPLIED = 13042;
// The tools notebook: page turns, the effects' start and completion commands, ~Abort.
constexpr Id CMD_TURN_PAGE = 5142;
constexpr Id CMD_APPLY_RATE = 5377;
constexpr Id CMD_CHANGE_TYPE = 5378;
constexpr Id CMD_APPLY_VOLUME = 5379;
constexpr Id CMD_APPLY_VIBRO = 5380;
constexpr Id CMD_APPLY_AVERAGE = 5381;
constexpr Id CMD_APPLY_ECHO = 5382;
constexpr Id CMD_APPLY_BANDPASS = 5383;
constexpr Id CMD_APPLY_LOWPASS = 5384;
constexpr Id CMD_APPLY_SPEED = 5385;
constexpr Id CMD_APPLY_REVERSE = 5386;
constexpr Id CMD_APPLY_DUPLICATE = 5387;
constexpr Id CMD_APPLY_FADE = 5388;
constexpr Id CMD_APPLY_BALANCE = 5389;
constexpr Id CMD_APPLY_INVERT = 5391;
constexpr Id CMD_RATE_DONE = 5393;
constexpr Id CMD_VOLUME_DONE = 5395;
constexpr Id CMD_VIBRO_DONE = 5396;
constexpr Id CMD_AVERAGE_DONE = 5397;
constexpr Id CMD_ECHO_DONE = 5398;
constexpr Id CMD_BANDPASS_DONE = 5399;
constexpr Id CMD_LOWPASS_DONE = 5400;
constexpr Id CMD_SPEED_DONE = 5401;
constexpr Id CMD_REVERSE_DONE = 5402;
constexpr Id CMD_DUPLICATE_DONE = 5403;
constexpr Id CMD_FADE_DONE = 5404;
constexpr Id CMD_BALANCE_DONE = 5405;
constexpr Id CMD_INVERT_DONE = 5407;
constexpr Id CMD_TOOLS_ABORT = 16386;
// The REXX output window.
constexpr Id RXOUT_ERROR = 17153;
constexpr Id RXOUT_SAY = 17154;
constexpr Id RXOUT_READ = 17155;
constexpr Id RXOUT_READ_DONE = 17156;
constexpr Id RXOUT_MESSAGEBOX = 17157;
constexpr Id RXOUT_ECHO = 17158;
constexpr Id RXOUT_END = 17159;
constexpr Id RXOUT_EXIT = 17160;
constexpr Id RXOUT_HALTED = 17161;

// One space: the main window hears from every window, and the tools and output windows share
// CMD_HELP and CMD_PROGRESS with it.
inline constexpr Run kCommands[] = {
    {CMD_SAVE_BUTTON_DOWN, CMD_EDIT_BUTTON_UP},
    CMD_PROGRESS,
    CMD_ABOUT,
    CMD_LOAD_DONE,
    CMD_HELP,
    CMD_SAVE_DONE,
    CMD_WELCOME,
    CMD_RESET_SIZE,
    CMD_FOOTNOTE,
    CMD_PROPERTIES,
    {CMD_OPEN_AUDIO, CMD_OPEN_PROPERTIES},
    CMD_SETTINGS_APPLIED,
    CMD_TURN_PAGE,
    CMD_APPLY_RATE, CMD_CHANGE_TYPE, CMD_APPLY_VOLUME, CMD_APPLY_VIBRO, CMD_APPLY_AVERAGE,
    CMD_APPLY_ECHO, CMD_APPLY_BANDPASS, CMD_APPLY_LOWPASS, CMD_APPLY_SPEED, CMD_APPLY_REVERSE,
    CMD_APPLY_DUPLICATE, CMD_APPLY_FADE, CMD_APPLY_BALANCE, CMD_APPLY_INVERT,
    CMD_RATE_DONE, CMD_VOLUME_DONE, CMD_VIBRO_DONE, CMD_AVERAGE_DONE, CMD_ECHO_DONE,
    CMD_BANDPASS_DONE, CMD_LOWPASS_DONE, CMD_SPEED_DONE, CMD_REVERSE_DONE, CMD_DUPLICATE_DONE,
    CMD_FADE_DONE, CMD_BALANCE_DONE, CMD_INVERT_DONE,
    CMD_TOOLS_ABORT,
    {RXOUT_ERROR, RXOUT_HALTED},
    CMD_RECORD_OPTIONS, CMD_PLAYBACK_SETTINGS,
};
static_assert(Disjoint(kCommands), "two commands share a number");

// ---- Dialog and frame window ids --------------------------------------------------------

constexpr Id DLG_ABOUT = 80;
constexpr Id DLG_WELCOME = 81;
constexpr int DLG_FILE = 82;  // the Open and Save dialogs
constexpr int DLG_SAMPLING_RATE = 95;
constexpr int DLG_SAMPLING_SWAP = 96;
constexpr Id FRAME_REXX_OUTPUT = 120;
// The properties notebook and its five pages.
constexpr Id DLG_PROPERTIES = 84;
constexpr Id DLG_PROP_STARTUP = 85;
constexpr Id DLG_PROP_AUDIO = 86;
constexpr Id DLG_PROP_REXX = 87;
constexpr Id DLG_PROP_MISC = 88;
constexpr Id DLG_PROP_MEMORY = 89;
constexpr Id DLG_EDITOR = 90;
constexpr Id DLG_AUDIO = 92;
constexpr Id DLG_RECORD_OPTIONS = 93;
constexpr Id DLG_PLAYBACK_SETTINGS = 94;

inline constexpr Run kDialogs[] = {DLG_ABOUT,         DLG_WELCOME,       DLG_FILE,
                                   DLG_SAMPLING_RATE, DLG_SAMPLING_SWAP, FRAME_REXX_OUTPUT,
                                   {DLG_PROPERTIES, DLG_PROP_MEMORY},
                                   DLG_AUDIO,         DLG_RECORD_OPTIONS, DLG_PLAYBACK_SETTINGS,
                                   DLG_EDITOR,
                                   {97, 111},         {113, 118}};  // the tools notebook's, below
static_assert(Disjoint(kDialogs), "two dialogs share a number");

// ---- Control ids, one space per window --------------------------------------------------

// The main frame's footnote line (beside the frame controls FID_*).
constexpr Id ID_FOOTNOTE = 5137;

// About (80) and Welcome (81) boxes.
constexpr Id ID_ABOUT_CANCEL = 1;
constexpr Id ID_ABOUT_VERSION = 10;
constexpr Id ID_ABOUT_SUBTITLE = 11;
constexpr Id ID_ABOUT_PICTURE = 12;       // About: the picture
constexpr Id ID_WELCOME_HIGHLIGHTS = 12;  // Welcome: the group box of the lines
constexpr Id ID_WELCOME_LINE_FIRST = 20;  // Welcome: its eight lines
constexpr Id ID_WELCOME_LINE_LAST = 27;
constexpr Id ID_ABOUT_HELP = 4356;

inline constexpr Run kAboutControls[] = {ID_ABOUT_CANCEL, ID_ABOUT_VERSION, ID_ABOUT_SUBTITLE,
                                         ID_ABOUT_PICTURE, ID_ABOUT_HELP};
static_assert(Disjoint(kAboutControls), "two controls of the About box share a number");
inline constexpr Run kWelcomeControls[] = {ID_ABOUT_CANCEL, ID_ABOUT_VERSION, ID_ABOUT_SUBTITLE,
                                           ID_WELCOME_HIGHLIGHTS,
                                           {ID_WELCOME_LINE_FIRST, ID_WELCOME_LINE_LAST}};
static_assert(Disjoint(kWelcomeControls), "two controls of the Welcome box share a number");

// The Open and Save dialogs (82).
constexpr int ID_FILE_OK = 1;
constexpr int ID_FILE_HELP = 34;
constexpr int ID_FILE_FULLNAME = 258;
constexpr int ID_FILE_DRIVE = 260;
constexpr int ID_FILE_FORMAT = 261;
constexpr int ID_FILE_MASK = 262;
constexpr int ID_FILE_DIRTEXT = 263;
constexpr int ID_FILE_DIRS = 264;
constexpr int ID_FILE_FILES = 266;
constexpr int ID_FILE_REFRESH = 268;
constexpr int ID_FILE_ABORT = 4928;
constexpr int ID_FILE_AUTODISMISS = 4929;

inline constexpr Run kFileDialogControls[] = {
    ID_FILE_OK,      ID_FILE_HELP,  ID_FILE_FULLNAME, ID_FILE_DRIVE,   ID_FILE_FORMAT,
    ID_FILE_MASK,    ID_FILE_DIRTEXT, ID_FILE_DIRS,   ID_FILE_FILES,   ID_FILE_REFRESH,
    ID_FILE_ABORT,   ID_FILE_AUTODISMISS};
static_assert(Disjoint(kFileDialogControls), "two controls of the file dialog share a number");

// The raw-format prompts (95 and 96 share their controls).
constexpr int ID_PROMPT_TEXT = 13616;
constexpr int ID_CHANNELS_GROUP = 13617;
constexpr int ID_CHANNELS_1 = 13618;
constexpr int ID_CHANNELS_2 = 13619;
constexpr int ID_CHANNELS_4 = 13620;
constexpr int ID_ORDER_GROUP = 13621;
constexpr int ID_ORDER_LITTLE = 13622;
constexpr int ID_ORDER_BIG = 13623;
constexpr int ID_RATE_LABEL = 13624;
constexpr int ID_RATE_ENTRY = 13625;
constexpr int ID_PROMPT_OK = 13626;
constexpr int ID_PROMPT_CANCEL = 13627;

inline constexpr Run kPromptControls[] = {
    ID_PROMPT_TEXT, ID_CHANNELS_GROUP, ID_CHANNELS_1, ID_CHANNELS_2, ID_CHANNELS_4,
    ID_ORDER_GROUP, ID_ORDER_LITTLE,   ID_ORDER_BIG,  ID_RATE_LABEL, ID_RATE_ENTRY,
    ID_PROMPT_OK,   ID_PROMPT_CANCEL};
static_assert(Disjoint(kPromptControls), "two controls of the prompts share a number");

// The properties notebook (84) and its pages (85 to 89), which share one space: the pages
// are children of the notebook dialog and their notifications reach it.
constexpr Id ID_PROP_NOTEBOOK = 12848;
constexpr Id ID_PROP_APPLY = 13040;
constexpr Id ID_PROP_RESET = 13041;
constexpr Id ID_PROP_HELP = CMD_HELP;
// Startup page.
constexpr Id ID_PROP_FOOTNOTE = 12864;
constexpr Id ID_PROP_SAVE_POSITIONS = 12865;
constexpr Id ID_PROP_SAVE_OPEN_PATHS = 12866;
constexpr Id ID_PROP_SAVE_SAVE_PATHS = 12867;
// Audio page.
constexpr Id ID_PROP_MMPM = 12912;
constexpr Id ID_PROP_PLAY_CMDLINE = 12913;
constexpr Id ID_PROP_PLAY_ON_LOAD = 12914;
constexpr Id ID_PROP_EXIT_AFTER_PLAY = 12915;
constexpr Id ID_PROP_DEVICE = 12916;
constexpr Id ID_PROP_PLAY16_AS_8 = 12917;
constexpr Id ID_PROP_SHARE_AUDIO = 12918;
// Misc page.
constexpr Id ID_PROP_REQUIRE_AU_HEADER = 12868;
constexpr Id ID_PROP_FORCE_ULAW = 12869;
constexpr Id ID_PROP_INI_PATH = 12871;
constexpr Id ID_PROP_UNDO = 12922;
constexpr Id ID_PROP_IGNORE_BLOCKS = 13863;
// Memory page.
constexpr Id ID_PROP_AUTO = 12887;
constexpr Id ID_PROP_PAGES = 12888;
constexpr Id ID_PROP_BYTES = 12890;
// Rexx page.
constexpr Id ID_PROP_HISTORY = 12873;
constexpr Id ID_PROP_STDIN_COLOR = 12874;
constexpr Id ID_PROP_STDOUT_COLOR = 12875;
constexpr Id ID_PROP_STDERR_COLOR = 12876;
constexpr Id ID_PROP_COMMAND_COLOR = 12877;

inline constexpr Run kPropertiesControls[] = {
    ID_PROP_NOTEBOOK,     ID_PROP_APPLY,          ID_PROP_RESET,
    ID_PROP_HELP,         {ID_PROP_FOOTNOTE, ID_PROP_SAVE_SAVE_PATHS},
    {ID_PROP_MMPM, ID_PROP_SHARE_AUDIO},          ID_PROP_REQUIRE_AU_HEADER,
    ID_PROP_FORCE_ULAW,   ID_PROP_INI_PATH,       ID_PROP_UNDO,
    ID_PROP_IGNORE_BLOCKS, ID_PROP_AUTO,          ID_PROP_PAGES,
    ID_PROP_BYTES,        {ID_PROP_HISTORY, ID_PROP_COMMAND_COLOR}};
static_assert(Disjoint(kPropertiesControls), "two controls of the properties notebook share a number");

// The help viewer's client.
constexpr Id ID_HELP_BACK = 1;
constexpr Id ID_HELP_CONTENTS = 2;
constexpr Id ID_HELP_SCROLL = 3;

inline constexpr Run kHelpViewerControls[] = {ID_HELP_BACK, ID_HELP_CONTENTS, ID_HELP_SCROLL};
static_assert(Disjoint(kHelpViewerControls), "two controls of the help viewer share a number");

// The REXX output window's client.
constexpr Id ID_REXX_VSCROLL = 1;
constexpr Id ID_REXX_HSCROLL = 2;

inline constexpr Run kRexxOutputControls[] = {ID_REXX_VSCROLL, ID_REXX_HSCROLL};
static_assert(Disjoint(kRexxOutputControls), "two controls of the output window share a number");

// The audio panel (92): the status line, the transport buttons (their WM_COMMAND ids are
// what scripts post), the volume dial; its system-menu commands share the space.
constexpr Id ID_AUDIO_STATUS = 13568;
constexpr Id ID_AUDIO_RECORD = 13569;
constexpr Id ID_AUDIO_PLAY = 13570;
constexpr Id ID_AUDIO_STOP = 13572;
constexpr Id ID_AUDIO_PAUSE = 13573;
constexpr Id ID_AUDIO_VOLUME = 13576;
constexpr Id ID_AUDIO_STATUS_GROUP = 13577;
constexpr Id ID_AUDIO_VOLUME_LABEL = 13578;

inline constexpr Run kAudioPanelControls[] = {
    ID_AUDIO_STATUS, ID_AUDIO_RECORD,       ID_AUDIO_PLAY,         ID_AUDIO_STOP,
    ID_AUDIO_PAUSE,  ID_AUDIO_VOLUME,       ID_AUDIO_STATUS_GROUP, ID_AUDIO_VOLUME_LABEL,
    CMD_HELP,        CMD_RECORD_OPTIONS,    CMD_PLAYBACK_SETTINGS};
static_assert(Disjoint(kAudioPanelControls), "two controls of the audio panel share a number");

// Recording Options (93).
constexpr Id ID_REC_RATE_GROUP = 13840;
constexpr Id ID_REC_11025 = 13841;
constexpr Id ID_REC_22050 = 13842;
constexpr Id ID_REC_44100 = 13843;
constexpr Id ID_REC_OTHER = 13844;
constexpr Id ID_REC_RATE_ENTRY = 13845;
constexpr Id ID_REC_CHANNELS_GROUP = 13846;
constexpr Id ID_REC_MONO = 13847;
constexpr Id ID_REC_STEREO = 13848;
constexpr Id ID_REC_QUALITY_GROUP = 13849;
constexpr Id ID_REC_8BIT = 13850;
constexpr Id ID_REC_16BIT = 13851;
constexpr Id ID_REC_INPUT_GROUP = 13852;
constexpr Id ID_REC_MIC = 13853;
constexpr Id ID_REC_LINE = 13854;
constexpr Id ID_REC_CD = 13855;
constexpr Id ID_REC_MONITOR = 13856;
constexpr Id ID_REC_OVERWRITE = 13857;
constexpr Id ID_REC_LIMIT_GROUP = 13858;
constexpr Id ID_REC_RESET = 13860;
constexpr Id ID_REC_APPLY = 13862;
constexpr Id ID_REC_TIME = 13870;
constexpr Id ID_REC_COUNT = 13871;
constexpr Id ID_REC_MEMORY = 13872;
constexpr Id ID_REC_TIME_ENTRY = 13873;
constexpr Id ID_REC_COUNT_ENTRY = 13874;
constexpr Id ID_REC_MEMORY_ENTRY = 13875;

inline constexpr Run kRecordOptionsControls[] = {
    {ID_REC_RATE_GROUP, ID_REC_LIMIT_GROUP}, ID_REC_RESET, ID_REC_APPLY,
    {ID_REC_TIME, ID_REC_MEMORY_ENTRY}, CMD_HELP};
static_assert(Disjoint(kRecordOptionsControls), "two controls of Recording Options share a number");

// Playback Settings (94).
constexpr Id ID_PLAY_RESET = 13864;
constexpr Id ID_PLAY_APPLY = 13866;
constexpr Id ID_PLAY_CHANNEL = 13880;
constexpr Id ID_PLAY_RANGE = 13881;
constexpr Id ID_PLAY_REPEAT = 13882;

inline constexpr Run kPlaybackSettingsControls[] = {ID_PLAY_RESET, ID_PLAY_APPLY, ID_PLAY_CHANNEL,
                                                    ID_PLAY_RANGE, ID_PLAY_REPEAT, CMD_HELP};
static_assert(Disjoint(kPlaybackSettingsControls), "two controls of Playback Settings share a number");
// The waveform display control's scroll bar.
constexpr Id ID_DISPLAY_SCROLL = 17921;

// The editor (90).
constexpr Id ID_EDIT_DISPLAY = 13056;
constexpr Id ID_EDIT_ZOOM = 13057;
constexpr Id ID_EDIT_SHOWN_GROUP = 13058;
constexpr Id ID_EDIT_SHOWN_1 = 13059;  // "~1" to "~4": the channel displayed
constexpr Id ID_EDIT_SHOWN_4 = 13062;
constexpr Id ID_EDIT_AREA_GROUP = 13063;
constexpr Id ID_EDIT_ENTIRE = 13064;
constexpr Id ID_EDIT_PART = 13065;
constexpr Id ID_EDIT_SELECTION_GROUP = 13066;
constexpr Id ID_EDIT_START_LABEL = 13067;
constexpr Id ID_EDIT_START = 13068;
constexpr Id ID_EDIT_END_LABEL = 13069;
constexpr Id ID_EDIT_END = 13070;
constexpr Id ID_EDIT_MANIPULATE_GROUP = 13071;
constexpr Id ID_EDIT_ALL_CHANNELS = 13072;
constexpr Id ID_EDIT_SELECT_CHANNEL = 13073;
constexpr Id ID_EDIT_CHANNEL_1 = 13074;  // "1" to "4": the channel operations act on
constexpr Id ID_EDIT_CHANNEL_4 = 13077;
constexpr Id ID_EDIT_OPERATION_GROUP = 13079;
constexpr Id ID_EDIT_CUT = 13080;
constexpr Id ID_EDIT_PASTE = 13081;
constexpr Id ID_EDIT_COPY = 13083;
constexpr Id ID_EDIT_ZERO = 13084;
constexpr Id ID_EDIT_CLEAR = 13085;
constexpr Id ID_EDIT_REMOVE = 13086;
constexpr Id ID_EDIT_UNDO = 13087;
constexpr Id ID_EDIT_REDRAW = 13088;
constexpr Id ID_EDIT_HELP = CMD_HELP;

inline constexpr Run kEditorControls[] = {
    {ID_EDIT_DISPLAY, ID_EDIT_SELECT_CHANNEL}, {ID_EDIT_CHANNEL_1, ID_EDIT_CHANNEL_4},
    {ID_EDIT_OPERATION_GROUP, ID_EDIT_PASTE}, {ID_EDIT_COPY, ID_EDIT_REDRAW}, ID_EDIT_HELP,
    ID_DISPLAY_SCROLL};
static_assert(Disjoint(kEditorControls), "two controls of the editor share a number");
static_assert(ID_EDIT_SHOWN_4 - ID_EDIT_SHOWN_1 == 3 && ID_EDIT_CHANNEL_4 - ID_EDIT_CHANNEL_1 == 3,
              "four channel buttons each");

// ---- Help panels (of varnek.hlp) --------------------------------------------------------

constexpr Id HELP_MAIN = 24576;
constexpr Id HELP_OPEN_DIALOG = 24620;
constexpr Id HELP_SAVE_DIALOG = 24630;
constexpr Id HELP_PROPERTIES = 24680;  // the notebook; its pages follow
constexpr Id HELP_PROP_STARTUP = 24681;
constexpr Id HELP_PROP_AUDIO = 24682;
constexpr Id HELP_PROP_REXX = 24683;
constexpr Id HELP_PROP_MISC = 24684;
constexpr Id HELP_PROP_MEMORY = 24685;
constexpr Id HELP_REXX_OUTPUT = 24695;
constexpr Id HELP_AUDIO = 24700;
constexpr Id HELP_RECORD_OPTIONS = 24701;
constexpr Id HELP_PLAYBACK_SETTINGS = 24702;
constexpr Id HELP_FIRST_RUN = 24721;
constexpr Id HELP_ABOUT = 24740;
constexpr Id HELP_EDITOR = 24710;

inline constexpr Run kHelpPanels[] = {HELP_MAIN,        HELP_OPEN_DIALOG, HELP_SAVE_DIALOG,
                                      HELP_REXX_OUTPUT, HELP_FIRST_RUN,   HELP_ABOUT,
                                      {HELP_PROPERTIES, HELP_PROP_MEMORY},
                                      HELP_AUDIO,       HELP_RECORD_OPTIONS, HELP_PLAYBACK_SETTINGS,
                                      HELP_EDITOR,
                                      {24650, 24666} /* HELP_TOOLS.., below */};
static_assert(Disjoint(kHelpPanels), "two help panels share a number");

// ---- Bitmap resources -------------------------------------------------------------------

constexpr Id PIC_ABOUT = 2;
// The main window's buttons: up picture = id, down picture = id + PIC_DOWN_OFFSET.
constexpr Id PIC_DOWN_OFFSET = 1;
constexpr Id PIC_SAVE = 16;
constexpr Id PIC_OPEN = 18;
constexpr Id PIC_TOOLS = 20;
constexpr Id PIC_AUDIO = 22;
constexpr Id PIC_EDIT = 24;
constexpr Id PIC_AUDIO_OFF = 26;  // the audio button without audio support
constexpr Id PIC_BUTTON_FIRST = PIC_SAVE;
constexpr Id PIC_BUTTON_LAST = PIC_AUDIO_OFF + PIC_DOWN_OFFSET;

inline constexpr Run kBitmaps[] = {PIC_ABOUT,
                                   {PIC_SAVE, PIC_SAVE + PIC_DOWN_OFFSET},
                                   {PIC_OPEN, PIC_OPEN + PIC_DOWN_OFFSET},
                                   {PIC_TOOLS, PIC_TOOLS + PIC_DOWN_OFFSET},
                                   {PIC_AUDIO, PIC_AUDIO + PIC_DOWN_OFFSET},
                                   {PIC_EDIT, PIC_EDIT + PIC_DOWN_OFFSET},
                                   {PIC_AUDIO_OFF, PIC_AUDIO_OFF + PIC_DOWN_OFFSET},
                                   {49, 56} /* PIC_CURVE_.., below */};
static_assert(Disjoint(kBitmaps), "two pictures share a number");
static_assert(PIC_BUTTON_LAST - PIC_BUTTON_FIRST + 1 == 2 * 6, "the button pictures are one run");

// ---- Pointer resources ------------------------------------------------------------------

constexpr int PTR_NORMAL = 0;  // no resource: the pointer in use when the main window was made
constexpr int PTR_PROGRAM = 1;           // the program's icon
constexpr int PTR_PROGRESS_FIRST = 48;   // 0..9 %, then one per tenth up to 57
constexpr int PTR_PROGRESS_LAST = 57;
constexpr int PTR_NEGATIVE = 58;         // unknown amount of work
constexpr int PTR_TOOLS = 59;
constexpr int PTR_EDIT = 60;
constexpr int PTR_OPEN = 61;
constexpr int PTR_SAVE = 62;
constexpr int PTR_AUDIO = 63;
constexpr int PTR_REXX_FIRST = 144;  // the output window's four animation phases
constexpr int PTR_REXX_LAST = 147;

inline constexpr Run kPointers[] = {
    PTR_NORMAL, PTR_PROGRAM, {PTR_PROGRESS_FIRST, PTR_PROGRESS_LAST}, PTR_NEGATIVE, PTR_TOOLS,
    PTR_EDIT,   PTR_OPEN,    PTR_SAVE, PTR_AUDIO, {PTR_REXX_FIRST, PTR_REXX_LAST}};
static_assert(Disjoint(kPointers), "two pointers share a number");

// ---- The tools notebook and its pages ---------------------------------------------------

// Dialogs: the window (97), the tool pages and the section pages (113 to 117).
constexpr Id DLG_TOOLS = 97;
constexpr Id DLG_RATE = 98;
constexpr Id DLG_INFO = 99;
constexpr Id DLG_TYPE = 100;
constexpr Id DLG_VOLUME = 101;
constexpr Id DLG_VIBRO = 102;
constexpr Id DLG_AVERAGE = 103;
constexpr Id DLG_BANDPASS = 104;
constexpr Id DLG_LOWPASS = 105;
constexpr Id DLG_ECHO = 106;
constexpr Id DLG_SPEED = 107;
constexpr Id DLG_DUPLICATE = 108;
constexpr Id DLG_REVERSE = 109;
constexpr Id DLG_FADE = 110;
constexpr Id DLG_BALANCE = 111;
constexpr Id DLG_SECTION_CHANNELS = 113;
constexpr Id DLG_SECTION_EFFECTS = 114;
constexpr Id DLG_SECTION_SAMPLE = 115;
constexpr Id DLG_SECTION_FILTERS = 116;
constexpr Id DLG_SECTION_VOLUME = 117;
constexpr Id DLG_INVERT = 118;
inline constexpr Run kToolsDialogs[] = {{DLG_TOOLS, DLG_BALANCE}, {DLG_SECTION_CHANNELS, DLG_INVERT}};
static_assert(Disjoint(kToolsDialogs), "two tools dialogs share a number");

// The change type page hears this right after its creation (mp2 = the SampleStore).
constexpr Id UM_TYPE_INIT = 5120;
// To the tools window: a long sample's peak was measured (mp1 = peak, mp2 = measurement).
constexpr Id UM_PEAK_READY = 0x7F20;
// To the tools window from any thread (scripts): turn to the page of dialog id mp1; the
// result is 0 when the page was found, 1 otherwise.
constexpr Id UM_TOOLS_TURN_TO = 0x7F21;

// The tools window (97).
constexpr Id ID_TOOLS_NOTEBOOK = 16384;
constexpr Id ID_TOOLS_ABORT = CMD_TOOLS_ABORT;
constexpr Id ID_TOOLS_HELP = CMD_HELP;
inline constexpr Run kToolsControls[] = {ID_TOOLS_NOTEBOOK, ID_TOOLS_ABORT, ID_TOOLS_HELP};
static_assert(Disjoint(kToolsControls), "two controls of the tools window share a number");

// Check boxes several pages show ticked and disabled.
constexpr Id ID_GLOBAL_CHANNEL = 13861;
constexpr Id ID_GLOBAL_RANGE = 13862;

// Sample information (99): the read-only fields.
constexpr Id ID_INFO_LOAD_FORMAT = 16673;
constexpr Id ID_INFO_DATA_TYPE = 16675;
constexpr Id ID_INFO_DATA_STYLE = 16677;
constexpr Id ID_INFO_CHANNELS = 16679;
constexpr Id ID_INFO_RATE = 16681;
constexpr Id ID_INFO_DATA_SIZE = 16683;
constexpr Id ID_INFO_SAMPLES = 16685;
constexpr Id ID_INFO_COMMENT = 16687;
constexpr Id ID_INFO_BYTE_ORDER = 16689;
inline constexpr Run kInfoControls[] = {ID_INFO_LOAD_FORMAT, ID_INFO_DATA_TYPE, ID_INFO_DATA_STYLE,
                                        ID_INFO_CHANNELS,    ID_INFO_RATE,      ID_INFO_DATA_SIZE,
                                        ID_INFO_SAMPLES,     ID_INFO_COMMENT,   ID_INFO_BYTE_ORDER};
static_assert(Disjoint(kInfoControls), "two controls of the information page share a number");

// Change type (100): the format buttons 4944..4957 (4947 unused), Undefined, Apply.
constexpr Id ID_TYPE_AIF = 4944;
constexpr Id ID_TYPE_AU = 4945;
constexpr Id ID_TYPE_HCM = 4946;
constexpr Id ID_TYPE_UB = 4948;
constexpr Id ID_TYPE_IFF = 4957;
constexpr Id ID_TYPE_UNDEFINED = 4960;
// The types written through libsndfile: FLAC, Ogg Vorbis, Opus, MP3.
constexpr Id ID_TYPE_FLAC = 4961;
constexpr Id ID_TYPE_MP3 = 4964;
constexpr Id ID_TYPE_APPLY = 16704;
inline constexpr Run kTypeControls[] = {{ID_TYPE_AIF, ID_TYPE_HCM}, {ID_TYPE_UB, ID_TYPE_IFF},
                                        ID_TYPE_UNDEFINED, {ID_TYPE_FLAC, ID_TYPE_MP3},
                                        ID_TYPE_APPLY};
static_assert(Disjoint(kTypeControls), "two controls of the change type page share a number");

// Average (103).
constexpr Id ID_AVG_LEFT = 16753;
constexpr Id ID_AVG_CENTER = 16754;
constexpr Id ID_AVG_RIGHT = 16755;
constexpr Id ID_AVG_4TO2 = 16757;
constexpr Id ID_AVG_4TO1 = 16758;
constexpr Id ID_AVG_L_FIRST = 16762;  // front left, front right, rear left, rear right
constexpr Id ID_AVG_R_FIRST = 16766;
constexpr Id ID_AVG_APPLY = 16774;
inline constexpr Run kAverageControls[] = {{ID_AVG_LEFT, ID_AVG_RIGHT}, ID_AVG_4TO2, ID_AVG_4TO1,
                                           {ID_AVG_L_FIRST, ID_AVG_R_FIRST + 3}, ID_AVG_APPLY};
static_assert(Disjoint(kAverageControls), "two controls of the average page share a number");

// Duplicate (108): the grid is four pairs (left input, right input) from 16859.
constexpr Id ID_DUPE_TO2 = 16849;
constexpr Id ID_DUPE_TO4 = 16850;
constexpr Id ID_DUPE_GRID_FIRST = 16859;
constexpr Id ID_DUPE_GRID_LAST = 16866;
constexpr Id ID_DUPE_APPLY = 16867;
inline constexpr Run kDuplicateControls[] = {ID_DUPE_TO2, ID_DUPE_TO4,
                                             {ID_DUPE_GRID_FIRST, ID_DUPE_GRID_LAST}, ID_DUPE_APPLY};
static_assert(Disjoint(kDuplicateControls), "two controls of the duplicate page share a number");

// Band-pass (104) and its display's messages and notification codes.
constexpr Id ID_BAND_DISPLAY = 16784;
constexpr Id ID_BAND_START = 16786;
constexpr Id ID_BAND_CUTOFF = 16788;
constexpr Id ID_BAND_CENTER = 16790;
constexpr Id ID_BAND_WIDTH = 16792;
constexpr Id ID_BAND_NOISE = 16793;
constexpr Id ID_BAND_APPLY = 16794;
inline constexpr Run kBandpassControls[] = {{ID_BAND_DISPLAY, ID_BAND_APPLY}, ID_GLOBAL_CHANNEL};
static_assert(Disjoint(kBandpassControls), "two controls of the band-pass page share a number");
constexpr Id BDM_SETLINES = 17666;   // mp1 = MPFROM2SHORT(start, cutoff), 2-Hz units
constexpr Id BDM_SETMARKER = 17667;  // mp1 = the half-rate marker (rate ÷ 4)
constexpr Id BDM_SETSTART = 17671;
constexpr Id BDM_SETCUTOFF = 17687;
inline constexpr Run kBandpassMessages[] = {BDM_SETLINES, BDM_SETMARKER, BDM_SETSTART, BDM_SETCUTOFF};
static_assert(Disjoint(kBandpassMessages), "two band-pass display messages share a number");
// Notification codes: start 17672..17679, cutoff 17688..17695 (see the page).
constexpr Id BDN_START_FIRST = 17672;
constexpr Id BDN_CUTOFF_FIRST = 17688;
// Low-pass (105) and its display's notification codes besides 1..6.
constexpr Id ID_LOW_DISPLAY = 16800;
constexpr Id ID_LOW_CENTER = 16802;
constexpr Id ID_LOW_GAIN = 16805;
constexpr Id ID_LOW_APPLY = 16806;
inline constexpr Run kLowpassControls[] = {ID_LOW_DISPLAY, ID_LOW_CENTER, ID_LOW_GAIN, ID_LOW_APPLY,
                                           ID_GLOBAL_CHANNEL};
static_assert(Disjoint(kLowpassControls), "two controls of the low-pass page share a number");
constexpr Id LDN_UP10 = 17696;
constexpr Id LDN_DOWN10 = 17697;

// Rate (98) and speed (107).
constexpr Id ID_RATE_8000 = 16657;
constexpr Id ID_RATE_NONSTANDARD = 16661;
constexpr Id ID_RATE_SCROLL = 16662;
constexpr Id ID_RATE_TARGET = 16663;
constexpr Id ID_RATE_APPLY = 16666;
inline constexpr Run kRateControls[] = {{ID_RATE_8000, ID_RATE_TARGET}, ID_RATE_APPLY};
static_assert(Disjoint(kRateControls), "two controls of the rate page share a number");
constexpr Id ID_SPEED_8000 = 16833;
constexpr Id ID_SPEED_44100 = 16836;
constexpr Id ID_SPEED_X2 = 16838;
constexpr Id ID_SPEED_HALF = 16839;
constexpr Id ID_SPEED_USER = 16840;
constexpr Id ID_SPEED_ENTRY = 16841;
constexpr Id ID_SPEED_APPLY = 16843;
inline constexpr Run kSpeedControls[] = {{ID_SPEED_8000, ID_SPEED_44100},
                                         {ID_SPEED_X2, ID_SPEED_ENTRY}, ID_SPEED_APPLY};
static_assert(Disjoint(kSpeedControls), "two controls of the speed page share a number");

// Echo (106): the display is the waveform control (EditDisplayWindow's messages).
constexpr Id ID_ECHO_DISPLAY = 16816;
constexpr Id ID_ECHO_ZOOM = 16818;
constexpr Id ID_ECHO_MARKS = 16820;
constexpr Id ID_ECHO_VOLUME = 16822;
constexpr Id ID_ECHO_ADD = 16824;
constexpr Id ID_ECHO_DEL = 16825;
constexpr Id ID_ECHO_APPLY = 16826;
inline constexpr Run kEchoControls[] = {ID_ECHO_DISPLAY, ID_ECHO_ZOOM, ID_ECHO_MARKS, ID_ECHO_VOLUME,
                                        ID_ECHO_ADD,     ID_ECHO_DEL,  ID_ECHO_APPLY};
static_assert(Disjoint(kEchoControls), "two controls of the echo page share a number");

// Invert (118), reverse (109), vibro (102).
constexpr Id ID_INVERT_APPLY = 16960;
constexpr Id ID_REVERSE_APPLY = 16880;
constexpr Id ID_VIBRO_SPEED = 16737;
constexpr Id ID_VIBRO_DEPTH = 16739;
constexpr Id ID_VIBRO_APPLY = 16740;
inline constexpr Run kVibroControls[] = {ID_VIBRO_SPEED, ID_VIBRO_DEPTH, ID_VIBRO_APPLY, ID_GLOBAL_CHANNEL};
static_assert(Disjoint(kVibroControls), "two controls of the vibro page share a number");

// Fade (110), limit (101), balance (111).
constexpr Id ID_FADE_IN = 16897;
constexpr Id ID_FADE_OUT = 16898;
constexpr Id ID_FADE_LINEAR = 16900;
constexpr Id ID_FADE_SLOW = 16901;
constexpr Id ID_FADE_FAST = 16902;
constexpr Id ID_FADE_PICTURE_FIRST = 16903;  // three pictures beside the methods
constexpr Id ID_FADE_APPLY = 16906;
inline constexpr Run kFadeControls[] = {ID_FADE_IN, ID_FADE_OUT, {ID_FADE_LINEAR, ID_FADE_APPLY},
                                        ID_GLOBAL_CHANNEL, ID_GLOBAL_RANGE};
static_assert(Disjoint(kFadeControls), "two controls of the fade page share a number");
constexpr Id ID_LIMIT_MAX = 16720;
constexpr Id ID_LIMIT_MAX_SLIDER = 16721;
constexpr Id ID_LIMIT_FIXED = 16722;
constexpr Id ID_LIMIT_FIXED_SLIDER = 16723;
constexpr Id ID_LIMIT_CLIPPING = 16724;
constexpr Id ID_LIMIT_APPLY = 16725;
inline constexpr Run kLimitControls[] = {{ID_LIMIT_MAX, ID_LIMIT_APPLY}};
static_assert(Disjoint(kLimitControls), "two controls of the limit page share a number");
constexpr Id ID_BAL_IN = 16912;
constexpr Id ID_BAL_OUT = 16913;
constexpr Id ID_BAL_LINE = 16914;
constexpr Id ID_BAL_FAST = 16915;
constexpr Id ID_BAL_SLOW = 16916;
constexpr Id ID_BAL_STEP = 16917;
constexpr Id ID_BAL_FL = 16918;
constexpr Id ID_BAL_FR = 16919;
constexpr Id ID_BAL_RL = 16920;
constexpr Id ID_BAL_RR = 16921;
constexpr Id ID_BAL_R = 16922;
constexpr Id ID_BAL_L = 16923;
constexpr Id ID_BAL_LABEL_FIRST = 16924;  // the labels of the six fields, FL FR RL RR L R
constexpr Id ID_BAL_PICTURE_LINE = 16930;
constexpr Id ID_BAL_PICTURE_SLOW = 16931;
constexpr Id ID_BAL_PICTURE_FAST = 16932;
constexpr Id ID_BAL_PICTURE_STEP = 16933;
constexpr Id ID_BAL_APPLY = 16934;
inline constexpr Run kBalanceControls[] = {{ID_BAL_IN, ID_BAL_LABEL_FIRST + 5},
                                           {ID_BAL_PICTURE_LINE, ID_BAL_APPLY}, ID_GLOBAL_RANGE};
static_assert(Disjoint(kBalanceControls), "two controls of the balance page share a number");

// The curve picture windows: mp1 = the bitmap to show.
constexpr Id UM_SET_PICTURE = 18176;

// Help panels of the notebook: 24650 the notebook, then one per tool page.
constexpr Id HELP_TOOLS = 24650;
constexpr Id HELP_TOOLS_LAST = 24666;

// Curve pictures 49..56 of the fade and balance pages: odd = in, even = out.
constexpr Id PIC_CURVE_FIRST = 49;
constexpr Id PIC_CURVE_LAST = 56;

}  // namespace ids
