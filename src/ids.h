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
constexpr Id UM_START_SCRIPT = 0x1001;  // to the script starter window (WM_USER + 1)
constexpr Id UM_CONSOLE_CALL = 0x1002;  // to the REXX output frame: a console call waits
// Handled by no window: a send of it returns once what was posted before has been handled.
constexpr Id UM_SYNC = 0x1FFF;
constexpr Id UM_SHOW_FRAME = 0x7F01;    // to the main window: mp1 1 show, 0 hide
constexpr Id UM_QUERY_WINDOW = 0x7F02;  // to the main window: mp1 = SecondaryWindow -> handle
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

inline constexpr Run kMessages[] = {UM_LOAD_FILE,     UM_SAVE_FILE,    UM_REFRESH,
                                    UM_LOAD_ARGUMENT, UM_START_SCRIPT, UM_CONSOLE_CALL,
                                    UM_SYNC,          UM_SHOW_FRAME,   UM_QUERY_WINDOW,
                                    UM_STORE_PAGE,
                                    UM_DISPLAY_NOTIFY, {UM_DISPLAY_SAMPLE, UM_DISPLAY_WIDTH},
                                    UM_DISPLAY_CENTER, {UM_DISPLAY_BUTTON1, UM_DISPLAY_EMPTY},
                                    UM_DISPLAY_SUMMARY};
static_assert(Disjoint(kMessages), "two window messages share a number");
static_assert(AllAtLeast(kMessages, 0x1000), "the program's messages start at WM_USER");

// Codes of UM_DISPLAY_NOTIFY (high half of mp1).
constexpr Id DN_MARK1_PLACED = 17942;
constexpr Id DN_MARK1_PICKED = 17943;
constexpr Id DN_MARK2_PLACED = 17944;
constexpr Id DN_MARK2_PICKED = 17945;
constexpr Id DN_SCROLLED = 17948;

inline constexpr Run kDisplayNotifications[] = {{DN_MARK1_PLACED, DN_MARK2_PICKED}, DN_SCROLLED};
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

inline constexpr Run kDialogs[] = {DLG_ABOUT,         DLG_WELCOME,       DLG_FILE,
                                   DLG_SAMPLING_RATE, DLG_SAMPLING_SWAP, FRAME_REXX_OUTPUT,
                                   {DLG_PROPERTIES, DLG_PROP_MEMORY},
                                   DLG_EDITOR};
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
constexpr Id HELP_FIRST_RUN = 24721;
constexpr Id HELP_ABOUT = 24740;
constexpr Id HELP_EDITOR = 24710;

inline constexpr Run kHelpPanels[] = {HELP_MAIN,        HELP_OPEN_DIALOG, HELP_SAVE_DIALOG,
                                      HELP_REXX_OUTPUT, HELP_FIRST_RUN,   HELP_ABOUT,
                                      {HELP_PROPERTIES, HELP_PROP_MEMORY},
                                      HELP_EDITOR};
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
                                   {PIC_AUDIO_OFF, PIC_AUDIO_OFF + PIC_DOWN_OFFSET}};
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

}  // namespace ids
