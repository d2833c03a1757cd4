// The doubles amplitudes of CID and CCD in the eigenvalue form, as every
// spin case iterates them: per pass G = R + the terms of T, N = <T|T>,
// E = (<R|T> + <G|T>) / (1 + N) (the Rayleigh quotient of Phi0 + T2),
// G -= E T, the line of E, sqrt(N) and the norm of G, and the Jacobi step
// T += G / D until that norm is at most the threshold. V is the spin case's
// vector: one array (spin orbitals, the closed shell, one block) or the
// array of its spin blocks (unrestricted).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>

#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/amplitude_terms/doubles_terms.hpp"
#include "correlation/amplitude_terms/lane_products.hpp"
#include "correlation/in_core/driver_checks.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

// The drivers build it in the order of its fields.
template <class V>
struct DoublesPass {
  const char* driver;  // named by the not-converged and not-finite lines
  int passes;
  double converged;  // on the norm of G - E T
  const char* line;  // the printf format of E, sqrt(N) and the norm
  std::function<double(V, V)> product;
  std::function<void(V G, V T)> residual;         // G = R + the terms of T
  std::function<void(V G, V T, double e)> shift;  // G -= e T
  std::function<void(V T, V G)> step;             // T += G / D
};

// G -= e T over one array of L doubles.
inline std::function<void(double*, double*, double)> shift_of(int64_t L) {
  return [L](double* G, double* T, double e) { add(G, T, L, -e); };
}

// The spin-orbital CID case (s_ECID, and the CID starts of CIDD and CIDS):
// G = Rvvoo + H2T2 T, <x|y> = x.y / 4 (each distinct pair once), and
// T += G / D by the orbital-energy diagonals of Foo and Fvv.
struct SpinCid {
  const double *Rvvoo, *Foo, *Fvv, *Roooo, *Rvovo, *Rvvvv;
  int No, Nv;
};
inline DoublesPass<double*> spin_cid_pass(const char* driver, int passes, double converged, const char* line,
                                          const SpinCid& b) {
  const int64_t L = int64_t{b.No} * b.No * b.Nv * b.Nv;
  auto product = [L](double* x, double* y) { return 0.25 * dot(x, y, L); };
  auto residual = [b, L](double* g, double* t) {
    copy(g, b.Rvvoo, L);
    sci_H2T2_lanes(g, t, b.Foo, b.Fvv, b.Roooo, b.Rvovo, b.Rvvvv, b.No, b.Nv);
  };
  auto step = [b](double* t, double* g) { sci_T2(t, g, b.Foo, b.Fvv, 0.0, b.No, b.Nv); };
  return {driver, passes, converged, line, product, residual, shift_of(L), step};
}

// Iterates T in place (G the room of the residual) and returns E, with *N
// the <T|T> of the last pass; at the pass limit it stops with the driver's
// not-converged line.
template <class V>
double doubles_pass(const DoublesPass<V>& s, V R, V T, V G, double* N) {
  for (int it = 0; it < s.passes; ++it) {
    s.residual(G, T);
    *N = s.product(T, T);
    const double e = ic_finite(s.driver, (s.product(R, T) + s.product(G, T)) / (1.0 + *N));
    s.shift(G, T, e);
    const double g = std::sqrt(s.product(G, G));
    std::printf(s.line, e, std::sqrt(*N), g);
    std::fflush(stdout);
    if (g <= s.converged) return e;
    s.step(T, G);
  }
  ic_not_converged(s.driver);
}

}  // namespace qv
