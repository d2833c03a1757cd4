// One excited state alone (state k of weight 1) is kept by its CI vector:
// the root of the CI most like the vector of the last iteration (the largest
// |<c_old|c_r>| over the lowest roots) is the state followed. Minimising the
// k-th root may drive the orbitals onto a crossing with a lower root, where
// the roots change character: the k-th root by energy is then another state,
// and Newton steps on it went back and forth across the crossing without end
// (CASSCF: H2CS 6-31G, CAS(4,4): 100 iterations, G still 0.25; HOF: 200, G
// near 0.08; MCSCF: HOF 300, g stuck at 1.5e-3 with the two roots 2e-11
// apart); a state that is no longer root k ends the run in one line
// (state_following.hpp), once the step that took it there, taken again
// shorter (kShorterSteps), crosses still. The vectors are compared in the orbitals of
// successive iterations, which turn little between them (overlaps of 0.9999
// along HOF's steps, and at its crossing with root 0), save where the
// canonical active orbitals change order or mix: NH2 6-31G's second doublet,
// whose vector in the reordered orbitals looked like root 0 (overlap 0.9944)
// as its energy moved by 5e-4. The old vector is therefore carried to the
// new active orbitals first (carried_vector); below kSameState no root is
// taken for it.
// A crossing also ends runs whose peer converges, where the peer's point is
// a saddle of the state's energy with the CI relaxed, and the way down from
// it leads onto the lower root: HNS's second singlet (cc-pVDZ, CAS(4,4)),
// E = -452.47978388 with G 1.4e-7 there, has two negative eigenvalues of that
// Hessian (-0.0032, -0.00055; the orbitals' part alone, -0.00033), and the
// Newton steps from it lower the state until it is root 0, 2.8 mEh below, in
// 7 (capped at 0.01: at every one of 77, 2.4 mEh below). SO's (string route)
// is one too (-0.0080, the orbitals' part positive): the steps, which carry
// no CI response there, reach it to G = 1e-8, then G grows by 2.9 a step and
// the state falls 2.1 mEh below it before it crosses root 0.
#include "correlation/casscf/state_following.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "correlation/casscf/record_access.hpp"
#include "correlation/determinant_ci/string_space.hpp"
#include "correlation/fci/determinant_layouts.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr double kSameState = 0.5;
// Roots closer than this (Eh) are one level for the following: N2O 6-31G,
// CAS(4,4), state 2 went 0.5-0.9 onto root 3 of the same energy (a pair),
// and CO2's state 1 under MCSCF onto its partner at Psi4's point.
constexpr double kSameLevel = 1e-6;
// Above this many determinants, or this many products in carrying a vector,
// the old vector is compared as it is.
constexpr int64_t kLargestCarried = int64_t{1} << 22;
constexpr int64_t kCarryProducts = int64_t{1} << 28;

// The strings of k electrons in n orbitals in rank order (rank = sum_j
// C(occ_j, j + 1), ascending creators), k orbitals each.
std::vector<int> strings(int n, int k) {
  std::vector<int> out, c(k);
  for (int j = 0; j < k; ++j) c[j] = j;
  for (;;) {
    out.insert(out.end(), c.begin(), c.end());
    int j = 0;
    while (j < k && c[j] + 1 >= (j + 1 < k ? c[j + 1] : n)) ++j;
    if (j == k) break;
    ++c[j];
    for (int i = 0; i < j; ++i) c[i] = i;
  }
  return out;
}

// det of the k x k matrix A (row-major), by elimination with row pivots.
double determinant(std::vector<double> A, int k) {
  double d = 1.0;
  for (int c = 0; c < k; ++c) {
    int p = c;
    for (int r = c + 1; r < k; ++r)
      if (std::fabs(A[int64_t{r} * k + c]) > std::fabs(A[int64_t{p} * k + c])) p = r;
    if (A[int64_t{p} * k + c] == 0.0) return 0.0;
    if (p != c) {
      for (int j = 0; j < k; ++j) std::swap(A[int64_t{p} * k + j], A[int64_t{c} * k + j]);
      d = -d;
    }
    const double pivot = A[int64_t{c} * k + c];
    d *= pivot;
    for (int r = c + 1; r < k; ++r) {
      const double f = A[int64_t{r} * k + c] / pivot;
      for (int j = c + 1; j < k; ++j) A[int64_t{r} * k + j] -= f * A[int64_t{c} * k + j];
    }
  }
  return d;
}

// Minors M[a' NS + a] = det T[string a', string a] over the strings of k electrons.
std::vector<double> minors(const std::vector<double>& T, int no, int k, int64_t NS) {
  const std::vector<int> s = strings(no, k);
  std::vector<double> M(NS * NS), A(int64_t{k} * k);
  for (int64_t p = 0; p < NS; ++p)
    for (int64_t q = 0; q < NS; ++q) {
      for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) A[int64_t{i} * k + j] = T[int64_t{s[p * k + i]} * no + s[q * k + j]];
      M[p * NS + q] = determinant(A, k);
    }
  return M;
}

}  // namespace

std::vector<double> carried_vector(const std::vector<double>& old, const std::vector<double>& T, int64_t NT, int na,
                                   int nb, int no, int K, bool level) {
  const FullDetSpace f = full_det_space(na, nb, no);
  const int64_t NA = f.NA, NB = f.NB;
  if (f.NE > kLargestCarried || NA * NA + NB * NB > kLargestCarried || (NA + NB) * f.NE > kCarryProducts ||
      (!level && NT != f.NE))
    return old;
  std::vector<double> full(f.NE, 0.0);
  std::vector<int64_t> index;
  std::vector<double> sign;
  if (level) {
    index.resize(NT);
    sign.resize(NT);
    level_to_full(index.data(), sign.data(), na, nb, no, K);
    for (int64_t i = 0; i < NT; ++i) full[index[i]] = sign[i] * old[i];
  } else {
    full = old;
  }
  // c' = Mb c Ma^T, c as the NB x NA matrix of the complete layout.
  const std::vector<double> Ma = minors(T, no, na, NA), Mb = minors(T, no, nb, NB);
  // Column by column, c is NA x NB and each M the transpose of its minors.
  std::vector<double> half(f.NE, 0.0), moved(f.NE, 0.0);
  const int rows_a = static_cast<int>(NA), rows_b = static_cast<int>(NB);
  mulmm(Ma.data(), full.data(), half.data(), rows_a, rows_a, rows_b, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  mulmm(half.data(), Mb.data(), moved.data(), rows_a, rows_b, rows_b, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  // What leaves the active space with the orbitals' step is no part of
  // either vector: the projection is compared at unit length.
  std::vector<double> out(NT);
  if (level)
    for (int64_t i = 0; i < NT; ++i) out[i] = sign[i] * moved[index[i]];
  else
    out = moved;
  const double norm = std::sqrt(dotseq(out.data(), out.data(), NT));
  if (norm > 0.0)
    for (double& x : out) x /= norm;
  return out;
}

std::vector<double> active_overlap(const std::vector<double>& now, const std::vector<double>& S,
                                   const std::vector<double>& before, int N, int no) {
  std::vector<double> T(int64_t{no} * no);
  for (int t = 0; t < no; ++t)
    for (int u = 0; u < no; ++u) {
      double s = 0;
      for (int p = 0; p < N; ++p)
        for (int q = 0; q < N; ++q) s += now[int64_t{t} * N + p] * S[packed_index(p, q)] * before[int64_t{u} * N + q];
      T[int64_t{t} * no + u] = s;
    }
  return T;
}

double orthonormal_after(double* v, int64_t NT, int first, int count) {
  double least = HUGE_VAL;
  for (int r = first; r < count; ++r) {
    double* x = v + int64_t{r} * NT;
    for (int pass = 0; pass < 2; ++pass)
      for (int j = 0; j < r; ++j) {
        const double* y = v + int64_t{j} * NT;
        const double o = dotseq(y, x, NT);
        for (int64_t k = 0; k < NT; ++k) x[k] -= o * y[k];
      }
    const double norm = std::sqrt(dotseq(x, x, NT));
    least = std::min(least, norm);
    if (norm > 0.0)
      for (int64_t k = 0; k < NT; ++k) x[k] /= norm;
  }
  return least;
}

void carry_vectors(const char* civ, int64_t first, int count, const std::vector<double>& T, int64_t NT, int na, int nb,
                   int no, int K, bool level) {
  std::vector<double> v(int64_t{count} * NT);
  for (int r = 0; r < count; ++r) {
    const std::vector<double> c =
        carried_vector(casscf::read_doubles(civ, first + int64_t{r} * NT, NT), T, NT, na, nb, no, K, level);
    std::copy(c.begin(), c.end(), v.begin() + int64_t{r} * NT);
  }
  orthonormal_after(v.data(), NT, 0, count);
  casscf::write_doubles(civ, first, v);
}

int32_t followed_root(const char* civ, const std::vector<double>& old, int64_t NT, int roots, double* overlap) {
  double found[2] = {-1.0, 0.0};
  if (master) {
    for (int r = 0; r < roots; ++r) {
      const std::vector<double> c = casscf::read_doubles(civ, int64_t{r} * NT, NT);
      const double o = std::fabs(dotseq(old.data(), c.data(), NT));
      if (o > found[1]) {
        found[0] = r;
        found[1] = o;
      }
    }
    if (found[1] <= kSameState) found[0] = -1.0;
  }
  mpi_message(found, 2, kMsgDouble, 0, 'b');
  *overlap = found[1];
  return static_cast<int32_t>(found[0]);
}

bool another_level(const char* eci, int root, int held, double* Er, double* Es) {
  double e[2] = {0.0, 0.0};
  if (master) {
    e[0] = casscf::read_doubles(eci, root, 1)[0];
    e[1] = casscf::read_doubles(eci, held, 1)[0];
  }
  mpi_message(e, 2, kMsgDouble, 0, 'b');
  *Er = e[0];
  *Es = e[1];
  return std::fabs(e[0] - e[1]) >= kSameLevel;
}

void shorter_step_line(const char* word, int state, int root, int iteration, double overlap, double Er, double Es,
                       int shortened) {
  std::printf(" %s: state %d, followed by its CI vector, is root %d at iteration %d (overlap %.4lf, E=%.8lf; root %d"
              " E=%.8lf): the step is taken again from the orbitals before it, %d times shorter\n",
              word, state, root, iteration, overlap, Er, state, Es, 1 << shortened);
  std::fflush(stdout);
}

void crossed_root_stop(const char* word, int state, int root, int iteration, double overlap, double Er, double Es) {
  stop_together(
      " %s: state %d, followed by its CI vector, is root %d at iteration %d (overlap %.4lf, E=%.8lf; root %d"
      " E=%.8lf): it crossed %s, and no solution of state %d is reached: no energy is given as a result\n",
      word, state, root, iteration, overlap, Er, state, Es, root < state ? "below a lower root" : "above a higher root",
      state);
}

}  // namespace qv
