// The sGrid and its constructions.
//
// Record "sGrid", host byte order, no padding: natom, nshell, ntotal,
// ishell[natom + 1], lbase[natom], nang[nshell], apow, afac, hlog, acc, rthr,
// escale[natom], alpha[natom], rcut2[natom], axes[9 natom], rad[nshell],
// wrad[nshell]: 56 + 104 natom + 20 nshell bytes.
//
// Radial map of both constructions: shell i at s = i h, u = exp(-2 (s - ln a)),
// r = exp(s - u/8), wrad = 4 pi h r^3 (1 + u/4): logarithmic far outside the
// atom's inner length a = sqrt(0.5/a_max), collapsing doubly exponentially
// inside it. sgrid_b ends every atom at one outer radius R = grid_re(eps1)/
// sqrt(c), c = 2 min(0.5, smallest exponent); sgrid_b0 ends each atom where the
// normalised densities r^2l exp(-p r^2) of its extreme exponents fall below
// eps2, skipping angular momenta the atom does not have.
// Tests: tests/dft/grids/sgrid_test.cpp.
#include "dft/grids/sgrid.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dft/grids/grid_parameters.hpp"
#include "dft/grids/lebedev.hpp"
#include "molecule/molecule_basis/basis_queries.hpp"
#include "molecule/molecule_basis/radial_integrals.hpp"
#include "numlib/numerics/index_lists.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

constexpr double kFourPi = 12.566370614359172;
constexpr double kLn2 = 0.6931471805599453;
constexpr int kScan = 128;  // shells scanned beyond each end estimate

// Bytes of the arrays behind the 128-byte sGrid header: doubles first so that
// every array is aligned.
int64_t sgrid_array_bytes(int64_t natom, int64_t nshell) {
  return 8 * (12 * natom + 2 * nshell) + 4 * (2 * natom + 1 + nshell);
}

// Radius, and the factor (1 + u/4) of the weight, of shell i for inner scale
// ln a = lna.
void shell_at(double* r, double* f, int i, double h, double lna) {
  const double s = i * h;
  const double u = std::exp(-2.0 * (s - lna));
  *r = std::exp(s - 0.125 * u);
  *f = 1.0 + 0.25 * u;
}

void fill(double* rad, double* wrad, int first, int count, double h, double lna) {
  if (rad == nullptr && wrad == nullptr) return;
  for (int k = 0; k < count; ++k) {
    double r, f;
    shell_at(&r, &f, first + k, h, lna);
    if (rad != nullptr) rad[k] = r;
    if (wrad != nullptr) wrad[k] = kFourPi * h * r * r * r * f;
  }
}

void identity(double* axes) {
  for (int k = 0; k < 9; ++k) axes[k] = k % 4 == 0 ? 1.0 : 0.0;
}

}  // namespace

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

SGrid* sgrid_r(const char* name) {
  int32_t counts[2];
  disk_read(name, 0, counts, 8);
  SGrid* g = sgrid_m(counts[0], counts[1]);
  const int64_t na = g->natom;
  const int64_t ns = g->nshell;
  disk_read(name, -1, &g->ntotal, 4);
  disk_read(name, -1, g->ishell, 4 * (na + 1));
  disk_read(name, -1, g->lbase, 4 * na);
  disk_read(name, -1, g->nang, 4 * ns);
  disk_read(name, -1, &g->apow, 8);
  disk_read(name, -1, &g->afac, 8);
  disk_read(name, -1, &g->hlog, 8);
  disk_read(name, -1, &g->acc, 8);
  disk_read(name, -1, &g->rthr, 8);
  disk_read(name, -1, g->escale, 8 * na);
  disk_read(name, -1, g->alpha, 8 * na);
  disk_read(name, -1, g->rcut2, 8 * na);
  disk_read(name, -1, g->axes, 72 * na);
  disk_read(name, -1, g->rad, 8 * ns);
  disk_read(name, -1, g->wrad, 8 * ns);
  // The walks index shells through ishell and size spheres by nang.
  if (g->ishell[0] != 0 || g->ishell[na] != g->nshell)
    stopf("\n sgrid_r: '%s' lists shells %d to %d of %d\n", name, g->ishell[0], g->ishell[na], g->nshell);
  for (int64_t a = 0; a < na; ++a)
    if (g->ishell[a + 1] < g->ishell[a]) stopf("\n sgrid_r: '%s' atom %lld has shells out of order\n", name, (long long)(a + 1));
  for (int64_t s = 0; s < ns; ++s)
    if (g->nang[s] < 1 || g->nang[s] > kLebedevMaxPoints || lsphere(g->nang[s]) < 0)
      stopf("\n sgrid_r: '%s' shell %lld has a sphere of %d points\n", name, (long long)(s + 1), g->nang[s]);
  return g;
}

SGrid* sgrid_s(SGrid* grid) {
  int32_t counts[2] = {0, 0};
  if (master) {
    counts[0] = grid->natom;
    counts[1] = grid->nshell;
  }
  mpi_message(counts, 2, kMsgInt32, 0, 'b');
  SGrid* g = master ? grid : sgrid_m(counts[0], counts[1]);
  const int64_t na = g->natom;
  const int64_t ns = g->nshell;
  mpi_message(&g->ntotal, 1, kMsgInt32, 0, 'b');
  mpi_message(g->ishell, na + 1, kMsgInt32, 0, 'b');
  mpi_message(g->lbase, na, kMsgInt32, 0, 'b');
  mpi_message(g->nang, ns, kMsgInt32, 0, 'b');
  mpi_message(&g->apow, 1, kMsgDouble, 0, 'b');
  mpi_message(&g->afac, 1, kMsgDouble, 0, 'b');
  mpi_message(&g->hlog, 1, kMsgDouble, 0, 'b');
  mpi_message(&g->acc, 1, kMsgDouble, 0, 'b');
  mpi_message(&g->rthr, 1, kMsgDouble, 0, 'b');
  mpi_message(g->escale, na, kMsgDouble, 0, 'b');
  mpi_message(g->alpha, na, kMsgDouble, 0, 'b');
  mpi_message(g->rcut2, na, kMsgDouble, 0, 'b');
  mpi_message(g->axes, 9 * na, kMsgDouble, 0, 'b');
  mpi_message(g->rad, ns, kMsgDouble, 0, 'b');
  mpi_message(g->wrad, ns, kMsgDouble, 0, 'b');
  return g;
}

int rw_b(double* rad, double* wrad, double a, double R, double h, double eps2) {
  const double lna = std::log(a);
  const int i0 = static_cast<int>((lna - 0.5) / h);
  const int j0 = static_cast<int>((std::log(R) + 0.5) / h);
  int first = i0 - (kScan - 1);
  for (int i = i0; i > i0 - kScan; --i) {
    double r, f;
    shell_at(&r, &f, i, h, lna);
    if (eps2 >= 4.0 * h * f * r * r / (a * std::sqrt(3.141592653589793 * a))) {
      first = i + 1;
      break;
    }
  }
  int end = j0 + kScan;
  for (int j = j0; j < j0 + kScan; ++j) {
    double r, f;
    shell_at(&r, &f, j, h, lna);
    if (r > R) {
      end = j;
      break;
    }
  }
  const int count = std::max(0, end - first);
  fill(rad, wrad, first, count, h, lna);
  return count;
}

int rw_b0(double* rad, double* wrad, const AtomicBasisBlock* b, int nextra, double h, double eps2) {
  const int nl = b->lmax + 1;
  double* store = arena_alloc<double>(4 * nl);
  double* p = store;           // 2 x largest exponent of each l (0: l missing)
  double* q = store + nl;      // 2 x smallest
  double* np = store + 2 * nl; // normalisers of p and q
  double* nq = store + 3 * nl;
  double pmax = 0.0, qmin = 0.0;
  bool any = false;
  for (int l = 0; l < nl; ++l) {
    p[l] = 2.0 * almax_b(b, l);
    q[l] = 2.0 * almin_b(b, l);
    // An angular momentum the atom lacks has no exponent to take a logarithm of.
    if (!(p[l] > 0.0) || !(q[l] > 0.0)) {
      p[l] = q[l] = 0.0;
      continue;
    }
    np[l] = kFourPi / S1r(2 * l + 2, p[l]);
    nq[l] = kFourPi / S1r(2 * l + 2, q[l]);
    pmax = any ? std::max(pmax, p[l]) : p[l];
    qmin = any ? std::min(qmin, q[l]) : q[l];
    any = true;
  }
  int count = 0;
  if (any) {
    const double lmax = std::log(pmax);
    const double lmin = std::log(qmin);
    const double lna = -0.5 * lmax;
    const int i0 = static_cast<int>((-0.5 - 0.5 * lmax) / h);
    const int j0 = static_cast<int>((0.5 - 0.5 * lmin) / h);
    // Whether shell i is still needed at the inner (power 2) or outer (power 3) end.
    auto needed = [&](int i, const double* e, const double* norm, int power) {
      double r, f;
      shell_at(&r, &f, i, h, lna);
      for (int l = 0; l < nl; ++l) {
        if (e[l] == 0.0) continue;
        const double v = norm[l] * std::pow(r, 2 * l) * std::exp(-e[l] * r * r) * std::pow(r, power) * f * h;
        if (eps2 < v) return true;
      }
      return false;
    };
    int first = i0 - (kScan - 1);
    for (int i = i0; i > i0 - kScan; --i)
      if (!needed(i, p, np, 2)) {
        first = i + 1;
        break;
      }
    int last = j0 + kScan - 1;
    for (int j = j0; j < j0 + kScan; ++j)
      if (!needed(j, q, nq, 3)) {
        last = j - 1;
        break;
      }
    last += nextra;
    count = std::max(0, last - first + 1);
    fill(rad, wrad, first, count, h, lna);
  }
  arena_free(store);
  return count;
}

namespace {

// Counts every atom's shells, makes the sGrid, fills the shells and sets the
// angular sizes; radial(a, rad, wrad) gives atom a's shells.
template <class Radial>
SGrid* build(const BasisBlock* basis, Radial radial) {
  const int natom = basis->natom;
  int64_t total = 0;
  for (int a = 0; a < natom; ++a) total += radial(a, nullptr, nullptr);
  if (total > INT32_MAX) stopf("\n sGrid: %lld shells are too many\n", static_cast<long long>(total));
  SGrid* g = sgrid_m(natom, static_cast<int>(total));
  g->ishell[0] = 0;
  int64_t points = 0;
  for (int a = 0; a < natom; ++a) {
    const int first = g->ishell[a];
    const int n = radial(a, g->rad + first, g->wrad + first);
    identity(g->axes + 9 * a);
    g->lbase[a] = 4 * basis->atoms[a]->lmax;
    const int nang = msphere(g->lbase[a]);
    for (int k = 0; k < n; ++k) g->nang[first + k] = nang;
    points += int64_t{n} * nang;
    g->ishell[a + 1] = first + n;
  }
  if (points > INT32_MAX) stopf("\n sGrid: %lld points are too many\n", static_cast<long long>(points));
  g->ntotal = static_cast<int32_t>(points);
  return g;
}

}  // namespace

SGrid* sgrid_b(const BasisBlock* basis, double eps1, double eps2) {
  double re, de;
  grid_re(&re, eps1);
  grid_de(&de, eps1);
  const double h = kLn2 / de;
  double c = 0.5;
  for (int a = 0; a < basis->natom; ++a) c = std::min(c, amin_b(basis->atoms[a]));
  c *= 2.0;
  const double R = re / std::sqrt(c);
  SGrid* g = build(basis, [&](int a, double* rad, double* wrad) {
    return rw_b(rad, wrad, std::sqrt(0.5 / amax_b(basis->atoms[a])), R, h, eps2);
  });
  g->rthr = eps2;
  g->hlog = h;
  g->acc = eps1;
  grid_pe(g, &g->afac, eps1);
  for (int a = 0; a < g->natom; ++a) {
    g->escale[a] = c;
    g->alpha[a] = c * g->afac;
    g->rcut2[a] = R * R;
  }
  return g;
}

SGrid* sgrid_b0(const BasisBlock* basis, int nextra, double h, double eps2) {
  SGrid* g = build(basis, [&](int a, double* rad, double* wrad) {
    return rw_b0(rad, wrad, basis->atoms[a], nextra, h, eps2);
  });
  g->hlog = h;
  g->rthr = eps2;
  for (int a = 0; a < g->natom; ++a) g->escale[a] = g->alpha[a] = g->rcut2[a] = 0.0;
  return g;
}

void sgrid_a(SGrid* g, const BasisBlock* basis, double eps2) {
  for (int a = 0; a < g->natom; ++a) {
    const AtomicBasisBlock* b = basis->atoms[a];
    if (b->np < 1) {  // an atom without functions reaches nowhere
      g->escale[a] = g->rcut2[a] = g->alpha[a] = 0.0;
      continue;
    }
    const double amin = std::fabs(b->exps[iamin(b->exps, b->np)]);
    g->escale[a] = 2.0 * amin;
    g->rcut2[a] = -std::log(eps2) / (2.0 * amin);
    g->alpha[a] = g->escale[a] * g->afac;
  }
}

void sgrid_pl(const SGrid* g) {
  std::printf("\n grid\n");
  for (int a = 0; a < g->natom; ++a) {
    int np = 0, lmax = 0;
    for (int s = g->ishell[a]; s < g->ishell[a + 1]; ++s) {
      np += g->nang[s];
      lmax = std::max(lmax, lsphere(g->nang[s]));
    }
    std::printf(" atom %3d: nr = %3d, np = %5d, l = %3d\n", a + 1, g->ishell[a + 1] - g->ishell[a], np, lmax);
    for (int s = g->ishell[a]; s < g->ishell[a + 1]; ++s)
      std::printf("%15.10lf %15.10lf  %3d %4d\n", g->rad[s], std::cbrt(g->wrad[s]), lsphere(g->nang[s]), g->nang[s]);
  }
  // An empty sGrid has no points per atom.
  std::printf(" atom  * :           np = %5d\n", g->natom > 0 ? g->ntotal / g->natom : 0);
  std::fflush(stdout);
}

void rwee(double* r, double* dr, int i, double b, double c, double s0, double h) {
  const double e = std::exp(-b * (s0 + i * h));
  *r = std::exp(i * h - c * e);
  *dr = (1.0 + b * c * e) * *r * h;
}

double rw_fe(int n, double A, double b, double r) {
  double p = 1.0, x = r;
  for (int k = n; k > 0; k >>= 1) {
    if (k & 1) p *= x;
    x *= x;
  }
  return A * p * std::exp(-b * r * r);
}

void as_b0(double* out1, double* out2, const AtomicBasisBlock* block, double x) {
  *out1 = 2.0 * amin_b(block);
  *out2 = x / *out1;
}

}  // namespace qv
