// Intrinsic atomic fragments of the density (print keys CHARGE_N, NEWCHARGE).
//
// share_A(x) = f_A(|x - R_A|) / sum_B f_B, rho_A = share_A rho, and f_A the
// spherical average of rho_A: the stationary point of the information
// distance integral of S - rho - rho ln(S/rho). Radial grid: the first 75
// nodes of the 80-node map r = -7 ln(1 - t^3) (r_0 ~ 1.3e-5, r_74 ~ 11.05),
// weights with 4 pi r^2; every shell starts with 50 angular points and steps
// up the Lebedev ladder while refining it changes the atom's projection by
// more than 1e-8. Charge q_A = Z_A - sum_k w_k P_A,0(k); raw moments
// -sum_k w_k r_k^l P_A,c(k).
// Work is divided by point count (atpart_npar); projections are summed on the
// master, which alone decides the refinement; F, the shell table and the flag
// are broadcast. Nothing is written to the record store.
// Tests: tests/properties/atomic_fragments_test.cpp (the division of the
// shells, the ladder, one atom's fragment equal to its whole density),
// tests/decks/prop_fragments_*.in (the charges sum to the total charge).
#include "properties/analysis/atomic_fragments.hpp"

#include <cmath>
#include <cstdio>
#include <iterator>

#include "dft/grids/basis_values.hpp"
#include "dft/grids/density_kernels.hpp"
#include "dft/grids/placement.hpp"
#include "dft/grids/radial.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "properties/analysis/fragment_functions.hpp"
#include "properties/analysis/fragment_optimisation.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

constexpr int32_t kLadder[] = {50, 110, 194, 434, 770, 1730, 3074, 5810};
constexpr int kNodes = 75;        // radial nodes used per atom
constexpr int kRule = 80;         // nodes of the radial rule they are taken from
constexpr int kPower = 3;         // power of the radial map
constexpr double kScale = 7.0;    // scale of the radial map, bohr
constexpr double kFloor = 1e-20;  // densities below are raised to it
constexpr double kTol = 1e-8;     // residual of the fixed point, and the refinement thresholds
constexpr int kMaxIter = 256;
constexpr int kPasses = 10;
constexpr double kFourPi = 12.566370614359172;
constexpr double kQuarterPi = 0.07957747154594767;
constexpr const char* kTimer = "Atomic Fragments";

// One grid of shells on this process: its points, weights and densities.
struct PointBlock {
  int start = 0, count = 0;
  int64_t points = 0;
  double* xyz = nullptr;  // one arena block: 3 coordinates per point, then W, then rho
  double* W = nullptr;
  double* rho = nullptr;
};

PointBlock build_block(const int32_t* N, int shells, const double* coords, const double* r, const double* D,
                       const BasisBlock* basis, int natoms) {
  PointBlock b;
  atpart_npar(&b.start, &b.count, N, shells);
  for (int i = b.start; i < b.start + b.count; ++i) b.points += N[i];
  b.xyz = arena_alloc<double>(5 * b.points + 1);
  b.W = b.xyz + 3 * b.points;
  b.rho = b.W + b.points;
  atpart_grid(b.xyz, b.W, coords, r, N, b.start, b.count, kNodes, natoms);
  atpart_densff(b.rho, b.xyz, D, basis, b.points, kFloor);
  return b;
}

// The projection of the shares on a grid, summed on the master.
void project(double* P, const double* F, const PointBlock& b, const double* coords, const double* w,
             const int32_t* N, int L, int natoms) {
  double E = 0.0;
  atpart_intp(&E, P, F, coords, b.rho, b.xyz, kScale, b.W, w, N, kPower, kRule, kNodes, L, 0, natoms, b.start,
              b.count);
  mpi_message(P, int64_t{natoms} * (L + 1) * (L + 1) * kNodes, kMsgDouble, 0, '+');
}

int64_t total(const int32_t* N, int n) {
  int64_t s = 0;
  for (int i = 0; i < n; ++i) s += N[i];
  return s;
}

void fragments(const char* molecule, const char* basis, const char* density) {
  timer(kTimer, '0');
  timer(kTimer, '-');
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* bas = rdbas(1, basis, mol);
  bfsiz(bas, 1e-20);
  const int natoms = mol->natom;
  const int shells = natoms * kNodes;
  if (master) {
    std::printf("\n Intrinsic Atomic Fragments of the Density:\n");
    std::fflush(stdout);
  }
  const int64_t np = packed_size(bas->nbf);
  double* D = arena_alloc<double>(np + 1);
  if (master) disk_read(density, 0, D, 8 * np);
  mpi_message(D, np, kMsgDouble, 0, 'b');

  double* F = arena_alloc<double>(int64_t{natoms} * (75 + 675 + 75 + 9) + 300);
  double* P = F + 75 * int64_t{natoms};
  double* P2 = P + 675 * int64_t{natoms};
  double* radial = P2 + 75 * int64_t{natoms};
  double* results = radial + 300;
  double* r = radial;
  double* w = radial + kNodes;
  for (int k = 0; k < kNodes; ++k) {
    radquad(r + k, w + k, kPower, k, kRule, kScale);
    w[k] *= kFourPi * r[k] * r[k];
    radial[2 * kNodes + k] = w[k] * r[k];
    radial[3 * kNodes + k] = w[k] * r[k] * r[k];
  }
  int32_t* N = arena_alloc<int32_t>(2 * int64_t{shells} + 1);
  int32_t* N2 = N + shells;
  atpart_nums(N, nullptr, shells);
  int32_t flag = 0;

  PointBlock grid;
  for (int pass = 0; pass < kPasses; ++pass) {
    grid = build_block(N, shells, mol->xyz, r, D, bas, natoms);
    if (master) {
      std::printf(" Nw=%d\n", static_cast<int>(total(N, shells)));
      std::fflush(stdout);
      if (pass > 0)
        for (int64_t e = 0; e < 75 * int64_t{natoms}; ++e) F[e] = P[e];
    }
    atpart_proj(F, mol->xyz, r, w, grid.rho, grid.xyz, kScale, kTol, grid.W, N, kPower, kRule, kNodes, 0, natoms,
                grid.start, grid.count, pass == 0 ? 1 : 0, kMaxIter);
    const int stuck = atpart_nums(N2, N, shells);
    if (stuck || flag) break;
    mpi_message(F, 75 * int64_t{natoms}, kMsgDouble, 0, 'b');
    project(P, F, grid, mol->xyz, w, N, 0, natoms);
    PointBlock fine = build_block(N2, shells, mol->xyz, r, D, bas, natoms);
    project(P2, F, fine, mol->xyz, w, N2, 0, natoms);
    if (master) {
      double df = 0.0, dq = 0.0;
      for (int A = 0; A < natoms; ++A) {
        double q = 0.0;
        for (int k = 0; k < kNodes; ++k) {
          const int i = A * kNodes + k;
          P2[i] = w[k] * (P2[i] - P[i]);
          q += P2[i];
          df = std::fmax(df, std::fabs(P2[i]));
        }
        dq = std::fmax(dq, std::fabs(q));
      }
      std::printf(" nw=%d df=%10.8lf dq=%10.8lf\n", static_cast<int>(total(N2, shells)), df, dq);
      flag = dq <= kTol || kNodes * df <= kTol ? 1 : 0;
      for (int i = 0; i < shells; ++i)
        if (std::fabs(kNodes * P2[i]) > kTol) N[i] = N2[i];
    }
    arena_free(fine.xyz);
    mpi_message(N, shells, kMsgInt32, 0, 'b');
    mpi_message(&flag, 1, kMsgInt32, 0, 'b');
    if (pass < kPasses - 1) arena_free(grid.xyz);
  }

  mpi_message(F, 75 * int64_t{natoms}, kMsgDouble, 0, 'b');
  project(P, F, grid, mol->xyz, w, N, 2, natoms);
  if (master) {
    for (int A = 0; A < natoms; ++A) {
      double* res = results + 9 * A;
      const double* PA = P + int64_t{9} * kNodes * A;
      for (int c = 0; c < 9; ++c) {
        const double* moment = radial + (c == 0 ? 1 : c < 4 ? 2 : 3) * kNodes;
        double sum = 0.0;
        for (int k = 0; k < kNodes; ++k) sum += moment[k] * PA[c * kNodes + k];
        res[c] = c == 0 ? mol->charge[A] - sum : -sum;
      }
    }
    atpart_print(mol->z, mol->xyz, results, 2, natoms);
    atpart_plot(P, r, 2, kNodes, natoms);
  }
  arena_free(mol);
  timer(kTimer, '+');
  timer(kTimer, 'r');
}

}  // namespace

int atpart_nums(int32_t* dst, const int32_t* src, int n) {
  if (src == nullptr) {
    for (int i = 0; i < n; ++i) dst[i] = kLadder[0];
    return 0;
  }
  int stuck = 0;
  for (int i = 0; i < n; ++i) {
    int step = -1;
    for (int k = 0; k + 1 < static_cast<int>(std::size(kLadder)); ++k)
      if (src[i] == kLadder[k]) step = k;
    if (step < 0) {
      dst[i] = src[i];
      stuck = 1;
    } else {
      dst[i] = kLadder[step + 1];
    }
  }
  return stuck;
}

void atpart_npar(int* start, int* count, const int32_t* nums, int n) {
  if (n <= 0) return;
  *start = 0;
  *count = 0;
  uint64_t all = 0;
  for (int i = 0; i < n; ++i) all += static_cast<uint64_t>(nums[i]);
  const uint64_t P = static_cast<uint64_t>(Nproc);
  auto target = [&](uint64_t j) { return ((j + 1) * all + P - 1) / P; };
  uint64_t c = 0;
  int i = 0, e = 0;
  for (uint64_t j = 0;; ++j) {
    const uint64_t b = target(j);
    while (c + static_cast<uint64_t>(nums[i]) < b && i != n - 1) c += static_cast<uint64_t>(nums[i++]);
    int end;
    const uint64_t with = c + static_cast<uint64_t>(nums[i]);
    // The last process takes what is left, so a trailing empty shell cannot stall the walk.
    if (with - b < b - c) {
      c = with;
      end = i + 1;
    } else {
      end = i;
    }
    if (j + 1 >= P) end = n;
    if (static_cast<int>(j) == Iproc) {
      *start = e;
      *count = end - e;
    }
    if (end >= n) return;
    e = end;
    i = end;
  }
}

void atpart_grid(double* xyz, double* W, const double* coords, const double* r, const int32_t* nums, int start,
                 int count, int n, int natoms) {
  double axes[9];
  int64_t e = 0;
  for (int i = start; i < start + count; ++i) {
    const int A = i / n, k = i % n;
    if (i == start || k == 0) grid_axes(axes, coords, A, natoms, 0.0);
    angq(xyz + 3 * e, W + e, coords + 3 * A, axes, nums[i], r[k], kQuarterPi);
    e += nums[i];
  }
}

void atpart_densff(double* rho, const double* xyz, const double* D, const BasisBlock* basis, int64_t npts,
                   double floor) {
  const int nbf = basis->nbf;
  const int atoms = basis->natom;
  double* values = arena_alloc<double>(nbf + 1);
  int32_t* list = arena_alloc<int32_t>(int64_t{nbf} + 2 * atoms + 2);
  int32_t* offsets = list + atoms + 1;
  int32_t* index = offsets + atoms + 1;
  for (int a = 0; a < atoms; ++a) list[a] = a;
  list[atoms] = -1;
  for (int64_t p = 0; p < npts; ++p) {
    const int m = bfval0(basis, xyz + 3 * p, list, values, index, offsets);
    double v = 0.0;
    grid_D0bbNN(&v, D, values, index, 1, m);
    rho[p] = v > floor ? v : floor;
  }
  arena_free(values);
}

void AtPartN(const char* molecule, const char* basis, const char* density) { fragments(molecule, basis, density); }

void NewCharge(const char* molecule, const char* basis, const char* density) { fragments(molecule, basis, density); }

}  // namespace qv
