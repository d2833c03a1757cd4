// The task WALK: a Metropolis random walk at the temperature e (hartree).
// Each trial moves every atom by a random point of the ball of radius dx;
// the trial is taken when its energy (with the wall of the soft container
// about the origin) falls, or with probability exp(-dE/e) when it rises. The
// wall pressure of the current state is averaged over the walk with block
// means over 2^j points for its error. Only the master walks and prints.
// A container of no volume has no pressure, so a wall (hb > 0) needs v1 > 0.
// Tested by the decks tests/decks/geometry/walk_*.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>

#include "geometry/coordinates/fixed_coordinates.hpp"
#include "geometry/dynamics/container_walls.hpp"
#include "geometry/dynamics/dynamics.hpp"
#include "geometry/energy/energy.hpp"
#include "molecule/molecule_basis/geometry_print.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/random.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace qv {

namespace {

constexpr double kFixTol = 1e-8;
constexpr int kFixIterations = 5;
constexpr int kMaxLevels = 40;
constexpr int kFieldBytes = 16;

struct WalkOptions {
  // Counted points, warm-up points, and a power of two that multiplies both: n = 1000, 100, 2
  // gives 4000 counted points after 400 of warm-up.
  int32_t n[3] = {1024, 0, 0};
  int32_t m = 8, lw = 10, seed = 1;
  double e = 0.001, dx = 0.01, v1 = 0.0, b = 0.0, hb = 0.0;
  char fp[kFieldBytes] = "seup";
};

// The letters of fp pick the fields and set their order; a letter without a case prints nothing,
// and an empty fp suppresses the whole line.
void print_point(const char* fp, int64_t k, bool accepted, double E, double P, double s, double dE) {
  if (fp[0] == '\0') return;
  std::printf("point %8ld: %c", static_cast<long>(k), accepted ? '+' : '-');
  for (const char* c = fp; *c != '\0'; ++c) {
    switch (*c) {
      case 'e': std::printf(" E %15.7lf", E); break;
      case 'p': std::printf(" P %10.7lf", P); break;
      case 's': std::printf(" s %12.6lf", s); break;
      case 'u': std::printf(" u %15.7lf", dE); break;
      default: break;
    }
  }
  std::printf("\n");
  std::fflush(stdout);
}

}  // namespace

void Walk() {
  WalkOptions o;
  MoleculeBlock* mol = nullptr;
  int natom = 0, n = 0, nfix = 0, nlev = 1;
  int32_t* list = nullptr;
  double* targets = nullptr;
  double V = 0.0, R = 0.0;
  int64_t range[2] = {0, 0};
  if (master) {
    mol = rdmol(0, rec::kMolecule);
    natom = mol->natom;
    n = 3 * natom;
    nfix = inpfix(nullptr, &list, &targets, nullptr, nullptr, mol->xyz, "geometry", "", "fix", "value", "", "", natom);
    if (namelist(stdin, "walk",
                 {{"n", kGroupInt, 3, o.n, at_least(0)},
                  {"m", kGroupInt, 1, &o.m},
                  {"lw", kGroupInt, 1, &o.lw},
                  // A temperature and a step length: no negative one.
                  {"e", kGroupReal, 1, &o.e, at_least(0.0)},
                  {"dx", kGroupReal, 1, &o.dx, above(0.0)},
                  {"v1", kGroupReal, 1, &o.v1, at_least(0.0)},
                  {"b", kGroupReal, 1, &o.b},
                  {"hb", kGroupReal, 1, &o.hb, at_least(0.0)},
                  {"i", kGroupInt, 1, &o.seed},
                  {"fp", kGroupText, kFieldBytes, o.fp}}) < 0)
      stop();
    // With a shift of at most 30 places a 32-bit count stays below 2^62, so the ranges fit 64
    // bits.
    if (o.n[2] > 30)
      stopf(" $walk n=%d %d %d: point counts n(1) >= 0 and 0 <= n(3) <= 30\n", o.n[0], o.n[1], o.n[2]);
    if (o.hb > 0.0 && !(o.v1 > 0.0))
      stopf(" $walk hb=%g v1=%g: a container wall needs a volume per atom v1 > 0\n", o.hb, o.v1);
    range[0] = -(static_cast<int64_t>(o.n[1]) << o.n[2]);
    // The loop below takes one level per binary digit of this count, up to the array size: 1024
    // points give 11 levels, the last with a single block of 1024.
    range[1] = static_cast<int64_t>(o.n[0]) << o.n[2];
    while (nlev < kMaxLevels && (range[1] >> nlev) != 0) ++nlev;
    V = natom * o.v1;
    R = std::cbrt(3.0 * V / (4.0 * std::numbers::pi));
    std::printf("\n\n Walk: e=%8.10lf d=%10.8lf L=%ld,%ld;%d\n", o.e, o.dx, static_cast<long>(range[1]),
                static_cast<long>(range[0]), o.m);
    std::printf(" V/N = %12.8lf V = %15.8lf r = %14.8lf\n", o.v1, V, R);
    std::fflush(stdout);
    if (nfix > 0) fix_opt(mol->xyz, nullptr, targets, list, n, nfix, kFixTol, 0, kFixIterations);
    // The walk draws its numbers with frand48(0), so the seed is held at 1 or more to keep seeding
    // apart from drawing.
    frand48(static_cast<uint32_t>(std::max(o.seed, 1)));
  }
  // The other processes have read no input, and they need the same range to enter Energy(1) as
  // often as the master.
  mpi_message(range, 2, kMsgInt64, 0, 'b');
  const int64_t S0 = range[0], L = range[1];
  double *saved = nullptr, *d = nullptr;
  if (master) {
    saved = arena_alloc<double>(2 * static_cast<int64_t>(n));
    d = saved + n;
    clear(d, n, 0.0);
  }
  // Per level: r is the sum of the open block, A the sum of the finished block means, B the sum of
  // their squares.
  double r[kMaxLevels] = {}, A[kMaxLevels] = {}, B[kMaxLevels] = {};
  const double origin[3] = {0.0, 0.0, 0.0};
  double E_acc = 0.0, P_acc = 0.0, s = 0.0, sum_P = 0.0, length = 0.0;
  int64_t rejected = 0;
  // Points with k < 0 are warm-up: they move the walk but enter neither the averages nor the count
  // of rejections.
  for (int64_t k = S0; k < L; ++k) {
    if (master) {
      wrmol(rec::kMolecule, mol);
      if (k >= 0 && o.m > 0 && k % o.m == 0) prcoord(mol->z, mol->xyz, natom, 0);
    }
    Energy(1);
    if (!master) continue;
    double* x = mol->xyz;
    double E, wall[3] = {0.0, 0.0, 0.0};
    disk_read(rec::kEnergy, 0, &E, sizeof E);
    if (o.hb > 0.0) Evol(wall, nullptr, x, origin, natom, V, o.b, o.hb);
    const double Et = E + wall[0], P = wall[1];
    double dE = 0.0;
    bool accepted = true;
    // The first point has no predecessor and is taken as it stands. A number is drawn only for a
    // rise: dE = e is taken with probability exp(-1), about 0.37.
    if (k != S0) {
      dE = Et - E_acc;
      accepted = dE <= 0.0 || std::exp(-dE / o.e) >= frand48(0);
    }
    if (accepted) {
      // This is the length of the trial step made at the end of the previous pass, added now that
      // the step is taken.
      if (k != S0) s += length;
      E_acc = Et;
      P_acc = P;
    } else {
      copy(x, saved, n);
      if (k >= 0) ++rejected;
    }
    if (k >= 0) {
      // After a rejection the old state counts once more; without this repeat the mean would not
      // be the Metropolis average.
      sum_P += P_acc;
      int top = 0;
      for (int j = 0; j < nlev; ++j) {
        r[j] += P_acc;
        // Ends as the highest level whose block closes here: k + 1 = 12 is divisible by 4 but not
        // by 8, so top = 2 and levels 0, 1 and 2 close.
        if (((k + 1) & ((int64_t{1} << j) - 1)) == 0) top = j;
      }
      for (int j = 0; j <= top; ++j) {
        const double Mj = std::ldexp(r[j], -j);
        A[j] += Mj;
        B[j] += Mj * Mj;
        if (j < o.lw) continue;
        const int64_t bj = (k + 1) >> j;
        if (bj % 2 != 0)
          std::printf("P%02d> %9ld %14.8e\n", j, static_cast<long>(k + 1), Mj);
        else
          std::printf("P%02d> %9ld %14.8e %11.5e\n", j, static_cast<long>(k + 1), Mj,
                      std::sqrt(std::max(0.0, B[j] / bj - (A[j] / bj) * (A[j] / bj))));
      }
      if (k > 0 && top >= o.lw)
        std::printf("m = %10ld %7.5lf\n", static_cast<long>(rejected), static_cast<double>(rejected) / k);
      std::fflush(stdout);
      // Only the closed levels start again; the longer blocks go on summing.
      for (int j = 0; j <= top; ++j) r[j] = 0.0;
    }
    // E, P and dE belong to the trial even when it was rejected, while s counts accepted steps.
    print_point(o.fp, k, accepted, E, P, s, dE);
    copy(saved, x, n);
    for (int a = 0; a < natom; ++a) rnrand(d + 3 * a, 3);
    scale(d, n, o.dx);
    // The projection takes out the motion along the fixed coordinates to first order; fix_opt
    // after the move corrects what the finite step still changed.
    if (nfix > 0) fix_proj(d, x, list, n, nfix, kFixTol);
    length = std::sqrt(dot(d, d, n));
    add(x, d, n, 1.0);
    if (nfix > 0) fix_opt(x, nullptr, targets, list, n, nfix, kFixTol, 0, kFixIterations);
  }
  if (master) {
    // No points: no mean to take.
    const double mean = L > 0 ? sum_P / L : 0.0;
    std::printf(" P = %15.12lf\n", mean);
    std::printf("\n");
    // The top level normally holds one block and shows no spread, so the table ends one level
    // below it.
    for (int j = 0; j <= nlev - 2; ++j) {
      const int64_t bj = L >> j;
      if (bj <= 0) break;
      // The factor 2^j turns the variance of block means into one per point: for L = 1024 and j =
      // 3, err = sqrt(8 var / 1024) = sqrt(var / 128), the error of a mean over 128 blocks.
      const double sj = std::sqrt(std::ldexp(std::max(0.0, B[j] / bj - (A[j] / bj) * (A[j] / bj)), j));
      const double err = sj / std::sqrt(static_cast<double>(L));
      std::printf("dp: %2d %11.8lf %14.12lf %12.10lf\n", j, sj, err, mean != 0.0 ? err / mean : 0.0);
    }
    std::fflush(stdout);
    arena_free(mol);
  }
}

}  // namespace qv
