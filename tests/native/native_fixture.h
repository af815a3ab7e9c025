// The pieces around a native engine under test: a scripted user, a worker that
// records progress and can be told to stop, fixed surroundings, and a thread
// host that runs the work in place.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "fake_machine.h"
#include "native/executor.h"
#include "native/native_log_set.h"
#include "native/spooler.h"
#include "native/undo_log_files.h"
#include "script/comma_text.h"
#include "script/variables.h"

namespace qm::native::testing {

// kLogBase is C:\Cache\{revision}\{product}; each log file is this base plus one of the log
// suffixes.
inline const std::string kCache = "C:\\Cache\\";
inline const std::string kRevision = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";
inline const std::string kProduct = "{11111111-2222-3333-4444-555555555555}";
inline const std::string kLogBase = kCache + kRevision + "\\" + kProduct;

struct FakeUser : NativeUser {
  // With answers empty, every question is answered with Cancel.
  std::deque<Choice> answers;  // given in order; Cancel when none is left
  std::vector<std::string> errors, overwrites, browses;
  // Answers for folder browsing, taken in order; an empty queue, like a nullopt entry, means the
  // browse was cancelled.
  std::deque<std::optional<std::string>> folders;
  int cancelledBoxes = 0;

  Choice Next() {
    if (answers.empty()) return Choice::Cancel;
    Choice c = answers.front();
    answers.pop_front();
    return c;
  }
  Choice AskError(const std::string& text) override {
    errors.push_back(text);
    return Next();
  }
  Choice AskOverwrite(const std::string& text) override {
    overwrites.push_back(text);
    return Next();
  }
  std::optional<std::string> BrowseForFolder(const std::string& text) override {
    browses.push_back(text);
    if (folders.empty()) return std::nullopt;
    auto f = folders.front();
    folders.pop_front();
    return f;
  }
  void ShowCancelled() override { ++cancelledBoxes; }
};

struct FakeWorker : NativeWorker {
  bool stop = false;
  // With -1 the worker never stops by itself; with 0 it stops at the first report.
  int stopAfterReports = -1;  // asks to stop once this many reports came in
  std::vector<std::string> texts;
  int64_t lastMaximum = 0, lastPosition = 0;
  bool StopRequested() override { return stop; }
  void ReportProgress(std::string_view text, int64_t, int64_t maximum, int64_t position) override {
    texts.emplace_back(text);
    lastMaximum = maximum;
    lastPosition = position;
    // Once the count of reports reaches stopAfterReports, stop stays true for every later
    // StopRequested call.
    if (stopAfterReports >= 0 && static_cast<int>(texts.size()) >= stopAfterReports) stop = true;
  }
};

struct FakeSurroundings : NativeSurroundings {
  bool silent = false;
  std::string logBase = kLogBase;
  std::string LogBase() override { return logBase; }
  // The same cache base is returned whatever the flag is.
  std::string CacheBase(bool) override { return kCache; }
  bool Silent() override { return silent; }
};

// Runs the work at once on the calling thread with the fake worker, so progress and stop checks
// happen within the test; giveUp makes Run report that the watchdog dropped the thread, and runs
// counts calls.
struct InlineHost : NativeThreadHost {
  FakeWorker* worker;
  bool giveUp = false;  // the watchdog gives the thread up
  int runs = 0;
  explicit InlineHost(FakeWorker& w) : worker(&w) {}
  bool Run(std::function<void(NativeWorker&)> work) override {
    ++runs;
    work(*worker);
    return !giveUp;
  }
};

class NativeTest : public ::testing::Test {
 protected:
  // The engine takes references to vars, machine, user and surroundings, and host to worker; the
  // member order below builds each of these before whatever refers to it.
  NativeTest() : engine(vars, machine, user, surroundings), host(worker) {
    // Defaults the engine reads; tests override single values through Set Variable or vars.Put.
    for (auto [name, value] : std::initializer_list<std::pair<const char*, const char*>>{
             {"NATIVE_LOGGING", ""}, {"NATIVE_ERROR", "PROMPT"}, {"NATIVE_OVERWRITE", "PROMPT"},
             {"NATIVE_OVERWRITE_OLDER", "FALSE"}, {"NATIVE_PROGRESS", "0"}, {"KUVO_IsCancelled", "FALSE"},
             {"ABORTONERROR", "TRUE"}, {"ABORTEDONERROR", "FALSE"}, {"ALLUSERS", "FALSE"}}) {
      vars.Put(name, value);
    }
    vars.Put("REVISIONCODE", kRevision);
    vars.Put("PRODUCTCODE", kProduct);
    vars.Put("DATADIR", "D:\\Setup\\data\\");
    machine.AddFolder("D:\\Setup\\data");
    machine.AddFolder("C:\\Cache");
    // No pause between retries, so tests that retry do not sleep.
    engine.retryPauseMs = 0;
  }

  // Runs one operation at once, as the spooler would.
  int RunOperation(const std::string& kind, const std::vector<std::string>& items, const std::string& bitness = "Win32") {
    // The item list is joined as comma text before execution; the result comes back through
    // engine.runResult, not from Execute.
    NativeRun run(engine, worker, kind);
    run.Execute({kind, 0, ToCommaText(items), bitness});
    return engine.runResult;
  }

  // The records on disk: element + " " + data, one per record.
  std::vector<std::string> Logged() {
    std::vector<std::string> out;
    // With no elements log nothing has been recorded yet, so an empty list is returned instead of
    // reading a log that does not exist.
    if (!machine.FileExists(kLogBase + ".native.elements.log")) return out;
    LoadedLog log = ReadUndoLog(machine, kLogBase);
    // elements and data are parallel arrays, so index i pairs an element with its data.
    for (size_t i = 0; i < log.Count(); ++i) out.push_back(log.elements[i] + " " + log.data[i]);
    return out;
  }

  TVariableManager vars;
  FakeMachine machine;
  FakeUser user;
  FakeSurroundings surroundings;
  FakeWorker worker;
  TNativeEngine engine;
  InlineHost host;
};

}  // namespace qm::native::testing
