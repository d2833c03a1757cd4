// Locality penalty. With t = 1 / (s + x), u = sqrt(t): g' = u - x u t / 2 and
// g'' = -u t + (3/4) x u t^2; f' = w exp(-z g) g', f'' = w exp(-z g)(g'' - z g'^2).
// Tests: tests/models/qm/orbital_models/locality_penalty_test.cpp.
#include "models/qm/orbital_models/locality_penalty.hpp"

#include <cmath>
#include <cstdio>

#include "numlib/numerics/vector.hpp"

namespace qv {
namespace {

// A scalar function of each atom block's squared norm is differentiated and carried by the chain
// rule into an orbital's energy, gradient and Hessian-times-direction product. qm_fCb supplies the
// scalar derivatives for the smooth form, while the norm form works them out in place. The drivers
// over m orbitals choose between the two by the sign of s. At zero blocks the norm form reads what
// G and Hd already hold, so the other terms must be added before it runs.
constexpr double kStep = 0x1p-16;

int size_of(const int32_t* offsets, int A) { return offsets[A + 1] - offsets[A]; }

}  // namespace

// Entries of out above the requested order stay unset, and s + x must be positive. For x = 3, s =
// 1, w = 1, z = 0: t = 1/4, u = 1/2, f = 1.5, l = -0.0625 and f' = 0.3125.
void qm_fCb(double* out, int order, double x, double w, double z, double s) {
  const double t = 1.0 / (s + x), u = std::sqrt(t);
  if (z != 0.0) {
    const double h = -(x * z * u);
    // expm1 keeps the digits of 1 - exp(h) when h is close to zero.
    out[0] = -(w / z) * std::expm1(h);
    if (order < 1) return;
    // m1 equals z g', so the factor w / z below leaves w exp(h) g'.
    const double l = -0.5 * z * u * t, m1 = x * l + z * u;
    out[1] = (w / z) * std::exp(h) * m1;
    if (order < 2) return;
    out[2] = (w / z) * std::exp(h) * (-1.5 * l * t * x + 2.0 * l - m1 * m1);
  } else {
    out[0] = x * w * u;
    if (order < 1) return;
    const double l = -0.5 * w * u * t;
    out[1] = x * l + w * u;
    if (order < 2) return;
    out[2] = -1.5 * l * t * x + 2.0 * l;
  }
}

void qm_fCbn(double* E, double* G, const double* c, const int32_t* offsets, int natoms, double w, double z, double s) {
  for (int A = 0; A < natoms; ++A) {
    const int o = offsets[A], d = size_of(offsets, A);
    double f[3];
    qm_fCb(f, 1, dot(c + o, c + o, d), w, z, s);
    *E += f[0];
    // The factor 2 comes from the gradient of |c_A|^2, which is 2 c_A.
    add(G + o, c + o, d, 2.0 * f[1]);
  }
}

void qm_fC0bn(double* E, double* G, const double* c, const int32_t* offsets, int natoms, double w) {
  for (int A = 0; A < natoms; ++A) {
    const int o = offsets[A], d = size_of(offsets, A);
    const double x = dot(c + o, c + o, d);
    if (x > 0.0) {
      const double r = std::sqrt(x);
      *E += w * r;
      add(G + o, c + o, d, w / r);
    } else {
      const double gn = std::sqrt(dot(G + o, G + o, d));
      if (gn > w) scale(G + o, d, 1.0 - w / gn);
    }
  }
}

void qm_fxCbn(double* G, double* Hd, const double* c, const double* d, const int32_t* offsets, int natoms, double w,
              double z, double s) {
  for (int A = 0; A < natoms; ++A) {
    const int o = offsets[A], n = size_of(offsets, A);
    double f[3];
    qm_fCb(f, 2, dot(c + o, c + o, n), w, z, s);
    const double y = dot(c + o, d + o, n);
    add(G + o, c + o, n, 2.0 * f[1]);
    add(Hd + o, d + o, n, 2.0 * f[1]);
    // The change of 2 f' along d is 2 f'' times 2 y, y being c_A . d_A.
    add(Hd + o, c + o, n, 4.0 * f[2] * y);
  }
}

void qm_fxC0bn(double* G, double* Hd, const double* c, const double* d, const int32_t* offsets, int natoms, double w) {
  for (int A = 0; A < natoms; ++A) {
    const int o = offsets[A], n = size_of(offsets, A);
    const double x = dot(c + o, c + o, n);
    if (x > 0.0) {
      const double a = w / std::sqrt(x);
      add(Hd + o, d + o, n, a);
      // This removes the part of d along c, where the norm has no curvature: for c = d = (3, 4)
      // and w = 5, a = 1 and the two additions cancel.
      add(Hd + o, c + o, n, -(a / x) * dot(c + o, d + o, n));
      add(G + o, c + o, n, a);
    } else {
      const double gn = std::sqrt(dot(G + o, G + o, n));
      if (gn > w) {
        // gh needs Hd before it is scaled, and the line that adds G needs G unscaled, so G is
        // scaled last.
        const double q = w / gn, gh = dot(G + o, Hd + o, n);
        scale(Hd + o, n, 1.0 - q);
        add(Hd + o, G + o, n, q * gh / (gn * gn));
        scale(G + o, n, 1.0 - q);
      }
    }
  }
}

void qm_t_fCbnN(double* E, double* G, const double* C, const int32_t* offsets, int natoms, int m, double w, double z,
                double s) {
  const int N = offsets[natoms];
  for (int k = 0; k < m; ++k) {
    if (s > 0)
      qm_fCbn(E, G + int64_t{N} * k, C + int64_t{N} * k, offsets, natoms, w, z, s);
    else
      qm_fC0bn(E, G + int64_t{N} * k, C + int64_t{N} * k, offsets, natoms, w);
  }
}

// m comes last here but before w in qm_t_fCbnN; a swapped int and double would still compile.
void qm_t_fxCbnN(double* G, double* Hd, const double* C, const double* D, const int32_t* offsets, int natoms, double w,
                 double z, double s, int m) {
  const int N = offsets[natoms];
  for (int k = 0; k < m; ++k) {
    const int64_t o = int64_t{N} * k;
    if (s > 0)
      qm_fxCbn(G + o, Hd + o, C + o, D + o, offsets, natoms, w, z, s);
    else
      qm_fxC0bn(G + o, Hd + o, C + o, D + o, offsets, natoms, w);
  }
}

void qm_fCb_test(double x, double w, double z, double s) {
  double f[3], fp[3], fm[3];
  qm_fCb(f, 2, x, w, z, s);
  qm_fCb(fp, 1, x + kStep, w, z, s);
  qm_fCb(fm, 1, x - kStep, w, z, s);
  std::printf("f  = %12.10lf\n", f[0]);
  // 32768 is 1 / (2 kStep). The brackets show the analytic value minus the central difference.
  std::printf("f1 = %15.10lf (%15.10lf)\n", f[1], f[1] - (fp[0] - fm[0]) * 32768.0);
  std::printf("f2 = %15.10lf (%15.10lf)\n", f[2], f[2] - (fp[1] - fm[1]) * 32768.0);
  std::fflush(stdout);
}

}  // namespace qv
