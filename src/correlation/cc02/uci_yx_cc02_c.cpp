// Unrestricted CC02 multiplier terms with a core block shared by both
// spins: adds to the nine residual blocks the derivatives of
//   L = sum z.G (rotation blocks of both spins) + sum Z2aa.R2aa + sum Z2bb.R2bb + 4 sum Z2ab.R2ab
// (the outputs of uci_G_CC02_c; the alpha-beta doubles count four times, as
// their spin-orbital images do) with respect to the rotation angles, and,
// for the doubles, A[dL/dT2aa], A[dL/dT2bb] and dL/dT2ab / 4 with
// A[y](a,b,i,j) = [y(a,b,i,j) - y(b,a,i,j) - y(a,b,j,i) + y(b,a,j,i)] / 4.
//
// The kernel is uci_GX_CC02_c transposed step by step in reverse order: the
// multipliers give the adjoints of the intermediates W13-W26 of the right
// product and of the doubles direction, which are then carried back to the
// rotation angles. So w.(z, J x) = w.(J^T z, x) holds to rounding (weight 4 on
// the alpha-beta doubles, 1 elsewhere) for antisymmetric same-spin doubles,
// and the cost is that of the right product. One scratch block holds the
// Fock-like blocks, the adjoints and the doubles derivatives. The loop nests
// are generated under their equations (gen/uci_products_cc02.cpp).
//
// Tests: tests/correlation/cc02/unrestricted_kernels_test.cpp (against the
// spin-orbital multiplier product, transpose of uci_GX_CC02_c).
#include "correlation/cc02/uci_yx_cc02_c.hpp"

#include "correlation/cc02/uci_fock_cc02.hpp"
#include "correlation/cc02/uci_product_views.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {
using namespace cc02;  // leading an anonymous namespace: the files with this directive may share unity groups
}  // namespace

void uci_YX_CC02_c(const UciVector<double>& G, const UciDoubles<const double>& T, const UciVector<const double>& Z,
                   const UciMoBlocks<const double>& mo, const UciCounts& count) {
  const Index c = count.Nc, oa = count.Noa, ob = count.Nob, va = count.Nva, vb = count.Nvb;
  double* w[29];
  const Index size[29] = {c * c,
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
                          vb * va * vb * oa,
                          va * va * oa * oa,
                          vb * vb * ob * ob,
                          va * vb * oa * ob};
  double* store = arena_carve(w, 29, [&](int k) { return size[k]; });
  uci_fock_CC02(uci_fock_blocks(w, size), mo, count);
  for (int k = 12; k < 29; ++k) clear(w[k], size[k], 0);
  const MixedViews I = mixed_views(mo, c, oa, ob, va, vb);
  auto side = [&](int s) {
    const bool b = s == 1;
    const Index o = b ? ob : oa, v = b ? vb : va;
    return YxSide{spin_views(mo, w, s, c, o, v),
                  In2{b ? Z.co_b.data() : Z.co_a.data(), o},
                  In2{b ? Z.cv_b.data() : Z.cv_a.data(), v},
                  In2{b ? Z.ov_b.data() : Z.ov_a.data(), v},
                  In4{b ? T.bb.data() : T.aa.data(), v, v, o},
                  In4{b ? Z.bb.data() : Z.aa.data(), v, v, o},
                  Out2{w[12 + s], o},
                  Out2{w[14 + s], v},
                  Out2{w[16 + s], v},
                  Out4{w[18 + s], v, o, o},
                  Out4{w[22 + s], v, v, v},
                  Out4{w[26 + s], v, v, o},
                  Out2{b ? G.co_b.data() : G.co_a.data(), o},
                  Out2{b ? G.cv_b.data() : G.cv_a.data(), v},
                  Out2{b ? G.ov_b.data() : G.ov_a.data(), v}};
  };
  const YxSide A = side(0), B = side(1);
  const YxMixed q{In4{T.ab.data(), va, vb, oa}, In4{Z.ab.data(), va, vb, oa}, Out4{w[28], va, vb, oa},
                  Out4{w[20], va, ob, oa},      Out4{w[21], vb, oa, ob},      Out4{w[24], va, vb, va},
                  Out4{w[25], vb, va, vb}};

  // The steps of the right product transposed, in reverse order.
  uci_YX_mixed_outputs(A, B, I, q, c);
  uci_YX_same_spin_outputs(B, c);
  uci_YX_same_spin_outputs(A, c);
  uci_YX_mixed_intermediates(A, B, I, q, c);
  uci_YX_same_spin_intermediates(B, c);
  uci_YX_same_spin_intermediates(A, c);

  // Doubles: A[dL/dT2] of each spin, dL/dT2ab / 4.
  auto antisymmetrised = [](double* R2, const double* y2, Index v, Index o) {
    const In4 y{y2, v, v, o};
    const Out4 r{R2, v, v, o};
    for (Index j = 0; j < o; ++j)
      for (Index i = 0; i < o; ++i)
        for (Index b = 0; b < v; ++b)
          for (Index a = 0; a < v; ++a)
            r(a, b, i, j) += 0.25 * (y(a, b, i, j) - y(b, a, i, j) - y(a, b, j, i) + y(b, a, j, i));
  };
  antisymmetrised(G.aa.data(), w[26], va, oa);
  antisymmetrised(G.bb.data(), w[27], vb, ob);
  for (Index p = 0; p < va * vb * oa * ob; ++p) G.ab.data()[p] += 0.25 * w[28][p];
  arena_free(store);
}

}  // namespace qv
