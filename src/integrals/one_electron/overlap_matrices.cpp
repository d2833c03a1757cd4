// Overlap, kinetic and moment matrices: the master loops over atom pairs
// j <= i, calls the pair kernel with (j, i) (rows over atom i, columns over
// atom j) and places the blocks; every element is written once.
//
// Moments come from the kernels about the pair's first centre R_j and are
// moved to the origin: x = x' + X S, xx = x'x' + 2X x' + X^2 S,
// xy = x'y' + Y x' + X y' + XY S.
//
// Every matrix here drops primitive pairs at 1e-4 of the threshold it is
// given: the pair test exp(-ab R^2/p) < thr leaves out the normalisation and
// the angular factors, for the kinetic integral also ab/p (2 ab R^2/p - 3),
// some hundreds at the cut, so at the threshold itself N2/6-31G (R = 2.074
// bohr) lost 7.7e-10 in a kinetic element and 4.9e-10 Eh; at 1e-4 of it,
// 1e-15. The overlap and its moments alike: at the threshold itself
// benzene/aug-cc-pVDZ dropped whole H 2p-2p overlaps of 1.7e-9 (ab R^2/p =
// 24 at 8.1 bohr) and lost 4.1e-9 in a dipole and 1.0e-8 in a second-moment
// element, a thousand times the other one-electron matrices, and its PBE
// energy 1.1e-11 Eh; at 1e-4 of it, 1.4e-14.
// The London forms too: their factor (R_mu - R_nu) x r grows with the
// pair's distance and its distance from the origin, so at the threshold
// itself benzene/aug-cc-pVDZ lost 1.7e-8 in the overlap's and 2.5e-7 in the
// kinetic field derivative; at 1e-4 of it, 2e-14 and 1.4e-12.
//
// Tests: tests/integrals/one_electron/one_electron_test.cpp,
// tests/integrals/one_electron/reference_values_test.cpp.
#include "integrals/one_electron/overlap_matrices.hpp"

#include <algorithm>

#include "integrals/one_electron/packed_blocks.hpp"
#include "integrals/shell_pairs/overlap_kinetic.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

constexpr const char* kTimer = "One-Electron Integrals";

// The frame: for every pair j <= i, kernel(blk, j, i) fills ncomp blocks of
// nf_i x nf_j, then place(blk, j, i) stores them.
template <class Kernel, class Place>
void pair_frame(const char* who, const BasisBlock* basis, int ncomp, int extra, Kernel kernel, Place place) {
  timer(kTimer, '-');
  if (master) {
    packed::check_limits(who, basis, extra);
    const int nfmax = std::max(basis->nfmax, 1);
    double* blk = arena_alloc<double>(int64_t{ncomp} * nfmax * nfmax);
    for (int i = 0; i < basis->natom; ++i)
      for (int j = 0; j <= i; ++j) {
        kernel(blk, j, i);
        place(blk, j, i);
      }
    arena_free(blk);
  }
  timer(kTimer, '+');
}

const double* xyz(const BasisBlock* b, int a) { return b->xyz + 3 * a; }
const AtomicBasisBlock* atb(const BasisBlock* b, int a) { return b->atoms[a]; }

// Places component blocks c0 .. c0 + n - 1 into n consecutive matrices.
void put_all(double* out, const BasisBlock* b, const double* blk, int n, int j, int i, bool anti) {
  const int nfi = atb(b, i)->nf, nfj = atb(b, j)->nf;
  const int64_t N = b->nbf, npk = packed_size(N);
  for (int c = 0; c < n; ++c)
    packed::put(out + c * npk, blk + int64_t{c} * nfi * nfj, b->fatom[i], nfi, b->fatom[j], nfj, anti, false);
}

// Shifts the moment blocks of Sbbrij/Sbbrrij (about R = centre j) to the origin.
void shift_first(double* blk, int64_t n, const double* R) {
  for (int c = 0; c < 3; ++c) add(blk + (1 + c) * n, blk, n, R[c]);
}

void shift_second(double* blk, int64_t n, const double* R) {
  // Before the first moments move: x'x' + 2X x' + X^2 S and x'y' + Y x' + X y' + XY S.
  const double* S = blk;
  const double* m[3] = {blk + n, blk + 2 * n, blk + 3 * n};
  for (int c = 0; c < 3; ++c) {
    add(blk + (4 + c) * n, m[c], n, 2.0 * R[c]);
    add(blk + (4 + c) * n, S, n, R[c] * R[c]);
  }
  constexpr int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  for (int k = 0; k < 3; ++k) {
    const int a = pairs[k][0], b = pairs[k][1];
    double* o = blk + (7 + k) * n;
    add(o, m[a], n, R[b]);
    add(o, m[b], n, R[a]);
    add(o, S, n, R[a] * R[b]);
  }
}

// O(p, q) = sum C_i[p][mu] M[mu][nu] C_j[q][nu] over the atomic orbitals.
void to_orbitals(const double* M, double* O, const AtomicBasisBlock* ai, const AtomicBasisBlock* aj) {
  const int nfi = ai->nf, nfj = aj->nf, ni = ai->nmin, nj = aj->nmin;
  double* T = arena_alloc<double>(std::max<int64_t>(int64_t{ni} * nfj, 1));
  for (int p = 0; p < ni; ++p)
    for (int nu = 0; nu < nfj; ++nu) {
      double s = 0.0;
      for (int mu = 0; mu < nfi; ++mu) s += ai->orb[int64_t{p} * nfi + mu] * M[int64_t{mu} * nfj + nu];
      T[int64_t{p} * nfj + nu] = s;
    }
  for (int p = 0; p < ni; ++p)
    for (int q = 0; q < nj; ++q) O[int64_t{p} * nj + q] = dot(T + int64_t{p} * nfj, aj->orb + int64_t{q} * nfj, nfj);
  arena_free(T);
}

}  // namespace

void SbbNN(double* out, const BasisBlock* b, double thr) {
  pair_frame(
      "SbbNN", b, 1, 0,
      [&](double* blk, int j, int i) { Sbbij(blk, atb(b, j), atb(b, i), xyz(b, j), xyz(b, i), kKineticScreen * thr); },
      [&](double* blk, int j, int i) { put_all(out, b, blk, 1, j, i, false); });
}

void TbbNN(double* out, const BasisBlock* b, double thr) {
  pair_frame(
      "TbbNN", b, 1, 0,
      [&](double* blk, int j, int i) { Tbbij(xyz(b, j), xyz(b, i), atb(b, j), atb(b, i), blk, kKineticScreen * thr); },
      [&](double* blk, int j, int i) { put_all(out, b, blk, 1, j, i, false); });
}

void SabNN(const BasisBlock* b1, const BasisBlock* b2, double* out, double thr) {
  timer(kTimer, '-');
  if (master) {
    packed::check_limits("SabNN", b1, 0);
    packed::check_limits("SabNN", b2, 0);
    const int N1 = b1->nbf;
    double* blk = arena_alloc<double>(std::max<int64_t>(int64_t{b1->nfmax} * b2->nfmax, 1));
    for (int i = 0; i < b2->natom; ++i)
      for (int j = 0; j < b1->natom; ++j) {
        const AtomicBasisBlock *aj = atb(b1, j), *ai = atb(b2, i);
        Sbbij(blk, aj, ai, xyz(b2, j), xyz(b2, i), kKineticScreen * thr);
        for (int mu = 0; mu < ai->nf; ++mu)
          copy(out + int64_t{b2->fatom[i] + mu} * N1 + b1->fatom[j], blk + int64_t{mu} * aj->nf, aj->nf);
      }
    arena_free(blk);
  }
  timer(kTimer, '+');
}

void SooNN(const BasisBlock* b, double* out, double thr) {
  pair_frame(
      "SooNN", b, 2, 0,
      [&](double* blk, int j, int i) {
        Sbbij(blk, atb(b, j), atb(b, i), xyz(b, j), xyz(b, i), kKineticScreen * thr);
        to_orbitals(blk, blk + int64_t{b->nfmax} * b->nfmax, atb(b, i), atb(b, j));
      },
      [&](double* blk, int j, int i) {
        packed::put(out, blk + int64_t{b->nfmax} * b->nfmax, b->fmin[i], atb(b, i)->nmin, b->fmin[j],
                    atb(b, j)->nmin, false, false);
      });
}

void SbbrNN(double* out, const BasisBlock* b, double thr) {
  pair_frame(
      "SbbrNN", b, 4, 0,
      [&](double* blk, int j, int i) {
        Sbbrij(blk, atb(b, j), atb(b, i), xyz(b, j), xyz(b, i), kKineticScreen * thr);
        shift_first(blk, int64_t{atb(b, i)->nf} * atb(b, j)->nf, xyz(b, j));
      },
      [&](double* blk, int j, int i) {
        put_all(out, b, blk + int64_t{atb(b, i)->nf} * atb(b, j)->nf, 3, j, i, false);
      });
}

void SoorNN(const BasisBlock* b, double* out, double thr) {
  const int64_t n = b->nmin, npk = packed_size(n);
  const int64_t m2 = int64_t{b->nfmax} * b->nfmax;
  pair_frame(
      "SoorNN", b, 8, 0,
      [&](double* blk, int j, int i) {
        Sbbrij(blk, atb(b, j), atb(b, i), xyz(b, j), xyz(b, i), kKineticScreen * thr);
        const int64_t nb = int64_t{atb(b, i)->nf} * atb(b, j)->nf;
        shift_first(blk, nb, xyz(b, j));
        for (int c = 0; c < 3; ++c) to_orbitals(blk + (1 + c) * nb, blk + (4 + c) * m2, atb(b, i), atb(b, j));
      },
      [&](double* blk, int j, int i) {
        for (int c = 0; c < 3; ++c)
          packed::put(out + c * npk, blk + (4 + c) * m2, b->fmin[i], atb(b, i)->nmin, b->fmin[j], atb(b, j)->nmin,
                      false, false);
      });
}

void SbbrrNN(const BasisBlock* b, double* out, double thr) {
  pair_frame(
      "SbbrrNN", b, 10, 0,
      [&](double* blk, int j, int i) {
        Sbbrrij(blk, atb(b, j), atb(b, i), xyz(b, j), xyz(b, i), kKineticScreen * thr);
        shift_second(blk, int64_t{atb(b, i)->nf} * atb(b, j)->nf, xyz(b, j));
      },
      [&](double* blk, int j, int i) {
        put_all(out, b, blk + 4 * int64_t{atb(b, i)->nf} * atb(b, j)->nf, 6, j, i, false);
      });
}

void SbbhNN(double* out, const BasisBlock* b, double thr) {
  pair_frame(
      "SbbhNN", b, 3, 0,
      [&](double* blk, int j, int i) { Sbbhij(blk, atb(b, j), atb(b, i), xyz(b, j), xyz(b, i), kKineticScreen * thr); },
      [&](double* blk, int j, int i) { put_all(out, b, blk, 3, j, i, true); });
}

void TbbhNN(double* out, const BasisBlock* b, double thr) {
  pair_frame(
      "TbbhNN", b, 3, 0,
      [&](double* blk, int j, int i) { Tbbhij(blk, atb(b, j), atb(b, i), xyz(b, j), xyz(b, i), kKineticScreen * thr); },
      [&](double* blk, int j, int i) { put_all(out, b, blk, 3, j, i, true); });
}

}  // namespace qv
