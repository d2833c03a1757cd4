// Two-centre repulsion tensors. Every shell combination is built in the
// pair frame from one radial function per coupled pair of multipole degrees
// and bond-axis projection, then turned into the molecular frame with the
// derivative terms of the rotation and of the distance:
//   D_k = rot_k[V0] + u_k rot[V1],
//   D_kl = rot_kl[V0] + u_k rot_l[V1] + u_l rot_k[V1] + u_k u_l rot[V2] + r_kl rot[V1].
// Tests: tests/models/qm/blocks/two_centre_tensors_test.cpp (differences,
// rotating the pair rotates the tensor).
#include "models/qm/blocks/two_centre_tensors.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "integrals/auxiliary/harmonic_rotation.hpp"
#include "integrals/auxiliary/pair_frame.hpp"
#include "models/am/local_frame/coupled_blocks.hpp"
#include "models/qm/blocks/block_rotation.hpp"
#include "models/qm/blocks/radial_functions.hpp"
#include "models/qm/blocks/tensor_layouts.hpp"
#include "models/qm/parameters/parameter_block.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// Pair geometry shared by the shell combinations of one call: distance r, unit vector e and the
// packed second derivatives hr of r for R = xA - xB, plus the rotation matrices by degree. H
// points into the object's own rot array, so a copied Frame would still refer to its source; build
// it once and pass it by reference.
struct Frame {
  double r, e[3], hr[6];
  // Degrees 0 to 3, each with room for 10 matrices (the value, 3 first and 6 second derivatives)
  // of up to 7 x 7 = 49 elements, so lmax may not exceed 3.
  double rot[4][10 * 49];
  double* H[4];
  Frame(const double* xA, const double* xB, int lmax, int u) {
    const double R[3] = {xA[0] - xB[0], xA[1] - xB[1], xA[2] - xB[2]};
    qm_rxx(&r, e, hr, R, u);
    double frame[90];
    Axyz2c(frame, R, u);
    for (int l = 0; l < 4; ++l) H[l] = rot[l];
    rotCll(H, frame, lmax, u);
  }
};

// Output components of nder over tensors of length len.
struct Outputs {
  // A null pointer marks an order that is not wanted. With nder = -2 the value sits at T, the
  // three first derivatives start at T + len and the six second ones at T + 4 len, so T must hold
  // 10 len doubles; nder = 2 writes the six alone, from T.
  double* v = nullptr;
  double* d1 = nullptr;
  double* d2 = nullptr;
  Outputs(double* T, int nder, int64_t len) {
    if (nder == 0 || nder < 0) v = T;
    if (nder == 1) d1 = T;
    if (nder < 0) d1 = T + len;
    if (nder == 2) d2 = T;
    if (nder == -2) d2 = T + 4 * len;
  }
};

// Rotates the local blocks V0 (and V1, V2 as u asks) of degrees l[0..3] and
// stores each wanted component through put(component tensor, block).
template <class Put>
void emit(const Frame& F, const int l[4], int u, double* V0, double* V1, double* V2, const Outputs& out,
          int64_t len, Put put) {
  const int size = (2 * l[0] + 1) * (2 * l[1] + 1) * (2 * l[2] + 1) * (2 * l[3] + 1);
  const double* R[4] = {F.H[l[0]], F.H[l[1]], F.H[l[2]], F.H[l[3]]};
  // The 13 blocks are 3 + 6 + 3 for the derivative sets and one, C, that is refilled for each
  // derivative component, so put must be done with its block when it returns.
  double* w = arena_alloc<double>(13 * size);
  double* D0 = w;               // rot_k[V0]
  double* DD0 = D0 + 3 * size;  // rot_kl[V0]
  double* D1 = DD0 + 6 * size;  // rot_k[V1]
  double* C = D1 + 3 * size;
  // The rotations work in place: after them V0, V1 and V2 hold molecular-frame blocks, which the
  // sums below rely on.
  if (u == 0) {
    qm_vcccc(V0, R[0], R[1], R[2], R[3], l[0], l[1], l[2], l[3]);
  } else {
    if (u == 2) {
      qm_vccccxx(V0, D0, DD0, R[0], R[1], R[2], R[3], l[0], l[1], l[2], l[3], 3);
      // V2 enters the second derivatives only through u_k u_l rot[V2] and needs no rotation
      // derivatives, whereas V1 also needs its first ones for the cross terms.
      qm_vcccc(V2, R[0], R[1], R[2], R[3], l[0], l[1], l[2], l[3]);
    } else {
      qm_vccccx(V0, D0, R[0], R[1], R[2], R[3], l[0], l[1], l[2], l[3], 3);
    }
    qm_vccccx(V1, D1, R[0], R[1], R[2], R[3], l[0], l[1], l[2], l[3], 3);
  }
  if (out.v) put(out.v, V0);
  if (out.d1)
    for (int a = 0; a < 3; ++a) {
      for (int q = 0; q < size; ++q) C[q] = D0[a * size + q] + F.e[a] * V1[q];
      put(out.d1 + a * len, C);
    }
  if (out.d2)
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b <= a; ++b) {
        // Lower triangle by rows: a = 2, b = 1 gives 3 + 1 = 4, the yz tensor.
        const int ab = a * (a + 1) / 2 + b;
        for (int q = 0; q < size; ++q)
          C[q] = DD0[ab * size + q] + F.e[b] * D1[a * size + q] + F.e[a] * D1[b * size + q] + F.e[b] * F.e[a] * V2[q] +
                 F.hr[ab] * V1[q];
        put(out.d2 + ab * len, C);
      }
  arena_free(w);
}

// Radial values f, f', f'' (arena, 3 (count + 1)) and the local blocks.
struct Local {
  // One arena allocation, owned through f, holds all six arrays. The destructor frees by f, so f
  // must keep its address, and a copy of the object would free it twice.
  double *f, *f1, *f2, *V0, *V1, *V2;
  Local(int count, int size) {
    f = arena_alloc<double>(3 * (count + 1) + 3 * size);
    f1 = f + count + 1;
    f2 = f1 + count + 1;
    V0 = f2 + count + 1;
    V1 = V0 + size;
    V2 = V1 + size;
  }
  ~Local() { arena_free(f); }
};

// The coupled pairs (k1, k2) of shells (l, k) on A and (j, i) on B in the
// order of the radial functions: total K ascending, then k1.
template <class Visit>
void coupled_pairs(int l, int k, int j, int i, Visit visit) {
  // Steps of 2 in K and k1 give k2 the parity of j + i without a test, so only its range is
  // checked. For l = k = j = i = 1 the visits are (0, 0), (0, 2), (2, 0) and (2, 2); with min(k1,
  // k2) + 1 projections each they make 1 + 1 + 1 + 3 = 6 radial values. The parameter records are
  // consumed in this order, so a change here would assign them to other degrees.
  const int lo1 = std::abs(l - k), hi1 = l + k, lo2 = std::abs(j - i), hi2 = j + i;
  for (int K = lo1 + lo2; K <= hi1 + hi2; K += 2)
    for (int k1 = lo1; k1 <= hi1; k1 += 2) {
      const int k2 = K - k1;
      if (k2 >= lo2 && k2 <= hi2) visit(K, k1, k2);
    }
}

// Position of the moment of degree k of the shell pair (x, y) in a list
// whose pairs run y = 0..Y outer, x = 0..(pair ? y : X) inner.
int moment(int x, int y, int k, int X, bool pair) {
  // Each pair (xx, yy) owns min(xx, yy) + 1 consecutive moments, of degrees |xx - yy| to xx + yy
  // in steps of 2. In the packed list, (1, 1) with k = 2 passes one entry each for (0, 0) and (0,
  // 1), then adds (2 - 0) / 2 = 1, which gives place 3.
  int at = 0;
  for (int yy = 0; yy <= y; ++yy)
    for (int xx = 0; xx <= (pair ? yy : X); ++xx) {
      if (xx == x && yy == y) return at + (k - std::abs(x - y)) / 2;
      at += std::min(xx, yy) + 1;
    }
  return at;
}

}  // namespace

// For each shell quartet it counts the records, evaluates the radial functions, fills the local
// blocks and lets emit rotate and store them. rec moves on by exactly the records of the quartet,
// so the nesting and bounds of the loops must match the parameter list. A negative degree returns
// before T is touched.
double qm_Riijj(double* T, const double* xA, const double* xB, const char* recs, const double* pA1,
                const double* pA2, double rc, const double* pB1, const double* pB2, const double* qA,
                const double* qB, int La, int Lb, int Lc, int Ld, int fAB, int fCD, int s, int g, int nder) {
  if (La < 0 || Lb < 0 || Lc < 0 || Ld < 0) return 0;
  if (!fAB && fCD) stop();
  const int u = std::abs(nder);
  const Frame F(xA, xB, std::max({La, Lb, Lc, Ld}), u);
  const int Na = (La + 1) * (La + 1), Nb = (Lb + 1) * (Lb + 1), Nc = (Lc + 1) * (Lc + 1), Nd = (Ld + 1) * (Ld + 1);
  // A pair from a single shell set is packed, which is why the loops stop at l <= k or j <= i
  // there. With four functions in each set, iijj takes 10 x 10 = 100 elements, ijjj 4 x 4 x 10 =
  // 160 and ijkl 256.
  const int64_t len = !fAB   ? packed_size(Nb) * packed_size(Nd)
                      : !fCD ? int64_t{Na} * Nb * packed_size(Nd)
                             : int64_t{Na} * Nb * Nc * Nd;
  const Outputs out(T, nder, len);
  const char* rec = recs;
  for (int i = 0; i <= Ld; ++i)
    for (int j = 0; j <= (fCD ? Lc : i); ++j)
      for (int k = 0; k <= Lb; ++k)
        for (int l = 0; l <= (fAB ? La : k); ++l) {
          int count = 0;
          coupled_pairs(l, k, j, i, [&](int, int k1, int k2) { count += std::min(k1, k2) + 1; });
          double scale = 1;
          // The flag of the first record decides for the whole quartet whether the per-shell
          // values apply; otherwise the scale stays 1. SA = 2 and SB = 6 give 12 / 8 = 1.5.
          if (pA1 && count > 0 && qmp::geti(rec, qmp::kPfStars) != 0) {
            const double SA = pA1[l] + pA2[k], SB = pB1[j] + pB2[i];
            scale = SA * SB / (SA + SB);
          }
          const int w[4] = {2 * l + 1, 2 * k + 1, 2 * j + 1, 2 * i + 1};
          const int size = w[0] * w[1] * w[2] * w[3];
          Local loc(count, size);
          int n = 0;
          coupled_pairs(l, k, j, i, [&](int K, int k1, int k2) {
            // K = 0 needs l = k and j = i and takes no moment product. Any higher K reads qA and
            // qB, which must then not be null.
            const double q = K > 0 ? qA[moment(l, k, k1, La, !fAB)] * qB[moment(j, i, k2, Lc, !fCD)] : 0.0;
            // n runs on across the visits, so f[n] belongs to record n; this loop must make as
            // many steps as the count above assumed.
            for (int m = 0; m <= std::min(k1, k2); ++m, ++n) {
              const char* p = rec + qmp::kPairRecordBytes * n;
              if (K == 0)
                qm_evij(&loc.f[n], &loc.f1[n], &loc.f2[n], p, !fAB && !fCD ? g : 0, u, scale, F.r, rc);
              else
                qm_fvij(&loc.f[n], &loc.f1[n], &loc.f2[n], p, K, g, scale, q, F.r, rc, u);
            }
          });
          rec += qmp::kPairRecordBytes * count;
          am_vmmimmj(loc.V0, loc.f, l, k, j, i, l + k + j + i, 1);
          if (u >= 1) am_vmmimmj(loc.V1, loc.f1, l, k, j, i, l + k + j + i, 1);
          if (u >= 2) am_vmmimmj(loc.V2, loc.f2, l, k, j, i, l + k + j + i, 1);
          const int deg[4] = {l, k, j, i};
          emit(F, deg, u, loc.V0, loc.V1, loc.V2, out, len, [&](double* t, double* B) {
            // The shells of lower degree fill the places before a shell, so degree l starts at
            // l^2: s at 0, p at 1, d at 4.
            const int o[4] = {l * l, k * k, j * j, i * i};
            if (!fAB)
              qm_moviijj(t, B, s >= 0 ? Nb : Nd, s, o[0], o[1], o[2], o[3], w[0], w[1], w[2], w[3], 0);
            else if (!fCD)
              qm_movijjj(t, B, Na, Nb, 1, o[0], o[1], o[2], o[3], w[0], w[1], w[2], w[3], 0);
            else
              qm_movijkl(t, B, Na, Nc, s >= 0 ? Na * Nb : Nc * Nd, s, o[0], o[1], o[2], o[3], w[0], w[1], w[2], w[3],
                         0);
          });
        }
  return 0;
}

void qm_Rijjj(double* T, const double* xA, const double* xB, const char* recs, const double* pA, const double* pB,
              double rc, int LA, int LB, int s, int nder) {
  if (LA < 0 || LB < 0) return;
  const int u = std::abs(nder);
  const Frame F(xA, xB, std::max(LA, LB), u);
  const int NA = (LA + 1) * (LA + 1), NB = (LB + 1) * (LB + 1);
  const int64_t len = int64_t{NA} * NB * packed_size(NB);
  const Outputs out(T, nder, len);
  const char* rec = recs;
  for (int i = 0; i <= LB; ++i)
    for (int j = 0; j <= i; ++j)
      for (int k = 0; k <= LB; ++k)
        for (int l = 0; l <= LA; ++l) {
          int count = 0;
          for (int I = std::abs(j - i); I <= j + i; I += 2)
            for (int J = std::abs(k - I); J <= k + I; J += 2) count += std::min(l, J) + 1;
          double alpha = 1, beta = 1;
          if (pA && count > 0 && qmp::geti(rec, qmp::kPfStars) != 0) {
            // pA and pB hold two numbers per shell. alpha is the harmonic mean of A's first number
            // and the average of the three on B, so K = 1 and H = 3 give 6 / 4 = 1.5; beta
            // multiplies the averaged second numbers by A's.
            const double K = pA[2 * l], H = (pB[2 * k] + pB[2 * j] + pB[2 * i]) / 3;
            alpha = 2 * K * H / (K + H);
            beta = (pB[2 * k + 1] + pB[2 * j + 1] + pB[2 * i + 1]) / 3 * pA[2 * l + 1];
          }
          const int w[4] = {2 * l + 1, 2 * k + 1, 2 * j + 1, 2 * i + 1};
          Local loc(count, w[0] * w[1] * w[2] * w[3]);
          // Orders that are not wanted get null and leave f1 or f2 unset, so the local blocks
          // below are built under the same tests of u.
          for (int n = 0; n < count; ++n)
            qm_fbij(&loc.f[n], u >= 1 ? &loc.f1[n] : nullptr, u >= 2 ? &loc.f2[n] : nullptr,
                    rec + qmp::kPairRecordBytes * n, alpha, beta, F.r, rc);
          rec += qmp::kPairRecordBytes * count;
          am_vmmijmmjj(loc.V0, loc.f, l, k, j, i);
          if (u >= 1) am_vmmijmmjj(loc.V1, loc.f1, l, k, j, i);
          if (u >= 2) am_vmmijmmjj(loc.V2, loc.f2, l, k, j, i);
          const int deg[4] = {l, k, j, i};
          emit(F, deg, u, loc.V0, loc.V1, loc.V2, out, len, [&](double* t, double* B) {
            qm_movijjj(t, B, NA, NB, s, l * l, k * k, j * j, i * i, w[0], w[1], w[2], w[3], 0);
          });
        }
}

// A function on A and one on B form a compound index, and the tensor is packed over pairs of
// these. The bounds on b and a therefore visit each pair of shell pairs once: for LA = 1 and LB =
// 0, (a, c) takes (0, 0), (0, 1) and (1, 1).
void qm_Rijij(double* T, const double* xA, const double* xB, const char* recs, int LA, int LB, double rc, int s,
              int nder) {
  if (LA < 0 || LB < 0) return;
  const int u = nder > 0 ? nder : 0;
  const Frame F(xA, xB, std::max(LA, LB), u);
  const int NA = (LA + 1) * (LA + 1), NB = (LB + 1) * (LB + 1);
  const int64_t len = packed_size(int64_t{NA} * NB);
  const Outputs out(T, u, len);
  const char* rec = recs;
  for (int d = 0; d <= LB; ++d)
    for (int c = 0; c <= LA; ++c)
      for (int b = 0; b <= d; ++b)
        for (int a = 0; a <= (b == d ? c : LA); ++a) {
          int count = 0;
          coupled_pairs(a, c, b, d, [&](int, int k1, int k2) { count += std::min(k1, k2) + 1; });
          const int wa = 2 * a + 1, wb = 2 * b + 1, wc = 2 * c + 1, wd = 2 * d + 1;
          Local loc(count, wa * wb * wc * wd);
          for (int n = 0; n < count; ++n)
            qm_fbij(&loc.f[n], u >= 1 ? &loc.f1[n] : nullptr, u >= 2 ? &loc.f2[n] : nullptr,
                    rec + qmp::kPairRecordBytes * n, 1.0, 1.0, F.r, rc);
          rec += qmp::kPairRecordBytes * count;
          am_vmmimmj(loc.V0, loc.f, a, c, b, d, a + b + c + d, 0);
          if (u >= 1) am_vmmimmj(loc.V1, loc.f1, a, c, b, d, a + b + c + d, 0);
          if (u >= 2) am_vmmimmj(loc.V2, loc.f2, a, c, b, d, a + b + c + d, 0);
          const int deg[4] = {a, c, b, d};  // the block's index order
          // The block keeps indices of the same atom together (a, c, b, d), whereas qm_movijij
          // takes offsets and widths in the tensor's order a, b, c, d.
          emit(F, deg, u, loc.V0, loc.V1, loc.V2, out, len, [&](double* t, double* B) {
            qm_movijij(t, B, s >= 0 ? NA : NB, s >= 0 ? 2 : -2, a * a, b * b, c * c, d * d, wa, wb, wc, wd, 0);
          });
        }
}

// The derivatives divide by r, so the two centres must be distinct when nder >= 1; the value alone
// has no such need. Second derivatives follow the gradient in packed order, with yz at 4 + 4 = 8.
double qm_sRij(double* out, const double* xA, const double* xB, int nder, double w) {
  const double R[3] = {xA[0] - xB[0], xA[1] - xB[1], xA[2] - xB[2]};
  const double r = std::sqrt(R[0] * R[0] + R[1] * R[1] + R[2] * R[2]);
  out[0] = std::erf(w * r);
  if (nder >= 1) {
    // c is the derivative of erf(w r) by r; times the unit vector R / r it gives the gradient.
    const double c = 2 / std::sqrt(3.141592653589793) * w * std::exp(-(w * r) * (w * r));
    for (int k = 0; k < 3; ++k) out[1 + k] = c * R[k] / r;
    if (nder >= 2) {
      // Differentiating c R_a / r gives c / r on the diagonal plus f R_a R_b, where f = (c' - c /
      // r) / r^2 and c' = -2 w^2 r c.
      const double g = c / r, f = (c * (-2 * w * w * r) - g) / (r * r);
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b <= a; ++b) out[4 + a * (a + 1) / 2 + b] = f * R[a] * R[b] + (a == b ? g : 0.0);
    }
  }
  return out[0];
}

// Moves A alone along each axis and prints the largest deviation ahead of each analytic matrix.
// With nder = -1 a call returns value and gradient together, so the same two displaced tensors
// check the first derivatives and, through the gradients, the second ones.
void qm_Rijjj_test(const double* xA, const double* xB, const char* recs, int LA, int LB, int s, double rc) {
  const int NA = (LA + 1) * (LA + 1), NB = (LB + 1) * (LB + 1);
  const int64_t len = int64_t{NA} * NB * packed_size(NB);
  std::vector<double> g(3 * len), h(6 * len), p(4 * len), m(4 * len);
  qm_Rijjj(g.data(), xA, xB, recs, nullptr, nullptr, rc, LA, LB, s, 1);
  qm_Rijjj(h.data(), xA, xB, recs, nullptr, nullptr, rc, LA, LB, s, 2);
  const char xyz[3] = {'x', 'y', 'z'};
  for (int c = 0; c < 3; ++c) {
    double x[3] = {xA[0], xA[1], xA[2]};
    x[c] = xA[c] + 1e-4;
    qm_Rijjj(p.data(), x, xB, recs, nullptr, nullptr, rc, LA, LB, s, -1);
    x[c] = xA[c] - 1e-4;
    qm_Rijjj(m.data(), x, xB, recs, nullptr, nullptr, rc, LA, LB, s, -1);
    double mx = 0;
    // The factor 5000 is 1 / (2 x 1e-4), the inverse distance between the two displaced points.
    for (int64_t k = 0; k < len; ++k) mx = std::max(mx, std::fabs((p[k] - m[k]) * 5000 - g[c * len + k]));
    std::printf("R%c: max=%12.10lf\n", xyz[c], mx);
    prmat(g.data() + c * len, NA * NB, static_cast<int>(packed_size(NB)), 0);
    for (int e = 0; e < 3; ++e) {
      // Only one of xy and yx is stored, so (0, 1) and (1, 0) are both compared with tensor 1.
      const int ce = c >= e ? c * (c + 1) / 2 + e : e * (e + 1) / 2 + c;
      mx = 0;
      for (int64_t k = 0; k < len; ++k)
        mx = std::max(mx, std::fabs((p[(1 + e) * len + k] - m[(1 + e) * len + k]) * 5000 - h[ce * len + k]));
      std::printf("R%c%c: max=%12.10lf\n", xyz[c], xyz[e], mx);
      prmat(h.data() + ce * len, NA * NB, static_cast<int>(packed_size(NB)), 0);
    }
  }
}

}  // namespace qv
