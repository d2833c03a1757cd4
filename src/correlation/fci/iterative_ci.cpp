// Iterative full CI over the complete layout: start vectors at the smallest
// diagonal elements (two per state, for several states at least the
// lowest-roots guard's count) or the previous solution, then subspace
// eigen steps (SecEq1) on H c products (ciHMMT) until no residual exceeds
// the threshold; then, for several states, the guard's watch of the pairs
// above them and its check that no lower root was missed (SecEqGuard) may
// add vectors. The subspace holds at most Lmax = min(64 m, NE) processed
// vectors and is never restarted; the trial record has room for m vectors
// beyond Lmax, so the last step's corrections always fit, and a run that
// fills the subspace says in one line that it did not converge. The states
// are in energy order whatever their spin: each state's <S^2> is printed.
#include "correlation/fci/iterative_ci.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "correlation/conventional/subspace_eigen.hpp"
#include "correlation/determinant_ci/ci_drivers.hpp"
#include "correlation/determinant_ci/string_space.hpp"
#include "correlation/fci/full_space_ci.hpp"
#include "correlation/fci/records.hpp"
#include "numlib/numerics/diagnostic_prints.hpp"
#include "numlib/numerics/index_lists.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/root_guard.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

using Vec = std::vector<double>;

Vec read(const char* name, int64_t offset, int64_t count) {
  Vec v(count);
  disk_read(name, 8 * offset, v.data(), 8 * count);
  return v;
}

}  // namespace

void EFCIN(const char* hRec, const char* VRec, const char* D1Rec, const char* D2Rec, const char* ERec,
           const char* CRec, double thr, const double* Ecore, const double* w, int Na, int Nb, int n, int m, int sA,
           int sB, int restart, int print) {
  using namespace rec::fci;
  const int64_t NE = int64_t{ncomb(n, Na)} * ncomb(n, Nb), np = packed_size(n), npp = packed_size(np);
  if (NE > INT32_MAX) stopf(" iterative CI: %lld determinants exceed the 32-bit vector positions\n", static_cast<long long>(NE));
  if (m > NE) stopf(" iterative CI: %d states asked of %lld determinants\n", m, static_cast<long long>(NE));
  const int Lmax = static_cast<int>(std::min<int64_t>(64 * int64_t{m}, NE)), capacity = Lmax + m;
  if (master) {
    disk_alloc(kTrials, 8 * int64_t{capacity} * NE);
    disk_alloc(kProducts, 8 * int64_t{Lmax} * NE);
    disk_alloc(kDiagonal, 8 * NE);
    disk_alloc(kSubspace, 8 * int64_t{Lmax} * Lmax);
  }
  // Unit start vectors at the lowest diagonal elements: two per state, and for
  // more than one state at least the lowest-roots guard's count
  // (numlib/numerics/root_guard.hpp). One state keeps the products it had:
  // its watch and final check would probe every symmetry the ground state
  // does not hold, one product each, and a determinant whose diagonal lies
  // below a converged ground state is not there to be found.
  const bool guarded = m > 1;
  const int k0 = static_cast<int>(std::min<int64_t>(std::max(2 * m, guard_carry_count(m, NE)), Lmax));
  const int margin = std::max(k0 - m, 1);
  int k = restart ? m : k0;
  Vec x, y, h, V;
  if (master) {
    x.assign(NE, 0.0);
    y.assign(NE, 0.0);
    h = read(hRec, 0, np);
    V = read(VRec, 0, npp);
  }
  ciEMM(y.data(), h.data(), V.data(), Na, Nb, n);
  if (master) {
    Vec best(k);
    std::vector<int32_t> at(k, -1);
    nimin(y.data(), best.data(), at.data(), static_cast<int>(NE), k);
    for (int j = 0; j < k; ++j) {
      if (restart) {
        x = read(CRec, j * NE, NE);
      } else {
        std::fill(x.begin(), x.end(), 0.0);
        x[at[j]] = 1.0;
      }
      disk_write(kTrials, 8 * j * NE, x.data(), 8 * NE);
    }
    const double low = *std::min_element(y.begin(), y.end());
    for (double& d : y) d += 0.1 - low;
    disk_write(kDiagonal, 0, y.data(), 8 * NE);
  }
  Vec E(m, 0.0), g(m, 0.0);
  int L = 0, watch = 0;
  bool full = false;
  while (k > 0) {
    if (L + k > Lmax) {
      // Vectors the guard still wants end with the basis once the states have converged.
      for (int s = 0; s < m; ++s) full = full || !(g[s] <= thr);
      break;
    }
    for (int j = L; j < L + k; ++j) {
      if (master) {
        disk_read(kTrials, 8 * int64_t{j} * NE, x.data(), 8 * NE);
        std::fill(y.begin(), y.end(), 0.0);
      }
      ciHMMT(y.data(), x.data(), h.data(), V.data(), Na, Nb, n);
      if (master) disk_write(kProducts, 8 * int64_t{j} * NE, y.data(), 8 * NE);
    }
    SecEq1(CRec, kTrials, kProducts, kDiagonal, kSubspace, E.data(), g.data(), &thr, &L, &k, static_cast<int>(NE), m,
           m, 1, capacity, watch);
    if (master) {
      std::printf(" L=%3d E=", L);
      for (int s = 0; s < m; ++s) std::printf(" %12.8lf", E[s]);
      std::printf(" g=");
      for (int s = 0; s < m; ++s) std::printf(" %5.1e", g[s]);
      std::printf("\n");
      std::fflush(stdout);
    }
    // Converged: the guard's watch of the pairs above the states, then its
    // check for a lower root missed (a restart starts from guarded states).
    if (k == 0 && guarded && !restart && watch == 0) {
      watch = margin;
      SecEq1(CRec, kTrials, kProducts, kDiagonal, kSubspace, E.data(), g.data(), &thr, &L, &k, static_cast<int>(NE),
             m, m, 1, capacity, watch);
    }
    if (k == 0 && guarded && !restart) {
      double wn = master ? E[m - 1] : 0.0;
      k = SecEqGuard(kTrials, kProducts, kDiagonal, kSubspace, static_cast<int>(NE), L, wn, margin, Lmax);
    }
  }
  if (master) {
    if (full) {
      std::printf(" iterative CI: largest residual %.1e\n", *std::max_element(g.begin(), g.end()));
      stop_at_limit("iterative CI", L, "trial vectors", nullptr, nullptr);
    }
    for (int s = 0; s < m; ++s) E[s] += *Ecore;
    disk_write(ERec, 0, E.data(), 8 * int64_t{m});
    disk_free(kSubspace);
    disk_free(kDiagonal);
    disk_free(kProducts);
    disk_free(kTrials);
  }
  // Densities: the transition (or one state) at once, else state by state.
  Vec D1(np, 0.0), D2(npp, 0.0), d1(np), d2(npp);
  int32_t weighted = master && w ? 1 : 0;
  mpi_message(&weighted, 1, kMsgInt32, 0, 'b');
  if (!weighted) {
    if (master) {
      x = read(CRec, sA * NE, NE);
      y = read(CRec, sB * NE, NE);
    }
    ciDMMT(x.data(), y.data(), D1.data(), D2.data(), Na, Nb, n);
  } else {
    for (int s = 0; s < m; ++s) {
      int32_t skip = master && std::fabs(w[s]) < 1e-12 ? 1 : 0;
      mpi_message(&skip, 1, kMsgInt32, 0, 'b');
      if (skip) continue;
      if (master) x = read(CRec, s * NE, NE);
      ciDMMT(x.data(), x.data(), d1.data(), d2.data(), Na, Nb, n);
      if (master) {
        for (int64_t t = 0; t < np; ++t) D1[t] += w[s] * d1[t];
        for (int64_t t = 0; t < npp; ++t) D2[t] += w[s] * d2[t];
      }
    }
  }
  if (master) {
    disk_write(D1Rec, 0, D1.data(), 8 * np);
    disk_write(D2Rec, 0, D2.data(), 8 * npp);
  }
  // <S^2> of each state: the order is by energy, not by spin.
  Vec C;
  if (master) C = read(CRec, 0, m * NE);
  Vec S2(m, 0.0);
  ciLMMTT(S2.data(), C.data(), Na, Nb, n, m);
  if (master) {
    std::printf(" <S^2>=");
    for (int s = 0; s < m; ++s) std::printf(" %10.6lf", S2[s]);
    std::printf("\n");
    if (print) {
      ciTMprn(C.data(), E.data(), Na, Nb, n, m, 0.02);
      print_log10(C.data(), static_cast<int>(NE), m);
    }
    std::fflush(stdout);
  }
}

}  // namespace qv
