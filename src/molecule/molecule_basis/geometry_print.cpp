// Geometry printing: prcoord, przmat, prn_conn_1, prvec.
//
// prcoord lists the pairs i, j whose distance d is below the listing sum
// R_i + R_j + 2 R_i R_j / (R_i + R_j) (listing radii in bohr, 0 for Z <= 0;
// a pair of two such atoms is never listed). Every pair appears in the rows
// of both atoms; rows wrap after four entries.
// przmat writes the group in the syntax of the molecule parser: Z-matrix
// values are the current distances, angles and torsions (coord1, coord2,
// coord3), the torsion with the sign of the Z-matrix placement, so that the
// group read back gives the same coordinates.
//
// Tests: tests/molecule/molecule_basis/geometry_print_test.cpp (exact texts, read-back).
#include "molecule/molecule_basis/geometry_print.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "geometry/coordinates/internal_coordinates.hpp"
#include "molecule/molecule_basis/connectivity.hpp"
#include "molecule/molecule_basis/elements.hpp"
#include "molecule/molecule_basis/molecule_parser.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

constexpr double kRadToDeg = 180.0 / std::numbers::pi;  // 57.29577951308232
constexpr int kLabelBytes = 8;                          // labels of at most 7 characters
constexpr int kRowEntries = 4;                          // distances per line of the table
constexpr int kBlockColumns = 5;                        // vectors per block of prvec

// Atom label: symbol of |Z| and the running number among atoms of that |Z|.
void make_labels(char* labels, const int32_t* z, int n) {
  int running[kMaxZ + 1] = {};
  for (int i = 0; i < n; i++) {
    int az = std::abs(z[i]);
    if (az > kMaxZ) az = kMaxZ;
    char full[32];
    std::snprintf(full, sizeof full, "%s%d", atsymb(az), ++running[az]);
    char* label = labels + kLabelBytes * static_cast<int64_t>(i);
    std::memcpy(label, full, kLabelBytes - 1);
    label[kLabelBytes - 1] = '\0';
  }
}

void print_formula(const int32_t* z, int n) {
  int count[kMaxElement + 1] = {};
  for (int i = 0; i < n; i++) {
    const int zz = z[i] > 0 ? z[i] : 0;
    if (zz <= kMaxElement) count[zz]++;
  }
  std::printf("  formula: ");
  for (int zz = 0; zz <= kMaxElement; zz++) {
    if (count[zz] == 0) continue;
    std::printf("%s", zz == 0 ? "__" : atsymb(zz));
    if (count[zz] != 1) std::printf("%d", count[zz]);
  }
  std::printf("\n");
}

void print_distances(const int32_t* z, const double* xyz, int n) {
  char* labels = arena_alloc<char>(kLabelBytes * static_cast<int64_t>(n));
  make_labels(labels, z, n);
  std::printf("  internuclear distances:");
  double largest = 0;
  for (int64_t i = 0; i < n; i++) {
    std::printf("\n  %-5s |", labels + kLabelBytes * i);
    const double ri = listing_radius(z[i]);
    int entries = 0;
    for (int64_t j = 0; j < n; j++) {
      if (j == i) continue;
      const double d = coord1(xyz + 3 * i, xyz + 3 * j);
      if (d > largest) largest = d;
      const double rj = listing_radius(z[j]);
      const double sum = ri + rj;
      const double limit = sum > 0 ? sum + 2 * ri * rj / sum : 0.0;
      if (!(limit > d)) continue;
      const char* separator = entries > 0 && entries % kRowEntries == 0 ? "\n        |  " : "  ";
      std::printf("%s%-5s: %7.5lf", separator, labels + kLabelBytes * j, d * kBohrAngstrom);
      entries++;
    }
  }
  std::printf("\n");
  std::printf("     largest = %10.5lf\n", largest * kBohrAngstrom);
  arena_free(labels);
}

// " charge=%d" and " mult=%d" behind the prefix, only when not 0 and 1.
void charge_line(FILE* f, const char* prefix, int charge, int mult) {
  if (charge == 0 && mult == 1) return;
  std::fprintf(f, "%s", prefix);
  if (charge != 0) std::fprintf(f, " charge=%d", charge);
  if (mult != 1) std::fprintf(f, " mult=%d", mult);
  std::fprintf(f, "\n");
}

const char* label_of(const char* labels, int64_t atom) { return labels + static_cast<int64_t>(kMolLabelBytes) * atom; }
int label_length(const char* label) { return static_cast<int>(strnlen(label, kMolLabelBytes)); }

// "set=" line before an atom whose basis-set name differs from the previous
// atom's (the first atom: when its name is not empty).
void set_line(FILE* f, const char* prefix, const MoleculeBlock* m, int64_t atom) {
  const char* name = label_of(m->setname, atom);
  const int len = label_length(name);
  if (atom == 0) {
    if (len == 0) return;
  } else {
    const char* before = label_of(m->setname, atom - 1);
    if (label_length(before) == len && std::memcmp(before, name, len) == 0) return;
  }
  std::fprintf(f, "%s set=%.*s\n", prefix, len, name);
}

void bond_list(FILE* f, const int32_t* bonds, const int32_t* orders, int k) {
  for (int s = 0; s < k && bonds[s] != -1; s++) {
    std::fprintf(f, s == 0 ? "  k=%d" : ",%d", bonds[s] + 1);
    if (orders[s] != 1) std::fprintf(f, "(%d)", orders[s]);
  }
}

void atom_bonds(FILE* f, const MoleculeBlock* m, int64_t atom) {
  const int64_t slot = static_cast<int64_t>(m->maxbond) * atom;
  bond_list(f, m->bonds + slot, m->bondorder + slot, m->maxbond);
}

// Z-matrix entries of atom e (e >= 1): 1, 2 or 3 entries of five ints.
const int32_t* zmat_entries(const MoleculeBlock* m, int e) {
  if (e == 1) return m->zmat;
  if (e == 2) return m->zmat + 5;
  return m->zmat + 15 * static_cast<int64_t>(e - 2);
}

// The entry's last atom: the reference printed on the line.
int entry_reference(const int32_t* entry) { return entry[entry[0] + 1]; }

// Whether every atom's entries describe its line as the parser writes them:
// a stretch first, then a stretch or a bend, then any type, each starting at
// the atom and referring to earlier atoms only. Anything else is printed in
// the Cartesian form rather than read out of range.
bool zmat_usable(const MoleculeBlock* m) {
  if (m->zmat[0] == 0) return false;
  for (int e = 1; e < m->nbase; e++) {
    const int32_t* entries = zmat_entries(m, e);
    const int count = e < 3 ? e : 3;
    for (int c = 0; c < count; c++) {
      const int32_t* entry = entries + 5 * c;
      const int type = entry[0];
      const int max_type = c == 0 ? 1 : c == 1 ? 2 : 3;
      if (type < 1 || type > max_type || entry[1] != e) return false;
      for (int a = 2; a <= type + 1; a++) {
        if (entry[a] < 0 || entry[a] >= e) return false;
      }
    }
  }
  return true;
}

// Value of one entry in the print unit: distance times f, angles in degrees.
double entry_value(const MoleculeBlock* m, const int32_t* entry, double f) {
  auto at = [m](int a) { return m->xyz + 3 * static_cast<int64_t>(a); };
  switch (entry[0]) {
    case 1:
      return coord1(at(entry[1]), at(entry[2])) * f;
    case 2:
      return coord2(at(entry[1]), at(entry[2]), at(entry[3])) * kRadToDeg;
    default:
      return coord3(at(entry[1]), at(entry[2]), at(entry[3]), at(entry[4])) * kRadToDeg;
  }
}

// "  %3d  %12.8lf" for a distance, "  %3d  %12.6lf" for an angle; the
// reference is negative where the entry replaces a bend (position 1) or a
// torsion (position 2) by a simpler kind, as in the input.
void print_pair(FILE* f, const MoleculeBlock* m, const int32_t* entry, int position, double unit) {
  const int full_type = position + 1;
  const int ref = (entry[0] < full_type ? -1 : 1) * (entry_reference(entry) + 1);
  if (entry[0] == 1)
    std::fprintf(f, "  %3d  %12.8lf", ref, entry_value(m, entry, unit));
  else
    std::fprintf(f, "  %3d  %12.6lf", ref, entry_value(m, entry, unit));
}

void cartesian_atoms(FILE* f, const MoleculeBlock* m, const char* prefix, double unit) {
  std::fprintf(f, "%s cartesian\n", prefix);
  for (int64_t i = 0; i < m->nbase; i++) {
    const int frag = m->frag[i];
    if (i == 0) {
      if (m->nfrag > 1) charge_line(f, prefix, m->fragcharge[frag + 1], m->fragmult[frag + 1]);
    } else if (frag != m->frag[i - 1]) {
      if (frag > 0) std::fprintf(f, "%s /\n", prefix);
      if (m->nfrag > 1) charge_line(f, prefix, m->fragcharge[frag + 1], m->fragmult[frag + 1]);
    }
    set_line(f, prefix, m, i);
    const double* x = m->xyz + 3 * i;
    std::fprintf(f, "%s %3d   %12.8lf %12.8lf %12.8lf", prefix, m->z[i], x[0] * unit, x[1] * unit, x[2] * unit);
    const char* type = label_of(m->atomtype, i);
    if (label_length(type) > 0) std::fprintf(f, " type=%.*s", label_length(type), type);
    atom_bonds(f, m, i);
    std::fprintf(f, "\n");
  }
}

void zmatrix_atoms(FILE* f, const MoleculeBlock* m, const char* prefix, double unit) {
  // Blanks before " type=" that line the type up with the longest line form.
  constexpr int kTypePad[3] = {57, 38, 19};
  std::fprintf(f, "%s z-matrix\n", prefix);
  for (int e = 0; e < m->nbase; e++) {
    set_line(f, prefix, m, e);
    std::fprintf(f, "%s %3d", prefix, m->z[e]);
    if (e >= 1) {
      const int32_t* entries = zmat_entries(m, e);
      std::fprintf(f, "  %3d  %12.8lf", entries[2] + 1, entry_value(m, entries, unit));
      for (int c = 1; c < (e < 3 ? e : 3); c++) print_pair(f, m, entries + 5 * c, c, unit);
    }
    const char* type = label_of(m->atomtype, e);
    const int len = label_length(type);
    if (len > 0) {
      if (e < 3)
        std::fprintf(f, "%*s type=%.*s", kTypePad[e], "", len, type);
      else
        std::fprintf(f, " type=%.*s", len, type);
    }
    atom_bonds(f, m, e);
    std::fprintf(f, "\n");
  }
}

void print_value(double v) {
  constexpr int kWidth = 10;
  if (std::fabs(v) > 1)
    std::printf(" %#*.*g", kWidth, 8, v);
  else
    std::printf(" %*.*lf", kWidth, 7, v);
}

}  // namespace

void prcoord(const int32_t* z, const double* xyz, int n, int full) {
  std::printf("\n Atomic Coordinates:\n");
  for (int64_t i = 0; i < n; i++) {
    const double* x = xyz + 3 * i;
    std::printf(" %3d   %12.8lf %12.8lf %12.8lf\n", z[i], x[0] * kBohrAngstrom, x[1] * kBohrAngstrom,
                x[2] * kBohrAngstrom);
  }
  std::printf(" #\n");
  if (full && n > 1) {
    print_formula(z, n);
    print_distances(z, xyz, n);
  }
  std::printf("\n");
  std::fflush(stdout);
}

void przmat(FILE* stream, const MoleculeBlock* m, const char* prefix, int cartesian) {
  const double unit = m->bohrout == 1 ? 1.0 : kBohrAngstrom;
  std::fprintf(stream, "%s$molecule\n", prefix);
  charge_line(stream, prefix, m->fragcharge[0], m->fragmult[0]);
  if (m->bohrout) std::fprintf(stream, "%s unit=b\n", prefix);
  if (m->ncell != 1) {
    std::fprintf(stream, "%s periodic\n", prefix);
    std::fprintf(stream, "%s %12.8lf %12.8lf %12.8lf\n", prefix, m->cell[0] * unit, m->cell[1] * unit,
                 m->cell[2] * unit);
    std::fprintf(stream, "%s %12.8lf %12.8lf %12.8lf\n", prefix, m->cell[3] * kRadToDeg, m->cell[4] * kRadToDeg,
                 m->cell[5] * kRadToDeg);
    std::fprintf(stream, "%s %3d %3d %3d\n", prefix, m->ncellrep[0], m->ncellrep[1], m->ncellrep[2]);
  }
  if (cartesian || !zmat_usable(m))
    cartesian_atoms(stream, m, prefix, unit);
  else
    zmatrix_atoms(stream, m, prefix, unit);
  std::fprintf(stream, "%s$end\n", prefix);
}

void prn_conn_1(FILE* stream, const int32_t* bonds, const int32_t* orders, int k, int atom) {
  const int64_t slot = static_cast<int64_t>(k) * atom;
  bond_list(stream, bonds + slot, orders + slot, k);
  std::fprintf(stream, "\n");
}

void prvec(const double* V, const double* e, int m, int n) {
  for (int j0 = 0; j0 < n; j0 += kBlockColumns) {
    const int j1 = j0 + kBlockColumns < n ? j0 + kBlockColumns : n;
    for (int j = j0; j < j1; j++) std::printf("%*d   ", 8, j + 1);
    std::printf("\n");
    if (e) {
      for (int j = j0; j < j1; j++) print_value(e[j]);
      std::printf("\n\n");
    }
    for (int64_t c = 0; c < m; c++) {
      for (int64_t j = j0; j < j1; j++) print_value(V[j * m + c]);
      std::printf("\n");
    }
    std::printf("\n");
  }
}

}  // namespace qv
