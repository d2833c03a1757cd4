// A stage under its own named timer: reset and started as it begins,
// stopped and its line printed as it ends (collective, like timer).
#pragma once
#include "runtime/timer.hpp"

namespace qv {

inline void stage_begin(const char* name) {
  timer(name, '0');
  timer(name, '-');
}
inline void stage_end(const char* name) {
  timer(name, '+');
  timer(name, 'r');
}

}  // namespace qv
