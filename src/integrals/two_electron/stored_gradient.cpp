// Two-electron gradient from stored two-particle density blocks: for every
// entry of this process's record, in record order, the twelve derivative
// planes of (ij|kl) (d/d centres of l, k, j, i, three each) are contracted
// with f Gamma as they are formed (VaijaxklD) and added to the four atoms;
// the energy twin dots the integrals.
// Writers emit the quartets of one bra atom pair, and within it of one ket
// atom pair, together, so the pair lists are rebuilt only when an atom pair
// changes. The record's header must describe the basis passed in and every
// decoded shell is checked (integral_block_record.cpp): a stale or foreign
// record stops with its name instead of indexing out of range.
//
// Tests: tests/integrals/two_electron/stored_gradient_test.cpp and
// tests/integrals/two_electron/two_electron_mpi_test.cpp.
#include "integrals/two_electron/stored_gradient.hpp"

#include "integrals/shell_pairs/pair_hermite.hpp"
#include "integrals/shell_pairs/pair_list_coulomb.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "integrals/two_electron/driver_support.hpp"
#include "integrals/two_electron/integral_block_record.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

namespace br = block_record;
using two_electron::atom_block;
using two_electron::centre;
using two_electron::shell_size;

constexpr const char* kTimer = "Two-Electron Gradient";
// Lists are screened below the kernels' threshold so that no primitive pair
// a kernel would keep is lost.
constexpr double kListScale = 1.0 / 1024.0;

// Shell-pair lists of one atom pair (b = atom of the lower shell).
struct AtomPairLists {
  int a = -1, b = -1;
  PrimitivePair** list = nullptr;
  int32_t* count = nullptr;
};

void build(AtomPairLists& p, const BasisBlock* B, int a, int b, double eps, bool derivative) {
  p.a = a;
  p.b = b;
  const AtomicBasisBlock *A = atom_block(B, a), *Bb = atom_block(B, b);
  setdbbij(&p.list, &p.count, Bb, A, centre(B, b), centre(B, a), eps, derivative ? 1 : 0, derivative ? 7 : 1);
  if (derivative)
    prodbbxij(p.list, Bb, A, centre(B, b), centre(B, a));
  else
    prodbbij(p.list, Bb, A, centre(B, b), centre(B, a));
}

void drop(AtomPairLists& p) {
  if (p.list != nullptr) arena_free(p.list);
  p = AtomPairLists{};
}

// The walk shared by both drivers: gradient non-null for the derivatives,
// else the energy is returned.
double contract(const char* name, double* gradient, const BasisBlock* B, double tau) {
  const bool derivative = gradient != nullptr;
  const int S = B->nshell;
  const int64_t E = br::largest_block(B);
  int32_t* atom_of = arena_alloc<int32_t>(S);
  for (int a = 0; a < B->natom; ++a)
    for (int s = B->satom[a]; s < B->satom[a + 1]; ++s) atom_of[s] = a;
  double* gamma = arena_alloc<double>(2 * E);
  double* planes = gamma + E;
  br::BlockReader r = br::block_reader_open(name, B, 1);
  AtomPairLists bra, ket;
  const double eps = tau * kListScale;
  double energy = 0.0;
  br::BlockEntry e;
  const double* v = nullptr;
  while (br::block_reader_next(r, e, &v)) {
    copy(gamma, v, e.size);
    scale(gamma, e.size, br::coincidence_factor(e.i, e.j, e.k, e.l));
    const int ai = atom_of[e.i], aj = atom_of[e.j], ak = atom_of[e.k], al = atom_of[e.l];
    if (bra.a != ai || bra.b != aj) {
      drop(ket);
      drop(bra);
      build(bra, B, ai, aj, eps, derivative);
    }
    if (ket.list == nullptr || ket.a != ak || ket.b != al) {
      drop(ket);
      build(ket, B, ak, al, eps, derivative);
    }
    const int64_t lij = int64_t{e.i - B->satom[ai]} * atom_block(B, aj)->ns + (e.j - B->satom[aj]);
    const int64_t lkl = int64_t{e.k - B->satom[ak]} * atom_block(B, al)->ns + (e.l - B->satom[al]);
    if (bra.count[lij] == 0 || ket.count[lkl] == 0) continue;
    const int nij = shell_size(B, e.i) * shell_size(B, e.j), nkl = shell_size(B, e.k) * shell_size(B, e.l);
    if (!derivative) {
      Vaijakl(planes, ket.list[lkl], bra.list[lij], ket.count[lkl], bra.count[lij], nkl, Threshold(tau), nij);
      energy += dot(gamma, planes, e.size);
      continue;
    }
    double g[12] = {};
    VaijaxklD(g, gamma, ket.list[lkl], bra.list[lij], ket.count[lkl], bra.count[lij], nkl, Threshold(tau), nij);
    const int atoms[4] = {al, ak, aj, ai};
    for (int c = 0; c < 4; ++c)
      for (int x = 0; x < 3; ++x) gradient[3 * atoms[c] + x] += g[3 * c + x];
  }
  drop(ket);
  drop(bra);
  br::block_reader_close(r);
  arena_free(atom_of);
  return energy;
}

}  // namespace

double VbbbbxDI(const char* name, double* gradient, const BasisBlock* B, double tau) {
  timer(kTimer, '-');
  const int64_t n = 3 * int64_t{B->natom};
  double* g = master ? gradient : arena_alloc<double>(n);
  if (!master) clear(g, n, 0.0);
  contract(name, g, B, tau);
  mpi_message(g, n, kMsgDouble, 0, '+');
  if (!master) arena_free(g);
  return timer(kTimer, '+');
}

double VbbbbDI(const char* name, double* energy, const BasisBlock* B, double tau) {
  timer(kTimer, '-');
  *energy = contract(name, nullptr, B, tau);
  mpi_message(energy, 1, kMsgDouble, 0, '+');
  return timer(kTimer, '+');
}

}  // namespace qv
