// C6 model 3, the VV10 nonlocal correlation (Vydrov, Van Voorhis, JCP 133,
// 244103 (2010), eq. 1): per point q = (w rho, omega0, kappa) and
//   E = sum_(i <= j) s_ij q_i0 q_j0 / (g_i g_j (g_i + g_j)),  g = omega0 R^2 + kappa,
// s_ij = -0.75 for i = j and -1.5 otherwise (the -3/2 of the kernel and the
// 1/2 of the double sum).
// Derivatives of K = s / (g_i g_j (g_i + g_j)), l = 1/(g_i + g_j):
//   dK/dg_i = -K (1/g_i + l), d2K/dg_i^2 = 2K (1/g_i^2 + l/g_i + l^2),
//   d2K/dg_i dg_j = K (1/(g_i g_j) + l (1/g_i + 1/g_j) + 2 l^2),
// and g_i depends on q_i1 through R^2, on q_i2 directly, on R^2 through q_i1.
// The energy and gradient sums work on structure-of-arrays groups of four
// points (block I repacked once per block pair, only
// points with q0 > 0) against a row group holding one point of block J in
// all lanes, the row's sums held in registers over the groups and one
// division per pair; the last c mod 4 points and the self pair take the
// one-lane kernel. The response and Hessian sums use the scalar pair routines.
//
// Tests: tests/dft/c6/c6_models_test.cpp (lane sums against the
// scalar loop, self pairs, limits, central differences).
#include <cmath>
#include <cstdio>

#include "dft/c6/c6_local_response.hpp"
#include "dft/c6/c6_models.hpp"
#include "dft/c6/c6_pairs.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// Bound on density times weight. A point at or below it gets q = 0 exactly from c6_3_di, and the
// packing and lane sums then skip it through their q0 > 0 tests.
constexpr double kTiny = 5.421010862427522e-20;  // 2^-64
constexpr int kFields = 9, kGradFields = 12;      // fields of an energy / gradient group
// The order is part of the layout: inputs first, then the potentials u, then the position
// gradient. An energy group is thus the first nine fields of a gradient group, and a loop from kU0
// up to nf clears the sums of either kind.
enum Field { kX, kY, kZ, kQ0, kQ1, kQ2, kU0, kU1, kU2, kFx, kFy, kFz };

// Kernel of one pair with its g-derivatives.
struct GK {
  double K, Ki, Kj, Kii, Kjj, Kij;
};
// Both g must be positive, since each is divided by. With second false the three second
// derivatives stay zero. For gi = 1, gj = 2, s = -1.5: l = 1/3, K = -0.25, Ki = 1/3, Kj = 5/24.
GK g_kernel(double gi, double gj, double s, bool second) {
  GK k{};
  const double l = 1.0 / (gi + gj), ii = 1.0 / gi, ij = 1.0 / gj;
  k.K = s * ii * ij * l;
  k.Ki = -k.K * (ii + l);
  k.Kj = -k.K * (ij + l);
  if (second) {
    k.Kii = 2.0 * k.K * (ii * ii + l * ii + l * l);
    k.Kjj = 2.0 * k.K * (ij * ij + l * ij + l * l);
    k.Kij = k.K * (ii * ij + l * (ii + ij) + 2.0 * l * l);
  }
  return k;
}

// Four doubles as one vector: one field of a lane group. Plain x86-64 does
// it in two halves; the clones below use the wider registers where the
// processor has them, with the same operations in the same order, so both
// give the same bits.
using v4 = double __attribute__((vector_size(32)));
// A field of a lane group seen as one vector (unaligned, aliasing the doubles).
using v4f = double __attribute__((vector_size(32), aligned(8), may_alias));
// Field f occupies four neighbouring doubles, one per point, so lane l of it is group[4 f + l]; q0
// of lane 2 is group[14].
inline v4f& field(double* group, int f) { return *reinterpret_cast<v4f*>(group + 4 * f); }
inline const v4f& field(const double* group, int f) { return *reinterpret_cast<const v4f*>(group + 4 * f); }

// The row point (the same in every lane) and its side of the pairs, kept in
// registers over a run of groups and added to the row group at the end.
struct Row {
  v4 x, y, z, q0, q1, q2;
};
struct RowSums {
  v4 u0, u1, u2, fx, fy, fz;
};

// The kernel on the four pairs (lane l of G against the row point) with one
// division per pair: t = 1/(g_G g_R (g_G + g_R)), K = -1.5 t and
// dK/dg_G = -K (1/g_G + 1/(g_G + g_R)) = 1.5 t^2 g_R (2 g_G + g_R).
template <bool grad>
inline __attribute__((always_inline)) void four_lanes(double* g, const Row& r, RowSums& s) {
  // The difference runs from the row point to the group point, which fixes the signs of the
  // gradient terms below: plus for the group, minus for the row.
  const v4 dx = field(g, kX) - r.x;
  const v4 dy = field(g, kY) - r.y;
  const v4 dz = field(g, kZ) - r.z;
  const v4 r2 = dx * dx + dy * dy + dz * dz;
  const v4 q0g = field(g, kQ0), q1g = field(g, kQ1);
  const v4 gg = q1g * r2 + field(g, kQ2), gr = r.q1 * r2 + r.q2;
  const v4 sum = gg + gr;
  const v4 t = 1.0 / (gg * gr * sum);
  const v4 K = -1.5 * t, tt = 1.5 * t * t;
  // Here sum + gg is 2 g_G + g_R, so no further division is needed. For gg = 1, gr = 2: t = 1/6, K
  // = -0.25, Kg = (1.5/36) 2 (3 + 1) = 1/3 and Kr = (1.5/36) 1 (3 + 2) = 5/24, the values g_kernel
  // gives with its separate reciprocals.
  const v4 Kg = tt * gr * (sum + gg), Kr = tt * gg * (sum + gr);
  const v4 qq = q0g * r.q0;
  // Each side's q0 potential takes the partner's q0. The q1 potential is the q2 potential times
  // r2, because g = q1 r2 + q2.
  field(g, kU0) += K * r.q0;
  field(g, kU1) += qq * r2 * Kg;
  field(g, kU2) += qq * Kg;
  s.u0 += K * q0g;
  s.u1 += qq * r2 * Kr;
  s.u2 += qq * Kr;
  if constexpr (grad) {
    // The bracket is dK/dR^2, both g depending on the distance, and 2 dx is the derivative of R^2
    // with respect to the group point. The sums therefore hold dE/dx, not the force -dE/dx.
    const v4 f = 2.0 * qq * (q1g * Kg + r.q1 * Kr);
    const v4 fx = f * dx, fy = f * dy, fz = f * dz;
    field(g, kFx) += fx;
    field(g, kFy) += fy;
    field(g, kFz) += fz;
    s.fx -= fx;
    s.fy -= fy;
    s.fz -= fz;
  }
}

// The row group R against the full groups G[0 .. ngroups - 1].
template <bool grad>
inline __attribute__((always_inline)) void groups_row(double* G, int ngroups, double* R) {
  // The stride between groups is 4 nf doubles, 36 for energy and 48 for gradient groups, so a
  // group must be packed with the nf of the kernel that reads it.
  constexpr int nf = grad ? kGradFields : kFields;
  const Row r{field(R, kX), field(R, kY), field(R, kZ), field(R, kQ0), field(R, kQ1), field(R, kQ2)};
  RowSums s{};
  for (int k = 0; k < ngroups; ++k) four_lanes<grad>(G + 4 * nf * k, r, s);
  // Lane l of these sums holds the row point's share from lane l of each group. The row's total
  // only exists after lane_sum adds the four lanes.
  field(R, kU0) += s.u0;
  field(R, kU1) += s.u1;
  field(R, kU2) += s.u2;
  if constexpr (grad) {
    field(R, kFx) += s.fx;
    field(R, kFy) += s.fy;
    field(R, kFz) += s.fz;
  }
}

// The templates are always_inline so that their bodies are compiled inside each clone, for that
// clone's instruction set. The target names avx2 without fma: fused multiply-adds would round
// differently and break the equality of the two clones' results.
__attribute__((target_clones("avx2", "default"))) void groups_row_E(double* G, int ngroups, double* R) {
  groups_row<false>(G, ngroups, R);
}
__attribute__((target_clones("avx2", "default"))) void groups_row_Ex(double* G, int ngroups, double* R) {
  groups_row<true>(G, ngroups, R);
}

// One pair: P one lane of a group (fields 4 apart), R's lane 0.
inline void one_lane(double* P, double* R, int self, bool grad) {
  // P may point at any lane, R must point at lane 0 of the row; both then find their fields 4
  // doubles apart.
  const double d[3] = {P[4 * kX] - R[4 * kX], P[4 * kY] - R[4 * kY], P[4 * kZ] - R[4 * kZ]};
  const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  const double gp = P[4 * kQ1] * r2 + P[4 * kQ2], gr = R[4 * kQ1] * r2 + R[4 * kQ2];
  // The factor is -1.5 for the self pair too. Only one side is added then, and one side at -1.5
  // equals two equal sides at -0.75: with g = kappa, E = -0.375 q0^2 / g^3 and its q0 derivative
  // -0.75 q0 / g^3 is just K q0.
  const GK k = g_kernel(gp, gr, -1.5, false);
  const double qq = P[4 * kQ0] * R[4 * kQ0];
  P[4 * kU0] += k.K * R[4 * kQ0];
  P[4 * kU1] += qq * r2 * k.Ki;
  P[4 * kU2] += qq * k.Ki;
  // For the self pair P and R are the same storage, so going on would count the pair twice. No
  // gradient is lost, as the distance is zero.
  if (self) return;
  R[4 * kU0] += k.K * P[4 * kQ0];
  R[4 * kU1] += qq * r2 * k.Kj;
  R[4 * kU2] += qq * k.Kj;
  if (!grad) return;
  const double f = 2.0 * qq * (P[4 * kQ1] * k.Ki + R[4 * kQ1] * k.Kj);
  for (int m = 0; m < 3; ++m) {
    P[4 * (kFx + m)] += f * d[m];
    R[4 * (kFx + m)] -= f * d[m];
  }
}

// Packs the points of a block with q0 > 0 into groups of nf fields.
int pack(double* groups, const double* x, const double* q, int n, int nf) {
  int p = 0;
  for (int i = 0; i < n; ++i) {
    // Written as a negated test so that a NaN is skipped as well. The unpacking routines repeat
    // this test on the same q, which is what keeps their counter p in step with the packed order.
    if (!(q[3 * i] > 0.0)) continue;
    // Packed point p sits in group p / 4, lane p % 4. With nf = 9, p = 6 starts at 36 + 2 = 38 and
    // its y is at 42. Lanes beyond the last point are not written, so callers must not run the
    // four-lane kernel on a partly filled group.
    double* g = groups + 4 * nf * (p / 4) + p % 4;
    for (int m = 0; m < 3; ++m) g[4 * (kX + m)] = x[3 * i + m];
    for (int m = 0; m < 3; ++m) g[4 * (kQ0 + m)] = q[3 * i + m];
    for (int f = kU0; f < nf; ++f) g[4 * f] = 0.0;
    ++p;
  }
  return p;
}

// Copies one point into all four lanes and clears the sums, so the row must be set anew for each
// point and its sums read out before that.
void row_group(double* row, const double* x, const double* q, int nf) {
  for (int l = 0; l < 4; ++l) {
    for (int m = 0; m < 3; ++m) row[4 * (kX + m) + l] = x[m];
    for (int m = 0; m < 3; ++m) row[4 * (kQ0 + m) + l] = q[m];
    for (int f = kU0; f < nf; ++f) row[4 * f + l] = 0.0;
  }
}

double lane_sum(const double* row, int f) { return row[4 * f] + row[4 * f + 1] + row[4 * f + 2] + row[4 * f + 3]; }

// The lane-group scheme of the energy (grad false) and gradient sums.
void lanes(double* u, double* g, const double* q, const double* x, const int* atom, int i0, int j0, int ni, int nj,
           bool grad) {
  const int nf = grad ? kGradFields : kFields;
  const int ngroups = (ni + 3) / 4;
  double* work = arena_alloc<double>(4L * nf * (1 + ngroups));
  double* row = work;
  double* groups = work + 4 * nf;
  const int np = pack(groups, x + 3 * i0, q + 3 * i0, ni, nf);
  if (nj > 0) {
    // r counts the points of block J with q0 > 0 met so far. If both blocks start at the same
    // index it is also the packed position of point j in the groups.
    int r = 0;
    for (int j = j0; j < j0 + nj; ++j) {
      if (!(q[3 * j] > 0.0)) continue;
      row_group(row, x + 3 * j, q + 3 * j, nf);
      // On a diagonal block the row meets only the packed points before it, then itself, so each
      // pair i <= j is taken once. This needs blocks that either start together or have J wholly
      // after I.
      const bool diagonal = j - i0 < ni;
      const int c = diagonal ? r : np;
      // For c = 6 one full group goes through the four-lane kernel and points 4 and 5 through
      // one_lane. This also keeps the unwritten lanes of the last group out of the sums.
      const int full = c / 4;
      if (grad)
        groups_row_Ex(groups, full, row);
      else
        groups_row_E(groups, full, row);
      for (int p = 4 * full; p < c; ++p) one_lane(groups + 4 * nf * (p / 4) + p % 4, row, 0, grad);
      if (diagonal) one_lane(row, row, 1, grad);
      // On a diagonal block a point collects potential in two places: here as the later point j of
      // its pairs, and in its packed lane as the earlier point i. Both parts are added into u,
      // this one now and the other after the loop.
      for (int m = 0; m < 3; ++m) u[3 * j + m] += lane_sum(row, kU0 + m);
      if (grad)
        for (int m = 0; m < 3; ++m) g[3 * atom[j] + m] += lane_sum(row, kFx + m);
      ++r;
    }
  }
  if (grad)
    c6_3_guxq_4n(groups, q + 3 * i0, u + 3 * i0, g, atom + i0, ni);
  else
    c6_3_uxq_4n(groups, q + 3 * i0, u + 3 * i0, ni);
  arena_free(work);
}

}  // namespace

// Maps the density data of a point (density, then its gradient) to q. The weight enters q0 only;
// omega0 and kappa are functions of the density data alone.
void c6_3_di(double* q, const double* pd, const double* par, double w) {
  if (pd[0] * w <= kTiny) {
    q[0] = q[1] = q[2] = 0.0;
    return;
  }
  double om[6], ka[3];
  fc6a(om, 0, pd[0], c6_sigma(pd), par[0]);
  fc6b(ka, 0, pd[0], par[1]);
  q[0] = pd[0] * w;
  q[1] = om[0];
  q[2] = ka[0];
}

void c6_3_vi(double* v, const double* pd, const double* u, const double* par, double w) {
  // A zero weight ends here too, so the divisions by w below do not meet it.
  if (pd[0] * w <= kTiny) {
    for (int k = 0; k < (u != nullptr ? 4 : 12); ++k) v[k] = 0.0;
    return;
  }
  double om[6], ka[3];
  fc6a(om, 1, pd[0], c6_sigma(pd), par[0]);
  fc6b(ka, 1, pd[0], par[1]);
  const double* g = pd + 1;
  // With u given, v is the contracted potential dE/d(rho, gradient) divided by w, four numbers.
  // With u null, v receives the 3 by 4 Jacobian of q over w instead, so the caller must provide
  // 12.
  if (u != nullptr) {
    v[0] = u[0] + (u[1] * om[1] + u[2] * ka[1]) / w;
    // The gradient enters through sigma, with d sigma / d g_k = 2 g_k. Kappa takes only the
    // density and adds nothing here.
    for (int k = 0; k < 3; ++k) v[1 + k] = 2.0 * (u[1] / w) * om[2] * g[k];
    return;
  }
  v[0] = 1.0;
  v[1] = v[2] = v[3] = 0.0;
  v[4] = om[1] / w;
  for (int k = 0; k < 3; ++k) v[5 + k] = 2.0 * om[2] * g[k] / w;
  v[8] = ka[1] / w;
  v[9] = v[10] = v[11] = 0.0;
}

// Besides v, gives at fixed u its derivatives h with respect to the density data and z with
// respect to the weight. The change of u itself is not included.
void c6_3_vvi(double* v, double* h, double* z, const double* pd, const double* u, const double* par, double w) {
  if (pd[0] * w <= kTiny) {
    for (int k = 0; k < 4; ++k) v[k] = z[k] = 0.0;
    for (int k = 0; k < 10; ++k) h[k] = 0.0;
    return;
  }
  double om[6], ka[3];
  fc6a(om, 2, pd[0], c6_sigma(pd), par[0]);
  fc6b(ka, 2, pd[0], par[1]);
  const double* g = pd + 1;
  const double c = u[1] / w;
  v[0] = u[0] + (u[1] * om[1] + u[2] * ka[1]) / w;
  for (int k = 0; k < 3; ++k) v[1 + k] = 2.0 * c * om[2] * g[k];
  // h is the packed symmetric 4 by 4 matrix: the density entry, three density-gradient entries,
  // then the gradient block as xx, xy, yy, xz, yz, zz. From fc6a, om[1] and om[2] are the rho and
  // sigma derivatives and om[3] to om[5] the second ones (rho rho, rho sigma, sigma sigma).
  h[0] = (u[1] * om[3] + u[2] * ka[2]) / w;
  for (int k = 0; k < 3; ++k) h[1 + k] = 2.0 * c * om[4] * g[k];
  int n = 4;
  for (int b = 0; b < 3; ++b)
    for (int a = 0; a <= b; ++a) h[n++] = (a == b ? 2.0 * c * om[2] : 0.0) + 4.0 * c * om[5] * g[a] * g[b];
  const double iw2 = 1.0 / (w * w);
  // Only the terms divided by w depend on it at fixed u; u[0] stands alone in v[0] and drops out.
  z[0] = -iw2 * (u[1] * om[1] + u[2] * ka[1]);
  for (int k = 0; k < 3; ++k) z[1 + k] = -iw2 * 2.0 * u[1] * om[2] * g[k];
}

// Adds to both sides and reads neither, so ui and uj may be the same storage. A self pair passed
// with s = -0.75 then gets the two equal halves of its derivative.
void c6_3_fij(double* ui, double* uj, const double* qi, const double* qj, const double* xi, const double* xj,
              double s) {
  double d[3];
  const double R = c6_dist2(xi, xj, d);
  const GK k = g_kernel(qi[1] * R + qi[2], qj[1] * R + qj[2], s, false);
  const double qq = qi[0] * qj[0];
  ui[0] += k.K * qj[0];
  ui[1] += qq * R * k.Ki;
  ui[2] += qq * k.Ki;
  uj[0] += k.K * qi[0];
  uj[1] += qq * R * k.Kj;
  uj[2] += qq * k.Kj;
}

// F is overwritten, unlike the potentials, and is the derivative with respect to xi; the one for
// xj is -F.
void c6_3_fxij(double* ui, double* uj, double* F, const double* qi, const double* qj, const double* xi, double s,
               const double* xj) {
  double d[3];
  const double R = c6_dist2(xi, xj, d);
  const GK k = g_kernel(qi[1] * R + qi[2], qj[1] * R + qj[2], s, false);
  const double qq = qi[0] * qj[0];
  ui[0] += k.K * qj[0];
  ui[1] += qq * R * k.Ki;
  ui[2] += qq * k.Ki;
  uj[0] += k.K * qi[0];
  uj[1] += qq * R * k.Kj;
  uj[2] += qq * k.Kj;
  const double KR = qi[1] * k.Ki + qj[1] * k.Kj;
  for (int m = 0; m < 3; ++m) F[m] = 2.0 * qq * KR * d[m];
}

// Adds, next to the potentials, the second derivatives within each point, packed as 00, 01, 11,
// 02, 12, 22. Entry 0 is left alone because the energy is linear in each point's q0. Derivatives
// mixing the two points come from c6_3_fuij.
void c6_3_fvij(double* ui, double* uj, double* di, double* dj, const double* qi, const double* qj, double s,
               const double* xi, const double* xj) {
  double d[3];
  const double R = c6_dist2(xi, xj, d);
  const GK k = g_kernel(qi[1] * R + qi[2], qj[1] * R + qj[2], s, true);
  const double qq = qi[0] * qj[0];
  ui[0] += k.K * qj[0];
  ui[1] += qq * R * k.Ki;
  ui[2] += qq * k.Ki;
  uj[0] += k.K * qi[0];
  uj[1] += qq * R * k.Kj;
  uj[2] += qq * k.Kj;
  const double Pi = qq * k.Kii, Pj = qq * k.Kjj;
  di[1] += qj[0] * R * k.Ki;
  di[2] += Pi * R * R;
  di[3] += qj[0] * k.Ki;
  di[4] += Pi * R;
  di[5] += Pi;
  dj[1] += qi[0] * R * k.Kj;
  dj[2] += Pj * R * R;
  dj[3] += qi[0] * k.Kj;
  dj[4] += Pj * R;
  dj[5] += Pj;
}

// M[3 b + a] is the second derivative in component a of q_i and component b of q_j; it is
// overwritten. For example M[1], with a = 1 and b = 0, is q_i0 R K_i.
void c6_3_fuij(double* M, const double* qi, const double* qj, const double* xi, const double* xj, double s) {
  double d[3];
  const double R = c6_dist2(xi, xj, d);
  const GK k = g_kernel(qi[1] * R + qi[2], qj[1] * R + qj[2], s, true);
  const double P = qi[0] * qj[0] * k.Kij;
  M[0] = k.K;
  M[1] = qi[0] * R * k.Ki;
  M[2] = qi[0] * k.Ki;
  M[3] = qj[0] * R * k.Kj;
  M[4] = P * R * R;
  M[5] = P * R;
  M[6] = qj[0] * k.Kj;
  M[7] = P * R;
  M[8] = P;
}

// A and B are the derivatives of u_i and u_j with respect to xi, three components per axis; T is
// the packed second derivative in xi. Moving xj instead flips the sign of A and B, leaves T for xj
// twice, and gives -T for the mixed block.
void c6_3_fxyij(double* A, double* B, double* T, const double* qi, const double* qj, const double* xi, double s,
                const double* xj) {
  double d[3];
  const double R = c6_dist2(xi, xj, d);
  const GK k = g_kernel(qi[1] * R + qi[2], qj[1] * R + qj[2], s, true);
  const double qq = qi[0] * qj[0];
  const double KR = qi[1] * k.Ki + qj[1] * k.Kj;
  // Derivatives of K_i, K_j and K with respect to R^2 by the chain rule through both g. The extra
  // K_i in A[3 m + 1] below comes from the factor R in the q1 potential.
  const double KiR = qi[1] * k.Kii + qj[1] * k.Kij, KjR = qj[1] * k.Kjj + qi[1] * k.Kij;
  const double KRR = qi[1] * qi[1] * k.Kii + 2.0 * qi[1] * qj[1] * k.Kij + qj[1] * qj[1] * k.Kjj;
  for (int m = 0; m < 3; ++m) {
    const double t = 2.0 * d[m];
    A[3 * m] = qj[0] * KR * t;
    A[3 * m + 1] = qq * (k.Ki + R * KiR) * t;
    A[3 * m + 2] = qq * KiR * t;
    B[3 * m] = qi[0] * KR * t;
    B[3 * m + 1] = qq * (k.Kj + R * KjR) * t;
    B[3 * m + 2] = qq * KjR * t;
  }
  int n = 0;
  for (int b = 0; b < 3; ++b)
    for (int a = 0; a <= b; ++a) T[n++] = (a == b ? 2.0 * qq * KR : 0.0) + 4.0 * qq * KRR * d[a] * d[b];
}

int c6_3_xqu_4n(double* groups, const double* x, const double* q, int n) { return pack(groups, x, q, n, kFields); }

// Adds the potentials back to the points in original numbering. It must see the same q and n as
// the packing; skipped points keep their u.
int c6_3_uxq_4n(const double* groups, const double* q, double* u, int n) {
  int p = 0;
  for (int i = 0; i < n; ++i) {
    if (!(q[3 * i] > 0.0)) continue;
    const double* g = groups + 4 * kFields * (p / 4) + p % 4;
    for (int m = 0; m < 3; ++m) u[3 * i + m] += g[4 * (kU0 + m)];
    ++p;
  }
  return p;
}

int c6_3_xqgu_4n(double* groups, const double* x, const double* q, int n) {
  return pack(groups, x, q, n, kGradFields);
}

// Several points can belong to one atom, so their gradients accumulate in g at that atom.
int c6_3_guxq_4n(const double* groups, const double* q, double* u, double* g, const int* atom, int n) {
  int p = 0;
  for (int i = 0; i < n; ++i) {
    if (!(q[3 * i] > 0.0)) continue;
    const double* grp = groups + 4 * kGradFields * (p / 4) + p % 4;
    for (int m = 0; m < 3; ++m) {
      u[3 * i + m] += grp[4 * (kU0 + m)];
      g[3 * atom[i] + m] += grp[4 * (kFx + m)];
    }
    ++p;
  }
  return p;
}

void c6_3_xqu_41(double* row, const double* x, const double* q) { row_group(row, x, q, kFields); }
void c6_3_uxq_41(const double* row, double* u) {
  for (int m = 0; m < 3; ++m) u[m] += lane_sum(row, kU0 + m);
}
void c6_3_xqgu_41(double* row, const double* x, const double* q) { row_group(row, x, q, kGradFields); }
void c6_3_guxq_41(const double* row, double* u, double* gA) {
  for (int m = 0; m < 3; ++m) {
    u[m] += lane_sum(row, kU0 + m);
    gA[m] += lane_sum(row, kFx + m);
  }
}
// Takes exactly one group, all four lanes of which must hold points.
void c6_3_fij_4(double* G, double* R) { groups_row<false>(G, 1, R); }
// For the self pair pass the same pointer as P and R and a nonzero self.
void c6_3_fij_1(double* P, double* R, int self) { one_lane(P, R, self, false); }
void c6_3_fxij_4(double* G, double* R) { groups_row<true>(G, 1, R); }
void c6_3_fxij_1(double* P, double* R, int self) { one_lane(P, R, self, true); }

// Adds to u and returns no energy. The energy is quadratic in the q0 values, so once all block
// pairs have been added to a zeroed u it is half the sum of u0 q0 over the points.
void c6_3_E_n2(double* u, const double* q, const double* x, int i0, int j0, int ni, int nj) {
  lanes(u, nullptr, q, x, nullptr, i0, j0, ni, nj, false);
}

void c6_3_Ex_n2(double* u, double* g, const double* q, const double* x, const int* atom, int i0, int j0, int ni,
                int nj) {
  lanes(u, g, q, x, atom, i0, j0, ni, nj, true);
}

// For a self pair the full second derivative of f(q, q) is f_ii + f_jj + f_ij + f_ji. The first
// two terms land in the same d entries here, the last two are applied by c6_3_Eu_n2.
void c6_3_Ev_n2(double* u, double* d, const double* q, const double* x, int i0, int j0, int ni, int nj) {
  c6_pairs<3>(-0.75, -1.5, q, i0, j0, ni, nj, [&](int i, int j, double s) {
    c6_3_fvij(u + 3 * i, u + 3 * j, d + 6 * i, d + 6 * j, q + 3 * i, q + 3 * j, s, x + 3 * i, x + 3 * j);
  });
}

void c6_3_Eu_n2(double* y, const double* dq, const double* q, const double* x, int m, int i0, int j0, int ni, int nj,
                const int* atom, int dense) {
  // Applies the mixed second derivatives to m columns of changes dq: point i receives M times the
  // change at j, and point j the transpose times the change at i. The 3L keeps the offsets from
  // overflowing int.
  c6_pairs<3>(-0.75, -1.5, q, i0, j0, ni, nj, [&](int i, int j, double s) {
    double M[9];
    c6_3_fuij(M, q + 3 * i, q + 3 * j, x + 3 * i, x + 3 * j, s);
    double* yi = y + 3L * m * i;
    double* yj = y + 3L * m * j;
    const double* di = dq + 3L * m * i;
    const double* dj = dq + 3L * m * j;
    c6_pair_columns(m, dense, atom, i, j, [&](int c0, int c1, auto to_i, auto to_j) {
      // yi and yj are the same columns here, so the result is M plus its transpose applied to one
      // dq.
      if (i == j) {
        for (int c = c0; c < c1; ++c)
          for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) {
              if constexpr (to_i) yi[3 * c + a] += M[3 * b + a] * dj[3 * c + b];
              if constexpr (to_j) yj[3 * c + b] += M[3 * b + a] * di[3 * c + a];
            }
        return;
      }
      // Two points: each entry takes its three terms in the same order, held
      // in registers.
      for (int c = c0; c < c1; ++c) {
        // The two strides select M or its transpose: component a of y_i sums M[3 b + a] over b,
        // component b of y_j sums the same entries over a.
        if constexpr (to_i) c6_add_product<3>(yi + 3 * c, M, 1, 3, dj + 3 * c);
        if constexpr (to_j) c6_add_product<3>(yj + 3 * c, M, 3, 1, di + 3 * c);
      }
    });
  });
}

void c6_3_Eux_n2(double* D, const double* q, const double* x, const int* atom, int natom, int i0, int j0, int ni,
                 int nj, const double* off) {
  c6_pairs<3>(-0.75, -1.5, q, i0, j0, ni, nj, [&](int i, int j, double s) {
    double A[9], B[9], T[6];
    c6_3_fxyij(A, B, T, q + 3 * i, q + 3 * j, x + 3 * i, s, x + 3 * j);
    if (off != nullptr)
      c6_add_turned<3>(D, nullptr, i, j, atom[i], atom[j], natom, A, B, nullptr, off);
    else
      c6_add_dudR<3>(D, i, j, atom[i], atom[j], natom, A, B);
  });
}

void c6_3_Exy_n2(double* D, double* hess, const double* q, const double* x, const int* atom, int natom, int i0, int j0,
                 int ni, int nj, const double* off) {
  c6_pairs<3>(-0.75, -1.5, q, i0, j0, ni, nj, [&](int i, int j, double s) {
    double A[9], B[9], T[6];
    c6_3_fxyij(A, B, T, q + 3 * i, q + 3 * j, x + 3 * i, s, x + 3 * j);
    const int P = atom[i], Q = atom[j];
    if (off != nullptr) {
      c6_add_turned<3>(D, hess, i, j, P, Q, natom, A, B, T, off);
      return;
    }
    c6_add_dudR<3>(D, i, j, P, Q, natom, A, B);
    // Within one atom the four blocks T, T, -T, -T cancel, as moving the atom keeps the distance.
    // This covers self pairs as well.
    if (P == Q) return;
    c6_add_block(hess, P, P, T, 1.0);
    c6_add_block(hess, Q, Q, T, 1.0);
    // The mixed block is stored once, with the larger atom index first.
    c6_add_block(hess, P > Q ? P : Q, P > Q ? Q : P, T, -1.0);
  });
}

// Large-distance limit: g tends to omega0 R^2, kappa drops out, and K falls off as R^-6 with this
// coefficient. It describes the density facing a distant copy of itself, and is added to *C.
void c6_3_C_n2(double* C, const double* q, int i0, int j0, int ni, int nj) {
  double S = 0.0;
  for (int j = j0; j < j0 + nj; ++j) {
    const double a = q[3 * j], r = q[3 * j + 1];
    if (!(a > 0.0)) continue;
    for (int i = i0; i < i0 + ni && i < j; ++i) {
      const double b = q[3 * i], p = q[3 * i + 1];
      if (b > 0.0) S += b * a / ((p + r) * (p * r));
    }
    // S is half of the double sum, so the self term a^2 / (2 r^3) enters at half weight. One point
    // with a = 2, r = 1 gives S = 1 and adds -3, equal to -1.5 * 4 / 2.
    if (i0 == j0) S += 0.25 * a * a / (r * r * r);
  }
  *C += 3.0 * (-S);
}

namespace {

// Pair energy of c6_3_fij with s = 1 and the potentials (u_i, u_j).
double pair_energy(const double* q, const double* xi, const double* xj, double* u) {
  for (int m = 0; m < 6; ++m) u[m] = 0.0;
  c6_3_fij(u, u + 3, q, q + 3, xi, xj, 1.0);
  // The energy is linear in q_i0, so u_i0 q_i0 is the whole pair energy; this relies on u being
  // cleared first.
  return u[0] * q[0];
}

}  // namespace

void c6_3_fij_test(const double* qi0, const double* qj0, const double* xi, const double* xj) {
  // Scaling both q0 by a power of two is exact and enlarges the printed energy by 2^40.
  const double sc = std::ldexp(1.0, 20);
  double q[6] = {qi0[0] * sc, qi0[1], qi0[2], qj0[0] * sc, qj0[1], qj0[2]};
  double u[6], uv[6] = {0, 0, 0, 0, 0, 0}, d[12] = {}, M[9];
  c6_3_fvij(uv, uv + 3, d, d + 6, q, q + 3, 1.0, xi, xj);
  c6_3_fuij(M, q, q + 3, xi, xj, 1.0);
  // This call also fills u, the analytic gradient that the loop below compares with energy
  // differences.
  std::printf("e= %20.16lf\n", pair_energy(q, xi, xj, u));
  // Second derivatives in (q_i0, q_i1, q_i2, q_j0, q_j1, q_j2).
  double H[6][6];
  // Maps a pair of components to its place in the packed triangle of c6_3_fvij; (0, 2) is entry 3.
  const int tri[3][3] = {{0, 1, 3}, {1, 2, 4}, {3, 4, 5}};
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) {
      H[a][b] = d[tri[a][b]];
      H[3 + a][3 + b] = d[6 + tri[a][b]];
      H[a][3 + b] = H[3 + b][a] = M[3 * b + a];
    }
  for (int v = 0; v < 6; ++v) {
    const double h = c6_qstep(q[v]);
    double qp[6], qm[6], up[6], um[6];
    for (int m = 0; m < 6; ++m) qp[m] = qm[m] = q[m];
    qp[v] += h;
    qm[v] -= h;
    const double ep = pair_energy(qp, xi, xj, up), em = pair_energy(qm, xi, xj, um);
    std::printf("g= %20.16lf ( %20.16lf )\n", u[v], u[v] - (ep - em) / (2 * h));
    std::printf("h= ");
    for (int m = 0; m < 6; ++m) std::printf(" %14.6le", H[v][m]);
    std::printf("\nd= ");
    // Rows of the second derivative are checked against central differences of the analytic
    // potentials, not of the energy.
    for (int m = 0; m < 6; ++m) std::printf(" %14.6le", (up[m] - um[m]) / (2 * h) - H[v][m]);
    std::printf("\n");
  }
}

void c6_3_fxij_test(const double* qi0, const double* qj0, const double* xi0, const double* xj) {
  double q[6] = {qi0[0], qi0[1], qi0[2], qj0[0], qj0[1], qj0[2]};
  double xi[3] = {xi0[0], xi0[1], xi0[2]};
  double u[6] = {0, 0, 0, 0, 0, 0}, F[3], w[6];
  c6_3_fxij(u, u + 3, F, q, q + 3, xi, 1.0, xj);
  std::printf("e= %20.16lf\n", u[0] * q[0]);
  // Steps 0 to 5 move the q values, 6 to 8 the coordinates of xi; xj stays fixed.
  for (int v = 0; v < 9; ++v) {
    double qp[6], qm[6], xp[3], xm[3];
    for (int m = 0; m < 6; ++m) qp[m] = qm[m] = q[m];
    for (int m = 0; m < 3; ++m) xp[m] = xm[m] = xi[m];
    const double h = c6_qstep(v < 6 ? q[v] : xi[v - 6]);
    if (v < 6) {
      qp[v] += h;
      qm[v] -= h;
    } else {
      xp[v - 6] += h;
      xm[v - 6] -= h;
    }
    const double an = v < 6 ? u[v] : F[v - 6];
    std::printf("g= %20.16lf ( %20.16lf )\n", an, an - (pair_energy(qp, xp, xj, w) - pair_energy(qm, xm, xj, w)) / (2 * h));
  }
}

void c6_3_fxyij_test(const double* qi0, const double* qj0, const double* xi, const double* xj) {
  const double sc = std::ldexp(1.0, 20);
  const double q[6] = {qi0[0] * sc, qi0[1], qi0[2], qj0[0] * sc, qj0[1], qj0[2]};
  const char axis[3] = {'x', 'y', 'z'};
  double A[9], B[9], T[6], max1 = 0.0, max2 = 0.0;
  c6_3_fxyij(A, B, T, q, q + 3, xi, 1.0, xj);
  constexpr double h = 1e-4;
  for (int m = 0; m < 3; ++m) {
    double xp[3] = {xi[0], xi[1], xi[2]}, xm[3] = {xi[0], xi[1], xi[2]};
    xp[m] += h;
    xm[m] -= h;
    double up[6] = {}, um[6] = {}, Fp[3], Fm[3];
    // One displacement of xi checks everything: differences of F give T, those of the potentials
    // give A and B.
    c6_3_fxij(up, up + 3, Fp, q, q + 3, xp, 1.0, xj);
    c6_3_fxij(um, um + 3, Fm, q, q + 3, xm, 1.0, xj);
    for (int l = 0; l < 3; ++l) {
      const double num = (Fp[l] - Fm[l]) / (2 * h);
      const double an = T[packed_index(m, l)];
      max2 = std::fmax(max2, std::fabs(num - an));
      std::printf("f%c%c=%13.10lf (%13.10lf)\n", axis[m], axis[l], num, num - an);
    }
    double du[6];
    for (int c = 0; c < 6; ++c) du[c] = (up[c] - um[c]) / (2 * h);
    double diff[6];
    for (int c = 0; c < 3; ++c) {
      // The j side comes first in diff, in the order of the printed line. max1 collects the errors
      // of A and B, max2 those of T.
      diff[c] = B[3 * m + c] - du[3 + c];
      diff[3 + c] = A[3 * m + c] - du[c];
      max1 = std::fmax(max1, std::fmax(std::fabs(diff[c]), std::fabs(diff[3 + c])));
    }
    std::printf("u%c=%13.10lf %13.10lf %13.10lf %13.10lf %13.10lf %13.10lf\n"
                "  (%13.10lf %13.10lf %13.10lf %13.10lf %13.10lf %13.10lf)\n",
                axis[m], B[3 * m], B[3 * m + 1], B[3 * m + 2], A[3 * m], A[3 * m + 1], A[3 * m + 2], diff[0], diff[1],
                diff[2], diff[3], diff[4], diff[5]);
  }
  std::printf("max1=%5.0e max2=%5.0e\n", max1, max2);
}

}  // namespace qv
