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

constexpr std::uint16_t kPcm = 1, kAlaw = 6, kUlaw = 7, kExtensible = 0xFFFE;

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

// Standard chunks that carry no sound: read past without a word.
bool SoundlessChunk(const char* id) {
  static const char* const ids[] = {"fact", "cue ", "plst", "bext", "JUNK", "junk", "PAD ",
                                    "FLLR", "id3 ", "ID3 ", "smpl", "inst", "acid", "iXML",
                                    "axml", "cart", "DISP", "_PMX"};
  for (const char* k : ids)
    if (Is(id, k)) return true;
  return false;
}

// What a walk found besides the description it put into the buffer.
struct WaveScan {
  bool haveFormat = false, haveData = false;
  std::uint32_t dataLength = 0;  // as the "data" chunk announces it
  std::int64_t dataAt = 0;       // where its body begins
  bool badDescription = false;   // a second "fmt ", or one with channels or a rate no
                                 // sample can have
};

// What the caller decides: where the walk ends, whether it ends at "data" (a file, whose
// values follow) or walks on to check the rest (a clipboard image), and what becomes of a
// chunk that is neither "LIST", "fmt " nor "data": true = read past it.
struct WaveRules {
  std::int64_t end = INT64_MAX;
  bool stopAtData = true;
  bool (*other)(const char* id, void* context) = nullptr;
  void* context = nullptr;
};

// The one walk over a RIFF WAVE stream, for files and clipboard images alike. One "fmt "
// before "data" and one "data"; PCM 8 and 16 bits, A-law and u-law bytes (also inside
// WAVE_FORMAT_EXTENSIBLE); 1 to 4 channels at a rate of 1 to 2^31 - 1. A LIST gives the
// comment. Result 0, 1 (not RIFF, cut short, out of order, a description refused), 4 (an
// encoding not read) or 5.
int WalkWave(sample::Stream& in, sample::SampleBuffer& b, const WaveRules& rules,
             WaveScan& scan) {
  scan = WaveScan{};
  ChunkWalk walk(in);
  if (!walk.Start()) return FE_HEADER;
  for (;;) {
    const ChunkWalk::Step step = walk.Next(rules.end);
    if (step == ChunkWalk::END) return FE_OK;
    if (step == ChunkWalk::CUT) return FE_HEADER;
    const char* id = walk.id;
    const std::uint32_t size = walk.length;
    if (Is(id, "LIST")) {
      if (int rc = riff::ReadListComment(in, b, size)) return rc;
    } else if (Is(id, "fmt ")) {
      // A second description, or one after the values, would describe them twice.
      if (scan.haveFormat || scan.haveData) {
        scan.badDescription = true;
        return FE_HEADER;
      }
      const std::int64_t body = in.Tell();
      if (in.Remaining() < std::int64_t(kFmtBytes)) return FE_HEADER;
      const Fmt f = ReadFmt(in);
      const std::uint16_t tag = f.tag == kExtensible ? SubFormatTag(in, size) : f.tag;
      std::int32_t style;
      if (tag == kPcm && f.bits == 8) style = sample::STYLE_UNSIGNED;
      else if (tag == kPcm && f.bits == 16) style = sample::STYLE_SIGNED;
      else if (tag == kAlaw && f.bits == 8) style = sample::STYLE_ALAW;
      else if (tag == kUlaw && f.bits == 8) style = sample::STYLE_ULAW;
      else return FE_SIZE;
      if (f.channels < 1 || f.channels > 4 || f.rate < 1 || f.rate > 0x7FFFFFFFu) {
        scan.badDescription = true;
        return FE_HEADER;
      }
      b.format.channels = static_cast<std::int16_t>(f.channels);
      b.format.rate = static_cast<std::int32_t>(f.rate);
      b.format.avgBytesPerSec =
          static_cast<std::int32_t>(std::min<std::uint32_t>(f.avgBytes, INT32_MAX));
      b.format.style = style;
      b.format.size = static_cast<std::int16_t>(f.bits);
      b.format.byteOrder = kLe;
      scan.haveFormat = true;
      if (in.Size() - body <= std::int64_t(kFmtBytes)) return FE_OK;  // "fmt " ends the file
      if (in.Size() - body < std::int64_t(size)) return FE_HEADER;
    } else if (Is(id, "data")) {
      // Without a "fmt " chunk the values have no size to count them by.
      if (!scan.haveFormat || scan.haveData) return FE_HEADER;
      scan.haveData = true;
      scan.dataLength = size;
      scan.dataAt = in.Tell();
      if (rules.stopAtData) return FE_OK;
    } else {
      if (!rules.other || !rules.other(id, rules.context)) return FE_HEADER;
      if (in.Remaining() < std::int64_t(size)) return FE_HEADER;
    }
  }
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
    // A WAVE file whose encoding or description we cannot take is still a WAVE file: the
    // header read then reports its fault instead of detection finding no format.
    return code == FE_OK || code == FE_SIZE || badDescription_;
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
    badDescription_ = false;
    WaveRules rules;
    rules.context = &warn;
    rules.other = [](const char* id, void* context) {
      bool& warn = *static_cast<bool*>(context);
      if (SoundlessChunk(id) || !warn || !UnknownChunkWarnings()) return true;
      warn = false;
      char text[160];
      std::snprintf(text, sizeof text,
                    "Unknown keyword %c%c%c%c in WAV header.  This chunk will be skipped."
                    "\n\nPress YES to disable this warning.",
                    id[0], id[1], id[2], id[3]);
      if (QuestionBox(text, "Read .WAV file")) SetUnknownChunkWarnings(false);
      return true;
    };
    WaveScan scan;
    const int rc = WalkWave(in, b, rules, scan);
    badDescription_ = scan.badDescription;
    if (rc != FE_OK || !scan.haveData) return rc;  // no "data": a sample without values
    const std::uint32_t bytes = static_cast<std::uint32_t>(b.format.size / 8);
    announced_ = UnknownLength(in, scan.dataLength) ? in.Remaining() / bytes
                                                    : scan.dataLength / bytes;
    b.count = static_cast<std::int32_t>(std::min<std::int64_t>(announced_, INT32_MAX));
    haveData_ = true;
    return FE_OK;
  }

  // A file written where its length was not known (to a pipe) says so with 0xFFFFFFFF, 0
  // or, from sox, 0x7FFFF000; its values run to the end of the file. A 0 before another
  // chunk is an empty "data".
  static bool UnknownLength(sample::Stream& in, std::uint32_t length) {
    if (length == 0xFFFFFFFFu) return true;
    if (length == 0x7FFFF000u) return in.Remaining() < std::int64_t(length);
    if (length != 0 || in.Remaining() <= 0) return false;
    if (in.Remaining() < 8) return true;
    const std::int64_t at = in.Tell();
    char id[4];
    const bool chunk = in.Read(id, 4) == 4 &&
                       (Is(id, "LIST") || Is(id, "fmt ") || Is(id, "data") || SoundlessChunk(id));
    in.ClearEof();
    in.Seek(at);
    return !chunk;
  }

  bool haveData_ = false;
  bool badDescription_ = false;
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
  // Other programs read the comment from an INFO list, as files carry it.
  WriteHead(head, f, bits, 0, riff::InfoListOf(comment), true, dataBytes);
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
// walk ends at the RIFF length and takes only what images carry: PCM, 8 or 16 bits, and
// no chunk but "LIST", "fmt " and "data".
bool ReadWavImage(const std::uint8_t* image, std::size_t size, sample::SampleBuffer& out) {
  sample::Stream in;
  in.OpenMemory(image, size);
  sample::SampleBuffer b;
  auto refuse = [&b] {
    sample::ReleaseBuffer(b);
    return false;
  };
  ChunkWalk start(in);
  if (!start.Start()) return false;
  WaveRules rules;
  rules.end = start.riffLength;
  rules.stopAtData = false;
  WaveScan scan;
  if (WalkWave(in, b, rules, scan) != FE_OK || !scan.haveFormat) return refuse();
  const bool words = b.format.size == sample::SIZE_WORD;
  if (b.format.style != (words ? sample::STYLE_SIGNED : sample::STYLE_UNSIGNED)) return refuse();
  b.format.originType = FT_WAV;
  if (scan.haveData) {
    if (scan.dataAt + std::int64_t(scan.dataLength) > std::int64_t(size)) return refuse();
    const std::int64_t count = scan.dataLength / (words ? 2u : 1u);
    if (count > INT32_MAX) return refuse();
    b.count = static_cast<std::int32_t>(count);
    // Without memory for the values the count stays, so the caller can say what failed.
    if (b.count > 0 && sample::AllocateData(b) == 0) {
      // Decoded from the image itself: the chunk was checked to lie within it.
      sample::DecodeBlock(image + scan.dataAt, b.data.Mutable(), std::size_t(count),
                          b.format.style, words ? 16 : 8, false);
    }
  }
  out = b;
  return true;
}

}  // namespace formats
