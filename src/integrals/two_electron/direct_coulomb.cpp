// Direct Coulomb matrices through Hermite pair densities. Outer atoms are
// dealt out cyclically; for outer atom i every pair of an outer pair (j, i)
// and an inner pair (l, k) with k < i, or k = i and l <= j, meets once. The
// off-diagonal density blocks are doubled because the transposed block is
// never visited; when an atom pair meets itself only one copy receives.
//
// Tests: tests/integrals/two_electron/direct_coulomb_test.cpp and
// tests/integrals/two_electron/two_electron_mpi_test.cpp.
#include "integrals/two_electron/direct_coulomb.hpp"

#include <vector>

#include "control/runtime/arena.hpp"
#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/timer.hpp"
#include "integrals/shell_pairs/density_transforms.hpp"
#include "integrals/shell_pairs/pair_density_coulomb.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "integrals/shell_pairs/potential_transforms.hpp"
#include "integrals/two_electron/driver_support.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

using two_electron::atom_block;
using two_electron::centre;
using two_electron::tri;

// The state of one call: the basis, the densities and results this process
// works on, and the work regions.
struct Frame {
  const BasisBlock* b;
  int n;
  double thr;
  double* J;       // this process's J (the caller's on the master)
  double* D;       // densities (the caller's on the master)
  double* dens;    // n M^2: density blocks of the pair being built
  double* pot;     // n M^2: potential blocks of the pair being added
  double* block;   // M^2: a block of J
  int64_t pack;    // N(N+1)/2
};

int nf(const BasisBlock* b, int a) { return b->fatom[a + 1] - b->fatom[a]; }

// The pair block (l, k) of packed matrix s: l's functions fastest.
void take_block(const Frame& f, double* M, int l, int k, double* out) {
  const BasisBlock* b = f.b;
  submat(M, out, b->nbf, b->nbf, kStorePacked, b->fatom[l], b->fatom[k], nf(b, l), nf(b, k), 1);
}

// List of atom pair (l, k) with its pair densities (none for an empty list).
PrimitivePair* build_pair(const Frame& f, int l, int k, int32_t* count) {
  const BasisBlock* b = f.b;
  PrimitivePair* list = nullptr;
  ijbbset(&list, count, centre(b, l), centre(b, k), atom_block(b, l), atom_block(b, k), f.thr, 0, f.n, f.n, l - k);
  if (*count == 0) return list;
  const int64_t K = int64_t{nf(b, l)} * nf(b, k);
  for (int s = 0; s < f.n; ++s) take_block(f, f.D + s * f.pack, l, k, f.dens + s * K);
  if (l != k) scale(f.dens, f.n * K, 2.0);
  ijDbb(list, nullptr, centre(b, l), centre(b, k), atom_block(b, l), atom_block(b, k), f.dens, *count, f.n);
  return list;
}

// Adds the potentials of the list of (l, k) into J.
void add_potential(const Frame& f, const PrimitivePair* list, int32_t count, int l, int k) {
  if (count == 0) return;
  const BasisBlock* b = f.b;
  const int64_t K = int64_t{nf(b, l)} * nf(b, k);
  ijVbb(list, nullptr, centre(b, l), centre(b, k), atom_block(b, l), atom_block(b, k), f.pot, count, f.n);
  for (int s = 0; s < f.n; ++s) {
    double* Js = f.J + s * f.pack;
    take_block(f, Js, l, k, f.block);
    add(f.block, f.pot + s * K, K, 1.0);
    submat(Js, f.block, b->nbf, b->nbf, kStorePacked, b->fatom[l], b->fatom[k], nf(b, l), nf(b, k), 0);
  }
}

// Common frame: work regions, the densities on every process, work on the
// outer atoms of this process, J summed onto the master.
template <class Outer>
double run(const char* name, double* J, const double* D, const BasisBlock* b, int n, double thr, Outer outer) {
  timer(name, '-');
  Frame f{b, n, thr, J, const_cast<double*>(D), nullptr, nullptr, nullptr, tri(b->nbf)};
  const int64_t M2 = int64_t{b->nfmax} * b->nfmax, size = n * f.pack;
  double* work = arena_alloc<double>((4 * int64_t{n} + 1) * M2);
  f.dens = work;
  f.pot = work + 2 * n * M2;
  f.block = work + 4 * n * M2;
  double* copies = nullptr;
  if (!master) {
    copies = arena_alloc<double>(2 * size);
    f.D = copies;
    f.J = copies + size;
    clear(f.J, size, 0.0);
  }
  if (size > 0) mpi_message(f.D, size, kMsgDouble, 0, 'b');
  for (int i = Iproc; i < b->natom; i += Nproc) outer(f, i);
  if (size > 0) mpi_message(f.J, size, kMsgDouble, 0, '+');
  if (copies != nullptr) arena_free(copies);
  arena_free(work);
  return timer(name, '+');
}

}  // namespace

double FJbbNN(double* J, const double* D, const BasisBlock* basis, int n, double thr) {
  return run("Coulomb Matrix", J, D, basis, n, thr, [](const Frame& f, int i) {
    std::vector<PrimitivePair*> outer(i + 1), inner(i + 1);
    std::vector<int32_t> nout(i + 1), nin(i + 1);
    for (int j = 0; j <= i; ++j) outer[j] = build_pair(f, j, i, &nout[j]);
    for (int k = 0; k <= i; ++k) {
      for (int l = 0; l <= k; ++l) inner[l] = build_pair(f, l, k, &nin[l]);
      for (int m = 0; m <= i; ++m)
        for (int l = 0; l <= (k == i ? m : k); ++l)
          VijDkl(inner[l], outer[m], nin[l], nout[m], f.n, k == i && l == m ? 1 : 0, f.thr);
      for (int l = k; l >= 0; --l) {
        if (nin[l] == 0) continue;
        add_potential(f, inner[l], nin[l], l, k);
        arena_free(inner[l]);
      }
    }
    for (int j = i; j >= 0; --j) {
      if (nout[j] == 0) continue;
      add_potential(f, outer[j], nout[j], j, i);
      arena_free(outer[j]);
    }
  });
}

double JbbNN(double* J, const double* D, const BasisBlock* basis, int n, double thr) {
  return run("Coulomb-type Integrals", J, D, basis, n, thr, [](const Frame& f, int i) {
    std::vector<PrimitivePair*> batch(i + 1);
    std::vector<int32_t> nbatch(i + 1);
    int64_t t = 0;
    int nb = 0;
    for (int j = 0; j <= i; ++j) {
      batch[nb] = build_pair(f, j, i, &nbatch[nb]);
      t += nbatch[nb];
      ++nb;
      if (t <= 255 && j != i) continue;
      const int first = j - nb + 1;  // batch member q is the pair (first + q, i)
      for (int k = 0; k <= i; ++k)
        for (int l = 0; l <= (k < i ? k : j); ++l) {
          int32_t cin = 0;
          PrimitivePair* in = build_pair(f, l, k, &cin);
          if (cin == 0) continue;
          for (int q = 0; q < nb; ++q) {
            const int m = first + q;
            if (k < i || l <= m)
              VaaijDkl(in, batch[q], cin, nbatch[q], f.n, k == i && l == m ? 0 : 1, f.thr);
          }
          add_potential(f, in, cin, l, k);
          arena_free(in);
        }
      for (int q = 0; q < nb; ++q) add_potential(f, batch[q], nbatch[q], first + q, i);
      for (int q = nb - 1; q >= 0; --q)
        if (nbatch[q] > 0) arena_free(batch[q]);
      t = 0;
      nb = 0;
    }
  });
}

}  // namespace qv
