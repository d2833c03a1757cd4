// The MM0 finite-difference test: the 3N coordinates and the 3 field
// components as one set of variables, the analytic gradient (with the
// dipole) and Hessian (with the dipole derivatives and the polarisability)
// against central differences (step 1e-4) of the energy and the gradient.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "models/mm/mm0/mm0.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "runtime/arena.hpp"

namespace qv {

// The analytic gradient and Hessian are taken once at the undisplaced point. Each variable is then
// moved by +h and -h, and the printed differences come from those energies and gradients.
void mm0_test_E_1p(const double* field, const double* xyz, const int32_t* z, const char* labels,
                   const int32_t* bonds, const int32_t* bond_orders, const unsigned char* block, int charge, int N,
                   int width) {
  // With N = 2 there are n = 6 coordinates, m = 9 variables, Pm = 45 packed Hessian elements and
  // Pn = 21 for the coordinates alone.
  const int64_t n = 3 * int64_t{N}, m = n + 3, Pm = m * (m + 1) / 2, Pn = n * (n + 1) / 2;
  double* v = arena_alloc<double>(m + m + Pm + m + Pm + 2 * m + 6 + 3 * n + Pn);
  double* ga = v + m;
  double* Ha = ga + m;
  double* gn = Ha + Pm;
  double* Hn = gn + m;
  double* gp = Hn + Pm;
  double* gm = gp + m;
  double* pol = gm + m;
  double* dx = pol + 6;
  double* Hc = dx + 3 * n;
  std::memcpy(v, xyz, sizeof(double) * n);
  for (int k = 0; k < 3; ++k) v[n + k] = field != nullptr ? field[k] : 0.0;
  std::memset(Ha, 0, sizeof(double) * Pm);
  // The call sees the current contents of v, so a displacement needs no other change. The dipole
  // lands in the last three places of g and is compared with dE/dfield without a change of sign.
  auto request = [&](double* E, double* g, double* P, double* X, double* H) {
    Mm0Request q;
    q.energy = E;
    q.dipole = g + n;
    q.gradient = g;
    q.polarisability = P;
    q.dipole_x = X;
    q.hessian = H;
    q.field = v + n;
    q.xyz = v;
    q.z = z;
    q.labels = labels;
    q.bonds = bonds;
    q.bond_orders = bond_orders;
    q.block = block;
    q.charge = charge;
    q.width = width;
    q.n = N;
    mm0_energy_1p(q);
  };
  double E;
  request(&E, ga, pol, dx, Hc);
  for (int64_t r = 0; r < n; ++r)
    for (int64_t c = 0; c <= r; ++c) Ha[r * (r + 1) / 2 + c] = Hc[r * (r + 1) / 2 + c];
  // The last three rows hold the mixed field-coordinate part, then the packed field-field part.
  // Element (n + 2, n + 1) is pol[3 + 1] = pol[4].
  for (int k = 0; k < 3; ++k) {
    const int64_t r = n + k;
    for (int64_t c = 0; c < n; ++c) Ha[r * (r + 1) / 2 + c] = dx[3 * c + k];
    for (int l = 0; l <= k; ++l) Ha[r * (r + 1) / 2 + n + l] = pol[k * (k + 1) / 2 + l];
  }
  std::memset(Hn, 0, sizeof(double) * Pm);
  constexpr double h = 1e-4;
  for (int64_t k = 0; k < m; ++k) {
    const double keep = v[k];
    double Ep, Em;
    v[k] = keep + h;
    request(&Ep, gp, nullptr, nullptr, nullptr);
    v[k] = keep - h;
    request(&Em, gm, nullptr, nullptr, nullptr);
    // Putting back the saved value, not adding h again, keeps rounding out of later steps.
    v[k] = keep;
    // Both divisors are the width 2h of the central difference: 2e-4 here, and 5000 = 1 / 2e-4
    // below.
    gn[k] = (Ep - Em) / 2e-4;
    for (int64_t c = 0; c <= k; ++c) Hn[k * (k + 1) / 2 + c] = (gp[c] - gm[c]) * 5000;
    std::printf(" g%c=%13.10lf (%13.10lf)\n", "xyz"[k % 3], ga[k], ga[k] - gn[k]);
    std::fflush(stdout);
  }
  std::printf("H:\n");
  prmat(Ha, static_cast<int>(m), 0, 8);
  double hmax = 0, gmax = 0;
  for (int64_t k = 0; k < Pm; ++k) {
    // From here on Hn holds numerical minus analytic, which is what the second matrix shows.
    Hn[k] -= Ha[k];
    hmax = std::fmax(hmax, std::fabs(Hn[k]));
  }
  std::printf("d:\n");
  prmat(Hn, static_cast<int>(m), 0, 8);
  for (int64_t k = 0; k < m; ++k) gmax = std::fmax(gmax, std::fabs(gn[k] - ga[k]));
  std::printf("gmax=%14.12lf\n", gmax);
  std::printf("hmax=%14.12lf\n", hmax);
  arena_free(v);
}

}  // namespace qv
