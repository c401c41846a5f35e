// file('OPENPATH'|'SAVEPATH'|'OPEN'|'SAVE', ...): loads and saves from a script.
#include "formats/filetypes.h"
#include "formats/loadsave.h"
#include "ids.h"
#include "os/path.h"
#include "pm/api.h"
#include "rexx/context.h"
#include "rexx/groups.h"
#include "rexx/host.h"

namespace rexx {
namespace {

// Headerless types take RATE and CHANNELS when opened; those of 16-bit words also ENDIAN,
// which their saves require.
bool HeaderlessWords(std::int32_t type) {
  // Tested first, so the type's table entry is looked up and dereferenced for headerless types
  // only.
  return formats::IsHeaderless(type) &&
         formats::FileTypeInfoOf(type)->forcing.size == sample::SIZE_WORD;
}

int Fail(std::string& result, std::string text, int kind) {
  result = std::move(text);
  return Code(B_FILE, kind);
}

// Checks the directory while parsing and stores it only when the request is carried out. stored is
// a member of the script context, captured by reference. Test mode is not consulted, so later
// relative names resolve the same way there.
Request SetPath(const Tokens& args, std::string& stored, std::string& result) {
  std::string full = os::FullPath(args[1]);
  // The slash is added before the length check, so the limit holds for the string that is stored
  // and returned. FullName relies on that slash when it appends a name.
  std::string dir = os::WithSlash(full);  // as stored
  if (!os::IsDirectory(full) || dir.size() > kResultSize - 1)
    return Fail(result, Format("Error:  Invalid path - '%s'", args[1]), E_PATH);
  return Request::Accept(2, [dir, &stored](std::string& r) {
    stored = dir;
    r = dir;
    return 0;
  });
}

// The FORMAT part of OPEN and SAVE: 0 with type set (0 when absent), else a result code.
// `next` is the index after the type.
int ReadFormat(const Tokens& args, std::int32_t& type, std::size_t& next, std::string& result) {
  // Set before any return, so a call without FORMAT leaves type 0 and next 2, just past the
  // keyword and the file name.
  type = 0;
  next = 2;
  if (args.size() <= 2) return 0;
  if (LookupKeyword(&args[2]) != K_FORMAT)
    return Fail(result, Format(msg::kNotKeyword, args[2]), E_NOT_APPLY);
  int w = MatchWord(Kind::FileType, At(args, 3), result);
  if (w < 0) return Fail(result, Format(msg::kMissingParam, "FORMAT"), E_MISSING_PARAM);
  if (w == 0) return Code(B_FILE, E_NOT_ACCEPTED);
  // MatchWord counts from 1 and the list from 0, so word 1 takes entry 0. The list must keep the
  // order of the file type words.
  type = formats::ScriptTypes()[w - 1];
  next = 4;
  return 0;
}

// A name starting with '/' ignores base. Any other is appended as it is: "/snd/" and "a.wav" give
// "/snd/a.wav".
std::string FullName(const std::string& name, const std::string& base) {
  if (!name.empty() && name[0] == '/') return os::FullPath(name);
  return os::FullPath(base + name);
}

// Loads or saves full through start(dir, name, request) once the arguments up to next are
// all there is; a success makes the file's directory the script's path for the next
// relative name.
template <class Start>
Request Transfer(const std::string& full, std::string& path, std::size_t next, Start start) {
  // The name is copied but path is a reference into the script context, which must still exist
  // when the action runs.
  return Request::Accept(next, [full, &path, start](std::string& result) {
    // dir may be stored below as the script's path, so it has to keep its trailing slash for the
    // next relative name.
    os::PathParts parts = os::SplitPath(full);
    std::string dir = parts.drive + parts.dir;
    std::string name = parts.name + parts.ext;
    // A failed save reads as a failed load, as scripts expect it.
    std::string failed = Format("Error:  Unable to read %s", full);
    if (!WaitForSampleLock()) return Fail(result, failed, E_FILE);
    // Set ahead of the test mode return, so a test run also answers with the full name, although
    // it loads or saves nothing and leaves the path unchanged.
    result = full;
    if (TheHost().testMode) return 0;
    // The request belongs to the host and is reused by each transfer. Its result is read as soon
    // as start returns, so start must have finished the work by then.
    formats::FileRequest& req = TheHost().Request();
    int r = start(dir, name, req);
    // Both are needed: r tells whether the transfer could be started, req.result how it ended.
    bool ok = r == 0 && req.result == formats::FE_OK;
    if (ok) path = dir;
    else result = failed;
    // Sent after a failure as well as a success; a test run and a stopped wait have returned
    // before this.
    RefreshMainWindow(ids::Refresh::Reset, ids::AutoPlay::Yes);
    return ok ? 0 : Code(B_FILE, E_FILE);
  });
}

// Parses the type and, for headerless types, the option pairs in any order. Options not given stay
// 0 and are passed to the load that way.
Request Open(ScriptContext& ctx, const Tokens& args, std::string& result) {
  std::int32_t type;
  std::size_t i;
  if (int r = ReadFormat(args, type, i, result)) return r;
  std::int32_t rate = 0, byteOrder = 0;
  std::int16_t channels = 0;
  bool words = HeaderlessWords(type);
  // For other types nothing more is read. i stays behind the type, and whatever follows is left
  // over for the request's own count check.
  if (formats::IsHeaderless(type)) {
    bool seen[3] = {false, false, false};
    while (i < args.size()) {
      int k = LookupKeyword(&args[i]);
      // Each keyword gets a slot in seen. ENDIAN has one only for types of 16-bit words; with a
      // headerless type of another size it is rejected like an unknown keyword.
      int slot = k == K_RATE ? 0 : k == K_CHANNELS ? 1 : (k == K_ENDIAN && words) ? 2 : -1;
      if (slot < 0) return Fail(result, Format(msg::kNotApply, args[i]), E_NOT_APPLY);
      if (seen[slot]) return Fail(result, Format(msg::kDuplicate, args[i]), E_DUPLICATE);
      seen[slot] = true;
      const std::string* v = At(args, i + 1);
      // Checked here, so the matchers below never get a null value.
      if (!v) return Fail(result, Format(msg::kMissingParam, KeywordName(k)), E_MISSING_PARAM);
      if (slot == 0) {
        long n = MatchInt(NumKind::Number, v, result);
        // 0 serves as the matcher's failure value, so a rate of 0 cannot be given explicitly
        // either.
        if (n == 0) return Fail(result, Format(msg::kInvalid, *v), E_INVALID);
        rate = static_cast<std::int32_t>(n);
      } else if (slot == 1) {
        int w = MatchWord(Kind::RawChannels, v, result);
        if (w == 0) return Code(B_FILE, E_NOT_ACCEPTED);
        // The third word stands for four channels, so words 1, 2 and 3 give 1, 2 and 4.
        channels = static_cast<std::int16_t>(w == 3 ? 4 : w);
      } else {
        int w = MatchWord(Kind::ByteOrder, v, result);
        if (w == 0) return Code(B_FILE, E_NOT_ACCEPTED);
        byteOrder = w == 1 ? 1 : 0;
      }
      i += 2;
    }
  }
  // i is the number of arguments used. The lambda copies the parsed values, since it runs after
  // this function has returned.
  return Transfer(FullName(args[1], ctx.openPath), ctx.openPath, i,
                  [=](const std::string& dir, const std::string& name, formats::FileRequest& req) {
                    const formats::StartResult r =
                        formats::StartLoad({.dir = dir,
                                            .name = name,
                                            .type = type,
                                            .origin = formats::ORIGIN_REXX,
                                            .rate = rate,
                                            .channels = channels,
                                            .byteOrder = byteOrder},
                                           req);
                    // Transfer expects 0 for a start that worked, so the enum is mapped to 0 or 1.
                    return r == formats::StartResult::Started ? 0 : 1;
                  });
}

Request Save(ScriptContext& ctx, const Tokens& args, std::string& result) {
  std::int32_t type;
  std::size_t i;
  if (int r = ReadFormat(args, type, i, result)) return r;
  // FT_AUTO skips this check; any other type must be one that can be written. The message quotes
  // args[3], the word after FORMAT.
  if (type != formats::FT_AUTO && !formats::IsWritableType(type))
    return Fail(result, Format(msg::kParamNotApply, args[3], "FORMAT"), E_NOT_ACCEPTED);
  std::int32_t byteOrder = 0;
  if (HeaderlessWords(type)) {
    // Unlike in Open, ENDIAN is compulsory here and must come directly after the type. When it is
    // absent, k is null and the message names an empty word.
    const std::string* k = At(args, i);
    if (!k || LookupKeyword(k) != K_ENDIAN)
      return Fail(result, Format(msg::kNotApply, k ? *k : std::string()), E_NOT_APPLY);
    int w = MatchWord(Kind::ByteOrder, At(args, i + 1), result);
    if (w < 0) return Fail(result, Format(msg::kMissingParam, "ENDIAN"), E_MISSING_PARAM);
    if (w == 0) return Code(B_FILE, E_NOT_ACCEPTED);
    byteOrder = w == 1 ? 1 : 0;
    // Steps past ENDIAN and its value, so that Transfer counts both as used.
    i += 2;
  }
  return Transfer(FullName(args[1], ctx.savePath), ctx.savePath, i,
                  [=](const std::string& dir, const std::string& name, formats::FileRequest& req) {
                    return formats::StartSave(0, 0, dir, name, type, formats::ORIGIN_REXX,
                                              byteOrder, req);
                  });
}

}  // namespace

void RefreshMainWindow(ids::Refresh what, ids::AutoPlay play) {
  // Without a main window there is nothing to refresh and the call does nothing. Otherwise it
  // returns only after the window has handled the message.
  if (pm::HWND client = pm::MainClient())
    pm::WinSendMsg(client, ids::UM_REFRESH, static_cast<pm::MPARAM>(what),
                   static_cast<pm::MPARAM>(play));
}

Request ParseFile(ScriptContext& ctx, const Tokens& args, std::string& result) {
  // Guarantees args[0] and args[1], which SetPath, Open and Save index without a check of their
  // own.
  if (args.size() < 2)
    return Fail(result, Format(msg::kMissingParam, args.empty() ? std::string() : args[0]),
                E_MISSING_PARAM);
  switch (LookupKeyword(&args[0])) {
    // The two path keywords differ only in the context member they set, so loads and saves keep
    // separate directories.
    case K_OPENPATH: return SetPath(args, ctx.openPath, result);
    case K_SAVEPATH: return SetPath(args, ctx.savePath, result);
    case K_OPEN: return Open(ctx, args, result);
    case K_SAVE: return Save(ctx, args, result);
    default: return Fail(result, Format(msg::kNotApply, args[0]), E_NOT_APPLY);
  }
}

}  // namespace rexx
