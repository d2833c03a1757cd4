// The task ORIENT: starting structures for a pair of rigid molecules, each
// with docking sites (a point and an outward axis). For every pair of sites
// and every turn about the common axis the molecules are placed face to face
// (A below z = 0 with its axis along +z, B above with its axis along -z) and
// moved along z until the FREP pair repulsion
//   E = sum_{i in A, j in B} exp(-2 (r_ij - (p(q_i) + p(q_j))/2))
// reaches the target e (Newton steps on the gap, capped at 0.5 bohr). Equal
// structures (mirror images included) are counted once; each kept one is
// printed with its weight and may be written as an input file. The site frame
// is turned so that the first significant angular moment of the atoms about
// the site is real (zmaxis), which makes the turns comparable between runs.
// The user's name patterns are never handed to printf: "file" and "list"
// take integer conversions only (format_name), "path" one "%s".
// Master only. Tests: tests/geometry/dynamics/orient_test.cpp and the decks
// tests/decks/geometry/orient_*.
#include "geometry/dynamics/orient.hpp"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "geometry/dynamics/dynamics.hpp"
#include "geometry/structures/pair_repulsion.hpp"
#include "geometry/structures/structure_match.hpp"
#include "molecule/molecule_basis/geometry_print.hpp"
#include "molecule/molecule_basis/molecule_parser.hpp"
#include "molecule/molecule_basis/orientation.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "runtime/arena.hpp"
#include "runtime/input_files.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr int kPatternBytes = 128;
constexpr int kTextBytes = 1024;
constexpr int kNameBytes = 512;
constexpr int kFileValues = 4;  // (K+1, L+1, a, i) of a structure file name
// With each step capped at kContactStep, 128 steps change the gap by at most 64 bohr. A pair that
// needs more counts as failed.
constexpr int kContactSteps = 128;
constexpr double kContactTol = 1e-6;
constexpr double kContactStep = 0.5;  // bohr
// Lower limit of the slope that divides the energy error. Far apart both E and dE/dz go to zero;
// the floor keeps the quotient finite and positive, and the step cap then limits it to 0.5 bohr
// inwards.
constexpr double kSlopeFloor = 1e-8;
constexpr double kMarkerScale = 0.25;  // bohr, site markers of orient_print1

// The values set here are the defaults for keys the $orient group leaves out. lz[0] sets the
// number of turns, lz[0] + 1; the larger of both lz values is the highest moment handed to zmaxis.
// nr is the number of further lists, and nr and r are also written into each structure file.
struct OrientInput {
  int32_t lz[2] = {3, 5};
  int32_t nr = 0;
  double r[2] = {1.0, 4.0};
  double e = 0.015625;
  double amax = 0.0625;
  double d0 = 1e-4;
  char file[kPatternBytes] = "";
  char path[kPatternBytes] = "";
  char list[kPatternBytes] = "";
  char set[kPatternBytes] = "";
  char text[kTextBytes] = "";
  int32_t print = 1;
};

// One molecule of the pair: atoms, sites and their frames (9 doubles each).
struct OrientMolecule {
  // Energy of the separate molecule. The sum over A and B heads every list and is the base of the
  // energy in the structure files.
  double e = 0.0;
  int32_t n = 0, m = 0;
  // The pointers own nothing: they point into the two arena blocks of Orient. B.q directly follows
  // A.q and B.r follows A.r, so A.q can be read as the charges of the whole pair.
  int32_t* q = nullptr;
  int32_t* order = nullptr;
  double *r = nullptr, *x = nullptr, *z = nullptr, *F = nullptr;
};

// Called twice per molecule. The lengths are taken from M when the list is built, so the first
// call, with arrays false, passes lengths of 0 and null targets and serves to learn n and m. The
// second, after the allocation, passes the real lengths and pointers.
int read_molecule(const char* group, OrientMolecule& M, bool arrays) {
  return namelist(stdin, group,
                  {{"e", kGroupReal, 1, &M.e},
                   {"n", kGroupInt, 1, &M.n},
                   {"m", kGroupInt, 1, &M.m},
                   {"q", kGroupInt, M.n, arrays ? M.q : nullptr},
                   {"r", kGroupReal, 3 * M.n, arrays ? M.r : nullptr},
                   {"x", kGroupReal, 3 * M.m, arrays ? M.x : nullptr},
                   {"z", kGroupReal, 3 * M.m, arrays ? M.z : nullptr}});
}

// "path" with its one "%s" filled by name ("%%" gives "%"); false for any
// other conversion, a second "%s" or a result too long.
bool format_path(char* out, size_t size, const char* pattern, const char* name) {
  size_t used = 0;
  bool seen = false;
  auto append = [&](const char* text, size_t length) {
    // The test is >= and not >, so one byte is left for the terminating zero.
    if (used + length >= size) return false;
    std::memcpy(out + used, text, length);
    used += length;
    return true;
  };
  // With name "a01" the pattern "run/%s.in" gives "run/a01.in", and "50%%" gives "50%".
  for (const char* p = pattern; *p != '\0'; ++p) {
    bool ok = true;
    if (*p != '%') {
      ok = append(p, 1);
    } else if (p[1] == '%') {
      // One '%' is copied; p++ here and the ++p of the loop together step over both characters.
      ok = append(p++, 1);
    } else if (p[1] == 's' && !seen) {
      seen = true;
      ok = append(name, std::strlen(name));
      ++p;
    } else {
      // A lone '%' at the end of the pattern also lands here, since p[1] is then the terminating
      // zero.
      ok = false;
    }
    if (!ok) {
      if (size > 0) out[0] = '\0';
      return false;
    }
  }
  out[used] = '\0';
  return true;
}

// Checks a pattern of the group against what it will be given, before any
// work is done.
void check_patterns(const OrientInput& in) {
  char name[kNameBytes];
  // Small sample values: this tests the form of the patterns. Larger numbers can still make a name
  // too long, so the length is tested again whenever a real name is made.
  const int values[kFileValues] = {1, 1, 0, 0};
  if (!format_name(name, sizeof name, in.file, values, kFileValues))
    stopf(" $orient file=\"%s\": only integer conversions (%%d, %%03d, ...), at most four\n", in.file);
  // A list name gets one value, its number, so a second conversion in "list" is refused here.
  if (!format_name(name, sizeof name, in.list, values, 1))
    stopf(" $orient list=\"%s\": only one integer conversion (%%d, %%03d, ...)\n", in.list);
  if (!format_path(name, sizeof name, in.path, "x")) stopf(" $orient path=\"%s\": only one %%s conversion\n", in.path);
}

// The name of a list or structure file: pattern with its integers, through
// "path" when that is set.
void opened_name(char* out, const OrientInput& in, const char* pattern, const int* values, int count) {
  // out must hold kNameBytes, as that is the size given to format_path and the most the plain copy
  // can need.
  char name[kNameBytes];
  if (!format_name(name, sizeof name, pattern, values, count)) stopf(" $orient: name from \"%s\" too long\n", pattern);
  if (in.path[0] == '\0') {
    std::strcpy(out, name);
  } else if (!format_path(out, kNameBytes, in.path, name)) {
    stopf(" $orient path=\"%s\": name too long\n", in.path);
  }
}

FILE* open_or_stop(const char* name, const char* mode) { return fopen_written(name, mode, "ORIENT"); }

// Fills M.F and M.order for each site from its point, its axis and all atoms of the molecule. Must
// run before the trials are placed, which use the frames; the orders serve as marker counts in
// orient_print1.
void site_frames(const char* title, OrientMolecule& M, int lz0, int lmax, double amax) {
  std::printf(" %s:\n", title);
  // At least one element is requested, even for lmax = 0. As lmax is never below lz0, the lz0
  // moduli printed below exist.
  double* moduli = arena_alloc<double>(lmax > 0 ? lmax : 1);
  for (int s = 0; s < M.m; ++s) {
    M.order[s] = zmaxis(moduli, M.F + 9 * s, M.z + 3 * s, M.x + 3 * s, M.r, M.n, amax, lmax);
    std::printf(" m=%d:", M.order[s]);
    if (lz0 > 0) {
      std::printf("\n");
      prmat(moduli, 1, -lz0, 0);
    } else {
      std::printf("\n");
    }
  }
  arena_free(moduli);
}

}  // namespace

// Sums over all nA * nB pairs. As only A is shifted, the derivatives with respect to the first
// point of frepp are the ones needed. The atomic numbers index table directly, so they must lie
// within it.
void orient_Ez(double* out, const double* XA, const double* XB, const int32_t* qA, const int32_t* qB,
               const double* table, int nA, int nB) {
  out[0] = out[1] = out[2] = 0.0;
  if (nA <= 0 || nB <= 0) return;
  for (int i = 0; i < nA; ++i)
    for (int j = 0; j < nB; ++j) {
      double E = 0.0, g[3] = {}, h[6] = {};
      frepp(&E, g, h, XA + 3 * i, XB + 3 * j, 2, 2.0, 0.5 * (table[qA[i]] + table[qB[j]]));
      out[0] += E;
      out[1] += g[2];
      // h is the packed triangle xx, xy, yy, xz, yz, zz, so the zz element is h[5], as the z
      // component of the gradient is g[2].
      out[2] += h[5];
    }
}

// Newton search for E = e that changes XA and XB in place. Only the relative shift matters to E,
// so moving each molecule by half of d in opposite directions has the effect of moving A alone by
// d, and the slope of orient_Ez applies unchanged. The second derivative is not used.
int orient_zopt(double* z, double* XA, double* XB, const int32_t* qA, const int32_t* qB, const double* table, double e,
                double tol, double dmax, double gmin, int nA, int nB, int maxit, int print) {
  *z = 0.0;
  if (maxit < 1) return -1;
  bool converged = false;
  for (int i = 0; i < maxit; ++i) {
    double EGH[3];
    orient_Ez(EGH, XA, XB, qA, qB, table, nA, nB);
    // A positive d closes the gap, a negative one opens it. With e = 0.015625, E = 0.005 and slope
    // 0.02, d is 0.53125 and is cut to 0.5: A goes up by 0.25, B down by 0.25 and z drops by 0.5.
    double d = (e - EGH[0]) / std::fmax(EGH[1], gmin);
    if (std::fabs(d) > dmax) d = d > 0.0 ? dmax : -dmax;
    // '*' marks the evaluation after a small enough step, '?' the last one allowed without that,
    // ':' all others.
    const char mark = converged ? '*' : (i == maxit - 1 ? '?' : ':');
    if (print >= 2 || (print == 1 && (converged || i == maxit - 1)))
      std::printf("it=%2d%c z=%11.8lf f=%10.8lf g=%10.8lf d=%11.8lf\n", i, mark, *z, EGH[0], EGH[1], d);
    // Returns before the new d is applied, so the coordinates and z are those of the energy just
    // evaluated.
    if (converged) return 0;
    for (int k = 0; k < nA; ++k) XA[3 * k + 2] += 0.5 * d;
    for (int k = 0; k < nB; ++k) XB[3 * k + 2] -= 0.5 * d;
    *z -= d;
    converged = std::fabs(d) <= tol;
  }
  // Reached with converged set when the very last step was the first one within tol; there is then
  // no further evaluation, but the result counts.
  return converged ? 0 : -1;
}

void orient_tr(double* out, const double* X, const double* x, const double* F, int n, int flip, double phi) {
  double G[9];
  for (int k = 0; k < 9; ++k) G[k] = F[k];
  // Negating both Y and Z is a half-turn about X, so the frame keeps its handedness and the
  // molecule is not mirrored, while its axis now points along -z.
  if (flip != 0)
    for (int k = 3; k < 9; ++k) G[k] = -G[k];
  const double c = std::cos(phi), s = std::sin(phi);
  for (int k = 0; k < 3; ++k) {
    // Both old values are saved, because the second row needs the X element that the first
    // assignment overwrites. For phi = pi/2 the new X row is the old Y row and the new Y row is
    // minus the old X row.
    const double u = G[k], v = G[3 + k];
    G[k] = c * u + s * v;
    G[3 + k] = c * v - s * u;
  }
  for (int i = 0; i < n; ++i) {
    // The site point x itself maps to the origin, so two molecules placed this way start with
    // their sites on top of each other.
    const double p[3] = {X[3 * i] - x[0], X[3 * i + 1] - x[1], X[3 * i + 2] - x[2]};
    for (int k = 0; k < 3; ++k) out[3 * i + k] = G[3 * k] * p[0] + G[3 * k + 1] * p[1] + G[3 * k + 2] * p[2];
  }
}

void orient_print1(const int32_t* q, const double* X, const double* x, const double* F, const int32_t* m, int n,
                   double s, int nsites) {
  auto line = [](int z, const double* p) {
    std::printf("  %2d   %12.8lf %12.8lf %12.8lf\n", z, p[0] * kBohrAngstrom, p[1] * kBohrAngstrom,
                p[2] * kBohrAngstrom);
  };
  std::printf("\n Atomic Coordinates:\n");
  for (int i = 0; i < n; ++i) line(q[i], X + 3 * i);
  for (int k = 0; k < nsites; ++k) {
    const double* o = x + 3 * k;
    const double* R = F + 9 * k;
    line(0, o);
    // R[6..8] is the Z row, the site axis. With s = 0.25 the tip lies 0.5 bohr from the site
    // point.
    const double tip[3] = {o[0] + 2 * s * R[6], o[1] + 2 * s * R[7], o[2] + 2 * s * R[8]};
    line(0, tip);
    // Markers at equal angles in the plane of the X and Y rows, the first along X. For m = 3 they
    // stand at 0, 120 and 240 degrees; for m = 0 there are none.
    for (int i = 0; i < m[k]; ++i) {
      const double t = 2 * std::numbers::pi * i / m[k];
      const double p[3] = {o[0] + s * (std::cos(t) * R[0] + std::sin(t) * R[3]),
                           o[1] + s * (std::cos(t) * R[1] + std::sin(t) * R[4]),
                           o[2] + s * (std::cos(t) * R[2] + std::sin(t) * R[5])};
      line(0, p);
    }
  }
  std::printf(" #\n");
}

// q and X must hold A's atoms directly followed by B's; the "/" goes before atom nA, the first of
// B.
void orient_print(FILE* f, const int32_t* q, const double* X, const char* title, int nA, int nB) {
  std::fputs("$molecule\n un=b\n cart\n", f);
  if (title[0] != '\0') std::fprintf(f, " %s\n", title);
  for (int i = 0; i < nA + nB; ++i) {
    if (i == nA) std::fputs("/\n", f);
    std::fprintf(f, " %3d %12.8lf %12.8lf %12.8lf\n", q[i], X[3 * i], X[3 * i + 1], X[3 * i + 2]);
  }
  std::fputs("$end\n", f);
}

void Orient() {
  if (!master) return;
  // 1. input
  OrientInput in;
  if (namelist(stdin, "orient",
               {{"lz", kGroupInt, 2, in.lz},
                {"nr", kGroupInt, 1, &in.nr},
                {"r", kGroupReal, 2, in.r},
                {"e", kGroupReal, 1, &in.e},
                {"amax", kGroupReal, 1, &in.amax},
                {"d0", kGroupReal, 1, &in.d0},
                {"file", kGroupText, kPatternBytes, in.file},
                {"path", kGroupText, kPatternBytes, in.path},
                {"list", kGroupText, kPatternBytes, in.list},
                {"set", kGroupText, kPatternBytes, in.set},
                {"text", kGroupText, kTextBytes, in.text},
                {"print", kGroupInt, 1, &in.print}}) != 0)
    stop();
  // A '%' in "text" stands for '$', so "%abc" is written as "$abc" at the head of each structure
  // file.
  for (char* c = in.text; *c != '\0'; ++c)
    if (*c == '%') *c = '$';
  // lz0 + 1 is the number of turns and a divisor below, so it must be at least 1. lz = 0 gives a
  // single placement per site pair.
  if (in.lz[0] < 0) stopf(" $orient lz=%d: the number of turns must not be negative\n", in.lz[0]);
  check_patterns(in);
  OrientMolecule A, B;
  if (read_molecule("mol1", A, false) != 0 || read_molecule("mol2", B, false) != 0) stop();
  const int lz0 = in.lz[0], lmax = in.lz[0] > in.lz[1] ? in.lz[0] : in.lz[1];
  std::printf("\n Orient: N=%d,%d M=%d,%d L=%d\n", A.n, B.n, A.m, B.m, lz0);
  std::printf(" e=%10.8lf\n\n", in.e);
  if (A.n < 1 || A.m < 1) stopf(" $mol1: n=%d, m=%d: at least one atom and one site\n", A.n, A.m);
  if (B.n < 1 || B.m < 1) stopf(" $mol2: n=%d, m=%d: at least one atom and one site\n", B.n, B.m);
  const int nA = A.n, nB = B.n, N = nA + nB;
  // One trial per site pair and turn: 2 sites on A, 3 on B and lz0 = 3 give 2 * 3 * 4 = 24.
  const int64_t T = static_cast<int64_t>(A.m) * B.m * (lz0 + 1);
  // Layout: N atomic numbers, one order per site, then kept and count with T entries each, enough
  // if no two trials are equal.
  int32_t* ib = arena_alloc<int32_t>(N + A.m + B.m + 2 * T);
  A.q = ib;
  B.q = ib + nA;
  A.order = ib + N;
  B.order = A.order + A.m;
  int32_t* kept = B.order + B.m;
  int32_t* count = kept + T;
  // Layout: T pair structures of 3N doubles, T gaps, the 3N input coordinates, then 15 doubles per
  // site (3 for x, 3 for z, 9 for F). A size changed here must be changed in the pointer offsets
  // below as well.
  double* db = arena_alloc<double>(3 * N * T + T + 3 * N + 15 * (A.m + B.m));
  double* trials = db;
  double* zt = trials + 3 * N * T;
  A.r = zt + T;
  B.r = A.r + 3 * nA;
  A.x = B.r + 3 * nB;
  B.x = A.x + 3 * A.m;
  A.z = B.x + 3 * B.m;
  B.z = A.z + 3 * A.m;
  A.F = B.z + 3 * B.m;
  B.F = A.F + 9 * A.m;
  // Values the groups leave out read as zero.
  for (int k = 0; k < N; ++k) ib[k] = 0;
  // Runs from A.r over r, x, z and F of both molecules, which lie in one piece to the end of the
  // block.
  for (int k = 0; k < 3 * N + 15 * (A.m + B.m); ++k) A.r[k] = 0.0;
  if (read_molecule("mol1", A, true) != 0 || read_molecule("mol2", B, true) != 0) stop();
  // 2. site frames and the repulsion table
  site_frames("mol 1", A, lz0, lmax, in.amax);
  site_frames("mol 2", B, lz0, lmax, in.amax);
  if (in.print >= 2) {
    orient_print1(A.q, A.r, A.x, A.F, A.order, nA, kMarkerScale, A.m);
    orient_print1(B.q, B.r, B.x, B.F, B.order, nB, kMarkerScale, B.m);
  }
  double table[kFrepTable];
  if (frep_in(table, stdin, "frep", kFrepTable) < 0) stopf(" $frep: no element radius p given\n");
  // 3-4. trials and their contact distances
  int failed = 0;
  for (int L = 0; L < B.m; ++L)
    for (int K = 0; K < A.m; ++K)
      for (int a = 0; a <= lz0; ++a) {
        // The turn runs fastest, then A's site, then B's. decode below inverts this formula, so
        // the two must change together.
        const int64_t t = (static_cast<int64_t>(L) * A.m + K) * (lz0 + 1) + a;
        double* XA = trials + 3 * N * t;
        double* XB = XA + 3 * nA;
        // Only A is turned, as only the relative turn about the common axis matters; B is flipped
        // to face it.
        orient_tr(XA, A.r, A.x + 3 * K, A.F + 9 * K, nA, 0, 2 * std::numbers::pi * a / (lz0 + 1));
        orient_tr(XB, B.r, B.x + 3 * L, B.F + 9 * L, nB, 1, 0.0);
        // As both sites start at z = 0, zt[t] ends as the height of B's site above A's. A failure
        // is only counted, so all trials are run and printed before the task stops.
        if (orient_zopt(zt + t, XA, XB, A.q, B.q, table, in.e, kContactTol, kContactStep, kSlopeFloor, nA, nB,
                        kContactSteps, in.print) != 0)
          ++failed;
        if (in.print >= 2) prcoord(A.q, XA, N, 0);
      }
  // 5.
  if (failed > 0) {
    std::printf(" no=%d\n", -failed);
    stop();
  }
  // 6. duplicates, mirror images included
  int U = 0;
  // Each trial is compared with the structures kept so far and joins the first that matches;
  // otherwise it is kept itself. The counts thus add up to T.
  for (int64_t t = 0; t < T; ++t) {
    const double* X = trials + 3 * N * t;
    int hit = -1;
    double value = 0.0;
    bool inverted = false;
    for (int k = 0; k < U && hit < 0; ++k) {
      const double* Y = trials + 3 * N * static_cast<int64_t>(kept[k]);
      value = molcmp(nullptr, Y, X, A.q, A.q, N, in.d0, 0);
      inverted = false;
      // The mirror image is tried only when the direct comparison fails. A match is a value from 0
      // to d0; anything else, a negative value included, is none.
      if (!(value >= 0.0 && value <= in.d0)) {
        value = molcmp(nullptr, Y, X, A.q, A.q, N, in.d0, 1);
        inverted = true;
      }
      if (value >= 0.0 && value <= in.d0) hit = k;
    }
    if (hit >= 0) {
      ++count[hit];
      // Structures are numbered from 1 here, so that the minus sign can mark a mirror image even
      // for the first.
      std::printf(" => %5d  (d=%11.8lf)\n", inverted ? -(hit + 1) : hit + 1, value);
    } else {
      kept[U] = static_cast<int32_t>(t);
      count[U++] = 1;
    }
  }
  std::printf(" unique: %d/%lld\n", U, static_cast<long long>(T));
  // 7. the main list and the structure files
  const double e0 = A.e + B.e;
  char name[kNameBytes];
  const int zero = 0;
  FILE* list = stdout;
  if (in.list[0] != '\0') {
    opened_name(name, in, in.list, &zero, 1);
    list = open_or_stop(name, "w");
  }
  std::fprintf(list, "&e=%13.10lf\n", e0);
  // Gives the site of A and the site of B, both from 1, and the turn from 0. With A.m = 2 and lz0
  // = 3, trial 10 has turn 10 % 4 = 2 and pair 10 / 4 = 2, hence A site 2 % 2 + 1 = 1 and B site 2
  // / 2 + 1 = 2.
  auto decode = [&](int k, int* v) {
    const int t = kept[k];
    v[2] = t % (lz0 + 1);
    v[0] = (t / (lz0 + 1)) % A.m + 1;
    v[1] = t / (lz0 + 1) / A.m + 1;
  };
  for (int k = 0; k < U; ++k) {
    int v[kFileValues] = {0, 0, 0, 0};
    decode(k, v);
    std::printf("ijk=%3d,%3d,%2d m=%3d z=%10.7lf%s", v[0], v[1], v[2], count[k], zt[kept[k]],
                in.file[0] == '\0' ? "\n" : " > ");
    // Without a "file" pattern no structure is written and the list holds its energy line alone.
    if (in.file[0] == '\0') continue;
    char plain[kNameBytes];
    // The list gets the name without "path"; the file is opened under the name with it.
    if (!format_name(plain, sizeof plain, in.file, v, kFileValues))
      stopf(" $orient: name from \"%s\" too long\n", in.file);
    // The weight is the share of trials equal to this structure, 6 of 24 giving 0.25, so the
    // weights of a list add up to 1 within rounding.
    std::fprintf(list, "%s w*%17.15lf\n", plain, static_cast<double>(count[k]) / T);
    if (list == stdout) std::fflush(stdout);
    opened_name(name, in, in.file, v, kFileValues);
    if (list != stdout) std::printf("%s\n", name);
    FILE* f = open_or_stop(name, "w");
    std::fputs(in.text, f);
    // Ends the user's text with a line break if it has none, so that $press starts on a line of
    // its own.
    if (in.text[0] != '\0' && in.text[std::strlen(in.text) - 1] != '\n') std::fputs("\n", f);
    // The energy of the pair is that of the separate molecules plus the repulsion e at which the
    // gap search ended.
    std::fprintf(f, "$press E=%13.10lf $end\n", e0 + in.e);
    if (in.nr >= 1) std::fprintf(f, "$press n=%d r=%10.8lf,%10.8lf $end\n", in.nr, in.r[0], in.r[1]);
    orient_print(f, A.q, trials + 3 * N * static_cast<int64_t>(kept[k]), in.set, nA, nB);
    fclose_written(f, name, "ORIENT");
  }
  if (list != stdout && std::fclose(list) != 0) stopf(" ORIENT: cannot write the list\n");
  // 8. the further lists
  if (in.nr >= 1 && in.file[0] != '\0') {
    // List i names the same structures with the same weights, but with i as the fourth value of
    // the name where the main list has 0.
    for (int i = 1; i <= in.nr; ++i) {
      list = stdout;
      if (in.list[0] != '\0') {
        char first[kNameBytes], own[kNameBytes];
        format_name(first, sizeof first, in.list, &zero, 1);
        if (!format_name(own, sizeof own, in.list, &i, 1)) stopf(" $orient: name from \"%s\" too long\n", in.list);
        opened_name(name, in, in.list, &i, 1);
        // A "list" pattern without a conversion gives the same name for every i, and "w" would
        // erase what the lists before it wrote, so "a" is used. With "l%d" the names are "l0" and
        // "l1" and each list gets its own file. Comparing before "path" is applied is enough, as
        // it adds the same text to both.
        list = open_or_stop(name, std::strcmp(first, own) == 0 ? "a" : "w");
      }
      std::fprintf(list, "&e=%13.10lf\n", e0);
      for (int k = 0; k < U; ++k) {
        int v[kFileValues];
        decode(k, v);
        v[3] = i;
        if (!format_name(name, sizeof name, in.file, v, kFileValues))
          stopf(" $orient: name from \"%s\" too long\n", in.file);
        std::fprintf(list, "%s w*%12.10lf\n", name, static_cast<double>(count[k]) / T);
      }
      if (list != stdout && std::fclose(list) != 0) stopf(" ORIENT: cannot write the list %d\n", i);
    }
  }
  // 9.
  for (int k = 0; k < U; ++k) prcoord(A.q, trials + 3 * N * static_cast<int64_t>(kept[k]), N, 0);
  arena_free(db);
  arena_free(ib);
}

}  // namespace qv
