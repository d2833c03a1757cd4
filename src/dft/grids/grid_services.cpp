// Grid services used outside the grid code.
//
// nsphere: Lebedev sphere sizes by algebraic degree, one table entry per
//   pair of degrees 2k, 2k + 1; a negative entry marks a degree whose rule
//   is not built or has negative weights (V. I. Lebedev, D. N. Laikov,
//   Doklady Mathematics 59 (1999) 477, for the sizes).
// radq: logarithmic radial map of Mura and Knowles (J. Chem. Phys. 104 (1996)
//   9848) with power 3: r = -a ln(1 - c^3), c = (i + 1)/(n + 1), and its
//   Jacobian w = dr/di = a/(n + 1) 3c^2/(1 - c^3).
// sgrid_m, sgrid_w: the sGrid block and record (56 + 104 natom + 20 nshell
//   bytes); wrgrid: the Grid record (68 + 92 natom + 8 nshell + 8 nlevel).
// Tested by tests/dft/grids/grid_services_test.cpp.
#include "dft/grids/grid_services.hpp"

#include <cmath>
#include <cstdio>

#include "control/runtime/arena.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"

namespace qv {

namespace {

constexpr int kMaxDegree = 131;

// Entry k: the Lebedev sphere of degrees 2k and 2k + 1.
constexpr int32_t kSphereSize[kMaxDegree / 2 + 1] = {
    0,     6,     14,    26,    38,    50,    -74,   86,    110,   146,   170,   194,   -230,  -266,
    302,   350,   -386,  434,   -482,  -530,  590,   -650,  -698,  770,   -830,  -890,  974,   -1046,
    -1118, 1202,  -1274, -1358, 1454,  -1538, -1622, 1730,  -1814, -1910, 2030,  -2126, -2222, 2354,
    -2450, -2558, 2702,  -2810, -2930, 3074,  -3182, -3314, 3470,  -3590, -3722, 3890,  -4010, -4154,
    4334,  -4466, -4610, 4802,  -4934, -5090, 5294,  -5438, -5606, 5810};

// Bytes of the arrays behind the 128-byte sGrid header: doubles first so that
// every array is aligned.
int64_t sgrid_array_bytes(int64_t natom, int64_t nshell) {
  return 8 * (12 * natom + 2 * nshell) + 4 * (2 * natom + 1 + nshell);
}

}  // namespace

int nsphere(int degree) {
  if (degree < 2 || degree > kMaxDegree) return 0;
  return kSphereSize[degree / 2];
}

void radq(double* r, double* w, int n, int i, double a) {
  const double c = static_cast<double>(i + 1) / static_cast<double>(n + 1);
  const double c3 = c * c * c;
  // log1p keeps the inner shells, where c^3 is tiny, at full precision.
  *r = -a * std::log1p(-c3);
  *w = a / static_cast<double>(n + 1) * 3.0 * c * c / (1.0 - c3);
}

int64_t sgrid_bytes(int64_t natom, int64_t nshell) { return 56 + 104 * natom + 20 * nshell; }

SGrid* sgrid_m(int natom, int nshell) {
  if (natom < 0 || nshell < 0) stopf("\n sGrid: %d atoms, %d shells?\n", natom, nshell);
  const int64_t bytes = static_cast<int64_t>(sizeof(SGrid)) + sgrid_array_bytes(natom, nshell);
  auto* g = static_cast<SGrid*>(memm(nullptr, static_cast<uint64_t>(bytes), 1));
  *g = SGrid{};
  g->natom = natom;
  g->nshell = nshell;
  auto* d = reinterpret_cast<double*>(g + 1);
  g->escale = d;
  g->alpha = d + natom;
  g->rcut2 = d + 2 * static_cast<int64_t>(natom);
  g->axes = d + 3 * static_cast<int64_t>(natom);
  g->rad = d + 12 * static_cast<int64_t>(natom);
  g->wrad = g->rad + nshell;
  auto* k = reinterpret_cast<int32_t*>(g->wrad + nshell);
  g->ishell = k;
  g->lbase = k + natom + 1;
  g->nang = g->lbase + natom;
  return g;
}

void sgrid_w(const char* name, const SGrid* g) {
  const int64_t na = g->natom;
  const int64_t ns = g->nshell;
  disk_alloc(name, sgrid_bytes(na, ns));
  disk_write(name, 0, &g->natom, 4);
  disk_write(name, -1, &g->nshell, 4);
  disk_write(name, -1, &g->ntotal, 4);
  disk_write(name, -1, g->ishell, 4 * (na + 1));
  disk_write(name, -1, g->lbase, 4 * na);
  disk_write(name, -1, g->nang, 4 * ns);
  disk_write(name, -1, &g->apow, 8);
  disk_write(name, -1, &g->afac, 8);
  disk_write(name, -1, &g->hlog, 8);
  disk_write(name, -1, &g->acc, 8);
  disk_write(name, -1, &g->rthr, 8);
  disk_write(name, -1, g->escale, 8 * na);
  disk_write(name, -1, g->alpha, 8 * na);
  disk_write(name, -1, g->rcut2, 8 * na);
  disk_write(name, -1, g->axes, 72 * na);
  disk_write(name, -1, g->rad, 8 * ns);
  disk_write(name, -1, g->wrad, 8 * ns);
}

int64_t grid_bytes(int64_t natom, int64_t nshell, int64_t nlevel) { return 92 * natom + 8 * nshell + 8 * nlevel + 68; }

void wrgrid(const char* name, const GridBlock* g) {
  // The level arrays hold kGridLevels entries; counts index the arrays.
  if (g->natom < 0 || g->nshell < 0 || g->nlevel < 0 || g->nlevel > kGridLevels || (g->natom == 0 && g->nshell > 0))
    stopf("\n Grid '%s': %d atoms, %d shells, %d levels?\n", name, g->natom, g->nshell, g->nlevel);
  const int64_t na = g->natom;
  disk_alloc(name, grid_bytes(na, g->nshell, g->nlevel));
  disk_write(name, 0, &g->natom, 4);
  disk_write(name, -1, &g->nshell, 4);
  disk_write(name, -1, g->accuracy, 16);
  disk_write(name, -1, g->cutoff, 16);
  disk_write(name, -1, &g->type, 4);
  disk_write(name, -1, &g->use43, 4);
  disk_write(name, -1, g->ngrid, 8);
  disk_write(name, -1, g->maxdeg, 8);
  disk_write(name, -1, &g->nlevel, 4);
  disk_write(name, -1, g->degree, 4 * static_cast<int64_t>(g->nlevel));
  disk_write(name, -1, g->npoint, 4 * static_cast<int64_t>(g->nlevel));
  disk_write(name, -1, g->nr, 4 * na);
  disk_write(name, -1, g->axes, 72 * na);
  disk_write(name, -1, g->rscale, 8 * na);
  disk_write(name, -1, g->natpt, 8 * na);
  disk_write(name, -1, na > 0 ? g->shell[0] : nullptr, 8 * static_cast<int64_t>(g->nshell));
}

}  // namespace qv
