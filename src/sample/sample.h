// The one sample in memory: signed 16-bit values, native byte order, channels interleaved.
#pragma once
#include <cstdint>
#include <string>

namespace sample {

enum DataStyle : std::int32_t {
  STYLE_NONE = 0,
  STYLE_UNSIGNED = 1,
  STYLE_SIGNED = 2,
  STYLE_ULAW = 3,
  STYLE_ALAW = 4,
};
const char* StyleName(std::int32_t style);  // "NONE", "Unsigned", ...

enum DataSize : std::int16_t { SIZE_BYTE = 8, SIZE_WORD = 16, SIZE_LONG = 32 };
const char* SizeName(std::int32_t size);  // "BYTE", "WORD", "LONG", or ""

enum ByteOrder : std::int32_t { LITTLE_ENDIAN_ORDER = 0, BIG_ENDIAN_ORDER = 1 };

struct SampleFormat {
  std::int32_t byteOrder = 0;
  std::int32_t originType = 0;
  std::int32_t style = 0;
  std::int16_t channels = 0;
  std::int32_t rate = 0;
  std::int32_t avgBytesPerSec = 0;
  std::int16_t size = 0;
};

// Comments are plain heap text owned by the buffer (NUL-terminated); data blocks come from
// the MemoryTracker and are exactly count × 2 bytes.
struct SampleBuffer {
  SampleFormat format;
  std::int32_t count = 0;
  char* comment = nullptr;
  std::int32_t commentLength = 0;
  std::int16_t* data = nullptr;
  std::int32_t modified = 0;

  std::int32_t Frames() const { return format.channels > 0 ? count / format.channels : 0; }
  bool HasData() const { return data != nullptr; }
};

// Per-format working records live with the formats; the store only owns the sample.
struct SampleStore {
  std::int32_t loadedType = 0;
  std::int32_t saveTypeOverride = 0;
  SampleBuffer current;
  SampleBuffer undo;
  // The name of the last file loaded into or saved from the sample. One text shared by the
  // current and the undo buffer, so it survives every Replace and Undo.
  char name[260] = {};
};

SampleStore& Store();

// Frees data and comment and zeroes the description. Harmless on an empty buffer.
void ReleaseBuffer(SampleBuffer& b);
// Allocates count values (zeroed) for a buffer without data. Count 0 allocates nothing and
// succeeds. 0 = done, 1 = data already set or no memory.
int AllocateData(SampleBuffer& b);
// Installs a new sample; takes ownership of comment (malloc'd) and data (MemoryTracker).
// Runs inside the process critical section.
void Replace(SampleStore& s, const SampleFormat& f, std::int32_t count, char* comment,
             std::int32_t commentLength, std::int16_t* data);
// Swaps current and undo; 1 = nothing to undo.
int Undo(SampleStore& s);
bool UndoAvailable(const SampleStore& s);
// Releases both buffers and resets the loaded type and the save type override.
void Clear(SampleStore& s);

std::string Name(const SampleStore& s);
void SetName(SampleStore& s, const std::string& path);  // truncated to 259 characters

// A malloc'd NUL-terminated copy of text (for comments); nullptr for empty text.
char* CopyComment(const char* text, std::int32_t length);

}  // namespace sample
