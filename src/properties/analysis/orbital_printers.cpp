// Orbital printers. The Molden file lists the atoms in bohr, the contracted
// shells with coefficients of normalised primitives (c sqrt(int r^2l
// exp(-2 a r^2) d3r), the inverse of the primitive's norm factor) and the
// orbitals over the spherical functions ("[5D]"); the p functions, stored
// z, x, y (m = 0, +1, -1), are written x, y, z as the format wants.
// Tests: tests/properties/orbital_printers_test.cpp.
#include "properties/analysis/orbital_printers.hpp"

#include <cmath>
#include <cstdio>

#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/elements.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "molecule/molecule_basis/radial_integrals.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// Writes orbital tables and Molden text to standard output from coefficients stored column by
// column. pr4vec prints arrays handed to it and sends its numbers through value, which keeps the
// columns aligned. prnmorb runs on the master: it loads the molecule and basis, writes atoms and
// shells, then calls molden_set once for a restricted set or once per spin. molden_set works on a
// scratch copy read from the record store, so its reordering leaves the stored orbitals as they
// were.
constexpr int kBlock = 4;  // columns per block of pr4vec
constexpr const char kShellLetters[] = "spdfghij";

// Sizes up to and including 1 get six decimals, larger ones seven significant digits; the # flag
// keeps trailing zeros, so 12.5 prints as 12.50000.
void value(double v) {
  if (std::fabs(v) > 1.0)
    std::printf(" %#9.7g", v);
  else
    std::printf(" %9.6lf", v);
}

// One orbital set of the Molden file.
void molden_set(const BasisBlock* bas, const char* C, const char* e, const char* prefix, const char* spin, int n,
                int count, int na, int nb, bool restricted, bool alpha, int energy_mode) {
  // One allocation holds the n x count coefficients followed by the count values of e, so the
  // single free at the end releases both. The extra element keeps the size above zero when count
  // is 0.
  double* c = arena_alloc<double>(int64_t{n} * count + count + 1);
  double* v = c + int64_t{n} * count;
  if (count > 0) {
    disk_read(C, 0, c, 8 * int64_t{n} * count);
    disk_read(e, 0, v, 8 * int64_t{count});
  }
  for (int i = 0; i < count; ++i) {
    double* col = c + int64_t{n} * i;
    double occ, ene;
    if (energy_mode == 0) {
      occ = v[i];
      ene = 0.0;
    } else {
      ene = energy_mode > 0 ? v[i] : 0.0;
      // A restricted orbital counts both spins: with na = 5 and nb = 4, orbitals 0 to 3 get 2,
      // orbital 4 gets 1 and the rest 0.
      if (restricted)
        occ = (i < na) + (i < nb);
      else
        occ = i < (alpha ? na : nb) ? 1.0 : 0.0;
    }
    std::printf("%sSym=C1\n%sEne=%14.7lf\n%sSpin=%s\n%sOccup=%10.8lf\n", prefix, prefix, ene, prefix, spin, prefix,
                occ);
    for (int a = 0; a < bas->natom; ++a) {
      const AtomicBasisBlock* at = bas->atoms[a];
      for (int s = 0; s < at->ns; ++s) {
        if (at->lshell[s] != 1) continue;
        double* p = col + bas->fatom[a] + at->fshell[s];
        // The shift overwrites p[0] first, so z has to be saved before it.
        const double z = p[0];
        p[0] = p[1];
        p[1] = p[2];
        p[2] = z;
      }
    }
    for (int k = 0; k < n; ++k) std::printf("%s%4d %12.8lf\n", prefix, k + 1, col[k]);
  }
  arena_free(c);
}

}  // namespace

void pr4vec(const double* first, const double* second, const double* e, int rows, int columns) {
  for (int j0 = 0; j0 < columns; j0 += kBlock) {
    const int j1 = j0 + kBlock < columns ? j0 + kBlock : columns;
    // Each column is 20 characters wide in all three kinds of line: this heading, the energy with
    // its padding (5 + 10 + 5) and the pair of ten-character values. Change them together.
    for (int j = j0; j < j1; ++j) std::printf("      %6d        ", j + 1);
    std::printf("\n");
    if (e != nullptr) {
      for (int j = j0; j < j1; ++j) {
        std::printf("     ");
        value(e[j]);
        std::printf("     ");
      }
      std::printf("\n\n");
    }
    for (int k = 0; k < rows; ++k) {
      for (int j = j0; j < j1; ++j) {
        value(first[int64_t{j} * rows + k]);
        value(second[int64_t{j} * rows + k]);
      }
      std::printf("\n");
    }
    std::printf("\n");
  }
}

void prnmorb(const char* molecule, const char* basis, const char* C, const char* C2, const char* e, const char* e2,
             const char* prefix, int na, int nb, int restricted, int occupied_only, int energy_mode) {
  if (!master) return;
  MoleculeBlock* mol = rdmol(0, molecule);
  BasisBlock* bas = rdbas(0, basis, mol);
  const int n = bas->nbf;
  std::printf("%s[Molden Format]\n%s[Atoms] AU\n", prefix, prefix);
  for (int a = 0; a < mol->natom; ++a) {
    const double* x = mol->xyz + 3 * a;
    std::printf("%s %2s %3d %3d %13.8lf %13.8lf %13.8lf\n", prefix, atsymb(mol->z[a]), a + 1, mol->z[a], x[0], x[1],
                x[2]);
  }
  std::printf("%s[5D]\n%s[GTO]\n", prefix, prefix);
  for (int a = 0; a < bas->natom; ++a) {
    const AtomicBasisBlock* at = bas->atoms[a];
    std::printf("%s %3d\n", prefix, a + 1);
    for (int s = 0; s < at->ns; ++s) {
      const int l = at->lshell[s];
      // The count announced for the shell must equal the number of primitive lines below, so both
      // loops leave out zero coefficients.
      int used = 0;
      for (int p = 0; p < at->np; ++p) used += at->c1[p * at->ns + s] != 0.0;
      std::printf("%s %c %2d\n", prefix, l < 8 ? kShellLetters[l] : '?', used);
      for (int p = 0; p < at->np; ++p) {
        const double c = at->c1[p * at->ns + s];
        if (c == 0.0) continue;
        // The power 2l + 2 joins the r^2l of the squared primitive to the r^2 of the volume
        // element, and squaring doubles the exponent; a p shell passes 4.
        std::printf("%s %14.8e %15.8e\n", prefix, at->exps[p], c * std::sqrt(S1r(2 * l + 2, 2.0 * at->exps[p])));
      }
    }
    std::printf("%s\n", prefix);
  }
  std::printf("%s[MO]\n", prefix);
  const bool one = restricted != 0;
  molden_set(bas, C, e, prefix, "Alpha", n, occupied_only ? na : n, na, nb, one, true, energy_mode);
  if (!one) molden_set(bas, C2, e2, prefix, "Beta", n, occupied_only ? nb : n, na, nb, one, false, energy_mode);
  arena_free(mol);
}

}  // namespace qv
