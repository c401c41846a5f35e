// PROPERTIES keyword value: the settings the properties notebook edits.
#include "os/path.h"
#include "os/thread.h"
#include "rexx/context.h"
#include "rexx/groups.h"
#include "rexx/host.h"
#include "rexx/mmpm.h"
#include "settings/settings.h"

namespace rexx {
namespace {

// Ties a YES/NO keyword to its settings bit. ENABLE_MMPM itself has needsMmpm false, since
// otherwise it could not be switched on while its bit is still off.
struct FlagKeyword {
  int keyword;
  std::uint32_t bit;
  bool needsMmpm;  // needs MMPM support enabled
};
const FlagKeyword kFlags[] = {
    {K_FOOTNOTES, settings::SF_FOOTNOTE, false},
    {K_SAVE_POSITIONS, settings::SF_SAVE_PLACEMENTS, false},
    {K_SAVE_OPENPATH, settings::SF_SAVE_OPEN_PATHS, false},
    {K_SAVE_SAVEPATH, settings::SF_SAVE_SAVE_PATHS, false},
    {K_ENABLE_MMPM, settings::SF_MMPM, false},
    {K_SHARE_AUDIO, settings::SF_SHARE_AUDIO, true},
    {K_PLAY_FROM_COMMANDLINE, settings::SF_PLAY_CMDLINE, true},
    {K_PLAY_ON_LOAD, settings::SF_PLAY_ON_LOAD, true},
    {K_EXIT_AFTER_COMMANDLINE_PLAY, settings::SF_EXIT_AFTER_CMDLINE, true},
    {K_PLAY_16ON8, settings::SF_PLAY16_AS_8, true},
    {K_UNDO, settings::SF_UNDO, false},
    {K_IGNORE_HEADER_STYLE, settings::SF_IGNORE_UNKNOWN_BLOCKS, false},
    {K_REQUIRE_AU_HEADER, settings::SF_REQUIRE_AU_HEADER, false},
};

int Fail(std::string& result, std::string text, int kind) {
  result = std::move(text);
  return Code(B_PROPERTIES, kind);
}

}  // namespace

// Checks the keyword and its value, then returns either an error code or an accepted request whose
// action makes the change. The checks run in test mode too, including those for audio support;
// just the action is dropped.
Request ParseProperties(ScriptContext&, const Tokens& t, std::string& result) {
  settings::Settings& s = settings::Global();
  const bool act = !TheHost().testMode;
  int k = LookupKeyword(At(t, 0));
  if (k == K_MISSING) return Fail(result, msg::kMissingKeyword, E_MISSING_KEYWORD);
  const FlagKeyword* flag = nullptr;
  for (const FlagKeyword& f : kFlags)
    if (f.keyword == k) flag = &f;
  // The keywords named here are not plain bits and are handled one by one below. A keyword added
  // to this test needs a branch of its own, or it falls through to the history code at the end.
  bool known = flag || k == K_FORCE_ULAW || k == K_INI_PATH || k == K_MEMORY ||
               k == K_DEVICE || k == K_REXX_DISPLAY_HISTORY;
  if (!known) return Fail(result, Format(msg::kNotApply, t[0]), E_NOT_APPLY);

  if (k == K_ENABLE_MMPM && !MmpmLoaded())
    return Fail(result, "Error:  MMPM not loaded.  Unable to process command", E_MMPM_NOT_LOADED);
  // Asked first: a batch run finds audio support out only when a command needs it.
  if (((flag && flag->needsMmpm) || k == K_DEVICE) &&
      (!MmpmLoaded() || !s.TestFlag(settings::SF_MMPM)))
    return Fail(result, msg::kNeedMmpm, E_MMPM_NOT_ENABLED);

  const std::string* v = At(t, 1);
  auto missing = [&] { return Fail(result, Format(msg::kMissingParam, KeywordName(k)), E_MISSING_PARAM); };
  // What a success does, once nothing is left over; nothing in test mode.
  auto then = [act](Request::Action a) { return Request::Accept(2, act ? std::move(a) : nullptr); };

  if (flag || k == K_FORCE_ULAW) {
    int w = MatchWord(flag ? Kind::YesNo : Kind::YesNoMaybe, v, result);
    if (w < 0) return missing();
    if (w == 0) return Code(B_PROPERTIES, E_NOT_ACCEPTED);
    // FORCE_ULAW has no table entry, so a bit of 0 marks it for the action.
    const std::uint32_t bit = flag ? flag->bit : 0;
    return then([bit, w, &s](std::string&) {
      if (bit) {
        s.SetFlag(bit, w == 1 ? 1 : 0);
      } else {
        // Two bits hold three answers: word 1 sets the force bit, word 3 the undecided bit, and
        // word 2 clears both. Writing both each time keeps an earlier answer from lingering beside
        // the new one.
        s.SetFlag(settings::SF_AU_ULAW_FORCE, w == 1 ? 1 : 0);
        s.SetFlag(settings::SF_AU_ULAW_UNDECIDED, w == 3 ? 1 : 0);
      }
      return 0;
    });
  }
  if (k == K_INI_PATH) {
    if (!v || v->empty()) return missing();
    std::string full = os::FullPath(*v);
    std::string dir = os::WithSlash(full);
    // The INI file name must still fit the 259-character path text.
    if (!os::IsDirectory(full) || dir.size() + std::string(settings::kIniFileName).size() > 259)
      return Fail(result, Format("Error:  %s is not a valid path for the .ini file\n", *v), E_PATH);
    // The path is stored with its closing slash, and it goes into the settings before WriteIniPath
    // is called.
    return then([dir, &s](std::string&) {
      s.Update([&dir](settings::Values& values) { settings::CopyText(values.iniPath, dir); });
      s.WriteIniPath();
      return 0;
    });
  }
  if (k == K_MEMORY) {
    std::string saved = result;
    long pages = MatchInt(NumKind::Pages, v, result);
    if (pages < 0) return missing();
    long limit = pages;
    // Text that is no page count may still be AUTO, which is stored as a limit of 0; the
    // PROPERTIES query turns 0 back into AUTO.
    if (pages == 0) {
      if (MatchWord(Kind::Auto, v, result) <= 0) return Code(B_PROPERTIES, E_NOT_ACCEPTED);
      limit = 0;
    }
    result = saved;  // the probes leave no message behind
    return then([limit, &s](std::string&) {
      s.maxMemory = static_cast<std::int32_t>(limit);
      RefreshMainWindow(ids::Refresh::Reset, ids::AutoPlay::Yes);
      return 0;
    });
  }
  if (k == K_DEVICE) {
    if (!v || v->empty()) return missing();
    // The action takes its own copy of the text, as v merely points into the caller's tokens.
    return then([device = *v, &s](std::string&) {
      s.Update([&device](settings::Values& values) { settings::CopyText(values.device, device); });
      return 0;
    });
  }
  // REXX_DISPLAY_HISTORY
  long n = MatchInt(NumKind::Number, v, result);
  if (n < 0) return missing();
  if (n == 0) return Fail(result, Format(msg::kInvalid, *v), E_INVALID);
  // Small and large counts are pulled into range rather than refused: 10 becomes 64 and 40000
  // becomes 32767, the largest signed 16-bit value, which the query reads back unchanged through
  // its 16-bit cast.
  if (n < 64) n = 64;
  if (n > 32767) n = 32767;
  return then([n, &s](std::string&) {
    s.Update([n](settings::Values& values) {
      values.rexxOptions.history = static_cast<std::int32_t>(n);
    });
    return 0;
  });
}

}  // namespace rexx
