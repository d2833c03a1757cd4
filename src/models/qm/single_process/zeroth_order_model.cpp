// The zeroth-order model: for W = P - diag(pop0),
//   E = tr(H P) + 1/2 tr(F2(W) W) + 1/2 tr(F6(P) P) + 1/2 tr(F2s(Ds) Ds)
//     + 1/2 tr(F6s(Ds) Ds),
// F2 the Coulomb-type (and exchange-type) contraction of the tensor store,
// F6 the r^-6 one, the spin parts exchange-type only and only for an open
// shell. The optional correction E2 = -sum |F_ai|^2 / (e_a - e_i) of the
// fixed orbitals adds its density P2vo = dE2/dF; as the Fock pair is
// linear in the density, its fold into the accumulators is the pair's
// contraction of P2vo, and the cross density products 2 W P2vo make the
// stores those of W + P2vo less those of P2vo alone.
//
// Tests: tests/models/qm/single_process/zeroth_order_model_test.cpp (the
// Fock pair against central differences of the energy; the accumulated
// pair against the pair of the relaxed density; the Fock response and the
// correction's second derivatives against central differences).
#include "models/qm/single_process/zeroth_order_model.hpp"

#include <algorithm>
#include <cstdlib>

#include "models/qm/fock/coulomb_1p.hpp"
#include "models/qm/fock/dispersion_z_1p.hpp"
#include "models/qm/fock/exchange_1p.hpp"
#include "models/qm/single_process/second_order_vo.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// The two-electron pair (F, Fs) of the density pair (D, Ds): F += F2(D) +
// F6(D), Fs += the spin parts (open shell only).
struct Contract {
  const double *jst, *r6st;
  const int32_t* off;
  int N, n, tflags, kmode;
  bool open;
  double kfac;
  void total(double* F, double* F6, const double* D, const double* D6) const {
    qm_FJ0_1p(F, D, jst, off, N, tflags);
    qm_F6J_1p(F6, D6, r6st, n);
    if (kmode != 0) {
      qm_FK0_1p(F, D, jst, off, N, tflags, kfac);
      if (kmode == 1) qm_F6K_1p(F6, D6, r6st, n, kfac);
    }
  }
  void spin(double* Fs, double* F6s, const double* Ds) const {
    if (kmode == 0 || !open) return;
    qm_FK0_1p(Fs, Ds, jst, off, N, tflags, kfac);
    if (kmode == 1) qm_F6K_1p(F6s, Ds, r6st, n, kfac);
  }
  void products(const double* D, const double* D6, const double* D2, const double* Ds, const double* Ds2, double* djst,
                double* d6st) const {
    qm_DJ0_1p(D, D2, djst, off, N, tflags);
    qm_D6J_1p(D6, D2, d6st, n);
    if (kmode != 0) {
      qm_DK0_1p(D, D2, djst, off, N, tflags, kfac);
      if (kmode == 1) qm_D6K_1p(D6, D2, d6st, n, kfac);
      if (open) {
        qm_DK0_1p(Ds, Ds2, djst, off, N, tflags, kfac);
        if (kmode == 1) qm_D6K_1p(Ds, Ds2, d6st, n, kfac);
      }
    }
  }
};

}  // namespace

void qm_E0HF_1p(double* Etot, double* E2out, double* Facc, double* Facc_s, double* Fmo, double* Fspin, double* G2vo,
                double* Prel, double* Dsrel, double* P2vo, double* P2vo_s, const double* Pdens, const double* Dspin,
                double* djst, double* d6st, double* W2vo, const double* Cmo, const double* eorb, const double* Gorb,
                const double* Hcore, const VoStores& t, const double* pop0, int nalpha, int nbeta, int e2mode) {
  const double *jst = t.jst, *r6st = t.r6st;
  const int32_t* AtomOffsets = t.off;
  const int natm = t.natm, tflags = t.tflags, kmode = t.kmode;
  const double kfac = t.kfac;
  const int n = AtomOffsets[natm];
  const int64_t np = packed_size(n);
  const Contract c{jst, r6st, AtomOffsets, natm, n, tflags, kmode, nalpha != nbeta, kfac};
  const double* P = Pdens;
  const double* Ds = Dspin;
  double* w = arena_alloc<double>(3 * np + 1);
  double *W = w, *F6 = W + np, *F6s = F6 + np;
  // 1.-6. The energy and Fock pair of the density.
  std::copy_n(P, np, W);
  for (int i = 0; i < n; ++i) W[packed_size(i) + i] -= pop0[i];
  const double E1 = trace_packed(Hcore, P, n);
  std::fill_n(Fmo, np, 0.0);
  std::fill_n(Fspin, np, 0.0);
  std::fill_n(F6, 2 * np, 0.0);
  c.total(Fmo, F6, W, P);
  c.spin(Fspin, F6s, Ds);
  const double E2e = 0.5 * trace_packed(Fmo, W, n) + 0.5 * trace_packed(F6, P, n) + 0.5 * trace_packed(Fspin, Ds, n) + 0.5 * trace_packed(F6s, Ds, n);
  for (int64_t k = 0; k < np; ++k) Fmo[k] += F6[k] + Hcore[k], Fspin[k] += F6s[k];
  *Etot += E1 + E2e;
  // 7.-8. The density, the accumulators and the density products.
  std::copy_n(P, np, Prel);
  std::copy_n(Ds, np, Dsrel);
  for (int64_t k = 0; k < np; ++k) Facc[k] += Fmo[k], Facc_s[k] += Fspin[k];
  c.products(W, P, nullptr, Ds, nullptr, djst, d6st);
  if (e2mode == 0) {
    *E2out = 0.0;
    arena_free(w);
    return;
  }
  // 10.-11. The correction of the fixed orbitals and its density.
  const int nc = std::min(nalpha, nbeta), ns = std::abs(nalpha - nbeta);
  std::fill_n(P2vo, np, 0.0);
  std::fill_n(P2vo_s, np, 0.0);
  qm_E2vo_1p(E2out, P2vo, P2vo_s, G2vo, W2vo, Fmo, Fspin, Gorb, Cmo, eorb, nc, ns, n, e2mode > 0);
  for (int64_t k = 0; k < np; ++k) Prel[k] += P2vo[k], Dsrel[k] += P2vo_s[k];
  // 12. Its Fock pair into the accumulators (the r^-6 part straight in).
  c.total(Facc, Facc, P2vo, P2vo);
  c.spin(Facc_s, Facc_s, P2vo_s);
  // 13. The cross products with the doubled correction density.
  for (int64_t k = 0; k < np; ++k) F6[k] = 2.0 * P2vo[k], F6s[k] = 2.0 * P2vo_s[k];
  c.products(W, P, F6, Ds, F6s, djst, d6st);
  arena_free(w);
}

void qm_E0xxHF_1p(double* Hxx, double* Fpacc, double* Fpacc_s, const double* Ppert, const double* Dspert, double* W2vox,
                  double* Fpert, double* Fpert_s, const double* Gpert, const double* Cpert, const double* Fmo,
                  const double* Fspin, const double* Gorb, const double* Cmo, const double* eorb, const VoStores& t,
                  int nalpha, int nbeta, int npert, int e2mode) {
  const double *jst = t.jst, *r6st = t.r6st;
  const int32_t* AtomOffsets = t.off;
  const int natm = t.natm, tflags = t.tflags, kmode = t.kmode;
  const double kfac = t.kfac;
  const int n = AtomOffsets[natm], p = std::max(npert, 0);
  const int64_t np = packed_size(n);
  const Contract c{jst, r6st, AtomOffsets, natm, n, tflags, kmode, nalpha != nbeta, kfac};
  // 1. The correction's Fock changes given by the caller.
  for (int64_t k = 0; k < p * np; ++k) Fpacc[k] += Fpert[k], Fpacc_s[k] += Fpert_s[k];
  // 2. The response of the density changes.
  double* w = arena_alloc<double>(2 * np + 3 * p * np + 1);
  double *G = w, *Gs = G + np;
  for (int j = 0; j < p; ++j) {
    std::fill_n(G, 2 * np, 0.0);
    c.total(G, G, Ppert + j * np, Ppert + j * np);
    c.spin(Gs, Gs, Dspert + j * np);
    for (int64_t k = 0; k < np; ++k) {
      Fpacc[j * np + k] += G[k], Fpacc_s[j * np + k] += Gs[k];
      Fpert[j * np + k] += G[k], Fpert_s[j * np + k] += Gs[k];
    }
  }
  // 3. The correction's second derivatives: half traces through halved
  // diagonals.
  if (e2mode != 0) {
    const int nc = std::min(nalpha, nbeta), ns = std::abs(nalpha - nbeta);
    double *P1x = Gs + np, *P1sx = P1x + p * np, *P2x = P1sx + p * np;
    std::fill_n(P1x, 3 * p * np, 0.0);
    qm_E2vox_1p(P1x, P1sx, P2x, W2vox, Fpert, Fpert_s, Gpert, Cpert, Fmo, Fspin, Gorb, Cmo, eorb, nc, ns, n, p,
                e2mode > 0);
    for (double* X : {P1x, P1sx, P2x})
      for (int j = 0; j < p; ++j)
        for (int i = 0; i < n; ++i) X[j * np + packed_size(i) + i] *= 0.5;
    for (int j = 0; j < p; ++j)
      for (int k = 0; k <= j; ++k) {
        const int64_t a = j * np, b = k * np;
        Hxx[packed_size(j) + k] += dotseq(P1x + a, Fpert + b, np) + dotseq(Fpert + a, P1x + b, np) +
                                   dotseq(P1sx + a, Fpert_s + b, np) + dotseq(Fpert_s + a, P1sx + b, np) +
                                   dotseq(P2x + a, Gpert + b, np) + dotseq(Gpert + a, P2x + b, np);
      }
  }
  arena_free(w);
}

}  // namespace qv
