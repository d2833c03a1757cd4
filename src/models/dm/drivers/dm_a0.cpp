// Charge-transfer matrix and core penetration. Pairs i > j, kernels at
// first atom j, d = R_j - R_i.
#include "models/dm/drivers/dm_a0.hpp"

#include "models/dm/drivers/dm_pair_kernels.hpp"
#include "models/dm/electronic/dm_multipole_vectors.hpp"
#include "numlib/numerics/points.hpp"

namespace qv {

namespace {

// Atom j goes in as the first centre, so the derivative entries of a are taken at R_j. The caller
// sizes a by order: 1 value, 4 with the gradient, 10 with the six second derivatives.
void transfer(double* a, const double* R, const int32_t* e, const DmData* b, int i, int j, int order) {
  dm_Aij(a, R + 3 * j, R + 3 * i, dm_sa(b, e[j]), dm_sa(b, e[i]), order);
}

// -Z_i Z_j f of the unscreened penetration function: the term's record.
void penetration(double* f, const double* R, const int32_t* e, const DmData* b, int i, int j, int order) {
  // The exponent passed on is the harmonic mean of the two ua values: yi = 1 and yj = 3 give 2 * 3
  // / 4 = 1.5. Their sum must not be zero.
  const double yi = dm_ua(b, e[i])[dm_slot::ua_a], yj = dm_ua(b, e[j])[dm_slot::ua_a];
  dm_fv0(f, R + 3 * j, R + 3 * i, 0, order, -0.5, 2 * yi * yj / (yi + yj));
  const double z = -static_cast<double>(b->n[e[i]].zcore) * b->n[e[j]].zcore;
  // The charge product scales the value and its derivatives alike, so the count follows the order:
  // 1, 1 + 3 or 1 + 3 + 6 entries.
  for (int k = 0; k < (order <= 0 ? 1 : order == 1 ? 4 : 10); ++k) f[k] *= z;
}

}  // namespace

// Overwrites A. Each a_ij enters once off the diagonal and is taken from both diagonals, so every
// row of the full matrix sums to zero and a uniform vector gives A u = 0. For n = 3 the pair (2,
// 1) lands at 4 and its diagonals at 5 and 2.
void dm_A0(double* A, const double* R, const int32_t* e, const DmData* b, int n) {
  for (int64_t k = 0; k < int64_t{n} * (n + 1) / 2; ++k) A[k] = 0;
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      double a[1];
      transfer(a, R, e, b, i, j, 0);
      A[i * (i + 1) / 2 + j] = a[0];
      A[i * (i + 1) / 2 + i] -= a[0];
      A[j * (j + 1) / 2 + j] -= a[0];
    }
}

// Adds the gradient of u^T A w. The Laplacian form reduces it to -a_ij (u_i - u_j)(w_i - w_j) per
// pair, so A itself is not needed.
void dm_A0x(double* g, const double* u, const double* w, const double* R, const int32_t* e, const DmData* b, int n) {
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      double a[4];
      transfer(a, R, e, b, i, j, 1);
      const double c = -(u[i] - u[j]) * (w[i] - w[j]);
      for (int k = 0; k < 3; ++k) {
        g[3 * j + k] += c * a[1 + k];
        g[3 * i + k] -= c * a[1 + k];
      }
    }
}

void dm_A0xx(double* H, double* Xw, double* Xu, const double* u, const double* w, const double* R, const int32_t* e,
             const DmData* b, int n) {
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      double a[10];
      transfer(a, R, e, b, i, j, 2);
      const double c = -(u[i] - u[j]) * (w[i] - w[j]);
      // Second derivatives of a function of R_j - R_i are equal on both diagonal blocks and change
      // sign on the mixed block.
      r3adds6ij(H, a + 4, j, j, c);
      r3adds6ij(H, a + 4, i, i, c);
      r3adds6ij(H, a + 4, j, i, -c);
      const double* ga = a + 1;
      if (Xw != nullptr) {
        // The slope of c in w_j is u_i - u_j and in w_i its negative; the gradient on atom i flips
        // the sign once more. Either mixed matrix is skipped when its pointer is null.
        dm_addu0x(Xw, ga, n, j, j, u[i] - u[j]);
        dm_addu0x(Xw, ga, n, j, i, -(u[i] - u[j]));
        dm_addu0x(Xw, ga, n, i, j, u[j] - u[i]);
        dm_addu0x(Xw, ga, n, i, i, -(u[j] - u[i]));
      }
      if (Xu != nullptr) {
        dm_addu0x(Xu, ga, n, j, j, w[i] - w[j]);
        dm_addu0x(Xu, ga, n, j, i, -(w[i] - w[j]));
        dm_addu0x(Xu, ga, n, i, j, w[j] - w[i]);
        dm_addu0x(Xu, ga, n, i, i, -(w[j] - w[i]));
      }
    }
}

void dm_v0b(double* E, const double* R, const int32_t* e, const DmData* b, int n) {
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      double f[1];
      penetration(f, R, e, b, i, j, 0);
      *E += f[0];
    }
}

void dm_v0bx(double* g, const double* R, const int32_t* e, const DmData* b, int n) {
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      // The derivatives are those at atom j; atom i receives the opposite, which keeps the total
      // force zero.
      double f[4];
      penetration(f, R, e, b, i, j, 1);
      for (int k = 0; k < 3; ++k) {
        g[3 * j + k] += f[1 + k];
        g[3 * i + k] -= f[1 + k];
      }
    }
}

void dm_v0bxx(double* H, const double* R, const int32_t* e, const DmData* b, int n) {
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      double f[10];
      penetration(f, R, e, b, i, j, 2);
      r3adds6ij(H, f + 4, j, j, 1);
      r3adds6ij(H, f + 4, i, i, 1);
      r3adds6ij(H, f + 4, j, i, -1);
    }
}

}  // namespace qv
