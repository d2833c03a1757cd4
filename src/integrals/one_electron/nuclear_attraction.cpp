// Nuclear-attraction and point-charge potential matrices.
//
// Per atom pair (i, e), i <= e, the pair list (ijbbset, A = i, B = e; the
// threshold test off for i = e) collects the Hermite potential of all
// charges at once (Vijq), and one transform per pair gives the blocks
// (ijVbb and kin), so the angular work does not grow with the number of
// charges.
//
// Every matrix here screens its lists at 1e-4 of the threshold it is given:
// the list test weighs the pair's Coulomb prefactor K, while a nucleus inside
// a tight pair sees about Z sqrt(p / pi^3) K, hundreds of times more (O 1s
// with N 2p in HNO). At the threshold itself an element of HNO/6-31G lost
// 1.8e-8 and its energy 2.2e-9 Eh; at 1e-4 of it, below 1e-12. The London
// and moment forms carry factors that grow with the pair's distance and its
// distance from the origin or the moment's centre: at the threshold itself
// benzene/aug-cc-pVDZ lost 6.7e-7 in a field derivative and 1.2e-8 in a
// mixed matrix (6.8e-6 ppm in a carbon's shielding); at 1e-4 of it, 5e-12
// and 1e-13.
//
// Tests: tests/integrals/one_electron/one_electron_test.cpp,
// tests/integrals/one_electron/one_electron_mpi_test.cpp,
// tests/integrals/one_electron/reference_values_test.cpp.
#include "integrals/one_electron/nuclear_attraction.hpp"

#include <vector>

#include "integrals/one_electron/atom_row_sweeps.hpp"
#include "integrals/one_electron/packed_blocks.hpp"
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

const double* xyz(const BasisBlock* b, int a) { return b->xyz + 3 * a; }
const AtomicBasisBlock* atb(const BasisBlock* b, int a) { return b->atoms[a]; }

// Kind of transform of a pair list.
enum Transform { kPotential, kField, kMoment, kMixed };

void transform(Transform t, const PrimitivePair* list, const BasisBlock* b, int i, int e, double* V, int n,
               int slots) {
  switch (t) {
    case kPotential:
      ijVbb(list, nullptr, xyz(b, i), xyz(b, e), atb(b, i), atb(b, e), V, n, slots);
      break;
    case kField:
      ijVbbh(list, xyz(b, i), xyz(b, e), atb(b, i), atb(b, e), V, n, slots);
      break;
    case kMoment:
      ijVbbm(list, xyz(b, i), xyz(b, e), atb(b, i), atb(b, e), V, n, slots);
      break;
    case kMixed:
      ijVbbmh(list, xyz(b, i), xyz(b, e), atb(b, i), atb(b, e), V, n, slots);
      break;
  }
}

constexpr int kExtra[4] = {0, 1, 2, 3};
constexpr int kPerSlot[4] = {1, 3, 3, 9};

// For every pair (i, e) of row e with a non-empty list: charges(list, n)
// fills its potential slots; then use(blocks, i) gets the ncomp = perslot
// slots blocks of nf_e rows x nf_i (i's functions fastest).
template <class Charges, class Use>
void row_pairs(Transform t, const BasisBlock* b, int e, int slots, double thr, double* blk, Charges charges,
               Use use) {
  for (int i = 0; i <= e; ++i) {
    PrimitivePair* list;
    int32_t n;
    ijbbset(&list, &n, xyz(b, i), xyz(b, e), atb(b, i), atb(b, e), thr, kExtra[t], slots, 0, i - e);
    if (n == 0) continue;
    charges(list, n);
    transform(t, list, b, i, e, blk, n, slots);
    arena_free(list);
    use(blk, i);
  }
}

// Copies ncomp blocks (nf_e rows x nf_i) into the strips of row e at off[i].
void to_strips(double* strips, const double* blk, const BasisBlock* b, int i, int e, int ncomp) {
  const int nfi = atb(b, i)->nf, nfe = atb(b, e)->nf, cols = b->fatom[e + 1];
  for (int c = 0; c < ncomp; ++c) {
    const double* s = blk + int64_t{c} * nfi * nfe;
    double* d = strips + int64_t{c} * nfe * cols + b->fatom[i];
    for (int r = 0; r < nfe; ++r) copy(d + int64_t{r} * cols, s + int64_t{r} * nfi, nfi);
  }
}

// The nuclei of the molecule as point or Gaussian charges into slot 0.
void nuclei(PrimitivePair* list, int n, const MoleculeBlock* m) {
  for (int A = 0; A < m->natom; ++A)
    if (m->charge[A] != 0.0) Vijq(list, m->xyz + 3 * A, m->nucexp + A, m->charge + A, n, 1, 0);
}

// Matrix drivers: ncomp = perslot slots matrices in out.
template <class Charges>
void matrix_driver(const char* who, Transform t, double* out, const BasisBlock* b, int slots, bool anti, bool add,
                   double thr, Charges charges) {
  timer("One-Electron Integrals", '-');
  packed::check_limits(who, b, kExtra[t]);
  const int ncomp = kPerSlot[t] * slots;
  if (ncomp > 0) {
    double* blk = arena_alloc<double>(std::max<int64_t>(int64_t{ncomp} * b->nfmax * b->nfmax, 1));
    sweeps::matrices(out, b, ncomp, anti, add, [&](double* strips, int e) {
      row_pairs(t, b, e, slots, thr, blk, charges,
                [&](const double* v, int i) { to_strips(strips, v, b, i, e, ncomp); });
    });
    arena_free(blk);
  }
  timer("One-Electron Integrals", '+');
}

// Centres and exponents from the master into scratch on every process.
double* shared_centres(const double* centres, const double* exponents, int count) {
  double* s = arena_alloc<double>(4 * int64_t{count} + 1);
  if (master) {
    copy(s, centres, 3 * int64_t{count});
    copy(s + 3 * int64_t{count}, exponents, count);
  }
  mpi_message(s, 4 * int64_t{count}, kMsgDouble, 0, 'b');
  return s;
}

}  // namespace

void VbbqNN(double* out, const BasisBlock* b, const MoleculeBlock* m, double thr) {
  matrix_driver("VbbqNN", kPotential, out, b, 1, false, true, kAttractionScreen * thr,
                [&](PrimitivePair* list, int n) { nuclei(list, n, m); });
}

void VbbqNNM(double* out, const BasisBlock* b, const double* centres, const double* charges, const double* exponents,
             int count, double thr) {
  matrix_driver("VbbqNNM", kPotential, out, b, count, false, false, kAttractionScreen * thr,
                [&](PrimitivePair* list, int n) { Vijq(list, centres, exponents, charges, n, count, 0); });
}

void VbbqhNN(double* out, const BasisBlock* b, const MoleculeBlock* m, double thr) {
  matrix_driver("VbbqhNN", kField, out, b, 1, true, true, kAttractionScreen * thr,
                [&](PrimitivePair* list, int n) { nuclei(list, n, m); });
}

namespace {

template <class Body>
void with_unit_centres(const double* centres, const double* exponents, int count, Body body) {
  double* s = shared_centres(centres, exponents, count);
  std::vector<double> ones(count > 0 ? count : 1, 1.0);
  body(s, s + 3 * int64_t{count}, ones.data());
  arena_free(s);
}

}  // namespace

void VbbqmNNM(double* out, const BasisBlock* b, const double* centres, const double* exponents, int count,
              double thr) {
  with_unit_centres(centres, exponents, count, [&](const double* C, const double* z, const double* q) {
    matrix_driver("VbbqmNNM", kMoment, out, b, count, true, false, kAttractionScreen * thr,
                  [&](PrimitivePair* list, int n) { Vijq(list, C, z, q, n, count, 0); });
  });
}

void VbbqmhNNM(double* out, const BasisBlock* b, const double* centres, const double* exponents, int count,
               double thr) {
  with_unit_centres(centres, exponents, count, [&](const double* C, const double* z, const double* q) {
    matrix_driver("VbbqmhNNM", kMixed, out, b, count, false, false, kAttractionScreen * thr,
                  [&](PrimitivePair* list, int n) { Vijq(list, C, z, q, n, count, 0); });
  });
}

namespace {

// Contracted moment drivers: ndens densities (anti or not), contract(blocks,
// dens blocks, i, e, local) per pair.
template <class Contract>
void contracted_driver(const char* who, Transform t, const double* dens, int ndens, bool anti, double* out,
                       const BasisBlock* b, const double* centres, const double* exponents, int count, double thr,
                       Contract contract) {
  timer("One-Electron Gradient", '-');
  packed::check_limits(who, b, kExtra[t]);
  with_unit_centres(centres, exponents, count, [&](const double* C, const double* z, const double* q) {
    const int ncomp = kPerSlot[t] * count;
    double* local = arena_alloc<double>(9 * int64_t{count} + 1);
    clear(local, 9 * int64_t{count}, 0.0);
    if (count > 0) {
      double* blk = arena_alloc<double>(int64_t{ncomp} * b->nfmax * b->nfmax);
      double* dblk = arena_alloc<double>(int64_t{ndens} * b->nfmax * b->nfmax);
      sweeps::densities(dens, b, ndens, anti, [&](const double* strips, int e) {
        row_pairs(
            t, b, e, count, kAttractionScreen * thr, blk,
            [&](PrimitivePair* list, int n) { Vijq(list, C, z, q, n, count, 0); },
            [&](const double* v, int i) {
              const int nfi = atb(b, i)->nf, nfe = atb(b, e)->nf, cols = b->fatom[e + 1];
              const int64_t sz = int64_t{nfe} * cols;
              for (int d = 0; d < ndens; ++d)
                for (int r = 0; r < nfe; ++r)
                  for (int c = 0; c < nfi; ++c)
                    dblk[int64_t{d} * nfi * nfe + int64_t{r} * nfi + c] =
                        (i != e ? 2.0 : 1.0) * strips[d * sz + int64_t{r} * cols + b->fatom[i] + c];
              contract(v, dblk, int64_t{nfi} * nfe, local);
            });
      });
      arena_free(blk);
    }
    mpi_message(local, 9 * int64_t{count}, kMsgDouble, 0, '+');
    if (master) add(out, local, 9 * int64_t{count}, 1.0);
    arena_free(local);
  });
  timer("One-Electron Gradient", '+');
}

}  // namespace

void VbbqmNN(const double* densities, double* out, const BasisBlock* b, const double* centres,
             const double* exponents, int count, double thr) {
  contracted_driver("VbbqmNN", kMoment, densities, 3, true, out, b, centres, exponents, count, thr,
                    [&](const double* v, const double* d, int64_t nb, double* local) {
                      for (int k = 0; k < count; ++k)
                        for (int bb = 0; bb < 3; ++bb)
                          for (int m = 0; m < 3; ++m) local[9 * k + 3 * bb + m] += dot(v + (3 * k + m) * nb, d + bb * nb, nb);
                    });
}

void VbbqmhNN(const double* density, double* out, const BasisBlock* b, const double* centres,
              const double* exponents, int count, double thr) {
  contracted_driver("VbbqmhNN", kMixed, density, 1, false, out, b, centres, exponents, count, thr,
                    [&](const double* v, const double* d, int64_t nb, double* local) {
                      for (int k = 0; k < 9 * count; ++k) local[k] += dot(v + k * nb, d, nb);
                    });
}

}  // namespace qv
