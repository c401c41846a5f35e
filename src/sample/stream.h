// A buffered binary stream over a file (or memory, for the clipboard and fuzzing), with the
// value primitives every format uses. Reads past the end give 0 and set Eof(); the
// primitives report no errors, callers test Eof() where the format needs it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace sample {

class Stream {
 public:
  Stream() = default;
  ~Stream();
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // mode "rb" reads, "wb" writes (truncating).
  bool Open(const std::string& path, const char* mode);
  // Reads a regular file, and only one: a FIFO, a device or a socket is never opened (an
  // open of a FIFO waits for a writer), nor is what takes the path's place meanwhile.
  // False for anything else or a file that cannot be opened.
  bool OpenRegularFile(const std::string& path);
  // A read-only stream over bytes the caller keeps alive.
  void OpenMemory(const std::uint8_t* data, std::size_t size);
  // A write stream into memory; Bytes() returns what was written.
  void OpenMemoryWrite();
  bool Close();  // flushes; false when a write failed
  bool IsOpen() const { return file_ || mem_ || memWrite_; }

  // Raw bytes. Read returns how many were read (short at the end of the file).
  std::size_t Read(void* dst, std::size_t n);
  bool Write(const void* src, std::size_t n);

  std::uint8_t ReadByte();
  std::uint16_t ReadWord(std::int32_t byteOrder);
  std::uint32_t ReadLong(std::int32_t byteOrder);
  void WriteByte(std::uint8_t v);
  void WriteWord(std::uint16_t v, std::int32_t byteOrder);
  void WriteLong(std::uint32_t v, std::int32_t byteOrder);

  bool Eof() const { return eof_; }
  void ClearEof() { eof_ = false; }
  bool WriteFailed() const { return writeFailed_; }
  std::int64_t Tell() const;
  bool Seek(std::int64_t offset);  // absolute
  bool Skip(std::int64_t n) { return Seek(Tell() + n); }
  std::int64_t Size() const;       // whole length of the stream
  std::int64_t Remaining() const { return Size() - Tell(); }

  const std::vector<std::uint8_t>& Bytes() const { return out_; }
  std::FILE* File() { return file_; }

 private:
  bool FillRead();
  bool FlushWrite();

  std::FILE* file_ = nullptr;
  bool writing_ = false;
  const std::uint8_t* mem_ = nullptr;
  std::size_t memSize_ = 0;
  bool memWrite_ = false;
  std::vector<std::uint8_t> out_;
  std::int64_t pos_ = 0;        // logical position
  std::int64_t fileSize_ = -1;  // cached for read streams
  // read/write buffer for files
  std::vector<std::uint8_t> buf_;
  std::size_t bufPos_ = 0, bufLen_ = 0;
  std::int64_t bufStart_ = 0;
  bool eof_ = false;
  bool writeFailed_ = false;
};

}  // namespace sample
