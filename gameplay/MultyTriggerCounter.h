#pragma once
// Completes once at least `counter` of its targets are complete, and resets when resets of
// its targets bring the count below that.
#include <cstdint>
#include <vector>

#include "engine/core/ScopedConnection.h"
#include "gameplay/BaseTrigger.h"

namespace df {

class MultyTriggerCounter : public BaseTrigger {
 public:
  std::vector<Ref<BaseTrigger>> targets;
  /// How many targets must be complete.
  int32_t counter = 1;

  /// How many targets are complete now.
  int32_t CompleteCount() const;

  void Start() override;

  static void Describe(Fields<MultyTriggerCounter>& f) {
    BaseTrigger::Describe(f);
    f("targets", &MultyTriggerCounter::targets)("counter", &MultyTriggerCounter::counter);
  }

 private:
  void OnTargetComplete();
  void OnTargetReset();

  // Kept while disabled: a hidden counter still follows its targets.
  ScopedConnection _targetEvents;
};

}  // namespace df
