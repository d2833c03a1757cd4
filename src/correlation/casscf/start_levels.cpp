// The start orbitals of CASSCF and MCSCF made definite within each degenerate level.
//
// The SCF's orbitals of a degenerate level (CS2's pi pairs) are any rotation of one another, as
// the rounding of the Fock matrix falls: a two-process SCF of CS2 cc-pVDZ took other members of
// its HOMO and LUMO pairs than one process does, the CAS(2,2) started 7 mEh apart and ended at
// two different solutions, 1.4 mEh apart. Within each level the orbitals are turned onto the
// eigenvectors of O = xx + 1.37 yy + 1.81 zz (the second-moment matrices about the origin),
// whose weights split the levels of a linear molecule on any axis of the frame and of an atom's
// p shell; the eigenvectors are then fixed up to the rounding over the gaps of O, and the sign
// by the first component whose size is within 1e-3 of the largest (equivalent atoms give equal
// sizes, of which the rounding must not choose). The members run outward from the frontier (O
// descending in a level below it, ascending above), so that an active space cutting an
// occupied and an empty level takes members of one shape from both, the pi_x and pi_x* of CS2
// (the start 7 mEh lower than with pi_x and pi_y*, and Psi4's solution from its RHF orbitals).
// Members on the mirror planes of the axes keep the steps to that plane: CH3F 6-31G, CAS(6,6),
// three states, whose E pair the active space cuts, converged 2.2 mEh (in the average) above the
// symmetric point the SCF's own mixtures reached, so each neighbour pair is turned by 0.3 rad.
// Tests: tests/decks/correlation/cas_cs2_degenerate_start, cas_average_lowest_roots.py (CH3F).
#include "correlation/casscf/start_levels.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/kernels/records.hpp"

namespace qv {

namespace {

constexpr double kLevelWidth = 1e-6;  // Eh between neighbours of one level
// No point group splits a one-centre shell into levels wider than 2l + 1;
// a wider run is not a level (a guess with equal energies throughout).
constexpr int kWidestLevel = 9;
constexpr double kSignTie = 1e-3;
// Of xx, yy, zz in the moment record (x, y, z, xx, yy, zz, xy, xz, yz).
constexpr int kMomentXX = 3;
constexpr double kMomentWeights[3] = {1.0, 1.37, 1.81};

constexpr double kLevelTurn = 0.3;  // rad

// The sign that makes the first component within kSignTie of the largest positive.
void fix_sign(double* t, int N) {
  double big = 0.0;
  for (int m = 0; m < N; ++m) big = std::max(big, std::fabs(t[m]));
  int lead = 0;
  while (std::fabs(t[lead]) < (1.0 - kSignTie) * big) ++lead;
  if (t[lead] < 0.0)
    for (int m = 0; m < N; ++m) t[m] = -t[m];
}

}  // namespace

void definite_levels(const char* C, int64_t c, const char* e, int64_t f, int N, int frontier) {
  if (!master || N < 2) return;
  const int64_t M = packed_size(N), NN = int64_t{N} * N;
  std::vector<double> eps(N);
  disk_read(e, 8 * f, eps.data(), 8 * int64_t{N});
  std::vector<std::pair<int, int>> levels;
  for (int i = 0; i < N;) {
    int j = i + 1;
    while (j < N && std::fabs(eps[j] - eps[j - 1]) < kLevelWidth) ++j;
    if (j - i > 1 && j - i <= kWidestLevel) levels.emplace_back(i, j - i);
    i = j;
  }
  if (levels.empty()) return;
  std::vector<double> x(9 * M), O(M, 0.0), Cm(NN);
  disk_read(hf::kSxyz, 0, x.data(), 8 * 9 * M);
  for (int k = 0; k < 3; ++k)
    for (int64_t p = 0; p < M; ++p) O[p] += kMomentWeights[k] * x[(kMomentXX + k) * M + p];
  disk_read(C, 8 * c, Cm.data(), 8 * NN);
  std::vector<double> OC(N);
  for (const auto& [i0, w] : levels) {
    // O in the level, packed, then its eigenvectors V (column k at V + k w).
    std::vector<double> A(packed_size(w)), V(w * w), lam(w), T(int64_t{N} * w, 0.0);
    for (int b = 0; b < w; ++b) {
      const double* cb = Cm.data() + int64_t{i0 + b} * N;
      for (int m = 0; m < N; ++m) {
        double s = 0.0;
        for (int n = 0; n < N; ++n) s += O[packed_index(m, n)] * cb[n];
        OC[m] = s;
      }
      for (int a = 0; a <= b; ++a) {
        const double* ca = Cm.data() + int64_t{i0 + a} * N;
        double s = 0.0;
        for (int m = 0; m < N; ++m) s += ca[m] * OC[m];
        A[packed_index(b, a)] = s;
      }
    }
    diagm(A.data(), V.data(), lam.data(), w);
    for (int k = 0; k < w; ++k) {
      double* t = T.data() + int64_t{k} * N;
      for (int a = 0; a < w; ++a) {
        const double* ca = Cm.data() + int64_t{i0 + a} * N;
        for (int m = 0; m < N; ++m) t[m] += V[k * w + a] * ca[m];
      }
      fix_sign(t, N);
    }
    // Each neighbour pair turned by kLevelTurn, so that no member lies on a
    // mirror plane of the frame's axes, which the steps would keep.
    const double cs = std::cos(kLevelTurn), sn = std::sin(kLevelTurn);
    for (int k = 0; k + 1 < w; ++k) {
      double* t = T.data() + int64_t{k} * N;
      double* u = t + N;
      for (int m = 0; m < N; ++m) {
        const double a = t[m], b = u[m];
        t[m] = cs * a + sn * b;
        u[m] = cs * b - sn * a;
      }
    }
    for (int k = 0; k < w; ++k) fix_sign(T.data() + int64_t{k} * N, N);
    if (i0 + w <= frontier)
      for (int k = 0; k < w / 2; ++k)
        std::swap_ranges(T.begin() + int64_t{k} * N, T.begin() + int64_t{k + 1} * N, T.begin() + int64_t{w - 1 - k} * N);
    std::copy(T.begin(), T.end(), Cm.begin() + int64_t{i0} * N);
  }
  disk_write(C, 8 * c, Cm.data(), 8 * NN);
}

}  // namespace qv
