// The pair part of the DDb1 multipoles, one walk over the pairs in row order
// with the running pair position and the atoms' multipole offsets; each bond
// column is formed once per pair and serves the amplitude and the scalar
// terms. Tested by tests/models/dm/ddb1_pair_multipoles_test.cpp.
#include "models/dm/drivers/dm_qmb.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "models/dm/drivers/dm_cmb1.hpp"
#include "models/dm/drivers/dm_qddb11.hpp"
#include "models/dm/electronic/dm_num.hpp"
#include "numlib/numerics/matrix_print.hpp"

namespace qv {

namespace {

// The components of orders 1 to l without the charge: 3, 8 and 15 for l = 1, 2 and 3.
int width(int l) { return (l + 1) * (l + 1) - 1; }

// One pair: atoms j < i, their multipole offsets, the pair's position and
// the bond columns T_J = T(R_j - R_i), T_I = T(R_i - R_j).
struct Pair {
  // k is the place of the pair's scalar amplitude in X; when both atoms have four orbitals
  // (eleven), the three-vector follows at k + 1 to k + 3.
  int i, j, qi, qj, k;
  bool eleven;
  // Room for width(3) = 15 values, so no atom may have an order above 3. For an atom with L = 0
  // the columns are not formed, and the loops over its orders do not run.
  double TJ[15], TI[15];
  const double *J, *I;  // qb records of (el_j, el_i) and (el_i, el_j)
};

template <class F>
void walk(const double* R, const int32_t* oc, const int32_t* L, const int32_t* el, const DmData* P, int n, F&& f) {
  if (n < 2) return;
  // Running sums of the widths: L = {1, 2} gives offsets 0, 3 and 11.
  std::vector<int> off(n + 1, 0);
  for (int a = 0; a < n; ++a) off[a + 1] = off[a] + width(L[a]);
  // Pair entries of X begin after the first dm_n1(oc, n) ones.
  int k = dm_n1(oc, n);
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      Pair p{i, j, off[i], off[j], k, oc[i] && oc[j], {}, {}, dm_qb(P, el[j], el[i]), dm_qb(P, el[i], el[j])};
      if (L[j] > 0) dm_qmij(p.TJ, R + 3 * j, R + 3 * i, L[j], 0);
      if (L[i] > 0) dm_qmij(p.TI, R + 3 * i, R + 3 * j, L[i], 0);
      f(p);
      // Each pair takes four places or one, so the position can only be known by walking in this
      // order. With oc = {1, 0, 1} and a start at k0, the pairs (1,0), (2,0) and (2,1) sit at k0,
      // k0 + 1 and k0 + 5.
      k += p.eleven ? 4 : 1;
    }
}

// Q_a += s c_l T_l over the orders of the atom, c at record + slot.
void add_columns(double* Q, const double* T, int La, const double* rec, int slot, double s) {
  // Order l begins at l^2 - 1, so orders 1, 2 and 3 fill 0 to 2, 3 to 7 and 8 to 14; the
  // coefficient for order l is one number at rec[slot + l - 1].
  for (int l = 1; l <= La; ++l)
    for (int m = 0; m < 2 * l + 1; ++m) Q[l * l - 1 + m] += s * rec[slot + l - 1] * T[l * l - 1 + m];
}

// The transpose of add_columns: contracting U with what that routine adds for a factor s gives s
// times this sum. The two must keep the same indexing, or gradients stop matching the multipoles.
double dot_columns(const double* U, const double* T, int La, const double* rec, int slot) {
  double s = 0;
  for (int l = 1; l <= La; ++l)
    for (int m = 0; m < 2 * l + 1; ++m) s += rec[slot + l - 1] * U[l * l - 1 + m] * T[l * l - 1 + m];
  return s;
}

// The moments (z, q5, o7) of a four-orbital pair placed on its atoms.
void add_moments(double* Q, const Pair& p, const int32_t* L, double z, const double* q5, const double* o7) {
  add_columns(Q + p.qj, p.TJ, L[p.j], p.J, dm_slot::qb_c1, z);
  add_columns(Q + p.qi, p.TI, L[p.i], p.I, dm_slot::qb_c1, z);
  for (int r = 0; r < 5; ++r) {
    if (L[p.j] >= 2) Q[p.qj + 3 + r] += p.J[dm_slot::qb_c2] * q5[r];
    if (L[p.i] >= 2) Q[p.qi + 3 + r] += p.I[dm_slot::qb_c2] * q5[r];
  }
  // The octupole enters with opposite signs on the two atoms, the quadrupole with the same sign.
  // o7 is formed with u pointing from atom i to atom j, which is the direction seen from j.
  for (int m = 0; m < 7; ++m) {
    if (L[p.j] >= 3) Q[p.qj + 8 + m] += p.J[dm_slot::qb_c2 + 1] * o7[m];
    if (L[p.i] >= 3) Q[p.qi + 8 + m] -= p.I[dm_slot::qb_c2 + 1] * o7[m];
  }
}

// The potentials (a, zbar, qbar, obar) of a pair.
struct Bar {
  double a, z, q[5], o[7];
};

// The factors that X^2, z, q5 and o7 carry in U . Q, that is add_columns and add_moments read
// backwards, with the same minus sign for the octupole on atom i. For a pair that is not eleven
// the last three stay zero.
Bar bars(const double* U, const Pair& p, const int32_t* L) {
  Bar b{};
  b.a = dot_columns(U + p.qj, p.TJ, L[p.j], p.J, dm_slot::qb_c0) + dot_columns(U + p.qi, p.TI, L[p.i], p.I, dm_slot::qb_c0);
  if (!p.eleven) return b;
  b.z = dot_columns(U + p.qj, p.TJ, L[p.j], p.J, dm_slot::qb_c1) + dot_columns(U + p.qi, p.TI, L[p.i], p.I, dm_slot::qb_c1);
  for (int r = 0; r < 5; ++r)
    b.q[r] = (L[p.j] >= 2 ? p.J[dm_slot::qb_c2] * U[p.qj + 3 + r] : 0) +
             (L[p.i] >= 2 ? p.I[dm_slot::qb_c2] * U[p.qi + 3 + r] : 0);
  for (int m = 0; m < 7; ++m)
    b.o[m] = (L[p.j] >= 3 ? p.J[dm_slot::qb_c2 + 1] * U[p.qj + 8 + m] : 0) -
             (L[p.i] >= 3 ? p.I[dm_slot::qb_c2 + 1] * U[p.qi + 8 + m] : 0);
  return b;
}

}  // namespace

void dm_qmb(double* Q, const double* X, const double* R, const int32_t* oc, const int32_t* L, const int32_t* el,
            const DmData* P, int n) {
  walk(R, oc, L, el, P, n, [&](const Pair& p) {
    // The scalar amplitude enters squared; its two columns use qb_c0, while the trace z of the
    // three-vector uses qb_c1.
    const double s = X[p.k] * X[p.k];
    add_columns(Q + p.qj, p.TJ, L[p.j], p.J, dm_slot::qb_c0, s);
    add_columns(Q + p.qi, p.TI, L[p.i], p.I, dm_slot::qb_c0, s);
    if (!p.eleven) return;
    double z, q5[5], o7[7];
    // Atom j plays rA and atom i plays rB here and in the derivative routines, so a derivative
    // over rA is one over R_j.
    dm_qddb11(&z, q5, o7, X + p.k + 1, R + 3 * p.j, R + 3 * p.i);
    add_moments(Q, p, L, z, q5, o7);
  });
}

void dm_umb(const double* U, double* Gx, const double* X, const double* R, const int32_t* oc, const int32_t* L,
            const int32_t* el, const DmData* P, int n) {
  walk(R, oc, L, el, P, n, [&](const Pair& p) {
    const Bar b = bars(U, p, L);
    // Derivative of X^2 times a. The vector part passes through dm_uddb11, with the bars as fixed
    // potentials; both add to Gx.
    Gx[p.k] += 2 * X[p.k] * b.a;
    if (p.eleven) dm_uddb11(&b.z, b.q, b.o, Gx + p.k + 1, X + p.k + 1, R + 3 * p.j, R + 3 * p.i);
  });
}

void dm_qmxb(double* Qd, const double* X, const double* Xd, const double* R, const int32_t* oc, const int32_t* L,
             const int32_t* el, const DmData* P, int n) {
  walk(R, oc, L, el, P, n, [&](const Pair& p) {
    const double s = 2 * X[p.k] * Xd[p.k];
    add_columns(Qd + p.qj, p.TJ, L[p.j], p.J, dm_slot::qb_c0, s);
    add_columns(Qd + p.qi, p.TI, L[p.i], p.I, dm_slot::qb_c0, s);
    if (!p.eleven) return;
    double z, q5[5], o7[7];
    dm_qdxb11(&z, q5, o7, X + p.k + 1, Xd + p.k + 1, R + 3 * p.j, R + 3 * p.i);
    add_moments(Qd, p, L, z, q5, o7);
  });
}

void dm_umxb(const double* U, double* Gx, const double* X, const double* Xd, const double* R, const int32_t* oc,
             const int32_t* L, const int32_t* el, const DmData* P, int n) {
  walk(R, oc, L, el, P, n, [&](const Pair& p) {
    const Bar b = bars(U, p, L);
    // The gradient of dm_umb is linear in X at fixed U, so the change Xd simply takes the place of
    // X. The values of X are not read, neither here nor in dm_udxb11.
    Gx[p.k] += 2 * Xd[p.k] * b.a;
    if (p.eleven) dm_udxb11(&b.z, b.q, b.o, Gx + p.k + 1, X + p.k + 1, Xd + p.k + 1, R + 3 * p.j, R + 3 * p.i);
  });
}

namespace {

// The bond columns with their derivatives over the first atom (order 1: the
// value and x, y, z; order 2: then xx, yx, yy, zx, zy, zz), component k at
// k width(L).
struct Columns {
  // Ten components (the value, 3 first and 6 second derivatives) of at most 15 entries. They are
  // packed by the actual width and not by 15: for L = 2 component 4 starts at 32.
  double TJ[150], TI[150];
};

Columns columns(const Pair& p, const double* R, const int32_t* L, int order) {
  Columns c;
  if (L[p.j] > 0) dm_qmij(c.TJ, R + 3 * p.j, R + 3 * p.i, L[p.j], order);
  if (L[p.i] > 0) dm_qmij(c.TI, R + 3 * p.i, R + 3 * p.j, L[p.i], order);
  return c;
}

// U_a . (component comp of the columns) weighted by the record's slot.
double udot(const double* U, const double* T, int La, const double* rec, int slot, int comp) {
  return dot_columns(U, T + comp * width(La), La, rec, slot);
}

// The derivative over R_j,c of the pair part on both atoms, added to D (the
// multipole layout) with factor f.
void pair_derivative(double* D, const Pair& p, const Columns& cl, const double* X, const double* R, const int32_t* L,
                     int c, double f) {
  const double s = X[p.k] * X[p.k];
  const int wj = width(L[p.j]), wi = width(L[p.i]);
  add_columns(D + p.qj, cl.TJ + (1 + c) * wj, L[p.j], p.J, dm_slot::qb_c0, f * s);
  // T_I is differentiated over its own first atom, R_i. It depends on the difference of the
  // positions alone, so the derivative over R_j is the negative.
  add_columns(D + p.qi, cl.TI + (1 + c) * wi, L[p.i], p.I, dm_slot::qb_c0, -f * s);
  if (!p.eleven) return;
  double z, q5[5], o7[7], zx[3], q5x[15], o7x[21];
  dm_qddb11(&z, q5, o7, X + p.k + 1, R + 3 * p.j, R + 3 * p.i);
  dm_qddb11x(zx, q5x, o7x, X + p.k + 1, R + 3 * p.j, R + 3 * p.i);
  add_columns(D + p.qj, cl.TJ + (1 + c) * wj, L[p.j], p.J, dm_slot::qb_c1, f * z);
  add_columns(D + p.qi, cl.TI + (1 + c) * wi, L[p.i], p.I, dm_slot::qb_c1, -f * z);
  // Second half of the product rule: the undifferentiated columns times the derivative of z. No
  // sign changes for atom i, because zx is already taken over R_j.
  add_columns(D + p.qj, cl.TJ, L[p.j], p.J, dm_slot::qb_c1, f * zx[c]);
  add_columns(D + p.qi, cl.TI, L[p.i], p.I, dm_slot::qb_c1, f * zx[c]);
  for (int r = 0; r < 5; ++r) {
    if (L[p.j] >= 2) D[p.qj + 3 + r] += f * p.J[dm_slot::qb_c2] * q5x[5 * c + r];
    if (L[p.i] >= 2) D[p.qi + 3 + r] += f * p.I[dm_slot::qb_c2] * q5x[5 * c + r];
  }
  for (int m = 0; m < 7; ++m) {
    if (L[p.j] >= 3) D[p.qj + 8 + m] += f * p.J[dm_slot::qb_c2 + 1] * o7x[7 * c + m];
    if (L[p.i] >= 3) D[p.qi + 8 + m] -= f * p.I[dm_slot::qb_c2 + 1] * o7x[7 * c + m];
  }
}

// The coordinate gradient of the pair's c0 (slot) columns contracted with U,
// over R_j (the T_I columns enter with a minus sign).
void column_gradient(double* g, const double* U, const Pair& p, const Columns& cl, const int32_t* L, int slot) {
  for (int c = 0; c < 3; ++c)
    g[c] = udot(U + p.qj, cl.TJ, L[p.j], p.J, slot, 1 + c) - udot(U + p.qi, cl.TI, L[p.i], p.I, slot, 1 + c);
}

// H (packed over 3n) += h at (a, b) blocks (a >= b), with the sign.
void add_block(double* H, const double* h6, int a, int b, double sign) {
  for (int c = 0; c < 3; ++c)
    for (int d = 0; d < 3; ++d) {
      const int64_t r = 3 * a + c, q = 3 * b + d;
      // H keeps its lower triangle, so a diagonal block drops the entries with d > c while a block
      // with a > b keeps all nine. For a = 1, b = 0, c = 0, d = 2 the value h6[3] goes to row 3,
      // column 2, which is H[8].
      if (r < q || (a == b && d > c)) continue;
      const double v = h6[c >= d ? c * (c + 1) / 2 + d : d * (d + 1) / 2 + c];
      H[r * (r + 1) / 2 + q] += sign * v;
    }
}

}  // namespace

void dm_qmbx(double* Qx, const double* X, const double* R, const int32_t* oc, const int32_t* L, const int32_t* el,
             const DmData* P, int n) {
  const int nm = dm_nm(L, n);
  walk(R, oc, L, el, P, n, [&](const Pair& p) {
    const Columns cl = columns(p, R, L, 1);
    for (int c = 0; c < 3; ++c) {
      pair_derivative(Qx + int64_t{3 * p.j + c} * nm, p, cl, X, R, L, c, 1);
      // The pair depends on R_j - R_i alone, so the derivative over R_i is that over R_j with
      // factor -1. Rows are nm long, and the row offset is formed in 64 bits.
      pair_derivative(Qx + int64_t{3 * p.i + c} * nm, p, cl, X, R, L, c, -1);
    }
  });
}

void dm_embx(double* G, const double* U, const double* X, const double* R, const int32_t* oc, const int32_t* L,
             const int32_t* el, const DmData* P, int n) {
  // A pair's derivative touches its two atoms' entries only: clearing and
  // contracting the whole multipole vector per pair would cost O(n^3).
  const int nm = dm_nm(L, n);
  std::vector<double> D(nm);
  walk(R, oc, L, el, P, n, [&](const Pair& p) {
    const Columns cl = columns(p, R, L, 1);
    const int wj = width(L[p.j]), wi = width(L[p.i]);
    for (int c = 0; c < 3; ++c) {
      // D is shared by all pairs, so the two ranges this pair writes are cleared before each
      // coordinate; leftovers of an earlier pair would otherwise enter g.
      for (int e = 0; e < wj; ++e) D[p.qj + e] = 0;
      for (int e = 0; e < wi; ++e) D[p.qi + e] = 0;
      pair_derivative(D.data(), p, cl, X, R, L, c, 1);
      double g = 0;
      for (int e = 0; e < wj; ++e) g += U[p.qj + e] * D[p.qj + e];
      for (int e = 0; e < wi; ++e) g += U[p.qi + e] * D[p.qi + e];
      // Equal and opposite shares on the two atoms, so a pair adds nothing to the total over all
      // atoms.
      G[3 * p.j + c] += g;
      G[3 * p.i + c] -= g;
    }
  });
}

void dm_embxx(double* H, const double* U, const double* X, const double* R, const int32_t* oc, const int32_t* L,
              const int32_t* el, const DmData* P, int n) {
  walk(R, oc, L, el, P, n, [&](const Pair& p) {
    const Columns cl = columns(p, R, L, 2);
    const double s = X[p.k] * X[p.k];
    double h[6];
    // Second derivatives over R_j. The columns of atom i enter with a plus sign here, since the
    // two sign changes from R_i to R_j cancel.
    for (int q = 0; q < 6; ++q)
      h[q] = s * (udot(U + p.qj, cl.TJ, L[p.j], p.J, dm_slot::qb_c0, 4 + q) +
                  udot(U + p.qi, cl.TI, L[p.i], p.I, dm_slot::qb_c0, 4 + q));
    if (p.eleven) {
      const Bar bar = bars(U, p, L);
      double z, q5[5], o7[7], zx[3], q5x[15], o7x[21], b[3];
      dm_qddb11(&z, q5, o7, X + p.k + 1, R + 3 * p.j, R + 3 * p.i);
      dm_qddb11x(zx, q5x, o7x, X + p.k + 1, R + 3 * p.j, R + 3 * p.i);
      column_gradient(b, U, p, cl, L, dm_slot::qb_c1);
      // The product z T gives z times the second derivative of T plus the two mixed products of
      // first derivatives. The remaining part, T times the second derivative of z, comes from
      // dm_qddb11h, which receives bar.z as trace potential.
      for (int c = 0, q = 0; c < 3; ++c)
        for (int d = 0; d <= c; ++d, ++q)
          h[q] += z * (udot(U + p.qj, cl.TJ, L[p.j], p.J, dm_slot::qb_c1, 4 + q) +
                       udot(U + p.qi, cl.TI, L[p.i], p.I, dm_slot::qb_c1, 4 + q)) +
                  b[c] * zx[d] + zx[c] * b[d];
      dm_qddb11h(h, &bar.z, bar.q, bar.o, X + p.k + 1, R + 3 * p.j, R + 3 * p.i);
    }
    // One 3 x 3 matrix serves three blocks: plus on both diagonals and minus between the atoms.
    // The last call passes i before j because add_block stores a block with a > b and j < i holds
    // in the walk.
    add_block(H, h, p.j, p.j, 1);
    add_block(H, h, p.i, p.i, 1);
    add_block(H, h, p.i, p.j, -1);
  });
}

void dm_umbx(const double* U, double* Mx, const double* X, const double* R, const int32_t* oc, const int32_t* L,
             const int32_t* el, const DmData* P, int nx, int n) {
  walk(R, oc, L, el, P, n, [&](const Pair& p) {
    const Columns cl = columns(p, R, L, 1);
    double g[3];
    column_gradient(g, U, p, cl, L, dm_slot::qb_c0);
    for (int c = 0; c < 3; ++c) {
      Mx[int64_t{3 * p.j + c} * nx + p.k] += 2 * X[p.k] * g[c];
      Mx[int64_t{3 * p.i + c} * nx + p.k] -= 2 * X[p.k] * g[c];
    }
    if (!p.eleven) return;
    const Bar bar = bars(U, p, L);
    // B collects, row by coordinate of R_j, the derivative of the vector part of the amplitude
    // gradient. It starts at zero because both routines below add to it.
    double b[3], B[9] = {0}, nil5[5] = {0, 0, 0, 0, 0}, nil7[7] = {0, 0, 0, 0, 0, 0, 0};
    column_gradient(b, U, p, cl, L, dm_slot::qb_c1);
    // The z term is the one whose potential changes with the bond columns, so b[c] acts alone as a
    // trace potential. The q5 and o7 terms are placed with constant coefficients and have no such
    // share; their change comes from dm_uddb11x.
    for (int c = 0; c < 3; ++c) dm_uddb11(&b[c], nil5, nil7, B + 3 * c, X + p.k + 1, R + 3 * p.j, R + 3 * p.i);
    dm_uddb11x(&bar.z, bar.q, bar.o, B, X + p.k + 1, R + 3 * p.j, R + 3 * p.i);
    for (int c = 0; c < 3; ++c)
      for (int e = 0; e < 3; ++e) {
        Mx[int64_t{3 * p.j + c} * nx + p.k + 1 + e] += B[3 * c + e];
        Mx[int64_t{3 * p.i + c} * nx + p.k + 1 + e] -= B[3 * c + e];
      }
  });
}

void dm_qmb_test(const double* U, const double* X, double* R, const int32_t* oc, const int32_t* L, const int32_t* el,
                 const DmData* P, int n) {
  const int n1 = dm_n1(oc, n), nx = n + dm_nt(n, n1, 0) + 9 * n1, n3 = 3 * n;
  std::vector<double> Mx(size_t(n3) * nx, 0.0), Xp(nx, 0.0), gp(nx), gm(nx), d(nx);
  // The caller's X is read up to dm_nt(n, n1, 0) entries; the rest of the longer row of nx entries
  // stays zero.
  for (int k = 0; k < dm_nt(n, n1, 0); ++k) Xp[k] = X[k];
  dm_umbx(U, Mx.data(), Xp.data(), R, oc, L, el, P, nx, n);
  for (int r = 0; r < n3; ++r) {
    const double r0 = R[r];
    R[r] = r0 + 0x1p-12;
    // Cleared for every displacement because dm_umb adds to its output.
    gp.assign(nx, 0.0);
    dm_umb(U, gp.data(), Xp.data(), R, oc, L, el, P, n);
    R[r] = r0 - 0x1p-12;
    gm.assign(nx, 0.0);
    dm_umb(U, gm.data(), Xp.data(), R, oc, L, el, P, n);
    R[r] = r0;
    double w = 0;
    for (int k = 0; k < nx; ++k) {
      // 2048 is 2^11, one over twice the step 2^-12. The row from dm_umbx is printed first, then
      // its difference from this quotient.
      d[k] = Mx[size_t(r) * nx + k] - (gp[k] - gm[k]) * 2048;
      w = std::fmax(w, std::fabs(d[k]));
    }
    std::printf("v: max=%5.0e\n", w);
    prmat(&Mx[size_t(r) * nx], 1, nx, 0);
    prmat(d.data(), 1, nx, 0);
  }
}

}  // namespace qv
