// The unrestricted CI driver: the exact eigenvectors over the reference and
// the singles, then for each level L = 2 .. K the first-order extension of
// every root (with its second-order estimate) and a Davidson iteration over
// every determinant up to L, corrections by the orbital-energy denominators.
// The roots carried are the asked ones and guard roots above them
// (guard_start_count, guard_widen: a root whose symmetry no start vector holds is never
// reached); only the asked roots decide the end of a level. For two roots or
// more a converged level adds the determinants its vectors hardly hold whose
// true diagonal lies below the retry bound (guard_retry_bound, guard_add; in
// the first check also a probe of a symmetry never reached) and converges
// again, a pair past the roots carried whose interval reaches below the asked
// ones corrected too once a check has added (guard_watch), until a check adds
// nothing (kImGuardChecks at the room the subspace has left, then with the
// roots carried alone, up to kImGuardCheckLimit; a level ended by that cap
// with determinants below the bound left untried ends the run). One root
// probes at its last level as CI(K) does (ImProbe: each part never reached
// whose lowest determinant lies below the root's retry bound; singlet B2
// UCI(2) in STO-3G, a root of a symmetry neither start vector has, 1.4e-3
// Eh below). The roots asked: 0 to k of "state=k n" and at least n; root k
// is the answer.
// The vectors hold the levels one after another, each level its sub-blocks
// (L,0), (L-1,1), .., (0,L). Energies inside are relative to Eref.
// Test: tests/decks/correlation/in_memory_*uci*.in (psi4 CISD and full CI),
// tests/decks/correlation/ci_lowest_roots.py (the lowest roots for every count).
#include "correlation/in_memory/unrestricted_ci_driver.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "correlation/in_memory/dense_helpers.hpp"
#include "correlation/in_memory/string_lists.hpp"
#include "correlation/in_memory/unrestricted_blocks.hpp"
#include "correlation/in_memory/unrestricted_layout.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/root_guard.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

void clearn(double* x, int64_t n) {
  for (int64_t k = 0; k < n; ++k) x[k] = 0.0;
}
void copyn(double* y, const double* x, int64_t n) {
  for (int64_t k = 0; k < n; ++k) y[k] = x[k];
}
void addn(double* y, const double* x, int64_t n, double a) {
  for (int64_t k = 0; k < n; ++k) y[k] += a * x[k];
}
void scalen(double* x, int64_t n, double a) {
  for (int64_t k = 0; k < n; ++k) x[k] *= a;
}

struct Uci {
  UciDims d;
  const double *FA, *FB, *AA, *BB, *AB;
  int64_t off[66];  // level block offsets; off[K + 1] the vector length
  // Sub-block (ka, kb) of level ka + kb of the vector X (X itself when it
  // cannot exist: the blocks then return at once).
  double* sub(double* X, int ka, int kb) const {
    if (ka < 0 || kb < 0) return X;
    return X + off[ka + kb] + uci_sub_offset(d, ka, kb);
  }
};

#define QV_UCI_DIMS u.d.NoA, u.d.NoB, u.d.NvA, u.d.NvB

// Same-level blocks into level k of S from level k of C.
void same_level(const Uci& u, double* S, double* C, int k) {
  for (int kb = 0; kb <= k; ++kb) {
    const int ka = k - kb;
    double* t = u.sub(S, ka, kb);
    double* x = u.sub(C, ka, kb);
    uCINNoo(t, u.FA, u.FB, x, QV_UCI_DIMS, ka, kb);
    uCINNvv(t, u.FA, u.FB, x, QV_UCI_DIMS, ka, kb);
    uCINNoooo(t, u.AA, u.BB, u.AB, x, QV_UCI_DIMS, ka, kb);
    uCINNvvvv(t, u.AA, u.BB, u.AB, x, QV_UCI_DIMS, ka, kb);
    uCINNovov(t, u.AA, u.BB, u.AB, x, QV_UCI_DIMS, ka, kb);
    uCINNAovov(t, u.AB, u.sub(C, ka - 1, kb + 1), QV_UCI_DIMS, ka - 1, kb + 1);
    uCINNBovov(t, u.AB, u.sub(C, ka + 1, kb - 1), QV_UCI_DIMS, ka + 1, kb - 1);
  }
}

// From level k of C into level k - 1 of S.
void into_lower(const Uci& u, double* S, double* C, int k) {
  for (int kb = 0; kb <= k; ++kb) {
    const int ka = k - kb;
    double* x = u.sub(C, ka, kb);
    double* ta = u.sub(S, ka - 1, kb);
    double* tb = u.sub(S, ka, kb - 1);
    uCI1NAov(ta, u.FA, x, QV_UCI_DIMS, ka, kb);
    uCI1NBov(tb, u.FB, x, QV_UCI_DIMS, ka, kb);
    uCI1NAooov(ta, u.AA, u.AB, x, QV_UCI_DIMS, ka, kb);
    uCI1NBooov(tb, u.BB, u.AB, x, QV_UCI_DIMS, ka, kb);
    uCI1NAovvv(ta, u.AA, u.AB, x, QV_UCI_DIMS, ka, kb);
    uCI1NBovvv(tb, u.BB, u.AB, x, QV_UCI_DIMS, ka, kb);
  }
}

// From level k - 1 of C into level k of S.
void from_lower(const Uci& u, double* S, double* C, int k) {
  for (int kb = 0; kb <= k; ++kb) {
    const int ka = k - kb;
    double* t = u.sub(S, ka, kb);
    double* xa = u.sub(C, ka - 1, kb);
    double* xb = u.sub(C, ka, kb - 1);
    uCIN1Aov(t, u.FA, xa, QV_UCI_DIMS, ka, kb);
    uCIN1Bov(t, u.FB, xb, QV_UCI_DIMS, ka, kb);
    uCIN1Aooov(t, u.AA, u.AB, xa, QV_UCI_DIMS, ka, kb);
    uCIN1Booov(t, u.BB, u.AB, xb, QV_UCI_DIMS, ka, kb);
    uCIN1Aovvv(t, u.AA, u.AB, xa, QV_UCI_DIMS, ka, kb);
    uCIN1Bovvv(t, u.BB, u.AB, xb, QV_UCI_DIMS, ka, kb);
  }
}

// From level k - 2 of C into level k of S, and from level k into k - 2.
void from_two_below(const Uci& u, double* S, double* C, int k) {
  for (int kb = 0; kb <= k; ++kb) {
    const int ka = k - kb;
    double* t = u.sub(S, ka, kb);
    uCIN2AAoovv(t, u.AA, u.sub(C, ka - 2, kb), QV_UCI_DIMS, ka, kb);
    uCIN2ABoovv(t, u.AB, u.sub(C, ka - 1, kb - 1), QV_UCI_DIMS, ka, kb);
    uCIN2BBoovv(t, u.BB, u.sub(C, ka, kb - 2), QV_UCI_DIMS, ka, kb);
  }
}
void into_two_below(const Uci& u, double* S, double* C, int k) {
  for (int kb = 0; kb <= k; ++kb) {
    const int ka = k - kb;
    double* x = u.sub(C, ka, kb);
    uCI2NAAoovv(u.sub(S, ka - 2, kb), u.AA, x, QV_UCI_DIMS, ka, kb);
    uCI2NABoovv(u.sub(S, ka - 1, kb - 1), u.AB, x, QV_UCI_DIMS, ka, kb);
    uCI2NBBoovv(u.sub(S, ka, kb - 2), u.BB, x, QV_UCI_DIMS, ka, kb);
  }
}

#undef QV_UCI_DIMS

// S = (H - Eref) C over the levels 0 .. L.
void sigma(const Uci& u, double* S, double* C, int L) {
  clearn(S, u.off[L + 1]);
  for (int k = 0; k <= L; ++k) {
    same_level(u, S, C, k);
    if (k >= 1) {
      into_lower(u, S, C, k);
      from_lower(u, S, C, k);
    }
    if (k >= 2) {
      from_two_below(u, S, C, k);
      into_two_below(u, S, C, k);
    }
  }
}

// The first-order update of level block k: c -= r / (D - E).
void update_level(const Uci& u, double* c, double* r, int k, double E) {
  for (int kb = 0; kb <= k; ++kb)
    uCITN(u.sub(c, k - kb, kb), u.sub(r, k - kb, kb), u.FA, u.FB, u.d.NoA, u.d.NoB, E, u.d.NvA, u.d.NvB, k - kb, kb);
}

// The CIS roots (columns of W, energies e, n1 of them) that start the level
// iteration: the asked and guard roots in CIS order, and those in the order
// of their second-order estimate at level 2 (e_r + c2.s2, s2 the doubles of
// H c_r, c2 = s2 over the denominators), since the doubles reorder the CIS
// roots. x, y: scratch of NK doubles.
std::vector<int> start_roots(const Uci& u, const double* W, const double* e, int64_t n1, int asked, int K, double* x,
                             double* y, int64_t NK) {
  // One root (the default path) takes the lowest CIS root alone, as without a guard.
  const int carry = guard_carry_count(asked, n1);
  std::vector<double> est;
  if (K >= 2 && carry > 1) {
    const int64_t at = u.off[2], d = u.off[3] - u.off[2];
    est.resize(n1);
    for (int64_t r = 0; r < n1; ++r) {
      clearn(x, NK);
      clearn(y, NK);
      copyn(x, W + r * n1, n1);
      from_two_below(u, y, x, 2);
      from_lower(u, y, x, 2);
      update_level(u, x, y, 2, e[r]);
      est[r] = e[r] + dotseq(x + at, y + at, d);
    }
  }
  std::vector<int> roots = guard_pick(e, est.empty() ? nullptr : est.data(), static_cast<int>(n1), carry);
  if (carry == 1) im_add_reference_root(W, n1, roots);
  return roots;
}

// The diagonal of H - Eref over the determinants up to level L (Slater
// rules over the reference's Fock matrix): for holes H and particles P,
// sum f(a,a) - sum f(i,i) + sum <ij||ij> (pairs of H) + sum <ab||ab> (pairs
// of P) - sum <ia||ia> (H times P), each pair of either spin. The
// corrections' orbital energies lie far above it for the doubles (CH3+:
// 1.45 against 0.57 Eh), so only this one tells which determinants lie low.
std::vector<double> true_diagonal(const Uci& u, int L) {
  const int64_t n = u.d.NoA + u.d.NvA;
  const UciIntegrals v{u.FA, u.FB, u.AA, u.BB, u.AB, n * (n + 1) / 2};
  std::vector<double> dg(u.off[L + 1], 0.0);
  std::vector<UciOrbital> holes, parts;
  for (int k = 1; k <= L; ++k)
    for (int kb = 0; kb <= k; ++kb) {
      const int ka = k - kb;
      if (uci_sub_size(u.d, ka, kb) == 0) continue;
      int32_t* hA = so_strings(u.d.NoA, ka);
      int32_t* hB = so_strings(u.d.NoB, kb);
      int32_t* pA = so_strings(u.d.NvA, ka);
      int32_t* pB = so_strings(u.d.NvB, kb);
      const int64_t nhA = so_binomial(u.d.NoA, ka), nhB = so_binomial(u.d.NoB, kb);
      const int64_t npA = so_binomial(u.d.NvA, ka), npB = so_binomial(u.d.NvB, kb);
      double* out = dg.data() + u.off[k] + uci_sub_offset(u.d, ka, kb);
      for (int64_t b = 0; b < nhB; ++b)
        for (int64_t a = 0; a < nhA; ++a)
          for (int64_t q = 0; q < npB; ++q)
            for (int64_t p = 0; p < npA; ++p) {
              holes.clear();
              parts.clear();
              for (int r = 0; r < ka; ++r) holes.push_back({0, hA[a * ka + r]});
              for (int r = 0; r < kb; ++r) holes.push_back({1, hB[b * kb + r]});
              for (int r = 0; r < ka; ++r) parts.push_back({0, u.d.NoA + pA[p * ka + r]});
              for (int r = 0; r < kb; ++r) parts.push_back({1, u.d.NoB + pB[q * kb + r]});
              double e = 0.0;
              for (size_t x = 0; x < holes.size(); ++x) {
                e += uci_f(v, parts[x], parts[x]) - uci_f(v, holes[x], holes[x]);
                for (size_t y = 0; y < x; ++y)
                  e += uci_anti(v, holes[x], holes[y], holes[x], holes[y]) +
                       uci_anti(v, parts[x], parts[y], parts[x], parts[y]);
                for (const UciOrbital& c : parts) e -= uci_anti(v, holes[x], c, holes[x], c);
              }
              *out++ = e;
            }
      arena_free(hA);
    }
  return dg;
}

// The start of a probe's pair at level L, vector x after the nvec of C
// (vector k at C + k NK): a single starts from the CIS root it leads most
// (column of W, energy e), extended level by level by its first-order
// coefficients as a level's start is, as CI(K)'s probe starts; a higher
// determinant starts alone. Orthonormalised onto C; returns 1, or 0 when
// nothing is left. y: scratch of NK doubles.
int probe_start(const Uci& u, double* x, double* y, const double* C, int nvec, int64_t NK, const double* W,
                const double* e, int64_t n1, int64_t probe, int L) {
  const int64_t NL = u.off[L + 1];
  clearn(x, NK);
  if (probe < n1) {
    int64_t r = 0;
    for (int64_t q = 1; q < n1; ++q)
      if (std::fabs(W[q * n1 + probe]) > std::fabs(W[r * n1 + probe])) r = q;
    copyn(x, W + r * n1, n1);
    for (int l = 2; l <= L; ++l) {
      clearn(y, NK);
      from_two_below(u, y, x, l);
      from_lower(u, y, x, l);
      update_level(u, x, y, l, e[r]);
    }
  } else {
    x[probe] = 1.0;
  }
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < nvec; ++i) addn(x, C + i * NK, NL, -dotseq(C + i * NK, x, NL));
  const double nrm = std::sqrt(dotseq(x, x, NL));
  if (nrm < 1e-4) return 0;
  scalen(x, NL, 1.0 / nrm);
  return 1;
}

}  // namespace

double EuCINmem(const double* Eref, const double* FA, const double* FB, const double* AA, const double* BB,
                const double* AB, double* Eroots, int NoA, int NoB, int NvA, int NvB, int K, int state, int count,
                int* converged) {
  const KeptChanges kept;  // the change lists of the blocks, built once for the run
  Uci u{};
  u.d = {NoA, NoB, NvA, NvB};
  u.FA = FA;
  u.FB = FB;
  u.AA = AA;
  u.BB = BB;
  u.AB = AB;
  std::printf("\n Configuration Interaction:\n No = %2d, %2d  Nv = %2d, %2d\n", NoA, NoB, NvA, NvB);
  u.off[0] = 0;
  for (int k = 0; k <= K; ++k) {
    const int64_t nt = uci_level_size(u.d, k);
    u.off[k + 1] = u.off[k] + nt;
    std::printf(" K = %2d: NAA = %6lld, NBB = %6lld, NT = %8lld\n", k, static_cast<long long>(uci_sub_size(u.d, k, 0)),
                static_cast<long long>(uci_sub_size(u.d, 0, k)), static_cast<long long>(nt));
  }
  const int64_t NK = u.off[K + 1];
  std::printf(" NK = %8lld\n", static_cast<long long>(NK));

  // The reference and the singles: the matrix from unit vectors; its lowest
  // eigenvectors start the asked roots and the guard roots above them.
  const int64_t n1 = u.off[2];
  double* tmp = arena_alloc<double>(n1 * (n1 + 1) / 2 + n1 * n1 + n1 + 2 * NK);
  double *A = tmp, *W = A + n1 * (n1 + 1) / 2, *e = W + n1 * n1, *x = e + n1, *y = x + NK;
  for (int64_t i = 0; i < n1; ++i) {
    clearn(x, NK);
    x[i] = 1.0;
    sigma(u, y, x, 1);
    for (int64_t q = 0; q <= i; ++q) A[i * (i + 1) / 2 + q] = y[q];
  }
  std::printf("H(CIS):\n");
  prmat(A, static_cast<int>(n1), 0, 0);
  diagm(A, W, e, static_cast<int>(n1));
  std::printf(" E(CIS):\n");
  const int64_t na1 = uci_sub_size(u.d, 1, 0);
  prmat(e, 1, 1, 0);
  prmat(e + 1, NvA, NoA, 0);
  prmat(e + 1 + na1, NvB, NoB, 0);
  const int asked = ci_asked_roots(state, count);
  const std::vector<int> roots = start_roots(u, W, e, n1, asked, K, x, y, NK);
  const int D = static_cast<int>(roots.size());
  const int V = 4 * D;
  double* vectors = arena_alloc<double>(2 * V * NK);
  double* C = vectors;
  double* S = C + V * NK;
  auto Cv = [C, NK](int k) { return C + k * NK; };
  auto Sv = [S, NK](int k) { return S + k * NK; };
  for (int r = 0; r < D; ++r) {
    clearn(Cv(r), NK);
    clearn(Sv(r), NK);
    copyn(Cv(r), W + roots[r] * n1, n1);
    copyn(Sv(r), W + roots[r] * n1, n1);
    scalen(Sv(r), n1, e[roots[r]]);
    if (r < asked) Eroots[r] = e[r];
    std::printf("  E(%2d) = %12.8lf\n", roots[r], e[roots[r]]);
  }
  double* sub = arena_alloc<double>(V * (V + 1) / 2 + V * V + 4 * V);
  double *Hs = sub, *U = Hs + V * (V + 1) / 2, *E = U + V * V, *E0 = E + V, *E2 = E0 + V, *g = E2 + V;
  std::vector<double> rows(4 * V);
  for (int r = 0; r < D; ++r) E[r] = e[roots[r]];

  int done = 1;
  // Determinants the check tried, over every level: one the roots of a lower
  // level did not need is not tried again when the next level is beside it.
  std::vector<char> tested(NK, 0);
  for (int L = 2; L <= K; ++L) {
    const int64_t NL = u.off[L + 1];
    std::printf("\n excitation level = %2d, N = %7lld\n", L, static_cast<long long>(NL));
    for (int r = 0; r < D; ++r) {
      E0[r] = E[r];
      double* sL = Sv(r) + u.off[L];
      double* cL = Cv(r) + u.off[L];
      const int64_t nL = u.off[L + 1] - u.off[L];
      clearn(sL, nL);
      from_two_below(u, Sv(r), Cv(r), L);
      from_lower(u, Sv(r), Cv(r), L);
      clearn(cL, nL);
      update_level(u, Cv(r), Sv(r), L, E[r]);
      E2[r] = dotseq(cL, sL, nL);
      const double s = 1.0 / std::sqrt(1.0 + dotseq(cL, cL, nL));
      scalen(Cv(r), NL, s);
      scalen(Sv(r), NL, s);
      into_two_below(u, Sv(r), Cv(r), L);
      into_lower(u, Sv(r), Cv(r), L);
      same_level(u, Sv(r), Cv(r), L);
      E[r] = dotseq(Cv(r), Sv(r), NL);
    }
    std::printf("    E0          E2          E0+ E2      E          dE0         dE2         dE0+dE2     dE       \n");
    for (int r = 0; r < D; ++r)
      std::printf("%12.8lf%12.8lf%12.8lf%12.8lf%12.8lf%12.8lf%12.8lf%12.8lf\n", E0[r], E2[r], E0[r] + E2[r], E[r],
                  E0[r] - E0[0], E2[r] - E2[0], (E0[r] - E0[0]) + (E2[r] - E2[0]), E[r] - E[0]);
    for (int r = 0; r < D; ++r) {
      for (int q = 0; q < r; ++q) {
        const double t = dotseq(Cv(q), Cv(r), NL);
        addn(Cv(r), Cv(q), NL, -t);
        addn(Sv(r), Sv(q), NL, -t);
      }
      const double nrm = 1.0 / std::sqrt(dotseq(Cv(r), Cv(r), NL));
      scalen(Cv(r), NL, nrm);
      scalen(Sv(r), NL, nrm);
    }
    int nvec = D, nsig = D, level_done = 0;
    const std::vector<double> dg = asked > 1 ? true_diagonal(u, L) : std::vector<double>();
    int checks = 0;
    // One root at the last level: its probes of the parts never reached.
    ImProbe probe;
    // Each check that adds determinants gives the roots a new budget of iterations.
    for (int it = 0, since = 0; since < kUciLevelIterations; ++it, ++since) {
      std::printf(" iteration %2d:\n", it);
      for (int r = 0; r < D; ++r) E0[r] = E[r];
      for (int v = nsig; v < nvec; ++v) sigma(u, Sv(v), Cv(v), L);
      for (int k = 0; k < nvec; ++k) im_dots(Hs + k * (k + 1) / 2, C, NK, k + 1, Sv(k), NL);
      diagm(Hs, U, E, nvec);
      // The Ritz vectors in place.
      im_rotate(C, U, nvec, NK, NL, rows.data());
      im_rotate(S, U, nvec, NK, NL, rows.data());
      int lead = im_probe_lead(probe, C, NK, D, nvec);  // the Ritz pair the probe leads
      int keep = D + nvec > V ? 3 * D : nvec;
      if (lead >= 0 && nvec + D + 1 > V) {
        // The roots carried and the probe's pair alone, as CI(K) keeps them: the pairs between are of other
        // symmetries.
        if (lead != D) {
          copyn(Cv(D), Cv(lead), NL);
          copyn(Sv(D), Sv(lead), NL);
          E[D] = E[lead];
          lead = D;
        }
        keep = D + 1;
      }
      nvec = keep;
      // After a check has added determinants, the pairs past the roots carried too: the Ritz value of an added
      // determinant lies far above its root, and uncorrected it never comes down (CI(3) of triplet B2).
      const int pairs = checks > 0 ? nvec : D;
      for (int r = 0; r < pairs; ++r) {
        double* R = Sv(nvec);
        copyn(R, Sv(r), NL);
        addn(R, Cv(r), NL, -E[r]);
        g[r] = std::sqrt(dotseq(R, R, NL));
      }
      // Corrected: the asked roots, a guard root whose residual reaches below them and, after a check, a pair past
      // the roots carried whose interval reaches below them (guard_watch), while there is room.
      const int follow = guard_follow(E, g, D, asked);
      // The probe's pair corrected unconditionally a few times; the watch rule judges it then.
      const bool push = im_probe_push(probe, lead, E, g);
      std::vector<int> fix = im_corrected(E, g, D, pairs, asked, kUciLevelResidual, V - nvec - follow - push);
      if (push && std::find(fix.begin(), fix.end(), lead) == fix.end()) fix.push_back(lead);
      for (const int r : fix) {
        if (g[r] < kUciLevelResidual) continue;
        double* R = Sv(nvec);
        copyn(R, Sv(r), NL);
        addn(R, Cv(r), NL, -E[r]);
        double* c = Cv(nvec);
        clearn(c, NL);
        for (int k = 1; k <= L; ++k) update_level(u, c, R, k, 0.0);
        const double n0 = std::sqrt(dotseq(c, c, NL));
        if (!(n0 > 0.0))
          stopf(" UCI(%d): the correction of root %d at level %d has the norm %g (residual %g)\n", K, r, L, n0, g[r]);
        scalen(c, NL, 1.0 / n0);
        for (int q = 0; q < nvec; ++q) addn(c, Cv(q), NL, -dotseq(Cv(q), c, NL));
        const double nrm = std::sqrt(dotseq(c, c, NL));
        if (nrm < 1e-4) continue;
        scalen(c, NL, 1.0 / nrm);
        ++nvec;
      }
      std::printf("    E          dE           g       \n");
      for (int r = 0; r < D; ++r) std::printf("%12.8lf%12.8lf%12.8lf\n", E[r], E[r] - E0[r], g[r]);
      std::fflush(stdout);
      // The asked roots decide; the guard roots only keep the lower ones in reach, except that for two roots or
      // more one whose residual reaches below them decides too: a root that a check's determinants open lies far
      // above its value at first, among the guard roots (CH3+, state=16).
      // After a probe the carried pairs whose interval reaches below the root decide too, as in CI(K).
      int open = 0;
      for (int r = 0; r < (asked > 1 || probe.probes > 0 ? follow : asked); ++r) open += !(g[r] < kUciLevelResidual);
      open += static_cast<int>(fix.size()) - follow;
      int sigmas = keep;
      if (nvec == keep || open == 0) {
        // Until a check adds nothing: the roots found may move the bound, and
        // a batch may not hold every determinant below it. Past the first
        // checks, one that still adds keeps the roots carried alone to take
        // more determinants; the cap reached with some left ends the run.
        int added = 0;
        if (asked == 1 && L == K) {
          if (probe.dg.empty()) probe.dg = true_diagonal(u, L);
          if (im_probe_next(probe, C, S, nvec, NK, NL, E, tested) >= 0)
            added = probe_start(u, Cv(nvec), y, C, nvec, NK, W, e, n1, probe.det, L);
          if (added > 0)
            std::printf(" guard: probe determinant %lld (diagonal %12.8lf) added\n", static_cast<long long>(probe.det),
                        probe.dg[probe.det]);
        } else if (asked > 1 && checks < kImGuardCheckLimit) {
          // Room for the corrections of the roots carried too, so that the next restart drops none of them.
          const bool raised = checks >= kImGuardChecks;
          if (raised) nvec = sigmas = D;
          added = im_add_missed(C, S, nvec, D, raised ? V - D : V, NK, u.off[L + 1], E, asked, dg, checks == 0, tested);
        } else if (asked > 1) {
          im_stop_at_check_cap("UCI", K, L, C, D, NK, u.off[L + 1], E, asked, dg, tested);
        }
        ++checks;
        if (added == 0) {
          level_done = 1;
          break;
        }
        nvec += added;
        since = 0;
      }
      nsig = sigmas;
    }
    if (!level_done) done = 0;
    for (int r = 0; r < asked; ++r) std::printf("   E = %15.10lf, dE = %13.10lf\n", E[r] + *Eref, E[r] - E[0]);
    if (!level_done) im_name_open("UCI", K, L, g, asked, kUciLevelResidual);
  }
  if (done) std::printf(" UCI(%d) state %d: root %d of the %d asked\n", K, state, state, asked);
  if (converged != nullptr) *converged = done;
  const double total = *Eref + E[state];
  arena_free(tmp);
  return total;
}

}  // namespace qv
