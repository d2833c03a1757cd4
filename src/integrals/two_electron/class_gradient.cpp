// Gradient readers by classes. A class is four shell groups (atom, l); the
// writers store a class's quartets consecutively, so each class array is
// filled once and differentiated by one VxLLLLD call. The class array has
// the layout of VLLLL's output with the lists called as (l, k) for the bra
// and (j, i) for the ket, which is the record's value order, so a block is
// copied in as it stands. Positions of quartets the writer dropped stay
// zero. The kernel's four centres are the atoms of l, k, j and i. A class
// whose largest |f Gamma| Q_ij Q_kl stays at or below the threshold is not
// differentiated (the screening of the direct gradient).
//
// Tests: tests/integrals/two_electron/class_gradient_test.cpp and
// tests/integrals/two_electron/two_electron_mpi_test.cpp.
#include "integrals/two_electron/class_gradient.hpp"

#include <cmath>
#include <unordered_map>
#include <utility>

#include "integrals/shell_pairs/four_component_quartets.hpp"
#include "integrals/shell_pairs/pair_hermite.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "integrals/shell_pairs/quartet_blocks.hpp"
#include "integrals/two_electron/driver_support.hpp"
#include "integrals/two_electron/integral_block_record.hpp"
#include "integrals/two_electron/shell_pair_estimates.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

namespace br = block_record;
using two_electron::atom_block;
using two_electron::centre;
using two_electron::shells_of;

constexpr const char* kTimer = "Two-Electron Gradient";
constexpr double kPairScale = 0.001;
constexpr int kSlots = 100;  // setdbbLL: slot 10 l(second) + l(first)
// Derivative lists of the scalar four-component integrals: three added
// degrees, fourteen sets (large, small and their six centre derivatives).
constexpr int kFourExtra = 3;
constexpr int kFourSets = 14;
double list_share = 0.5;

struct Group {
  int atom = -1, l = -1, first = 0, n = 0;
};

// Derivative lists of every class of a pair (first, second) of atoms.
struct Lists {
  bool held = false;
  int first = -1, second = -1;
  PrimitivePair* table[kSlots] = {};
  int32_t count[kSlots] = {};

  void build(const BasisBlock* B, int f, int s, double eps, bool four) {
    held = true;
    first = f;
    second = s;
    const AtomicBasisBlock *F = atom_block(B, f), *S = atom_block(B, s);
    setdbbLL(table, count, F, S, centre(B, f), centre(B, s), eps, four ? kFourExtra : 1, four ? kFourSets : 7);
    if (table[0] == nullptr) return;
    if (four)
      prod4bbxLL(table, count, F, S, centre(B, f), centre(B, s));
    else
      prodbbxLL(table, count, F, S, centre(B, f), centre(B, s));
  }
  // Releases these lists and every arena block taken after them.
  void drop() {
    if (held && table[0] != nullptr) arena_free(table[0]);
    *this = Lists{};
  }
  const PrimitivePair* list(int l_f, int l_s, int32_t* size) const {
    *size = count[10 * l_s + l_f];
    return table[10 * l_s + l_f];
  }
};

// Derivative lists of shell-group pairs for the read by shell groups. A
// ket pair comes back in many classes, and building its Hermite sets costs
// more than the derivatives of most of them, so each list is kept once
// built while the kept lists take at most a share (half) of the arena's
// free room at the start. Past that, a list is built where used and released at the
// next class that does not use it (the kept ones all lie below it).
struct GroupLists {
  struct Held {
    int64_t key = -1;
    const PrimitivePair* list = nullptr;
    int32_t n = 0;
    bool transient = false;
  };
  const BasisBlock* B = nullptr;
  double eps = 0.0;
  bool four = false;
  std::unordered_map<int64_t, std::pair<PrimitivePair*, int32_t>> kept;
  void* first_kept = nullptr;
  uint64_t budget = 0, used = 0;
  bool full = false;
  Held bra, ket;

  int64_t key(int f, int s, int lf, int ls) const {
    return ((int64_t{f} * kSlots + lf) * B->natom + s) * kSlots + ls;
  }
  Held get(int f, int s, int lf, int ls) {
    Held h;
    h.key = key(f, s, lf, ls);
    auto it = kept.find(h.key);
    if (it != kept.end()) {
      h.list = it->second.first;
      h.n = it->second.second;
      return h;
    }
    uint64_t before = 0, after = 0;
    memm(&before, 0, 'm');
    PrimitivePair* list = nullptr;
    int32_t n = 0;
    const AtomicBasisBlock *F = atom_block(B, f), *S = atom_block(B, s);
    setdLL(&list, &n, F, S, centre(B, f), centre(B, s), eps, lf, ls, four ? kFourExtra : 1, four ? kFourSets : 7);
    if (n > 0 && four)
      prod4xLL(list, F, S, centre(B, f), centre(B, s), n, lf, ls);
    else if (n > 0)
      prodxLL(list, F, S, centre(B, f), centre(B, s), n, lf, ls);
    memm(&after, 0, 'm');
    h.list = list;
    h.n = n;
    if (!full && used + (before - after) <= budget) {
      used += before - after;
      kept.emplace(h.key, std::make_pair(list, n));
      if (first_kept == nullptr && list != nullptr) first_kept = list;
    } else {
      full = true;
      h.transient = list != nullptr;
    }
    return h;
  }
  // The lists of the class (bra atoms j, i; ket atoms l, k).
  void select(const Group* g) {
    if (ket.transient) arena_free(const_cast<PrimitivePair*>(ket.list));
    ket = Held{};
    if (bra.key != key(g[1].atom, g[0].atom, g[1].l, g[0].l)) {
      if (bra.transient) arena_free(const_cast<PrimitivePair*>(bra.list));
      bra = get(g[1].atom, g[0].atom, g[1].l, g[0].l);
    }
    ket = get(g[3].atom, g[2].atom, g[3].l, g[2].l);
  }
  void release() {
    if (ket.transient) arena_free(const_cast<PrimitivePair*>(ket.list));
    if (bra.transient) arena_free(const_cast<PrimitivePair*>(bra.list));
    if (first_kept != nullptr) arena_free(first_kept);
  }
};

// The held class: its groups and its array (the newest arena block).
struct Class {
  Group g[4];  // i, j, k, l
  double* values = nullptr;
  int64_t K = 0;
  double bound = 0.0;  // largest |f Gamma| Q_ij Q_kl of its quartets
};


void read_class(const char* name, double* gradient, const BasisBlock* B, double tau, bool atoms, bool four) {
  const int S = B->nshell;
  // Every shell's group: the class of a block is four table look-ups and
  // the same class four integer compares.
  int32_t* group_of = arena_alloc<int32_t>(S + 1);
  int ngroups = 0;
  for (int a = 0; a < B->natom; ++a) ngroups += atom_block(B, a)->lmax + 1;
  Group* groups_at = arena_alloc<Group>(ngroups + 1);
  const int64_t npairs = packed_size(S);
  double* Q = arena_alloc<double>(npairs + 1);
  QffNN(B, Q, tau);
  mpi_message(Q, npairs, kMsgDouble, 0, 'b');
  {
    int n = 0;
    for (int a = 0; a < B->natom; ++a) {
      const AtomicBasisBlock* A = atom_block(B, a);
      for (int l = 0; l <= A->lmax; ++l, ++n) {
        Group& g = groups_at[n];
        g.atom = a;
        g.l = l;
        g.first = B->satom[a] + A->fsl[l];
        g.n = shells_of(A, l);
        for (int s = 0; s < g.n; ++s) group_of[g.first + s] = n;
      }
    }
  }
  const double eps = tau * kPairScale;
  br::BlockReader r = br::block_reader_open(name, B, 1);
  Lists bra, ket;  // by atom pairs; bra: atoms (j, i); ket: atoms (l, k)
  GroupLists groups;
  groups.B = B;
  groups.eps = eps;
  groups.four = four;
  if (!atoms) {
    uint64_t room = 0;
    memm(&room, 0, 'm');
    groups.budget = static_cast<uint64_t>(list_share * static_cast<double>(room));
  }
  Class c;
  int held[4] = {-1, -1, -1, -1};  // group numbers of the held class
  auto flush = [&] {
    if (c.values == nullptr) return;
    int32_t nij = 0, nkl = 0;
    const PrimitivePair* ij = atoms ? bra.list(c.g[1].l, c.g[0].l, &nij) : groups.bra.list;
    const PrimitivePair* kl = atoms ? ket.list(c.g[3].l, c.g[2].l, &nkl) : groups.ket.list;
    if (!atoms) {
      nij = groups.bra.n;
      nkl = groups.ket.n;
    }
    if (nij > 0 && nkl > 0 && c.bound > tau) {
      QuartetGradient q{};
      if (four)
        V4xLLLLD(c.values, &q, kl, ij, atom_block(B, c.g[3].atom), atom_block(B, c.g[2].atom), Threshold(eps),
                 atom_block(B, c.g[1].atom), atom_block(B, c.g[0].atom), nkl, nij, c.g[3].l, c.g[2].l, c.g[1].l,
                 c.g[0].l);
      else
        VxLLLLD(c.values, &q, nullptr, kl, ij, atom_block(B, c.g[3].atom), Threshold(eps),
                atom_block(B, c.g[2].atom), atom_block(B, c.g[1].atom), atom_block(B, c.g[0].atom), nkl, nij,
                c.g[3].l, c.g[2].l, c.g[1].l, c.g[0].l);
      const int at[4] = {c.g[3].atom, c.g[2].atom, c.g[1].atom, c.g[0].atom};
      for (int x = 0; x < 4; ++x)
        for (int d = 0; d < 3; ++d) gradient[3 * at[x] + d] += q.v[3 * x + d];
    }
    arena_free(c.values);
    c.values = nullptr;
  };
  br::BlockEntry e;
  const double* v = nullptr;
  while (br::block_reader_next(r, e, &v)) {
    const int now[4] = {group_of[e.i], group_of[e.j], group_of[e.k], group_of[e.l]};
    const bool same =
        c.values != nullptr && now[0] == held[0] && now[1] == held[1] && now[2] == held[2] && now[3] == held[3];
    if (!same) {
      flush();
      const Group g[4] = {groups_at[now[0]], groups_at[now[1]], groups_at[now[2]], groups_at[now[3]]};
      if (atoms) {
        const bool bra_same = bra.held && bra.first == g[1].atom && bra.second == g[0].atom;
        const bool ket_same = bra_same && ket.held && ket.first == g[3].atom && ket.second == g[2].atom;
        if (!bra_same) {
          ket.drop();
          bra.drop();
          bra.build(B, g[1].atom, g[0].atom, eps, four);
        }
        if (!ket_same) {
          ket.drop();
          ket.build(B, g[3].atom, g[2].atom, eps, four);
        }
      } else {
        groups.select(g);
      }
      for (int x = 0; x < 4; ++x) {
        c.g[x] = g[x];
        held[x] = now[x];
      }
      c.K = int64_t{2 * g[0].l + 1} * (2 * g[1].l + 1) * (2 * g[2].l + 1) * (2 * g[3].l + 1);
      const int64_t size = int64_t{g[0].n} * g[1].n * g[2].n * g[3].n * c.K;
      c.values = arena_alloc<double>(size);
      clear(c.values, size, 0.0);
      c.bound = 0.0;
    }
    const Group* h = c.g;
    const int64_t offset =
        c.K * (((int64_t{e.i - h[0].first} * h[1].n + (e.j - h[1].first)) * h[2].n + (e.k - h[2].first)) * h[3].n +
               (e.l - h[3].first));
    double* dst = c.values + offset;
    // The block scaled by its coincidence factor (a factor 1 is exact) as it
    // is copied in, and its largest magnitude on the way.
    const double f = br::coincidence_factor(e.i, e.j, e.k, e.l);
    double big = 0.0;
    for (int64_t x = 0; x < e.size; ++x) {
      dst[x] = v[x] * f;
      const double m = std::fabs(dst[x]);
      big = m > big ? m : big;
    }
    const double b = big * Q[packed_index(e.i, e.j)] * Q[packed_index(e.k, e.l)];
    c.bound = b > c.bound ? b : c.bound;
  }
  flush();
  ket.drop();
  bra.drop();
  groups.release();
  br::block_reader_close(r);
  arena_free(group_of);
}

void run(const char* name, double* gradient, const BasisBlock* B, double tau, bool atoms, bool four = false) {
  if (four) {
    // Every process refuses together, before any work: the kernels' Boys
    // table ends at order 40.
    const int order = four_gradient_order(B->lmax, B->lmax, B->lmax, B->lmax);
    if (order > kPairMaxBoys)
      stopf(" the four-component two-electron gradient needs Boys order %d for shells of l = %d (at most %d)\n", order,
            B->lmax, kPairMaxBoys);
  }
  timer(kTimer, '-');
  const int64_t n = 3 * int64_t{B->natom};
  double* g = master ? gradient : arena_alloc<double>(n);
  if (!master) clear(g, n, 0.0);
  read_class(name, g, B, tau, atoms, four);
  mpi_message(g, n, kMsgDouble, 0, '+');
  if (!master) arena_free(g);
  timer(kTimer, '+');
}

}  // namespace

void VffffxDI(const char* name, double* gradient, const BasisBlock* B, double tau) { run(name, gradient, B, tau, true); }

void VffffxDI_L1(const char* name, double* gradient, const BasisBlock* B, double tau) {
  run(name, gradient, B, tau, false);
}

void set_gradient_list_share(double share) { list_share = share < 0.0 ? 0.5 : share; }

void V4ffffxDI(const char* name, double* gradient, const BasisBlock* B, double tau) {
  run(name, gradient, B, tau, true, true);
}

void V4ffffxDI_L1(const char* name, double* gradient, const BasisBlock* B, double tau) {
  run(name, gradient, B, tau, false, true);
}

}  // namespace qv
