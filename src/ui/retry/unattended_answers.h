// The retry forms of a failed download or extraction answer themselves after a
// minute, so that a setup left alone goes on. Left alone for good (nobody at the
// machine, the network gone), that answer would retry for ever; so the forms
// answer "try again" on their own only a few times in a row and then give up,
// exactly as if the user had chosen Cancel. Any answer a person gives starts
// the count again.
#pragma once

namespace qm::ui {

class UnattendedAnswers {
 public:
  static constexpr int kDefaultLimit = 3;
  explicit UnattendedAnswers(int limit = kDefaultLimit) : limit_(limit) {}

  // A form timed out: true when it may answer with its preselected retry
  // choice, false when it must give up instead.
  bool TimedOut() {
    if (count_ >= limit_) return false;
    ++count_;
    return true;
  }
  // A person answered a form.
  void Answered() { count_ = 0; }
  int Count() const { return count_; }

 private:
  int limit_;
  int count_ = 0;
};

}  // namespace qm::ui
