// AUDIO keyword value ...: play and record through the audio panel, and the playback
// options.
#include "rexx/audio_cmd.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <mutex>

#include "pm/api.h"
#include "rexx/context.h"
#include "rexx/groups.h"
#include "rexx/host.h"
#include "sample/sample.h"
#include "settings/settings.h"

namespace rexx {
namespace {

constexpr const char* kCannotPlay = "Error:  Cannot play sample";
// Limit kinds, inputs and qualities of the RecordOptions flags.
constexpr std::int32_t kLimitTime = 0x1, kLimitCount = 0x2, kLimitMemory = 0x4;
// Each mask covers one group of choices; clearing it before setting a bit keeps the choices in a
// group exclusive.
constexpr std::int32_t kLimitBits = 0x7, kInputBits = 0x70, kQualityBits = 0x300;
constexpr std::int32_t kInputMic = 0x10, kInputLine = 0x20;
constexpr std::int32_t kQuality8 = 0x100, kQuality16 = 0x200;

std::mutex g_callsMutex;
AudioPanelCalls g_calls;

// Returns a copy so that the mutex is not held while the panel plays or records, which in SYNC
// mode lasts until the end.
AudioPanelCalls Calls() {
  std::lock_guard<std::mutex> lock(g_callsMutex);
  return g_calls;
}

int Fail(std::string& result, std::string text, int code) {
  result = std::move(text);
  return code;
}
int Fail(std::string& result, std::string text, int base, int kind) {
  return Fail(result, std::move(text), Code(base, kind));
}

// ASYNC (1) or SYNC (2); 0 with the result set otherwise.
int ReadMode(const Tokens& t, std::string& result, int& code) {
  // A negative match is answered as a missing keyword. For 0 only the code is set here, and result
  // stays as the match left it.
  int w = MatchWord(Kind::Mode, At(t, 1), result);
  if (w < 0) code = Fail(result, msg::kMissingKeyword, B_AUDIO, E_MISSING_KEYWORD);
  else if (w == 0) code = Code(B_AUDIO, E_NOT_APPLY);
  return w > 0 ? w : 0;
}

// The mode is checked while parsing; the sample, the windows and the panel are looked at only when
// the accepted action runs. The 2 covers the keyword and its mode. In test mode the command is
// accepted without an action.
Request Play(const Tokens& t, std::string& result) {
  int code = 0;
  int mode = ReadMode(t, result, code);
  if (!mode) return code;
  if (TheHost().testMode) return Request::Accept(2);
  return Request::Accept(2, [mode](std::string& r) {
    if (!sample::Shared().Current().HasData()) return Fail(r, msg::kNoSample, B_AUDIO, E_NO_SAMPLE);
    pm::EnsureWindows();  // the panel plays
    AudioPanelCalls calls = Calls();
    // Evaluated left to right: the panel is called only after the wait has succeeded and a play
    // function is installed. Any nonzero answer becomes the same error.
    if (!WaitForSampleLock() || !calls.play || calls.play(mode == 1) != 0)
      return Fail(r, kCannotPlay, B_AUDIO, E_CANNOT_PLAY);
    return 0;
  });
}

struct RecordKeyword {
  int keyword;
  // A second use of a keyword is an error unless this is set; then the last value given counts.
  bool repeatable;
};
// The position in this table is the slot number used below. The required list refers to slots 0 to
// 3 by number, so reordering the first four entries means changing it too.
constexpr RecordKeyword kRecordKeywords[] = {
    {K_RATE, false}, {K_CHANNELS, false}, {K_INPUT, false},    {K_QUALITY, false}, {K_TIME, false},
    {K_COUNT, false}, {K_MEMORY, false},  {K_OVERWRITE, true}, {K_MONITOR, true},
};

Request Record(ScriptContext& ctx, const Tokens& t, std::string& result) {
  int code = 0;
  int mode = ReadMode(t, result, code);
  if (!mode) return code;
  // Assembled here, kept only once the whole command is accepted.
  settings::RecordOptions o = settings::Global().Read([](const settings::Values& v) { return v.recordOptions; });
  // Clears what the command decides; other fields, such as the volume, keep their stored values.
  // OVERWRITE and MONITOR are optional and stay 0 when not given.
  o.flags = 0;
  o.limit = 0;
  o.channels = 0;
  o.rate = 0;
  o.monitor = 0;
  o.overwrite = 0;

  bool seen[std::size(kRecordKeywords)] = {};
  // Points into the tokens; null means no such length was given.
  const std::string* lengths[3] = {};  // TIME, COUNT, MEMORY as given
  std::size_t i = 2;
  while (i < t.size()) {
    int k = LookupKeyword(&t[i]);
    // One past the last slot stands for "not found".
    std::size_t slot = std::size(kRecordKeywords);
    for (std::size_t s = 0; s < std::size(kRecordKeywords); ++s)
      if (kRecordKeywords[s].keyword == k) slot = s;
    if (slot == std::size(kRecordKeywords))
      return Fail(result, Format(msg::kNotApply, t[i]), B_AUDIO, E_NOT_APPLY);
    if (seen[slot] && !kRecordKeywords[slot].repeatable)
      return Fail(result, Format(msg::kExtra, t[i]), B_AUDIO, E_DUPLICATE_EDIT);
    seen[slot] = true;
    const std::string* v = At(t, i + 1);
    auto missing = [&] {
      return Fail(result, Format(msg::kMissingParam, KeywordName(k)), B_AUDIO, E_MISSING_PARAM);
    };
    // Returns 0 when the word matched, with its number in w, or else the code to return from
    // Record. Hence the "if (int r = ...) return r" form in the cases.
    auto word = [&](Kind kind, int& w) {
      w = MatchWord(kind, v, result);
      if (w < 0) return missing();
      if (w == 0) return Code(B_AUDIO, E_NOT_ACCEPTED);
      return 0;
    };
    int w = 0;
    switch (k) {
      case K_RATE: {
        long rate = MatchInt(NumKind::Number, v, result);
        if (rate < 0) return missing();
        if (rate == 0) return Fail(result, Format(msg::kInvalid, *v), B_AUDIO, E_INVALID);
        o.rate = static_cast<std::int32_t>(rate);
        break;
      }
      case K_CHANNELS:
        if (int r = word(Kind::TwoChannels, w)) return r;
        o.channels = static_cast<std::int16_t>(w);
        break;
      case K_INPUT:
        if (int r = word(Kind::Input, w)) return r;
        // The old input bits are cleared first, so exactly one input is set.
        o.flags = (o.flags & ~kInputBits) | (w == 1 ? kInputMic : kInputLine);
        break;
      case K_QUALITY:
        if (int r = word(Kind::Quality, w)) return r;
        o.flags = (o.flags & ~kQualityBits) | (w == 1 ? kQuality8 : kQuality16);
        break;
      case K_OVERWRITE:
        if (int r = word(Kind::YesNo, w)) return r;
        o.overwrite = w == 1 ? 1 : 0;
        break;
      case K_MONITOR:
        if (int r = word(Kind::YesNo, w)) return r;
        o.monitor = w == 1 ? 1 : 0;
        break;
      default:  // TIME, COUNT, MEMORY: read once the rate and channels are known
        // Only remembered here, because a TIME may come before the RATE needed to turn it into
        // frames.
        lengths[k == K_TIME ? 0 : k == K_COUNT ? 1 : 2] = v;
        break;
    }
    i += v ? 2 : 1;
  }

  const struct { std::size_t slot; const char* name; } required[] = {
      {0, "RATE"}, {1, "CHANNELS"}, {2, "INPUT"}, {3, "QUALITY"}};
  for (const auto& r : required)
    if (!seen[r.slot])
      return Fail(result, Format(msg::kMissingNamedKeyword, r.name), B_AUDIO, E_MISSING_KEYWORD);

  // TIME wins over COUNT and COUNT over MEMORY; 0 is never an accepted length.
  std::string saved = result;
  // Giving several lengths is no error. With both TIME and COUNT present, TIME is used and the
  // COUNT value is never read or checked.
  std::int32_t kind = lengths[0] ? kLimitTime : lengths[1] ? kLimitCount : lengths[2] ? kLimitMemory : 0;
  if (!kind)
    return Fail(result, Format(msg::kMissingNamedKeyword, "TIME, COUNT, or MEMORY"), B_AUDIO,
                E_MISSING_KEYWORD);
  const std::string* given = lengths[kind == kLimitTime ? 0 : kind == kLimitCount ? 1 : 2];
  // The required check above has ensured that o.rate is set.
  long frames = kind == kLimitTime ? MatchTime(given, o.rate, result)
                                   : MatchInt(NumKind::Count, given, result);
  if (frames <= 0) return Fail(result, Format(msg::kInvalid, *given), B_AUDIO, E_INVALID);
  // MEMORY is in bytes, so it is divided by the bytes in a frame: 1000000 at 16 bits and 2
  // channels is 1000000 / 4 = 250000 frames. Channels cannot be 0 here, since CHANNELS is required
  // and a failed match has returned.
  if (kind == kLimitMemory)
    frames /= ((o.flags & kQualityBits) == kQuality8 ? 1 : 2) * o.channels;
  // Restores the text from before the length was read, whatever the matching wrote there.
  result = saved;
  o.flags = (o.flags & ~kLimitBits) | kind;
  // The limit field has 32 bits; a larger count is capped, not wrapped.
  o.limit = static_cast<std::int32_t>(std::min<long>(frames, INT32_MAX));

  const bool test = TheHost().testMode;
  // The options are captured by value but the context by reference, so the context must outlive
  // the request. In test mode the context still receives the options, while the global settings
  // and the panel are left alone.
  return Request::Accept(i, [&ctx, o, mode, test](std::string& r) {
    ctx.recording = o;
    if (test) return 0;
    settings::Global().Update([&o](settings::Values& v) { v.recordOptions = o; });
    pm::EnsureWindows();  // the panel records
    AudioPanelCalls calls = Calls();
    if (!WaitForSampleLock() || !calls.record || calls.record(mode == 1) != 0)
      return Fail(r, kCannotPlay, B_AUDIO, E_CANNOT_RECORD);
    return 0;
  });
}

// The playback switches and the volume change in test mode too.
Request Flag(int k, const Tokens& t, std::string& result) {
  int w = MatchWord(Kind::YesNo, At(t, 1), result);
  if (w < 0) return Fail(result, msg::kMissingKeyword, B_AUDIO, E_MISSING_KEYWORD);
  if (w == 0) return Code(B_AUDIO, E_NOT_APPLY);
  // The last branch is K_RANGE_SELECTION, as ParseAudio passes just these three keywords.
  std::uint32_t bit = k == K_REPEAT              ? settings::SF_REPEAT
                      : k == K_CHANNEL_SELECTION ? settings::SF_CHANNEL_SELECTION
                                                 : settings::SF_RANGE_SELECTION;
  return Request::Accept(2, [bit, w](std::string&) {
    settings::Global().SetFlag(bit, w == 1 ? 1 : 0);
    return 0;
  });
}

// A negative match means the value is missing and 0 that it is invalid, so a stored volume is at
// least 1. The other recording options are untouched.
Request Volume(const Tokens& t, std::string& result) {
  const std::string* v = At(t, 1);
  long volume = MatchInt(NumKind::Percent, v, result);
  if (volume < 0) return Fail(result, Format(msg::kMissingParam, "VOLUME"), B_TOOLS, E_MISSING_PARAM);
  if (volume == 0) return Fail(result, Format(msg::kInvalid, *v), B_AUDIO, E_INVALID);
  return Request::Accept(2, [volume](std::string&) {
    settings::Global().Update([volume](settings::Values& values) {
      values.recordOptions.volume = static_cast<std::int32_t>(volume);
    });
    return 0;
  });
}

}  // namespace

// Replaces both functions together. A command that has already copied the old pair goes on with
// it.
void SetAudioPanelCalls(AudioPanelCalls calls) {
  std::lock_guard<std::mutex> lock(g_callsMutex);
  g_calls = std::move(calls);
}

// Parsing either fails at once, with the text in result and a code returned, or accepts the
// command with the work to do later. The default case can read t[0] because an absent keyword was
// caught as K_MISSING.
Request ParseAudio(ScriptContext& ctx, const Tokens& t, std::string& result) {
  int k = LookupKeyword(At(t, 0));
  switch (k) {
    case K_MISSING: return Fail(result, msg::kMissingKeyword, B_AUDIO, E_MISSING_KEYWORD);
    case K_PLAY: return Play(t, result);
    case K_RECORD: return Record(ctx, t, result);
    case K_REPEAT:
    case K_CHANNEL_SELECTION:
    case K_RANGE_SELECTION: return Flag(k, t, result);
    case K_VOLUME: return Volume(t, result);
    default: return Fail(result, Format(msg::kNotApply, t[0]), B_AUDIO, E_NOT_APPLY);
  }
}

}  // namespace rexx
