// Nuclear derivatives of the scalar four-component one-electron matrices.
// The metric and kinetic terms depend on the difference of the two centres
// only, so each pair j < i is differentiated by its first atom (S4bbxij)
// and the second atom takes the negative; the diagonal pairs give nothing.
// The attraction depends on three centres: the pair's derivative densities
// (ijD4bbx: the large product and, at weight 1/4, the product of the
// small-component gradients, in one Hermite sum) go against each nucleus's
// potential (Vqij), and the nucleus takes minus the sum of the two basis
// centres' terms. Each process sums its own rows; one reduction at the end.
//
// Tests: tests/integrals/one_electron/four_component_matrices_test.cpp
// (central differences of the matrices' traces).
#include "integrals/one_electron/four_component_derivatives.hpp"

#include <algorithm>

#include "control/runtime/arena.hpp"
#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/timer.hpp"
#include "integrals/one_electron/atom_row_sweeps.hpp"
#include "integrals/one_electron/packed_blocks.hpp"
#include "integrals/shell_pairs/density_transforms.hpp"
#include "integrals/shell_pairs/four_component_one_electron.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "integrals/shell_pairs/point_charges.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

constexpr const char* kTimer = "One-Electron Gradient";
constexpr int kDerivativeExtra = 3;  // one gradient on each side, one derivative
constexpr int kFirstSlots = 6;       // d/dA x, y, z, d/dB x, y, z
constexpr double kQuarter = 0.25;

const double* xyz(const BasisBlock* b, int a) { return b->xyz + 3 * a; }
const AtomicBasisBlock* atb(const BasisBlock* b, int a) { return b->atoms[a]; }

// For every pair j < i on the master: the S4bbxij arrays (three components
// each, nf_i rows of nf_j) and use(SLL, TSL, TLS, TSS, j, i).
template <class Use>
void pair_derivatives(const char* who, const BasisBlock* b, double thr, Use use) {
  timer(kTimer, '-');
  if (master) {
    packed::check_limits(who, b, 2);
    const int64_t m = 3 * int64_t{std::max(b->nfmax, 1)} * std::max(b->nfmax, 1);
    double* w = arena_alloc<double>(4 * m);
    for (int i = 1; i < b->natom; ++i)
      for (int j = 0; j < i; ++j) {
        S4bbxij(w, w + m, w + 2 * m, w + 3 * m, atb(b, j), atb(b, i), thr, xyz(b, j), xyz(b, i));
        use(w, w + m, w + 2 * m, w + 3 * m, j, i);
      }
    arena_free(w);
  }
  timer(kTimer, '+');
}

// The density block of pair (j, i) from a packed matrix: nf_i rows of nf_j.
void take_block(double* blk, const double* D, const BasisBlock* b, int j, int i) {
  packed::take(D, blk, b->fatom[i], atb(b, i)->nf, b->fatom[j], atb(b, j)->nf, false);
}

// G[j] += g, G[i] -= g with g_k = sum over the terms of weight . array_k.
void add_pair(double* G, const double* g, int j, int i) {
  for (int k = 0; k < 3; ++k) {
    G[3 * j + k] += g[k];
    G[3 * i + k] -= g[k];
  }
}

}  // namespace

void S4bbxDNN(double* G, const double* D, const BasisBlock* b, int flag, double thr) {
  const int64_t npk = packed_size(b->nbf);
  double* blk = master ? arena_alloc<double>(2 * int64_t{std::max(b->nfmax, 1)} * std::max(b->nfmax, 1)) : nullptr;
  pair_derivatives("S4bbxDNN", b, thr,
                   [&](const double* SLL, const double*, const double*, const double* TSS, int j, int i) {
                     const int n = atb(b, i)->nf * atb(b, j)->nf;
                     double* A = blk;
                     double* B = blk + n;
                     take_block(A, D, b, j, i);
                     take_block(B, flag == 1 ? D : D + npk, b, j, i);
                     double g[3];
                     // A stands for the block and its transpose; 1/2 T^SS likewise.
                     for (int k = 0; k < 3; ++k) g[k] = 2.0 * dot(A, SLL + k * n, n) + dot(B, TSS + k * n, n);
                     add_pair(G, g, j, i);
                   });
  if (blk != nullptr) arena_free(blk);
}

void T4bbxDNN(double* G, const double* D, const BasisBlock* b, int flag, double thr) {
  const double c = b->c;
  const int64_t N = b->nbf;
  double* blk = master ? arena_alloc<double>(2 * int64_t{std::max(b->nfmax, 1)} * std::max(b->nfmax, 1)) : nullptr;
  pair_derivatives("T4bbxDNN", b, thr,
                   [&](const double* SLL, const double* TSL, const double* TLS, const double* TSS, int j, int i) {
                     (void)SLL;
                     const int nfj = atb(b, j)->nf, nfi = atb(b, i)->nf, n = nfi * nfj;
                     double g[3];
                     if (flag == 1) {
                       double* A = blk;
                       take_block(A, D, b, j, i);
                       for (int k = 0; k < 3; ++k)
                         g[k] = 2.0 * c * (dot(A, TSL + k * n, n) + dot(A, TLS + k * n, n)) -
                                2.0 * c * c * dot(A, TSS + k * n, n);
                     } else {
                       // Kernel element (mu of j, nu of i): T^LS pairs with
                       // P[mu + N nu], T^SL (= <nu^L|T|mu^S>) with P[nu + N mu].
                       double* plain = blk;
                       double* transposed = blk + n;
                       const int fj = b->fatom[j], fi = b->fatom[i];
                       for (int nu = 0; nu < nfi; ++nu)
                         for (int mu = 0; mu < nfj; ++mu) {
                           plain[mu + nfj * nu] = D[(fj + mu) + N * (fi + nu)];
                           transposed[mu + nfj * nu] = D[(fi + nu) + N * (fj + mu)];
                         }
                       for (int k = 0; k < 3; ++k)
                         g[k] = 2.0 * c * (dot(transposed, TSL + k * n, n) + dot(plain, TLS + k * n, n));
                     }
                     add_pair(G, g, j, i);
                   });
  if (blk != nullptr) arena_free(blk);
}

void V4bbqxDNN(double* G, const double* D, const BasisBlock* b, const MoleculeBlock* m, int count, double thr) {
  if (count != 1 && count != 2) stopf(" V4bbqxDNN: count %d is not 1 or 2\n", count);
  timer(kTimer, '-');
  packed::check_limits("V4bbqxDNN", b, kDerivativeExtra);
  const int64_t n3 = 3 * int64_t{b->natom};
  double* g = arena_alloc<double>(n3 + 2 * int64_t{std::max(b->nfmax, 1)} * std::max(b->nfmax, 1));
  double* blocks = g + n3;
  clear(g, n3, 0.0);
  sweeps::densities(D, b, count, false, [&](const double* strips, int e) {
    const int nfe = atb(b, e)->nf, cols = b->fatom[e + 1];
    const int64_t strip = int64_t{nfe} * cols;
    for (int i = 0; i <= e; ++i) {
      PrimitivePair* list;
      int32_t n;
      ijbbset(&list, &n, xyz(b, i), xyz(b, e), atb(b, i), atb(b, e), thr, kDerivativeExtra, kFirstSlots, 0, i - e);
      if (n == 0) continue;
      // Large block, then the small one at weight 1/4; both doubled off the
      // diagonal (each stands for itself and its transpose).
      const int nfi = atb(b, i)->nf;
      const int64_t nb = int64_t{nfi} * nfe;
      const double f = i != e ? 2.0 : 1.0;
      for (int s = 0; s < 2; ++s) {
        const double* src = strips + (count == 2 ? s : 0) * strip + b->fatom[i];
        const double w = f * (s == 0 ? 1.0 : kQuarter);
        for (int r = 0; r < nfe; ++r)
          for (int q = 0; q < nfi; ++q) blocks[s * nb + int64_t{r} * nfi + q] = w * src[int64_t{r} * cols + q];
      }
      ijD4bbx(list, xyz(b, i), xyz(b, e), atb(b, i), atb(b, e), blocks, n, 1, 1);
      double v[kFirstSlots];
      for (int A = 0; A < m->natom; ++A) {
        if (m->charge[A] == 0.0) continue;
        Vqij(v, m->xyz + 3 * A, list, n, kFirstSlots, m->nucexp[A], -m->charge[A]);
        for (int d = 0; d < 3; ++d) {
          g[3 * i + d] += v[d];
          g[3 * e + d] += v[3 + d];
          g[3 * A + d] -= v[d] + v[3 + d];
        }
      }
      arena_free(list);
    }
  });
  mpi_message(g, n3, kMsgDouble, 0, '+');
  if (master) add(G, g, n3, 1.0);
  arena_free(g);
  timer(kTimer, '+');
}

}  // namespace qv
