// TOOLS tool value [keyword value ...]: the tools notebook's effects from a script.
//
// The parameters are checked first; then, outside test mode, the effect runs without a
// window on the script thread, through the same start operation the notebook pages use.
// The command succeeds whatever the effect does: an effect that cannot start or fails says
// so in its own message box and leaves the sample as it was.
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <vector>

#include "effects/effects.h"
#include "formats/codec.h"
#include "formats/filetypes.h"
#include "rexx/context.h"
#include "rexx/groups.h"
#include "rexx/host.h"
#include "sample/sample.h"

namespace rexx {
namespace {

using effects::EffectRequest;

// The common exit for TOOLS errors: the message becomes the result and the code is 6 x 256 plus
// the kind, so an invalid value answers 1538.
int Fail(std::string& result, std::string text, int kind) {
  result = std::move(text);
  return Code(B_TOOLS, kind);
}

int MissingParam(std::string& result, int keyword) {
  return Fail(result, Format(msg::kMissingParam, KeywordName(keyword)), E_MISSING_PARAM);
}
int Invalid(std::string& result, const std::string& value) {
  return Fail(result, Format(msg::kInvalid, value), E_INVALID);
}
int ParamNotApply(std::string& result, const std::string& value, int keyword) {
  return Fail(result, Format(msg::kParamNotApply, value, KeywordName(keyword)), E_NOT_ACCEPTED);
}
// For keywords that must alternate, such as FROM and TO or MARK and VOLUME. It names the token at
// which the alternation broke, or the opening one left without a partner.
int Unbalanced(std::string& result, const std::string& token) {
  return Fail(result, Format(msg::kUnbalanced, token), E_UNBALANCED);
}
// A keyword an effect, the low-pass or a four-channel mix does not take answers with the
// EDIT group's code; scripts have always seen 1284 there.
int NotTaken(std::string& result, const std::string& token) {
  result = Format(msg::kNotApply, token);
  return Code(B_EDIT, E_NOT_APPLY);
}

// Used only outside test mode, since a script under test need not have a fitting sample loaded.
int ChannelMismatch(std::string& result, int wanted, int have) {
  char text[kResultSize];
  std::snprintf(text, sizeof text,
                "Error:  The operation specifies %d channels, but the current samples has %d "
                "channels.",
                wanted, have);
  return Fail(result, text, E_INVALID);
}

// What the parse needs to know of the sample; no block is held while the effect runs.
struct Facts {
  // Zero in these fields means that no sample is loaded; ToolsCommand tests count for this before
  // any tool runs.
  std::int32_t count = 0;
  std::int32_t channels = 0;
  std::int32_t rate = 0;
  std::int32_t frames = 0;
};
// The buffer is a local that goes away on return, and only plain numbers are handed on.
Facts CurrentFacts() {
  const sample::SampleBuffer b = sample::Shared().Current();
  return {b.count, b.format.channels, b.format.rate, b.Frames()};
}

// ---- keyword-value pairs in any order, each keyword at most once ------------------------
enum class ValueKind { Number, Percent, Speed, Fraction, YesNo, Direction, Method, FadeMethod };

struct PairSpec {
  int keyword;
  ValueKind kind;
};

// Parses a list in which each allowed keyword has a slot, the same index in specs_, values_ and
// seen_. Values of every kind are kept as double. Parse does not complain about absent keywords;
// the caller asks HasAll or Has afterwards.
class Pairs {
 public:
  Pairs(std::initializer_list<PairSpec> specs) : specs_(specs), values_(specs.size(), 0.0),
                                                 seen_(specs.size(), false) {}
  // The pairs from t[from] to the end. notTaken answers a keyword outside the list; conflict
  // may refuse a keyword by what came before it (its message then has the duplicate code).
  int Parse(const Tokens& t, std::size_t from, std::string& result,
            const std::function<int(std::string&, const std::string&)>& notTaken,
            const std::function<const char*(int)>& conflict = nullptr) {
    // Keywords stand at every second token from the start position. With no tokens left the loop
    // does not run and Parse succeeds with nothing seen.
    for (std::size_t i = from; i < t.size(); i += 2) {
      const int k = LookupKeyword(&t[i]);
      const int slot = Slot(k);
      if (slot < 0) return notTaken(result, t[i]);
      if (seen_[slot]) return Fail(result, Format(msg::kDuplicate, t[i]), E_DUPLICATE);
      // Asked before the current keyword is marked as seen, so a conflict function that calls Has
      // learns only about earlier keywords.
      if (conflict)
        if (const char* text = conflict(k)) return Fail(result, text, E_DUPLICATE);
      if (int r = Read(specs_[slot].kind, k, At(t, i + 1), values_[slot], result)) return r;
      seen_[slot] = true;
    }
    return 0;
  }
  bool Has(int keyword) const {
    int slot = Slot(keyword);
    return slot >= 0 && seen_[slot];
  }
  bool HasAll() const {
    for (bool s : seen_)
      if (!s) return false;
    return true;
  }
  // A keyword that was not given reads 0.0. Callers that must tell this from a given value have to
  // ask Has.
  double Value(int keyword) const {
    int slot = Slot(keyword);
    return slot >= 0 ? values_[slot] : 0.0;
  }

 private:
  int Slot(int keyword) const {
    for (std::size_t i = 0; i < specs_.size(); ++i)
      if (specs_[i].keyword == keyword) return static_cast<int>(i);
    return -1;
  }
  static int Read(ValueKind kind, int keyword, const std::string* v, double& out,
                  std::string& result) {
    // Past this point v is not null, which the error branches below rely on when they quote the
    // value.
    if (!v) return MissingParam(result, keyword);
    long n = 0;
    switch (kind) {
      case ValueKind::Number: n = MatchInt(NumKind::Number, v, result); break;
      case ValueKind::Percent: n = MatchInt(NumKind::Percent, v, result); break;
      case ValueKind::Speed: n = MatchInt(NumKind::Speed, v, result); break;
      case ValueKind::Fraction: {
        double f = MatchReal(NumKind::Fraction, v, result);
        // MatchReal answers 0 for a refused value, so a fraction of zero cannot be given either.
        if (f == 0.0) return Invalid(result, *v);
        out = f;
        return 0;
      }
      case ValueKind::YesNo: {
        int w = MatchWord(Kind::YesNo, v, result);
        if (w == 0) return Code(B_TOOLS, E_NOT_ACCEPTED);  // the expectation message stays
        // NO is stored like an absent keyword, so an optional yes/no needs no call of Has.
        out = w == 1 ? 1.0 : 0.0;
        return 0;
      }
      case ValueKind::Direction: {
        int w = MatchWord(Kind::Direction, v, result);
        if (w == 0) return ParamNotApply(result, *v, keyword);
        out = w == 1 ? effects::DIRECTION_IN : effects::DIRECTION_OUT;
        return 0;
      }
      case ValueKind::Method:
      case ValueKind::FadeMethod: {
        int w = MatchWord(Kind::Method, v, result);
        // Step is a balance method only.
        if (w == 0 || (kind == ValueKind::FadeMethod && w == 4))
          return ParamNotApply(result, *v, keyword);
        // Relies on the method words standing in the order of the METHOD constants: the first word
        // gives METHOD_LINE, the third METHOD_LINE + 2.
        out = effects::METHOD_LINE + (w - 1);
        return 0;
      }
    }
    // Reached by the three whole-number kinds only, as the other kinds return inside the switch.
    // Here too 0 marks a refused value.
    if (n == 0) return Invalid(result, *v);
    out = static_cast<double>(n);
    return 0;
  }

  std::vector<PairSpec> specs_;
  std::vector<double> values_;
  std::vector<bool> seen_;
};

int NotApplyTools(std::string& result, const std::string& token) {
  return Fail(result, Format(msg::kNotApply, token), E_NOT_APPLY);
}

// ---- the tools ------------------------------------------------------------------------
// Each reads its form into the request (FORMAT into its file type) or returns the result
// code; none acts.

// FORMAT's file type, or the result code.
int FileFormat(const Tokens& t, std::int32_t& type, std::string& result) {
  int w = MatchWord(Kind::FileType, At(t, 1), result);
  if (w < 0) return MissingParam(result, K_FORMAT);
  // AVI audio, Wave64 and CAF can be read but never written.
  type = w > 0 ? formats::ScriptTypes()[w - 1] : formats::FT_AUTO;
  if (w == 0 || !formats::IsWritableType(type)) return ParamNotApply(result, t[1], K_FORMAT);
  return CheckConsumed(t, 2, result);
}

void SetFileType(std::int32_t type) {
  int r = 1;
  sample::Shared().Update([&](sample::SampleStore& s) { r = formats::SetTargetType(s, type); });
  if (r == 0) RefreshMainWindow(ids::Refresh::Update);
}

// What an effect's script form is parsed with. The echo's request points into slots.
struct EchoSlots {
  // Starts as zeros, and slots the script does not fill stay so. Echo refuses a mark of 0, so a
  // filled slot cannot be mistaken for an empty one.
  std::int32_t marks[effects::kEchoSlots] = {};
  double volumes[effects::kEchoSlots] = {};
};
struct Args {
  const Tokens& t;
  const Facts& facts;
  bool act;  // outside test mode: the checks against the sample apply
  EchoSlots& slots;
};

// The bit of a quadrant word (FL, FR, RL, RR).
int QuadrantBit(int word) { return 1 << (word - 1); }

int Average(const Args& a, EffectRequest& r, std::string& result) {
  const Tokens& t = a.t;
  int w = MatchWord(Kind::Average, At(t, 1), result);
  if (w < 0) return MissingParam(result, K_AVERAGE);
  if (w == 0) return ParamNotApply(result, t[1], K_AVERAGE);
  const int source = w == 1 ? 2 : 4;
  const int target = w == 3 ? 2 : 1;
  int mask = 0;
  std::size_t consumed = t.size();
  if (w == 1) {
    const std::string* k = At(t, 2);
    if (!k || LookupKeyword(k) != K_FROM)
      return Fail(result, Format(msg::kNotKeyword, k ? *k : std::string()), E_NOT_APPLY);
    int side = MatchWord(Kind::Side, At(t, 3), result);
    if (side < 0) return MissingParam(result, K_FROM);
    if (side == 0) return ParamNotApply(result, t[3], K_FROM);
    mask = side == 1 ? 1 : side == 2 ? 3 : 2;  // LEFT, CENTER (both), RIGHT
    consumed = 4;
  } else {
    if (t.size() <= 2) return Fail(result, msg::kMissingKeyword, E_MISSING_PARAM);
    const std::string* pending = nullptr;
    int pendingBit = 0;
    for (std::size_t i = 2; i < t.size(); i += 2) {
      const int k = LookupKeyword(&t[i]);
      if (k == K_FROM) {
        if (pending) return Unbalanced(result, t[i]);
        int q = MatchWord(Kind::Quadrant, At(t, i + 1), result);
        if (q < 0) return MissingParam(result, K_FROM);
        if (q == 0) return ParamNotApply(result, t[i + 1], K_FROM);
        if (w == 2) {
          mask |= QuadrantBit(q);
        } else {
          pending = &t[i];
          pendingBit = QuadrantBit(q);
        }
      } else if (k == K_TO && w == 3) {
        if (!pending) return Unbalanced(result, t[i]);
        int side = MatchWord(Kind::StereoSide, At(t, i + 1), result);
        if (side < 0) return MissingParam(result, K_TO);
        if (side == 0) return ParamNotApply(result, t[i + 1], K_TO);
        mask |= side == 1 ? pendingBit : pendingBit << 4;
        pending = nullptr;
      } else {
        return NotTaken(result, t[i]);
      }
    }
    if (pending) return Unbalanced(result, *pending);
  }
  if (int c = CheckConsumed(t, consumed, result)) return c;
  if (a.act) {
    if (a.facts.channels != source) return ChannelMismatch(result, source, a.facts.channels);
    if (mask == 0) return Fail(result, msg::kMissingKeyword, E_MISSING_KEYWORD);
  }
  r.average = {target, mask};
  return 0;
}

int Dupe(const Args& a, EffectRequest& r, std::string& result) {
  const Tokens& t = a.t;
  int w = MatchWord(Kind::Dupe, At(t, 1), result);
  if (w < 0) return MissingParam(result, K_DUPE);
  if (w == 0) return ParamNotApply(result, t[1], K_DUPE);
  const int source = w == 3 ? 2 : 1;
  const int target = w == 1 ? 2 : 4;
  int mask = 0;
  std::size_t consumed = 2;
  if (w == 3) {
    if (t.size() <= 2) return Fail(result, msg::kMissingKeyword, E_MISSING_PARAM);
    const std::string* pending = nullptr;
    int pendingShift = 0;
    int given = 0;  // quadrants named by a TO
    for (std::size_t i = 2; i < t.size(); i += 2) {
      const int k = LookupKeyword(&t[i]);
      if (k == K_FROM) {
        if (pending) return Unbalanced(result, t[i]);
        int side = MatchWord(Kind::StereoSide, At(t, i + 1), result);
        if (side < 0) return MissingParam(result, K_FROM);
        if (side == 0) return ParamNotApply(result, t[i + 1], K_FROM);
        pending = &t[i];
        pendingShift = side == 1 ? 0 : 4;
      } else if (k == K_TO) {
        if (!pending) return Unbalanced(result, t[i]);
        int q = MatchWord(Kind::Quadrant, At(t, i + 1), result);
        if (q < 0) return MissingParam(result, K_TO);
        if (q == 0) return ParamNotApply(result, t[i + 1], K_TO);
        mask |= QuadrantBit(q) << pendingShift;
        given |= QuadrantBit(q);
        pending = nullptr;
      } else {
        return NotTaken(result, t[i]);
      }
    }
    if (pending) return Unbalanced(result, *pending);
    if (given != 0xF) return Fail(result, msg::kMissingKeyword, E_MISSING_PARAM);
    consumed = t.size();
  }
  if (int c = CheckConsumed(t, consumed, result)) return c;
  if (a.act) {
    if (a.facts.channels != source) return ChannelMismatch(result, source, a.facts.channels);
    if (w == 3 && mask == 0) return Fail(result, msg::kMissingKeyword, E_MISSING_KEYWORD);
  }
  r.duplicate = {target, mask};
  return 0;
}

int Rate(const Args& a, EffectRequest& r, std::string& result) {
  const Tokens& t = a.t;
  long n = MatchInt(NumKind::Number, At(t, 1), result);
  if (n < 0) return MissingParam(result, K_RATE);
  if (n == 0) return Invalid(result, t[1]);
  if (int c = CheckConsumed(t, 2, result)) return c;
  r.rate = static_cast<std::int32_t>(n);
  return 0;
}

int Speed(const Args& a, EffectRequest& r, std::string& result) {
  const Tokens& t = a.t;
  const std::string kept = result;
  long n = MatchInt(NumKind::Number, At(t, 1), result);
  if (n < 0) return MissingParam(result, K_SPEED);
  if (n == 0) {
    int w = MatchWord(Kind::SpeedStep, At(t, 1), result);
    if (w == 0) return ParamNotApply(result, t[1], K_SPEED);
    n = w == 1 ? a.facts.rate * 2L : a.facts.rate / 2;
    result = kept;  // the number probe leaves no message behind
  }
  if (int c = CheckConsumed(t, 2, result)) return c;
  r.rate = static_cast<std::int32_t>(n);
  return 0;
}

int LowPass(const Args& a, EffectRequest& r, std::string& result) {
  Pairs p{{K_CENTER, ValueKind::Number}, {K_GAIN, ValueKind::Fraction}};
  if (int c = p.Parse(a.t, 2, result, NotTaken)) return c;
  if (!p.HasAll()) return Fail(result, msg::kMissingKeyword, E_MISSING_PARAM);
  r.lowPass.centre = static_cast<float>(p.Value(K_CENTER));
  r.lowPass.gain = static_cast<float>(p.Value(K_GAIN));
  return 0;
}

int BandPass(const Args& a, EffectRequest& r, std::string& result) {
  const Tokens& t = a.t;
  Pairs p{{K_START, ValueKind::Number}, {K_CUTOFF, ValueKind::Number},
          {K_CENTER, ValueKind::Number}, {K_WIDTH, ValueKind::Number},
          {K_ADD_NOISE, ValueKind::YesNo}};
  // The band is given by its bounds or by its middle, never by both.
  auto conflict = [&p](int k) -> const char* {
    const bool bounds = p.Has(K_START) || p.Has(K_CUTOFF);
    const bool middle = p.Has(K_CENTER) || p.Has(K_WIDTH);
    switch (k) {
      case K_START:
        return middle ? "Error:  Cannot mix START with CENTER and WIDTH keywords" : nullptr;
      case K_CUTOFF:
        return middle ? "Error:  Cannot mix END with CENTER and WIDTH keywords" : nullptr;
      case K_CENTER:
        return bounds ? "Error:  Cannot mix CENTER with START and CUTOFF keywords" : nullptr;
      case K_WIDTH:
        return bounds ? "Error:  Cannot mix WIDTH with START and CUTOFF keywords" : nullptr;
      default: return nullptr;
    }
  };
  if (int c = p.Parse(t, 2, result, NotApplyTools, conflict)) return c;
  if (!p.Has(K_START) && !p.Has(K_CUTOFF) && !p.Has(K_CENTER) && !p.Has(K_WIDTH))
    return Fail(result, msg::kMissingKeyword, E_MISSING_PARAM);
  long start = static_cast<long>(p.Value(K_START));
  long cutoff = static_cast<long>(p.Value(K_CUTOFF));
  if (p.Has(K_START) && p.Has(K_CUTOFF) && start > cutoff) std::swap(start, cutoff);
  if (p.Has(K_CENTER) && p.Has(K_WIDTH)) {
    const long centre = static_cast<long>(p.Value(K_CENTER));
    const long half = static_cast<long>(p.Value(K_WIDTH)) / 2;
    start = centre - half;
    cutoff = centre + half;
  }
  r.bandPass.start = static_cast<float>(effects::ClampHertz(start));
  r.bandPass.cutoff = static_cast<float>(effects::ClampHertz(cutoff));
  r.bandPass.addNoise = p.Value(K_ADD_NOISE) != 0.0 ? 1 : 0;
  return 0;
}

// The echo's 32 slots, filled from MARK/VOLUME pairs.
int Echo(const Args& a, EffectRequest& r, std::string& result) {
  const Tokens& t = a.t;
  const Facts& facts = a.facts;
  EchoSlots& slots = a.slots;
  int filled = 0;
  const std::string* pending = nullptr;
  long mark = 0;
  std::size_t i = 2;
  for (; i < t.size() && filled < effects::kEchoSlots; i += 2) {
    const int k = LookupKeyword(&t[i]);
    if (k == K_MARK) {
      if (pending) return Unbalanced(result, t[i]);
      // A time's errors carry the AUDIO group's base, as they always have.
      mark = MatchTime(At(t, i + 1), facts.rate, result);
      if (mark < 0) {
        result = Format(msg::kMissingParam, "MARK");
        return Code(B_AUDIO, E_MISSING_PARAM);
      }
      if (mark == 0) {
        result = Format(msg::kInvalid, t[i + 1]);
        return Code(B_AUDIO, E_INVALID);
      }
      pending = &t[i];
    } else if (k == K_VOLUME) {
      if (!pending) return Unbalanced(result, t[i]);
      double v = MatchReal(NumKind::Fraction, At(t, i + 1), result);
      if (v < 0.0) return MissingParam(result, K_VOLUME);
      if (v == 0.0) return Invalid(result, t[i + 1]);
      // A mark at or past the end of the sample is dropped.
      if (mark < facts.frames) {
        slots.marks[filled] = static_cast<std::int32_t>(mark);
        slots.volumes[filled] = v;
        ++filled;
      }
      pending = nullptr;
    } else {
      return NotTaken(result, t[i]);
    }
  }
  if (pending) return Unbalanced(result, *pending);
  if (int c = CheckConsumed(t, i, result)) return c;
  r.echo = {slots.marks, slots.volumes, effects::kEchoSlots};
  return 0;
}

int Limit(const Args& a, EffectRequest& r, std::string& result) {
  const Tokens& t = a.t;
  const int k = LookupKeyword(At(t, 2));
  const std::string* v = At(t, 3);
  if (k == K_MISSING) return Fail(result, msg::kMissingKeyword, E_MISSING_PARAM);
  if (k != K_MAX && k != K_MULTIPLE && k != K_ALLOWCLIPPING) return NotTaken(result, t[2]);
  if (!v) return MissingParam(result, k);
  if (k == K_ALLOWCLIPPING) {
    if (MatchWord(Kind::YesNo, v, result) == 0) return ParamNotApply(result, *v, k);
    // Clipping is a choice that goes with a multiple, and LIMIT reads one keyword only.
    return Fail(result, msg::kMissingKeyword, E_MISSING_PARAM);
  }
  double x = k == K_MAX ? static_cast<double>(MatchInt(NumKind::Percent, v, result))
                        : MatchReal(NumKind::DoubleFraction, v, result);
  if (x == 0.0) return Invalid(result, *v);
  if (int c = CheckConsumed(t, 4, result)) return c;
  const std::int32_t peak = [] {
    const sample::SampleBuffer b = sample::Shared().Current();
    return effects::SamplePeak(b);
  }();
  r.volume = k == K_MAX ? effects::ScriptMaxMultiplier(x, peak)
                        : effects::ScriptMultipleMultiplier(x, peak);
  return 0;
}

int Range(const Args& a, EffectRequest&, std::string& result) {
  return CheckConsumed(a.t, 2, result);
}

int Vibro(const Args& a, EffectRequest& r, std::string& result) {
  Pairs p{{K_SPEED, ValueKind::Speed}, {K_DEPTH, ValueKind::Fraction}};
  if (int c = p.Parse(a.t, 2, result, NotTaken)) return c;
  if (!p.HasAll()) return Fail(result, msg::kMissingKeyword, E_MISSING_PARAM);
  r.vibro.speed = static_cast<float>(p.Value(K_SPEED));
  r.vibro.depth = static_cast<float>(p.Value(K_DEPTH));
  return 0;
}

int Fade(const Args& a, EffectRequest& r, std::string& result) {
  Pairs p{{K_DIRECTION, ValueKind::Direction}, {K_METHOD, ValueKind::FadeMethod}};
  if (int c = p.Parse(a.t, 2, result, NotTaken)) return c;
  if (!p.HasAll()) return Fail(result, msg::kMissingKeyword, E_MISSING_PARAM);
  r.fade.direction = static_cast<std::int16_t>(p.Value(K_DIRECTION));
  r.fade.method = static_cast<std::int16_t>(p.Value(K_METHOD));
  return 0;
}

// BALANCE2 and BALANCE4: the channel count is checked before the keywords are read.
int Balance(const Args& a, EffectRequest& r, std::string& result) {
  const bool four = LookupKeyword(&a.t[1]) == K_BALANCE4;
  const int channels = four ? 4 : 2;
  if (a.act && a.facts.channels != channels)
    return ChannelMismatch(result, channels, a.facts.channels);
  Pairs p = four ? Pairs{{K_FL, ValueKind::Percent}, {K_FR, ValueKind::Percent},
                         {K_RL, ValueKind::Percent}, {K_RR, ValueKind::Percent},
                         {K_METHOD, ValueKind::Method}, {K_DIRECTION, ValueKind::Direction}}
                 : Pairs{{K_L, ValueKind::Percent}, {K_R, ValueKind::Percent},
                         {K_METHOD, ValueKind::Method}, {K_DIRECTION, ValueKind::Direction}};
  if (int c = p.Parse(a.t, 2, result, NotTaken)) return c;
  if (!p.HasAll()) return Fail(result, msg::kMissingKeyword, E_MISSING_PARAM);
  r.balance.method = static_cast<std::int16_t>(p.Value(K_METHOD));
  r.balance.direction = static_cast<std::int16_t>(p.Value(K_DIRECTION));
  const int levels[2][4] = {{K_L, K_R, 0, 0}, {K_FL, K_FR, K_RL, K_RR}};
  for (int c = 0; c < channels; ++c)
    r.balance.percent[c] = static_cast<std::int16_t>(p.Value(levels[four][c]));
  return 0;
}

// Each effect's script form. The descriptors name the words; the forms are written in the
// command language, which sits above the effects, so they are collected here.
using FormParser = int (*)(const Args&, EffectRequest&, std::string&);
struct ScriptForm {
  effects::EffectId id;
  FormParser parse;
};
constexpr ScriptForm kForms[] = {
    {effects::EFFECT_AVERAGE, Average},   {effects::EFFECT_DUPLICATE, Dupe},
    {effects::EFFECT_RATE, Rate},         {effects::EFFECT_SPEED, Speed},
    {effects::EFFECT_BANDPASS, BandPass}, {effects::EFFECT_LOWPASS, LowPass},
    {effects::EFFECT_ECHO, Echo},         {effects::EFFECT_INVERT, Range},
    {effects::EFFECT_REVERSE, Range},     {effects::EFFECT_VIBRO, Vibro},
    {effects::EFFECT_FADE, Fade},         {effects::EFFECT_VOLUME, Limit},
    {effects::EFFECT_BALANCE, Balance},
};

FormParser FormOf(effects::EffectId id) {
  for (const ScriptForm& f : kForms)
    if (f.id == id) return f.parse;
  return nullptr;
}

// The tools whose value names the effect, and the value kind that checks it.
struct NamedTool {
  int keyword;
  Kind kind;
};
constexpr NamedTool kNamedTools[] = {{K_FILTER, Kind::Filter}, {K_EFFECT, Kind::Effect}};

// Only compared, never read: a successful effect always installs a new block.
const std::int16_t* CurrentBlock() {
  const sample::SampleBuffer b = sample::Shared().Current();
  return b.data.get();
}

// Runs the effect on the script thread. A stop that arrives meanwhile makes the effect
// give up at its next progress point: the sample stays and the lock is given back.
void Apply(ScriptContext& ctx, EffectRequest r) {
  if (!WaitForSampleLock()) return;
  effects::TakeSelection(r, effects::CurrentSelection(), sample::Shared().Current());
  Host& host = TheHost();
  const std::int16_t* before = CurrentBlock();
  ctx.runningEffect = r.id;
  ctx.abortEffect = [] { effects::FinishEffect(effects::Job(), true); };
  effects::RunEffect(r);
  const bool stopped = host.Stopping();
  ctx.runningEffect = 0;
  ctx.abortEffect = nullptr;
  // The effect has shown why in its box; unattended runs still need to know.
  if (!stopped && CurrentBlock() == before) host.effectFailed = true;
  RefreshMainWindow(ids::Refresh::Reset);
}

}  // namespace

// The whole command is parsed into a request and checked; only then does it act.
int ToolsCommand(ScriptContext& ctx, const Tokens& t, std::string& result) {
  const bool act = !TheHost().testMode;
  const Facts facts = CurrentFacts();
  if (act && facts.count == 0) return Fail(result, msg::kNoSample, E_NO_SAMPLE);
  const int tool = LookupKeyword(At(t, 0));
  if (tool == K_MISSING) return Fail(result, msg::kMissingKeyword, E_MISSING_KEYWORD);

  if (tool == K_FORMAT) {
    std::int32_t type = 0;
    if (int code = FileFormat(t, type, result)) return code;
    if (act) SetFileType(type);
    return 0;
  }
  // FILTER and EFFECT name the effect by their value, the other tools by themselves.
  const char* name = nullptr;
  for (const NamedTool& n : kNamedTools) {
    if (n.keyword != tool) continue;
    const int w = MatchWord(n.kind, At(t, 1), result);
    if (w < 0) return MissingParam(result, tool);
    if (w == 0) return ParamNotApply(result, t[1], tool);
    name = t[1].c_str();
  }
  const effects::EffectDescriptor* effect = effects::FindEffectByScript(t[0].c_str(), name);
  const FormParser parse = effect ? FormOf(effect->id) : nullptr;
  if (!parse) return NotApplyTools(result, t[0]);

  EffectRequest request;
  request.id = effect->id;
  EchoSlots slots;
  if (int code = parse(Args{t, facts, act, slots}, request, result)) return code;
  if (act) Apply(ctx, request);
  return 0;
}

}  // namespace rexx
