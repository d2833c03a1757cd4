// The quadratic doubles term K(X2, Y2; V2), summation over repeated indices.
//   sci_H2T22 from the intermediates
//     Woooo(k,l,i,j) = 1/2 V2(c,d,k,l) X2(c,d,i,j)
//     Wvovo(e,m,b,j) = 1/2 V2(e,f,m,n) X2(b,f,j,n)
//     Ioo(m,i) = Wvovo(c,m,c,i), Ivv(e,a) = Wvovo(e,k,a,k), Exv = 1/2 Ioo(i,i)
//   adds x times
//     Exv Y2(a,b,i,j) - Ivv(e,a) Y2(e,b,i,j) - Ivv(e,b) Y2(a,e,i,j)
//     - Ioo(m,i) Y2(a,b,m,j) - Ioo(m,j) Y2(a,b,i,m)
//     + Y2(a,e,i,m) Wvovo(e,m,b,j) + Y2(e,b,i,m) Wvovo(e,m,a,j)
//     + Y2(a,e,m,j) Wvovo(e,m,b,i) + Y2(e,b,m,j) Wvovo(e,m,a,i)
//     + 1/2 Y2(a,b,k,l) Woooo(k,l,i,j)
//   to every element: no antisymmetry is imposed, so it holds for any inputs.
//   rci_H2T22 is the closed-shell alpha-beta block of it, with the spin sums
//   done: a Coulomb-exchange ring Wvovo and an exchange-only ring Uvovo.
//   rci_H2T22_mm does the ladder and the rings as matrix products over
//   (No Nv) x (No Nv) operands, which needs the pair symmetry of X2 and Y2.
//   uci_H2T22 gives the three spin blocks of sci_H2T22 on the spin-orbital
//   arrays the blocks stand for, without forming them.
// Scratch from the arena: No^4 + No^2 Nv^2 + No^2 + Nv^2 (sci), one more
// No^2 Nv^2 (rci), and for rci_H2T22_mm a second block of 2 No^2 Nv^2.
//
// Tests: tests/correlation/amplitude_terms/doubles_products_test.cpp.
#include "correlation/amplitude_terms/doubles_products.hpp"

#include "control/runtime/arena.hpp"
#include "correlation/amplitude_terms/amplitude_layout.hpp"
#include "numlib/numerics/mulmm.hpp"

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

// W(e,m,b,j) += factor sum(f,n) v(e,f,m,n) u(b,f,j,n) over f < nf, n < nn;
// W is (ne, nm, nb, .). v and u are element readers, so the callers can
// pass reordered or combined blocks.
template <class VF, class UF>
void ring_intermediate(double* W, Index ne, Index nm, Index nb, Index nj, Index nf, Index nn, double factor, VF v,
                       UF u) {
  for (Index j = 0; j < nj; ++j)
    for (Index b = 0; b < nb; ++b)
      for (Index m = 0; m < nm; ++m)
        for (Index e = 0; e < ne; ++e) {
          double s = 0;
          for (Index n = 0; n < nn; ++n)
            for (Index f = 0; f < nf; ++f) s += v(e, f, m, n) * u(b, f, j, n);
          W[at4(e, m, b, j, ne, nm, nb)] += factor * s;
        }
}

// Woooo(k,l,i,j) = factor sum(c,d) V(c,d,k,l) X(c,d,i,j), dimensions (o1, o2, o1, o2).
void ladder_intermediate(double* W, const Block& V, const Block& X, Index v1, Index v2, Index o1, Index o2,
                         double factor) {
  for (Index j = 0; j < o2; ++j)
    for (Index i = 0; i < o1; ++i)
      for (Index l = 0; l < o2; ++l)
        for (Index k = 0; k < o1; ++k) {
          double s = 0;
          for (Index d = 0; d < v2; ++d)
            for (Index c = 0; c < v1; ++c) s += V(c, d, k, l) * X(c, d, i, j);
          W[at4(k, l, i, j, o1, o2, o1)] = factor * s;
        }
}

// One same-spin block (o occupied, v virtual of that spin): the trace,
// ring and ladder products of sci_H2T22 and the caller's extra terms.
template <class Extra>
void same_spin_pass(double* R2, const double* Y2, const double* Woooo, const double* Wvovo, const double* Ioo,
                    const double* Ivv, double Exv, double x, Index o, Index v, Extra extra) {
  const Block Y{Y2, v, v, o}, W{Wvovo, v, o, v}, L{Woooo, o, o, o};
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i)
      for (Index b = 0; b < v; ++b)
        for (Index a = 0; a < v; ++a) {
          double s = Exv * Y(a, b, i, j);
          for (Index e = 0; e < v; ++e) s -= Ivv[at2(e, a, v)] * Y(e, b, i, j) + Ivv[at2(e, b, v)] * Y(a, e, i, j);
          for (Index m = 0; m < o; ++m) s -= Ioo[at2(m, i, o)] * Y(a, b, m, j) + Ioo[at2(m, j, o)] * Y(a, b, i, m);
          for (Index m = 0; m < o; ++m)
            for (Index e = 0; e < v; ++e)
              s += Y(a, e, i, m) * W(e, m, b, j) + Y(e, b, i, m) * W(e, m, a, j) + Y(a, e, m, j) * W(e, m, b, i) +
                   Y(e, b, m, j) * W(e, m, a, i);
          double ladder = 0;
          for (Index l = 0; l < o; ++l)
            for (Index k = 0; k < o; ++k) ladder += Y(a, b, k, l) * L(k, l, i, j);
          s += ladder / 2 + extra(a, b, i, j);
          R2[at4(a, b, i, j, v, v, o)] += x * s;
        }
}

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

void sci_H2T22(double* R2, const double* X2, const double* Y2, const double* V2, double x, int No, int Nv) {
  const Index no = No, nv = Nv;
  if (no <= 0 || nv <= 0) return;
  const Index sizes[4] = {no * no * no * no, no * no * nv * nv, no * no, nv * nv};
  double* w[4];
  double* block = arena_carve(w, 4, [&](int k) { return sizes[k]; });
  double *Woooo = w[0], *Wvovo = w[1], *Ioo = w[2], *Ivv = w[3];
  const Block X{X2, nv, nv, no}, V{V2, nv, nv, no};
  ladder_intermediate(Woooo, V, X, nv, nv, no, no, 0.5);
  for (Index k = 0; k < sizes[1]; ++k) Wvovo[k] = 0;
  ring_intermediate(Wvovo, nv, no, nv, no, nv, no, 0.5, V, X);
  const Block W{Wvovo, nv, no, nv};
  for (Index i = 0; i < no; ++i)
    for (Index m = 0; m < no; ++m) {
      double s = 0;
      for (Index c = 0; c < nv; ++c) s += W(c, m, c, i);
      Ioo[at2(m, i, no)] = s;
    }
  for (Index a = 0; a < nv; ++a)
    for (Index e = 0; e < nv; ++e) {
      double s = 0;
      for (Index k = 0; k < no; ++k) s += W(e, k, a, k);
      Ivv[at2(e, a, nv)] = s;
    }
  double Exv = 0;
  for (Index i = 0; i < no; ++i) Exv += Ioo[at2(i, i, no)];
  Exv /= 2;
  same_spin_pass(R2, Y2, Woooo, Wvovo, Ioo, Ivv, Exv, x, no, nv, [](Index, Index, Index, Index) { return 0.0; });
  arena_free(block);
}

void rci_H2T22(double* R2, const double* X2, const double* Y2, const double* V2, double x, int No, int Nv) {
  const Index no = No, nv = Nv;
  if (no <= 0 || nv <= 0) return;
  const Index sizes[5] = {no * no * no * no, no * no * nv * nv, no * no * nv * nv, no * no, nv * nv};
  double* w[5];
  double* block = arena_carve(w, 5, [&](int k) { return sizes[k]; });
  double *Woooo = w[0], *Wvovo = w[1], *Uvovo = w[2], *Ioo = w[3], *Ivv = w[4];
  const Block X{X2, nv, nv, no}, V{V2, nv, nv, no}, Y{Y2, nv, nv, no};
  ladder_intermediate(Woooo, V, X, nv, nv, no, no, 1.0);
  for (Index j = 0; j < no; ++j)
    for (Index b = 0; b < nv; ++b)
      for (Index m = 0; m < no; ++m)
        for (Index e = 0; e < nv; ++e) {
          double s = 0, u = 0;
          for (Index n = 0; n < no; ++n)
            for (Index f = 0; f < nv; ++f) {
              s += (2 * X(f, b, n, j) - X(b, f, n, j)) * V(e, f, m, n) - X(f, b, n, j) * V(f, e, m, n);
              u += X(f, b, j, n) * V(f, e, m, n);
            }
          Wvovo[at4(e, m, b, j, nv, no, nv)] = s / 2;
          Uvovo[at4(e, m, b, j, nv, no, nv)] = u / 2;
        }
  const double Exv = restricted_traces(Wvovo, Uvovo, Ioo, Ivv, no, nv);
  restricted_trace_pass(R2, Y2, Ioo, Ivv, Exv, x, no, nv);
  const Block W{Wvovo, nv, no, nv}, U{Uvovo, nv, no, nv}, L{Woooo, no, no, no};
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          double s = 0;
          for (Index m = 0; m < no; ++m)
            for (Index e = 0; e < nv; ++e)
              s += W(e, m, a, i) * (2 * Y(e, b, m, j) - Y(b, e, m, j)) +
                   W(e, m, b, j) * (2 * Y(a, e, i, m) - Y(e, a, i, m)) + U(e, m, a, i) * Y(e, b, m, j) +
                   U(e, m, a, j) * Y(e, b, i, m) + U(e, m, b, i) * Y(a, e, m, j) + U(e, m, b, j) * Y(a, e, i, m);
          for (Index l = 0; l < no; ++l)
            for (Index k = 0; k < no; ++k) s += Y(a, b, k, l) * L(k, l, i, j);
          R2[at4(a, b, i, j, nv, nv, no)] += x * s;
        }
  arena_free(block);
}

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

void uci_H2T22(double* R2aa, double* R2bb, double* R2ab, const double* X2aa, const double* X2bb, const double* X2ab,
               double x, const double* Y2aa, const double* Y2bb, const double* Y2ab, const double* V2aa,
               const double* V2bb, const double* V2ab, int Noa, int Nob, int Nva, int Nvb) {
  const Index oa = Noa, ob = Nob, va = Nva, vb = Nvb;
  const Index sizes[13] = {oa * oa * oa * oa, ob * ob * ob * ob, oa * ob * oa * ob, va * oa * va * oa,
                           vb * ob * vb * ob, va * oa * vb * ob, vb * ob * va * oa, va * ob * va * ob,
                           vb * oa * vb * oa, oa * oa,           ob * ob,           va * va,
                           vb * vb};
  double* w[13];
  double* block = arena_carve(w, 13, [&](int k) { return sizes[k]; });
  for (Index k = 0; k < sizes[3] + sizes[4] + sizes[5] + sizes[6] + sizes[7] + sizes[8]; ++k) w[3][k] = 0;
  double *Loa = w[0], *Lob = w[1], *Lab = w[2], *Waaaa = w[3], *Wbbbb = w[4], *Waabb = w[5], *Wbbaa = w[6],
         *Wabab = w[7], *Wbaba = w[8], *Iooa = w[9], *Ioob = w[10], *Ivva = w[11], *Ivvb = w[12];
  const Block Xaa{X2aa, va, va, oa}, Xbb{X2bb, vb, vb, ob}, Xab{X2ab, va, vb, oa};
  const Block Vaa{V2aa, va, va, oa}, Vbb{V2bb, vb, vb, ob}, Vab{V2ab, va, vb, oa};
  const Block Yaa{Y2aa, va, va, oa}, Ybb{Y2bb, vb, vb, ob}, Yab{Y2ab, va, vb, oa};

  ladder_intermediate(Loa, Vaa, Xaa, va, va, oa, oa, 0.5);
  ladder_intermediate(Lob, Vbb, Xbb, vb, vb, ob, ob, 0.5);
  ladder_intermediate(Lab, Vab, Xab, va, vb, oa, ob, 1.0);
  // Wvovo blocks (e,m,b,j); the reader lambdas put each sum in the
  // v(e,f,m,n) u(b,f,j,n) shape of ring_intermediate.
  auto swap_v = [](const Block& z) {
    return [z](Index e, Index f, Index m, Index n) { return z(f, e, n, m); };
  };
  ring_intermediate(Waaaa, va, oa, va, oa, va, oa, 0.5, Vaa, Xaa);
  ring_intermediate(Waaaa, va, oa, va, oa, vb, ob, 0.5, Vab, Xab);
  ring_intermediate(Wbbbb, vb, ob, vb, ob, vb, ob, 0.5, Vbb, Xbb);
  ring_intermediate(Wbbbb, vb, ob, vb, ob, va, oa, 0.5, swap_v(Vab), swap_v(Xab));
  ring_intermediate(Waabb, va, oa, vb, ob, va, oa, 0.5, Vaa, swap_v(Xab));
  ring_intermediate(Waabb, va, oa, vb, ob, vb, ob, 0.5, Vab, Xbb);
  ring_intermediate(Wbbaa, vb, ob, va, oa, vb, ob, 0.5, Vbb, Xab);
  ring_intermediate(Wbbaa, vb, ob, va, oa, va, oa, 0.5, swap_v(Vab), Xaa);
  // Wabab(e,m,b,j) = 1/2 sum(n alpha, f beta) V2ab(e,f,n,m) X2ab(b,f,n,j).
  ring_intermediate(Wabab, va, ob, va, ob, vb, oa, 0.5,
                    [&](Index e, Index f, Index m, Index n) { return Vab(e, f, n, m); },
                    [&](Index b, Index f, Index j, Index n) { return Xab(b, f, n, j); });
  // Wbaba(e,m,b,j) = 1/2 sum(f alpha, n beta) V2ab(f,e,m,n) X2ab(f,b,j,n).
  ring_intermediate(Wbaba, vb, oa, vb, oa, va, ob, 0.5,
                    [&](Index e, Index f, Index m, Index n) { return Vab(f, e, m, n); },
                    [&](Index b, Index f, Index j, Index n) { return Xab(f, b, j, n); });

  const Block Waa{Waaaa, va, oa, va}, Wbb{Wbbbb, vb, ob, vb}, Wab{Waabb, va, oa, vb}, Wba{Wbbaa, vb, ob, va},
      Wx{Wabab, va, ob, va}, Wy{Wbaba, vb, oa, vb}, L{Lab, oa, ob, oa};
  for (Index i = 0; i < oa; ++i)
    for (Index m = 0; m < oa; ++m) {
      double s = 0;
      for (Index c = 0; c < va; ++c) s += Waa(c, m, c, i);
      for (Index c = 0; c < vb; ++c) s += Wy(c, m, c, i);
      Iooa[at2(m, i, oa)] = s;
    }
  for (Index i = 0; i < ob; ++i)
    for (Index m = 0; m < ob; ++m) {
      double s = 0;
      for (Index c = 0; c < vb; ++c) s += Wbb(c, m, c, i);
      for (Index c = 0; c < va; ++c) s += Wx(c, m, c, i);
      Ioob[at2(m, i, ob)] = s;
    }
  for (Index a = 0; a < va; ++a)
    for (Index e = 0; e < va; ++e) {
      double s = 0;
      for (Index k = 0; k < oa; ++k) s += Waa(e, k, a, k);
      for (Index k = 0; k < ob; ++k) s += Wx(e, k, a, k);
      Ivva[at2(e, a, va)] = s;
    }
  for (Index a = 0; a < vb; ++a)
    for (Index e = 0; e < vb; ++e) {
      double s = 0;
      for (Index k = 0; k < ob; ++k) s += Wbb(e, k, a, k);
      for (Index k = 0; k < oa; ++k) s += Wy(e, k, a, k);
      Ivvb[at2(e, a, vb)] = s;
    }
  double Exv = 0;
  for (Index i = 0; i < oa; ++i) Exv += Iooa[at2(i, i, oa)];
  for (Index i = 0; i < ob; ++i) Exv += Ioob[at2(i, i, ob)];
  Exv /= 2;

  same_spin_pass(R2aa, Y2aa, Loa, Waaaa, Iooa, Ivva, Exv, x, oa, va, [&](Index a, Index b, Index i, Index j) {
    double s = 0;
    for (Index m = 0; m < ob; ++m)
      for (Index e = 0; e < vb; ++e)
        s += Yab(a, e, i, m) * Wba(e, m, b, j) + Yab(b, e, j, m) * Wba(e, m, a, i) -
             Yab(a, e, j, m) * Wba(e, m, b, i) - Yab(b, e, i, m) * Wba(e, m, a, j);
    return s;
  });
  same_spin_pass(R2bb, Y2bb, Lob, Wbbbb, Ioob, Ivvb, Exv, x, ob, vb, [&](Index a, Index b, Index i, Index j) {
    double s = 0;
    for (Index m = 0; m < oa; ++m)
      for (Index e = 0; e < va; ++e)
        s += Yab(e, a, m, i) * Wab(e, m, b, j) + Yab(e, b, m, j) * Wab(e, m, a, i) -
             Yab(e, a, m, j) * Wab(e, m, b, i) - Yab(e, b, m, i) * Wab(e, m, a, j);
    return s;
  });
  for (Index j = 0; j < ob; ++j)
    for (Index i = 0; i < oa; ++i)
      for (Index b = 0; b < vb; ++b)
        for (Index a = 0; a < va; ++a) {
          double s = Exv * Yab(a, b, i, j);
          for (Index e = 0; e < va; ++e) s -= Ivva[at2(e, a, va)] * Yab(e, b, i, j);
          for (Index e = 0; e < vb; ++e) s -= Ivvb[at2(e, b, vb)] * Yab(a, e, i, j);
          for (Index m = 0; m < oa; ++m) s -= Iooa[at2(m, i, oa)] * Yab(a, b, m, j);
          for (Index m = 0; m < ob; ++m) s -= Ioob[at2(m, j, ob)] * Yab(a, b, i, m);
          for (Index m = 0; m < oa; ++m) {
            for (Index e = 0; e < va; ++e) s += Yaa(a, e, i, m) * Wab(e, m, b, j) + Waa(e, m, a, i) * Yab(e, b, m, j);
            for (Index e = 0; e < vb; ++e) s += Yab(a, e, m, j) * Wy(e, m, b, i);
          }
          for (Index m = 0; m < ob; ++m) {
            for (Index e = 0; e < vb; ++e) s += Yab(a, e, i, m) * Wbb(e, m, b, j) + Wba(e, m, a, i) * Ybb(e, b, m, j);
            for (Index e = 0; e < va; ++e) s += Yab(e, b, i, m) * Wx(e, m, a, j);
          }
          for (Index l = 0; l < ob; ++l)
            for (Index k = 0; k < oa; ++k) s += Yab(a, b, k, l) * L(k, l, i, j);
          R2ab[at4(a, b, i, j, va, vb, oa)] += x * s;
        }
  arena_free(block);
}

}  // namespace qv
