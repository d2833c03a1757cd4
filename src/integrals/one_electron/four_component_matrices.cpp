// Scalar four-component one-electron matrices. The metric, kinetic and
// dipole drivers follow the overlap drivers (master, atom pairs j <= i, one
// S4bbij-family call per pair giving S^LL, T^SL, T^LS and T^SS at once; rows
// over atom i, columns over atom j); the weights c and c^2 go onto whole
// blocks before placement. The attraction sweeps atom rows like VbbqNN: the
// potential of all nuclei is collected in each primitive pair's one slot
// (lists with two added degrees, one gradient on each side), and one ijV4bb
// call gives V^LL and W0 together.
//
// Tests: tests/integrals/one_electron/four_component_matrices_test.cpp.
#include "integrals/one_electron/four_component_matrices.hpp"

#include <algorithm>

#include "integrals/one_electron/atom_row_sweeps.hpp"
#include "integrals/one_electron/packed_blocks.hpp"
#include "integrals/shell_pairs/four_component_one_electron.hpp"
#include "integrals/shell_pairs/four_component_spinor_one_electron.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "integrals/shell_pairs/point_charges.hpp"
#include "integrals/shell_pairs/potential_transforms.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

constexpr const char* kTimer = "One-Electron Integrals";
constexpr int kSmallExtra = 2;  // added pair degrees: one gradient on each side
constexpr double kQuarter = 0.25;

const double* xyz(const BasisBlock* b, int a) { return b->xyz + 3 * a; }
const AtomicBasisBlock* atb(const BasisBlock* b, int a) { return b->atoms[a]; }

// The four arrays of ncomp components of one pair, one scratch block.
struct PairArrays {
  double *SLL, *TSL, *TLS, *TSS;
};

// For every pair j <= i on the master: kernel(arrays, j, i), then
// place(arrays, j, i); blocks hold nf_i rows of nf_j (atom j fastest).
template <class Kernel, class Place>
void pair_frame(const char* who, const BasisBlock* b, int ncomp, Kernel kernel, Place place) {
  timer(kTimer, '-');
  if (master) {
    packed::check_limits(who, b, kSmallExtra);
    const int64_t m = int64_t{ncomp} * std::max(b->nfmax, 1) * std::max(b->nfmax, 1);
    double* w = arena_alloc<double>(4 * m);
    const PairArrays a{w, w + m, w + 2 * m, w + 3 * m};
    for (int i = 0; i < b->natom; ++i)
      for (int j = 0; j <= i; ++j) {
        kernel(a, j, i);
        place(a, j, i);
      }
    arena_free(w);
  }
  timer(kTimer, '+');
}

void put(double* out, const BasisBlock* b, const double* blk, int j, int i) {
  packed::put(out, blk, b->fatom[i], atb(b, i)->nf, b->fatom[j], atb(b, j)->nf, false, false);
}

}  // namespace

void S4bbNN(double* out, const BasisBlock* b, int flag, double thr) {
  const int64_t npk = packed_size(b->nbf);
  pair_frame(
      "S4bbNN", b, 1,
      [&](const PairArrays& a, int j, int i) {
        S4bbij(a.SLL, a.TSL, a.TLS, a.TSS, atb(b, j), atb(b, i), thr, xyz(b, j), xyz(b, i));
        const int64_t n = int64_t{atb(b, i)->nf} * atb(b, j)->nf;
        scale(a.TSS, n, 0.5);
        if (flag == 1) add(a.SLL, a.TSS, n, 1.0);
      },
      [&](const PairArrays& a, int j, int i) {
        put(out, b, a.SLL, j, i);
        if (flag != 1) put(out + npk, b, a.TSS, j, i);
      });
}

void S4abNN(const BasisBlock* bA, const BasisBlock* bB, double* out, int flag, double thr) {
  timer(kTimer, '-');
  if (master) {
    packed::check_limits("S4abNN", bA, kSmallExtra);
    packed::check_limits("S4abNN", bB, kSmallExtra);
    const int64_t NA = bA->nbf, nAB = NA * bB->nbf;
    const int64_t m = int64_t{std::max(bA->nfmax, 1)} * std::max(bB->nfmax, 1);
    double* w = arena_alloc<double>(4 * m);
    const PairArrays a{w, w + m, w + 2 * m, w + 3 * m};
    // Both centres from B's table: the two bases are over one molecule.
    for (int i = 0; i < bB->natom; ++i)
      for (int j = 0; j < bA->natom; ++j) {
        const AtomicBasisBlock *aj = atb(bA, j), *ai = atb(bB, i);
        S4bbij(a.SLL, a.TSL, a.TLS, a.TSS, aj, ai, thr, xyz(bB, j), xyz(bB, i));
        const int64_t n = int64_t{ai->nf} * aj->nf;
        scale(a.TSS, n, 0.5);
        if (flag == 1) add(a.SLL, a.TSS, n, 1.0);
        for (int nu = 0; nu < ai->nf; ++nu) {
          const int64_t at = bA->fatom[j] + NA * (bB->fatom[i] + nu);
          copy(out + at, a.SLL + int64_t{nu} * aj->nf, aj->nf);
          if (flag != 1) copy(out + nAB + at, a.TSS + int64_t{nu} * aj->nf, aj->nf);
        }
      }
    arena_free(w);
  }
  timer(kTimer, '+');
}

void T4bbNN(double* out, const BasisBlock* b, int flag, double thr) {
  const double c = b->c;
  const int64_t N = b->nbf;
  pair_frame(
      "T4bbNN", b, 1,
      [&](const PairArrays& a, int j, int i) {
        S4bbij(a.SLL, a.TSL, a.TLS, a.TSS, atb(b, j), atb(b, i), thr, xyz(b, j), xyz(b, i));
        const int64_t n = int64_t{atb(b, i)->nf} * atb(b, j)->nf;
        scale(a.TSL, n, c);
        scale(a.TLS, n, c);
        if (flag == 1) {
          scale(a.TSS, n, -c * c);
          add(a.TSS, a.TSL, n, 1.0);
          add(a.TSS, a.TLS, n, 1.0);
        }
      },
      [&](const PairArrays& a, int j, int i) {
        if (flag == 1) {
          put(out, b, a.TSS, j, i);
          return;
        }
        // Block element (mu of j, nu of i) at mu + nf_j nu: T^LS goes to
        // out[mu + N nu], T^SL (= <nu^L|T|mu^S>) to out[nu + N mu].
        const int nfj = atb(b, j)->nf, nfi = atb(b, i)->nf, fj = b->fatom[j], fi = b->fatom[i];
        for (int nu = 0; nu < nfi; ++nu)
          for (int mu = 0; mu < nfj; ++mu) {
            out[(fj + mu) + N * (fi + nu)] = a.TLS[mu + int64_t{nfj} * nu];
            out[(fi + nu) + N * (fj + mu)] = a.TSL[mu + int64_t{nfj} * nu];
          }
      });
}

void S4bbrNN(double* out, const BasisBlock* b, int flag, double thr) {
  const int64_t npk = packed_size(b->nbf);
  pair_frame(
      "S4bbrNN", b, 4,
      [&](const PairArrays& a, int j, int i) {
        S4bbrij(a.SLL, a.TSL, a.TLS, a.TSS, atb(b, j), atb(b, i), thr, xyz(b, j), xyz(b, i));
        const int64_t n = int64_t{atb(b, i)->nf} * atb(b, j)->nf;
        scale(a.TSS, 4 * n, 0.5);
        // Moments about atom j moved to the origin, each array with its own
        // overlap-type block.
        for (int k = 0; k < 3; ++k) {
          add(a.SLL + (1 + k) * n, a.SLL, n, xyz(b, j)[k]);
          add(a.TSS + (1 + k) * n, a.TSS, n, xyz(b, j)[k]);
        }
        if (flag == 1) add(a.SLL + n, a.TSS + n, 3 * n, 1.0);
      },
      [&](const PairArrays& a, int j, int i) {
        const int64_t n = int64_t{atb(b, i)->nf} * atb(b, j)->nf;
        for (int k = 0; k < 3; ++k) {
          put(out + k * npk, b, a.SLL + (1 + k) * n, j, i);
          if (flag != 1) put(out + (3 + k) * npk, b, a.TSS + (1 + k) * n, j, i);
        }
      });
}

namespace {

// The spinor matrices on the master: for every pair j <= i, kernel(blocks,
// j, i) leaves in block 0 the complex 2nf_j x 2nf_i block (atom j's spinors
// fastest), which goes into the Hermitian packed output over 2N spinors
// (slot nu(nu+1)/2 + mu holds <mu|O|nu>, mu <= nu: atom j's spinors as mu).
template <class Kernel>
void spinor_frame(const char* who, const BasisBlock* b, double* out, int nblocks, Kernel kernel) {
  timer(kTimer, '-');
  if (master) {
    packed::check_limits(who, b, kSmallExtra);
    const int64_t m = 2 * int64_t{2 * std::max(b->nfmax, 1)} * (2 * std::max(b->nfmax, 1));
    double* w = arena_alloc<double>(nblocks * m);
    const int n2 = 2 * b->nbf;
    for (int i = 0; i < b->natom; ++i)
      for (int j = 0; j <= i; ++j) {
        kernel(w, m, j, i);
        csubmat(out, w, n2, n2, kStorePacked, 2 * b->fatom[j], 2 * b->fatom[i], 2 * atb(b, j)->nf,
                2 * atb(b, i)->nf, 0);
      }
    arena_free(w);
  }
  timer(kTimer, '+');
}

}  // namespace

void S44bbNN(const BasisBlock* b, double* out, double thr) {
  spinor_frame("S44bbNN", b, out, 2, [&](double* w, int64_t m, int j, int i) {
    S44bbij(xyz(b, j), xyz(b, i), atb(b, j), atb(b, i), w, w + m, thr);
    add(w, w + m, 2 * int64_t{2 * atb(b, j)->nf} * (2 * atb(b, i)->nf), 1.0);
  });
}

void S44ooNN(const BasisBlock* b, double* out, double thr) {
  timer(kTimer, '-');
  if (master && b->nmin > 0) {
    packed::check_limits("S44ooNN", b, kSmallExtra);
    const int64_t mf = 2 * int64_t{std::max(b->nfmax, 1)};
    const int64_t m = 2 * mf * mf;
    double* w = arena_alloc<double>(4 * m);
    double* X = w + 2 * m;
    double* O = X + m;
    const int n2 = 2 * b->nmin;
    for (int i = 0; i < b->natom; ++i)
      for (int j = 0; j <= i; ++j) {
        const AtomicBasisBlock *aj = atb(b, j), *ai = atb(b, i);
        const int rj = 2 * aj->nf, ci = 2 * ai->nf, oj = 2 * aj->nmin, oi = 2 * ai->nmin;
        if (oj == 0 || oi == 0) continue;
        S44bbij(xyz(b, j), xyz(b, i), aj, ai, w, w + m, thr);
        add(w, w + m, 2 * int64_t{rj} * ci, 1.0);
        // X = M C_i, O = C_j^T X: real orbital coefficients on complex
        // blocks, orbital k of atom a at orb + 2 nf_a k.
        for (int q = 0; q < oi; ++q)
          for (int z = 0; z < 2; ++z)
            for (int mu = 0; mu < rj; ++mu) {
              double s = 0.0;
              for (int nu = 0; nu < ci; ++nu) s += w[2 * (mu + int64_t{rj} * nu) + z] * ai->orb[nu + int64_t{ci} * q];
              X[2 * (mu + int64_t{rj} * q) + z] = s;
            }
        for (int q = 0; q < oi; ++q)
          for (int p = 0; p < oj; ++p)
            for (int z = 0; z < 2; ++z) {
              double s = 0.0;
              for (int mu = 0; mu < rj; ++mu) s += aj->orb[mu + int64_t{rj} * p] * X[2 * (mu + int64_t{rj} * q) + z];
              O[2 * (p + int64_t{oj} * q) + z] = s;
            }
        csubmat(out, O, n2, n2, kStorePacked, 2 * b->fmin[j], 2 * b->fmin[i], oj, oi, 0);
      }
    arena_free(w);
  }
  timer(kTimer, '+');
}

void T44bbNN(const BasisBlock* b, double* out, double thr) {
  const double c = b->c;
  spinor_frame("T44bbNN", b, out, 3, [&](double* w, int64_t m, int j, int i) {
    // c (T^LS + T^SL) - c^2 T^SS; real weights on complex blocks.
    T44bbij(xyz(b, j), xyz(b, i), atb(b, j), atb(b, i), w + m, w + 2 * m, thr, w);
    const int64_t n = 2 * int64_t{2 * atb(b, j)->nf} * (2 * atb(b, i)->nf);
    scale(w, n, -c * c);
    add(w, w + m, n, c);
    add(w, w + 2 * m, n, c);
  });
}

void V44bbqNN(double* out, const BasisBlock* b, const MoleculeBlock* m, double thr) {
  timer(kTimer, '-');
  if (master) {
    packed::check_limits("V44bbqNN", b, kSmallExtra);
    const int64_t mf = 2 * std::max(b->nfmax, 1);
    double* blk = arena_alloc<double>(2 * 2 * mf * mf + 2 * mf * mf);
    double* sum = blk + 4 * mf * mf;
    const int n2 = 2 * b->nbf;
    for (int e = 0; e < b->natom; ++e)
      for (int i = 0; i <= e; ++i) {
        PrimitivePair* list;
        int32_t n;
        ijbbset(&list, &n, xyz(b, i), xyz(b, e), atb(b, i), atb(b, e), thr, kSmallExtra, 1, 0, i - e);
        if (n == 0) continue;
        for (int A = 0; A < m->natom; ++A)
          if (m->charge[A] != 0.0) Vijq(list, m->xyz + 3 * A, m->nucexp + A, m->charge + A, n, 1, 0);
        ijV44bb(list, n, xyz(b, i), xyz(b, e), atb(b, i), atb(b, e), blk, 1);
        arena_free(list);
        // V^LL + 1/4 W, added to the block already in the output.
        const int ri = 2 * atb(b, i)->nf, ce = 2 * atb(b, e)->nf;
        const int64_t nb = 2 * int64_t{ri} * ce;
        add(blk, blk + nb, nb, kQuarter);
        csubmat(out, sum, n2, n2, kStorePacked, 2 * b->fatom[i], 2 * b->fatom[e], ri, ce, 1);
        add(sum, blk, nb, 1.0);
        csubmat(out, sum, n2, n2, kStorePacked, 2 * b->fatom[i], 2 * b->fatom[e], ri, ce, 0);
      }
    arena_free(blk);
  }
  timer(kTimer, '+');
}

void V4bbqNN(double* out, const BasisBlock* b, const MoleculeBlock* m, int count, double thr) {
  // Every process checks, before any row is shared out, so that a bad
  // count cannot leave some processes waiting.
  if (count != 1 && count != 2 && count != 5) stopf(" V4bbqNN: count %d is not 1, 2 or 5\n", count);
  timer(kTimer, '-');
  packed::check_limits("V4bbqNN", b, kSmallExtra);
  const int nfmax = std::max(b->nfmax, 1);
  const int kinds = count == 5 ? 5 : 2;
  double* blk = arena_alloc<double>(int64_t{kinds} * nfmax * nfmax);
  sweeps::matrices(out, b, count, false, count == 1, [&](double* strips, int e) {
    const int nfe = atb(b, e)->nf, cols = b->fatom[e + 1];
    for (int i = 0; i <= e; ++i) {
      PrimitivePair* list;
      int32_t n;
      ijbbset(&list, &n, xyz(b, i), xyz(b, e), atb(b, i), atb(b, e), thr, kSmallExtra, 1, 0, i - e);
      if (n == 0) continue;
      for (int A = 0; A < m->natom; ++A)
        if (m->charge[A] != 0.0) Vijq(list, m->xyz + 3 * A, m->nucexp + A, m->charge + A, n, 1, 0);
      ijV4bb(list, nullptr, xyz(b, i), xyz(b, e), atb(b, i), atb(b, e), blk, n, kinds, 1, 1);
      arena_free(list);
      const int nfi = atb(b, i)->nf;
      const int64_t nb = int64_t{nfi} * nfe;
      scale(blk + nb, (kinds - 1) * nb, kQuarter);
      if (count == 1) add(blk, blk + nb, nb, 1.0);
      for (int c = 0; c < count; ++c) {
        const double* s = blk + c * nb;
        double* d = strips + int64_t{c} * nfe * cols + b->fatom[i];
        for (int r = 0; r < nfe; ++r) copy(d + int64_t{r} * cols, s + int64_t{r} * nfi, nfi);
      }
    }
  });
  arena_free(blk);
  timer(kTimer, '+');
}

}  // namespace qv
