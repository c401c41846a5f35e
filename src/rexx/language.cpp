/*
 * Turns one line of script text, or one function call, into an action and a result code. The
 * dispatchers find the group by its first word or by the function's name and pass the remaining
 * tokens to that group's parser. Except for TOOLS, whose handler returns its code directly, the
 * parser's request then goes through Carry. The matchers turn single tokens into list positions,
 * numbers or frame counts, and write the complaint into the shared result text when a token does
 * not fit. The tables are tied to the header's enums by position, so both must change together.
 */
#include "rexx/language.h"

#include <strings.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "formats/filetypes.h"
#include "rexx/groups.h"

namespace rexx {
namespace {

// A word's index plus one is its Group value: AUDIO at index 1 gives G_AUDIO = 2.
const char* const kGroups[] = {"FILE",    "AUDIO",  "PROPERTIES", "EDIT", "TOOLS",
                               "MESSAGE", "VARNEK", "QUERY",      "INFO", "DISPLAY"};

const char* const kKeywords[] = {
    "OPENPATH", "SAVEPATH", "INI_PATH", "FILENAME", "OPEN", "SAVE", "PLAY", "TOOLPAGE",
    "PROPPAGE", "RECORD", "REPEAT", "CHANNEL_SELECTION", "RANGE_SELECTION", "FOOTNOTES",
    "SAVE_POSITIONS", "SAVE_OPENPATH", "SAVE_SAVEPATH", "MEMORY", "ENABLE_MMPM",
    "SHARE_AUDIO", "PLAY_FROM_COMMANDLINE", "PLAY_ON_LOAD", "EXIT_AFTER_COMMANDLINE_PLAY",
    "PLAY_16ON8", "DEVICE", "UNDO", "IGNORE_HEADER_STYLE", "REQUIRE_AU_HEADER", "FORCE_ULAW",
    "REXX_DISPLAY_HISTORY", "ZOOM", "DISPLAY", "MANIPULATE", "AREA", "OPERATION", "FORMAT",
    "AVERAGE", "DUPE", "RATE", "SPEED", "FILTER", "EFFECT", "ECHO", "INVERT", "REVERSE",
    "VIBRO", "FADE", "LIMIT", "BALANCE2", "BALANCE4", "QUERY", "EXIT", "CLOSE", "TIME",
    "COUNT", "INPUT", "QUALITY", "CHANNELS", "OVERWRITE", "MONITOR", "ENDIAN", "START", "END",
    "FROM", "TO", "CUTOFF", "ADD_NOISE", "CENTER", "WIDTH", "GAIN", "MARK", "VOLUME", "DEPTH",
    "DIRECTION", "METHOD", "MAX", "MULTIPLE", "L", "R", "FL", "FR", "RL", "RR", "DATATYPE",
    "DATASTYLE", "DATASIZE", "SAMPLES", "COMMENT", "BYTEORDER", "IGNORE_SYNTAX_ERRORS",
    "TEST_MODE", "ASK", "ICON", "TEXT", "TITLE", "MODE", "MOVEABLE", "OUTPUT",
    "ERROR_OCCURRED", "EDITOR", "TOOLS", "PROPERTIES", "AUDIO", "ALLOWCLIPPING",
    "UPDATEWINDOWS", "CHANNEL", "VERSION"};
// This compares counts only. Two words swapped in the table would still compile, and each would
// then be taken for the other's keyword.
static_assert(sizeof(kKeywords) / sizeof(kKeywords[0]) == K_LAST - 1);

// The file type words come from the file-type table.
std::vector<const char*> ScriptTypeWords() {
  // The pointers are kept, not the characters, and Entry holds them for the life of the process,
  // so the table's words must live as long. Their order follows ScriptTypes(), which makes a
  // FileType match a position in that list.
  std::vector<const char*> words;
  for (std::int32_t t : formats::ScriptTypes())
    words.push_back(formats::FileTypeInfoOf(t)->scriptWord);
  return words;
}

struct KindEntry {
  std::vector<const char*> words;
  const char* expect;
};

// The rows are picked by the Kind's numeric value, so a new Kind needs its row at the same place
// in the list. The table is built on the first call because the file type words have to be fetched
// by a function.
const KindEntry& Entry(Kind k) {
  static const KindEntry kinds[] = {
      {{"ASYNC", "SYNC"}, "ASYNC or SYNC"},
      {{"YES", "NO"}, "YES or NO"},
      {{"YES", "NO", "MAYBE"}, "YES, NO, or MAYBE"},
      {ScriptTypeWords(), "AU or AIF or ... or SW"},
      {{"BIG", "LITTLE"}, "BIG or LITTLE"},
      {{"MIC", "LINE"}, "MIC or LINE"},
      {{"1", "2"}, "1 or 2"},
      {{"1", "2", "4"}, "1, or 2, or 4"},
      {{"1", "2", "3", "4"}, "1, 2, 3, or 4"},
      {{"1", "2", "3", "4", "ALL"}, "1, 2, 3, 4, or ALL"},
      {{"8", "16"}, "8 or 16"},
      {{"AUTO"}, "AUTO"},
      {{"ENTIRE_SAMPLE", "PART"}, "ENTIRE_SAMPLE or PART"},
      {{"COPY", "CUT", "PASTE", "ZERO", "REMOVE", "CLEAR", "MERGE"},
       "COPY, CUT, PASTE, ZERO, REMOVE, CLEAR, or MERGE"},
      {{"2_TO_1", "4_TO_1", "4_TO_2"}, "2_TO_1, 4_TO_1, or 4_TO_2"},
      {{"1_TO_2", "1_TO_4", "2_TO_4"}, "1_TO_2, 1_TO_4, or 2_TO_4"},
      {{"LEFT", "CENTER", "RIGHT"}, "LEFT, CENTER, or RIGHT"},
      {{"FL", "FR", "RL", "RR"}, "FL, FR, RL, or RR"},
      {{"L", "R"}, "L or R"},
      {{"DOUBLE", "HALF"}, "X2 or X1/2"},
      {{"BANDPASS", "LOWPASS"}, "BANDPASS or LOWPASS"},
      {{"IN", "OUT"}, "IN or OUT"},
      {{"LINEAR", "SLOW", "FAST", "STEP"}, "LINEAR, SLOW, FAST, or STEP"},
      {{"OK", "OKCANCEL", "CANCEL", "ENTER", "ENTERCANCEL", "RETRYCANCEL", "ABORTRETRYIGNORE",
        "YESNO", "YESNOCANCEL"},
       "OK, OKCANCEL, RETRYCANCEL, CANCEL, ENTER, ENTERCANCEL, RETRYCANCEL, "
       "ABORTRETRYIGNORE, YESNO, or YESNOCANCEL"},
      {{"NOICON", "ICONHAND", "QUESTION", "EXCLAMATION", "ASTERISK", "INFORMATION", "QUERY",
        "WARNING", "ERROR"},
       "NOICON, ICONHAND, QUESTION,EXCLAMATION, ASTERISK, INFORMATION, QUERY, WARNING, or "
       "ERROR"},
      {{"SYSTEM", "APPLICATION"}, "APPLICATION or SYSTEM"},
      {{"ECHO", "INVERT", "REVERSE", "VIBRO", "FADE", "LIMIT", "BALANCE2", "BALANCE4"},
       "ECHO, INVERT, REVERSE, VIBRO, FADE, LIMIT, BALANCE2, or BALANCE4"},
      {{"INFO", "FORMAT", "CHANNELS", "AVERAGE", "DUPE", "SAMPLE", "RATE", "SPEED", "FILTER",
        "BANDPASS", "LOWPASS", "EFFECT", "ECHO", "INVERT", "REVERSE", "VIBRO", "VOLUME", "FADE",
        "LIMIT", "BALANCE"},
       "a toolpage name"},
      {{"AUDIO", "MEMORY", "MISC", "REXX", "STARTUP"}, "AUDIO, MEMORY, MISC, REXX, or STARTUP"},
  };
  return kinds[static_cast<int>(k)];
}

const char* NumExpectation(NumKind k) {
  switch (k) {
    case NumKind::Percent: return "value between 0 and 100";
    case NumKind::Pages: return "value between 1 and 8192";
    case NumKind::Number: return "value between 1 and 65535";
    case NumKind::Speed: return "value between 0 and 30";
    case NumKind::Count: return "value greater than 0";
    case NumKind::Fraction: return "value between 0.0 and 1.0";
    case NumKind::DoubleFraction: return "value between 0.0 and 2.0";
  }
  return "";
}

// Length of the decimal number at the start of s (after blanks): sign, digits, fraction and
// exponent. Hex floats, "inf" and "nan" are not numbers here.
std::size_t RealPrefix(const char* s) {
  std::size_t i = 0;
  while (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r')) ++i;
  std::size_t start = i;
  if (s[i] == '+' || s[i] == '-') ++i;
  bool digits = false;
  while (std::isdigit(static_cast<unsigned char>(s[i]))) ++i, digits = true;
  if (s[i] == '.') {
    ++i;
    while (std::isdigit(static_cast<unsigned char>(s[i]))) ++i, digits = true;
  }
  // A sign or a point alone is no number. The length then covers the leading blanks only, which
  // ReadReal converts to 0.
  if (!digits) return start;
  if (s[i] == 'e' || s[i] == 'E') {
    // The exponent counts only when a digit follows it; otherwise the number ends before the
    // letter. "1.5e+x" gives length 3, "1.5e+2x" gives 6.
    std::size_t j = i + 1;
    if (s[j] == '+' || s[j] == '-') ++j;
    if (std::isdigit(static_cast<unsigned char>(s[j]))) {
      while (std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
      i = j;
    }
  }
  return i;
}

}  // namespace

// Inserted text is not scanned again, so a "%s" inside a script's token appears as it is. The
// first %s takes a, and a later one takes b; a % followed by something else is copied literally.
std::string Format(const char* fmt, const std::string& a, const std::string& b) {
  std::string out;
  int used = 0;
  for (const char* p = fmt; *p; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      out += used == 0 ? a : b;
      ++used;
      ++p;
    } else {
      out += *p;
    }
  }
  if (out.size() > kResultSize - 1) out.resize(kResultSize - 1);
  return out;
}

Tokens Tokenize(const std::string& text) {
  Tokens t;
  std::size_t i = 0, n = text.size();
  auto sep = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
  while (i < n && t.size() < kMaxTokens) {
    while (i < n && sep(text[i])) ++i;
    // Trailing separators end here; without this check they would add an empty token, which
    // CheckConsumed would report as extra information.
    if (i >= n) break;
    std::size_t j = i;
    while (j < n && !sep(text[j])) ++j;
    t.emplace_back(text.substr(i, j - i));
    i = j;
  }
  return t;
}

int LookupGroup(const std::string* word) {
  if (!word) return G_MISSING;
  for (int i = 0; i < 10; ++i)
    if (!strcasecmp(word->c_str(), kGroups[i])) return i + 1;
  return G_NONE;
}

int LookupKeyword(const std::string* word) {
  if (!word) return K_MISSING;
  for (int i = 0; i < K_LAST - 1; ++i)
    if (!strcasecmp(word->c_str(), kKeywords[i])) return i + 1;
  return K_NONE;
}

// K_NONE and K_MISSING both lie outside the table and give an empty name, so a lookup's answer can
// be passed straight in.
const char* KeywordName(int keyword) {
  return keyword >= 1 && keyword < K_LAST ? kKeywords[keyword - 1] : "";
}

// The answer is a position, not the word's own value: for RawChannels (1, 2, 4) the token "4"
// answers 3. Callers must map it back, and reordering a list changes what they receive.
int MatchWord(Kind kind, const std::string* token, std::string& result) {
  if (!token) return -1;
  const KindEntry& e = Entry(kind);
  for (std::size_t i = 0; i < e.words.size(); ++i)
    if (!strcasecmp(token->c_str(), e.words[i])) return static_cast<int>(i) + 1;
  result = Format(msg::kExpected, e.expect, *token);
  return 0;
}

// Reading stops at the first character that is not a digit, so "12.5" gives 12 and "-7x" gives -7.
long ReadInt(const std::string& text) {
  const char* s = text.c_str();
  while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
  bool neg = false;
  if (*s == '+' || *s == '-') neg = *s++ == '-';
  long v = 0;
  while (std::isdigit(static_cast<unsigned char>(*s))) {
    int d = *s++ - '0';
    // Saturate instead of overflowing on absurd digit strings.
    if (v > (LONG_MAX - d) / 10) v = LONG_MAX;
    else v = v * 10 + d;
  }
  return neg ? -v : v;
}

double ReadReal(const std::string& text) {
  std::size_t n = RealPrefix(text.c_str());
  if (n == 0) return 0.0;
  // strtod sees only the checked prefix. Given the whole text it would also accept forms that
  // RealPrefix excludes: "0x10" is cut to "0" here and gives 0.
  std::string prefix = text.substr(0, n);
  double v = std::strtod(prefix.c_str(), nullptr);
  // A number too large for a double, such as "1e999", becomes infinite in strtod and is read as 0,
  // so callers get a finite value.
  return std::isfinite(v) ? v : 0.0;
}

long MatchInt(NumKind kind, const std::string* token, std::string& result) {
  if (!token) return -1;
  long v = ReadInt(*token);
  bool ok = false;
  switch (kind) {
    case NumKind::Percent: ok = v >= 0 && v <= 100; break;
    case NumKind::Pages: ok = v >= 1 && v <= 8192; break;
    case NumKind::Number: ok = v >= 1 && v <= 65535; break;
    case NumKind::Speed: ok = v >= 1 && v <= 30; break;
    case NumKind::Count: ok = v > 0; break;
    // The two fraction kinds belong to MatchReal; passed here, they are rejected whatever the
    // token says.
    default: break;
  }
  if (ok) return v;
  result = Format(msg::kExpected, NumExpectation(kind), *token);
  return 0;
}

double MatchReal(NumKind kind, const std::string* token, std::string& result) {
  if (!token) return -1.0;
  double v = ReadReal(*token);
  // Zero itself is refused, so a returned 0.0 can only mean a rejection.
  bool ok = kind == NumKind::DoubleFraction ? (v > 0.0 && v <= 2.0) : (v > 0.0 && v <= 1.0);
  if (ok) return v;
  result = Format(msg::kExpected, NumExpectation(kind), *token);
  return 0.0;
}

long TimeToFrames(const std::string& text, long rate) {
  std::string t = text;
  double seconds;
  long minutes = 0;
  // The last colon splits off the seconds, and the minutes are the field just before it. "1:30.5"
  // at rate 8000 gives 8000 * (60 + 30.5) = 724000 frames.
  std::size_t colon = t.rfind(':');
  if (colon != std::string::npos) {
    seconds = ReadReal(t.substr(colon + 1));
    t.resize(colon);
    std::size_t prev = t.rfind(':');
    minutes = ReadInt(prev == std::string::npos ? t : t.substr(prev + 1));
  } else {
    seconds = ReadReal(t);
  }
  double frames = static_cast<double>(rate) * (static_cast<double>(minutes) * 60.0 + seconds);
  // Checked before the cast, because converting a double that does not fit a long is undefined.
  // Too large a time becomes LONG_MAX; too negative a one becomes -1, which MatchTime rejects.
  if (!(frames > -2147483648.0 && frames < 2147483648.0)) return frames < 0 ? -1 : LONG_MAX;
  return static_cast<long>(frames);
}

// A negative count is turned into 0 with a message, since -1 is reserved for a missing token. A
// valid time of zero also returns 0, but leaves result untouched.
long MatchTime(const std::string* token, long rate, std::string& result) {
  if (!token) return -1;
  long frames = TimeToFrames(*token, rate);
  if (frames >= 0) return frames;
  result = Format(msg::kExpected, "time in the format mm:ss.hhhh", *token);
  return 0;
}

// 724000 frames at rate 8000 are 90.5 seconds: one whole minute and 30.5 left, printed as
// "1:30.5000". The width of 7 pads short seconds, so 3.25 prints as "03.2500".
std::string FramesToTime(long frames, long rate) {
  if (rate == 0) return {};
  double seconds = static_cast<double>(frames) / static_cast<double>(rate);
  long minutes = static_cast<long>(seconds / 60.0);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%ld:%07.4f", minutes,
                seconds - static_cast<double>(minutes) * 60.0);
  return buf;
}

// The count is also the index of the first token left over: with 3 of 5 consumed, the message
// names t[3].
int CheckConsumed(const Tokens& t, std::size_t consumed, std::string& result) {
  if (consumed >= t.size()) return 0;
  result = Format(msg::kExtra, t[consumed]);
  return kExtraCode;
}

// The order matters: a parser's rejection keeps its own code and message, and leftover tokens stop
// the command before the action has run. An accepted request without an action succeeds and leaves
// result as the parser left it.
int Carry(const Request& request, const Tokens& t, std::string& result) {
  if (request.code) return request.code;
  if (int r = CheckConsumed(t, request.consumed, result)) return r;
  return request.act ? request.act(result) : 0;
}

int DispatchCommand(ScriptContext& ctx, const char* text, long length, std::string& result) {
  if (length < 1) {
    result.clear();
    return 1;
  }
  // The command is handled as a C string: it ends at an embedded NUL, if any.
  std::string copy(text, static_cast<std::size_t>(length));
  // Anything after the NUL is dropped from parsing, yet the length reported below still counts it.
  copy.resize(std::char_traits<char>::length(copy.c_str()));
  // Set before the handlers run so that one which writes nothing leaves it as the answer: "AUDIO
  // PLAY SYNC" returns "15".
  result = std::to_string(length);
  Tokens tokens = Tokenize(copy);
  int group = LookupGroup(At(tokens, 0));
  // The group word is removed, so a parser's consumed count starts at the first token after it.
  // With no tokens at all, begin() + 1 would pass the end, hence the test.
  Tokens rest(tokens.size() > 1 ? tokens.begin() + 1 : tokens.end(), tokens.end());
  switch (group) {
    case G_AUDIO: return Carry(ParseAudio(ctx, rest, result), rest, result);
    case G_PROPERTIES: return Carry(ParseProperties(ctx, rest, result), rest, result);
    case G_EDIT: return Carry(ParseEdit(ctx, rest, result), rest, result);
    case G_TOOLS: return ToolsCommand(ctx, rest, result);
    case G_VARNEK: return Carry(ParseVarnek(ctx, rest, result), rest, result);
    case G_DISPLAY: return Carry(ParseDisplay(ctx, rest, result), rest, result);
    case G_FILE:
    case G_MESSAGE:
    case G_QUERY:
      result = Format(msg::kFunctionAsCommand, tokens[0]);
      return kDispatchCode;
    case G_MISSING:
      result = msg::kNoCommand;
      return kDispatchCode;
    default:
      // Reached by unknown words and by INFO, which is in the group table but has no command.
      // tokens[0] exists here because an empty command was caught as G_MISSING.
      result = Format(msg::kUnknownGroup, tokens[0]);
      return kDispatchCode;
  }
}

// The name already served as the group, so args go to the parser whole and consumed counts from
// the first argument.
int DispatchFunction(ScriptContext& ctx, const std::string& name, const Tokens& args,
                     std::string& result) {
  switch (LookupGroup(&name)) {
    case G_FILE: return Carry(ParseFile(ctx, args, result), args, result);
    case G_MESSAGE: return Carry(ParseMessage(ctx, args, result), args, result);
    case G_QUERY: return Carry(ParseQuery(ctx, args, result), args, result);
    default:
      // Only the three names are registered with the interpreter.
      result = Format(msg::kUnknownGroup, name);
      return kDispatchCode;
  }
}

}  // namespace rexx
