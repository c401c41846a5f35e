// RIFF WAVE files: chunk walk, LIST comment kept byte for byte, PCM 8 and 16 bits.
#include "formats/wav.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "formats/capped_io.h"
#include "formats/codec.h"
#include "formats/filetypes.h"
#include "formats/dispatch.h"
#include "sample/convert.h"

namespace formats {
namespace {

bool Is(const char* id, const char* want) { return std::memcmp(id, want, 4) == 0; }

void WriteId(sample::Stream& out, const char* id) { out.Write(id, 4); }

std::uint32_t AverageBytes(std::int32_t size, std::int32_t channels, std::int32_t rate) {
  std::int64_t v = (std::int64_t(size) * channels * rate + 7) / 8;
  return static_cast<std::uint32_t>(v);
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

  int WriteHeader(sample::Stream& out, sample::SampleStore& s, SaveContext&) override {
    sample::SampleBuffer& b = s.current;
    saved_ = sample::SaveFormat(b.format);
    ApplyForcing(b.format, FT_WAV);
    std::int32_t size = b.format.size;
    if (size != 8 && size != 16 && size != 32) {
      sample::RestoreFormat(b.format, saved_);
      return FE_SIZE;
    }
    std::uint32_t commentLength = b.comment ? static_cast<std::uint32_t>(b.commentLength) : 0;
    std::uint32_t dataBytes = static_cast<std::uint32_t>(size / 8) * static_cast<std::uint32_t>(b.count);
    std::uint32_t riff = dataBytes + 36 + (commentLength ? commentLength + 8 : 0);
    const std::int32_t le = sample::LITTLE_ENDIAN_ORDER;
    WriteId(out, "RIFF");
    out.WriteLong(riff, le);
    WriteId(out, "WAVE");
    WriteId(out, "fmt ");
    out.WriteLong(16, le);
    out.WriteWord(1, le);
    out.WriteWord(static_cast<std::uint16_t>(b.format.channels), le);
    out.WriteLong(static_cast<std::uint32_t>(b.format.rate), le);
    out.WriteLong(AverageBytes(size, b.format.channels, b.format.rate), le);
    out.WriteWord(static_cast<std::uint16_t>((size * b.format.channels + 7) / 8), le);
    out.WriteWord(static_cast<std::uint16_t>(size), le);
    if (commentLength) {
      WriteId(out, "LIST");
      out.WriteLong(commentLength, le);
      out.Write(b.comment, commentLength);
    }
    WriteId(out, "data");
    out.WriteLong(dataBytes, le);
    return FE_OK;
  }

 private:
  // The chunk walk up to "data". warn: the unknown-chunk warning may still be shown.
  int Walk(sample::Stream& in, sample::SampleBuffer& b, bool& warn) {
    const std::int32_t le = sample::LITTLE_ENDIAN_ORDER;
    haveData_ = false;
    bool haveFormat = false;
    in.Seek(0);
    in.ClearEof();
    char id[4];
    if (in.Read(id, 4) != 4 || !Is(id, "RIFF")) return FE_HEADER;
    in.ReadLong(le);
    for (;;) {
      if (in.Read(id, 4) != 4) return FE_OK;  // no "data": a sample without values
      if (Is(id, "WAVE")) continue;
      std::uint32_t size = in.ReadLong(le);
      if (in.Eof()) return FE_HEADER;
      if (Is(id, "LIST")) {
        if (int rc = ReadCommentBytes(in, b, size)) return rc;
      } else if (Is(id, "fmt ")) {
        std::uint16_t tag = in.ReadWord(le);
        b.format.channels = static_cast<std::int16_t>(in.ReadWord(le));
        b.format.rate = static_cast<std::int32_t>(in.ReadLong(le));
        b.format.avgBytesPerSec = static_cast<std::int32_t>(in.ReadLong(le));
        in.ReadWord(le);  // block alignment
        std::uint16_t bits = in.ReadWord(le);
        if (tag != 1) return FE_SIZE;
        if (bits == 8) b.format.style = sample::STYLE_UNSIGNED;
        else if (bits == 16) b.format.style = sample::STYLE_SIGNED;
        else return FE_SIZE;
        b.format.size = static_cast<std::int16_t>(bits);
        haveFormat = true;
        if (in.Eof() || in.Remaining() == 0) return FE_OK;
        if (size > 16) {
          if (in.Remaining() < std::int64_t(size) - 16) return FE_HEADER;
          in.Skip(std::int64_t(size) - 16);
        }
      } else if (Is(id, "data")) {
        // Without a "fmt " chunk the values have no size to count them by.
        if (!haveFormat) return FE_HEADER;
        announced_ = size / static_cast<std::uint32_t>(b.format.size / 8);
        b.count = static_cast<std::int32_t>(std::min<std::int64_t>(announced_, INT32_MAX));
        b.format.byteOrder = le;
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
        in.Skip(size);
      }
    }
  }

  bool haveData_ = false;
  std::int64_t announced_ = 0;
};

}  // namespace

std::unique_ptr<Codec> MakeWavCodec() { return std::make_unique<WavCodec>(); }

std::vector<std::uint8_t> WriteWavImage(const sample::SampleBuffer& b) {
  const std::int32_t le = sample::LITTLE_ENDIAN_ORDER;
  // Anything but 16 bits goes out as unsigned bytes, and the header says so.
  const bool words = b.format.size == sample::SIZE_WORD;
  const std::int32_t bits = words ? 16 : 8;
  const std::uint32_t count = b.data ? static_cast<std::uint32_t>(b.count) : 0;
  const std::uint32_t dataBytes = count * (words ? 2u : 1u);
  const std::uint32_t commentLength = b.comment ? static_cast<std::uint32_t>(b.commentLength) : 0;
  std::uint32_t total = dataBytes + 44 + (commentLength ? commentLength + 8 : 0);
  sample::Stream out;
  out.OpenMemoryWrite();
  WriteId(out, "RIFF");
  out.WriteLong(total - 8, le);
  WriteId(out, "WAVE");
  if (commentLength) {
    WriteId(out, "LIST");
    out.WriteLong(commentLength, le);
    out.Write(b.comment, commentLength);
  }
  WriteId(out, "fmt ");
  out.WriteLong(16, le);
  out.WriteWord(1, le);
  out.WriteWord(static_cast<std::uint16_t>(b.format.channels), le);
  out.WriteLong(static_cast<std::uint32_t>(b.format.rate), le);
  out.WriteLong(AverageBytes(bits, b.format.channels, b.format.rate), le);
  out.WriteWord(0, le);
  out.WriteWord(static_cast<std::uint16_t>(bits), le);
  WriteId(out, "data");
  out.WriteLong(dataBytes, le);
  std::vector<std::uint8_t> block(std::min<std::uint32_t>(count, 65536) * 2);
  for (std::uint32_t i = 0; i < count;) {
    std::uint32_t n = std::min<std::uint32_t>(count - i, 65536);
    sample::EncodeBlock(b.data + i, block.data(), n, words ? sample::STYLE_SIGNED : sample::STYLE_UNSIGNED,
                        bits, false);
    out.Write(block.data(), n * (words ? 2 : 1));
    i += n;
  }
  return out.Bytes();
}

bool ReadWavImage(const std::uint8_t* image, std::size_t size, sample::SampleBuffer& out) {
  sample::Stream in;
  in.OpenMemory(image, size);
  const std::int32_t le = sample::LITTLE_ENDIAN_ORDER;
  sample::SampleBuffer b;
  auto refuse = [&b] {
    sample::ReleaseBuffer(b);
    return false;
  };
  char id[4];
  if (in.Read(id, 4) != 4 || !Is(id, "RIFF")) return false;
  const std::int64_t riff = in.ReadLong(le);
  bool haveFormat = false, haveData = false;
  std::int64_t at = 8;
  while (at < riff && at + 4 <= std::int64_t(size)) {
    in.Seek(at);
    in.Read(id, 4);
    if (Is(id, "WAVE")) {
      at += 4;
      continue;
    }
    if (at + 8 > std::int64_t(size)) return refuse();
    std::uint32_t chunk = in.ReadLong(le);
    if (Is(id, "LIST")) {
      if (in.Remaining() < std::int64_t(chunk)) return refuse();
      char* text = static_cast<char*>(std::malloc(std::size_t(chunk) + 1));
      std::free(b.comment);
      b.comment = text;
      b.commentLength = 0;
      if (text) {
        in.Read(text, chunk);
        text[chunk] = 0;
        b.commentLength = static_cast<std::int32_t>(std::min<std::uint32_t>(chunk, INT32_MAX));
      }
      at += 8 + std::int64_t(chunk);
    } else if (Is(id, "fmt ")) {
      if (at + 24 > std::int64_t(size)) return refuse();
      in.Seek(at + 10);
      b.format.channels = static_cast<std::int16_t>(in.ReadWord(le));
      b.format.rate = static_cast<std::int32_t>(in.ReadLong(le));
      b.format.avgBytesPerSec = static_cast<std::int32_t>(in.ReadLong(le));
      in.Seek(at + 22);
      std::uint16_t bits = in.ReadWord(le);
      b.format.size = static_cast<std::int16_t>(bits);
      b.format.style = bits == 8 ? sample::STYLE_UNSIGNED : sample::STYLE_SIGNED;
      b.format.byteOrder = le;
      b.format.originType = FT_WAV;
      haveFormat = true;
      at += 24;
    } else if (Is(id, "data")) {
      const int bytes = b.format.size / 8;
      if (!haveFormat || bytes == 0 || haveData) return refuse();
      if (in.Remaining() < std::int64_t(chunk)) return refuse();
      const bool words = b.format.size == sample::SIZE_WORD;
      std::int64_t count = chunk / static_cast<std::uint32_t>(bytes);
      if (count > INT32_MAX) return refuse();
      b.count = static_cast<std::int32_t>(count);
      if (b.count > 0 && sample::AllocateData(b) == 0) {
        std::vector<std::uint8_t> block(std::size_t(std::min<std::int64_t>(count, 65536)) * 2);
        for (std::int64_t i = 0; i < count;) {
          std::size_t n = std::size_t(std::min<std::int64_t>(count - i, 65536));
          in.Read(block.data(), n * (words ? 2 : 1));
          sample::DecodeBlock(block.data(), b.data + i, n,
                              words ? sample::STYLE_SIGNED : sample::STYLE_UNSIGNED, words ? 16 : 8,
                              false);
          i += std::int64_t(n);
        }
      } else {
        b.count = 0;
      }
      haveData = true;
      at += 8 + std::int64_t(chunk);
    } else {
      return refuse();
    }
  }
  if (!haveFormat) return refuse();
  out = b;
  return true;
}

}  // namespace formats
