// Explicit-matrix full CI: build H (complete layout by ciHMM, level layout
// by cin_HNN relative to E0), diagonalise it whole, order the complete
// layout's states by <S^2> and, within one spin, by energy (the level
// layout's of an average: those of spin S first), and form the
// densities of the determinant matrix P = sum w_k c_k c_k^T (or the
// symmetrised transition (c_A c_B^T + c_B c_A^T)/2). The response E1FCINN
// takes c1_j = sum_{i != j} c_i <c_i|H1|c_j> / (e_j - e_i) (pairs closer
// than 1e-6 left out) and the first-order P from it. The whole master block
// is N^2 + N(N+1)/2 + N doubles plus the integrals; its size is checked
// against the arena before it is taken (64-bit positions throughout).
//
// Above kDenseLimit determinants the complete layout takes only its lowest
// roots (block Davidson over H c products, ciHMMT, without the explicit
// matrix; the lowest-spin states counted by <S^2>; a restart begins at the
// roots the records hold, those of the previous call): the reduction of the
// whole matrix is O(N^3), the few roots a product each. It takes more roots until the m states of the lowest spin are
// among them and kExtraRoots more lie above the highest of those, at least
// kNearRoots above it (so every state the response leaves out as degenerate
// is held). The vector record then holds those k vectors, in the order the
// whole spectrum would give them, and the energy record +infinity after
// them. E1FCINN there splits c1_j: the held states by the sum, the rest
// (which lie above e_j) by the projected linear equations
// (H - e_j) z = -(1 - sum_i c_i c_i^T) H1 c_j, solved by preconditioned
// conjugate gradients over H c products (ciHMMT). A run where the roots do
// not converge, or more than half the space would be needed, diagonalises
// whole instead.
#include "correlation/fci/explicit_ci.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

#include "correlation/determinant_ci/ci_drivers.hpp"
#include "correlation/determinant_ci/string_space.hpp"
#include "correlation/fci/full_space_ci.hpp"
#include "correlation/fci/level_space.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/index_lists.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/lowest_eigen.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

constexpr int64_t kDenseLimitDefault = 1000;  // orders up to this diagonalise whole
constexpr double kRootTolerance = 1e-9;       // residual norm of each held root
constexpr int kExtraRoots = 4;                // held roots above the highest needed
constexpr double kNearRoots = 1e-6;           // the response's degenerate-pair cut
constexpr double kSpinBand = 1e-5;            // <S^2> values closer are one spin
constexpr double kResponseTolerance = 1e-11;  // relative residual of the response equations
constexpr int kResponseSteps = 500;
constexpr double kFloorShift = 0.1;  // preconditioner H_II - e_j taken at least this

int64_t dense_limit = kDenseLimitDefault;

int64_t determinants(int Na, int Nb, int n, int K) {
  if (K < 0) return int64_t{ncomb(n, Na)} * ncomb(n, Nb);
  int64_t NK = 0;
  int32_t MT = 0;
  ciNT_size(Na, Nb, n, K, &NK, &MT);
  return NK;
}

}  // namespace

void explicit_ci_room(int64_t N, int64_t extra) {
  double need = explicit_ci_doubles(static_cast<double>(N)) + static_cast<double>(extra);
  uint64_t room = 0;
  if (master) memm(&room, 0, 'm');
  double have = static_cast<double>(room) / 8.0;
  mpi_message(&have, 1, kMsgDouble, 0, 'b');
  if (N > INT32_MAX || need > have)
    stopf(" explicit CI: %lld determinants need %.0lf MB for the matrix and vectors, %.0lf MB are free; "
          "use the iterative route \"$mcscf diagonalize=0\"\n",
          static_cast<long long>(N), need * 8e-6, have * 8e-6);
}

namespace {

// P = sum_k w_k c_k c_k^T, or the symmetrised transition density of sA, sB.
void determinant_matrix(double* P, const double* C, const double* w, int64_t N, int m, int sA, int sB) {
  const int64_t NN = packed_size(N);
  for (int64_t k = 0; k < NN; ++k) P[k] = 0.0;
  if (w) {
    for (int k = 0; k < m; ++k) {
      const double* c = C + k * N;
      for (int64_t I = 0; I < N; ++I) {
        const double x = w[k] * c[I];
        for (int64_t J = 0; J <= I; ++J) P[packed_size(I) + J] += x * c[J];
      }
    }
  } else {
    const double *a = C + sA * N, *b = C + sB * N;
    for (int64_t I = 0; I < N; ++I)
      for (int64_t J = 0; J <= I; ++J) P[packed_size(I) + J] = 0.5 * (a[I] * b[J] + b[I] * a[J]);
  }
}

}  // namespace

bool states_of_one_spin(const double* w, int m) {
  int32_t one = m > 1 ? 1 : 0;
  if (master && one && w) {
    int nonzero = 0, at = -1;
    bool equal = true;
    for (int k = 0; k < m; ++k)
      if (w[k] != 0.0) {
        equal = equal && w[k] == w[0];
        ++nonzero, at = k;
      }
    if (nonzero == 1 && w[at] == 1.0) one = 0;
    // The average up to the state that its run starts from, with the root
    // above it (the string CI's guard): the same roots of either spin.
    if (nonzero >= 2 && nonzero == m - 1 && at == m - 2 && equal) one = 0;
  }
  mpi_message(&one, 1, kMsgInt32, 0, 'b');
  return one != 0;
}

double explicit_ci_doubles(double N) { return N * N + N * (N + 1) / 2 + N; }

void explicit_ci_dense_limit(int64_t N) { dense_limit = N < 0 ? kDenseLimitDefault : N; }

namespace {

// States of spin Ms = |Na - Nb| / 2 in the complete layout: those of no
// higher Ms-space.
int64_t lowest_spin_states(int Na, int Nb, int n) {
  const int hi = std::max(Na, Nb), lo = std::min(Na, Nb);
  const int64_t here = int64_t{ncomb(n, hi)} * ncomb(n, lo);
  const int64_t above = lo == 0 || hi == n ? 0 : int64_t{ncomb(n, hi + 1)} * ncomb(n, lo - 1);
  return here - above;
}

// A level of H that holds two spins comes from the diagonaliser as any
// orthonormal mix of them: C3 CAS(4,4) in the orbitals of a broken-symmetry
// average has a singlet and a triplet at one energy (1e-12 apart), the
// singlet's <S^2> came out 1.3e-5, outside kSpinBand, and the sort put it
// behind the other nineteen singlets (the average took a degenerate pair
// above it in its place). Pure vectors have no element of S^2 between them
// above rounding: a level (roots closer than kNearRoots) with one above
// kSpinMix takes the eigenvectors of its S^2 matrix, their energies the
// Rayleigh quotients, their <S^2> its eigenvalues.
constexpr double kSpinMix = 1e-10;

// C (k vectors of N), e (ascending) and S2 (their <S^2>) on the master,
// rotated there; vectors of the complete layout, or of the level layout of
// level K >= 0. Collective.
void pure_spin_levels(double* C, double* e, double* S2, int64_t N, int64_t k, int Na, int Nb, int n, int K) {
  std::vector<int64_t> levels;  // first and end of each level of two or more roots
  std::vector<double> sums;     // a + b and a - b for each pair a < b of a level
  if (master) {
    for (int64_t i = 0; i < k;) {
      int64_t r = i + 1;
      while (r < k && std::fabs(e[r] - e[r - 1]) < kNearRoots) ++r;
      if (r - i > 1) {
        levels.push_back(i);
        levels.push_back(r);
        for (int64_t a = i; a < r; ++a)
          for (int64_t b = a + 1; b < r; ++b)
            for (const double t : {1.0, -1.0})
              for (int64_t I = 0; I < N; ++I) sums.push_back(C[a * N + I] + t * C[b * N + I]);
      }
      i = r;
    }
  }
  int64_t nvec = master ? static_cast<int64_t>(sums.size()) / N : 0;
  mpi_message(&nvec, 1, kMsgInt64, 0, 'b');
  if (nvec == 0) return;
  std::vector<double> q(nvec, 0.0);
  if (K >= 0) ciLNNTT(q.data(), sums.data(), Na, Nb, n, K, static_cast<int>(nvec));
  else ciLMMTT(q.data(), master ? sums.data() : nullptr, Na, Nb, n, static_cast<int>(nvec));
  if (!master) return;
  int64_t at = 0;
  for (size_t l = 0; l < levels.size(); l += 2) {
    const int64_t i = levels[l], c = levels[l + 1] - i;
    std::vector<double> A(packed_size(c)), V(c * c), w(c);
    double mix = 0.0;
    for (int64_t a = 0; a < c; ++a) {
      A[packed_size(a) + a] = S2[i + a];
      for (int64_t b = a + 1; b < c; ++b, at += 2) {
        A[packed_size(b) + a] = 0.25 * (q[at] - q[at + 1]);
        mix = std::max(mix, std::fabs(A[packed_size(b) + a]));
      }
    }
    if (mix <= kSpinMix) continue;
    diagm(A.data(), V.data(), w.data(), static_cast<int>(c));
    std::vector<double> x(c * N, 0.0), f(c, 0.0);
    for (int64_t j = 0; j < c; ++j)
      for (int64_t a = 0; a < c; ++a) {
        const double u = V[j * c + a];
        f[j] += u * u * e[i + a];
        for (int64_t I = 0; I < N; ++I) x[j * N + I] += u * C[(i + a) * N + I];
      }
    std::copy(x.begin(), x.end(), C + i * N);
    std::copy(f.begin(), f.end(), e + i);
    std::copy(w.begin(), w.end(), S2 + i);
  }
}

// The lowest roots of the complete layout's H (integrals h, V on the
// master) in the order of the whole spectrum (lowest spin first): C (k N),
// e (k, shifted). Returns k, or 0 when the whole matrix is to be
// diagonalised instead. Collective: every process runs the same iteration
// on the master's products. start (on every process) holds the held roots
// of a previous call on nearby integrals, or nothing.
int64_t lowest_roots(const double* h, const double* V, std::vector<double>& C, std::vector<double>& e, double shift,
                     int Na, int Nb, int n, int m, int64_t N, const std::vector<double>& start) {
  const double Ms = 0.5 * std::abs(Na - Nb), target = Ms * (Ms + 1);
  if (lowest_spin_states(Na, Nb, n) < m) return 0;
  std::vector<double> d(N, 0.0);
  ciEMM(d.data(), h, V, Na, Nb, n);
  mpi_message(d.data(), N, kMsgDouble, 0, 'b');
  const BlockProduct product = [&](const double* X, double* Y, int nv) {
    for (int v = 0; v < nv; ++v) {
      double* y = Y + int64_t{v} * N;
      std::fill(y, y + N, 0.0);
      ciHMMT(y, X + int64_t{v} * N, h, V, Na, Nb, n);
      mpi_message(y, N, kMsgDouble, 0, 'b');
    }
  };
  int32_t k = static_cast<int32_t>(std::min<int64_t>(N, std::max(2 * m, m + kExtraRoots)));
  const bool warm = !start.empty() && static_cast<int64_t>(start.size()) >= k * N;
  if (warm) k = static_cast<int32_t>(static_cast<int64_t>(start.size()) / N);
  while (2 * int64_t{k} <= N) {
    C.assign(int64_t{k} * N, 0.0);
    e.assign(k, 0.0);
    const double* from = warm && static_cast<int64_t>(start.size()) == k * N ? start.data() : nullptr;
    int32_t ok = davidson_low(product, d.data(), C.data(), e.data(), N, k, kRootTolerance, from) ? 1 : 0;
    mpi_message(&ok, 1, kMsgInt32, 0, 'b');
    if (!ok) return 0;
    std::vector<double> S2(k, 0.0);
    ciLMMTT(S2.data(), master ? C.data() : nullptr, Na, Nb, n, k);
    pure_spin_levels(C.data(), e.data(), S2.data(), N, k, Na, Nb, n, -1);
    int32_t enough = 0;
    if (master) {
      int found = 0, top = -1;
      for (int i = 0; i < k && found < m; ++i)
        if (std::fabs(S2[i] - target) < kSpinBand) {
          ++found;
          top = i;
        }
      enough = found == m && top + kExtraRoots < k && e[k - 1] - e[top] >= kNearRoots ? 1 : 0;
      if (enough) {
        // Stable order: lowest spin, then by <S^2>, each in ascending energy.
        std::vector<int> order(k);
        for (int i = 0; i < k; ++i) order[i] = i;
        // Spins S(S+1) lie at least 2 apart: a key in hundredths orders them.
        const auto key = [&](int a) {
          return std::fabs(S2[a] - target) < kSpinBand ? -1L : std::lround(100.0 * S2[a]);
        };
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key(a) < key(b); });
        std::vector<double> c(int64_t{k} * N), f(k);
        for (int i = 0; i < k; ++i) {
          std::copy(C.begin() + order[i] * N, C.begin() + (order[i] + 1) * N, c.begin() + int64_t{i} * N);
          f[i] = e[order[i]] + shift;
        }
        C.swap(c);
        e.swap(f);
      }
    }
    mpi_message(&enough, 1, kMsgInt32, 0, 'b');
    if (enough) return k;
    k *= 2;
  }
  return 0;
}

// The level layout's states of an average: its roots come in energy order
// of every spin. The lowest k are named by <S^2> over the level layout
// (ciLNNTT: the complete operator carried over, of any complete size; a
// level of two spins made pure first), k doubled until m + 1 of spin
// S = |Na - Nb| / 2 are among them (the states and the one above the last,
// which the checks of a cut level read) or k = N; those go to the front,
// each spin group in ascending energy, the rest after them. C (N vectors of
// N), e on the master. Collective.
void spin_first_levels(double* C, double* e, int64_t N, int Na, int Nb, int n, int K, int m) {
  const double Ms = 0.5 * std::abs(Na - Nb), target = Ms * (Ms + 1);
  for (int64_t k = std::min<int64_t>(N, m + kExtraRoots);; k = std::min<int64_t>(N, 2 * k)) {
    // A degenerate level is held whole (its spins are made pure together).
    if (master)
      while (k < N && e[k] - e[k - 1] < kNearRoots) ++k;
    mpi_message(&k, 1, kMsgInt64, 0, 'b');
    std::vector<double> low, S2(k, 0.0), f;
    if (master) {
      low.assign(C, C + k * N);
      f.assign(e, e + k);
    }
    ciLNNTT(S2.data(), low.data(), Na, Nb, n, K, static_cast<int>(k));
    pure_spin_levels(low.data(), f.data(), S2.data(), N, k, Na, Nb, n, K);
    int32_t done = 0;
    if (master) {
      int64_t found = 0;
      for (int64_t r = 0; r < k; ++r) found += std::fabs(S2[r] - target) < kSpinBand ? 1 : 0;
      done = found > m || k == N ? 1 : 0;
      if (done) {
        std::vector<int64_t> order;
        for (const bool spin : {true, false})
          for (int64_t r = 0; r < k; ++r)
            if ((std::fabs(S2[r] - target) < kSpinBand) == spin) order.push_back(r);
        for (int64_t r = 0; r < k; ++r) {
          e[r] = f[order[r]];
          std::copy(low.begin() + order[r] * N, low.begin() + (order[r] + 1) * N, C + r * N);
        }
      }
    }
    mpi_message(&done, 1, kMsgInt32, 0, 'b');
    if (done) return;
  }
}

}  // namespace

namespace {

// The held roots in the records of a previous call with this N (k vectors,
// then +infinity from k on), on every process; none when the records hold
// the whole spectrum.
std::vector<double> held_roots(const char* ERec, const char* CRec, int64_t N) {
  int64_t held = 0;
  if (master && disk_inquire(ERec) != 0 && disk_inquire(CRec) != 0) {
    std::vector<double> e(N);
    disk_read(ERec, 0, e.data(), 8 * N);
    while (held < N && std::isfinite(e[held])) ++held;
    if (2 * held > N) held = 0;
  }
  mpi_message(&held, 1, kMsgInt64, 0, 'b');
  std::vector<double> C(held * N);
  if (held == 0) return C;
  if (master) disk_read(CRec, 0, C.data(), 8 * held * N);
  mpi_message(C.data(), held * N, kMsgDouble, 0, 'b');
  return C;
}

}  // namespace

void EFCINN(const char* hRec, const char* VRec, const char* D1Rec, const char* D2Rec, const char* ERec,
            const char* CRec, const double* Ecore, const double* w, int Na, int Nb, int n, int K, int m, int sA, int sB,
            int print, int restart) {
  const int64_t N = determinants(Na, Nb, n, K), np = packed_size(n), npp = packed_size(np), NN = packed_size(N);
  explicit_ci_room(N, 2 * (np + npp));
  double shift = master ? *Ecore : 0.0, E0 = 0.0;
  if (K < 0 && N > dense_limit) {
    // The lowest roots need neither the matrix nor the determinant matrix: densities state by state.
    std::vector<double> h0, V0, Ck, ek;
    if (master) {
      h0.resize(np);
      V0.resize(npp);
      disk_read(hRec, 0, h0.data(), 8 * np);
      disk_read(VRec, 0, V0.data(), 8 * npp);
    }
    const std::vector<double> start = restart != 0 ? held_roots(ERec, CRec, N) : std::vector<double>{};
    const int64_t k = lowest_roots(h0.data(), V0.data(), Ck, ek, shift, Na, Nb, n, m, N, start);
    if (k > 0) {
      std::vector<double> D1(np, 0.0), D2(npp, 0.0), d1(np), d2(npp);
      if (master) {
        disk_write(ERec, 0, ek.data(), 8 * k);
        const std::vector<double> above(N - k, std::numeric_limits<double>::infinity());
        disk_write(ERec, 8 * k, above.data(), 8 * (N - k));
        disk_write(CRec, 0, Ck.data(), 8 * k * N);
        if (print > 0) ciTMprn(Ck.data(), ek.data(), Na, Nb, n, m, 0.01);
      }
      int32_t weighted = master && w ? 1 : 0;
      mpi_message(&weighted, 1, kMsgInt32, 0, 'b');
      if (!weighted) {
        ciDMMT(Ck.data() + sA * N, Ck.data() + sB * N, D1.data(), D2.data(), Na, Nb, n);
      } else {
        for (int s = 0; s < m; ++s) {
          int32_t skip = master && w[s] == 0.0 ? 1 : 0;
          mpi_message(&skip, 1, kMsgInt32, 0, 'b');
          if (skip) continue;
          ciDMMT(Ck.data() + s * N, Ck.data() + s * N, d1.data(), d2.data(), Na, Nb, n);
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
      return;
    }
  }
  double *H = nullptr, *C = nullptr, *e = nullptr, *h = nullptr, *V = nullptr, *D1 = nullptr, *D2 = nullptr;
  double* block = nullptr;
  if (master) {
    block = arena_alloc<double>(NN + N * N + N + 2 * (np + npp));
    H = block;
    C = H + NN;
    e = C + N * N;
    h = e + N;
    V = h + np;
    D1 = V + npp;
    D2 = D1 + np;
    disk_read(hRec, 0, h, 8 * np);
    disk_read(VRec, 0, V, 8 * npp);
  }
  if (K >= 0) {
    cin_HNN(H, &E0, h, V, Na, Nb, n, K);
    shift += E0;
  } else {
    ciHMM(H, h, V, Na, Nb, n);
  }
  diagonalize(H, C, e, static_cast<int>(N));
  if (master)
    for (int64_t k = 0; k < N; ++k) e[k] += shift;
  if (K < 0) {
    // States of the lowest spin first, each spin in ascending energy.
    double* S2 = H;
    ciLMMTT(S2, C, Na, Nb, n, static_cast<int>(N));
    pure_spin_levels(C, e, S2, N, N, Na, Nb, n, -1);
    if (master) {
      for (int64_t i = 0; i < N; ++i) {
        const int64_t j = i + imin(S2 + i, static_cast<int>(N - i));
        std::swap(S2[i], S2[j]);
        std::swap(e[i], e[j]);
        for (int64_t t = 0; t < N; ++t) std::swap(C[i * N + t], C[j * N + t]);
      }
      for (int64_t i = 0; i < N;) {
        int64_t r = i + 1;
        while (r < N && std::fabs(S2[r] - S2[i]) < 1e-5) ++r;
        ordev(C + i * N, e + i, static_cast<int>(N), static_cast<int>(r - i), 1);
        i = r;
      }
    }
  }
  // Several states (an average, its transitions; not one excited state
  // alone) are those of the deck's spin, as the complete layout's order
  // gives them.
  if (K >= 0 && states_of_one_spin(w, m)) spin_first_levels(C, e, N, Na, Nb, n, K, m);
  if (master) {
    disk_write(ERec, 0, e, 8 * N);
    disk_write(CRec, 0, C, 8 * N * N);
    if (K < 0 && print > 0) ciTMprn(C, e, Na, Nb, n, m, N > 32 ? 0.01 : 0.0);
    determinant_matrix(H, C, w, N, m, sA, sB);
  }
  if (K >= 0) cin_DNN(H, D1, D2, Na, Nb, n, K, sA == sB ? 1 : 0);
  else ciDMM(H, D1, D2, Na, Nb, n);
  if (master) {
    disk_write(D1Rec, 0, D1, 8 * np);
    disk_write(D2Rec, 0, D2, 8 * npp);
    arena_free(block);
  }
}

namespace {

// The held-roots form of E1FCINN (see the head of the file); k held states.
void response_of_held_roots(const char* h1Rec, const char* V1Rec, const char* h0Rec, const char* V0Rec,
                            const char* CRec, const char* ERec, const char* D1Rec, const char* D2Rec, const double* w,
                            int Na, int Nb, int n, int m, int sA, int sB, int64_t N, int64_t k) {
  const int64_t np = packed_size(n), npp = packed_size(np);
  std::vector<double> h1, V1, h0, V0, C, e, d;
  std::vector<int32_t> states;
  if (master) {
    h1.resize(np);
    V1.resize(npp);
    h0.resize(np);
    V0.resize(npp);
    C.resize(k * N);
    e.resize(k);
    disk_read(h1Rec, 0, h1.data(), 8 * np);
    disk_read(V1Rec, 0, V1.data(), 8 * npp);
    disk_read(h0Rec, 0, h0.data(), 8 * np);
    disk_read(V0Rec, 0, V0.data(), 8 * npp);
    disk_read(CRec, 0, C.data(), 8 * k * N);
    disk_read(ERec, 0, e.data(), 8 * k);
    if (w) {
      for (int j = 0; j < m; ++j)
        if (w[j] != 0.0) states.push_back(j);
    } else {
      states.push_back(sA);
      if (sB != sA) states.push_back(sB);
    }
    d.resize(N);
  }
  ciEMM(master ? d.data() : nullptr, h0.data(), V0.data(), Na, Nb, n);
  int32_t ns = static_cast<int32_t>(states.size());
  mpi_message(&ns, 1, kMsgInt32, 0, 'b');
  states.resize(ns);
  mpi_message(states.data(), ns, kMsgInt32, 0, 'b');
  // c1 of each needed state; X_j = 2 c1_j as the whole-spectrum form has it.
  std::vector<double> X(master ? int64_t{ns} * N : 0), r(master ? N : 0), z, res, p, q, Ap, s;
  if (master) {
    z.resize(N);
    res.resize(N);
    p.resize(N);
    q.resize(N);
    Ap.resize(N);
    s.resize(N);
  }
  const auto project = [&](double* v) {
    for (int pass = 0; pass < 2; ++pass)
      for (int64_t i = 0; i < k; ++i) {
        const double t = dot(C.data() + i * N, v, N);
        for (int64_t I = 0; I < N; ++I) v[I] -= t * C[i * N + I];
      }
  };
  for (int t = 0; t < ns; ++t) {
    const int j = states[t];
    if (master) std::fill(r.begin(), r.end(), 0.0);
    ciHMMT(r.data(), master ? C.data() + j * N : nullptr, h1.data(), V1.data(), Na, Nb, n);
    if (master) std::fill(Ap.begin(), Ap.end(), 0.0);
    ciHMMT(Ap.data(), master ? C.data() + j * N : nullptr, h0.data(), V0.data(), Na, Nb, n);
    double ej = 0.0, bnorm = 0.0;
    if (master) {
      double* x = X.data() + int64_t{t} * N;
      ej = dot(C.data() + j * N, Ap.data(), N);
      for (int64_t i = 0; i < k; ++i) {
        if (i == j || std::fabs(e[j] - e[i]) < kNearRoots) continue;
        const double y = 2.0 * dot(C.data() + i * N, r.data(), N) / (e[j] - e[i]);
        for (int64_t I = 0; I < N; ++I) x[I] += y * C[i * N + I];
      }
      // (H - e_j) z = -Q r over the states not held, z = 0 to start.
      for (int64_t I = 0; I < N; ++I) res[I] = -r[I];
      project(res.data());
      bnorm = std::sqrt(dot(res.data(), res.data(), N));
      std::fill(z.begin(), z.end(), 0.0);
    }
    double rho = 0.0;
    int32_t go = master && bnorm > 0.0 ? 1 : 0;
    mpi_message(&go, 1, kMsgInt32, 0, 'b');
    for (int step = 0; go && step < kResponseSteps; ++step) {
      if (master) {
        for (int64_t I = 0; I < N; ++I) s[I] = res[I] / std::max(d[I] - ej, kFloorShift);
        project(s.data());
        const double rho1 = dot(res.data(), s.data(), N);
        const double beta = step == 0 ? 0.0 : rho1 / rho;
        rho = rho1;
        for (int64_t I = 0; I < N; ++I) p[I] = s[I] + beta * p[I];
        std::fill(Ap.begin(), Ap.end(), 0.0);
      }
      ciHMMT(Ap.data(), p.data(), h0.data(), V0.data(), Na, Nb, n);
      if (master) {
        for (int64_t I = 0; I < N; ++I) Ap[I] -= ej * p[I];
        project(Ap.data());
        const double alpha = rho / dot(p.data(), Ap.data(), N);
        for (int64_t I = 0; I < N; ++I) {
          z[I] += alpha * p[I];
          res[I] -= alpha * Ap[I];
        }
        go = std::sqrt(dot(res.data(), res.data(), N)) > kResponseTolerance * bnorm ? 1 : 0;
        if (go && step + 1 == kResponseSteps) {
          std::printf(" explicit CI response: state %d, residual %.1e\n", j,
                      std::sqrt(dot(res.data(), res.data(), N)) / bnorm);
          stop_at_limit("explicit CI response", kResponseSteps, "steps", nullptr, nullptr);
        }
      }
      mpi_message(&go, 1, kMsgInt32, 0, 'b');
    }
    if (master) {
      double* x = X.data() + int64_t{t} * N;
      for (int64_t I = 0; I < N; ++I) x[I] += 2.0 * z[I];
    }
  }
  // P = sum_k w_k (c1_k c_k^T + c_k c1_k^T), or the change of the
  // transition density, as sums of ciDMMT(a, b) = densities of (ab^T + ba^T)/2.
  std::vector<double> D1(np, 0.0), D2(npp, 0.0), d1(np), d2(npp);
  const auto add = [&](const double* a, const double* b, double f) {
    ciDMMT(a, b, d1.data(), d2.data(), Na, Nb, n);
    if (master) {
      for (int64_t t = 0; t < np; ++t) D1[t] += f * d1[t];
      for (int64_t t = 0; t < npp; ++t) D2[t] += f * d2[t];
    }
  };
  int32_t weighted = master && w ? 1 : 0;
  mpi_message(&weighted, 1, kMsgInt32, 0, 'b');
  for (int t = 0; t < ns; ++t) {
    const int j = states[t];
    const double* x = master ? X.data() + int64_t{t} * N : nullptr;
    if (weighted) {
      add(x, master ? C.data() + j * N : nullptr, master ? w[j] : 0.0);
    } else {
      // 1/4 (X_A c_B^T + c_B X_A^T + X_B c_A^T + c_A X_B^T)
      const int o = j == sA ? sB : sA;
      add(x, master ? C.data() + o * N : nullptr, 0.5);
      if (ns == 1) add(x, master ? C.data() + o * N : nullptr, 0.5);
    }
  }
  if (master) {
    disk_write(D1Rec, 0, D1.data(), 8 * np);
    disk_write(D2Rec, 0, D2.data(), 8 * npp);
  }
}

}  // namespace

void E1FCINN(const char* h1Rec, const char* V1Rec, const char* h0Rec, const char* V0Rec, const char* CRec,
             const char* ERec, const char* D1Rec, const char* D2Rec, const double* w, int Na, int Nb, int n, int K,
             int m, int sA, int sB) {
  const int64_t N = determinants(Na, Nb, n, K), np = packed_size(n), npp = packed_size(np), NN = packed_size(N);
  int64_t held = N;
  if (K < 0 && N > dense_limit) {
    if (master) {
      std::vector<double> e(N);
      disk_read(ERec, 0, e.data(), 8 * N);
      held = 0;
      while (held < N && std::isfinite(e[held])) ++held;
    }
    mpi_message(&held, 1, kMsgInt64, 0, 'b');
  }
  if (held < N) {
    response_of_held_roots(h1Rec, V1Rec, h0Rec, V0Rec, CRec, ERec, D1Rec, D2Rec, w, Na, Nb, n, m, sA, sB, N, held);
    return;
  }
  explicit_ci_room(N, 2 * N * m + 2 * (np + npp));
  double *H = nullptr, *C = nullptr, *e = nullptr, *X = nullptr, *Y = nullptr, *h = nullptr, *V = nullptr;
  double *D1 = nullptr, *D2 = nullptr, *block = nullptr;
  if (master) {
    block = arena_alloc<double>(NN + N * N + N + 2 * N * m + 2 * (np + npp));
    H = block;
    C = H + NN;
    e = C + N * N;
    X = e + N;
    Y = X + N * m;
    h = Y + N * m;
    V = h + np;
    D1 = V + npp;
    D2 = D1 + np;
    disk_read(h1Rec, 0, h, 8 * np);
    disk_read(V1Rec, 0, V, 8 * npp);
    disk_read(ERec, 0, e, 8 * N);
    disk_read(CRec, 0, C, 8 * N * N);
  }
  double E0 = 0.0;
  if (K >= 0) cin_HNN(H, &E0, h, V, Na, Nb, n, K);
  else ciHMM(H, h, V, Na, Nb, n);
  if (master) {
    // X = H1 c_j, then Y(i, j) = c_i . X_j / (e_j - e_i), then c1_j in X.
    // The states share each pass over H, C and X; every sum keeps its one
    // running order (per state the chain s over J, each x[J] over I, each
    // dot over t, each c1 element over i), so the bits are those of one
    // state at a time.
    for (int64_t t = 0; t < N * m; ++t) X[t] = 0.0;
    std::vector<double> s(m), ys(m);
    for (int64_t I = 0; I < N; ++I) {
      const double* row = H + packed_size(I);
      for (int j = 0; j < m; ++j) s[j] = 0.0;
      for (int64_t J = 0; J < I; ++J)
        for (int j = 0; j < m; ++j) {
          s[j] += row[J] * C[j * N + J];
          X[j * N + J] += row[J] * C[j * N + I];
        }
      for (int j = 0; j < m; ++j) X[j * N + I] += s[j] + row[I] * C[j * N + I];
    }
    std::vector<const double*> rows;
    std::vector<int64_t> at;
    std::vector<double> dots;
    for (int j = 0; j < m; ++j) {
      double* y = Y + j * N;
      rows.clear();
      at.clear();
      for (int64_t i = 0; i < N; ++i) {
        y[i] = 0.0;
        if (i != j && std::fabs(e[j] - e[i]) >= 1e-6) rows.push_back(C + i * N), at.push_back(i);
      }
      dots.resize(rows.size());
      dotseqs(dots.data(), X + j * N, rows.data(), static_cast<int>(rows.size()), N);
      for (size_t q = 0; q < at.size(); ++q) y[at[q]] = dots[q] / (e[j] - e[at[q]]);
    }
    for (int64_t t = 0; t < N * m; ++t) X[t] = 0.0;
    std::vector<double*> xs;
    for (int64_t i = 0; i < N; ++i) {
      xs.clear();
      int k = 0;
      for (int j = 0; j < m; ++j) {
        const double y = 2.0 * Y[j * N + i];
        if (y != 0.0) xs.push_back(X + j * N), ys[k++] = y;
      }
      adds(xs.data(), C + i * N, ys.data(), k, N);
    }
    // P = sum_k w_k (c1_k c_k^T + c_k c1_k^T) with X_k = 2 c1_k, or the
    // change of the symmetrised transition density.
    for (int64_t k = 0; k < NN; ++k) H[k] = 0.0;
    const auto sym = [&](const double* a, const double* b, double f) {
      for (int64_t I = 0; I < N; ++I)
        for (int64_t J = 0; J <= I; ++J) H[packed_size(I) + J] += f * (a[I] * b[J] + b[I] * a[J]);
    };
    if (w) {
      for (int k = 0; k < m; ++k)
        if (w[k] != 0.0) sym(X + k * N, C + k * N, 0.5 * w[k]);
    } else {
      sym(X + sA * N, C + sB * N, 0.25);
      sym(X + sB * N, C + sA * N, 0.25);
    }
  }
  if (K >= 0) cin_DNN(H, D1, D2, Na, Nb, n, K, 0);
  else ciDMM(H, D1, D2, Na, Nb, n);
  if (master) {
    disk_write(D1Rec, 0, D1, 8 * np);
    disk_write(D2Rec, 0, D2, 8 * npp);
    arena_free(block);
  }
}

}  // namespace qv
