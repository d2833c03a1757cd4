// Coulomb matrices from fit coefficients, by passes of Nproc orbital atoms:
// the fitted density of every fit atom is put into Hermite form once; for
// each pair j <= i of its atom i a process adds the potential of all fitted
// densities at the pair's primitive pairs and turns it into the pair's
// matrix block (or its field or nuclear derivatives); the rows of atom i
// travel to the master, which adds them into the packed result. Blocks are
// final: a diagonal atom block is computed whole, so only its lower
// triangle is added.
//
// Tests: tests/integrals/two_electron/fit_vectors_test.cpp and
// tests/integrals/two_electron/fit_mpi_test.cpp.
#include "integrals/two_electron/fit_coulomb_matrices.hpp"

#include <algorithm>

#include "integrals/shell_pairs/coulomb_types.hpp"
#include "integrals/shell_pairs/fit_coulomb.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "integrals/shell_pairs/potential_transforms.hpp"
#include "integrals/two_electron/driver_support.hpp"
#include "integrals/two_electron/fit_support.hpp"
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

// Packed storage of the result: symmetric, or antisymmetric with the
// diagonal slots set to 0.
enum class Packed { kSymmetric, kAntisymmetric };

// Adds the rows of atom i of m matrices (rows: matrix-major, nf_i rows of
// off[i+1] columns) into the packed matrices on the master.
void add_rows(double* out, const double* rows, int64_t m, const int32_t* off, int i, int64_t pack, Packed kind) {
  const int64_t cols = off[i + 1], nf = off[i + 1] - off[i];
  for (int64_t s = 0; s < m; ++s)
    for (int64_t r = 0; r < nf; ++r) {
      const int64_t mu = off[i] + r;
      const double* row = rows + (s * nf + r) * cols;
      double* o = out + s * pack + tri(mu);
      for (int64_t c = 0; c < mu; ++c) o[c] += row[c];
      o[mu] = kind == Packed::kSymmetric ? o[mu] + row[mu] : 0.0;
    }
}

// The frame of the drivers: fitted densities of every fit atom, passes of
// Nproc atoms, rows of m matrices per atom built by fill(rows, i) and
// gathered on the master.
template <class Fill>
void build_and_gather(double* out, const double* c, const BasisBlock* B, const BasisBlock* F, int n, int64_t m,
                      Packed kind, Fill fill) {
  const int64_t size = int64_t{n} * F->nbf, mf = B->nfmax, pack = tri(B->nbf);
  double* cc = master ? const_cast<double*>(c) : arena_alloc<double>(size);
  mpi_message(cc, size, kMsgDouble, 0, 'b');
  double* rows = arena_alloc<double>(int64_t{B->nbf} * mf * m);
  double* fbuf = arena_alloc<double>(int64_t{n} * F->nfmax);
  FitAtoms f = two_electron::fit_atoms(F, cc, n, fbuf);
  const int32_t* off = B->fatom;
  for (int first = 0; first < B->natom; first += Nproc) {
    const int i = first + Iproc;
    if (i < B->natom) {
      clear(rows, m * (off[i + 1] - off[i]) * off[i + 1], 0.0);
      fill(rows, i, f);
      if (!master) mpi_message(rows, m * (off[i + 1] - off[i]) * off[i + 1], kMsgDouble, 0, 's');
    }
    if (!master) continue;
    for (int u = 0; u < Nproc && first + u < B->natom; ++u) {
      const int a = first + u;
      if (u != 0) mpi_message(rows, m * (off[a + 1] - off[a]) * off[a + 1], kMsgDouble, u, 'r');
      add_rows(out, rows, m, off, a, pack, kind);
    }
  }
  two_electron::free_fit_atoms(f);
  arena_free(rows);
  if (!master) arena_free(cc);
}

// Puts m pair blocks (element (j_q, i_r) at q + nf_j r, block-major) into
// columns off[j] .. of the rows of atom i.
void put_blocks(double* rows, const double* blocks, int64_t m, const int32_t* off, int i, int j, double factor) {
  const int64_t cols = off[i + 1], ni = off[i + 1] - off[i], nj = off[j + 1] - off[j];
  for (int64_t s = 0; s < m; ++s)
    for (int64_t r = 0; r < ni; ++r) add(rows + (s * ni + r) * cols + off[j], blocks + (s * ni + r) * nj, nj, factor);
}

PrimitivePair* pair_list(const BasisBlock* B, int j, int i, double thr, int order, int sets, int32_t* count) {
  PrimitivePair* list = nullptr;
  ijbbset(&list, count, centre(B, j), centre(B, i), atom_block(B, j), atom_block(B, i), thr, order, sets, 0, j - i);
  return list;
}

void all_fit_potentials(PrimitivePair* list, int count, const FitAtoms& f, int n, double w, double thr) {
  for (int k = 0; k < f.natom; ++k)
    if (f.count[k] > 0) VijDk(list, f.prims[k], f.far[k], count, f.count[k], n, Omega2(w), Threshold(thr), 0);
}

}  // namespace

double VbbaNN(double* J, const double* c, const BasisBlock* B, const BasisBlock* F, int n, double w, double thr) {
  constexpr const char* kTimer = "Coulomb-type Integrals";
  timer(kTimer, '-');
  double* blocks = arena_alloc<double>(int64_t{B->nfmax} * B->nfmax * n);
  build_and_gather(J, c, B, F, n, n, Packed::kSymmetric, [&](double* rows, int i, const FitAtoms& f) {
    for (int j = 0; j <= i; ++j) {
      int32_t count = 0;
      PrimitivePair* list = pair_list(B, j, i, thr, 0, n, &count);
      if (count == 0) continue;
      all_fit_potentials(list, count, f, n, w, thr);
      ijVbb(list, nullptr, centre(B, j), centre(B, i), atom_block(B, j), atom_block(B, i), blocks, count, n);
      arena_free(list);
      put_blocks(rows, blocks, n, B->fatom, i, j, 1.0);
    }
  });
  arena_free(blocks);
  return timer(kTimer, '+');
}

double V4bbaNN(double* J, const double* c, const BasisBlock* B, const BasisBlock* F, int n, int kinds, double thr) {
  // Every process refuses together, before any row is built.
  if (kinds != 1 && kinds != 2 && kinds != 5) stopf(" V4bbaNN: %d kinds (1, 2 or 5)\n", kinds);
  constexpr const char* kTimer = "Coulomb-type Integrals";
  constexpr int kSmallExtra = 2;  // one gradient on each side
  timer(kTimer, '-');
  const int64_t m = int64_t{n} * kinds;
  // Kinds 2 and 5 overwrite: the gathered rows go onto a cleared output.
  if (kinds != 1 && master) clear(J, m * tri(B->nbf), 0.0);
  const int ncomp = std::max(kinds, 2);
  double* blocks = arena_alloc<double>(std::max<int64_t>(int64_t{B->nfmax} * B->nfmax * ncomp * n, 1));
  build_and_gather(J, c, B, F, n, m, Packed::kSymmetric, [&](double* rows, int i, const FitAtoms& f) {
    for (int j = 0; j <= i; ++j) {
      int32_t count = 0;
      PrimitivePair* list = pair_list(B, j, i, thr, kSmallExtra, n, &count);
      if (count == 0) continue;
      all_fit_potentials(list, count, f, n, 0.0, thr);
      ijV4bb(list, nullptr, centre(B, j), centre(B, i), atom_block(B, j), atom_block(B, i), blocks, count, ncomp, n,
             1);
      arena_free(list);
      // Per vector s: J^LL, W (and the three spin-dependent terms); the
      // small terms at weight 1/4, W added to J^LL (kinds 1) or all kept
      // apart, the blocks in the order of the matrices.
      const int64_t size = int64_t{atom_block(B, i)->nf} * atom_block(B, j)->nf;
      const int64_t strip = int64_t{B->fatom[i + 1] - B->fatom[i]} * B->fatom[i + 1];
      for (int s = 0; s < n; ++s) {
        double* JLL = blocks + int64_t{s} * ncomp * size;
        scale(JLL + size, (ncomp - 1) * size, 0.25);
        if (kinds == 1) {
          add(JLL, JLL + size, size, 1.0);
          put_blocks(rows + int64_t{s} * strip, JLL, 1, B->fatom, i, j, 1.0);
        } else {
          put_blocks(rows + int64_t{s} * ncomp * strip, JLL, ncomp, B->fatom, i, j, 1.0);
        }
      }
    }
  });
  arena_free(blocks);
  return timer(kTimer, '+');
}

double V44bbaNN(const BasisBlock* B, const BasisBlock* F, double* J, const double* c, int n, double thr) {
  constexpr const char* kTimer = "Coulomb-type Integrals";
  constexpr int kSmallExtra = 2;  // one gradient on each side
  timer(kTimer, '-');
  const int64_t size = int64_t{n} * F->nbf, mf = 2 * int64_t{B->nfmax};
  const int32_t* off = B->fatom;
  const int n2 = 2 * B->nbf;
  const int64_t pack = 2 * tri(n2);
  double* cc = master ? const_cast<double*>(c) : arena_alloc<double>(size);
  mpi_message(cc, size, kMsgDouble, 0, 'b');
  // Strips of atom i: per vector the columns of its spinors, rows 0 .. 2
  // off[i+1] (element (mu, nu) at mu + 2 off[i+1] nu, <mu|J|nu>).
  double* strips = arena_alloc<double>(std::max<int64_t>(2 * int64_t{n} * n2 * mf, 1));
  double* blocks = arena_alloc<double>(std::max<int64_t>(4 * int64_t{n} * mf * mf, 1));
  double* fbuf = arena_alloc<double>(std::max<int64_t>(int64_t{n} * F->nfmax, 1));
  FitAtoms f = two_electron::fit_atoms(F, cc, n, fbuf);
  auto strip_doubles = [&](int a) { return 2 * int64_t{n} * 2 * off[a + 1] * 2 * (off[a + 1] - off[a]); };
  for (int first = 0; first < B->natom; first += Nproc) {
    const int i = first + Iproc;
    if (i < B->natom) {
      clear(strips, strip_doubles(i), 0.0);
      const int rows = 2 * off[i + 1], ci = 2 * (off[i + 1] - off[i]);
      for (int j = 0; j <= i && ci > 0; ++j) {
        int32_t count = 0;
        PrimitivePair* list = pair_list(B, j, i, thr, kSmallExtra, n, &count);
        if (count == 0) continue;
        all_fit_potentials(list, count, f, n, 0.0, thr);
        ijV44bb(list, count, centre(B, j), centre(B, i), atom_block(B, j), atom_block(B, i), blocks, n);
        arena_free(list);
        // Per vector J^LL + 1/4 W over (spinors of j, spinors of i).
        const int rj = 2 * (off[j + 1] - off[j]);
        const int64_t nb = 2 * int64_t{rj} * ci;
        for (int s = 0; s < n; ++s) {
          double* LL = blocks + 2 * int64_t{s} * nb;
          add(LL, LL + nb, nb, 0.25);
          double* to = strips + 2 * int64_t{s} * rows * ci;
          for (int nu = 0; nu < ci; ++nu)
            for (int mu = 0; mu < rj; ++mu)
              for (int z = 0; z < 2; ++z)
                to[2 * (2 * off[j] + mu + int64_t{rows} * nu) + z] = LL[2 * (mu + int64_t{rj} * nu) + z];
        }
      }
      if (!master) mpi_message(strips, strip_doubles(i), kMsgDouble, 0, 's');
    }
    if (!master) continue;
    // The upper triangle of the spinor columns of atom a: slot col(col+1)/2
    // + mu holds <mu|J|col>, mu <= col.
    for (int u = 0; u < Nproc && first + u < B->natom; ++u) {
      const int a = first + u;
      if (u != 0) mpi_message(strips, strip_doubles(a), kMsgDouble, u, 'r');
      const int rows = 2 * off[a + 1], ca = 2 * (off[a + 1] - off[a]);
      for (int s = 0; s < n; ++s)
        for (int nu = 0; nu < ca; ++nu) {
          const int64_t col = 2 * off[a] + nu;
          double* o = J + s * pack + 2 * tri(col);
          const double* from = strips + 2 * (int64_t{s} * rows * ca + int64_t{rows} * nu);
          for (int64_t mu = 0; mu <= col; ++mu) {
            o[2 * mu] += from[2 * mu];
            o[2 * mu + 1] += from[2 * mu + 1];
          }
        }
    }
  }
  arena_free(strips);
  if (!master) arena_free(cc);
  return timer(kTimer, '+');
}

double VbbahNN(double* Jh, const double* c, const BasisBlock* B, const BasisBlock* F, int n, double thr) {
  constexpr const char* kTimer = "Coulomb-type Integrals";
  timer(kTimer, '-');
  double* blocks = arena_alloc<double>(int64_t{B->nfmax} * B->nfmax * 3 * n);
  build_and_gather(Jh, c, B, F, n, 3 * int64_t{n}, Packed::kAntisymmetric, [&](double* rows, int i, const FitAtoms& f) {
    for (int j = 0; j <= i; ++j) {
      int32_t count = 0;
      PrimitivePair* list = pair_list(B, j, i, thr, 1, n, &count);
      if (count == 0) continue;
      all_fit_potentials(list, count, f, n, 0.0, thr);
      ijVbbh(list, centre(B, j), centre(B, i), atom_block(B, j), atom_block(B, i), blocks, count, n);
      arena_free(list);
      put_blocks(rows, blocks, 3 * int64_t{n}, B->fatom, i, j, 1.0);
    }
  });
  arena_free(blocks);
  return timer(kTimer, '+');
}

namespace {

// The walk of the nuclear-derivative matrices, shared by the one- and
// four-component operators: lists of `order` added degrees; six(list,
// count, j, i, out) writes per vector s the six derivative blocks (by j x,
// y, z, then by i) at out + (6 s + d) K; scratch: the number of pair
// blocks (nfmax^2) six needs of its own, after `out`.
template <class Six>
double derivative_matrices(double* Jx, const double* c, const BasisBlock* B, const BasisBlock* F, int first, int cnt,
                           double thr, int n, int order, int64_t own, Six six_blocks) {
  constexpr const char* kTimer = "Coulomb-type 1st Derivatives";
  timer(kTimer, '-');
  if (cnt > 0) {
    const int64_t pb = int64_t{B->nfmax} * B->nfmax, m = 3 * int64_t{cnt} * n;
    double* T = arena_alloc<double>(pb * (m + 6 * n + own));
    double* six = T + pb * m;
    auto in_range = [&](int a) { return a >= first && a < first + cnt; };
    build_and_gather(Jx, c, B, F, n, m, Packed::kSymmetric, [&](double* rows, int i, const FitAtoms& f) {
      const int ni = B->fatom[i + 1] - B->fatom[i];
      for (int j = 0; j <= i; ++j) {
        const int nj = B->fatom[j + 1] - B->fatom[j];
        const int64_t K = int64_t{ni} * nj;
        int32_t count = 0;
        PrimitivePair* list = pair_list(B, j, i, thr, order, n, &count);
        if (count == 0) continue;
        clear(T, m * K, 0.0);
        // Block of vector s, derivative d (0-2 by j, 3-5 by i) added to the
        // slot of atom a, component d % 3.
        auto place = [&](int a, int d, double factor) {
          for (int s = 0; s < n; ++s)
            add(T + ((int64_t{s} * cnt + a - first) * 3 + d % 3) * K, six + (int64_t{s} * 6 + d) * K, K, factor);
        };
        if (in_range(j) || in_range(i)) {
          bool any = false;
          for (int k = 0; k < f.natom; ++k)
            if (!in_range(k) && f.count[k] > 0) {
              VijDk(list, f.prims[k], f.far[k], count, f.count[k], n, Omega2(0.0), Threshold(thr), 0);
              any = true;
            }
          if (any) {
            six_blocks(list, count, j, i, six);
            for (int d = 0; d < 6; ++d) {
              const int a = d < 3 ? j : i;
              if (in_range(a)) place(a, d, 1.0);
            }
          }
        }
        for (int A = first; A < first + cnt; ++A) {
          if (f.count[A] == 0) continue;
          VijDk(list, f.prims[A], f.far[A], count, f.count[A], n, Omega2(0.0), Threshold(thr), 1);
          six_blocks(list, count, j, i, six);
          for (int d = 0; d < 6; ++d) {
            const int a = d < 3 ? j : i;
            if (in_range(a)) place(a, d, 1.0);
            place(A, d, -1.0);
          }
        }
        arena_free(list);
        put_blocks(rows, T, m, B->fatom, i, j, 1.0);
      }
    });
    arena_free(T);
  }
  return timer(kTimer, '+');
}

}  // namespace

double VbbaxNN(double* Jx, const double* c, const BasisBlock* B, const BasisBlock* F, int first, int cnt, double thr,
               int n) {
  return derivative_matrices(Jx, c, B, F, first, cnt, thr, n, 1, 0,
                             [&](PrimitivePair* list, int count, int j, int i, double* six) {
                               ijVbbx(list, centre(B, j), centre(B, i), atom_block(B, j), atom_block(B, i), six, count,
                                      n, 0);
                             });
}

double V4bbaxNN(double* Jx, const double* c, const BasisBlock* B, const BasisBlock* F, int first, int cnt, double thr,
                int n) {
  constexpr int kDerivativeExtra = 3;  // one gradient on each side, one derivative
  return derivative_matrices(
      Jx, c, B, F, first, cnt, thr, n, kDerivativeExtra, 12 * int64_t{n},
      [&](PrimitivePair* list, int count, int j, int i, double* six) {
        // ijV4bbx: matrix 12 s + 2 d + t (t = 0 the large term, 1 the
        // small-component gradient term); each derivative is the first
        // plus 1/4 of the second.
        const int64_t K = int64_t{atom_block(B, i)->nf} * atom_block(B, j)->nf;
        double* twelve = six + 6 * int64_t{n} * B->nfmax * B->nfmax;
        ijV4bbx(list, centre(B, j), centre(B, i), atom_block(B, j), atom_block(B, i), twelve, count, n, 1);
        for (int s = 0; s < n; ++s)
          for (int d = 0; d < 6; ++d) {
            double* out = six + (6 * int64_t{s} + d) * K;
            const double* t = twelve + (12 * int64_t{s} + 2 * d) * K;
            copy(out, t, K);
            add(out, t + K, K, 0.25);
          }
      });
}

}  // namespace qv
