// Potential of the electron density at points and point-charge matrices.
// Per atom pair (j, e), j <= e, the Hermite pair densities of the density
// block give the potential at every point in one kernel call (DijVn); the
// charges are gathered in each pair's Hermite potential before one
// transform to the block (Vijq, ijVbb). Work by atom rows (atom_row_sweeps).
// The scalar four-component forms build the pair densities with the
// small-component gradient products at weight 1/4 (ijD4bb; two added
// degrees) and take V^LL + 1/4 W0 from one ijV4bb call.
//
// Tests: tests/integrals/one_electron/density_potentials_test.cpp and
// tests/integrals/one_electron/one_electron_mpi_test.cpp.
#include "integrals/one_electron/density_potentials.hpp"

#include <algorithm>
#include <vector>

#include "integrals/one_electron/atom_row_sweeps.hpp"
#include "integrals/one_electron/packed_blocks.hpp"
#include "integrals/shell_pairs/density_transforms.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "integrals/shell_pairs/point_charges.hpp"
#include "integrals/shell_pairs/potential_transforms.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

constexpr const char* kTimer = "One-Electron Integrals";

const double* xyz(const BasisBlock* b, int a) { return b->xyz + 3 * a; }
const AtomicBasisBlock* atb(const BasisBlock* b, int a) { return b->atoms[a]; }
int64_t h3(int L) { return int64_t{L + 1} * (L + 2) * (L + 3) / 6; }

constexpr int kSmallExtra = 2;  // one gradient on each side
constexpr double kQuarter = 0.25;

// Density block of pair (j, e) from the strip of row e (nf_e rows over the
// columns of atoms 0 .. e), doubled off the diagonal, j's functions fastest.
void strip_block(double* D, const double* strip, const BasisBlock* b, int j, int e) {
  const int nfj = atb(b, j)->nf, nfe = atb(b, e)->nf, cols = b->fatom[e + 1];
  const double f = j != e ? 2.0 : 1.0;
  for (int r = 0; r < nfe; ++r)
    for (int c = 0; c < nfj; ++c) D[int64_t{r} * nfj + c] = f * strip[int64_t{r} * cols + b->fatom[j] + c];
}

// Potentials of the pair densities of row e at the points into out; blk
// holds two nfmax^2 blocks (four != 0: the large block, then the small one
// at weight 1/4).
void row_potentials(double* out, const double* strip, double* blk, const BasisBlock* b, int e, const double* points,
                    const double* zetas, int npts, int L, double thr, int four) {
  for (int j = 0; j <= e; ++j) {
    PrimitivePair* list;
    int32_t n;
    ijbbset(&list, &n, xyz(b, j), xyz(b, e), atb(b, j), atb(b, e), thr, four != 0 ? kSmallExtra : 0, 1, 0, j - e);
    if (n == 0) continue;
    strip_block(blk, strip, b, j, e);
    if (four != 0) {
      const int64_t nb = int64_t{atb(b, j)->nf} * atb(b, e)->nf;
      copy(blk + nb, blk, nb);
      scale(blk + nb, nb, kQuarter);
      ijD4bb(list, nullptr, xyz(b, j), xyz(b, e), atb(b, j), atb(b, e), blk, n, 2, 1);
    } else {
      ijDbb(list, nullptr, xyz(b, j), xyz(b, e), atb(b, j), atb(b, e), blk, n, 1);
    }
    DijVn(out, points, zetas, list, n, npts, L);
    arena_free(list);
  }
}

// The shared form: points (and exponents) known everywhere, out on the master.
double shared(double* out, const double* points, const double* zetas, const double* D, const BasisBlock* b, int L,
              int npts, double thr, int four) {
  const int64_t size = int64_t{npts} * h3(L);
  std::vector<double> own;
  double* acc = out;
  if (!master) {
    own.assign(std::max<int64_t>(size, 1), 0.0);
    acc = own.data();
  }
  double* blk = arena_alloc<double>(std::max<int64_t>(2 * int64_t{b->nfmax} * b->nfmax, 1));
  sweeps::densities(D, b, 1, false, [&](const double* strip, int e) {
    if (npts > 0) row_potentials(acc, strip, blk, b, e, points, zetas, npts, L, thr, four);
  });
  arena_free(blk);
  if (size > 0) mpi_message(acc, size, kMsgDouble, 0, '+');
  return timer(kTimer, '+');
}

}  // namespace

double VrbbNN(double* out, const double* points, const double* D, const BasisBlock* b, int L, int npts, double thr,
              int four) {
  timer(kTimer, '-');
  std::vector<double> P(std::max<int64_t>(3 * int64_t{npts}, 1), 0.0);
  if (master && npts > 0) copy(P.data(), points, 3 * int64_t{npts});
  if (npts > 0) mpi_message(P.data(), 3 * int64_t{npts}, kMsgDouble, 0, 'b');
  return shared(out, P.data(), nullptr, D, b, L, npts, thr, four);
}

void VrbbNN_1p(double* out, const double* points, const double* D, const BasisBlock* b, int L, int npts, double thr,
               int four) {
  if (npts <= 0) return;
  double* strip =
      arena_alloc<double>(std::max<int64_t>(int64_t{b->nfmax} * b->nbf + 2 * int64_t{b->nfmax} * b->nfmax, 1));
  double* blk = strip + int64_t{b->nfmax} * b->nbf;
  for (int e = 0; e < b->natom; ++e) {
    packed::take(D, strip, b->fatom[e], atb(b, e)->nf, 0, b->fatom[e + 1], false);
    row_potentials(out, strip, blk, b, e, points, nullptr, npts, L, thr, four);
  }
  arena_free(strip);
}

double VbbqlDNN(const MoleculeBlock* m, const BasisBlock* b, const double* D, double* out, int L) {
  timer(kTimer, '-');
  return shared(out, m->xyz, m->nucexp, D, b, L, m->natom, 1e-12, 0);
}

double V4bbqlDNN(const MoleculeBlock* m, const BasisBlock* b, const double* D, double* out, int L) {
  timer(kTimer, '-');
  return shared(out, m->xyz, m->nucexp, D, b, L, m->natom, 1e-12, 1);
}

double VbbrNN(double* V, const double* q, const double* points, const BasisBlock* b, int npts, int four, double thr) {
  timer(kTimer, '-');
  std::vector<double> P(std::max<int64_t>(4 * int64_t{npts}, 1), 0.0);
  if (master && npts > 0) {
    copy(P.data(), points, 3 * int64_t{npts});
    copy(P.data() + 3 * int64_t{npts}, q, npts);
  }
  if (npts > 0) mpi_message(P.data(), 4 * int64_t{npts}, kMsgDouble, 0, 'b');
  const double* charges = P.data() + 3 * int64_t{npts};
  const double zero = 0.0;
  if (npts > 0) {
    double* blk = arena_alloc<double>(std::max<int64_t>(2 * int64_t{b->nfmax} * b->nfmax, 1));
    sweeps::matrices(V, b, 1, false, true, [&](double* strip, int e) {
      const int nfe = atb(b, e)->nf, cols = b->fatom[e + 1];
      for (int j = 0; j <= e; ++j) {
        PrimitivePair* list;
        int32_t n;
        ijbbset(&list, &n, xyz(b, j), xyz(b, e), atb(b, j), atb(b, e), thr, four != 0 ? kSmallExtra : 0, 1, 0,
                j - e);
        if (n == 0) continue;
        for (int k = 0; k < npts; ++k) Vijq(list, P.data() + 3 * k, &zero, charges + k, n, 1, 0);
        const int nfj = atb(b, j)->nf;
        if (four != 0) {
          // V^LL + 1/4 W0.
          const int64_t nb = int64_t{nfj} * nfe;
          ijV4bb(list, nullptr, xyz(b, j), xyz(b, e), atb(b, j), atb(b, e), blk, n, 2, 1, 1);
          add(blk, blk + nb, nb, kQuarter);
        } else {
          ijVbb(list, nullptr, xyz(b, j), xyz(b, e), atb(b, j), atb(b, e), blk, n, 1);
        }
        arena_free(list);
        for (int r = 0; r < nfe; ++r) copy(strip + int64_t{r} * cols + b->fatom[j], blk + int64_t{r} * nfj, nfj);
      }
    });
    arena_free(blk);
  }
  return timer(kTimer, '+');
}

}  // namespace qv
