/*
 * Reads and writes bytes and 16- and 32-bit integers through one logical position, over a file, a
 * borrowed memory block or a growing byte vector. Each open call closes the previous source first,
 * and the fields it sets decide which branch Read, Write, Seek and Size take. Files go through one
 * private buffer, which holds either bytes read ahead or bytes waiting to be written, never both.
 * Integers are assembled byte by byte, so the host's byte order plays no part. Short reads and
 * failed writes are remembered in flags, so a caller can run many calls and test once.
 */
#include "sample/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace sample {
namespace {
// Also the threshold at which Read and Write bypass the buffer.
constexpr std::size_t kBufferSize = 1 << 16;
}

Stream::~Stream() { Close(); }

bool Stream::Open(const std::string& path, const char* mode) {
  Close();
  file_ = std::fopen(path.c_str(), mode);
  if (!file_) return false;
  // The stream keeps its own buffer: the C library's would only copy the bytes once more
  // and split every large transfer in two.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  // A mode with '+' counts as writing, so Read delivers nothing on such a stream.
  writing_ = std::strchr(mode, 'w') || std::strchr(mode, 'a') || std::strchr(mode, '+');
  buf_.resize(kBufferSize);
  bufPos_ = bufLen_ = 0;
  bufStart_ = 0;
  pos_ = 0;
  eof_ = writeFailed_ = false;
  // -1 means the length is unknown; Size() then reports 0.
  fileSize_ = -1;
  if (!writing_) {
    struct stat st{};
    if (fstat(fileno(file_), &st) == 0) fileSize_ = st.st_size;
  } else {
    fileSize_ = 0;
  }
  return true;
}

bool Stream::OpenRegularFile(const std::string& path) {
  Close();
  struct stat before{};
  if (stat(path.c_str(), &before) != 0 || !S_ISREG(before.st_mode)) return false;
  // Without waiting, in case a FIFO took the file's place since; then it must be the file.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st{};
  const int flags = fcntl(fd, F_GETFL);
  // The descriptor must be the same device and inode that stat saw, or the path was replaced in
  // between. O_NONBLOCK served only the open and is cleared again here.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != before.st_dev ||
      st.st_ino != before.st_ino || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(fd);
    return false;
  }
  file_ = fdopen(fd, "rb");
  if (!file_) {
    // A failed fdopen leaves the descriptor with us; after a successful one, fclose closes it.
    close(fd);
    return false;
  }
  std::setvbuf(file_, nullptr, _IONBF, 0);
  writing_ = false;
  buf_.resize(kBufferSize);
  bufPos_ = bufLen_ = 0;
  bufStart_ = 0;
  pos_ = 0;
  eof_ = writeFailed_ = false;
  fileSize_ = st.st_size;
  return true;
}

void Stream::OpenMemory(const std::uint8_t* data, std::size_t size) {
  Close();
  // mem_ must not be null, because a non-null mem_ is what marks a memory stream.
  mem_ = data ? data : reinterpret_cast<const std::uint8_t*>("");
  memSize_ = size;
  pos_ = 0;
  eof_ = writeFailed_ = false;
}

void Stream::OpenMemoryWrite() {
  Close();
  memWrite_ = true;
  out_.clear();
  pos_ = 0;
  eof_ = writeFailed_ = false;
}

bool Stream::Close() {
  // Close leaves writeFailed_ set; only the next successful open resets it. out_ also survives, so
  // Bytes() still works after Close.
  bool ok = !writeFailed_;
  if (file_) {
    if (writing_ && !FlushWrite()) ok = false;
    if (std::fclose(file_) != 0 && writing_) ok = false;
    file_ = nullptr;
  }
  mem_ = nullptr;
  memSize_ = 0;
  memWrite_ = false;
  writing_ = false;
  buf_.clear();
  buf_.shrink_to_fit();
  bufPos_ = bufLen_ = 0;
  return ok;
}

// Call only with the buffer used up: the C file position then equals pos_, which becomes the
// buffer's start.
bool Stream::FillRead() {
  bufStart_ = pos_;
  bufPos_ = 0;
  bufLen_ = std::fread(buf_.data(), 1, buf_.size(), file_);
  return bufLen_ > 0;
}

bool Stream::FlushWrite() {
  if (!file_ || !writing_ || bufLen_ == 0) return true;
  bool ok = std::fwrite(buf_.data(), 1, bufLen_, file_) == bufLen_;
  bufStart_ += static_cast<std::int64_t>(bufLen_);
  // The bytes are dropped even when fwrite fell short; writeFailed_ keeps the failure for Close to
  // report.
  bufLen_ = 0;
  if (!ok) writeFailed_ = true;
  return ok;
}

std::size_t Stream::Read(void* dst, std::size_t n) {
  auto* out = static_cast<std::uint8_t*>(dst);
  std::size_t got = 0;
  if (mem_) {
    std::size_t avail = pos_ < static_cast<std::int64_t>(memSize_)
                            ? memSize_ - static_cast<std::size_t>(pos_) : 0;
    got = std::min(n, avail);
    if (got) std::memcpy(out, mem_ + pos_, got);
    pos_ += static_cast<std::int64_t>(got);
  } else if (file_ && !writing_) {
    // With 1000 bytes buffered, a read of 100000 copies those, then fetches the other 99000
    // directly, as that is at least 65536.
    while (got < n) {
      if (bufPos_ < bufLen_) {
        std::size_t k = std::min(n - got, bufLen_ - bufPos_);
        std::memcpy(out + got, buf_.data() + bufPos_, k);
        bufPos_ += k;
        got += k;
        pos_ += static_cast<std::int64_t>(k);
      } else if (n - got >= buf_.size()) {
        // Large reads go straight into the caller's block.
        std::size_t k = std::fread(out + got, 1, n - got, file_);
        got += k;
        pos_ += static_cast<std::int64_t>(k);
        bufPos_ = bufLen_ = 0;
        bufStart_ = pos_;
        if (k == 0) break;
      } else if (!FillRead()) {
        break;
      }
    }
  }
  // A read that ends exactly at the end does not set this; the next one does.
  if (got < n) eof_ = true;
  return got;
}

bool Stream::Write(const void* src, std::size_t n) {
  const auto* in = static_cast<const std::uint8_t*>(src);
  if (memWrite_) {
    std::size_t end = static_cast<std::size_t>(pos_) + n;
    // After a Seek past the end the gap is zero-filled: size 10, seek to 20, write 4 gives 24
    // bytes.
    if (out_.size() < end) out_.resize(end);
    if (n) std::memcpy(out_.data() + pos_, in, n);
    pos_ = static_cast<std::int64_t>(end);
    return true;
  }
  if (!file_ || !writing_) {
    writeFailed_ = true;
    return false;
  }
  if (n >= buf_.size()) {
    // Buffered bytes come earlier in the file, so they must go out first.
    if (!FlushWrite()) return false;
    bool ok = std::fwrite(in, 1, n, file_) == n;
    pos_ += static_cast<std::int64_t>(n);
    bufStart_ = pos_;
    fileSize_ = std::max(fileSize_, pos_);
    if (!ok) writeFailed_ = true;
    return ok;
  }
  if (bufLen_ + n > buf_.size() && !FlushWrite()) return false;
  if (bufLen_ == 0) bufStart_ = pos_;
  std::memcpy(buf_.data() + bufLen_, in, n);
  bufLen_ += n;
  pos_ += static_cast<std::int64_t>(n);
  // The maximum keeps the length when a caller seeks back to patch a header.
  fileSize_ = std::max(fileSize_, pos_);
  return true;
}

std::uint8_t Stream::ReadByte() {
  std::uint8_t b = 0;
  if (!mem_ && file_ && !writing_ && bufPos_ < bufLen_) {
    ++pos_;
    return buf_[bufPos_++];
  }
  Read(&b, 1);
  return b;
}

std::uint16_t Stream::ReadWord(std::int32_t byteOrder) {
  std::uint8_t b[2] = {0, 0};
  Read(b, 2);
  // Bytes 12 34 (hex) give 0x1234 for a nonzero byteOrder, else 0x3412. Bytes missing at the end
  // count as 0.
  return byteOrder ? static_cast<std::uint16_t>(b[0] << 8 | b[1])
                   : static_cast<std::uint16_t>(b[1] << 8 | b[0]);
}

std::uint32_t Stream::ReadLong(std::int32_t byteOrder) {
  std::uint8_t b[4] = {0, 0, 0, 0};
  Read(b, 4);
  if (byteOrder)
    return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
  return std::uint32_t(b[3]) << 24 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[1]) << 8 | b[0];
}

void Stream::WriteByte(std::uint8_t v) { Write(&v, 1); }

void Stream::WriteWord(std::uint16_t v, std::int32_t byteOrder) {
  std::uint8_t b[2];
  if (byteOrder) {
    b[0] = static_cast<std::uint8_t>(v >> 8);
    b[1] = static_cast<std::uint8_t>(v);
  } else {
    b[0] = static_cast<std::uint8_t>(v);
    b[1] = static_cast<std::uint8_t>(v >> 8);
  }
  Write(b, 2);
}

void Stream::WriteLong(std::uint32_t v, std::int32_t byteOrder) {
  std::uint8_t b[4];
  for (int i = 0; i < 4; ++i) {
    // Big-endian shifts run 24, 16, 8, 0; little-endian 0, 8, 16, 24.
    int shift = byteOrder ? 24 - 8 * i : 8 * i;
    b[i] = static_cast<std::uint8_t>(v >> shift);
  }
  Write(b, 4);
}

std::int64_t Stream::Tell() const { return pos_; }

bool Stream::Seek(std::int64_t offset) {
  if (offset < 0) return false;
  eof_ = false;
  if (mem_ || memWrite_) {
    pos_ = offset;
    return true;
  }
  if (!file_) return false;
  if (!writing_) {
    // Inside the current buffer: just move.
    if (offset >= bufStart_ && offset <= bufStart_ + static_cast<std::int64_t>(bufLen_)) {
      // The end of the buffer is included: the next read finds it used up and refills from the C
      // file position, which is that same offset.
      bufPos_ = static_cast<std::size_t>(offset - bufStart_);
      pos_ = offset;
      return true;
    }
    if (fseeko(file_, offset, SEEK_SET) != 0) return false;
    bufPos_ = bufLen_ = 0;
    bufStart_ = pos_ = offset;
    return true;
  }
  // Pending bytes belong to the old position, so they are written before the file moves.
  if (!FlushWrite()) return false;
  if (fseeko(file_, offset, SEEK_SET) != 0) return false;
  bufStart_ = pos_ = offset;
  return true;
}

std::int64_t Stream::Size() const {
  if (mem_) return static_cast<std::int64_t>(memSize_);
  if (memWrite_) return static_cast<std::int64_t>(out_.size());
  return fileSize_ < 0 ? 0 : fileSize_;
}

}  // namespace sample
