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
// The spinor forms take complex Hermitian packed densities over the 2N
// spinors; E = Re tr(P O) = Re sum conj(P) O, so a block (j, i) off the
// diagonal stands for itself and its conjugate transpose (weight 2). The
// spinor attraction runs on the master, as V44bbqNN does.
//
// Tests: tests/integrals/one_electron/four_component_matrices_test.cpp
// (central differences of the matrices' traces).
#include "integrals/one_electron/four_component_derivatives.hpp"

#include <algorithm>

#include "integrals/one_electron/atom_row_sweeps.hpp"
#include "integrals/one_electron/packed_blocks.hpp"
#include "integrals/one_electron/window_derivatives.hpp"
#include "integrals/shell_pairs/density_transforms.hpp"
#include "integrals/shell_pairs/four_component_one_electron.hpp"
#include "integrals/shell_pairs/four_component_spinor_one_electron.hpp"
#include "integrals/shell_pairs/hessian_blocks.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "integrals/shell_pairs/point_charges.hpp"
#include "integrals/shell_pairs/potential_transforms.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

constexpr const char* kTimer = "One-Electron Gradient";
constexpr int kDerivativeExtra = 3;  // one gradient on each side, one derivative
constexpr int kFirstSlots = 6;       // d/dA x, y, z, d/dB x, y, z
constexpr int kSecondSlots = 21;     // A-A packed, B-B packed, the nine A-B
constexpr double kQuarter = 0.25;

const double* xyz(const BasisBlock* b, int a) { return b->xyz + 3 * a; }
const AtomicBasisBlock* atb(const BasisBlock* b, int a) { return b->atoms[a]; }

constexpr const char* kFirstTimer = "One-Electron 1st Derivatives";
constexpr const char* kSecondTimer = "One-Electron 2nd Derivatives";

// For every pair j < i on the master: the S4bbxij arrays (order 1, three
// components each) or the S4bbxyij arrays (order 2, six), nf_i rows of nf_j,
// and use(SLL, TSL, TLS, TSS, j, i).
template <class Use>
void pair_derivatives(const char* who, const char* timer_name, int order, const BasisBlock* b, double thr, Use use) {
  timer(timer_name, '-');
  if (master) {
    packed::check_limits(who, b, 1 + order);
    const int64_t m = 3 * int64_t{order} * std::max(b->nfmax, 1) * std::max(b->nfmax, 1);
    double* w = arena_alloc<double>(4 * m);
    for (int i = 1; i < b->natom; ++i)
      for (int j = 0; j < i; ++j) {
        if (order == 1)
          S4bbxij(w, w + m, w + 2 * m, w + 3 * m, atb(b, j), atb(b, i), thr, xyz(b, j), xyz(b, i));
        else
          S4bbxyij(xyz(b, j), xyz(b, i), atb(b, j), atb(b, i), w, w + m, thr, w + 2 * m, w + 3 * m);
        use(w, w + m, w + 2 * m, w + 3 * m, j, i);
      }
    arena_free(w);
  }
  timer(timer_name, '+');
}

template <class Use>
void pair_derivatives(const char* who, const BasisBlock* b, double thr, Use use) {
  pair_derivatives(who, kTimer, 1, b, thr, use);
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

// Two nfmax^2 blocks of pair scratch (master).
double* pair_scratch(const BasisBlock* b) {
  return arena_alloc<double>(2 * int64_t{std::max(b->nfmax, 1)} * std::max(b->nfmax, 1));
}

// out[k] (k < ncomp) of the metric: the block stands for itself and its
// transpose, so 2 D^L . S^LL_k + D^S . T^SS_k (1/2 T^SS taken twice);
// flag 1 uses D for both parts, else D^L and D^S (packed, one after the
// other).
void metric_terms(double* out, int ncomp, const double* SLL, const double* TSS, const double* D, int flag,
                  const BasisBlock* b, int j, int i, double* blk) {
  const int64_t n = int64_t{atb(b, i)->nf} * atb(b, j)->nf;
  double* A = blk;
  double* B = blk + n;
  take_block(A, D, b, j, i);
  take_block(B, flag == 1 ? D : D + packed_size(b->nbf), b, j, i);
  for (int k = 0; k < ncomp; ++k) out[k] = 2.0 * dot(A, SLL + k * n, n) + dot(B, TSS + k * n, n);
}

// out[k] of the kinetic operator: flag 1 2c D . (T^SL_k + T^LS_k) - 2c^2
// D . T^SS_k; else P full (T4bbNN flag 2 layout), 2c (P^T . T^SL_k + P .
// T^LS_k): kernel element (mu of j, nu of i) of T^LS pairs with P[mu + N nu],
// that of T^SL (= <nu^L|T|mu^S>) with P[nu + N mu].
void kinetic_terms(double* out, int ncomp, const double* TSL, const double* TLS, const double* TSS, const double* D,
                   int flag, const BasisBlock* b, int j, int i, double* blk) {
  const double c = b->c;
  const int nfj = atb(b, j)->nf, nfi = atb(b, i)->nf;
  const int64_t n = int64_t{nfi} * nfj;
  if (flag == 1) {
    double* A = blk;
    take_block(A, D, b, j, i);
    for (int k = 0; k < ncomp; ++k)
      out[k] = 2.0 * c * (dot(A, TSL + k * n, n) + dot(A, TLS + k * n, n)) - 2.0 * c * c * dot(A, TSS + k * n, n);
    return;
  }
  const int64_t N = b->nbf;
  double* plain = blk;
  double* transposed = blk + n;
  const int fj = b->fatom[j], fi = b->fatom[i];
  for (int nu = 0; nu < nfi; ++nu)
    for (int mu = 0; mu < nfj; ++mu) {
      plain[mu + int64_t{nfj} * nu] = D[(fj + mu) + N * (fi + nu)];
      transposed[mu + int64_t{nfj} * nu] = D[(fi + nu) + N * (fj + mu)];
    }
  for (int k = 0; k < ncomp; ++k) out[k] = 2.0 * c * (dot(transposed, TSL + k * n, n) + dot(plain, TLS + k * n, n));
}

// 3 count packed matrices, cleared: matrix 3(A - first) + k = d/dR_A,k of
// the operator form(blk, SLL, TSL, TLS, TSS, n, c) builds from a pair's
// first-atom derivative blocks; the second atom takes the negative.
template <class Form>
void derivative_matrices(const char* who, double* out, const BasisBlock* b, int first, int count, double thr,
                         Form form) {
  const int64_t npk = packed_size(b->nbf);
  if (master) clear(out, 3 * int64_t{std::max(count, 0)} * npk, 0.0);
  if (count <= 0) {
    timer(kFirstTimer, '-');
    timer(kFirstTimer, '+');
    return;
  }
  double* blk = master ? pair_scratch(b) : nullptr;
  auto inside = [&](int a) { return a >= first && a < first + count; };
  pair_derivatives(who, kFirstTimer, 1, b, thr,
                   [&](const double* SLL, const double* TSL, const double* TLS, const double* TSS, int j, int i) {
                     if (!inside(i) && !inside(j)) return;
                     const int nfi = atb(b, i)->nf, nfj = atb(b, j)->nf;
                     const int64_t n = int64_t{nfi} * nfj;
                     double* neg = blk + n;
                     for (int k = 0; k < 3; ++k) {
                       form(blk, SLL + k * n, TSL + k * n, TLS + k * n, TSS + k * n, n, b->c);
                       if (inside(j))
                         packed::put(out + (3 * int64_t{j - first} + k) * npk, blk, b->fatom[i], nfi, b->fatom[j], nfj,
                                     false, false);
                       if (inside(i)) {
                         for (int64_t x = 0; x < n; ++x) neg[x] = -blk[x];
                         packed::put(out + (3 * int64_t{i - first} + k) * npk, neg, b->fatom[i], nfi, b->fatom[j], nfj,
                                     false, false);
                       }
                     }
                   });
  if (blk != nullptr) arena_free(blk);
}

// The attraction's contracted derivatives, order 1 (six slots per pair:
// centres i and e) or 2 (21), over atom rows on every process: per pair the
// large block and, at weight 1/4, the small one (count 1: D again; count 2:
// the second density), both doubled off the diagonal (each stands for
// itself and its transpose); use(values, i, e, A) per pair and nucleus.
template <class Use>
void attraction_terms(const char* who, const char* timer_name, int order, const double* D, const BasisBlock* b,
                      const MoleculeBlock* m, int count, double thr, Use use) {
  const int slots = order == 1 ? kFirstSlots : kSecondSlots;
  const int extra = kDerivativeExtra + order - 1;
  timer(timer_name, '-');
  packed::check_limits(who, b, extra);
  double* blocks = pair_scratch(b);
  sweeps::densities(D, b, count, false, [&](const double* strips, int e) {
    const int nfe = atb(b, e)->nf, cols = b->fatom[e + 1];
    const int64_t strip = int64_t{nfe} * cols;
    for (int i = 0; i <= e; ++i) {
      PrimitivePair* list;
      int32_t n;
      ijbbset(&list, &n, xyz(b, i), xyz(b, e), atb(b, i), atb(b, e), thr, extra, slots, 0, i - e);
      if (n == 0) continue;
      const int nfi = atb(b, i)->nf;
      const int64_t nb = int64_t{nfi} * nfe;
      const double f = i != e ? 2.0 : 1.0;
      for (int s = 0; s < 2; ++s) {
        const double* src = strips + (count == 2 ? s : 0) * strip + b->fatom[i];
        const double w = f * (s == 0 ? 1.0 : kQuarter);
        for (int r = 0; r < nfe; ++r)
          for (int q = 0; q < nfi; ++q) blocks[s * nb + int64_t{r} * nfi + q] = w * src[int64_t{r} * cols + q];
      }
      if (order == 1)
        ijD4bbx(list, xyz(b, i), xyz(b, e), atb(b, i), atb(b, e), blocks, n, 1, 1);
      else
        ijD4bbxy(list, xyz(b, i), xyz(b, e), atb(b, i), atb(b, e), blocks, n, 1, 1);
      double v[kSecondSlots];
      for (int A = 0; A < m->natom; ++A) {
        if (m->charge[A] == 0.0) continue;
        Vqij(v, m->xyz + 3 * A, list, n, slots, m->nucexp[A], -m->charge[A]);
        use(v, i, e, A);
      }
      arena_free(list);
    }
  });
  arena_free(blocks);
  timer(timer_name, '+');
}

}  // namespace

void S4bbxDNN(double* G, const double* D, const BasisBlock* b, int flag, double thr) {
  double* blk = master ? pair_scratch(b) : nullptr;
  pair_derivatives("S4bbxDNN", b, thr,
                   [&](const double* SLL, const double*, const double*, const double* TSS, int j, int i) {
                     double g[3];
                     metric_terms(g, 3, SLL, TSS, D, flag, b, j, i, blk);
                     add_pair(G, g, j, i);
                   });
  if (blk != nullptr) arena_free(blk);
}

void T4bbxDNN(double* G, const double* D, const BasisBlock* b, int flag, double thr) {
  double* blk = master ? pair_scratch(b) : nullptr;
  pair_derivatives("T4bbxDNN", b, thr,
                   [&](const double*, const double* TSL, const double* TLS, const double* TSS, int j, int i) {
                     double g[3];
                     kinetic_terms(g, 3, TSL, TLS, TSS, D, flag, b, j, i, blk);
                     add_pair(G, g, j, i);
                   });
  if (blk != nullptr) arena_free(blk);
}

void S4bbxyDNN(double* H, const double* D, const BasisBlock* b, int flag, double thr) {
  double* blk = master ? pair_scratch(b) : nullptr;
  pair_derivatives("S4bbxyDNN", kSecondTimer, 2, b, thr,
                   [&](const double* SLL, const double*, const double*, const double* TSS, int j, int i) {
                     double h[6];
                     metric_terms(h, 6, SLL, TSS, D, flag, b, j, i, blk);
                     ijhxy(H, h, 3 * j, 3 * i);
                   });
  if (blk != nullptr) arena_free(blk);
}

void T4bbxyDNN(double* H, const double* D, const BasisBlock* b, int flag, double thr) {
  double* blk = master ? pair_scratch(b) : nullptr;
  pair_derivatives("T4bbxyDNN", kSecondTimer, 2, b, thr,
                   [&](const double*, const double* TSL, const double* TLS, const double* TSS, int j, int i) {
                     double h[6];
                     kinetic_terms(h, 6, TSL, TLS, TSS, D, flag, b, j, i, blk);
                     ijhxy(H, h, 3 * j, 3 * i);
                   });
  if (blk != nullptr) arena_free(blk);
}

void S4bbxNN(double* out, const BasisBlock* b, int first, int count, double thr) {
  derivative_matrices(
      "S4bbxNN", out, b, first, count, thr,
      [](double* blk, const double* SLL, const double*, const double*, const double* TSS, int64_t n, double) {
        copy(blk, SLL, n);
        add(blk, TSS, n, 0.5);
      });
}

void T4bbxNN(double* out, const BasisBlock* b, int first, int count, double thr) {
  derivative_matrices(
      "T4bbxNN", out, b, first, count, thr,
      [](double* blk, const double*, const double* TSL, const double* TLS, const double* TSS, int64_t n, double c) {
        copy(blk, TLS, n);
        add(blk, TSL, n, 1.0);
        add(blk, TSS, n, -c);
        scale(blk, n, c);
      });
}

void S4bbxrDNN(double* out, const double* D, const BasisBlock* b, double thr) {
  timer(kSecondTimer, '-');
  if (master) {
    packed::check_limits("S4bbxrDNN", b, 3);
    const int64_t n3 = 3 * int64_t{b->natom};
    clear(out, 3 * n3, 0.0);
    const int64_t m = 16 * int64_t{std::max(b->nfmax, 1)} * std::max(b->nfmax, 1);
    double* w = arena_alloc<double>(4 * m + m / 16);
    double* blk = w + 4 * m;
    for (int a = 0; a < b->natom; ++a)
      for (int p = 0; p <= a; ++p) {
        // Atom p first; the small-small array is T-type (1/2 <grad, r grad>),
        // so S4 takes half of it.
        S4bbxrij(w, w + m, w + 2 * m, w + 3 * m, atb(b, p), atb(b, a), thr, xyz(b, p), xyz(b, a));
        const double* LL = w;
        const double* SS = w + 3 * m;
        const int64_t nb = int64_t{atb(b, a)->nf} * atb(b, p)->nf;
        take_block(blk, D, b, p, a);
        if (p != a) scale(blk, nb, 2.0);
        double v[16];
        for (int k = 0; k < 16; ++k) v[k] = dot(blk, LL + k * nb, nb) + 0.5 * dot(blk, SS + k * nb, nb);
        const double* X = xyz(b, p);
        for (int c = 0; c < 3; ++c)
          for (int k = 0; k < 3; ++k) {
            const double d = X[c] * v[4 * (k + 1)] + v[4 * (k + 1) + 1 + c];
            out[c * n3 + 3 * p + k] += d + (c == k ? v[0] : 0.0);
            out[c * n3 + 3 * a + k] -= d;
          }
      }
    arena_free(w);
  }
  timer(kSecondTimer, '+');
}

void V4bbqxDNN(double* G, const double* D, const BasisBlock* b, const MoleculeBlock* m, int count, double thr) {
  if (count != 1 && count != 2) stopf(" V4bbqxDNN: count %d is not 1 or 2\n", count);
  const int64_t n3 = 3 * int64_t{b->natom};
  double* g = arena_alloc<double>(std::max<int64_t>(n3, 1));
  clear(g, n3, 0.0);
  attraction_terms("V4bbqxDNN", kTimer, 1, D, b, m, count, thr, [&](const double* v, int i, int e, int A) {
    for (int d = 0; d < 3; ++d) {
      g[3 * i + d] += v[d];
      g[3 * e + d] += v[3 + d];
      g[3 * A + d] -= v[d] + v[3 + d];
    }
  });
  mpi_message(g, n3, kMsgDouble, 0, '+');
  if (master) add(G, g, n3, 1.0);
  arena_free(g);
}

void V4bbqxyDNN(double* H, const double* D, const BasisBlock* b, const MoleculeBlock* m, int count, double thr) {
  if (count != 1 && count != 2) stopf(" V4bbqxyDNN: count %d is not 1 or 2\n", count);
  const int64_t nh = packed_size(3 * int64_t{b->natom});
  double* h = arena_alloc<double>(std::max<int64_t>(nh, 1));
  clear(h, nh, 0.0);
  attraction_terms("V4bbqxyDNN", kSecondTimer, 2, D, b, m, count, thr,
                   [&](const double* v, int i, int e, int A) { ijkhxy(h, v, 3 * i, 3 * e, 3 * A); });
  mpi_message(h, nh, kMsgDouble, 0, '+');
  if (master) add(H, h, nh, 1.0);
  arena_free(h);
}

void V4bbqxNN(double* out, const BasisBlock* b, const MoleculeBlock* m, int first, int count, double thr) {
  timer(kFirstTimer, '-');
  packed::check_limits("V4bbqxNN", b, kDerivativeExtra);
  sweeps::window_derivatives(
      out, b, first, count, m->natom, thr, kDerivativeExtra, 12, [&](int A) { return m->charge[A] != 0.0; },
      [&](PrimitivePair* list, int n, int A, int alone) {
        Vijq(list, m->xyz + 3 * A, m->nucexp + A, m->charge + A, n, 1, alone);
      },
      [&](PrimitivePair* list, int n, int i, int e, double* V) {
        ijV4bbx(list, xyz(b, i), xyz(b, e), atb(b, i), atb(b, e), V, n, 1, 1);
        // Matrix 2d + s (s = 0 V^LL, 1 W0) into block d of V^LL + W0/4; each
        // block is written no later than it is read.
        const int64_t nb = int64_t{atb(b, i)->nf} * atb(b, e)->nf;
        for (int d = 0; d < kFirstSlots; ++d)
          for (int64_t x = 0; x < nb; ++x) V[d * nb + x] = V[2 * d * nb + x] + kQuarter * V[(2 * d + 1) * nb + x];
      });
  timer(kFirstTimer, '+');
}

namespace {

// For every pair j < i on the master: the block of P over (spinors of j,
// spinors of i) times 2, and the kernel's three derivative blocks by j
// combined into w (per component 2 (2nf_j)(2nf_i) doubles); G[j] += g,
// G[i] -= g with g_k = Re sum conj(2P) w_k.
template <class Kernel>
void spinor_pair_gradient(const char* who, double* G, const double* P, const BasisBlock* b, int nblocks,
                          Kernel kernel) {
  timer(kTimer, '-');
  if (master) {
    packed::check_limits(who, b, 2);
    const int64_t mf = 2 * int64_t{std::max(b->nfmax, 1)};
    const int64_t m = 3 * 2 * mf * mf;  // three complex components
    double* w = arena_alloc<double>((nblocks + 1) * m);
    double* pb = w + nblocks * m;
    const int n2 = 2 * b->nbf;
    for (int i = 1; i < b->natom; ++i)
      for (int j = 0; j < i; ++j) {
        const int rj = 2 * atb(b, j)->nf, ci = 2 * atb(b, i)->nf;
        const int64_t nb = int64_t{rj} * ci;  // complex numbers of one component
        csubmat(const_cast<double*>(P), pb, n2, n2, kStorePacked, 2 * b->fatom[j], 2 * b->fatom[i], rj, ci, 1);
        scale(pb, 2 * nb, 2.0);
        kernel(w, m, j, i, 2 * nb);
        double g[3];
        for (int k = 0; k < 3; ++k) g[k] = rcdot(pb, w + 2 * nb * k, static_cast<int>(nb));
        add_pair(G, g, j, i);
      }
    arena_free(w);
  }
  timer(kTimer, '+');
}

}  // namespace

void S44bbxDNN(double* G, const double* P, const BasisBlock* b, double thr) {
  spinor_pair_gradient("S44bbxDNN", G, P, b, 2, [&](double* w, int64_t m, int j, int i, int64_t n) {
    S44bbxij(xyz(b, j), xyz(b, i), atb(b, j), atb(b, i), w, w + m, thr);
    add(w, w + m, 3 * n, 1.0);
  });
}

void T44bbxDNN(double* G, const double* P, const BasisBlock* b, double thr) {
  const double c = b->c;
  spinor_pair_gradient("T44bbxDNN", G, P, b, 3, [&](double* w, int64_t m, int j, int i, int64_t n) {
    // c (T^LS + T^SL) - c^2 T^SS per component.
    T44bbxij(xyz(b, j), xyz(b, i), atb(b, j), atb(b, i), w + m, w + 2 * m, thr, w);
    scale(w, 3 * n, -c * c);
    add(w, w + m, 3 * n, c);
    add(w, w + 2 * m, 3 * n, c);
  });
}

void V44bbqxDNN(double* G, const double* P, const BasisBlock* b, const MoleculeBlock* m, double thr) {
  timer(kTimer, '-');
  if (master) {
    packed::check_limits("V44bbqxDNN", b, kDerivativeExtra);
    const int64_t mf = 2 * int64_t{std::max(b->nfmax, 1)};
    double* blk = arena_alloc<double>(2 * 2 * mf * mf);
    const int n2 = 2 * b->nbf;
    for (int e = 0; e < b->natom; ++e)
      for (int i = 0; i <= e; ++i) {
        PrimitivePair* list;
        int32_t n;
        ijbbset(&list, &n, xyz(b, i), xyz(b, e), atb(b, i), atb(b, e), thr, kDerivativeExtra, kFirstSlots, 0, i - e);
        if (n == 0) continue;
        // The large-large block and 1/4 of it as the small-small one, both
        // doubled off the diagonal.
        const int ri = 2 * atb(b, i)->nf, ce = 2 * atb(b, e)->nf;
        const int64_t nb = 2 * int64_t{ri} * ce;
        csubmat(const_cast<double*>(P), blk, n2, n2, kStorePacked, 2 * b->fatom[i], 2 * b->fatom[e], ri, ce, 1);
        if (i != e) scale(blk, nb, 2.0);
        copy(blk + nb, blk, nb);
        scale(blk + nb, nb, kQuarter);
        ijD44bbx(list, n, xyz(b, i), xyz(b, e), atb(b, i), atb(b, e), blk, 1);
        double v[kFirstSlots];
        for (int A = 0; A < m->natom; ++A) {
          if (m->charge[A] == 0.0) continue;
          Vqij(v, m->xyz + 3 * A, list, n, kFirstSlots, m->nucexp[A], -m->charge[A]);
          for (int d = 0; d < 3; ++d) {
            G[3 * i + d] += v[d];
            G[3 * e + d] += v[3 + d];
            G[3 * A + d] -= v[d] + v[3 + d];
          }
        }
        arena_free(list);
      }
    arena_free(blk);
  }
  timer(kTimer, '+');
}

}  // namespace qv
