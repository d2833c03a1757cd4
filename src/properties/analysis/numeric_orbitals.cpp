// Task NUMERIC. Each occupied orbital is tabulated per atom as the radial
// parts R(r) r^l of that atom's own basis functions, per real harmonic
// component up to l = 3, at the knots of a geometric grid from 0 to 20 bohr
// (ratio 1.1, first step 0.001/Z). The check integrates products of the
// tabulated orbitals over 26-point spheres about each atom; the printed
// matrices show how the atom's share of each orbital varies with r.
// Tests: tests/properties/numeric_orbitals_test.cpp (knot counts, exact
// values at the knots, nothing beyond 20 bohr, cell weights),
// tests/decks/properties/prop_numeric_water.in.
#include "properties/analysis/numeric_orbitals.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "dft/grids/placement.hpp"
#include "integrals/harmonics/harmonic_values.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "properties/analysis/analysis.hpp"
#include "properties/analysis/records.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace qv {

namespace {

// Numeric drives the task: the master lays out the radial grids and stores them, every process
// reads them back through rdnum, and the master fills the orbital table with NumBas before
// broadcasting it. numSff then evaluates that table through numfval on spheres about the atoms
// dealt to each process. Grids and table share one order, atom by atom and knot by knot, with the
// component next and the orbital running fastest. The grids only point into the radii vector,
// which must therefore outlive them and keep its size.
constexpr int kLmax = 3;
// Must stay (kLmax + 1)^2: NumBas strides through the table by this constant, while numfval takes
// the stride from the grid's lmax and holds its harmonics in an array of this size.
constexpr int kComponents = 16;
constexpr int kHalfWidth = 1;
constexpr double kFirstStep = 0.001;
constexpr double kOuter = 20.0;
constexpr double kRatio = 1.1;
constexpr int kSphere = 26;

}  // namespace

int numset(RadialGrid* grids, double* r, const int32_t* z, int lmax, int b, int atoms, double h, double rmax,
           double q) {
  int total = 0;
  double* at = r;
  for (int a = 0; a < atoms; ++a) {
    const int Z = z[a] > 0 ? z[a] : 0;
    // For Z = 1, h = 0.001, rmax = 20 and q = 1.1: ln 2001 / ln 1.1 = 79.75, so k = 80 and the
    // first step is 2 / (1.1^80 - 1), about 0.00098. A centre without positive charge gets k = 0,
    // a single knot at the origin.
    const int k = Z > 0 ? static_cast<int>(std::ceil(std::log(0.1 * rmax * Z / h + 1.0) / std::log(q))) : 0;
    RadialGrid& g = grids[a];
    g.k = k;
    g.b = b;
    g.lmax = lmax;
    g.entries = (lmax + 1) * (lmax + 1) * (k + 1);
    g.r = at;
    g.spare = nullptr;
    const double lq = std::log(q);
    // expm1 gives q^j - 1 without cancellation for small j. The test on k avoids 0/0 for a
    // one-knot grid.
    for (int j = 0; j <= k; ++j) at[j] = k > 0 ? rmax * std::expm1(j * lq) / std::expm1(k * lq) : 0.0;
    at += k + 1;
    total += g.entries;
  }
  return total;
}

// Each pair of atoms shares the point through a smoothed step, and the products are normalised so
// that the weights of all atoms sum to 1. A single atom gets 1. No two atoms may coincide, as
// their distance is a divisor.
double wcell(const double* coords, const double* P, int atom, int atoms) {
  std::vector<double> s(atoms, 1.0);
  auto dist = [&](const double* a, const double* b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
  };
  for (int A = 0; A < atoms; ++A)
    for (int B = 0; B < A; ++B) {
      // mu runs from -1 at B to +1 at A, so the factor with the plus sign belongs to A. For mu =
      // 0.5 the three passes give 0.6875, 0.8688 and 0.9753; with two atoms A gets a weight of
      // about 0.988 and B 0.012. On the midplane both get one half.
      double mu = (dist(P, coords + 3 * B) - dist(P, coords + 3 * A)) / dist(coords + 3 * A, coords + 3 * B);
      for (int t = 0; t < 3; ++t) mu = 0.5 * mu * (3.0 - mu * mu);
      s[B] *= 0.5 * (1.0 - mu);
      s[A] *= 0.5 * (1.0 + mu);
    }
  double sum = 0.0;
  for (double v : s) sum += v;
  return s[atom] / sum;
}

void numfval(const RadialGrid* grids, const double* coords, const double* P, const double* table, double* values,
             int Na, int atoms) {
  for (int o = 0; o < Na; ++o) values[o] = 0.0;
  int64_t offset = 0;
  for (int a = 0; a < atoms; ++a) {
    const RadialGrid& g = grids[a];
    const int nc = (g.lmax + 1) * (g.lmax + 1);
    double d[3], stack[220], Y[kComponents];
    for (int q = 0; q < 3; ++q) d[q] = P[q] - coords[3 * a + q];
    const double dist = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // The offset moves on before the skip below, so an atom that adds nothing still leaves the
    // next one at its own part of the table.
    const int64_t here = offset;
    offset += g.entries;
    // The stencil needs 2b + 2 knots, four for b = 1, so smaller grids add nothing.
    if (g.k < 2 * g.b + 1 || dist >= g.r[g.k]) continue;
    if (dist > 0.0) {
      // A unit vector goes in because the table already carries the factor r^l. The components
      // start at index 1 of stack.
      for (int q = 0; q < 3; ++q) stack[q + 1] = d[q] / dist;
    } else {
      // At the nucleus the direction is arbitrary: knot 0 has weight 1 there, and its entries with
      // l > 0 are zero.
      stack[1] = 1.0;
      stack[2] = stack[3] = 0.0;
    }
    shval0(Y, stack, g.lmax);
    int i = 0;
    while (i + 1 < g.k && g.r[i + 1] <= dist) ++i;
    // The stencil normally starts b knots below the interval and is shifted inward at the ends.
    // With k = 80 and b = 1, interval 0 uses knots 0 to 3 and interval 79 uses 77 to 80.
    int c = i - g.b;
    if (c < 0) c = 0;
    if (c > g.k - (2 * g.b + 1)) c = g.k - (2 * g.b + 1);
    for (int j = c; j < c + 2 * g.b + 2; ++j) {
      double w = 1.0;
      for (int t = c; t < c + 2 * g.b + 2; ++t)
        if (t != j) w *= (dist - g.r[t]) / (g.r[j] - g.r[t]);
      // With Na = 5, an atom starting at entry 1296, knot 2, component 3 and orbital 1, the
      // element is 5 (1296 + 32) + 15 + 1 = 6656.
      const double* block = table + int64_t{Na} * (here + int64_t{nc} * j);
      for (int comp = 0; comp < nc; ++comp)
        for (int o = 0; o < Na; ++o) values[o] += w * Y[comp] * block[int64_t{Na} * comp + o];
    }
  }
}

void wrnum(const char* record, const RadialGrid* grids, int atoms) {
  int64_t knots = 0;
  for (int a = 0; a < atoms; ++a) knots += grids[a].k + 1;
  // Each knot takes 12 bytes, 8 for its radius and 4 for its reserved integer, which stays zero
  // from the fill. One atom with k = 80 gives 1004 bytes: radii from 32, integers from 680.
  std::vector<char> bytes(32 * int64_t{atoms} + 12 * knots, 0);
  char* at = bytes.data() + 32 * int64_t{atoms};
  for (int a = 0; a < atoms; ++a) {
    // The 16 bytes are the four integers ahead of the pointers.
    std::memcpy(bytes.data() + 32 * a, &grids[a], 16);  // the pointers stay 0 in the record
    std::memcpy(at, grids[a].r, 8 * (int64_t{grids[a].k} + 1));
    at += 8 * (int64_t{grids[a].k} + 1);
  }
  disk_write(record, 0, bytes.data(), static_cast<int64_t>(bytes.size()));
}

int rdnum(const char* record, RadialGrid* grids, std::vector<double>& radii, int atoms) {
  std::vector<char> head(32 * int64_t{atoms});
  if (master) disk_read(record, 0, head.data(), static_cast<int64_t>(head.size()));
  // The headers must arrive first, since every process sizes radii from the knot counts in them.
  mpi_message(head.data(), static_cast<int64_t>(head.size()), kMsgChar, 0, 'b');
  int64_t knots = 0;
  int total = 0;
  for (int a = 0; a < atoms; ++a) {
    std::memcpy(&grids[a], head.data() + 32 * a, 16);
    knots += grids[a].k + 1;
    total += grids[a].entries;
  }
  radii.assign(knots, 0.0);
  if (master) disk_read(record, 32 * int64_t{atoms}, radii.data(), 8 * knots);
  mpi_message(radii.data(), knots, kMsgDouble, 0, 'b');
  for (int a = 0, at = 0; a < atoms; ++a) {
    // assign may have moved the storage, so the pointers are set only after it, including on the
    // master, whose grids pointed into the same vector.
    grids[a].r = radii.data() + at;
    grids[a].spare = nullptr;
    at += grids[a].k + 1;
  }
  return total;
}

void numprn(const RadialGrid* grids, const double* coords, const int32_t* z, int atoms) {
  std::puts("\n Numeric Functions:");
  for (int a = 0; a < atoms; ++a) {
    std::printf(" center %2d: atom = %3d, origin = %10.6lf,%10.6lf,%10.6lf\n", a + 1, z[a], coords[3 * a],
                coords[3 * a + 1], coords[3 * a + 2]);
    for (int j = 0; j <= grids[a].k; ++j) std::printf(" r=%10.6lf\n", grids[a].r[j]);
  }
}

void NumBas(const RadialGrid* grids, const BasisBlock* bas, double* table, const double* C, int Na, int atoms) {
  const int nbf = bas->nbf;
  std::puts("C:");
  prmat(C, nbf, Na, 0);
  int64_t offset = 0;
  for (int a = 0; a < atoms; ++a) {
    const AtomicBasisBlock* at = bas->atoms[a];
    const int f0 = bas->fatom[a], nf = at->nf;
    std::vector<double> block(int64_t{Na} * nf);
    // Only the listing uses this transposed copy of the atom's rows of C; the table below is
    // filled from C directly.
    for (int o = 0; o < Na; ++o)
      for (int f = 0; f < nf; ++f) block[int64_t{f} * Na + o] = C[int64_t{o} * nbf + f0 + f];
    std::printf("C(%d):\n", a + 1);
    prmat(block.data(), Na, nf, 0);
    for (int j = 0; j <= grids[a].k; ++j) {
      const double r = grids[a].r[j];
      double* knot = table + int64_t{Na} * (offset + int64_t{kComponents} * j);
      // Several shells of one l add into the same components, so each knot starts from zero.
      for (int64_t e = 0; e < int64_t{kComponents} * Na; ++e) knot[e] = 0.0;
      for (int s = 0; s < at->ns; ++s) {
        const int l = at->lshell[s];
        // Shells above l = 3 have no slots among the 16 components and are left out of the table.
        if (l > kLmax) continue;
        double R = 0.0;
        for (int p = 0; p < at->np; ++p) R += at->c1[int64_t{p} * at->ns + s] * std::exp(-at->exps[p] * r * r);
        // pow(0, 0) is 1, so s shells keep their value at the nucleus while higher l vanish there.
        R *= std::pow(r, l);
        for (int m = 0; m <= 2 * l; ++m) {
          const int f = at->fshell[s] + m;
          // Component m of degree l sits in slot l^2 + m: l = 2, m = 3 goes to slot 7.
          for (int o = 0; o < Na; ++o) knot[int64_t{Na} * (l * l + m) + o] += R * C[int64_t{o} * nbf + f0 + f];
        }
      }
      std::printf("%12.8lf      ", r);
      prmat(knot, 1, kComponents * Na, 0);
    }
    offset += grids[a].entries;
  }
}

void numSff(const RadialGrid* grids, const double* coords, const double* table, double* S, int Na, int atoms) {
  const int64_t np = packed_size(Na);
  std::vector<double> pts(3 * kSphere), w(kSphere), phi(Na), total(np, 0.0);
  double axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int a = 0; a < atoms; ++a) {
    if (a % Nproc != Iproc || grids[a].k < 2) continue;
    // Knot 0 has no sphere, and at the last knot numfval already drops the atom's own part.
    for (int j = 1; j < grids[a].k; ++j) {
      const double r = grids[a].r[j];
      angq(pts.data(), w.data(), coords + 3 * a, axes, kSphere, r, r * r);
      // S is cleared for every sphere, so each printed matrix belongs to one radius only.
      for (int64_t e = 0; e < np; ++e) S[e] = 0.0;
      for (int p = 0; p < kSphere; ++p) {
        // The values include the contributions of all atoms in reach of the point, not just those
        // of the atom at the centre.
        numfval(grids, coords, pts.data() + 3 * p, table, phi.data(), Na, atoms);
        for (int i = 0; i < Na; ++i)
          for (int k = 0; k <= i; ++k) S[packed_size(i) + k] += w[p] * phi[i] * phi[k];
      }
      std::printf("r=%12.8lf\n", r);
      prmat(S, Na, 0, 0);
      for (int64_t e = 0; e < np; ++e) total[e] += S[e];
    }
  }
  // Every process takes part in this sum, also one that was dealt no atom, and Na must agree among
  // them.
  mpi_message(total.data(), np, kMsgDouble, 0, '+');
}

void Numeric() {
  MoleculeBlock* mol = rdmol(1, rec::kMolecule);
  const int atoms = mol->natom;
  std::vector<RadialGrid> grids(atoms);
  std::vector<double> radii;
  if (master) {
    int64_t knots = 0;
    for (int a = 0; a < atoms; ++a) {
      const int Z = mol->z[a] > 0 ? mol->z[a] : 0;
      // The count repeats the formula in numset, which writes k + 1 radii per atom without a
      // bound; the two must change together.
      knots += (Z > 0 ? static_cast<int>(std::ceil(std::log(0.1 * kOuter * Z / kFirstStep + 1.0) / std::log(kRatio)))
                      : 0) + 1;
    }
    radii.resize(knots);
    numset(grids.data(), radii.data(), mol->z, kLmax, kHalfWidth, atoms, kFirstStep, kOuter, kRatio);
    wrnum(props::kRadial, grids.data(), atoms);
  }
  // Every process reads the grids back as the master broadcasts them.
  const int32_t N = rdnum(props::kRadial, grids.data(), radii, atoms);
  int32_t Na = 0;
  if (master) {
    std::printf("\n Numeric Parameters: %6d\n", N);
    numprn(grids.data(), mol->xyz, mol->z, atoms);
    int32_t nab[2] = {0, 0};
    disk_read(props::kNa, 0, nab, sizeof nab);
    Na = nab[0];
  }
  // Every process needs Na before it can size its table for the later broadcast.
  mpi_message(&Na, 1, kMsgInt32, 0, 'b');
  BasisBlock* bas = rdbas(1, props::kBasis, mol);
  std::vector<double> table(int64_t{N} * Na, 0.0);
  if (master) {
    std::vector<double> C(int64_t{bas->nbf} * Na);
    disk_read(props::kCa, 0, C.data(), 8 * int64_t{bas->nbf} * Na);
    NumBas(grids.data(), bas, table.data(), C.data(), Na, atoms);
  }
  mpi_message(table.data(), static_cast<int64_t>(table.size()), kMsgDouble, 0, 'b');
  // Sphere integrals, atoms dealt out to the processes in turn.
  std::vector<double> S(packed_size(Na));
  numSff(grids.data(), mol->xyz, table.data(), S.data(), Na, atoms);
  // The grid record serves only this run and is removed once the integrals are done.
  if (master) disk_free(props::kRadial);
  std::fflush(stdout);
  arena_free(mol);
}

}  // namespace qv
