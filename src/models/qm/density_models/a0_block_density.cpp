// Block density of the a0 model.
//
// With every rotation the identity the Sylvester equation of a block pair is
// solved element by element: X(Q)(i, j) = -Q(i, j) / (e_a(i) + e_b(j)). The
// diagonal blocks add 1/2 I and mu X(I) with mu fixing their trace (or one
// mu for the whole trace); along a direction de, mu moves by dmu = -(tr dX(I)
// mu + tr dX(F)) / tr X(I). Zero denominators give infinite elements: the
// callers keep e away from them. Tests: the a1 density at unit rotations,
// trace targets, central differences of every change and gradient
// (tests/models/qm/density_models/a0_block_density_test.cpp).
#include "models/qm/density_models/a0_block_density.hpp"

#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

// In column-major storage with leading dimension n, diagonal element i sits at i * (n + 1); the
// trace and the diagonal updates below use the same stride.
void unit_block(double* A, int n) {
  for (int i = 0; i < n * n; ++i) A[i] = 0;
  for (int i = 0; i < n; ++i) A[i * (n + 1)] = 1;
}

double block_trace(const double* A, int n) {
  double s = 0;
  for (int i = 0; i < n; ++i) s += A[i * (n + 1)];
  return s;
}

// The last argument of submat picks the direction: 1 copies the nr x nc block at row r0, column c0
// out of packed A into dense B, while the 0 in put_block writes it back. The cast is there because
// submat takes a mutable A for both directions.
void take_block(const double* A, double* B, int N, int r0, int c0, int nr, int nc) {
  submat(const_cast<double*>(A), B, N, N, kStorePacked, r0, c0, nr, nc, 1);
}
void put_block(double* A, double* B, int N, int r0, int c0, int nr, int nc) {
  submat(A, B, N, N, kStorePacked, r0, c0, nr, nc, 0);
}

void negate(double* A, int m) {
  for (int p = 0; p < m; ++p) A[p] = -A[p];
}

}  // namespace

// K and M may be the same array, as in several calls below: an element is read and written at one
// index and no other element depends on it. With e_a = 1, e_b = 3, c = 1, c0 = 0, an M of 2 gives
// K = 2 / 4 = 0.5.
void qm_t_d0aaij(double* K, const double* M, const double* ea, const double* eb, int na, int nb, double c, double c0) {
  if (na <= 0 || nb <= 0) return;
  for (int j = 0; j < nb; ++j)
    for (int i = 0; i < na; ++i) K[j * na + i] = M[j * na + i] / ((ea[i] + eb[j]) * c + c0);
}

void qm_t_x0aaij(double* K, double* dK, const double* M, const double* ea, const double* eb, const double* dea,
                 const double* deb, int na, int nb, double c, double c0) {
  if (na <= 0 || nb <= 0) return;
  for (int j = 0; j < nb; ++j)
    for (int i = 0; i < na; ++i) {
      const int p = j * na + i;
      // M is read into m before K is written, so K may alias M as it does in qm_t_Xa0ii; dK has to
      // be separate storage.
      const double h = 1.0 / ((ea[i] + eb[j]) * c + c0), m = M[p];
      K[p] = h * m;
      dK[p] = -c * h * h * (dea[i] + deb[j]) * m;
    }
}

// The sign is plus because the density is -h M, whose derivative is +c h^2 M. The sums are added
// to and not cleared here. For a diagonal block Ga and Gb are the same array, so element (i, j)
// reaches entries i and j, and element (i, i) reaches entry i twice, as its denominator 2 e(i)
// requires.
void qm_t_g0aaij(const double* H, const double* M, double* Ga, double* Gb, const double* ea, const double* eb, int na,
                 int nb, double c, double c0) {
  if (na <= 0 || nb <= 0) return;
  for (int j = 0; j < nb; ++j)
    for (int i = 0; i < na; ++i) {
      const int p = j * na + i;
      const double h = 1.0 / ((ea[i] + eb[j]) * c + c0);
      const double g = c * h * h * H[p] * M[p];
      Ga[i] += g;
      Gb[j] += g;
    }
}

void qm_t_y0aaij(const double* H, const double* M, double* Ya, double* Yb, const double* ea, const double* eb,
                 const double* dea, const double* deb, int na, int nb, double c, double c0) {
  if (na <= 0 || nb <= 0) return;
  for (int j = 0; j < nb; ++j)
    for (int i = 0; i < na; ++i) {
      const int p = j * na + i;
      const double h = 1.0 / ((ea[i] + eb[j]) * c + c0);
      // The derivative of h^2 along de is -2 c h^3 (de_a + de_b); it multiplies the c that g
      // already carries.
      const double y = -2 * c * c * h * h * h * (dea[i] + deb[j]) * H[p] * M[p];
      Ya[i] += y;
      Yb[j] += y;
    }
}

void qm_t_z0aaij(double* K, double* dK1, double* dK2, double* d2K, const double* M, const double* ea, const double* eb,
                 const double* de1a, const double* de1b, const double* de2a, const double* de2b, int na, int nb,
                 double c, double c0) {
  if (na <= 0 || nb <= 0) return;
  for (int j = 0; j < nb; ++j)
    for (int i = 0; i < na; ++i) {
      const int p = j * na + i;
      const double h = 1.0 / ((ea[i] + eb[j]) * c + c0), m = M[p];
      const double d1 = de1a[i] + de1b[j], d2 = de2a[i] + de2b[j];
      K[p] = h * m;
      dK1[p] = -c * h * h * d1 * m;
      dK2[p] = -c * h * h * d2 * m;
      // Differentiating h along both directions gives 2 c^2 h^3 d1 d2, so exchanging the
      // directions leaves d2K unchanged.
      d2K[p] = 2 * c * c * h * h * h * d1 * d2 * m;
    }
}

void qm_t_Da0ii(double* D, const double* F, const double* e, int n, double t) {
  if (n <= 0) return;
  const int m = n * n;
  double* W = arena_alloc<double>(m);
  // W becomes X(I), a diagonal matrix with entries -1 / (2 e(i)). D first holds X(F) + 1/2 I, and
  // mu then supplies what its trace lacks.
  unit_block(W, n);
  qm_t_d0aaij(W, W, e, e, n, n, 1, 0);
  negate(W, m);
  qm_t_d0aaij(D, F, e, e, n, n, 1, 0);
  negate(D, m);
  for (int i = 0; i < n; ++i) D[i * (n + 1)] += 0.5;
  // For n = 1, e = 1, F = 0.2, t = 0.75: W = -0.5, D = -0.1 + 0.5 = 0.4, mu = 0.35 / -0.5 = -0.7,
  // and D ends at 0.4 + 0.35 = 0.75.
  const double mu = (t - block_trace(D, n)) / block_trace(W, n);
  for (int p = 0; p < m; ++p) D[p] += mu * W[p];
  arena_free(W);
}

void qm_t_Xa0ii(double* D, double* dD, const double* F, const double* e, const double* de, int n, double t) {
  if (n <= 0) return;
  const int m = n * n;
  double* W = arena_alloc<double>(2 * m);
  double* dW = W + m;
  unit_block(W, n);
  qm_t_x0aaij(W, dW, W, e, e, de, de, n, n, 1, 0);
  negate(W, m);
  negate(dW, m);
  qm_t_x0aaij(D, dD, F, e, e, de, de, n, n, 1, 0);
  negate(D, m);
  negate(dD, m);
  for (int i = 0; i < n; ++i) D[i * (n + 1)] += 0.5;
  const double s1 = block_trace(W, n);
  const double mu = (t - block_trace(D, n)) / s1;
  // Needs the finished mu. With the numbers of qm_t_Da0ii and de = 0.1: tr dW = 0.05, tr dD =
  // 0.01, dmu = -(-0.035 + 0.01) / -0.5 = -0.05, and the final dD is 0.01 + 0.025 - 0.035 = 0, so
  // the trace stays fixed.
  const double dmu = -(block_trace(dW, n) * mu + block_trace(dD, n)) / s1;
  for (int p = 0; p < m; ++p) {
    D[p] += mu * W[p];
    dD[p] += dmu * W[p] + mu * dW[p];
  }
  arena_free(W);
}

// F and H are changed in place, so a caller that still needs its blocks has to pass copies. G is
// added to and must hold valid numbers on entry.
void qm_t_Ga0ii(double* G, double* H, double* F, const double* e, int n, double t) {
  if (n <= 0) return;
  const int m = n * n;
  double* W = arena_alloc<double>(2 * m);
  double* V = W + m;
  unit_block(W, n);
  qm_t_d0aaij(W, W, e, e, n, n, 1, 0);
  negate(W, m);
  qm_t_d0aaij(V, F, e, e, n, n, 1, 0);
  negate(V, m);
  for (int i = 0; i < n; ++i) V[i * (n + 1)] += 0.5;
  const double s1 = block_trace(W, n), s2 = block_trace(V, n);
  double s = 0;
  for (int p = 0; p < m; ++p) s += W[p] * H[p];
  // At fixed trace the multiplier and the projection of H leave only the
  // explicit dependence on e.
  for (int i = 0; i < n; ++i) {
    F[i * (n + 1)] += (t - s2) / s1;
    // After this <X(I), H> is zero, so the change of mu drops out of the gradient. For n = 1, s /
    // s1 equals H, H becomes 0 and G gets nothing: a single level cannot move a density of fixed
    // trace.
    H[i * (n + 1)] -= s / s1;
  }
  qm_t_g0aaij(H, F, G, G, e, e, n, n, 1, 0);
  arena_free(W);
}

void qm_t_Da0N(double* D, const double* F, const double* targets, const double* e, const int32_t* offsets,
               int nblocks) {
  if (nblocks < 1) return;
  if (!targets) stopf("qm_t_Da0N: the a0 density needs one trace target per block\n");
  const int N = offsets[nblocks];
  for (int i = 0; i < nblocks; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - offsets[i];
    // X(I) has no elements between blocks, so pair blocks need no multiplier and the targets act
    // on the diagonal blocks alone. Rows come from the earlier block j and columns from block i,
    // covering one triangle of the packed matrices.
    for (int j = 0; j < i; ++j) {
      const int oj = offsets[j], nj = offsets[j + 1] - offsets[j];
      if (nj <= 0 || ni <= 0) continue;
      double* W = arena_alloc<double>(2 * nj * ni);
      take_block(F, W, N, oj, oi, nj, ni);
      qm_t_d0aaij(W, W, e + oj, e + oi, nj, ni, 1, 0);
      negate(W, nj * ni);
      put_block(D, W, N, oj, oi, nj, ni);
      arena_free(W);
    }
    if (ni <= 0) continue;
    double* W = arena_alloc<double>(2 * ni * ni);
    double* B = W + ni * ni;
    take_block(F, W, N, oi, oi, ni, ni);
    qm_t_Da0ii(B, W, e + oi, ni, targets[i]);
    put_block(D, B, N, oi, oi, ni, ni);
    arena_free(W);
  }
}

void qm_t_Da0QN(double* D, const double* F, const double* e, const double* s, const double* w, const int32_t* offsets,
                int nblocks, double x, int half_flag) {
  if (nblocks < 1) return;
  const int N = offsets[nblocks];
  // SI sums tr X(I) and SF the trace of the diagonal blocks without mu. Both need all blocks, so
  // this pass has to finish before the first diagonal block can be written.
  double SI = 0, SF = 0;
  for (int b = 0; b < nblocks; ++b) {
    const int ob = offsets[b], nb = offsets[b + 1] - offsets[b];
    if (nb <= 0) continue;
    double* W = arena_alloc<double>(2 * nb * nb);
    double* B = W + nb * nb;
    unit_block(W, nb);
    qm_t_d0aaij(W, W, e + ob, e + ob, nb, nb, 1, 0);
    SI -= block_trace(W, nb);
    take_block(F, B, N, ob, ob, nb, nb);
    qm_t_d0aaij(B, B, e + ob, e + ob, nb, nb, 1, 0);
    SF -= block_trace(B, nb);
    if (half_flag) SF += 0.5 * nb;
    arena_free(W);
  }
  // With the half-flag 0, x is not used and mu cancels the trace of X(F).
  const double mu = half_flag ? (x - SF) / SI : -SF / SI;
  for (int i = 0; i < nblocks; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - offsets[i];
    for (int j = 0; j < i; ++j) {
      const int oj = offsets[j], nj = offsets[j + 1] - offsets[j], m = nj * ni;
      if (nj <= 0 || ni <= 0) continue;
      double* W = arena_alloc<double>(2 * m);
      take_block(F, W, N, oj, oi, nj, ni);
      if (!s) {
        qm_t_d0aaij(W, W, e + oj, e + oi, nj, ni, 1, 0);
        negate(W, m);
      } else {
        const double sp = s[i * (i + 1) / 2 + j], wp = w[i * (i + 1) / 2 + j];
        qm_t_d0aaij(W, W, e + oj, e + oi, nj, ni, sp * sp, wp);
        // For sp = 0.5, wp = 0.75 and both levels 1 the denominator is 2 * 0.25 + 0.75 = 1.25; a
        // half-flag of 0 or above gives D = -0.5 F / 1.25 = -0.4 F, a negative one -(0.75 + 0.25)
        // F / 1.25 = -0.8 F.
        const double scale = sp == 0 ? 0.0 : half_flag >= 0 ? -sp : -(wp + sp * sp);
        for (int p = 0; p < m; ++p) W[p] *= scale;
      }
      put_block(D, W, N, oj, oi, nj, ni);
      arena_free(W);
    }
    if (ni <= 0) continue;
    const int m = ni * ni;
    double* I = arena_alloc<double>(3 * m);
    double *Fb = I + m, *XI = Fb + m;
    unit_block(I, ni);
    qm_t_d0aaij(XI, I, e + oi, e + oi, ni, ni, 1, 0);
    take_block(F, Fb, N, oi, oi, ni, ni);
    qm_t_d0aaij(Fb, Fb, e + oi, e + oi, ni, ni, 1, 0);
    for (int p = 0; p < m; ++p) Fb[p] = -(Fb[p] + mu * XI[p]);
    if (half_flag)
      for (int k = 0; k < ni; ++k) Fb[k * (ni + 1)] += 0.5;
    put_block(D, Fb, N, oi, oi, ni, ni);
    arena_free(I);
  }
}

void qm_t_Xa0QN(double* dD, const double* F, const double* e, const double* de, const double* s, const double* w,
                const int32_t* offsets, int nblocks, double x) {
  if (nblocks < 1) return;
  const int N = offsets[nblocks];
  double SI = 0, SdI = 0, SF = 0, SdF = 0;
  for (int b = 0; b < nblocks; ++b) {
    const int ob = offsets[b], nb = offsets[b + 1] - offsets[b];
    if (nb <= 0) continue;
    const int m = nb * nb;
    double* K = arena_alloc<double>(3 * m);
    double *dK = K + m, *B = dK + m;
    unit_block(B, nb);
    // K and dK serve twice: the traces for the unit matrix must be taken before the second call
    // overwrites them with those for F.
    qm_t_x0aaij(K, dK, B, e + ob, e + ob, de + ob, de + ob, nb, nb, 1, 0);
    SI -= block_trace(K, nb);
    SdI -= block_trace(dK, nb);
    take_block(F, B, N, ob, ob, nb, nb);
    qm_t_x0aaij(K, dK, B, e + ob, e + ob, de + ob, de + ob, nb, nb, 1, 0);
    SF += 0.5 * nb - block_trace(K, nb);
    SdF -= block_trace(dK, nb);
    arena_free(K);
  }
  const double mu = (x - SF) / SI;
  const double dmu = -(SdI * mu + SdF) / SI;
  for (int i = 0; i < nblocks; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - offsets[i];
    for (int j = 0; j < i; ++j) {
      const int oj = offsets[j], nj = offsets[j + 1] - offsets[j], m = nj * ni;
      if (nj <= 0 || ni <= 0) continue;
      double* K = arena_alloc<double>(4 * m);
      double *dK = K + m, *B = dK + m, *dB = B + m;
      take_block(F, B, N, oj, oi, nj, ni);
      take_block(dD, dB, N, oj, oi, nj, ni);
      // s and w do not move along de, so the pair scale is a constant factor on dK. Without s the
      // factor is 1 and w is not read.
      const double sp = s ? s[i * (i + 1) / 2 + j] : 1.0;
      if (s)
        qm_t_x0aaij(K, dK, B, e + oj, e + oi, de + oj, de + oi, nj, ni, sp * sp, w[i * (i + 1) / 2 + j]);
      else
        qm_t_x0aaij(K, dK, B, e + oj, e + oi, de + oj, de + oi, nj, ni, 1, 0);
      for (int p = 0; p < m; ++p) dB[p] -= sp * dK[p];
      put_block(dD, dB, N, oj, oi, nj, ni);
      arena_free(K);
    }
    if (ni <= 0) continue;
    const int m = ni * ni;
    double* K = arena_alloc<double>(5 * m);
    double *dK = K + m, *KI = dK + m, *dKI = KI + m, *B = dKI + m;
    unit_block(B, ni);
    qm_t_x0aaij(KI, dKI, B, e + oi, e + oi, de + oi, de + oi, ni, ni, 1, 0);
    take_block(F, B, N, oi, oi, ni, ni);
    qm_t_x0aaij(K, dK, B, e + oi, e + oi, de + oi, de + oi, ni, ni, 1, 0);
    // B held F until the call above used it; it now takes the dD block already stored, so that the
    // change is added to it.
    take_block(dD, B, N, oi, oi, ni, ni);
    // dX(F) + dmu X(I) + mu dX(I), X = -K.
    for (int p = 0; p < m; ++p) B[p] -= dK[p] + dmu * KI[p] + mu * dKI[p];
    put_block(dD, B, N, oi, oi, ni, ni);
    arena_free(K);
  }
}

}  // namespace qv
