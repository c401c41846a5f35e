// The PCM audio track of a RIFF AVI movie (read only).
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "formats/codec.h"
#include "formats/dispatch.h"
#include "formats/riff.h"
#include "os/thread.h"
#include "sample/convert.h"
#include "process/process.h"

namespace formats {
namespace {

// Loads the 8-bit or 16-bit PCM sound track of an AVI movie in two passes and refuses to write.
// ReadHeader walks the whole file once without decoding: it picks the audio stream, takes its
// format, keeps the index and adds up the values. ReadData then allocates that count and fills it,
// either by jumping through the index or by walking the file again with reading set. Both passes
// share the same walking methods and the member state, so ReadHeader must have succeeded on the
// same object before ReadData runs.
bool Is(const char* id, const char* want) { return std::memcmp(id, want, 4) == 0; }

constexpr char kComment[] = "Extracted from .AVI file";
// Lists nest only a few levels in any real movie; deeper nesting is a damaged file.
constexpr int kMaxDepth = 16;

// One 16-byte record of the "idx1" chunk. The loader finds a chunk by id and offset only; its size
// is taken from the chunk itself, not from length.
struct IndexEntry {
  char id[4];
  std::uint32_t flags, offset, length;
};

class AviCodec : public Codec {
 public:
  // Looks at the first 12 bytes only, so a movie without usable audio passes here and is refused
  // by the later steps.
  bool Check(sample::Stream& in, LoadContext&) override { return CheckRiff(in); }

  int ReadHeader(sample::Stream& in, sample::SampleStore& s, LoadContext&) override {
    sample::SampleBuffer& b = s.current;
    index_.clear();
    // 255 stands for no stream. Chunk ids carry two digits, so ParseChunkId yields 99 at most and
    // no chunk can match before a stream header sets the real number.
    audioStream_ = videoStream_ = 255;
    streams_ = 0;
    std::memset(mainHeader_, 0, sizeof mainHeader_);
    std::memset(audioFormat_, 0, sizeof audioFormat_);
    total_ = 0;
    moviPos_ = 0;
    haveFormat_ = false;
    b.format.byteOrder = sample::LITTLE_ENDIAN_ORDER;
    if (!CheckRiff(in)) return FE_HEADER;
    in.Seek(12);
    // The scan pass fills index_, moviPos_, total_ and the format, but stores no values.
    int code = WalkFile(in, b, false);
    if (code != FE_OK) return code;
    if (!CheckRiff(in)) return FE_HEADER;
    in.Seek(12);
    // The total counts single values over all channels, not frames, and is cut to what the 32-bit
    // count can hold. ReadChunk drops whatever goes beyond it.
    b.count = static_cast<std::int32_t>(std::min<std::int64_t>(total_, INT32_MAX));
    return FE_OK;
  }

  int ReadData(sample::Stream& in, sample::SampleStore& s, LoadContext&) override {
    sample::SampleBuffer& b = s.current;
    // A movie with no audio chunks gets through ReadHeader with a count of 0 and is turned away
    // here, before anything is allocated.
    if (b.count == 0 || b.format.channels == 0 || !haveFormat_) return FE_HEADER;
    if (sample::AllocateData(b) != 0) return FE_MEMORY;
    b.comment = sample::Comment::Copy(kComment, sizeof kComment - 1);
    stored_ = 0;
    // Must exist before any chunk is read, since ReadChunk updates it without a test.
    progress_ = std::make_unique<process::ProgressTicker>(b.count);
    // Bytes 12 to 15 of the main header, lowest byte first, put together by hand so the result
    // does not depend on the machine's byte order.
    std::uint32_t flags = std::uint32_t(mainHeader_[12]) | (std::uint32_t(mainHeader_[13]) << 8) |
                          (std::uint32_t(mainHeader_[14]) << 16) |
                          (std::uint32_t(mainHeader_[15]) << 24);
    int code = FE_OK;
    // The index is followed only if the scan found entries and flag 0x10 is set. Otherwise the
    // chunks are read in the order they lie in the file.
    if (!index_.empty() && (flags & 0x10)) {
      for (const IndexEntry& e : index_) {
        if (Is(e.id, "rec ")) continue;
        int stream;
        char kind[2];
        if (!ParseChunkId(e.id, stream, kind) || stream != audioStream_ ||
            std::memcmp(kind, "wb", 2) != 0)
          continue;
        // Offsets count from the "movi" identifier; some writers give them from the file's
        // start instead, which the chunk's own id tells.
        char id[4];
        // With "movi" at 2048 and an offset of 4, the first try looks at 2052, just behind the
        // identifier. Only if the id there differs is byte 4 of the file tried. When neither place
        // holds the id, the load ends with an error.
        in.ClearEof();
        in.Seek(moviPos_ + std::int64_t(e.offset));
        if (in.Read(id, 4) != 4 || std::memcmp(id, e.id, 4) != 0) {
          in.ClearEof();
          in.Seek(e.offset);
          if (in.Read(id, 4) != 4 || std::memcmp(id, e.id, 4) != 0) {
            code = FE_HEADER;
            break;
          }
        }
        std::uint32_t size = in.ReadLong(sample::LITTLE_ENDIAN_ORDER);
        if ((code = ReadChunk(in, b, size)) != 0) break;
      }
    } else {
      in.Seek(12);
      // The second walk numbers the streams anew. Without this, a movie with video 0 and audio 1
      // would get audioStream_ 3 on the second walk, and no "01wb" chunk would match.
      streams_ = 0;
      code = WalkFile(in, b, true);
    }
    progress_.reset();
    process::ReportProgress(process::ProgressMode::Post, 100, 100);
    return code;
  }

  int WriteHeader(sample::Stream&, sample::SampleStore&, SaveContext&) override {
    return FE_NOT_WRITABLE;
  }
  int WriteData(sample::Stream&, sample::SampleStore&, SaveContext&) override {
    return FE_NOT_WRITABLE;
  }
  int WriteFinish(sample::Stream&, sample::SampleStore&, SaveContext&) override { return FE_OK; }

 private:
  // Rereads riffSize_ on each call and, on success, leaves the stream at byte 12, where the first
  // chunk starts.
  bool CheckRiff(sample::Stream& in) {
    in.Seek(0);
    in.ClearEof();
    char id[4];
    if (in.Read(id, 4) != 4 || !Is(id, "RIFF")) return false;
    riffSize_ = in.ReadLong(sample::LITTLE_ENDIAN_ORDER);
    return in.Read(id, 4) == 4 && Is(id, "AVI ");
  }

  // "01wb": two decimal digits of stream number and a known chunk kind.
  static bool ParseChunkId(const char* id, int& stream, char kind[2]) {
    if (id[0] < '0' || id[0] > '9' || id[1] < '0' || id[1] > '9') return false;
    // "01wb" gives stream 1 and kind "wb". The kind has no terminating zero, so it must be
    // compared with memcmp over two bytes.
    stream = (id[0] - '0') * 10 + (id[1] - '0');
    kind[0] = id[2], kind[1] = id[3];
    static const char* const kinds[] = {"db", "dc", "pc", "wb"};
    for (const char* k : kinds)
      if (std::memcmp(kind, k, 2) == 0) return true;
    return false;
  }

  int WalkFile(sample::Stream& in, sample::SampleBuffer& b, bool reading) {
    // The RIFF size leaves out the 8 bytes of its own id and size field: a size of 1000 ends the
    // file at 1008.
    const std::int64_t end = 8 + std::int64_t(riffSize_);
    process::ProgressTicker walked(end);
    while (in.Tell() < end && in.Remaining() > 0) {
      char id[4];
      if (in.Read(id, 4) != 4) return FE_HEADER;
      std::uint32_t size = in.ReadLong(sample::LITTLE_ENDIAN_ORDER);
      if (in.Eof()) return FE_HEADER;
      const std::int64_t body = in.Tell();
      int code;
      if (Is(id, "LIST")) code = WalkList(in, b, reading, body + size, 0);
      else if (Is(id, "idx1")) code = ReadIndex(in, reading, size);
      else if (Is(id, "JUNK")) code = FE_OK;  // padding that writers leave for later
      else return FE_HEADER;
      if (code != FE_OK) return code;
      // The next position comes from the chunk's own start and size, so it does not matter where
      // the body's reader stopped or whether it ran into the end of the file.
      in.ClearEof();
      in.Seek(riff::NextChunk(in, body, size));
      // While reading, progress is reported by the ticker in progress_ instead, which counts
      // values and not file bytes.
      if (!reading) walked.Update(in.Tell());
      if (os::StopRequested()) return FE_HEADER;
    }
    return FE_OK;
  }

  // Checking the size against the rest of the file first keeps a damaged size from causing a huge
  // allocation. A size of 40 gives 2 entries and skips the last 8 bytes.
  int ReadIndex(sample::Stream& in, bool reading, std::uint32_t size) {
    if (in.Remaining() < std::int64_t(size)) return FE_HEADER;
    if (reading) {
      in.Skip(size);
      return FE_OK;
    }
    index_.clear();
    index_.resize(size / 16);
    for (IndexEntry& e : index_) {
      in.Read(e.id, 4);
      e.flags = in.ReadLong(sample::LITTLE_ENDIAN_ORDER);
      e.offset = in.ReadLong(sample::LITTLE_ENDIAN_ORDER);
      e.length = in.ReadLong(sample::LITTLE_ENDIAN_ORDER);
    }
    in.Skip(size % 16);
    return FE_OK;
  }

  // A list body: its type, then items until end. Lists of other types (INFO, odml) are
  // passed over whole; chunks other than the ones read here (JUNK, strn, index chunks of
  // larger files) are passed over by their size.
  int WalkList(sample::Stream& in, sample::SampleBuffer& b, bool reading, std::int64_t end,
               int depth) {
    // Top-level lists start at depth 0, so depth 16 is still walked and 17 is refused. This bounds
    // the recursion on damaged files.
    if (depth > kMaxDepth) return FE_HEADER;
    bool first = true;
    while (in.Tell() < end) {
      char id[4];
      if (in.Read(id, 4) != 4) return FE_HEADER;
      int code = FE_OK;
      int stream;
      char kind[2];
      if (Is(id, "LIST")) {
        std::uint32_t size = in.ReadLong(sample::LITTLE_ENDIAN_ORDER);
        if (in.Eof()) return FE_HEADER;
        const std::int64_t body = in.Tell();
        code = WalkList(in, b, reading, body + size, depth + 1);
        if (code == FE_OK) {
          in.ClearEof();
          in.Seek(riff::NextChunk(in, body, size));
        }
      } else if (Is(id, "hdrl")) {
        // Its items follow: "avih", the stream lists, and whatever else the writer put.
      } else if (Is(id, "avih")) {
        std::uint32_t size = in.ReadLong(sample::LITTLE_ENDIAN_ORDER);
        if (!ReadFixedPart(in, mainHeader_, sizeof mainHeader_, size)) return FE_HEADER;
        // ReadFixedPart leaves the stream behind the whole chunk, so going back by size gives the
        // body start that NextChunk takes.
        in.Seek(riff::NextChunk(in, in.Tell() - size, size));
      } else if (Is(id, "strl")) {
        code = ReadStreamList(in, b, reading, end);
      } else if (Is(id, "movi")) {
        // The position of the identifier itself, 4 bytes back, because index offsets count from
        // there.
        moviPos_ = in.Tell() - 4;
      } else if (Is(id, "rec ")) {
        code = ReadRecord(in, b, reading, end);
      } else if (Is(id, "idx1")) {
        std::uint32_t size = in.ReadLong(sample::LITTLE_ENDIAN_ORDER);
        // An index is accepted inside a list as well as at the top level of the file.
        code = ReadIndex(in, reading, size);
      } else if (first) {
        // Only the first four bytes of a list are its type. The same unknown id later in the list
        // is a chunk with a size, handled further down.
        in.Seek(end);  // a list of a type we do not read
      } else if (ParseChunkId(id, stream, kind)) {
        code = ReadDataChunk(in, b, reading, stream, kind);
      } else {
        std::uint32_t size = in.ReadLong(sample::LITTLE_ENDIAN_ORDER);
        if (in.Eof()) return FE_HEADER;
        in.Seek(riff::NextChunk(in, in.Tell(), size));
      }
      if (code != FE_OK) return code;
      if (os::StopRequested()) return FE_HEADER;
      first = false;
    }
    return FE_OK;
  }

  // Copies the first n bytes of a chunk of the given size and passes over the rest.
  static bool ReadFixedPart(sample::Stream& in, std::uint8_t* dst, std::size_t n,
                            std::uint32_t size) {
    // The stream must stand just behind the size field. A chunk shorter than n leaves zeros at the
    // end of dst: 40 bytes into a 56-byte buffer leave 16 zero bytes.
    if (in.Eof() || in.Remaining() < std::int64_t(size)) return false;
    std::memset(dst, 0, n);
    std::size_t keep = std::min<std::size_t>(n, size);
    in.Read(dst, keep);
    in.Skip(std::int64_t(size) - std::int64_t(keep));
    return true;
  }

  int ReadStreamList(sample::Stream& in, sample::SampleBuffer& b, bool reading,
                     std::int64_t end) {
    while (in.Tell() < end) {
      char id[4];
      if (in.Read(id, 4) != 4) return FE_HEADER;
      if (Is(id, "strh")) {
        std::uint32_t size = in.ReadLong(sample::LITTLE_ENDIAN_ORDER);
        std::uint8_t header[64];
        if (!ReadFixedPart(in, header, sizeof header, size)) return FE_HEADER;
        // The format chunk has to follow the stream header directly, because the header's type
        // decides how the format is used.
        if (in.Read(id, 4) != 4 || !Is(id, "strf")) return FE_HEADER;
        std::uint32_t fsize = in.ReadLong(sample::LITTLE_ENDIAN_ORDER);
        std::uint8_t format[16];
        if (!ReadFixedPart(in, format, sizeof format, fsize)) return FE_HEADER;
        const char* type = reinterpret_cast<const char*>(header);
        if (Is(type, "auds")) {
          // If a movie has several audio streams, the last one listed wins, as each overwrites the
          // number and the format.
          audioStream_ = streams_;
          std::memcpy(audioFormat_, format, sizeof format);
          // The format goes into the buffer during the scan only; by the second pass the data has
          // been allocated for it.
          if (!reading) {
            int code = TakeAudioFormat(b);
            if (code != FE_OK) return code;
          }
        } else if (Is(type, "vids")) {
          videoStream_ = streams_;
        } else {
          return FE_HEADER;
        }
        // Counts in the order of the stream headers, which is the number the chunk ids carry.
        ++streams_;
      } else {
        // "strd", "strn", "indx", "vprp", "JUNK": passed over by their size.
        std::uint32_t size = in.ReadLong(sample::LITTLE_ENDIAN_ORDER);
        if (in.Eof() || in.Remaining() < std::int64_t(size)) return FE_HEADER;
        in.Seek(riff::NextChunk(in, in.Tell(), size));
      }
    }
    return FE_OK;
  }

  int TakeAudioFormat(sample::SampleBuffer& b) {
    auto word = [this](int at) {
      return std::uint16_t(audioFormat_[at] | (audioFormat_[at + 1] << 8));
    };
    // Lowest byte first: 44 AC 00 00 (hex) gives 0xAC44, a rate of 44100.
    auto dword = [this](int at) {
      return std::uint32_t(audioFormat_[at]) | (std::uint32_t(audioFormat_[at + 1]) << 8) |
             (std::uint32_t(audioFormat_[at + 2]) << 16) | (std::uint32_t(audioFormat_[at + 3]) << 24);
    };
    if (word(0) != 1) return FE_HEADER;
    std::uint16_t bits = word(14);
    // Only 8 and 16 bits can be taken apart into values.
    if (bits != 8 && bits != 16) return FE_HEADER;
    // The upper limit keeps the rate positive when it is cast to a signed 32-bit number.
    if (word(2) < 1 || word(2) > 4 || dword(4) < 1 || dword(4) > 0x7FFFFFFFu) return FE_HEADER;
    b.format.channels = static_cast<std::int16_t>(word(2));
    b.format.rate = static_cast<std::int32_t>(dword(4));
    b.format.avgBytesPerSec = static_cast<std::int32_t>(dword(8));
    // Stored in bits; ReadDataChunk divides it by 8 to get the bytes per value.
    b.format.size = static_cast<std::int16_t>(bits);
    b.format.style = bits == 16 ? sample::STYLE_SIGNED : sample::STYLE_UNSIGNED;
    haveFormat_ = true;
    return FE_OK;
  }

  // A "rec " list: its chunks up to the list's end, the audio ones read or counted.
  int ReadRecord(sample::Stream& in, sample::SampleBuffer& b, bool reading, std::int64_t end) {
    do {
      char id[4];
      if (in.Read(id, 4) != 4) return FE_HEADER;
      int stream;
      char kind[2];
      if (!ParseChunkId(id, stream, kind)) return FE_HEADER;
      if (int code = ReadDataChunk(in, b, reading, stream, kind)) return code;
    } while (in.Tell() + 8 <= end);
    if (in.Tell() < end) in.Seek(end);
    return FE_OK;
  }

  // One movie data chunk after its id: audio is counted (scan) or read; the rest skipped.
  int ReadDataChunk(sample::Stream& in, sample::SampleBuffer& b, bool reading, int stream,
                    const char kind[2]) {
    std::uint32_t size = in.ReadLong(sample::LITTLE_ENDIAN_ORDER);
    if (in.Eof()) return FE_HEADER;
    const std::int64_t body = in.Tell();
    // haveFormat_ also guards the division below, since format.size is known to be 8 or 16 only
    // once it is set.
    bool audio = stream == audioStream_ && std::memcmp(kind, "wb", 2) == 0 && haveFormat_;
    if (audio && reading) {
      if (int code = ReadChunk(in, b, size)) return code;
    } else {
      // Count only what the file can really hold.
      std::int64_t have = std::min<std::int64_t>(size, std::max<std::int64_t>(in.Remaining(), 0));
      // A 4096-byte chunk of 16-bit sound adds 2048 values, whatever the number of channels.
      if (audio) total_ += have / (b.format.size / 8);
    }
    in.ClearEof();
    in.Seek(riff::NextChunk(in, body, size));
    return FE_OK;
  }

  // Appends one chunk's values at stored_, at most 32768 at a time. A 16-bit chunk of 100001 bytes
  // gives 50000 values, read as 32768 and 17232, and the odd byte is skipped at the end.
  int ReadChunk(sample::Stream& in, sample::SampleBuffer& b, std::uint32_t size) {
    const bool words = b.format.size == sample::SIZE_WORD;
    const int bytes = words ? 2 : 1;
    std::int64_t values = size / bytes;
    block_.resize(65536);
    std::uint8_t* block = block_.data();
    while (values > 0) {
      std::size_t n = std::size_t(std::min<std::int64_t>(values, 32768));
      std::size_t got = in.Read(block, n * bytes) / bytes;
      // Never more than the room left up to b.count, so chunks holding more than the scan counted
      // cannot write past the allocated data.
      std::size_t keep = std::size_t(std::min<std::int64_t>(got, std::int64_t(b.count) - stored_));
      if (keep > 0) {
        sample::DecodeBlock(block, b.data.Mutable() + stored_, keep,
                            words ? sample::STYLE_SIGNED : sample::STYLE_UNSIGNED, words ? 16 : 8,
                            false);
        stored_ += std::int64_t(keep);
        progress_->Update(stored_);
      }
      // Tested after decoding, so the values before a cut in the file are already stored when the
      // error is returned.
      if (got < n) return FE_HEADER;
      values -= std::int64_t(n);
      if (os::StopRequested()) return FE_HEADER;
    }
    if (size % bytes) in.Skip(size % bytes);
    return FE_OK;
  }

  std::uint32_t riffSize_ = 0;
  // total_ is the scan's count of values, while stored_ is the next place to write in the sample.
  std::int64_t total_ = 0, stored_ = 0, moviPos_ = 0;
  std::uint8_t mainHeader_[56] = {};
  std::uint8_t audioFormat_[16] = {};
  std::vector<IndexEntry> index_;
  int audioStream_ = 255, videoStream_ = 255, streams_ = 0;
  bool haveFormat_ = false;
  std::unique_ptr<process::ProgressTicker> progress_;
  // Kept between chunks so that the block is not allocated again for each one.
  std::vector<std::uint8_t> block_;
};

}  // namespace

std::unique_ptr<Codec> MakeAviCodec() { return std::make_unique<AviCodec>(); }

}  // namespace formats
