// The spin-orbital doubles term cubic in the singles, in three passes over
// the target (Fvo, Rvvvo, Rvooo), each contracting one singles array at a
// time into the integrals, so no product of two singles arrays is stored:
//   pass 1: 2x [tauU (T1(a,i) T1(b,j) - T1(a,j) T1(b,i)) + tauT P U1(a,i) T1(b,j)
//               + P U1(a,i) Cvo1T(b,j) - P Cvo1U(a,i) T1(b,j)]
//   pass 2: x [P U1(a,i) Cvo2T(b,j) + sum_k (U1(a,k) Cvooo2T(b,k,i,j) - U1(b,k) Cvooo2T(a,k,i,j))]
//           + 2x [P T1(a,i) Cvo2U(b,j) + sum_k (T1(b,k) Cvooo2U(a,k,i,j) + T1(a,k) Cvooo2U(b,k,j,i)
//                  - T1(b,k) Cvooo2U(a,k,j,i) - T1(a,k) Cvooo2U(b,k,i,j))]
//   pass 3: minus { 2x [P U1(a,i) Cvo3T(b,j) + the four U1 Cvooo3T products]
//                   + x [P T1(a,i) Cvo3U(b,j) + the four T1 Cvooo3U products] }
// P = P(ab)P(ij); Coo1X(k,i) = sum_c Fvo(c,k) X(c,i), tauX = tr Coo1X,
// Cvo1T(a,i) = -sum_k Coo1T(k,i) T1(a,k), Cvo1U(a,i) = 2 sum_k Coo1U(k,i) T1(a,k);
// Cvovo2X(a,k,b,i) = sum_e X(e,i) Rvvvo(e,b,a,k), Cvooo2T(a,k,j,i) = 2 sum_e
// T1(e,i) Cvovo2T(a,k,e,j), Cvo2T(a,i) = sum_k Cvooo2T(a,k,i,k), Cvooo2U(a,k,j,i)
// = sum_e T1(e,j) Cvovo2U(a,k,e,i), Cvo2U(a,i) = 2 sum_k Cvooo2U(a,k,k,i);
// Coooo3X(i,j,k,l) = sum_e X(e,i) Rvooo(e,j,k,l), Cvooo3X(a,k,j,i) = sum_m
// T1(a,m) Coooo3X(j,i,m,k), Cvo3X(a,i) = -2 sum_k Cvooo3X(a,k,k,i).
// Scratch: 2 Nv^2 No^2 + 2 Nv No^3 + 2 No^4 + 2 Nv No + No^2 doubles.
//
// Tests: tests/correlation/amplitude_terms/cubic_singles_doubles_test.cpp
// (H T1^3 / 6 on determinants; linear in U1, quadratic in T1).
#include "correlation/amplitude_terms/cubic_singles_doubles.hpp"

#include "control/runtime/arena.hpp"
#include "correlation/amplitude_terms/amplitude_layout.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at4;
using amplitude::Index;

void sci_H2T111(double* Y2, const double* U1, const double* T1, const double* Fvo, const double* Rvooo,
                const double* Rvvvo, double x, int No, int Nv) {
  const Index no = No, nv = Nv;
  if (no <= 0 || nv <= 0) return;
  const Index sizes[9] = {nv * nv * no * no, nv * nv * no * no, nv * no * no * no, nv * no * no * no,
                          no * no * no * no, no * no * no * no, nv * no, no * no, nv * no};
  double* w[9];
  double* block = arena_carve(w, 9, [&](int k) { return sizes[k]; });
  double *CvovoU = w[0], *CvovoT = w[1], *CvoooT = w[2], *CvoooU = w[3], *CooooU = w[4], *CooooT = w[5],
         *CvoT = w[6], *Coo = w[7], *CvoU = w[8];
  auto u1 = [&](Index a, Index i) { return U1[at2(a, i, nv)]; };
  auto t1 = [&](Index a, Index i) { return T1[at2(a, i, nv)]; };
  auto f = [&](Index a, Index i) { return Fvo[at2(a, i, nv)]; };
  auto vvvo = [&](Index a, Index b, Index c, Index i) { return Rvvvo[at4(a, b, c, i, nv, nv, nv)]; };
  auto vooo = [&](Index a, Index i, Index j, Index k) { return Rvooo[at4(a, i, j, k, nv, no, no)]; };
  auto vovo = [&](double* z, Index a, Index k, Index b, Index i) -> double& { return z[at4(a, k, b, i, nv, no, nv)]; };
  auto vooo_w = [&](double* z, Index a, Index k, Index i, Index j) -> double& {
    return z[at4(a, k, i, j, nv, no, no)];
  };
  auto oooo_w = [&](double* z, Index i, Index j, Index k, Index l) -> double& {
    return z[at4(i, j, k, l, no, no, no)];
  };
  auto vo = [&](double* z, Index a, Index i) -> double& { return z[at2(a, i, nv)]; };
  auto oo = [&](Index k, Index i) -> double& { return Coo[at2(k, i, no)]; };
  // P(ab)P(ij) p(a,i) q(b,j).
  auto pp = [&](auto p, auto q, Index a, Index b, Index i, Index j) {
    return p(a, i) * q(b, j) - p(a, j) * q(b, i) - p(b, i) * q(a, j) + p(b, j) * q(a, i);
  };
  auto cvoT = [&](Index a, Index i) { return CvoT[at2(a, i, nv)]; };
  auto cvoU = [&](Index a, Index i) { return CvoU[at2(a, i, nv)]; };
  auto sweep = [&](auto term) {
    for (Index j = 0; j < no; ++j)
      for (Index i = 0; i < no; ++i)
        for (Index b = 0; b < nv; ++b)
          for (Index a = 0; a < nv; ++a) Y2[at4(a, b, i, j, nv, nv, no)] += term(a, b, i, j);
  };
  auto fock_dress = [&](auto z) {
    double tau = 0;
    for (Index i = 0; i < no; ++i)
      for (Index k = 0; k < no; ++k) {
        double s = 0;
        for (Index c = 0; c < nv; ++c) s += f(c, k) * z(c, i);
        oo(k, i) = s;
      }
    for (Index k = 0; k < no; ++k) tau += oo(k, k);
    return tau;
  };
  auto oo_into_vo = [&](double* z, double factor) {
    for (Index i = 0; i < no; ++i)
      for (Index a = 0; a < nv; ++a) {
        double s = 0;
        for (Index k = 0; k < no; ++k) s += oo(k, i) * t1(a, k);
        vo(z, a, i) = factor * s;
      }
  };

  // Pass 1: Fvo.
  const double tauT = fock_dress(t1);
  oo_into_vo(CvoT, -1);
  const double tauU = fock_dress(u1);
  oo_into_vo(CvoU, 2);
  sweep([&](Index a, Index b, Index i, Index j) {
    return 2 * x *
           (tauU * (t1(a, i) * t1(b, j) - t1(a, j) * t1(b, i)) + tauT * pp(u1, t1, a, b, i, j) +
            pp(u1, cvoT, a, b, i, j) - pp(cvoU, t1, a, b, i, j));
  });

  // Pass 2: Rvvvo.
  auto vvvo_dress = [&](double* z, auto y) {
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index k = 0; k < no; ++k)
          for (Index a = 0; a < nv; ++a) {
            double s = 0;
            for (Index e = 0; e < nv; ++e) s += y(e, i) * vvvo(e, b, a, k);
            vovo(z, a, k, b, i) = s;
          }
  };
  vvvo_dress(CvovoU, u1);
  vvvo_dress(CvovoT, t1);
  for (Index i = 0; i < no; ++i)
    for (Index j = 0; j < no; ++j)
      for (Index k = 0; k < no; ++k)
        for (Index a = 0; a < nv; ++a) {
          double s = 0, r = 0;
          for (Index e = 0; e < nv; ++e) {
            s += t1(e, i) * vovo(CvovoT, a, k, e, j);
            r += t1(e, j) * vovo(CvovoU, a, k, e, i);
          }
          vooo_w(CvoooT, a, k, j, i) = 2 * s;
          vooo_w(CvoooU, a, k, j, i) = r;
        }
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double s = 0, r = 0;
      for (Index k = 0; k < no; ++k) {
        s += vooo_w(CvoooT, a, k, i, k);
        r += vooo_w(CvoooU, a, k, k, i);
      }
      vo(CvoT, a, i) = s;
      vo(CvoU, a, i) = 2 * r;
    }
  sweep([&](Index a, Index b, Index i, Index j) {
    double s = pp(u1, cvoT, a, b, i, j), r = pp(t1, cvoU, a, b, i, j);
    for (Index k = 0; k < no; ++k) {
      s += u1(a, k) * vooo_w(CvoooT, b, k, i, j) - u1(b, k) * vooo_w(CvoooT, a, k, i, j);
      r += t1(b, k) * vooo_w(CvoooU, a, k, i, j) + t1(a, k) * vooo_w(CvoooU, b, k, j, i) -
           t1(b, k) * vooo_w(CvoooU, a, k, j, i) - t1(a, k) * vooo_w(CvoooU, b, k, i, j);
    }
    return x * s + 2 * x * r;
  });

  // Pass 3: Rvooo.
  auto vooo_dress = [&](double* z4, double* z3, double* zvo, auto y) {
    for (Index l = 0; l < no; ++l)
      for (Index k = 0; k < no; ++k)
        for (Index j = 0; j < no; ++j)
          for (Index i = 0; i < no; ++i) {
            double s = 0;
            for (Index e = 0; e < nv; ++e) s += y(e, i) * vooo(e, j, k, l);
            oooo_w(z4, i, j, k, l) = s;
          }
    for (Index i = 0; i < no; ++i)
      for (Index j = 0; j < no; ++j)
        for (Index k = 0; k < no; ++k)
          for (Index a = 0; a < nv; ++a) {
            double s = 0;
            for (Index m = 0; m < no; ++m) s += t1(a, m) * oooo_w(z4, j, i, m, k);
            vooo_w(z3, a, k, j, i) = s;
          }
    for (Index i = 0; i < no; ++i)
      for (Index a = 0; a < nv; ++a) {
        double s = 0;
        for (Index k = 0; k < no; ++k) s += vooo_w(z3, a, k, k, i);
        vo(zvo, a, i) = -2 * s;
      }
  };
  vooo_dress(CooooT, CvoooT, CvoT, t1);
  vooo_dress(CooooU, CvoooU, CvoU, u1);
  sweep([&](Index a, Index b, Index i, Index j) {
    double s = pp(u1, cvoT, a, b, i, j), r = pp(t1, cvoU, a, b, i, j);
    for (Index k = 0; k < no; ++k) {
      s += u1(b, k) * vooo_w(CvoooT, a, k, j, i) + u1(a, k) * vooo_w(CvoooT, b, k, i, j) -
           u1(a, k) * vooo_w(CvoooT, b, k, j, i) - u1(b, k) * vooo_w(CvoooT, a, k, i, j);
      r += t1(a, k) * vooo_w(CvoooU, b, k, i, j) + t1(b, k) * vooo_w(CvoooU, a, k, j, i) -
           t1(a, k) * vooo_w(CvoooU, b, k, j, i) - t1(b, k) * vooo_w(CvoooU, a, k, i, j);
    }
    return -(2 * x * s + x * r);
  });
  arena_free(block);
}

}  // namespace qv
