// TScriptThread: the worker thread that calls a plug-in library. It loads the
// library, calls its RunTimeExecute twice (for the result's length, then for
// the result) under the exception guard, and unloads it. The progress function
// it hands the plug-in publishes the plug-in's progress and tells it when the
// user cancelled.
#pragma once

#include <windows.h>

#include <cstdint>

#include "commands/plugin_call.h"
#include "ui/workers/worker_thread.h"

namespace qm {

class TScriptThread : public ui::TWorkerThread {
 public:
  // context is the engine's value that every plug-in call receives; it must
  // outlive the thread.
  TScriptThread(PluginCall call, HWND mainWindow, uint32_t* context, bool bracketThread);
  // Read it once the worker finished (not given up).
  PluginReply Reply() const { return reply_; }

  // The progress function's work, for the worker calling the plug-in.
  int32_t Progress(int32_t position, const char* text);

 protected:
  void Execute() override;

 private:
  PluginReply CallLibrary();

  PluginCall call_;
  HWND mainWindow_;
  uint32_t* context_;
  bool bracketThread_;
  PluginReply reply_;
};

}  // namespace qm
