// Observers of a run put together: several at once, and the progress of the steps.
#pragma once

#include <vector>

#include "batch_driver.h"
#include "progress.h"

namespace tarn {

// Calls each observer in turn (in order; abandoned in every one).
class ObserverList : public RunObserver {
 public:
  void add(RunObserver& o) { list_.push_back(&o); }
  void started(const ModelState& s) override {
    for (RunObserver* o : list_) o->started(s);
  }
  void stepped(const ModelState& s, const BatchStats& b) override {
    for (RunObserver* o : list_) o->stepped(s, b);
  }
  void sub_stepped(const ModelState& s) override {
    for (RunObserver* o : list_) o->sub_stepped(s);
  }
  void finished(const ModelState& s, const BatchStats& b) override {
    for (RunObserver* o : list_) o->finished(s, b);
  }
  void abandoned() override {
    for (RunObserver* o : list_) o->abandoned();
  }

 private:
  std::vector<RunObserver*> list_;
};

// The share of the steps made, on a Progress.
class StepProgress : public RunObserver {
 public:
  explicit StepProgress(Progress& p) : p_(p) {}
  void stepped(const ModelState& s, const BatchStats&) override {
    p_.update(s.NSTEP > 0 ? static_cast<double>(s.KSTEP) / s.NSTEP : 1.0);
  }
  void finished(const ModelState&, const BatchStats&) override { p_.done(); }

 private:
  Progress& p_;
};

}  // namespace tarn
