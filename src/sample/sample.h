// The one sample in memory: signed 16-bit values, native byte order, channels interleaved.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "os/thread.h"
#include "sample/block_cache.h"

namespace sample {

enum DataStyle : std::int32_t {
  STYLE_NONE = 0,
  STYLE_UNSIGNED = 1,
  STYLE_SIGNED = 2,
  STYLE_ULAW = 3,
  STYLE_ALAW = 4,
};

enum DataSize : std::int16_t { SIZE_BYTE = 8, SIZE_WORD = 16, SIZE_LONG = 32 };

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

// ---- Sharing the sample between threads -------------------------------------------------
// The window thread (refresh, paint, prompts), the workers (load, save, effects, audio) and
// the script thread all use the one sample. The rule:
//  1. The shared record is a SharedSample (`Shared()`): there is no reference to its fields,
//     only members that take the process critical section for one step each.
//  2. A reader takes a copy — `Current()` for the sample, `Snapshot()` for the whole record.
//     The copy holds the data block and the comment (reference-counted handles), so they
//     stay valid for as long as the copy lives, whatever Replace, Undo or Clear do meanwhile.
//     The last holder returns the block to the MemoryTracker.
//  3. A block or comment that has been shared is never written again. A writer (load,
//     effect, edit) builds new ones in a private buffer — `Mutable()` is only for a handle
//     its builder alone holds — and installs them with Replace; Replace and Undo move
//     handles, never data.
//  4. Only the holder of the SampleLock changes the sample. An operation that works on the
//     whole record (load, save) takes a `Snapshot()`, works on that private copy and puts
//     it back with `Commit()`; readers see the record before or after, never half done.

// Sample values from the MemoryTracker, count × 2 bytes, shared by their holders. Reads go
// through the const pointer; writes only through Mutable() by the builder.
class Values {
 public:
  Values() = default;
  Values(std::nullptr_t) {}
  // count zeroed values; empty when count is 0 or the tracker refuses.
  static Values Allocate(std::size_t count);
  // Takes over a block of count values from the MemoryTracker (nullptr = none).
  static Values Adopt(std::int16_t* block, std::size_t count);

  // A pointer is only taken from a handle that lives on: never from a temporary copy
  // (`Shared().Current().data`), whose block may be gone by the next line.
  operator const std::int16_t*() const& { return p_.get(); }
  operator const std::int16_t*() const&& = delete;
  const std::int16_t* get() const& { return p_.get(); }
  const std::int16_t* get() const&& = delete;
  // The builder's access; the block must not be shared yet.
  std::int16_t* Mutable();
  std::size_t size() const { return p_ ? n_ : 0; }
  long Holders() const { return p_.use_count(); }

  // What is measured once per block (its peak, the editor's summary), shared by every
  // handle of the block; nullptr for an empty handle.
  BlockCache* Cache() const { return cache_.get(); }
  // The block alone, without its cache: what a fact kept in the cache may hold.
  std::shared_ptr<const std::int16_t> Block() const { return p_; }

 private:
  std::shared_ptr<std::int16_t> p_;
  std::size_t n_ = 0;
  std::shared_ptr<BlockCache> cache_;
};

// The sample's comment: NUL-terminated text of size() bytes, shared like the values.
class Comment {
 public:
  Comment() = default;
  Comment(std::nullptr_t) {}
  // A copy of text; none for empty text.
  static Comment Copy(const char* text, std::int32_t length);
  // A copy of a comment's text that keeps what else it carries (the list body below).
  static Comment Copy(const Comment& c);
  // Takes over malloc'd NUL-terminated text of length bytes (nullptr = none).
  static Comment Adopt(char* text, std::int32_t length);

  operator const char*() const& { return p_.get(); }  // nullptr when there is none
  operator const char*() const&& = delete;
  std::int32_t size() const { return p_ ? n_ : 0; }
  // The builder's access (the loader blanks control characters); must not be shared yet.
  char* Mutable();

  // A comment read from a RIFF LIST chunk also keeps the chunk's body as the file held it,
  // so a WAVE file written from it carries the same bytes (the text may be blanked or be
  // only the list's comment item). nullptr for comments from anywhere else.
  static Comment WithListBody(char* text, std::int32_t length, std::string body);
  const std::string* ListBody() const { return p_ ? list_.get() : nullptr; }

 private:
  std::shared_ptr<char> p_;
  std::int32_t n_ = 0;
  std::shared_ptr<const std::string> list_;
};

struct SampleBuffer {
  SampleFormat format;
  std::int32_t count = 0;
  Comment comment;
  Values data;
  std::int32_t modified = 0;

  std::int32_t Frames() const { return format.channels > 0 ? count / format.channels : 0; }
  bool HasData() const { return data != nullptr; }
};

// A sample record: the shared one inside SharedSample, or a private one that a load, a
// save or a test works on. Per-format working records live with the formats.
struct SampleStore {
  std::int32_t loadedType = 0;
  std::int32_t saveTypeOverride = 0;
  SampleBuffer current;
  SampleBuffer undo;
  // The name of the last file loaded into or saved from the current sample. A Replace
  // keeps it (an effect's result is still that file) and gives the undo copy the name and
  // loaded type it had; Undo swaps them back with the sample they belong to.
  char name[260] = {};
  char undoName[260] = {};
  std::int32_t undoLoadedType = 0;
};

// Operations on a record the caller alone uses (no locking).
// Drops data and comment and zeroes the description. Harmless on an empty buffer.
void ReleaseBuffer(SampleBuffer& b);
// Allocates count values (zeroed) for a buffer without data. Count 0 allocates nothing and
// succeeds. 0 = done, 1 = data already set or no memory.
int AllocateData(SampleBuffer& b);
// Installs a new sample. With undo on, the old one becomes the undo copy; otherwise both go.
void Replace(SampleStore& s, const SampleFormat& f, std::int32_t count, Comment comment,
             Values data);
// The same, taking over a malloc'd comment and a MemoryTracker block of count values.
void Replace(SampleStore& s, const SampleFormat& f, std::int32_t count, char* comment,
             std::int32_t commentLength, std::int16_t* data);
// Swaps current and undo, with their names and loaded types; 1 = nothing to undo.
int Undo(SampleStore& s);
bool UndoAvailable(const SampleStore& s);
// Releases both buffers and resets the loaded type and the save type override.
void Clear(SampleStore& s);
std::string Name(const SampleStore& s);
void SetName(SampleStore& s, const std::string& path);  // truncated to 259 characters

// The one sample of the program (see the rule above).
class SharedSample {
 public:
  SampleBuffer Current() const;
  SampleStore Snapshot() const;
  // Puts back a record taken with Snapshot() and changed by the SampleLock's holder.
  void Commit(SampleStore s);
  // A small change in place (a flag, the save type override); f must not keep references.
  template <class F>
  void Update(F&& f) {
    os::CritSec guard;
    f(s_);
  }

  void Replace(const SampleFormat& f, std::int32_t count, Comment comment, Values data);
  void Replace(const SampleFormat& f, std::int32_t count, char* comment,
               std::int32_t commentLength, std::int16_t* data);
  int Undo();
  bool UndoAvailable() const;
  void Clear();
  std::string Name() const;
  void SetName(const std::string& path);
  std::int32_t LoadedType() const;
  std::int32_t SaveTypeOverride() const;

 private:
  SampleStore s_;
};
SharedSample& Shared();

// The same calls on the shared record, each one locked step.
inline void Replace(SharedSample& s, const SampleFormat& f, std::int32_t count, char* comment,
                    std::int32_t commentLength, std::int16_t* data) {
  s.Replace(f, count, comment, commentLength, data);
}
inline int Undo(SharedSample& s) { return s.Undo(); }
inline bool UndoAvailable(const SharedSample& s) { return s.UndoAvailable(); }
inline void Clear(SharedSample& s) { s.Clear(); }
inline std::string Name(const SharedSample& s) { return s.Name(); }
inline void SetName(SharedSample& s, const std::string& path) { s.SetName(path); }

// A malloc'd NUL-terminated copy of text (for comments); nullptr for empty text.
char* CopyComment(const char* text, std::int32_t length);

}  // namespace sample
