// Population localisation: Jacobi sweeps of pair rotations that maximise the
// sum over orbitals and atoms of the squared Mulliken populations.
// Tests: tests/scf/hartree_fock/orbital_guess_test.cpp.
#include <cmath>
#include <cstdio>

#include "molecule/molecule_basis/geometry_print.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/rotations.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "scf/kernels/population_localisation.hpp"

namespace qv {

namespace {

// Upper limit only; the loop ends earlier once a sweep applies no rotation.
constexpr int kSweeps = 256;
constexpr double kFlat = 0x1p-48;   // gradient and curvature both this small: leave the pair
constexpr double kAngle = 0x1p-32;  // smaller angles are not applied

// Atom A owns functions off[A] up to but not including off[A + 1], so off needs natoms + 1
// entries.
double part(const double* a, const double* b, const int32_t* off, int A) {
  return dot(a + off[A], b + off[A], off[A + 1] - off[A]);
}

}  // namespace

// Each orbital contributes the sum of its squared atomic populations: 1 when it sits on one atom,
// 0.5 when split evenly over two. A larger total therefore means more localised orbitals.
double prloc(const double* C, const double* SC, const int32_t* off, int n, int m, int natoms) {
  double* q = arena_alloc<double>(int64_t{m} * natoms + m + 1);
  double* w = q + int64_t{m} * natoms;
  double total = 0.0;
  for (int s = 0; s < m; ++s) {
    w[s] = 0.0;
    for (int A = 0; A < natoms; ++A) {
      const double x = part(C + int64_t{s} * n, SC + int64_t{s} * n, off, A);
      q[int64_t{s} * natoms + A] = x;
      w[s] += x * x;
    }
    total += w[s];
  }
  std::printf("  localization sum = %12.6lf\n", total);
  ordev(q, w, natoms, m, -1);
  prvec(q, w, natoms, m);
  std::fflush(stdout);
  arena_free(q);
  return total;
}

// C and SC are turned by the same rotations, so SC stays the metric times C without being formed
// again. Passing SC equal to C means a unit metric, and the shared array must then be rotated only
// once.
void localize(double* C, double* SC, const int32_t* off, int n, int m, int natoms) {
  const bool metric = SC != C;
  prloc(C, SC, off, n, m, natoms);
  if (m < 2) {
    std::printf("  nt = %6d, tmax = %11.9lf\n", 0, 0.0);
    std::fflush(stdout);
    prloc(C, SC, off, n, m, natoms);
    return;
  }
  for (int sweep = 0; sweep < kSweeps; ++sweep) {
    int nt = 0;
    double tmax = 0.0;
    for (int t = 1; t < m; ++t)
      for (int s = 0; s < t; ++s) {
        double* cs = C + int64_t{s} * n;
        double* ct = C + int64_t{t} * n;
        double* ss = SC + int64_t{s} * n;
        double* st = SC + int64_t{t} * n;
        double A = 0.0, B = 0.0;
        for (int a = 0; a < natoms; ++a) {
          // x is the difference of the two populations on atom a; y is twice their symmetrised
          // cross population.
          const double x = part(cs, ss, off, a) - part(ct, st, off, a);
          const double y = part(cs, st, off, a) + part(ss, ct, off, a);
          B += x * y;
          A += x * x - y * y;
        }
        if (std::fabs(A) + std::fabs(2.0 * B) <= kFlat) continue;
        // For orbitals (1, 1) and (1, -1) over root 2 on two atoms, x = 0 and y = 1, -1, giving A
        // = -2, B = 0 and g = pi/4, which puts each orbital on one atom. The signs of both
        // arguments matter: a plain ratio would give 0 here and leave the pair delocalised.
        const double g = 0.25 * std::atan2(2.0 * B, A);
        // Recorded before the size test, so tmax also covers angles too small to be applied.
        if (std::fabs(g) > tmax) tmax = std::fabs(g);
        if (std::fabs(g) < kAngle) continue;
        const double sg = std::sin(g), cg = std::cos(g);
        rot2x2(cs, ct, n, sg, cg);
        if (metric) rot2x2(ss, st, n, sg, cg);
        ++nt;
      }
    std::printf("  nt = %6d, tmax = %11.9lf\n", nt, tmax);
    std::fflush(stdout);
    if (nt == 0) break;
  }
  prloc(C, SC, off, n, m, natoms);
}

}  // namespace qv
