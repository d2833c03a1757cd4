// The term "Fijk" of task AM_INTEGRAL: the contribution of a third atom c
// to the blocks between the shell sets of the pair (a, b), computed as the
// reference third-centre term at the triangles of the spheroidal grid (c in
// the xz plane of the pair frame), reduced to its local-frame values and
// fitted over the triangle variables t, s, r into the triple's records.
// Tests: tests/decks/model_energies/am_integral_fijk.* (counts, the quality
// lines, the "$am3" group).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "models/am/am_integral.hpp"
#include "models/am/integrals/am_data.hpp"
#include "models/am/integrals/am_radial.hpp"
#include "models/am/integrals/am_reference.hpp"
#include "models/am/integrals/am_triangle_grids.hpp"
#include "models/am/integrals/am_triple_fits.hpp"
#include "models/am/local_frame/three_centre_blocks.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

constexpr int kNt = 20, kNs = 50, kNr = 50, kPoints = kNt * kNs * kNr;
constexpr double kScale = 25.0;
constexpr int kPower = 3;
constexpr int kMaxTerms = 9;
constexpr double kRefine = 1e-6;

// Fits the N columns of a kind's table into N records and reports each
// fit's largest and weighted differences; returns N.
int am_fit_f0ijk(unsigned char* records, const double* table, const double* weights, const double* u, const double* s,
                 const double* r, double target, int N) {
  for (int p = 0; p < N; ++p) {
    AmTripleFit fit{};
    am_fit_ts1ran(fit.a, fit.c, table + int64_t{kPoints} * p, weights, u, s, 1.0, 1.0, kRefine, target, r, &fit.n[0],
                  &fit.n[1], &fit.n[2], kNt, kNs, kNr, kMaxTerms, kMaxTerms, kMaxTerms, 0);
    am_store_triple_fit(records + amd::kTripleFitBytes * p, fit);
  }
  for (int p = 0; p < N; ++p) {
    AmTripleFit fit;
    am_triple_fit(&fit, records + amd::kTripleFitBytes * p);
    double em = 0.0, ew = 0.0;
    for (int k = 0; k < kNr; ++k)
      for (int j = 0; j < kNs; ++j)
        for (int i = 0; i < kNt; ++i) {
          const int64_t q = i + kNt * (j + int64_t{kNs} * k);
          double f;
          am_ufijk(&f, nullptr, nullptr, nullptr, fit, u[i], s[j], r[k]);
          const double d = f - table[int64_t{kPoints} * p + q];
          em = std::max(em, std::abs(d));
          ew += weights[q] * d * d;
        }
    std::printf(" i=%2d: em=%10.8lf ew=%10.8lf\n", p, em, std::sqrt(ew));
    std::fflush(stdout);
  }
  return N;
}

}  // namespace

void am_intFijk(double tol, AmEl a, AmEl b, AmEl c, unsigned char* triple, int print) {
  std::printf("(%d,%d|%d)\n", amd::get_i(a, amd::kZ), amd::get_i(b, amd::kZ), amd::get_i(c, amd::kZ));
  const int Lo_a = amd::get_i(a, amd::kL), Lv_a = amd::get_i(a, amd::kLv);
  const int Lo_b = amd::get_i(b, amd::kL), Lv_b = amd::get_i(b, amd::kLv);
  const int La[4] = {Lo_a, Lv_a, Lo_a, Lv_a}, Lb[4] = {Lo_b, Lo_b, Lv_b, Lv_b};
  const int seta[4] = {0, 1, 0, 1}, setb[4] = {0, 0, 1, 1};
  int N[4], total = 0, at[4];
  for (int k = 0; k < 4; ++k) {
    const int P = La[k] < 0 || Lb[k] < 0 ? 0 : (La[k] + 1) * (Lb[k] + 1);
    N[k] = P * (P + 1) / 2;
    at[k] = total;
    total += N[k];
  }
  double* points =
      arena_alloc<double>(10 * int64_t{kPoints} + 2 * (kNt + kNs + kNr) + int64_t{kPoints} * total + 2 * 256);
  double* weights = points + 9 * int64_t{kPoints};
  double* u = weights + kPoints;
  double* wu = u + kNt;
  double* s = wu + kNt;
  double* ws = s + kNs;
  double* r = ws + kNs;
  double* wr = r + kNr;
  double* table = wr + kNr;
  double* block = table + int64_t{kPoints} * total;
  double* values = block + 256;
  grid3tsr(points, weights, u, wu, s, ws, kScale, r, wr, kPower, kNt, kNs, kNr);
  for (int64_t q = 0; q < kPoints; ++q) {
    const int i = static_cast<int>(q % kNt), j = static_cast<int>(q / kNt % kNs);
    if (i == 0 && print == 1) std::printf("."), std::fflush(stdout);
    if (i == 0 && print > 1) std::printf("r=%11.8lf s=%11.8lf\n", r[q / kNt / kNs], s[j]);
    const double* P = points + 9 * q;
    for (int k = 0; k < 4; ++k) {
      if (N[k] == 0) continue;
      am_F0ijk(block, P, P + 3, P + 6, a, b, 1.0, c, seta[k], setb[k], 0);
      am_ullijk(values, block, nullptr, La[k], Lb[k], P[6]);
      for (int p = 0; p < N[k]; ++p) table[int64_t{kPoints} * (at[k] + p) + q] = values[p];
    }
    if (print > 1) {
      std::printf(" %13.10lf ", u[i]);
      for (int k = 0; k < 4; ++k)
        for (int p = 0; p < N[k]; ++p) std::printf(" %13.10lf", table[int64_t{kPoints} * (at[k] + p) + q]);
      std::printf("\n");
    }
    if (print == 1 && i == kNt - 1 && j == kNs - 1) std::printf("\n");
  }
  for (int k = 0; k < 4; ++k)
    amd::set_i(triple, amd::kTripleCounts + 4 * k,
               N[k] == 0 ? 0
                         : am_fit_f0ijk(triple + amd::triple_region(k), table + int64_t{kPoints} * at[k], weights, u, s,
                                        r, tol, N[k]));
  arena_free(points);
}

}  // namespace qv
