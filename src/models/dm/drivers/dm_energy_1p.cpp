// The model codes of a DM evaluation as rows (what a reduced code computes,
// its evaluation), the dispatch on the code of the parameter block,
// and its finite-difference check over the coordinates and the field.
#include "models/dm/drivers/dm_energy_1p.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "numlib/numerics/matrix_print.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// Evaluations enter through dm_energy_1p, which packs its arguments into one struct and lets the
// row matching b->me forward the subset its kernel takes. A code without a row falls through to
// the default variant, the only one handed the potential, its points and the response. The
// finite-difference check goes through the same entry point, so it tests whichever variant the
// block selects. The distance check stands apart and needs only coordinates.
constexpr double kClosest = 1e-3;

}  // namespace

namespace {

// The arguments of one evaluation, as dm_energy_1p takes them.
struct DmEval {
  double *energy, *gradient, *dipole, *hessian, *dipolex, *fieldfield, *potential;
  const double* points;
  double *charges, *multipoles, *response, *pairs, *density;
  const double *field, *xyz;
  const int32_t *Z, *ranks;
  int32_t* status;
  DmData* b;
  int charge, n, npoints, flags, print;
};

// A model code: what a reduced code computes (null: the energy with its
// derivatives) and its evaluation.
struct DmCodeRow {
  int code;
  const char* computes;
  void (*run)(const DmEval&);
};

void run_EBQ(const DmEval& a) {
  dm_EBQ_1p(a.energy, a.gradient, a.dipole, a.hessian, a.dipolex, a.fieldfield, a.density, a.charges, a.pairs,
            a.multipoles, a.field, a.xyz, a.Z, a.ranks, a.status, a.b, a.charge, a.n, a.flags, a.print);
}
void run_EBfQ(const DmEval& a) {
  dm_EBfQ_1p(a.energy, a.gradient, a.dipole, a.hessian, a.dipolex, a.fieldfield, a.density, a.charges, a.pairs,
             a.multipoles, a.field, a.xyz, a.Z, a.ranks, a.status, a.b, a.charge, a.n, a.flags, a.print);
}
void run_B0(const DmEval& a) { dm_B0_1p(a.pairs, a.xyz, a.Z, a.b, a.n, a.print); }
void run_Q0(const DmEval& a) { dm_Q0_1p(a.charges, a.xyz, a.Z, a.status, a.b, a.charge, a.n, a.print); }
void run_BQ(const DmEval& a) {
  dm_BQ_1p(a.density, a.charges, a.pairs, a.xyz, a.Z, a.status, a.b, a.charge, a.n, a.flags, a.print);
}
void run_Bf2(const DmEval& a) { dm_Bf2_1p(a.pairs, a.xyz, a.Z, a.status, a.b, a.n, a.print); }
void run_Bf(const DmEval& a) { dm_Bf_1p(a.pairs, a.xyz, a.Z, a.status, a.b, a.n, a.print); }
void run_B1(const DmEval& a) {
  // Codes -2 and -3 share this kernel; the integer before the flags is 1 for -3 and 0 for -2.
  dm_B1_1p(a.density, a.pairs, a.xyz, a.Z, a.status, a.b, a.n, a.b->me == -3 ? 1 : 0, a.flags, a.print);
}
// Every other code: the default variant.
void run_E_0(const DmEval& a) {
  dm_E_0_1p(a.energy, a.gradient, a.dipole, a.hessian, a.dipolex, a.fieldfield, a.potential, a.points, a.charges,
            a.multipoles, a.response, a.field, a.xyz, a.Z, a.ranks, a.status, a.b, a.charge, a.n, a.npoints, a.print);
}

constexpr DmCodeRow kCodes[] = {
    {-8, nullptr, run_EBQ},
    {-32, "bare pair values", run_B0},
    {-16, "charges", run_Q0},
    {-17, "charges", run_Q0},
    {-9, "pair values, charges and the density", run_BQ},
    {-10, "pair values", run_Bf2},
    {-7, "the pair values of the dd1 state", run_Bf},
    {-2, "pair values and the density", run_B1},
    {-3, "pair values and the density", run_B1},
    {1, nullptr, run_EBfQ},
};
constexpr DmCodeRow kDefault = {0, nullptr, run_E_0};

// Linear scan that never fails: an unlisted code, 0 included, gets kDefault. dm_reduced_code
// therefore returns null for unlisted codes as well as for -8 and 1.
const DmCodeRow& code_row(int code) {
  for (const DmCodeRow& r : kCodes)
    if (r.code == code) return r;
  return kDefault;
}

}  // namespace

const char* dm_reduced_code(int code) { return code_row(code).computes; }

void dm_energy_1p(double* energy, double* gradient, double* dipole, double* hessian, double* dipolex,
                  double* fieldfield, double* potential, const double* points, double* charges, double* multipoles,
                  double* response, double* pairs, double* density, const double* field, const double* xyz, const int32_t* Z,
                  const int32_t* ranks, int32_t* status, DmData* b, int charge, int n, int npoints, int flags, int print) {
  // The braces fill DmEval by position, so this list must keep the order of its fields. Many
  // neighbours are all double*, and swapping two of them would still compile.
  code_row(b->me).run({energy, gradient, dipole, hessian, dipolex, fieldfield, potential, points, charges, multipoles,
                       response, pairs, density, field, xyz, Z, ranks, status, b, charge, n, npoints, flags, print});
}

void dm_refuse_coincident(const double* R, int n) {
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      const double dx = R[3 * i] - R[3 * j], dy = R[3 * i + 1] - R[3 * j + 1], dz = R[3 * i + 2] - R[3 * j + 2];
      // Compares squares, so no root is needed: a distance of 0.0005 gives 2.5e-7, below 1e-6, and
      // is refused. The negated >= also catches NaN coordinates, which a plain < would let
      // through.
      if (!(dx * dx + dy * dy + dz * dz >= kClosest * kClosest))
        stopf(" DM: atoms %d and %d are closer than %g bohr\n", j + 1, i + 1, kClosest);
    }
}

// Needs a code whose row has a null computes entry, since the reduced kernels are not passed the
// energy or gradient compared here.
void dm_test_E_1p(const double* field, const double* xyz, const int32_t* Z, DmData* b, int charge, int n) {
  // The three field components are treated as extra coordinates after the 3n atomic ones. T is the
  // size of a packed lower triangle: n = 2 gives K = 6, N = 9, T = 45. The 64-bit type matters
  // because T outgrows 32 bits near n = 22000.
  const int64_t K = 3 * int64_t{n}, N = K + 3, T = N * (N + 1) / 2;
  double* x = arena_alloc<double>(5 * N + 2 * T + 6 + 9 * int64_t{n});
  // One block is carved into consecutive pieces, so the size above must change with this list;
  // arena_free(x) releases them all.
  double *g = x + N, *gn = g + N, *H = gn + N, *Hn = H + T, *gp = Hn + T, *gm = gp + N, *ff = gm + N, *dx = ff + 6;
  std::memcpy(x, xyz, static_cast<size_t>(K) * sizeof(double));
  for (int c = 0; c < 3; ++c) x[K + c] = field != nullptr ? field[c] : 0;
  std::memset(g, 0, static_cast<size_t>(N) * sizeof(double));
  std::memset(H, 0, static_cast<size_t>(T) * sizeof(double));
  std::memset(ff, 0, (6 + 9 * static_cast<size_t>(n)) * sizeof(double));
  double E = 0;
  // The dipole is written at g + K, directly behind the gradient, so g holds all N first
  // derivatives and the dipole is compared with dE/dfield without a sign change.
  dm_energy_1p(&E, g, g + K, H, dx, ff, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, x + K, x, Z,
               nullptr, nullptr, b, charge, n, 0, 8, 2);
  // The field rows of the extended Hessian: the dipole derivatives, then the
  // field-field block.
  for (int64_t k = 0; k < 3; ++k) {
    const int64_t r = K + k;
    // Row r of the packed triangle starts at r(r+1)/2. With n = 1 and k = 1, r = 4 starts at 10:
    // dx[1], dx[4], dx[7] go to H[10..12], then ff[1..2] to H[13..14].
    for (int64_t c = 0; c < K; ++c) H[r * (r + 1) / 2 + c] = dx[3 * c + k];
    for (int64_t c = 0; c <= k; ++c) H[r * (r + 1) / 2 + K + c] = ff[k * (k + 1) / 2 + c];
  }
  std::printf("\nE=%18.15lf\n", E);
  std::memset(Hn, 0, static_cast<size_t>(T) * sizeof(double));
  constexpr double h = 0x1p-13;
  // Equals 1/(2h) = 2^12, so it must change together with h. Powers of two make the scaling exact.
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
    // Restores the saved value; adding h back could leave a rounding error in later steps.
    x[i] = x0;
    gn[i] = (Ep - Em) * inv2h;
    // Differences of the analytic gradients give row i of the Hessian; only c <= i is stored,
    // matching the packing of H.
    for (int64_t c = 0; c <= i; ++c) Hn[i * (i + 1) / 2 + c] = (gp[c] - gm[c]) * inv2h;
    std::printf(" g%c=%13.10lf (%13.10lf)\n", "xyz"[i % 3], g[i], g[i] - gn[i]);
    std::fflush(stdout);
  }
  double gmax = 0, hmax = 0;
  for (int64_t i = 0; i < N; ++i) gmax = std::fmax(gmax, std::fabs(g[i] - gn[i]));
  for (int64_t k = 0; k < T; ++k) {
    // Hn now holds numerical minus analytic values, the opposite sign to the gradient differences
    // printed above.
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
