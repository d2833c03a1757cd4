// Basis-function integral vectors: atom by atom from the one-centre and
// s-Gaussian kernels of explicit_shells.hpp, placed at the atoms' function
// offsets; the first moments moved from each atom to the origin.
//
// Tests: tests/integrals/one_electron/basis_vectors_test.cpp.
#include "integrals/one_electron/basis_vectors.hpp"

#include <algorithm>
#include <cstdint>

#include "integrals/shell_pairs/explicit_shells.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// kernel(block, atom) fills ncomp rows of nf values; each row goes to
// out + c N + the atom's first function.
template <class Kernel>
void by_atom(double* out, const BasisBlock* b, int ncomp, Kernel kernel) {
  double* block = arena_alloc<double>(std::max<int64_t>(int64_t{ncomp} * b->nfmax, 1));
  for (int a = 0; a < b->natom; ++a) {
    const int nf = b->atoms[a]->nf;
    kernel(block, a);
    for (int c = 0; c < ncomp; ++c) copy(out + int64_t{c} * b->nbf + b->fatom[a], block + int64_t{c} * nf, nf);
  }
  arena_free(block);
}

}  // namespace

void SobN(double* out, const BasisBlock* b, const double* C, const double* e, const double* c, int n, double thr) {
  by_atom(out, b, 1, [&](double* blk, int a) { Sobij(blk, C, b->xyz + 3 * a, e, c, b->atoms[a], thr, n); });
}

void SobxN(double* out, const BasisBlock* b, const double* C, const double* e, const double* c, int n, double thr) {
  by_atom(out, b, 3, [&](double* blk, int a) { Sobxij(blk, C, b->xyz + 3 * a, e, c, b->atoms[a], thr, n); });
}

void SobxyN(double* out, const BasisBlock* b, const double* C, const double* e, const double* c, int n, double thr) {
  by_atom(out, b, 6, [&](double* blk, int a) { Sobxyij(blk, C, b->xyz + 3 * a, e, c, b->atoms[a], thr, n); });
}

void S0bN(const BasisBlock* b, double* out) {
  if (!master) return;
  for (int a = 0; a < b->natom; ++a) S0bi(b->atoms[a], out + b->fatom[a]);
}

void SbrN(const BasisBlock* b, double* out) {
  if (!master) return;
  by_atom(out, b, 4, [&](double* blk, int a) {
    Sbri(blk, b->atoms[a]);
    const int nf = b->atoms[a]->nf;
    for (int d = 0; d < 3; ++d) add(blk + int64_t{1 + d} * nf, blk, nf, b->xyz[3 * a + d]);
  });
}

}  // namespace qv
