// Gradients and F-sensitivities of the a0 density.
//
// D_ji = -z F_ji / (z^2 (a_k + a_l) + zc), D_ii = I/2 - (F_ii + mu I) / (a_k
// + a_l); a pair enters <W, D> twice. The map W -> P of the sensitivity is
// the response-mode density map (self-adjoint under the both-triangles
// product), the trace constraint carried by omega I on the diagonal weight,
// omega = -sum <Z_i, W_ii> / sum tr Z_i. dS/dD_ii = sym(lambda_i o D'_ii),
// dS/dD_ji = (1/2) z^2 (lambda_j + lambda_i) o D_ji. Tests: central
// differences of the assembled density and of the residual
// (tests/models/qm/density_models/a0_gradients_test.cpp).
#include "models/qm/density_models/a0_gradients.hpp"

#include "models/qm/density_models/a0_block_density.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

void take_g0(const double* A, double* B, int N, int r0, int c0, int nr, int nc) {
  submat(const_cast<double*>(A), B, N, N, kStorePacked, r0, c0, nr, nc, 1);
}
void put_g0(double* A, double* B, int N, int r0, int c0, int nr, int nc) {
  submat(A, B, N, N, kStorePacked, r0, c0, nr, nc, 0);
}

double trace_g0(const double* A, int n) {
  double t = 0;
  for (int k = 0; k < n; ++k) t += A[k * (n + 1)];
  return t;
}

// T = V / (a_k + a_l) for the diagonal block of V (null V: the unit matrix).
void divided_block(double* T, const double* V, const double* a, int N, int oi, int ni) {
  // V is read from packed N x N storage, while a is indexed from the block's first function oi.
  if (V) {
    take_g0(V, T, N, oi, oi, ni, ni);
  } else {
    for (int k = 0; k < ni * ni; ++k) T[k] = 0;
    for (int k = 0; k < ni; ++k) T[k * (ni + 1)] = 1;
  }
  qm_t_d0aaij(T, T, a + oi, a + oi, ni, ni, 1, 0);
}

// Without z a pair is unmasked: factor 1 and shift 0 leave the plain denominator a_k + a_l, and zc
// is not read.
void weights_of(const double* z, const double* zc, int i, int j, double* zz, double* c0) {
  *zz = z ? z[i * (i + 1) / 2 + j] : 1.0;
  *c0 = z ? zc[i * (i + 1) / 2 + j] : 0.0;
}

// T = V / (a_k + a_l) and its change along x (null V: the unit matrix).
void divided_change(double* T, double* dT, const double* V, const double* a, const double* x, int N, int oi, int ni) {
  double* B = arena_alloc<double>(ni * ni);
  if (V) {
    take_g0(V, B, N, oi, oi, ni, ni);
  } else {
    for (int k = 0; k < ni * ni; ++k) B[k] = 0;
    for (int k = 0; k < ni; ++k) B[k * (ni + 1)] = 1;
  }
  qm_t_x0aaij(T, dT, B, a + oi, a + oi, x + oi, x + oi, ni, ni, 1, 0);
  arena_free(B);
}

// lambda weights the row index k and must point at the block's first function.
double row_weighted(const double* A, const double* lambda, const double* B, int n) {
  double s = 0;
  for (int l = 0; l < n; ++l)
    for (int k = 0; k < n; ++k) s += A[l * n + k] * lambda[k] * B[l * n + k];
  return s;
}

}  // namespace

void qm_t_GDa0Q(double* g, const double* a, const double* W, const double* F, const double* z, const double* zc,
                double Ntot, const int32_t* offsets, int L, int flag) {
  if (L < 1) return;
  const int N = offsets[L];
  // SZ is tr X(I), SD the trace of the diagonal blocks without mu, ST minus the trace of X(F), and
  // cW the product <X(I), W>. They run over all blocks because mu and omega are shared by the
  // whole matrix.
  double SZ = 0, SD = 0, ST = 0, cW = 0;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi, q = ni * ni;
    if (ni <= 0) continue;
    double* T0 = arena_alloc<double>(3 * q);
    double *T1 = T0 + q, *Wb = T1 + q;
    divided_block(T0, nullptr, a, N, oi, ni);
    divided_block(T1, F, a, N, oi, ni);
    take_g0(W, Wb, N, oi, oi, ni, ni);
    SZ -= trace_g0(T0, ni);
    SD += 0.5 * ni - trace_g0(T1, ni);
    ST += trace_g0(T1, ni);
    for (int k = 0; k < q; ++k) cW -= T0[k] * Wb[k];
    arena_free(T0);
  }
  // With flag set, mu brings the trace to Ntot; with 0 it makes the trace of X(F) + mu X(I) vanish
  // and Ntot is not used.
  const double mu = flag ? (Ntot - SD) / SZ : ST / SZ;
  // This omega makes <X(I), W + omega I> zero, so the response of mu to a drops out and the
  // gradient can be taken at fixed mu. With a single function omega is -W, the shifted weight is 0
  // and so is the gradient.
  const double omega = -cW / SZ;
  // qm_t_g0aaij adds to g, so it has to be cleared before the first block.
  for (int k = 0; k < N; ++k) g[k] = 0;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    for (int j = 0; j < i; ++j) {
      const int oj = offsets[j], nj = offsets[j + 1] - oj, q = nj * ni;
      if (nj <= 0 || ni <= 0) continue;
      double zz, c0;
      weights_of(z, zc, i, j, &zz, &c0);
      double* B = arena_alloc<double>(2 * q);
      double* W2 = B + q;
      take_g0(F, B, N, oj, oi, nj, ni);
      take_g0(W, W2, N, oj, oi, nj, ni);
      // The 2 counts both triangles and one zz comes from D = -zz h F; the zz^2 from
      // differentiating the denominator enters as the argument c of the call.
      for (int k = 0; k < q; ++k) W2[k] *= 2 * zz;
      qm_t_g0aaij(W2, B, g + oj, g + oi, a + oj, a + oi, nj, ni, zz * zz, c0);
      arena_free(B);
    }
    if (ni <= 0) continue;
    const int q = ni * ni;
    double* Fp = arena_alloc<double>(2 * q);
    double* Wp = Fp + q;
    take_g0(F, Fp, N, oi, oi, ni, ni);
    take_g0(W, Wp, N, oi, oi, ni, ni);
    for (int k = 0; k < ni; ++k) {
      Fp[k * (ni + 1)] += mu;
      Wp[k * (ni + 1)] += omega;
    }
    qm_t_g0aaij(Wp, Fp, g + oi, g + oi, a + oi, a + oi, ni, ni, 1, 0);
    arena_free(Fp);
  }
}

void qm_t_PDa0Q(double* P, const double* W, const double* a, const double* z, const double* zc, const int32_t* offsets,
                int L) {
  if (L < 1) return;
  const int N = offsets[L];
  double SZ = 0, cW = 0;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi, q = ni * ni;
    if (ni <= 0) continue;
    double* T0 = arena_alloc<double>(2 * q);
    double* Wb = T0 + q;
    divided_block(T0, nullptr, a, N, oi, ni);
    take_g0(W, Wb, N, oi, oi, ni, ni);
    SZ -= trace_g0(T0, ni);
    for (int k = 0; k < q; ++k) cW -= T0[k] * Wb[k];
    arena_free(T0);
  }
  // The trace of the result is cW + omega SZ, which this choice makes zero: a change of F at fixed
  // particle number cannot change tr D.
  const double omega = -cW / SZ;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    for (int j = 0; j < i; ++j) {
      const int oj = offsets[j], nj = offsets[j + 1] - oj, q = nj * ni;
      if (nj <= 0 || ni <= 0) continue;
      double zz, c0;
      weights_of(z, zc, i, j, &zz, &c0);
      double* B = arena_alloc<double>(q);
      take_g0(W, B, N, oj, oi, nj, ni);
      qm_t_d0aaij(B, B, a + oj, a + oi, nj, ni, zz * zz, c0);
      // The density map of a pair, -zz h, applied to W in place of F.
      for (int k = 0; k < q; ++k) B[k] *= -zz;
      put_g0(P, B, N, oj, oi, nj, ni);
      arena_free(B);
    }
    if (ni <= 0) continue;
    double* B = arena_alloc<double>(ni * ni);
    take_g0(W, B, N, oi, oi, ni, ni);
    for (int k = 0; k < ni; ++k) B[k * (ni + 1)] += omega;
    qm_t_d0aaij(B, B, a + oi, a + oi, ni, ni, 1, 0);
    for (int k = 0; k < ni * ni; ++k) B[k] = -B[k];
    put_g0(P, B, N, oi, oi, ni, ni);
    arena_free(B);
  }
}

// The two steps of the chain in one pass: form the weight dS/dD from lambda and D, then send it
// through the map of qm_t_PDa0Q. The result is added to P, so P must be set on entry.
void qm_t_PDDa0Q(double* P, const double* F, const double* lambda, const double* a, const double* z, const double* zc,
                 double Ntot, const int32_t* offsets, int L, int flag) {
  if (L < 1) return;
  const int N = offsets[L];
  double SZ = 0, SD = 0, ST = 0, c1 = 0, c2 = 0;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi, q = ni * ni;
    if (ni <= 0) continue;
    double* T0 = arena_alloc<double>(2 * q);
    double* T1 = T0 + q;
    divided_block(T0, nullptr, a, N, oi, ni);
    divided_block(T1, F, a, N, oi, ni);
    SZ -= trace_g0(T0, ni);
    SD += 0.5 * ni - trace_g0(T1, ni);
    ST += trace_g0(T1, ni);
    for (int l = 0; l < ni; ++l)
      for (int k = 0; k < ni; ++k) {
        // c1 + mu c2 becomes the sum over k of lambda_k T0_kk (T1 + mu T0)_kk once mu is known.
        // Two sums are kept because mu itself needs the traces gathered in this same pass.
        c1 += T0[l * ni + k] * lambda[oi + k] * T1[l * ni + k];
        c2 += T0[l * ni + k] * lambda[oi + k] * T0[l * ni + k];
      }
    arena_free(T0);
  }
  const double mu = flag ? (Ntot - SD) / SZ : ST / SZ;
  const double c = c1 + mu * c2;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    for (int j = 0; j < i; ++j) {
      const int oj = offsets[j], nj = offsets[j + 1] - oj, q = nj * ni;
      if (nj <= 0 || ni <= 0) continue;
      double zz, c0;
      weights_of(z, zc, i, j, &zz, &c0);
      double* A = arena_alloc<double>(2 * q);
      double* Pb = A + q;
      take_g0(F, A, N, oj, oi, nj, ni);
      qm_t_d0aaij(A, A, a + oj, a + oi, nj, ni, zz * zz, c0);
      for (int l = 0; l < ni; ++l)
        for (int k = 0; k < nj; ++k) A[l * nj + k] *= zz * zz * (lambda[oj + k] + lambda[oi + l]);
      // The first division turned F into the density up to its factor; this second one belongs to
      // the map.
      qm_t_d0aaij(A, A, a + oj, a + oi, nj, ni, zz * zz, c0);
      take_g0(P, Pb, N, oj, oi, nj, ni);
      for (int k = 0; k < q; ++k) Pb[k] += 0.5 * zz * zz * A[k];
      put_g0(P, Pb, N, oj, oi, nj, ni);
      arena_free(A);
    }
    if (ni <= 0) continue;
    const int q = ni * ni;
    double* T0 = arena_alloc<double>(4 * q);
    double *A = T0 + q, *G = A + q, *Pb = G + q;
    divided_block(T0, nullptr, a, N, oi, ni);
    divided_block(A, F, a, N, oi, ni);
    for (int k = 0; k < q; ++k) A[k] += mu * T0[k];
    for (int l = 0; l < ni; ++l)
      for (int k = 0; k < ni; ++k) G[l * ni + k] = lambda[oi + k] * A[l * ni + k];
    // lambda scales rows only, so G is not symmetric until it is averaged with its transpose; the
    // packed P holds one triangle and needs a symmetric block.
    tposm(G, G, ni, 0.5, 0.5);
    for (int k = 0; k < ni; ++k) G[k * (ni + 1)] += c / SZ;
    qm_t_d0aaij(G, G, a + oi, a + oi, ni, ni, 1, 0);
    take_g0(P, Pb, N, oi, oi, ni, ni);
    for (int k = 0; k < q; ++k) Pb[k] += G[k];
    put_g0(P, Pb, N, oi, oi, ni, ni);
    arena_free(T0);
  }
}

// The change of the gradient of qm_t_GDa0Q with its flag set, along x: a moves while W, F, z and
// zc stay fixed. mu and omega move with a, so their changes are needed too.
void qm_t_GXa0Q(double* g, const double* a, const double* x, const double* W, const double* F, const double* z,
                const double* zc, double Ntot, const int32_t* offsets, int L) {
  if (L < 1) return;
  const int N = offsets[L];
  double SZ = 0, SD = 0, SZx = 0, SUx = 0, cW = 0, cWx = 0;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi, q = ni * ni;
    if (ni <= 0) continue;
    double* T0 = arena_alloc<double>(5 * q);
    double *T0x = T0 + q, *T1 = T0x + q, *T1x = T1 + q, *Wb = T1x + q;
    divided_change(T0, T0x, nullptr, a, x, N, oi, ni);
    divided_change(T1, T1x, F, a, x, N, oi, ni);
    take_g0(W, Wb, N, oi, oi, ni, ni);
    SZ -= trace_g0(T0, ni);
    SD += 0.5 * ni - trace_g0(T1, ni);
    SZx -= trace_g0(T0x, ni);
    SUx -= trace_g0(T1x, ni);
    for (int k = 0; k < q; ++k) {
      cW -= T0[k] * Wb[k];
      cWx -= T0x[k] * Wb[k];
    }
    arena_free(T0);
  }
  const double mu = (Ntot - SD) / SZ, omega = -cW / SZ;
  // Both follow from differentiating the conditions that define mu and omega: SD + mu SZ stays at
  // Ntot and cW + omega SZ at zero. SUx is the change of SD, as the halves in it are constant.
  const double mux = -(mu * SZx + SUx) / SZ, omegax = -(omega * SZx + cWx) / SZ;
  for (int k = 0; k < N; ++k) g[k] = 0;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    for (int j = 0; j < i; ++j) {
      const int oj = offsets[j], nj = offsets[j + 1] - oj, q = nj * ni;
      if (nj <= 0 || ni <= 0) continue;
      double zz, c0;
      weights_of(z, zc, i, j, &zz, &c0);
      double* B = arena_alloc<double>(2 * q);
      double* W2 = B + q;
      take_g0(F, B, N, oj, oi, nj, ni);
      take_g0(W, W2, N, oj, oi, nj, ni);
      for (int k = 0; k < q; ++k) W2[k] *= 2 * zz;
      // A pair block contains neither mu nor omega, so the change of its denominators is the whole
      // term.
      qm_t_y0aaij(W2, B, g + oj, g + oi, a + oj, a + oi, x + oj, x + oi, nj, ni, zz * zz, c0);
      arena_free(B);
    }
    if (ni <= 0) continue;
    const int q = ni * ni;
    double* Fp = arena_alloc<double>(3 * q);
    double *Wp = Fp + q, *I = Wp + q;
    take_g0(F, Fp, N, oi, oi, ni, ni);
    take_g0(W, Wp, N, oi, oi, ni, ni);
    for (int k = 0; k < q; ++k) I[k] = 0;
    for (int k = 0; k < ni; ++k) {
      Fp[k * (ni + 1)] += mu;
      Wp[k * (ni + 1)] += omega;
      I[k * (ni + 1)] = mux;
    }
    qm_t_y0aaij(Wp, Fp, g + oi, g + oi, a + oi, a + oi, x + oi, x + oi, ni, ni, 1, 0);
    qm_t_g0aaij(Wp, I, g + oi, g + oi, a + oi, a + oi, ni, ni, 1, 0);
    for (int k = 0; k < ni; ++k) I[k * (ni + 1)] = omegax;
    qm_t_g0aaij(I, Fp, g + oi, g + oi, a + oi, a + oi, ni, ni, 1, 0);
    arena_free(Fp);
  }
}

// Differentiates the map of qm_t_PDa0Q along x at fixed W. The blocks of P are overwritten with
// the change.
void qm_t_PXa0Q(double* P, const double* W, const double* a, const double* x, const double* z, const double* zc,
                const int32_t* offsets, int L) {
  if (L < 1) return;
  const int N = offsets[L];
  double SZ = 0, SZx = 0, cW = 0, cWx = 0;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi, q = ni * ni;
    if (ni <= 0) continue;
    double* T0 = arena_alloc<double>(3 * q);
    double *T0x = T0 + q, *Wb = T0x + q;
    divided_change(T0, T0x, nullptr, a, x, N, oi, ni);
    take_g0(W, Wb, N, oi, oi, ni, ni);
    SZ -= trace_g0(T0, ni);
    SZx -= trace_g0(T0x, ni);
    for (int k = 0; k < q; ++k) {
      cW -= T0[k] * Wb[k];
      cWx -= T0x[k] * Wb[k];
    }
    arena_free(T0);
  }
  // omega has to be known first, since the change of SZ enters omegax multiplied by it.
  const double omega = -cW / SZ, omegax = -(cWx + omega * SZx) / SZ;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    for (int j = 0; j < i; ++j) {
      const int oj = offsets[j], nj = offsets[j + 1] - oj, q = nj * ni;
      if (nj <= 0 || ni <= 0) continue;
      double zz, c0;
      weights_of(z, zc, i, j, &zz, &c0);
      double* B = arena_alloc<double>(3 * q);
      double *K = B + q, *dK = K + q;
      take_g0(W, B, N, oj, oi, nj, ni);
      qm_t_x0aaij(K, dK, B, a + oj, a + oi, x + oj, x + oi, nj, ni, zz * zz, c0);
      for (int k = 0; k < q; ++k) dK[k] *= -zz;
      put_g0(P, dK, N, oj, oi, nj, ni);
      arena_free(B);
    }
    if (ni <= 0) continue;
    const int q = ni * ni;
    double* B = arena_alloc<double>(4 * q);
    double *K = B + q, *dK = K + q, *Y0 = dK + q;
    take_g0(W, B, N, oi, oi, ni, ni);
    for (int k = 0; k < q; ++k) Y0[k] = 0;
    for (int k = 0; k < ni; ++k) {
      // B carries omega at fixed value through the change of the denominators, while Y0 carries
      // omegax through the unchanged denominators. Their sum is the full derivative, negated once
      // at the end.
      B[k * (ni + 1)] += omega;
      Y0[k * (ni + 1)] = omegax;
    }
    qm_t_x0aaij(K, dK, B, a + oi, a + oi, x + oi, x + oi, ni, ni, 1, 0);
    qm_t_d0aaij(Y0, Y0, a + oi, a + oi, ni, ni, 1, 0);
    for (int k = 0; k < q; ++k) dK[k] = -(dK[k] + Y0[k]);
    put_g0(P, dK, N, oi, oi, ni, ni);
    arena_free(B);
  }
}

// The change of what qm_t_PDDa0Q adds with its flag set, along x at fixed F and lambda. Here too
// the result is added to P.
void qm_t_PDXa0Q(double* P, const double* F, const double* lambda, const double* a, const double* x, const double* z,
                 const double* zc, double Ntot, const int32_t* offsets, int L) {
  if (L < 1) return;
  const int N = offsets[L];
  double SZ = 0, SZx = 0, SD = 0, SUx = 0, c1 = 0, c1x = 0, c2 = 0, c2x = 0;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi, q = ni * ni;
    if (ni <= 0) continue;
    double* T0 = arena_alloc<double>(4 * q);
    double *T0x = T0 + q, *T1 = T0x + q, *T1x = T1 + q;
    divided_change(T0, T0x, nullptr, a, x, N, oi, ni);
    divided_change(T1, T1x, F, a, x, N, oi, ni);
    SZ -= trace_g0(T0, ni);
    SZx -= trace_g0(T0x, ni);
    SD += 0.5 * ni - trace_g0(T1, ni);
    SUx -= trace_g0(T1x, ni);
    const double* li = lambda + oi;
    c1 += row_weighted(T0, li, T1, ni);
    // The product rule on T0 and T1; lambda does not move. In c2x both factors are T0, so the two
    // terms are equal and give the 2.
    c1x += row_weighted(T0x, li, T1, ni) + row_weighted(T0, li, T1x, ni);
    c2 += row_weighted(T0, li, T0, ni);
    c2x += 2 * row_weighted(T0x, li, T0, ni);
    arena_free(T0);
  }
  const double mu = (Ntot - SD) / SZ, mux = -(mu * SZx + SUx) / SZ;
  const double omega = -(c1 + mu * c2) / SZ;
  // Differentiates omega SZ + c1 + mu c2 = 0, so mu, mux and omega have to be computed before it.
  const double omegax = -(c1x + mu * c2x + mux * c2 + omega * SZx) / SZ;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    for (int j = 0; j < i; ++j) {
      const int oj = offsets[j], nj = offsets[j + 1] - oj, q = nj * ni;
      if (nj <= 0 || ni <= 0) continue;
      double zz, c0;
      weights_of(z, zc, i, j, &zz, &c0);
      double* B = arena_alloc<double>(6 * q);
      double *A = B + q, *Ax = A + q, *K = Ax + q, *dK = K + q, *Pb = dK + q;
      take_g0(F, B, N, oj, oi, nj, ni);
      qm_t_x0aaij(A, Ax, B, a + oj, a + oi, x + oj, x + oi, nj, ni, zz * zz, c0);
      for (int l = 0; l < ni; ++l)
        for (int k = 0; k < nj; ++k) {
          // s does not depend on a, so the same factor turns A into the weight and Ax into the
          // change of the weight.
          const double s = zz * zz * (lambda[oj + k] + lambda[oi + l]);
          A[l * nj + k] *= s;   // G
          Ax[l * nj + k] *= s;  // G_x
        }
      // dK is the change of the second division at fixed weight, and the next call divides the
      // changed weight by the unchanged denominators. Both parts enter Pb.
      qm_t_x0aaij(K, dK, A, a + oj, a + oi, x + oj, x + oi, nj, ni, zz * zz, c0);
      qm_t_d0aaij(Ax, Ax, a + oj, a + oi, nj, ni, zz * zz, c0);
      take_g0(P, Pb, N, oj, oi, nj, ni);
      for (int k = 0; k < q; ++k) Pb[k] += 0.5 * zz * zz * (dK[k] + Ax[k]);
      put_g0(P, Pb, N, oj, oi, nj, ni);
      arena_free(B);
    }
    if (ni <= 0) continue;
    const int q = ni * ni;
    double* T0 = arena_alloc<double>(8 * q);
    double *T0x = T0 + q, *A = T0x + q, *Ax = A + q, *G = Ax + q, *Gx = G + q, *dK = Gx + q, *Pb = dK + q;
    divided_change(T0, T0x, nullptr, a, x, N, oi, ni);
    divided_change(A, Ax, F, a, x, N, oi, ni);
    for (int k = 0; k < q; ++k) {
      Ax[k] += mu * T0x[k] + mux * T0[k];
      A[k] += mu * T0[k];
    }
    for (int l = 0; l < ni; ++l)
      for (int k = 0; k < ni; ++k) {
        G[l * ni + k] = lambda[oi + k] * A[l * ni + k];
        Gx[l * ni + k] = lambda[oi + k] * Ax[l * ni + k];
      }
    tposm(G, G, ni, 0.5, 0.5);
    tposm(Gx, Gx, ni, 0.5, 0.5);
    for (int k = 0; k < ni; ++k) {
      // omega here already contains the minus sign, so subtracting it matches the + c / SZ of
      // qm_t_PDDa0Q.
      G[k * (ni + 1)] -= omega;
      Gx[k * (ni + 1)] -= omegax;
    }
    // Pb is scratch for the undifferentiated quotient here. The stored P block is read into it
    // only afterwards; taking it earlier would lose it.
    qm_t_x0aaij(Pb, dK, G, a + oi, a + oi, x + oi, x + oi, ni, ni, 1, 0);
    qm_t_d0aaij(Gx, Gx, a + oi, a + oi, ni, ni, 1, 0);
    take_g0(P, Pb, N, oi, oi, ni, ni);
    for (int k = 0; k < q; ++k) Pb[k] += dK[k] + Gx[k];
    put_g0(P, Pb, N, oi, oi, ni, ni);
    arena_free(T0);
  }
}

}  // namespace qv
