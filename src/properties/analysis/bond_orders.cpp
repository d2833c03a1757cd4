// Mulliken populations and Mayer bond orders.
//
// With M = S D_sigma (D_sigma = C C^T over the occupied columns of one spin),
// the gross population of atom A is the sum of M[mu, mu] over its functions;
// the charge is Z_A less both spins' populations and the spin population
// their difference. The Mayer bond index of a pair is
//   B_AB = 2 sum_sigma sum_{mu in A, nu in B} (D_sigma S)_{mu nu} (D_sigma S)_{nu mu},
// which for a closed shell is the familiar sum (DS)_{mu nu}(DS)_{nu mu}
// (I. Mayer, Chem. Phys. Lett. 97 (1983) 270).
// Tests: tests/properties/bond_orders_test.cpp (closed forms of H2 in one
// function per atom, rotation invariance, the sum rules), the water decks
// tests/decks/prop_bonds*.in against peer values.
#include "properties/analysis/bond_orders.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "properties/analysis/records.hpp"
#include "runtime/timer.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/elements.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

constexpr double kPrintThreshold = 0.05;  // bond orders printed when above this in size
constexpr int kPerLine = 4;               // bond-order entries on one line
constexpr int kLabelElements = 128;       // element counters of the labels

// M = S C C^T over the first k columns of C (collective; operands on the master).
void sd_product(const char* S, const char* C, int n, int k, double* Sp, double* Cm, double* T, double* M) {
  if (master) {
    disk_read(S, 0, Sp, 8 * packed_size(n));
    if (k > 0) disk_read(C, 0, Cm, 8 * int64_t{n} * k);
  }
  if (k > 0) {
    multiply(Sp, Cm, T, n, n, k, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    multiply(T, Cm, M, n, k, n, 1.0, 0.0, kStoreFull, kStoreTransposed, kStoreFull);
  } else if (master) {
    std::fill(M, M + int64_t{n} * n, 0.0);
  }
}

}  // namespace

void bonds_add(const double* M, double* bond_orders, double* charges, double* spins, const int32_t* offsets, int n,
               int sign, int atoms) {
  const auto m = [&](int row, int col) { return M[row + int64_t{n} * col]; };
  for (int a = 0; a < atoms; ++a) {
    double p = 0.0;
    for (int mu = offsets[a]; mu < offsets[a + 1]; ++mu) p += m(mu, mu);
    charges[a] -= p;
    spins[a] += sign >= 0 ? p : -p;
    for (int b = 0; b < a; ++b) {
      double sum = 0.0;
      for (int mu = offsets[a]; mu < offsets[a + 1]; ++mu)
        for (int nu = offsets[b]; nu < offsets[b + 1]; ++nu) sum += m(nu, mu) * m(mu, nu);
      bond_orders[packed_index(a, b)] += 2.0 * sum;
    }
  }
}

void bonds_print(const double* bond_orders, const double* charges, const double* spins, const int32_t* z, int atoms,
                 double threshold) {
  std::vector<std::array<char, 16>> label(static_cast<size_t>(atoms));
  int seen[kLabelElements] = {};
  for (int a = 0; a < atoms; ++a) {
    const int e = std::min(std::abs(z[a]), kLabelElements - 1);
    // At most 7 characters: a two-letter symbol and a count up to 99999.
    std::snprintf(label[a].data(), 8, "%s%d", atsymb(e), ++seen[e] % 100000);
  }
  std::puts("\n Overlap populations:\n  atom    charge   spin p.");
  for (int a = 0; a < atoms; ++a) std::printf(" %-5s   %7.4lf %9.5lf\n", label[a].data(), charges[a], spins[a]);
  std::printf("\n   Bond orders:");
  for (int a = 0; a < atoms; ++a) {
    std::printf("\n  %-5s |", label[a].data());
    int k = 0;
    for (int b = 0; b < atoms; ++b) {
      if (b == a) continue;
      const double o = bond_orders[packed_index(a, b)];
      if (!(std::fabs(o) > threshold)) continue;
      std::printf("%s%-5s: %5.2lf", k > 0 && k % kPerLine == 0 ? "\n        |  " : "  ", label[b].data(), o);
      ++k;
    }
  }
  std::printf("\n");
}

double bonds(const char*, const char*, const char* S, const char* Ca, const char* Cb, int na, int nb, int) {
  timer("bond order", '0');
  timer("bond order", '-');
  MoleculeBlock* mol = rdmol(1, rec::kMolecule);
  BasisBlock* bas = rdbas(1, props::kBasis, mol);
  const int n = bas->nbf;
  const int atoms = mol->natom;
  const int64_t nn = int64_t{n} * n;
  const int kmax = std::max(na, nb);
  // One block: packed S, occupied columns, S C, M, then the atom sums.
  double* work =
      master ? arena_alloc<double>(packed_size(n) + 2 * int64_t{n} * kmax + nn + packed_size(atoms) + 2 * atoms + 1)
             : nullptr;
  double* Sp = work;
  double* Cm = master ? Sp + packed_size(n) : nullptr;
  double* T = master ? Cm + int64_t{n} * kmax : nullptr;
  double* M = master ? T + int64_t{n} * kmax : nullptr;
  double* bo = master ? M + nn : nullptr;
  double* q = master ? bo + packed_size(atoms) : nullptr;
  double* s = master ? q + atoms : nullptr;
  if (master) {
    std::fill(bo, bo + packed_size(atoms), 0.0);
    for (int a = 0; a < atoms; ++a) {
      q[a] = mol->charge[a];
      s[a] = 0.0;
    }
  }
  sd_product(S, Ca, n, na, Sp, Cm, T, M);
  if (master) bonds_add(M, bo, q, s, bas->fatom, n, 1, atoms);
  sd_product(S, Cb, n, nb, Sp, Cm, T, M);
  if (master) {
    bonds_add(M, bo, q, s, bas->fatom, n, -1, atoms);
    bonds_print(bo, q, s, mol->z, atoms, kPrintThreshold);
    arena_free(work);
  }
  arena_free(mol);  // the basis block sits above it and goes with it
  timer("bond order", '+');
  return timer("bond order", 'r');
}

}  // namespace qv
