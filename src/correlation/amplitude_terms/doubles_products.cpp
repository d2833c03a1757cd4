// The closed-shell quadratic doubles term K(X2, Y2; V2) by matrix products
// (rci_H2T22_mm): the ladder and the rings over (No Nv) x (No Nv) operands,
// which needs the pair symmetry Z(a,b,i,j) = Z(b,a,j,i) of X2 and Y2; the
// same sums as the loops of rci_H2T22 (gen/doubles_products.cpp, where the
// intermediates are named), in another order.
// Scratch from the arena: No^4 + 2 No^2 Nv^2 + No^2 + Nv^2 and a second
// block of 2 No^2 Nv^2.
//
// Tests: tests/correlation/amplitude_terms/doubles_products_test.cpp.
#include "correlation/amplitude_terms/doubles_products.hpp"

#include "correlation/amplitude_terms/amplitude_layout.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at4;
using amplitude::Index;

namespace {

// A doubles-shaped array (n1, n2, n3, .) read by element.
struct Block {
  const double* z;
  Index n1, n2, n3;
  double operator()(Index p, Index q, Index r, Index s) const { return z[at4(p, q, r, s, n1, n2, n3)]; }
};

// The writable twin of Block.
struct Target {
  double* z;
  Index n1, n2, n3;
  double& operator()(Index p, Index q, Index r, Index s) const { return z[at4(p, q, r, s, n1, n2, n3)]; }
};

// Ioo, Ivv and Exv of the restricted kernels from Wvovo and Uvovo.
double restricted_traces(const double* Wvovo, const double* Uvovo, double* Ioo, double* Ivv, Index no, Index nv) {
  const Block W{Wvovo, nv, no, nv}, U{Uvovo, nv, no, nv};
  for (Index i = 0; i < no; ++i)
    for (Index m = 0; m < no; ++m) {
      double s = 0;
      for (Index c = 0; c < nv; ++c) s += W(c, m, c, i) + 2 * U(c, m, c, i);
      Ioo[at2(m, i, no)] = s;
    }
  for (Index a = 0; a < nv; ++a)
    for (Index e = 0; e < nv; ++e) {
      double s = 0;
      for (Index k = 0; k < no; ++k) s += W(e, k, a, k) + 2 * U(e, k, a, k);
      Ivv[at2(e, a, nv)] = s;
    }
  double Exv = 0;
  for (Index i = 0; i < no; ++i) Exv += Ioo[at2(i, i, no)];
  return Exv;
}

// The Exv, Ivv and Ioo lines of the restricted expression.
void restricted_trace_pass(double* R2, const double* Y2, const double* Ioo, const double* Ivv, double Exv, double x,
                           Index no, Index nv) {
  const Block Y{Y2, nv, nv, no};
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          double s = Exv * Y(a, b, i, j);
          for (Index e = 0; e < nv; ++e) s -= Ivv[at2(e, a, nv)] * Y(e, b, i, j) + Ivv[at2(e, b, nv)] * Y(a, e, i, j);
          for (Index m = 0; m < no; ++m)
            s -= Ioo[at2(m, i, no)] * Y(a, b, m, j) + Ioo[at2(m, j, no)] * Y(a, b, i, m);
          R2[at4(a, b, i, j, nv, nv, no)] += x * s;
        }
}

}  // namespace

void rci_H2T22_mm(double* R2, const double* X2, const double* Y2, const double* V2, double x, int No, int Nv) {
  const Index no = No, nv = Nv, nvo = nv * no;
  if (no <= 0 || nv <= 0) return;
  const Index sizes[5] = {no * no * no * no, nvo * nvo, nvo * nvo, no * no, nv * nv};
  double* w[5];
  double* block = arena_carve(w, 5, [&](int k) { return sizes[k]; });
  double *Woooo = w[0], *Wvovo = w[1], *Uvovo = w[2], *Ioo = w[3], *Ivv = w[4];
  double* Avovo = arena_alloc<double>(2 * nvo * nvo);
  double* Bvovo = Avovo + nvo * nvo;
  const Block X{X2, nv, nv, no}, V{V2, nv, nv, no}, Y{Y2, nv, nv, no};
  const Target A{Avovo, nv, no, nv}, B{Bvovo, nv, no, nv};
  const int oo = No * No, vv = Nv * Nv, vo = int(nvo);
  // Fills A(p,q,r,s) and B(p,q,r,s) over the (vo) x (vo) index range.
  auto fill = [&](auto a_of, auto b_of) {
    for (Index s = 0; s < no; ++s)
      for (Index r = 0; r < nv; ++r)
        for (Index q = 0; q < no; ++q)
          for (Index p = 0; p < nv; ++p) {
            if (a_of) A(p, q, r, s) = (*a_of)(p, q, r, s);
            B(p, q, r, s) = b_of(p, q, r, s);
          }
  };
  auto none = static_cast<double (*)(Index, Index, Index, Index)>(nullptr);

  mulmm(V2, X2, Woooo, oo, vv, oo, 1, 0, -1, 1, 1);
  auto a2 = [&](Index f, Index n, Index e, Index m) { return V(e, f, m, n) - V(f, e, m, n); };
  fill(&a2, [&](Index f, Index n, Index b, Index j) { return X(b, f, j, n); });
  mulmm(Avovo, Bvovo, Wvovo, vo, vo, vo, 0.5, 0, -1, 1, 1);
  auto a3 = [&](Index f, Index n, Index e, Index m) { return V(e, f, m, n); };
  fill(&a3, [&](Index f, Index n, Index b, Index j) { return X(b, f, j, n) - X(f, b, j, n); });
  mulmm(Avovo, Bvovo, Wvovo, vo, vo, vo, 0.5, 1, -1, 1, 1);
  auto a4 = [&](Index f, Index n, Index e, Index m) { return V(f, e, m, n); };
  fill(&a4, [&](Index f, Index n, Index b, Index j) { return X(f, b, j, n); });
  mulmm(Avovo, Bvovo, Uvovo, vo, vo, vo, 0.5, 0, -1, 1, 1);

  const double Exv = restricted_traces(Wvovo, Uvovo, Ioo, Ivv, no, nv);
  restricted_trace_pass(R2, Y2, Ioo, Ivv, Exv, x, no, nv);
  mulmm(Y2, Woooo, R2, vv, oo, oo, x, 1, 1, 1, 1);

  const Target R{R2, nv, nv, no};
  // R2(a,b,i,j) += A(a,i,b,j) + A(b,j,a,i), or with i and j exchanged on A.
  auto add_pair = [&](bool crossed) {
    for (Index j = 0; j < no; ++j)
      for (Index i = 0; i < no; ++i)
        for (Index b = 0; b < nv; ++b)
          for (Index a = 0; a < nv; ++a)
            R(a, b, i, j) += crossed ? A(a, j, b, i) + A(b, i, a, j) : A(a, i, b, j) + A(b, j, a, i);
  };
  fill(none, [&](Index e, Index m, Index b, Index j) { return 2 * Y(e, b, m, j) - Y(b, e, m, j); });
  mulmm(Wvovo, Bvovo, Avovo, vo, vo, vo, x, 0, -1, 1, 1);
  add_pair(false);
  fill(none, [&](Index e, Index m, Index b, Index j) { return Y(e, b, m, j); });
  mulmm(Uvovo, Bvovo, Avovo, vo, vo, vo, x, 0, -1, 1, 1);
  add_pair(false);
  fill(none, [&](Index e, Index m, Index b, Index j) { return Y(b, e, m, j); });
  mulmm(Uvovo, Bvovo, Avovo, vo, vo, vo, x, 0, -1, 1, 1);
  add_pair(true);
  arena_free(Avovo);
  arena_free(block);
}

}  // namespace qv
