#include "editor/operations.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "editor/clipboard.h"
#include "formats/codec.h"
#include "formats/filetypes.h"
#include "process/process.h"
#include "sample/sample.h"

namespace editor {
namespace {

using sample::SampleBuffer;
using sample::Values;

void ShowError(pm::HWND owner, const char* text, const char* caption) {
  if (owner) pm::WinMessageBox(owner, text, caption, kErrorStyle);
}

// Without an owner nobody is asked and every question is taken as OK.
bool Confirm(pm::HWND owner, const char* text, const char* caption) {
  return !owner || pm::WinMessageBox(owner, text, caption, kQuestionStyle) == pm::MBID_OK;
}

// The sample as the operation finds it, and the selection limited to it.
struct Found {
  SampleBuffer r;
  std::int32_t channels = 0, frames = 0;
  effects::Selection s;
  const std::int16_t* data() const { return r.data.get(); }
};

Found Find(const EditRequest& req) {
  Found f;
  f.r = sample::Shared().Current();
  f.channels = f.r.format.channels;
  // Only values the block really holds count, whatever the record says.
  const std::size_t values = std::min<std::size_t>(std::size_t(std::max(f.r.count, 0)), f.r.data.size());
  f.frames = f.channels > 0 ? static_cast<std::int32_t>(values / std::size_t(f.channels)) : 0;
  f.s = effects::Clamped(req.selection, f.frames, f.channels);
  return f;
}

// A pass over `total` units in pieces that end where a tenth of the way is reached, with the
// progress sent to the main window after each and 100 at the end.
template <class F>
void InTenths(std::int64_t total, F&& piece) {
  process::ProgressTicker ticker(total, process::ProgressMode::Send);
  ticker.Update(0);
  for (std::int64_t done = 0; done < total;) {
    std::int64_t next = std::max(ticker.NextTenth(done), done + 1);
    piece(done, std::min(next, total));
    done = std::min(next, total);
    ticker.Update(done);
  }
  ticker.Finish();
}

// Values of one channel are touched in pieces small enough to stay in the cache after the
// frames were copied.
constexpr std::int64_t kPiece = 16384;

// Copies count values of rc channels, a piece at a time, and gives channel c of frames
// [first, last) the value value(t) while the piece is in the cache.
template <class V>
void CopyPatchingChannel(std::int16_t* d, const std::int16_t* src, std::int64_t count, std::int64_t rc,
                         std::int64_t c, std::int64_t first, std::int64_t last, V&& value) {
  InTenths(count, [&](std::int64_t from, std::int64_t to) {
    for (std::int64_t a = from; a < to; a += kPiece * rc) {
      const std::int64_t b = std::min(to, a + kPiece * rc);
      std::memcpy(d + a, src + a, std::size_t(b - a) * 2);
      const std::int64_t lo = std::max(first, (a + rc - 1 - c) / rc);
      const std::int64_t hi = std::min(last, (b - c + rc - 1) / rc);
      for (std::int64_t t = lo; t < hi; ++t) d[t * rc + c] = value(t);
    }
  });
}

void Install(const Found& f, const sample::SampleFormat& format, std::int64_t count, Values data) {
  sample::Shared().Replace(format, static_cast<std::int32_t>(count), f.r.comment, std::move(data));
}

// Where inserted or merged frame values come from: for each channel of the result, the
// clipboard channel it takes, or -1 for none.
struct ChannelMap {
  std::int32_t out = 0;     // channels of the result
  bool widened = false;     // the sample grows to the clipboard's channels
  std::vector<std::int32_t> from;
  // Each channel takes the clipboard's channel of its own number, and there are as many.
  bool Identity(std::int32_t clipChannels) const {
    if (out != clipChannels) return false;
    for (std::int32_t k = 0; k < out; ++k)
      if (from[std::size_t(k)] != k) return false;
    return true;
  }
};

ChannelMap MapChannels(std::int32_t rc, std::int32_t pc, std::int32_t channel) {
  ChannelMap m;
  m.widened = channel == 0 && pc > rc;
  m.out = m.widened ? pc : rc;
  m.from.assign(std::size_t(m.out), -1);
  if (channel != 0) {
    m.from[channel - 1] = pc == rc ? channel - 1 : 0;
  } else if (pc == 1) {
    for (std::int32_t k = 0; k < m.out; ++k) m.from[k] = 0;
  } else {
    for (std::int32_t k = 0; k < std::min(pc, m.out); ++k) m.from[k] = k;
  }
  return m;
}

// Paste and Merge: the clipboard's sound read and agreed to, or the answer when not.
struct Clip {
  SampleBuffer p;
  std::int32_t channels = 0, frames = 0;
};

// True when the operation goes on with clip; otherwise the whole answer is in `done`.
bool TakeClipboard(const EditRequest& req, Found& f, const char* caption, Clip& clip,
                   EditResult& done) {
  done = {0, f.s};
  switch (ReadClipboard(clip.p)) {
    case CLIP_SOUND: break;
    case CLIP_NO_MEMORY: ShowError(req.owner, kTextNoReceiveCopy, caption); return false;
    default: ShowError(req.owner, kTextNotRiff, caption); return false;
  }
  clip.channels = clip.p.format.channels;
  clip.frames = clip.p.Frames();
  if (!clip.p.HasData() || clip.frames == 0) return false;
  if (!f.r.HasData()) {
    // Into an empty editor the clipboard's sound becomes the sample as it is (nothing goes
    // to the undo copy), saved as WAV unless told otherwise.
    if (char* c = clip.p.comment ? clip.p.comment.Mutable() : nullptr)
      for (std::int32_t i = 0; i < clip.p.comment.size(); ++i)
        if (static_cast<unsigned char>(c[i]) < 32) c[i] = ' ';
    SampleBuffer p = std::move(clip.p);
    sample::Shared().Update([&p](sample::SampleStore& s) {
      s.current = std::move(p);
      formats::SetTargetType(s, formats::FT_WAV);
    });
    process::DeliverProgress(process::ProgressMode::Send, 100);
    done.code = clip.frames;
    return false;
  }
  if (clip.p.format.size != f.r.format.size && !Confirm(req.owner, kTextBits, caption)) return false;
  if (clip.p.format.rate != f.r.format.rate && !Confirm(req.owner, kTextRate, caption)) return false;
  return true;
}

sample::SampleFormat ResultFormat(const Found& f, const Clip& clip, std::int32_t channels) {
  sample::SampleFormat format = f.r.format;
  format.channels = static_cast<std::int16_t>(channels);
  format.size = std::min(f.r.format.size, clip.p.format.size);
  return format;
}

// A block for the result, or none (with the message) when it is too large or refused.
Values ResultBlock(const EditRequest& req, std::int64_t count, const char* caption) {
  Values v = count > 0 && count <= INT32_MAX ? Values::Allocate(std::size_t(count)) : Values();
  if (!v) ShowError(req.owner, kTextNoReceiveCopy, caption);
  return v;
}

// Frames of R into a result of m.out channels (the widened channels stay 0).
void CopyWidened(const Found& f, std::int16_t* dst, std::int64_t from, std::int64_t to,
                 std::int64_t shift, std::int32_t out) {
  if (out == f.channels) {
    std::memcpy(dst + (from + shift) * out, f.data() + from * out,
                std::size_t(to - from) * std::size_t(out) * 2);
    return;
  }
  for (std::int64_t t = from; t < to; ++t)
    std::memcpy(dst + (t + shift) * out, f.data() + t * f.channels, std::size_t(f.channels) * 2);
}

}  // namespace

EditResult Copy(const EditRequest& req) {
  Found f = Find(req);
  const std::int32_t n = f.s.end - f.s.start;
  sample::SampleFormat format = f.r.format;
  bool taken;
  if (f.s.channel != 0) {
    Values one = Values::Allocate(std::size_t(std::max(n, 0)));
    if (!one) {
      ShowError(req.owner, kTextNoTempCopy, kCaptionCopyCut);
      return {0, f.s};
    }
    std::int16_t* d = one.Mutable();
    const std::int16_t* src = f.data() + std::int64_t(f.s.start) * f.channels + (f.s.channel - 1);
    InTenths(n, [&](std::int64_t from, std::int64_t to) {
      for (std::int64_t i = from; i < to; ++i) d[i] = src[i * f.channels];
    });
    format.channels = 1;
    taken = PutOnClipboard(format, d, n, f.r.comment);
  } else {
    // All channels go straight from the sample's block.
    const std::int16_t* from = f.data() ? f.data() + std::int64_t(f.s.start) * f.channels : nullptr;
    taken = PutOnClipboard(format, from, n * f.channels, f.r.comment);
  }
  return {taken ? 1 : 0, f.s};
}

EditResult Cut(const EditRequest& req) {
  EditResult copied = Copy(req);
  if (copied.code == 0) return {1, copied.used};
  return Remove(req);
}

EditResult Zero(const EditRequest& req) {
  Found f = Find(req);
  Values block = Values::Allocate(std::size_t(std::max(f.r.count, 0)));
  if (!block || f.r.data.size() < std::size_t(f.r.count)) {
    ShowError(req.owner, kTextNoTempCopy, kCaptionZero);
    return {1, f.s};
  }
  std::int16_t* d = block.Mutable();
  const std::int16_t* src = f.data();
  const std::int64_t rc = f.channels, start = f.s.start, end = f.s.end;
  const std::int64_t count = f.r.count;
  if (f.s.channel == 0) {
    // The new block starts as zeros: only what stays is copied.
    InTenths(count, [&](std::int64_t from, std::int64_t to) {
      for (auto [a, b] : {std::pair{std::int64_t(0), start * rc}, std::pair{end * rc, count}}) {
        const std::int64_t lo = std::max(a, from), hi = std::min(b, to);
        if (hi > lo) std::memcpy(d + lo, src + lo, std::size_t(hi - lo) * 2);
      }
    });
  } else {
    CopyPatchingChannel(d, src, count, rc, f.s.channel - 1, start, end,
                        [](std::int64_t) -> std::int16_t { return 0; });
  }
  Install(f, f.r.format, count, std::move(block));
  return {0, f.s};
}

EditResult Remove(const EditRequest& req) {
  Found f = Find(req);
  if (f.s.start == 0 && f.s.end == f.frames && f.s.channel == 0) {
    sample::Shared().Replace(f.r.format, 0, sample::Comment(), Values());
    return {1, f.s};
  }
  const std::int64_t rc = f.channels, start = f.s.start, end = f.s.end, n = end - start;
  const std::int64_t count = f.r.count;
  const std::int64_t left = f.s.channel == 0 ? count - n * rc : count;
  Values block = left > 0 && f.r.data.size() >= std::size_t(count) ? Values::Allocate(std::size_t(left)) : Values();
  if (!block) {
    ShowError(req.owner, kTextNoTempCopy, kCaptionRemove);
    return {1, f.s};
  }
  std::int16_t* d = block.Mutable();
  const std::int16_t* src = f.data();
  if (f.s.channel == 0) {
    InTenths(left, [&](std::int64_t from, std::int64_t to) {
      // Values before the range stay where they are; the rest move up by the range.
      const std::int64_t cut = start * rc;
      if (from < cut) std::memcpy(d + from, src + from, std::size_t(std::min(to, cut) - from) * 2);
      const std::int64_t lo = std::max(from, cut);
      if (to > lo) std::memcpy(d + lo, src + lo + n * rc, std::size_t(to - lo) * 2);
    });
  } else {
    // One channel: its values from the range's end move up, its last n frames become 0;
    // the other channels and the length stay.
    const std::int64_t c = f.s.channel - 1, frames = f.frames;
    CopyPatchingChannel(d, src, count, rc, c, start, frames, [&](std::int64_t t) -> std::int16_t {
      return t + n < frames ? src[(t + n) * rc + c] : 0;
    });
  }
  Install(f, f.r.format, left, std::move(block));
  return {0, f.s};
}

EditResult Paste(const EditRequest& req) {
  Found f = Find(req);
  Clip clip;
  EditResult done;
  if (!TakeClipboard(req, f, kCaptionPaste, clip, done)) return done;
  const ChannelMap m = MapChannels(f.channels, clip.channels, f.s.channel);
  const std::int64_t start = f.s.start, pf = clip.frames, total = std::int64_t(f.frames) + pf;
  Values block = ResultBlock(req, total * m.out, kCaptionPaste);
  if (!block) return done;
  std::int16_t* d = block.Mutable();
  const std::int16_t* p = clip.p.data.get();
  const std::int32_t pc = clip.channels, out = m.out;
  const bool asItIs = m.Identity(pc);
  InTenths(total, [&](std::int64_t from, std::int64_t to) {
    // R's frames before start, the clipboard's frames, then R's frames from start on.
    if (from < start) CopyWidened(f, d, from, std::min(to, start), 0, out);
    const std::int64_t a = std::max(from, start), b = std::min(to, start + pf);
    if (b > a && asItIs) {
      std::memcpy(d + a * out, p + (a - start) * pc, std::size_t(b - a) * std::size_t(out) * 2);
    } else {
      for (std::int64_t t = a; t < b; ++t)
        for (std::int32_t k = 0; k < out; ++k)
          if (m.from[k] >= 0) d[t * out + k] = p[(t - start) * pc + m.from[k]];
    }
    const std::int64_t lo = std::max(from, start + pf);
    if (to > lo) CopyWidened(f, d, lo - pf, to - pf, pf, out);
  });
  Install(f, ResultFormat(f, clip, out), total * out, std::move(block));
  return {clip.frames, f.s};
}

EditResult Merge(const EditRequest& req) {
  Found f = Find(req);
  Clip clip;
  EditResult done;
  if (!TakeClipboard(req, f, kCaptionMerge, clip, done)) return done;
  const ChannelMap m = MapChannels(f.channels, clip.channels, f.s.channel);
  const std::int64_t start = f.s.start, pf = clip.frames, rf = f.frames;
  const std::int64_t total = std::max(rf, start + pf);
  Values block = ResultBlock(req, total * m.out, kCaptionMerge);
  if (!block) return done;
  std::int16_t* d = block.Mutable();
  const std::int16_t* p = clip.p.data.get();
  const std::int16_t* r = f.data();
  const std::int32_t pc = clip.channels, rc = f.channels, out = m.out;
  InTenths(total, [&](std::int64_t from, std::int64_t to) {
    // R's frames stay outside the clipboard's span.
    const std::int64_t mixFrom = std::max(from, start), mixTo = std::min(to, start + pf);
    if (from < std::min(to, start)) CopyWidened(f, d, from, std::min(to, start), 0, out);
    const std::int64_t after = std::max(from, start + pf);
    if (std::min(to, rf) > after) CopyWidened(f, d, after, std::min(to, rf), 0, out);
    for (std::int64_t t = mixFrom; t < mixTo; ++t) {
      const std::int16_t* clipFrame = p + (t - start) * pc;
      std::int16_t* o = d + t * out;
      const bool inside = t < rf;
      for (std::int32_t k = 0; k < out; ++k) {
        const std::int32_t mine = inside && k < rc ? r[t * rc + k] : 0;
        if (m.from[k] < 0) {
          o[k] = static_cast<std::int16_t>(mine);
        } else if (inside && k < rc) {
          o[k] = static_cast<std::int16_t>((mine + clipFrame[m.from[k]]) / 2);
        } else {
          o[k] = clipFrame[m.from[k]];
        }
      }
    }
  });
  Install(f, ResultFormat(f, clip, out), total * out, std::move(block));
  return {clip.frames, f.s};
}

int Undo() {
  // With undo turned off there is no undo copy to go back to, whatever is kept.
  if (!sample::Shared().UndoAvailable()) return 1;
  return sample::Shared().Undo();
}

void ClearClipboard() { EmptyClipboard(); }

}  // namespace editor
