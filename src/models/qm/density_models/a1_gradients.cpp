// Parameter gradients and Hessian products of the a1 block density.
//
// With P = -R_a K R_b^T, K = h M, M = R_a^T Q R_b and H' = R_a^T H R_b:
// <H, P> = -<Hd, M> with Hd = h H', so dE/de_a(i) = sum_j h^2 H' M, dE/dR_a =
// -H R_b K^T - Q R_b Hd^T and dE/dR_b = -H^T R_a K - Q^T R_a Hd. A diagonal
// block's trace constraint enters as F' = F + mu I and the projection H -
// (<X(I), H> / tr X(I)) I. The Y kernels differentiate every term along
// (dR, de). Tests: central differences of <H, D> and of the gradients
// (tests/models/qm/density_models/a1_gradients_test.cpp).
#include "models/qm/density_models/a1_gradients.hpp"

#include "models/qm/density_models/a1_block_density.hpp"
#include "models/qm/density_models/a1_first_order.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

// Computes how a weighted sum over a blocked density changes with its rotations and values, and
// how that gradient itself changes along a direction. Elementwise kernels handle the values and
// leave scaled matrices behind, from which the pair kernels build the rotation parts. The diagonal
// kernels fold the trace constraint into shifted copies of H and F, then reuse the pair kernels
// with the same block on both sides. The drivers loop over pairs and diagonal blocks; the kernels
// add to their outputs, so whoever calls them decides when to clear.
constexpr int F1 = kStoreFull;
constexpr int T1 = kStoreTransposed;

void unit(double* A, int n) {
  for (int i = 0; i < n * n; ++i) A[i] = 0;
  for (int i = 0; i < n; ++i) A[i * (n + 1)] = 1;
}

double diagonal_sum(const double* A, int n) {
  double s = 0;
  for (int i = 0; i < n; ++i) s += A[i * (n + 1)];
  return s;
}

void add_diagonal(double* A, int n, double x) {
  for (int i = 0; i < n; ++i) A[i * (n + 1)] += x;
}

void block_of(const double* A, double* B, int N, int r0, int c0, int nr, int nc) {
  submat(const_cast<double*>(A), B, N, N, kStorePacked, r0, c0, nr, nc, 1);
}

}  // namespace

void qm_t_gaaij(double* Hp, double* M, double* Gea, double* Geb, const double* ea, const double* eb, int na, int nb) {
  for (int j = 0; j < nb; ++j)
    for (int i = 0; i < na; ++i) {
      const int p = j * na + i;
      const double h = 1.0 / (ea[i] + eb[j]);
      // g must be taken before Hp and M are scaled. With e_a + e_b = 4, Hp = 8 and M = 2: h = 0.25
      // and g = 1, then Hp becomes 2 and M becomes 0.5. Two separate additions keep this right
      // when Gea and Geb are the same array: an element with i = j then receives 2g, as its value
      // enters the sum twice.
      const double g = h * h * Hp[p] * M[p];
      Gea[i] += g;
      Geb[j] += g;
      Hp[p] *= h;
      M[p] *= h;
    }
}

void qm_t_yaaij(double* Hp, double* dHp, double* M, double* dM, double* Yea, double* Yeb, const double* ea,
                const double* eb, const double* dea, const double* deb, int na, int nb) {
  for (int j = 0; j < nb; ++j)
    for (int i = 0; i < na; ++i) {
      const int p = j * na + i;
      const double h = 1.0 / (ea[i] + eb[j]);
      const double dh = -(dea[i] + deb[j]) * h * h;
      // All four results go into locals first, because dK needs the old M and dHd the old Hp.
      const double K = h * M[p], dK = h * dM[p] + dh * M[p];
      const double Hd = h * Hp[p], dHd = h * dHp[p] + dh * Hp[p];
      // The change of Hd * K, which is the g of qm_t_gaaij. With e_a + e_b = 2, its change 1, M =
      // 4, Hp = 2 and dM = dHp = 0: K = 2, dK = -1, Hd = 1, dHd = -0.5 and y = -2. Directly, g = 8
      // / s^2 changes by -16 / s^3 = -2 at s = 2.
      const double y = Hd * dK + K * dHd;
      Yea[i] += y;
      Yeb[j] += y;
      Hp[p] = Hd;
      dHp[p] = dHd;
      M[p] = K;
      dM[p] = dK;
    }
}

void qm_t_Ga1ij(double* GRa, double* GRb, double* Gea, double* Geb, const double* H, const double* Q, const double* Ra,
                const double* Rb, const double* ea, const double* eb, int na, int nb, int out_flag) {
  if (na <= 0 || nb <= 0) return;
  const int m = na * nb;
  double* W0 = arena_alloc<double>(6 * m);
  double *W1 = W0 + m, *W2 = W1 + m, *W3 = W2 + m, *W4 = W3 + m, *W5 = W4 + m;
  if (out_flag) {
    // W5 = H R_b and W4 = R_a^T H are kept for the rotation gradients below, while W3 becomes H'.
    mulmm(H, Rb, W5, na, nb, nb, 1, 0, F1, F1, F1);
    mulmm(Ra, H, W4, na, na, nb, 1, 0, T1, F1, F1);
    mulmm(Ra, W5, W3, na, na, nb, 1, 0, T1, F1, F1);
  } else {
    // Without the flag H must already be given in the eigenbasis, so it is H' as it stands. It is
    // copied because the next kernel scales its arguments in place.
    for (int i = 0; i < m; ++i) W3[i] = H[i];
  }
  mulmm(Q, Rb, W2, na, nb, nb, 1, 0, F1, F1, F1);
  mulmm(Ra, Q, W1, na, na, nb, 1, 0, T1, F1, F1);
  mulmm(Ra, W2, W0, na, na, nb, 1, 0, T1, F1, F1);
  // Changes meaning in place: W3 goes from H' to Hd and W0 from M to K. The products below rely on
  // the scaled forms.
  qm_t_gaaij(W3, W0, Gea, Geb, ea, eb, na, nb);
  // These two terms come from the outer rotations of P, which exist only with the flag set. The
  // two after them come from the rotations inside M and are needed either way.
  if (out_flag) {
    mulmm(W4, W0, GRb, nb, na, nb, -1, 1, T1, F1, F1);
    mulmm(W5, W0, GRa, na, nb, na, -1, 1, F1, T1, F1);
  }
  // Every product here adds to its target, so GRa and GRb may be one array, as the diagonal
  // kernels pass it; both sides of the rotation then sum up in it.
  mulmm(W2, W3, GRa, na, nb, na, -1, 1, F1, T1, F1);
  mulmm(W1, W3, GRb, nb, na, nb, -1, 1, T1, F1, F1);
  arena_free(W0);
}

void qm_t_Ya1ij(double* YRa, double* YRb, double* Yea, double* Yeb, const double* H, const double* Q, const double* Ra,
                const double* Rb, const double* ea, const double* eb, const double* dRa, const double* dRb,
                const double* dea, const double* deb, int na, int nb, int out_flag) {
  if (na <= 0 || nb <= 0) return;
  const int m = na * nb;
  double* W = arena_alloc<double>(12 * m);
  // Each factor of the gradient is held next to its change, twelve blocks of n_a n_b in all, so
  // that every product below can be split by the product rule.
  double *HRb = W, *HdRb = W + m, *RaH = W + 2 * m, *dRaH = W + 3 * m, *Hp = W + 4 * m, *dHp = W + 5 * m;
  double *QRb = W + 6 * m, *QdRb = W + 7 * m, *RaQ = W + 8 * m, *dRaQ = W + 9 * m, *M = W + 10 * m, *dM = W + 11 * m;
  if (out_flag) {
    mulmm(H, Rb, HRb, na, nb, nb, 1, 0, F1, F1, F1);
    mulmm(H, dRb, HdRb, na, nb, nb, 1, 0, F1, F1, F1);
    mulmm(Ra, H, RaH, na, na, nb, 1, 0, T1, F1, F1);
    mulmm(dRa, H, dRaH, na, na, nb, 1, 0, T1, F1, F1);
    mulmm(Ra, HRb, Hp, na, na, nb, 1, 0, T1, F1, F1);
    mulmm(dRa, HRb, dHp, na, na, nb, 1, 0, T1, F1, F1);
    mulmm(Ra, HdRb, dHp, na, na, nb, 1, 1, T1, F1, F1);
  } else {
    // H itself is fixed in this kernel. In the eigenbasis no rotation touches it, so its change is
    // zero; a moving H is handled by the caller through an extra qm_t_Ga1ij call.
    for (int i = 0; i < m; ++i) Hp[i] = H[i], dHp[i] = 0;
  }
  mulmm(Q, Rb, QRb, na, nb, nb, 1, 0, F1, F1, F1);
  mulmm(Q, dRb, QdRb, na, nb, nb, 1, 0, F1, F1, F1);
  mulmm(Ra, Q, RaQ, na, na, nb, 1, 0, T1, F1, F1);
  mulmm(dRa, Q, dRaQ, na, na, nb, 1, 0, T1, F1, F1);
  mulmm(Ra, QRb, M, na, na, nb, 1, 0, T1, F1, F1);
  mulmm(dRa, QRb, dM, na, na, nb, 1, 0, T1, F1, F1);
  mulmm(Ra, QdRb, dM, na, na, nb, 1, 1, T1, F1, F1);
  // Afterwards Hp, dHp, M and dM hold Hd, dHd, K and dK, the forms used by the products that
  // follow.
  qm_t_yaaij(Hp, dHp, M, dM, Yea, Yeb, ea, eb, dea, deb, na, nb);
  if (out_flag) {
    // Each gradient term turns into two, one with the changed left factor and one with the changed
    // right factor. A missing partner would leave the result incomplete without any visible
    // failure.
    mulmm(dRaH, M, YRb, nb, na, nb, -1, 1, T1, F1, F1);
    mulmm(RaH, dM, YRb, nb, na, nb, -1, 1, T1, F1, F1);
    mulmm(HdRb, M, YRa, na, nb, na, -1, 1, F1, T1, F1);
    mulmm(HRb, dM, YRa, na, nb, na, -1, 1, F1, T1, F1);
  }
  mulmm(QdRb, Hp, YRa, na, nb, na, -1, 1, F1, T1, F1);
  mulmm(QRb, dHp, YRa, na, nb, na, -1, 1, F1, T1, F1);
  mulmm(dRaQ, Hp, YRb, nb, na, nb, -1, 1, T1, F1, F1);
  mulmm(RaQ, dHp, YRb, nb, na, nb, -1, 1, T1, F1, F1);
  arena_free(W);
}

void qm_t_Ga1ii(double* GR, double* Ge, double* H, double* F, const double* R, const double* e, double t, int n,
                int out_flag) {
  if (n <= 0) return;
  const int m = n * n;
  double* W0 = arena_alloc<double>(2 * m);
  double* W1 = W0 + m;
  unit(W1, n);
  // Input and result are the same array: the identity in W1 is replaced by its response.
  qm_t_Da1ij(W1, W1, R, R, e, e, n, n, 1, out_flag);
  qm_t_Da1ij(W0, F, R, R, e, e, n, n, 1, out_flag);
  add_diagonal(W0, n, 0.5);
  // All three sums must be taken before F and H are shifted, since they refer to the unshifted
  // matrices.
  const double s1 = diagonal_sum(W1, n), s2 = diagonal_sum(W0, n), s = dotseq(W1, H, m);
  add_diagonal(F, n, (t - s2) / s1);
  // The multiplier moves by -tr dX(F') / s1, and weighting that by s is the same as taking s / s1
  // off the diagonal of H. With s = 3 and s1 = -2 the diagonal gains 1.5, and <X(I), H> becomes 3
  // - 3 = 0.
  add_diagonal(H, n, -s / s1);
  qm_t_Ga1ij(GR, GR, Ge, Ge, H, F, R, R, e, e, n, n, out_flag);
  arena_free(W0);
}

void qm_t_GQa1ii(double* GR, double* Ge, double* H, const double* R, const double* e, int n, int out_flag, double u) {
  if (n <= 0) return;
  const int m = n * n;
  double* W = arena_alloc<double>(2 * m);
  double* V = W + m;
  unit(W, n);
  qm_t_Da1ij(W, W, R, R, e, e, n, n, 1, out_flag);
  const double s1 = diagonal_sum(W, n), s = dotseq(W, H, m);
  unit(V, n);
  // The response is linear in its input, so the factor u / s1 can be carried by the identity.
  // Together with the shift of H this gives the quotient rule for u <H, X(I)> / tr X(I) in a
  // single gradient call.
  for (int i = 0; i < m; ++i) V[i] *= u / s1;
  add_diagonal(H, n, -s / s1);
  qm_t_Ga1ij(GR, GR, Ge, Ge, H, V, R, R, e, e, n, n, out_flag);
  arena_free(W);
}

void qm_t_Ya1ii(double* YR, double* Ye, double* H, double* dH, double* F, const double* R, const double* e,
                const double* dR, const double* de, int n, int out_flag, double t) {
  if (n <= 0) return;
  const int m = n * n;
  double* W = arena_alloc<double>(4 * m);
  double *dW = W + m, *V = dW + m, *dV = V + m;
  unit(V, n);
  qm_t_Da1ij(W, V, R, R, e, e, n, n, 1, out_flag);
  qm_t_Xa1ij(dW, V, R, R, e, e, dR, dR, de, de, n, n, out_flag);
  const double s1 = diagonal_sum(W, n), ds1 = diagonal_sum(dW, n);
  // V was the identity for both calls above and is now free to take X(F).
  qm_t_Da1ij(V, F, R, R, e, e, n, n, 1, out_flag);
  add_diagonal(V, n, 0.5);
  qm_t_Xa1ij(dV, F, R, R, e, e, dR, dR, de, de, n, n, out_flag);
  const double s2 = diagonal_sum(V, n), ds2 = diagonal_sum(dV, n);
  const double mu = (t - s2) / s1;
  // Taken before the shifts below, which change both H and dH.
  const double a = dotseq(W, H, m), b = dotseq(W, dH, m), c = dotseq(dW, H, m);
  add_diagonal(F, n, mu);
  add_diagonal(H, n, -a / s1);
  // The change of the shift -a / s1, with b from the moving H and c from the moving response. With
  // a = 3, s1 = -2, ds1 = 1, b = 0 and c = 0.5 the shift is 1.5 and its change -(1.5 + 0.5) / -2 =
  // 1.
  add_diagonal(dH, n, -(ds1 * (-a / s1) + c + b) / s1);
  // The gradient is linear in H and in F, so its change is a sum of three calls: dH with the
  // shifted F, the rotations and values moving with both fixed, and H with the change of F.
  qm_t_Ga1ij(YR, YR, Ye, Ye, dH, F, R, R, e, e, n, n, out_flag);
  qm_t_Ya1ij(YR, YR, Ye, Ye, H, F, R, R, e, e, dR, dR, de, de, n, n, out_flag);
  // F is fixed apart from its multiplier, so its change is dmu I. It can only overwrite F now that
  // the two calls above have used the shifted matrix.
  unit(F, n);
  for (int i = 0; i < m; ++i) F[i] *= -(ds1 * mu + ds2) / s1;
  qm_t_Ga1ij(YR, YR, Ye, Ye, H, F, R, R, e, e, n, n, out_flag);
  arena_free(W);
}

void qm_t_Ga1N(const double* H, const double* F, const double* targets, double* GR, double* Ge, const double* R,
               const double* e, const int32_t* offsets, int nblocks) {
  if (nblocks < 1) return;
  const int N = offsets[nblocks];
  int64_t ri = 0;
  for (int i = 0; i < nblocks; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - offsets[i];
    // Clearing block i here is early enough: it receives contributions in this pass, and in later
    // ones as the partner j, but in none before.
    for (int k = 0; k < ni * ni; ++k) GR[ri + k] = 0;
    for (int k = 0; k < ni; ++k) Ge[oi + k] = 0;
    int64_t rj = 0;
    for (int j = 0; j < i; ++j) {
      const int oj = offsets[j], nj = offsets[j + 1] - offsets[j];
      if (nj > 0 && ni > 0) {
        double* Fb = arena_alloc<double>(2 * nj * ni);
        double* Hb = Fb + nj * ni;
        block_of(F, Fb, N, oj, oi, nj, ni);
        block_of(H, Hb, N, oj, oi, nj, ni);
        // Only pairs with j < i are visited, so the factor 2 accounts for the mirrored block.
        // Diagonal blocks are complete and stay unscaled.
        for (int k = 0; k < nj * ni; ++k) Hb[k] *= 2;
        qm_t_Ga1ij(GR + rj, GR + ri, Ge + oj, Ge + oi, Hb, Fb, R + rj, R + ri, e + oj, e + oi, nj, ni, 1);
        arena_free(Fb);
      }
      rj += int64_t{nj} * nj;
    }
    if (ni > 0) {
      double* Fb = arena_alloc<double>(3 * ni * ni);
      double* Hb = Fb + ni * ni;
      block_of(F, Fb, N, oi, oi, ni, ni);
      block_of(H, Hb, N, oi, oi, ni, ni);
      // The kernel shifts Hb and Fb in place, which is why it is given copies and H and F stay as
      // they were.
      qm_t_Ga1ii(GR + ri, Ge + oi, Hb, Fb, R + ri, e + oi, targets[i], ni, 1);
      arena_free(Fb);
    }
    ri += int64_t{ni} * ni;
  }
}

// Unlike qm_t_Ga1N this does not clear YR and Ye, so the caller must set them before the first
// call; repeated calls accumulate.
void qm_t_Ya1N(const double* H, const double* F, const double* targets, double* YR, double* Ye, const double* R,
               const double* e, const double* dR, const double* de, const int32_t* offsets, int nblocks) {
  if (nblocks < 1) return;
  const int N = offsets[nblocks];
  int64_t ri = 0;
  for (int i = 0; i < nblocks; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - offsets[i];
    int64_t rj = 0;
    for (int j = 0; j < i; ++j) {
      const int oj = offsets[j], nj = offsets[j + 1] - offsets[j];
      if (nj > 0 && ni > 0) {
        double* Fb = arena_alloc<double>(2 * nj * ni);
        double* Hb = Fb + nj * ni;
        block_of(F, Fb, N, oj, oi, nj, ni);
        block_of(H, Hb, N, oj, oi, nj, ni);
        for (int k = 0; k < nj * ni; ++k) Hb[k] *= 2;
        qm_t_Ya1ij(YR + rj, YR + ri, Ye + oj, Ye + oi, Hb, Fb, R + rj, R + ri, e + oj, e + oi, dR + rj, dR + ri,
                   de + oj, de + oi, nj, ni, 1);
        arena_free(Fb);
      }
      rj += int64_t{nj} * nj;
    }
    if (ni > 0) {
      const int m = ni * ni;
      double* Fb = arena_alloc<double>(5 * m);
      double *Hb = Fb + m, *dHb = Hb + m;
      block_of(F, Fb, N, oi, oi, ni, ni);
      block_of(H, Hb, N, oi, oi, ni, ni);
      // H does not move here, but the kernel still needs a real array, since it writes the change
      // of the projection into dH.
      for (int k = 0; k < m; ++k) dHb[k] = 0;
      qm_t_Ya1ii(YR + ri, Ye + oi, Hb, dHb, Fb, R + ri, e + oi, dR + ri, de + oi, ni, 1, targets[i]);
      arena_free(Fb);
    }
    ri += int64_t{ni} * ni;
  }
}

}  // namespace qv
