// Fixed-lane vectors for kernels that must give the same bits on every
// instruction set: a 4-wide (or 8-wide) vector of doubles is one register with
// AVX2 (AVX-512) and two (four) with the baseline instructions, and every
// lane does the same operations in the same order either way. Sums over
// lanes are added in a fixed order at the end.
#pragma once

#include <cstdint>
#include <type_traits>

// Clones of a lane kernel for AVX-512 (x86-64-v4: 32 vector registers),
// AVX2 and the baseline, chosen at run time by what the processor has; the
// vectors keep their width in every clone, so all give the same bits.
#define QV_LANE_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))

namespace qv {

// f(std::integral_constant<int, V>{}) for the V of Vs equal to n: a count
// known at run time (what is left of a run) picks its register-run
// instance, inlined in every clone.
template <int... Vs, class F>
[[gnu::always_inline]] inline void for_count(int64_t n, F f) {
  ((n == Vs ? f(std::integral_constant<int, Vs>{}) : void()), ...);
}

using v4 = double __attribute__((vector_size(32)));
using v8 = double __attribute__((vector_size(64)));

// Vectors pass by reference: by value their calling convention would depend
// on the instruction set.
template <class V>
[[gnu::always_inline]] inline void load(V& x, const double* p) {
  __builtin_memcpy(&x, p, sizeof x);
}

template <class V>
[[gnu::always_inline]] inline void store(double* p, const V& x) {
  __builtin_memcpy(p, &x, sizeof x);
}

template <class V>
[[gnu::always_inline]] inline void splat(V& x, double a) {
  for (unsigned l = 0; l < sizeof x / sizeof a; ++l) x[l] = a;
}

// (l0 + l1) + (l2 + l3).
[[gnu::always_inline]] inline double lanes(const v4& s) { return (s[0] + s[1]) + (s[2] + s[3]); }
// ((l0 + l1) + (l2 + l3)) + ((l4 + l5) + (l6 + l7)).
[[gnu::always_inline]] inline double lanes(const v8& s) {
  return ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]));
}
[[gnu::always_inline]] inline double lanes(const v4 (&s)[2]) { return lanes(s[0]) + lanes(s[1]); }

// Instruction sets for such kernels, checked once: 0 baseline, 1 AVX2, 2 AVX-512.
inline int lane_level() {
  static const int level = [] {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f")) return 2;
    return __builtin_cpu_supports("avx2") ? 1 : 0;
  }();
  return level;
}

}  // namespace qv
