// Spin-orbital CC02 terms over the AO arrays (sn_cc02_terms.hpp). The
// blocks <pq||rs> come from one antisymmetrised transformation each, the
// coefficient blocks passed last index first: oovv [i][j][a][b] from
// (Cv, Cv, Co, Co), ooov [i][j][k][a] from (Cv, Co, Co, Co), ovov [i][a][j][b]
// from (Cv, Co, Cv, Co), ovvv [i][a][b][c] from (Cv, Cv, Cv, Co), oooo and
// vvvv from four Co and four Cv. Read backwards they are the first-index-
// fastest V_vvoo, V_vooo, V_vovo, V_vvvo, V_oooo, V_vvvv of the CC02
// kernels, which take them as they stand. Spin orbitals: no factor 2 in F.
// The density of the multiplier functional goes back through the adjoints
// of the same transformations, the two-particle blocks included, so that
// the AO P gives the gradient's two-electron term. Scratch: one arena block
// per call.
// Tests: tests/correlation/orbital_optimised/sn_cc02_terms_test.cpp (the
// AO-Fock form against the MO-block form, the Jacobian against central
// differences over rotated orbitals, its transpose by the scalar identity,
// the right-hand side against differences of the energy).
#include "correlation/orbital_optimised/sn_cc02_terms.hpp"

#include <cstdint>
#include <cstdio>

#include "runtime/arena.hpp"
#include "correlation/amplitude_terms/doubles_fock_terms.hpp"
#include "correlation/amplitude_terms/singles_doubles_terms.hpp"
#include "correlation/cc02/sci_g_cc02.hpp"
#include "correlation/cc02/sci_gx_cc02.hpp"
#include "correlation/cc02/sci_y_cc02.hpp"
#include "correlation/cc02/sci_yx_cc02.hpp"
#include "correlation/orbital_optimised/ao_kernels.hpp"
#include "correlation/cc02/sci_d_cc02.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/mulmm.hpp"

namespace qv {

namespace {

using I = int64_t;

// The MO blocks one call needs, in one arena block.
struct MoBlocks {
  I n, o, v;
  const double *Co, *Cv;
  double *h_oo = nullptr, *h_ov = nullptr, *h_vv = nullptr;
  double *oooo = nullptr, *ooov = nullptr, *ovov = nullptr, *oovv = nullptr, *ovvv = nullptr, *vvvv = nullptr;
  double* base = nullptr;
  MoBlocks(const double* C, int N, int No) : n(N), o(No), v(I{N} - No), Co(C), Cv(C + I{N} * No) {}
  ~MoBlocks() {
    if (base != nullptr) arena_free(base);
  }
  // The blocks named in want ("h" the one-electron ones), built from H and V.
  void build(const double* H, const double* V, bool h, bool o4, bool ov, bool v4) {
    const I size = (h ? o * o + o * v + v * v : 0) + (o4 ? o * o * o * o : 0) + o * o * o * v + (ov ? o * v * o * v : 0) +
                   o * o * v * v + o * v * v * v + (v4 ? v * v * v * v : 0) + 1;
    base = arena_alloc<double>(size);
    double* at = base;
    auto take = [&at](I k) {
      double* p = at;
      at += k;
      return p;
    };
    const int N = int(n), No = int(o), Nv = int(v);
    if (h) {
      h_oo = take(o * o);
      h_ov = take(o * v);
      h_vv = take(v * v);
      rnci_Fij(h_oo, H, Co, Co, N, No, No, 0);
      rnci_Fij(h_ov, H, Cv, Co, N, Nv, No, 0);
      rnci_Fij(h_vv, H, Cv, Cv, N, Nv, Nv, 0);
    }
    if (o4) {
      oooo = take(o * o * o * o);
      rnci_Rijkl(oooo, V, Co, Co, Co, Co, N, No, No, No, No, kAntisymmetrise, 0);
    }
    ooov = take(o * o * o * v);
    rnci_Rijkl(ooov, V, Cv, Co, Co, Co, N, Nv, No, No, No, kAntisymmetrise, 0);
    if (ov) {
      ovov = take(o * v * o * v);
      rnci_Rijkl(ovov, V, Cv, Co, Cv, Co, N, Nv, No, Nv, No, kAntisymmetrise, 0);
    }
    oovv = take(o * o * v * v);
    rnci_Rijkl(oovv, V, Cv, Cv, Co, Co, N, Nv, Nv, No, No, kAntisymmetrise, 0);
    ovvv = take(o * v * v * v);
    rnci_Rijkl(ovvv, V, Cv, Cv, Cv, Co, N, Nv, Nv, Nv, No, kAntisymmetrise, 0);
    if (v4) {
      vvvv = take(v * v * v * v);
      rnci_Rijkl(vvvv, V, Cv, Cv, Cv, Cv, N, Nv, Nv, Nv, Nv, kAntisymmetrise, 0);
    }
  }
};

}  // namespace

void sn_G_CC02(const double* H, const double* V, const double* C, const double* T2, double* E0, double* E2,
               double* g_ov, double* R2, double* Foo, double* Fvv, int N, int No) {
  const I n = N, o = No, v = n - o, n2 = n * n;
  const int Nv = int(v);
  double* D = arena_alloc<double>(2 * n2 + o * v + 1);
  double* F = D + n2;
  double* Fov = F + n2;
  // D0 = Co Co^T; F = H + J(D0) - K(D0).
  mulmm(C, C, D, N, No, N, 1.0, 0.0, 1, -1, 1);
  for (I x = 0; x < n2; ++x) F[x] = H[x];
  rnci_FJ(F, D, V, N, 1.0);
  rnci_FK(F, D, V, N, 1.0);
  double e0 = 0.0;
  for (I x = 0; x < n2; ++x) e0 += 0.5 * D[x] * (H[x] + F[x]);
  *E0 = e0;
  const double* Co = C;
  const double* Cv = C + n * o;
  rnci_Fij(Foo, F, Co, Co, N, No, No, 0);
  rnci_Fij(Fvv, F, Cv, Cv, N, Nv, Nv, 0);
  rnci_Fij(Fov, F, Cv, Co, N, Nv, No, 0);
  {
    MoBlocks b(C, N, No);
    b.build(H, V, false, false, false, false);
    double e2 = 0.0;
    for (I x = 0; x < o * o * v * v; ++x) e2 += 0.25 * b.oovv[x] * T2[x];
    *E2 = e2;
    for (I x = 0; x < o * v; ++x) g_ov[x] = Fov[x];
    sci_H1T2(g_ov, T2, Fov, b.ooov, b.ovvv, No, Nv);
    for (I x = 0; x < o * o * v * v; ++x) R2[x] = b.oovv[x];
    sci_F2T2(R2, T2, Foo, Fvv, No, Nv);
  }
  arena_free(D);
}

void sn_G_CC02_v(const double* H, const double* V, const double* C, const double* T2, double* E0, double* E2,
                 double* g_ov, double* R2, double* Foo, double* Fvv, int N, int No) {
  MoBlocks b(C, N, No);
  b.build(H, V, true, true, true, false);
  sci_G_CC02(E0, E2, g_ov, R2, Foo, Fvv, b.h_oo, b.h_ov, b.h_vv, b.oooo, b.ooov, b.ovov, b.oovv, b.ovvv, T2, No,
             N - No);
}

void sn_Y_CC02_v(const double* H, const double* V, const double* C, const double* T2, double* b_ov, double* b2,
                 int N, int No) {
  MoBlocks b(C, N, No);
  b.build(H, V, true, false, false, false);
  sci_Y_CC02(b_ov, b2, b.h_ov, b.ooov, b.oovv, b.ovvv, T2, No, N - No);
}

void sn_GX_CC02_v(const double* H, const double* V, const double* C, const double* T2, double* out_ov, double* out2,
                  const double* u_ov, const double* u2, int N, int No, int transpose) {
  MoBlocks b(C, N, No);
  b.build(H, V, true, true, true, true);
  if (transpose != 0)
    sci_YX_CC02(out_ov, out2, T2, u_ov, u2, b.h_oo, b.h_ov, b.h_vv, b.oooo, b.ooov, b.ovov, b.oovv, b.ovvv, b.vvvv,
                No, N - No);
  else
    sci_GX_CC02(out_ov, out2, T2, u_ov, u2, b.h_oo, b.h_ov, b.h_vv, b.oooo, b.ooov, b.ovov, b.oovv, b.ovvv, b.vvvv,
                No, N - No);
}

void sn_D_CC02_v(double* D, double* P, const double* C, const double* T2, const double* y_ov, const double* y2, int N,
                 int No) {
  const I n = N, o = No, v = n - o;
  const int Nv = int(v);
  const double* Co = C;
  const double* Cv = C + n * o;
  const I sizes[8] = {o * o, o * v, v * v, o * o * o * o, o * o * o * v, o * v * o * v, o * o * v * v, o * v * v * v};
  I total = 1;
  for (I k : sizes) total += k;
  double* base = arena_alloc<double>(total);
  double* blocks[8];
  double* at = base;
  for (int k = 0; k < 8; ++k) {
    blocks[k] = at;
    at += sizes[k];
  }
  double *D_oo = blocks[0], *D_ov = blocks[1], *D_vv = blocks[2], *P_oooo = blocks[3], *P_ooov = blocks[4],
         *P_ovov = blocks[5], *P_oovv = blocks[6], *P_ovvv = blocks[7];
  sci_D_CC02(D_oo, D_ov, D_vv, P_oooo, P_ooov, P_ovov, P_oovv, P_ovvv, T2, y_ov, y2, No, Nv);
  // Labels name the index classes fastest first, as prmat reads the blocks.
  struct Shown {
    const char* label;
    const double* a;
    I rows, columns;
  };
  const Shown shown[8] = {{"Doo:", D_oo, o, o},           {"Dvv:", D_vv, v, v},         {"Dvo:", D_ov, v, o},
                          {"Poooo:", P_oooo, o * o, o * o}, {"Pvooo:", P_ooov, o * v, o * o}, {"Pvovo:", P_ovov, o * v, o * v},
                          {"Pvvoo:", P_oovv, v * v, o * o}, {"Pvvvo:", P_ovvv, v * v, o * v}};
  for (const Shown& b : shown) {
    std::printf("%s\n", b.label);
    prmat(b.a, int(b.rows), int(b.columns), 0);
  }
  for (I x = 0; x < n * n; ++x) D[x] = 0.0;
  for (I x = 0; x < n * n * n * n; ++x) P[x] = 0.0;
  rnci_Dij(D_oo, D, Co, Co, N, No, No);
  rnci_Dij(D_vv, D, Cv, Cv, N, Nv, Nv);
  rnci_Dij(D_ov, D, Cv, Co, N, Nv, No);
  rnci_Pijkl(P_oooo, P, Co, Co, Co, Co, N, No, No, No, No, kAntisymmetrise);
  rnci_Pijkl(P_ooov, P, Cv, Co, Co, Co, N, Nv, No, No, No, kAntisymmetrise);
  rnci_Pijkl(P_ovov, P, Cv, Co, Cv, Co, N, Nv, No, Nv, No, kAntisymmetrise);
  rnci_Pijkl(P_oovv, P, Cv, Cv, Co, Co, N, Nv, Nv, No, No, kAntisymmetrise);
  rnci_Pijkl(P_ovvv, P, Cv, Cv, Cv, Co, N, Nv, Nv, Nv, No, kAntisymmetrise);
  std::printf("Dnn:\n");
  prmat(D, N, N, 0);
  std::fflush(stdout);
  arena_free(base);
}

}  // namespace qv
