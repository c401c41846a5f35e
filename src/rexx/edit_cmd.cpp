// EDIT keyword [value ...]: the editor's selection and its operations, from the script.
#include "editor/operations.h"
#include "effects/selection.h"
#include "pm/api.h"
#include "process/process.h"
#include "rexx/context.h"
#include "rexx/groups.h"
#include "rexx/host.h"
#include "sample/sample.h"

namespace rexx {
namespace {

// Returns a result code; the parsers return it as a Request that rejects the command, with the
// message already in result.
int Fail(std::string& result, std::string text, int kind) {
  result = std::move(text);
  return Code(B_EDIT, kind);
}

int MissingParam(std::string& result, int keyword) {
  return Fail(result, Format(msg::kMissingParam, KeywordName(keyword)), E_MISSING_PARAM);
}

std::int32_t CurrentFrames() { return sample::Shared().Current().Frames(); }

// Each end of the selection at most at the sample's last frame.
void LimitSelection() {
  // Read before the update, so the callback only compares numbers. With 600 frames left, a
  // selection of 400 to 800 becomes 400 to 600.
  const std::int32_t frames = CurrentFrames();
  effects::UpdateSelection([frames](effects::Selection& s) {
    if (s.start > frames) s.start = frames;
    if (s.end > frames) s.end = frames;
  });
}

Request Undo() {
  // Undo neither waits for the lock nor heeds test mode.
  return Request::Accept(1, [](std::string&) {
    // A nonzero answer only sounds the alarm. The command returns 0 either way, so the script is
    // not told that nothing was undone.
    if (process::Lock().Query(process::SampleLock::kSilent)) {
      pm::WinAlarm();
    } else {
      editor::Undo();
      RefreshMainWindow(ids::Refresh::Update);
    }
    return 0;
  });
}

Request Manipulate(const Tokens& t, const sample::SampleBuffer& b, bool act, std::string& result) {
  int w = MatchWord(Kind::ChannelOrAll, At(t, 1), result);
  if (w < 0) return MissingParam(result, K_MANIPULATE);
  if (w == 0) return Code(B_EDIT, E_NOT_ACCEPTED);
  if (!act) return Request::Accept(2);
  // Word 5 becomes channel 0, and so does a channel the sample lacks: 3 on a two-channel sample
  // selects 0 without an error.
  std::int32_t channel = w == 5 ? 0 : w;
  if (channel > b.format.channels) channel = 0;
  return Request::Accept(2, [channel](std::string&) {
    effects::SetSelectionChannel(channel);
    RefreshMainWindow(ids::Refresh::Reset);
    return 0;
  });
}

Request Area(const Tokens& t, const sample::SampleBuffer& b, bool act, std::string& result) {
  int w = MatchWord(Kind::Area, At(t, 1), result);
  if (w < 0) return MissingParam(result, K_AREA);
  if (w == 0) return Code(B_EDIT, E_NOT_ACCEPTED);
  const std::int32_t frames = b.Frames();
  if (w == 1) {  // ENTIRE_SAMPLE
    if (!act) return Request::Accept(2);
    return Request::Accept(2, [frames](std::string&) {
      effects::SetSelectionRange(0, frames);
      return 0;
    });
  }
  // PART START time END time, the pairs in either order; a third START or END is a
  // duplicate, not extra information.
  long at[2] = {-1, -1};
  // Tokens 0 and 1 are AREA and PART, so the pairs start at 2. For END 5 START 2 the first round
  // fills at[1], the second at[0], and i ends at 6.
  std::size_t i = 2;
  while (i < t.size()) {
    const int k = LookupKeyword(&t[i]);
    if (k != K_START && k != K_END) {
      if (at[0] >= 0 && at[1] >= 0) break;  // left over: the extra-information rule
      return Fail(result, Format(msg::kNotApply, t[i]), E_NOT_APPLY);
    }
    long& slot = at[k == K_START ? 0 : 1];
    // An accepted frame is above 0, so -1 can only mean that this end was not given yet.
    if (slot >= 0) return Fail(result, Format(msg::kDuplicate, t[i]), E_DUPLICATE_EDIT);
    const std::string* v = At(t, i + 1);
    if (!v) return MissingParam(result, k);
    // The sample's rate turns the time into a frame. A result of 0 or less is rejected, so neither
    // end of a part can be frame 0; ENTIRE_SAMPLE is the way to select from there.
    long frame = MatchTime(v, b.format.rate, result);
    if (frame <= 0) return Fail(result, Format(msg::kInvalid, *v), E_INVALID);
    slot = frame;
    i += 2;
  }
  if (at[0] < 0 || at[1] < 0) return Fail(result, msg::kMissingKeyword, E_MISSING_KEYWORD);
  if (!act) return Request::Accept(i);
  // Kept as given, reversed or not: the operations put it in order when they use it.
  const auto start = static_cast<std::int32_t>(std::min<long>(at[0], frames));
  // Limited while still a long, so the cast gets a value no larger than the frame count: with 1000
  // frames, an end at 1500 is stored as 1000.
  const auto end = static_cast<std::int32_t>(std::min<long>(at[1], frames));
  return Request::Accept(i, [start, end](std::string&) {
    effects::SetSelectionRange(start, end);
    RefreshMainWindow(ids::Refresh::Reset);
    return 0;
  });
}

// These are the positions MatchWord returns for the operation words, so the order must follow that
// word list. They start at 1 because 0 means the word was not accepted.
enum Operation { OP_COPY = 1, OP_CUT, OP_PASTE, OP_ZERO, OP_REMOVE, OP_CLEAR, OP_MERGE };

// Runs one editor operation under the sample lock: wait, acquire, operate, limit the selection,
// release, refresh. Every path returns 0, so a skipped or failed operation is not reported to the
// script.
int RunOperation(ScriptContext& ctx, int op) {
  if (!WaitForSampleLock() || TheHost().testMode) return 0;
  // Clearing the clipboard is done before Acquire, and so without taking the lock or refreshing
  // the window.
  if (op == OP_CLEAR) {
    editor::ClearClipboard();
    return 0;
  }
  // The wait does not reserve the lock. Someone else may take it in between, and then the
  // operation is skipped.
  if (!process::Lock().Acquire()) return 0;
  // Set only once the lock is really held, because a stop uses this flag to decide whether to
  // release it.
  ctx.holdsLock = true;
  // No owner: nothing is asked or shown, the operations report through their answers.
  const editor::EditRequest req{0, effects::GetSelection()};
  switch (op) {
    case OP_COPY: editor::Copy(req); break;
    case OP_CUT: editor::Cut(req); break;
    case OP_ZERO: editor::Zero(req); break;
    case OP_REMOVE: editor::Remove(req); break;
    case OP_PASTE:
    case OP_MERGE: {
      // A positive code is the number of frames inserted or merged: a start of 200 and a code of
      // 50 select 200 to 250. Zero or less leaves the selection alone.
      editor::EditResult r = op == OP_PASTE ? editor::Paste(req) : editor::Merge(req);
      // The selection becomes what was inserted or merged.
      if (r.code > 0) effects::SetSelectionRange(r.used.start, r.used.start + r.code);
      break;
    }
  }
  // Done before the release, so the frame count is read while this command still holds the lock.
  if (op != OP_ZERO) LimitSelection();
  process::Lock().Release();
  ctx.holdsLock = false;
  // The refresh is sent and waits for the window to handle it. It comes after the release so that
  // a handler needing the lock does not find it held by this waiting thread.
  RefreshMainWindow(ids::Refresh::Reset);
  return 0;
}

Request Operation(ScriptContext& ctx, const Tokens& t, std::string& result) {
  const int op = MatchWord(Kind::Operation, At(t, 1), result);
  if (op < 0) return MissingParam(result, K_OPERATION);
  if (op == 0) return Code(B_EDIT, E_NOT_ACCEPTED);
  // ctx is captured by reference, so it must outlive the returned request.
  return Request::Accept(2, [&ctx, op](std::string&) { return RunOperation(ctx, op); });
}

}  // namespace

Request ParseEdit(ScriptContext& ctx, const Tokens& t, std::string& result) {
  const bool test = TheHost().testMode;
  const sample::SampleBuffer b = sample::Shared().Current();
  // Test mode goes on without a sample, so the syntax of a script can be checked with nothing
  // loaded. Otherwise even UNDO is rejected here.
  if (!b.HasData() && !test) return Fail(result, msg::kNoSample, E_NO_SAMPLE);
  const int k = LookupKeyword(At(t, 0));
  switch (k) {
    case K_MISSING: return Fail(result, msg::kMissingKeyword, E_MISSING_KEYWORD);
    case K_UNDO: return Undo();
    case K_MANIPULATE: return Manipulate(t, b, !test, result);
    case K_AREA: return Area(t, b, !test, result);
    case K_OPERATION: return Operation(ctx, t, result);
    default: return Fail(result, Format(msg::kNotApply, t[0]), E_NOT_APPLY);
  }
}

}  // namespace rexx
