// Orbital-basis potential kernels. With Q = w (v_rho phi/2 + v_x phi_x +
// v_y phi_y + v_z phi_z) the gradient forms add phi_mu Q_nu + Q_mu phi_nu
// (on the diagonal 2 phi Q = w (v_rho phi^2 + 2 phi v . grad phi)); the row
// of function idx_i is addressed at idx_i (idx_i + 1)/2, in 64 bits, and
// columns idx_k, k <= i, lie inside it because the function numbers ascend.
// Nuclear derivatives: a function of atom A moves as d phi/dA_d = -phi_d, and
// the point moves with its owner O, which adds +phi_d for every function not
// on O; so each non-owner atom's functions contribute with a minus sign to
// their atom's matrix and with a plus sign to the owner's, and the owner's
// functions contribute nothing.
// Tests: tests/dft/grids/point_kernels_test.cpp.
#include "dft/grids/potential_kernels.hpp"

#include "dft/grids/basis_values.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector_lanes.hpp"  // v4, QV_LANE_CLONES
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

constexpr int kD2[3][3] = {{kDxx, kDxy, kDxz}, {kDxy, kDyy, kDyz}, {kDxz, kDyz, kDzz}};

inline int64_t row_start(int32_t f) { return int64_t{f} * (int64_t{f} + 1) / 2; }

void take(double* phi, const double* values, int ncomp, int n, int nc) {
  for (int k = 0; k < n; ++k)
    for (int c = 0; c < nc; ++c) phi[int64_t{c} * n + k] = values[int64_t{k} * ncomp + c];
}

// Q = w (v0 phi/2 + v1 phi_x + v2 phi_y + v3 phi_z) from component-major phi.
void potential_vector(double* Q, const double* phi, const double* v, double w, int n) {
  for (int k = 0; k < n; ++k)
    Q[k] = w * (0.5 * v[0] * phi[k] + v[1] * phi[n + k] + v[2] * phi[2 * int64_t{n} + k] + v[3] * phi[3 * int64_t{n} + k]);
}

}  // namespace

namespace {

// a[index[k]] += t[l] for the four k = k0 + l: one vector add where the four
// function numbers run on by one (a shell's functions), else one at a time.
[[gnu::always_inline]] inline void add_four(double* a, const int32_t* index, const v4& t) {
  const int32_t i0 = index[0];
  if (index[1] == i0 + 1 && index[2] == i0 + 2 && index[3] == i0 + 3) {
    v4 x;
    load(x, a + i0);
    x += t;
    store(a + i0, x);
    return;
  }
  a[i0] += t[0];
  a[index[1]] += t[1];
  a[index[2]] += t[2];
  a[index[3]] += t[3];
}

}  // namespace

// Four terms at a time in lanes, each term's operations in the scalar order.
QV_LANE_CLONES void addi2(double* a, const double* b, const double* c, const int32_t* index, int n, double x,
                          double y) {
  v4 X, Y;
  splat(X, x);
  splat(Y, y);
  int k = 0;
  for (; k + 4 <= n; k += 4) {
    v4 bk, ck;
    load(bk, b + k);
    load(ck, c + k);
    add_four(a, index + k, bk * X + ck * Y);
  }
  for (; k < n; ++k) a[index[k]] += b[k] * x + c[k] * y;
}

QV_LANE_CLONES void addi5(const int32_t* index, double* a, const double* b1, const double* b2, const double* b3,
                          const double* b4, double x1, double x2, double x3, double x4, double x5, const double* b5,
                          int n) {
  v4 X1, X2, X3, X4, X5;
  splat(X1, x1);
  splat(X2, x2);
  splat(X3, x3);
  splat(X4, x4);
  splat(X5, x5);
  int k = 0;
  for (; k + 4 <= n; k += 4) {
    v4 c1, c2, c3, c4, c5;
    load(c1, b1 + k);
    load(c2, b2 + k);
    load(c3, b3 + k);
    load(c4, b4 + k);
    load(c5, b5 + k);
    add_four(a, index + k, c1 * X1 + c2 * X2 + c3 * X3 + c4 * X4 + c5 * X5);
  }
  for (; k < n; ++k) a[index[k]] += b1[k] * x1 + b2[k] * x2 + b3[k] * x3 + b4[k] * x4 + b5[k] * x5;
}

void grid_V0bbNN(double* F, const double* v, const double* values, const int32_t* index, int ncomp, int n, double w) {
  if (n <= 0) return;
  double* phi = arena_alloc<double>(n);
  take(phi, values, ncomp, n, 1);
  const double f = w * v[0];
  for (int i = 0; i < n; ++i) addi(F + row_start(index[i]), phi, index, i + 1, f * phi[i]);
  arena_free(phi);
}

void grid_V1bbNN(double* F, const double* v, const double* values, const int32_t* index, int ncomp, int n, double w) {
  if (n <= 0) return;
  double* phi = arena_alloc<double>(5 * int64_t{n});
  double* Q = phi + 4 * int64_t{n};
  take(phi, values, ncomp, n, 4);
  potential_vector(Q, phi, v, w, n);
  for (int i = 0; i < n; ++i) addi2(F + row_start(index[i]), phi, Q, index, i + 1, Q[i], phi[i]);
  arena_free(phi);
}

void grid_VtbbNN(double* F, const double* v, const double* values, const int32_t* index, int ncomp, int n, double w) {
  if (n <= 0) return;
  double* phi = arena_alloc<double>(5 * int64_t{n});
  double* Q = phi + 4 * int64_t{n};
  take(phi, values, ncomp, n, 4);
  potential_vector(Q, phi, v, w, n);
  const double t = w * v[4];
  const double* px = phi + n;
  const double* py = phi + 2 * int64_t{n};
  const double* pz = phi + 3 * int64_t{n};
  for (int i = 0; i < n; ++i)
    addi5(index, F + row_start(index[i]), phi, Q, px, py, Q[i], phi[i], t * px[i], t * py[i], t * pz[i], pz, i + 1);
  arena_free(phi);
}

namespace {

// P_d (d = 0: the value vector; 1..3: x, y, z) and its partner vectors for
// the nuclear derivatives: order 0 uses a = f phi_d, b = phi (adds -a_k b_l);
// order 1 uses (phi, Q) against (Q_d, phi_d) (adds -(phi_l Q_d,k + Q_l phi_d,k)).
template <int Order>
void nuclear(double* Fx, const double* v, const double* values, const int32_t* index, const int32_t* offsets,
             const int32_t* atoms, double w, int nbf, int ncomp, int n, int own, int L) {
  if (n <= 0 || L <= 1) return;
  const int64_t packed = packed_size(nbf);
  const int64_t nn = n;
  // phi, phi_x, phi_y, phi_z, Q, Q_x, Q_y, Q_z (order 1) and a row buffer.
  double* phi = arena_alloc<double>(10 * nn + 1);
  double* Q = phi + 4 * nn;
  double* Qd = Q + nn;  // Q_x, Q_y, Q_z (order 1)
  take(phi, values, ncomp, n, 4);
  if constexpr (Order == 1) {
    potential_vector(Q, phi, v, w, n);
    for (int d = 0; d < 3; ++d)
      for (int k = 0; k < n; ++k) {
        const double* x = values + int64_t{k} * ncomp;
        Qd[d * nn + k] = w * (0.5 * v[0] * x[1 + d] + v[1] * x[kD2[0][d]] + v[2] * x[kD2[1][d]] + v[3] * x[kD2[2][d]]);
      }
  }
  const double f = w * v[0];
  const int o = atoms[own];
  for (int d = 0; d < 3; ++d) {
    const double* pd = phi + (1 + d) * nn;
    const double* qd = Qd + d * nn;
    double* Fo = Fx + (3 * int64_t{o} + d) * packed;
    // Row part: functions k of non-owner atoms, columns l <= k.
    for (int j = 0; j < L; ++j) {
      if (j == own) continue;
      double* Fa = Fx + (3 * int64_t{atoms[j]} + d) * packed;
      for (int k = offsets[j]; k < offsets[j + 1]; ++k) {
        const int64_t r = row_start(index[k]);
        if constexpr (Order == 0) {
          addi(Fa + r, phi, index, k + 1, -f * pd[k]);
          addi(Fo + r, phi, index, k + 1, f * pd[k]);
        } else {
          addi2(Fa + r, phi, Q, index, k + 1, -qd[k], -pd[k]);
          addi2(Fo + r, phi, Q, index, k + 1, qd[k], pd[k]);
        }
      }
    }
    // Column part: row i, columns l <= i of non-owner runs.
    for (int i = 0; i < n; ++i) {
      const int64_t r = row_start(index[i]);
      for (int j = 0; j < L && offsets[j] <= i; ++j) {
        if (j == own) continue;
        double* Fa = Fx + (3 * int64_t{atoms[j]} + d) * packed;
        const int l0 = offsets[j];
        const int l1 = offsets[j + 1] - 1 < i ? offsets[j + 1] - 1 : i;
        const int m = l1 - l0 + 1;
        if (m <= 0) continue;
        if constexpr (Order == 0) {
          addi(Fa + r, pd + l0, index + l0, m, -f * phi[i]);
          addi(Fo + r, pd + l0, index + l0, m, f * phi[i]);
        } else {
          addi2(Fa + r, pd + l0, qd + l0, index + l0, m, -Q[i], -phi[i]);
          addi2(Fo + r, pd + l0, qd + l0, index + l0, m, Q[i], phi[i]);
        }
      }
    }
  }
  arena_free(phi);
}

}  // namespace

void grid_V0bbxNN(double* Fx, const double* v, const double* values, const int32_t* index, const int32_t* offsets,
                  const int32_t* atoms, double w, int nbf, int ncomp, int n, int own, int L) {
  nuclear<0>(Fx, v, values, index, offsets, atoms, w, nbf, ncomp, n, own, L);
}

void grid_V1bbxNN(double* Fx, const double* v, const double* values, const int32_t* index, const int32_t* offsets,
                  const int32_t* atoms, double w, int nbf, int ncomp, int n, int own, int L) {
  nuclear<1>(Fx, v, values, index, offsets, atoms, w, nbf, ncomp, n, own, L);
}

}  // namespace qv
