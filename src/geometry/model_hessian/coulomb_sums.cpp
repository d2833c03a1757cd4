// Point-charge Coulomb sums: direct pair loops, expansions through moments
// and local expansions, sums over lists of box pairs, and the accuracy bound
// of a two-centre expansion.
//
// Two unit charges each within 1 of its own centre, the centres r > 2 apart,
// interact with at most 1/(r - 2) = sum over all i, k of C(i+k, k)
// r^-(i+k+1); keeping orders up to L on both sides leaves 1/(r - 2) - S_L(r).
//
// Tests: tests/geometry/model_hessian/coulomb_sums_test.cpp.
#include "geometry/model_hessian/coulomb_sums.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "dft/grids/lebedev.hpp"
#include "geometry/model_hessian/multipole_moments.hpp"
#include "geometry/model_hessian/multipole_tensors.hpp"
#include "integrals/auxiliary/hermite_packed.hpp"
#include "integrals/shell_pairs/monomial_tables.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/points.hpp"
#include "numlib/numerics/vector.hpp"
#include "numlib/numerics/vector_lanes.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// One pair: energy, and the gradient when ga is given; potentials when va is given.
inline void pair(double* E, double* ga, double* gb, double* va, double* vb, const double* xa, const double* xb,
                 double qa, double qb) {
  // The two points must differ, because w is the inverse of their distance. With d = (2, 0, 0) and
  // unit charges w is 0.5, and the energy grows by 0.5.
  const double d[3] = {xa[0] - xb[0], xa[1] - xb[1], xa[2] - xb[2]};
  const double w = 1.0 / std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  *E += qa * qb * w;
  // Only va is tested, so va and vb have to be given together. Each point receives the other
  // point's charge over the distance, without its own charge.
  if (va != nullptr) {
    *va += qb * w;
    *vb += qa * w;
  }
  if (ga == nullptr) return;
  // This is dE/dr divided by r, so f times d is the gradient at xa and its negative the one at xb.
  // Unit charges at d = (2, 0, 0) give f = -0.125, hence -0.25 at xa and +0.25 at xb.
  const double f = -qa * qb * w * w * w;
  for (int k = 0; k < 3; ++k) {
    ga[k] += f * d[k];
    gb[k] -= f * d[k];
  }
}

}  // namespace

// Taking j below i meets each unordered pair once and no point with itself; N = 0 or 1 adds
// nothing. The null test precedes the offset, because pair() knows a missing gradient only by a
// null pointer and G + 3 * i would not be null.
void mm_v00nnii(double* E, double* G, const double* X, const double* q, int N) {
  for (int i = 1; i < N; ++i)
    for (int j = 0; j < i; ++j)
      pair(E, G == nullptr ? nullptr : G + 3 * i, G == nullptr ? nullptr : G + 3 * j, nullptr, nullptr, X + 3 * i,
           X + 3 * j, q[i], q[j]);
}

// The test on G1 decides for both gradients, so G2 must be a real array whenever G1 is one. Every
// point of one set meets every point of the other: N1 = 3 and N2 = 2 give 6 pairs.
void mm_v00nnij(double* E, double* G1, double* G2, const double* X1, const double* X2, const double* q1,
                const double* q2, int N1, int N2) {
  for (int j = 0; j < N2; ++j)
    for (int i = 0; i < N1; ++i)
      pair(E, G1 == nullptr ? nullptr : G1 + 3 * i, G1 == nullptr ? nullptr : G2 + 3 * j, nullptr, nullptr, X1 + 3 * i,
           X2 + 3 * j, q1[i], q2[j]);
}

// G and V are offset without a null test, so both must be real arrays here, unlike G in
// mm_v00nnii().
void mm_v00xnnii(double* E, double* G, double* V, const double* X, const double* q, int N) {
  for (int i = 1; i < N; ++i)
    for (int j = 0; j < i; ++j) pair(E, G + 3 * i, G + 3 * j, V + i, V + j, X + 3 * i, X + 3 * j, q[i], q[j]);
}

namespace {

// A multiple of four, so only the last block of a set can leave columns over for the scalar loop
// of column_pairs().
constexpr int kColumns = 128;

// Up to 128 atoms of the first set as columns, with their own sums: the
// inner loop then reads and adds without going through memory that the
// outputs might share, four atoms at a time in the lanes of one vector.
struct Columns {
  // One array per component lets four neighbouring atoms be loaded straight into one vector.
  double x[kColumns], y[kColumns], z[kColumns], q[kColumns];
  // These sums hold one block only: mm_v00xnnij() zeroes them before the block and adds them to
  // the outputs after it.
  double gx[kColumns], gy[kColumns], gz[kColumns], v[kColumns];
};

// Each pair takes the operations of pair() in its order, so only the order
// of the sums differs; the lanes give the same bits on every instruction set.
QV_LANE_CLONES
void column_pairs(double* E, double* G2, double* V2, const double* X2, const double* q2, int N2, Columns& c, int m) {
  // Columns below m4 go through the lanes and the rest through pair(). For m = 10, m4 is 8 and
  // columns 8 and 9 are left over.
  const int m4 = m - m % 4;
  double e = 0.0;
  for (int j = 0; j < N2; ++j) {
    const double* xb = X2 + 3 * static_cast<int64_t>(j);
    const double qb = q2[j];
    // The point of the second set is repeated in all four lanes, and its own sums are kept per
    // lane because four columns act on it at once.
    v4 bx, by, bz, Qb, ev, vv, gxv, gyv, gzv;
    splat(bx, xb[0]);
    splat(by, xb[1]);
    splat(bz, xb[2]);
    splat(Qb, qb);
    splat(ev, 0.0);
    splat(vv, 0.0);
    splat(gxv, 0.0);
    splat(gyv, 0.0);
    splat(gzv, 0.0);
    for (int i = 0; i < m4; i += 4) {
      v4 dx, dy, dz, qa;
      load(dx, c.x + i);
      load(dy, c.y + i);
      load(dz, c.z + i);
      load(qa, c.q + i);
      dx -= bx;
      dy -= by;
      dz -= bz;
      const v4 r2 = dx * dx + dy * dy + dz * dz;
      v4 s;
      // The root is taken per lane with std::sqrt, the same call as in pair(), so a lane gets the
      // same bits as a leftover column would.
      for (int l = 0; l < 4; ++l) s[l] = std::sqrt(r2[l]);
      const v4 w = 1.0 / s;
      ev += qa * Qb * w;
      v4 va;
      load(va, c.v + i);
      va += Qb * w;
      store(c.v + i, va);
      vv += qa * w;
      // The factors stand in the same order as in pair(). Regrouping them could change the last
      // bits, and a contribution would then depend on whether its atom fell into a lane or into
      // the leftovers.
      const v4 f = -qa * Qb * w * w * w;
      v4 g;
      load(g, c.gx + i);
      g += f * dx;
      store(c.gx + i, g);
      load(g, c.gy + i);
      g += f * dy;
      store(c.gy + i, g);
      load(g, c.gz + i);
      g += f * dz;
      store(c.gz + i, g);
      // The second point takes the opposite of each column's gradient, hence the subtraction.
      gxv -= f * dx;
      gyv -= f * dy;
      gzv -= f * dz;
    }
    // The lane sums become scalars here, and the leftover columns continue these same scalars.
    double ej = lanes(ev), vj = lanes(vv), gj[3] = {lanes(gxv), lanes(gyv), lanes(gzv)};
    for (int i = m4; i < m; ++i) {
      const double xa[3] = {c.x[i], c.y[i], c.z[i]};
      // pair() adds to three adjacent doubles, while the block keeps its gradient by component, so
      // a small zeroed buffer stands between them. The potential needs none, being one number per
      // column.
      double ga[3] = {0, 0, 0};
      pair(&ej, ga, gj, &c.v[i], &vj, xa, xb, c.q[i], qb);
      c.gx[i] += ga[0];
      c.gy[i] += ga[1];
      c.gz[i] += ga[2];
    }
    e += ej;
    V2[j] += vj;
    // G2 and V2 are written once per point of the second set, after its inner loops, which keeps
    // possibly shared output memory out of those loops.
    for (int k = 0; k < 3; ++k) G2[3 * static_cast<int64_t>(j) + k] += gj[k];
  }
  *E += e;
}

}  // namespace

// The first set is cut into blocks: N1 = 300 runs as 128, 128 and 44 columns. Each block meets the
// whole second set, so E, G2 and V2 gather contributions from several calls, while each entry of
// G1 and V1 is updated by one block.
void mm_v00xnnij(double* E, double* G1, double* G2, double* V1, double* V2, const double* X1, const double* X2,
                 const double* q1, const double* q2, int N1, int N2) {
  Columns c;
  for (int i0 = 0; i0 < N1; i0 += kColumns) {
    const int m = std::min(kColumns, N1 - i0);
    for (int i = 0; i < m; ++i) {
      const double* xa = X1 + 3 * static_cast<int64_t>(i0 + i);
      c.x[i] = xa[0];
      c.y[i] = xa[1];
      c.z[i] = xa[2];
      c.q[i] = q1[i0 + i];
      c.gx[i] = c.gy[i] = c.gz[i] = c.v[i] = 0.0;
    }
    column_pairs(E, G2, V2, X2, q2, N2, c, m);
    for (int i = 0; i < m; ++i) {
      double* ga = G1 + 3 * static_cast<int64_t>(i0 + i);
      ga[0] += c.gx[i];
      ga[1] += c.gy[i];
      ga[2] += c.gz[i];
      V1[i0 + i] += c.v[i];
    }
  }
}

void mm_u00mmij(double* E, const double* MA, double* MB, const double* A, const double* B, int p) {
  // The edge is 2p + 1 because the sums i + j of two components of order up to p reach exponents
  // from 0 to 2p.
  const int nc = mm_ncomp(p), e = 2 * p + 1;
  int32_t* T = arena_alloc<int32_t>(4 * static_cast<int64_t>(nc));
  int32_t* K = T + 3 * static_cast<int64_t>(nc);
  double* result = arena_alloc<double>(nc + 2 * p + 1 + static_cast<int64_t>(e) * e * e);
  double* f = result + nc;
  double* W = f + 2 * p + 1;
  nlxyz(T, p);
  klxyz(K, T, e, p);
  const double R[3] = {A[0] - B[0], A[1] - B[1], A[2] - B[2]};
  mm_f0(f, 2 * p, R[0] * R[0] + R[1] * R[1] + R[2] * R[2]);
  mm_wnxyz(W, f, R, e, 2 * p);
  // The sign (-1)^deg(j) is put into MB itself, which is why MB is not const. The second call
  // undoes it and must stay paired with this one, or the caller's moments would keep the flipped
  // signs.
  mm_xyzneg(MB, p);
  // Wmul adds to its output, so the product has to start from zero.
  clear(result, nc, 0.0);
  Wmul(result, W, MB, K, nc, nc);
  mm_xyzneg(MB, p);
  *E += dot(result, MA, nc);
  // T was taken from the arena first, and releasing it also gives back the block behind result.
  arena_free(T);
}

// Only one side is expanded, so orders stop at p and the edge is p + 1 instead of 2p + 1.
void mm_u00nmij(double* E, const double* q, const double* M, const double* X, const double* C, int N, int p) {
  const int nc = mm_ncomp(p), e = p + 1;
  int32_t* T = arena_alloc<int32_t>(4 * static_cast<int64_t>(nc));
  int32_t* K = T + 3 * static_cast<int64_t>(nc);
  double* f = arena_alloc<double>(p + 1 + static_cast<int64_t>(e) * e * e);
  double* W = f + p + 1;
  nlxyz(T, p);
  klxyz(K, T, e, p);
  for (int k = 0; k < N; ++k) {
    // R runs from the charge to the centre. This direction already carries the sign for odd
    // degrees, so M needs no flipping and stays const. The tensor depends on R and is rebuilt for
    // every charge.
    const double R[3] = {C[0] - X[3 * k], C[1] - X[3 * k + 1], C[2] - X[3 * k + 2]};
    mm_f0(f, p, R[0] * R[0] + R[1] * R[1] + R[2] * R[2]);
    mm_wnxyz(W, f, R, e, p);
    double t = 0.0;
    // One row is asked for, the one of degree zero, as a bare charge has no higher moments about
    // its own position.
    Wmul(&t, W, M, K, 1, nc);
    *E += q[k] * t;
  }
  arena_free(T);
}

// Both directions share one tensor W of A - B. The two moment sets are combined in Z, multiplied
// in one pass into P and then separated into VA and VB, so neither MA nor MB is altered.
void mm_v00mmij(double* VA, double* VB, const double* MA, const double* MB, const double* A, const double* B, int p) {
  const int nc = mm_ncomp(p), e = 2 * p + 1;
  int32_t* T = arena_alloc<int32_t>(4 * static_cast<int64_t>(nc));
  int32_t* K = T + 3 * static_cast<int64_t>(nc);
  double* Z = arena_alloc<double>(4 * static_cast<int64_t>(nc) + 2 * p + 1 + static_cast<int64_t>(e) * e * e);
  double* P = Z + 2 * nc;
  double* f = P + 2 * nc;
  double* W = f + 2 * p + 1;
  nlxyz(T, p);
  klxyz(K, T, e, p);
  const double R[3] = {A[0] - B[0], A[1] - B[1], A[2] - B[2]};
  mm_f0(f, 2 * p, R[0] * R[0] + R[1] * R[1] + R[2] * R[2]);
  mm_wnxyz(W, f, R, e, 2 * p);
  mm_d2xyz(Z, MB, MA, p);
  mm_vnxyz2(P, Z, W, K, p, p);
  mm_v2xyz(P, VA, VB, p);
  arena_free(T);
}

// Each listed pair is added as it stands, so listing one twice, or as both (a, b) and (b, a),
// counts its energy twice. With S = {0, 3, 5}, pair (0, 0) sums 3 distances and pair (1, 0) sums
// 6.
void mm_Enn_p2(double* E, const double* q, const double* X, const int32_t* S, const int32_t* pairs, int npairs) {
  for (int k = 0; k < npairs; ++k) {
    const int a = pairs[2 * k], b = pairs[2 * k + 1];
    if (a == b)
      mm_v00nnii(E, nullptr, X + 3 * static_cast<int64_t>(S[a]), q + S[a], S[a + 1] - S[a]);
    else
      mm_v00nnij(E, nullptr, nullptr, X + 3 * static_cast<int64_t>(S[a]), X + 3 * static_cast<int64_t>(S[b]), q + S[a],
                 q + S[b], S[a + 1] - S[a], S[b + 1] - S[b]);
  }
}

// The two boxes of a pair must differ and be well separated, as the expansion is in the inverse
// distance of their centres. M is not const because mm_u00mmij() flips signs in box b's moments
// for the duration of the call.
void mm_Emm_p2(double* E, double* M, const double* C, const int32_t* pairs, int npairs, int p) {
  const int64_t nc = mm_ncomp(p);
  for (int k = 0; k < npairs; ++k) {
    const int a = pairs[2 * k], b = pairs[2 * k + 1];
    mm_u00mmij(E, M + nc * a, M + nc * b, C + 3 * a, C + 3 * b, p);
  }
}

// Each term follows from the one before, so no binomial is formed. For L = 1 and r = 4 the terms
// are 0.25, 0.0625, 0.0625 and 0.03125, giving 0.40625 of the full 1/(r - 2) = 0.5.
double rmmmax(int L, double r) {
  const double a = 1.0 / r;
  double s = 0.0;
  double lead = 1.0;
  for (int i = 0; i <= L; ++i) {
    lead *= a;  // a^(i+1)
    double term = lead;
    s += term;
    for (int k = 1; k <= L; ++k) {
      // C(i+k, k) is C(i+k-1, k-1) times (i + k) / k. Multiplying by a first makes the division a
      // floating-point one.
      term *= (i + k) * a / k;
      s += term;
    }
  }
  return s;
}

void rmmmaxtab(int nrows, int Lmax, double r0, double dr) {
  std::printf("    r    L =");
  for (int L = 0; L <= Lmax; ++L) std::printf("   %2d     ", L);
  for (int i = 0; i <= nrows; ++i) {
    const double r = r0 + i * dr;
    std::printf("\n %11.8lf", r);
    for (int L = 0; L <= Lmax; ++L) {
      const double h = std::pow(r - 1, -(L + 1));
      // Beyond this point the remainder would drown in the rounding of 1 - S_L (r - 2). For r
      // above 2 the estimate shrinks with L, so higher orders can be left out as well.
      if (2 * h < 1e-12) break;
      // The remainder relative to 1/(r - 2), printed as log2 of its ratio to 2h. For r = 4 and L =
      // 1, m = 0.1875 and 2h = 0.2222, which prints -0.24511.
      const double m = 1 - rmmmax(L, r) * (r - 2);
      if (m > 0)
        std::printf(" %9.5lf", std::log(m / (2 * h)) / 0.6931471805599453);
      else
        std::printf(" %9s", "");
    }
  }
  std::printf("\n#");
  std::fflush(stdout);
}

void mm_v00mmij_test(const double* qA, const double* qB, const double* XA, const double* XB, int p, int NA, int NB) {
  const int nc = mm_ncomp(p);
  // The gradients of both sets lie back to back, direct ones first and expanded ones second, so
  // the clears and the final norm can run over 3 (NA + NB) numbers at once.
  double* gA = arena_alloc<double>(6 * static_cast<int64_t>(NA + NB) + 4 * static_cast<int64_t>(nc) + 6);
  double* gB = gA + 3 * static_cast<int64_t>(NA);
  double* hA = gB + 3 * static_cast<int64_t>(NB);
  double* hB = hA + 3 * static_cast<int64_t>(NA);
  double* MA = hB + 3 * static_cast<int64_t>(NB);
  double* MB = MA + nc;
  double* VA = MB + nc;
  double* VB = VA + nc;
  double* A = VB + nc;
  double* B = A + 3;
  int32_t* T = arena_alloc<int32_t>(3 * static_cast<int64_t>(nc));
  nlxyz(T, p);
  clear(gA, 3 * static_cast<int64_t>(NA + NB), 0.0);
  double e = 0;
  mm_v00nnij(&e, gA, gB, XA, XB, qA, qB, NA, NB);
  // Centroids as centres (r3cent changes nothing when given a target).
  r3cent(A, const_cast<double*>(XA), NA);
  r3cent(B, const_cast<double*>(XB), NB);
  mm_qnxyz(MA, T, qA, XA, A, p, NA);
  mm_qnxyz(MB, T, qB, XB, B, p, NB);
  double emm = 0, enA = 0, enB = 0;
  mm_u00mmij(&emm, MA, MB, A, B, p);
  mm_u00nmij(&enA, qA, MB, XA, B, NA, p);
  mm_u00nmij(&enB, qB, MA, XB, A, NB, p);
  // de1 holds the errors with one side expanded. In de2 every part that is missing on one side
  // only cancels, leaving what lies above order p on both sides.
  std::printf(" e=%16.12lf de=%16.12lf de1=%16.12lf,%16.12lf de2=%16.12lf\n", e, emm - e, enA - e, enB - e,
              enA + enB - emm - e);
  clear(VA, 2 * static_cast<int64_t>(nc), 0.0);
  mm_v00mmij(VA, VB, MA, MB, A, B, p);
  clear(hA, 3 * static_cast<int64_t>(NA + NB), 0.0);
  // The local expansions are turned into gradients at the charges, which should approach the
  // direct gA and gB as p grows.
  mm_q1nxyz(hA, VA, T, qA, XA, A, p, NA);
  mm_q1nxyz(hB, VB, T, qB, XB, B, p, NB);
  double gn = 0, dn = 0;
  for (int k = 0; k < 3 * (NA + NB); ++k) {
    gn += gA[k] * gA[k];
    dn += (hA[k] - gA[k]) * (hA[k] - gA[k]);
  }
  std::printf(" g=%16.12lf dg=%16.12lf\n", std::sqrt(gn), std::sqrt(dn));
  arena_free(gA);
}

void mm_v00_tim(const double* qA, const double* qB, const double* XA, const double* XB, int p, int NA, int NB) {
  // Repeats are chosen for about 5e7 pairs in total: NA = NB = 100 gives 5000.
  const int reps = static_cast<int>(5e7 / (static_cast<double>(NA) * NB));
  double e = 0;
  double t0 = cputime();
  for (int r = 0; r < reps; ++r) mm_v00nnij(&e, nullptr, nullptr, XA, XB, qA, qB, NA, NB);
  const double t = (cputime() - t0) / (reps > 0 ? reps : 1);
  const double rate = static_cast<double>(NA) * NB / t;
  std::printf(" nn=%d*%d t=%9.6lf n/t=%10.1lf\n", NA, NB, t, rate);
  if (p <= 2) return;
  for (int L = 3; L <= p; ++L) {
    const int nc = mm_ncomp(L), edge = 2 * L + 1;
    int32_t* T = arena_alloc<int32_t>(4 * static_cast<int64_t>(nc));
    int32_t* K = T + 3 * static_cast<int64_t>(nc);
    double* W =
        arena_alloc<double>(static_cast<int64_t>(edge) * edge * edge + 8 * static_cast<int64_t>(nc) + 2 * L + 1);
    double* Z = W + static_cast<int64_t>(edge) * edge * edge;
    double* P = Z + 2 * nc;
    double* MA = P + 2 * nc;
    double* MB = MA + nc;
    double* VA = MB + nc;
    double* VB = VA + nc;
    double* f = VB + nc;
    nlxyz(T, L);
    klxyz(K, T, edge, L);
    // The moments are arbitrary, since only the time of the steps matters.
    for (int c = 0; c < nc; ++c) MA[c] = MB[c] = 1.0 / (1 + c), VA[c] = VB[c] = 0.0;
    const double R[3] = {3.1, -1.7, 2.3};
    const int count = static_cast<int>(1e9 / (static_cast<double>(nc) * nc));
    t0 = cputime();
    // The loop repeats the steps of mm_v00mmij() that depend on the box pair; the index tables T
    // and K are built outside the timing.
    for (int r = 0; r < count; ++r) {
      mm_f0(f, 2 * L, R[0] * R[0] + R[1] * R[1] + R[2] * R[2]);
      mm_wnxyz(W, f, R, edge, 2 * L);
      mm_d2xyz(Z, MB, MA, L);
      mm_vnxyz2(P, Z, W, K, L, L);
      mm_v2xyz(P, VA, VB, L);
    }
    const double tl = (cputime() - t0) / (count > 0 ? count : 1);
    // This is the number of direct pairs that cost as much as one expansion, and its root is the
    // break-even size of two equal boxes. At 1000 pairs that is about 31.6 points each.
    const double nn = tl * rate;
    std::printf(" L=%2d t=%9.6lf nn=%10.1lf n=%5.1lf n/m=%5.3lf\n", L, tl, nn, std::sqrt(nn), std::sqrt(nn) / nc);
    arena_free(T);
  }
}

void multip_test(int Lmax, int l, double r) {
  const int n = std::abs(nsphere(l));
  // Leaving here precedes any allocation, so nothing has to be released.
  if (n == 0 || Lmax < 0) {
    std::printf(" multip_test: no sphere of degree %d\n", l);
    std::fflush(stdout);
    return;
  }
  const int nc = mm_ncomp(Lmax);
  double* P = arena_alloc<double>(4 * static_cast<int64_t>(n) + 2 * static_cast<int64_t>(nc) + Lmax + 1);
  double* w = P + 3 * static_cast<int64_t>(n);
  double* MA = w + n;
  double* MB = MA + nc;
  double* err = MB + nc;
  // Sized for Lmax, the table has room for every lower order and is refilled for each L below.
  int32_t* T = arena_alloc<int32_t>(3 * static_cast<int64_t>(nc));
  sphere(P, w, n);
  clear(err, Lmax + 1, 0.0);
  const double A[3] = {0, 0, 0};
  const double B[3] = {0, 0, r};
  const double one = 1.0;
  for (int i = 0; i < n; ++i) {
    const double* u = P + 3 * i;
    for (int j = 0; j < n; ++j) {
      // The second sphere reuses the same points shifted by r along z; r has to exceed 2 for the
      // spheres to stay apart and the bound to hold.
      const double v[3] = {P[3 * j], P[3 * j + 1], P[3 * j + 2] + r};
      const double dx = u[0] - v[0], dy = u[1] - v[1], dz = u[2] - v[2];
      const double exact = 1 / std::sqrt(dx * dx + dy * dy + dz * dz);
      for (int L = 0; L <= Lmax; ++L) {
        nlxyz(T, L);
        mm_qnxyz(MA, T, &one, u, A, L, 1);
        mm_qnxyz(MB, T, &one, v, B, L, 1);
        double e = 0;
        mm_u00mmij(&e, MA, MB, A, B, L);
        // The largest error over all n * n pairs is kept per order, since the printed bound is for
        // the worst placement of the charges.
        err[L] = std::max(err[L], std::fabs(e - exact));
      }
    }
  }
  std::printf("  L  e\n");
  for (int L = 0; L <= Lmax; ++L)
    std::printf(" %2d  %14.12lf  %14.12lf  %14.12lf\n", L, err[L], 1 / (r - 2) - rmmmax(L, r),
                2 * std::pow(r - 1, -(L + 1)));
  std::fflush(stdout);
  arena_free(P);
}

}  // namespace qv
