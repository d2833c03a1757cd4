// The step timers of the integral transformations, one per block class,
// shared by the restricted, unrestricted and two-space forms so that their
// reports add up under the same names.
#pragma once

#include "runtime/timer.hpp"

namespace qv::sd_steps {

inline constexpr char kTotal[] = "integral transformation";
// The two-space forms time the whole call under a name of its own.
inline constexpr char kTwoSpaceTotal[] = "Integral Transformation";
inline constexpr char kNnNo[] = "integral transformation (nn|no)";
inline constexpr char kNnNv[] = "integral transformation (nn|nv)";
inline constexpr char kNoNo[] = "integral transformation (no|no)";
inline constexpr char kNnOo[] = "integral transformation (nn|oo)";
inline constexpr char kNnVo[] = "integral transformation (nn|vo)";
inline constexpr char kNnVv[] = "integral transformation (nn|vv)";
inline constexpr char kNoOo[] = "integral transformation (no|oo)";
inline constexpr char kNoVo[] = "integral transformation (no|vo)";
inline constexpr char kNvOo[] = "integral transformation (nv|oo)";
inline constexpr char kNvVo[] = "integral transformation (nv|vo)";
inline constexpr char kNvVv[] = "integral transformation (nv|vv)";
inline constexpr char kOoOo[] = "integral transformation (oo|oo)";
inline constexpr char kVoOo[] = "integral transformation (vo|oo)";
inline constexpr char kVoVo[] = "integral transformation (vo|vo)";
inline constexpr char kVvOo[] = "integral transformation (vv|oo)";
inline constexpr char kVvVo[] = "integral transformation (vv|vo)";
inline constexpr char kVvVv[] = "integral transformation (vv|vv)";

// The timers reset at the start of every call; the later ones accumulate.
inline constexpr const char* kFirstSteps[] = {kNnNo, kNnNv, kNoNo, kNnOo, kNnVo, kNnVv};

// One step under its timer, reported after it when print > 1.
template <class Step>
void timed_step(const char* name, int print, Step step) {
  timer(name, '-');
  step();
  timer(name, '+');
  if (print > 1) timer(name, 'r');
}

}  // namespace qv::sd_steps
