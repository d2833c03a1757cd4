// Fitted model matrices: pair blocks of S and F from the pair fits (F with
// the three-centre term of every third atom), atom blocks of F from the
// element's one-centre values and the neighbour terms of every other atom,
// V from the atoms' one-centre elements and the orthogonalised pair
// elements of every pair. The gradients contract the derivative blocks
// (by Ra - Rb, by the pair's positions for the three-centre terms) with the
// matching blocks of the given matrix; a block off the diagonal counts
// twice in a full symmetric sum.
// Tests: tests/models/am/am_fitted_matrices_test.cpp (central differences
// of the contractions, one atom, the exchange of two atoms).
#include "models/am/scf/am_fitted_matrices.hpp"

#include <cmath>
#include <vector>

#include "models/am/integrals/am_data.hpp"
#include "models/am/integrals/am_fitted_blocks.hpp"
#include "models/am/integrals/am_radial.hpp"
#include "models/am/scf/am_fitted_pair.hpp"
#include "models/am/scf/am_fragment_expansion.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// Pair keys (the key table of am_data.hpp) and one-centre keys.
constexpr int kSoo = 0;  // sooij, svoij, sovij, svvij
// The key of a block is the base plus Block::k, so k = 2 of F gives key 6, fovij. The four keys
// behind each base must therefore stay consecutive and in the order oo, vo, ov, vv.
constexpr int kFoo = 4;  // fooij, fvoij, fovij, fvvij
// An atom's own ov block needs no key: it is the transpose of vo, and F is stored packed
// symmetric.
constexpr int kFooii = 8, kFvoii = 9, kFvvii = 10, kFoojj = 11, kFvojj = 12, kFvvjj = 13;
// These three index the one-centre key table and its counts, not the pair key table.
constexpr int kFooValues = 0, kFvoValues = 1, kFvvValues = 2;

// A negative degree marks an absent set and gives size 0, so its functions drop out of offsets and
// block sizes without a special case. L = 1 gives 1 + 3 = 4 functions.
int nset(int L) { return L < 0 ? 0 : (L + 1) * (L + 1); }

// R, element and one point into the caller's arrays and own nothing. O and W are the first
// functions of the occupied and the virtual set; W is filled even when nv is 0 and then spans no
// functions.
struct Atom {
  const double* R;
  int Z, slot, Lo, Lv, no, nv, O, W;
  const unsigned char* element;
  const unsigned char* one;
};

// The function numbering and table lookups shared by the matrix and the gradient routines, so a
// gradient reads W, D or Gamma at the same places where S, F or V were written. It borrows R and
// amd, which must outlive it.
struct Molecule {
  std::vector<Atom> atom;
  int n = 0, nel = 0;
  const unsigned char* amd = nullptr;
  // The slots select the table, so atom pairs made of the same two elements share one set of fits
  // and differ just in their positions.
  const unsigned char* pair(int a, int b) const { return amd + amd::pair(amd::pair_index(atom[a].slot, atom[b].slot)); }
  // The triple table r (oo, vo, ov, vv) of the pair (a, b) and the third atom c.
  const unsigned char* triple(int a, int b, int c, int r) const {
    // The pair (a, b) enters through its pair index and c through its slot, so a and b share one
    // role while c has its own.
    const int t = amd::triple_index(amd::pair_index(atom[a].slot, atom[b].slot), atom[c].slot, nel);
    return amd + amd::triple(t) + amd::triple_region(r);
  }
  // The leading atom of (j, k): the lower atomic number, else the earlier.
  void order(int j, int k, int* a, int* b) const {
    // With j > k, as in the pair loops here, equal atomic numbers make k the leader. For Z = 8 at
    // j and Z = 1 at k, k leads as well. The fits are stored for this orientation; swapping a and
    // b would exchange the meaning of vo and ov.
    const bool j_leads = atom[j].Z < atom[k].Z || (atom[j].Z == atom[k].Z && j < k);
    *a = j_leads ? j : k;
    *b = j_leads ? k : j;
  }
};

// Two passes fix the numbering, because the virtual offsets can start only after the occupied
// functions of all atoms are counted.
Molecule molecule(const double* R, const int32_t* Z, const unsigned char* amd, int N) {
  Molecule m;
  m.amd = amd;
  m.nel = amd::get_i(amd, amd::kNel);
  m.atom.resize(N);
  int no = 0;
  for (int i = 0; i < N; ++i) {
    Atom& a = m.atom[i];
    a.R = R + 3 * i;
    a.Z = Z[i];
    a.slot = amd::get_i(amd, amd::kSlot + 4 * Z[i]);
    a.element = amd + amd::element(a.slot);
    a.one = amd + amd::one_centre(a.slot);
    a.Lo = amd::get_i(a.element, amd::kL);
    a.Lv = amd::get_i(a.element, amd::kLv);
    a.no = nset(a.Lo);
    a.nv = nset(a.Lv);
    a.O = no;
    no += a.no;
  }
  int w = no;
  // With sets of 1 and 4 occupied and 1 and 4 virtual functions, O is 0 and 1, W is 5 and 6, and n
  // ends at 10.
  for (Atom& a : m.atom) a.W = w, w += a.nv;
  m.n = w;
  return m;
}

// One block of a pair: its key (s or f, oo/vo/ov/vv by k), degrees and place.
struct Block {
  // The value k is added to a key base and also names the triple table, so it must be used in
  // place of the block's position in the list.
  int k;  // 0 oo, 1 vo, 2 ov, 3 vv
  int La, Lb, row, col;
};

// The blocks of the pair (a, b) that exist: oo always, vo when a has a
// virtual set, ov when b has one, vv when both have.
int pair_blocks(const Molecule& m, int a, int b, Block* out) {
  // Rows belong to a and columns to b. The list can skip a k: when just b has a virtual set it
  // holds k = 0 and k = 2. The caller's array must have room for four blocks.
  const Atom &A = m.atom[a], &B = m.atom[b];
  int n = 0;
  out[n++] = {0, A.Lo, B.Lo, A.O, B.O};
  if (A.Lv >= 0) out[n++] = {1, A.Lv, B.Lo, A.W, B.O};
  if (B.Lv >= 0) out[n++] = {2, A.Lo, B.Lv, A.O, B.W};
  if (A.Lv >= 0 && B.Lv >= 0) out[n++] = {3, A.Lv, B.Lv, A.W, B.W};
  return n;
}

int block_size(int La, int Lb) { return nset(La) * nset(Lb); }

void put(double* M, int n, const Block& b, double* block) {
  submat(M, block, n, n, 0, b.row, b.col, nset(b.La), nset(b.Lb), 0);
}
// The last argument 1 makes submat read from the matrix, so the cast does not lead to a write; put
// passes 0 for the opposite direction.
void take(const double* M, int n, const Block& b, double* block) {
  submat(const_cast<double*>(M), block, n, n, 0, b.row, b.col, nset(b.La), nset(b.Lb), 1);
}

// The neighbour term of atom i from atom k: the atom with the larger (or
// equal) atomic number supplies the field, the keys ending in ii when i
// leads, in jj when k does.
struct Neighbour {
  // Ra and Rb are the places of the leading atom and the other atom, whichever of them is i, so
  // derivatives by the first position need i_leads to find their sign.
  const double* Ra;
  const double* Rb;
  bool i_leads;
  int oo, vo, vv;  // keys
};
// For Z = 1 at i and Z = 8 at k, i leads and the ii keys apply; seen from the heavier atom, the
// same pair gives the jj keys and the same Ra, Rb. With equal atomic numbers i leads from both
// sides, so here the index does not break the tie as it does in Molecule::order.
Neighbour neighbour(const Molecule& m, int i, int k) {
  const bool i_leads = m.atom[k].Z >= m.atom[i].Z;
  return {i_leads ? m.atom[i].R : m.atom[k].R, i_leads ? m.atom[k].R : m.atom[i].R, i_leads,
          i_leads ? kFooii : kFoojj,           i_leads ? kFvoii : kFvojj,           i_leads ? kFvvii : kFvvjj};
}

}  // namespace

// Value and slope come from one evaluation of the fit. The caller provides one double for flag 0
// and three for any other flag.
void am_pEij(double* out, const double* Ra, const double* Rb, const unsigned char* fit, int flag) {
  const double d[3] = {Ra[0] - Rb[0], Ra[1] - Rb[1], Ra[2] - Rb[2]};
  const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  double e, de;
  am_ueij(&e, &de, am_pair_fit(fit), r);
  if (flag == 0) {
    out[0] = e;
    return;
  }
  // The chain rule with dr/dRa = d / r: for d = (3, 0, 4), r is 5 and the gradient is de times
  // (0.6, 0, 0.8). The division requires two distinct positions.
  for (int q = 0; q < 3; ++q) out[q] = de / r * d[q];
}

// A single atom gives its E0 alone, since the pair loop starts at j = 1. No atoms give 0.
void am_pEqq_1p(double* E, const double* R, const int32_t* Z, const unsigned char* amd, int N) {
  if (N <= 0) {
    *E = 0.0;
    return;
  }
  const Molecule m = molecule(R, Z, amd, N);
  double e = 0.0;
  for (const Atom& a : m.atom) e += amd::get_d(a.element, amd::kE0);
  for (int j = 1; j < N; ++j)
    for (int k = 0; k < j; ++k) {
      double ejk;
      am_pEij(&ejk, m.atom[j].R, m.atom[k].R, m.pair(j, k) + amd::kEij, 0);
      e += ejk;
    }
  *E = e;
}

// G is cleared here, while the other gradient routines of this file add to it; in a sum of terms
// this one has to run first.
void am_pExqq_1p(double* G, const double* R, const int32_t* Z, const unsigned char* amd, int N) {
  for (int i = 0; i < 3 * N; ++i) G[i] = 0.0;
  // The return comes after the clearing, so one atom gets a zero gradient; its E0 does not depend
  // on position.
  if (N <= 1) return;
  const Molecule m = molecule(R, Z, amd, N);
  for (int j = 1; j < N; ++j)
    for (int k = 0; k < j; ++k) {
      double g[3];
      am_pEij(g, m.atom[j].R, m.atom[k].R, m.pair(j, k) + amd::kEij, 1);
      // The energy depends on Ra - Rb, so k receives the exact opposite of j and the sum over the
      // atoms stays zero.
      for (int q = 0; q < 3; ++q) G[3 * j + q] += g[q], G[3 * k + q] -= g[q];
    }
}

// The loops reach every packed element of S, so the caller need not clear it. With no atoms S is
// left untouched.
void am_pSnn_1p(double* S, const double* R, const int32_t* Z, const unsigned char* amd, int N) {
  if (N <= 0) return;
  const Molecule m = molecule(R, Z, amd, N);
  const int n = m.n;
  for (int i = 0; i < N; ++i) {
    const Atom& A = m.atom[i];
    // An atom's own sets count as orthonormal: the unit matrix within each set and, below, zeros
    // between its virtual and occupied functions.
    for (int p = 0; p < A.no; ++p)
      for (int q = 0; q <= p; ++q) S[packed_index(A.O + p, A.O + q)] = p == q ? 1.0 : 0.0;
    for (int p = 0; p < A.nv; ++p) {
      for (int q = 0; q <= p; ++q) S[packed_index(A.W + p, A.W + q)] = p == q ? 1.0 : 0.0;
      for (int q = 0; q < A.no; ++q) S[packed_index(A.W + p, A.O + q)] = 0.0;
    }
    for (int j = 0; j < i; ++j) {
      int a, b;
      m.order(i, j, &a, &b);
      Block blocks[4];
      const int nb = pair_blocks(m, a, b, blocks);
      // The existing blocks are addressed through their k, because nb can be below 4 and the list
      // then has no fixed positions.
      for (int t = 0; t < nb; ++t) {
        double* block = arena_alloc<double>(block_size(blocks[t].La, blocks[t].Lb));
        // The mode 1 marks two different atoms, for which all shell pairs are stored; the last 0
        // asks for values instead of derivatives.
        am_pFij(block, m.atom[a].R, m.atom[b].R, m.pair(a, b) + amd::region(kSoo + blocks[t].k), blocks[t].La,
                blocks[t].Lb, 1, 0);
        put(S, n, blocks[t], block);
        arena_free(block);
      }
    }
  }
}

// The first pass writes the blocks between atoms, the second the blocks on each atom. Both
// overwrite their place in F, so each block must be summed completely before put is called.
void am_pFnn_1p(double* F, const double* R, const int32_t* Z, const unsigned char* amd, int N) {
  if (N <= 0) return;
  const Molecule m = molecule(R, Z, amd, N);
  const int n = m.n;
  for (int j = 1; j < N; ++j)
    for (int k = 0; k < j; ++k) {
      int a, b;
      m.order(j, k, &a, &b);
      Block blocks[4];
      const int nb = pair_blocks(m, a, b, blocks);
      for (int t = 0; t < nb; ++t) {
        const int size = block_size(blocks[t].La, blocks[t].Lb);
        // One allocation holds the running sum and the current three-centre term; freeing its
        // start releases both.
        double* block = arena_alloc<double>(2 * size);
        double* term = block + size;
        am_pFij(block, m.atom[a].R, m.atom[b].R, m.pair(a, b) + amd::region(kFoo + blocks[t].k), blocks[t].La,
                blocks[t].Lb, 1, 0);
        for (int c = 0; c < N; ++c) {
          // The third atom must differ from both pair atoms. For N = 2 nothing passes this test
          // and the two-centre fit is the whole block.
          if (c == a || c == b) continue;
          am_pFijk(term, m.atom[a].R, m.atom[b].R, m.atom[c].R, m.triple(a, b, c, blocks[t].k), blocks[t].La,
                   blocks[t].Lb, 0);
          for (int i = 0; i < size; ++i) block[i] += term[i];
        }
        put(F, n, blocks[t], block);
        arena_free(block);
      }
    }
  for (int i = 0; i < N; ++i) {
    const Atom& A = m.atom[i];
    const int so = A.no * A.no, svo = A.nv * A.no, svv = A.nv * A.nv;
    // The area behind vv is as large as the three blocks together, so term can hold whichever of
    // oo, vo or vv is being added.
    double* oo = arena_alloc<double>(2 * (so + svo + svv));
    double* vo = oo + so;
    double* vv = vo + svo;
    double* term = vv + svv;
    // Zeroed first, because a key may store fewer values than the set has degrees; the missing
    // ones then count as 0. The copy loop also stops at kMaxL to stay inside the buffer.
    double buffer[3][amd::kMaxL + 1] = {};
    for (int key = 0; key < 3; ++key)
      for (int l = 0; l < amd::get_i(A.one, amd::kOneCentreCounts + 4 * key) && l <= amd::kMaxL; ++l)
        buffer[key][l] = amd::get_d(A.one, amd::kOneCentreKey[key].offset + 8 * l);
    am_pFii(oo, buffer[kFooValues], A.Lo, A.Lo);
    if (A.Lv >= 0) {
      am_pFii(vo, buffer[kFvoValues], A.Lv, A.Lo);
      am_pFii(vv, buffer[kFvvValues], A.Lv, A.Lv);
    }
    // Each atom collects a term from every other one, so a pair is visited twice, once for the
    // blocks of each atom.
    for (int k = 0; k < N; ++k) {
      if (k == i) continue;
      const Neighbour nb = neighbour(m, i, k);
      const unsigned char* pair = m.pair(i, k);
      am_pFij(term, nb.Ra, nb.Rb, pair + amd::region(nb.oo), A.Lo, A.Lo, 0, 0);
      for (int e = 0; e < so; ++e) oo[e] += term[e];
      if (A.Lv >= 0) {
        // On one atom the mode is -1 for two different sets and 0 for a set with itself, where the
        // shell pairs are stored for one order only.
        am_pFij(term, nb.Ra, nb.Rb, pair + amd::region(nb.vo), A.Lv, A.Lo, -1, 0);
        for (int e = 0; e < svo; ++e) vo[e] += term[e];
        am_pFij(term, nb.Ra, nb.Rb, pair + amd::region(nb.vv), A.Lv, A.Lv, 0, 0);
        for (int e = 0; e < svv; ++e) vv[e] += term[e];
      }
    }
    put(F, n, {0, A.Lo, A.Lo, A.O, A.O}, oo);
    if (A.Lv >= 0) {
      put(F, n, {1, A.Lv, A.Lo, A.W, A.O}, vo);
      put(F, n, {3, A.Lv, A.Lv, A.W, A.W}, vv);
    }
    arena_free(oo);
  }
}

namespace {

// The pair basis of (a, b) in the doubled basis: offsets and sizes of
// occupied(a), occupied(b), virtual(a), virtual(b).
void pair_groups(const Molecule& m, int a, int b, int* offs, int* sizes) {
  const Atom &A = m.atom[a], &B = m.atom[b];
  // The order occupied(a), occupied(b), virtual(a), virtual(b) must match the local basis of
  // am_pVSiijj, since am_addv4 and am_movv4 pair the groups by position.
  offs[0] = A.O, offs[1] = B.O, offs[2] = A.W, offs[3] = B.W;
  sizes[0] = A.no, sizes[1] = B.no, sizes[2] = A.nv, sizes[3] = B.nv;
}

// Packing twice, first the index pairs and then the pairs of pairs: n = 2 gives 3 pairs and 6
// elements, n = 10 gives 55 and 1540.
int64_t packed4(int n) { return packed_size(packed_size(n)); }

}  // namespace

void am_pAn(int32_t* atom, const int32_t* Z, const unsigned char* amd, int N) {
  // The numbering depends on the elements alone, so zero coordinates are enough to build the
  // molecule.
  const std::vector<double> R(3 * static_cast<size_t>(N > 0 ? N : 1), 0.0);  // the places do not count
  const Molecule m = molecule(R.data(), Z, amd, N);
  for (int i = 0; i < N; ++i) {
    const Atom& A = m.atom[i];
    for (int f = 0; f < A.no; ++f) atom[A.O + f] = i;
    for (int f = 0; f < A.nv; ++f) atom[A.W + f] = i;
  }
}

void am_pVSnnnn_1p(double* V, const double* R, const int32_t* Z, const unsigned char* amd, int N) {
  if (N <= 0) return;
  const Molecule m = molecule(R, Z, amd, N);
  const int64_t total = packed4(m.n);
  for (int64_t i = 0; i < total; ++i) V[i] = 0.0;
  // This is the single place where the bare one-centre elements enter V. The pair blocks have them
  // subtracted, otherwise an atom would count them again for each partner.
  for (const Atom& A : m.atom) am_pVi(V, A.one, A.O, A.W, A.Lo, A.Lv, 1.0);
  for (int j = 1; j < N; ++j)
    for (int k = 0; k < j; ++k) {
      int a, b, offs[4], sizes[4];
      m.order(j, k, &a, &b);
      pair_groups(m, a, b, offs, sizes);
      const Atom &A = m.atom[a], &B = m.atom[b];
      double* block = arena_alloc<double>(packed4(A.no + B.no + A.nv + B.nv));
      am_pVSiijj(block, A.R, B.R, A.one, B.one, m.pair(a, b), A.Lo, B.Lo, A.Lv, B.Lv, 0);
      // The block is added, not stored: elements with all four indices on one atom also receive
      // the orthogonalisation change from each pair that atom belongs to.
      am_addv4(V, block, offs, sizes, 4, 1.0);
      arena_free(block);
    }
}

void am_pSxDnn_1p(const double* W, double* G, const double* R, const int32_t* Z, const unsigned char* amd, int N) {
  // The blocks on one atom are constant, so a single atom contributes nothing and G stays as
  // given.
  if (N <= 1) return;
  const Molecule m = molecule(R, Z, amd, N);
  for (int j = 1; j < N; ++j)
    for (int k = 0; k < j; ++k) {
      int a, b;
      m.order(j, k, &a, &b);
      Block blocks[4];
      const int nb = pair_blocks(m, a, b, blocks);
      double g[3] = {0.0, 0.0, 0.0};
      for (int t = 0; t < nb; ++t) {
        const int size = block_size(blocks[t].La, blocks[t].Lb);
        // One part holds the block of W and three hold the derivative blocks by the x, y and z of
        // Ra.
        double* w = arena_alloc<double>(4 * size);
        double* d = w + size;
        take(W, m.n, blocks[t], w);
        am_pFij(d, m.atom[a].R, m.atom[b].R, m.pair(a, b) + amd::region(kSoo + blocks[t].k), blocks[t].La, blocks[t].Lb,
                1, 1);
        for (int q = 0; q < 3; ++q) g[q] += dotseq(d + size * q, w, size);
        arena_free(w);
      }
      // The factor 2 stands for the mirror block, since each pair is visited once. Atom b gets the
      // negative because the blocks depend on Ra - Rb.
      for (int q = 0; q < 3; ++q) G[3 * a + q] += 2 * g[q], G[3 * b + q] -= 2 * g[q];
    }
}

void am_pFxDnn_1p(const double* D, double* G, const double* R, const int32_t* Z, const unsigned char* amd, int N) {
  if (N <= 1) return;
  const Molecule m = molecule(R, Z, amd, N);
  for (int j = 1; j < N; ++j)
    for (int k = 0; k < j; ++k) {
      int a, b;
      m.order(j, k, &a, &b);
      Block blocks[4];
      const int nb = pair_blocks(m, a, b, blocks);
      double g[3] = {0.0, 0.0, 0.0};
      std::vector<double> third(3 * N, 0.0);  // three-centre contributions by atom
      for (int t = 0; t < nb; ++t) {
        const int size = block_size(blocks[t].La, blocks[t].Lb);
        // One part for D and six for derivatives: am_pFijk fills three by Ra and three by Rb,
        // while am_pFij uses the first three.
        double* d = arena_alloc<double>(7 * size);
        double* x = d + size;
        take(D, m.n, blocks[t], d);
        am_pFij(x, m.atom[a].R, m.atom[b].R, m.pair(a, b) + amd::region(kFoo + blocks[t].k), blocks[t].La, blocks[t].Lb,
                1, 1);
        // This contraction must precede the loop over c, which reuses x for the three-centre
        // derivatives.
        for (int q = 0; q < 3; ++q) g[q] += dotseq(x + size * q, d, size);
        for (int c = 0; c < N; ++c) {
          if (c == a || c == b) continue;
          am_pFijk(x, m.atom[a].R, m.atom[b].R, m.atom[c].R, m.triple(a, b, c, blocks[t].k), blocks[t].La, blocks[t].Lb,
                   1);
          for (int q = 0; q < 3; ++q) {
            const double ga = dotseq(x + size * q, d, size), gb = dotseq(x + size * (q + 3), d, size);
            third[3 * a + q] += 2 * ga;
            third[3 * b + q] += 2 * gb;
            // Moving all three atoms together leaves the term unchanged, so the derivative by Rc
            // is minus the sum of the other two and needs no block of its own.
            third[3 * c + q] -= 2 * (ga + gb);
          }
        }
        arena_free(d);
      }
      for (int q = 0; q < 3; ++q) G[3 * a + q] += 2 * g[q], G[3 * b + q] -= 2 * g[q];
      for (int i = 0; i < 3 * N; ++i) G[i] += third[i];
    }
  // The blocks on one atom change only through their neighbour terms; the one-centre values are
  // constants and are left out.
  for (int i = 0; i < N; ++i) {
    const Atom& A = m.atom[i];
    const int so = A.no * A.no, svo = A.nv * A.no, svv = A.nv * A.nv;
    // The tail takes three derivative blocks of the largest kind. For Lo = 1 and Lv = 0 the sizes
    // are 16, 4 and 1, so 21 + 3 * 16 = 69 doubles are needed.
    double* oo = arena_alloc<double>(so + svo + svv + 3 * (so > svv ? (so > svo ? so : svo) : (svv > svo ? svv : svo)));
    double* vo = oo + so;
    double* vv = vo + svo;
    double* x = vv + svv;
    take(D, m.n, {0, A.Lo, A.Lo, A.O, A.O}, oo);
    if (A.Lv >= 0) {
      take(D, m.n, {1, A.Lv, A.Lo, A.W, A.O}, vo);
      take(D, m.n, {3, A.Lv, A.Lv, A.W, A.W}, vv);
    }
    for (int k = 0; k < N; ++k) {
      if (k == i) continue;
      const Neighbour nb = neighbour(m, i, k);
      const unsigned char* pair = m.pair(i, k);
      // The derivative blocks are by the first position: by R_i when i leads.
      const double sign = nb.i_leads ? 1.0 : -1.0;
      double g[3] = {0.0, 0.0, 0.0};
      am_pFij(x, nb.Ra, nb.Rb, pair + amd::region(nb.oo), A.Lo, A.Lo, 0, 1);
      for (int q = 0; q < 3; ++q) g[q] += dotseq(x + so * q, oo, so);
      if (A.Lv >= 0) {
        am_pFij(x, nb.Ra, nb.Rb, pair + amd::region(nb.vo), A.Lv, A.Lo, -1, 1);
        // The vo block is off the diagonal and counts twice, while oo and vv are full square
        // blocks that already contain both halves.
        for (int q = 0; q < 3; ++q) g[q] += 2 * dotseq(x + svo * q, vo, svo);
        am_pFij(x, nb.Ra, nb.Rb, pair + amd::region(nb.vv), A.Lv, A.Lv, 0, 1);
        for (int q = 0; q < 3; ++q) g[q] += dotseq(x + svv * q, vv, svv);
      }
      // When k leads, g is the derivative by R_k, so the sign turns it into the one by R_i; atom k
      // takes the opposite in either case.
      for (int q = 0; q < 3; ++q) G[3 * i + q] += sign * g[q], G[3 * k + q] -= sign * g[q];
    }
    arena_free(oo);
  }
}

// Only the pair blocks are differentiated, because the one-centre elements added to V do not
// depend on the positions.
void am_pVSxDnnnn_1p(const double* Gamma, double* G, const double* R, const int32_t* Z, const unsigned char* amd,
                     int N) {
  if (N <= 1) return;
  const Molecule m = molecule(R, Z, amd, N);
  for (int j = 1; j < N; ++j)
    for (int k = 0; k < j; ++k) {
      int a, b, offs[4], sizes[4];
      m.order(j, k, &a, &b);
      pair_groups(m, a, b, offs, sizes);
      const Atom &A = m.atom[a], &B = m.atom[b];
      const int n = A.no + B.no + A.nv + B.nv;
      const int64_t P4 = packed4(n);
      // Three packed derivative arrays are followed by the matching part of Gamma, packed over the
      // same local pair basis.
      double* dV = arena_alloc<double>(4 * P4);
      double* gamma = dV + 3 * P4;
      am_pVSiijj(dV, A.R, B.R, A.one, B.one, m.pair(a, b), A.Lo, B.Lo, A.Lv, B.Lv, 1);
      am_movv4(Gamma, gamma, offs, sizes, 4);
      // Each stored element stands for its images in the full four-index sum.
      const int P = static_cast<int>(packed_size(n));
      double g[3] = {0.0, 0.0, 0.0};
      int64_t e = 0;
      for (int IJ = 0; IJ < P; ++IJ) {
        // The pair number is split back into i1 >= j1: IJ = 4 gives i1 = 2 and j1 = 4 - 3 = 1.
        const int i1 = ijsqrt(IJ), j1 = IJ - static_cast<int>(packed_size(i1));
        for (int KL = 0; KL <= IJ; ++KL, ++e) {
          const int k1 = ijsqrt(KL), l1 = KL - static_cast<int>(packed_size(k1));
          // The weight runs from 1 to 8. For IJ = 1, the pair (1, 0), and KL = 0, the pair (0, 0),
          // it is 2 * 1 * 2 = 4, the number of distinct index orders.
          const double w = (i1 != j1 ? 2.0 : 1.0) * (k1 != l1 ? 2.0 : 1.0) * (IJ != KL ? 2.0 : 1.0) * gamma[e];
          for (int q = 0; q < 3; ++q) g[q] += w * dV[P4 * q + e];
        }
      }
      // No further factor 2 here, as the weights already cover the images.
      for (int q = 0; q < 3; ++q) G[3 * a + q] += g[q], G[3 * b + q] -= g[q];
      arena_free(dV);
    }
}

}  // namespace qv
