// Steps shared by the chain drivers (chain_steps.hpp). Tested by the decks
// tests/decks/geometry/pathx_* and tests/decks/geometry/pathr_*.
#include "geometry/drivers/chain_steps.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "geometry/coordinates/coordinate_list.hpp"
#include "geometry/coordinates/coordinate_sets.hpp"
#include "geometry/drivers/drivers.hpp"
#include "geometry/drivers/records.hpp"
#include "molecule/molecule_basis/geometry_print.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {


}  // namespace

// Adding up the sizes first lets one allocation hold all the arrays, laid end to end in slot
// order: sizes 6 and 3 put the slots at offsets 0 and 6 of a block of 9. The slots point into the
// block, so they end with it and are not freed one by one.
double* carve_block(double** const* slots, const int64_t* sizes, int count) {
  int64_t total = 0;
  for (int i = 0; i < count; ++i) total += sizes[i];
  double* block = arena_alloc<double>(total);
  double* next = block;
  for (int i = 0; i < count; ++i) {
    *slots[i] = next;
    next += sizes[i];
  }
  return block;
}

// h must not overlap v, because h[i] is stored while later rows still read all of v.
void chain_packed_times(double* h, const double* H, const double* v, int n) {
  for (int i = 0; i < n; ++i) {
    double s = 0.0;
    for (int j = 0; j < n; ++j) s += H[packed_index(i, j)] * v[j];
    h[i] = s;
  }
}

void start_chain(double* X, const double* w, MoleculeBlock* mol, int n, int P, int cap) {
  const int N = n / 3;
  const int64_t m = static_cast<int64_t>(n) * P;
  const int N0 = disk_read_int32(path::kN0);
  double* X0 = arena_alloc<double>(static_cast<int64_t>(n) * N0);
  disk_read(path::kX0, 0, X0, 8 * static_cast<int64_t>(n) * N0);
  if (N0 == P) {
    copy(X, X0, m);
    // Ascending order matters: each structure is fitted to its predecessor after that one has been
    // moved, so the whole chain follows structure 0, which stays as read.
    for (int k = 1; k < P; ++k) collimate(X + static_cast<int64_t>(n) * (k - 1), X + static_cast<int64_t>(n) * k, w, N);
  } else {
    std::printf("\n Interpolation between 2 Input Structures:\n");
    copy(X, X0, n);
    // Only the two ends of the input are used here. With N0 = 3 and P = 7, input structure 2 goes
    // to point 6 and input structure 1 is ignored.
    copy(X + static_cast<int64_t>(n) * (P - 1), X0 + static_cast<int64_t>(n) * (N0 - 1), n);
    const int nK = disk_read_int32(opt::kNK);
    // The buffer must fit whichever list fills it, the stored one of nK entries or a new one of up
    // to cap. With both zero K stays null and PathInit gets a count of 0.
    const int room = nK > cap ? nK : cap;
    int32_t* K = room > 0 ? arena_alloc<int32_t>(kCoordEntry * (static_cast<int64_t>(room) + 1)) : nullptr;
    int count = 0;
    if (nK >= 1) {
      disk_read(opt::kK, 0, K, 4 * kCoordEntry * (static_cast<int64_t>(nK) + 1));
      count = CoordCount(K);
    } else if (cap > 0) {
      // Both ends must already be in X, since the list is built from them.
      count = CoordSet2(K, X, X + static_cast<int64_t>(n) * (P - 1), mol->z, N, cap);
    }
    PathInit(X, w, mol->z, K, n, P, count);
    if (K != nullptr) arena_free(K);
  }
  arena_free(X0);
  disk_write(path::kX, 0, X, 8 * m);
  std::printf("\n Initial Set of Structures:\n");
  for (int k = 0; k < P; ++k) {
    // Printing goes through mol, so its coordinates are overwritten and end as those of the last
    // point.
    copy(mol->xyz, X + static_cast<int64_t>(n) * k, n);
    przmat(stdout, mol, "mol>", 0);
    prcoord(mol->z, mol->xyz, N, 0);
  }
}

void print_new_chain(const double* X, MoleculeBlock* mol, int n, int P) {
  std::printf("\nmol> New Set of Structures:\n");
  for (int k = 0; k < P; ++k) {
    copy(mol->xyz, X + static_cast<int64_t>(n) * k, n);
    przmat(stdout, mol, "mol>", 0);
    przmat(stdout, mol, "path>", 1);
    prcoord(mol->z, mol->xyz, n / 3, 0);
  }
}

void print_final_chain(const double* X, double* E, MoleculeBlock* mol, int n, int P) {
  disk_read(path::kE, 0, E, 8 * static_cast<int64_t>(P));
  // A null zmat or one whose first element is zero counts as no Z-matrix.
  const bool zmatrix = mol->zmat != nullptr && mol->zmat[0] != 0;
  for (int k = 0; k < P; ++k) {
    std::printf("PATH> Path Point %2d: E = %14.8lf\n", k, E[k]);
    copy(mol->xyz, X + static_cast<int64_t>(n) * k, n);
    przmat(stdout, mol, "PATH>", 1);
    if (zmatrix) przmat(stdout, mol, "MOL>", 0);
    prcoord(mol->z, mol->xyz, n / 3, 0);
  }
  std::fflush(stdout);
}

}  // namespace qv
