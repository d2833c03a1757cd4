// Unrestricted CC02 Jacobian product with a core block shared by both spins:
// adds to the nine outputs the derivative d/dt at t = 0 of the gradient and
// residual blocks of uci_G_CC02_c with the orbitals of each spin rotated by
// C exp(t K) (K(q,p) = X(q,p), K(p,q) = -X(q,p), q in the higher block) and
// the doubles T2 + t X2, for same-spin doubles antisymmetric in both pairs.
//
// Scratch (one block): W1-W12 the Fock-like blocks cc, oo, vv, oc, vc, vo of
// each spin; W13-W18 the first-order changes of the oo, vv and vo blocks;
// W19, W20 minus the changes of A(VOOO) of each spin, W21, W22 minus those of
// I(Va,Ob,Oa,Ob) and I(Vb,Oa,Ob,Oa); W23, W24 the changes of A(VVVO), W25, W26
// those of I(Va,Vb,Va,Ob) and I(Vb,Va,Vb,Oa). Then every output term: the
// changes of the Fock-like core conditions, the gradient of each spin through
// W17-W26 and the amplitude terms in X2, the residuals through the changed
// integrals, W13-W16 and the Fock terms in X2. The same-spin terms are written
// once over a spin and its mirror; the mixed terms stand for each spin. The
// loop nests are generated under their equations (gen/uci_products_cc02.cpp).
//
// Tests: tests/correlation/cc02/unrestricted_kernels_test.cpp (against the
// spin-orbital product on the same spin orbitals).
#include "correlation/cc02/uci_gx_cc02_c.hpp"

#include "correlation/cc02/uci_fock_cc02.hpp"
#include "correlation/cc02/uci_product_views.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {
using namespace cc02;  // leading an anonymous namespace: the files with this directive may share unity groups
}  // namespace

void uci_GX_CC02_c(const UciVector<double>& G, const UciDoubles<const double>& T, const UciVector<const double>& X,
                   const UciMoBlocks<const double>& mo, const UciCounts& count) {
  const Index c = count.Nc, oa = count.Noa, ob = count.Nob, va = count.Nva, vb = count.Nvb;
  double* w[26];
  const Index size[26] = {c * c,
                          c * c,
                          oa * oa,
                          ob * ob,
                          va * va,
                          vb * vb,
                          oa * c,
                          ob * c,
                          va * c,
                          vb * c,
                          va * oa,
                          vb * ob,
                          oa * oa,
                          ob * ob,
                          va * va,
                          vb * vb,
                          va * oa,
                          vb * ob,
                          va * oa * oa * oa,
                          vb * ob * ob * ob,
                          va * ob * oa * ob,
                          vb * oa * ob * oa,
                          va * va * va * oa,
                          vb * vb * vb * ob,
                          va * vb * va * ob,
                          vb * va * vb * oa};
  double* store = arena_carve(w, 26, [&](int k) { return size[k]; });
  uci_fock_CC02(uci_fock_blocks(w, size), mo, count);

  const MixedViews I = mixed_views(mo, c, oa, ob, va, vb);
  auto side = [&](int s) {
    const bool b = s == 1;
    const Index o = b ? ob : oa, v = b ? vb : va;
    return GxSide{spin_views(mo, w, s, c, o, v),
                  In2{b ? X.co_b.data() : X.co_a.data(), o},
                  In2{b ? X.cv_b.data() : X.cv_a.data(), v},
                  In2{b ? X.ov_b.data() : X.ov_a.data(), v},
                  In4{b ? T.bb.data() : T.aa.data(), v, v, o},
                  In4{b ? X.bb.data() : X.aa.data(), v, v, o},
                  Out2{w[12 + s], o},
                  Out2{w[14 + s], v},
                  Out2{w[16 + s], v},
                  Out4{w[18 + s], v, o, o},
                  Out4{w[22 + s], v, v, v},
                  Out2{b ? G.co_b.data() : G.co_a.data(), o},
                  Out2{b ? G.cv_b.data() : G.cv_a.data(), v},
                  Out2{b ? G.ov_b.data() : G.ov_a.data(), v},
                  Out4{b ? G.bb.data() : G.aa.data(), v, v, o}};
  };
  const GxSide A = side(0), B = side(1);
  const GxMixed q{In4{T.ab.data(), va, vb, oa}, In4{X.ab.data(), va, vb, oa}, Out4{w[20], va, ob, oa},
                  Out4{w[21], vb, oa, ob},      Out4{w[24], va, vb, va},      Out4{w[25], vb, va, vb},
                  Out4{G.ab.data(), va, vb, oa}};

  // Fock changes and the same-spin intermediates, then the other-spin terms
  // of W13-W18 and the mixed intermediates; the outputs in the same order.
  uci_GX_same_spin_intermediates(A, c);
  uci_GX_same_spin_intermediates(B, c);
  uci_GX_mixed_intermediates(A, B, I, q, c);
  uci_GX_same_spin_outputs(A, c);
  uci_GX_same_spin_outputs(B, c);
  uci_GX_mixed_outputs(A, B, I, q, c);
  arena_free(store);
}

}  // namespace qv
