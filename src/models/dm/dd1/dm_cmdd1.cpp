// One-centre multipoles of the dd1 state: Q = qma(D), D the density blocks
// of dm_dtdd1; Q is linear in D, so the adjoint and gradient forms are the
// block adjoints of dm_dtdd1.hpp for the block gradient uma(Vq). The
// constants are sqrt(12/5), sqrt(3/5), 1/sqrt(5) and 2/sqrt(5). Tested by
// tests/models/dm/multipoles_dd1_test.cpp.
#include "models/dm/dd1/dm_cmdd1.hpp"

#include <cmath>
#include <cstdio>

#include "models/dm/dd1/dm_dd1_vectors.hpp"
#include "models/dm/dd1/dm_dtdd1.hpp"
#include "models/dm/dd1/dm_efdd1.hpp"
#include "models/dm/dd1/dm_t0x.hpp"
#include "models/dm/dd1/dm_tadd1.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// The constants come in doubled pairs, kQ1 = 2 kQ2 and kQ3 = 2 kQ0. dm_qmd11 and dm_umd11 stay
// transposes of each other only while those ratios hold, so a change to one constant must be
// carried to its partner.
constexpr double kQ1 = 1.549193338482966;  // sqrt(12/5)
constexpr double kQ2 = 0.774596669241483;  // sqrt(3/5)
constexpr double kQ0 = 0.447213595499958;  // 1/sqrt(5)
constexpr double kQ3 = 0.894427190999916;  // 2/sqrt(5)

// Packed positions of the block elements (s, z, x, y).
constexpr int ss = 0, zs = 1, zz = 2, xs = 3, xz = 4, xx = 5, ys = 6, yz = 7, yx = 8, yy = 9;

// The monopole has no slot: L = 0 gives 0 values, L = 1 gives 3 and L = 2 gives 8. Each offset
// into a multipole vector in this code is a running sum of these counts.
int cm_multipole_count(int L) { return (L + 1) * (L + 1) - 1; }

// The scale factors s1, s2 of an element (last group of its va entry).
void cm_scales(double* s, const int32_t* elem, const DmData* b, int a) {
  // The two scales are adjacent: s[0] multiplies the dipole and s[1] the quadrupole, in dm_qma and
  // dm_uma alike.
  const double* va = dm_va(b, elem[a]) + 3 * dm_slot::va_c;
  s[0] = va[0];
  s[1] = va[1];
}

}  // namespace

// Off-diagonal elements are stored once but stand for two entries of the symmetric block, hence
// the factor 2 in the dipole and kQ1 = 2 kQ2 in the xz, yz and yx terms. B[ss] does not enter, and
// equal zz, xx and yy give a zero quadrupole. With B[zz] = 1 and the rest 0, quad[0] = 2/sqrt(5) =
// 0.894 and the other values vanish.
void dm_qmd11(double* dip, double* quad, const double* B) {
  dip[0] = 2 * B[zs];
  dip[1] = 2 * B[xs];
  dip[2] = 2 * B[ys];
  quad[0] = kQ0 * (2 * B[zz] - B[xx] - B[yy]);
  quad[1] = kQ1 * B[xz];
  quad[2] = kQ1 * B[yz];
  quad[3] = kQ2 * (B[xx] - B[yy]);
  quad[4] = kQ1 * B[yx];
}

// Each G element is chosen so that sum f_k G_k B_k, with f = 2 off the diagonal, equals dp . dip +
// qp . quad. Off-diagonal entries therefore carry half the plain derivative: dip[0] = 2 B[zs]
// gives G[zs] = dp[0], not 2 dp[0], and the kQ1 of quad[1] becomes kQ2. Diagonal entries keep the
// full derivative, so zz gets 2 kQ0 = kQ3. All ten elements are written, including the zero at ss.
void dm_umd11(double* G, const double* dp, const double* qp) {
  G[ss] = 0;
  G[zs] = dp[0];
  G[xs] = dp[1];
  G[ys] = dp[2];
  G[zz] = kQ3 * qp[0];
  G[xz] = kQ2 * qp[1];
  G[yz] = kQ2 * qp[2];
  G[xx] = kQ2 * qp[3] - kQ0 * qp[0];
  G[yy] = -kQ2 * qp[3] - kQ0 * qp[0];
  G[yx] = kQ2 * qp[4];
}

// Two offsets advance together, one through the multipole vector and one through the block vector.
// For codes (1, 0, 1) and orders (2, 1, 1), at is 0, 8, 11 and blk is 0, 10, 11. Q is added to, so
// a caller that wants plain values clears it first, as dm_cmdd1 does.
void dm_qma(double* Q, const double* D, const int32_t* codes, const int32_t* orders, const int32_t* elem,
            const DmData* b, int n) {
  int64_t at = 0, blk = 0;
  for (int a = 0; a < n; ++a) {
    const int L = orders[a];
    // One-orbital atoms and atoms of order 0 contribute nothing here, but both offsets below still
    // move past them; a one-orbital atom with L >= 1 keeps its multipole slots unchanged.
    if (codes[a] != 0 && L >= 1) {
      double s[2], dip[3], quad[5];
      cm_scales(s, elem, b, a);
      dm_qmd11(dip, quad, D + blk);
      for (int k = 0; k < 3; ++k) Q[at + k] += s[0] * dip[k];
      // Only the first 8 slots of an atom can receive values, so slots of orders above 2 are left
      // as they were.
      if (L >= 2)
        for (int k = 0; k < 5; ++k) Q[at + 3 + k] += s[1] * quad[k];
    }
    at += cm_multipole_count(L);
    blk += codes[a] != 0 ? 10 : 1;
  }
}

// The walk over atoms must match dm_qma step for step, with the same skip test, offsets and
// scales, or the two stop being transposes and the gradients no longer belong to Q.
void dm_uma(const double* Vq, double* G, const int32_t* codes, const int32_t* orders, const int32_t* elem,
            const DmData* b, int n) {
  int64_t at = 0, blk = 0;
  for (int a = 0; a < n; ++a) {
    const int L = orders[a];
    if (codes[a] != 0 && L >= 1) {
      // qp starts at zero because dm_umd11 reads all five values, while an atom of order 1 has no
      // quadrupole potentials to fill them.
      double s[2], dp[3], qp[5] = {0, 0, 0, 0, 0}, g[10];
      cm_scales(s, elem, b, a);
      // The scale goes on the potential before the transpose, which equals scaling the moment: Vq
      // . (s dip) = (s Vq) . dip.
      for (int k = 0; k < 3; ++k) dp[k] = s[0] * Vq[at + k];
      if (L >= 2)
        for (int k = 0; k < 5; ++k) qp[k] = s[1] * Vq[at + 3 + k];
      dm_umd11(g, dp, qp);
      for (int k = 0; k < 10; ++k) G[blk + k] += g[k];
    }
    at += cm_multipole_count(L);
    blk += codes[a] != 0 ? 10 : 1;
  }
}

void dm_cmdd1(double* Q, const double* d, const double* ang, const double* F, const double* axes, const double* xyz,
              const int32_t* codes, const int32_t* orders, const int32_t* elem, const DmData* b, int n) {
  int64_t m = 0;
  for (int a = 0; a < n; ++a) m += cm_multipole_count(orders[a]);
  // The clearing comes before the early return, so Q holds zeros rather than old contents when
  // there are no blocks to evaluate.
  for (int64_t k = 0; k < m; ++k) Q[k] = 0;
  const int64_t h = dm_dd1_sizes(codes, n).h;
  if (h == 0) return;
  double* D = arena_alloc<double>(h);
  dm_dtdd1(D, d, ang, F, axes, xyz, codes, n);
  dm_qma(Q, D, codes, orders, elem, b, n);
  arena_free(D);
}

// The chain rule runs backwards in two steps: dm_uma turns Vq into the block gradient G, then
// dm_dtydd1 carries G through the block map to the pair variables and targets. It also needs the
// current blocks D, which is why they are built first.
void dm_cmydd1(double* dEdd, double* dEdF, const double* Vq, const double* d, const double* ang, const double* P,
               const double* F, const double* axes, const double* xyz, const double* atomw, const int32_t* codes,
               const int32_t* orders, const int32_t* elem, const DmData* b, int n) {
  const int64_t h = dm_dd1_sizes(codes, n).h;
  if (h == 0) return;
  // D and G share one allocation, so the single arena_free(D) releases both.
  double* D = arena_alloc<double>(2 * h);
  double* G = D + h;
  // dm_uma adds into G, so it has to start from zero.
  for (int64_t k = 0; k < h; ++k) G[k] = 0;
  dm_dtdd1(D, d, ang, F, axes, xyz, codes, n);
  dm_uma(Vq, G, codes, orders, elem, b, n);
  dm_dtydd1(dEdd, dEdF, G, d, D, P, ang, axes, xyz, atomw, codes, n);
  arena_free(D);
}

// The path is that of dm_cmydd1 up to the block gradient; only the last step differs, with
// dm_dtdd1g contracting G with the coordinate derivatives of the blocks. With no blocks, g is left
// as it was.
void dm_cmdd1g(double* g, const double* Vq, const double* d, const double* ang, const double* P, const double* F,
               const double* axes, const double* xyz, const double* atomw, const int32_t* codes, const int32_t* orders,
               const int32_t* elem, const DmData* b, int n) {
  const int64_t h = dm_dd1_sizes(codes, n).h;
  if (h == 0) return;
  double* D = arena_alloc<double>(2 * h);
  double* G = D + h;
  for (int64_t k = 0; k < h; ++k) G[k] = 0;
  dm_dtdd1(D, d, ang, F, axes, xyz, codes, n);
  dm_uma(Vq, G, codes, orders, elem, b, n);
  dm_dtdd1g(g, G, d, D, P, ang, axes, xyz, atomw, codes, n);
  arena_free(D);
}

namespace {

// This is the length of one multipole vector, used as the stride between rows of QX and as the
// length of Vq . Q sums.
int64_t cm_length(const int32_t* orders, int n) {
  int64_t m = 0;
  for (int a = 0; a < n; ++a) m += cm_multipole_count(orders[a]);
  return m;
}

// The block gradient uma(Vq) and zero Eha and Eda weights, in one block
// (h + n1 + 2n doubles) the caller frees.
double* cm_gradient(const double* Vq, const int32_t* codes, const int32_t* orders, const int32_t* elem, const DmData* b,
                    int n) {
  // The layout is G (h), then the n1 and 2n zero weights that callers address as wh = G + h and wd
  // = wh + n1. The extra 1 keeps the request nonzero even when n = 0. A change of order here has
  // to be repeated in the three callers.
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t size = z.h + z.n1 + 2 * int64_t{n} + 1;
  double* G = arena_alloc<double>(size);
  for (int64_t k = 0; k < size; ++k) G[k] = 0;
  dm_uma(Vq, G, codes, orders, elem, b, n);
  return G;
}

}  // namespace

// Since Q is linear in D, the change of Q along a direction is dm_qma applied to the change of D.
// dm_dtxdd1 gives m block vectors, each h long, and row c of QX starts at c M.
void dm_cmxdd1(double* QX, const double* V, const double* FV, const double* d, const double* ang, const double* P,
               const double* F, const double* axes, const double* xyz, const double* atomw, const int32_t* codes,
               const int32_t* orders, const int32_t* elem, const DmData* b, int n, int m) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t h = z.h, M = cm_length(orders, n);
  // An early return leaves QX unchanged, which is right for an output that is added to.
  if (m < 1 || h == 0) return;
  double* D = arena_alloc<double>(h + int64_t{m} * h);
  double* DX = D + h;
  dm_dtdd1(D, d, ang, F, axes, xyz, codes, n);
  dm_dtxdd1(DX, V, FV, d, D, P, ang, axes, xyz, atomw, codes, n, m);
  for (int64_t c = 0; c < m; ++c) dm_qma(QX + c * M, DX + c * h, codes, orders, elem, b, n);
  arena_free(D);
}

void dm_cmdd1x(double* QX, const double* d, const double* ang, const double* P, const double* F, const double* axes,
               const double* xyz, const double* atomw, const int32_t* codes, const int32_t* orders, const int32_t* elem,
               const DmData* b, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t h = z.h, M = cm_length(orders, n), N = 3 * int64_t{n};
  // dm_qma adds, so the rows are cleared here, and ahead of the h test so that they are defined
  // even without blocks.
  for (int64_t k = 0; k < N * M; ++k) QX[k] = 0;
  if (h == 0) return;
  double* D = arena_alloc<double>(h + N * h);
  double* DX = D + h;
  dm_dtdd1(D, d, ang, F, axes, xyz, codes, n);
  dm_dtdd1x(DX, d, D, P, ang, axes, xyz, atomw, codes, n);
  // Row c belongs to coordinate c = 3 atom + axis; the derivative of multipole k is QX[c M + k].
  for (int64_t c = 0; c < N; ++c) dm_qma(QX + c * M, DX + c * h, codes, orders, elem, b, n);
  arena_free(D);
}

void dm_cmyxdd1(double* Y, double* yFV, const double* V, const double* FV, const double* Vq, const double* d,
                const double* ang, const double* P, const double* F, const double* axes, const double* xyz,
                const double* atomw, const int32_t* codes, const int32_t* orders, const int32_t* elem, const DmData* b,
                int n, int m) {
  // dm_cmydd1x calls dm_efgdd1 with null directions and m = 0 to get coordinate derivatives.
  // Without this guard, an empty direction set would arrive in that same form.
  if (m < 1 || V == nullptr) return;
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  double* G = cm_gradient(Vq, codes, orders, elem, b, n);
  const double *wh = G + z.h, *wd = wh + z.n1;
  // With the wh and wd weights zero, G is the only weight that differs from zero. The null third
  // argument is the Hessian slot that dm_cmdd1h fills.
  dm_efgdd1(Y, yFV, nullptr, V, FV, m, G, d, ang, P, F, axes, xyz, atomw, wh, wd, codes, n);
  arena_free(G);
}

void dm_cmydd1x(double* Yx, double* yFx, const double* Vq, const double* d, const double* ang, const double* P,
                const double* F, const double* axes, const double* xyz, const double* atomw, const int32_t* codes,
                const int32_t* orders, const int32_t* elem, const DmData* b, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  double* G = cm_gradient(Vq, codes, orders, elem, b, n);
  const double *wh = G + z.h, *wd = wh + z.n1;
  // Null directions with m = 0 select the coordinate derivatives, so Yx and yFx need 3n rows each.
  dm_efgdd1(Yx, yFx, nullptr, nullptr, nullptr, 0, G, d, ang, P, F, axes, xyz, atomw, wh, wd, codes, n);
  arena_free(G);
}

void dm_cmdd1h(double* H, const double* Vq, const double* d, const double* ang, const double* P, const double* F,
               const double* axes, const double* xyz, const double* atomw, const int32_t* codes, const int32_t* orders,
               const int32_t* elem, const DmData* b, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  double* G = cm_gradient(Vq, codes, orders, elem, b, n);
  const double *wh = G + z.h, *wd = wh + z.n1;
  // Both gradient outputs are null, leaving H as the sole result.
  dm_efgdd1(nullptr, nullptr, H, nullptr, nullptr, 0, G, d, ang, P, F, axes, xyz, atomw, wh, wd, codes, n);
  arena_free(G);
}

namespace {

// Vq . Q at (dv, Fv, x, ax); with re-solve the atomic stage is solved there
// from copies of ang and P (targets Fa), else the angles are held. Q (M) is
// written into Qout when given; scratch 2 n1 + h + M doubles.
double cm_value(double* Qout, double* scratch, bool resolve, const double* Vq, const double* dv, const double* Fv,
                const double* ang, const double* P, const double* Fa, const double* ax, const double* x,
                const double* atomw, const int32_t* codes, const int32_t* orders, const int32_t* elem, const DmData* b,
                int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t M = cm_length(orders, n);
  double* a = scratch;
  double* p = a + 2 * z.n1;
  double* Q = Qout != nullptr ? Qout : p + z.h;
  // The solve overwrites the angles and P, so it works on copies; the caller's values then serve
  // as the same starting point for every displaced evaluation.
  for (int64_t e = 0; e < 2 * z.n1; ++e) a[e] = ang[e];
  for (int64_t e = 0; e < z.h; ++e) p[e] = P[e];
  // The solve takes the targets Fa while dm_cmdd1 below takes Fv, so displacing Fv does not move
  // the angles.
  if (resolve) dm_atdd1(a, p, dv, Fa, ax, x, atomw, codes, n);
  dm_cmdd1(Q, dv, a, Fv, ax, x, codes, orders, elem, b, n);
  double v = 0;
  for (int64_t e = 0; e < M; ++e) v += Vq[e] * Q[e];
  return v;
}

}  // namespace

void dm_cmydd1_test(const double* Vq, const double* d, const double* ang, const double* P, const double* F,
                    const double* Fa, const double* axes, const double* xyz, const double* atomw, const int32_t* codes,
                    const int32_t* orders, const int32_t* elem, const DmData* b, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t L = z.L, M = cm_length(orders, n);
  // The terms follow the order of the pointers below: gd, gF, dv, Fv, then the 2 n1 + h + M
  // scratch doubles of cm_value. The final 1 keeps the size nonzero.
  const int64_t size = L + n + L + n + 2 * z.n1 + z.h + M + 1;
  double* gd = arena_alloc<double>(size);
  double *gF = gd + L, *dv = gF + n, *Fv = dv + L, *w = Fv + n;
  for (int64_t e = 0; e < size; ++e) gd[e] = 0;
  dm_cmydd1(gd, gF, Vq, d, ang, P, F, axes, xyz, atomw, codes, orders, elem, b, n);
  // The step is a power of two, and the factor 32768 = 2^15 in the differences is 1 / (2h).
  // Changing h means changing that factor too.
  constexpr double h = 0x1p-16;
  for (int i = 0; i < n; ++i) {
    // The full copy on each pass undoes the displacement of the previous target.
    for (int k = 0; k < n; ++k) Fv[k] = F[k];
    Fv[i] = F[i] + h;
    const double ep = cm_value(nullptr, w, false, Vq, d, Fv, ang, P, Fa, axes, xyz, atomw, codes, orders, elem, b, n);
    Fv[i] = F[i] - h;
    const double em = cm_value(nullptr, w, false, Vq, d, Fv, ang, P, Fa, axes, xyz, atomw, codes, orders, elem, b, n);
    // The value in parentheses is the analytic derivative minus the central difference, so it
    // should be close to zero.
    std::printf("yc(%2d) = %13.10lf (%13.10lf)\n", i + 1, gF[i], gF[i] - (ep - em) * 32768);
  }
  for (int64_t i = 0; i < L; ++i) {
    for (int64_t k = 0; k < L; ++k) dv[k] = d[k];
    dv[i] = d[i] + h;
    // The pair variables also act through the angles, so the stage is solved again at each
    // displaced point, unlike in the loop over targets.
    const double ep = cm_value(nullptr, w, true, Vq, dv, F, ang, P, Fa, axes, xyz, atomw, codes, orders, elem, b, n);
    dv[i] = d[i] - h;
    const double em = cm_value(nullptr, w, true, Vq, dv, F, ang, P, Fa, axes, xyz, atomw, codes, orders, elem, b, n);
    std::printf("yt(%2d) = %13.10lf (%13.10lf)\n", static_cast<int>(i + 1), gd[i], gd[i] - (ep - em) * 32768);
  }
  arena_free(gd);
}

void dm_cmdd1g_test(const double* Vq, const double* d, const double* ang, const double* P, const double* F,
                    const double* Fa, const double* axes, const double* xyz, const double* atomw, const int32_t* codes,
                    const int32_t* orders, const int32_t* elem, const DmData* b, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t N = 3 * int64_t{n}, M = cm_length(orders, n);
  // The 4 M covers Qp, Qm, fd and df; the tail after ax is the scratch of cm_value.
  const int64_t size = N + N * M + 4 * M + N + z.axes + 2 * z.n1 + z.h + M + 1;
  double* g = arena_alloc<double>(size);
  double *QX = g + N, *Qp = QX + N * M, *Qm = Qp + M, *fd = Qm + M, *df = fd + M, *x = df + M, *ax = x + N,
         *w = ax + z.axes;
  for (int64_t e = 0; e < size; ++e) g[e] = 0;
  dm_cmdd1g(g, Vq, d, ang, P, F, axes, xyz, atomw, codes, orders, elem, b, n);
  dm_cmdd1x(QX, d, ang, P, F, axes, xyz, atomw, codes, orders, elem, b, n);
  constexpr double h = 0x1p-16;
  for (int64_t k = 0; k < N; ++k) {
    double e2[2];
    for (int s2 = 0; s2 < 2; ++s2) {
      // Positions and axes are both reset from the inputs before each displacement, so the
      // projection always starts from the given axes and not from those of the previous move.
      for (int64_t e = 0; e < N; ++e) x[e] = xyz[e];
      for (int64_t e = 0; e < z.axes; ++e) ax[e] = axes[e];
      x[k] += s2 == 0 ? h : -h;
      dm_x1b1(ax, x, codes, n);
      // Qp and Qm keep the multipoles of the two displaced points, so one pair of evaluations
      // checks both g[k] and row k of QX.
      e2[s2] = cm_value(s2 == 0 ? Qp : Qm, w, true, Vq, d, F, ang, P, Fa, ax, x, atomw, codes, orders, elem, b, n);
    }
    std::printf("g(%2d) = %13.10lf (%13.10lf)\n", static_cast<int>(k + 1), g[k], g[k] - (e2[0] - e2[1]) * 32768);
    double mx = 0;
    for (int64_t e = 0; e < M; ++e) {
      fd[e] = (Qp[e] - Qm[e]) * 32768;
      df[e] = QX[k * M + e] - fd[e];
      mx = std::fmax(mx, std::fabs(df[e]));
    }
    std::printf("qx: max=%5.0e\n", mx);
    if (M > 0) {
      prmat(QX + k * M, 1, static_cast<int>(M), 0);
      prmat(fd, 1, static_cast<int>(M), 0);
      prmat(df, 1, static_cast<int>(M), 0);
    }
  }
  arena_free(g);
}

}  // namespace qv
