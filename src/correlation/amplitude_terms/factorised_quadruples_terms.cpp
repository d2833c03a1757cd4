// The Hamiltonian factorised quadruples term of the CIDD driver: the doubles
// projection by a left doubles vector L2 of the quadruples that Foo, Fvv,
// Roooo, Rvovo and Rvvvv make from X2 ^ Y2 (one order), as 32 terms over 37
// intermediates of at most four indices: the two sci_S22T22 terms with HX,
// the linear doubles Hamiltonian on X2, in either factor slot, and 25 terms in
// which a two-electron block joins L2, X2 and Y2. Every contraction over a
// pair of indices is a matrix product (mulmm) over permuted images of its
// factors; only the traced and single-index sums run element by element. It
// stays by hand since no term table writes matrix products; sci_S22T22 and
// sci_H22T3 are generated (gen/factorised_quadruples_terms).
// Only canonical elements a < b, i < j are formed, each written with its
// three signed copies; elements with a = b or i = j are not touched.
// Scratch: 7 No^4 + 19 No^2 Nv^2 + 4 Nv^4 + 4 No^2 + 4 Nv^2 + 3 max(No, Nv)^4.
//
// Tests: tests/correlation/amplitude_terms/factorised_quadruples_terms_test.cpp
// (the explicit route through sci_T22, sci_H4T4 and sci_S22T4).
#include "correlation/amplitude_terms/factorised_quadruples_terms.hpp"

#include <algorithm>
#include <array>

#include "correlation/amplitude_terms/amplitude_layout.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at4;
using amplitude::Index;
using amplitude::fill2;
using amplitude::fill4;
using amplitude::sum1;
using amplitude::sum2;

namespace {

// Visits a < b, i < j (j outermost) and adds term(a,b,i,j) to R2(a,b,i,j),
// then writes the signed copies.
template <class Term>
void canonical_doubles(double* R2, Index no, Index nv, Term term) {
  auto at = [&](Index a, Index b, Index i, Index j) { return at4(a, b, i, j, nv, nv, no); };
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < j; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < b; ++a) {
          const double y = R2[at(a, b, i, j)] + term(a, b, i, j);
          R2[at(a, b, i, j)] = R2[at(b, a, j, i)] = y;
          R2[at(b, a, i, j)] = R2[at(a, b, j, i)] = -y;
        }
}

// The intermediates: oooo (No^4), doubles-shaped (No^2 Nv^2), vvvv (Nv^4),
// oo and vv squares, then three permutation scratches.
enum {
  kWX, kWY, kWH, kWP, kWO, kWR, kWG,
  kPX, kPY, kHX, kLV, kLO, kLR, kQX, kEY, kPV, kPO, kSX, kFX, kYW, kPR, kUX, kOX, kHK, kHG, kTR,
  kVX, kVR, kVV, kVK,
  kGX, kGY, kGH, kGO,
  kKX, kKQ, kKY, kKH,
  kS1, kS2, kS3,
  kCount
};
// Operands of the product table that are not intermediates.
enum { kY2 = kCount, kRoooo, kRvovo, kRvvvv };

// The operands, the intermediates and readers of their four shapes: oooo
// (k,l,i,j), doubles (a,b,i,j), vovo (a,i,b,j), vvvv (a,b,c,d), and of the
// two squares.
struct QuadWork {
  Index no, nv;
  const double *L2, *X2, *Y2, *Foo, *Fvv, *Roooo, *Rvovo, *Rvvvv;
  double* w[kCount];
  auto O4(int r) const {
    return
        [p = w[r], no = no](Index k, Index l, Index i, Index j) -> double& { return p[at4(k, l, i, j, no, no, no)]; };
  }
  auto D4(int r) const {
    return [p = w[r], no = no, nv = nv](Index a, Index b, Index i, Index j) -> double& {
      return p[at4(a, b, i, j, nv, nv, no)];
    };
  }
  auto H4(int r) const {
    return [p = w[r], no = no, nv = nv](Index a, Index i, Index b, Index j) -> double& {
      return p[at4(a, i, b, j, nv, no, nv)];
    };
  }
  auto V4(int r) const {
    return
        [p = w[r], nv = nv](Index a, Index b, Index c, Index d) -> double& { return p[at4(a, b, c, d, nv, nv, nv)]; };
  }
  auto G2(int r) const {
    return [p = w[r], no = no](Index i, Index j) -> double& { return p[at2(i, j, no)]; };
  }
  auto K2(int r) const {
    return [p = w[r], nv = nv](Index a, Index b) -> double& { return p[at2(a, b, nv)]; };
  }
  const double* operand(int k) const {
    return k == kY2 ? Y2 : k == kRoooo ? Roooo : k == kRvovo ? Rvovo : k == kRvvvv ? Rvvvv : w[k];
  }
};

// C (n x m) = beta C + alpha op(A) op(B), op(A) n x k, op(B) k x m, each
// operand whole (codes as in mulmm_ld).
void quad_mm(const double* a, int ca, const double* b, int cb, double* c, Index n, Index k, Index m, double alpha,
             double beta) {
  mulmm_ld(a, static_cast<int>(ca == 1 ? n : k), ca, b, static_cast<int>(cb == 1 ? k : m), cb, c,
           static_cast<int>(n), static_cast<int>(n), static_cast<int>(k), static_cast<int>(m), alpha, beta);
}

// out(x[p0], x[p1], x[p2], x[p3]) = in(x0, x1, x2, x3), in of extents n.
void quad_permute(const double* in, std::array<Index, 4> n, std::array<int, 4> p, double* out) {
  std::array<Index, 4> st{};
  Index step = 1;
  for (int k = 0; k < 4; ++k) st[p[k]] = step, step *= n[p[k]];
  for (Index x3 = 0; x3 < n[3]; ++x3)
    for (Index x2 = 0; x2 < n[2]; ++x2)
      for (Index x1 = 0; x1 < n[1]; ++x1)
        for (Index x0 = 0; x0 < n[0]; ++x0) out[x0 * st[0] + x1 * st[1] + x2 * st[2] + x3 * st[3]] = *in++;
}

constexpr std::array<int, 4> kQuadSwap{0, 2, 1, 3};

// W(kl,ij) = sum_cd A(c,d,k,l) B(c,d,i,j), into the oooo intermediate z: A^T B.
void quad_ladder(const QuadWork& q, int z, const double* a, const double* b) {
  const int io2 = static_cast<int>(q.no * q.no), iw2 = static_cast<int>(q.nv * q.nv);
  mulmm_ld(a, iw2, -1, b, iw2, 1, q.w[z], io2, io2, iw2, io2, 1.0, 0.0);
}

// P(a,b,i,j) = sum_me A(a,e,i,m) B(b,e,j,m), into the doubles intermediate z:
// the product A' B'^T of the (ai, em) images.
void quad_ring(const QuadWork& q, int z, const double* a, const double* b) {
  const Index no = q.no, nv = q.nv;
  const std::array<Index, 4> dd{nv, nv, no, no}, vo{nv, no, nv, no};
  double *S1 = q.w[kS1], *S2 = q.w[kS2], *S3 = q.w[kS3];
  quad_permute(a, dd, kQuadSwap, S1);
  quad_permute(b, dd, kQuadSwap, S2);
  quad_mm(S1, 1, S2, -1, S3, nv * no, nv * no, nv * no, 1.0, 0.0);
  quad_permute(S3, vo, kQuadSwap, q.w[z]);
}

// G(i,j) = sum_kcd A(c,d,i,k) B(c,d,j,k).
template <class A, class B>
auto quad_gtrace(Index no, Index nv, A a, B b) {
  return [no, nv, a, b](Index i, Index j) {
    double s = 0;
    for (Index k = 0; k < no; ++k) s += sum2(nv, nv, [&](Index c, Index d) { return a(c, d, i, k) * b(c, d, j, k); });
    return s;
  };
}

// K(a,b) = sum_emn A(a,e,m,n) B(b,e,m,n).
template <class A, class B>
auto quad_ktrace(Index no, Index nv, A a, B b) {
  return [no, nv, a, b](Index p, Index q) {
    double s = 0;
    for (Index e = 0; e < nv; ++e) s += sum2(no, no, [&](Index m, Index n) { return a(p, e, m, n) * b(q, e, m, n); });
    return s;
  };
}

// HX(a,b,i,j) = [H X2](a,b,i,j): X2 Roooo / 2 + Rvvvv^T X2 / 2 + P(ab) Fvv X2 - P(ij) Foo X2 + the four Rvovo rings.
void sci_H2T2_HX(const QuadWork& q) {
  const Index no = q.no, nv = q.nv;
  const double *X2 = q.X2, *Foo = q.Foo, *Fvv = q.Fvv, *Roooo = q.Roooo, *Rvovo = q.Rvovo, *Rvvvv = q.Rvvvv;
  const int io2 = static_cast<int>(no * no), iw2 = static_cast<int>(nv * nv);
  const std::array<Index, 4> dd{nv, nv, no, no}, vo{nv, no, nv, no};
  double *S1 = q.w[kS1], *S2 = q.w[kS2], *S3 = q.w[kS3];
  const auto HX = q.D4(kHX);
  auto x2 = [&](Index a, Index b, Index i, Index j) { return X2[at4(a, b, i, j, nv, nv, no)]; };
  auto foo = [&](Index i, Index j) { return Foo[at2(i, j, no)]; };
  auto fvv = [&](Index a, Index b) { return Fvv[at2(a, b, nv)]; };
  mulmm_ld(X2, iw2, 1, Roooo, io2, 1, q.w[kHX], iw2, iw2, io2, io2, 0.5, 0.0);
  mulmm_ld(Rvvvv, iw2, -1, X2, iw2, 1, q.w[kHX], iw2, iw2, iw2, io2, 0.5, 1.0);
  // Z(a,j,b,i) = sum_me X2(a,e,j,m) Rvovo(e,i,b,m), the four rings of HX.
  quad_permute(X2, dd, kQuadSwap, S1);
  quad_permute(Rvovo, vo, {0, 3, 2, 1}, S2);
  quad_mm(S1, 1, S2, 1, S3, nv * no, nv * no, nv * no, 1.0, 0.0);
  auto zr = [&](Index a, Index j, Index b, Index i) { return S3[at4(a, j, b, i, nv, no, nv)]; };
  fill4(HX, nv, nv, no, no, [&](Index a, Index b, Index i, Index j) {
    double s = sum1(nv, [&](Index e) { return fvv(a, e) * x2(e, b, i, j) + fvv(b, e) * x2(a, e, i, j); }) -
               sum1(no, [&](Index m) { return foo(i, m) * x2(a, b, m, j) + foo(j, m) * x2(a, b, i, m); });
    s += zr(a, j, b, i) + zr(b, i, a, j) - zr(b, j, a, i) - zr(a, i, b, j);
    return HX(a, b, i, j) + s;
  });
}

// The L2 contractions: WX = L2^T X2, PX = L2 . X2 (ring), VX = L2 X2^T,
// UX(ab,ij) = VX(a,c,b,d) Rvovo(c,i,d,j), GX, KX their traces; then HX and
// WH = L2^T HX, WY, PY, GY, KY, GH, KH; LO = L2 Roooo / 2, PO, GO;
// LV = Rvvvv^T L2 / 2, PV.
void sci_H22T22_L2(const QuadWork& q) {
  const Index no = q.no, nv = q.nv;
  const double *L2 = q.L2, *X2 = q.X2, *Y2 = q.Y2, *Roooo = q.Roooo, *Rvovo = q.Rvovo, *Rvvvv = q.Rvvvv;
  double* const* w = q.w;
  const Index o2 = no * no, w2 = nv * nv;
  const int io2 = static_cast<int>(o2), iw2 = static_cast<int>(w2);
  const std::array<Index, 4> vo{nv, no, nv, no}, vv{nv, nv, nv, nv};
  double *S1 = w[kS1], *S2 = w[kS2];
  const auto WX = q.O4(kWX);
  const auto PX = q.D4(kPX), HX = q.D4(kHX), LO = q.D4(kLO);
  const auto GX = q.G2(kGX), GY = q.G2(kGY), GH = q.G2(kGH), GO = q.G2(kGO);
  const auto KX = q.K2(kKX), KY = q.K2(kKY), KH = q.K2(kKH);
  auto l2 = [&](Index a, Index b, Index i, Index j) { return L2[at4(a, b, i, j, nv, nv, no)]; };
  auto x2 = [&](Index a, Index b, Index i, Index j) { return X2[at4(a, b, i, j, nv, nv, no)]; };
  auto y2 = [&](Index a, Index b, Index i, Index j) { return Y2[at4(a, b, i, j, nv, nv, no)]; };
  quad_ladder(q, kWX, L2, X2);
  quad_ring(q, kPX, L2, X2);
  // VX(ab,cd) = sum_kl L2(ab,kl) X2(cd,kl)
  mulmm_ld(L2, iw2, 1, X2, iw2, -1, w[kVX], iw2, iw2, io2, iw2, 1.0, 0.0);
  // UX(ab,ij) = sum_cd VX(a,c,b,d) Rvovo(c,i,d,j)
  quad_permute(w[kVX], vv, kQuadSwap, S1);
  quad_permute(Rvovo, vo, kQuadSwap, S2);
  quad_mm(S1, 1, S2, 1, w[kUX], w2, w2, o2, 1.0, 0.0);
  fill2(GX, no, no, [&](Index i, Index j) { return sum1(no, [&](Index k) { return WX(i, k, j, k); }); });
  fill2(KX, nv, nv, [&](Index a, Index b) { return sum1(no, [&](Index m) { return PX(a, b, m, m); }); });
  sci_H2T2_HX(q);
  quad_ladder(q, kWH, L2, w[kHX]);
  quad_ladder(q, kWY, L2, Y2);
  quad_ring(q, kPY, L2, Y2);
  fill2(GY, no, no, quad_gtrace(no, nv, l2, y2));
  fill2(KY, nv, nv, quad_ktrace(no, nv, l2, y2));
  fill2(GH, no, no, quad_gtrace(no, nv, l2, HX));
  fill2(KH, nv, nv, quad_ktrace(no, nv, l2, HX));
  mulmm_ld(L2, iw2, 1, Roooo, io2, 1, w[kLO], iw2, iw2, io2, io2, 0.5, 0.0);
  quad_ring(q, kPO, w[kLO], X2);
  fill2(GO, no, no, quad_gtrace(no, nv, LO, x2));
  mulmm_ld(Rvvvv, iw2, -1, L2, iw2, 1, w[kLV], iw2, iw2, iw2, io2, 0.5, 0.0);
  quad_ring(q, kPV, w[kLV], X2);
}

// The intermediates of the Rvovo, Roooo and Rvvvv terms: LR = -Rvovo . L2,
// PR = LR . X2, QX = Rvvvv PX, KQ, EY = Y2 . PX, SX, WP, FX, YW = Y2 WX, WO,
// OX, VR, WR = LR^T X2, VV, HK = KX Rvovo, HG = Rvovo GX, WG = Roooo GX,
// VK = Rvvvv KX.
void sci_H22T22_R(const QuadWork& q) {
  const Index no = q.no, nv = q.nv;
  const double *L2 = q.L2, *X2 = q.X2, *Y2 = q.Y2, *Roooo = q.Roooo, *Rvovo = q.Rvovo, *Rvvvv = q.Rvvvv;
  double* const* w = q.w;
  const Index o2 = no * no, w2 = nv * nv;
  const int io2 = static_cast<int>(o2), iw2 = static_cast<int>(w2);
  const std::array<Index, 4> dd{nv, nv, no, no}, vo{nv, no, nv, no}, oo{no, no, no, no}, vv{nv, nv, nv, nv};
  double *S1 = w[kS1], *S2 = w[kS2], *S3 = w[kS3];
  const auto WG = q.O4(kWG);
  const auto QX = q.D4(kQX);
  const auto HK = q.H4(kHK), HG = q.H4(kHG);
  const auto VK = q.V4(kVK);
  const auto GX = q.G2(kGX);
  const auto KX = q.K2(kKX), KQ = q.K2(kKQ);
  auto oooo = [&](Index i, Index j, Index k, Index l) { return Roooo[at4(i, j, k, l, no, no, no)]; };
  auto vovo = [&](Index a, Index i, Index b, Index j) { return Rvovo[at4(a, i, b, j, nv, no, nv)]; };
  auto vvvv = [&](Index a, Index b, Index c, Index d) { return Rvvvv[at4(a, b, c, d, nv, nv, nv)]; };
  // LR(a,b,i,j) = -sum_me Rvovo(e,i,a,m) L2(b,e,j,m)
  quad_permute(Rvovo, vo, {2, 1, 0, 3}, S1);
  quad_permute(L2, dd, kQuadSwap, S2);
  quad_mm(S1, 1, S2, -1, S3, nv * no, nv * no, nv * no, -1.0, 0.0);
  quad_permute(S3, vo, kQuadSwap, w[kLR]);
  // PR(a,b,i,j) = sum_me LR(a,e,m,i) X2(b,e,j,m)
  quad_permute(w[kLR], dd, {0, 3, 1, 2}, S1);
  quad_permute(X2, dd, kQuadSwap, S2);
  quad_mm(S1, 1, S2, -1, S3, nv * no, nv * no, nv * no, 1.0, 0.0);
  quad_permute(S3, vo, kQuadSwap, w[kPR]);
  // QX(ab,ij) = sum_ef Rvvvv(a,e,b,f) PX(ef,ij)
  quad_permute(Rvvvv, vv, kQuadSwap, S1);
  quad_mm(S1, 1, w[kPX], 1, w[kQX], w2, w2, o2, 1.0, 0.0);
  fill2(KQ, nv, nv, [&](Index a, Index b) { return sum1(no, [&](Index m) { return QX(a, b, m, m); }); });
  // EY(a,b,i,j) = sum_me Y2(a,e,i,m) PX(e,b,m,j)
  quad_permute(Y2, dd, kQuadSwap, S1);
  quad_permute(w[kPX], dd, kQuadSwap, S2);
  quad_mm(S1, 1, S2, 1, S3, nv * no, nv * no, nv * no, 1.0, 0.0);
  quad_permute(S3, vo, kQuadSwap, w[kEY]);
  // SX(a,b,i,j) = sum_me PX(e,b,j,m) Rvovo(a,i,e,m) + PX(a,e,m,i) Rvovo(b,j,e,m)
  // (both are the image PX(a,e,m,i) as (ai, em))
  quad_permute(w[kPX], dd, {0, 3, 1, 2}, S1);
  quad_mm(Rvovo, 1, S1, 1, S3, nv * no, nv * no, nv * no, 1.0, 0.0);
  quad_mm(S1, 1, Rvovo, -1, S3, nv * no, nv * no, nv * no, 1.0, 1.0);
  quad_permute(S3, vo, kQuadSwap, w[kSX]);
  // WP(kl,ij) = sum_ef Rvovo(e,k,f,l) PX(ef,ij)
  quad_permute(Rvovo, vo, kQuadSwap, S1);
  quad_mm(S1, -1, w[kPX], 1, w[kWP], o2, w2, o2, 1.0, 0.0);
  // FX(ab,ij) = sum_mn Rvovo(a,n,b,m) WX(i,n,j,m)
  quad_permute(Rvovo, vo, kQuadSwap, S1);
  quad_permute(w[kWX], oo, {1, 3, 0, 2}, S2);
  quad_mm(S1, 1, S2, 1, w[kFX], w2, o2, o2, 1.0, 0.0);
  mulmm_ld(Y2, iw2, 1, w[kWX], io2, 1, w[kYW], iw2, iw2, io2, io2, 1.0, 0.0);
  // WO(k,l,i,j) = sum_mn WX(k,n,i,m) Roooo(n,l,m,j)
  quad_permute(w[kWX], oo, kQuadSwap, S1);
  quad_permute(Roooo, oo, kQuadSwap, S2);
  quad_mm(S1, 1, S2, 1, S3, o2, o2, o2, 1.0, 0.0);
  quad_permute(S3, oo, kQuadSwap, w[kWO]);
  // OX(ab,ij) = sum_mn PX(a,b,n,m) Roooo(i,n,j,m)
  quad_permute(Roooo, oo, {1, 3, 0, 2}, S1);
  quad_mm(w[kPX], 1, S1, 1, w[kOX], w2, o2, o2, 1.0, 0.0);
  // VR(ab,cd) = sum_mn PX(a,b,n,m) Rvovo(c,n,d,m)
  quad_permute(Rvovo, vo, {1, 3, 0, 2}, S1);
  quad_mm(w[kPX], 1, S1, 1, w[kVR], w2, o2, w2, 1.0, 0.0);
  quad_ladder(q, kWR, w[kLR], X2);
  // VV(a,b,c,d) = sum_ef Rvvvv(a,e,c,f) VX(b,e,d,f)
  quad_permute(Rvvvv, vv, kQuadSwap, S1);
  quad_permute(w[kVX], vv, kQuadSwap, S2);
  quad_mm(S1, 1, S2, -1, S3, w2, w2, w2, 1.0, 0.0);
  quad_permute(S3, vv, kQuadSwap, w[kVV]);
  fill4(HK, nv, no, nv, no, [&](Index a, Index i, Index b, Index j) {
    return sum1(nv, [&](Index e) { return KX(a, e) * vovo(e, i, b, j); });
  });
  fill4(HG, nv, no, nv, no, [&](Index a, Index i, Index b, Index j) {
    return sum1(no, [&](Index m) { return vovo(a, i, b, m) * GX(j, m); });
  });
  fill4(WG, no, no, no, no, [&](Index k, Index l, Index i, Index j) {
    return sum1(no, [&](Index m) { return oooo(k, l, i, m) * GX(j, m); });
  });
  fill4(VK, nv, nv, nv, nv, [&](Index a, Index b, Index c, Index d) {
    return sum1(nv, [&](Index e) { return vvvv(a, b, c, e) * KX(d, e); });
  });
}

// TR(a,b,i,j) += c sum A B over the letters the two share; a letter from
// a to h runs over the virtual orbitals, from i to p over the occupied.
void quad_einsum(const QuadWork& work, double* TR, double c, const char* sa, const double* A, const char* sb,
                 const double* B) {
  const Index no = work.no, nv = work.nv;
  double *S1 = work.w[kS1], *S2 = work.w[kS2], *S3 = work.w[kS3];
  auto extent = [&](char q) { return q >= 'i' ? no : nv; };
  auto find = [](const char* s, int len, char q) {
    for (int k = 0; k < len; ++k)
      if (s[k] == q) return k;
    return -1;
  };
  char fa[4], fb[4], ct[4];
  int na = 0, nb = 0, nc = 0;
  for (int k = 0; k < 4; ++k) (find(sb, 4, sa[k]) < 0 ? fa[na++] : ct[nc++]) = sa[k];
  for (int k = 0; k < 4; ++k)
    if (find(sa, 4, sb[k]) < 0) fb[nb++] = sb[k];
  std::array<Index, 4> da{}, db{};
  std::array<int, 4> pa{}, pb{};
  Index n = 1, m = 1, k = 1;
  for (int q = 0; q < 4; ++q) da[q] = extent(sa[q]), db[q] = extent(sb[q]);
  for (int q = 0; q < na; ++q) pa[q] = find(sa, 4, fa[q]), n *= extent(fa[q]);
  for (int q = 0; q < nb; ++q) pb[q] = find(sb, 4, fb[q]), m *= extent(fb[q]);
  for (int q = 0; q < nc; ++q) pa[na + q] = find(sa, 4, ct[q]), pb[nb + q] = find(sb, 4, ct[q]), k *= extent(ct[q]);
  quad_permute(A, da, pa, S1);
  quad_permute(B, db, pb, S2);
  quad_mm(S1, 1, S2, -1, S3, n, k, m, 1.0, 0.0);
  // S3 holds the letters fa fb; add it into TR in the order a b i j.
  char fc[4];
  std::array<Index, 4> dc{}, st{};
  for (int q = 0; q < 4; ++q) fc[q] = q < na ? fa[q] : fb[q - na], dc[q] = extent(fc[q]);
  const char out[4] = {'a', 'b', 'i', 'j'};
  Index step = 1;
  for (int q = 0; q < 4; ++q) st[find(fc, 4, out[q])] = step, step *= extent(out[q]);
  const double* s3 = S3;
  for (Index x3 = 0; x3 < dc[3]; ++x3)
    for (Index x2 = 0; x2 < dc[2]; ++x2)
      for (Index x1 = 0; x1 < dc[1]; ++x1)
        for (Index x0 = 0; x0 < dc[0]; ++x0) TR[x0 * st[0] + x1 * st[1] + x2 * st[2] + x3 * st[3]] += c * *s3++;
}

// One product a row, in the order they are added: the factor (h = x/2,
// t = 2x or x, negated where marked) and the two operands with their letters.
struct QuadProduct {
  char factor;
  bool negated;
  const char* la;
  int a;
  const char* lb;
  int b;
};
constexpr QuadProduct kQuadProducts[] = {
    // 1, 2
    {'h', false, "abmn", kHX, "mnij", kWY},
    {'t', false, "ebmj", kPY, "aeim", kHX},
    {'t', true, "ebmi", kPY, "aejm", kHX},
    {'t', true, "eamj", kPY, "beim", kHX},
    {'t', false, "eami", kPY, "bejm", kHX},
    // 9-13
    {'h', false, "abmn", kY2, "mnij", kWH},
    {'t', false, "abmn", kY2, "mnij", kWR},
    {'t', false, "abnm", kY2, "nimj", kWP},
    {'t', true, "abnm", kY2, "njmi", kWP},
    {'x', false, "abnm", kY2, "mjin", kWO},
    {'x', true, "abnm", kY2, "mijn", kWO},
    {'x', true, "ijmn", kWG, "abmn", kY2},
    // 14, 16, 18
    {'t', true, "aemi", kQX, "bejm", kY2},
    {'t', false, "aemj", kQX, "beim", kY2},
    {'t', false, "bemi", kQX, "aejm", kY2},
    {'t', true, "bemj", kQX, "aeim", kY2},
    {'x', false, "eami", kPV, "bejm", kY2},
    {'x', true, "ebmi", kPV, "aejm", kY2},
    {'x', true, "eamj", kPV, "beim", kY2},
    {'x', false, "ebmj", kPV, "aeim", kY2},
    {'t', true, "eami", kPR, "bejm", kY2},
    {'t', false, "ebmi", kPR, "aejm", kY2},
    {'t', false, "eamj", kPR, "beim", kY2},
    {'t', true, "ebmj", kPR, "aeim", kY2},
    // 19-22 (HG and HK in the vovo order (e,i,a,m))
    {'x', true, "eiam", kHG, "ebjm", kY2},
    {'x', true, "eibm", kHG, "aejm", kY2},
    {'x', false, "ejam", kHG, "ebim", kY2},
    {'x', false, "ejbm", kHG, "aeim", kY2},
    {'x', true, "ebmi", kFX, "aejm", kY2},
    {'x', true, "eami", kFX, "ebjm", kY2},
    {'x', false, "ebmj", kFX, "aeim", kY2},
    {'x', false, "eamj", kFX, "ebim", kY2},
    {'h', true, "ebmj", kYW, "eiam", kRvovo},
    {'h', true, "aemj", kYW, "eibm", kRvovo},
    {'h', true, "ebim", kYW, "ejam", kRvovo},
    {'h', true, "aeim", kYW, "ejbm", kRvovo},
    {'x', false, "eiam", kHK, "bejm", kY2},
    {'x', true, "eibm", kHK, "aejm", kY2},
    {'x', true, "ejam", kHK, "beim", kY2},
    {'x', false, "ejbm", kHK, "aeim", kY2},
    // 23-25
    {'t', false, "bemj", kEY, "eiam", kRvovo},
    {'t', true, "aemj", kEY, "eibm", kRvovo},
    {'t', true, "bemi", kEY, "ejam", kRvovo},
    {'t', false, "aemi", kEY, "ejbm", kRvovo},
    {'t', true, "eaim", kSX, "bejm", kY2},
    {'t', false, "ebim", kSX, "aejm", kY2},
    {'t', false, "eajm", kSX, "beim", kY2},
    {'t', true, "ebjm", kSX, "aeim", kY2},
    {'x', true, "ebmi", kUX, "aejm", kY2},
    {'x', false, "eami", kUX, "bejm", kY2},
    {'x', false, "ebmj", kUX, "aeim", kY2},
    {'x', true, "eamj", kUX, "beim", kY2},
    // 26-28
    {'x', false, "abnm", kEY, "ijnm", kRoooo},
    {'x', true, "banm", kEY, "ijnm", kRoooo},
    {'t', true, "eaim", kOX, "bejm", kY2},
    {'t', false, "ebim", kOX, "aejm", kY2},
    {'t', false, "eajm", kOX, "beim", kY2},
    {'t', true, "ebjm", kOX, "aeim", kY2},
    {'x', false, "eami", kPO, "bejm", kY2},
    {'x', true, "ebmi", kPO, "aejm", kY2},
    {'x', true, "eamj", kPO, "beim", kY2},
    {'x', false, "ebmj", kPO, "aeim", kY2},
    // 29-32
    {'x', false, "efij", kEY, "abef", kRvvvv},
    {'x', true, "efji", kEY, "abef", kRvvvv},
    {'x', true, "abef", kVK, "efij", kY2},
    {'x', false, "aefb", kVV, "efij", kY2},
    {'x', true, "befa", kVV, "efij", kY2},
    {'t', false, "feij", kY2, "ebfa", kVR},
    {'t', true, "feij", kY2, "eafb", kVR},
};

// TR(a,b,i,j) = the terms with a double sum over two free indices of each
// factor, as matrix products, one row of the table after another.
void sci_H22T22_TR(const QuadWork& q, double x) {
  const Index n22 = q.no * q.no * q.nv * q.nv;
  const double h = 0.5 * x, t = x + x;
  double* const TR = q.w[kTR];
  for (Index p = 0; p < n22; ++p) TR[p] = 0;
  for (const QuadProduct& r : kQuadProducts) {
    const double f = r.factor == 'h' ? h : r.factor == 't' ? t : x;
    quad_einsum(q, TR, r.negated ? -f : f, r.la, q.operand(r.a), r.lb, q.operand(r.b));
  }
}

// R2(a,b,i,j) += TR + the trace and single-sum terms, element by element.
void sci_H22T22_traces(double* R2, const QuadWork& q, double x) {
  const Index no = q.no, nv = q.nv;
  const double* Y2 = q.Y2;
  const double h = 0.5 * x, t = x + x;
  const double* const TR = q.w[kTR];
  const auto WY = q.O4(kWY), WH = q.O4(kWH), WR = q.O4(kWR), WG = q.O4(kWG);
  const auto HX = q.D4(kHX), PV = q.D4(kPV), PR = q.D4(kPR);
  const auto HK = q.H4(kHK), HG = q.H4(kHG);
  const auto GY = q.G2(kGY), GH = q.G2(kGH), GO = q.G2(kGO);
  const auto KQ = q.K2(kKQ), KY = q.K2(kKY), KH = q.K2(kKH);
  auto y2 = [&](Index a, Index b, Index i, Index j) { return Y2[at4(a, b, i, j, nv, nv, no)]; };
  // The traces of WY and WH are the same for every element.
  const double trY = sum2(no, no, [&](Index m, Index n) { return WY(m, n, m, n); });
  const double trH = sum2(no, no, [&](Index m, Index n) { return WH(m, n, m, n); });
  canonical_doubles(R2, no, nv, [&](Index a, Index b, Index i, Index j) {
    auto me = [&](auto f) { return sum2(no, nv, f); };
    auto mn = [&](auto f) { return sum2(no, no, f); };
    auto m1 = [&](auto f) { return sum1(no, f); };
    auto e1 = [&](auto f) { return sum1(nv, f); };
    double r = TR[at4(a, b, i, j, nv, nv, no)];
    // 1, 9
    r += h * HX(a, b, i, j) * trY + h * y2(a, b, i, j) * trH;
    // 3-8
    r += x * m1([&](Index m) { return HX(a, b, j, m) * GY(m, i) - HX(a, b, i, m) * GY(m, j); });
    r += x * e1([&](Index e) { return HX(b, e, i, j) * KY(e, a) - HX(a, e, i, j) * KY(e, b); });
    r += x * m1([&](Index m) { return y2(a, b, j, m) * GH(m, i) - y2(a, b, i, m) * GH(m, j); });
    r += x * m1([&](Index m) { return y2(a, b, j, m) * GO(m, i) - y2(a, b, i, m) * GO(m, j); });
    r += x * e1([&](Index e) { return y2(b, e, i, j) * KH(e, a) - y2(a, e, i, j) * KH(e, b); });
    r += x * e1([&](Index e) { return y2(a, e, i, j) * KQ(b, e) - y2(b, e, i, j) * KQ(a, e); });
    // 10, 13: the traced parts
    r += t * mn([&](Index m, Index n) { return -WR(n, m, j, m) * y2(a, b, i, n) + WR(n, m, i, m) * y2(a, b, j, n); });
    r += x * mn([&](Index m, Index n) { return WG(i, n, m, n) * y2(a, b, m, j) + WG(j, n, m, n) * y2(a, b, i, m); });
    // 15, 17
    r += x * me([&](Index m, Index e) { return PV(e, a, m, m) * y2(b, e, i, j) - PV(e, b, m, m) * y2(a, e, i, j); });
    r += t * me([&](Index m, Index e) { return PR(e, b, m, m) * y2(a, e, i, j) - PR(e, a, m, m) * y2(b, e, i, j); });
    // 19, 22: the traced parts
    r += x * me([&](Index m, Index e) { return -HG(e, m, a, m) * y2(e, b, i, j) - HG(e, m, b, m) * y2(a, e, i, j); });
    r += x * me([&](Index m, Index e) { return -HK(e, i, e, m) * y2(a, b, m, j) - HK(e, j, e, m) * y2(a, b, i, m); });
    return r;
  });
}

}  // namespace

// The parts in order: the L2 intermediates, the R ones, the product table
// into TR, then the element loop.
void sci_H22T22(double* R2, const double* L2, const double* X2, const double* Y2, const double* Foo, const double* Fvv,
                double x, const double* Roooo, const double* Rvovo, const double* Rvvvv, int No, int Nv) {
  const Index no = No, nv = Nv;
  const Index n4 = no * no * no * no, n22 = no * no * nv * nv, v4 = nv * nv * nv * nv, o2 = no * no, w2 = nv * nv;
  const Index big = std::max({n4, n22, v4});
  QuadWork q{no, nv, L2, X2, Y2, Foo, Fvv, Roooo, Rvovo, Rvvvv, {}};
  double* block = arena_carve(q.w, kCount, [&](int k) {
    return k < kPX ? n4 : k < kVX ? n22 : k < kGX ? v4 : k < kKX ? o2 : k < kS1 ? w2 : big;
  });
  sci_H22T22_L2(q);
  sci_H22T22_R(q);
  sci_H22T22_TR(q, x);
  sci_H22T22_traces(R2, q, x);
  arena_free(block);
}

}  // namespace qv
