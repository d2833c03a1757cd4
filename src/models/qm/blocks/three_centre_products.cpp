// Three-centre products of two-centre blocks. Each factor is a block of
// qm_Hij (differentiated at its first position), so the derivatives of a
// product follow from the product rule with the sign of each factor's
// dependence on the two atoms. Tests: tests/models/qm/blocks/three_centre_products_test.cpp.
#include "models/qm/blocks/three_centre_products.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "models/qm/blocks/one_centre_blocks.hpp"
#include "models/qm/blocks/radial_functions.hpp"
#include "models/qm/blocks/tensor_layouts.hpp"
#include "models/qm/blocks/two_centre_block.hpp"

namespace qv {

namespace {

// Number of harmonics of degrees 0 to L, for example 1 + 3 + 5 = 9 for L = 2.
int sq(int L) { return (L + 1) * (L + 1); }

// A block with its derivatives: v, d[3], dd[6] (as the order asks).
struct Blk {
  // rows and cols are the sizes of a single block; d and dd hold 3 and 6 such blocks one after
  // another. They stay empty below order 1 and 2, so D and DD may be used just when the order
  // asked for them.
  int rows = 0, cols = 0;
  std::vector<double> v, d, dd;
  const double* D(int c) const { return d.data() + c * rows * cols; }
  const double* DD(int p) const { return dd.data() + p * rows * cols; }
};

// Derivatives are by r1, the first position. The blocks depend on r1 - r2, so a caller that needs
// the derivative by r2 flips the sign of d and keeps dd.
Blk hij(const double* r1, const double* r2, const char* list, const double* s1, const double* s2, double cut,
        const double* extra, int L1, int L2, int mode, int order) {
  Blk b;
  b.rows = sq(L1);
  b.cols = sq(L2);
  const int n = b.rows * b.cols;
  b.v.assign(n, 0.0);
  // A call of qm_Hij writes the results of one order and not the lower ones, hence a separate call
  // for the value and for each derivative.
  qm_Hij(b.v.data(), r1, r2, list, s1, s2, cut, extra, L1, L2, mode, 1, 0);
  if (order >= 1) {
    b.d.assign(3 * n, 0.0);
    qm_Hij(b.d.data(), r1, r2, list, s1, s2, cut, extra, L1, L2, mode, 1, 1);
  }
  if (order >= 2) {
    b.dd.assign(6 * n, 0.0);
    qm_Hij(b.dd.data(), r1, r2, list, s1, s2, cut, extra, L1, L2, mode, 1, 2);
  }
  return b;
}

// Multiplies every column of the block (and its derivatives) by h.
void columns(Blk& b, const std::vector<double>& h) {
  auto scale = [&](std::vector<double>& m) {
    // The modulo makes the column index start again in each derivative block: with 4 rows and 4
    // columns, k = 21 gives 21 / 4 = 5 and 5 % 4 = 1, column 1 of the second block. An empty
    // vector is left as it is.
    for (size_t k = 0; k < m.size(); ++k) m[k] *= h[(k / b.rows) % b.cols];
  };
  scale(b.v);
  scale(b.d);
  scale(b.dd);
}

// out (ra x rb) = s A B^T, A ra x k, B rb x k (first index fastest); added.
void abt(double* out, const double* A, const double* B, int ra, int rb, int k, double s) {
  for (int q = 0; q < rb; ++q)
    for (int p = 0; p < ra; ++p) {
      double t = 0;
      for (int m = 0; m < k; ++m) t += A[p + ra * m] * B[q + rb * m];
      out[p + ra * q] += s * t;
    }
}

// out (ra x rb) = s A M, A ra x k, M k x rb; added.
void ab(double* out, const double* A, const double* M, int ra, int k, int rb, double s) {
  for (int q = 0; q < rb; ++q)
    for (int p = 0; p < ra; ++p) {
      double t = 0;
      for (int m = 0; m < k; ++m) t += A[p + ra * m] * M[m + k * q];
      out[p + ra * q] += s * t;
    }
}

int results(int order) { return order == 0 ? 1 : order == 1 ? 6 : 21; }

}  // namespace

// Both factors have atom k in second place, so their own derivatives are already by ri and rj and
// no sign flips are needed. Derivatives by rk are not returned.
void qm_SikSjkHk(double* out, const double* ri, const double* rj, const double* rk, const char* listIK,
                 const char* listJK, double cutIK, double cutJK, const double* hk, const double* shellsI,
                 const double* shellsJ, const double* shellsK, int Li, int Lj, int Lk, int modeIK, int modeJK,
                 int order) {
  Blk A = hij(ri, rk, listIK, shellsI, shellsK, cutIK, nullptr, Li, Lk, modeIK, order);
  const Blk B = hij(rj, rk, listJK, shellsJ, shellsK, cutJK, nullptr, Lj, Lk, modeJK, order);
  // A null hk means unit weights. Scaling A alone is enough, as the weight enters once per column
  // k, and it may scale the derivatives too because h does not depend on the positions.
  if (hk) {
    std::vector<double> h(sq(Lk));
    qm_Hi(h.data(), hk, Lk);
    columns(A, h);
  }
  const int ra = A.rows, rb = B.rows, k = A.cols, n = ra * rb;
  // abt adds to its target, so out has to be cleared first.
  for (int q = 0; q < results(order) * n; ++q) out[q] = 0;
  if (order == 0) return abt(out, A.v.data(), B.v.data(), ra, rb, k, 1);
  if (order == 1) {
    for (int c = 0; c < 3; ++c) {
      // Only A depends on ri and only B on rj, so each first derivative is a single product.
      abt(out + c * n, A.D(c), B.v.data(), ra, rb, k, 1);
      abt(out + (3 + c) * n, A.v.data(), B.D(c), ra, rb, k, 1);
    }
    return;
  }
  for (int p = 0; p < 6; ++p) {
    abt(out + p * n, A.DD(p), B.v.data(), ra, rb, k, 1);
    // The atom 2 part starts at 15, after 6 packed results of atom 1 and 9 mixed ones.
    abt(out + (15 + p) * n, A.v.data(), B.DD(p), ra, rb, k, 1);
  }
  // The mixed block has t running fastest for atom 1, hence A by t and B by s.
  for (int s = 0; s < 3; ++s)
    for (int t = 0; t < 3; ++t) abt(out + (6 + 3 * s + t) * n, A.D(t), B.D(s), ra, rb, k, 1);
}

void qm_Bij(double* out, const double* ri, const double* rj, const double* ai, const double* aj, int Li,
            double cutoff, int Lj, int order) {
  if (Li < 0 || Lj < 0) return;
  const double R[3] = {ri[0] - rj[0], ri[1] - rj[1], ri[2] - rj[2]};
  double r, u[3], h[6];
  qm_rxx(&r, u, h, R, order);
  // A record built here, with 1.0 in its first two doubles and zero bytes after them, lets the
  // pair factor go through the same radial routine as the stored records.
  alignas(8) char rec[48] = {};
  const double one = 1;
  std::memcpy(rec, &one, 8);
  std::memcpy(rec + 8, &one, 8);
  const int R1 = sq(Li), n = R1 * sq(Lj);
  for (int lb = 0; lb <= Lj; ++lb)
    for (int la = 0; la <= Li; ++la) {
      // Harmonic mean of the two shell exponents, for example 2 * 1 * 3 / (1 + 3) = 1.5. Their sum
      // must not be zero.
      const double x = 2 * ai[la] * aj[lb] / (ai[la] + aj[lb]);
      double g[3] = {0, 0, 0};
      // The null pointers tell the routine which derivatives are not wanted; the matching g
      // entries stay 0.
      qm_fbij(&g[0], order >= 1 ? &g[1] : nullptr, order >= 2 ? &g[2] : nullptr, rec, x, 1.0, r, cutoff);
      double comp[6];
      int count = 1;
      if (order == 0) {
        comp[0] = g[0];
      } else if (order == 1) {
        count = 3;
        for (int c = 0; c < 3; ++c) comp[c] = u[c] * g[1];
      } else {
        count = 6;
        for (int a = 0; a < 3; ++a)
          for (int b = 0; b <= a; ++b) comp[qm_pair(a, b)] = u[a] * u[b] * g[2] + h[qm_pair(a, b)] * g[1];
      }
      // One radial value fills the whole (2 la + 1) x (2 lb + 1) part of a shell pair, so the
      // factor has no angular dependence. The values are assigned, and out needs no clearing.
      for (int c = 0; c < count; ++c)
        for (int q = lb * lb; q < (lb + 1) * (lb + 1); ++q)
          for (int p = la * la; p < (la + 1) * (la + 1); ++p) out[c * n + p + R1 * q] = comp[c];
    }
}

void qm_SikSjkHkBij(double* out, const double* ri, const double* rj, const double* rk, const char* listIK,
                    const char* listJK, double cutIK, double cutJK, double cutIJ, const double* hk,
                    const double* shellsI, const double* shellsJ, const double* shellsK, const double* ai,
                    const double* aj, int Li, int Lj, int Lk, int order) {
  const int n = sq(Li) * sq(Lj);
  // X holds the results of the requested order alone, so the product rule needs x0, and X1 for
  // order 2, from further calls with lower order.
  std::vector<double> X(results(order) * n), x0(n), B(n), dB(3 * n), ddB(6 * n);
  qm_SikSjkHk(X.data(), ri, rj, rk, listIK, listJK, cutIK, cutJK, hk, shellsI, shellsJ, shellsK, Li, Lj, Lk, 1, 1,
              order);
  qm_Bij(B.data(), ri, rj, ai, aj, Li, cutIJ, Lj, 0);
  if (order == 0) {
    // The product is taken element by element, not as a matrix product.
    for (int q = 0; q < n; ++q) out[q] = X[q] * B[q];
    return;
  }
  qm_SikSjkHk(x0.data(), ri, rj, rk, listIK, listJK, cutIK, cutJK, hk, shellsI, shellsJ, shellsK, Li, Lj, Lk, 1, 1,
              0);
  qm_Bij(dB.data(), ri, rj, ai, aj, Li, cutIJ, Lj, 1);
  if (order == 1) {
    for (int c = 0; c < 3; ++c)
      for (int q = 0; q < n; ++q) {
        out[c * n + q] = X[c * n + q] * B[q] + x0[q] * dB[c * n + q];
        // B depends on ri - rj, so its derivative by rj is -dB.
        out[(3 + c) * n + q] = X[(3 + c) * n + q] * B[q] - x0[q] * dB[c * n + q];
      }
    return;
  }
  std::vector<double> X1(6 * n);
  qm_SikSjkHk(X1.data(), ri, rj, rk, listIK, listJK, cutIK, cutJK, hk, shellsI, shellsJ, shellsK, Li, Lj, Lk, 1, 1,
              1);
  qm_Bij(ddB.data(), ri, rj, ai, aj, Li, cutIJ, Lj, 2);
  const double* Xi = X1.data();          // dX/dri_c at c n
  const double* Xj = X1.data() + 3 * n;  // dX/drj_c
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b <= a; ++b) {
      const int p = qm_pair(a, b);
      for (int q = 0; q < n; ++q) {
        // Usual four terms of a second derivative of a product; Xi and dB appear in both pairings
        // of a and b.
        out[p * n + q] = X[p * n + q] * B[q] + Xi[b * n + q] * dB[a * n + q] + Xi[a * n + q] * dB[b * n + q] +
                         x0[q] * ddB[p * n + q];
        // For atom 2 the first derivatives of B change sign, while its second derivative has the
        // sign flipped twice and stays positive.
        out[(15 + p) * n + q] = X[(15 + p) * n + q] * B[q] - Xj[b * n + q] * dB[a * n + q] -
                                Xj[a * n + q] * dB[b * n + q] + x0[q] * ddB[p * n + q];
      }
    }
  for (int s = 0; s < 3; ++s)
    for (int t = 0; t < 3; ++t)
      for (int q = 0; q < n; ++q)
        out[(6 + 3 * s + t) * n + q] = X[(6 + 3 * s + t) * n + q] * B[q] - Xi[t * n + q] * dB[s * n + q] +
                                       Xj[s * n + q] * dB[t * n + q] - x0[q] * ddB[qm_pair(s, t) * n + q];
}

void qm_SkiSkjHij(double* out, const double* ri, const double* rj, const double* rk, const char* listKI,
                  const char* listKJ, double cutIJ, double cutKI, double cutKJ, const char* listIJ, int Li, int Lj,
                  int Lk, int order) {
  // A and C are differentiated by rk, their first position, so their first derivatives by ri and
  // rj take a minus sign; H is differentiated by ri and takes the minus for rj.
  const Blk A = hij(rk, ri, listKI, nullptr, nullptr, cutKI, nullptr, Lk, Li, 1, order);  // S_ki, k x i
  const Blk C = hij(rk, rj, listKJ, nullptr, nullptr, cutKJ, nullptr, Lk, Lj, 1, order);  // S_kj, k x j
  const Blk H = hij(ri, rj, listIJ, nullptr, nullptr, cutIJ, nullptr, Li, Lj, 1, order);  // H_ij, i x j
  const int nk = sq(Lk), ni = sq(Li), nj = sq(Lj), n = nk * nk;
  for (int q = 0; q < results(order) * n; ++q) out[q] = 0;
  std::vector<double> M(nk * nj);
  // out += s P Q R^T with P (k x i), Q (i x j), R (k x j).
  auto term = [&](double* o, const double* P, const double* Q, const double* R, double s) {
    // M is scratch shared by all terms and ab adds to it, so it is cleared on each call, whereas o
    // keeps its earlier terms.
    std::fill(M.begin(), M.end(), 0.0);
    ab(M.data(), P, Q, nk, ni, nj, 1.0);
    abt(o, M.data(), R, nk, nk, nj, s);
  };
  const double *Sv = A.v.data(), *Hv = H.v.data(), *Tv = C.v.data();
  if (order == 0) return term(out, Sv, Hv, Tv, 1);
  if (order == 1) {
    for (int c = 0; c < 3; ++c) {
      // ri enters through H (+) and S_ki (-), rj through H (-) and S_kj (-).
      term(out + c * n, Sv, H.D(c), Tv, 1);
      term(out + c * n, A.D(c), Hv, Tv, -1);
      term(out + (3 + c) * n, Sv, H.D(c), Tv, -1);
      term(out + (3 + c) * n, Sv, Hv, C.D(c), -1);
    }
    return;
  }
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b <= a; ++b) {
      const int p = qm_pair(a, b);
      double* oi = out + p * n;
      // Pure second derivatives keep their sign; the mixed ones with H pair a minus from A with a
      // plus from H.
      term(oi, A.DD(p), Hv, Tv, 1);
      term(oi, Sv, H.DD(p), Tv, 1);
      term(oi, A.D(a), H.D(b), Tv, -1);
      term(oi, A.D(b), H.D(a), Tv, -1);
      double* oj = out + (15 + p) * n;
      term(oj, Sv, H.DD(p), Tv, 1);
      term(oj, Sv, Hv, C.DD(p), 1);
      // By rj both H and C carry a minus, so their mixed terms are positive.
      term(oj, Sv, H.D(a), C.D(b), 1);
      term(oj, Sv, H.D(b), C.D(a), 1);
    }
  for (int s = 0; s < 3; ++s)
    for (int t = 0; t < 3; ++t) {
      double* o = out + (6 + 3 * s + t) * n;
      // Signs by factor: A by t and H by s are both negative and give a plus, as do A and C; H
      // twice gives a minus, and H by t with C by s a minus.
      term(o, A.D(t), H.D(s), Tv, 1);
      term(o, A.D(t), Hv, C.D(s), 1);
      term(o, Sv, H.DD(qm_pair(s, t)), Tv, -1);
      term(o, Sv, H.D(t), C.D(s), -1);
    }
}

void qm_EkSkiSkj(double* out, const double* ri, const double* rj, const double* rk, const char* listKI,
                 const char* listKJ, double cutKI, double cutKJ, const double* hk, const double* extraI,
                 const double* extraJ, const double* shellsK, int Lk, int order) {
  // Second degree 0 makes each block a single column of (Lk + 1)^2 values. Mode -1 takes the
  // second partner's constants from extraI and extraJ instead of a shell table.
  Blk vi = hij(rk, ri, listKI, shellsK, nullptr, cutKI, extraI, Lk, 0, -1, order);
  const Blk vj = hij(rk, rj, listKJ, shellsK, nullptr, cutKJ, extraJ, Lk, 0, -1, order);
  const int nk = sq(Lk);
  std::vector<double> h(nk);
  // Unlike in qm_SikSjkHk, hk is used without a null test here and must be given.
  qm_Hi(h.data(), hk, Lk);
  auto dot = [&](const double* a, const double* b) {
    double s = 0;
    for (int p = 0; p < nk; ++p) s += a[p] * h[p] * b[p];
    return s;
  };
  if (order == 0) {
    out[0] = dot(vi.v.data(), vj.v.data());
    return;
  }
  if (order == 1) {
    for (int c = 0; c < 3; ++c) {
      // The vectors are differentiated by rk, so one derivative by ri or rj brings a minus; in the
      // second derivatives below the two signs cancel.
      out[c] = -dot(vi.D(c), vj.v.data());
      out[3 + c] = -dot(vj.D(c), vi.v.data());
    }
    return;
  }
  for (int p = 0; p < 6; ++p) {
    out[p] = dot(vi.DD(p), vj.v.data());
    out[15 + p] = dot(vj.DD(p), vi.v.data());
  }
  for (int s = 0; s < 3; ++s)
    for (int t = 0; t < 3; ++t) out[6 + 3 * s + t] = dot(vi.D(t), vj.D(s));
}

}  // namespace qv
