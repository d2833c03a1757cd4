// The dispatch of a DM evaluation on the model code of the parameter block,
// and its finite-difference check over the coordinates and the field.
#include "models/dm/drivers/dm_energy_1p.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "control/runtime/arena.hpp"
#include "control/runtime/process.hpp"
#include "numlib/numerics/matrix_print.hpp"

namespace qv {

namespace {

constexpr double kClosest = 1e-3;

}  // namespace

void dm_energy_1p(double* energy, double* gradient, double* dipole, double* hessian, double* dipolex,
                  double* fieldfield, double* potential, const double* points, double* charges, double* multipoles,
                  double* response, double* pairs, double* density, const double* field, const double* xyz, const int32_t* Z,
                  const int32_t* ranks, int32_t* status, DmData* b, int charge, int n, int npoints, int flags, int print) {
  switch (b->me) {
    case -8:
      dm_EBQ_1p(energy, gradient, dipole, hessian, dipolex, fieldfield, density, charges, pairs, multipoles, field, xyz,
                Z, ranks, status, b, charge, n, flags, print);
      return;
    case -32:
      dm_B0_1p(pairs, xyz, Z, b, n, print);
      return;
    case -16:
    case -17:
      dm_Q0_1p(charges, xyz, Z, status, b, charge, n, print);
      return;
    case -9:
      dm_BQ_1p(density, charges, pairs, xyz, Z, status, b, charge, n, flags, print);
      return;
    case -10:
      dm_Bf2_1p(pairs, xyz, Z, status, b, n, print);
      return;
    case -7:
      dm_Bf_1p(pairs, xyz, Z, status, b, n, print);
      return;
    case -2:
    case -3:
      dm_B1_1p(density, pairs, xyz, Z, status, b, n, b->me == -3 ? 1 : 0, flags, print);
      return;
    default:
      break;
  }
  if (b->me == 1) {
    dm_EBfQ_1p(energy, gradient, dipole, hessian, dipolex, fieldfield, density, charges, pairs, multipoles, field, xyz,
               Z, ranks, status, b, charge, n, flags, print);
    return;
  }
  dm_E_0_1p(energy, gradient, dipole, hessian, dipolex, fieldfield, potential, points, charges, multipoles, response,
            field, xyz, Z, ranks, status, b, charge, n, npoints, print);
}

void dm_refuse_coincident(const double* R, int n) {
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      const double dx = R[3 * i] - R[3 * j], dy = R[3 * i + 1] - R[3 * j + 1], dz = R[3 * i + 2] - R[3 * j + 2];
      if (!(dx * dx + dy * dy + dz * dz >= kClosest * kClosest))
        stopf(" DM: atoms %d and %d are closer than %g bohr\n", j + 1, i + 1, kClosest);
    }
}

void dm_test_E_1p(const double* field, const double* xyz, const int32_t* Z, DmData* b, int charge, int n) {
  const int64_t K = 3 * int64_t{n}, N = K + 3, T = N * (N + 1) / 2;
  double* x = arena_alloc<double>(5 * N + 2 * T + 6 + 9 * int64_t{n});
  double *g = x + N, *gn = g + N, *H = gn + N, *Hn = H + T, *gp = Hn + T, *gm = gp + N, *ff = gm + N, *dx = ff + 6;
  std::memcpy(x, xyz, static_cast<size_t>(K) * sizeof(double));
  for (int c = 0; c < 3; ++c) x[K + c] = field != nullptr ? field[c] : 0;
  std::memset(g, 0, static_cast<size_t>(N) * sizeof(double));
  std::memset(H, 0, static_cast<size_t>(T) * sizeof(double));
  std::memset(ff, 0, (6 + 9 * static_cast<size_t>(n)) * sizeof(double));
  double E = 0;
  dm_energy_1p(&E, g, g + K, H, dx, ff, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, x + K, x, Z,
               nullptr, nullptr, b, charge, n, 0, 8, 2);
  // The field rows of the extended Hessian: the dipole derivatives, then the
  // field-field block.
  for (int64_t k = 0; k < 3; ++k) {
    const int64_t r = K + k;
    for (int64_t c = 0; c < K; ++c) H[r * (r + 1) / 2 + c] = dx[3 * c + k];
    for (int64_t c = 0; c <= k; ++c) H[r * (r + 1) / 2 + K + c] = ff[k * (k + 1) / 2 + c];
  }
  std::printf("\nE=%18.15lf\n", E);
  std::memset(Hn, 0, static_cast<size_t>(T) * sizeof(double));
  constexpr double h = 0x1p-13;
  constexpr double inv2h = 4096;
  for (int64_t i = 0; i < N; ++i) {
    const double x0 = x[i];
    double Ep = 0, Em = 0;
    x[i] = x0 + h;
    std::memset(gp, 0, static_cast<size_t>(N) * sizeof(double));
    dm_energy_1p(&Ep, gp, gp + K, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                 nullptr, x + K, x, Z, nullptr, nullptr, b, charge, n, 0, 0, 0);
    x[i] = x0 - h;
    std::memset(gm, 0, static_cast<size_t>(N) * sizeof(double));
    dm_energy_1p(&Em, gm, gm + K, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                 nullptr, x + K, x, Z, nullptr, nullptr, b, charge, n, 0, 0, 0);
    x[i] = x0;
    gn[i] = (Ep - Em) * inv2h;
    for (int64_t c = 0; c <= i; ++c) Hn[i * (i + 1) / 2 + c] = (gp[c] - gm[c]) * inv2h;
    std::printf(" g%c=%13.10lf (%13.10lf)\n", "xyz"[i % 3], g[i], g[i] - gn[i]);
    std::fflush(stdout);
  }
  double gmax = 0, hmax = 0;
  for (int64_t i = 0; i < N; ++i) gmax = std::fmax(gmax, std::fabs(g[i] - gn[i]));
  for (int64_t k = 0; k < T; ++k) {
    Hn[k] -= H[k];
    hmax = std::fmax(hmax, std::fabs(Hn[k]));
  }
  std::printf("H:\n");
  prmat(H, static_cast<int>(N), 0, 0);
  std::printf("d:\n");
  prmat(Hn, static_cast<int>(N), 0, 0);
  std::printf("gmax=%14.12lf\n", gmax);
  std::printf("hmax=%14.12lf\n", hmax);
  arena_free(x);
}

}  // namespace qv
