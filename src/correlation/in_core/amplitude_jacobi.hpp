// The Jacobi iteration of the singles-and-doubles equations, as the CCSD
// family's amplitude and multiplier drivers take it over a case: per pass
// the driver's own pass fills the residual (G1, G2) at x and returns the
// value of its line (the energy, or <Z|T>); then the line, the stop where
// sqrt(<G1|G1> + <G2|G2>) is at most thr, a DIIS extrapolation where the
// caller opened one, and the step x += G / D. What differs between the
// drivers (their equations, their energy and its finiteness check) stays in
// the pass; the DIIS stacks stay the caller's, so each driver's arena is
// laid out as before. The case gives G1(), G2(), s1, s2 (its metric) and
// step(x1, x2), and a case over spin blocks may give extrapolate(). V is
// the case's vector part: one array (the closed shell, spin orbitals) or
// the array of its spin blocks (unrestricted).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <type_traits>

#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/in_core/doubles_diis.hpp"
#include "correlation/in_core/driver_checks.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

// The values of the line of a pass: v, |x1|, |x2|, |G1|, |G2| (parts);
// v, |x1|, |x2|, |G| (total); v, |G| (brief); no line (none).
enum class PassLine { parts, total, brief, none };

struct JacobiRun {
  const char* driver;  // named by the not-converged line
  int passes;          // the pass limit
  double thr;          // stop where the residual norm is at most thr
  const char* line;    // the printf format of the line
  PassLine shape;
};

// The DIIS stacks hold one-array vectors: a case over spin blocks
// extrapolates its own (x, G) before each step where it has extrapolate().
template <class V>
inline constexpr bool kOneArray = std::is_same_v<V, double*>;

// The passes from (x1, x2) in place: true where the residual fell to thr,
// *v the value of the last pass; false at the pass limit. extrapolate(x1,
// x2) comes before each step (the caller's DIIS, or nothing).
template <class Case, class V, class Pass, class Extrapolate>
bool jacobi_passes(const Case& c, const JacobiRun& run, V x1, V x2, Pass pass, Extrapolate extrapolate, double* v) {
  const V G1 = c.G1(), G2 = c.G2();
  for (int it = 0; it < run.passes; ++it) {
    *v = pass();
    const double g1 = c.s1(G1, G1), g2 = c.s2(G2, G2), g = std::sqrt(g1 + g2);
    if (run.shape == PassLine::parts)
      std::printf(run.line, *v, std::sqrt(c.s1(x1, x1)), std::sqrt(c.s2(x2, x2)), std::sqrt(g1), std::sqrt(g2));
    else if (run.shape == PassLine::total)
      std::printf(run.line, *v, std::sqrt(c.s1(x1, x1)), std::sqrt(c.s2(x2, x2)), g);
    else if (run.shape == PassLine::brief)
      std::printf(run.line, *v, g);
    if (run.shape != PassLine::none) std::fflush(stdout);
    if (run.thr >= g) return true;
    extrapolate(x1, x2);
    c.step(x1, x2);
  }
  return false;
}

// Iterates (x1, x2) in place and returns the value of the last pass; at the
// pass limit it stops with the driver's not-converged line.
template <class Case, class V, class Pass>
double amplitude_jacobi(const Case& c, const JacobiRun& run, V x1, V x2, SinglesDoublesDiis* diis, Pass pass) {
  double v = 0.0;
  if (jacobi_passes(
          c, run, x1, x2, pass,
          [&]([[maybe_unused]] V y1, [[maybe_unused]] V y2) {
            if constexpr (kOneArray<V>) {
              if (diis) sd_diis_step(*diis, y1, y2, c.G1(), c.G2());
            } else if constexpr (requires { c.extrapolate(); }) {
              c.extrapolate();  // a case over spin blocks keeps its own ring
            }
          },
          &v))
    return v;
  ic_not_converged(run.driver);
}

// The spin-orbital case for drivers that hold their residual in two arrays:
// the metric <x1|y1> + <x2|y2> / 4 (each distinct pair once) and the steps
// by the orbital-energy diagonals of Foo and Fvv.
struct SpinJacobi {
  double *g1, *g2;
  const double *Foo, *Fvv;
  int64_t n1, L;
  int No, Nv;
  double* G1() const { return g1; }
  double* G2() const { return g2; }
  double s1(const double* x, const double* y) const { return dot(x, y, n1); }
  double s2(const double* x, const double* y) const { return 0.25 * dot(x, y, L); }
  void step(double* x1, double* x2) const {
    sci_T1(x1, g1, Foo, Fvv, 0.0, No, Nv);
    sci_T2(x2, g2, Foo, Fvv, 0.0, No, Nv);
  }
};

}  // namespace qv
