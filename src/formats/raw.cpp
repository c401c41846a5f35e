// Headerless sample files: unsigned/signed bytes and words, and u-law bytes.
#include <limits>

#include "formats/capped_io.h"
#include "formats/codec.h"
#include "formats/filetypes.h"
#include "formats/prompts.h"
#include "pm/api.h"
#include "sample/convert.h"

namespace formats {

namespace {

struct RawKind {
  std::int32_t style;
  std::int16_t size;
  int bytes;
  const char* promptName;
};

// The default row serves FT_UB and also any type that is not raw, so RawPromptName answers ".ub"
// for those; MakeRawCodec checks the range before it builds a codec.
RawKind KindOf(std::int32_t type) {
  switch (type) {
    case FT_SB: return {sample::STYLE_SIGNED, 8, 1, ".sb"};
    case FT_UW: return {sample::STYLE_UNSIGNED, 16, 2, ".uw"};
    case FT_SW: return {sample::STYLE_SIGNED, 16, 2, ".sw"};
    case FT_UL: return {sample::STYLE_ULAW, 8, 1, ".ul"};
    default: return {sample::STYLE_UNSIGNED, 8, 1, ".ub"};
  }
}

class RawCodec : public ForcingCodec {
 public:
  explicit RawCodec(std::int32_t type) : type_(type), kind_(KindOf(type)) {}

  // Raw data has no signature to test, so no content is claimed here.
  bool Check(sample::Stream&, LoadContext&) override { return false; }

  int ReadHeader(sample::Stream& in, sample::SampleStore& s, LoadContext& ctx) override {
    auto& f = s.current.format;
    // Zero in the context means not given: the value already in the record then stands, and a load
    // with no rate from either source ends with FE_HEADER.
    if (ctx.rate != 0) f.rate = ctx.rate;
    if (ctx.channels != 0) f.channels = ctx.channels;
    if (ctx.byteOrder != 0) f.byteOrder = ctx.byteOrder;
    if (f.rate <= 0) return FE_HEADER;
    // Frames are count / channels everywhere; a sample without channels has none.
    if (f.channels <= 0) f.channels = 1;
    if (f.channels > 4) return FE_HEADER;
    f.style = kind_.style;
    f.size = kind_.size;
    // Values are counted over all channels, and the division drops an incomplete last word: 7
    // bytes of words give 3 values. A 4 GiB word file gives 2147483648 values, one more than the
    // count can hold, and is refused.
    const std::int64_t values = in.Size() / kind_.bytes;
    if (values > std::numeric_limits<std::int32_t>::max()) return FE_MEMORY;
    announced_ = values;
    s.current.count = static_cast<std::int32_t>(values);
    return FE_OK;
  }

  int ReadData(sample::Stream& in, sample::SampleStore& s, LoadContext&) override {
    // With no header to skip, the data starts at byte 0 wherever earlier reads left the stream.
    in.ClearEof();
    in.Seek(0);
    return capped::ReadValues(in, s.current, announced_);
  }

  // Word files carry no byte order, so the user picks one before anything is written.
  int PrepareSave(sample::SampleStore& s, SaveContext& ctx) override {
    if (!IsWord()) return 0;
    // Set before the prompt, so WriteData does not ask a second time, even after a cancel.
    prepared_ = true;
    if (!ctx.interactive) {
      order_ = ctx.byteOrder;
      return 0;
    }
    SwapPrompt p;
    p.interactive = ctx.interactive;
    p.byteOrder = s.current.format.byteOrder;
    p.name = kind_.promptName;
    if (RunSwapPrompt(p) != 1) {
      pm::WinAlarm();
      cancelled_ = true;
      return 1;
    }
    order_ = p.byteOrder;
    return 0;
  }

  int WriteHeader(sample::Stream&, sample::SampleStore& s, SaveContext&) override {
    auto& f = s.current.format;
    // The format is recorded before the forcing overwrites it; the other way round saved_ would
    // hold the forced values.
    saved_ = sample::SaveFormat(f);
    ApplyForcing(f, type_);
    return FE_OK;
  }

  int WriteData(sample::Stream& out, sample::SampleStore& s, SaveContext& ctx) override {
    auto& b = s.current;
    if (IsWord()) {
      // A caller that skipped PrepareSave gets the question here.
      if (!prepared_ && PrepareSave(s, ctx) != 0) return FE_OK;
      if (cancelled_) return FE_OK;
      // WriteValues takes no byte order of its own, so the chosen one has to be in the buffer's
      // format first.
      b.format.byteOrder = order_;
    }
    return capped::WriteValues(out, b, 0, b.count);
  }

 private:
  bool IsWord() const { return type_ == FT_UW || type_ == FT_SW; }

  std::int32_t type_;
  RawKind kind_;
  std::int64_t announced_ = 0;
  bool prepared_ = false;
  bool cancelled_ = false;
  std::int32_t order_ = 0;
};

}  // namespace

const char* RawPromptName(std::int32_t type) { return KindOf(type).promptName; }

std::unique_ptr<Codec> MakeRawCodec(std::int32_t type) {
  // The raw types are consecutive from FT_UB to FT_UL, so two comparisons are enough.
  if (type < FT_UB || type > FT_UL) return nullptr;
  return std::make_unique<RawCodec>(type);
}

}  // namespace formats
