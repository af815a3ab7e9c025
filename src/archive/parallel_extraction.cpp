// Independent folders decoded side by side. Decoding threads take folders in
// archive order while the memory budget allows; the thread that called
// extract() does everything the caller sees: it opens the writers (which may
// ask the caller about existing files), reports the bytes written and hands
// over completed entries, one call at a time. The first failure stops every
// thread; writers not committed then leave nothing behind.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "archive/archive_error.h"
#include "archive/archive_reader.h"

namespace qm::archive {
namespace {

// How long the calling thread waits for news before it reports progress again,
// so that a caller can cancel even while nothing is written.
constexpr auto kReportInterval = std::chrono::milliseconds(100);
constexpr auto kIdleReport = std::chrono::milliseconds(500);

// Thrown inside a decoding thread that was told to stop.
struct Stopped {};

class Run {
 public:
  Run(ExtractSink& sink, std::deque<size_t> folders, std::vector<uint64_t> memory, uint64_t budget)
      : sink_(sink), queue_(std::move(folders)), memory_(std::move(memory)), budget_(budget) {}

  // --- decoding threads ---------------------------------------------------------

  // The next folder to decode and its memory, or false when none is left or
  // the run stopped. Waits while the folder would exceed the budget and
  // others are still decoding.
  bool take(size_t& folder, uint64_t& cost) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (stop_ || queue_.empty()) return false;
      const size_t f = queue_.front();
      const bool alone = retried_.count(f) != 0;
      const uint64_t need = memory_[f];
      if (inUse_ == 0 || (!alone && !exclusive_ && inUse_ + need <= budget_)) {
        queue_.pop_front();
        inUse_ += need;
        exclusive_ = alone;
        folder = f;
        cost = need;
        return true;
      }
      workers_.wait(lock);
    }
  }

  // The folder ran out of memory beside others: it goes first again, to be
  // decoded alone. False when it was alone already.
  bool retryAlone(size_t folder, uint64_t cost) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!retried_.insert(folder).second) return false;
    queue_.push_front(folder);
    release(cost);
    return true;
  }

  void finished(uint64_t cost) {
    std::lock_guard<std::mutex> lock(mutex_);
    release(cost);
  }

  // Called with the exception in flight.
  void failed() {
    std::lock_guard<std::mutex> lock(mutex_);
    recordFailure(std::current_exception());
  }

  std::unique_ptr<EntryWriter> open(size_t entry) {
    Request request;
    request.entry = entry;
    std::unique_lock<std::mutex> lock(mutex_);
    if (stop_) throw Stopped();
    requests_.push_back(&request);
    caller_.notify_one();
    // Answered even when the run stops meanwhile: the caller's thread may be
    // opening the writer right now.
    workers_.wait(lock, [&] { return request.answered; });
    if (!request.opened) throw Stopped();
    return std::move(request.writer);
  }

  void wrote(size_t bytes) {
    written_.fetch_add(bytes, std::memory_order_relaxed);
    if (stopping_.load(std::memory_order_relaxed)) throw Stopped();
  }

  void completed(size_t entry) {
    std::lock_guard<std::mutex> lock(mutex_);
    completed_.push_back(entry);
    caller_.notify_one();
  }

  // --- the calling thread ---------------------------------------------------

  // Serves the decoding threads until all of them have ended.
  void serve(size_t threads) {
    auto lastReport = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      caller_.wait_for(lock, kReportInterval, [&] { return !requests_.empty() || !completed_.empty() || ended_ == threads; });
      std::deque<Request*> requests;
      requests.swap(requests_);
      std::deque<size_t> completed;
      completed.swap(completed_);
      const bool allEnded = ended_ == threads;
      const bool stopped = stop_;
      lock.unlock();

      bool halted = stopped;
      for (size_t entry : completed) halted = !callCaller([&] { sink_.completed(entry); }) || halted;
      const uint64_t bytes = written_.exchange(0, std::memory_order_relaxed);
      const auto now = std::chrono::steady_clock::now();
      if (!halted && (bytes != 0 || now - lastReport >= kIdleReport)) {
        lastReport = now;
        halted = !callCaller([&] { sink_.advance(bytes); });
      }
      for (Request* r : requests) {
        if (halted) break;
        halted = !callCaller([&] {
          r->writer = sink_.open(r->entry);
          r->opened = true;
        });
      }

      lock.lock();
      for (Request* r : requests) r->answered = true;
      if (!requests.empty()) workers_.notify_all();
      if (allEnded && requests_.empty() && completed_.empty()) break;
    }
  }

  void threadEnded() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++ended_;
    caller_.notify_one();
  }

  void rethrowFailure() {
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  struct Request {
    size_t entry = 0;
    std::unique_ptr<EntryWriter> writer;
    bool opened = false;
    bool answered = false;
  };

  // Runs a call into the caller's code; false when it failed (which stops the
  // run).
  template <class Call>
  bool callCaller(Call call) {
    try {
      call();
      return true;
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      recordFailure(std::current_exception());
      return false;
    }
  }

  // The first failure wins; what the others throw after the stop is its echo.
  void recordFailure(std::exception_ptr e) {
    if (stop_) return;
    failure_ = e;
    stop_ = true;
    stopping_.store(true, std::memory_order_relaxed);
    workers_.notify_all();
  }

  void release(uint64_t cost) {
    inUse_ -= cost;
    if (inUse_ == 0) exclusive_ = false;
    workers_.notify_all();
  }

  ExtractSink& sink_;
  std::mutex mutex_;
  std::condition_variable workers_;  // decoding threads wait here
  std::condition_variable caller_;   // the calling thread waits here
  std::deque<size_t> queue_;
  std::set<size_t> retried_;  // folders that must be decoded alone
  std::vector<uint64_t> memory_;
  uint64_t budget_;
  uint64_t inUse_ = 0;
  bool exclusive_ = false;  // a folder that must be alone is decoding
  size_t ended_ = 0;
  std::deque<Request*> requests_;
  std::deque<size_t> completed_;
  std::atomic<uint64_t> written_{0};
  std::atomic<bool> stopping_{false};
  bool stop_ = false;
  std::exception_ptr failure_;
};

class ThreadOutput : public ArchiveReader::FolderOutput {
 public:
  explicit ThreadOutput(Run& run) : run_(run) {}
  std::unique_ptr<EntryWriter> open(size_t entryIndex) override { return run_.open(entryIndex); }
  void wrote(size_t bytes) override { run_.wrote(bytes); }
  void completed(size_t entryIndex) override { run_.completed(entryIndex); }

 private:
  Run& run_;
};

}  // namespace

void ArchiveReader::extractParallel(const std::vector<size_t>& folders, const std::vector<std::vector<size_t>>& byFolder,
                                    const std::vector<bool>& chosen, ExtractSink& sink, unsigned threads) {
  if (folders.size() < 2) {
    for (size_t f : folders) extractSequentially(f, byFolder[f], chosen, sink);
    return;
  }
  std::vector<uint64_t> memory(db_.streams.folders.size(), 0);
  for (size_t f : folders) memory[f] = FolderMemory(db_.streams.folders[f], limits_);
  Run run(sink, std::deque<size_t>(folders.begin(), folders.end()), std::move(memory), limits_.parallelMemory);

  const size_t count = std::min<size_t>(threads, folders.size());
  std::vector<std::thread> pool;
  pool.reserve(count);
  for (size_t t = 0; t < count; ++t) {
    pool.emplace_back([&] {
      ThreadOutput output(run);
      size_t folder;
      uint64_t cost;
      while (run.take(folder, cost)) {
        bool committed = false;
        try {
          extractFolder(folder, byFolder[folder], chosen, output, committed);
          run.finished(cost);
        } catch (const Stopped&) {
          run.finished(cost);
        } catch (const ArchiveError& e) {
          // Out of memory beside other folders, before anything was written:
          // alone it may fit.
          if (e.kind() == ErrorKind::OutOfMemory && !committed && run.retryAlone(folder, cost)) continue;
          run.failed();
          run.finished(cost);
        } catch (...) {
          run.failed();
          run.finished(cost);
        }
      }
      run.threadEnded();
    });
  }
  run.serve(count);
  for (std::thread& t : pool) t.join();
  run.rethrowFailure();
}

}  // namespace qm::archive
