// The screened charge-charge matrix and the derivatives of its bilinear
// forms. Pairs i > j with the kernel at first atom j, d = R_j - R_i.
#include "models/dm/drivers/dm_v00.hpp"

#include "models/dm/drivers/dm_pair_kernels.hpp"
#include "models/dm/electronic/dm_multipole_vectors.hpp"
#include "numlib/numerics/points.hpp"

namespace qv {

namespace {

// The pair record, scaled as the flag says.
void pair(double* v, const double* R, const int32_t* el, const DmData* b, int i, int j, int flag, int order) {
  // Elements with 1 and 3 give the pair exponent 2 * 3 / 4 = 1.5.
  const double ci = dm_ua(b, el[i])[dm_slot::ua_a], cj = dm_ua(b, el[j])[dm_slot::ua_a];
  // R_j goes first, so v[1..3] are derivatives with respect to R_j; callers add them to atom j and
  // subtract them from atom i.
  dm_fv0(v, R + 3 * j, R + 3 * i, 1, order, -0.5, 2 * ci * cj / (ci + cj));
  if (flag == 0) {
    const int m = order <= 0 ? 1 : order == 1 ? 4 : 10;
    // The derivatives are scaled along with the value, which keeps gradient and Hessian consistent
    // with V for the same flag.
    for (int k = 0; k < m; ++k) v[k] *= b->wv[0];
  }
}

double weight(const double* q, const double* qd, int i, int j) {
  // With qd this is the change of q_i q_j along qd: q = (1, 2) and qd = (0.5, 0) give 2 * 0.5 + 1
  // * 0 = 1.
  return qd == nullptr ? q[i] * q[j] : q[j] * qd[i] + q[i] * qd[j];
}

}  // namespace

void dm_V00(double* V, const double* R, const int32_t* el, const DmData* b, int n, int flag) {
  if (n < 1) return;
  V[0] = 0;
  for (int i = 1; i < n; ++i) {
    for (int j = 0; j < i; ++j) {
      double v[1];
      pair(v, R, el, b, i, j, flag, 0);
      // Row i starts at i (i + 1) / 2, so (2, 1) is entry 4 and the diagonal (2, 2) is entry 2 * 5
      // / 2 = 5.
      V[i * (i + 1) / 2 + j] = v[0];
    }
    V[i * (i + 3) / 2] = 0;
  }
}

void dm_V00x(double* G, const double* q, const double* qd, const double* R, const int32_t* el, const DmData* b, int n,
             int flag) {
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      double v[4];
      pair(v, R, el, b, i, j, flag, 1);
      const double f = weight(q, qd, i, j);
      for (int c = 0; c < 3; ++c) {
        G[3 * j + c] += f * v[1 + c];
        G[3 * i + c] -= f * v[1 + c];
      }
    }
}

void dm_V00xx(double* H, double* M1, double* M2, const double* q, const double* qd, const double* R, const int32_t* el,
              const DmData* b, int n, int flag) {
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      double v[10];
      pair(v, R, el, b, i, j, flag, 2);
      const double f = weight(q, qd, i, j);
      r3adds6ij(H, v + 4, j, j, f);
      r3adds6ij(H, v + 4, i, i, f);
      r3adds6ij(H, v + 4, j, i, -f);
      const double* g = v + 1;
      if (M1 != nullptr) {
        // The weight is linear in each charge, so differentiating by one leaves the other atom's
        // charge as the factor.
        dm_addu0x(M1, g, n, j, j, q[i]);
        dm_addu0x(M1, g, n, i, j, q[j]);
        dm_addu0x(M1, g, n, j, i, -q[i]);
        dm_addu0x(M1, g, n, i, i, -q[j]);
      }
      if (M2 != nullptr) {
        // M2 reads qd, so it may be given only together with qd.
        dm_addu0x(M2, g, n, j, j, qd[i]);
        dm_addu0x(M2, g, n, i, j, qd[j]);
        dm_addu0x(M2, g, n, j, i, -qd[i]);
        dm_addu0x(M2, g, n, i, i, -qd[j]);
      }
    }
}

}  // namespace qv
