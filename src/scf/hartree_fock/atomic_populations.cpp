// Populations of orbitals on atoms, the free-atom density, sums by fragment.
// Tests: tests/scf/hartree_fock/atomic_populations_test.cpp.
#include "scf/hartree_fock/atomic_populations.hpp"

#include <cstdio>

#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/kernels/record_io.hpp"

namespace qv {

// Forms S C once and takes each population as a dot product over the atom's stretch of functions.
// For two atoms with one function each, overlap 0.5 and coefficients 1/sqrt(3), S C is 1.5/sqrt(3)
// in both places and each Mulliken population is 0.5.
void Spop(const char* S, const char* C, const char* off, int natoms, int n, int first, int count, int squared) {
  const int64_t np = packed_size(n), nc = int64_t{n} * count;
  double* Sp = hf::master_block(np + 2 * nc);
  double* Cm = hf::at(Sp, np);
  double* SC = hf::at(Cm, nc);
  double* P = nullptr;
  int32_t* fa = nullptr;
  if (master) {
    P = arena_alloc<double>(int64_t{natoms} * count + 1);
    fa = arena_alloc<int32_t>(natoms + 1);
    hf::get(S, 0, Sp, np);
    hf::get(C, int64_t{first} * n, Cm, nc);
    disk_read(off, 0, fa, 4 * int64_t{natoms + 1});
  }
  if (n > 0 && count > 0) multiply(Sp, Cm, SC, n, n, count, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  // The other processes leave only after the multiplication, which all of them have to enter.
  if (!master) return;
  // With S C as the left factor as well, the dot product becomes a sum of squares.
  const double* X = squared != 0 ? SC : Cm;
  for (int s = 0; s < count; ++s)
    for (int A = 0; A < natoms; ++A)
      P[int64_t{s} * natoms + A] = dot(X + int64_t{s} * n + fa[A], SC + int64_t{s} * n + fa[A], fa[A + 1] - fa[A]);
  std::printf("pop:\n");
  prmat(P, natoms, count, 0);
  std::fflush(stdout);
  arena_free(fa);
  arena_free(P);
  arena_free(Sp);
}

void atD0nn(const char* molecule, const char* basis, const char* out) {
  MoleculeBlock* m = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, m);
  if (master) {
    const int64_t np = packed_size(b->nbf);
    double* D = arena_alloc<double>(np + 1);
    clear(D, np, 0.0);
    int64_t o = 0;
    for (int A = 0; A < b->natom; ++A) {
      const AtomicBasisBlock* a = b->atoms[A];
      const int c = a->nf;
      // Only the minimal set is summed, each orbital weighted by its occupation.
      for (int j = 0; j < a->nmin; ++j) {
        const double* v = a->orb + int64_t{j} * c;
        const double w = a->occ[j];
        for (int p = 0; p < c; ++p) {
          // Row o + p of the packed triangle starts at packed_size(o + p), and adding o skips the
          // columns of earlier atoms. With o = 3 and p = 1, row 4 starts at element 10 and the
          // atom's part at 13.
          double* row = D + packed_size(o + p) + o;
          for (int q = 0; q <= p; ++q) row[q] += w * v[p] * v[q];
        }
      }
      // The offset advances by all nf functions, so an atom without occupied orbitals keeps its
      // zero block.
      o += c;
    }
    hf::put(out, 0, D, np);
    arena_free(D);
  }
  arena_free(m);
}

// Values sharing a fragment accumulate, so with fragment = 0, 1, 0 the row 1, 2, 3 gives 4, 2. The
// indices are not checked and must lie below nfrag.
void fragsnn(double* out, const double* values, const int32_t* fragment, int count, int n, int nfrag) {
  clear(out, int64_t{count} * nfrag, 0.0);
  for (int s = 0; s < count; ++s)
    for (int j = 0; j < n; ++j) out[int64_t{s} * nfrag + fragment[j]] += values[int64_t{s} * n + j];
}

}  // namespace qv
