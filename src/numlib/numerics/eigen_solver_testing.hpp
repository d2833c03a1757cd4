// Test support for the symmetric eigen-solver: the orders from which it
// takes its large-order paths (96 reflections per group, the per-stage
// timers of the distributed form) lowered, so that tests reach those paths
// on small matrices. Only tests include this header; no input reaches it,
// and the production thresholds stand until a test lowers them.
#pragma once

namespace qv {

// While alive: reflections are applied 96 at a time from order reflect_large
// on, and the distributed solver times its stages above sub_timer_rows rows
// per process. The destructor restores the production thresholds.
struct EigenLargeOrdersForTests {
  EigenLargeOrdersForTests(int reflect_large, int sub_timer_rows);
  ~EigenLargeOrdersForTests();
  EigenLargeOrdersForTests(const EigenLargeOrdersForTests&) = delete;
  EigenLargeOrdersForTests& operator=(const EigenLargeOrdersForTests&) = delete;
};

}  // namespace qv
