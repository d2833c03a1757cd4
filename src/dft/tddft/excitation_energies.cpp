// The TDDFT driver: sizes from the SCF settings, start vectors at the
// smallest orbital-energy differences, Davidson steps on the squared
// problem (preconditioner D^2), then the leading excitations, the state
// energies and the spectrum table.
//
// Omega's eigenvalues are w^2. A negative one means the reference is not a
// minimum along that root: the root is reported as unstable (shown as
// -sqrt(-w^2) in the iteration lines) and kept out of the spectrum, and a
// chosen state that is such a root stops the run instead of giving "Energy"
// a NaN. A subspace that fills before the roots converge names every
// unconverged state with " no convergence!"; one of every pair holds the
// exact roots, and one with no room for the guard's check restarts.
// Tests: tests/decks/dft/tddft_*.in (peer excitation energies, sum rules,
// 1 and 2 processes), tests/dft/tddft.
#include "dft/tddft/excitation_energies.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "runtime/timer.hpp"
#include "correlation/conventional/subspace_eigen.hpp"
#include "correlation/kernels/linear_subspace.hpp"
#include "dft/tddft/excited_densities.hpp"
#include "dft/tddft/records.hpp"
#include "scf/kernels/step_kernels.hpp"
#include "dft/tddft/tddft_vectors.hpp"
#include "dft/tddft/xc_response.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/root_guard.hpp"

namespace qv {

namespace {

constexpr const char* kTimeExcitation = "Excitation Energies";
constexpr const char* kTimeCoulomb = "Coulomb-type Integrals";
constexpr const char* kTimeGrid = "Numerical Integration";
constexpr const char* kTimeMultiply = "Matrix Multiply";
// A new trial vector with less of its norm new than this is already in the space.
constexpr double kNewPart = 1.0e-6;
// Restarts of a space with no room for the check of lower roots: each
// keeps the guard roots' Ritz vectors, so the check gains ground over them
// (HCCF unrestricted, two roots in 74 vectors: five).
constexpr int kRestarts = 8;

// The printed constants: eV per hartree, reciprocal centimetres per hartree.
constexpr double kEvPerHartree = 27.211652;
constexpr double kWavenumberPerHartree = 219474.6;
constexpr double kLeadingThreshold = 0.05;

// w from w^2; a negative w^2 (an unstable reference along the root) as
// -sqrt(-w^2), so that it can never pass for an excitation energy.
double root_energy(double w2) { return w2 >= 0.0 ? std::sqrt(w2) : -std::sqrt(-w2); }

void print_spectrum(const std::vector<double>& E, const std::vector<double>& R, double escf, int F) {
  for (int k = 0; k < F; ++k) {
    if (!(E[k] > 0.0)) {
      std::printf(" state %4d: the reference is unstable along this root (w^2 = %.8lf), no excitation energy\n",
                  k + 1, -E[k] * E[k]);
      continue;
    }
    std::printf(" state %4d: E = %15.8lf, DE = %9.6lf, R = %9.6lf,%9.6lf,%9.6lf\n", k + 1, escf + E[k], E[k],
                R[3 * k], R[3 * k + 1], R[3 * k + 2]);
  }
  const char* rule = " +-------+-------------------+------------+-------------+------------+";
  std::printf("\n Electronic Spectrum:\n%s\n | state | excitation energy | wavelength | transition  | oscillator |\n"
              " | no.   |    (au)     (ev)  |    (nm)    | moment (au) | strength   |\n%s",
              rule, rule);
  for (int k = 0; k < F; ++k) {
    const double w = E[k];
    if (!(w > 0.0)) continue;
    const double r2 = R[3 * k] * R[3 * k] + R[3 * k + 1] * R[3 * k + 1] + R[3 * k + 2] * R[3 * k + 2];
    std::printf("\n | %5d | %8.5lf %8.4lf | %10.5lf |  %10.6lf | %10.6lf |", k + 1, w, w * kEvPerHartree,
                1e7 / (w * kWavenumberPerHartree), std::sqrt(r2), w * 0.6666666666666666 * r2);
  }
  std::printf("\n%s\n\n", rule);
  std::fflush(stdout);
}

// Master: the orbital-energy differences in the order of the excitation
// vectors (alpha block, then beta unless closed).
std::vector<double> pair_differences(const TdOrbitals& orb, int N, int Na, int Nb, int closed) {
  std::vector<double> d;
  for (int sp = 0; sp < (closed != 0 ? 1 : 2); ++sp) {
    const int no = sp == 0 ? Na : Nb;
    std::vector<double> e(N);
    disk_read(sp == 0 ? orb.ea : orb.eb, 0, e.data(), 8 * int64_t{N});
    for (int i = 0; i < no; ++i)
      for (int a = no; a < N; ++a) d.push_back(e[a] - e[i]);
  }
  return d;
}

// Master: appends to td.XK after its K vectors the unit vectors of the
// configurations `add`, orthonormal to the space (each holds less than half
// of its weight there, so one pass keeps them well apart).
void append_configurations(const std::vector<int64_t>& add, int K, int L) {
  std::vector<double> b(L), fresh(add.size() * int64_t{L});
  for (size_t c = 0; c < add.size(); ++c) {
    double* v = fresh.data() + c * L;
    v[add[c]] = 1.0;
    for (int k = 0; k < K; ++k) {
      disk_read(td::kXK, 8 * int64_t{k} * L, b.data(), 8 * int64_t{L});
      const double s = b[add[c]];
      for (int p = 0; p < L; ++p) v[p] -= s * b[p];
    }
    for (size_t q = 0; q < c; ++q) {
      const double* u = fresh.data() + q * L;
      double s = 0.0;
      for (int p = 0; p < L; ++p) s += u[p] * v[p];
      for (int p = 0; p < L; ++p) v[p] -= s * u[p];
    }
    double norm = 0.0;
    for (int p = 0; p < L; ++p) norm += v[p] * v[p];
    for (int p = 0; p < L; ++p) v[p] /= std::sqrt(norm);
    disk_write(td::kXK, 8 * (K + static_cast<int64_t>(c)) * L, v, 8 * int64_t{L});
  }
}

// Master: the X vectors SecEq1 appended to td.XK after its K made
// orthonormal to the space once more, and to each other, those that keep
// less than kNewPart of their norm left out. Its one projection of a
// correction whose root the space nearly holds (a guard root of a
// degenerate set: an unrestricted closed shell has each alpha root's beta
// twin) leaves it off orthogonal by up to 1e-7, and a space built on such
// vectors gives Ritz values that are not roots (0.00065 seen), which grow.
// Returns how many are kept.
int reorthogonalise(int K, int X, int L) {
  std::vector<double> b(L), v(L);
  int kept = 0;
  for (int c = 0; c < X; ++c) {
    disk_read(td::kXK, 8 * (int64_t{K} + c) * L, v.data(), 8 * int64_t{L});
    double before = 0.0;
    for (int p = 0; p < L; ++p) before += v[p] * v[p];
    for (int pass = 0; pass < 2; ++pass)
      for (int j = 0; j < K + kept; ++j) {
        disk_read(td::kXK, 8 * int64_t{j} * L, b.data(), 8 * int64_t{L});
        double s = 0.0;
        for (int p = 0; p < L; ++p) s += b[p] * v[p];
        for (int p = 0; p < L; ++p) v[p] -= s * b[p];
      }
    double norm = 0.0;
    for (int p = 0; p < L; ++p) norm += v[p] * v[p];
    if (!(norm > kNewPart * kNewPart * before)) continue;
    const double f = 1.0 / std::sqrt(norm);
    for (double& x : v) x *= f;
    disk_write(td::kXK, 8 * (int64_t{K} + kept) * L, v.data(), 8 * int64_t{L});
    ++kept;
  }
  return kept;
}

// Master, the F roots converged in K vectors (the first K0 the unit start
// vectors): the configurations the space does not hold below the F-th root
// w (hartree) plus the most the coupling lowers a start configuration's
// diagonal below its difference, or failing those the lowest of a part of
// the space never reached (root_guard.hpp).
std::vector<int64_t> missed_configurations(double w, int K, int K0, int L) {
  std::vector<double> d(L), held(L, 0.0), b(L), dstart(K0), astart(K0);
  std::vector<double> H(packed_size(K0));
  disk_read(td::kE0, 0, d.data(), 8 * int64_t{L});
  disk_read(td::kH, 0, H.data(), 8 * packed_size(K0));
  for (int k = 0; k < K; ++k) {
    disk_read(td::kXK, 8 * int64_t{k} * L, b.data(), 8 * int64_t{L});
    guard_hold(b.data(), L, held.data());
    if (k >= K0) continue;
    const int64_t p = std::max_element(b.begin(), b.end()) - b.begin();
    dstart[k] = d[p];
    astart[k] = root_energy(H[packed_size(k) + k]);
  }
  std::vector<int64_t> add = guard_missed(d.data(), held.data(), L, w + guard_shift(dstart.data(), astart.data(), K0), L);
  if (add.empty()) {
    // Reached: by the space or by its products, so that one probe reaches
    // every configuration its symmetry couples.
    for (int k = 0; k < K; ++k) {
      disk_read(td::kYK, 8 * int64_t{k} * L, b.data(), 8 * int64_t{L});
      double norm = 0.0;
      for (int p = 0; p < L; ++p) norm += b[p] * b[p];
      if (!(norm > 0.0)) continue;
      for (int p = 0; p < L; ++p) b[p] /= std::sqrt(norm);
      guard_hold(b.data(), L, held.data());
    }
    const int64_t probe = guard_probe(d.data(), held.data(), L);
    if (probe >= 0) add.push_back(probe);
  }
  return add;
}

// Collective: reorthogonalise on the master, the count broadcast.
int clean_appended(int K, int X, int L) {
  if (X <= 0) return X;
  if (master) X = reorthogonalise(K, X, L);
  mpi_message(&X, 1, kMsgInt32, 0, 'b');
  return X;
}

// Collective, once the F roots asked have converged in K vectors: the
// check that no lower root was left out. The guard roots F .. G-1 of the
// space whose Ritz value less its residual norm reaches below the F-th root
// (so that a root there may lie below it) are refined first, and with
// separate spins (follow not null) so, to the threshold, is every guard root
// below *follow (one past the last refined before, kept by the caller); then
// the missed configurations are added. Why: an interval says only that some
// root lies within it, not that the pair's own root does, and with separate
// spins each start configuration is half a singlet and half a triplet of one
// spatial pair: the corrections serve the lower (the triplet), and the
// singlet's Ritz vector, built of them, lies far above its root while its
// interval soon clears the F-th. SO2 in 6-31G with restrict=0 and PBE, n = 6:
// the singlet at 0.23673 Eh (its leading pairs in the start space, the pairs
// it mixes with not) lay among Ritz values near 0.31 Eh whose intervals
// cleared after one refinement at residuals of 2e-2 Eh^2, and the run gave
// 0.25361 Eh as the sixth root. A closed shell keeps the interval alone:
// following to the threshold cost the caffeine benchmark a quarter of its
// time, and no closed shell is known where it changed a root.
// Returns the vectors appended to td.XK (0: the roots stand; -1: Kmax
// leaves no room for them).
int guard_roots(std::vector<double>& Eg, std::vector<double>& gg, int F, int G, int K0, int* K, int Kmax, int L,
                int blk, double thr, int* follow) {
  int open = 0;
  // A space of every pair holds the exact roots: nothing lower was left out.
  if (*K >= L) return 0;
  // No more guard roots than the space has vectors.
  G = std::min(G, *K);
  if (G > F) {
    int none = 0;
    // Capacity K: the Ritz values and residuals of the guard roots, no vector appended.
    SecEq1(td::kX, td::kXK, td::kYK, td::kE0, td::kH, Eg.data(), gg.data(), &thr, K, &none, L, G, blk, 2, *K);
    if (master)
      for (int k = F; k < G; ++k)
        if (Eg[k] - gg[k] < Eg[F - 1] || (follow != nullptr && k < *follow && gg[k] > thr)) open = k + 1;
    mpi_message(&open, 1, kMsgInt32, 0, 'b');
    if (follow != nullptr) *follow = std::max(*follow, open);
  }
  if (open > 0) {
    int X = 0;
    SecEq1(td::kX, td::kXK, td::kYK, td::kE0, td::kH, Eg.data(), gg.data(), &thr, K, &X, L, open, blk, 2, Kmax);
    X = clean_appended(*K, X, L);
    if (X > 0) {
      if (master) {
        std::printf(" guard: %d vectors for the roots up to %d\n", X, open);
        std::fflush(stdout);
      }
      return X;
    }
    // None appended: a full space, or corrections the space already holds.
    if (*K >= Kmax) return -1;
  }
  int added = 0;
  if (master) {
    const std::vector<int64_t> add = missed_configurations(root_energy(Eg[F - 1]), *K, K0, L);
    added = static_cast<int>(add.size());
    if (added > 0) {
      std::printf(" guard: %d configurations the space does not hold\n", added);
      std::fflush(stdout);
      if (*K + added > Kmax)
        added = -1;
      else
        append_configurations(add, *K, L);
    }
  }
  mpi_message(&added, 1, kMsgInt32, 0, 'b');
  return added;
}

// Master: the space of K vectors collapsed onto its K0 unit start vectors
// (their products and rows of td.H kept) and the m Ritz vectors in td.X
// made orthonormal to them, written after them in td.XK with their
// products, the same combinations of td.YK (x = sum_j (b_j . x) b_j in the
// orthonormal space), so that none is made again. A vector that loses its
// norm there (already in the space) is left out, so that no null vector
// gives a zero root. Returns how many follow the start vectors.
int collapse_space(int K0, int K, int m, int L) {
  std::vector<double> b(L), c(K), kept, made;
  int n = 0;
  auto take = [&](std::vector<double>& v, std::vector<double>& y, const double* u, const double* w) {
    double s = 0.0;
    for (int p = 0; p < L; ++p) s += u[p] * v[p];
    for (int p = 0; p < L; ++p) v[p] -= s * u[p], y[p] -= s * w[p];
  };
  std::vector<double> ystart(int64_t{K0} * L), xstart(int64_t{K0} * L);
  for (int k = 0; k < K0; ++k) {
    disk_read(td::kXK, 8 * int64_t{k} * L, xstart.data() + int64_t{k} * L, 8 * int64_t{L});
    disk_read(td::kYK, 8 * int64_t{k} * L, ystart.data() + int64_t{k} * L, 8 * int64_t{L});
  }
  for (int r = 0; r < m; ++r) {
    std::vector<double> v(L), y(L, 0.0);
    disk_read(td::kX, 8 * int64_t{r} * L, v.data(), 8 * int64_t{L});
    for (int j = 0; j < K; ++j) {
      disk_read(td::kXK, 8 * int64_t{j} * L, b.data(), 8 * int64_t{L});
      c[j] = 0.0;
      for (int p = 0; p < L; ++p) c[j] += b[p] * v[p];
    }
    for (int j = 0; j < K; ++j) {
      disk_read(td::kYK, 8 * int64_t{j} * L, b.data(), 8 * int64_t{L});
      for (int p = 0; p < L; ++p) y[p] += c[j] * b[p];
    }
    double before = 0.0;
    for (int p = 0; p < L; ++p) before += v[p] * v[p];
    for (int pass = 0; pass < 2; ++pass) {
      for (int k = 0; k < K0; ++k) take(v, y, xstart.data() + int64_t{k} * L, ystart.data() + int64_t{k} * L);
      for (int q = 0; q < n; ++q) take(v, y, kept.data() + int64_t{q} * L, made.data() + int64_t{q} * L);
    }
    double norm = 0.0;
    for (int p = 0; p < L; ++p) norm += v[p] * v[p];
    if (!(norm > 1e-12 * before)) continue;
    const double f = 1.0 / std::sqrt(norm);
    for (int p = 0; p < L; ++p) v[p] *= f, y[p] *= f;
    kept.insert(kept.end(), v.begin(), v.end());
    made.insert(made.end(), y.begin(), y.end());
    ++n;
  }
  for (int q = 0; q < n; ++q) {
    disk_write(td::kXK, 8 * (K0 + int64_t{q}) * L, kept.data() + int64_t{q} * L, 8 * int64_t{L});
    disk_write(td::kYK, 8 * (K0 + int64_t{q}) * L, made.data() + int64_t{q} * L, 8 * int64_t{L});
  }
  return n;
}

constexpr const char* kTimeResponse = "Response Equations";

// The relaxed densities, the energy-weighted density and the fits the
// gradient needs, from the chosen vector in td.XI (which it frees).
void response_stage(const FittedScfRecords& r, const XcResponseRecords& xr, const TdOrbitals& orb,
                    const FunctionalDescriptor& functional, int state, double ws, int N, int Na, int Nb, int m, int L,
                    int Kmax, int closed, int four, int invert, double cut, double shift, double thr) {
  const int64_t t = packed_size(N), bm = 8 * int64_t{m};
  for (const char* name : {kTimeResponse, kTimeCoulomb, kTimeGrid, kTimeMultiply}) timer(name, '0');
  timer(kTimeResponse, '-');
  if (master) {
    std::printf("\n Energy Gradient for State %2d, E=%11.8lf\n", state + 1, ws);
    std::fflush(stdout);
    for (const char* name : {td::kWa, td::kWb}) disk_alloc(name, 8 * t);
    for (const char* name : {td::kY, td::kX}) disk_alloc(name, 8 * int64_t{L});
    for (const char* name : {td::kXa, td::kXb, td::kYa, td::kYb}) disk_alloc(name, 8 * t);
    for (const char* name : {td::kDax, td::kDbx, td::kFax, td::kFbx}) disk_alloc(name, bm);
  }
  // Copies the fits of the last response call into slot k of the kept records.
  auto keep_fits = [&](int k, bool density) {
    if (!master) return;
    if (density) {
      disk_copy(td::kGda, td::kDax, k * bm, 0, bm);
      disk_copy(td::kGdb, closed != 0 ? td::kDax : td::kDbx, k * bm, 0, bm);
    }
    disk_copy(td::kGfa, td::kFax, k * bm, 0, bm);
    disk_copy(td::kGfb, closed != 0 ? td::kFax : td::kFbx, k * bm, 0, bm);
  };
  auto response = [&](bool fits) {
    FD1DFa(xr, td::kYa, td::kYb, cut, shift, td::kXa, td::kXb, fits ? td::kDax : nullptr,
           fits ? td::kDbx : nullptr, fits ? td::kFax : nullptr, fits ? td::kFbx : nullptr, functional, invert, four,
           closed, 1, 1);
  };
  tddfDoo(td::kGDa, td::kGDb, td::kWa, td::kWb, orb, td::kXI, N, Na, Nb, closed, ws);
  tddfXnn(td::kXa, td::kXb, orb, td::kXI, N, Na, Nb, closed, 0, 1);
  if (master) {
    disk_copy(td::kGDa, td::kXa, 16 * t, 0, 8 * t);
    if (closed == 0) disk_copy(td::kGDb, td::kXb, 16 * t, 0, 8 * t);
  }
  FD2DFa(xr, td::kYa, td::kYb, cut, shift, td::kXa, td::kXb, td::kFax, td::kFbx, functional, invert, four, closed, 1,
         1);
  keep_fits(3, false);
  tddfF3(td::kYa, td::kYb, orb, td::kWa, td::kWb, td::kY, N, Na, Nb, closed);
  response(true);
  keep_fits(2, true);
  tddfF2(td::kYa, td::kYb, orb, td::kWa, td::kWb, td::kY, td::kXI, N, Na, Nb, closed);
  tddfDnn(nullptr, td::kXa, td::kXb, orb, td::kGDa, td::kGDb, N, 0, 0, closed);
  response(false);
  tddfF1(td::kYa, td::kYb, orb, td::kY, N, Na, Nb, closed);

  // (D + coupling) Z = -R, preconditioned by 1/(d + shift).
  if (master) {
    disk_alloc(td::kH, 8 * int64_t{Kmax} * Kmax);
    disk_alloc(td::kXY, 8 * int64_t{Kmax});
    disk_alloc(td::kE0, 8 * int64_t{L});
    disk_alloc(td::kYK, 8 * int64_t{Kmax} * L);
    disk_alloc(td::kXK, 8 * int64_t{Kmax} * L);
    std::vector<double> d(L);
    double dmin = 0.0;
    for (int sp = 0; sp < (closed != 0 ? 1 : 2); ++sp) {
      const int no = sp == 0 ? Na : Nb, nv = N - no;
      const int64_t at0 = sp == 0 ? 0 : int64_t{Na} * (N - Na);
      std::vector<double> e(N);
      disk_read(sp == 0 ? orb.ea : orb.eb, 0, e.data(), 8 * int64_t{N});
      for (int i = 0; i < no; ++i)
        for (int a = 0; a < nv; ++a) d[at0 + int64_t{i} * nv + a] = e[no + a] - e[i];
    }
    dmin = *std::min_element(d.begin(), d.end());
    const double s = std::max(0.0, 0.1 - dmin);
    for (double& v : d) v = 1.0 / (v + s);
    disk_write(td::kE0, 0, d.data(), 8 * int64_t{L});
  }
  int K = 0, X = 0;
  double g = 0.0;
  LinEq1(td::kX, td::kY, td::kXK, td::kYK, td::kE0, td::kH, td::kXY, nullptr, &g, &thr, nullptr, &K, &X, 1, L);
  while (X > 0 && K < Kmax) {
    tddfD1vo(td::kXa, td::kXb, orb, td::kXK, N, Na, Nb, closed, K);
    response(false);
    tddfF1vo(td::kYa, td::kYb, orb, td::kYK, td::kXK, N, Na, Nb, closed, K);
    LinEq1(td::kX, td::kY, td::kXK, td::kYK, td::kE0, td::kH, td::kXY, nullptr, &g, &thr, nullptr, &K, &X, 1, L);
    if (master) {
      std::printf(" iter=%2d: g=%10.8lf\n", K, g);
      std::fflush(stdout);
    }
  }
  if (master && X > 0) {
    std::printf(" response equations of state %d: no convergence!\n", state + 1);
    stop_at_limit("TDDFT response", K, "vectors", nullptr, nullptr);
  }
  if (master)
    for (const char* name : {td::kXK, td::kYK, td::kE0, td::kXY, td::kH}) disk_free(name);

  tddfDvo(td::kGDa, td::kGDb, td::kWa, td::kWb, orb, td::kX, N, Na, Nb, closed);
  tddfDnn(nullptr, td::kXa, td::kXb, orb, td::kGDa, td::kGDb, N, 0, 0, closed);
  response(true);
  keep_fits(1, true);
  tddfWoo(td::kYa, td::kYb, orb, td::kWa, td::kWb, N, Na, Nb, closed);
  tddfWnn(td::kGW, orb, td::kWa, td::kWb, N, Na, Nb, closed);
  tddfDnn(td::kGD, td::kGDa, td::kGDb, orb, td::kGDa, td::kGDb, N, Na, Nb, closed);
  scfDnn(td::kXa, nullptr, orb.Ca, N, Na);
  if (master) disk_copy(td::kGDa, td::kXa, 8 * t, 0, 8 * t);
  if (closed == 0) {
    scfDnn(td::kXb, nullptr, orb.Cb, N, Nb);
    if (master) disk_copy(td::kGDb, td::kXb, 8 * t, 0, 8 * t);
  }
  if (master) {
    // Slot 0 of the fits: the ground state of the SCF.
    disk_copy(td::kGda, r.da, 0, 0, bm);
    disk_copy(td::kGdb, closed != 0 ? r.da : r.db, 0, 0, bm);
    disk_copy(td::kGfa, r.fa, 0, 0, bm);
    disk_copy(td::kGfb, closed != 0 ? r.fa : r.fb, 0, 0, bm);
    for (const char* name : {td::kFbx, td::kFax, td::kDbx, td::kDax, td::kYb, td::kYa, td::kXb, td::kXa, td::kX,
                             td::kY, td::kWb, td::kWa, td::kXI})
      disk_free(name);
  }
  timer(kTimeResponse, '+');
  for (const char* name : {kTimeCoulomb, kTimeGrid, kTimeMultiply, kTimeResponse}) timer(name, 'r');
}

}  // namespace

void ETDDFa(const FittedScfRecords& r, const rec::ScfSettings& scf, const FunctionalDescriptor& functional,
            const double* energies, double* w, int nstates, int state, int four, int gradient) {
  const int Na = scf.na, Nb = scf.nb, N = scf.nbf;
  const int closed = scf.restricted != 0 ? 1 : 0;
  if (closed != 0 && Na != Nb)
    stopf(" theory TDDFT: a restricted reference needs as many alpha as beta electrons (Na=%d, Nb=%d); use"
          " \"$scf restrict=0\"\n",
          Na, Nb);
  const int Nva = N - Na, Nvb = N - Nb;
  const int64_t La = int64_t{Na} * Nva, Lb = int64_t{Nb} * Nvb, L64 = closed != 0 ? La : La + Lb;
  if (L64 <= 0) stopf(" theory TDDFT: no occupied-virtual pair (Na=%d, Nb=%d, N=%d)\n", Na, Nb, N);
  if (L64 > 2147483647) stopf(" theory TDDFT: %lld occupied-virtual pairs are too many\n", static_cast<long long>(L64));
  const int L = static_cast<int>(L64);
  // More states than pairs: the whole space.
  const int F = std::min(nstates, L);
  if (state < -1 || state >= F)
    stopf(" theory TDDFT: state %d asked for, but there are only %d excitations (\"$control state\")\n", state + 1, L);
  const TdOrbitals orb{r.Ca, closed != 0 ? r.Ca : r.Cb, r.ea, closed != 0 ? r.ea : r.eb};
  // More start vectors than roots (at least twice as many), never half of a
  // degenerate set of differences; G: the roots solved for, the asked ones
  // and the guard roots above them.
  int KG[2] = {0, 0};
  double lowest = 0.0;
  if (master) {
    std::vector<double> d = pair_differences(orb, N, Na, Nb, closed);
    std::sort(d.begin(), d.end());
    lowest = d[0];
    KG[0] = guard_widen(d.data(), L, std::max(std::min(2 * F, L), guard_start_count(F, L)));
    // The guard margin counts whole levels of the differences (on a linear
    // molecule a level is a pair or four, eight with separate spins, and a
    // state whose configurations the start space mixes lay past a margin of
    // roots).
    KG[1] = guard_check_count(d.data(), L, F, L);
  }
  mpi_message(KG, 2, kMsgInt32, 0, 'b');
  mpi_message(&lowest, 1, kMsgDouble, 0, 'b');
  // The squared problem takes (A - B)^(1/2), the root of the differences on
  // its diagonal: an occupied orbital above a virtual one (C2 in cc-pVDZ
  // with PBE, -0.00066 Eh) made every root NaN until the iteration limit.
  if (!(lowest > 0.0))
    stop_together(" theory TDDFT: the Kohn-Sham reference has an occupied orbital above a virtual one"
                  " (orbital-energy difference %.7f Eh); the response needs every difference positive\n",
                  lowest);
  const int K0 = KG[0], G = KG[1];
  const int iterations = std::max(scf.iterations[0], 0);
  const int Kmax = static_cast<int>(std::min<int64_t>(L, K0 + int64_t{F} * (iterations + 1)));
  const int blk = std::min(F, closed != 0 ? 20 : 10);
  const int64_t t = packed_size(N);
  double thr = scf.convergence[0];
  const double cut = scf.cutoffs[0], shift = scf.fit_cutoffs[0];
  const int invert = scf.invert;

  if (master) {
    std::printf("\n\n Time-Dependent Density Functional Theory for Excited States:\n Na = %3d, Nb = %3d, La = %7lld, Lb"
                " = %7lld, L = %7d, Kmax = %3d\n",
                Na, Nb, static_cast<long long>(closed != 0 ? L64 : La), static_cast<long long>(closed != 0 ? L64 : Lb),
                L, Kmax);
    std::fflush(stdout);
  }
  for (const char* name : {kTimeExcitation, kTimeCoulomb, kTimeGrid, kTimeMultiply}) timer(name, '0');
  timer(kTimeExcitation, '-');
  const int m = scf.nfit;
  if (master) {
    if (gradient != 0) {
      for (const char* name : {td::kGDa, td::kGDb}) disk_alloc(name, 8 * 3 * t);
      for (const char* name : {td::kGD, td::kGW}) disk_alloc(name, 8 * t);
      for (const char* name : {td::kGda, td::kGdb}) disk_alloc(name, 8 * 3 * int64_t{m});
      for (const char* name : {td::kGfa, td::kGfb}) disk_alloc(name, 8 * 4 * int64_t{m});
    }
    disk_alloc(td::kXI, 8 * int64_t{L});
    disk_alloc(td::kX, 8 * int64_t{G} * L);
    disk_alloc(td::kH, 8 * packed_size(Kmax));
    disk_alloc(td::kE0, 8 * int64_t{L});
    disk_alloc(td::kXK, 8 * int64_t{Kmax} * L);
    disk_alloc(td::kYK, 8 * int64_t{Kmax} * L);
    for (const char* name : {td::kXa, td::kXb, td::kYa, td::kYb}) disk_alloc(name, 8 * blk * t);
    T0CISu(td::kXK, td::kE0, r.ea, closed != 0 ? r.ea : r.eb, 0, Na, Nb, Nva, Nvb, closed, K0, 1);
  }
  const XcResponseRecords xr{r.molecule, r.basis, r.fit, r.grid, r.invA, r.da, r.db, r.grid_w};
  std::vector<double> E(F, 0.0), g(F, 0.0), R(3 * int64_t{F}, 0.0), Eg(G, 0.0), gg(G, 0.0);
  // follow: one past the guard roots refined so far, which the check converges (separate spins).
  int K = 0, X = K0, restarts = 0, follow = F;
  // carried: the products of the vectors a restart kept are made already.
  bool full = false, unchecked = false, carried = false, stalled = false;
  for (int it = 0;; ++it) {
    for (int done = carried ? X : 0; done < X;) {
      const int nb = std::min(blk, X - done);
      tddfXnn(td::kXa, td::kXb, orb, td::kXK, N, Na, Nb, closed, K + done, nb);
      FD1DFa(xr, td::kYa, td::kYb, cut, shift, td::kXa, td::kXb, nullptr, nullptr, nullptr, nullptr, functional,
             invert, four, closed, nb, 1);
      tddfYnn(td::kYa, td::kYb, orb, td::kYK, td::kXK, N, Na, Nb, closed, K + done, nb);
      done += nb;
    }
    carried = false;
    SecEq1(td::kX, td::kXK, td::kYK, td::kE0, td::kH, E.data(), g.data(), &thr, &K, &X, L, F, blk, 2, Kmax);
    const int appended = X;
    X = clean_appended(K, X, L);
    if (master) {
      for (double& e : E) e = root_energy(e);
      std::printf(" iteration %2d: K = %3d\n E = ", it, K);
      for (double e : E) std::printf(" %10.7lf", e);
      std::printf("\n g = ");
      for (double v : g) std::printf(" %10.7lf", v);
      std::printf("\n");
      std::fflush(stdout);
    }
    // Corrections the space already holds: the roots stall short of the threshold.
    if (appended > 0 && X == 0) {
      stalled = true;
      break;
    }
    if (X == 0) {
      X = guard_roots(Eg, gg, F, G, K0, &K, Kmax, L, blk, thr, closed != 0 ? nullptr : &follow);
      if (X == 0) break;
      if (X < 0) {
        // No room left for the check: restart from the start vectors and
        // the Ritz vectors of the roots and guard roots, with their
        // products; the check then runs in the room that frees.
        const int Gk = std::min(G, K);
        if (restarts++ >= kRestarts || K0 + Gk >= Kmax) {
          unchecked = true;
          break;
        }
        int none = 0;
        SecEq1(td::kX, td::kXK, td::kYK, td::kE0, td::kH, Eg.data(), gg.data(), &thr, &K, &none, L, Gk, blk, 2, K);
        int m = 0;
        if (master) {
          m = collapse_space(K0, K, Gk, L);
          std::printf(" restart: %d start vectors and %d Ritz vectors\n", K0, m);
          std::fflush(stdout);
        }
        mpi_message(&m, 1, kMsgInt32, 0, 'b');
        K = K0;
        X = m;
        carried = true;
        if (X == 0) {
          unchecked = true;
          break;
        }
      }
      continue;
    }
    // A limit of every pair lets the space fill up to its whole, where the
    // roots are exact: breaking short of it left them unconverged.
    if (K + X + F > Kmax && Kmax < L) {
      full = true;
      break;
    }
  }
  mpi_message(E.data(), F, kMsgDouble, 0, 'b');
  // A subspace as large as the space of pairs holds the exact states.
  if (master && ((full && Kmax < L) || stalled)) {
    bool missed = false;
    for (int k = 0; k < F; ++k)
      if (!(g[k] <= thr)) {
        std::printf(" state %4d: no convergence!\n", k + 1);
        missed = true;
      }
    if (missed) stop_at_limit("TDDFT states", Kmax, "vectors", "iterations", "scf");
  }
  if (master && unchecked) {
    std::printf(" the subspace of %d vectors has no room for the check of lower roots\n", Kmax);
    stop_at_limit("TDDFT states", Kmax, "vectors", "iterations", "scf");
  }
  tddfTX(r.molecule, r.basis, td::kX, orb, R.data(), E.data(), Na, Nb, F, four, closed, cut);
  if (master) {
    tddfprn(td::kX, E.data(), Na, Nb, Nva, Nvb, closed, F, kLeadingThreshold);
    print_spectrum(E, R, energies[0], F);
  }
  if (state < 0) {
    // State 0: the ground state, whose energy is the SCF's.
    if (master) {
      *w = 0.0;
      for (const char* name : {td::kYb, td::kYa, td::kXb, td::kXa, td::kYK, td::kXK, td::kE0, td::kH, td::kX, td::kXI})
        disk_free(name);
    }
    timer(kTimeExcitation, '+');
    for (const char* name : {kTimeCoulomb, kTimeGrid, kTimeMultiply, kTimeExcitation}) timer(name, 'r');
    return;
  }
  if (!(E[state] > 0.0))
    stopf(" theory TDDFT: the Kohn-Sham reference is unstable along state %d (negative Omega eigenvalue); it has"
          " no excitation energy\n",
          state + 1);
  const double ws = E[state];
  if (master) {
    *w = ws;
    std::vector<double> x(L);
    disk_read(td::kX, 8 * int64_t{L} * state, x.data(), 8 * int64_t{L});
    const double f = std::sqrt(1.0 / ws) * (closed != 0 ? 0.7071067811865476 : 1.0);
    for (double& v : x) v *= f;
    disk_write(td::kXI, 0, x.data(), 8 * int64_t{L});
    for (const char* name : {td::kYb, td::kYa, td::kXb, td::kXa, td::kYK, td::kXK, td::kE0, td::kH, td::kX})
      disk_free(name);
  }
  timer(kTimeExcitation, '+');
  for (const char* name : {kTimeCoulomb, kTimeGrid, kTimeMultiply, kTimeExcitation}) timer(name, 'r');
  if (gradient == 0) {
    if (master) disk_free(td::kXI);
    return;
  }
  response_stage(r, xr, orb, functional, state, ws, N, Na, Nb, m, L, Kmax, closed, four, invert, cut, shift, thr);
}

}  // namespace qv
