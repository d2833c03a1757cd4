// The molecule input driver: one molecule group becomes a finished
// MoleculeBlock: parsed, expanded over its periodic cell, bonded, its
// electrons counted and checked against the charges and multiplicities,
// oriented, optionally symmetrised, and printed.
//
// Every later method trusts the block, so what no molecule can be is refused
// here with the atoms named: coordinates that are not finite or so large that
// their squares and products overflow, atoms closer than kMinDistance (ghost
// atoms included; a periodic cell too small for its atoms shows up here
// too), electron counts beyond 32 bits, a symmetry tolerance of half the
// shortest distance or more (two atoms could be moved onto each other), and a
// symmetrised frame in which an atom moved farther than the tolerance or two
// atoms came closer than kMinDistance.
#include "molecule/molecule_basis/molecule_input.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "molecule/molecule_basis/connectivity.hpp"
#include "molecule/molecule_basis/elements.hpp"
#include "molecule/molecule_basis/geometry_print.hpp"
#include "molecule/molecule_basis/molecule_parser.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "molecule/molecule_basis/orientation.hpp"
#include "molecule/molecule_basis/periodic.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "runtime/arena.hpp"
#include "runtime/input_files.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

constexpr int kListAtomsUpTo = 127;  // formula and bonded distances are listed up to this size
// No two atoms of a molecule lie closer (bohr): the shortest bonds are
// about 1.4 bohr, and integrals over coinciding centres are singular.
constexpr double kMinDistance = 1e-3;
// No coordinate lies farther from the origin (bohr, about 53 micrometres):
// squared distances and the products of the integral and moment code stay
// far from overflow.
constexpr double kMaxCoordinate = 1e6;

// Stops on a coordinate that is not finite or beyond kMaxCoordinate.
void check_coordinates(const double* xyz, int n) {
  for (int64_t k = 0; k < 3 * static_cast<int64_t>(n); ++k) {
    const double x = xyz[k];
    const int atom = static_cast<int>(k / 3 + 1);
    if (!std::isfinite(x)) stopf(" atom %d: coordinate %g is not a finite number\n", atom, x);
    if (std::fabs(x) > kMaxCoordinate)
      stopf(" atom %d: coordinate %.9g bohr lies beyond %.0e bohr\n", atom, x, kMaxCoordinate);
  }
}

// The first pair (i < j, by i then j) of atoms closer than limit, with its
// distance; false when there is none. Atoms are swept in order along the
// axis of their largest spread, so only neighbours along it are compared.
bool close_pair(const double* xyz, int n, double limit, int* first, int* second, double* distance) {
  if (n < 2) return false;
  int axis = 0;
  double spread[3];
  for (int k = 0; k < 3; ++k) {
    double lo = xyz[k], hi = xyz[k];
    for (int64_t i = 1; i < n; ++i) {
      lo = std::min(lo, xyz[3 * i + k]);
      hi = std::max(hi, xyz[3 * i + k]);
    }
    spread[k] = hi - lo;
    if (spread[k] > spread[axis]) axis = k;
  }
  int32_t* order = arena_alloc<int32_t>(n);
  for (int i = 0; i < n; ++i) order[i] = i;
  std::sort(order, order + n,
            [&](int32_t a, int32_t b) { return xyz[3 * int64_t{a} + axis] < xyz[3 * int64_t{b} + axis]; });
  const double limit2 = limit * limit;
  bool found = false;
  for (int p = 0; p < n; ++p) {
    const double* a = xyz + 3 * int64_t{order[p]};
    for (int q = p + 1; q < n; ++q) {
      const double* b = xyz + 3 * int64_t{order[q]};
      if (b[axis] - a[axis] >= limit) break;
      const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
      const double d2 = dx * dx + dy * dy + dz * dz;
      if (d2 >= limit2) continue;
      const int i = std::min(order[p], order[q]);
      const int j = std::max(order[p], order[q]);
      if (!found || i < *first || (i == *first && j < *second)) {
        *first = i;
        *second = j;
        *distance = std::sqrt(d2);
        found = true;
      }
    }
  }
  arena_free(order);
  return found;
}

// The atom moved farthest from `before` (centred on its mean and turned by
// the orienting matrix R, rows = new axes, as the symmetrisation did) to
// `after`, and that distance.
int farthest_move(const double* before, const double* after, const double* R, int n, double* moved) {
  double c[3] = {0.0, 0.0, 0.0};
  for (int64_t i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k) c[k] += before[3 * i + k];
  for (double& ck : c) ck /= n;
  int worst = 0;
  *moved = -1.0;
  for (int64_t i = 0; i < n; ++i) {
    double d2 = 0.0;
    for (int a = 0; a < 3; ++a) {
      double x = 0.0;
      for (int k = 0; k < 3; ++k) x += R[3 * a + k] * (before[3 * i + k] - c[k]);
      d2 += (x - after[3 * i + a]) * (x - after[3 * i + a]);
    }
    if (std::sqrt(d2) > *moved) {
      *moved = std::sqrt(d2);
      worst = static_cast<int>(i);
    }
  }
  return worst;
}

}  // namespace

int mol_spin(int64_t e, int multiplicity, int32_t* alpha, int32_t* beta) {
  int64_t b = 0;
  int64_t a = 0;
  if (multiplicity > 0) {
    b = (e - multiplicity + 1) / 2;  // truncated toward zero
    a = multiplicity + b - 1;
  } else {
    b = e / 2;
    a = e - b;
  }
  // More unpaired electrons than electrons, or more charge than electrons,
  // would pass the parity test with a negative count: not a molecule. Nor is
  // a count that the 32-bit records cannot hold.
  if (a < 0 || b < 0 || e > INT32_MAX) return 1;
  *alpha = static_cast<int32_t>(a);
  *beta = static_cast<int32_t>(b);
  return static_cast<int>(e - a - b);
}

int mol_ne(const int32_t* z, int32_t* alpha, int32_t* beta, int charge, int multiplicity, int n) {
  int64_t e = -static_cast<int64_t>(charge);
  for (int i = 0; i < n; ++i) e += std::max(z[i], 0);
  return mol_spin(e, multiplicity, alpha, beta);
}

// What a multiplicity must be for a count of electrons.
constexpr char kSpinRule[] = "multiplicity - 1 unpaired electrons, of the parity of the count and no more than it";

MoleculeBlock* mol_input(const char* file, const char* group, int occurrence, int print) {
  if (print) std::printf("\n molecule input: '%s'\n", file);
  FILE* stream = stdin;
  if (file[0] != '\0') {
    int error = 0;
    stream = fopen_regular(file, &error);
    if (stream == nullptr) stopf(" '%s': error! %s\n", file, file_reason(file, error));
  }
  AtomEntry* entries = nullptr;
  int symlevel = 0;
  double symtol = 0.0;
  int bohrout = 0;
  double radius = 0.0;
  double cell[6] = {};
  int repeat[3] = {};
  int charge = 0;
  int mult = 1;
  int connect[2] = {};
  const int nbase = inp_coord(stream, group, &entries, &symlevel, &symtol, &bohrout, &radius, cell, repeat, &charge,
                              &mult, connect, occurrence);
  if (stream != stdin) std::fclose(stream);
  if (nbase < 0) stop();
  if (nbase == 0) return nullptr;

  const int ncell = mol_pxyz(nullptr, repeat[0], repeat[1], repeat[2]);
  if (ncell < 1) stopf(" periodic repeat counts %d %d %d give no cell\n", repeat[0], repeat[1], repeat[2]);
  const int64_t natom64 = static_cast<int64_t>(nbase) * ncell;
  if (natom64 > INT32_MAX) stopf(" %d * %d atoms are too many\n", nbase, ncell);
  const int natom = static_cast<int>(natom64);
  MoleculeBlock* m = mol_conv(entries, nbase, natom);

  // A charge or multiplicity after the mode word belongs to its fragment;
  // with one fragment it is the molecule's own, given later in the group.
  if (m->nfrag == 1) {
    charge = m->fragcharge[1];
    mult = m->fragmult[1];
  }
  m->fragcharge[0] = charge;
  m->fragmult[0] = mult;
  m->ncell = ncell;
  m->bohrout = bohrout;
  if (symlevel != 0 && symtol <= 0.0) symtol = 0.01;
  m->symlevel = symlevel;
  m->symtol = symtol;
  std::copy(cell, cell + 6, m->cell);
  std::copy(repeat, repeat + 3, m->ncellrep);

  if (ncell > 1) {
    mol_xabc(m->cellvec, m->cell);
    int32_t* list = arena_alloc<int32_t>(3 * static_cast<int64_t>(ncell));
    mol_pxyz(list, repeat[0], repeat[1], repeat[2]);
    mol_oxyz(list, m->cellvec, ncell);
    mol_bxyz(m->xyz, m->xyz, m->cellvec, list, nbase, ncell);
    arena_free(list);
  }
  check_coordinates(m->xyz, natom);
  int near_a = 0, near_b = 0;
  double near = 0.0;
  if (close_pair(m->xyz, natom, kMinDistance, &near_a, &near_b, &near))
    stopf(" atoms %d and %d lie %.3e bohr apart, closer than %g bohr\n", near_a + 1, near_b + 1, near, kMinDistance);

  m->connect = connect[0];
  m->connectarg = connect[1];
  inp_conn_n(m->bonds, m->bondorder, m->maxbond, natom);
  if (m->connect == -5) mol_conn(m->bonds, m->bondorder, m->maxbond, m->xyz, m->z, natom);

  for (int i = 0; i < natom; ++i) {
    m->charge[i] = std::max(m->z[i], 0);
    m->nuccoef[i] = 0.0;
  }
  m->nucmodel = 0;

  int64_t electrons64 = -static_cast<int64_t>(charge);
  for (int i = 0; i < natom; ++i) electrons64 += std::max(m->z[i], 0);
  if (electrons64 > INT32_MAX)
    stopf(" charge %d leaves %lld electrons, more than %d\n", charge, static_cast<long long>(electrons64), INT32_MAX);
  if (mol_ne(m->z, &m->nalpha, &m->nbeta, charge, mult, natom) != 0)
    stopf("*** error in '$molecule' : charge = %d leaves %lld electrons, multiplicity = %d does not fit them (%s)\n",
          charge, static_cast<long long>(electrons64), mult, kSpinRule);
  const int electrons = m->nalpha + m->nbeta;
  if (m->fragmult[0] <= 0) m->fragmult[0] = electrons % 2 + 1;
  if (print) {
    if (ncell == 1)
      std::printf(" %d atoms, %d electrons\n", natom, electrons);
    else
      std::printf(" %d * %d = %d atoms, %d electrons\n", nbase, ncell, natom, electrons);
  }

  int64_t sum_alpha = 0;
  int64_t sum_beta = 0;
  int first = 0;
  for (int k = 0; k < m->nfrag; ++k) {
    const int count = m->fragnatom[k];
    if (mol_ne(m->z + first, &m->fragnalpha[k], &m->fragnbeta[k], m->fragcharge[k + 1], m->fragmult[k + 1],
               count) != 0) {
      int64_t e = -static_cast<int64_t>(m->fragcharge[k + 1]);
      for (int i = first; i < first + count; ++i) e += std::max(m->z[i], 0);
      std::printf("*** error in '$molecule' : fragment %d: charge = %d leaves %lld electrons, multiplicity = %d does not"
                  " fit them (%s)\n",
                  k + 1, m->fragcharge[k + 1], static_cast<long long>(e), m->fragmult[k + 1], kSpinRule);
      primat(m->z + first, count, 1, 0);
      stop();
    }
    if (m->nfrag > 1 && print)
      std::printf(" fragment %2d: %d atoms, %d electrons\n", k + 1, count, m->fragnalpha[k] + m->fragnbeta[k]);
    sum_alpha += m->fragnalpha[k];
    sum_beta += m->fragnbeta[k];
    first += count;
  }
  if (sum_alpha != m->nalpha || sum_beta != m->nbeta)
    stopf("*** error in '$molecule' : the charges and multiplicities of the %d fragments give %lld alpha and %lld beta"
          " electrons, the molecule's charge = %d and multiplicity = %d (before the mode word) give %d and %d\n",
          m->nfrag, static_cast<long long>(sum_alpha), static_cast<long long>(sum_beta), m->fragcharge[0],
          m->fragmult[0], m->nalpha, m->nbeta);

  const bool zmatrix = m->zmat[0] != 0;
  if (zmatrix) mol_axes(m->xyz, m->xyz, nullptr, nullptr, nullptr, nullptr, natom);

  m->pgroup[0] = 'C';
  m->pgroup[1] = 1;
  m->pgroup[2] = 0;
  for (int i = 0; i < 9; ++i) m->orient[i] = i % 4 == 0 ? 1.0 : 0.0;

  if (symlevel != 0) {
    if (close_pair(m->xyz, natom, 2.0 * symtol, &near_a, &near_b, &near))
      stopf(" symmetry tolerance %g bohr merges atoms %d and %d, %.6f bohr apart\n", symtol, near_a + 1, near_b + 1,
            near);
    double* before = arena_alloc<double>(3 * static_cast<int64_t>(natom));
    std::copy(m->xyz, m->xyz + 3 * static_cast<int64_t>(natom), before);
    int32_t* classes = arena_alloc<int32_t>(natom);
    double displacement = symtol;
    int32_t order = 0;
    char symbol[8] = {};
    const int unique =
        mol_symm(m, &displacement, classes, m->pgroup, &order, symbol, symtol, m->z, m->xyz, natom);
    if (unique >= 1) {
      double moved = 0.0;
      const int atom = farthest_move(before, m->xyz, m->orient, natom, &moved);
      if (moved > symtol)
        stopf(" symmetry: atom %d moves %.6f bohr, more than the tolerance %g\n", atom + 1, moved, symtol);
      if (close_pair(m->xyz, natom, kMinDistance, &near_a, &near_b, &near))
        stopf(" symmetry: atoms %d and %d end %.3e bohr apart, closer than %g bohr\n", near_a + 1, near_b + 1, near,
              kMinDistance);
    }
    if (!print) {
      arena_free(before);  // with the classes
      return m;
    }
    if (unique >= 1) {
      std::printf(" symmetry: %-4s %3d, unique: %4d, d = %10.8lf\n", symbol, order, unique, displacement);
      if (symlevel >= 2) {
        int32_t highest = -1;
        for (int i = 0; i < natom; ++i) {
          if (classes[i] <= highest) continue;
          highest = classes[i];
          std::printf(" %3d %12.8lf %12.8lf %12.8lf\n", m->z[i], m->xyz[3 * i], m->xyz[3 * i + 1],
                      m->xyz[3 * i + 2]);
        }
      }
    } else {
      std::printf(" symmetry: ?\n");
    }
    arena_free(before);  // with the classes
    przmat(stdout, m, "<", 1);
  } else {
    if (!print) return m;
    if (zmatrix) przmat(stdout, m, "<", 1);
  }
  prcoord(m->z, m->xyz, natom, natom <= kListAtomsUpTo);
  return m;
}

void molnuc(const char* record, int model) {
  MoleculeBlock* m = rdmol(0, record);
  m->nucmodel = model;
  if (model != 0) {
    std::printf("\n Finite nucleus model (%d):\n", model);
    for (int i = 0; i < m->natom; ++i) {
      const int z = std::abs(m->z[i]);
      if (m->nucexp[i] > 0.0)
        anuc(&m->nucexp[i], &m->nuccoef[i], z, -1);
      else
        anuc(&m->nucexp[i], &m->nuccoef[i], z, model > 1 ? 1 : 0);
      // Z (a / pi)^(3/2) overflows for an exponent a beyond about 1e205.
      if (!std::isfinite(m->nuccoef[i]))
        stopf(" atom %d: nucleus exponent a = %g gives no finite charge density\n", i + 1, m->nucexp[i]);
    }
    for (int i = 0; i < m->natom; ++i) {
      if (m->z[i] < 0) continue;
      bool seen = false;
      for (int j = 0; j < i && !seen; ++j) seen = m->z[j] == m->z[i] && m->nucexp[j] == m->nucexp[i];
      if (!seen)
        std::printf(" atomic number %3d:  a = %12.6e, c = %12.6e\n", m->z[i], m->nucexp[i], m->nuccoef[i]);
    }
  }
  wrmol(record, m);
  arena_free(m);
}

}  // namespace qv
