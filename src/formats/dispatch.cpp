/*
 * Turns a file type number, or the file's content, into a codec and drives that codec through its
 * steps in a fixed order. A load settles the type first, by header check, rate prompt or
 * detection, then runs ReadHeader, ReadData and ReadFinish on one codec object, since a codec can
 * carry values from one step to the next. A save runs PrepareSave before the output stream is
 * touched and the write steps after it, with the SavePlan carrying codec and context between the
 * halves. Results travel as FE_ codes, and a load's code decides whether the sample in the store
 * is kept or cleared.
 */
#include "formats/dispatch.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "formats/prompts.h"
#include "formats/sndfile_codec.h"
#include "process/process.h"

namespace formats {
namespace {

bool HasHeader(std::int32_t type) {
  const FileTypeInfo* info = FileTypeInfoOf(type);
  return info && info->detectRank != 0;
}

// Clears the end mark too, so a check that ran off the end does not spoil the next reader's Eof
// tests.
void Rewind(sample::Stream& in) {
  in.Seek(0);
  in.ClearEof();
}

// One header check. The WAV and AVI checks share one permission to warn per load.
bool RunCheck(std::int32_t type, sample::Stream& in, LoadContext& ctx, bool& firstRiffCheck) {
  std::unique_ptr<Codec> codec = MakeCodec(type);
  if (!codec) return false;
  Rewind(in);
  bool riff = type == FT_WAV || type == FT_AVI;
  // Detection can try both types on one file, so only the first check may warn. A WAV check that
  // failed for a requested type also uses up the permission for the detection after it.
  ctx.warnUnknownChunks = riff && firstRiffCheck;
  if (riff) firstRiffCheck = false;
  bool pass = codec->Check(in, ctx);
  ctx.warnUnknownChunks = false;
  return pass;
}

// What the sample can hold: 1 to 4 channels at a rate of 1 to 2^31 - 1, and no negative
// count. Every reader checks its own fields; this is the last word before the sample.
bool HoldableDescription(const sample::SampleBuffer& b) {
  const sample::SampleFormat& f = b.format;
  return f.channels >= 1 && f.channels <= 4 && f.rate >= 1 && b.count >= 0;
}

void BlankControlCharacters(sample::SampleBuffer& b) {
  char* text = b.comment.Mutable();
  if (!text) return;
  // Without the cast, bytes of 128 and up would be negative where char is signed, and would be
  // blanked as well.
  for (std::int32_t i = 0; i < b.comment.size(); ++i)
    if (static_cast<unsigned char>(text[i]) < 32) text[i] = ' ';
}

}  // namespace

int SaveRefusal(const sample::SampleBuffer& b, std::int32_t type) {
  std::unique_ptr<Codec> codec = MakeCodec(type);
  return codec ? SaveRefusal(b, *codec) : FE_OK;
}

int SaveRefusal(const sample::SampleBuffer& b, const Codec& codec) {
  // A sample without a whole frame leaves nothing a file could hold.
  if (!b.HasData() || b.count <= 0 || b.Frames() == 0) return FE_NO_DATA;
  return codec.CanHold(b) ? FE_OK : codec.CannotHoldCode(b);
}

int LoadDispatch(sample::SampleStore& s, sample::Stream& in, std::int32_t type,
                 const std::string& path, std::uint32_t flags, std::int32_t rate,
                 std::int16_t channels, std::int32_t byteOrder) {
  s.saveTypeOverride = 0;
  LoadContext ctx;
  ctx.path = path;
  ctx.flags = flags;
  ctx.rate = rate;
  ctx.channels = channels;
  ctx.byteOrder = byteOrder;
  bool firstRiffCheck = true;

  // A failed check or a declined prompt does not end the load: type falls back to FT_AUTO and the
  // content decides, so a wrongly named file still opens if some check accepts it.
  if (HasHeader(type)) {
    if (!RunCheck(type, in, ctx, firstRiffCheck)) {
      if (type == FT_AU && (flags & LOAD_HEADERLESS_AU)) {
        type = FT_UL;
        ctx.rate = 8012;
        ctx.channels = 1;
        ctx.byteOrder = sample::BIG_ENDIAN_ORDER;
      } else {
        type = FT_AUTO;
      }
    }
  } else if (IsHeaderless(type)) {
    // One missing value is enough to ask. With rate 22050 and channels 0 the prompt opens with
    // 22050 and one channel.
    if (!(ctx.rate != 0 && ctx.channels != 0)) {
      RatePrompt p;
      p.rate = ctx.rate;
      p.channels = ctx.channels != 0 ? ctx.channels : 1;
      p.byteOrder = ctx.byteOrder;
      p.bits = FileTypeInfoOf(type)->forcing.size;
      p.name = RawPromptName(type);
      if (RunRatePrompt(p) == 1) {
        ctx.rate = p.rate;
        ctx.channels = p.channels;
        ctx.byteOrder = p.byteOrder;
      } else {
        type = FT_AUTO;
      }
    }
  } else {
    type = FT_AUTO;  // CMD and unknown numbers are detected like type 0
  }

  if (type == FT_AUTO) {
    for (std::int32_t t : DetectOrder()) {
      // The first check to pass wins, so the order matters. The codec it used is dropped and a
      // fresh one reads the file.
      if (RunCheck(t, in, ctx, firstRiffCheck)) {
        type = t;
        break;
      }
    }
  }

  std::unique_ptr<Codec> codec = type != FT_AUTO ? MakeCodec(type)
                                                 : sndfile::HandOffByContent(in, type);
  int code;
  if (!codec) {
    code = FE_STYLE;
  } else {
    sample::SampleBuffer& b = s.current;
    if (IsHeaderless(type)) {
      b.format.rate = ctx.rate;
      b.format.channels = ctx.channels;
      b.format.byteOrder = ctx.byteOrder;
    }
    Rewind(in);
    ctx.warnUnknownChunks = false;
    code = codec->ReadHeader(in, s, ctx);
    // A file the native reader refuses only for its encoding goes to libsndfile.
    if (code == FE_SIZE || code == FE_STYLE) {
      if (std::unique_ptr<Codec> other = sndfile::HandOffByEncoding(type, code)) {
        // Drops what the refused attempt left in the buffer. Moving the new codec into place makes
        // it the one that reads the data as well.
        sample::ReleaseBuffer(b);
        Rewind(in);
        codec = std::move(other);
        code = codec->ReadHeader(in, s, ctx);
      }
    }
    if (code == FE_OK) {
      s.loadedType = type;
      code = codec->ReadData(in, s, ctx);
      // Runs even when ReadData failed, and leaves that code standing.
      codec->ReadFinish(in, s, ctx);
    }
  }

  // A description no sample can have never reaches it: the load fails as a header fault
  // with nothing read (a previous sample comes back by undo).
  // (A file that gave no values at all keeps its "no data" answer.)
  sample::SampleFormat& f = s.current.format;
  // Six channels with data fail here; zero channels, rate and count without data keep their code.
  if ((code == FE_OK || code == FE_HEADER) && !HoldableDescription(s.current) &&
      (s.current.HasData() || s.current.count != 0 || f.channels < 0 || f.rate < 0)) {
    sample::ReleaseBuffer(s.current);
    code = FE_HEADER;
  }
  // The file's own figure, shown on the information page; no count of bytes is negative.
  if (f.avgBytesPerSec < 0) f.avgBytesPerSec = 0;
  // FE_HEADER is the one failure that skips the clearing, so values read before a file broke off
  // survive. Only a complete load resets modified.
  if (code != FE_OK && code != FE_HEADER) sample::Clear(s);
  else if (code == FE_OK) s.current.modified = 0;
  BlankControlCharacters(s.current);
  return code;
}

int PrepareSaveDispatch(sample::SampleStore& s, std::int32_t type, const std::string& path,
                        int interactive, std::int32_t byteOrder, SavePlan& plan) {
  plan.type = type;
  plan.codec.reset();
  plan.ctx = SaveContext{};
  plan.ctx.path = path;
  plan.ctx.interactive = interactive;
  plan.ctx.byteOrder = byteOrder;
  if (!IsWritableType(type)) return FE_NOT_WRITABLE;
  plan.codec = MakeCodec(type);
  if (!plan.codec) return FE_NOT_WRITABLE;
  if (int code = SaveRefusal(s.current, *plan.codec)) {
    plan.codec.reset();
    return code;
  }
  // The plan keeps its codec here, so a caller of the two halves must stop on this code, as
  // SaveDispatch does.
  if (plan.codec->PrepareSave(s, plan.ctx) != 0) return FE_CANCELLED;
  return FE_OK;
}

int RunSaveDispatch(sample::SampleStore& s, sample::Stream& out, SavePlan& plan) {
  if (!plan.codec) return FE_NOT_WRITABLE;
  process::ReportProgress(process::ProgressMode::Post, 0, 100);
  int code = plan.codec->WriteHeader(out, s, plan.ctx);
  // WriteFinish follows a failed WriteData too, but not a refused header.
  if (code == FE_OK) {
    code = plan.codec->WriteData(out, s, plan.ctx);
    plan.codec->WriteFinish(out, s, plan.ctx);
  }
  process::ReportProgress(process::ProgressMode::Post, 100, 100);
  if (code == FE_OK) s.current.modified = 0;
  return code;
}

int SaveDispatch(sample::SampleStore& s, sample::Stream& out, std::int32_t type,
                 const std::string& path, int interactive, std::int32_t byteOrder) {
  SavePlan plan;
  int code = PrepareSaveDispatch(s, type, path, interactive, byteOrder, plan);
  if (code != FE_OK) return code;
  return RunSaveDispatch(s, out, plan);
}

std::string FileErrorMessage(std::int32_t code, const std::string& path) {
  std::string text = FileErrorText(code);
  if (text.empty() || code == FE_NO_DATA) return text;
  return text + path.substr(0, 200);
}

void ShowFileError(std::int32_t code, const std::string& path, const std::string& caption) {
  std::string text = FileErrorMessage(code, path);
  if (!text.empty()) ErrorBox(text, caption);
}

void ErrorBox(const std::string& text, const std::string& caption) {
  pm::WinMessageBox(pm::MainFrame(), text, caption, pm::MB_OK | pm::MB_ERROR | pm::MB_MOVEABLE);
}

bool QuestionBox(const std::string& text, const std::string& caption) {
  return pm::WinMessageBox(pm::MainFrame(), text, caption,
                           pm::MB_YESNO | pm::MB_ICONQUESTION | pm::MB_MOVEABLE) == pm::MBID_YES;
}

int ReadCommentBytes(sample::Stream& in, sample::SampleBuffer& b, std::int64_t length) {
  // Only what the file holds can become the comment.
  if (length < 0 || in.Remaining() < length) return FE_HEADER;
  const auto n = static_cast<std::size_t>(length);
  char* text = static_cast<char*>(std::malloc(n + 1));
  if (!text) return FE_MEMORY;
  // Until Adopt takes the buffer it belongs to this function, so a short read frees it. On failure
  // b keeps its old comment.
  if (in.Read(text, n) != n) {
    std::free(text);
    return FE_HEADER;
  }
  text[n] = 0;
  b.comment = sample::Comment::Adopt(
      text, static_cast<std::int32_t>(std::min<std::int64_t>(length, INT32_MAX)));
  return FE_OK;
}

bool CapCount(const sample::Stream& in, std::int64_t announced, int bytesPerValue,
              std::int32_t& count) {
  // A value size of zero or less leaves room for no values, and the inner max then keeps the
  // division valid. With 600 bytes left, 1000 announced 2-byte values become 300 and the result is
  // true.
  const std::int64_t rest = bytesPerValue > 0 ? std::max<std::int64_t>(in.Remaining(), 0) : 0;
  const std::int64_t avail = std::min<std::int64_t>(rest / std::max(bytesPerValue, 1), INT32_MAX);
  // A negative figure counts as 0 and is not reported as capped.
  if (announced < 0) announced = 0;
  if (announced > avail) {
    count = static_cast<std::int32_t>(avail);
    return true;
  }
  count = static_cast<std::int32_t>(announced);
  return false;
}

}  // namespace formats
