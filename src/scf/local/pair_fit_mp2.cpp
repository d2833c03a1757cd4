// Closed-shell MP2 over the pair-atomic fit (pair_fit_mp2.hpp).
//
// Orbital i's (m|a i) slice lives on process i mod Nproc. For every active
// j in turn its owner shares T_j (V B_j, or in the robust form Z_j - V X_j
// / 2 beside X_j), each process forms (ai|bj) for its own i, the pair's
// energy, density diagonals and amplitude combination W = t + g (t =
// K/D, g = (K - K^T)/D), and the sum over i of B_i W(ij) goes to the owner
// of j. Each ordered pair is visited once, so the energy is
//   E = sum_ij sum_ab (ai|bj) [2 (ai|bj) - (bi|aj)] / (e_i + e_j - e_a - e_b).
// The driver's stages: the half transform of the occupied orbitals, the
// (m|j i) and (m|a i) blocks, the pair energies.
// Tests: tests/decks/scf/le_mp2_*.in and le2_mp2_*.in (against psi4 DF-MP2 on
// the same fit set) and tests/decks/scf/le_gradient_differences.py.
#include "scf/local/pair_fit_mp2.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "correlation/kernels/linear_subspace.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "scf/kernels/record_arithmetic.hpp"
#include "scf/kernels/step_kernels.hpp"
#include "scf/local/pair_fit_blocks.hpp"
#include "scf/local/pair_fit_index.hpp"
#include "scf/local/records.hpp"
#include "scf/ri/fit_coulomb.hpp"
#include "scf/ri/fitted_exchange.hpp"
#include "scf/ri/gradient_densities.hpp"
#include "scf/ri/mo_transforms.hpp"
#include "scf/ri/mp2_response.hpp"
#include "scf/ri/mp2_three_index_response.hpp"
#include "scf/ri/records.hpp"

namespace qv {

namespace {

constexpr const char* kToNo = "Transformation (m|nn) -> (m|no)";
constexpr const char* kToVo = "Transformation (m|no) -> (m|vo)";
constexpr const char* kEnergy = "MP2 Energy";
constexpr const char* kBackNo = "Transformation (m|vo) -> (m|no)";
constexpr const char* kBackNn = "Transformation (m|no) -> (m|nn)";
constexpr const char* kCoulomb = "Coulomb Matrix";
constexpr const char* kExchange = "Exchange Matrix";
constexpr const char* kResponse = "HF response";
constexpr int kSubspace = 25;         // trial vectors of the response equations
constexpr double kEnergyGap = 1e-6;   // pairs closer in energy get no density element

int owned_slices(int n) { return n > Iproc ? (n - Iproc + Nproc - 1) / Nproc : 0; }
int64_t at(int k, int64_t S) { return 8 * int64_t{k / Nproc} * S; }
bool mine(int k) { return k % Nproc == Iproc; }

// Both forms: robust when Z is named (B the pair-fitted X then).
void pair_energies(const char* Z, const char* B, const char* Y1, const char* Y2, const char* T, const char* metric,
                   const char* G, const char* eps, const char* diag, double* E, int ncore, int nact, int nvirt,
                   int M) {
  const bool robust = Z != nullptr;
  const int nocc = ncore + nact;
  const int64_t m = M, nv = nvirt, S = nv * m;
  const int64_t slots = owned_slices(nocc);
  disk_alloc(Y1, 8 * std::max<int64_t>(1, slots * S));
  if (robust) disk_alloc(Y2, 8 * std::max<int64_t>(1, slots * S));
  disk_alloc(T, 8 * std::max<int64_t>(1, slots * S));
  const std::vector<double> eo = pair_fit::shared(eps, 8 * int64_t{ncore}, nact);
  const std::vector<double> ev = pair_fit::shared(eps, 8 * int64_t{nocc}, nv);
  const std::vector<double> V = pair_fit::plain_metric(metric, m);
  std::vector<double> dO(std::max(nact, 1), 0.0), dV(std::max<int64_t>(nv, 1), 0.0);
  double e2 = 0.0;
  std::vector<double> Bi(std::max<int64_t>(S, 1)), Zi(std::max<int64_t>(S, 1)), Ti(std::max<int64_t>(S, 1));
  // T_i: V B_i, or robust Z_i - V X_i / 2.
  for (int i = ncore; i < nocc; ++i) {
    if (!mine(i)) continue;
    disk_read(B, at(i, S), Bi.data(), 8 * S);
    if (robust) disk_read(Z, at(i, S), Zi.data(), 8 * S);
    if (S > 0) mulmm(V.data(), Bi.data(), Ti.data(), M, M, nvirt, robust ? -0.5 : 1.0, 0.0, 1, 1, 1);
    if (robust)
      for (int64_t k = 0; k < S; ++k) Ti[k] += Zi[k];
    disk_write(T, at(i, S), Ti.data(), 8 * S);
  }
  std::vector<double> zero(std::max<int64_t>(S, 1), 0.0);
  for (int k = 0; k < ncore; ++k)
    if (mine(k)) {
      disk_write(Y1, at(k, S), zero.data(), 8 * S);
      if (robust) disk_write(Y2, at(k, S), zero.data(), 8 * S);
    }
  std::vector<double> Xj(std::max<int64_t>(S, 1)), Tj(std::max<int64_t>(S, 1)), K(std::max<int64_t>(nv * nv, 1)),
      W(std::max<int64_t>(nv * nv, 1)), acc1(std::max<int64_t>(S, 1)), acc2(std::max<int64_t>(S, 1));
  for (int j = ncore; j < nocc; ++j) {
    const int owner = j % Nproc;
    if (mine(j)) {
      disk_read(T, at(j, S), Tj.data(), 8 * S);
      if (robust) disk_read(B, at(j, S), Xj.data(), 8 * S);
    }
    mpi_message(Tj.data(), S, kMsgDouble, owner, 'b');
    if (robust) mpi_message(Xj.data(), S, kMsgDouble, owner, 'b');
    std::fill(acc1.begin(), acc1.end(), 0.0);
    std::fill(acc2.begin(), acc2.end(), 0.0);
    for (int i = ncore; i < nocc; ++i) {
      if (!mine(i) || S == 0) continue;
      disk_read(B, at(i, S), Bi.data(), 8 * S);
      // K(a, b) = (ai|bj).
      mulmm(Bi.data(), Tj.data(), K.data(), nvirt, M, nvirt, 1.0, 0.0, -1, 1, 1);
      if (robust) {
        disk_read(T, at(i, S), Ti.data(), 8 * S);
        mulmm(Ti.data(), Xj.data(), K.data(), nvirt, M, nvirt, 1.0, 1.0, -1, 1, 1);
      }
      const double ei = eo[i - ncore], ej = eo[j - ncore];
      for (int64_t a = 0; a < nv; ++a)
        for (int64_t b = 0; b < nv; ++b) {
          const double D = ei + ej - ev[b] - ev[a];
          const double kab = K[a + nv * b], kba = K[b + nv * a];
          const double t = kab / D, g = (kab - kba) / D;
          e2 += kab * (t + g);
          const double q = t * t + 0.5 * g * g;
          dO[i - ncore] -= q;
          dO[j - ncore] -= q;
          dV[a] += q;
          dV[b] += q;
          W[a + nv * b] = t + g;
        }
      mulmm(Bi.data(), W.data(), acc1.data(), M, nvirt, nvirt, 4.0, 1.0, 1, 1, 1);
      if (robust) mulmm(Ti.data(), W.data(), acc2.data(), M, nvirt, nvirt, 4.0, 1.0, 1, 1, 1);
    }
    mpi_message(acc1.data(), S, kMsgDouble, owner, '+');
    if (robust) mpi_message(acc2.data(), S, kMsgDouble, owner, '+');
    if (mine(j)) {
      disk_write(Y1, at(j, S), acc1.data(), 8 * S);
      if (robust) disk_write(Y2, at(j, S), acc2.data(), 8 * S);
    }
  }
  mpi_message(&e2, 1, kMsgDouble, 0, '+');
  mpi_message(dO.data(), nact, kMsgDouble, 0, '+');
  mpi_message(dV.data(), nv, kMsgDouble, 0, '+');
  if (master) {
    *E = e2;
    if (nact > 0) disk_write(diag, 8 * int64_t{ncore}, dO.data(), 8 * int64_t{nact});
    if (nv > 0) disk_write(diag, 8 * int64_t{nocc}, dV.data(), 8 * nv);
  }
  // G, and the metric applied to the intermediate.
  std::vector<double> Gf(std::max<int64_t>(m * m, 1), 0.0), Y(std::max<int64_t>(S, 1)), VY(std::max<int64_t>(S, 1));
  for (int i = ncore; i < nocc; ++i) {
    if (!mine(i) || S == 0) continue;
    disk_read(Y1, at(i, S), Y.data(), 8 * S);
    disk_read(B, at(i, S), Bi.data(), 8 * S);
    mulmm(Y.data(), Bi.data(), Gf.data(), M, nvirt, M, robust ? -0.5 : 0.5, 1.0, 1, -1, 1);
    mulmm(V.data(), Y.data(), VY.data(), M, M, nvirt, 1.0, 0.0, 1, 1, 1);
    if (robust) {
      disk_read(Y2, at(i, S), Ti.data(), 8 * S);
      for (int64_t k = 0; k < S; ++k) Ti[k] -= 0.5 * VY[k];
      disk_write(Y2, at(i, S), Ti.data(), 8 * S);
    } else {
      disk_write(Y1, at(i, S), VY.data(), 8 * S);
    }
  }
  std::vector<double> Gp(std::max<int64_t>(packed_size(m), 1));
  for (int64_t a = 0; a < m; ++a)
    for (int64_t c = 0; c <= a; ++c) Gp[packed_index(a, c)] = 0.5 * (Gf[a + m * c] + Gf[c + m * a]);
  mpi_message(Gp.data(), packed_size(m), kMsgDouble, 0, '+');
  if (master) disk_write(G, 0, Gp.data(), 8 * packed_size(m));
  disk_free(T);
}

// Master: out = a x + b y over n doubles (x, y may be out).
void combine(const char* out, const char* x, const char* y, double a, double b, int64_t n) {
  if (master) add_Xn(out, x, y, 0, 0, 0, a, b, n);
}

void zero_record(const char* out, int64_t n) {
  if (!master) return;
  std::vector<double> z(std::max<int64_t>(n, 1), 0.0);
  disk_write(out, 0, z.data(), 8 * n);
}

struct Mp2Run {
  const PairFitMp2& p;
  int nocc, nvirt;
  int64_t e;
  bool robust;
};

// The Coulomb matrix of the AO density 2 "Da" (a spin density) into
// "ri.Jnn": C V C^T D, or robust (mu nu|d) + C (w - V d) ("ri.Fnn" the
// second term).
void coulomb(const Mp2Run& r) {
  namespace pf = pair_fit;
  const PairFitMp2& p = r.p;
  timer(kCoulomb, '-');
  combine(p.D, p.Da, p.Da, 1.0, 1.0, r.e);
  le_CmnnDnn(p.pair_index, p.pair_blocks, p.D, pf::kFitDensity, 1);
  if (r.robust) {
    riVmnnDnn(p.index, p.values, p.D, pf::kFitPotential, 1);
    le_VmmDm(p.metric, pf::kFitDensity, pf::kFitPotential, p.nfit, 1, -1.0, 1.0);
    riVmnnDm(p.index, p.values, pf::kMp2Jnn, pf::kFitDensity, 1);
    le_CmnnDm(p.pair_index, p.pair_blocks, pf::kMp2Fnn, pf::kFitPotential, 1);
    combine(pf::kMp2Jnn, pf::kMp2Jnn, pf::kMp2Fnn, 1.0, 1.0, r.e);
  } else {
    le_VmmDm(p.metric, pf::kFitDensity, pf::kFitPotential, p.nfit, 1, 1.0, 0.0);
    le_CmnnDm(p.pair_index, p.pair_blocks, pf::kMp2Jnn, pf::kFitPotential, 1);
  }
  timer(kCoulomb, '+');
}

// The exchange "no" form of the orbital-basis density whose C P is in
// "ri.Dna", negated into "ri.Fna": V (m|oo) and V (m|vo) (robust: raw less
// V fitted, and the fitted blocks beside them) back-transformed with C P
// and contracted with the coefficients (and the stored integrals).
void exchange_of_density(const Mp2Run& r) {
  namespace pf = pair_fit;
  const PairFitMp2& p = r.p;
  timer(kBackNo, '-');
  if (r.robust) {
    riPmvo(pf::kMp2Occ, pf::kMp2TrialHalf, pf::kMp2ExactHalf, pf::kMp2Dn, 0, r.nocc, r.nocc, 0);
    riPmvo(pf::kMp2Vo, pf::kMp2TrialHalf, pf::kMp2ExactHalf, pf::kMp2Dn, r.nocc, r.nocc, r.nvirt, 1);
  }
  riPmvo(pf::kMp2ExactOcc, pf::kMp2BackHalf, pf::kMp2Half, pf::kMp2Dn, 0, r.nocc, r.nocc, 0);
  riPmvo(pf::kMp2ExactVo, pf::kMp2BackHalf, pf::kMp2Half, pf::kMp2Dn, r.nocc, r.nocc, r.nvirt, 1);
  timer(kBackNo, '+');
  timer(kExchange, '-');
  zero_record(pf::kMp2Fno, int64_t{p.n} * r.nocc);
  if (r.robust) riYmon(pf::kMp2TrialHalf, p.index, p.values, pf::kMp2Fno, 0, r.nocc);
  le_Ymon(pf::kMp2BackHalf, p.pair_index, p.pair_blocks, pf::kMp2Fno, 0, r.nocc);
  combine(pf::kMp2Fno, pf::kMp2Fno, pf::kMp2Fno, -1.0, 0.0, int64_t{p.n} * r.nocc);
  timer(kExchange, '+');
  if (r.robust) {
    disk_free(pf::kMp2BackHalf);
    disk_free(pf::kMp2TrialHalf);
  }
}

// The relaxed density (steps after the pair energies):
// Y, the second-order densities, their Fock-type response, the response
// equations, the relaxed density and W, their AO forms; with the gradient
// flag the gradient densities in "PMM" and over the pair-fit block record.
void relaxed_density(const Mp2Run& r) {
  namespace pf = pair_fit;
  const PairFitMp2& p = r.p;
  const int N = p.n, nocc = r.nocc, nvirt = r.nvirt, M = p.nfit;
  const int64_t L = int64_t{nocc} * nvirt;
  timer(kBackNo, '-');
  if (r.robust) riYPmvo(pf::kMp2ExactInter, pf::kMp2TrialHalf, pf::kMp2ExactHalf, p.Ca, pf::kMp2Y, 0, nocc, nvirt);
  riYPmvo(pf::kMp2Inter, pf::kMp2BackHalf, pf::kMp2Half, p.Ca, pf::kMp2Y, 0, nocc, nvirt);
  timer(kBackNo, '+');
  timer(kBackNn, '-');
  if (r.robust) riYmon(pf::kMp2TrialHalf, p.index, p.values, pf::kMp2Y, 0, nocc);
  le_Ymon(pf::kMp2BackHalf, p.pair_index, p.pair_blocks, pf::kMp2Y, 0, nocc);
  timer(kBackNn, '+');
  riDWYnn(pf::kMp2D, pf::kMp2W, fit::kRiZ, pf::kMp2Y, pf::kMp2Diagonal, p.Ca, 0.5, kEnergyGap, p.ea, N, p.ncore,
          p.nact, 0);
  riD1oo(pf::kMp2D, pf::kMp2Dn, p.Da, p.Ca, N);
  coulomb(r);
  // V (m|oo), V (m|vo), or robust raw - V fitted, over the blocks of the exact side.
  timer(kBackNo, '-');
  const double a = r.robust ? -1.0 : 1.0, b = r.robust ? 1.0 : 0.0;
  le_VmmPmvo(pf::kMp2ExactOcc, pf::kMp2Occ, p.metric, M, nocc, nocc, a, b);
  le_VmmPmvo(pf::kMp2ExactVo, pf::kMp2Vo, p.metric, M, nvirt, nocc, a, b);
  timer(kBackNo, '+');
  exchange_of_density(r);
  riF1vo(fit::kRiZ, pf::kMp2Fno, pf::kMp2Jnn, p.Ca, N, nocc, -1.0, 0, 1);
  riW1oo(pf::kMp2W, pf::kMp2Fno, pf::kMp2Jnn, p.Ca, N, nocc, -1.0);

  // The response equations.
  scfAvo(fit::kRiA, nullptr, p.ea, p.ea, 0, N, 0.1, nocc, nocc, 1, 0);
  int k = 0, fresh = 0;
  double g = 0.0;
  LinEq1(fit::kRiX, fit::kRiZ, fit::kRiXK, fit::kRiYK, fit::kRiA, fit::kRiXY, fit::kRiXZ, nullptr, &g,
         &p.convergence, nullptr, &k, &fresh, 1, int(L));
  timer(kResponse, '0');
  timer(kResponse, '-');
  if (master) std::printf(" HF response:\n");
  while (fresh != 0 && k < kSubspace - 1) {
    riD1vo(fit::kRiXK, pf::kMp2Dn, p.Da, p.Ca, N, nocc, L * k);
    coulomb(r);
    timer(kToNo, '-');
    le_Cmon(pf::kMp2TrialHalf, p.pair_index, p.pair_blocks, pf::kMp2Dn, 0, nocc);
    if (r.robust) riRmon(pf::kMp2BackHalf, p.index, p.values, pf::kMp2Dn, 0, nocc, 1);
    timer(kToNo, '+');
    timer(kExchange, '-');
    if (r.robust)
      le2_F1Kno(pf::kMp2Fno, p.Ca, pf::kMp2ExactHalf, pf::kMp2BackHalf, pf::kMp2Half, pf::kMp2TrialHalf, p.metric,
                nocc);
    else
      le_F1Kno(pf::kMp2Fno, p.Ca, pf::kMp2Half, pf::kMp2TrialHalf, p.metric, nocc);
    timer(kExchange, '+');
    if (r.robust) disk_free(pf::kMp2BackHalf);
    disk_free(pf::kMp2TrialHalf);
    riF1vo(fit::kRiYK, pf::kMp2Fno, pf::kMp2Jnn, p.Ca, N, nocc, 1.0, L * k, 0);
    if (master) riXevo(fit::kRiYK, fit::kRiXK, p.ea, nocc, nvirt, L * k);
    LinEq1(fit::kRiX, fit::kRiZ, fit::kRiXK, fit::kRiYK, fit::kRiA, fit::kRiXY, fit::kRiXZ, nullptr, &g,
           &p.convergence, nullptr, &k, &fresh, 1, int(L));
    const double t = timer(kResponse, 't');
    if (master) std::printf(" it=%2d: g=%12.8lf, time=%7.1lf\n", k, g, t);
    std::fflush(stdout);
  }
  timer(kResponse, '+');
  timer(kResponse, 'r');
  if (master && fresh != 0) stop_at_limit("HF response", kSubspace - 1, "products", nullptr, nullptr);

  // The relaxed density, its response and W; the AO forms.
  if (master) riDWXvo(pf::kMp2D, pf::kMp2W, fit::kRiX, p.ea, N, nocc, 0);
  riD1vo(fit::kRiX, pf::kMp2Dn, p.Da, p.Ca, N, nocc, 0);
  coulomb(r);
  exchange_of_density(r);
  riW1oo(pf::kMp2W, pf::kMp2Fno, pf::kMp2Jnn, p.Ca, N, nocc, 1.0);
  riWnn(pf::kMp2W, p.W, p.Ca, N, 0, 2.0);
  riDnn(pf::kMp2D, p.Da, p.D, pf::kMp2D0, fit::kRiD0, p.Ca, 2.0, N, nocc, 0);
  if (p.gradient == 0) return;

  // Gradient densities. Reference A (ri.D0, first half) and B = 2 D - A:
  // the Coulomb term is (d_A V d_B + d_B V d_A) / 4 in the pair fit.
  const int64_t e = r.e;
  if (master) {
    std::vector<double> A(e), D(e);
    disk_read(fit::kRiD0, 0, A.data(), 8 * e);
    disk_read(p.D, 0, D.data(), 8 * e);
    for (int64_t i = 0; i < e; ++i) D[i] = 2.0 * D[i] - A[i];
    disk_write(fit::kRiD0, 8 * e, D.data(), 8 * e);
  }
  timer(kCoulomb, '-');
  le_CmnnDnn(p.pair_index, p.pair_blocks, fit::kRiD0, pf::kFitDensity, 2);
  if (r.robust) {
    riVmnnDnn(p.index, p.values, fit::kRiD0, pf::kFitPotential, 2);
    le_VmmDm(p.metric, pf::kFitDensity, pf::kFitPotential, M, 2, -1.0, 1.0);
    riDmDm(p.PMM, pf::kFitDensity, M, 2, -0.5, 1.0);
    riDmDnn(p.index, p.values, fit::kRiD0, pf::kFitDensity, 2);
  } else {
    le_VmmDm(p.metric, pf::kFitDensity, pf::kFitPotential, M, 2, 1.0, 0.0);
    riDmDm(p.PMM, pf::kFitDensity, M, 2, 0.5, 1.0);
  }
  if (master) {
    // dE/dC = (v_B A + v_A B) / 2: the potentials swapped and halved.
    std::vector<double> v(3 * int64_t{M});
    disk_read(pf::kFitPotential, 0, v.data(), 8 * 2 * int64_t{M});
    for (int m = 0; m < M; ++m) {
      v[2 * M + m] = v[m];
      v[m] = 0.5 * v[M + m];
      v[M + m] = 0.5 * v[2 * M + m];
    }
    disk_write(pf::kFitPotential, 0, v.data(), 8 * 3 * int64_t{M});
  }
  le_DmDnn(p.pair_index, p.pair_blocks, fit::kRiD0, pf::kFitPotential, 2);
  timer(kCoulomb, '+');
  timer(kExchange, '-');
  combine(pf::kMp2D0, p.Da, pf::kMp2D0, 2.0, -1.0, e);
  if (r.robust)
    le2_PKmon(pf::kMp2TrialHalf, pf::kMp2BackHalf, pf::kMp2ExactHalf, pf::kMp2Half, p.PMM, p.metric, 2.0,
              pf::kMp2D0, nocc);
  else
    le_PKmon(pf::kMp2BackHalf, pf::kMp2Half, p.PMM, p.metric, pf::kMp2D0, nocc, 2.0);
  timer(kExchange, '+');
  timer(kBackNo, '-');
  if (r.robust) riPmvo(pf::kMp2ExactInter, pf::kMp2TrialHalf, pf::kMp2TrialHalf, p.Ca, nocc, nocc, nvirt, 1);
  riPmvo(pf::kMp2Inter, pf::kMp2BackHalf, pf::kMp2BackHalf, p.Ca, nocc, nocc, nvirt, 1);
  timer(kBackNo, '+');
  timer(kBackNn, '-');
  if (r.robust) riPmon(pf::kMp2TrialHalf, p.index, p.values, p.Ca, 0, nocc, 1);
  le_Pmon(pf::kMp2BackHalf, p.pair_index, p.pair_blocks, p.Ca, 0, nocc, 1);
  timer(kBackNn, '+');
}

void mp2_energy(const PairFitMp2& p, bool robust) {
  namespace pf = pair_fit;
  const int nocc = p.ncore + p.nact, nvirt = p.n - nocc;
  const Mp2Run r{p, nocc, nvirt, packed_size(p.n), robust};
  const bool relax = true;
  const int64_t N = p.n, e = r.e, L = int64_t{nocc} * nvirt, M = p.nfit;
  for (const char* t : {kToNo, kToVo, kEnergy, kBackNo, kBackNn, kCoulomb}) timer(t, '0');
  std::vector<const char*> created;
  const auto make = [&](const char* name, int64_t doubles) {
    if (master) disk_alloc(name, 8 * std::max<int64_t>(doubles, 1));
    created.push_back(name);
  };
  if (master) {
    std::printf("\n MP2:\n");
    std::fflush(stdout);
  }
  make(pf::kMp2Diagonal, N);
  if (relax) {
    make(pf::kMp2Y, N * N);
    make(pf::kMp2D, e);
    make(pf::kMp2W, e);
    make(pf::kMp2D0, e);
    make(fit::kRiD0, 2 * e);
    for (const char* x : {fit::kRiX, fit::kRiZ, fit::kRiA}) make(x, L);
    for (const char* x : {fit::kRiXK, fit::kRiYK}) make(x, kSubspace * L);
    make(fit::kRiXY, int64_t{kSubspace} * kSubspace);
    make(fit::kRiXZ, kSubspace);
    make(pf::kMp2Fnn, e);
    make(pf::kMp2Jnn, e);
    make(pf::kMp2Fno, N * N);
    make(pf::kMp2Dn, N * N);
    make(pf::kFitDensity, 2 * M);
    make(pf::kFitPotential, 3 * M);
  }
  timer(kToNo, '-');
  le_Cmon(pf::kMp2Half, p.pair_index, p.pair_blocks, p.Ca, 0, nocc);
  if (robust) riRmon(pf::kMp2ExactHalf, p.index, p.values, p.Ca, 0, nocc, 1);
  timer(kToNo, '+');
  timer(kToNo, 'r');
  timer(kToVo, '-');
  riRmvo(pf::kMp2Occ, pf::kMp2Half, p.Ca, 0, nocc, nocc);
  riRmvo(pf::kMp2Vo, pf::kMp2Half, p.Ca, nocc, nocc, nvirt);
  if (robust) {
    riRmvo(pf::kMp2ExactOcc, pf::kMp2ExactHalf, p.Ca, 0, nocc, nocc);
    riRmvo(pf::kMp2ExactVo, pf::kMp2ExactHalf, p.Ca, nocc, nocc, nvirt);
  }
  timer(kToVo, '+');
  timer(kToVo, 'r');
  timer(kEnergy, '-');
  double e2 = 0.0;
  if (robust)
    le2_E2mvoc(pf::kMp2ExactVo, pf::kMp2Vo, pf::kMp2ExactInter, pf::kMp2Inter, pf::kMp2Scratch, p.metric, p.PMM,
               p.ea, pf::kMp2Diagonal, &e2, p.ncore, p.nact, nvirt, p.nfit);
  else
    le_E2mvoc(pf::kMp2Vo, pf::kMp2Inter, pf::kMp2Scratch, p.metric, p.PMM, p.ea, pf::kMp2Diagonal, &e2, p.ncore,
              p.nact, nvirt, p.nfit);
  if (master) {
    *p.energy += e2;
    std::printf(" E2 = %15.8lf\n E  = %15.8lf\n", e2, *p.energy);
    std::fflush(stdout);
  }
  if (relax) zero_record(pf::kMp2Y, N * N);
  timer(kEnergy, '+');
  timer(kEnergy, 'r');
  if (relax) {
    relaxed_density(r);
    for (const char* t : {kBackNo, kBackNn}) timer(t, 'r');
  }
  // Newest first: the plain form's back transform lives to the end, the
  // robust form's pair only with the gradient densities.
  if (robust && p.gradient != 0) {
    disk_free(pf::kMp2BackHalf);
    disk_free(pf::kMp2TrialHalf);
  }
  if (!robust) {
    disk_free(pf::kMp2ExactVo);
    disk_free(pf::kMp2ExactOcc);
    disk_free(pf::kMp2BackHalf);
  }
  disk_free(pf::kMp2Inter);
  if (robust) {
    disk_free(pf::kMp2ExactInter);
    disk_free(pf::kMp2ExactVo);
    disk_free(pf::kMp2ExactOcc);
  }
  disk_free(pf::kMp2Vo);
  disk_free(pf::kMp2Occ);
  if (robust) disk_free(pf::kMp2ExactHalf);
  disk_free(pf::kMp2Half);
  if (master)
    for (auto t = created.rbegin(); t != created.rend(); ++t) disk_free(*t);
}

}  // namespace

void le_E2mvoc(const char* B, const char* Y, const char* T, const char* metric, const char* G, const char* eps,
               const char* diag, double* E, int ncore, int nact, int nvirt, int M) {
  pair_energies(nullptr, B, Y, nullptr, T, metric, G, eps, diag, E, ncore, nact, nvirt, M);
}

void le2_E2mvoc(const char* Z, const char* X, const char* Y1, const char* Y2, const char* T, const char* metric,
                const char* G, const char* eps, const char* diag, double* E, int ncore, int nact, int nvirt, int M) {
  pair_energies(Z, X, Y1, Y2, T, metric, G, eps, diag, E, ncore, nact, nvirt, M);
}

void le_EMP2_n3(const PairFitMp2& p) { mp2_energy(p, false); }

void le2_EMP2_n3(const PairFitMp2& p) { mp2_energy(p, true); }

}  // namespace qv
