// CIS(2) states. The dressed product of a vector (h0, X) is, term by term:
// the CIS singles rows with the Fock coupling h0 F; the first-order doubles
// of the vector T2 = -(h0 K + F X + M X - L X)/D, symmetrised in the pair,
// whose overlap with K is the reference row and whose back-projection onto
// the singles (F, L, M) completes the singles; then the second-order
// dressing by the MP1 doubles -K/D: the second-order energy times X, the
// MP1 hole and particle blocks Qoo, Qvv, and the two exchange-type
// couplings through K and T2. The subspace starts with the reference and
// the lowest CIS vectors, the lowest-roots guard's set for the n - 1
// excited states (numlib/numerics/root_guard.hpp: the dressing reorders
// the CIS states), orthonormal in the closed-shell metric 2 x.y; each step
// adds the principal direction of the n preconditioned residuals (one
// product per step), and once they have converged, of those and of the
// pairs watched above whose intervals reach below the n-th root; at
// convergence the CIS states below the guard's retry bound over the dressed
// states join the basis, and the iteration goes on until none is left
// (a dressed state may grow from a CIS state far above the start's). CIS2X sets the reference row of the
// subspace matrix to zero, so the reference is a state by itself with the
// MP2 energy.
//
// Tests: tests/correlation/sd/cis_test.cpp (the symmetry of the dressed
// matrix with the reference row, CIS2X's reference root against the MP2
// energy by direct sums, 1-3 processes), tests/decks/correlation/
// cis_lowest_roots.py (the lowest states for every count against the whole
// dressed matrix; NO2+, whose sixth excited state the final check finds).
#include "correlation/sd/methods/cis2_states.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "correlation/determinant_ci/records.hpp"
#include "correlation/sd/kernels/kernels.hpp"
#include "correlation/sd/methods/cis_states.hpp"
#include "correlation/sd/records/excited_records.hpp"
#include "correlation/sd/records/singles_ops.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/vector_ops.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/root_guard.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

using namespace sd_rec;

// The subspace vectors and their dressed products: the CI solvers' scratch records.
constexpr const char* kCisX = rec::ci::kCiX;
constexpr const char* kCisY = rec::ci::kCiY;
constexpr char kTimerCis2[] = "CIS(2) Energy";
// A CIS vector the final check adds keeps at least this part of its norm
// outside the basis, else the basis holds it already.
constexpr double kApart = 1.0e-2;
}  // namespace

void r_HT_CIS2(const char* eo, const char* ev, const char* F, const char* L, const char* J, const char* K,
               const char* M, const char* Qoo, const char* Qvv, const char* Qvo, const char* Y1, const char* Y2,
               const char* X1, const char* T2, double* out, const double* h0, int No, int Nv, int first) {
  // The CIS rows of the singles and their Fock coupling to the reference.
  rsd_add_vo(Y1, F, h0, 0, 0, 1, 0.0, No, Nv);
  rsd_evo(Y1, X1, eo, ev, No, Nv, 1.0, 1.0, 1);
  rsd_XabijYbj(K, X1, Y1, No, Nv, 1, 2.0, 1.0);
  rsd_XabijYbj(J, X1, Y1, No, Nv, -1, -1.0, 1.0);
  // The first-order doubles of the vector.
  rsd_add_vvoo(Y2, K, h0, 0, 0, 1, 0.0, No, Nv, 0);
  rsd_XaiYbj(Y2, F, X1, No, Nv, 1, 1.0, 1.0);
  rsd_XabcjYci(Y2, M, X1, No, Nv, 2.0);
  rsd_XakijYbk(Y2, L, X1, No, Nv, -2.0);
  rsd_Xbaji(Y2, No, Nv, 0);
  rsd_evvoo(T2, Y2, eo, ev, No, Nv, 0.0, -1.0, -1);
  rsd_dot_vvoo(T2, K, out, 0, 0, 1, No, Nv);
  // Back to the singles.
  rsd_XabijYbj(T2, F, Y1, No, Nv, -2, 1.0, 1.0);
  rsd_XbijkYbajk(L, T2, Y1, No, Nv, -1.0, 1.0);
  rsd_XbcajYbcij(M, T2, Y1, No, Nv);
  // The MP1 doubles and the second-order dressing.
  rsd_evvoo(T2, K, eo, ev, No, Nv, 0.0, -1.0, -1);
  double e2 = 0.0;
  rsd_dot_vvoo(T2, K, &e2, 0, 0, 1, No, Nv);
  if (first != 0) {
    rsd_XabikYabjk(K, T2, Qoo, No, Nv, 1.0, 0.0);
    rsd_XacijYbcij(K, T2, Qvv, No, Nv, 1.0, 0.0);
    rsd_Xji(Qoo, No);
    rsd_Xji(Qvv, Nv);
  }
  rsd_add_vo(Y1, X1, &e2, 0, 0, 1, 1.0, No, Nv);
  rsd_XbaYbi(Y1, Qvv, X1, No, Nv, 1, -1.0);
  rsd_XjiYaj(Y1, Qoo, X1, No, Nv, 1, -1.0, 1.0);
  rsd_XabijYbj(K, X1, Qvo, No, Nv, -2, 1.0, 0.0);
  rsd_XabijYbj(T2, Qvo, Y1, No, Nv, -2, 0.5, 1.0);
  rsd_XabijYbj(T2, X1, Qvo, No, Nv, -2, 1.0, 0.0);
  rsd_XabijYbj(K, Qvo, Y1, No, Nv, -2, 0.5, 1.0);
}

namespace {

// The master's arrays of the subspace: the packed matrix H and its working
// copy, the eigenvectors C (vector j at C + j K) and overlaps, eigenvalues,
// residual norms and weights.
struct Subspace {
  std::vector<double> H, W, C, S, e, g, p;
  explicit Subspace(int Kmax)
      : H(static_cast<size_t>(Kmax) * (Kmax + 1) / 2 + 1),
        W(H.size()),
        C(static_cast<size_t>(Kmax) * Kmax + 1),
        S(C.size()),
        e(Kmax + 1),
        g(Kmax + 1),
        p(Kmax + 1) {}
};

// The final check of the lowest-roots guard (numlib/numerics/root_guard.hpp):
// a dressed state below the n-th may grow from a CIS state above the start's
// (NO2+ in 6-31G: the sixth excited state from CIS state 11, 0.053 above the
// sixth CIS state, which the dressing lowers 0.036 while it raises the sixth
// 0.055), so the CIS states below the retry bound
// over the dressed excitation energies, each against the CIS energy of the
// state that leads it, are found (more of them while the highest found lies
// below the bound) and those not yet placed join the basis at nsub. Returns
// how many joined. Collective.
int more_cis(const char* eo, const char* ev, const char* K, const char* J, double thr, Subspace& s,
             std::vector<double>& omega, std::vector<double>& cis, int& found, int& placed, int nsub, int n, int Kmax,
             int No, int Nv) {
  const int nvo = No * Nv;
  double bound = 0.0;
  if (master) {
    std::vector<double> lead(n - 1), w(n - 1);
    for (int j = 1; j < n; ++j) {
      const double* c = s.C.data() + static_cast<size_t>(j) * nsub;
      int best = -1;
      for (int i = 1; i < nsub; ++i)
        if (!std::isnan(omega[i]) && (best < 0 || std::fabs(c[i]) > std::fabs(c[best]))) best = i;
      w[j - 1] = s.e[j] - s.e[0];
      lead[j - 1] = best < 0 ? w[j - 1] : omega[best];
    }
    bound = guard_retry_bound(lead.data(), w.data(), n - 1, w[n - 2]);
  }
  mpi_message(&bound, 1, kMsgDouble, 0, 'b');
  int grow = master && cis[found - 1] < bound ? 1 : 0;
  mpi_message(&grow, 1, kMsgInt32, 0, 'b');
  while (grow != 0) {
    found = std::min(nvo, found + std::max(kGuardMargin, found / 2));
    cis.resize(found);
    if (disk_inquire(kCis2More) != 0) disk_free(kCis2More);
    rsd_alloc(kCis2More, Nv, No, 0, 0, found);
    r_E_CIS(eo, ev, K, J, kCis2More, cis.data(), thr, No, Nv, found);
    grow = master && found < nvo && cis[found - 1] < bound ? 1 : 0;
    mpi_message(&grow, 1, kMsgInt32, 0, 'b');
  }
  // Room for the corrections of the n roots is kept unless the basis can hold the whole space.
  const int most = Kmax > nvo ? Kmax : Kmax - n;
  int add = 0, first = placed;
  const double one = 1.0;
  for (;;) {
    int take = master && placed < found && cis[placed] < bound && nsub + add < most ? 1 : 0;
    mpi_message(&take, 1, kMsgInt32, 0, 'b');
    if (take == 0) break;
    // Orthonormal to the basis in the metric 2 x.y; one the basis already
    // holds is left out.
    const int i = nsub + add;
    rsd_add_vo(kCisX, kCis2More, &one, i, placed, 1, 0.0, No, Nv);
    rsd_dot_vo(kCisX, kCisX, s.p.data(), 0, i, i + 1, No, Nv);
    int keep = 0;
    if (master) {
      double q = s.p[i];
      for (int k = 0; k < i; ++k) q -= s.p[k] * s.p[k];
      keep = q > kApart * s.p[i] ? 1 : 0;
      if (keep != 0) {
        s.p[i] = 1.0 / std::sqrt(q);
        for (int k = 0; k < i; ++k) s.p[k] = -s.p[k] * s.p[i];
        omega[i] = cis[placed];
      }
    }
    mpi_message(&keep, 1, kMsgInt32, 0, 'b');
    if (keep != 0) {
      rsd_add_vo(kCisX, kCisX, s.p.data(), i, 0, i + 1, 0.0, No, Nv);
      ++add;
    }
    ++placed;
  }
  if (master && placed > first) {
    std::printf(" CIS(2): CIS states %d to %d lie below the bound %.8f, %d of them join\n", first + 1, placed, bound,
                add);
    std::fflush(stdout);
  }
  return add;
}

}  // namespace

void r_E_CIS2(const char* eo, const char* ev, const char* F, const char* L, const char* J, const char* K, double thr,
              const char* M, const char* Qoo, const char* Qvv, const char* Qvo, const char* X1, const char* Y1,
              const char* T2, const char* Y2, const char* U0, const char* U1, const double* Eref, double* E, int No,
              int Nv, int couple, int n, int l) {
  const int nvo = No * Nv;
  const int Kmax = nvo < n * l ? nvo + 1 : n * l;
  if (n < 1 || n > Kmax) stopf(" CIS(2): %d states need a subspace of at least that size, not %d\n", n, Kmax);
  timer(kTimerCis2, '0');
  timer(kTimerCis2, '-');
  rsd_alloc(kCisX, Nv, No, 0, 0, n + Kmax);
  rsd_alloc(kCisY, Nv, No, 0, 0, n + Kmax);
  rsd_alloc(Qoo, No, No, 0, 0, 1);
  rsd_alloc(Qvv, Nv, Nv, 0, 0, 1);
  rsd_alloc(Qvo, Nv, No, 0, 0, 1);
  if (master) {
    std::printf(" CIS2:\n");
    std::fflush(stdout);
  }
  Subspace s(master ? Kmax : 1);
  const double thr2 = 0.1 * thr;
  // The lowest-roots guard's start (numlib/numerics/root_guard.hpp): the
  // dressing reorders the CIS states, so the n - 1 lowest of them alone may
  // miss a lower CIS(2) state; the start takes the guard's set of CIS
  // states, found here into the products' record.
  const int m = std::min({guard_start_count(n - 1, nvo), nvo, Kmax - 1});
  std::vector<double> cis(std::max(m, 1));
  if (m > n - 1) r_E_CIS(eo, ev, K, J, kCisY, cis.data(), thr, No, Nv, m);
  const char* start = m > n - 1 ? kCisY : U1;
  const int nstart = std::max(m, n - 1) + 1;
  // The reference, then the CIS vectors orthonormalised in the metric 2 x.y.
  rsd_add_vo(kCisX, nullptr, nullptr, 0, 0, 0, 0.0, No, Nv);
  const double one = 1.0;
  for (int i = 1; i < nstart; ++i) {
    rsd_add_vo(kCisX, start, &one, i, i - 1, 1, 0.0, No, Nv);
    rsd_dot_vo(kCisX, kCisX, s.p.data(), 0, i, i + 1, No, Nv);
    if (master) {
      double q = s.p[i];
      for (int k = 0; k < i; ++k) q -= s.p[k] * s.p[k];
      if (!(q > 0.0)) stopf(" CIS(2): start vector %d depends on the ones before it\n", i);
      s.p[i] = 1.0 / std::sqrt(q);
      for (int k = 0; k < i; ++k) s.p[k] = -s.p[k] * s.p[i];
    }
    rsd_add_vo(kCisX, kCisX, s.p.data(), i, 0, i + 1, 0.0, No, Nv);
  }
  // The final check: the CIS energy of each basis vector that is a CIS state
  // (master; NaN for the corrections), the CIS states found and those placed.
  std::vector<double> omega(master ? Kmax + 1 : 1, std::nan(""));
  if (master)
    for (int i = 1; i < nstart && m > n - 1; ++i) omega[i] = cis[i - 1];
  int found = m > n - 1 && n > 1 ? m : nvo, placed = found;
  int nsub = nstart, first = 0, last = nstart;
  int finished = 0, watching = 0;
  const int margin = std::max(nstart - n, 1);
  double out = 0.0;
  for (;;) {
    for (int i = first; i < last; ++i) {
      const double h0 = i == 0 ? 1.0 : 0.0;
      const double w = couple == 0 && i == 0 ? 0.0 : 1.0;
      rsd_add_vo(X1, kCisX, &one, 0, i, 1, 0.0, No, Nv);
      r_HT_CIS2(eo, ev, F, L, J, K, M, Qoo, Qvv, Qvo, Y1, Y2, X1, T2, &out, &h0, No, Nv, i);
      rsd_add_vo(kCisY, Y1, &w, i, 0, 1, 0.0, No, Nv);
      rsd_dot_vo(kCisX, kCisY, s.p.data(), 0, i, i + 1, No, Nv);
      if (master) {
        s.p[0] += out;
        for (int k = 0; k <= i; ++k) s.H[static_cast<size_t>(i) * (i + 1) / 2 + k] = s.p[k];
      }
    }
    if (master) {
      std::copy(s.H.begin(), s.H.begin() + static_cast<ptrdiff_t>(nsub) * (nsub + 1) / 2, s.W.begin());
      if (couple == 0)
        for (int k = 1; k < nsub; ++k) s.W[static_cast<size_t>(k) * (k + 1) / 2] = 0.0;
      diagm(s.W.data(), s.C.data(), s.e.data(), nsub);
      for (int j = 0; j < n; ++j) E[j] = s.e[j] + *Eref;
      std::vector<double> c0(n);
      for (int j = 0; j < n; ++j) c0[j] = s.C[static_cast<size_t>(j) * nsub];
      disk_write(U0, 0, c0.data(), 8 * int64_t{n});
    }
    // The preconditioned residuals, projected on the basis, as new vectors:
    // of the n roots, and once they have converged of the pairs watched
    // above them (the lowest-roots guard).
    const int nres = watching != 0 ? std::min({nsub, n + margin, n + Kmax - nsub}) : n;
    for (int j = 0; j < nres; ++j) {
      const double* c = master ? s.C.data() + static_cast<size_t>(j) * nsub : nullptr;
      rsd_add_vo(X1, kCisX, c, 0, 0, nsub, 0.0, No, Nv);
      if (j < n) rsd_add_vo(U1, X1, &one, j, 0, 1, 0.0, No, Nv);
      rsd_add_vo(Y1, kCisY, c, 0, 0, nsub, 0.0, No, Nv);
      const double ej = master ? s.e[j] : 0.0;
      rsd_add_vo(Y1, X1, &ej, 0, 0, 1, -1.0, No, Nv);
      rsd_dot_vo(Y1, Y1, s.g.data() + j, 0, 0, 1, No, Nv);
      rsd_evo(X1, Y1, eo, ev, No, Nv, 0.0, 1.0, -1);
      rsd_dot_vo(kCisX, X1, s.p.data(), 0, 0, nsub, No, Nv);
      rsd_add_vo(X1, kCisX, s.p.data(), 0, 0, nsub, -1.0, No, Nv);
      rsd_add_vo(kCisX, X1, &one, nsub + j, 0, 1, 0.0, No, Nv);
    }
    for (int q = 0; q < nres; ++q)
      rsd_dot_vo(kCisX, kCisX, master ? s.W.data() + static_cast<size_t>(q) * (q + 1) / 2 : nullptr, nsub, nsub + q, q + 1,
                 No, Nv);
    std::vector<double> cn(nres, 0.0);
    int again = 0;
    if (master) {
      double worst = 0.0;
      for (int j = 0; j < nres; ++j) s.g[j] = std::sqrt(s.g[j]);
      for (int j = 0; j < n; ++j) worst = !(std::fabs(s.g[j]) <= worst) ? std::fabs(s.g[j]) : worst;
      const bool converged = thr >= worst;
      // The watched pairs whose interval reaches below the n-th root.
      std::vector<int> take(n);
      for (int j = 0; j < n; ++j) take[j] = j;
      for (int j = n; j < nres; ++j)
        if (s.g[j] > thr && s.e[j] - s.g[j] < s.e[n - 1]) take.push_back(j);
      const bool watched = static_cast<int>(take.size()) > n;
      std::printf(" K=%3d: E=", nsub);
      for (int j = 0; j < n; ++j) std::printf(" %11.8lf", s.e[j]);
      std::printf(" g=");
      for (int j = 0; j < n; ++j) std::printf(" %5.0e", s.g[j]);
      std::printf("\n");
      if (converged && !watched && watching != 0) std::printf(" converged!\n");
      std::fflush(stdout);
      // The principal direction of the residuals taken.
      const int T = static_cast<int>(take.size());
      std::vector<double> P(static_cast<size_t>(T) * (T + 1) / 2), V(static_cast<size_t>(T) * T), lam(T);
      for (int a = 0; a < T; ++a)
        for (int b = 0; b <= a; ++b) {
          const int hi = std::max(take[a], take[b]), lo = std::min(take[a], take[b]);
          P[static_cast<size_t>(a) * (a + 1) / 2 + b] = s.W[static_cast<size_t>(hi) * (hi + 1) / 2 + lo];
        }
      diagm(P.data(), V.data(), lam.data(), T);
      const double sn = std::sqrt(std::max(lam[T - 1], 0.0));
      if (converged && watching == 0) {
        // Look above the roots before they stand: one more pass, no new vector.
        again = 1;
      } else {
        finished = (converged && !watched) || !(sn > thr2) ? 1 : 0;
        if (!converged && (finished != 0 || nsub == Kmax)) {
          std::printf(" CIS(2): the largest residual is %7.1e\n", worst);
          stop_at_limit("CIS(2)", nsub, "vectors", nullptr, nullptr);
        }
        if (sn > thr2)
          for (int a = 0; a < T; ++a) cn[take[a]] = V[static_cast<size_t>(T - 1) * T + a] / sn;
      }
      std::fflush(stdout);
    }
    mpi_message(&again, 1, kMsgInt32, 0, 'b');
    if (again != 0) {
      watching = 1;
      first = last = nsub;
      continue;
    }
    mpi_message(&finished, 1, kMsgInt32, 0, 'b');
    if (finished != 0 && (found < nvo || placed < found)) {
      const int add = more_cis(eo, ev, K, J, thr, s, omega, cis, found, placed, nsub, n, Kmax, No, Nv);
      if (add > 0) {
        finished = 0;
        first = nsub;
        nsub += add;
        last = nsub;
        continue;
      }
    }
    if (finished != 0 || nsub == Kmax) break;
    rsd_add_vo(kCisX, kCisX, cn.data(), nsub, nsub, nres, 0.0, No, Nv);
    nsub = std::min(nsub + 1, Kmax);
    first = nsub - 1;
    last = nsub;
  }
  if (master) {
    for (int j = 0; j < n; ++j) {
      const double c0 = s.C[static_cast<size_t>(j) * nsub];
      std::printf(" state %3d: E=%14.8lf Ec=%11.8lf DE=%10.8lf T0=%8.6lf T1=%8.6lf\n", j, E[j], s.e[j],
                  s.e[j] - s.e[0], std::fabs(c0), std::sqrt(std::max(1.0 - c0 * c0, 0.0)));
      std::fflush(stdout);
    }
  }
  if (disk_inquire(kCis2More) != 0) disk_free(kCis2More);
  disk_free(Qvo);
  disk_free(Qvv);
  disk_free(Qoo);
  disk_free(kCisY);
  disk_free(kCisX);
  timer(kTimerCis2, '+');
  timer(kTimerCis2, 'r');
}

}  // namespace qv
