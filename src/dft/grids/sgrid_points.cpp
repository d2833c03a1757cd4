// sGrid points and weights. Shell j of atom a: angq with factor wrad/4pi, so
// a point's weight is wrad times its Lebedev weight, then times the
// partition: apfe with the sGrid's widths alpha and power apow over the
// shell's neighbours (kw < 1), or w1polyn of order 4 over all atoms.
// sgrid_KSbb: per shell, M(d) = sum over the sphere of degree d of
// w v phi phi^T (v = 1 + sum over neighbours of e^(-b r^2)/sqrt(r^2 + 2^-48)),
// from the smallest usable degree of the atom's base level upwards; the shell
// keeps the degree before the first change whose largest block measure
// (amaxmm over atom and angular-momentum blocks) is within eps1 hlog.
// Tests: tests/dft/grids/sgrid_test.cpp and grid_mpi_test.cpp.
#include "dft/grids/sgrid_points.hpp"

#include <cmath>

#include "dft/grids/basis_values.hpp"
#include "dft/grids/cell_weights.hpp"
#include "dft/grids/grid_walk.hpp"
#include "dft/grids/lebedev.hpp"
#include "dft/grids/partition.hpp"
#include "dft/grids/placement.hpp"
#include "dft/grids/potential_kernels.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr double kFourPi = 12.566370614359172;
constexpr int kBeckeOrder = 4;

// Partition factor of one point of a shell of atom a.
double share(const SGrid* g, const double* coords, const double* P, const int32_t* list, int pos, int nlist, int a,
             int kw) {
  double w = 1.0;
  if (kw < 1)
    apfe(&w, nullptr, nullptr, g->alpha, P, coords, g->apow, list, pos, nlist, 0);
  else
    w1polyn(&w, P, coords, kBeckeOrder, a, g->natom);
  return w;
}

// Boundaries of the function blocks of every atom and angular momentum
// (shells are ordered by l within an atom), first 0, last nbf.
void function_blocks(int32_t* out, const BasisBlock* basis) {
  int k = 0;
  for (int a = 0; a < basis->natom; ++a) {
    const AtomicBasisBlock* b = basis->atoms[a];
    for (int l = 0; l <= b->lmax; ++l) out[k++] = basis->fatom[a] + b->fshell[b->fsl[l]];
  }
  out[k] = basis->nbf;
}

}  // namespace

void sgridW(double* weights, double* points, const double* coords, const SGrid* g, int kw) {
  double* pts = arena_alloc<double>(4 * int64_t{kLebedevMaxPoints});
  double* wts = pts + 3 * kLebedevMaxPoints;
  int32_t* list = arena_alloc<int32_t>(g->natom + 1);
  const int64_t npt = g->ntotal;
  double* W = master ? weights : arena_alloc<double>(npt > 0 ? npt : 1);
  clear(W, npt, 0.0);
  int64_t base = 0;
  for (int a = 0; a < g->natom; ++a)
    for (int j = g->ishell[a]; j < g->ishell[a + 1]; ++j) {
      int32_t pos = 0;
      int nlist = 0;
      if (kw < 1) nlist = grid_nadj(list, &pos, coords, g->rcut2, a, g->natom, g->rad[j]);
      const int n = g->nang[j];
      angq(pts, wts, coords + 3 * int64_t{a}, g->axes + 9 * int64_t{a}, n, g->rad[j], g->wrad[j] / kFourPi);
      if (master && points != nullptr) copy(points + 3 * base, pts, 3 * int64_t{n});
      for (int k = Iproc; k < n; k += Nproc) W[base + k] = wts[k] * share(g, coords, pts + 3 * k, list, pos, nlist, a, kw);
      base += n;
    }
  mpi_message(W, npt, kMsgDouble, 0, '+');
  arena_free(pts);
}

void sgrid_W(double* weights, double* points, const double* coords, const SGrid* g, const int32_t* owner, int me) {
  double* pts = arena_alloc<double>(4 * int64_t{kLebedevMaxPoints});
  double* wts = pts + 3 * kLebedevMaxPoints;
  int64_t count = 0;
  for (int a = 0; a < g->natom; ++a)
    for (int j = g->ishell[a]; j < g->ishell[a + 1]; ++j) {
      if (owner[j] != me) continue;
      const int n = g->nang[j];
      angq(pts, wts, coords + 3 * int64_t{a}, g->axes + 9 * int64_t{a}, n, g->rad[j], g->wrad[j] / kFourPi);
      if (points != nullptr) copy(points + 3 * count, pts, 3 * int64_t{n});
      for (int k = 0; k < n; ++k) {
        double w;
        w1polyn(&w, pts + 3 * k, coords, kBeckeOrder, a, g->natom);
        weights[count + k] = wts[k] * w;
      }
      count += n;
    }
  arena_free(pts);
}

void grid_ua(double* out, const double* P, const double* coords, const int32_t* list, int n, double a, double b) {
  double v = 1.0;
  for (int k = 0; k < n; ++k) {
    const double* R = coords + 3 * int64_t{list[k]};
    const double dx = P[0] - R[0], dy = P[1] - R[1], dz = P[2] - R[2];
    const double r2 = dx * dx + dy * dy + dz * dz;
    v += std::exp(-a * r2) / std::sqrt(r2 + b);
  }
  *out = v;
}

double sgrid_umax(const double* P, const double* coords, int n) {
  if (n <= 0) return 4294967296.0;  // 2^32
  const double* R = coords + 3 * int64_t{n - 1};
  const double dx = P[0] - R[0], dy = P[1] - R[1], dz = P[2] - R[2];
  return 1.0 / std::sqrt(dx * dx + dy * dy + dz * dz + 5.421010862427522e-20);  // 2^-64
}

void sgrid_KSbb(SGrid* g, BasisBlock* basis, int kw, double eps1, double b) {
  bfsiz(basis, eps1 * 0.0009765625);  // 2^-10
  const int natom = g->natom;
  const int nbf = basis->nbf;
  const int64_t packed = packed_size(nbf);
  const double* coords = basis->xyz;
  double* pts = arena_alloc<double>(4 * int64_t{kLebedevMaxPoints} + 2 * packed + nbf + 1);
  double* wts = pts + 3 * kLebedevMaxPoints;
  double* M = wts + kLebedevMaxPoints;
  double* Mprev = M + packed;
  double* values = Mprev + packed;
  int32_t* list = arena_alloc<int32_t>(2 * (int64_t{natom} + 1) + nbf);
  int32_t* offs = list + natom + 1;
  int32_t* index = offs + natom + 1;
  int nblock = 0;
  for (int a = 0; a < natom; ++a) nblock += basis->atoms[a]->lmax + 1;
  int32_t* blocks = arena_alloc<int32_t>(nblock + 1);
  function_blocks(blocks, basis);
  for (int s = 0; s < g->nshell; ++s) g->nang[s] = 0;
  if (master)
    for (int a = 0; a < natom; ++a) grid_axes(g->axes + 9 * int64_t{a}, coords, a, natom, g->escale[a]);
  mpi_message(g->axes, 9 * int64_t{natom}, kMsgDouble, 0, 'b');
  const double threshold = eps1 * g->hlog;
  for (int a = 0; a < natom; ++a)
    for (int j = g->ishell[a]; j < g->ishell[a + 1]; ++j) {
      if (j % Nproc != Iproc) continue;
      int32_t pos = 0;
      const int nlist = grid_nadj(list, &pos, coords, g->rcut2, a, natom, g->rad[j]);
      const int d0 = lsphere(msphere(g->lbase[a]));
      int chosen = d0, previous = d0;
      clear(M, packed, 0.0);
      for (int d = d0; d <= kLebedevMaxDegree; d += 2) {
        const int n = nsphere(d);
        if (n <= 0) continue;
        angq(pts, wts, coords + 3 * int64_t{a}, g->axes + 9 * int64_t{a}, n, g->rad[j], g->wrad[j] / kFourPi);
        copy(Mprev, M, packed);
        clear(M, packed, 0.0);
        for (int k = 0; k < n; ++k) {
          const double* P = pts + 3 * k;
          const double w = wts[k] * share(g, coords, P, list, pos, nlist, a, kw);
          double v = 1.0;
          if (b > 0.0 && nlist > 0) grid_ua(&v, P, coords, list, nlist, b, 3.552713678800501e-15);  // 2^-48
          const int nv = bfval0(basis, P, list, values, index, offs);
          const double one = 1.0;
          grid_V0bbNN(M, &one, values, index, 1, nv, w * v);
        }
        for (int64_t t = 0; t < packed; ++t) Mprev[t] -= M[t];
        const double m = amaxmm(Mprev, blocks, nblock);
        if (m <= threshold) {
          chosen = d == d0 ? d0 : previous;
          break;
        }
        chosen = d;
        previous = d;
      }
      g->nang[j] = chosen;
    }
  mpi_message(g->nang, g->nshell, kMsgInt32, 0, '+');
  mpi_message(g->nang, g->nshell, kMsgInt32, 0, 'b');
  int64_t total = 0;
  for (int s = 0; s < g->nshell; ++s) {
    g->nang[s] = nsphere(g->nang[s]);
    total += g->nang[s];
  }
  g->ntotal = static_cast<int32_t>(total);
  arena_free(pts);
}

}  // namespace qv
