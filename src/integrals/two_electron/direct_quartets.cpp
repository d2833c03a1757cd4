// The direct Fock build over shell quartets and the pieces of its walk.
// Every visited quartet is computed (no block test after the integrals: the
// density-weighted estimate has already judged it), scaled by its
// coincidence factor and folded into the result blocks by the caller's
// kernel; integrals are never kept. The build takes the walk's quartets a
// class (four shell groups) at a time: the shells of one l on an atom share
// their primitives, so one class call gives all their quartets for little
// more than one of them costs alone.
//
// The class lists and shell-pair lists of every planned atom pair are built
// once per call and kept while their share of the arena's free room allows:
// built per bra pair, the ket lists cost about one build per pair of atom
// pairs, which grows faster with the molecule than the significant quartets
// do. A pair not kept is built where it is used, with the same lists.
//
// Tests: tests/integrals/two_electron/direct_quartets_test.cpp (against the
// reference integrals over the walk's quartets; zero density; counts; kept
// lists against lists built where used) and
// tests/scf/hartree_fock/direct_fock_test.cpp.
#include "integrals/two_electron/direct_quartets.hpp"

#include <vector>

#include "integrals/shell_pairs/pair_hermite.hpp"
#include "integrals/shell_pairs/pair_list_coulomb.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "integrals/shell_pairs/quartet_blocks.hpp"
#include "integrals/two_electron/driver_support.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace direct {

PairLists pair_lists(const BasisBlock* B, int a, int b, double ptau, int derivative) {
  PairLists p;
  const AtomicBasisBlock *A = B->atoms[a], *Bb = B->atoms[b];
  const double *ra = B->xyz + 3 * a, *rb = B->xyz + 3 * b;
  setdbbij(&p.list, &p.count, Bb, A, rb, ra, ptau, derivative != 0 ? 1 : 0, derivative != 0 ? 7 : 1);
  if (derivative != 0)
    prodbbxij(p.list, Bb, A, rb, ra);
  else
    prodbbij(p.list, Bb, A, rb, ra);
  return p;
}

double pair_tau(const double* Q, const double* Dm, int64_t npairs, double tau) {
  double qmax = 0.0, dmax = 0.0;
  for (int64_t k = 0; k < npairs; ++k) {
    qmax = Q[k] > qmax ? Q[k] : qmax;
    dmax = Dm[k] > dmax ? Dm[k] : dmax;
  }
  return qmax > 0.0 && dmax > 0.0 ? tau / (8.0 * qmax * dmax) : -1.0;
}

Group group(const BasisBlock* B, int a, int l) {
  const AtomicBasisBlock* A = two_electron::atom_block(B, a);
  return {B->satom[a] + (l <= A->lmax ? A->fsl[l] : 0), two_electron::shells_of(A, l)};
}

void live_pairs(const BasisBlock* B, double ptau, uint8_t* live) {
  using two_electron::atom_block;
  using two_electron::centre;
  const int32_t* sa = B->satom;
  for (int a = 0; a < B->natom; ++a)
    for (int b = 0; b <= a; ++b) {
      PrimitivePair** list = nullptr;
      int32_t* count = nullptr;
      setdbbij(&list, &count, atom_block(B, b), atom_block(B, a), centre(B, b), centre(B, a), ptau, 0, 1);
      const int nsb = sa[b + 1] - sa[b];
      for (int i = sa[a]; i < sa[a + 1]; ++i)
        for (int j = sa[b]; j < sa[b + 1] && j <= i; ++j)
          live[tri(i) + j] = count[int64_t{i - sa[a]} * nsb + (j - sa[b])] > 0 ? 1 : 0;
      arena_free(list);
    }
}

int64_t class_picks(const BasisBlock* B, const double* Q, const double* Dm, double tau, const uint8_t* live,
                    const Group* g, bool same, Screen screen, int64_t* blocks, int64_t* values, Pick* picks) {
  const int32_t* f = B->fshell;
  auto at = [](int64_t s, int64_t t) { return s >= t ? tri(s) + t : tri(t) + s; };
  int64_t np = 0;
  for (int si = 0; si < g[0].n; ++si)
    for (int sj = 0; sj < g[1].n; ++sj) {
      const int i = g[0].first + si, j = g[1].first + sj;
      if (j > i) break;
      const int64_t pij = tri(i) + j;
      if (live[pij] == 0) continue;
      const double qij = Q[pij];
      for (int sk = 0; sk < g[2].n; ++sk)
        for (int sl = 0; sl < g[3].n; ++sl) {
          const int k = g[2].first + sk, l = g[3].first + sl;
          if (l > k) break;
          const int64_t pkl = tri(k) + l;
          if (live[pkl] == 0) continue;
          const double dik = Dm[at(i, k)], djl = Dm[at(j, l)], dil = Dm[at(i, l)], djk = Dm[at(j, k)];
          const double weight = screen == Screen::kFock ? Dm[pij] + Dm[pkl] + dik + djl + dil + djk
                                                        : Dm[pij] * Dm[pkl] + dik * djl + dil * djk;
          if (!(qij * Q[pkl] * weight > tau)) continue;
          if (same && pkl > pij) continue;
          blocks[Iproc] += 1;
          values[Iproc] += int64_t{f[i + 1] - f[i]} * (f[j + 1] - f[j]) * (f[k + 1] - f[k]) * (f[l + 1] - f[l]);
          double factor = 1.0;
          if (i == j) factor *= 0.5;
          if (k == l) factor *= 0.5;
          if (pkl == pij) factor *= 0.5;
          picks[np++] = {si, sj, sk, sl, factor};
        }
    }
  return np;
}

}  // namespace direct

namespace {

using two_electron::atom_block;
using two_electron::centre;
using two_electron::class_lists;
using two_electron::kClassSlots;
using two_electron::shells_of;

double list_share = 0.5;

// The lists of one atom pair (a, b), b <= a, all in the arena: its class
// lists (kClassSlots entries) and the shell-pair lists built after them.
struct PairListSet {
  PrimitivePair** list;
  int32_t* count;
  direct::PairLists shells;
};

constexpr int32_t kNotKept = -1, kEmpty = -2;

struct ListCache {
  std::vector<int32_t> slot;  // per packed atom pair: index into kept, kNotKept or kEmpty
  std::vector<PairListSet> kept;  // released with the scratch taken before them
};

ListCache cache_lists(const BasisBlock* B, const int32_t* table, double ptau) {
  using direct::tri;
  ListCache c;
  c.slot.assign(tri(B->natom), kNotKept);
  uint64_t room = 0;
  memm(&room, 0, 'm');
  const uint64_t keep = static_cast<uint64_t>(list_share * static_cast<double>(room));
  uint64_t used = 0;
  for (int a = 0; a < B->natom; ++a)
    for (int b = 0; b <= a; ++b) {
      if (table[tri(a) + b] == -1) continue;
      uint64_t before = 0, after = 0;
      memm(&before, 0, 'm');
      PairListSet p{arena_alloc<PrimitivePair*>(kClassSlots), arena_alloc<int32_t>(kClassSlots), {}};
      const bool any = class_lists(B, a, b, ptau, p.list, p.count);
      if (any) p.shells = direct::pair_lists(B, a, b, ptau, 0);
      memm(&after, 0, 'm');
      if (used + (before - after) > keep) {
        arena_free(p.list);
        return c;
      }
      if (!any) {
        arena_free(p.list);
        c.slot[tri(a) + b] = kEmpty;
        continue;
      }
      used += before - after;
      c.slot[tri(a) + b] = static_cast<int32_t>(c.kept.size());
      c.kept.push_back(p);
    }
  return c;
}

}  // namespace

void set_direct_list_share(double share) { list_share = share >= 0.0 && share <= 1.0 ? share : 0.5; }

// The quartets and counts are those of direct::walk; they are only taken a
// class at a time, so that one VLLLL call gives the primitive integrals of
// all shells of one l on an atom (which share their primitives) at once
// instead of once per contracted shell.
void FJKbb(const BasisBlock* B, double* out, const double* D, const double* Q, const double* Dm, double tau,
           const int32_t* offsets, const int32_t* table, int64_t* blocks, int64_t* values, QuartetFockKernel kernel,
           int dc, int oc) {
  using direct::tri;
  two_electron::check_shell_count("FJKbb", B->nshell);
  const int natom = B->natom, nsh = B->nshell;
  const double ptau = direct::pair_tau(Q, Dm, tri(nsh), tau);
  if (ptau < 0.0) return;
  const int32_t* f = B->fshell;
  int g = 0, gn = 0;
  for (int s = 0; s < nsh; ++s) g = f[s + 1] - f[s] > g ? f[s + 1] - f[s] : g;
  for (int a = 0; a < natom; ++a)
    for (int l = 0; l <= atom_block(B, a)->lmax; ++l) {
      const int n = shells_of(atom_block(B, a), l);
      gn = n > gn ? n : gn;
    }
  const int64_t gn4 = int64_t{gn} * gn * gn * gn;
  uint8_t* live = arena_alloc<uint8_t>(tri(nsh) + 1);
  direct::live_pairs(B, ptau, live);
  direct::Pick* picks = arena_alloc<direct::Pick>(gn4 + 1);
  double* block = arena_alloc<double>(int64_t{g} * g * g * g + 1);
  double* cls = arena_alloc<double>(gn4 * g * g * g * g + 1);
  PrimitivePair** ij_built = arena_alloc<PrimitivePair*>(2 * kClassSlots);
  PrimitivePair** kl_built = ij_built + kClassSlots;
  int32_t* nij_built = arena_alloc<int32_t>(2 * kClassSlots);
  int32_t* nkl_built = nij_built + kClassSlots;
  const ListCache cache = cache_lists(B, table, ptau);
  // The class lists of the current bra and ket pairs: kept, or built into
  // the scratch above.
  PrimitivePair* const* ij = ij_built;
  PrimitivePair* const* kl = kl_built;
  const int32_t* nij = nij_built;
  const int32_t* nkl = nkl_built;
  direct::PairLists bra, ket;
  auto boff = [&](int x, int y) { return int64_t{offsets[x + int64_t{nsh} * y]}; };

  // The significant quartets of one class, then its integrals and kernels.
  auto one_class = [&](int a, int b, int c, int d, int Li, int Lj, int Lk, int Ll, bool same) {
    const int sij = 10 * Li + Lj, skl = 10 * Lk + Ll;
    if (nij[sij] == 0 || nkl[skl] == 0) return;
    const direct::Group g4[4] = {direct::group(B, a, Li), direct::group(B, b, Lj), direct::group(B, c, Lk),
                                 direct::group(B, d, Ll)};
    const direct::Group &gi = g4[0], &gj = g4[1], &gk = g4[2], &gl = g4[3];
    if (gi.n == 0 || gj.n == 0 || gk.n == 0 || gl.n == 0) return;
    const int64_t np =
        direct::class_picks(B, Q, Dm, tau, live, g4, same, direct::Screen::kFock, blocks, values, picks);
    if (np == 0) return;
    const int ni = f[gi.first + 1] - f[gi.first], nj = f[gj.first + 1] - f[gj.first],
              nk = f[gk.first + 1] - f[gk.first], nl = f[gl.first + 1] - f[gl.first];
    const int64_t K = int64_t{ni} * nj * nk * nl;
    const bool whole = np >= direct::kClassShare * (int64_t{gi.n} * gj.n * gk.n * gl.n);
    if (whole) {
      VLLLL(cls, nullptr, kl[skl], ij[sij], atom_block(B, d), atom_block(B, c), Threshold(ptau), atom_block(B, b),
            atom_block(B, a), nkl[skl], nij[sij], Ll, Lk, Lj, Li);
    } else {
      if (ket.list == nullptr) ket = direct::pair_lists(B, c, d, ptau, 0);
    }
    const int nsb = B->satom[b + 1] - B->satom[b], nsd = B->satom[d + 1] - B->satom[d];
    for (int64_t p = 0; p < np; ++p) {
      const direct::Pick& q = picks[p];
      const int i = gi.first + q.si, j = gj.first + q.sj, k = gk.first + q.sk, l = gl.first + q.sl;
      // A quartet of a whole class is read where VLLLL left it unless its
      // coincidence factor needs a scaled copy.
      const double* v = block;
      if (whole) {
        const double* part = cls + (((int64_t{q.si} * gj.n + q.sj) * gk.n + q.sk) * gl.n + q.sl) * K;
        if (q.factor != 1.0) {
          for (int64_t x = 0; x < K; ++x) block[x] = q.factor * part[x];
        } else {
          v = part;
        }
      } else {
        const int64_t lij = int64_t{i - B->satom[a]} * nsb + (j - B->satom[b]);
        const int64_t lkl = int64_t{k - B->satom[c]} * nsd + (l - B->satom[d]);
        Vaijakl(block, ket.list[lkl], bra.list[lij], ket.count[lkl], bra.count[lij], nk * nl, Threshold(ptau),
                ni * nj);
        if (q.factor != 1.0) scale(block, K, q.factor);
      }
      // The block runs l fastest: the kernel sees the quartet as (l, k, j, i).
      const int64_t lk = boff(l, k), ji = boff(j, i), lj = boff(l, j), kj = boff(k, j), li = boff(l, i),
                    ki = boff(k, i);
      kernel(v, D + dc * lk, D + dc * ji, D + dc * lj, D + dc * kj, D + dc * li, D + dc * ki, out + oc * lk,
             out + oc * ji, out + oc * lj, out + oc * kj, out + oc * li, out + oc * ki, nl, nk, nj, ni);
    }
  };

  for (int a = 0; a < natom; ++a)
    for (int b = 0; b <= a; ++b) {
      if (table[tri(a) + b] != Iproc) continue;
      const int32_t kab = cache.slot[tri(a) + b];
      if (kab == kEmpty) continue;
      if (kab >= 0) {
        const PairListSet& p = cache.kept[kab];
        ij = p.list;
        nij = p.count;
        bra = p.shells;
      } else {
        if (!class_lists(B, a, b, ptau, ij_built, nij_built)) continue;
        ij = ij_built;
        nij = nij_built;
        bra = direct::pair_lists(B, a, b, ptau, 0);
      }
      const int la = atom_block(B, a)->lmax, lb = atom_block(B, b)->lmax;
      for (int c = 0; c <= a; ++c)
        for (int d = 0; d <= (c == a ? b : c); ++d) {
          if (table[tri(c) + d] == -1) continue;
          const int32_t kcd = cache.slot[tri(c) + d];
          if (kcd == kEmpty) continue;
          if (kcd >= 0) {
            const PairListSet& p = cache.kept[kcd];
            kl = p.list;
            nkl = p.count;
            ket = p.shells;
          } else {
            if (!class_lists(B, c, d, ptau, kl_built, nkl_built)) continue;
            kl = kl_built;
            nkl = nkl_built;
            ket = direct::PairLists{};
          }
          const int lc = atom_block(B, c)->lmax, ld = atom_block(B, d)->lmax;
          const bool same = c == a && d == b;
          for (int Li = 0; Li <= la; ++Li)
            for (int Lj = 0; Lj <= (b == a ? Li : lb); ++Lj)
              for (int Lk = 0; Lk <= lc; ++Lk)
                for (int Ll = 0; Ll <= (d == c ? Lk : ld); ++Ll) one_class(a, b, c, d, Li, Lj, Lk, Ll, same);
          if (kcd == kNotKept) arena_free(kl_built[0]);
        }
      if (kab == kNotKept) arena_free(ij_built[0]);
    }
  arena_free(live);
}

}  // namespace qv
