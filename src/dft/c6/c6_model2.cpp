// C6 model 2: per point an amplitude q0 = w f0 and a ratio q1 = f1 from
// fc6n2 (variant 0: f0 = rho kappa^(-3/2), f1 = omega0 / kappa; variant 1:
// rho omega0^(-3/2), kappa / omega0; variant 2: the latter with the capped
// ratio), and E = (1/2) sum_ij q_i0 q_j0 K(R_ij^2, q_i1, q_j1) with one of five
// pair kernels (c6_model2_kernels.cpp). E is bilinear in the amplitudes.
//
// The block-pair drivers share one loop: within a diagonal block the rows j
// pair with i0 .. j (the pair with itself with s = 1/2), otherwise with all
// of block I; points with q0 <= 0 take no part. The kernel family is chosen
// once per call from c6_kernel and called through function pointers.
//
// Tests: tests/dft/c6/c6_models_test.cpp.
#include <cmath>

#include "dft/c6/c6_local_response.hpp"
#include "dft/c6/c6_models.hpp"
#include "dft/c6/c6_pairs.hpp"

namespace qv {

namespace {

// Limit for density times weight, not for the density alone. A point with zero or negative weight
// is therefore emptied too, which keeps the divisions by w below away from w = 0.
constexpr double kTiny = 5.421010862427522e-20;  // 2^-64

using Fij = void (*)(double*, double*, const double*, const double*, const double*, const double*, double, double);
using Fvij = void (*)(double*, double*, double*, double*, const double*, const double*, double, double, const double*,
                      const double*);
using Fuij = void (*)(double*, const double*, const double*, const double*, const double*, double, double);
using Fxij = void (*)(double*, double*, double*, const double*, const double*, const double*, double, double,
                      const double*);
using Fxyij = void (*)(double*, double*, double*, const double*, const double*, const double*, double, double,
                       const double*);

// The routines of one kernel, kept together so that a driver cannot mix the energy of one kernel
// with the derivatives of another.
struct Family {
  Fij fij;
  Fvij fvij;
  Fuij fuij;
  Fxij fxij;
  Fxyij fxyij;
};

// A number without its own case selects the c6_2a3 kernel; there is no error path for an unknown
// one.
Family family(int kernel) {
  switch (kernel) {
    case 0:
      return {c6_2_fij, c6_2_fvij, c6_2_fuij, c6_2_fxij, c6_2_fxyij};
    case 1:
      return {c6_2a_fij, c6_2a_fvij, c6_2a_fuij, c6_2a_fxij, c6_2a_fxyij};
    case 2:
      return {c6_2a1_fij, c6_2a1_fvij, c6_2a1_fuij, c6_2a1_fxij, c6_2a1_fxyij};
    case 8:
      return {c6_2e_fij, c6_2e_fvij, c6_2e_fuij, c6_2e_fxij, c6_2e_fxyij};
    default:
      return {c6_2a3_fij, c6_2a3_fvij, c6_2a3_fuij, c6_2a3_fxij, c6_2a3_fxyij};
  }
}

}  // namespace

// Only the amplitude carries w; the ratio is a plain local value. An emptied point gets q0 = 0,
// which makes the pair loop pass over it, so its zero ratio does not reach a kernel that divides
// by it.
void c6_2_di(double* q, const double* pd, const double* par, int variant, double w) {
  const double s = pd[1] * pd[1] + pd[2] * pd[2] + pd[3] * pd[3];
  if (pd[0] * w <= kTiny) {
    q[0] = q[1] = 0.0;
    return;
  }
  double a[6], b[6];
  fc6n2(a, b, par, variant, 0, pd[0], s);
  q[0] = w * a[0];
  q[1] = b[0];
}

// Derivatives in (rho, g) per unit weight: w cancels in the amplitude w f0, while the ratio f1 has
// no w and is divided by it. With u the two are contracted to 4 numbers, without u all 8 are
// returned, amplitude first. For u = (2, 3) and w = 0.5, v[0] = 2 f0_r + 6 f1_r.
void c6_2_vi(double* v, const double* pd, const double* u, const double* par, int variant, double w) {
  const double s = pd[1] * pd[1] + pd[2] * pd[2] + pd[3] * pd[3];
  if (pd[0] * w <= kTiny) {
    // The number of zeros follows the output layout, as a caller passing u may provide only 4
    // slots.
    for (int k = 0; k < (u != nullptr ? 4 : 8); ++k) v[k] = 0.0;
    return;
  }
  double a[6], b[6];
  fc6n2_six(a, b, par, variant, 1, pd[0], s);
  const double* g = pd + 1;
  if (u != nullptr) {
    const double c = u[1] / w;
    v[0] = u[0] * a[1] + c * b[1];
    for (int k = 0; k < 3; ++k) v[1 + k] = 2.0 * (u[0] * a[2] + c * b[2]) * g[k];
    return;
  }
  v[0] = a[1];
  for (int k = 0; k < 3; ++k) v[1 + k] = 2.0 * a[2] * g[k];
  v[4] = b[1] / w;
  for (int k = 0; k < 3; ++k) v[5 + k] = 2.0 * b[2] * g[k] / w;
}

// v is the contracted form of c6_2_vi, h its derivatives in (rho, g) at fixed u, and z its
// derivative in w. h holds rho-rho, three rho-g_k, then the packed gradient block. u is read
// without a null test.
void c6_2_vvi(double* v, double* h, double* z, const double* pd, const double* u, const double* par, double w,
              int variant) {
  const double s = pd[1] * pd[1] + pd[2] * pd[2] + pd[3] * pd[3];
  if (pd[0] * w <= kTiny) {
    for (int k = 0; k < 4; ++k) v[k] = z[k] = 0.0;
    for (int k = 0; k < 10; ++k) h[k] = 0.0;
    return;
  }
  double a[6], b[6];
  fc6n2_six(a, b, par, variant, 2, pd[0], s);
  const double* g = pd + 1;
  const double c = u[1] / w;
  double F[6];  // derivatives of u0 f0 + (u1/w) f1
  for (int k = 0; k < 6; ++k) F[k] = u[0] * a[k] + c * b[k];
  v[0] = F[1];
  for (int k = 0; k < 3; ++k) v[1 + k] = 2.0 * F[2] * g[k];
  h[0] = F[3];
  for (int k = 0; k < 3; ++k) h[1 + k] = 2.0 * F[4] * g[k];
  int n = 4;
  for (int q = 0; q < 3; ++q)
    for (int p = 0; p <= q; ++p) h[n++] = (p == q ? 2.0 * F[2] : 0.0) + 4.0 * F[5] * g[p] * g[q];
  // Only the ratio term u1 / w depends on w, so z has no amplitude part. For u1 = 3 and w = 0.5
  // the factor is -12.
  const double cw = -u[1] / (w * w);
  z[0] = cw * b[1];
  for (int k = 0; k < 3; ++k) z[1 + k] = cw * 2.0 * b[2] * g[k];
}

void c6_2_E_n2(double* u, const double* q, const double* x, int kernel, int i0, int j0, double a, int ni, int nj) {
  const Fij fij = family(kernel).fij;
  const double c = a * a;
  // For a point with itself both ends are the same slots of u, and fij adds to each. The factor
  // 0.5 turns these two additions into one full term.
  c6_pairs<2>(0.5, 1.0, q, i0, j0, ni, nj, [&](int i, int j, double s) {
    fij(u + 2 * i, u + 2 * j, q + 2 * i, q + 2 * j, x + 3 * i, x + 3 * j, s, c);
  });
}

// Besides u, collects per point the second derivatives of E in that point's own (q0, q1), in three
// slots. The kernels leave slot 0 alone, since E has no q0-q0 term from a single end of a pair.
void c6_2_Ev_n2(double* u, double* d, const double* q, const double* x, int kernel, int i0, double a, int j0, int ni,
                int nj) {
  const Fvij fvij = family(kernel).fvij;
  const double c = a * a;
  c6_pairs<2>(0.5, 1.0, q, i0, j0, ni, nj, [&](int i, int j, double s) {
    fvij(u + 2 * i, u + 2 * j, d + 3 * i, d + 3 * j, q + 2 * i, q + 2 * j, s, c, x + 3 * i, x + 3 * j);
  });
}

// Response of u to changes dq of the partner points: M is the 2x2 block of second derivatives
// between the two ends. The part from a point's own dq is not added here; its coefficients are the
// d of c6_2_Ev_n2.
void c6_2_Eu_n2(double* y, const double* dq, const double* q, const double* x, int kernel, int m, double a, int i0,
                int j0, int ni, int nj, const int* atom, int dense) {
  const Fuij fuij = family(kernel).fuij;
  const double c = a * a;
  c6_pairs<2>(0.5, 1.0, q, i0, j0, ni, nj, [&](int i, int j, double s) {
    double M[4];
    fuij(M, q + 2 * i, q + 2 * j, x + 3 * i, x + 3 * j, s, c);
    double* yi = y + 2L * m * i;
    double* yj = y + 2L * m * j;
    const double* di = dq + 2L * m * i;
    const double* dj = dq + 2L * m * j;
    c6_pair_columns(m, dense, atom, i, j, [&](int c0, int c1, auto to_i, auto to_j) {
      for (int col = c0; col < c1; ++col) {
        const double ai = di[2 * col], bi = di[2 * col + 1], aj = dj[2 * col], bj = dj[2 * col + 1];
        if constexpr (to_i) {
          yi[2 * col] += M[0] * aj + M[2] * bj;
          yi[2 * col + 1] += M[1] * aj + M[3] * bj;
        }
        if constexpr (to_j) {
          // The j end uses the transpose of M, so M[1] and M[2] change places compared with the i
          // end.
          yj[2 * col] += M[0] * ai + M[1] * bi;
          yj[2 * col + 1] += M[2] * ai + M[3] * bi;
        }
      }
    });
  });
}

// F is the derivative in x_i. The kernel sees only the distance, so atom j gets the opposite, and
// the forces of a pair sum to zero.
void c6_2_Ex_n2(double* u, double* g, const double* q, const double* x, const int* atom, int kernel, double a, int i0,
                int j0, int ni, int nj) {
  const Fxij fxij = family(kernel).fxij;
  const double c = a * a;
  c6_pairs<2>(0.5, 1.0, q, i0, j0, ni, nj, [&](int i, int j, double s) {
    double F[3];
    fxij(u + 2 * i, u + 2 * j, F, q + 2 * i, q + 2 * j, x + 3 * i, s, c, x + 3 * j);
    for (int k = 0; k < 3; ++k) {
      g[3 * atom[i] + k] += F[k];
      g[3 * atom[j] + k] -= F[k];
    }
  });
}

// A and B are the derivatives in x_i of u_i and u_j at fixed q, as xyz times (amplitude, ratio). T
// is filled by the shared kernel routine but not used here.
void c6_2_Eux_n2(double* D, const double* q, const double* x, const int* atom, int kernel, int natom, double a, int i0,
                 int j0, int ni, int nj, const double* off) {
  const Fxyij fxyij = family(kernel).fxyij;
  const double c = a * a;
  c6_pairs<2>(0.5, 1.0, q, i0, j0, ni, nj, [&](int i, int j, double s) {
    double A[6], B[6], T[6];
    fxyij(A, B, T, q + 2 * i, q + 2 * j, x + 3 * i, s, c, x + 3 * j);
    if (off != nullptr)
      c6_add_turned<2>(D, nullptr, i, j, atom[i], atom[j], natom, A, B, nullptr, off);
    else
      c6_add_dudR<2>(D, i, j, atom[i], atom[j], natom, A, B);
  });
}

// Adds the dudR rows and the Hessian at fixed q. How q itself changes with the atoms is not
// included.
void c6_2_Exy_n2(double* D, double* hess, const double* q, const double* x, const int* atom, int kernel, double a,
                 int natom, int i0, int j0, int ni, int nj, const double* off) {
  const Fxyij fxyij = family(kernel).fxyij;
  const double c = a * a;
  c6_pairs<2>(0.5, 1.0, q, i0, j0, ni, nj, [&](int i, int j, double s) {
    double A[6], B[6], T[6];
    fxyij(A, B, T, q + 2 * i, q + 2 * j, x + 3 * i, s, c, x + 3 * j);
    const int P = atom[i], Q = atom[j];
    if (off != nullptr) {
      c6_add_turned<2>(D, hess, i, j, P, Q, natom, A, B, T, off);
      return;
    }
    c6_add_dudR<2>(D, i, j, P, Q, natom, A, B);
    // A pair on one atom keeps its distance, so only its dudR part is added above.
    if (P == Q) return;
    c6_add_block(hess, P, P, T, 1.0);
    c6_add_block(hess, Q, Q, T, 1.0);
    c6_add_block(hess, P > Q ? P : Q, P > Q ? Q : P, T, -1.0);
  });
}

// Adds the R^-6 coefficient of kernel 0 summed over ordered pairs: -1.5 times two orders gives the
// factor -3. A single point with q = (2, 1) has S = 0.25 * 4 = 1 and adds -3, the same as -1.5 * 4
// / (1 * 1 * 2).
void c6_2_C_n2(double* C, const double* q, int i0, int j0, int ni, int nj) {
  double S = 0.0;
  for (int j = j0; j < j0 + nj; ++j) {
    const double a = q[2 * j], r = q[2 * j + 1];
    // Written as a negated test so that a NaN amplitude is skipped as well.
    if (!(a > 0.0)) continue;
    for (int i = i0; i < i0 + ni && i < j; ++i) {
      const double b = q[2 * i], p = q[2 * i + 1];
      if (b > 0.0) S += b * a / ((p + r) * (p * r));
    }
    if (i0 == j0) S += 0.25 * a * a / (r * r * r);
  }
  *C += 3.0 * (-S);
}

// Converts variant 0 quantities in place to sqrt(3/4) rho omega0^(-3/2) and kappa / omega0. q =
// (2, 4) becomes (0.2165, 0.25), and 0.2165^2 = 0.046875 is the size of kernel 0's R^-6
// coefficient for two such points.
void c6_2_dr(double* q) {
  if (!(q[0] > 0.0)) return;
  q[0] = q[0] * std::sqrt(0.75 / (q[1] * q[1] * q[1]));
  // Must stay last, because the amplitude above needs the old ratio.
  q[1] = 1.0 / q[1];
}

}  // namespace qv
