// Critical points of the density. Each Newton step is taken in the Hessian's
// eigenbasis, s_k = (v_k . g) / e_k, and the search gives up rather than
// wander: a critical point is found only from grid points within 0.2 bohr
// of it, so a 0.1 bohr grid reaches every one. Points found twice (squared
// distance 1e-12) and density maxima at the nuclei (within 0.1 bohr) are
// dropped; the counts satisfy n - b + r - c = 1 (Poincare-Hopf) when the
// search found them all.
// Tests: tests/properties/critical_points_test.cpp (a Gaussian's maximum, a
// two-Gaussian bond point with its curvatures, the search's limits),
// tests/decks/prop_critical_points_*.in.
#include "properties/analysis/critical_points.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "dft/grids/basis_values.hpp"
#include "dft/grids/density_analysis.hpp"
#include "dft/grids/grid_walk.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "molecule/molecule_basis/orientation.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

// Searches for stationary points of the density by starting a short Newton iteration from each
// point of a regular grid around the molecule. Density sets up the box on the master, deals the
// grid points out to the processes in turn, and each process collects the distinct points it
// finds. The master then merges the lists, drops points at nuclei and prints the rest with their
// Hessian eigenvalues. densext1 and densext2 run the same search from one given start, for a
// coefficient vector or a packed matrix.
constexpr double kSpacing = 0.1;          // bohr
constexpr double kMargin = 2.0;           // bohr beyond the nuclei's box
constexpr double kTol = 1e-6;
// Bounds both a single step and the total distance from the start. The farthest a point between
// grid nodes can be from the nearest one is 0.05 sqrt(3) = 0.087 bohr, well inside it.
constexpr double kStep = 0.2;
// The root is 1e-6 bohr, the same length as kTol.
constexpr double kSame = 1e-12;           // squared distance of one point found twice
constexpr double kNucleus = 0.010000000000000002;  // squared distance of a nuclear maximum
constexpr double kAngstrom = 0.529177249;
constexpr int kFreeSteps = 15;
constexpr int kRecord = 10;               // x, y, z, rho, packed Hessian
constexpr const char* kTimer = "Density";

// rho, gradient and packed Hessian at r from the values of the atoms in list.
struct Evaluator {
  // The basis and the density are borrowed. The three scratch arrays are overwritten by each call
  // of at.
  const BasisBlock* basis;
  const double* c;  // coefficients (mode 1) or null
  const double* D;  // packed matrix (mode 2) or null
  double* values;
  int32_t* index;
  int32_t* offsets;
  void at(const double* r, const int32_t* list, double* rho, double* g, double* H) const {
    const int n = bfval2(basis, r, list, values, index, offsets);
    if (D != nullptr) {
      rho2_xy(rho, g, H, nullptr, D, values, index, n);
      return;
    }
    // In this mode the density is linear in the coefficients, so its value and derivatives are
    // plain sums over the functions; index maps each value to its coefficient.
    double a[10] = {};
    for (int k = 0; k < n; ++k)
      for (int q = 0; q < 10; ++q) a[q] += c[index[k]] * values[10 * k + q];
    *rho = a[kD0];
    g[0] = a[kDx];
    g[1] = a[kDy];
    g[2] = a[kDz];
    // The order xx, xy, yy, xz, yz, zz is that of a packed lower triangle, as jacdiag receives it.
    H[0] = a[kDxx];
    H[1] = a[kDxy];
    H[2] = a[kDyy];
    H[3] = a[kDxz];
    H[4] = a[kDyz];
    H[5] = a[kDzz];
  }
};

// r is moved in place and is changed even when the search fails; f and H describe the found point
// only when the result is 1.
int32_t newton(const Evaluator& ev, double* r, double* f, double* H, double tol, double step) {
  const BasisBlock* b = ev.basis;
  int32_t* list = arena_alloc<int32_t>(b->natom + 2);
  // The atom list is made once for the start point and kept, as r is never evaluated more than
  // step away from it.
  grid_nadj1(list, nullptr, b->xyz, r, b->r2max, -1, b->natom);
  const double r0[3] = {r[0], r[1], r[2]};
  int32_t result = 0;
  bool converged = false;
  for (int steps = 0;;) {
    double rho, g[3], A[6];
    ev.at(r, list, &rho, g, H);
    if (rho <= 0.0) break;
    *f = rho;
    // Tested after the evaluation, so that f and H belong to the final r and not to the point
    // before the last step.
    if (converged) {
      result = 1;
      break;
    }
    // The diagonalization gets a copy, because H is handed back to the caller.
    for (int k = 0; k < 6; ++k) A[k] = H[k];
    double V[9], e[3];
    jacdiag(A, V, e, 3, 0);
    // This only prevents a division by zero; a merely small eigenvalue gives a long step, which
    // the length test below rejects.
    if (e[0] == 0.0 || e[1] == 0.0 || e[2] == 0.0) break;
    double s[3], norm = 0.0;
    for (int k = 0; k < 3; ++k) {
      // Eigenvector k lies in V[3k] to V[3k + 2]. Dividing by the signed eigenvalue leads to
      // saddle points as well as to maxima and minima.
      s[k] = (V[3 * k] * g[0] + V[3 * k + 1] * g[1] + V[3 * k + 2] * g[2]) / e[k];
      norm += s[k] * s[k];
    }
    norm = std::sqrt(norm);
    if (norm > step) break;
    double d2 = 0.0;
    for (int q = 0; q < 3; ++q) {
      r[q] -= s[0] * V[q] + s[1] * V[3 + q] + s[2] * V[6 + q];
      d2 += (r[q] - r0[q]) * (r[q] - r0[q]);
    }
    if (d2 > step * step) break;
    ++steps;
    converged = norm <= tol;
    // At most 16 steps are taken: one that converges on the sixteenth still counts, otherwise the
    // search ends there.
    if (!converged && steps > kFreeSteps) break;
  }
  arena_free(list);
  return result;
}

Evaluator evaluator(const BasisBlock* basis, const double* c, const double* D) {
  Evaluator ev{basis, c, D, nullptr, nullptr, nullptr};
  // values is allocated first, so freeing it also releases index and offsets. Each function has
  // ten values: the function, three first and six second derivatives.
  ev.values = arena_alloc<double>(10 * int64_t{basis->nbf} + 1);
  ev.index = arena_alloc<int32_t>(int64_t{basis->nbf} + basis->natom + 2);
  ev.offsets = ev.index + basis->nbf;
  return ev;
}

// Only the first three numbers of a record are compared, so p may be a bare position or a whole
// record.
bool near_any(const double* list, int n, const double* p, double d2) {
  for (int k = 0; k < n; ++k) {
    const double* q = list + kRecord * k;
    const double dx = q[0] - p[0], dy = q[1] - p[1], dz = q[2] - p[2];
    if (dx * dx + dy * dy + dz * dz < d2) return true;
  }
  return false;
}

}  // namespace

int32_t densext1(const BasisBlock* basis, const double* c, double* r, double* f, double* H, double tol, double step) {
  const Evaluator ev = evaluator(basis, c, nullptr);
  const int32_t ok = newton(ev, r, f, H, tol, step);
  arena_free(ev.values);
  return ok;
}

int32_t densext2(const BasisBlock* basis, const double* D, double* r, double* f, double* H, double tol, double step) {
  const Evaluator ev = evaluator(basis, nullptr, D);
  const int32_t ok = newton(ev, r, f, H, tol, step);
  arena_free(ev.values);
  return ok;
}

void Density(const char* molecule, const char* basis, const char* rec1, const char* rec2, int mode) {
  timer(kTimer, '0');
  timer(kTimer, '-');
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* bas = rdbas(1, basis, mol);
  bfsiz(bas, 1e-20);
  const int nb = bas->nbf, natoms = mol->natom;
  // Mode 1 reads two coefficient vectors, one from each record; other modes read one packed matrix
  // and leave rec2 unused.
  const int64_t nd = mode == 1 ? 2 * int64_t{nb} : packed_size(nb);
  double* dens = arena_alloc<double>(nd + 1);
  if (master) {
    if (mode == 1) {
      disk_read(rec1, 0, dens, 8 * int64_t{nb});
      disk_read(rec2, 0, dens + nb, 8 * int64_t{nb});
    } else {
      disk_read(rec1, 0, dens, 8 * nd);
    }
  }
  mpi_message(dens, nd, kMsgDouble, 0, 'b');
  // The two vectors are added into the first, which is then the coefficient vector of the total.
  if (mode == 1)
    for (int k = 0; k < nb; ++k) dens[k] += dens[nb + k];
  double box[15] = {};  // centre, axes, half-extents
  if (master) {
    molbox(mol->xyz, box, box + 3, box + 12, natoms);
    for (int k = 0; k < 3; ++k) box[12 + k] += kMargin;
  }
  // All processes must use the same box, since they number the grid points from it to share them
  // out.
  mpi_message(box, 15, kMsgDouble, 0, 'b');
  int n[3];
  // Truncated: a half-extent of 3.47 bohr gives n = 34, which is 69 points along that axis,
  // reaching 3.4 bohr to each side.
  for (int k = 0; k < 3; ++k) n[k] = static_cast<int>(box[12 + k] / kSpacing);
  if (master) {
    std::printf("\n Critical Points of the Density\n nx=%d, ny=%d, nz=%d\n", n[0], n[1], n[2]);
    std::fflush(stdout);
  }
  // Records that fit in the list: 1243 for three atoms. Points found once it is full are left out.
  const int64_t room = 27 * int64_t{natoms} * natoms + 1000;
  double* points = arena_alloc<double>(kRecord * room);
  const Evaluator ev = evaluator(bas, mode == 1 ? dens : nullptr, mode == 1 ? nullptr : dens);
  int32_t count = 0;
  int64_t p = 0;
  for (int k = -n[2]; k <= n[2]; ++k) {
    for (int j = -n[1]; j <= n[1]; ++j)
      for (int i = -n[0]; i <= n[0]; ++i, ++p) {
        // p counts every grid point on every process; with four processes, process 1 takes points
        // 1, 5, 9 and so on. Neighbouring starts go to different processes, so several may find
        // the same critical point.
        if (p % Nproc != Iproc) continue;
        double r[3], f, H[6];
        for (int q = 0; q < 3; ++q) r[q] = box[q] + kSpacing * (i * box[3 + q] + j * box[6 + q] + k * box[9 + q]);
        if (!newton(ev, r, &f, H, kTol, kStep)) continue;
        if (near_any(points, count, r, kSame) || count >= room) continue;
        double* rec = points + kRecord * int64_t{count++};
        std::memcpy(rec, r, sizeof r);
        rec[3] = f;
        std::memcpy(rec + 4, H, sizeof H);
      }
    if (master) {
      std::printf(".");
      std::fflush(stdout);
    }
  }
  if (master) {
    std::printf("\n Np=%d\n", count);
    double* incoming = arena_alloc<double>(kRecord * room);
    // Each process sends its count and then its records, and the master receives in that order. No
    // sender holds more than room records, so incoming is large enough.
    for (int proc = 1; proc < Nproc; ++proc) {
      int32_t m = 0;
      mpi_message(&m, 1, kMsgInt32, proc, 'r');
      mpi_message(incoming, int64_t{kRecord} * m, kMsgDouble, proc, 'r');
      for (int q = 0; q < m; ++q) {
        const double* rec = incoming + kRecord * int64_t{q};
        if (near_any(points, count, rec, kSame) || count >= room) continue;
        std::memcpy(points + kRecord * int64_t{count++}, rec, kRecord * sizeof(double));
      }
      std::printf(" Np=%d\n", count);
    }
    int kept = 0;
    // Compacts the list in place: kept never passes q, so no record is overwritten before it has
    // been read.
    for (int q = 0; q < count; ++q) {
      const double* rec = points + kRecord * int64_t{q};
      bool nucleus = false;
      for (int a = 0; a < natoms && !nucleus; ++a) {
        double d2 = 0.0;
        for (int c = 0; c < 3; ++c) d2 += (rec[c] - mol->xyz[3 * a + c]) * (rec[c] - mol->xyz[3 * a + c]);
        // Distance alone decides; the signs of the eigenvalues are not looked at.
        nucleus = d2 < kNucleus;
      }
      if (!nucleus) std::memmove(points + kRecord * int64_t{kept++}, rec, kRecord * sizeof(double));
    }
    std::printf(" Np=%d\n", kept);
    for (int q = 0; q < kept; ++q) {
      const double* rec = points + kRecord * int64_t{q};
      double A[6], V[9], e[3];
      std::memcpy(A, rec + 4, sizeof A);
      jacdiag(A, V, e, 3, 0);
      // Positions are in angstrom, density and eigenvalues in atomic units. The signs give the
      // kind: three negative for a maximum, two for a bond point, one for a ring point, none for a
      // cage point.
      std::printf(" r=%10.6lf,%10.6lf,%10.6lf f=%8.6lf h=%8.5lf,%8.5lf,%8.5lf\n", rec[0] * kAngstrom,
                  rec[1] * kAngstrom, rec[2] * kAngstrom, rec[3], e[0], e[1], e[2]);
    }
    std::printf(" Atomic Coordinates:\n");
    for (int a = 0; a < natoms; ++a)
      std::printf(" %3d %12.8lf %12.8lf %12.8lf\n", mol->z[a], mol->xyz[3 * a] * kAngstrom,
                  mol->xyz[3 * a + 1] * kAngstrom, mol->xyz[3 * a + 2] * kAngstrom);
    // The points follow the atoms in the same format, with 0 in place of the atomic number.
    for (int q = 0; q < kept; ++q) {
      const double* rec = points + kRecord * int64_t{q};
      std::printf(" %3d %12.8lf %12.8lf %12.8lf\n", 0, rec[0] * kAngstrom, rec[1] * kAngstrom, rec[2] * kAngstrom);
    }
    std::printf(" #\n");
  } else {
    mpi_message(&count, 1, kMsgInt32, 0, 's');
    mpi_message(points, int64_t{kRecord} * count, kMsgDouble, 0, 's');
  }
  // mol was the first allocation, so the basis, density, point lists and scratch go with it.
  arena_free(mol);
  timer(kTimer, '+');
  timer(kTimer, 'r');
}

}  // namespace qv
