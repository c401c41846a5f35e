/*
 * Holds sample values and comments in reference-counted handles and manages the store with its
 * current and undo records. The free functions Replace, Undo and Clear work on a SampleStore they
 * are given and take no lock. SharedSample calls them on its own store inside an os::CritSec, and
 * Snapshot and Commit copy the whole record out and put one back. Blocks are written through
 * Mutable, which expects a single owner.
 */
#include "sample/sample.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "os/thread.h"
#include "settings/settings.h"
#include "process/process.h"

namespace sample {

Values Values::Allocate(std::size_t count) {
  return Adopt(count ? process::AllocateValues(count) : nullptr, count);
}

// Takes ownership of block, which must suit process::FreeValues with this same count, since the
// deleter passes both on. A null block, from a failed allocation or a count of 0, gives an empty
// handle.
Values Values::Adopt(std::int16_t* block, std::size_t count) {
  Values v;
  if (!block) return v;
  v.p_ = std::shared_ptr<std::int16_t>(
      block, [count](std::int16_t* d) { process::FreeValues(d, count); });
  v.n_ = count;
  v.cache_ = std::make_shared<BlockCache>();
  return v;
}

std::int16_t* Values::Mutable() {
  assert(p_.use_count() <= 1 && "a shared block is never written");
  // What was measured of the block no longer holds once it is written.
  if (cache_) cache_->Forget();
  return p_.get();
}

Comment Comment::Copy(const char* text, std::int32_t length) {
  return Adopt(CopyComment(text, length), length);
}

Comment Comment::Copy(const Comment& c) {
  Comment copy = Copy(c.p_.get(), c.size());
  // The list body is shared, not copied, as it is const. It is set only when the text copy
  // succeeded, so a body never stands without its text.
  if (copy.p_) copy.list_ = c.list_;
  return copy;
}

Comment Comment::Adopt(char* text, std::int32_t length) {
  Comment c;
  if (!text) return c;
  // Released with free, so an adopted text must come from malloc, as CopyComment's does.
  c.p_ = std::shared_ptr<char>(text, [](char* t) { std::free(t); });
  c.n_ = length > 0 ? length : 0;
  return c;
}

Comment Comment::WithListBody(char* text, std::int32_t length, std::string body) {
  Comment c = Adopt(text, length);
  if (c.p_) c.list_ = std::make_shared<const std::string>(std::move(body));
  return c;
}

char* Comment::Mutable() {
  assert(p_.use_count() <= 1 && "a shared comment is never written");
  return p_.get();
}

void ReleaseBuffer(SampleBuffer& b) { b = SampleBuffer{}; }

int AllocateData(SampleBuffer& b) {
  if (b.data) return 1;
  if (b.count < 0) return 1;
  // An empty sample succeeds without a block, so a result of 0 does not promise that b.data is
  // set.
  if (b.count == 0) return 0;
  b.data = Values::Allocate(static_cast<std::size_t>(b.count));
  return b.data ? 0 : 1;
}

void Replace(SampleStore& s, const SampleFormat& f, std::int32_t count, Comment comment,
             Values data) {
  // The old handles move to the undo buffer or are dropped; no value is copied.
  const bool keep = settings::Global().TestFlag(settings::SF_UNDO);
  s.undo = keep ? std::move(s.current) : SampleBuffer{};
  if (keep) std::memcpy(s.undoName, s.name, sizeof s.name);
  else s.undoName[0] = '\0';
  s.undoLoadedType = keep ? s.loadedType : 0;
  // Moving from a record leaves its plain number fields as they were; the reset clears them before
  // the new ones go in.
  s.current = SampleBuffer{};
  s.current.format = f;
  s.current.count = count;
  s.current.comment = std::move(comment);
  s.current.data = std::move(data);
  s.current.modified = 1;
}

void Replace(SampleStore& s, const SampleFormat& f, std::int32_t count, char* comment,
             std::int32_t commentLength, std::int16_t* data) {
  Replace(s, f, count, Comment::Adopt(comment, commentLength),
          Values::Adopt(data, count > 0 ? static_cast<std::size_t>(count) : 0));
}

int Undo(SampleStore& s) {
  // An undo record without values cannot be restored. Otherwise the two records swap, so a second
  // Undo brings back the state before the first.
  if (!s.undo.data) return 1;
  std::swap(s.current, s.undo);
  std::swap(s.name, s.undoName);
  std::swap(s.loadedType, s.undoLoadedType);
  return 0;
}

bool UndoAvailable(const SampleStore& s) {
  return settings::Global().TestFlag(settings::SF_UNDO) && s.undo.data != nullptr;
}

void Clear(SampleStore& s) {
  ReleaseBuffer(s.current);
  ReleaseBuffer(s.undo);
  s.undoName[0] = '\0';
  s.undoLoadedType = 0;
  s.loadedType = 0;
  s.saveTypeOverride = 0;
}

std::string Name(const SampleStore& s) {
  // The length is bounded by the array, so a name that fills it without a terminator is still read
  // within it.
  return std::string(s.name, strnlen(s.name, sizeof s.name));
}

void SetName(SampleStore& s, const std::string& path) {
  // A longer path is cut to leave room for the terminator.
  std::size_t n = path.size() < sizeof s.name - 1 ? path.size() : sizeof s.name - 1;
  std::memcpy(s.name, path.data(), n);
  s.name[n] = '\0';
}

SharedSample& Shared() {
  static SharedSample shared;
  return shared;
}

SampleBuffer SharedSample::Current() const {
  os::CritSec guard;
  return s_.current;
}

SampleStore SharedSample::Snapshot() const {
  os::CritSec guard;
  return s_;
}

void SharedSample::Commit(SampleStore s) {
  SampleStore old;
  {
    os::CritSec guard;
    // The old record is moved out first, so the assignment below does not free its blocks while
    // the lock is held.
    old = std::move(s_);
    s_ = std::move(s);
  }  // blocks only the old record held are returned outside the critical section
}

void SharedSample::Replace(const SampleFormat& f, std::int32_t count, Comment comment,
                           Values data) {
  SampleBuffer oldCurrent, oldUndo;  // a dropped block is returned after the switch
  // Locals are destroyed in reverse order: the guard, declared last, leaves the critical section
  // before the two buffers drop their handles. Declared earlier, it would still be held while a
  // block is freed.
  os::CritSec guard;
  oldCurrent = s_.current;
  oldUndo = s_.undo;
  // The qualifier is needed: inside the class, plain Replace finds the member functions and hides
  // the free ones.
  sample::Replace(s_, f, count, std::move(comment), std::move(data));
}

void SharedSample::Replace(const SampleFormat& f, std::int32_t count, char* comment,
                           std::int32_t commentLength, std::int16_t* data) {
  Replace(f, count, Comment::Adopt(comment, commentLength),
          Values::Adopt(data, count > 0 ? static_cast<std::size_t>(count) : 0));
}

int SharedSample::Undo() {
  os::CritSec guard;
  return sample::Undo(s_);
}

bool SharedSample::UndoAvailable() const {
  os::CritSec guard;
  return sample::UndoAvailable(s_);
}

void SharedSample::Clear() {
  SampleBuffer oldCurrent, oldUndo;
  // Declared after the buffers for the same reason as in Replace.
  os::CritSec guard;
  oldCurrent = s_.current;
  oldUndo = s_.undo;
  sample::Clear(s_);
}

std::string SharedSample::Name() const {
  os::CritSec guard;
  return sample::Name(s_);
}

void SharedSample::SetName(const std::string& path) {
  os::CritSec guard;
  sample::SetName(s_, path);
}

std::int32_t SharedSample::LoadedType() const {
  os::CritSec guard;
  return s_.loadedType;
}

std::int32_t SharedSample::SaveTypeOverride() const {
  os::CritSec guard;
  return s_.saveTypeOverride;
}

char* CopyComment(const char* text, std::int32_t length) {
  if (!text || length <= 0) return nullptr;
  // The extra byte holds a terminator that length does not count.
  char* c = static_cast<char*>(std::malloc(static_cast<std::size_t>(length) + 1));
  if (!c) return nullptr;
  std::memcpy(c, text, static_cast<std::size_t>(length));
  c[length] = '\0';
  return c;
}

}  // namespace sample
