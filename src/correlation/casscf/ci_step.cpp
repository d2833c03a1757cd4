// The CI step of a CASSCF iteration. With the inactive orbitals C_I, the
// active C_A and Dc = C_I C_I^T:
//   inactive energy 2 tr(h Dc) + tr(G(Dc) Dc), F^I = h + G(Dc),
//   active one-electron matrix C_A^T F^I C_A, active integrals (tu|vw),
//   then the active CI, whose densities D, P (P the halved, slot-averaged
//   two-particle density) give E = E_inactive + sum h'D + sum (tu|vw) P,
//   and the half-transformed generalized Fock matrix G, for which
//   dE/dC_mp = 4 G[m, p] at a variational CI (the test checks this by
//   central differences).
#include "correlation/casscf/ci_step.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "correlation/casscf/active_fock.hpp"
#include "correlation/casscf/records.hpp"
#include "correlation/casscf/state_following.hpp"
#include "correlation/casscf/state_spin.hpp"
#include "correlation/casscf/record_access.hpp"
#include "correlation/determinant_ci/ci_drivers.hpp"
#include "correlation/determinant_ci/string_space.hpp"
#include "correlation/fci/explicit_ci.hpp"
#include "correlation/fci/iterative_ci.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/root_guard.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

using casscf::read_doubles;
using casscf::write_doubles;

namespace {


// Full N x N (row-major, symmetric) from packed.
std::vector<double> full(const std::vector<double>& p, int64_t N) {
  std::vector<double> f(N * N);
  for (int64_t m = 0; m < N; ++m)
    for (int64_t n = 0; n <= m; ++n) f[m * N + n] = f[n * N + m] = p[packed_size(m) + n];
  return f;
}
double trace(const std::vector<double>& a, const std::vector<double>& b, int64_t N) {
  double s = 0;
  for (int64_t m = 0; m < N; ++m)
    for (int64_t n = 0; n <= m; ++n) s += (m == n ? 1.0 : 2.0) * a[packed_size(m) + n] * b[packed_size(m) + n];
  return s;
}

// A root this far below the one held (Hartree) was left out: far above
// what the residual threshold leaves in a Ritz value, far below any gap
// between distinct roots.
constexpr double kLowerRoot = 1e-6;
// The residual to which the check of an iteration before the last converges
// first: a Ritz value there lies some g^2/gap (1e-6 Eh at most for gaps of
// 0.01 Eh) above its root, and a root that crossed comes in further below
// at the next iterations.
constexpr double kScreen = 1e-4;

// How far (a fraction of the gap between the last root averaged and the
// last root carried, at the last check from the start vectors) the carried
// roots may move against the last averaged one before the check runs from
// its start vectors again: a root
// of a kind none of them holds lay above the gap there, and reaches the
// averaged ones only after moving across it, as the carried roots move with
// the same orbitals.
constexpr double kCarriedDrift = 0.25;

// The string CI restarted from the roots of the last iteration keeps to
// their spaces: a correction has its residual's spin-flip parity and
// symmetry, so a root of another kind that crossed below the m-th during
// the orbital iterations is never reached (trans-N2H2, an average of five:
// the third triplet fell below the third singlet), or only once the rounding
// has grown into it, which depends on the process count (ClCN 6-31G, CAS(6,6),
// four states: on two processes a pair of another kind came in at iteration
// 3, on one at iteration 16, when the orbitals had gone on to another
// solution of the average, 9.5 mEh higher). A CI of more roots in the same
// orbitals says whether the m held are the lowest; where it finds a lower
// root its roots, energies and densities replace those of the restart, and
// the orbital gradient of the new average tells the iterations to go on.
// In the last orbitals it runs from its own start vectors, with its guard,
// to the threshold. Before them it converges to a screen alone (a Ritz
// value bounds its root from above, so one below a root held is a lower
// root still), and only a lower root found there is converged to the
// threshold, from the screen's vectors; and it carries check_roots roots
// (the m and guard roots of every kind the start vectors reach below them)
// from one iteration to the next, restarted from their last vectors, which
// costs a few products of each where the start vectors cost the whole
// search. A root of another kind than those carried reaches the m averaged
// only by crossing the carried guard roots: where the carried roots moved
// by more than kCarriedDrift of that gap since the start vectors last ran,
// counted against the last averaged root (roots that move together cross
// nothing), they run again. Collective.
void lowest_roots(const char* Hoo, const char* Roooo, const char* D, const char* P, const char* TCI, const char* ECI,
                  double E0, double threshold, double screen, int mode, const double* weights, int na, int nb, int no,
                  int K, int m, int sA, int sB, const CiPenalty* penalty) {
  using namespace rec::mc;
  int64_t NT = 0;
  int32_t MT = 0;
  ciNT_size(na, nb, no, K, &NT, &MT);
  const int64_t Y = packed_size(no);
  // The final check solves for the m roots; the others for the carried ones.
  const int n = mode == kLowestFinal ? m : check_roots(m, NT);
  const struct {
    const char* name;
    int64_t size;
  } records[] = {{kCheckD, Y}, {kCheckP, packed_size(Y)}, {kCheckTCI, int64_t{n} * NT}, {kCheckECI, n}};
  if (master)
    for (const auto& r : records) disk_alloc(r.name, 8 * r.size);
  // The carried roots have no weight in the check's densities.
  std::vector<double> wn;
  if (master) {
    wn.assign(weights, weights + m);
    wn.resize(n, 0.0);
  }
  const double* wc = master ? wn.data() : nullptr;
  // The first root of the check below the one held, or -1 (master).
  const auto first_lower = [&]() {
    const std::vector<double> held = read_doubles(ECI, 0, m), fresh = read_doubles(kCheckECI, 0, m);
    for (int k = 0; k < m; ++k)
      if (fresh[k] < held[k] - kLowerRoot) return k;
    return -1;
  };
  const bool screened = screen > threshold;
  const double first = screened ? screen : threshold;
  int32_t start = mode != kLowestCarried;
  if (!start) {
    // The m roots held, converged in these orbitals, and the carried guard
    // roots made orthonormal to them (a restart takes its vectors as they
    // are); a guard the held roots mostly take (a swap of roots) sends the
    // check to the start vectors.
    if (master) {
      std::vector<double> v = read_doubles(TCI, 0, int64_t{m} * NT);
      v.resize(int64_t{n} * NT);
      disk_read(kCheckCarry, 8 * (n + int64_t{m} * NT), v.data() + int64_t{m} * NT, 8 * int64_t{n - m} * NT);
      if (orthonormal_after(v.data(), NT, m, n) < kGuardHeld) start = 1;
      write_doubles(kCheckTCI, 0, v);
    }
    mpi_message(&start, 1, kMsgInt32, 0, 'b');
  }
  if (!start) {
    ECInI(Hoo, Roooo, kCiDa, kCiDb, kCheckD, kCheckP, first, kCheckTCI, kCheckECI, &E0, wc, na, nb, no, K, n, sA, sB,
          1, -1, nullptr, penalty);
    if (master) {
      const std::vector<double> was = read_doubles(kCheckCarry, 0, n), now = read_doubles(kCheckECI, 0, n);
      double drift = 0;
      for (int k = 0; k < n; ++k)
        drift = std::max(drift, std::fabs((now[k] - was[k]) - (now[m - 1] - was[m - 1])));
      start = drift > kCarriedDrift * (was[n - 1] - was[m - 1]);
    }
    mpi_message(&start, 1, kMsgInt32, 0, 'b');
  }
  if (start)
    ECInI(Hoo, Roooo, kCiDa, kCiDb, kCheckD, kCheckP, first, kCheckTCI, kCheckECI, &E0, wc, na, nb, no, K, n, sA, sB,
          0, -1, nullptr, penalty);
  if (master && mode != kLowestFinal) {
    if (start) disk_write(kCheckCarry, 0, read_doubles(kCheckECI, 0, n).data(), 8 * int64_t{n});
    disk_copy(kCheckCarry, kCheckTCI, 8 * int64_t{n}, 0, 8 * int64_t{n} * NT);
  }
  int32_t lower = master ? first_lower() : -1;
  if (screened) {
    mpi_message(&lower, 1, kMsgInt32, 0, 'b');
    if (lower >= 0) {
      ECInI(Hoo, Roooo, kCiDa, kCiDb, kCheckD, kCheckP, threshold, kCheckTCI, kCheckECI, &E0, weights, na, nb, no, K,
            m, sA, sB, 1, -1, nullptr, penalty);
      if (master) lower = first_lower();
    }
  }
  if (master) {
    if (lower >= 0) {
      const std::vector<double> held = read_doubles(ECI, 0, m), fresh = read_doubles(kCheckECI, 0, m);
      std::printf(" CASSCF: the CI %s finds root %d at %.8lf, below %.8lf of the roots held;"
                  " the average takes its roots\n", start ? "from its start vectors" : "of the carried roots",
                  lower + 1, fresh[lower], held[lower]);
      std::fflush(stdout);
      write_doubles(D, 0, read_doubles(kCheckD, 0, Y));
      write_doubles(P, 0, read_doubles(kCheckP, 0, packed_size(Y)));
      write_doubles(TCI, 0, read_doubles(kCheckTCI, 0, int64_t{m} * NT));
      write_doubles(ECI, 0, fresh);
    }
    for (int r = static_cast<int>(sizeof records / sizeof records[0]) - 1; r >= 0; --r) disk_free(records[r].name);
  }
}

// At most this overlap with the state held before (the vector carried to
// the new orbitals), the restarted CI converged to another state: its
// roots' overlaps with the one held are near 0 or near 1 (NO 6-31G,
// CAS(5,5): 0.0000 on the other pi component).
constexpr double kOtherState = 0.5;

// One state of the string CI restarted from a vector that the canonical step
// moved (held: the state of the last iteration carried to these orbitals,
// on the master): where the CI converged to another state, it runs again
// from held, and the lower of the two stands. Collective.
void hold_state(const char* Hoo, const char* Roooo, const char* D, const char* P, const char* TCI, const char* ECI,
                double E0, double threshold, const double* weights, int na, int nb, int no, int K, int sA, int sB,
                int print, const CiFlip* even, const std::vector<double>* held) {
  using namespace rec::mc;
  int64_t NT = 0;
  int32_t MT = 0;
  ciNT_size(na, nb, no, K, &NT, &MT);
  const int64_t Y = packed_size(no);
  const struct {
    const char* name;
    int64_t size;
  } records[] = {{TCI, NT}, {ECI, 1}, {D, Y}, {P, packed_size(Y)}};
  int32_t again = 0;
  double overlap = 0.0;
  std::vector<std::vector<double>> first;
  if (master && held) {
    const std::vector<double> c = read_doubles(TCI, 0, NT);
    overlap = std::fabs(dotseq(held->data(), c.data(), NT));
    again = overlap <= kOtherState;
    if (again) {
      for (const auto& r : records) first.push_back(read_doubles(r.name, 0, r.size));
      write_doubles(TCI, 0, *held);
    }
  }
  mpi_message(&again, 1, kMsgInt32, 0, 'b');
  if (!again) return;
  ECInI(Hoo, Roooo, kCiDa, kCiDb, D, P, threshold, TCI, ECI, &E0, weights, na, nb, no, K, 1, sA, sB, 1, print, even);
  if (!master) return;
  const double Ef = first[1][0], Eh = read_doubles(ECI, 0, 1)[0];
  if (Eh >= Ef)
    for (size_t k = 0; k < first.size(); ++k) write_doubles(records[k].name, 0, first[k]);
  if (print >= 0) {
    std::printf(" CASSCF: the CI restarted in the moved active orbitals reached another state, E=%.8lf (overlap %.4lf"
                " with the state held); from the state held E=%.8lf: the %s stands\n", Ef, overlap, Eh,
                Eh < Ef ? "state held" : "other state");
    std::fflush(stdout);
  }
}

}  // namespace

int check_roots(int m, int64_t NT) { return guard_start_count(m, NT); }

std::vector<double> string_roots(const char* Hoo, const char* Roooo, double threshold, int na, int nb, int no, int K,
                                 int n, const CiFlip* even, const CiPenalty* penalty) {
  using namespace rec::mc;
  int64_t NT = 0;
  int32_t MT = 0;
  ciNT_size(na, nb, no, K, &NT, &MT);
  const int64_t Y = packed_size(no);
  std::vector<double> e;
  for (int32_t count = n;;) {
    const struct {
      const char* name;
      int64_t size;
    } records[] = {{kCiDa, int64_t{no} * no}, {kCiDb, int64_t{no} * no}, {kCheckD, Y},
                   {kCheckP, packed_size(Y)},  {kCheckTCI, count * NT},    {kCheckECI, count}};
    if (master)
      for (const auto& r : records) disk_alloc(r.name, 8 * r.size);
    const double zero = 0.0;
    ECInI(Hoo, Roooo, kCiDa, kCiDb, kCheckD, kCheckP, threshold, kCheckTCI, kCheckECI, &zero, nullptr, na, nb, no, K,
          count, 0, 0, 0, -1, nullptr, penalty);
    int32_t more = 0;
    if (master) {
      e = read_doubles(kCheckECI, 0, count);
      if (even) {
        // The roots of the even parity: v[partner] = sign v summed over the vector.
        std::vector<double> kept;
        for (int r = 0; r < count && static_cast<int>(kept.size()) < n; ++r) {
          const std::vector<double> v = read_doubles(kCheckTCI, r * NT, NT);
          double p = 0.0;
          for (int64_t q = 0; q < NT; ++q) p += even->sign[q] * v[q] * v[even->partner[q]];
          if (p > 0.0) kept.push_back(e[r]);
        }
        e = kept;
        if (static_cast<int>(e.size()) < n && count < NT) more = static_cast<int32_t>(std::min<int64_t>(NT, 2 * int64_t{count}));
      }
      for (int r = static_cast<int>(sizeof records / sizeof records[0]) - 1; r >= 0; --r) disk_free(records[r].name);
    }
    mpi_message(&more, 1, kMsgInt32, 0, 'b');
    if (more == 0) return e;
    count = more;
  }
}

void mcHoo(const char* Hoo, const char* h, const char* FI, const char* Dc, const char* C, double* E, int N, int nc,
           int no) {
  if (!master) return;
  const int64_t M = packed_size(N);
  const std::vector<double> hh = read_doubles(h, 0, M), dc = read_doubles(Dc, 0, M), ca = read_doubles(C, int64_t{N} * nc, int64_t{N} * no);
  std::vector<double> f = read_doubles(FI, 0, M);
  *E += trace(hh, dc, N);
  for (int64_t k = 0; k < M; ++k) f[k] += hh[k];
  *E += trace(f, dc, N);
  write_doubles(FI, 0, f);
  const std::vector<double> F = full(f, N);
  std::vector<double> out(packed_size(no));
  for (int t = 0; t < no; ++t)
    for (int u = 0; u <= t; ++u) {
      double s = 0;
      for (int m = 0; m < N; ++m) {
        double x = 0;
        for (int n = 0; n < N; ++n) x += F[int64_t{m} * N + n] * ca[int64_t{u} * N + n];
        s += ca[int64_t{t} * N + m] * x;
      }
      out[packed_size(t) + u] = s;
    }
  write_doubles(Hoo, 0, out);
}

void mcRnooo(const char* R, const char* Jt, const char* C, int N, int nc, int no) {
  if (!master) return;
  const int64_t M = packed_size(N), Y = packed_size(no);
  const std::vector<double> ca = read_doubles(C, int64_t{N} * nc, int64_t{N} * no);
  std::vector<double> r(int64_t{N} * no);
  for (int64_t tu = 0; tu < Y; ++tu) {
    const std::vector<double> J = full(read_doubles(Jt, tu * M, M), N);
    for (int v = 0; v < no; ++v)
      for (int m = 0; m < N; ++m) {
        double s = 0;
        for (int n = 0; n < N; ++n) s += J[int64_t{m} * N + n] * ca[int64_t{v} * N + n];
        r[int64_t{v} * N + m] = s;
      }
    write_doubles(R, tu * N * no, r);
  }
}

void mcRoooo(const char* Roooo, const char* R, const char* C, int N, int nc, int no) {
  if (!master) return;
  const int64_t Y = packed_size(no);
  const std::vector<double> ca = read_doubles(C, int64_t{N} * nc, int64_t{N} * no);
  std::vector<double> out(packed_size(Y));
  for (int t = 0; t < no; ++t)
    for (int u = 0; u <= t; ++u) {
      const int64_t tu = packed_size(t) + u;
      const std::vector<double> r = read_doubles(R, tu * N * no, int64_t{N} * no);
      for (int v = 0; v < no; ++v)
        for (int w = 0; w <= v; ++w) {
          const int64_t vw = packed_size(v) + w;
          if (vw > tu) continue;
          double s = 0;
          for (int m = 0; m < N; ++m) s += ca[int64_t{v} * N + m] * r[int64_t{w} * N + m];
          out[packed_size(tu) + vw] = s;
        }
    }
  write_doubles(Roooo, 0, out);
}

void mcFnnoo(const char* FA, const char* Jt, const char* Kt, const char* D, int N, int no) {
  if (!master) return;
  const int64_t M = packed_size(N), NN = int64_t{N} * N;
  const std::vector<double> d = read_doubles(D, 0, packed_size(no));
  std::vector<double> f(M, 0.0), x(NN, 0.0);
  for (int t = 0; t < no; ++t)
    for (int u = 0; u <= t; ++u) {
      const int64_t tu = packed_size(t) + u;
      const double w = (t == u ? 1.0 : 2.0) * d[tu];
      const std::vector<double> J = read_doubles(Jt, tu * M, M), K = read_doubles(Kt, tu * NN, NN);
      for (int64_t k = 0; k < M; ++k) f[k] += w * J[k];
      for (int64_t k = 0; k < NN; ++k) x[k] += w * K[k];
    }
  // The exchange sum, symmetrised, enters with -1/2.
  for (int m = 0; m < N; ++m)
    for (int n = 0; n <= m; ++n) f[packed_size(m) + n] -= 0.25 * (x[int64_t{n} * N + m] + x[int64_t{m} * N + n]);
  write_doubles(FA, 0, f);
}

void mcGno(const char* G, const char* FA, const char* FI, const char* C, const char* D, int N, int nc, int no,
           int same_state) {
  if (!master) return;
  const int64_t M = packed_size(N);
  std::vector<double> fa = read_doubles(FA, 0, M);
  const std::vector<double> fi = read_doubles(FI, 0, M), d = read_doubles(D, 0, packed_size(no));
  const std::vector<double> c = read_doubles(C, 0, int64_t{N} * (nc + no));
  if (same_state) {
    for (int64_t k = 0; k < M; ++k) fa[k] += fi[k];
    write_doubles(FA, 0, fa);
  }
  const std::vector<double> F = full(fa, N), FIf = full(fi, N);
  std::vector<double> g(int64_t{N} * (nc + no), 0.0), fc(int64_t{N} * no);
  for (int i = 0; i < nc; ++i)
    for (int m = 0; m < N; ++m) {
      double s = 0;
      for (int n = 0; n < N; ++n) s += F[int64_t{m} * N + n] * c[int64_t{i} * N + n];
      g[int64_t{i} * N + m] = s;
    }
  for (int u = 0; u < no; ++u)
    for (int m = 0; m < N; ++m) {
      double s = 0;
      for (int n = 0; n < N; ++n) s += FIf[int64_t{m} * N + n] * c[int64_t{nc + u} * N + n];
      fc[int64_t{u} * N + m] = s;
    }
  for (int t = 0; t < no; ++t)
    for (int m = 0; m < N; ++m) {
      double s = 0;
      for (int u = 0; u < no; ++u) s += fc[int64_t{u} * N + m] * d[packed_index(u, t)];
      g[int64_t{nc + t} * N + m] = 0.5 * s;
    }
  write_doubles(G, 0, g);
}

void mcGnooo(const char* G, const char* R, const char* P, int N, int nc, int no) {
  if (!master) return;
  const int64_t Y = packed_size(no);
  std::vector<double> g = read_doubles(G, 0, int64_t{N} * (nc + no));
  const std::vector<double> p = read_doubles(P, 0, packed_size(Y));
  for (int t = 0; t < no; ++t)
    for (int u = 0; u <= t; ++u) {
      const int64_t tu = packed_size(t) + u;
      const double f = t == u ? 1.0 : 2.0;
      const std::vector<double> r = read_doubles(R, tu * N * no, int64_t{N} * no);
      for (int w = 0; w < no; ++w)
        for (int v = 0; v < no; ++v) {
          const double x = f * p[packed_index(tu, packed_index(v, w))];
          if (x == 0) continue;
          for (int m = 0; m < N; ++m) g[int64_t{nc + w} * N + m] += x * r[int64_t{v} * N + m];
        }
    }
  write_doubles(G, 0, g);
}

void GCASSCF(const char* h, const char* V, const char* C, const char* G, const char* Hoo, const char* Roooo,
             double Enuc, double threshold, const char* D, const char* P, const char* TCI, const char* ECI,
             const char* FI, const char* FA, const char* Dc, const char* Jt, const char* Kt, const char* R,
             const double* weights, int N, int nc, int no, int na, int nb, int K, int m, int sA, int sB,
             int restricted, int explicit_ci, int restart, int print, int lowest, const CiFlip* even,
             const std::vector<double>* held) {
  if (master) {
    const int64_t M = packed_size(N);
    const std::vector<double> c = read_doubles(C, 0, int64_t{N} * std::max(nc, 1));
    std::vector<double> dc(M, 0.0);
    for (int i = 0; i < nc; ++i)
      for (int p = 0; p < N; ++p)
        for (int q = 0; q <= p; ++q) dc[packed_size(p) + q] += c[int64_t{i} * N + p] * c[int64_t{i} * N + q];
    write_doubles(Dc, 0, dc);
  }
  timer("Integral Transformation", '-');
  FJKmcI(FI, Jt, Kt, Dc, C, V, N, nc, no);
  timer("Integral Transformation", '+');
  double E0 = Enuc;
  mcHoo(Hoo, h, FI, Dc, C, &E0, N, nc, no);
  mcRnooo(R, Jt, C, N, nc, no);
  mcRoooo(Roooo, R, C, N, nc, no);
  timer("Configuration Interaction", '-');
  if (explicit_ci) {
    EFCINN(Hoo, Roooo, D, P, ECI, TCI, &E0, weights, na, nb, no, restricted ? K : -1, m, sA, sB, print, restart);
  } else if (restricted) {
    if (master) {
      disk_alloc(rec::mc::kCiDa, 8 * int64_t{no} * no);
      disk_alloc(rec::mc::kCiDb, 8 * int64_t{no} * no);
    }
    // Several states are those of the deck's spin, as on the complete-space routes.
    // The penalty's string tables only where it is used: not on every one-state step.
    const CiPenalty spin = !even && states_of_one_spin(weights, m) ? ci_spin_penalty(na, nb, no, K) : CiPenalty{};
    const CiPenalty* penalty = spin ? &spin : nullptr;
    ECInI(Hoo, Roooo, rec::mc::kCiDa, rec::mc::kCiDb, D, P, threshold, TCI, ECI, &E0, weights, na, nb, no, K, m, sA,
          sB, restart, print, even, penalty);
    if (m == 1 && restart) hold_state(Hoo, Roooo, D, P, TCI, ECI, E0, threshold, weights, na, nb, no, K, sA, sB, print,
                                      even, held);
    if (lowest && restart)
      lowest_roots(Hoo, Roooo, D, P, TCI, ECI, E0, threshold, lowest == kLowestFinal ? threshold : kScreen, lowest,
                   weights, na, nb, no, K, m, sA, sB, penalty);
    if (master) {
      disk_free(rec::mc::kCiDb);
      disk_free(rec::mc::kCiDa);
    }
  } else {
    EFCIN(Hoo, Roooo, D, P, ECI, TCI, threshold, &E0, weights, na, nb, no, m, sA, sB, restart, print);
  }
  timer("Configuration Interaction", '+');
  mcFnnoo(FA, Jt, Kt, D, N, no);
  mcGno(G, FA, FI, C, D, N, nc, no, sA == sB);
  mcGnooo(G, R, P, N, nc, no);
}

}  // namespace qv
