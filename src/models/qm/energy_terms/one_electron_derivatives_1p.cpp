// Derivatives of the one-electron energies. One walk lists every
// geometry-dependent kernel call of the matrix builds (the same tables,
// first-atom rule and corrections as one_electron_1p.cpp) with the atoms it
// moves, the functions of its block and its weight (2 for a block that
// stands twice in the symmetric matrix); the gradient and the Hessian
// contract the call's derivative blocks with the density block and place
// the numbers by translation invariance.
// Tests: tests/models/qm/energy_terms/one_electron_derivatives_test.cpp
// (against differences of sum H D).
#include "models/qm/energy_terms/one_electron_derivatives_1p.hpp"

#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/blocks/three_centre_block.hpp"
#include "models/qm/blocks/three_centre_products.hpp"
#include "models/qm/blocks/two_centre_block.hpp"
#include "models/qm/energy_terms/zeroth_order_1p.hpp"
#include "models/qm/parameters/parameter_block.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

using namespace qmp;

// One block of the terms; the visitors are templates, so that the calls of
// the innermost loops are direct.
template <class Eval>
struct Call {
  int centres;  // 2: atoms A, B; 3: A, B and K
  // A and B are the atoms that eval differentiates by: A alone for two centres, A and B for three.
  // The last centre gets the negative sum. The moved atoms need not own the functions: for an
  // atom's own block both ranges belong to one atom. K is -1 for two centres and must not be used
  // as an index then.
  int A, B, K;
  int a0, na, b0, nb;  // block element (p, q): functions a0 + p (fastest) and b0 + q
  double w;
  // Order 1 fills 3 blocks (d/dA) or 6 (d/dA, then d/dB); order 2 fills 6 (AA) or 21 (6 for AA, 9
  // for AB, 6 for BB), each of na * nb doubles. The closures hold the Mol by reference, so a Call
  // must not outlive it.
  Eval eval;  // eval(out, order): derivative blocks of order 1 or 2
};

struct Mol {
  const double* R;
  const int32_t* Z;
  const char* b;
  int n;
  // Entries 0 to n bound the set-0 functions atom by atom, entries n to 2n those of set 1, so
  // off[n] is N0. Two atoms with 4 and 1 functions in set 0 and 5 and 3 in set 1 give 0, 4, 5, 10,
  // 13.
  std::vector<int32_t> off;
  Mol(const double* r, const int32_t* z, const char* q, int m) : R(r), Z(z), b(q), n(m), off(2 * m + 1) {
    qm_num(off.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, Z, b, n);
  }
  int t(int a) const { return type_of(b, Z[a]); }
  int o(int a) const { return class_of(b, t(a)); }
  int L(int a, int s) const { return lset(b, t(a), s); }
  double r0(int a) const { return getd(getp(b, kind::r0), 8 * t(a)); }
  const double* x(int a) const { return R + 3 * a; }
  int S(int a, int c) const { return tri(o(a), o(c)); }
  // An ordered class pair, unlike S: with 4 classes, classes 2 and 1 give 2 * 4 + 1 = 9, the
  // swapped pair 6. Swapping the arguments therefore picks another table.
  int O(int a, int c) const { return o(a) * nclass(b) + o(c); }
  int X(int a, int c, int k) const { return ntypes(b) * tri(t(a), t(c)) + t(k); }
  const char* list(int byte, int entry) const { return row(b, byte, entry); }
  const double* per_type(int byte, int a) const { return reinterpret_cast<const double*>(row(b, byte, t(a))); }
  // Two doubles per type, hence the stride of 16 bytes.
  const double* pair_of(int byte, int a) const {
    return reinterpret_cast<const double*>(getp(b, byte) + 16 * int64_t{t(a)});
  }
  // The smaller Z comes first; on a tie it is c, the lower index in these walks. Atom a = 3 with Z
  // 1 and c = 1 with Z 8 give A = 3, so A may have the higher index.
  int first(int a, int c) const { return Z[c] <= Z[a] ? c : a; }
  int s0(int a) const { return off[a]; }
  int n0(int a) const { return off[a + 1] - off[a]; }
  int s1(int a) const { return off[n + a]; }
  int n1(int a) const { return off[n + a + 1] - off[n + a]; }
};

template <class Visit>
void calls_F0(const Mol& m, const Visit& v) {
  // Each pair is visited once; the weight 2 stands for its mirror image.
  for (int a = 1; a < m.n; ++a)
    for (int c = 0; c < a; ++c) {
      const int A = m.first(a, c), B = A == a ? c : a;
      v(Call{2, A, B, -1, m.s0(A), m.n0(A), m.s0(B), m.n0(B), 2.0, [&m, a, c, A, B](double* o, int order) {
           qm_Hij(o, m.x(A), m.x(B), m.list(kind::fdb, m.S(a, c)), m.per_type(kind::afdb, A),
                  m.per_type(kind::afdb, B), m.r0(A) + m.r0(B), nullptr, m.L(A, 0), m.L(B, 0), 1, 1, order);
         }});
    }
}

template <class Visit>
void calls_H0(const Mol& m, const Visit& v) {
  // Term 0 takes two passes: blocks between two atoms with corrections from each third atom k,
  // then each atom's own block under its neighbours and pairs of them. The one-centre values do
  // not depend on the geometry, so they have no call.
  const int fkind = geti(m.b, kFKind), ukind = geti(m.b, kUKind);
  for (int a = 1; a < m.n; ++a)
    for (int c = 0; c < a; ++c) {
      const int A = m.first(a, c), B = A == a ? c : a;
      v(Call{2, A, B, -1, m.s0(A), m.n0(A), m.s0(B), m.n0(B), 2.0, [&m, a, c, A, B](double* o, int order) {
           qm_Hij(o, m.x(A), m.x(B), m.list(kind::fb, m.S(a, c)), m.per_type(kind::afb, A), m.per_type(kind::afb, B),
                  m.r0(A) + m.r0(B), nullptr, m.L(A, 0), m.L(B, 0), 1, 1, order);
         }});
      for (int k = 0; k < m.n; ++k) {
        if (k == a || k == c || fkind == 0) continue;
        if (fkind == 3) {
          v(Call{3, A, B, k, m.s0(A), m.n0(A), m.s0(B), m.n0(B), 2.0, [&m, a, c, A, B, k](double* o, int order) {
               qm_Hijk(o, m.x(A), m.x(B), m.x(k), m.list(kind::fc, m.X(a, c, k)), m.L(A, 0), m.L(B, 0), 1, order);
             }});
          continue;
        }
        // The product forms below work on c, a, k instead of A, B, k: the rows sit on c whatever
        // the order of Z, so the ranges, tables and L values must all follow that order.
        const double rk_c = m.r0(k) + m.r0(c), rk_a = m.r0(k) + m.r0(a);
        auto product = [&, a, c, k, rk_c, rk_a](int lc, int la, double w) {
          v(Call{3, c, a, k, m.s0(c), m.n0(c), m.s0(a), m.n0(a), w, [&m, a, c, k, lc, la, rk_c, rk_a](double* o, int order) {
               qm_SikSjkHk(o, m.x(c), m.x(a), m.x(k), m.list(lc, m.O(k, c)), m.list(la, m.O(k, a)), rk_c, rk_a,
                           m.per_type(kind::cf, k), m.per_type(kind::afo, c), m.per_type(kind::afo, a),
                           m.per_type(kind::aof, k), m.L(c, 0), m.L(a, 0), m.L(k, 2), 1, 1, order);
             }});
        };
        if (fkind == 1) {
          product(kind::fo, kind::fo, 2.0);
        } else if (fkind == 5) {
          v(Call{3, c, a, k, m.s0(c), m.n0(c), m.s0(a), m.n0(a), 2.0, [&m, a, c, k, rk_c, rk_a](double* o, int order) {
               qm_SikSjkHkBij(o, m.x(c), m.x(a), m.x(k), m.list(kind::fo, m.O(k, c)), m.list(kind::fo, m.O(k, a)),
                              rk_c, rk_a, m.r0(a) + m.r0(c), m.per_type(kind::cf, k), m.per_type(kind::afo, c),
                              m.per_type(kind::afo, a), m.per_type(kind::aof, k), m.per_type(kind::aff, c),
                              m.per_type(kind::aff, a), m.L(c, 0), m.L(a, 0), m.L(k, 2), order);
             }});
        } else {
          // Both assignments of the two tables count, each with weight 1 in place of 2, so an
          // element of the matrix gets half of either product. With one of them alone the result
          // would depend on which atom is called c.
          product(kind::fo, kind::fs, 1.0);
          product(kind::fs, kind::fo, 1.0);
        }
      }
    }
  for (int a = 0; a < m.n; ++a) {
    const int L0 = m.L(a, 0);
    // All ordered pairs are needed, since c acts on a's block and a on c's. The block lies on the
    // diagonal, hence weight 1; c is moved although it owns none of the functions.
    for (int c = 0; c < m.n; ++c) {
      if (c == a) continue;
      v(Call{2, a, c, -1, m.s0(a), m.n0(a), m.s0(a), m.n0(a), 1.0, [&m, a, c, L0](double* o, int order) {
           qm_Hij(o, m.x(a), m.x(c), m.list(kind::ub, m.O(c, a)), m.per_type(kind::aub, a), m.per_type(kind::aub, a),
                  m.r0(c) + m.r0(a), m.pair_of(kind::bub, c), L0, L0, 0, 1, order);
         }});
    }
    // This stands after the neighbour loop, so ukind 0 drops only the corrections from atom pairs.
    if (ukind == 0) continue;
    // Each pair of other atoms comes once, and the owner a takes the place of K, so its derivative
    // follows from the other two.
    for (int b = 1; b < m.n; ++b)
      for (int c = 0; c < b; ++c) {
        if (b == a || c == a) continue;
        const int A = m.Z[b] < m.Z[c] ? b : c, B = A == b ? c : b;
        if (ukind == 3) {
          v(Call{3, A, B, a, m.s0(a), m.n0(a), m.s0(a), m.n0(a), 1.0, [&m, a, b, c, A, B, L0](double* o, int order) {
               qm_Hijk(o, m.x(A), m.x(B), m.x(a), m.list(kind::uc, m.X(b, c, a)), L0, L0, 0, order);
             }});
        } else if (ukind == 2) {
          v(Call{3, A, B, a, m.s0(a), m.n0(a), m.s0(a), m.n0(a), 1.0, [&m, a, b, c, A, B, L0](double* o, int order) {
               qm_SkiSkjHij(o, m.x(A), m.x(B), m.x(a), m.list(kind::us, m.O(A, a)), m.list(kind::us, m.O(B, a)),
                            m.r0(A) + m.r0(B), m.r0(A) + m.r0(a), m.r0(B) + m.r0(a), m.list(kind::so, m.S(b, c)),
                            m.L(A, 2), m.L(B, 2), L0, order);
             }});
        } else {
          // Here b and c keep their loop order, and the block need not be symmetric in rows and
          // columns. The full contraction with a symmetric density, or the averaging in
          // matrices(), accounts for that.
          v(Call{3, b, c, a, m.s0(a), m.n0(a), m.s0(a), m.n0(a), 1.0, [&m, a, b, c, L0](double* o, int order) {
               qm_SikSjkHk(o, m.x(b), m.x(c), m.x(a), m.list(kind::uo, m.O(b, a)), m.list(kind::uo, m.O(c, a)), 0, 0,
                           m.per_type(kind::cu, a), nullptr, nullptr, nullptr, L0, L0, m.L(a, 2), -1, -1, order);
             }});
        }
      }
  }
}

// Term 1: rows set 1 (the block's fastest index), columns set 0.
template <class Visit>
void calls_H1(const Mol& m, const Visit& v, int layout) {
  for (int a = 0; a < m.n; ++a)
    for (int c = 0; c < m.n; ++c) {
      if (c == a) continue;
      // Even an atom's own block has weight 2 here: set 1 against set 0 lies off the diagonal of
      // the combined matrix.
      v(Call{2, a, c, -1, m.s1(a), m.n1(a), m.s0(a), m.n0(a), 2.0, [&m, a, c](double* o, int order) {
           qm_Hij(o, m.x(a), m.x(c), m.list(kind::u1b, m.O(c, a)), m.per_type(kind::au1b, a),
                  m.per_type(kind::au0b, a), m.r0(c) + m.r0(a), m.pair_of(kind::bu1b, c), m.L(a, 1), m.L(a, 0), -1,
                  1, order);
         }});
    }
  // The per-atom layout has no place for blocks between two atoms; Index would map them into some
  // atom's own block.
  if (layout < 0) return;
  // Both orders of j and k are distinct blocks, because the two atoms contribute different sets.
  for (int j = 0; j < m.n; ++j)
    for (int k = 0; k < m.n; ++k) {
      if (j == k) continue;
      v(Call{2, k, j, -1, m.s1(k), m.n1(k), m.s0(j), m.n0(j), 2.0, [&m, j, k](double* o, int order) {
           qm_Hij(o, m.x(k), m.x(j), m.list(kind::f1b, m.O(j, k)), m.per_type(kind::af1b, k),
                  m.per_type(kind::af0b, j), m.r0(j) + m.r0(k), nullptr, m.L(k, 1), m.L(j, 0), 1, 1, order);
         }});
    }
}

template <class Visit>
void calls_H2(const Mol& m, const Visit& v) {
  // Term 2 has pair blocks and own blocks moved by one neighbour, with no three-centre calls.
  // Atoms without set-1 functions give empty blocks that add nothing.
  for (int a = 1; a < m.n; ++a)
    for (int c = 0; c < a; ++c) {
      const int A = m.first(a, c), B = A == a ? c : a;
      v(Call{2, A, B, -1, m.s1(A), m.n1(A), m.s1(B), m.n1(B), 2.0, [&m, a, c, A, B](double* o, int order) {
           qm_Hij(o, m.x(A), m.x(B), m.list(kind::f2b, m.S(a, c)), nullptr, nullptr, m.r0(A) + m.r0(B), nullptr,
                  m.L(A, 1), m.L(B, 1), 1, 1, order);
         }});
    }
  for (int a = 0; a < m.n; ++a)
    for (int c = 0; c < m.n; ++c) {
      if (c == a) continue;
      v(Call{2, a, c, -1, m.s1(a), m.n1(a), m.s1(a), m.n1(a), 1.0, [&m, a, c](double* o, int order) {
           qm_Hij(o, m.x(a), m.x(c), m.list(kind::u2b, m.O(c, a)), nullptr, nullptr, m.r0(c) + m.r0(a), nullptr,
                  m.L(a, 1), m.L(a, 1), 0, 1, order);
         }});
    }
}

// Where element (g1, g2) of a matrix lies (combined numbering): the packed
// triangle, or a term-1 layout (rows the set-1 function g1, columns the set-0
// function g2: one N1 x N0 block for layout > 0, the atoms' own blocks for
// layout < 0).
struct Index {
  int layout = 0;
  int N0 = 0, N1 = 0;
  std::vector<int64_t> base;
  const Mol* m = nullptr;
  int64_t operator()(int g1, int g2) const {
    // Since the first atom is chosen by Z, g1 can be smaller or larger than g2, so packed_index
    // has to take both orders.
    if (layout == 0) return packed_index(g1, g2);
    if (layout > 0) return int64_t{g2} * N1 + (g1 - N0);
    // Finds the atom that owns g2; testing both bounds skips atoms without set-0 functions, and g2
    // < N0 is what ends the loop. g1 must belong to the same atom. With offsets 0, 4, 5, 10, 13,
    // g1 = 11 and g2 = 4 lead to atom 1 and 20 + 0 * 3 + 1 = 21; the full layout gives 4 * 8 + 6 =
    // 38.
    int a = 0;
    while (!(g2 >= m->off[a] && g2 < m->off[a + 1])) ++a;
    return base[a] + int64_t{g2 - m->off[a]} * m->n1(a) + (g1 - m->off[m->n + a]);
  }
};

Index term1_index(const Mol& m, int layout) {
  Index x;
  x.layout = layout;
  if (layout == 0) return x;
  x.N0 = m.off[m.n];
  x.N1 = m.off[2 * m.n] - x.N0;
  // The result keeps this pointer, so the Mol must outlive the Index.
  x.m = &m;
  if (layout < 0) {
    x.base.assign(m.n + 1, 0);
    for (int a = 0; a < m.n; ++a) x.base[a + 1] = x.base[a] + int64_t{m.n0(a)} * m.n1(a);
  }
  return x;
}

template <class C>
void gradient(const C& c, const double* D, const Index& at, double* g) {
  const int nblk = c.centres == 2 ? 3 : 6, size = c.na * c.nb;
  std::vector<double> o(nblk * size);
  c.eval(o.data(), 1);
  double d[6] = {0, 0, 0, 0, 0, 0};
  for (int k = 0; k < nblk; ++k)
    for (int q = 0; q < c.nb; ++q)
      for (int p = 0; p < c.na; ++p) d[k] += o[k * size + p + c.na * q] * D[at(c.a0 + p, c.b0 + q)];
  // A common shift of the centres changes nothing, so the last centre takes minus the sum of the
  // others. With w = 2 and x derivatives 0.3 for A and -0.1 for B, A gets 0.6, B -0.2 and K -0.4.
  for (int x = 0; x < 3; ++x) {
    if (c.centres == 2) {
      g[3 * c.A + x] += c.w * d[x];
      g[3 * c.B + x] -= c.w * d[x];
    } else {
      g[3 * c.A + x] += c.w * d[x];
      g[3 * c.B + x] += c.w * d[3 + x];
      g[3 * c.K + x] -= c.w * (d[x] + d[3 + x]);
    }
  }
}

template <class C>
void hessian(const C& c, const double* D, const Index& at, double* h) {
  const int nblk = c.centres == 2 ? 6 : 21, size = c.na * c.nb;
  std::vector<double> o(nblk * size), s(21, 0.0);  // 21: the three-centre blocks; two centres use 6
  c.eval(o.data(), 2);
  for (int k = 0; k < nblk; ++k)
    for (int q = 0; q < c.nb; ++q)
      for (int p = 0; p < c.na; ++p) s[k] += c.w * o[k * size + p + c.na * q] * D[at(c.a0 + p, c.b0 + q)];
  if (c.centres == 2) {
    qm_add6(h, s.data(), c.A, c.A, 1.0);
    qm_add6(h, s.data(), c.B, c.B, 1.0);
    qm_add6(h, s.data(), c.A, c.B, -1.0);
    return;
  }
  const double* AA = s.data();
  const double* AB = s.data() + 6;
  const double* BB = s.data() + 15;
  // The B, K block is -(BB + transpose of AB), because its first direction belongs to B, while the
  // A, K block takes AB as it is.
  double ABt[9];
  for (int r = 0; r < 3; ++r)
    for (int q = 0; q < 3; ++q) ABt[3 * r + q] = AB[3 * q + r];
  qm_add6(h, AA, c.A, c.A, 1.0);
  qm_add6(h, BB, c.B, c.B, 1.0);
  qm_add6(h, AA, c.A, c.K, -1.0);
  qm_add6(h, BB, c.B, c.K, -1.0);
  qm_add9(h, AB, c.A, c.B, 1.0);
  qm_add9(h, AB, c.A, c.K, -1.0);
  qm_add9(h, ABt, c.B, c.K, -1.0);
  // The K, K block is AA + BB + AB + ABt. AB is passed only once, so this relies on qm_add9 also
  // adding the transpose when both atoms are the same.
  qm_add6(h, AA, c.K, c.K, 1.0);
  qm_add6(h, BB, c.K, c.K, 1.0);
  qm_add9(h, AB, c.K, c.K, 1.0);
}

// Adds the call's derivative blocks to the matrices of the atoms they move;
// a block of one function range (an atom's own block) is symmetrized and
// added on its lower triangle.
template <class C>
void matrices(const C& c, const Index& at, double* M, int64_t size) {
  const int nblk = c.centres == 2 ? 3 : 6, bs = c.na * c.nb;
  std::vector<double> o(nblk * bs);
  c.eval(o.data(), 1);
  // An atom without functions shares its start with the next one, but such a block is empty, so
  // equal starts mislead nothing.
  const bool own = c.a0 == c.b0;
  // The weight counts both triangles, while a packed element is stored once: 2 becomes 1, and each
  // of the two weight-1 products becomes 0.5.
  const double w = own ? c.w : c.w / 2;
  auto add = [&](const double* blk, int atom, int x, double s) {
    double* mat = M + (3 * int64_t{atom} + x) * size;
    for (int q = 0; q < c.nb; ++q)
      for (int p = 0; p < c.na; ++p) {
        if (own && p < q) continue;
        // Elements 0.4 and 0.2 at (p, q) and (q, p) are stored as 0.3; a symmetric density then
        // meets 0.6 in total, as in gradient().
        const double v = own ? 0.5 * (blk[p + c.na * q] + blk[q + c.na * p]) : blk[p + c.na * q];
        mat[at(c.a0 + p, c.b0 + q)] += s * w * v;
      }
  };
  for (int x = 0; x < 3; ++x) {
    if (c.centres == 2) {
      add(o.data() + x * bs, c.A, x, 1.0);
      add(o.data() + x * bs, c.B, x, -1.0);
    } else {
      add(o.data() + x * bs, c.A, x, 1.0);
      add(o.data() + (3 + x) * bs, c.B, x, 1.0);
      add(o.data() + x * bs, c.K, x, -1.0);
      add(o.data() + (3 + x) * bs, c.K, x, -1.0);
    }
  }
}

}  // namespace

void qm_F0xn_1p(double* M, const double* X, const int32_t* Z, const char* b, int64_t size, int n) {
  if (n < 2) return;
  const Mol m(X, Z, b, n);
  const Index p;
  calls_F0(m, [&](const auto& c) { matrices(c, p, M, size); });
}
void qm_H0xn_1p(double* M, const double* X, const int32_t* Z, const char* b, int64_t size, int n) {
  if (n < 1) return;
  const Mol m(X, Z, b, n);
  const Index p;
  calls_H0(m, [&](const auto& c) { matrices(c, p, M, size); });
}
// size is the stride between matrices and must fit the layout: the packed triangle for 0, N0 * N1
// for > 0, the sum of n0 * n1 over the atoms for < 0.
void qm_H1xn_1p(double* M, const double* X, const int32_t* Z, const char* b, int64_t size, int n, int layout) {
  if (n < 1) return;
  const Mol m(X, Z, b, n);
  const Index p = term1_index(m, layout);
  calls_H1(m, [&](const auto& c) { matrices(c, p, M, size); }, layout);
}
void qm_H2xn_1p(double* M, const double* X, const int32_t* Z, const char* b, int64_t size, int n) {
  if (n < 1) return;
  const Mol m(X, Z, b, n);
  const Index p;
  calls_H2(m, [&](const auto& c) { matrices(c, p, M, size); });
}
void qm_Hxn_1p(double* M, const double* X, const int32_t* Z, const char* b, int n) {
  if (n < 1) return;
  int32_t T0, T1;
  qm_num(nullptr, nullptr, nullptr, nullptr, &T0, &T1, nullptr, Z, b, n);
  // With 5 and 8 functions N is 13 and size 91, so two atoms need 6 * 91 = 546 doubles in M.
  const int64_t N = T0 + T1, size = N * (N + 1) / 2;
  for (int64_t k = 0; k < 3 * n * size; ++k) M[k] = 0;
  qm_H0xn_1p(M, X, Z, b, size, n);
  qm_H1xn_1p(M, X, Z, b, size, n, 0);
  qm_H2xn_1p(M, X, Z, b, size, n);
}

void qm_F0xDn_1p(double* g, const double* D, const double* X, const int32_t* Z, const char* b, int n) {
  if (n < 2) return;
  const Mol m(X, Z, b, n);
  const Index p;
  calls_F0(m, [&](const auto& c) { gradient(c, D, p, g); });
}
void qm_F0xxDn_1p(double* h, const double* D, const double* X, const int32_t* Z, const char* b, int n) {
  if (n < 2) return;
  const Mol m(X, Z, b, n);
  const Index p;
  calls_F0(m, [&](const auto& c) { hessian(c, D, p, h); });
}
// A lone atom passes the guard but adds nothing, since each call needs at least two atoms.
void qm_H0xDn_1p(double* g, const double* D, const double* X, const int32_t* Z, const char* b, int n) {
  if (n < 1) return;
  const Mol m(X, Z, b, n);
  const Index p;
  calls_H0(m, [&](const auto& c) { gradient(c, D, p, g); });
}
void qm_H0xxDn_1p(double* h, const double* D, const double* X, const int32_t* Z, const char* b, int n) {
  if (n < 1) return;
  const Mol m(X, Z, b, n);
  const Index p;
  calls_H0(m, [&](const auto& c) { hessian(c, D, p, h); });
}
void qm_H1xDn_1p(double* g, const double* D, const double* X, const int32_t* Z, const char* b, int n, int layout) {
  if (n < 1) return;
  const Mol m(X, Z, b, n);
  const Index p = term1_index(m, layout);
  calls_H1(m, [&](const auto& c) { gradient(c, D, p, g); }, layout);
}
void qm_H1xxDn_1p(double* h, const double* D, const double* X, const int32_t* Z, const char* b, int n, int layout) {
  if (n < 1) return;
  const Mol m(X, Z, b, n);
  const Index p = term1_index(m, layout);
  calls_H1(m, [&](const auto& c) { hessian(c, D, p, h); }, layout);
}
void qm_H2xDn_1p(double* g, const double* D, const double* X, const int32_t* Z, const char* b, int n) {
  if (n < 1) return;
  const Mol m(X, Z, b, n);
  const Index p;
  calls_H2(m, [&](const auto& c) { gradient(c, D, p, g); });
}
void qm_H2xxDn_1p(double* h, const double* D, const double* X, const int32_t* Z, const char* b, int n) {
  if (n < 1) return;
  const Mol m(X, Z, b, n);
  const Index p;
  calls_H2(m, [&](const auto& c) { hessian(c, D, p, h); });
}
// One combined packed density serves all three terms: packed places do not depend on the total
// size and set 0 is numbered first, so term 0 reads the leading part of D.
void qm_HxDn_1p(double* g, const double* D, const double* X, const int32_t* Z, const char* b, int n) {
  qm_H0xDn_1p(g, D, X, Z, b, n);
  qm_H1xDn_1p(g, D, X, Z, b, n, 0);
  qm_H2xDn_1p(g, D, X, Z, b, n);
}
// h is the packed triangle over 3n coordinates, 6 * 7 / 2 = 21 doubles for two atoms.
void qm_HxxDn_1p(double* h, const double* D, const double* X, const int32_t* Z, const char* b, int n) {
  qm_H0xxDn_1p(h, D, X, Z, b, n);
  qm_H1xxDn_1p(h, D, X, Z, b, n, 0);
  qm_H2xxDn_1p(h, D, X, Z, b, n);
}

}  // namespace qv
