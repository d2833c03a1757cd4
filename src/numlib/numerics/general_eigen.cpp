// The reduction to Hessenberg form by stabilised elimination, then Francis
// double-shift QR steps (Wilkinson and Reinsch, Handbook for Automatic
// Computation II, procedures elmhes and hqr).
// Tests: tests/correlation/in_core/iteration_passes_test.cpp and the ionised
// and excited coupled-cluster state decks through their callers.
#include "numlib/numerics/general_eigen.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qv {

// Eliminating below the subdiagonal with pivoting brings A to Hessenberg form, and implicit
// double-shift QR sweeps then drive its subdiagonal towards zero. Eigenvalues come off the bottom
// of the active block 0 .. nn, one or two at a time, into the same positions of wr and wi. A is a
// by-value copy used as workspace, and only eigenvalues are formed, so sweeps leave the decoupled
// parts outside l .. nn without updates. With m = 0 both outputs come back empty.
void general_eigenvalues(std::vector<double> A, int m, std::vector<double>& wr, std::vector<double>& wi) {
  auto a = [&](int i, int j) -> double& { return A[i + static_cast<size_t>(m) * j]; };
  for (int k = 1; k < m - 1; ++k) {
    double x = 0.0;
    int piv = k;
    for (int j = k; j < m; ++j)
      if (std::abs(a(j, k - 1)) > std::abs(x)) {
        x = a(j, k - 1);
        piv = j;
      }
    if (piv != k) {
      for (int j = k - 1; j < m; ++j) std::swap(a(piv, j), a(k, j));
      for (int i = 0; i < m; ++i) std::swap(a(i, piv), a(i, k));
    }
    if (x == 0.0) continue;
    for (int i = k + 1; i < m; ++i) {
      const double y = a(i, k - 1) / x;
      if (y == 0.0) continue;
      for (int j = k - 1; j < m; ++j) a(i, j) -= y * a(k, j);
      // The inverse column operation completes the similarity transformation; the row operation
      // alone would change the eigenvalues.
      for (int j = 0; j < m; ++j) a(j, k) += y * a(j, i);
    }
  }
  // The eliminated entries may hold rounding residue, which the sweeps must not see.
  for (int i = 2; i < m; ++i)
    for (int j = 0; j < i - 1; ++j) a(i, j) = 0.0;
  wr.assign(m, 0.0);
  wi.assign(m, 0.0);
  double anorm = 0.0;
  for (int i = 0; i < m; ++i)
    for (int j = std::max(i - 1, 0); j < m; ++j) anorm += std::abs(a(i, j));
  int nn = m - 1, its = 0, l = 0;
  double t = 0.0, p = 0.0, q = 0.0, r = 0.0, x = 0.0, y = 0.0, z = 0.0, w = 0.0;
  while (nn >= 0) {
    its = 0;
    do {
      for (l = nn; l >= 1; --l) {
        double s = std::abs(a(l - 1, l - 1)) + std::abs(a(l, l));
        // Two zero diagonal elements give no scale, so the norm of the whole matrix replaces them.
        if (s == 0.0) s = anorm;
        // True when the subdiagonal element is lost in rounding beside its diagonal neighbours. If
        // no element passes, the loop ends with l = 0.
        if (std::abs(a(l, l - 1)) + s == s) {
          a(l, l - 1) = 0.0;
          break;
        }
      }
      x = a(nn, nn);
      if (l == nn) {
        wr[nn] = x + t;
        wi[nn--] = 0.0;
      } else {
        y = a(nn - 1, nn - 1);
        w = a(nn, nn - 1) * a(nn - 1, nn);
        if (l == nn - 1) {
          p = 0.5 * (y - x);
          q = p * p + w;
          z = std::sqrt(std::abs(q));
          x += t;
          if (q >= 0.0) {
            z = p + (p >= 0.0 ? z : -z);
            // The larger root of the 2 x 2 block comes first and the other from the product of the
            // roots, avoiding cancellation. For rows (4, 1), (2, 3): p = 0.5, w = 2, z = 2, giving
            // 5 and 3 - 2/2 = 2.
            wr[nn - 1] = wr[nn] = x + z;
            if (z != 0.0) wr[nn] = x - w / z;
            wi[nn - 1] = wi[nn] = 0.0;
          } else {
            wr[nn - 1] = wr[nn] = x + p;
            wi[nn - 1] = -(wi[nn] = z);
          }
          nn -= 2;
        } else {
          if (its == 60) {
            // No convergence: the diagonal stands for the rest.
            for (int i = 0; i <= nn; ++i) wr[i] = a(i, i) + t;
            return;
          }
          if (its == 10 || its == 20) {  // exceptional shifts
            // t collects what is subtracted from the active diagonal and is added back when an
            // eigenvalue is stored.
            t += x;
            for (int i = 0; i <= nn; ++i) a(i, i) -= x;
            const double s = std::abs(a(nn, nn - 1)) + std::abs(a(nn - 1, nn - 2));
            y = x = 0.75 * s;
            w = -0.4375 * s * s;
          }
          ++its;
          int k0 = nn - 2;
          // Looks upwards for two successive small subdiagonal elements, where the sweep can start
          // below l. The break at l comes before column k0 - 1 is read.
          for (; k0 >= l; --k0) {
            z = a(k0, k0);
            r = x - z;
            const double s0 = y - z;
            p = (r * s0 - w) / a(k0 + 1, k0) + a(k0, k0 + 1);
            q = a(k0 + 1, k0 + 1) - z - r - s0;
            r = a(k0 + 2, k0 + 1);
            const double s = std::abs(p) + std::abs(q) + std::abs(r);
            p /= s;
            q /= s;
            r /= s;
            if (k0 == l) break;
            const double u = std::abs(a(k0, k0 - 1)) * (std::abs(q) + std::abs(r));
            const double v = std::abs(p) * (std::abs(a(k0 - 1, k0 - 1)) + std::abs(z) + std::abs(a(k0 + 1, k0 + 1)));
            if (u + v == v) break;
          }
          // Clears values left below the subdiagonal, since a sweep never writes zeros there.
          for (int i = k0; i <= nn - 2; ++i) {
            a(i + 2, i) = 0.0;
            if (i != k0) a(i + 2, i - 1) = 0.0;
          }
          for (int k = k0; k <= nn - 1; ++k) {
            if (k != k0) {
              p = a(k, k - 1);
              q = a(k + 1, k - 1);
              // The last reflection spans two rows only, so its third component is zero.
              r = k + 1 != nn ? a(k + 2, k - 1) : 0.0;
              x = std::abs(p) + std::abs(q) + std::abs(r);
              if (x != 0.0) {
                p /= x;
                q /= x;
                r /= x;
              }
            }
            double s = std::sqrt(p * p + q * q + r * r);
            // Giving s the sign of p keeps p + s free of cancellation.
            if (p < 0.0) s = -s;
            if (s == 0.0) continue;
            if (k == k0) {
              if (l != k0) a(k, k - 1) = -a(k, k - 1);
            } else {
              // Multiplying by x undoes the scaling of p, q and r.
              a(k, k - 1) = -s * x;
            }
            p += s;
            x = p / s;
            y = q / s;
            z = r / s;
            q /= p;
            r /= p;
            for (int j = k; j <= nn; ++j) {
              p = a(k, j) + q * a(k + 1, j);
              if (k + 1 != nn) {
                p += r * a(k + 2, j);
                a(k + 2, j) -= p * z;
              }
              a(k + 1, j) -= p * y;
              a(k, j) -= p * x;
            }
            // Column k + 2 reaches down to row k + 3 at most, which bounds the fill.
            const int top = std::min(nn, k + 3);
            for (int i = l; i <= top; ++i) {
              p = x * a(i, k) + y * a(i, k + 1);
              if (k + 1 != nn) {
                p += z * a(i, k + 2);
                a(i, k + 2) -= p * r;
              }
              a(i, k + 1) -= p * q;
              a(i, k) -= p;
            }
          }
        }
      }
    } while (nn >= 0 && l < nn - 1);
  }
}

}  // namespace qv
