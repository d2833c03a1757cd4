// Confinement and anchor restraints, added to every energy by Energy on the
// master after the method has written its result records.
//
// Confinement of L internal coordinates q about targets t with force
// constants h: d = q - t (torsions wrapped, so a torsion takes the short arc),
// Z = sum h d^2, rho = sqrt(Z), and with a second value set w the unit
// direction u = h w / sqrt(sum h w^2) and C = u.d:
//   p(1) <= 0   e = p(2) Z/2                            (harmonic well)
//   p(1) > 0    e = p(1) p(2) (rho - p(1))^2 / rho      (shell of radius p(1))
//   M >= 2      e += p(3) (1 - C/rho)                   (keeps d along w)
// Gradient dE/dx = e_Z 2 B^T(h d) + e_C B^T u; Hessian from e_ZZ, e_ZC and the
// curvature of the coordinates. At rho = 0 the direction term and its
// derivatives are taken as their limit 0 along d; the shell is not defined
// there and stops the run (at input when the targets start at the current
// values). A direction set of zero weighted norm stops at input.
// Anchor: e = min over rotations of sum (h_i/2) |(x_i - xbar) - R (o_i - obar)|^2
// (moldist), so rigid motion of the anchored atoms costs nothing.
//
// Input tables:
//   $confine  k  int x 5 per coordinate  type and atoms (1-based; 0 unused)   none
//             m  int                      value sets M                           1
//             o  double x L M             targets, then direction (Angstrom,    -1000 (current), 0
//                                         degrees)
//             h  double x L               force constants                        0
//             p  double x 3               shape p(1), p(2), p(3)                 0, 1, 0
//   $anchor   k  int x atoms              1-based atom numbers                   1, 2, 3, ...
//             o  double x 3 per entry     reference positions                    0
//             h  double x 1 per entry     force constants                        0
//             u  word, <= 7 characters    "a..." Angstrom, else bohr             a
// The anchored atoms are the leading entries with an atom number of at least
// 1 and a force constant above 0.
//
// Records (master): confine.L, confine.M (int32, always), confine.k
// (CoordList, 5L+5 int32), confine.o (L M doubles, bohr and radians),
// confine.h (L), confine.p (3), confine.r (L: values at the last evaluation),
// confine.g (L, reserved); anchor.N (int32, always), anchor.k (N int32,
// 0-based), anchor.o (3N, bohr), anchor.h (N).
//
// Tests: tests/geometry/energy/restraints_test.cpp and the decks
// tests/decks/restraint_*.in.
#include "geometry/energy/restraints.hpp"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "geometry/coordinates/b_matrix.hpp"
#include "geometry/coordinates/coordinate_list.hpp"
#include "geometry/coordinates/coordinates.hpp"
#include "geometry/coordinates/fixed_coordinates.hpp"
#include "geometry/energy/records.hpp"
#include "geometry/structures/structure_distance.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

constexpr const char* kMolecule = "Molecule";
constexpr int kUnitBytes = 256;  // room to name a unit word that is too long
constexpr int kUnitMax = 7;

int32_t read_count(const char* record) {
  int32_t n = 0;
  disk_read(record, 0, &n, sizeof n);
  return n;
}

void write_count(const char* record, int32_t n) { disk_write(record, 0, &n, sizeof n); }

// Squared weighted norm of the direction set 2 (sum h w^2).
double direction_norm2(const double* h, const double* w, int L) {
  double s = 0.0;
  for (int k = 0; k < L; ++k) s += h[k] * w[k] * w[k];
  return s;
}

// Shape of the restraint as a function of Z and C, with its derivatives.
struct Shape {
  double e = 0, dZ = 0, dZZ = 0, dC = 0, dZC = 0;
};

Shape shape(const double* p, double Z, double C, bool direction) {
  Shape s;
  const double rho = Z > 0 ? std::sqrt(Z) : 0.0;
  if (p[0] <= 0) {
    s.e = p[1] * Z / 2;
    s.dZ = p[1] / 2;
  } else {
    if (!(Z > 0))
      stopf(" $confine: the geometry lies on the targets, where the shell p(1) = %g is not defined\n", p[0]);
    const double pp = p[0] * p[1];
    s.e = pp * (rho - p[0]) * (rho - p[0]) / rho;
    s.dZ = pp * (0.5 - p[0] * p[0] / (2 * Z)) / rho;
    s.dZZ = pp * (3 * p[0] * p[0] / (4 * Z) - 0.25) / (Z * rho);
  }
  if (direction && Z > 0) {
    s.e += p[2] * (1 - C / rho);
    s.dZ += p[2] * C / (2 * Z * rho);
    s.dZZ -= 3 * p[2] * C / (4 * Z * Z * rho);
    s.dC = -p[2] / rho;
    s.dZC = p[2] / (2 * Z * rho);
  }
  return s;
}

// The "confine" group: records, checks and the table.
void read_confine(const MoleculeBlock* mol) {
  double p[3] = {0.0, 1.0, 0.0};
  int M = 0;
  int32_t* list = nullptr;
  double* values = nullptr;
  double* h = nullptr;
  const int L = inpfix(&M, &list, &values, &h, p, mol->xyz, "confine", "m", "k", "o", "h", "p", mol->natom);
  write_count(energy_rec::kConfineL, L);
  write_count(energy_rec::kConfineM, L > 0 ? M : 0);
  if (L <= 0) return;

  for (int k = 0; k < L; ++k)
    if (h[k] < 0 && (p[0] > 0 || M >= 2))
      stopf(" $confine h: force constant %d is %g; the shell and the direction need h >= 0\n", k + 1, h[k]);
  if (M >= 2 && !(direction_norm2(h, values + L, L) > 0))
    stopf(" $confine o: the direction (value set 2) has zero weighted norm\n");
  if (p[0] > 0) {
    double* d = arena_alloc<double>(L);
    CoordVal(d, nullptr, nullptr, mol->xyz, list);
    double Z = 0.0;
    for (int k = 0; k < L; ++k) d[k] -= values[k];
    ang2pi(d, list);
    for (int k = 0; k < L; ++k) Z += h[k] * d[k] * d[k];
    arena_free(d);
    if (!(Z > 0))
      stopf(" $confine p: the shell p(1) = %g needs targets apart from the start geometry (weighted deviation 0)\n",
            p[0]);
  }

  disk_write(energy_rec::kConfineK, 0, list, kCoordEntry * static_cast<int64_t>(L + 1) * sizeof(int32_t));
  disk_write(energy_rec::kConfineO, 0, values, static_cast<int64_t>(L) * M * sizeof(double));
  disk_write(energy_rec::kConfineH, 0, h, static_cast<int64_t>(L) * sizeof(double));
  disk_write(energy_rec::kConfineP, 0, p, sizeof p);
  disk_alloc(energy_rec::kConfineR, static_cast<int64_t>(L) * sizeof(double));
  disk_alloc(energy_rec::kConfineG, static_cast<int64_t>(L) * sizeof(double));
  std::printf("\n p=%12.8lf,%12.8lf,%12.8lf\n", p[0], p[1], p[2]);
  if (M >= 2)
    princo(list, L, {{"h", h, 0}, {"o", values, 1}, {"t", values + L, 1}});
  else
    princo(list, L, {{"h", h, 0}, {"o", values, 1}});
  arena_free(list);
}

// The "anchor" group.
void read_anchor(const MoleculeBlock* mol) {
  const int natom = mol->natom;
  int32_t* atoms = arena_alloc<int32_t>(natom);
  double* ref = arena_alloc<double>(4 * static_cast<int64_t>(natom));
  double* h = ref + 3 * static_cast<int64_t>(natom);
  for (int a = 0; a < natom; ++a) atoms[a] = a + 1;
  clear(ref, 4 * static_cast<int64_t>(natom), 0.0);
  char unit[kUnitBytes] = "a";
  const int rc = namelist(stdin, "anchor",
                          {{"k", kGroupInt, natom, atoms},
                           {"o", kGroupReal, 3 * natom, ref},
                           {"h", kGroupReal, natom, h},
                           {"u", kGroupText, kUnitBytes, unit}});
  if (rc != 0) stop();
  if (std::strlen(unit) > kUnitMax)
    stopf(" $anchor u: unit word '%s' is longer than %d characters\n", unit, kUnitMax);
  for (int a = 0; a < natom; ++a)
    if (atoms[a] > natom) stopf(" $anchor k: entry %d names atom %d (1 to %d allowed)\n", a + 1, atoms[a], natom);
  int N = 0;
  while (N < natom && atoms[N] - 1 >= 0 && h[N] > 0) ++N;
  if (std::tolower(static_cast<unsigned char>(unit[0])) == 'a') scale(ref, 3 * static_cast<int64_t>(N), kCoordBohrPerAngstrom);
  for (int a = 0; a < N; ++a) atoms[a] -= 1;
  write_count(energy_rec::kAnchorN, N);
  if (N > 0) {
    disk_write(energy_rec::kAnchorK, 0, atoms, static_cast<int64_t>(N) * sizeof(int32_t));
    disk_write(energy_rec::kAnchorO, 0, ref, 3 * static_cast<int64_t>(N) * sizeof(double));
    disk_write(energy_rec::kAnchorH, 0, h, static_cast<int64_t>(N) * sizeof(double));
    std::printf("\n anchor: n=%d\n", N);
  }
  arena_free(atoms);
}

}  // namespace

void inpcon() {
  if (!master) return;
  MoleculeBlock* mol = rdmol(0, kMolecule);
  read_confine(mol);
  read_anchor(mol);
  arena_free(mol);
}

void Econfine(const char* molecule, const char* energy, const char* gradient, const char* hessian, const char* k,
              const char* o, const char* h, const char* r, const char* g, const char* p, const char* L_record,
              const char* M_record, int level, int print) {
  (void)g;  // the spare record is never accessed
  if (!master) return;
  const int L = read_count(L_record);
  const int M = read_count(M_record);
  if (L <= 0 || M <= 0) return;
  MoleculeBlock* mol = rdmol(0, molecule);
  const int n = 3 * mol->natom;
  const int64_t nl = L;
  const int64_t npack = packed_size(n);
  const bool grad = level >= 1, hess = level >= 2;

  int32_t* list = arena_alloc<int32_t>(kCoordEntry * (nl + 1));
  double* values = arena_alloc<double>(nl * M + 6 * nl + 3 + (grad ? 2 * static_cast<int64_t>(n) : 0) +
                                       (grad ? kCoordB * nl : 0) + (hess ? kCoordB2 * nl + npack : 0));
  double* fc = values + nl * M;
  double* q = fc + nl;
  double* d = q + nl;
  double* u = d + nl;
  double* t = u + nl;
  double* gk = t + nl;
  double* shape_p = gk + nl;
  double* a = shape_p + 3;
  double* b = a + (grad ? n : 0);
  double* B = b + (grad ? n : 0);
  double* B2 = B + (grad ? kCoordB * nl : 0);
  double* H = B2 + (hess ? kCoordB2 * nl : 0);

  disk_read(k, 0, list, kCoordEntry * (nl + 1) * sizeof(int32_t));
  disk_read(o, 0, values, nl * M * sizeof(double));
  disk_read(h, 0, fc, nl * sizeof(double));
  disk_read(p, 0, shape_p, 3 * sizeof(double));
  double E = 0.0;
  disk_read(energy, 0, &E, sizeof E);

  const bool direction = M >= 2;
  if (direction) {
    const double norm2 = direction_norm2(fc, values + nl, L);
    if (!(norm2 > 0)) stopf(" $confine o: the direction (value set 2) has zero weighted norm\n");
    const double f = 1.0 / std::sqrt(norm2);
    for (int c = 0; c < L; ++c) u[c] = fc[c] * values[nl + c] * f;
  }
  CoordVal(q, grad ? B : nullptr, hess ? B2 : nullptr, mol->xyz, list);
  for (int c = 0; c < L; ++c) d[c] = q[c] - values[c];
  ang2pi(d, list);
  double Z = 0.0, C = 0.0;
  for (int c = 0; c < L; ++c) Z += fc[c] * d[c] * d[c];
  if (direction)
    for (int c = 0; c < L; ++c) C += u[c] * d[c];
  const Shape s = shape(shape_p, Z, C, direction);

  E += s.e;
  disk_write(energy, 0, &E, sizeof E);
  if (grad) {
    double* G = arena_alloc<double>(n);
    disk_read(gradient, 0, G, n * sizeof(double));
    for (int c = 0; c < L; ++c) t[c] = 2.0 * fc[c] * d[c];
    clear(a, n, 0.0);
    CoordMul(B, a, t, list, 1);
    add(G, a, n, s.dZ);
    if (direction) {
      clear(b, n, 0.0);
      CoordMul(B, b, u, list, 1);
      add(G, b, n, s.dC);
    }
    disk_write(gradient, 0, G, n * sizeof(double));
    arena_free(G);
  }
  if (hess) {
    disk_read(hessian, 0, H, npack * sizeof(double));
    mulvm(H, a, a, n, n, 0, s.dZZ, 1.0);
    if (direction) mulvm(H, a, b, n, n, 0, 2.0 * s.dZC, 1.0);
    for (int c = 0; c < L; ++c) t[c] = 2.0 * s.dZ * fc[c];
    CoordXX(H, B, B, t, list, n, L, 0);
    for (int c = 0; c < L; ++c) gk[c] = 2.0 * s.dZ * fc[c] * d[c] + (direction ? s.dC * u[c] : 0.0);
    CoordXXr(H, B2, gk, list, n, L, 0);
    disk_write(hessian, 0, H, npack * sizeof(double));
  }
  disk_write(r, 0, q, nl * sizeof(double));
  if (print != 0) {
    const double rho = Z > 0 ? std::sqrt(Z) : 0.0;
    std::printf("\nz=%12.8lf t=%12.8lf e=%12.8lf\n", rho, direction && rho > 0 ? C / rho : 0.0, s.e);
    princo(list, L, {{"r", q, 1}, {"s", d, 1}});
  }
  arena_free(mol);
}

void Eanchor(const char* molecule, const char* energy, const char* gradient, const char* hessian, const char* k,
             const char* o, const char* h, const char* N_record, int level, int print) {
  (void)hessian;  // the anchor adds no Hessian term
  if (!master) return;
  const int N = read_count(N_record);
  if (N <= 0) return;
  MoleculeBlock* mol = rdmol(0, molecule);
  const int n = 3 * mol->natom;
  const int64_t nn = N;
  int32_t* atoms = arena_alloc<int32_t>(nn);
  double* w = arena_alloc<double>(13 * nn + (level >= 1 ? n : 0));
  double* ref = w + nn;
  double* x = ref + 3 * nn;
  double* gref = x + 3 * nn;
  double* gcur = gref + 3 * nn;
  double* G = gcur + 3 * nn;
  disk_read(k, 0, atoms, nn * sizeof(int32_t));
  disk_read(h, 0, w, nn * sizeof(double));
  disk_read(o, 0, ref, 3 * nn * sizeof(double));
  double E = 0.0;
  disk_read(energy, 0, &E, sizeof E);
  animov(x, mol->xyz, atoms, 3, N);
  scale(w, nn, 0.5);
  double e = 0.0;
  moldist(&e, gref, gcur, ref, x, w, N, 0);
  E += e;
  disk_write(energy, 0, &E, sizeof E);
  if (level >= 1) {
    disk_read(gradient, 0, G, n * sizeof(double));
    double* rows = x;  // the gathered positions are no longer needed
    animov(rows, G, atoms, 3, N);
    add(rows, gcur, 3 * nn, 1.0);
    ainmov(G, rows, atoms, 3, N);
    disk_write(gradient, 0, G, n * sizeof(double));
  }
  if (print != 0) {
    std::printf("\n anchor: e=%10.8lf g=%10.8lf\n", e, std::sqrt(dot(gcur, gcur, 3 * nn)));
    std::printf(" g:\n");
    prmat(gref, 3, N, 8);
  }
  arena_free(mol);
}

}  // namespace qv
