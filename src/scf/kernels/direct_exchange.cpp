// Direct exchange by shell-group quartets and its nuclear derivatives. One
// quartet kernel call gives every contracted shell quartet of four groups
// (general contractions share the primitive work); the bra list is built
// with the lower group first, so in the kernel's block the shell and the
// component of the bra's lower group run fastest and the contraction
// kernels see (ij|kl) = (b a|d c) for the group quartet (gA gB|gC gD).
//
// Tests: tests/scf/kernels/direct_exchange_test.cpp and
// tests/integrals/two_electron/two_electron_mpi_test.cpp.
#include "scf/kernels/direct_exchange.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "integrals/shell_pairs/coulomb_types.hpp"
#include "integrals/shell_pairs/pair_hermite.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "integrals/shell_pairs/quartet_blocks.hpp"
#include "integrals/two_electron/direct_coulomb.hpp"
#include "integrals/two_electron/driver_support.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"
#include "scf/kernels/block_kernels.hpp"

namespace qv {

namespace {

using two_electron::atom_block;
using two_electron::centre;
using two_electron::shells_of;
using two_electron::tri;

// One shell group: atom, l, first global shell, shell count.
struct Group {
  int atom, l, first, n;
  int size() const { return 2 * l + 1; }
};

Group group(const BasisBlock* B, int a, int l) {
  const AtomicBasisBlock* A = atom_block(B, a);
  return {a, l, B->satom[a] + (l <= A->lmax ? A->fsl[l] : 0), shells_of(A, l)};
}

// Which Hermite data the lists carry: values, first or second derivatives.
enum class Form { kPlain, kFirst, kSecond };

// The list of the group pair (low, high), low's primitive first; null and a
// zero count when no primitive pair survives.
PrimitivePair* group_list(const BasisBlock* B, const Group& low, const Group& high, double thr, Form form,
                          int32_t* count) {
  PrimitivePair* list = nullptr;
  *count = 0;
  if (low.n == 0 || high.n == 0) return nullptr;
  const AtomicBasisBlock *first = atom_block(B, low.atom), *second = atom_block(B, high.atom);
  const double *P = centre(B, low.atom), *Q = centre(B, high.atom);
  const int e = form == Form::kPlain ? 0 : form == Form::kFirst ? 1 : 2;
  const int c = form == Form::kPlain ? 1 : form == Form::kFirst ? 7 : 28;
  setdLL(&list, count, first, second, P, Q, thr, low.l, high.l, e, c);
  if (*count == 0) return nullptr;
  if (form == Form::kPlain)
    prodLL(list, first, second, P, Q, *count, low.l, high.l);
  else if (form == Form::kFirst)
    prodxLL(list, first, second, P, Q, *count, low.l, high.l);
  else
    prodxyLL(list, first, second, P, Q, *count, low.l, high.l);
  return list;
}

// One group quartet as the kernels see it.
struct Quartet {
  Group A, B, C, D;  // (gA gB|gC gD), gA >= gB, gC >= gD
  const PrimitivePair *bra, *ket;
  int32_t nbra, nket;
  bool same;  // the ket group pair is the bra group pair
  int64_t q() const { return int64_t{A.size()} * B.size() * C.size() * D.size(); }
  int64_t shells() const { return int64_t{A.n} * B.n * C.n * D.n; }
};

// The lists of the planned group pairs (low group first), built once and
// kept while their share of the arena's free room allows; a pair not kept is
// built again wherever it is used, with the same result.
double list_share = 0.5;

struct ListCache {
  std::vector<PrimitivePair*> list;  // per packed group pair; null: empty or not kept
  std::vector<int32_t> count;        // 0: empty; -1: not kept
  void* first = nullptr;             // the first kept list (arena_free releases all)
};

ListCache cache_lists(const BasisBlock* B, const std::vector<int>& g0, const int32_t* table, double thr, Form form) {
  const int ng = g0[B->natom];
  ListCache c;
  c.list.assign(tri(ng), nullptr);
  c.count.assign(tri(ng), -1);
  uint64_t room = 0;
  memm(&room, 0, 'm');
  const uint64_t keep = static_cast<uint64_t>(list_share * static_cast<double>(room));
  uint64_t used = 0;
  for (int a = 0; a < B->natom; ++a)
    for (int La = 0; La <= atom_block(B, a)->lmax; ++La)
      for (int b = 0; b <= a; ++b)
        for (int Lb = 0; Lb <= atom_block(B, b)->lmax; ++Lb) {
          const int u = g0[a] + La, w = g0[b] + Lb;
          if (w > u || table[tri(u) + w] == -1) continue;
          uint64_t before = 0, after = 0;
          memm(&before, 0, 'm');
          int32_t n = 0;
          PrimitivePair* list = group_list(B, group(B, b, Lb), group(B, a, La), thr, form, &n);
          memm(&after, 0, 'm');
          used += before - after;
          if (used > keep) {
            if (list != nullptr) arena_free(list);
            return c;
          }
          if (list != nullptr && c.first == nullptr) c.first = list;
          c.list[tri(u) + w] = list;
          c.count[tri(u) + w] = n;
        }
  return c;
}

// The list of group pair (u, w) = (high, low): kept, or built now (built
// says so; the caller releases it).
PrimitivePair* pair_list(const ListCache& c, const BasisBlock* B, const Group& low, const Group& high, int64_t pair,
                         double thr, Form form, int32_t* count, bool* built) {
  *built = c.count[pair] < 0;
  if (!*built) {
    *count = c.count[pair];
    return c.list[pair];
  }
  return group_list(B, low, high, thr, form, count);
}

// Every group quartet whose bra group pair belongs to this process and whose
// ket group pair is planned and not after it.
template <class Visit>
void walk(const BasisBlock* B, const int32_t* table, double thr, Form form, Visit visit) {
  std::vector<int> g0(B->natom + 1, 0);
  for (int a = 0; a < B->natom; ++a) g0[a + 1] = g0[a] + atom_block(B, a)->lmax + 1;
  const ListCache cache = cache_lists(B, g0, table, thr, form);
  for (int a = 0; a < B->natom; ++a)
    for (int La = 0; La <= atom_block(B, a)->lmax; ++La) {
      const int gA = g0[a] + La;
      for (int b = 0; b <= a; ++b)
        for (int Lb = 0; Lb <= atom_block(B, b)->lmax; ++Lb) {
          const int gB = g0[b] + Lb;
          const int64_t P1 = tri(gA) + gB;
          if (gB > gA || table[P1] != Iproc) continue;
          Quartet Q{group(B, a, La), group(B, b, Lb), {}, {}, nullptr, nullptr, 0, 0, false};
          bool bra_built = false;
          PrimitivePair* bra = pair_list(cache, B, Q.B, Q.A, P1, thr, form, &Q.nbra, &bra_built);
          if (bra == nullptr) continue;
          Q.bra = bra;
          for (int c = 0; c <= a; ++c)
            for (int Lc = 0; Lc <= atom_block(B, c)->lmax; ++Lc) {
              const int gC = g0[c] + Lc;
              for (int d = 0; d <= c; ++d)
                for (int Ld = 0; Ld <= atom_block(B, d)->lmax; ++Ld) {
                  const int gD = g0[d] + Ld;
                  const int64_t P2 = tri(gC) + gD;
                  if (gD > gC || P2 > P1 || table[P2] == -1) continue;
                  Q.C = group(B, c, Lc);
                  Q.D = group(B, d, Ld);
                  bool ket_built = false;
                  PrimitivePair* ket = pair_list(cache, B, Q.D, Q.C, P2, thr, form, &Q.nket, &ket_built);
                  if (ket == nullptr) continue;
                  Q.ket = ket;
                  Q.same = P2 == P1;
                  visit(Q);
                  if (ket_built) arena_free(ket);
                }
            }
          if (bra_built) arena_free(bra);
        }
    }
  if (cache.first != nullptr) arena_free(cache.first);
}

// The unique shell quartets of a group quartet: visit(offset, a, b, c, d, f)
// with the global shells, the quartet's place in the kernel's block (in
// units of its q values) and its weight.
template <class Visit>
void each_shell_quartet(const Quartet& Q, Visit visit) {
  for (int sc = 0; sc < Q.C.n; ++sc)
    for (int sd = 0; sd < Q.D.n; ++sd) {
      const int c = Q.C.first + sc, d = Q.D.first + sd;
      if (d > c) break;
      for (int sa = 0; sa < Q.A.n; ++sa)
        for (int sb = 0; sb < Q.B.n; ++sb) {
          const int a = Q.A.first + sa, b = Q.B.first + sb;
          if (b > a) break;
          if (Q.same && tri(c) + d > tri(a) + b) continue;
          double f = 1.0;
          if (a == b) f *= 0.5;
          if (c == d) f *= 0.5;
          if (c == a && d == b) f *= 0.5;
          visit(((int64_t{sc} * Q.D.n + sd) * Q.A.n + sa) * Q.B.n + sb, a, b, c, d, f);
        }
    }
}

// The kernel's argument order for (ij|kl) = (b a|d c).
void integrals(double* out, const CoulombAttenuation* op, const BasisBlock* B, const Quartet& Q, double thr) {
  VLLLL(out, op, Q.bra, Q.ket, atom_block(B, Q.B.atom), atom_block(B, Q.A.atom), Threshold(thr),
        atom_block(B, Q.D.atom), atom_block(B, Q.C.atom), Q.nbra, Q.nket, Q.B.l, Q.A.l, Q.D.l, Q.C.l);
}

// Density-weighted blocks of the energy drivers: -4 (D_ac D_bd + D_ad D_bc)
// (restricted) or -2 sum over spins of the same, times factor f.
double* weighted_density(const Quartet& Q, const double* D, const int32_t* off, int nsh, double factor,
                         bool restricted) {
  const int64_t q = Q.q(), size = Q.shells() * q;
  double* P = arena_alloc<double>(size);
  clear(P, size, 0.0);
  const int m = restricted ? 1 : 2;
  auto at = [&](int x, int y) { return D + m * int64_t{off[x + int64_t{nsh} * y]}; };
  each_shell_quartet(Q, [&](int64_t s, int a, int b, int c, int d, double f) {
    double* p = P + s * q;
    if (restricted)
      mDKr(p, at(b, d), at(a, d), at(b, c), at(a, c), Q.B.size(), Q.A.size(), Q.D.size(), Q.C.size());
    else
      mDKu(p, at(b, d), at(a, d), at(b, c), at(a, c), Q.B.size(), Q.A.size(), Q.D.size(), Q.C.size());
    scale(p, q, factor * f);
  });
  return P;
}

// Per group pair the largest shell-pair estimate and the largest density
// element of the two blocks (u, w), (w, u) over all nd densities; a group
// quartet's exchange terms are bounded by Q_bra Q_ket times the largest
// density of its blocks (A, C), (B, D), (A, D), (B, C).
struct GroupBounds {
  std::vector<int> g0;     // first group of each atom
  std::vector<double> q;   // packed over the groups
  std::vector<double> d;   // ng x ng
  int ng = 0;
  int index(const Group& G) const { return g0[G.atom] + G.l; }
  double qp(int u, int w) const { return u >= w ? q[tri(u) + w] : q[tri(w) + u]; }
  double of(const Quartet& Q) const {
    const int a = index(Q.A), b = index(Q.B), c = index(Q.C), e = index(Q.D);
    auto dd = [&](int u, int w) { return d[int64_t{u} * ng + w]; };
    const double m = std::max(std::max(dd(a, c), dd(b, e)), std::max(dd(a, e), dd(b, c)));
    return qp(a, b) * qp(c, e) * m;
  }
  // The Coulomb terms' bound: the density of the blocks (A, B) and (C, D).
  double coulomb_of(const Quartet& Q) const {
    const int a = index(Q.A), b = index(Q.B), c = index(Q.C), e = index(Q.D);
    return qp(a, b) * qp(c, e) * std::max(d[int64_t{a} * ng + b], d[int64_t{c} * ng + e]);
  }
};

GroupBounds group_bounds(const BasisBlock* B, const double* D, const int32_t* offsets, int nd, const double* q) {
  GroupBounds g;
  g.g0.assign(B->natom + 1, 0);
  for (int a = 0; a < B->natom; ++a) g.g0[a + 1] = g.g0[a] + atom_block(B, a)->lmax + 1;
  g.ng = g.g0[B->natom];
  std::vector<Group> groups;
  for (int a = 0; a < B->natom; ++a)
    for (int L = 0; L <= atom_block(B, a)->lmax; ++L) groups.push_back(group(B, a, L));
  const int nsh = B->nshell;
  g.q.assign(tri(g.ng), 0.0);
  g.d.assign(int64_t{g.ng} * g.ng, 0.0);
  for (int u = 0; u < g.ng; ++u)
    for (int w = 0; w <= u; ++w) {
      const Group &U = groups[u], &W = groups[w];
      double qm = 0.0, dm = 0.0;
      for (int s = U.first; s < U.first + U.n; ++s)
        for (int t = W.first; t < W.first + W.n; ++t) {
          qm = std::max(qm, s >= t ? q[tri(s) + t] : q[tri(t) + s]);
          const int64_t n = int64_t{nd} * U.size() * W.size();
          for (const int64_t o : {int64_t{offsets[s + int64_t{nsh} * t]}, int64_t{offsets[t + int64_t{nsh} * s]}}) {
            const double* block = D + int64_t{nd} * o;
            for (int64_t k = 0; k < n; ++k) dm = std::max(dm, std::fabs(block[k]));
          }
        }
      g.q[tri(u) + w] = qm;
      g.d[int64_t{u} * g.ng + w] = g.d[int64_t{w} * g.ng + u] = dm;
    }
  return g;
}

// A private cleared copy of the output on processes other than the master,
// summed onto the master's at the end.
struct Summed {
  double* out;
  int64_t n;
  bool own;
};

Summed open_sum(double* caller, int64_t n) {
  if (master) return {caller, n, false};
  double* copy = arena_alloc<double>(n > 0 ? n : 1);
  clear(copy, n, 0.0);
  return {copy, n, true};
}

void close_sum(Summed& s) {
  if (s.n > 0) mpi_message(s.out, s.n, kMsgDouble, 0, '+');
  if (s.own) arena_free(s.out);
}

// Coulomb terms of one quartet block (ij|kl): Jij += v Dkl, Jkl += v Dij.
void mFJ(const double* v, const double* Dij, const double* Dkl, double* Jij, double* Jkl, int ni, int nj, int nk,
         int nl) {
  const int64_t nij = int64_t{ni} * nj, nkl = int64_t{nk} * nl;
  for (int64_t rs = 0; rs < nkl; ++rs) {
    const double* w = v + rs * nij;
    const double d = Dkl[rs];
    double t = 0.0;
    for (int64_t pq = 0; pq < nij; ++pq) {
      Jij[pq] += w[pq] * d;
      t += w[pq] * Dij[pq];
    }
    Jkl[rs] += t;
  }
}

}  // namespace

void set_exchange_list_share(double share) { list_share = share >= 0.0 && share <= 1.0 ? share : 0.5; }

double FKff_L1(double* F, const double* D, const CoulombAttenuation* op, const BasisBlock* basis,
               const int32_t* offsets, const int32_t* table, double thr, int nd, const ExchangeScreen* screen,
               double* J) {
  constexpr const char* kTimer = "Two-Electron Integrals";
  timer(kTimer, '-');
  const int nsh = basis->nshell;
  auto at = [&](const double* M, int x, int y) { return M + int64_t{nd} * offsets[x + int64_t{nsh} * y]; };
  auto out = [&](int x, int y) { return F + int64_t{nd} * offsets[x + int64_t{nsh} * y]; };
  const GroupBounds bounds = screen != nullptr ? group_bounds(basis, D, offsets, nd, screen->q) : GroupBounds{};
  walk(basis, table, thr, Form::kPlain, [&](const Quartet& Q) {
    // A quartet is computed when either term's screen keeps it.
    const bool exchange = screen == nullptr || !(bounds.of(Q) < screen->tau);
    const bool coulomb =
        J != nullptr && (screen == nullptr || screen->every_coulomb || !(bounds.coulomb_of(Q) < screen->tau));
    if (screen != nullptr && screen->counts != nullptr) {
      ++screen->counts[0];
      if (exchange || coulomb) ++screen->counts[1];
    }
    if (!exchange && !coulomb) return;
    const int64_t q = Q.q();
    double* V = arena_alloc<double>(Q.shells() * q);
    integrals(V, op, basis, Q, thr);
    const int ni = Q.B.size(), nj = Q.A.size(), nk = Q.D.size(), nl = Q.C.size();
    each_shell_quartet(Q, [&](int64_t s, int a, int b, int c, int d, double f) {
      double* v = V + s * q;
      if (f != 1.0) scale(v, q, f);
      if (coulomb)
        mFJ(v, at(D, b, a), at(D, d, c), J + offsets[b + int64_t{nsh} * a], J + offsets[d + int64_t{nsh} * c], ni, nj,
            nk, nl);
      if (!exchange) return;
      if (nd == 1)
        mFKr(v, at(D, b, d), at(D, a, d), at(D, b, c), at(D, a, c), out(b, d), out(a, d), out(b, c), out(a, c), ni,
             nj, nk, nl);
      else if (nd == 2)
        mFKu(v, at(D, b, d), at(D, a, d), at(D, b, c), at(D, a, c), out(b, d), out(a, d), out(b, c), out(a, c), ni,
             nj, nk, nl);
      else
        mFKN(v, at(D, b, d), at(D, a, d), at(D, b, c), at(D, a, c), out(b, d), out(a, d), out(b, c), out(a, c), ni,
             nj, nk, nl, nd);
    });
    arena_free(V);
  });
  return timer(kTimer, '+');
}

double ExKff_L1(double* G, const double* D, const CoulombAttenuation* op, const BasisBlock* basis,
                const int32_t* offsets, const int32_t* table, double factor, double thr, int restricted) {
  constexpr const char* kTimer = "Two-Electron Gradient";
  timer(kTimer, '-');
  Summed sum = open_sum(G, 3 * int64_t{basis->natom});
  walk(basis, table, thr, Form::kFirst, [&](const Quartet& Q) {
    double* P = weighted_density(Q, D, offsets, basis->nshell, factor, restricted != 0);
    QuartetGradient r{};
    VxLLLLD(P, &r, op, Q.bra, Q.ket, atom_block(basis, Q.B.atom), Threshold(thr), atom_block(basis, Q.A.atom),
            atom_block(basis, Q.D.atom), atom_block(basis, Q.C.atom), Q.nbra, Q.nket, Q.B.l, Q.A.l, Q.D.l, Q.C.l);
    const int atoms[4] = {Q.B.atom, Q.A.atom, Q.D.atom, Q.C.atom};
    for (int t = 0; t < 12; ++t) sum.out[3 * atoms[t / 3] + t % 3] += r.v[t];
    arena_free(P);
  });
  close_sum(sum);
  return timer(kTimer, '+');
}

double FxKff_L1(double* F, const double* D, const CoulombAttenuation* op, const BasisBlock* basis,
                const int32_t* offsets, const int32_t* table, double thr, int restricted) {
  constexpr const char* kTimer = "Two-Electron 1st Derivatives";
  timer(kTimer, '-');
  const int nsh = basis->nshell;
  const int64_t coords = 3 * int64_t{basis->natom}, m = restricted != 0 ? 1 : 2;
  const int32_t* f0 = basis->fshell;
  auto off = [&](int x, int y) { return int64_t{offsets[x + int64_t{nsh} * y]}; };
  auto at = [&](int x, int y) { return D + m * off(x, y); };
  auto out = [&](int x, int y, int64_t c) {
    return F + m * (coords * off(x, y) + c * (f0[x + 1] - f0[x]) * (f0[y + 1] - f0[y]));
  };
  walk(basis, table, thr, Form::kFirst, [&](const Quartet& Q) {
    const int64_t q = Q.q();
    double* V = arena_alloc<double>(12 * Q.shells() * q);
    VxLLLL(V, op, Q.bra, Q.ket, atom_block(basis, Q.B.atom), atom_block(basis, Q.A.atom), Threshold(thr),
           atom_block(basis, Q.D.atom), atom_block(basis, Q.C.atom), Q.nbra, Q.nket, Q.B.l, Q.A.l, Q.D.l, Q.C.l);
    const int atoms[4] = {Q.B.atom, Q.A.atom, Q.D.atom, Q.C.atom};
    const int ni = Q.B.size(), nj = Q.A.size(), nk = Q.D.size(), nl = Q.C.size();
    each_shell_quartet(Q, [&](int64_t s, int a, int b, int c, int d, double f) {
      double* v = V + 12 * s * q;
      if (f != 1.0) scale(v, 12 * q, f);
      for (int t = 0; t < 12; ++t) {
        const int64_t k = 3 * int64_t{atoms[t / 3]} + t % 3;
        if (m == 1)
          mFKr(v + t * q, at(b, d), at(a, d), at(b, c), at(a, c), out(b, d, k), out(a, d, k), out(b, c, k),
               out(a, c, k), ni, nj, nk, nl);
        else
          mFKu(v + t * q, at(b, d), at(a, d), at(b, c), at(a, c), out(b, d, k), out(a, d, k), out(b, c, k),
               out(a, c, k), ni, nj, nk, nl);
      }
    });
    arena_free(V);
  });
  return timer(kTimer, '+');
}

double ExyKff_L1(double* H, const double* D, const CoulombAttenuation* op, const BasisBlock* basis,
                 const int32_t* offsets, const int32_t* table, double factor, double thr, int restricted) {
  constexpr const char* kTimer = "Two-Electron 2nd Derivatives";
  timer(kTimer, '-');
  const int64_t coords = 3 * int64_t{basis->natom};
  Summed sum = open_sum(H, tri(coords));
  walk(basis, table, thr, Form::kSecond, [&](const Quartet& Q) {
    double* P = weighted_density(Q, D, offsets, basis->nshell, factor, restricted != 0);
    QuartetHessian r{};
    VxyLLLLD(P, &r, op, Q.bra, Q.ket, atom_block(basis, Q.B.atom), Threshold(thr), atom_block(basis, Q.A.atom),
             atom_block(basis, Q.D.atom), atom_block(basis, Q.C.atom), Q.nbra, Q.nket, Q.B.l, Q.A.l, Q.D.l, Q.C.l);
    // The kernel's centres in order: gB, gA, gD, gC.
    addHquartet(sum.out, r.v, Q.B.atom, Q.A.atom, Q.D.atom, Q.C.atom);
    arena_free(P);
  });
  close_sum(sum);
  return timer(kTimer, '+');
}

}  // namespace qv
