// Point-charge and point-potential contractions.
//
// For a record (p, K, P, L) and a charge at C with exponent zeta the reduced
// exponent is alpha = p zeta/(p + zeta) (alpha = p for a point). Fint gives
// s sqrt(alpha) (-2 alpha)^n F_n(alpha |P - C|^2) with s = f K/pi^(3/2), Wint
// turns them into R_tuv = d^(t+u+v)/dP of the potential at C of the record's
// Gaussian product; with f = 1 and a point charge, R_000 = (2 pi/p)
// exp(-u) F_0(p |P - C|^2), the potential of the product (McMurchie and
// Davidson, J. Comput. Phys. 26 (1978) 218). Derivatives with respect to the
// point are those with respect to P with the sign (-1)^deg.
//
// Tests: tests/integrals/shell_pairs/point_charges_test.cpp.
#include "integrals/shell_pairs/point_charges.hpp"

#include <cassert>

#include "integrals/auxiliary/boys.hpp"
#include "integrals/auxiliary/hermite_coulomb.hpp"
#include "integrals/auxiliary/hermite_packed.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

constexpr double kPi32 = 5.568327996831708;

struct Scratch {
  double* block;
  double* boys;
  double* W;
  Scratch() {
    block = arena_alloc<double>(kBoysOrders + kCubeSize);
    boys = block;
    W = block + kBoysOrders;
  }
  ~Scratch() { arena_free(block); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
};

// R_tuv up to order m for the record and the point into s.W.
void cube(Scratch& s, const PrimitivePair& r, const double* C, double zeta, double f, int m) {
  assert(m >= 0 && m <= kBoysMaxOrder);
  const double alpha = zeta != 0.0 ? r.p * zeta / (zeta + r.p) : r.p;
  const double Q[3] = {r.centre[0] - C[0], r.centre[1] - C[1], r.centre[2] - C[2]};
  const double R2 = Q[0] * Q[0] + Q[1] * Q[1] + Q[2] * Q[2];
  Fint(s.boys, m, R2, alpha, f * r.prefactor / kPi32);
  Wint(s.W, s.boys, Q, m);
}

}  // namespace

void Vijq(PrimitivePair* pairs, const double* points, const double* zetas, const double* charges, int npairs,
          int npoints, int clearpot) {
  if (npairs <= 0) return;
  Scratch s;
  const int32_t* Kx = cube_offsets();
  for (int k = 0; k < npairs; ++k) {
    PrimitivePair& r = pairs[k];
    const int n = h3(r.L);
    if (clearpot != 0) clear(r.potential, int64_t{npoints} * n, 0.0);
    for (int i = 0; i < npoints; ++i) {
      cube(s, r, points + 3 * i, zetas[i], -1.0, r.L);
      Wmul(r.potential + int64_t{i} * n, s.W, charges + i, Kx, n, 1);
    }
  }
}

void Vqij(double* out, const double* point, const PrimitivePair* pairs, int npairs, int ncomp, double zeta,
          double factor) {
  clear(out, ncomp, 0.0);
  if (npairs <= 0) return;
  Scratch s;
  const int32_t* Kx = cube_offsets();
  for (int k = 0; k < npairs; ++k) {
    const PrimitivePair& r = pairs[k];
    const int n = h3(r.L);
    cube(s, r, point, zeta, 1.0, r.L);
    for (int q = 0; q < ncomp; ++q) {
      double v = 0.0;
      Wmul(&v, s.W, r.density + int64_t{q} * n, Kx, 1, n);
      out[q] += factor * v;
    }
  }
}

void Vqxij(double* out, const double* point, const PrimitivePair* fits, int nfits, int lout, double zeta,
           double factor) {
  if (nfits <= 0) return;
  Scratch s;
  const int32_t* Kx = cube_offsets();
  const int no = h3(lout);
  wneg(out, lout);
  for (int k = 0; k < nfits; ++k) {
    const PrimitivePair& r = fits[k];
    cube(s, r, point, zeta, -factor, r.L + lout);
    Wmul(out, s.W, r.density, Kx, no, h3(r.L));
  }
  wneg(out, lout);
}

void DijVn(double* out, const double* points, const double* zetas, const PrimitivePair* pairs, int npairs,
           int npoints, int lout) {
  if (npairs <= 0) return;
  Scratch s;
  const int32_t* Kx = cube_offsets();
  const int no = h3(lout);
  for (int k = 0; k < npairs; ++k) {
    const PrimitivePair& r = pairs[k];
    for (int i = 0; i < npoints; ++i) {
      cube(s, r, points + 3 * i, zetas != nullptr ? zetas[i] : 0.0, 1.0, r.L + lout);
      double* o = out + int64_t{i} * no;
      wneg(o, lout);
      Wmul(o, s.W, r.density, Kx, no, h3(r.L));
      wneg(o, lout);
    }
  }
}

void V0kDij(double* out, const double* points, const PrimitivePair* pairs, int npoints, int npairs, int ndens) {
  if (npairs <= 0 || npoints <= 0) return;
  Scratch s;
  const int32_t* Kx = cube_offsets();
  for (int k = 0; k < npairs; ++k) {
    const PrimitivePair& r = pairs[k];
    const int n = h3(r.L);
    for (int i = 0; i < npoints; ++i) {
      cube(s, r, points + 3 * i, 0.0, 1.0, r.L);
      for (int d = 0; d < ndens; ++d) {
        double v = 0.0;
        Wmul(&v, s.W, r.density + int64_t{d} * n, Kx, 1, n);
        out[int64_t{d} * npoints + i] += v;
      }
    }
  }
}

}  // namespace qv
