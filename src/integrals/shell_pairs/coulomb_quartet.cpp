// Electron-repulsion integrals of one primitive quartet by the Hermite scheme
// of McMurchie and Davidson (J. Comput. Phys. 26, 218 (1978)):
//   (ab|cd) = sum_t,t' E_ab(t) (-1)^deg(t') E_cd(t') R_(t+t')(P - Q),
// with the Boys values s sqrt(alpha) (-2 alpha)^n F_n(alpha |P - Q|^2),
// s = K_bra K_ket/(2 pi^(5/2)), alpha = p q/(p + q), turned into R_tuv by
// Wint. Each pass contracts one side through the cube (coulomb_work.hpp) and
// dots the result with the other side's sets: Vaiajakal takes the side with
// the smaller intermediate (the ket on a tie); the derivative kernels run a
// value pass on each side and reuse it for every derivative set of the other
// side, and the D kernels first weigh the pass rows with the density so that
// each derivative set costs one dot product per function pair.
//
// Tests: tests/integrals/shell_pairs/coulomb_quartet_test.cpp (closed forms,
// an Obara-Saika reference, symmetries, finite differences, attenuation).
#include "integrals/shell_pairs/coulomb_quartet.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "integrals/auxiliary/boys.hpp"
#include "integrals/auxiliary/hermite_coulomb.hpp"
#include "integrals/shell_pairs/coulomb_work.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

struct Quartet {
  double alpha;
  double s;
  double R[3];
  double R2;
};

// False when the quartet is screened out (threshold >= the estimate).
bool setup(Quartet* q, const PrimitivePair* bra, const PrimitivePair* ket, Threshold threshold) {
  q->alpha = bra->p * ket->p / (bra->p + ket->p);
  q->s = kInvTwoPi52 * bra->prefactor * ket->prefactor;
  if (threshold.value >= std::fabs(std::sqrt(q->alpha) * q->s)) return false;
  for (int d = 0; d < 3; ++d) q->R[d] = bra->centre[d] - ket->centre[d];
  q->R2 = q->R[0] * q->R[0] + q->R[1] * q->R[1] + q->R[2] * q->R[2];
  return true;
}

void check_degrees(int Lb, int Lk, int order) {
  (void)Lb, (void)Lk, (void)order;
  assert(Lb >= 0 && Lb <= kPairMaxDegree && Lk >= 0 && Lk <= kPairMaxDegree);
  assert(order >= 0 && order <= kBoysMaxOrder);
}

// Sum over i < n of the dots of row i of Y (stride ld) with v + i stride, h terms.
double row_dots(const double* Y, int ld, const double* v, int64_t stride, int n, int h) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += dot(Y + int64_t{i} * ld, v + i * stride, h);
  return s;
}

}  // namespace

int Vaiajakal(double* out, const CoulombAttenuation* att, const PrimitivePair* bra, const PrimitivePair* ket,
              int nbra, int nket, Threshold threshold) {
  Quartet q;
  if (!setup(&q, bra, ket, threshold)) return 1;
  const int Lb = bra->L, Lk = ket->L, n = Lb + Lk;
  check_degrees(Lb, Lk, n);
  const bool bra_first = int64_t{nbra} * h3(Lk) < int64_t{nket} * h3(Lb);
  const int Ls = bra_first ? Lb : Lk, Ld = bra_first ? Lk : Lb;
  const int ns = bra_first ? nbra : nket, nd = bra_first ? nket : nbra;
  const int ld = hermite_ld(Ld);
  CoulombScratch w(int64_t{ns + nd} * ld + side_work(Ls, Ld), n);
  double* A = w.work;
  double* P = A + int64_t{ns} * ld;
  double* work = P + int64_t{nd} * ld;
  coulomb_boys(w.boys, n, q.R2, q.alpha, q.s, att);
  Wint(w.cube, w.boys, q.R, n);
  if (bra_first) {
    side_values(A, w.cube, bra->density, h3(Lb), nbra, Lb, Lk, Parity::kDestination, work);
    pad_rows(P, ket->density, h3(Lk), nket, Lk);
    dot_rows(out, 1, nbra, A, nbra, P, nket, ld);
  } else {
    side_values(A, w.cube, ket->density, h3(Lk), nket, Lk, Lb, Parity::kSource, work);
    pad_rows(P, bra->density, h3(Lb), nbra, Lb);
    dot_rows(out, nbra, 1, A, nket, P, nbra, ld);
  }
  return 0;
}

int Vaiajakaxl(double* out, const CoulombAttenuation* att, const PrimitivePair* bra, const PrimitivePair* ket,
               int nbra, int nket, Threshold threshold) {
  Quartet q;
  if (!setup(&q, bra, ket, threshold)) return 1;
  const int Lb = bra->L, Lk = ket->L, n = Lb + Lk - 1;
  check_degrees(Lb, Lk, n);
  const int Hb = h3(Lb), Hk = h3(Lk), ldb = hermite_ld(Lb), ldk = hermite_ld(Lk);
  const int64_t nn = int64_t{nbra} * nket;
  const int64_t side = std::max(side_work(Lk - 1, Lb), side_work(Lb - 1, Lk));
  CoulombScratch w(int64_t{nket + nbra} * (ldb + ldk) + side, n);
  double* A = w.work;                     // ket value rows, nket x ldb
  double* P = A + int64_t{nket} * ldb;    // padded bra sets, nbra x ldb
  double* B = P + int64_t{nbra} * ldb;    // bra value rows, nbra x ldk
  double* Pk = B + int64_t{nbra} * ldk;   // padded ket sets, nket x ldk
  double* work = Pk + int64_t{nket} * ldk;
  coulomb_boys(w.boys, n, q.R2, q.alpha, q.s, att);
  Wint(w.cube, w.boys, q.R, n);
  side_values(A, w.cube, ket->density, 7 * Hk, nket, Lk - 1, Lb, Parity::kSource, work);
  for (int c = 0; c < 6; ++c) {
    pad_rows(P, bra->density + (c + 1) * Hb, 7 * Hb, nbra, Lb);
    dot_rows(out + c * nn, nbra, 1, A, nket, P, nbra, ldb);
  }
  side_values(B, w.cube, bra->density, 7 * Hb, nbra, Lb - 1, Lk, Parity::kDestination, work);
  for (int c = 0; c < 6; ++c) {
    pad_rows(Pk, ket->density + (c + 1) * Hk, 7 * Hk, nket, Lk);
    dot_rows(out + (6 + c) * nn, 1, nbra, B, nbra, Pk, nket, ldk);
  }
  return 0;
}

void VaiajakaxlD(QuartetGradient* grad, const double* density, const CoulombAttenuation* att,
                 const PrimitivePair* bra, const PrimitivePair* ket, int nbra, Threshold threshold, int nket) {
  Quartet q;
  if (!setup(&q, bra, ket, threshold)) return;
  const int Lb = bra->L, Lk = ket->L, n = Lb + Lk - 1;
  check_degrees(Lb, Lk, n);
  const int Hb = h3(Lb), Hk = h3(Lk), ldb = hermite_ld(Lb), ldk = hermite_ld(Lk);
  const int64_t side = std::max(side_work(Lk - 1, Lb), side_work(Lb - 1, Lk));
  const int64_t rows = std::max(int64_t{nket} * ldb, int64_t{nbra} * ldk);
  const int64_t weighed = std::max(int64_t{nbra} * ldb, int64_t{nket} * ldk);
  CoulombScratch w(rows + weighed + side, n);
  double* A = w.work;
  double* Y = A + rows;
  double* work = Y + weighed;
  coulomb_boys(w.boys, n, q.R2, q.alpha, q.s, att);
  Wint(w.cube, w.boys, q.R, n);
  // Bra derivatives: Y_j = sum_k D(j, k) (ket value row k).
  side_values(A, w.cube, ket->density, 7 * Hk, nket, Lk - 1, Lb, Parity::kSource, work);
  weigh_rows(Y, density, A, nbra, nket, ldb, 0);
  for (int c = 0; c < 6; ++c) grad->v[c] += row_dots(Y, ldb, bra->density + (c + 1) * Hb, 7 * Hb, nbra, Hb);
  // Ket derivatives: Y_k = sum_j D(j, k) (bra value row j).
  side_values(A, w.cube, bra->density, 7 * Hb, nbra, Lb - 1, Lk, Parity::kDestination, work);
  weigh_rows(Y, density, A, nket, nbra, ldk, 1);
  for (int c = 0; c < 6; ++c) grad->v[6 + c] += row_dots(Y, ldk, ket->density + (c + 1) * Hk, 7 * Hk, nket, Hk);
}

void VaiajakaxylD(QuartetHessian* hess, const double* density, const CoulombAttenuation* att,
                  const PrimitivePair* bra, const PrimitivePair* ket, int nbra, Threshold threshold, int nket) {
  Quartet q;
  if (!setup(&q, bra, ket, threshold)) return;
  const int Lb = bra->L, Lk = ket->L, n = Lb + Lk - 2;
  check_degrees(Lb, Lk, n);
  const int Hb = h3(Lb), Hk = h3(Lk), Hk1 = h3(Lk - 1);
  const int ldb = hermite_ld(Lb), ldk = hermite_ld(Lk), ldk1 = hermite_ld(Lk - 1);
  const int64_t sb = 28 * int64_t{Hb}, sk = 28 * int64_t{Hk};
  const int64_t side =
      std::max({side_work(Lk - 2, Lb), side_work(Lb - 2, Lk), side_work(Lb - 1, Lk - 1)});
  const int64_t rows = std::max(int64_t{nket} * ldb, int64_t{nbra} * ldk);
  const int64_t weighed = std::max(int64_t{nbra} * ldb, int64_t{nket} * ldk);
  CoulombScratch w(rows + weighed + side, n);
  double* A = w.work;
  double* Y = A + rows;
  double* work = Y + weighed;
  coulomb_boys(w.boys, n, q.R2, q.alpha, q.s, att);
  Wint(w.cube, w.boys, q.R, n);
  double* h = hess->v;
  // Second derivatives on the bra centres against the ket value.
  side_values(A, w.cube, ket->density, sk, nket, Lk - 2, Lb, Parity::kSource, work);
  weigh_rows(Y, density, A, nbra, nket, ldb, 0);
  for (int s = 7; s < 28; ++s) h[s < 19 ? s - 7 : 24 + s - 19] += row_dots(Y, ldb, bra->density + s * Hb, sb, nbra, Hb);
  // On the ket centres against the bra value.
  side_values(A, w.cube, bra->density, sb, nbra, Lb - 2, Lk, Parity::kDestination, work);
  weigh_rows(Y, density, A, nket, nbra, ldk, 1);
  for (int s = 7; s < 28; ++s)
    h[s < 19 ? 12 + s - 7 : 69 + s - 19] += row_dots(Y, ldk, ket->density + s * Hk, sk, nket, Hk);
  // Mixed bra-ket: every bra first-derivative set against every ket one.
  for (int c = 1; c <= 6; ++c) {
    side_values(A, w.cube, bra->density + c * Hb, sb, nbra, Lb - 1, Lk - 1, Parity::kDestination, work);
    weigh_rows(Y, density, A, nket, nbra, ldk1, 1);
    for (int d = 1; d <= 6; ++d) {
      const int a = (c - 1) % 3, k = (d - 1) % 3;  // directions on the bra and ket centre
      const int base = c <= 3 ? (d <= 3 ? 33 : 51) : (d <= 3 ? 42 : 60);
      h[base + a + 3 * k] += row_dots(Y, ldk1, ket->density + d * Hk, sk, nket, Hk1);
    }
  }
}

int Vhaiajakal(double* out, const PrimitivePair* bra, const PrimitivePair* ket, int nbra, int nket,
               Threshold threshold) {
  Quartet q;
  if (!setup(&q, bra, ket, threshold)) return 1;
  const int Lb = bra->L, Lk = ket->L, n = Lb + Lk;
  check_degrees(Lb, Lk, n);
  const int Hb = h3(Lb), Hk = h3(Lk), ldb = hermite_ld(Lb), ldk = hermite_ld(Lk);
  const int64_t nn = int64_t{nbra} * nket;
  const int64_t side = std::max(side_work(Lk, Lb), side_work(Lb, Lk));
  CoulombScratch w(int64_t{nket + nbra} * (ldb + ldk) + side, n);
  double* A = w.work;
  double* P = A + int64_t{nket} * ldb;
  double* B = P + int64_t{nbra} * ldb;
  double* Pk = B + int64_t{nbra} * ldk;
  double* work = Pk + int64_t{nket} * ldk;
  Fint(w.boys, n, q.R2, q.alpha, q.s);
  Wint(w.cube, w.boys, q.R, n);
  side_values(A, w.cube, ket->density, 4 * Hk, nket, Lk, Lb, Parity::kSource, work);
  for (int c = 0; c < 3; ++c) {
    pad_rows(P, bra->density + (c + 1) * Hb, 4 * Hb, nbra, Lb);
    dot_rows(out + c * nn, nbra, 1, A, nket, P, nbra, ldb);
  }
  side_values(B, w.cube, bra->density, 4 * Hb, nbra, Lb, Lk, Parity::kDestination, work);
  for (int c = 0; c < 3; ++c) {
    pad_rows(Pk, ket->density + (c + 1) * Hk, 4 * Hk, nket, Lk);
    dot_rows(out + (3 + c) * nn, 1, nbra, B, nbra, Pk, nket, ldk);
  }
  return 0;
}

}  // namespace qv
