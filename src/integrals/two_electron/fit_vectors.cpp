// Three-index fit vectors, by passes of Nproc orbital atoms: the master
// deals each process the rows of its atom i of every density; for every
// pair j <= i the block D_ij (doubled off the diagonal: the mirror block is
// not visited) becomes Hermite pair densities on the pair's primitive list,
// whose potential (or its derivatives) is accumulated at the fit primitives
// of every fit atom; at the end each fit atom's accumulators are turned
// into vectors and summed onto the master. The gradient drivers take the
// fitted densities instead and contract on the spot.
//
// Tests: tests/integrals/two_electron/fit_vectors_test.cpp and
// tests/integrals/two_electron/fit_mpi_test.cpp.
#include "integrals/two_electron/fit_vectors.hpp"

#include <algorithm>

#include "integrals/shell_pairs/coulomb_types.hpp"
#include "integrals/shell_pairs/density_transforms.hpp"
#include "integrals/shell_pairs/fit_coulomb.hpp"
#include "integrals/shell_pairs/hessian_blocks.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "integrals/two_electron/driver_support.hpp"
#include "integrals/two_electron/fit_support.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

using two_electron::atom_block;
using two_electron::centre;
using two_electron::FitAtoms;
using two_electron::tri;

// Scratch of the row passes: the rows of one atom of every density and the
// pair blocks.
struct PassScratch {
  double* rows;
  double* blocks;
};

PassScratch pass_scratch(const BasisBlock* B, int n) {
  const int64_t mf = B->nfmax;
  double* s = arena_alloc<double>(int64_t{B->nbf} * mf * n + mf * mf * n);
  return {s, s + int64_t{B->nbf} * mf * n};
}

// The walk over this process's pairs j <= i: for each, the pair list of
// order `order` with `sets` arrays per record (density blocks of the pair
// in ps.blocks, doubled off the diagonal) is handed to use(list, count, j,
// i); the list is released after it.
template <class Use>
void pair_walk(const BasisBlock* B, const double* D, int n, PassScratch ps, int order, int sets, double thr, Use use) {
  const int64_t pack = tri(B->nbf);
  for (int first = 0; first < B->natom; first += Nproc) {
    const int i = two_electron::deal_rows(ps.rows, D, pack, n, B, first);
    if (i < 0 || B->fatom[i + 1] == B->fatom[i]) continue;
    for (int j = 0; j <= i; ++j) {
      if (B->fatom[j + 1] == B->fatom[j]) continue;
      two_electron::pair_block(ps.blocks, ps.rows, n, B->fatom, i, j, j == i ? 1.0 : 2.0);
      PrimitivePair* list = nullptr;
      int32_t count = 0;
      ijbbset(&list, &count, centre(B, j), centre(B, i), atom_block(B, j), atom_block(B, i), thr, order, sets, 0,
              j - i);
      if (count == 0) continue;
      use(list, count, j, i);
      arena_free(list);
    }
  }
}

// The four-component pair blocks of the derivative drivers (kinds 1 or 2),
// per set s: block 2s the large density, block 2s + 1 the small one at
// weight 1/4 (kinds 1: the one matrix again), from the kinds n pair blocks
// of the walk (already doubled off the diagonal).
void four_pair_blocks(double* out, const double* blocks, const BasisBlock* B, int j, int i, int n, int kinds) {
  const int64_t nb = int64_t{atom_block(B, i)->nf} * atom_block(B, j)->nf;
  for (int s = 0; s < n; ++s)
    for (int k = 0; k < 2; ++k) {
      double* dst = out + (2 * int64_t{s} + k) * nb;
      copy(dst, blocks + (int64_t{s} * kinds + (kinds == 1 ? 0 : k)) * nb, nb);
      if (k > 0) scale(dst, nb, 0.25);
    }
}

void refuse_derivative_kinds(const char* who, int kinds) {
  if (kinds != 1 && kinds != 2) stopf(" %s: %d density kinds (1 or 2)\n", who, kinds);
}

constexpr int kFourDerivativeExtra = 3;  // one gradient on each side, one derivative
constexpr int kFourValueExtra = 2;       // one gradient on each side

// The walk of the spinor drivers over complex Hermitian packed densities
// (n matrices over the 2N spinors): per pass the master cuts, for each
// atom a of the pass, the columns of its spinors from every density (rows 0
// .. 2 off[a+1], element (mu, nu) at mu + 2 off[a+1] nu) and sends them in
// descending process order; for every pair j <= i the pair's blocks (per
// set the large-large block over (spinors of j, spinors of i), then a
// quarter of it as the small-small one, both doubled off the diagonal) go
// with the pair list to use(list, count, j, i, blocks).
template <class Use>
void spinor_walk(const BasisBlock* B, const double* P, int n, int order, int sets, double thr, Use use) {
  const int32_t* off = B->fatom;
  const int n2 = 2 * B->nbf;
  const int64_t pack = 2 * tri(n2);
  const int64_t mf = 2 * int64_t{B->nfmax};
  double* strips = arena_alloc<double>(std::max<int64_t>(2 * int64_t{n} * n2 * mf, 1));
  double* blocks = arena_alloc<double>(std::max<int64_t>(2 * 2 * int64_t{n} * mf * mf, 1));
  auto strip_doubles = [&](int a) { return 2 * int64_t{n} * 2 * off[a + 1] * 2 * (off[a + 1] - off[a]); };
  auto cut = [&](int a) {
    const int rows = 2 * off[a + 1], cols = 2 * (off[a + 1] - off[a]);
    for (int s = 0; s < n; ++s)
      csubmat(const_cast<double*>(P) + s * pack, strips + 2 * int64_t{s} * rows * cols, n2, n2, kStorePacked, 0,
              2 * off[a], rows, cols, 1);
  };
  for (int first = 0; first < B->natom; first += Nproc) {
    if (master)
      for (int u = Nproc - 1; u >= 0; --u) {
        const int a = first + u;
        if (a >= B->natom) continue;
        cut(a);
        if (u != 0) mpi_message(strips, strip_doubles(a), kMsgDouble, u, 's');
      }
    const int i = first + Iproc;
    if (i >= B->natom) continue;
    if (!master) mpi_message(strips, strip_doubles(i), kMsgDouble, 0, 'r');
    if (off[i + 1] == off[i]) continue;
    const int rows = 2 * off[i + 1], ci = 2 * (off[i + 1] - off[i]);
    for (int j = 0; j <= i; ++j) {
      const int rj = 2 * (off[j + 1] - off[j]);
      if (rj == 0) continue;
      const int64_t nb = 2 * int64_t{rj} * ci;  // doubles of one block
      const double f = j == i ? 1.0 : 2.0;
      for (int s = 0; s < n; ++s) {
        double* LL = blocks + 2 * int64_t{s} * nb;
        const double* from = strips + 2 * int64_t{s} * rows * ci;
        for (int nu = 0; nu < ci; ++nu)
          for (int mu = 0; mu < rj; ++mu)
            for (int z = 0; z < 2; ++z)
              LL[2 * (mu + int64_t{rj} * nu) + z] = f * from[2 * (2 * off[j] + mu + int64_t{rows} * nu) + z];
        copy(LL + nb, LL, nb);
        scale(LL + nb, nb, 0.25);
      }
      PrimitivePair* list = nullptr;
      int32_t count = 0;
      ijbbset(&list, &count, centre(B, j), centre(B, i), atom_block(B, j), atom_block(B, i), thr, order, sets, 0,
              j - i);
      if (count == 0) continue;
      use(list, count, j, i, blocks);
      arena_free(list);
    }
  }
  arena_free(strips);
}

}  // namespace

double VabbNN(const double* D, double* v, const BasisBlock* B, const BasisBlock* F, int n, double w, double thr) {
  constexpr const char* kTimer = "Coulomb-type Integrals";
  timer(kTimer, '-');
  const PassScratch ps = pass_scratch(B, n);
  double* fbuf = arena_alloc<double>(int64_t{n} * F->nfmax);
  FitAtoms f = two_electron::fit_atoms(F, nullptr, n, fbuf);
  pair_walk(B, D, n, ps, 0, n, thr, [&](PrimitivePair* list, int count, int j, int i) {
    ijDbb(list, nullptr, centre(B, j), centre(B, i), atom_block(B, j), atom_block(B, i), ps.blocks, count, n);
    for (int k = 0; k < F->natom; ++k)
      if (f.count[k] > 0) VkDij(f.prims[k], f.far[k], list, f.count[k], count, n, Omega2(w), Threshold(thr));
  });
  const int64_t size = int64_t{n} * F->nbf;
  double* out = master ? v : arena_alloc<double>(size);
  clear(out, size, 0.0);
  two_electron::fit_vectors_out(f, F, out, n, fbuf);
  mpi_message(out, size, kMsgDouble, 0, '+');
  arena_free(ps.rows);
  return timer(kTimer, '+');
}

double V4abbNN(const double* D, double* v, const BasisBlock* B, const BasisBlock* F, int n, int kinds, double thr) {
  // Every process refuses together, before any row is dealt.
  if (kinds != 1 && kinds != 2 && kinds != 5) stopf(" V4abbNN: %d density kinds (1, 2 or 5)\n", kinds);
  constexpr const char* kTimer = "Coulomb-type Integrals";
  constexpr int kSmallExtra = 2;  // one gradient on each side
  timer(kTimer, '-');
  const int ncomp = std::max(kinds, 2);
  const PassScratch ps = pass_scratch(B, n * kinds);
  const int64_t mf2 = int64_t{B->nfmax} * B->nfmax;
  double* blocks = arena_alloc<double>(std::max<int64_t>(mf2 * ncomp * n, 1));
  double* fbuf = arena_alloc<double>(int64_t{n} * F->nfmax);
  FitAtoms f = two_electron::fit_atoms(F, nullptr, n, fbuf);
  pair_walk(B, D, n * kinds, ps, kSmallExtra, n, thr, [&](PrimitivePair* list, int count, int j, int i) {
    // Per set: the large block, then the small ones at weight 1/4 (kinds 1:
    // the one matrix serves both).
    const int64_t nb = int64_t{atom_block(B, i)->nf} * atom_block(B, j)->nf;
    for (int s = 0; s < n; ++s)
      for (int k = 0; k < ncomp; ++k) {
        const double* src = ps.blocks + (int64_t{s} * kinds + (kinds == 1 ? 0 : k)) * nb;
        double* dst = blocks + (int64_t{s} * ncomp + k) * nb;
        copy(dst, src, nb);
        if (k > 0) scale(dst, nb, 0.25);
      }
    ijD4bb(list, nullptr, centre(B, j), centre(B, i), atom_block(B, j), atom_block(B, i), blocks, count, ncomp, n);
    for (int k = 0; k < F->natom; ++k)
      if (f.count[k] > 0) VkDij(f.prims[k], f.far[k], list, f.count[k], count, n, Omega2(0.0), Threshold(thr));
  });
  const int64_t size = int64_t{n} * F->nbf;
  double* out = master ? v : arena_alloc<double>(size);
  clear(out, size, 0.0);
  two_electron::fit_vectors_out(f, F, out, n, fbuf);
  mpi_message(out, size, kMsgDouble, 0, '+');
  arena_free(ps.rows);
  return timer(kTimer, '+');
}

namespace {

// The frames of the three derivative drivers, shared by the one- and four-
// component forms: the walk deals `rows` packed matrices per set, and
// step(list, count, j, i, blocks) turns the pair's blocks of them into the
// list's derivative densities (six or 21 slots per set); the fit kernels
// and the placement of their results are the same for both forms.
template <class Step>
double gradient_frame(double* G, const double* D, const double* c, const BasisBlock* B, const BasisBlock* F, int n,
                      double w, double thr, int rows, int order, Step step) {
  constexpr const char* kTimer = "Coulomb-type Gradient";
  timer(kTimer, '-');
  const int64_t n3 = 3 * int64_t{B->natom}, size = int64_t{n} * F->nbf;
  double* cc = master ? const_cast<double*>(c) : arena_alloc<double>(size);
  double* g = master ? G : arena_alloc<double>(n3);
  if (!master) clear(g, n3, 0.0);
  mpi_message(cc, size, kMsgDouble, 0, 'b');
  const PassScratch ps = pass_scratch(B, n * rows);
  double* fbuf = arena_alloc<double>(int64_t{n} * F->nfmax);
  FitAtoms f = two_electron::fit_atoms(F, cc, n, fbuf);
  pair_walk(B, D, n * rows, ps, order, 6 * n, thr, [&](PrimitivePair* list, int count, int j, int i) {
    step(list, count, j, i, ps.blocks);
    for (int k = 0; k < F->natom; ++k) {
      if (f.count[k] == 0) continue;
      double out[6];
      VDkDij(f.prims[k], f.far[k], list, out, f.count[k], count, Omega2(w), Threshold(thr), n, 6);
      for (int x = 0; x < 3; ++x) {
        g[3 * j + x] += out[x];
        g[3 * i + x] += out[3 + x];
        g[3 * k + x] -= out[x] + out[3 + x];
      }
    }
  });
  mpi_message(g, n3, kMsgDouble, 0, '+');
  arena_free(ps.rows);
  if (!master) arena_free(cc);
  return timer(kTimer, '+');
}

template <class Step>
double derivative_vectors_frame(double* O, const double* D, const BasisBlock* B, const BasisBlock* F, int n, double thr,
                                int rows, int order, Step step) {
  constexpr const char* kTimer = "Coulomb-type 1st Derivatives";
  timer(kTimer, '-');
  const int n3 = 3 * B->natom;
  const int sets = n * n3;
  const PassScratch ps = pass_scratch(B, n * rows);
  double* fbuf = arena_alloc<double>(int64_t{sets} * F->nfmax);
  FitAtoms f = two_electron::fit_atoms(F, nullptr, sets, fbuf);
  pair_walk(B, D, n * rows, ps, order, 6 * n, thr, [&](PrimitivePair* list, int count, int j, int i) {
    step(list, count, j, i, ps.blocks);
    for (int k = 0; k < F->natom; ++k)
      if (f.count[k] > 0)
        VkDijx(f.prims[k], f.far[k], list, f.count[k], count, n, Threshold(thr), 3 * j, 3 * i, 3 * k, n3);
  });
  const int64_t size = int64_t{sets} * F->nbf;
  double* out = master ? O : arena_alloc<double>(size);
  clear(out, size, 0.0);
  two_electron::fit_vectors_out(f, F, out, sets, fbuf);
  mpi_message(out, size, kMsgDouble, 0, '+');
  arena_free(ps.rows);
  return timer(kTimer, '+');
}

template <class Step>
double hessian_frame(double* H, const double* D, const double* c, const BasisBlock* B, const BasisBlock* F, int n,
                     double thr, int rows, int order, Step step) {
  constexpr const char* kTimer = "Coulomb-type 2nd Derivatives";
  timer(kTimer, '-');
  const int64_t n3 = 3 * int64_t{B->natom}, size = int64_t{n} * F->nbf;
  double* cc = master ? const_cast<double*>(c) : arena_alloc<double>(size);
  double* h = master ? H : arena_alloc<double>(tri(n3));
  if (!master) clear(h, tri(n3), 0.0);
  mpi_message(cc, size, kMsgDouble, 0, 'b');
  const PassScratch ps = pass_scratch(B, n * rows);
  double* fbuf = arena_alloc<double>(int64_t{n} * F->nfmax);
  FitAtoms f = two_electron::fit_atoms(F, cc, n, fbuf);
  pair_walk(B, D, n * rows, ps, order, 21 * n, thr, [&](PrimitivePair* list, int count, int j, int i) {
    step(list, count, j, i, ps.blocks);
    for (int k = 0; k < F->natom; ++k) {
      if (f.count[k] == 0) continue;
      double out[21];
      VDkDij(f.prims[k], f.far[k], list, out, f.count[k], count, Omega2(0.0), Threshold(thr), n, 21);
      ijkhxy(h, out, 3 * j, 3 * i, 3 * k);
    }
  });
  mpi_message(h, tri(n3), kMsgDouble, 0, '+');
  arena_free(ps.rows);
  if (!master) arena_free(cc);
  return timer(kTimer, '+');
}

// Room for the four-component pair blocks of n sets (two blocks each).
double* four_blocks(const BasisBlock* B, int n) {
  return arena_alloc<double>(std::max<int64_t>(2 * int64_t{n} * B->nfmax * B->nfmax, 1));
}

}  // namespace

double VabbxDDNN(double* G, const double* D, const double* c, const BasisBlock* B, const BasisBlock* F, int n, double w,
                 double thr) {
  return gradient_frame(
      G, D, c, B, F, n, w, thr, 1, 1, [&](PrimitivePair* list, int count, int j, int i, const double* blocks) {
        ijDbbx(list, nullptr, centre(B, j), centre(B, i), atom_block(B, j), atom_block(B, i), blocks, count, n, 0);
      });
}

double VabbxDNN(double* O, const double* D, const BasisBlock* B, const BasisBlock* F, int n, double thr) {
  return derivative_vectors_frame(
      O, D, B, F, n, thr, 1, 1, [&](PrimitivePair* list, int count, int j, int i, const double* blocks) {
        ijDbbx(list, nullptr, centre(B, j), centre(B, i), atom_block(B, j), atom_block(B, i), blocks, count, n, 0);
      });
}

double VabbxyDDNN(double* H, const double* D, const double* c, const BasisBlock* B, const BasisBlock* F, int n,
                  double thr) {
  return hessian_frame(
      H, D, c, B, F, n, thr, 1, 2, [&](PrimitivePair* list, int count, int j, int i, const double* blocks) {
        ijDbbxy(list, centre(B, j), centre(B, i), atom_block(B, j), atom_block(B, i), blocks, count, n, 0);
      });
}

double V4abbxDDNN(double* G, const double* D, const double* c, const BasisBlock* B, const BasisBlock* F, int n,
                  double thr, int kinds) {
  refuse_derivative_kinds("V4abbxDDNN", kinds);
  double* blocks = four_blocks(B, n);
  const double t = gradient_frame(G, D, c, B, F, n, 0.0, thr, kinds, kFourDerivativeExtra,
                                  [&](PrimitivePair* list, int count, int j, int i, const double* walk) {
                                    four_pair_blocks(blocks, walk, B, j, i, n, kinds);
                                    ijD4bbx(list, centre(B, j), centre(B, i), atom_block(B, j), atom_block(B, i),
                                            blocks, count, n, 1);
                                  });
  arena_free(blocks);
  return t;
}

double V4abbxDNN(const double* D, double* O, const BasisBlock* B, const BasisBlock* F, int n, int kinds, double thr) {
  refuse_derivative_kinds("V4abbxDNN", kinds);
  double* blocks = four_blocks(B, n);
  const double t = derivative_vectors_frame(O, D, B, F, n, thr, kinds, kFourDerivativeExtra,
                                            [&](PrimitivePair* list, int count, int j, int i, const double* walk) {
                                              four_pair_blocks(blocks, walk, B, j, i, n, kinds);
                                              ijD4bbx(list, centre(B, j), centre(B, i), atom_block(B, j),
                                                      atom_block(B, i), blocks, count, n, 1);
                                            });
  arena_free(blocks);
  return t;
}

double V4abbxyDDNN(double* H, const double* D, const double* c, const BasisBlock* B, const BasisBlock* F, int n,
                   double thr, int kinds) {
  refuse_derivative_kinds("V4abbxyDDNN", kinds);
  double* blocks = four_blocks(B, n);
  const double t = hessian_frame(H, D, c, B, F, n, thr, kinds, kFourDerivativeExtra + 1,
                                 [&](PrimitivePair* list, int count, int j, int i, const double* walk) {
                                   four_pair_blocks(blocks, walk, B, j, i, n, kinds);
                                   ijD4bbxy(list, centre(B, j), centre(B, i), atom_block(B, j), atom_block(B, i),
                                            blocks, count, n, 1);
                                 });
  arena_free(blocks);
  return t;
}

double V44abbNN(const BasisBlock* B, const BasisBlock* F, const double* P, double* v, int n, double thr) {
  constexpr const char* kTimer = "Coulomb-type Integrals";
  timer(kTimer, '-');
  double* fbuf = arena_alloc<double>(std::max<int64_t>(int64_t{n} * F->nfmax, 1));
  FitAtoms f = two_electron::fit_atoms(F, nullptr, n, fbuf);
  spinor_walk(B, P, n, kFourValueExtra, n, thr, [&](PrimitivePair* list, int count, int j, int i, const double* blk) {
    ijD44bb(list, count, centre(B, j), centre(B, i), atom_block(B, j), atom_block(B, i), blk, n);
    for (int k = 0; k < F->natom; ++k)
      if (f.count[k] > 0) VkDij(f.prims[k], f.far[k], list, f.count[k], count, n, Omega2(0.0), Threshold(thr));
  });
  const int64_t size = int64_t{n} * F->nbf;
  double* out = master ? v : arena_alloc<double>(size);
  clear(out, size, 0.0);
  two_electron::fit_vectors_out(f, F, out, n, fbuf);
  mpi_message(out, size, kMsgDouble, 0, '+');
  arena_free(fbuf);
  return timer(kTimer, '+');
}

double V44abbxDDNN(double* G, const double* P, const double* c, const BasisBlock* B, const BasisBlock* F, int n,
                   double thr) {
  constexpr const char* kTimer = "Coulomb-type Gradient";
  timer(kTimer, '-');
  const int64_t n3 = 3 * int64_t{B->natom}, size = int64_t{n} * F->nbf;
  double* cc = master ? const_cast<double*>(c) : arena_alloc<double>(size);
  double* g = master ? G : arena_alloc<double>(n3);
  if (!master) clear(g, n3, 0.0);
  mpi_message(cc, size, kMsgDouble, 0, 'b');
  double* fbuf = arena_alloc<double>(std::max<int64_t>(int64_t{n} * F->nfmax, 1));
  FitAtoms f = two_electron::fit_atoms(F, cc, n, fbuf);
  spinor_walk(B, P, n, kFourDerivativeExtra, 6 * n, thr,
              [&](PrimitivePair* list, int count, int j, int i, const double* blk) {
                ijD44bbx(list, count, centre(B, j), centre(B, i), atom_block(B, j), atom_block(B, i), blk, n);
                for (int k = 0; k < F->natom; ++k) {
                  if (f.count[k] == 0) continue;
                  double out[6];
                  VDkDij(f.prims[k], f.far[k], list, out, f.count[k], count, Omega2(0.0), Threshold(thr), n, 6);
                  for (int x = 0; x < 3; ++x) {
                    g[3 * j + x] += out[x];
                    g[3 * i + x] += out[3 + x];
                    g[3 * k + x] -= out[x] + out[3 + x];
                  }
                }
              });
  mpi_message(g, n3, kMsgDouble, 0, '+');
  arena_free(fbuf);
  if (!master) arena_free(cc);
  return timer(kTimer, '+');
}

}  // namespace qv
