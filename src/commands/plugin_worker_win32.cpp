#include "commands/plugin_worker_win32.h"

#include <cstring>
#include <optional>

#include "script/variables.h"
#include "win32/fs_redirection.h"
#include "win32/handles.h"
#include "win32/seh_guard.h"

namespace qm {

namespace {

constexpr size_t kMaxProgressText = 4096;

using ProgressFn = int32_t(__stdcall*)(int32_t position, const char* text);
using RunTimeExecuteFn = int32_t(__stdcall*)(uint32_t window, const char* state, const char* parameters,
                                             ProgressFn progress, uint32_t* context, char* buffer);

// The worker whose thread is inside a plug-in call: the progress function has
// no argument that would tell it.
thread_local TScriptThread* callingWorker = nullptr;

int32_t __stdcall PluginProgress(int32_t position, const char* text) {
  // Nothing may leave here into the plug-in's frames.
  try {
    if (TScriptThread* worker = callingWorker) return worker->Progress(position, text);
    return IsTrue(Variables().Get("KUVO_IsCancelled")) ? 0 : 1;
  } catch (...) {
    return 0;
  }
}

// One call of RunTimeExecute, as the guard runs it.
struct EntryCall {
  RunTimeExecuteFn entry;
  uint32_t window;
  const char* state;
  const char* parameters;
  uint32_t* context;
  char* buffer;
  int32_t result;
};

// With a frame pointer the stack is right again after the call even when the
// plug-in's function was built to leave its arguments to the caller.
__attribute__((optimize("no-omit-frame-pointer"), noinline)) void CallEntry(void* data) {
  auto* call = static_cast<EntryCall*>(data);
  call->result = call->entry(call->window, call->state, call->parameters, &PluginProgress, call->context, call->buffer);
}

// The buffer for the result text ends right before a page that cannot be
// touched: a plug-in that writes past its end raises an exception, which the
// guard catches, instead of overwriting the engine's memory.
class ResultBuffer {
 public:
  explicit ResultBuffer(size_t size) : size_(size) {
    SYSTEM_INFO system;
    ::GetSystemInfo(&system);
    size_t page = system.dwPageSize;
    size_t pages = (size + page - 1) / page;
    base_ = static_cast<char*>(::VirtualAlloc(nullptr, (pages + 1) * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (!base_) return;
    DWORD old = 0;
    if (!::VirtualProtect(base_ + pages * page, page, PAGE_NOACCESS, &old)) {
      ::VirtualFree(base_, 0, MEM_RELEASE);
      base_ = nullptr;
      return;
    }
    data_ = base_ + pages * page - size;
  }
  ~ResultBuffer() {
    if (base_) ::VirtualFree(base_, 0, MEM_RELEASE);
  }
  ResultBuffer(const ResultBuffer&) = delete;
  ResultBuffer& operator=(const ResultBuffer&) = delete;

  explicit operator bool() const { return data_ != nullptr; }
  char* Data() const { return data_; }
  std::string_view View() const { return {data_, size_}; }

 private:
  size_t size_;
  char* base_ = nullptr;
  char* data_ = nullptr;
};

// Clears the calling worker when the call is over, however it ends.
class CallingWorkerScope {
 public:
  explicit CallingWorkerScope(TScriptThread* worker) { callingWorker = worker; }
  ~CallingWorkerScope() { callingWorker = nullptr; }
  CallingWorkerScope(const CallingWorkerScope&) = delete;
  CallingWorkerScope& operator=(const CallingWorkerScope&) = delete;
};

PluginReply MakeReply(PluginReply::Kind kind, std::string text = {}) {
  PluginReply reply;
  reply.kind = kind;
  reply.text = std::move(text);
  return reply;
}

}  // namespace

TScriptThread::TScriptThread(PluginCall call, HWND mainWindow, uint32_t* context, bool bracketThread)
    : TWorkerThread(ui::Watchdog::plugTimer),
      call_(std::move(call)),
      mainWindow_(mainWindow),
      context_(context),
      bracketThread_(bracketThread) {}

int32_t TScriptThread::Progress(int32_t position, const char* text) {
  std::string shown = text ? std::string(text, ::strnlen(text, kMaxProgressText)) : std::string();
  ReportProgress(shown, 0, 100, position);
  return StopRequested() || IsTrue(Variables().Get("KUVO_IsCancelled")) ? 0 : 1;
}

void TScriptThread::Execute() {
  std::optional<win32::FsRedirectionBracket> bracket;
  if (bracketThread_) bracket.emplace(call_.bitnessMode);
  reply_ = CallLibrary();
}

PluginReply TScriptThread::CallLibrary() {
  // The plug-in's own libraries are looked for beside it first.
  win32::Library library(::LoadLibraryExA(call_.library.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  auto entry = library.Function<RunTimeExecuteFn>("RunTimeExecute");
  if (!entry) return MakeReply(PluginReply::Kind::NotLoaded);

  CallingWorkerScope scope(this);
  EntryCall call{entry,
                 static_cast<uint32_t>(reinterpret_cast<uintptr_t>(mainWindow_)),
                 call_.state.c_str(),
                 call_.parameters.c_str(),
                 context_,
                 nullptr,
                 0};
  if (!win32::CallGuarded(CallEntry, &call).completed || call.result == -1)
    return MakeReply(PluginReply::Kind::NoResult);
  if (!AcceptablePluginLength(call.result)) return MakeReply(PluginReply::Kind::Malformed);

  ResultBuffer buffer(static_cast<size_t>(call.result) + 1);
  if (!buffer) return MakeReply(PluginReply::Kind::Malformed);
  call.buffer = buffer.Data();
  // A plug-in that fails while it writes its result leaves a text that cannot
  // be trusted.
  if (!win32::CallGuarded(CallEntry, &call).completed) return MakeReply(PluginReply::Kind::Malformed);
  std::optional<std::string> text = PluginBufferText(buffer.View());
  if (!text) return MakeReply(PluginReply::Kind::Malformed);
  return MakeReply(PluginReply::Kind::Result, std::move(*text));
}

}  // namespace qm
