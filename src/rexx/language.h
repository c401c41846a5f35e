// The script command language: words, tables, value kinds and the two dispatchers.
//
// A command ("AUDIO PLAY SYNC") and a function call (query('INFO', 'RATE')) both name a
// group first and then keyword-value pairs. Handlers report through a result text (which
// becomes RC or the function's value) and a result code of group base x 256 + error kind.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace rexx {

struct ScriptContext;

constexpr std::size_t kResultSize = 260;  // result texts hold at most 259 characters
constexpr std::size_t kMaxTokens = 64;

using Tokens = std::vector<std::string>;

// Groups, numbered as in the group table; 11 is the pseudo-group of a missing word.
enum Group : int {
  G_NONE = 0, G_FILE = 1, G_AUDIO = 2, G_PROPERTIES = 3, G_EDIT = 4, G_TOOLS = 5,
  G_MESSAGE = 6, G_VARNEK = 7, G_QUERY = 8, G_INFO = 9, G_DISPLAY = 10, G_MISSING = 11,
};

// Keywords in table order; 0 = not a keyword, K_MISSING = no token.
enum Keyword : int {
  K_NONE = 0,
  K_OPENPATH, K_SAVEPATH, K_INI_PATH, K_FILENAME, K_OPEN, K_SAVE, K_PLAY, K_TOOLPAGE,
  K_PROPPAGE, K_RECORD, K_REPEAT, K_CHANNEL_SELECTION, K_RANGE_SELECTION, K_FOOTNOTES,
  K_SAVE_POSITIONS, K_SAVE_OPENPATH, K_SAVE_SAVEPATH, K_MEMORY, K_ENABLE_MMPM, K_SHARE_AUDIO,
  K_PLAY_FROM_COMMANDLINE, K_PLAY_ON_LOAD, K_EXIT_AFTER_COMMANDLINE_PLAY, K_PLAY_16ON8,
  K_DEVICE, K_UNDO, K_IGNORE_HEADER_STYLE, K_REQUIRE_AU_HEADER, K_FORCE_ULAW,
  K_REXX_DISPLAY_HISTORY, K_ZOOM, K_DISPLAY, K_MANIPULATE, K_AREA, K_OPERATION, K_FORMAT,
  K_AVERAGE, K_DUPE, K_RATE, K_SPEED, K_FILTER, K_EFFECT, K_ECHO, K_INVERT, K_REVERSE,
  K_VIBRO, K_FADE, K_LIMIT, K_BALANCE2, K_BALANCE4, K_QUERY, K_EXIT, K_CLOSE, K_TIME,
  K_COUNT, K_INPUT, K_QUALITY, K_CHANNELS, K_OVERWRITE, K_MONITOR, K_ENDIAN, K_START, K_END,
  K_FROM, K_TO, K_CUTOFF, K_ADD_NOISE, K_CENTER, K_WIDTH, K_GAIN, K_MARK, K_VOLUME, K_DEPTH,
  K_DIRECTION, K_METHOD, K_MAX, K_MULTIPLE, K_L, K_R, K_FL, K_FR, K_RL, K_RR, K_DATATYPE,
  K_DATASTYLE, K_DATASIZE, K_SAMPLES, K_COMMENT, K_BYTEORDER, K_IGNORE_SYNTAX_ERRORS,
  K_TEST_MODE, K_ASK, K_ICON, K_TEXT, K_TITLE, K_MODE, K_MOVEABLE, K_OUTPUT,
  K_ERROR_OCCURRED, K_EDITOR, K_TOOLS, K_PROPERTIES, K_AUDIO, K_ALLOWCLIPPING,
  K_UPDATEWINDOWS, K_CHANNEL, K_VERSION,
  K_LAST,
  K_MISSING = 109,
};

// Group bases of the result codes.
enum Base : int {
  B_FILE = 2, B_AUDIO = 3, B_PROPERTIES = 4, B_EDIT = 5, B_TOOLS = 6, B_MESSAGE = 7,
  B_VARNEK = 8, B_QUERY = 9, B_DISPLAY = 10,
};
// Error kinds.
enum ErrorKind : int {
  E_INVALID = 2, E_NOT_ACCEPTED = 3, E_NOT_APPLY = 4, E_UNKNOWN_GROUP = 5,
  E_MISSING_PARAM = 7, E_MISSING_KEYWORD = 8, E_NO_GROUP = 9, E_UNBALANCED = 11,
  E_DUPLICATE_EDIT = 12, E_DUPLICATE = 13, E_PATH = 16, E_FILE = 17, E_NO_SAMPLE = 18,
  E_CANNOT_PLAY = 19, E_CANNOT_RECORD = 20, E_MMPM_NOT_LOADED = 32, E_MMPM_NOT_ENABLED = 33,
};
constexpr int Code(int base, int kind) { return base * 256 + kind; }
constexpr int kExtraCode = 12;
constexpr int kDispatchCode = 49;

// Common messages (printf-style, %s only).
namespace msg {
constexpr const char* kNoCommand = "Error:  No command found to parse";
constexpr const char* kMissingParam = "Error:  Missing required parameter for keyword %s";
constexpr const char* kMissingKeyword = "Error:  Missing required keyword";
constexpr const char* kMissingNamedKeyword = "Error:  Missing required keyword %s";
constexpr const char* kUnknownGroup = "Error:  Unknown command group %s";
constexpr const char* kNotApply = "Error:  Keyword %s does not apply to this command";
constexpr const char* kParamNotApply = "Error:  Parameter %s does not apply to the keyword %s";
constexpr const char* kNotKeyword = "Error:  %s cannot be used as a keyword for this command";
constexpr const char* kExtra = "Error:  Extra information ignored starting with %s";
constexpr const char* kUnbalanced = "Error:  Unbalanced keyword %s";
constexpr const char* kNeedMmpm = "Error:  This command requires that MMPM be enabled first";
constexpr const char* kFunctionAsCommand =
    "Error:  %s is a FUNCTION but is being used as a COMMAND";
constexpr const char* kDuplicate = "Error:  Duplicate keyword %s";
constexpr const char* kInvalid = "Error:  Invalid value %s";
constexpr const char* kNoSample = "Error:  No sample in memory...command aborted";
constexpr const char* kExpected = "Error:  Expected %s and found %s";
}  // namespace msg

// Fills each %s of fmt with the next argument, cut to what a result text holds.
std::string Format(const char* fmt, const std::string& a = {}, const std::string& b = {});

// Splits at blanks, tabs and newlines; at most kMaxTokens tokens, the rest is not examined.
Tokens Tokenize(const std::string& text);

// Case-insensitive whole-word table lookups; nullptr = missing token.
int LookupGroup(const std::string* word);
int LookupKeyword(const std::string* word);
const char* KeywordName(int keyword);

// The token at i, or nullptr when there is none.
inline const std::string* At(const Tokens& t, std::size_t i) {
  return i < t.size() ? &t[i] : nullptr;
}

// Word value kinds. Match answers -1 = missing, 0 = not accepted (the expectation message is
// written to result), or the 1-based position of the word in the kind's list.
enum class Kind {
  Mode, YesNo, YesNoMaybe, FileType, ByteOrder, Input, TwoChannels, RawChannels, Channel,
  ChannelOrAll, Quality, Auto, Area, Operation, Average, Dupe, Side, Quadrant, StereoSide,
  SpeedStep, Filter, Direction, Method, Buttons, Icon, Modality, Effect, ToolPage, PropPage,
};
int MatchWord(Kind kind, const std::string* token, std::string& result);

// Number kinds: -1 = missing, the value when in range, 0 otherwise (expectation written).
enum class NumKind { Percent, Pages, Number, Speed, Count, Fraction, DoubleFraction };
long MatchInt(NumKind kind, const std::string* token, std::string& result);
double MatchReal(NumKind kind, const std::string* token, std::string& result);
// Time kind: frames at the rate; -1 missing, the count when >= 0, 0 otherwise.
long MatchTime(const std::string* token, long rate, std::string& result);

// C-library style readers: leading blanks, sign, digits; no digits gives 0.
long ReadInt(const std::string& text);
double ReadReal(const std::string& text);
// mm:ss.hhhh (or plain seconds) to a frame count at rate, truncated.
long TimeToFrames(const std::string& text, long rate);
// Frames at rate as "%ld:%07.4f"; empty when rate is 0.
std::string FramesToTime(long frames, long rate);

// Dispatchers. The command dispatcher writes the decimal command length as the result of a
// success unless the handler writes something else.
int DispatchCommand(ScriptContext& ctx, const char* text, long length, std::string& result);
int DispatchFunction(ScriptContext& ctx, const std::string& name, const Tokens& args,
                     std::string& result);

// The "Extra information" rule: 0 when all n tokens were consumed, else 12 with the message.
int CheckConsumed(const Tokens& t, std::size_t consumed, std::string& result);

// Every handler keeps one rule: it parses its whole argument list into a request, the request
// is checked, and only then does it act. A parse never changes the sample, the settings or a
// window; it rejects (a result code, the message in result) or says how many tokens it took
// and what it will do. Carry() rejects what is left over and only then runs the action, so a
// command that fails anywhere in its arguments has changed nothing.
struct Request {
  using Action = std::function<int(std::string& result)>;
  // A rejection; code is never 0.
  Request(int rejected) : code(rejected) {}  // NOLINT: handlers return their codes
  // Accepted: the tokens taken and the action (none = nothing to do, as in test mode).
  Request(std::size_t taken, Action then) : consumed(taken), act(std::move(then)) {}
  static Request Accept(std::size_t taken, Action then = {}) { return {taken, std::move(then)}; }

  int code = 0;
  std::size_t consumed = 0;
  Action act;
};
using Parser = Request (*)(ScriptContext& ctx, const Tokens& t, std::string& result);

// Parse, check, act: the result code of the whole command.
int Carry(const Request& request, const Tokens& t, std::string& result);

}  // namespace rexx
