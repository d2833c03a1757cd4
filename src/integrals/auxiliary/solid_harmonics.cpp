// Cartesian-to-solid-harmonic transforms: sph = C_l cart (mode 0),
// cart = C_l^T sph (mode 1), sph = D_l cart (mode -2), one degree at a time
// through the generated members of gen/spharm.hpp (nonzero entries only,
// constants rounded once from exact values); spharm2 applies them to the
// rows and then the columns of a pair block. Tests:
// tests/integrals/auxiliary/solid_harmonics_test.cpp (25-digit table, naive products
// with solid_cl/solid_dl, round trips).
#include "integrals/auxiliary/solid_harmonics.hpp"

#include "integrals/auxiliary/angular_index.hpp"
#include "integrals/auxiliary/gen/spharm.hpp"

namespace qv {

namespace {

using ToHarm = void (*)(const double*, double*);
using ToCart = void (*)(double*, const double*);

constexpr ToHarm kByC[] = {spharm_c0, spharm_c1, spharm_c2, spharm_c3, spharm_c4,
                           spharm_c5, spharm_c6, spharm_c7, spharm_c8, spharm_c9};
constexpr ToCart kByCt[] = {spharm_t0, spharm_t1, spharm_t2, spharm_t3, spharm_t4,
                            spharm_t5, spharm_t6, spharm_t7, spharm_t8, spharm_t9};
constexpr ToHarm kByD[] = {spharm_d0, spharm_d1, spharm_d2, spharm_d3, spharm_d4,
                           spharm_d5, spharm_d6, spharm_d7, spharm_d8, spharm_d9};

constexpr int kMaxCart = ncart(kSpharmMaxDegree);
constexpr int kMaxHarm = nharm(kSpharmMaxDegree);

// Scratch of spharm2, overwritten on every call: the half-transformed block
// (element (i, k) at i + ncart(la) k), one Cartesian and one harmonic vector.
double c[kMaxCart * kMaxHarm];
double ai[kMaxCart];
double ci[kMaxHarm];

bool in_range(int l) { return static_cast<unsigned>(l) <= static_cast<unsigned>(kSpharmMaxDegree); }

}  // namespace

double* spharm(double* cart, double* sph, int l, int mode) {
  if (!in_range(l)) return cart;
  if (mode == 0)
    kByC[l](cart, sph);
  else if (mode == 1)
    kByCt[l](cart, sph);
  else if (mode == -2)
    kByD[l](cart, sph);
  return cart;
}

void spharm2(double* cartblock, double* sphblock, int la, int lb, int mode) {
  if (mode != 0 && mode != 1 && mode != -2) return;
  if (!in_range(la) || !in_range(lb)) return;
  const int na = ncart(la), nb = ncart(lb), ha = nharm(la), hb = nharm(lb);
  if (mode == 1) {
    for (int k = 0; k < hb; ++k) spharm(c + na * k, sphblock + ha * k, la, 1);
    for (int i = 0; i < na; ++i) {
      for (int k = 0; k < hb; ++k) ci[k] = c[i + na * k];
      spharm(ai, ci, lb, 1);
      for (int j = 0; j < nb; ++j) cartblock[i + na * j] = ai[j];
    }
    return;
  }
  // Second index through C_lb first, then the first through C_la or D_la.
  for (int i = 0; i < na; ++i) {
    for (int j = 0; j < nb; ++j) ai[j] = cartblock[i + na * j];
    spharm(ai, ci, lb, 0);
    for (int k = 0; k < hb; ++k) c[i + na * k] = ci[k];
  }
  for (int k = 0; k < hb; ++k) spharm(c + na * k, sphblock + ha * k, la, mode);
}

}  // namespace qv
