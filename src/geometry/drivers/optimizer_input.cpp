// The group "optimize": options of every driver that moves atoms, completed
// by fixed rules, summarised on standard output and written as the "Opt."
// records (records.hpp), together with the optimiser's starting
// state and the sized step histories. Master only.
//
// | key         | type       | default                  | record          |
// |-------------|------------|--------------------------|-----------------|
// | state       | int x2     | 0 1                      | Opt.state       |
// | cartesian   | int        | 1 for IRC, IRC4, PATHX   | Opt.cartesian   |
// | symmetry    | int        | 0 (1: cartesian)         | Opt.symm        |
// | coordinates | int x960N  | none                     | Opt.K, Opt.NK   |
// | exact       | int        | 0                        | Opt.exact       |
// | saddle      | int        | 1 for IRC, IRC4          | Opt.saddle      |
// | gradient    | int        | 1                        | Opt.gterm       |
// | tolerance   | double x2  | 1e-4, 100 x the first    | Opt.tolerance   |
// | trust       | double x2  | 0.125, first / 8         | Opt.trust       |
// | steps       | int        | 128                      | Opt.MaxSteps    |
// | radius      | double x2  | 0.1, the first           | Opt.radius      |
// | bend        | double x2  | 0 0                      | Opt.bend        |
// | follow      | int        | 1 (stored 0-based; 0 for EXTREMAL2: none) | Opt.follow |
// | points      | int        | 1000 for IRC, IRC4; 7    | Opt.points      |
// | back, down  | int        | 0, 1                     | Opt.back, .down |
// | local       | int x2     | 0 0 (first stored -1)    | Opt.localize    |
// | circle      | int        | 1                        | Opt.circle      |
// | weight      | double x3  | 1 0.5 0.125              | Opt.wr          |
// | massweight  | int        | 1                        | Opt.massw       |
// | maximize    | int        | 1                        | Opt.maximize    |
// | minimize    | int x2     | 1 1                      | Opt.minimize    |
// | cubicfit    | int        | 0                        | Opt.cubfit      |
// | fix         | int x15N   | none                     | Opt.Kfix, .Nfix |
// | value       | double x6N | -1000 (the current value)| Opt.Rfix        |
// | energy      | double     | 0                        | Opt.en          |
// | de0         | double     | 0                        | Opt.de0         |
// | fragment    | int        | 0                        | Opt.fragment    |
// | noise       | int        | 1                        | Opt.noise       |
// | print       | int        | 0                        | Opt.print       |
//
// cartesian, symmetry, exact, gradient, back, massweight, maximize and noise
// are switches, 0 or 1 (their drivers test non-zero: any other value was on).
// saddle (an order in Cartesian steps), circle and down are modes.
// Coordinates are five integers each (type 1 stretch, 2 bend, 3 torsion, 4
// and 5 linear bends, then atoms from 1, 0 where unused), the list ended by
// a type 0. Values of fixed coordinates are in angstrom and degrees. Steps
// in Cartesian coordinates (cartesian=1, symmetry, IRC, IRC4, PATHX) refuse them.
// Tested by tests/geometry/drivers/optimizer_input_test.cpp.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "geometry/coordinates/coordinate_list.hpp"
#include "geometry/drivers/drivers.hpp"
#include "geometry/drivers/records.hpp"
#include "geometry/drivers/units.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace qv {

namespace {

constexpr double kNotGiven = -1000.0;  // a "value" entry that takes the current value

struct Options {
  int32_t state[2] = {0, 1};
  int32_t cartesian = 0;
  int32_t symmetry = 0;
  int32_t exact = 0;
  int32_t saddle = 0;
  int32_t gterm = 1;
  double tolerance[2] = {1e-4, -1.0};
  double trust[3] = {0.0, 0.0, 0.0};
  int32_t steps = 128;
  double radius[2] = {0.1, 0.0};
  double bend[2] = {0.0, 0.0};
  int32_t follow = 1;
  int32_t points = 7;
  int32_t back = 0;
  int32_t down = 1;
  int32_t local[2] = {0, 0};
  int32_t circle = 1;
  double weight[3] = {1.0, 0.5, 0.125};
  int32_t massweight = 1;
  int32_t maximize = 1;
  int32_t minimize[2] = {1, 1};
  int32_t cubicfit = 0;
  double energy = 0.0;
  double de0 = -1.0;
  int32_t fragment = 0;
  int32_t noise = 1;
  int32_t print = 0;
};

bool task_is(const char* task, const char* word) { return std::strcmp(task, word) == 0; }

// Entries before the first type 0 (capacity entries at most); every type and
// used atom checked, atoms made 0-based.
int take_list(int32_t* list, int capacity, int natom, const char* key) {
  int count = 0;
  while (count < capacity && list[kCoordEntry * count] != 0) ++count;
  for (int c = 0; c < count; ++c) {
    int32_t* e = list + kCoordEntry * c;
    if (e[0] < 1 || e[0] > 5) stopf(" $optimize %s: coordinate %d has type %d (1 to 5 allowed)\n", key, c + 1, e[0]);
    const int used = CoordAtoms(e[0]);
    for (int a = 1; a < kCoordEntry; ++a) {
      if (a <= used && (e[a] < 1 || e[a] > natom))
        stopf(" $optimize %s: coordinate %d names atom %d (1 to %d allowed)\n", key, c + 1, e[a], natom);
    }
    // A linear-bend component may name its first atom twice (i = j picks an axis).
    for (int a = 2; e[0] <= 3 && a <= used; ++a)
      for (int b = 1; b < a; ++b)
        if (e[a] == e[b]) stopf(" $optimize %s: coordinate %d names atom %d twice\n", key, c + 1, e[a]);
    for (int a = 1; a < kCoordEntry; ++a) e[a] -= 1;
  }
  for (int a = 0; a < kCoordEntry; ++a) list[kCoordEntry * count + a] = 0;
  return count;
}

void write_int(const char* name, int32_t v) { disk_write(name, 0, &v, sizeof v); }
void write_ints(const char* name, const int32_t* v, int64_t n) { disk_write(name, 0, v, n * 4); }
void write_reals(const char* name, const double* v, int64_t n) { disk_write(name, 0, v, n * 8); }

}  // namespace

void inpopt() {
  if (!master) return;
  char task[rec::kWordBytes] = {};
  disk_read(rec::kTask, 0, task, rec::kWordBytes);
  task[rec::kWordBytes - 1] = '\0';
  MoleculeBlock* mol = rdmol(0, rec::kMolecule);
  const int natom = mol->natom;
  const int64_t n = 3 * static_cast<int64_t>(natom);

  Options o;
  if (task_is(task, "IRC") || task_is(task, "IRC4") || task_is(task, "PATHX")) o.cartesian = 1;
  if (task_is(task, "IRC") || task_is(task, "IRC4")) {
    o.saddle = 1;
    o.points = 1000;
  }

  // Lists with room for a terminator behind the reader's capacity.
  const int cap_k = 192 * natom;
  const int cap_fix = 3 * natom;
  int32_t* klist = arena_alloc<int32_t>(kCoordEntry * (static_cast<int64_t>(cap_k) + cap_fix + 2));
  int32_t* fixlist = klist + kCoordEntry * (cap_k + 1);
  for (int64_t k = 0; k < kCoordEntry * (static_cast<int64_t>(cap_k) + cap_fix + 2); ++k) klist[k] = 0;
  const int nvalue = 6 * natom;
  double* value = arena_alloc<double>(nvalue + 1);
  for (int k = 0; k < nvalue; ++k) value[k] = kNotGiven;

  const int rc = namelist(stdin, "optimize",
                          {{"state", kGroupInt, 2, o.state},
                           {"cartesian", kGroupInt, 1, &o.cartesian, kOffOn},
                           {"symmetry", kGroupInt, 1, &o.symmetry, kOffOn},
                           {"coordinates", kGroupInt, kCoordEntry * cap_k, klist},
                           {"exact", kGroupInt, 1, &o.exact, kOffOn},
                           {"saddle", kGroupInt, 1, &o.saddle},
                           {"gradient", kGroupInt, 1, &o.gterm, kOffOn},
                           {"tolerance", kGroupReal, 2, o.tolerance},
                           {"trust", kGroupReal, 2, o.trust},
                           {"steps", kGroupInt, 1, &o.steps},
                           {"radius", kGroupReal, 2, o.radius},
                           {"bend", kGroupReal, 2, o.bend},
                           {"follow", kGroupInt, 1, &o.follow},
                           {"points", kGroupInt, 1, &o.points},
                           {"back", kGroupInt, 1, &o.back, kOffOn},
                           {"down", kGroupInt, 1, &o.down},
                           {"local", kGroupInt, 2, o.local},
                           {"circle", kGroupInt, 1, &o.circle},
                           {"weight", kGroupReal, 3, o.weight},
                           {"massweight", kGroupInt, 1, &o.massweight, kOffOn},
                           {"maximize", kGroupInt, 1, &o.maximize, kOffOn},
                           {"minimize", kGroupInt, 2, o.minimize},
                           {"cubicfit", kGroupInt, 1, &o.cubicfit},
                           {"fix", kGroupInt, kCoordEntry * cap_fix, fixlist},
                           {"value", kGroupReal, nvalue, value},
                           {"energy", kGroupReal, 1, &o.energy},
                           {"de0", kGroupReal, 1, &o.de0},
                           {"fragment", kGroupInt, 1, &o.fragment},
                           {"noise", kGroupInt, 1, &o.noise, kOffOn},
                           {"print", kGroupInt, 1, &o.print}});
  if (rc != 0) stop();
  if (o.steps < 0) stopf(" $optimize steps: %d (0 or more allowed)\n", o.steps);
  // The optimiser judges convergence only after the first step's gradient: with no step
  // allowed it evaluates the start and reports the limit even at a minimum.
  if (o.steps == 0 && (task_is(task, "OPTIMIZE") || task_is(task, "OPTIMIZE+HESSIAN")))
    stopf(" $optimize steps: 0 (1 or more allowed for task %s)\n", task);
  // EXTREMAL2 alone has a meaning for no starting mode (follow 0, stored -1).
  if (task_is(task, "EXTREMAL2")) {
    if (o.follow < 0) stopf(" $optimize follow: %d (0 or more allowed; 0: no starting mode)\n", o.follow);
  } else if (o.follow < 1) {
    stopf(" $optimize follow: %d (1 or more allowed)\n", o.follow);
  }
  // A gradient threshold of 0 or below is never met: the run would take every step to its limit.
  if (!(o.tolerance[0] > 0.0))
    stopf(" $optimize tolerance: %g (above 0 allowed: the largest gradient component at convergence)\n",
          o.tolerance[0]);
  if (!(o.trust[0] >= 0.0) || !(o.trust[1] >= 0.0))
    stopf(" $optimize trust: %g %g (0 or more allowed; 0 takes the default)\n", o.trust[0], o.trust[1]);

  // The rules, in order.
  o.follow -= 1;
  o.local[0] -= 1;
  if (o.symmetry != 0) o.cartesian = 1;
  if (o.tolerance[1] < 0.0) o.tolerance[1] = 100.0 * o.tolerance[0];
  if (o.trust[0] == 0.0) o.trust[0] = 0.125;
  if (o.trust[1] == 0.0) o.trust[1] = o.trust[0] / 8.0;
  o.trust[2] = std::fmax(o.trust[1], o.trust[0] / 4.0);
  if (o.de0 < 0.0) o.de0 = 0.0;
  if (o.radius[1] == 0.0) o.radius[1] = o.radius[0];
  const int nk = take_list(klist, cap_k, natom, "coordinates");
  int nfix = take_list(fixlist, cap_fix, natom, "fix");

  double* rfix = arena_alloc<double>(2 * static_cast<int64_t>(nfix) + 1);
  double* current = arena_alloc<double>(nfix > nk ? nfix + 1 : nk + 1);
  // Cartesian steps hold no fixed coordinates: a run given both would end at
  // the free minimum as though they held, so it is refused before any energy.
  if (o.cartesian != 0 && nfix > 0) {
    char why[96] = "";
    if (o.symmetry != 0)
      std::snprintf(why, sizeof why, " (symmetry=%d)", o.symmetry);
    else if (!task_is(task, "OPTIMIZE") && !task_is(task, "OPTIMIZE+HESSIAN"))
      std::snprintf(why, sizeof why, " (task %s)", task);
    stopf(" $optimize cartesian=%d%s with fix: Cartesian steps hold no fixed coordinates\n", o.cartesian, why);
  }
  if (nfix > 0) {
    o.saddle = 0;
    CoordVal(current, nullptr, nullptr, mol->xyz, fixlist);
    for (int k = 0; k < nfix; ++k) {
      const double unit = fixlist[kCoordEntry * k] == 1 ? kBohrPerAngstrom : kRadiansPerDegree;
      const double start = value[k] == kNotGiven ? current[k] : value[k] * unit;
      const double end = value[nfix + k] == kNotGiven ? start : value[nfix + k] * unit;
      rfix[k] = start;
      rfix[nfix + k] = end;
    }
  }

  // A saddle search in internal coordinates starts from a Hessian: without
  // one given or computed it would stop after the first energy. ("haveE"
  // is written by the reader of "$energy", which a run calls first.)
  int32_t have[3] = {0, 0, 1};
  if (disk_inquire(rec::kHaveE) != 0) disk_read(rec::kHaveE, 0, have, sizeof have);
  if (task_is(task, "OPTIMIZE") && o.saddle != 0 && o.cartesian == 0 && o.exact == 0 && have[2] == 0)
    stopf(" $optimize saddle=%d: a saddle search in internal coordinates starts from a Hessian, and none is given;"
          " give it in $energy h= (task HESSIAN with $control derivative=numeric computes it by differences of"
          " gradients for any theory with a gradient), or write $optimize exact=1 for a theory with analytic second"
          " derivatives\n",
          o.saddle);
  std::printf("\n Geometry optimization options:\n Coordinates: %s", o.cartesian != 0 ? "cartesian" : "internal");
  if (o.cartesian != 0 && o.fragment != 0) std::printf(", fragment: %d/%d", mol->natom0, natom);
  std::printf("\n Tolerance on gradient       = %10.8lf\n Tolerance on displacement   = %10.8lf\n"
              " Trust radius                = %10.8lf (max), %10.8lf (min)\n Maximum number of steps     = %10d\n",
              o.tolerance[0], o.tolerance[1], o.trust[0], o.trust[1], o.steps);
  std::printf(o.exact != 0 ? " Exact hessian used\n" : " Updated hessian used\n");
  if (o.saddle != 0) std::printf(" Saddle point search: follow = %d\n", o.follow + 1);
  if (nk > 0) {
    CoordVal(current, nullptr, nullptr, mol->xyz, klist);
    princo(klist, nk, {{"Value", current, 1}});
  }
  for (int k = 0; k < nfix; ++k) {
    const int32_t* e = fixlist + kCoordEntry * k;
    const double unit = e[0] == 1 ? kAngstromPerBohr : kDegreesPerRadian;
    std::printf(" constrained variable: type=%d i=%3d j=%3d k=%3d l=%3d, value=%12.6lf, %12.6lf\n", e[0], e[1] + 1,
                e[2] + 1, e[3] + 1, e[4] + 1, rfix[k] * unit, rfix[nfix + k] * unit);
  }

  write_ints(opt::kState, o.state, 2);
  write_int(opt::kCartesian, o.cartesian);
  write_int(opt::kExact, o.exact);
  write_int(opt::kSymmetry, o.symmetry);
  write_int(opt::kGterm, o.gterm);
  write_int(opt::kFragment, o.fragment);
  write_reals(opt::kTolerance, o.tolerance, 2);
  write_reals(opt::kTrust, o.trust, 3);
  write_reals(opt::kRadius, o.radius, 2);
  write_reals(opt::kBend, o.bend, 2);
  write_reals(opt::kWeights, o.weight, 3);
  write_int(opt::kMaxSteps, o.steps);
  write_int(opt::kSaddle, o.saddle);
  write_int(opt::kFollow, o.follow);
  write_int(opt::kCircle, o.circle);
  write_int(opt::kPoints, o.points);
  write_int(opt::kMassWeight, o.massweight);
  write_int(opt::kMaximize, o.maximize);
  write_ints(opt::kMinimize, o.minimize, 2);
  write_int(opt::kBack, o.back);
  write_int(opt::kDown, o.down);
  write_ints(opt::kLocalize, o.local, 2);
  write_reals(opt::kEnergy, &o.energy, 1);
  write_int(opt::kCubicFit, o.cubicfit);
  write_int(opt::kNoise, o.noise);
  write_reals(opt::kDe0, &o.de0, 1);
  write_int(opt::kPrint, o.print);
  write_int(opt::kNfix, nfix);
  write_ints(opt::kKfix, fixlist, kCoordEntry * static_cast<int64_t>(nfix));
  write_reals(opt::kRfix, rfix, 2 * static_cast<int64_t>(nfix));
  write_int(opt::kStep, -1);
  write_int(opt::kExits, opt::kGoOn);
  write_int(opt::kNewGrid, 1);
  write_int(opt::kLogGmin, 0);
  const double zero = 0.0;
  write_reals(opt::kDE, &zero, 1);
  write_int(opt::kNK, nk);
  if (nk > 0) write_ints(opt::kK, klist, kCoordEntry * (static_cast<int64_t>(nk) + 1));

  const int64_t steps = o.steps;
  disk_alloc(opt::kKgrid, 4 * steps);
  disk_alloc(opt::kE, 8 * steps);
  disk_alloc(opt::kX, 8 * n * (steps + 1));
  disk_alloc(opt::kG, 8 * n * (steps + 1));
  disk_alloc(opt::kGx, 8 * n);
  disk_alloc(opt::kDx, 8 * n);
  disk_alloc(opt::kTx, 8 * n * (o.saddle > 8 ? o.saddle : 8));
  disk_alloc(opt::kVx, 8 * n * n);
  if (o.cartesian == 0) disk_alloc(opt::kXX, 8 * (packed_size(n)));
  std::fflush(stdout);
  arena_free(mol);
}

}  // namespace qv
