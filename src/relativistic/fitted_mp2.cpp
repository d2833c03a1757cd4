// The density-fitted Dirac-Coulomb MP2 energy (fitted_mp2.hpp):
//   R_o(m, a) = (m| o a) = sum_n R(m; n, o) C(n, a), Q_o = V^-1 R_o,
//   W = R_j^T Q_i, W(a, b) the fitted (aj|bi), Delta(a, b) = W(b, a) - W(a, b),
//   E2 = 1/4 sum_ijab |Delta|^2 / (e_i + e_j - e_a - e_b),
// the stored MP2's energy (mp2_energy.cpp) with the fitted W. Only three-
// index arrays are kept, M x V per occupied spinor; the owner of i
// broadcasts Q_i, the owner of j forms the pair (i, j), and the amplitude
// term P_i is summed onto the owner of i.
// Tests: tests/relativistic/fitted_mp2_test.cpp (against the MP2 sum over
// the fitted four-index integrals), tests/decks/scf/dirac_closed_form.py (He
// against an independent model of the fitted method), the dirac_rimp2_*
// decks of tests/decks/scf (the peer's DF-MP2 in the non-relativistic limit).
#include "relativistic/fitted_mp2.hpp"

#include <algorithm>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "relativistic/fit_index.hpp"
#include "relativistic/fitted_scf.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

using cplx = std::complex<double>;

constexpr double kSmallestDenominator = 1e-10;

// Slots of this process in a per-occupied record over O spinors.
int64_t owned_slots(int O) { return O > Iproc ? (O - Iproc + Nproc - 1) / Nproc : 0; }
int owner(int o) { return o % Nproc; }
int64_t slot_at(int o, int M, int V) { return 16 * int64_t{M} * V * (o / Nproc); }

void alloc_slots(const char* name, int O, int M, int V) {
  disk_alloc(name, std::max<int64_t>(16 * int64_t{M} * V * owned_slots(O), 16));
}

// The inverse metric in full (M x M) on every process.
std::vector<double> full_metric(const char* metric, int M) {
  std::vector<double> packed(int64_t{M} * (M + 1) / 2), A(int64_t{M} * M);
  if (master) disk_read(metric, 0, packed.data(), 8 * int64_t(packed.size()));
  mpi_message(packed.data(), int64_t(packed.size()), kMsgDouble, 0, 'b');
  for (int p = 0, k = 0; p < M; ++p)
    for (int q = 0; q <= p; ++q, ++k) A[int64_t{p} * M + q] = A[int64_t{q} * M + p] = packed[k];
  return A;
}

}  // namespace

void rel4_RmonCnv(const char* Rmvo, const char* Imon, const char* Rmon, const char* C, int first, int O, int V) {
  const rel4::FitIndex x = rel4::read_fit_index(Imon, false);
  const int N = x.N(), M = x.M();
  const std::vector<int> local = x.row_spinors();
  const int64_t Nsig = int64_t(local.size());
  std::vector<cplx> Cv(int64_t{N} * V);
  if (master && V > 0) disk_read(C, 16 * int64_t{N} * (first + O), Cv.data(), 16 * int64_t(Cv.size()));
  mpi_message(Cv.data(), 2 * int64_t(Cv.size()), kMsgDouble, 0, 'b');
  std::vector<cplx> Csig(Nsig * V);
  for (int a = 0; a < V; ++a)
    for (int64_t n = 0; n < Nsig; ++n) Csig[n + Nsig * a] = Cv[local[n] + int64_t{N} * a];
  alloc_slots(Rmvo, O, M, V);
  const int batch = rel4::fit_batch(M * Nsig, O);
  std::vector<cplx> B, block, Ro(int64_t{M} * V);
  for (int s = 0; s < O; s += batch) {
    const int nb = std::min(batch, O - s);
    // B[(o - s) Nsig + n][m]: column n of the batch matrix of o, the full fit range.
    B.assign(int64_t{nb} * Nsig * M, 0.0);
    int64_t at = 0, n = 0;
    for (const rel4::FitRow& row : x.rows) {
      const int64_t F = int64_t(row.fits.size());
      block.resize(F * O);
      for (int k = 0; k < row.count; ++k, ++n, at += 16 * F * O) {
        if (F == 0) continue;
        disk_read(Rmon, at, block.data(), 16 * F * O);
        for (int o = 0; o < nb; ++o)
          for (int64_t f = 0; f < F; ++f) B[(int64_t{o} * Nsig + n) * M + row.fits[f]] = block[(s + o) * F + f];
      }
    }
    for (int o = 0; o < nb; ++o) {
      const cplx* Bo = B.data() + int64_t{o} * Nsig * M;
      std::fill(Ro.begin(), Ro.end(), 0.0);
      for (int a = 0; a < V; ++a)
        for (int64_t q = 0; q < Nsig; ++q) {
          const cplx c = Csig[q + Nsig * a];
          const cplx* b = Bo + q * M;
          cplx* r = Ro.data() + int64_t{M} * a;
          for (int m = 0; m < M; ++m) r[m] += b[m] * c;
        }
      const int p = owner(s + o);
      mpi_message(Ro.data(), 2 * int64_t(Ro.size()), kMsgDouble, p, '+');
      if (Iproc == p) disk_write(Rmvo, slot_at(s + o, M, V), Ro.data(), 16 * int64_t(Ro.size()));
    }
  }
}

void rel4_AmmRmvo(const char* out, const char* in, const char* metric, int Nc, int No, int V, int M) {
  const int O = Nc + No;
  if (disk_inquire(out) == 0) alloc_slots(out, O, M, V);
  const std::vector<double> A = full_metric(metric, M);
  std::vector<cplx> X(int64_t{M} * V), Y(int64_t{M} * V);
  for (int o = Nc; o < O; ++o) {
    if (owner(o) != Iproc) continue;
    disk_read(in, slot_at(o, M, V), X.data(), 16 * int64_t(X.size()));
    for (int a = 0; a < V; ++a) {
      const cplx* x = X.data() + int64_t{M} * a;
      for (int p = 0; p < M; ++p) {
        const double* row = A.data() + int64_t{p} * M;
        cplx z = 0.0;
        for (int q = 0; q < M; ++q) z += row[q] * x[q];
        Y[p + int64_t{M} * a] = z;
      }
    }
    disk_write(out, slot_at(o, M, V), Y.data(), 16 * int64_t(Y.size()));
  }
}

void rel4_E2mvo(const char* Rmvo, const char* Qmvo, const char* Pmvo, const char* e, const char* po, double* E2,
                int Nc, int No, int V, int M) {
  const int O = Nc + No;
  const int64_t MV = int64_t{M} * V;
  alloc_slots(Pmvo, O, M, V);
  // ev[k]: energy of spinor Nc + k (active occupied, then virtual).
  std::vector<double> ev(No + V);
  if (master && !ev.empty()) disk_read(e, 8 * int64_t{Nc}, ev.data(), 8 * int64_t(ev.size()));
  mpi_message(ev.data(), int64_t(ev.size()), kMsgDouble, 0, 'b');
  std::vector<cplx> Q(MV), R(MV), P(MV), W(int64_t{V} * V), T(int64_t{V} * V, 0.0);
  for (int o = 0; o < Nc; ++o)
    if (owner(o) == Iproc) disk_write(Pmvo, slot_at(o, M, V), P.data(), 16 * MV);
  std::vector<double> pop(No + V, 0.0);
  double sum = 0.0;
  for (int i = Nc; i < O; ++i) {
    if (owner(i) == Iproc) disk_read(Qmvo, slot_at(i, M, V), Q.data(), 16 * MV);
    mpi_message(Q.data(), 2 * MV, kMsgDouble, owner(i), 'b');
    std::fill(P.begin(), P.end(), 0.0);
    for (int j = Nc; j < O; ++j) {
      if (owner(j) != Iproc) continue;
      disk_read(Rmvo, slot_at(j, M, V), R.data(), 16 * MV);
      for (int b = 0; b < V; ++b)
        for (int a = 0; a < V; ++a) {
          const cplx* r = R.data() + int64_t{M} * a;
          const cplx* q = Q.data() + int64_t{M} * b;
          cplx w = 0.0;
          for (int m = 0; m < M; ++m) w += r[m] * q[m];
          W[a + int64_t{V} * b] = w;
        }
      const double ei = ev[i - Nc], ej = ev[j - Nc];
      for (int a = 0; a < V; ++a)
        for (int b = 0; b < a; ++b) {
          const cplx delta = W[b + int64_t{V} * a] - W[a + int64_t{V} * b];
          const double D = ei + ej - ev[No + a] - ev[No + b];
          if (std::abs(D) < kSmallestDenominator)
            stopf("\n MP2 denominator %.3e: active occupied i=%d j=%d, virtual a=%d b=%d\n", D, i - Nc, j - Nc, a,
                  b);
          const cplx t = std::conj(delta) / D;
          sum += 0.5 * std::norm(delta) / D;
          const double h = 0.5 * std::norm(t);
          pop[i - Nc] -= h, pop[j - Nc] -= h, pop[No + a] += h, pop[No + b] += h;
          T[b + int64_t{V} * a] = t;
          T[a + int64_t{V} * b] = -t;
        }
      for (int b = 0; b < V; ++b) {
        cplx* p = P.data() + int64_t{M} * b;
        for (int a = 0; a < V; ++a) {
          const cplx t = 2.0 * T[a + int64_t{V} * b];
          const cplx* r = R.data() + int64_t{M} * a;
          for (int m = 0; m < M; ++m) p[m] += r[m] * t;
        }
      }
    }
    mpi_message(P.data(), 2 * MV, kMsgDouble, owner(i), '+');
    if (owner(i) == Iproc) disk_write(Pmvo, slot_at(i, M, V), P.data(), 16 * MV);
  }
  mpi_message(&sum, 1, kMsgDouble, 0, '+');
  mpi_message(pop.data(), int64_t(pop.size()), kMsgDouble, 0, '+');
  if (master) {
    *E2 = sum;
    if (No > 0) disk_write(po, 8 * int64_t{Nc}, pop.data(), 8 * int64_t{No});
    if (V > 0) disk_write(po, 8 * int64_t{O}, pop.data() + No, 8 * int64_t{V});
  }
}

void rel4_RmvoPmvo(const char* Qmvo, const char* Pmvo, const char* Pmm, int Nc, int No, int V, int M) {
  const int O = Nc + No;
  const int64_t MV = int64_t{M} * V;
  std::vector<cplx> Q(MV), P(MV);
  std::vector<double> X(int64_t{M} * (M + 1) / 2, 0.0);
  for (int i = Nc; i < O; ++i) {
    if (owner(i) != Iproc) continue;
    disk_read(Qmvo, slot_at(i, M, V), Q.data(), 16 * MV);
    disk_read(Pmvo, slot_at(i, M, V), P.data(), 16 * MV);
    // Slot k(k+1)/2 + l holds (l, k): Re sum_a P_i(l, a) Q_i(k, a).
    for (int k = 0, s = 0; k < M; ++k)
      for (int l = 0; l <= k; ++l, ++s) {
        cplx z = 0.0;
        for (int a = 0; a < V; ++a) z += P[l + int64_t{M} * a] * Q[k + int64_t{M} * a];
        X[s] -= 0.5 * z.real();
      }
  }
  mpi_message(X.data(), int64_t(X.size()), kMsgDouble, 0, '+');
  if (master) disk_write(Pmm, 0, X.data(), 8 * int64_t(X.size()));
}

void rel4_EriMP2(const char* values, const char* index, const char* metric, const char* Pmm, const char* C,
                 const char* e, const char* po, const char* Rmon, const char* Imon, const char* Rmvo,
                 const char* Qmvo, const char* Pmvo, double* energy, int Nc, int No, int N, int M) {
  timer("MP2", '0');
  timer("MP2", '-');
  const int O = Nc + No, V = N - O;
  if (master) disk_alloc(po, 8 * int64_t{N});
  rel4_RmnnCno(Imon, Rmon, index, values, C, 0, O);
  rel4_RmonCnv(Rmvo, Imon, Rmon, C, 0, O, V);
  rel4_AmmRmvo(Qmvo, Rmvo, metric, Nc, No, V, M);
  double E2 = 0.0;
  rel4_E2mvo(Rmvo, Qmvo, Pmvo, e, po, &E2, Nc, No, V, M);
  if (master) {
    std::printf(" E0 = %15.8lf\n E2 = %15.8lf\n E  = %15.8lf\n", *energy, E2, *energy + E2);
    std::fflush(stdout);
    *energy += E2;
  }
  rel4_AmmRmvo(Pmvo, Pmvo, metric, Nc, No, V, M);
  rel4_RmvoPmvo(Qmvo, Pmvo, Pmm, Nc, No, V, M);
  const char* mine[] = {Pmvo, Qmvo, Rmvo, Rmon, Imon};
  for (const char* r : mine) disk_free(r);
  if (master) disk_free(po);
  timer("MP2", '+');
  timer("MP2", 'r');
}

}  // namespace qv
