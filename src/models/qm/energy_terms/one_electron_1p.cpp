// One-electron Hamiltonian matrices on one process. Blocks between atoms
// take the atom of the smaller atomic number (the earlier one on a tie) as
// the kernel's first atom; tables of class pairs are indexed symmetric
// tri(o_a, o_b) or ordered o_a N2 + o_b (the second atom's class minor,
// the order the parameter block lays its rows out in), triples by
// tri(t_a, t_b) ntypes + t_c. Tests: tests/models/qm/energy_terms/one_electron_1p_test.cpp.
#include "models/qm/energy_terms/one_electron_1p.hpp"

#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/blocks/one_centre_blocks.hpp"
#include "models/qm/blocks/three_centre_block.hpp"
#include "models/qm/blocks/three_centre_products.hpp"
#include "models/qm/blocks/two_centre_block.hpp"
#include "models/qm/parameters/parameter_block.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

using namespace qmp;

// Borrows the coordinate, atomic number and parameter pointers, which must outlive it, and turns
// atom indices into the type, class and table lookups of the builders.
struct Mol {
  const double* R;
  const int32_t* Z;
  const char* b;
  int n;
  std::vector<int32_t> off;  // combined offsets
  // Number of set-0 functions, and so the index where set 1 begins.
  int N0 = 0;
  Mol(const double* r, const int32_t* z, const char* q, int m) : R(r), Z(z), b(q), n(m), off(2 * m + 1) {
    qm_num(off.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, Z, b, n);
    N0 = off[n];
  }
  int t(int a) const { return type_of(b, Z[a]); }
  int o(int a) const { return class_of(b, t(a)); }
  // Shell set s of an atom: 0 and 1 are the sets the matrices are built over, 2 is the one passed
  // to the three-centre products.
  int L(int a, int s) const { return lset(b, t(a), s); }
  double r0(int a) const { return getd(getp(b, kind::r0), 8 * t(a)); }
  const double* x(int a) const { return R + 3 * a; }
  int S(int a, int c) const { return tri(o(a), o(c)); }
  // Order matters: with 3 classes, classes 2 and 1 give row 7, but 1 and 2 give row 5. In the
  // terms that act on one atom's own block, that atom goes second.
  int O(int a, int c) const { return o(a) * nclass(b) + o(c); }
  // The pair of atoms is symmetric, but the third atom k has its own index and cannot be swapped
  // with them.
  int X(int a, int c, int k) const { return ntypes(b) * tri(t(a), t(c)) + t(k); }
  const char* list(int byte, int entry) const { return row(b, byte, entry); }
  const double* per_type(int byte, int a) const { return reinterpret_cast<const double*>(row(b, byte, t(a))); }
  const double* pair_of(int byte, int a) const {
    return reinterpret_cast<const double*>(getp(b, byte) + 16 * int64_t{t(a)});
  }
  // The first atom of the block of a and c (c < a).
  int first(int a, int c) const { return Z[c] <= Z[a] ? c : a; }
};

// A block (rows of the first atom fastest) to and from the packed matrix.
void put(double* H, const double* B, int r0, int nr, int c0, int nc) {
  // The offsets may come in either order, since one packed slot serves (r, c) and (c, r). In an
  // atom's diagonal block, two elements therefore land on the same slot and the later write wins,
  // so such a block has to be symmetric.
  for (int q = 0; q < nc; ++q)
    for (int p = 0; p < nr; ++p) H[packed_index(r0 + p, c0 + q)] = B[p + nr * q];
}
// Reading with the two atoms swapped returns the transposed block, which qm_H0n_1p uses to change
// which atom comes first.
void get(const double* H, double* B, int r0, int nr, int c0, int nc) {
  for (int q = 0; q < nc; ++q)
    for (int p = 0; p < nr; ++p) B[p + nr * q] = H[packed_index(r0 + p, c0 + q)];
}
void add(double* B, const double* S, int n, double f) {
  for (int k = 0; k < n; ++k) B[k] += f * S[k];
}

}  // namespace

// Builds the set-0 block of the Hamiltonian, atom pairs first and then the diagonal blocks. Mode 0
// and above includes all terms, -1 drops the one-centre ones, and anything lower also drops the
// two-centre ones. The three-centre terms depend only on the two kind words in the parameters.
void qm_H0n_1p(double* H, const double* R, const int32_t* Z, const char* qmdata, int n, int mode) {
  if (n < 1) return;
  const Mol m(R, Z, qmdata, n);
  const int fkind = geti(qmdata, kFKind), ukind = geti(qmdata, kUKind);
  for (int a = 1; a < n; ++a)
    for (int c = 0; c < a; ++c) {
      // For an oxygen a (8) and a hydrogen c (1) the hydrogen becomes A; for equal atomic numbers
      // the earlier atom c does. The per-atom arguments must follow A and B, while the table index
      // S is symmetric.
      const int A = m.first(a, c), B = A == a ? c : a;
      const int nA = m.off[A + 1] - m.off[A], nB = m.off[B + 1] - m.off[B];
      // Starting from zero keeps the block defined when mode skips the two-centre kernel, because
      // it is written to H either way.
      std::vector<double> blk(nA * nB, 0.0), scr(nA * nB);
      if (mode >= -1)
        qm_Hij(blk.data(), m.x(A), m.x(B), m.list(kind::fb, m.S(a, c)), m.per_type(kind::afb, A),
               m.per_type(kind::afb, B), m.r0(A) + m.r0(B), nullptr, m.L(A, 0), m.L(B, 0), 1, 1, 0);
      // Kind 3 uses a direct three-centre kernel in the same A, B orientation, so its blocks can
      // be added without reordering.
      if (fkind == 3) {
        for (int k = 0; k < n; ++k) {
          if (k == a || k == c) continue;
          qm_Hijk(scr.data(), m.x(A), m.x(B), m.x(k), m.list(kind::fc, m.X(a, c, k)), m.L(A, 0), m.L(B, 0), 1, 0);
          add(blk.data(), scr.data(), nA * nB, 1.0);
        }
        put(H, blk.data(), m.off[A], nA, m.off[B], nB);
      } else if (fkind != 0) {
        // Corrections with c as the first atom.
        put(H, blk.data(), m.off[A], nA, m.off[B], nB);
        // The product kernels take c first whatever the atomic numbers, so the block just stored
        // is read back in c, a order, corrected, and written again. Skipping this would add
        // transposed blocks whenever A is a.
        const int nc = m.off[c + 1] - m.off[c], na = m.off[a + 1] - m.off[a];
        std::vector<double> bc(nc * na), sc(nc * na);
        get(H, bc.data(), m.off[c], nc, m.off[a], na);
        for (int k = 0; k < n; ++k) {
          // The third centre must differ from both atoms of the pair; with two atoms this loop
          // adds nothing.
          if (k == a || k == c) continue;
          const double rk_c = m.r0(k) + m.r0(c), rk_a = m.r0(k) + m.r0(a);
          auto product = [&](int lc, int la, double f) {
            qm_SikSjkHk(sc.data(), m.x(c), m.x(a), m.x(k), m.list(lc, m.O(k, c)), m.list(la, m.O(k, a)), rk_c, rk_a,
                        m.per_type(kind::cf, k), m.per_type(kind::afo, c), m.per_type(kind::afo, a),
                        m.per_type(kind::aof, k), m.L(c, 0), m.L(a, 0), m.L(k, 2), 1, 1, 0);
            add(bc.data(), sc.data(), nc * na, f);
          };
          if (fkind == 1) {
            product(kind::fo, kind::fo, 1.0);
          } else if (fkind == 5) {
            qm_SikSjkHkBij(sc.data(), m.x(c), m.x(a), m.x(k), m.list(kind::fo, m.O(k, c)), m.list(kind::fo, m.O(k, a)),
                           rk_c, rk_a, m.r0(a) + m.r0(c), m.per_type(kind::cf, k), m.per_type(kind::afo, c),
                           m.per_type(kind::afo, a), m.per_type(kind::aof, k), m.per_type(kind::aff, c),
                           m.per_type(kind::aff, a), m.L(c, 0), m.L(a, 0), m.L(k, 2), 0);
            add(bc.data(), sc.data(), nc * na, 1.0);
          } else {
            // The two tables differ, so each is used once on either side with weight one half;
            // this treats a and c alike.
            product(kind::fo, kind::fs, 0.5);
            product(kind::fs, kind::fo, 0.5);
          }
        }
        put(H, bc.data(), m.off[c], nc, m.off[a], na);
      } else {
        put(H, blk.data(), m.off[A], nA, m.off[B], nB);
      }
    }
  // Diagonal blocks: both functions sit on atom a, and the other atoms act on them singly and then
  // in pairs.
  for (int a = 0; a < n; ++a) {
    const int na = m.off[a + 1] - m.off[a], L0 = m.L(a, 0);
    std::vector<double> blk(na * na, 0.0), scr(na * na);
    if (mode >= 0) qm_Hii(blk.data(), m.per_type(kind::fa, a), L0, L0);
    if (mode >= -1)
      for (int c = 0; c < n; ++c) {
        if (c == a) continue;
        // Both shell sets are those of a, and c enters only through its position and tables. The
        // index O(c, a) has a as the minor class.
        qm_Hij(scr.data(), m.x(a), m.x(c), m.list(kind::ub, m.O(c, a)), m.per_type(kind::aub, a),
               m.per_type(kind::aub, a), m.r0(c) + m.r0(a), m.pair_of(kind::bub, c), L0, L0, 0, 1, 0);
        add(blk.data(), scr.data(), na * na, 1.0);
      }
    if (ukind != 0)
      for (int b = 1; b < n; ++b)
        for (int c = 0; c < b; ++c) {
          // Each unordered pair of other atoms counts once. With four atoms and a = 0 the pairs
          // are (2, 1), (3, 1) and (3, 2).
          if (b == a || c == a) continue;
          // Same rule as for the pair blocks: smaller atomic number first, and the earlier atom c
          // on a tie.
          const int A = Z[b] < Z[c] ? b : c, B = A == b ? c : b;
          if (ukind == 3) {
            qm_Hijk(scr.data(), m.x(A), m.x(B), m.x(a), m.list(kind::uc, m.X(b, c, a)), L0, L0, 0, 0);
          } else if (ukind == 2) {
            qm_SkiSkjHij(scr.data(), m.x(A), m.x(B), m.x(a), m.list(kind::us, m.O(A, a)), m.list(kind::us, m.O(B, a)),
                         m.r0(A) + m.r0(B), m.r0(A) + m.r0(a), m.r0(B) + m.r0(a), m.list(kind::so, m.S(b, c)),
                         m.L(A, 2), m.L(B, 2), L0, 0);
            // A and B play different roles in this kernel, so a single term need not be symmetric.
            // Averaging with the transpose makes it fit for the packed diagonal block, and the
            // copy is needed because scr is overwritten while it is read.
            std::vector<double> t(scr);
            for (int q = 0; q < na; ++q)
              for (int p = 0; p < na; ++p) scr[p + na * q] = 0.5 * (t[p + na * q] + t[q + na * p]);
          } else {
            qm_SikSjkHk(scr.data(), m.x(b), m.x(c), m.x(a), m.list(kind::uo, m.O(b, a)), m.list(kind::uo, m.O(c, a)), 0,
                        0, m.per_type(kind::cu, a), nullptr, nullptr, nullptr, L0, L0, m.L(a, 2), -1, -1, 0);
          }
          add(blk.data(), scr.data(), na * na, 1.0);
        }
    put(H, blk.data(), m.off[a], na, m.off[a], na);
  }
}

// Blocks of set 1 (rows) against set 0 (columns). Layout 0 targets the combined packed matrix, a
// positive one a rectangle with N1 rows per column, and a negative one only the own-atom blocks,
// stored one after another.
void qm_H1n_1p(double* H, const double* R, const int32_t* Z, const char* qmdata, int n, int layout, int mode) {
  if (n < 1) return;
  const Mol m(R, Z, qmdata, n);
  const int N1 = m.off[2 * n] - m.N0;
  int64_t at = 0;
  auto place = [&](const double* blk, int j, int k) {  // rows set 1 of k (fastest), columns set 0 of j
    const int n1 = m.off[n + k + 1] - m.off[n + k], n0 = m.off[j + 1] - m.off[j];
    for (int q = 0; q < n0; ++q)
      for (int p = 0; p < n1; ++p) {
        const double v = blk[p + n1 * q];
        if (layout == 0)
          H[packed_index(m.off[n + k] + p, m.off[j] + q)] = v;
        else
          H[int64_t{m.off[j] + q} * N1 + (m.off[n + k] - m.N0 + p)] = v;
      }
  };
  for (int a = 0; a < n; ++a) {
    const int n1 = m.off[n + a + 1] - m.off[n + a], n0 = m.off[a + 1] - m.off[a];
    std::vector<double> blk(n1 * n0, 0.0), scr(n1 * n0);
    if (mode >= 0) qm_Hii(blk.data(), m.per_type(kind::f1a, a), m.L(a, 1), m.L(a, 0));
    if (mode >= -1)
      for (int c = 0; c < n; ++c) {
        if (c == a) continue;
        qm_Hij(scr.data(), m.x(a), m.x(c), m.list(kind::u1b, m.O(c, a)), m.per_type(kind::au1b, a),
               m.per_type(kind::au0b, a), m.r0(c) + m.r0(a), m.pair_of(kind::bu1b, c), m.L(a, 1), m.L(a, 0), -1, 1, 0);
        add(blk.data(), scr.data(), n1 * n0, 1.0);
      }
    if (layout < 0) {
      for (int k = 0; k < n1 * n0; ++k) H[at + k] = blk[k];
      at += n1 * n0;
    } else {
      place(blk.data(), a, a);
    }
  }
  // The dense layout has no slots for blocks between atoms.
  if (layout < 0) return;
  // All ordered pairs are needed: set 1 of k with set 0 of j is a different block from set 1 of j
  // with set 0 of k.
  for (int j = 0; j < n; ++j)
    for (int k = 0; k < n; ++k) {
      if (j == k) continue;
      const int n1 = m.off[n + k + 1] - m.off[n + k], n0 = m.off[j + 1] - m.off[j];
      std::vector<double> blk(n1 * n0, 0.0);
      if (mode >= -1)
        qm_Hij(blk.data(), m.x(k), m.x(j), m.list(kind::f1b, m.O(j, k)), m.per_type(kind::af1b, k),
               m.per_type(kind::af0b, j), m.r0(j) + m.r0(k), nullptr, m.L(k, 1), m.L(j, 0), 1, 1, 0);
      place(blk.data(), j, k);
    }
}

// Same scheme as qm_H0n_1p for set 1, with the offsets shifted by n, but without three-centre
// terms.
void qm_H2n_1p(double* H, const double* R, const int32_t* Z, const char* qmdata, int n, int mode) {
  if (n < 1) return;
  const Mol m(R, Z, qmdata, n);
  for (int a = 1; a < n; ++a)
    for (int c = 0; c < a; ++c) {
      const int A = m.first(a, c), B = A == a ? c : a;
      const int nA = m.off[n + A + 1] - m.off[n + A], nB = m.off[n + B + 1] - m.off[n + B];
      std::vector<double> blk(nA * nB, 0.0);
      if (mode >= -1)
        qm_Hij(blk.data(), m.x(A), m.x(B), m.list(kind::f2b, m.S(a, c)), nullptr, nullptr, m.r0(A) + m.r0(B), nullptr,
               m.L(A, 1), m.L(B, 1), 1, 1, 0);
      put(H, blk.data(), m.off[n + A], nA, m.off[n + B], nB);
    }
  for (int a = 0; a < n; ++a) {
    const int na = m.off[n + a + 1] - m.off[n + a], L1 = m.L(a, 1);
    std::vector<double> blk(na * na, 0.0), scr(na * na);
    if (mode >= 0) qm_Hii(blk.data(), m.per_type(kind::f2a, a), L1, L1);
    if (mode >= -1)
      for (int c = 0; c < n; ++c) {
        if (c == a) continue;
        qm_Hij(scr.data(), m.x(a), m.x(c), m.list(kind::u2b, m.O(c, a)), nullptr, nullptr, m.r0(c) + m.r0(a), nullptr,
               L1, L1, 0, 1, 0);
        add(blk.data(), scr.data(), na * na, 1.0);
      }
    put(H, blk.data(), m.off[n + a], na, m.off[n + a], na);
  }
}

// The three parts fill disjoint regions: set 0 with itself, set 1 with set 0, and set 1 with
// itself. Together they write every element of the packed matrix, so H needs no clearing and the
// order of the calls is free. Layout 0 is what puts the middle part into the same matrix.
void qm_Hn_1p(double* H, const double* R, const int32_t* Z, const char* qmdata, int n, int mode) {
  qm_H0n_1p(H, R, Z, qmdata, n, mode);
  qm_H1n_1p(H, R, Z, qmdata, n, 0, mode);
  qm_H2n_1p(H, R, Z, qmdata, n, mode);
}

// Covers the set-0 triangle with one-centre and pair blocks from a separate group of tables, with
// no mode switch and no effect from other atoms on a block.
void qm_F0n_1p(double* F, const double* R, const int32_t* Z, const char* qmdata, int n) {
  if (n < 1) return;
  const Mol m(R, Z, qmdata, n);
  auto own = [&](int a) {
    const int na = m.off[a + 1] - m.off[a];
    std::vector<double> blk(na * na);
    qm_Hii(blk.data(), m.per_type(kind::fda, a), m.L(a, 0), m.L(a, 0));
    put(F, blk.data(), m.off[a], na, m.off[a], na);
  };
  // The pair loop starts at atom 1, so atom 0's own block is written here; a single atom needs
  // nothing more.
  own(0);
  for (int a = 1; a < n; ++a) {
    for (int c = 0; c < a; ++c) {
      const int A = m.first(a, c), B = A == a ? c : a;
      const int nA = m.off[A + 1] - m.off[A], nB = m.off[B + 1] - m.off[B];
      std::vector<double> blk(nA * nB);
      qm_Hij(blk.data(), m.x(A), m.x(B), m.list(kind::fdb, m.S(a, c)), m.per_type(kind::afdb, A),
             m.per_type(kind::afdb, B), m.r0(A) + m.r0(B), nullptr, m.L(A, 0), m.L(B, 0), 1, 1, 0);
      put(F, blk.data(), m.off[A], nA, m.off[B], nB);
    }
    own(a);
  }
}

}  // namespace qv
