// RIFF WAVE files and clipboard images: one chunk walk and one "fmt " layout for both, the
// LIST comment kept byte for byte, PCM 8 and 16 bits.
#include "formats/wav.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "formats/capped_io.h"
#include "formats/codec.h"
#include "formats/filetypes.h"
#include "formats/dispatch.h"
#include "formats/riff.h"
#include "sample/convert.h"

namespace formats {
namespace {

constexpr std::int32_t kLe = sample::LITTLE_ENDIAN_ORDER;

bool Is(const char* id, const char* want) { return std::memcmp(id, want, 4) == 0; }

void WriteChunkHeader(sample::Stream& out, const char* id, std::uint32_t length) {
  out.Write(id, 4);
  out.WriteLong(length, kLe);
}

// The walk over a RIFF WAVE stream from its start, for files and clipboard images alike:
// "RIFF" and its length, then each chunk's id and length; the form type "WAVE" has no
// length and is stepped over. Each step starts where the previous chunk ends (after its
// pad byte, when it has one), whatever its reader left read.
class ChunkWalk {
 public:
  enum Step { CHUNK, END, CUT };

  explicit ChunkWalk(sample::Stream& in) : in_(in) {}
  // False when the stream does not start with "RIFF".
  bool Start() {
    in_.Seek(0);
    in_.ClearEof();
    body_ = -1;
    if (in_.Read(id, 4) != 4 || !Is(id, "RIFF")) return false;
    riffLength = in_.ReadLong(kLe);
    return true;
  }
  // The next chunk's id and length, the stream at its body. END: no id left before the
  // offset `end` or the end of the stream; CUT: an id without its length.
  Step Next(std::int64_t end = INT64_MAX) {
    if (body_ >= 0) {
      in_.ClearEof();
      in_.Seek(riff::NextChunk(in_, body_, length));
      body_ = -1;
    }
    for (;;) {
      if (in_.Tell() >= end || in_.Read(id, 4) != 4) return END;
      if (Is(id, "WAVE")) continue;
      length = in_.ReadLong(kLe);
      if (in_.Eof()) return CUT;
      body_ = in_.Tell();
      return CHUNK;
    }
  }

  char id[4] = {};
  std::uint32_t riffLength = 0;
  std::uint32_t length = 0;

 private:
  sample::Stream& in_;
  std::int64_t body_ = -1;
};

// The 16 bytes of a PCM "fmt " chunk.
constexpr std::uint32_t kFmtBytes = 16;
struct Fmt {
  std::uint16_t tag, channels;
  std::uint32_t rate, avgBytes;
  std::uint16_t align, bits;
};

constexpr std::uint16_t kPcm = 1, kAlaw = 6, kExtensible = 0xFFFE;

// The format tag inside a WAVE_FORMAT_EXTENSIBLE "fmt " (read after its first 16 bytes):
// the first two bytes of its sub-format GUID, when the rest is the standard tail; else 0.
std::uint16_t SubFormatTag(sample::Stream& in, std::uint32_t size) {
  static const std::uint8_t kTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                         0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  if (size < kFmtBytes + 24) return 0;
  std::uint8_t ext[24];
  if (in.Read(ext, sizeof ext) != sizeof ext) return 0;
  // ext: extra size (2), valid bits (2), channel mask (4), sub-format GUID (16)
  if (std::memcmp(ext + 10, kTail, sizeof kTail) != 0) return 0;
  return static_cast<std::uint16_t>(ext[8] | ext[9] << 8);
}

Fmt ReadFmt(sample::Stream& in) {
  Fmt f;
  f.tag = in.ReadWord(kLe);
  f.channels = in.ReadWord(kLe);
  f.rate = in.ReadLong(kLe);
  f.avgBytes = in.ReadLong(kLe);
  f.align = in.ReadWord(kLe);
  f.bits = in.ReadWord(kLe);
  return f;
}

// What both readers take from "fmt " as it stands; the size and style are theirs to judge.
void TakeFmt(const Fmt& f, sample::SampleFormat& format) {
  format.channels = static_cast<std::int16_t>(f.channels);
  format.rate = static_cast<std::int32_t>(f.rate);
  format.avgBytesPerSec = static_cast<std::int32_t>(f.avgBytes);
}

std::uint32_t AverageBytes(std::int32_t size, std::int32_t channels, std::int32_t rate) {
  std::int64_t v = (std::int64_t(size) * channels * rate + 7) / 8;
  return static_cast<std::uint32_t>(v);
}

void WriteFmt(sample::Stream& out, const sample::SampleFormat& format, std::int32_t bits,
              std::uint16_t align) {
  WriteChunkHeader(out, "fmt ", kFmtBytes);
  out.WriteWord(1, kLe);  // PCM
  out.WriteWord(static_cast<std::uint16_t>(format.channels), kLe);
  out.WriteLong(static_cast<std::uint32_t>(format.rate), kLe);
  out.WriteLong(AverageBytes(bits, format.channels, format.rate), kLe);
  out.WriteWord(align, kLe);
  out.WriteWord(static_cast<std::uint16_t>(bits), kLe);
}

// Everything before the values: "RIFF", "WAVE", "fmt " and the LIST comment (files put it
// after "fmt ", clipboard images before), then the "data" header. Odd chunks are padded.
void WriteHead(sample::Stream& out, const sample::SampleFormat& format, std::int32_t bits,
               std::uint16_t align, const std::string& list, bool commentFirst,
               std::uint32_t dataBytes) {
  const std::uint32_t listBytes =
      list.empty() ? 0 : static_cast<std::uint32_t>(8 + list.size() + riff::Pad(list.size()));
  WriteChunkHeader(out, "RIFF", dataBytes + riff::Pad(dataBytes) + 36 + listBytes);
  out.Write("WAVE", 4);
  auto writeList = [&] {
    if (list.empty()) return;
    WriteChunkHeader(out, "LIST", static_cast<std::uint32_t>(list.size()));
    out.Write(list.data(), list.size());
    riff::WritePad(out, list.size());
  };
  if (commentFirst) writeList();
  WriteFmt(out, format, bits, align);
  if (!commentFirst) writeList();
  WriteChunkHeader(out, "data", dataBytes);
}

// The clipboard carries a comment's text as the LIST body, as it always did.
std::string ClipboardListBody(const sample::Comment& c) {
  if (const std::string* body = c.ListBody()) return *body;
  if (!c) return {};
  return std::string(c, static_cast<std::size_t>(c.size()));
}

// What a RIFF size field can count: a larger sample cannot be written as WAVE.
bool FitsRiff(std::uint64_t dataBytes, std::size_t listBytes) {
  return dataBytes + 1 + 36 + 8 + listBytes + 1 <= 0xFFFFFFFFull;
}

class WavCodec : public ForcingCodec {
 public:
  bool Check(sample::Stream& in, LoadContext& ctx) override {
    sample::SampleStore scratch;
    bool warn = ctx.warnUnknownChunks;
    int code = Walk(in, scratch.current, warn);
    sample::ReleaseBuffer(scratch.current);
    // A WAVE file whose encoding we cannot read is still a WAVE file: the header read then
    // reports the size fault instead of detection finding no format.
    return code == FE_OK || code == FE_SIZE;
  }

  int ReadHeader(sample::Stream& in, sample::SampleStore& s, LoadContext&) override {
    bool warn = false;
    return Walk(in, s.current, warn);
  }

  int ReadData(sample::Stream& in, sample::SampleStore& s, LoadContext&) override {
    sample::SampleBuffer& b = s.current;
    if (!haveData_) {
      b.count = 0;
      return FE_OK;
    }
    return capped::ReadValues(in, b, announced_);
  }

  bool CanHold(const sample::SampleBuffer& b) const override {
    sample::SampleFormat f = b.format;
    ApplyForcing(f, FT_WAV);
    if (f.size != 8 && f.size != 16 && f.size != 32) return true;  // the header step says why
    const std::uint64_t data = std::uint64_t(f.size / 8) * std::uint64_t(b.count);
    const std::uint64_t average =
        (std::uint64_t(f.size) * std::uint64_t(std::max<std::int16_t>(f.channels, 0)) *
             std::uint64_t(std::max(f.rate, 0)) + 7) / 8;
    return FitsRiff(data, riff::ListBodyOf(b).size()) && average <= 0xFFFFFFFFull;
  }

  int WriteHeader(sample::Stream& out, sample::SampleStore& s, SaveContext&) override {
    sample::SampleBuffer& b = s.current;
    saved_ = sample::SaveFormat(b.format);
    ApplyForcing(b.format, FT_WAV);
    std::int32_t size = b.format.size;
    if (size != 8 && size != 16 && size != 32) {
      sample::RestoreFormat(b.format, saved_);
      return FE_SIZE;
    }
    dataBytes_ = static_cast<std::uint32_t>(size / 8) * static_cast<std::uint32_t>(b.count);
    WriteHead(out, b.format, size, static_cast<std::uint16_t>((size * b.format.channels + 7) / 8),
              riff::ListBodyOf(b), false, dataBytes_);
    return FE_OK;
  }

  int WriteData(sample::Stream& out, sample::SampleStore& s, SaveContext& ctx) override {
    int rc = ForcingCodec::WriteData(out, s, ctx);
    if (rc == FE_OK) riff::WritePad(out, dataBytes_);
    return rc;
  }

 private:
  // The chunk walk up to "data". warn: the unknown-chunk warning may still be shown.
  int Walk(sample::Stream& in, sample::SampleBuffer& b, bool& warn) {
    haveData_ = false;
    bool haveFormat = false;
    ChunkWalk walk(in);
    if (!walk.Start()) return FE_HEADER;
    for (;;) {
      ChunkWalk::Step step = walk.Next();
      if (step == ChunkWalk::END) return FE_OK;  // no "data": a sample without values
      if (step == ChunkWalk::CUT) return FE_HEADER;
      const char* id = walk.id;
      const std::uint32_t size = walk.length;
      if (Is(id, "LIST")) {
        if (int rc = riff::ReadListComment(in, b, size)) return rc;
      } else if (Is(id, "fmt ")) {
        const Fmt f = ReadFmt(in);
        TakeFmt(f, b.format);
        const std::uint16_t tag = f.tag == kExtensible ? SubFormatTag(in, size) : f.tag;
        if (tag == kPcm && f.bits == 8) b.format.style = sample::STYLE_UNSIGNED;
        else if (tag == kPcm && f.bits == 16) b.format.style = sample::STYLE_SIGNED;
        else if (tag == kAlaw && f.bits == 8) b.format.style = sample::STYLE_ALAW;
        else return FE_SIZE;
        b.format.size = static_cast<std::int16_t>(f.bits);
        haveFormat = true;
        if (in.Eof() || in.Remaining() == 0) return FE_OK;
        if (size > kFmtBytes && in.Remaining() < std::int64_t(size) - kFmtBytes) return FE_HEADER;
      } else if (Is(id, "data")) {
        // Without a "fmt " chunk the values have no size to count them by.
        if (!haveFormat) return FE_HEADER;
        announced_ = size / static_cast<std::uint32_t>(b.format.size / 8);
        b.count = static_cast<std::int32_t>(std::min<std::int64_t>(announced_, INT32_MAX));
        b.format.byteOrder = kLe;
        haveData_ = true;
        return FE_OK;
      } else {
        if (warn && UnknownChunkWarnings()) {
          warn = false;
          char text[160];
          std::snprintf(text, sizeof text,
                        "Unknown keyword %c%c%c%c in WAV header.  This chunk will be skipped."
                        "\n\nPress YES to disable this warning.",
                        id[0], id[1], id[2], id[3]);
          if (QuestionBox(text, "Read .WAV file")) SetUnknownChunkWarnings(false);
        }
        if (in.Remaining() < std::int64_t(size)) return FE_HEADER;
      }
    }
  }

  bool haveData_ = false;
  std::uint32_t dataBytes_ = 0;
  std::int64_t announced_ = 0;
};

}  // namespace

std::unique_ptr<Codec> MakeWavCodec() { return std::make_unique<WavCodec>(); }

std::vector<std::uint8_t> WriteWavImage(const sample::SampleBuffer& b) {
  return WriteWavImage(b.format, b.data, b.data ? static_cast<std::uint32_t>(b.count) : 0, b.comment);
}

std::vector<std::uint8_t> WriteWavImage(const sample::SampleFormat& f, const std::int16_t* values,
                                        std::uint32_t count, const sample::Comment& comment) {
  // Anything but 16 bits goes out as unsigned bytes, and the header says so.
  const bool words = f.size == sample::SIZE_WORD;
  const std::int32_t bits = words ? 16 : 8;
  if (!values) count = 0;
  const std::uint32_t dataBytes = count * (words ? 2u : 1u);
  sample::Stream head;
  head.OpenMemoryWrite();
  WriteHead(head, f, bits, 0, ClipboardListBody(comment), true, dataBytes);
  // The values are encoded straight into the image, which has its final size at once (the
  // pad byte after odd data included).
  const std::size_t headBytes = head.Bytes().size();
  std::vector<std::uint8_t> image(headBytes + dataBytes + riff::Pad(dataBytes));
  std::memcpy(image.data(), head.Bytes().data(), headBytes);
  if (count)
    sample::EncodeBlock(values, image.data() + headBytes, count,
                        words ? sample::STYLE_SIGNED : sample::STYLE_UNSIGNED, bits, false);
  return image;
}

// Every length is checked against the image before anything is read or allocated; the
// walk ends at the RIFF length.
bool ReadWavImage(const std::uint8_t* image, std::size_t size, sample::SampleBuffer& out) {
  sample::Stream in;
  in.OpenMemory(image, size);
  sample::SampleBuffer b;
  auto refuse = [&b] {
    sample::ReleaseBuffer(b);
    return false;
  };
  ChunkWalk walk(in);
  if (!walk.Start()) return false;
  bool haveFormat = false, haveData = false;
  for (;;) {
    ChunkWalk::Step step = walk.Next(walk.riffLength);
    if (step == ChunkWalk::END) break;
    if (step == ChunkWalk::CUT) return refuse();
    const std::int64_t body = in.Tell();
    const std::uint32_t chunk = walk.length;
    if (Is(walk.id, "LIST")) {
      int rc = riff::ReadListComment(in, b, chunk);
      if (rc == 1) return refuse();
    } else if (Is(walk.id, "fmt ")) {
      if (in.Remaining() < kFmtBytes) return refuse();
      const Fmt f = ReadFmt(in);
      TakeFmt(f, b.format);
      b.format.size = static_cast<std::int16_t>(f.bits);
      b.format.style = f.bits == 8 ? sample::STYLE_UNSIGNED : sample::STYLE_SIGNED;
      b.format.byteOrder = kLe;
      b.format.originType = FT_WAV;
      haveFormat = true;
    } else if (Is(walk.id, "data")) {
      const int bytes = b.format.size / 8;
      if (!haveFormat || bytes == 0 || haveData) return refuse();
      if (in.Remaining() < std::int64_t(chunk)) return refuse();
      const bool words = b.format.size == sample::SIZE_WORD;
      std::int64_t count = chunk / static_cast<std::uint32_t>(bytes);
      if (count > INT32_MAX) return refuse();
      b.count = static_cast<std::int32_t>(count);
      // Without memory for the values the count stays, so the caller can say what failed.
      if (b.count > 0 && sample::AllocateData(b) == 0) {
        // Decoded from the image itself: the chunk was checked to lie within it.
        sample::DecodeBlock(image + body, b.data.Mutable(), std::size_t(count),
                            words ? sample::STYLE_SIGNED : sample::STYLE_UNSIGNED, words ? 16 : 8,
                            false);
      }
      haveData = true;
    } else {
      return refuse();
    }
  }
  if (!haveFormat) return refuse();
  out = b;
  return true;
}

}  // namespace formats
