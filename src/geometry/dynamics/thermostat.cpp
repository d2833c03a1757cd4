// The task THERMOSTAT: sampling along a path of constant speed. The
// structure moves in circular arcs of coordinate space, the direction of
// motion turning under the force scaled by the kinetic parameter K* =
// (n - 1) e ncell, and the accumulated arc length is the time of the path.
// Each point costs one Energy(1). Along the way: the weighted mean energy,
// the soft container (by volume, with the mean pressure and its error from
// block averages, or by pressure, with the mean volume), random forces,
// a term in the change of the gradient, the repulsion from visited
// structures, fixed coordinates or a frozen fragment, structure output and
// histograms. Only the master moves atoms and prints.
//
// Where the rules leave a choice: the first point after the start has no
// earlier time increment, so the y term and the smooth random force take the
// arc length of the step just made in its place; a zero start direction, a
// fragment number beyond the molecule, a bin width that is not positive and
// the pressure mode without a wall constant are refused at input.
// Tested by the decks tests/decks/geometry/thermostat_*.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "geometry/coordinates/coordinate_list.hpp"
#include "geometry/coordinates/fixed_coordinates.hpp"
#include "geometry/drivers/rigid_motions.hpp"
#include "geometry/dynamics/arc_steps.hpp"
#include "geometry/dynamics/container_walls.hpp"
#include "geometry/dynamics/dynamics.hpp"
#include "geometry/dynamics/histograms.hpp"
#include "geometry/dynamics/history_repulsion.hpp"
#include "geometry/dynamics/name_patterns.hpp"
#include "geometry/dynamics/random_vectors.hpp"
#include "geometry/dynamics/rigid_projection.hpp"
#include "geometry/energy/energy.hpp"
#include "molecule/molecule_basis/geometry_print.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "molecule/molecule_basis/periodic.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/random.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/input_files.hpp"
#include "runtime/message.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace qv {

// A series' minimum, maximum, sum and sum of squares (rec[4]); i = 0 starts it.
void minmaxavg_a(double* rec, int64_t i, double x) {
  if (i == 0) {
    rec[0] = rec[1] = x;
    rec[2] = x;
    rec[3] = x * x;
    return;
  }
  rec[0] = std::min(rec[0], x);
  rec[1] = std::max(rec[1], x);
  rec[2] += x;
  rec[3] += x * x;
}

// The sums of minmaxavg_a into the mean and the standard deviation over n.
void minmaxavg_n(double* rec, int64_t n) {
  // With no values the record stays as it is, which also avoids a division by zero.
  if (n <= 0) return;
  // The mean must be formed first, since the next line reads it: the values 1 and 3 leave sums 4
  // and 10, hence mean 2 and deviation sqrt(5 - 4) = 1. The sums are overwritten, so a second call
  // would give nonsense.
  rec[2] /= n;
  rec[3] = std::sqrt(std::max(0.0, rec[3] / n - rec[2] * rec[2]));
}

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kFixTol = 1e-8;
constexpr int kFixIterations = 8;
constexpr int kRingHalfWidth = 5;       // enrand ring of 10 nodes
constexpr int kMaxLevels = 40;
constexpr int kGridEvery = 8;           // a new grid at the first point and every eighth after
constexpr double kStepSlack = 0x1p-25;  // relative miss of the step length worth a "dm=" line
constexpr int kNameBytes = 128;
constexpr int kFieldBytes = 16;
// SI values of the units, as the report has always used them.
constexpr double kBohrMetre = 0.529177249e-10;
constexpr double kHartreeJoule = 4.3597482e-18;
constexpr double kAvogadro = 6.0221367e23;

// At fixed volume the wall yields a pressure to average; at fixed pressure it yields a volume. The
// averages keep one series for both.
enum class Container { kNone, kVolume, kPressure };

struct Options {
  // Counted points, warm-up points and a binary shift applied to both, as in 1000, 100, 2 for 4000
  // and 400.
  int32_t n[3] = {1000, 0, 0};
  int32_t m = 8, lw = 8, kd = 1, seed = 0, frag = 0;
  double dx = 0.03125, a = 90.0, e = 0.00390625, pb = 0.0, b = 0.0, hb = 0.0;
  // y is the strength of the gradient-change term and its period in s; z the strength of the
  // random force and its correlation length in s. A second value of zero means a constant y or
  // uncorrelated noise. v1 and rb give the outer container first, then the one around fragment 1.
  double y[2] = {0.0, 0.0}, z[2] = {0.0, 0.0}, v1[2] = {0.0, 0.0}, rb[2] = {0.0, 0.0}, o[3] = {0.0, 0.0, 0.0};
  // t[4] is the stretch of path the repulsion remembers, the other four go to tpress; c is the
  // reach and the bin width of the radial histogram.
  double t[5] = {0.0, 0.0, 0.0, 0.0, 0.0}, c[2] = {0.0, 0.0};
  char file[kNameBytes] = "";
  char fprint[kFieldBytes] = "sabwrdegupz";
};

// Block averages of one series over levels of 2^j points.
struct Blocks {
  // W and S are the weights and weighted values of the open block; A and B sum the finished block
  // means and their squares.
  double W[kMaxLevels] = {}, S[kMaxLevels] = {}, A[kMaxLevels] = {}, B[kMaxLevels] = {};
};

// Filled on the master alone. The array pointers without an initial value are set by allocate()
// and must not be read before it.
struct Run {
  Options opt;
  MoleculeBlock* mol = nullptr;
  // natom counts the atoms of all copies, nat those of the moving unit; the path lives in the n =
  // 3 nat coordinates of the unit.
  int natom = 0, nat = 0, n = 0, ncell = 1, nfix = 0, nhisto = 0, nlev = 1;
  int64_t L = 0, S0 = 0;
  double kstar = 0.0, amax = 0.0, Ls = 0.0;
  int mode = 1;
  Container box = Container::kNone;
  bool acts = false;                 // a container exerts force
  double V1 = 0.0, R1 = 0.0, V2 = 0.0, R2 = 0.0;
  int nf1 = 0, i0 = 0, nf = 0;       // fragment 1 atoms; frozen fragment atoms i0 .. i0 + nf - 1
  int ring_size = 0, ring_slot = 0;  // history repulsion
  int nbins = 0;
  double bin = 0.0;
  // Coordinate lists.
  int32_t *fix = nullptr, *hist = nullptr, *cells = nullptr;
  double *fix_values = nullptr, *hist_max = nullptr, hist_step[3] = {0.0, 0.0, 0.0};
  double M[9] = {};
  // Per-point arrays (n doubles unless said).
  double *x, *x1, *x2, *step, *v, *g, *gprev, *turn, *force, *noise, *wall, *wall2, *repel, *T, *dev, *gfull;
  double *ring, *ringx, *ringt, *hvalues, *hprev, *hwidth;
  int32_t *hoffs = nullptr, *hcounts = nullptr, *rcounts = nullptr;
  double phase = 1.0;
  int32_t node = 0;
  // Path state.
  double s = 0.0, ds = 0.0, w = 0.0, sigma = 0.0, sigma_prev = 0.0, kappa = 0.0, beta = 0.0, r = 0.0, d = 0.0;
  // Newest first: this point, the one before and the one before that. Ehist and ghist use the same
  // order.
  double s_hist[3] = {0.0, 0.0, 0.0};
  double E = 0.0, E0 = 0.0, Ehist[3] = {0.0, 0.0, 0.0}, ghist[3] = {0.0, 0.0, 0.0};
  double U = 0.0, U2 = 0.0, P = 0.0, V = 0.0, zt = 0.0, zr = 0.0;
  // Statistics.
  double sum_w = 0.0, sum_wE = 0.0, sum_wU = 0.0, sum_wX = 0.0;
  double kappa_rec[4] = {}, beta_rec[4] = {}, d_rec[4] = {};
  Blocks blocks;
  int64_t minima = 0;
  int written = 0;
};

void refuse_group(int rc) {
  if (rc < 0) stop();
}

void read_input(Run& R) {
  Options& o = R.opt;
  R.mol = rdmol(0, rec::kMolecule);
  MoleculeBlock* mol = R.mol;
  R.natom = mol->natom;
  R.ncell = mol->ncell > 1 ? mol->ncell : 1;
  // In a periodic cluster the base atoms alone are moved; the copies follow from them at each
  // point.
  R.nat = R.ncell > 1 ? mol->nbase : mol->natom;
  R.n = 3 * R.nat;
  R.nfix = inpfix(nullptr, &R.fix, &R.fix_values, nullptr, nullptr, mol->xyz, "geometry", "", "fix", "value", "", "",
                  R.nat);
  R.nhisto = inpfix(nullptr, &R.hist, &R.hist_max, nullptr, R.hist_step, mol->xyz, "histo", "", "variable", "value",
                    "", "step", R.nat);
  refuse_group(namelist(stdin, "dynamic",
                        {{"n", kGroupInt, 3, o.n},
                         {"m", kGroupInt, 1, &o.m},
                         {"lw", kGroupInt, 1, &o.lw},
                         {"dx", kGroupReal, 1, &o.dx, above(0.0)},
                         {"a", kGroupReal, 1, &o.a},
                         {"kd", kGroupInt, 1, &o.kd},
                         // kT, hartree: 1 is some 316 000 K and keeps (N - 1) e finite.
                         {"e", kGroupReal, 1, &o.e, Allowed{0.0, 1.0, true, false, nullptr, 0.0}},
                         {"y", kGroupReal, 2, o.y},
                         {"z", kGroupReal, 2, o.z},
                         {"pb", kGroupReal, 1, &o.pb},
                         {"v1", kGroupReal, 2, o.v1},
                         {"rb", kGroupReal, 2, o.rb},
                         {"b", kGroupReal, 1, &o.b},
                         {"hb", kGroupReal, 1, &o.hb},
                         {"o", kGroupReal, 3, o.o},
                         {"i", kGroupInt, 1, &o.seed},
                         {"t", kGroupReal, 5, o.t},
                         {"c", kGroupReal, 2, o.c},
                         {"frag", kGroupInt, 1, &o.frag},
                         {"file", kGroupText, kNameBytes, o.file},
                         {"fprint", kGroupText, kFieldBytes, o.fprint}}));
  // A dash sends structures to standard output and an empty name writes no file, so neither needs
  // a pattern check.
  if (std::strcmp(o.file, "-") != 0 && o.file[0] != '\0') {
    // The pattern is tried before the first energy, not at the first point written.
    char name[kNameBytes + 64];
    const int one = 1;
    if (!format_name(name, sizeof name, o.file, &one, 1))
      stopf(" $dynamic file=\"%s\": a name takes at most one integer conversion (%%d, %%04d, ...)\n", o.file);
  }
  if (o.n[0] < 0 || o.n[2] < 0 || o.n[2] > 30)
    stopf(" $dynamic n=%d %d %d: point counts n(1) >= 0 and 0 <= n(3) <= 30\n", o.n[0], o.n[1], o.n[2]);
  // Fragments count from 1 in the input; 0 means that none is frozen.
  if (o.frag < 0 || o.frag > mol->nfrag)
    stopf(" $dynamic frag=%d: the molecule has %d fragments\n", o.frag, mol->nfrag);
  if (o.pb > 0.0 && !(o.hb > 0.0)) stopf(" $dynamic pb=%g: the constant-pressure container needs hb > 0\n", o.pb);
  if (R.nhisto > 0)
    for (int i = 0; i < R.nhisto; ++i) {
      // Each listed coordinate takes five integers, the first being its kind, and the kind picks
      // its bin width. Values outside 1 to 3 are clamped, so a kind of 5 uses the third width.
      const int kind = std::min(std::max(R.hist[5 * i], 1), 3);
      if (!(R.hist_step[kind - 1] > 0.0))
        stopf(" $histo step=%g %g %g: a positive bin width for every kind listed\n", R.hist_step[0], R.hist_step[1],
              R.hist_step[2]);
    }
  // The shift limit of 30 checked above keeps this product within 64 bits.
  R.L = static_cast<int64_t>(o.n[0]) << o.n[2];
  // The sign of n(2) is ignored: both 100 and -100 with a shift of 1 start the warm-up at k =
  // -200.
  R.S0 = -(static_cast<int64_t>(std::abs(o.n[1])) << o.n[2]);
}

void derive(Run& R) {
  Options& o = R.opt;
  MoleculeBlock* mol = R.mol;
  // For three atoms, n = 9, with e = 0.00390625 and one cell this is 8 * 0.00390625 = 0.03125. It
  // divides the force, so a higher temperature makes a straighter path.
  R.kstar = (R.n - 1) * o.e * R.ncell;
  R.amax = std::clamp(o.a, 1.0, 180.0) * kPi / 180.0;
  // Odd values of kd, negative ones included, select mode 1.
  R.mode = o.kd % 2 != 0 ? 1 : 0;
  // In mode 1 dx itself is the step length, to be compared with the largest move from rnmax;
  // otherwise the length belongs to the whole coordinate vector, so 4 atoms with dx = 0.03125 give
  // 0.0625.
  R.Ls = R.mode == 1 ? o.dx : std::sqrt(static_cast<double>(R.nat)) * o.dx;
  R.nf1 = mol->nfrag > 1 ? mol->natom0 : R.nat;
  // Containers and the frozen fragment are set up for a single cell only; with copies present both
  // stay off.
  if (R.ncell == 1) {
    // A pressure wins over a volume per atom, and that wins over a radius.
    if (o.pb > 0.0) {
      R.box = Container::kPressure;
    } else if (o.v1[0] > 0.0) {
      R.box = Container::kVolume;
      R.V1 = R.nat * o.v1[0];
      R.V2 = R.nf1 * o.v1[1];
    } else if (o.rb[0] > 0.0) {
      R.box = Container::kVolume;
      R.V1 = 4.0 * kPi * o.rb[0] * o.rb[0] * o.rb[0] / 3.0;
      R.V2 = 4.0 * kPi * o.rb[1] * o.rb[1] * o.rb[1] / 3.0;
      // The radius is turned back into a volume per atom so that the header can print the same
      // line for either kind of input.
      o.v1[0] = R.V1 / R.nat;
      o.v1[1] = R.nf1 > 0 ? R.V2 / R.nf1 : 0.0;
    }
    R.R1 = std::cbrt(3.0 * R.V1 / (4.0 * kPi));
    R.R2 = std::cbrt(3.0 * R.V2 / (4.0 * kPi));
    if (o.frag > 0) {
      // With fragments of 3, 4 and 5 atoms, frag = 3 gives i0 = 7 and nf = 5.
      for (int f = 0; f < o.frag - 1; ++f) R.i0 += mol->fragnatom[f];
      R.nf = mol->fragnatom[o.frag - 1];
    }
  }
  // A container without a wall constant exerts no force, and the rest of the run then treats the
  // molecule as free.
  R.acts = R.box != Container::kNone && o.hb > 0.0;
  // Roughly one slot per step of the remembered stretch, rounded up: t(5) = 1 with dx = 0.03125
  // takes 32.
  if (o.t[4] > 0.0) R.ring_size = static_cast<int>(std::ceil(o.t[4] / o.dx));
  if (o.c[0] > 0.0) {
    R.bin = o.c[1] > 0.0 ? o.c[1] : o.dx;
    // One bin more than the whole widths that fit: a reach of 10 with a width of 0.5 gives 21.
    R.nbins = static_cast<int>(std::trunc(o.c[0] / R.bin + 1.0));
  }
  // Grows to the number of binary digits of L, at least 1: L = 1000 gives 10 levels, the last with
  // blocks of 512 points.
  R.nlev = 1;
  while (R.nlev < kMaxLevels && (R.L >> R.nlev) != 0) ++R.nlev;
}

void print_header(const Run& R) {
  const Options& o = R.opt;
  std::printf("\n THERMOSTAT\n N = %d K = %d ne = %d\n e = %10.8lf\n dx = %10.8lf L = %ld,%ld;%d\n", R.n, R.nfix,
              R.n - 1, o.e, o.dx, static_cast<long>(R.L), static_cast<long>(R.S0), o.m);
  if (R.nf > 0) std::printf(" i0=%d,%d\n", R.i0 + 1, R.i0 + R.nf);
  if (o.z[0] > 0.0) std::printf(" z = %10.8lf dz = %10.8lf\n", o.z[0], o.z[1]);
  if (o.y[0] > 0.0) std::printf(" ys=%10.8lf,%10.8lf\n", o.y[0], o.y[1]);
  if (R.acts) {
    if (R.box == Container::kPressure) {
      std::printf(" P = %12.8lf\n", o.pb);
    } else {
      std::printf(" V/N = %12.8lf V = %15.8lf r = %14.8lf\n", o.v1[0], R.V1, R.R1);
      if (o.v1[1] > 0.0) std::printf(" V/N = %12.8lf V = %15.8lf r = %14.8lf\n", o.v1[1], R.V2, R.R2);
    }
    std::printf(" b = %10.8lf h = %10.8lf\n", o.b, o.hb);
  }
  std::printf(" %s\n", o.fprint);
  if (o.file[0] != '\0') std::printf(" file = \"%s\"\n", o.file);
  if (R.nhisto > 0) {
    std::printf("df=%8.6lf,%8.6lf,%8.6lf\n", R.hist_step[0], R.hist_step[1], R.hist_step[2]);
    princo(R.hist, R.nhisto, {{"f", R.hist_max, 1}});
  }
}

void allocate(Run& R) {
  const int64_t n = R.n;
  const int64_t gsize = std::max<int64_t>(3 * static_cast<int64_t>(R.natom), n + 6);
  // This count must match the pointers handed out below: 14 arrays of n, 6 n for T, the full
  // gradient, the noise ring, n + 1 per history slot for a structure and its time, and three
  // values per histogram. A new array needs both places changed.
  double* store = arena_alloc<double>(20 * n + gsize + 2 * kRingHalfWidth * n + R.ring_size * (n + 1) +
                                      3 * static_cast<int64_t>(R.nhisto) + 1);
  double* p = store;
  for (double** a : {&R.x, &R.x1, &R.x2, &R.step, &R.v, &R.g, &R.gprev, &R.turn, &R.force, &R.noise, &R.wall,
                     &R.wall2, &R.repel, &R.dev}) {
    *a = p;
    p += n;
  }
  R.T = p;
  p += 6 * n;
  R.gfull = p;
  p += gsize;
  R.ring = p;
  p += 2 * kRingHalfWidth * n;
  R.ringx = p;
  p += R.ring_size * n;
  R.ringt = p;
  p += R.ring_size;
  R.hvalues = p;
  R.hprev = p + R.nhisto;
  R.hwidth = p + 2 * R.nhisto;
  // The path time starts at 0, so -1 marks a slot that has not been filled yet.
  for (int k = 0; k < R.ring_size; ++k) R.ringt[k] = -1.0;
  const int32_t nh = R.nhisto;
  R.hoffs = arena_alloc<int32_t>(nh + 1);
  const int total = nh > 0 ? rabhist0(R.hoffs, R.hwidth, R.hist, R.hist_max, R.hist_step, nh) : 0;
  // The extra element keeps the allocation from being empty when no histogram is asked for.
  R.hcounts = arena_alloc<int32_t>(total + 1);
  R.rcounts = arena_alloc<int32_t>(R.nbins + 1);
  for (int i = 0; i < total; ++i) R.hcounts[i] = 0;
  for (int i = 0; i < R.nbins; ++i) R.rcounts[i] = 0;
}

// The copies of a periodic cluster rebuilt from the unit.
void prepare_cluster(Run& R) {
  MoleculeBlock* mol = R.mol;
  mol_xabc(R.M, mol->cell);
  // The first call has no output and gives the count alone; the list is allocated from it and
  // filled by the second call.
  const int count = mol_pxyz(nullptr, mol->ncellrep[0], mol->ncellrep[1], mol->ncellrep[2]);
  // The rebuild writes ncell * nat atoms into mol->xyz, so the counts must agree before anything
  // is copied.
  if (count != R.ncell || R.ncell * R.nat != R.natom)
    stopf(" task THERMOSTAT: %d cell translations for %d copies of %d atoms in %d\n", count, R.ncell, R.nat,
          R.natom);
  R.cells = arena_alloc<int32_t>(3 * static_cast<int64_t>(count));
  mol_pxyz(R.cells, mol->ncellrep[0], mol->ncellrep[1], mol->ncellrep[2]);
  mol_oxyz(R.cells, R.M, count);
  mol_bxyz(mol->xyz, mol->xyz, R.M, R.cells, R.nat, R.ncell);
}

// The rigid-body vectors the projections use: first .. count-1 of T.
void rigid_rows(const Run& R, int rigid, int* first, int* count) {
  *first = 0;
  *count = rigid;
  // Copies leave only the translations, rows 0 to 2, to be removed. A wall fixed in space acts on
  // translation, so there the rows from 3 on are removed instead. A free molecule with six rows
  // uses 0 to 5, with a wall 3 to 5.
  if (R.ncell > 1) *count = std::min(rigid, 3);
  else if (R.acts) *first = 3;
}

void freeze(const Run& R, double* a) {
  for (int i = 3 * R.i0; i < 3 * (R.i0 + R.nf); ++i) a[i] = 0.0;
}

void start(Run& R) {
  const Options& o = R.opt;
  copy(R.x, R.mol->xyz, R.n);
  // A start that is too wide for the container is shrunk before the first energy. With rmax = 12
  // and R1 = 10 the coordinates are multiplied by 10 / 12, which brings the farthest atom to R1
  // from the centroid.
  if (R.box == Container::kVolume && o.hb > 0.0 && R.R1 > 0.0) {
    double c[3] = {0.0, 0.0, 0.0};
    for (int a = 0; a < R.nat; ++a)
      for (int i = 0; i < 3; ++i) c[i] += R.x[3 * a + i] / R.nat;
    double rmax = 0.0;
    for (int a = 0; a < R.nat; ++a) {
      double r2 = 0.0;
      for (int i = 0; i < 3; ++i) r2 += (R.x[3 * a + i] - c[i]) * (R.x[3 * a + i] - c[i]);
      rmax = std::max(rmax, std::sqrt(r2));
    }
    if (rmax > R.R1) {
      std::printf("  rmax = %10.5lf / %10.5lf\n", rmax, R.R1);
      scale(R.x, R.n, R.R1 / rmax);
    }
  }
  // This has to follow the shrinking, which changes distances and with them any fixed ones.
  if (R.nfix > 0) fix_opt(R.x, nullptr, R.fix_values, R.fix, R.n, R.nfix, kFixTol, 0, kFixIterations);
  // A positive seed gives a random direction. Otherwise the path starts along the stored gradient,
  // so a gradient record for this molecule must already exist.
  if (o.seed > 0) {
    frand48(static_cast<uint32_t>(o.seed));
    erand(R.v, R.n);
  } else {
    disk_read(rec::kGradient, 0, R.gfull, 8 * 3 * static_cast<int64_t>(R.natom));
    if (R.ncell > 1) mol_gbxyz(R.gfull, R.cells, R.nat, R.ncell);
    copy(R.v, R.gfull, R.n);
  }
  // A frozen fragment holds the structure in space, so overall motion is not projected out;
  // zeroing the fragment's entries takes its place.
  if (R.nf == 0) {
    const int rigid = tr6(R.T, R.x, R.n);
    remove_rigid(R.v, R.T, 0, R.ncell > 1 ? std::min(rigid, 3) : rigid, R.n, nullptr);
    if (R.nfix > 0) fix_proj(R.v, R.x, R.fix, R.n, R.nfix, kFixTol);
  } else {
    freeze(R, R.v);
  }
  const double norm = std::sqrt(dot(R.v, R.v, R.n));
  // Written as a negation so that a NaN norm is refused along with zero.
  if (!(norm > 0.0))
    stopf(" task THERMOSTAT: no start direction (the stored gradient has no free part); give $dynamic i=N\n");
  // The minus sign makes a start from the stored gradient go downhill; v leaves here with unit
  // length.
  scale(R.v, R.n, -1.0 / norm);
  // Called without an output vector to set up the ring, phase and node before take_step() asks for
  // noise.
  if (o.z[0] > 0.0 && o.z[1] > 0.0) enrand(nullptr, R.ring, &R.phase, &R.node, R.n, kRingHalfWidth, 0.0);
}

void place(Run& R, int64_t k) {
  // The step was made by take_step() at the previous point. The older structures move down first,
  // x1 to x2 and x to x1, because deviation() and write_structure() look back at them.
  if (k > R.S0) {
    copy(R.x2, R.x1, R.n);
    copy(R.x1, R.x, R.n);
    add(R.x, R.step, R.n, 1.0);
    if (R.nfix > 0) fix_opt(R.x, nullptr, R.fix_values, R.fix, R.n, R.nfix, kFixTol, 0, kFixIterations);
  } else {
    copy(R.x1, R.x, R.n);
  }
  if (R.ncell > 1)
    mol_bxyz(R.mol->xyz, R.x, R.M, R.cells, R.nat, R.ncell);
  else
    copy(R.mol->xyz, R.x, R.n);
  // Energy(1) takes no coordinates, so the new structure must be in the record before it is
  // called.
  wrmol(rec::kMolecule, R.mol);
  // Written at each point, 0 as well as 1, so that a request for a new grid does not stay in
  // force. With S0 = -200 the new grids fall at -200, -192 and so on.
  const int32_t adapt = (k - R.S0) % kGridEvery == 0 ? 1 : 0;
  disk_write(rec::kGridAdapt, 0, &adapt, sizeof adapt);
}

void evaluate(Run& R, int64_t k) {
  disk_read(rec::kEnergy, 0, &R.E, sizeof R.E);
  disk_read(rec::kGradient, 0, R.gfull, 8 * 3 * static_cast<int64_t>(R.natom));
  if (R.ncell > 1) mol_gbxyz(R.gfull, R.cells, R.nat, R.ncell);
  copy(R.g, R.gfull, R.n);
  // The lowest energy counts from k = 0, which starts it afresh; warm-up points do not enter. The
  // wall energy is not included.
  if (k == 0 || (k > 0 && R.E < R.E0)) R.E0 = k == 0 ? R.E : std::min(R.E0, R.E);
  for (int i = 2; i > 0; --i) {
    R.Ehist[i] = R.Ehist[i - 1];
    R.ghist[i] = R.ghist[i - 1];
  }
  R.Ehist[0] = R.E;
  // Taken from the gradient as read, before walls, history and projections change it.
  R.ghist[0] = rnmax(R.g, R.n, 3);
}

void add_walls(Run& R) {
  const Options& o = R.opt;
  R.U = R.U2 = R.P = 0.0;
  if (R.box == Container::kPressure) {
    double out[2];
    Epres(out, R.wall, R.x, o.o, R.nat, o.pb, o.b, o.hb);
    R.U = out[0];
    R.V = out[1];
    add(R.g, R.wall, R.n, 1.0);
  } else if (R.acts) {
    double out[3];
    Evol(out, R.wall, R.x, o.o, R.nat, R.V1, o.b, o.hb);
    R.U = out[0];
    R.P = out[1];
    add(R.g, R.wall, R.n, 1.0);
    // The second container acts on the first nf1 atoms only. Its energy is kept apart in U2, and P
    // remains the pressure of the outer wall.
    if (R.V2 > 0.0) {
      Evol(out, R.wall2, R.x, o.o, R.nf1, R.V2, o.b, o.hb);
      R.U2 = out[0];
      add(R.g, R.wall2, 3 * static_cast<int64_t>(R.nf1), 1.0);
    }
  }
}

void add_history(Run& R) {
  const Options& o = R.opt;
  // Without slots there is nothing to compare with, and the modulus below would divide by zero.
  if (R.ring_size == 0) return;
  double et;
  // The repulsion is taken before the present structure enters the ring, so the structure is not
  // compared with itself.
  tpress(&et, R.repel, R.x, R.ringx, R.ringt, R.n, R.s, o.t[4], o.t[2], o.t[3], o.t[0], o.t[1], R.ring_size,
         R.ring_slot);
  add(R.g, R.repel, R.n, 1.0);
  std::printf(" et=%12.8lf\n", et);
  copy(R.ringx + static_cast<int64_t>(R.ring_slot) * R.n, R.x, R.n);
  R.ringt[R.ring_slot] = R.s;
  // Once the ring is full the next write replaces the oldest structure: with 32 slots, 31 is
  // followed by 0.
  R.ring_slot = (R.ring_slot + 1) % R.ring_size;
}

void project_gradient(Run& R, int* rigid) {
  *rigid = tr6(R.T, R.x, R.n);
  // The order of the projections depends on the frozen fragment: its entries are zeroed last, so
  // that fix_proj cannot bring motion back into them. T and the row count are used again by
  // take_step() at the same structure.
  if (R.nf == 0) {
    int first, count;
    rigid_rows(R, *rigid, &first, &count);
    remove_rigid(R.g, R.T, first, count, R.n, nullptr);
    if (R.nfix > 0) fix_proj(R.g, R.x, R.fix, R.n, R.nfix, kFixTol);
  } else {
    if (R.nfix > 0) fix_proj(R.g, R.x, R.fix, R.n, R.nfix, kFixTol);
    freeze(R, R.g);
  }
}

void take_step(Run& R, int64_t k, int rigid) {
  const Options& o = R.opt;
  const int n = R.n;
  double sigma_back = 0.0;
  // With no earlier step to turn, the first arc starts along v and bends by -g / K*. There is no
  // arc behind it either, so the point's weight is half the arc ahead.
  if (k == R.S0) {
    if (o.z[0] > 0.0 && o.z[1] > 0.0) enrand(R.noise, R.ring, &R.phase, &R.node, n, kRingHalfWidth, 0.0);
    copy(R.turn, R.g, n);
    scale(R.turn, n, -1.0 / R.kstar);
    circ_st(R.step, R.v, R.turn, nullptr, &R.sigma, nullptr, R.Ls, R.amax, &R.kappa, n, R.mode);
    R.w = 0.5 * R.sigma;
    R.zt = R.zr = 0.0;
  } else {
    // Before the first time increment the step just made stands in for it.
    const double ds = k == R.S0 + 1 ? R.sigma_prev : R.ds;
    copy(R.force, R.g, n);
    if (o.y[0] > 0.0) {
      double y = o.y[0];
      if (o.y[1] > 0.0) {
        // Swings the strength between 0 at s = 0 and its full value at half a period.
        y = o.y[0] * (1.0 - std::cos(2.0 * kPi * R.s / o.y[1])) / 2.0;
        std::printf(" y=%12.10lf\n", y);
      }
      // Strength times the change of the gradient per unit of path. Both gradients already contain
      // walls and history and are projected, since the main loop saves gprev after those steps.
      for (int i = 0; i < n; ++i) R.force[i] += y / ds * (R.g[i] - R.gprev[i]);
    }
    if (o.z[0] > 0.0) {
      if (o.z[1] > 0.0)
        enrand(R.noise, R.ring, &R.phase, &R.node, n, kRingHalfWidth, ds / o.z[1]);
      else
        erand(R.noise, n);
      add(R.force, R.noise, n, o.z[0]);
    }
    const double q = dot(R.step, R.step, n);
    copy(R.v, R.step, n);
    // Turns the old step into the new direction. For a step of length 0.1, q = 0.01, and K* = 0.05
    // the force enters with the factor 0.01 / 0.1 = 0.1.
    add(R.v, R.force, n, -q / (2.0 * R.kstar));
    // The old step is a chord and not a tangent at the new structure, so it must be projected
    // again here.
    if (R.nfix > 0) fix_proj(R.v, R.x, R.fix, n, R.nfix, kFixTol);
    // Zeros stand in for rows that do not exist, such as the sixth one of a linear molecule.
    double p[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    int first, count;
    rigid_rows(R, rigid, &first, &count);
    const int used = R.nf > 0 ? rigid : count - first;
    for (int j = 0; j < used; ++j) p[j] = dot(R.T + static_cast<int64_t>(j) * n, R.v, n);
    R.zt = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    R.zr = used > 3 ? std::sqrt(p[3] * p[3] + p[4] * p[4] + p[5] * p[5]) : 0.0;
    if (R.nf == 0) remove_rigid(R.v, R.T, first, count, R.n, nullptr);
    scale(R.v, n, 1.0 / std::sqrt(dot(R.v, R.v, n)));
    copy(R.turn, R.step, n);
    // The circle that touches v here and passes through the previous point has the curvature
    // vector -2 step / q, less its part along v. With v built as above, its part across v equals
    // that of -force / K*, the law used for the first arc, as long as the projections take nothing
    // out.
    scale(R.turn, n, -2.0 / q);
    copy(R.dev, R.step, n);  // the old step, the reference of the re-measured arc
    circ_st(R.step, R.v, R.turn, R.dev, &R.sigma, &sigma_back, R.Ls, R.amax, &R.kappa, n, R.mode);
    // The last arc was measured once when it was made and once from the new circle; the time
    // increment is their mean: 0.030 and 0.032 give 0.031.
    R.ds = 0.5 * (R.sigma_prev + sigma_back);
    R.s += R.ds;
    // Half the arc behind plus half the arc ahead, the trapezoid weight of this point in the path
    // averages.
    R.w = 0.5 * (sigma_back + R.sigma);
  }
  // Replaced only after ds has used the old value.
  R.sigma_prev = R.sigma;
  // The angle of the arc in degrees: a curvature of 2 over an arc of 0.03 is 0.06 rad, about 3.4.
  R.beta = 180.0 / kPi * R.kappa * R.sigma;
  R.r = rnmax(R.step, n, 3);
  // A step shortened by the angle limit misses dx by design, so the line is printed only when the
  // turn stays below 255/256 of that limit.
  if (R.mode == 1 && std::fabs(R.r - o.dx) > o.dx * kStepSlack && R.amax * 255.0 / 256.0 > R.kappa * R.sigma)
    std::printf("dm=%14.12lf a=%10.8lf b=%12.8lf\n", R.r, R.kappa, R.beta);
}

// How far the new circle, followed back to the time of two points ago,
// misses the structure of then.
void deviation(Run& R, int64_t k) {
  for (int i = 2; i > 0; --i) R.s_hist[i] = R.s_hist[i - 1];
  R.s_hist[0] = R.s;
  R.d = 0.0;
  // There are two earlier structures only from the third point on; until then d stays 0.
  if (k < R.S0 + 2) return;
  // force serves as scratch here, since take_step() fills it again before reading it.
  copy(R.force, R.turn, R.n);
  // The arc length is negative because the circle is followed backwards, from the present time to
  // that of x2.
  circ_st(R.dev, R.v, R.force, nullptr, nullptr, nullptr, R.s_hist[2] - R.s_hist[0], kPi, nullptr, R.n, -1);
  for (int i = 0; i < R.n; ++i) R.dev[i] += R.x[i] - R.x2[i];
  R.d = rnmax(R.dev, R.n, 3);
}

void print_point(const Run& R, int64_t k) {
  const char* f = R.opt.fprint;
  if (f[0] == '\0') return;
  std::printf("point %8ld:", static_cast<long>(k));
  for (const char* c = f; *c != '\0'; ++c) {
    switch (*c) {
      case 'a': std::printf(" a %7.5lf", R.kappa); break;
      case 'b': std::printf(" b %7.3lf", R.beta); break;
      case 'd': std::printf(" d %8.6lf", R.d); break;
      case 'e': std::printf(" E %15.7lf", R.E); break;
      case 'g': std::printf(" g %8.6lf", R.ghist[0]); break;
      // With a pressure container this field shows the volume, since the pressure is then given.
      case 'p': std::printf(" P %10.7lf", R.box == Container::kPressure ? R.V : R.P); break;
      case 'r': std::printf(" r %8.6lf", R.r); break;
      // The copies move together, so the path of the whole cluster is longer by the root of their
      // number: 4 copies double s.
      case 's': std::printf(" s %12.6lf", std::sqrt(static_cast<double>(R.ncell)) * R.s); break;
      case 'u':
        std::printf(" U %10.7lf", R.U);
        if (R.acts && R.V2 > 0.0) std::printf(" %10.7lf", R.U2);
        break;
      case 'w': std::printf(" w %8.6lf", R.w); break;
      case 'z': std::printf(" z %10.8lf %10.8lf", R.zt, R.zr); break;
      default: break;
    }
  }
  std::printf("\n");
  std::fflush(stdout);
}

void write_structure(Run& R, int64_t k) {
  const Options& o = R.opt;
  bool due = false, previous = false;
  // A positive m writes every m-th point. A negative one writes at energy minima along the path,
  // seen one point late when the middle of three energies is the lowest: m = -2 takes the first,
  // third and fifth minimum. Zero writes nothing.
  if (o.m > 0) {
    due = k % o.m == 0;
  } else if (o.m < 0 && k >= R.S0 + 2 && R.Ehist[1] <= R.Ehist[0] && R.Ehist[1] <= R.Ehist[2]) {
    due = R.minima % (-o.m) == 0;
    previous = true;
    ++R.minima;
  }
  if (!due) return;
  // mol->xyz is only borrowed: place() fills it again from R.x at the next point, so the path does
  // not change.
  if (previous) copy(R.mol->xyz, R.x1, R.n);
  ++R.written;
  // The structure belongs to the point before, so its time, energy and gradient must come from
  // there too.
  const double when = previous ? R.s - R.ds : R.s;
  const double E = previous ? R.Ehist[1] : R.Ehist[0], gmax = previous ? R.ghist[1] : R.ghist[0];
  if (std::strcmp(o.file, "-") == 0) {
    przmat(stdout, R.mol, "mol>", 0);
  } else if (o.file[0] != '\0') {
    char name[kNameBytes + 64];
    if (!format_name(name, sizeof name, o.file, &R.written, 1))
      stopf(" $dynamic file=\"%s\": a name takes at most one integer conversion (%%d, %%04d, ...)\n", o.file);
    // A name with a number opens a fresh file for each structure; a plain name collects them by
    // appending.
    FILE* out = fopen_written(name, std::strchr(o.file, '%') != nullptr ? "w" : "a", "$dynamic file");
    przmat(out, R.mol, "", 0);
    std::fprintf(out, "s=%8.6lf E=%11.8lf g=%10.8lf\n", when, E, gmax);
    fclose_written(out, name, "$dynamic file");
  }
  prcoord(R.mol->z, R.mol->xyz, R.nat, 0);
}

void accumulate(Run& R, int64_t k) {
  const Options& o = R.opt;
  // Points are weighted by path length, which makes the averages run over time and not over the
  // number of points.
  R.sum_w += R.w;
  R.sum_wE += R.w * R.E;
  double X = 0.0;
  if (R.box == Container::kPressure) {
    R.sum_wU += R.w * R.U;
    X = R.V;
  } else if (R.acts) {
    R.sum_wU += R.w * R.U;
    X = R.P;
  }
  R.sum_wX += R.w * X;
  Blocks& B = R.blocks;
  int top = -1;
  for (int j = 0; j < R.nlev; ++j) {
    B.W[j] += R.w;
    B.S[j] += R.w * X;
    // Ends as the highest level closing here: k + 1 = 12 gives top = 2.
    if (((k + 1) & ((int64_t{1} << j) - 1)) == 0) top = j;
  }
  // Levels 0 .. top complete together (2^top divides k + 1).
  for (int j = 0; j <= top; ++j) {
    // Each block mean is weighted too; the finished means then count equally in A and B.
    const double Mj = B.S[j] / B.W[j];
    B.A[j] += Mj;
    B.B[j] += Mj * Mj;
    if (j >= o.lw) {
      const int64_t bj = (k + 1) >> j;
      if (bj % 2 != 0)
        std::printf("P%02d> %8ld %14.8e\n", j, static_cast<long>(k + 1), Mj);
      else
        std::printf("P%02d> %8ld %14.8e %11.5e\n", j, static_cast<long>(k + 1), Mj,
                    std::sqrt(std::max(0.0, B.B[j] / bj - (B.A[j] / bj) * (B.A[j] / bj))));
    }
  }
  std::fflush(stdout);
  // The open, longer blocks keep their sums.
  for (int j = 0; j <= top; ++j) B.W[j] = B.S[j] = 0.0;
  minmaxavg_a(R.kappa_rec, k, R.kappa);
  minmaxavg_a(R.beta_rec, k, R.beta);
  // Shifted by two so that the first value starts the record. Points 2 to L give L - 1 values, the
  // count that report() divides by.
  if (k >= 2) minmaxavg_a(R.d_rec, k - 2, R.d);
  if (R.nbins > 0) rohist(R.rcounts, R.x, o.o, R.nbins, R.nat, R.bin);
  if (R.nhisto > 0) {
    CoordVal(R.hvalues, nullptr, nullptr, R.x, R.hist);
    // The counts use the values as computed, before they are made continuous for printing.
    rabhist1(R.hcounts, R.hoffs, R.hist, R.hvalues, R.hwidth, R.nhisto);
    // Each value becomes the previous one plus its change, with the change passed through ang2pi
    // first, so that an angle crossing its cut runs on instead of jumping by a turn.
    if (k > 0) {
      double* diff = R.dev;
      for (int i = 0; i < R.nhisto; ++i) diff[i] = R.hvalues[i] - R.hprev[i];
      ang2pi(diff, R.hist);
      for (int i = 0; i < R.nhisto; ++i) R.hvalues[i] = R.hprev[i] + diff[i];
    }
    copy(R.hprev, R.hvalues, R.nhisto);
    std::printf("var>%12.6lf ", R.s);
    prmat(R.hvalues, 1, R.nhisto, 0);
  }
}

void report(Run& R) {
  // The main loop includes both k = 0 and k = L.
  const int64_t points = R.L + 1;
  przmat(stdout, R.mol, "MOL>", 0);
  std::puts("");
  if (R.nhisto > 0) rabhistp(R.hcounts, R.hoffs, R.hist, R.hwidth, R.nhisto, static_cast<int>(points));
  if (R.nbins > 0) rohist_print(R.rcounts, R.nbins, static_cast<int>(points), R.bin);
  const double mean_E = R.sum_w > 0.0 ? R.sum_wE / R.sum_w : 0.0;
  const double mean_U = R.sum_w > 0.0 ? R.sum_wU / R.sum_w : 0.0;
  const double mean_X = R.sum_w > 0.0 ? R.sum_wX / R.sum_w : 0.0;
  std::printf(" E0  = %15.8lf\n <E> = %15.8lf\n <E> - E0 = %10.8lf\n", R.E0, mean_E, mean_E - R.E0);
  std::printf(" EP  = %15.8lf\n", mean_U);
  const double bohr3 = kBohrMetre * kBohrMetre * kBohrMetre;
  if (R.box == Container::kPressure) {
    // One cubic bohr per atom is about 8.924e-5 l/mol; the factor 1000 turns cubic metres into
    // litres.
    std::printf(" V = %14.8lf\n V/N = %12.8lf = %12.5lf l/mol\n", mean_X, mean_X / R.nat,
                mean_X / R.nat * bohr3 * kAvogadro * 1000.0);
  } else if (R.acts) {
    std::printf(" P         = %15.12lf = %13.5lf Pa\n", mean_X, mean_X * kHartreeJoule / bohr3);
    std::printf("\n");
    const Blocks& B = R.blocks;
    // The highest level has a single block and no spread to show, so the table stops before it.
    for (int j = 0; j <= R.nlev - 2; ++j) {
      const int64_t bj = points >> j;
      if (bj <= 0) break;
      const double var = std::max(0.0, B.B[j] / bj - (B.A[j] / bj) * (B.A[j] / bj));
      // 2^j times the variance of the block means is a variance per point; divided by the number
      // of points it gives the squared error of the mean. Short blocks are correlated and show too
      // small an error, so look for the level where it stops growing.
      const double sj = std::sqrt(std::ldexp(var, j));
      const double err = sj / std::sqrt(static_cast<double>(points));
      std::printf("dp: %2d %11.8lf %14.12lf %12.10lf\n", j, sj, err, mean_X != 0.0 ? err / mean_X : 0.0);
    }
  }
  minmaxavg_n(R.kappa_rec, points);
  minmaxavg_n(R.beta_rec, points);
  minmaxavg_n(R.d_rec, R.L - 1);
  const double* a = R.kappa_rec;
  const double* b = R.beta_rec;
  const double* d = R.d_rec;
  std::printf("\nar: %10.8lf %10.8lf %10.8lf %10.8lf\n", a[0], a[1], a[2], a[3]);
  std::printf("br: %10.6lf %10.6lf %10.6lf %10.6lf\n", b[0], b[1], b[2], b[3]);
  std::printf("d2: %10.8lf %10.8lf %10.8lf %10.8lf\n", d[0], d[1], d[2], d[3]);
  std::fflush(stdout);
}

}  // namespace

void Thermostat() {
  Run R;
  int64_t range[2] = {0, 0};
  if (master) {
    // The order matters: derive() needs the counts read, allocate() the sizes derived, and start()
    // both the arrays and the cell list of the cluster.
    read_input(R);
    derive(R);
    print_header(R);
    if (R.ncell > 1) prepare_cluster(R);
    allocate(R);
    start(R);
    range[0] = R.S0;
    range[1] = R.L;
  }
  // The others know nothing of the input, yet must call Energy(1) as often as the master.
  mpi_message(range, 2, kMsgInt64, 0, 'b');
  for (int64_t k = range[0]; k <= range[1]; ++k) {
    if (master) place(R, k);
    Energy(1);
    if (!master) continue;
    evaluate(R, k);
    // Walls and history go into the gradient before the projection, so that their rigid and fixed
    // parts are removed as well.
    add_walls(R);
    add_history(R);
    int rigid;
    project_gradient(R, &rigid);
    take_step(R, k, rigid);
    deviation(R, k);
    print_point(R, k);
    if (k >= 0) {
      write_structure(R, k);
      accumulate(R, k);
    }
    // Saved last, complete and projected, for the gradient-change term of the next point.
    copy(R.gprev, R.g, R.n);
  }
  if (master) {
    report(R);
    arena_free(R.mol);
  }
}

}  // namespace qv
