// Per-atom multipole, charge-model and r^-6 kernels. The moments of a
// density block couple each shell pair (j, l) to the degrees m = |j - l| ..
// j + l through C(m; l, j), scaled by the type's coefficient list and turned
// into Cartesian components; the Fock block of a potential is the same map
// read backwards, so that sum F(V) D = moments(D) . V.
// Tests: tests/models/qm/blocks/multipole_kernels_test.cpp.
#include "models/qm/blocks/multipole_kernels.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "integrals/auxiliary/coupling.hpp"
#include "integrals/auxiliary/harmonic_rotation.hpp"
#include "integrals/auxiliary/pair_frame.hpp"
#include "integrals/auxiliary/solid_harmonics.hpp"
#include "models/am/local_frame/axial_blocks.hpp"
#include "models/qm/blocks/radial_functions.hpp"
#include "models/qm/parameters/parameter_block.hpp"

namespace qv {

namespace {

// Maps an atom's density block to Cartesian multipole moments and maps potentials back to a Fock
// block, and adds the pair interactions of solid harmonics, r^-6 terms and charges. The moment
// routines share one walk over shell pairs and degrees, whose slot order fixes how the coefficient
// list is read. The r^-6 routines come in adjoint pairs too, one gathering a coefficient with
// per-shell strengths and one spreading a potential with the same strengths. Moment, Fock and r^-6
// coefficient routines add to their output, while the pair routines overwrite it.
int ncart(int m) { return (m + 1) * (m + 2) / 2; }
// Components of all lower degrees come first: degree 2 starts at 2 * 3 * 4 / 6 = 4, after 1 + 3,
// and takes 6 places.
int moment_at(int m) { return m * (m + 1) * (m + 2) / 6; }

// The list walk shared by the three multipole routines: visit(j, l, m, c)
// for every slot whose coefficient counts (m = 0: 1 in term 0, skipped in term 1).
template <class Visit>
void walk(const double* list, int Lc, int L0, int term, Visit visit) {
  // The slot advances for every degree, also for the skipped m = 0, or later coefficients would be
  // misread. In term 0 the pairs (0,0), (1,0), (1,1) use slots 0, 1 and 2 .. 3, so m = 2 of (1,1)
  // reads list[3].
  int slot = 0;
  for (int j = 0; j <= L0; ++j)
    for (int l = 0; l <= (term == 0 ? j : Lc); ++l)
      for (int m = std::abs(j - l); m <= j + l; m += 2, ++slot) {
        if (m == 0) {
          if (term == 0) visit(j, l, 0, 1.0);
          continue;
        }
        visit(j, l, m, list[slot]);
      }
}

}  // namespace

// Gives the highest degree with a nonzero coefficient, or -1 if there is none. Term 0 yields at
// least 0, since its monopole needs no coefficient. The loops must keep the slot order of walk.
int qm_Ldii(const double* list, int Lc, int L0, int term) {
  if (L0 < 0) return -1;
  int top = -1, slot = 0;
  for (int j = 0; j <= L0; ++j)
    for (int l = 0; l <= (term == 0 ? j : Lc); ++l)
      for (int m = std::abs(j - l); m <= j + l; m += 2, ++slot) {
        if (term == 0) top = std::max(top, 0);
        if (m == 0) continue;
        if (list[slot] != 0) top = std::max(top, m);
      }
  return top;
}

void qm_dLii(double* moments, const double* D, const double* list, int Lc, int L0, int n, int term) {
  const int cols = term == 0 ? (L0 + 1) * (L0 + 1) : (Lc + 1) * (Lc + 1);
  walk(list, Lc, L0, term, [&](int j, int l, int m, double c) {
    if (c == 0 || m > n) return;
    const int dm = 2 * m + 1, dl = 2 * l + 1, dj = 2 * j + 1;
    std::vector<double> C(dm * dl * dj), y(dm, 0.0), cart(ncart(m));
    C0LLL(C.data(), m, l, j);
    // Term 0 visits only l <= j, so an off-diagonal shell pair counts twice to stand for its
    // mirror image; this takes D as symmetric.
    const double w = term == 0 && l < j ? 2 * c : c;
    for (int M = 0; M < dm; ++M) {
      double s = 0;
      for (int b = 0; b < dj; ++b)
        for (int a = 0; a < dl; ++a) s += C[M + dm * (a + dl * b)] * D[(j * j + b) * cols + l * l + a];
      y[M] = w * s;
    }
    // The last argument picks the direction: 1 turns the 2m + 1 harmonic components into Cartesian
    // ones, 0 in qm_vLii goes the other way.
    spharm(cart.data(), y.data(), m, 1);
    for (int k = 0; k < ncart(m); ++k) moments[moment_at(m) + k] += cart[k];
  });
}

void qm_vLii(double* F, const double* V, const double* list, int Lc, int L0, int n, int term) {
  const int cols = term == 0 ? (L0 + 1) * (L0 + 1) : (Lc + 1) * (Lc + 1);
  walk(list, Lc, L0, term, [&](int j, int l, int m, double c) {
    if (c == 0 || m > n) return;
    const int dm = 2 * m + 1, dl = 2 * l + 1, dj = 2 * j + 1;
    std::vector<double> C(dm * dl * dj), v(dm), cart(V + moment_at(m), V + moment_at(m) + ncart(m));
    C0LLL(C.data(), m, l, j);
    spharm(cart.data(), v.data(), m, 0);
    for (int b = 0; b < dj; ++b)
      for (int a = 0; a < dl; ++a) {
        double s = 0;
        for (int M = 0; M < dm; ++M) s += C[M + dm * (a + dl * b)] * v[M];
        // No factor 2 here, unlike in qm_dLii: the mirrored element below carries the other half
        // when F is summed against D.
        F[(j * j + b) * cols + l * l + a] += c * s;
        // The mirror is assigned, not added, so F must be symmetric on entry or its upper part is
        // lost.
        if (term == 0 && l != j) F[(l * l + a) * cols + j * j + b] = F[(j * j + b) * cols + l * l + a];
      }
  });
}

// Builds each degree pair along the bond axis, then turns both indices. The centres must not
// coincide, because r enters with negative powers, and the local buffers hold degrees up to 3 (7 x
// 7 = 49).
void qm_Uij_cl(double* U, const double* xi, const double* xj, int La, int Lb) {
  if (La < 0 || Lb < 0) return;
  const double R[3] = {xi[0] - xj[0], xi[1] - xj[1], xi[2] - xj[2]};
  const double r = std::sqrt(R[0] * R[0] + R[1] * R[1] + R[2] * R[2]);
  double frame[9], rot[4][49];
  double* H[4] = {rot[0], rot[1], rot[2], rot[3]};
  Axyz2c(frame, R, 0);
  rotCll(H, frame, std::max(La, Lb), 0);
  const int rows = (Lb + 1) * (Lb + 1);
  for (int i = 0; i <= La; ++i)
    for (int h = 0; h <= Lb; ++h) {
      double f[4], bt[49], b[49];
      // The radial factor is the same for every M: two degrees of 1 give r^-3.
      for (int M = 0; M <= std::min(h, i); ++M) f[M] = std::pow(r, -(h + i + 1));
      // Degree i on the first centre (x_i, at the tip of the axis), read transposed.
      am_vmimj(bt, f, i, h);
      const int dh = 2 * h + 1, di = 2 * i + 1;
      for (int sx = 0; sx < di; ++sx)
        for (int t = 0; t < dh; ++t) b[t + dh * sx] = bt[sx + di * t];
      for (int q = 0; q < di; ++q)
        for (int p = 0; p < dh; ++p) {
          // Rotation of both sides at once, R_h b R_i^T, with the rotation matrices read row by
          // row.
          double s = 0;
          for (int sx = 0; sx < di; ++sx)
            for (int t = 0; t < dh; ++t) s += rot[h][p * dh + t] * rot[i][q * di + sx] * b[t + dh * sx];
          U[(h * h + p) + rows * (i * i + q)] = s;
        }
    }
}

// Takes the trace of each shell's diagonal block and weights it with that shell's strength, the
// odd entry of its record.
void qm_d6ii(double* c6, const double* block, const double* ag6, int L) {
  const int N = (L + 1) * (L + 1);
  for (int l = 0; l <= L; ++l) {
    double s = 0;
    for (int k = l * l; k <= l * l + 2 * l; ++k) s += block[k * N + k];
    *c6 += s * ag6[2 * l + 1];
  }
}

// Touches the diagonal alone, because qm_d6ii reads nothing else of the block.
void qm_v6ii(double* block, double V, const double* ag6, int L) {
  const int N = (L + 1) * (L + 1);
  for (int l = 0; l <= L; ++l)
    for (int k = l * l; k <= l * l + 2 * l; ++k) block[k * N + k] += V * ag6[2 * l + 1];
}

// Same sum as qm_d6ii with the diagonal already extracted into pop.
void qm_d6i(double* c6, const double* pop, const double* ag6, int L) {
  for (int l = 0; l <= L; ++l)
    for (int k = l * l; k <= l * l + 2 * l; ++k) *c6 += pop[k] * ag6[2 * l + 1];
}

void qm_v6i(double* vec, double V, const double* ag6, int L) {
  for (int l = 0; l <= L; ++l)
    for (int k = l * l; k <= l * l + 2 * l; ++k) vec[k] += V * ag6[2 * l + 1];
}

void qm_u6ij(double* out, const double* xi, const double* xj) {
  double r2 = 0;
  for (int k = 0; k < 3; ++k) r2 += (xi[k] - xj[k]) * (xi[k] - xj[k]);
  out[0] = -1 / (r2 * r2 * r2);
}

// Gradient of -1 / r^6 by xi, which is 6 v / r^8; the one by xj is its negative. At distance 2
// along x it is 12 / 256.
void qm_u6xij(double* out, const double* xi, const double* xj) {
  double r2 = 0;
  for (int k = 0; k < 3; ++k) r2 += (xi[k] - xj[k]) * (xi[k] - xj[k]);
  for (int k = 0; k < 3; ++k) out[k] = 6 * (xi[k] - xj[k]) / (r2 * r2 * r2 * r2);
}

void qm_Aij(double* out, const double* xi, const double* xj, const char* p, const double* Ai, const double* Aj,
            double cutoff, int order) {
  const double v[3] = {xi[0] - xj[0], xi[1] - xj[1], xi[2] - xj[2]};
  const double r = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  double a = 1, s = 1;
  // Without the flag both factors stay 1 and Ai, Aj are not read here; with it the first entries
  // combine as a harmonic mean and the second ones as a product.
  if (qmp::geti(p, qmp::kPfStars) != 0) {
    a = 2 * Ai[0] * Aj[0] / (Ai[0] + Aj[0]);
    s = Ai[1] * Aj[1];
  }
  double f[3];
  qm_fdij(f, p, order, a, s, r, cutoff);
  if (order == 0) {
    out[0] = f[0];
  } else if (order == 1) {
    for (int k = 0; k < 3; ++k) out[k] = f[1] / r * v[k];
  } else {
    // Splits the second derivative into a part along the bond and an isotropic part. For v = (r,
    // 0, 0) the xx element becomes f[2] and yy becomes f[1] / r.
    const double g = (f[2] - f[1] / r) / (r * r), m = f[1] / r;
    for (int x = 0; x < 3; ++x)
      for (int y = 0; y <= x; ++y) out[x * (x + 1) / 2 + y] = g * v[x] * v[y] + (x == y ? m : 0.0);
  }
}

// Order 0 of the pair value, so out receives one double.
void qm_Udij(double* out, const double* xi, const double* xj, const char* p, const double* Ai, const double* Aj,
             double cutoff) {
  qm_Aij(out, xi, xj, p, Ai, Aj, cutoff, 0);
}

}  // namespace qv
