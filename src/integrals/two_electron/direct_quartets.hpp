// Integral-direct work over shell quartets: the quartet walk shared by the
// direct Fock build (FJKbb) and any direct gradient, and the Fock build.
//
// The walk visits the bra atom pairs (a, b), b <= a, that the pair table
// gives this process (work_plan.hpp) and every ket atom pair (c, d) not
// after it (d <= b when c = a) that carries planned work; it builds the
// shell-pair lists of both atom pairs (values, or the seven-set derivative
// form), then visits each shell quartet i of a, j <= i of b, k of c,
// l <= k of d, ascending, that
//   - has non-empty bra (i, j) and ket (k, l) lists,
//   - passes the density-weighted estimate (packed shell-pair indices):
//       Fock:     Q_ij Q_kl (Dm_ij + Dm_kl + Dm_ik + Dm_jl + Dm_il + Dm_jk) > tau
//       gradient: Q_ij Q_kl (Dm_ij Dm_kl + Dm_ik Dm_jl + Dm_il Dm_jk) > tau
//   - is unique (ket pair not after the bra pair when (c, d) = (a, b)),
// adds 1 to blocks[Iproc] and ni nj nk nl to values[Iproc], and hands it
// over with its coincidence factor (1/2 for i = j, for k = l, for (k, l) =
// (i, j)). A value block of Vaijakl(block, ket list, bra list, ket records,
// bra records, nk nl, threshold, ni nj) runs [i][j][k][l], l fastest (the
// order of the integral block record); Vaijaxkl gives twelve such planes.
//
// Q: shell-pair estimates (QffNN), Dm: one non-negative density magnitude
// per unordered shell pair, both packed over shells (s >= t at s(s+1)/2 + t).
// The primitive-pair lists are screened with tau / (8 Qmax Dmmax); a zero
// density (Dmmax = 0) visits nothing. Nothing communicates: callers sum.
//
// Shell-block matrices (the caller's): block (x, y) of shells x, y holds
// element (p of x, q of y) at p + nf(x) q, the block starting at element
// offsets[x + nsh y]; with c values per element (interleaved matrices) the
// block starts at c offsets[x + nsh y] and the element at c (p + nf(x) q).
#pragma once
#include <cstdint>

#include "integrals/shell_pairs/primitive_pair.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

// The Coulomb-exchange kernel of one quartet in the argument order of the
// SCF kernels (block, densities of the pairs ij, kl, ik, jk, il, jl, results
// at the same pairs, shell sizes ni, nj, nk, nl) for a value block with
// shell i fastest: FJKbb calls it with the quartet reversed, (l, k, j, i).
using QuartetFockKernel = void (*)(const double*, const double*, const double*, const double*, const double*,
                                   const double*, const double*, double*, double*, double*, double*, double*,
                                   double*, int, int, int, int);

// Adds the Coulomb and exchange contributions of every significant quartet
// of this process into out (oc values per element) from density (dc values
// per element), both shell-block matrices with the offsets given; kernel
// chooses the form (restricted: density 1, out 2 (J, -K); unrestricted:
// density 2 (alpha, beta), out 3 (J, -Ka, -Kb)). Only one orientation of
// each block pair is touched: the caller adds every block matrix to its
// transpose and scales the Coulomb slot (4 restricted, 2 unrestricted).
void FJKbb(const BasisBlock* basis, double* out, const double* density, const double* Q, const double* Dm,
           double tau, const int32_t* offsets, const int32_t* pair_table, int64_t* blocks, int64_t* values,
           QuartetFockKernel kernel, int dc, int oc);

// The share of the arena's free room FJKbb may keep its atom-pair lists in
// for one call (0 to 1; any other value restores the default, 0.5).
void set_direct_list_share(double share);

namespace direct {

enum class Screen { kFock, kGradient };

// One visited quartet: shells, coincidence factor and the two pair lists.
struct Quartet {
  int i, j, k, l;
  int ni, nj, nk, nl;
  double factor;
  const PrimitivePair* bra;  // list of (i, j)
  const PrimitivePair* ket;  // list of (k, l)
  int bra_records, ket_records;
};

// The shell-pair lists of atoms (a, b), b <= a, in the arena: list of (i, j)
// at (i - first shell of a) ns(b) + (j - first shell of b). Release with
// arena_free(lists.list), which also releases everything taken after it.
struct PairLists {
  PrimitivePair** list = nullptr;
  int32_t* count = nullptr;
};
PairLists pair_lists(const BasisBlock* B, int a, int b, double pair_tau, int derivative);

// tau / (8 Qmax Dmmax) over the packed arrays, -1 when either maximum is 0
// (nothing to visit).
double pair_tau(const double* Q, const double* Dm, int64_t npairs, double tau);

inline int64_t tri(int64_t i) { return packed_size(i); }

// The walk is taken a class (four shell groups) at a time: the shells of one
// l on an atom share their primitives, so one class call gives all their
// quartets for little more than one of them costs alone.
// The shells of one l on one atom: first global shell and count.
struct Group {
  int first, n;
};
Group group(const BasisBlock* B, int a, int l);

// live[ij] = 1 when the shell pair's own primitive-pair list (the one the
// walk builds) is not empty: the class lists are screened over all shells of
// a class, so they cannot tell.
void live_pairs(const BasisBlock* B, double ptau, uint8_t* live);

// A class is computed whole when at least this share of its shell quartets
// is significant; otherwise its significant quartets go one at a time (the
// class costs about half as much per quartet as single quartets do).
constexpr double kClassShare = 0.5;

// A quartet of a class that passed the tests: shells within the groups.
struct Pick {
  int si, sj, sk, sl;
  double factor;
};

// The quartets of the class of groups g[0..3] (of atoms a, b, c, d) that
// the walk visits, in its order, counted as it counts them; same: (c, d) =
// (a, b). Returns how many were written to picks.
int64_t class_picks(const BasisBlock* B, const double* Q, const double* Dm, double tau, const uint8_t* live,
                    const Group* g, bool same, Screen screen, int64_t* blocks, int64_t* values, Pick* picks);

// The walk (see the top of this file) quartet by quartet, as a reference
// for the class-at-a-time drivers; derivative != 0 builds the seven-set
// lists. visit(const Quartet&) is called once per significant quartet.
template <class Visit>
void walk(const BasisBlock* B, const double* Q, const double* Dm, double tau, const int32_t* table, int64_t* blocks,
          int64_t* values, Screen screen, int derivative, Visit visit) {
  const int natom = B->natom, nsh = B->nshell;
  const double ptau = pair_tau(Q, Dm, tri(nsh), tau);
  if (ptau < 0.0) return;
  const int32_t* sa = B->satom;
  const int32_t* f = B->fshell;
  auto at = [](int64_t s, int64_t t) { return s >= t ? tri(s) + t : tri(t) + s; };
  for (int a = 0; a < natom; ++a)
    for (int b = 0; b <= a; ++b) {
      if (table[tri(a) + b] != Iproc) continue;
      const PairLists bra = pair_lists(B, a, b, ptau, derivative);
      const int nsb = sa[b + 1] - sa[b];
      for (int c = 0; c <= a; ++c)
        for (int d = 0; d <= (c == a ? b : c); ++d) {
          if (table[tri(c) + d] == -1) continue;
          const PairLists ket = pair_lists(B, c, d, ptau, derivative);
          const int nsd = sa[d + 1] - sa[d];
          const bool same = c == a && d == b;
          for (int i = sa[a]; i < sa[a + 1]; ++i)
            for (int j = sa[b]; j < sa[b + 1] && j <= i; ++j) {
              const int64_t lij = int64_t{i - sa[a]} * nsb + (j - sa[b]);
              if (bra.count[lij] == 0) continue;
              const int64_t pij = tri(i) + j;
              const double qij = Q[pij];
              for (int k = sa[c]; k < sa[c + 1]; ++k)
                for (int l = sa[d]; l < sa[d + 1] && l <= k; ++l) {
                  const int64_t lkl = int64_t{k - sa[c]} * nsd + (l - sa[d]);
                  if (ket.count[lkl] == 0) continue;
                  const int64_t pkl = tri(k) + l;
                  const double dik = Dm[at(i, k)], djl = Dm[at(j, l)], dil = Dm[at(i, l)], djk = Dm[at(j, k)];
                  const double weight = screen == Screen::kFock
                                            ? Dm[pij] + Dm[pkl] + dik + djl + dil + djk
                                            : Dm[pij] * Dm[pkl] + dik * djl + dil * djk;
                  if (!(qij * Q[pkl] * weight > tau)) continue;
                  if (same && pkl > pij) continue;
                  Quartet q{i, j, k, l, f[i + 1] - f[i], f[j + 1] - f[j], f[k + 1] - f[k], f[l + 1] - f[l], 1.0,
                            bra.list[lij], ket.list[lkl], bra.count[lij], ket.count[lkl]};
                  blocks[Iproc] += 1;
                  values[Iproc] += int64_t{q.ni} * q.nj * q.nk * q.nl;
                  if (i == j) q.factor *= 0.5;
                  if (k == l) q.factor *= 0.5;
                  if (pkl == pij) q.factor *= 0.5;
                  visit(q);
                }
            }
          arena_free(ket.list);
        }
      arena_free(bra.list);
    }
}

}  // namespace direct

}  // namespace qv
