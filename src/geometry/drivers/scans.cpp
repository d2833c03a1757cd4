// Series of constrained optimisations and the energy profile table.
//
// SCAN moves the targets of all fixed coordinates in equal steps from their
// start to their end values ("Opt.Rfix"); STRETCH moves the target of the
// first fixed coordinate until the constrained optimum reaches the energy
// "Opt.en" (secant steps, regula falsi once the energy is bracketed, at most
// 12 points); CHAIN pushes the targets of the confinement restraint along its
// second value set, relaxes, and takes the relaxed values as the next targets.
// Between the optimisations of SCAN and STRETCH word 2 of "haveE" is -1, so
// that each starts from the Hessian the previous one left.
//
// A point whose optimisation stops at its step limit is marked in the table
// and the series goes on; the driver then returns 1 (the run ends with status
// 1 after the usage report). Group "chain": key "points" (int, default 1),
// the number of push-relax cycles.
// Tested by the decks tests/decks/geometry/scan_*, stretch_* and chain_* and by
// tests/geometry/drivers/scans_test.cpp (the table and plot).
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "geometry/coordinates/coordinate_list.hpp"
#include "geometry/drivers/drivers.hpp"
#include "geometry/drivers/records.hpp"
#include "molecule/molecule_basis/geometry_print.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/index_lists.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace qv {

namespace {

constexpr int kStretchPoints = 12;
constexpr int kPlotWidth = 75;

void series_start() {
  const int32_t from_previous = -1;
  disk_write(rec::kHaveE, 8, &from_previous, sizeof from_previous);
}

int32_t fixed_count(const char* task) {
  const int32_t nfix = disk_read_int32(opt::kNfix);
  if (nfix < 1)
    stopf(" %s: no fixed coordinates (key \"fix\" of $optimize, internal coordinates only)\n", task);
  return nfix;
}

}  // namespace

void prscan(const double* s, const double* E, const double* g, int np) {
  if (np < 2) return;
  const double emin = E[imin(E, np)];
  const double emax = E[imax(E, np)];
  if (g != nullptr)
    std::printf("\n ======================================================\n"
                "       s     |       E(s)     | E(s) - E(0) |  g(s)    \n"
                " ------------------------------------------------------");
  else
    std::printf("\n ===========================================\n"
                "       s     |       E(s)     | E(s) - E(0) \n"
                " -------------------------------------------");
  const bool forward = s[np - 1] > 0.0;
  for (int k = 0; k < np; ++k) {
    const int i = forward ? k : np - 1 - k;
    std::printf("\n  %11.7lf %16.7lf    %10.7lf", s[i], E[i], E[i] - E[0]);
    if (g != nullptr) std::printf(" %10.7lf", g[i]);
  }
  std::printf(g != nullptr ? "\n ======================================================\n"
                           : "\n ===========================================\n");
  if (emin == emax) {
    std::fflush(stdout);
    return;
  }
  std::printf("\n PLOT\n");
  for (int i = 0; i < np; ++i) {
    const int j = static_cast<int>(kPlotWidth * (E[i] - emin) / (emax - emin));
    if (i == 0) {
      for (int c = 0; c <= kPlotWidth; ++c) std::putchar(c == j ? '*' : (c == 0 ? '0' : '-'));
    } else {
      std::putchar(j == 0 ? '*' : '|');
      for (int c = 1; c < j; ++c) std::putchar(' ');
      if (j > 0) std::putchar('*');
    }
    std::putchar('\n');
  }
  std::fflush(stdout);
}

int Scan() {
  int32_t np = 0;
  int32_t nfix = 0;
  MoleculeBlock* mol = nullptr;
  double *a = nullptr, *s = nullptr, *E = nullptr, *X = nullptr, *targets = nullptr;
  int32_t* failed = nullptr;
  int64_t n = 0;
  if (master) {
    nfix = fixed_count("SCAN");
    np = disk_read_int32(opt::kPoints);
    if (np < 1) stopf(" $optimize points: %d (1 or more allowed)\n", np);
    mol = rdmol(0, rec::kMolecule);
    n = 3 * static_cast<int64_t>(mol->natom);
    // Sizes in 64 bits: a series of any int32 length is refused, never wrapped.
    const int64_t need = 3 * static_cast<int64_t>(nfix) + (n + 3) * static_cast<int64_t>(np);
    uint64_t room = 0;
    memm(&room, 0, 'm');
    if (static_cast<uint64_t>(need) > room / sizeof(double))
      stopf(" $optimize points: %d: the scan keeps %lld doubles, the arena has room for %llu\n", np,
            static_cast<long long>(need), static_cast<unsigned long long>(room / sizeof(double)));
    a = arena_alloc<double>(need);
    targets = a + 2 * nfix;
    s = targets + nfix;
    E = s + np;
    X = E + np;
    failed = reinterpret_cast<int32_t*>(X + n * np);
    disk_read(opt::kRfix, 0, a, 16 * static_cast<int64_t>(nfix));
  }
  mpi_message(&np, 1, kMsgInt32, 0, 'b');
  int32_t any = 0;
  for (int i = 0; i < np; ++i) {
    if (master) {
      s[i] = np > 1 ? static_cast<double>(i) / (np - 1) : 0.0;
      for (int k = 0; k < nfix; ++k) targets[k] = (1.0 - s[i]) * a[k] + s[i] * a[nfix + k];
      disk_write(opt::kRfix, 0, targets, 8 * static_cast<int64_t>(nfix));
    }
    const int status = Optimize();
    if (master) {
      disk_read(rec::kEnergy, 0, E + i, sizeof(double));
      MoleculeBlock* now = rdmol(0, rec::kMolecule);
      copy(X + n * i, now->xyz, n);
      arena_free(now);
      failed[i] = status;
      if (status != 0) any = 1;
      series_start();
    }
  }
  if (master) {
    std::printf("\n Scan Structures:");
    std::printf("\n");
    for (int i = 0; i < np; ++i) {
      std::printf("SCAN> n=%2d, s=%8.6lf, E=%15.8lf%s\n", i, s[i], E[i], failed[i] != 0 ? "  not converged" : "");
      copy(mol->xyz, X + n * i, n);
      przmat(stdout, mol, "SCAN>", 0);
      prcoord(mol->z, mol->xyz, mol->natom, 0);
    }
    prscan(s, E, nullptr, np);
    arena_free(mol);
  }
  mpi_message(&any, 1, kMsgInt32, 0, 'b');
  return any;
}

int Stretch() {
  double target = 0.0, r = 0.0, rend = 0.0, trust[3] = {0, 0, 0}, tol[2] = {0, 0};
  int32_t nfix = 0;
  if (master) {
    nfix = fixed_count("STRETCH");
    disk_read(opt::kEnergy, 0, &target, sizeof target);
    disk_read(opt::kRfix, 0, &r, sizeof r);
    disk_read(opt::kRfix, 8 * static_cast<int64_t>(nfix), &rend, sizeof rend);
    disk_read(opt::kTrust, 0, trust, sizeof trust);
    disk_read(opt::kTolerance, 0, tol, sizeof tol);
    if (std::fabs(rend - r) <= 1e-6) rend = r + 0.25 * trust[opt::kTrustMax];
  }
  // Best and second point below and above the target energy: (r, E), valid flags.
  struct Side {
    double r[2], e[2];
    int count;
  } below{{0, 0}, {0, 0}, 0}, above{{0, 0}, {0, 0}, 0};
  int32_t state[2] = {0, 0};  // done (1 reached, -1 failed), any optimisation unconverged
  for (int k = 0; k < kStretchPoints && state[0] == 0; ++k) {
    if (master) disk_write(opt::kRfix, 0, &r, sizeof r);
    const int status = Optimize();
    if (master) {
      if (status != 0) state[1] = 1;
      double E = 0.0;
      disk_read(rec::kEnergy, 0, &E, sizeof E);
      series_start();
      Side& side = E < target ? below : above;
      const bool better = side.count == 0 || (E < target ? E > side.e[0] : E < side.e[0]);
      if (better) {
        side.r[1] = side.r[0];
        side.e[1] = side.e[0];
        side.r[0] = r;
        side.e[0] = E;
      } else {
        side.r[1] = r;
        side.e[1] = E;
      }
      if (side.count < 2) ++side.count;
      // The step from the two best points of the bracket, else of one side.
      double c = rend - r;
      double de = 1.0, dr = 1.0;
      if (k > 0) {
        const bool both = below.count > 0 && above.count > 0;
        const Side& one = below.count > 0 ? below : above;
        de = both ? above.e[0] - below.e[0] : one.e[1] - one.e[0];
        dr = both ? above.r[0] - below.r[0] : one.r[1] - one.r[0];
        c = de != 0.0 ? (target - E) * dr / de : 0.0;
      }
      if (de == 0.0 || dr == 0.0) {
        // Two points at one target, or of one energy: a secant through them
        // says nothing, and a zero step would end the series as if the
        // energy had been reached.
        std::printf("\n STRETCH: no secant step through two points %s; the energy %15.8lf is not reached\n",
                    dr == 0.0 ? "at the same target" : "of equal energy", target);
        state[0] = -1;
      } else {
        if (std::fabs(c) > trust[opt::kTrustMax]) c = std::copysign(trust[opt::kTrustMax], c);
        std::printf("\n\n Point=%d: e=%11.8lf r=%11.8lf dr=%11.8lf\n\n", k, E - target, r, c);
        // The first move is prescribed; only a correction computed from the
        // energies can say that the target is reached.
        if (k > 0 && std::fabs(c) <= tol[1])
          state[0] = 1;
        else
          r += c;
      }
      if (state[0] == 0 && k == kStretchPoints - 1) {
        std::printf("\n STRETCH: the energy %15.8lf was not reached in %d points\n", target, kStretchPoints);
        state[0] = -1;
      }
    }
    mpi_message(state, 2, kMsgInt32, 0, 'b');
  }
  return state[0] == 1 && state[1] == 0 ? 0 : 1;
}

int Chain() {
  int32_t cycles = 1;
  int32_t L = 0;
  double p[3] = {0, 0, 0};
  if (master) {
    L = disk_inquire(confine::kL) ? disk_read_int32(confine::kL) : 0;
    const int32_t M = disk_inquire(confine::kM) ? disk_read_int32(confine::kM) : 0;
    if (L < 1 || M != 2)
      stopf(" CHAIN: $confine needs coordinates and two value sets (targets and push direction), has %d and %d\n", L,
            M);
    disk_read(confine::kP, 0, p, sizeof p);
    if (namelist(stdin, "chain", {{"points", kGroupInt, 1, &cycles}}) != 0) stop();
  }
  mpi_message(&cycles, 1, kMsgInt32, 0, 'b');
  int32_t* K = nullptr;
  double *o = nullptr, *h = nullptr, *r = nullptr, *d = nullptr;
  if (master) {
    K = arena_alloc<int32_t>(kCoordEntry * (static_cast<int64_t>(L) + 1));
    o = arena_alloc<double>(5 * static_cast<int64_t>(L));
    h = o + 2 * L;
    r = h + L;
    d = r + L;
  }
  int32_t any = 0;
  for (int cycle = 0; cycle < cycles; ++cycle) {
    double shift = 0.0;
    if (master) {
      disk_read(confine::kK, 0, K, 4 * kCoordEntry * (static_cast<int64_t>(L) + 1));
      disk_read(confine::kO, 0, o, 16 * static_cast<int64_t>(L));
      disk_read(confine::kH, 0, h, 8 * static_cast<int64_t>(L));
      double hu = 0.0;
      for (int i = 0; i < L; ++i) hu += h[i] * o[L + i] * o[L + i];
      if (!(hu > 0.0)) stopf(" CHAIN: the push direction (second value set of $confine) has zero weighted norm\n");
      shift = p[0] / std::sqrt(hu);
      add(o, o + L, L, shift);
      disk_write(confine::kO, 0, o, 8 * static_cast<int64_t>(L));
      const double moving[3] = {0.0, p[1] / 4.0, 0.0};
      disk_write(confine::kP, 0, moving, sizeof moving);
      disk_write_int32(confine::kM, 1);
      std::printf("\n\n move:");
      princo(K, L, {{"o", o, 1}});
    }
    if (Optimize() != 0) any = 1;
    if (master) {
      add(o, o + L, L, -shift);
      disk_write(confine::kO, 0, o, 8 * static_cast<int64_t>(L));
      disk_write(confine::kP, 0, p, sizeof p);
      disk_write_int32(confine::kM, 2);
      std::printf("\n\n relax:");
      princo(K, L, {{"o", o, 1}, {"u", o + L, 1}});
    }
    if (Optimize() != 0) any = 1;
    if (master) {
      disk_read(confine::kO, 0, o, 16 * static_cast<int64_t>(L));
      disk_read(confine::kR, 0, r, 8 * static_cast<int64_t>(L));
      for (int i = 0; i < L; ++i) d[i] = r[i] - o[i];
      ang2pi(d, K);
      double* next = arena_alloc<double>(2 * static_cast<int64_t>(L));
      copy(next, r, L);
      copy(next + L, d, L);
      disk_write(confine::kO, 0, next, 16 * static_cast<int64_t>(L));
      std::printf("\n\n next:");
      princo(K, L, {{"r", r, 1}, {"o", o, 1}, {"d", d, 1}, {"u", o + L, 1}});
      arena_free(next);
    }
  }
  if (master) arena_free(K);
  return any;
}

}  // namespace qv
