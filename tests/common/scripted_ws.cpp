/*
 * Stands in for the window system and its user in tests. Constructing a ScriptedWindowSystem
 * installs it with pm and as the target of the formats' prompt hooks, and destroying it withdraws
 * it from both. In between, messages, boxes and prompts from the code under test are recorded
 * under one mutex, and boxes and prompts are answered from queues the test filled beforehand. The
 * free helpers at the end supply temporary directories, file contents, WAVE images built byte by
 * byte and shell commands.
 */
#include "common/scripted_ws.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <iterator>

namespace testing_support {
namespace {
// The one answering the prompts: the latest made, until it goes.
std::atomic<ScriptedWindowSystem*> g_prompted{nullptr};
}  // namespace

// The hooks capture nothing and look up g_prompted at call time, so a prompt raised after this
// object has gone gets 0 instead of reaching a dead pointer.
ScriptedWindowSystem::ScriptedWindowSystem() {
  pm::SetWindowSystem(this);
  g_prompted = this;
  formats::SetPromptHooks({[](formats::RatePrompt& p) {
                             ScriptedWindowSystem* ws = g_prompted.load();
                             return ws ? ws->AskRate(p) : 0;
                           },
                           [](formats::SwapPrompt& p) {
                             ScriptedWindowSystem* ws = g_prompted.load();
                             return ws ? ws->AskSwap(p) : 0;
                           }});
}
// Withdraws only what still points here. With A made before B, destroying A leaves B in place,
// while destroying B leaves nobody registered, since A is not put back.
ScriptedWindowSystem::~ScriptedWindowSystem() {
  if (pm::CurrentWindowSystem() == this) pm::SetWindowSystem(nullptr);
  ScriptedWindowSystem* self = this;
  if (g_prompted.compare_exchange_strong(self, nullptr)) formats::SetPromptHooks({});
}

bool ScriptedWindowSystem::Post(pm::HWND h, pm::ULONG m, pm::MPARAM a, pm::MPARAM b) {
  std::lock_guard<std::mutex> g(m_);
  msgs_.push_back({h, m, a, b, true});
  return true;
}
// Nothing is dispatched to a window. Sent and posted messages share one list, so their relative
// order is kept and the posted flag tells them apart.
pm::MRESULT ScriptedWindowSystem::Send(pm::HWND h, pm::ULONG m, pm::MPARAM a, pm::MPARAM b) {
  std::lock_guard<std::mutex> g(m_);
  msgs_.push_back({h, m, a, b, false});
  return 0;
}
bool ScriptedWindowSystem::IsWindow(pm::HWND hwnd) {
  std::lock_guard<std::mutex> g(m_);
  for (auto w : windows_)
    if (w == hwnd) return true;
  return false;
}
pm::ULONG ScriptedWindowSystem::MessageBox(pm::HWND owner, const std::string& text,
                                           const std::string& caption, pm::ULONG style) {
  std::lock_guard<std::mutex> g(m_);
  boxes_.push_back({owner, text, caption, style});
  // With no answer queued the call returns at once, so a test cannot hang on an unexpected box;
  // the box is already recorded by then and shows up in Boxes().
  if (answers_.empty()) return pm::DefaultButton(style);
  pm::ULONG a = answers_.front();
  answers_.pop_front();
  return a;
}
bool ScriptedWindowSystem::ClipboardHasSound() { return clipboard_.Has(); }
bool ScriptedWindowSystem::PutSoundOnClipboard(const std::vector<std::uint8_t>& image) {
  // A refused put returns before touching the clipboard, so the earlier contents stay.
  if (refuseClipboard_) return false;
  clipboard_.Put(image);
  return true;
}
bool ScriptedWindowSystem::ReadSoundFromClipboard(std::vector<std::uint8_t>& image) {
  return clipboard_.Read(image);
}
void ScriptedWindowSystem::EmptyClipboard() { clipboard_.Empty(); }
std::optional<std::vector<std::uint8_t>> ScriptedWindowSystem::ClipboardImage() {
  return clipboard_.Get();
}
void ScriptedWindowSystem::SetClipboardImage(std::optional<std::vector<std::uint8_t>> image) {
  clipboard_.Set(std::move(image));
}
void ScriptedWindowSystem::RefuseClipboard(bool refuse) { refuseClipboard_ = refuse; }
void ScriptedWindowSystem::Alarm() {
  std::lock_guard<std::mutex> g(m_);
  ++alarms_;
}
int ScriptedWindowSystem::AskRate(formats::RatePrompt& p) {
  std::lock_guard<std::mutex> g(m_);
  // The copy is taken before the answer is written into p, so RatePrompts() shows what the caller
  // offered, not what was entered. With no answer queued p stays as it was and the result is 0.
  rates_.push_back(p);
  if (rateAnswers_.empty()) return 0;
  RateAnswer a = rateAnswers_.front();
  rateAnswers_.pop_front();
  p.rate = a.rate;
  p.channels = a.channels;
  p.byteOrder = a.byteOrder;
  return a.result;
}
int ScriptedWindowSystem::AskSwap(formats::SwapPrompt& p) {
  std::lock_guard<std::mutex> g(m_);
  swaps_.push_back(p);
  if (swapAnswers_.empty()) return 0;
  SwapAnswer a = swapAnswers_.front();
  swapAnswers_.pop_front();
  p.byteOrder = a.byteOrder;
  return a.result;
}
void ScriptedWindowSystem::QueueAnswer(pm::ULONG id) {
  std::lock_guard<std::mutex> g(m_);
  answers_.push_back(id);
}
void ScriptedWindowSystem::QueueRate(RateAnswer a) {
  std::lock_guard<std::mutex> g(m_);
  rateAnswers_.push_back(a);
}
void ScriptedWindowSystem::QueueSwap(SwapAnswer a) {
  std::lock_guard<std::mutex> g(m_);
  swapAnswers_.push_back(a);
}
void ScriptedWindowSystem::AddWindow(pm::HWND hwnd) {
  std::lock_guard<std::mutex> g(m_);
  windows_.push_back(hwnd);
}
std::vector<Msg> ScriptedWindowSystem::Messages() {
  std::lock_guard<std::mutex> g(m_);
  return msgs_;
}
std::vector<Box> ScriptedWindowSystem::Boxes() {
  std::lock_guard<std::mutex> g(m_);
  return boxes_;
}
std::vector<formats::RatePrompt> ScriptedWindowSystem::RatePrompts() {
  std::lock_guard<std::mutex> g(m_);
  return rates_;
}
std::vector<formats::SwapPrompt> ScriptedWindowSystem::SwapPrompts() {
  std::lock_guard<std::mutex> g(m_);
  return swaps_;
}
int ScriptedWindowSystem::Alarms() {
  std::lock_guard<std::mutex> g(m_);
  return alarms_;
}
// Forgets what was recorded, but keeps queued answers, known windows and the clipboard. An answer
// left unused by one case is therefore still there for the next.
void ScriptedWindowSystem::ClearRecords() {
  std::lock_guard<std::mutex> g(m_);
  msgs_.clear();
  boxes_.clear();
  rates_.clear();
  swaps_.clear();
  alarms_ = 0;
}

TempDir::TempDir() {
  std::string base = std::string(VARNEK_BINARY_DIR) + "/tmp";
  std::filesystem::create_directories(base);
  std::string tmpl = base + "/t.XXXXXX";
  // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy of the
  // template.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) std::abort();
  path_ = buf.data();
}
TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::vector<unsigned char> ReadFileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector, the same as an empty file.
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), {});
}
void WriteFileBytes(const std::string& path, const void* data, std::size_t n) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(static_cast<const char*>(data), static_cast<std::streamsize>(n));
}
std::vector<unsigned char> MonoWave16Of(const std::vector<std::int16_t>& values,
                                        const std::vector<std::string>& between) {
  std::vector<unsigned char> v;
  auto u32 = [&](std::uint32_t x) { for (int i = 0; i < 4; ++i) v.push_back((x >> (8 * i)) & 255); };
  auto u16 = [&](std::uint16_t x) { v.push_back(x & 255); v.push_back(x >> 8); };
  // Copies exactly four characters, so an id in between must have at least four.
  auto tag = [&](const char* t) { v.insert(v.end(), t, t + 4); };
  const auto dataBytes = static_cast<std::uint32_t>(2 * values.size());
  // The RIFF length leaves out its own 8-byte header: 4 for WAVE, 24 for the fmt chunk and 8 for
  // the data header make 36. Three values and one extra chunk give 36 + 10 + 6 = 52, in a file of
  // 60 bytes.
  tag("RIFF"); u32(36 + 10 * static_cast<std::uint32_t>(between.size()) + dataBytes); tag("WAVE");
  tag("fmt "); u32(16); u16(1); u16(1); u32(8000); u32(16000); u16(2); u16(16);
  for (const std::string& id : between) { tag(id.c_str()); u32(2); u16(0); }
  tag("data"); u32(dataBytes);
  for (std::int16_t x : values) u16(static_cast<std::uint16_t>(x));
  return v;
}
std::vector<unsigned char> MonoWave16(int n, int step) {
  std::vector<std::int16_t> values;
  for (int i = 0; i < n; ++i) values.push_back(static_cast<std::int16_t>(i * step));
  return MonoWave16Of(values);
}

std::string ReadFileText(const std::string& path) {
  std::vector<unsigned char> b = ReadFileBytes(path);
  return std::string(b.begin(), b.end());
}

std::string ProgramPath() { return std::string(VARNEK_BINARY_DIR) + "/src/varnek"; }

int RunCommand(const std::string& cmd) {
  int rc = std::system(cmd.c_str());
  // A shell ended by a signal has no exit status and gives -1.
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}
bool HaveProgram(const char* name) {
  return RunCommand(std::string("command -v ") + name + " >/dev/null 2>&1") == 0;
}

}  // namespace testing_support
