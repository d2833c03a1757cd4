// Three-group orbital-response kernels (three_group_kernels.hpp).
// Every product goes through the collective multiply, so every process
// takes the same branches; operands live on the master (null elsewhere).
// Tests: tests/scf/hartree_fock/valence_space_test.cpp.
#include "scf/kernels/three_group_kernels.hpp"

#include <algorithm>

#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "scf/kernels/block_products.hpp"
#include "scf/kernels/record_io.hpp"

namespace qv {

namespace {

using hf::at;
using hf::mm;
using hf::drop;
using hf::get;
using hf::master_block;
using hf::put;

// Orbitals of the three groups and the blocks of a three-group vector.
struct Groups {
  // The orbital coefficients are stored column by column without gaps, so each group is an offset
  // into C. The caller loads C from column s of its record, so no offset here counts the skipped
  // orbitals.
  int n, h1, h2, h3;
  double* C = nullptr;  // n x (h1 + h2 + h3) on the master
  double* c1() const { return C; }
  double* c2() const { return at(C, int64_t{n} * h1); }
  double* c3() const { return at(C, int64_t{n} * (h1 + h2)); }
  int64_t cols() const { return int64_t{n} * (h1 + h2 + h3); }
  // Offsets are widened to 64 bits before multiplying, so large groups do not overflow int. With
  // h1 = 2, h2 = 1, h3 = 3, block 21 fills 0-1, block 31 starts at 2, block 32 at 8, and size() is
  // 11.
  int64_t o31() const { return int64_t{h2} * h1; }
  int64_t o32() const { return o31() + int64_t{h3} * h1; }
  int64_t size() const { return o32() + int64_t{h3} * h2; }
};

// B (hp x hq) = Cp^T W Cq with W packed; T is n x hq work.
void group_block(const double* W, const double* Cp, int hp, const double* Cq, int hq, double* T, double* B, int n) {
  // Both products run with beta 0, so old contents of T and B are overwritten and one pair of work
  // arrays can serve successive calls. B must be used before the next call replaces it.
  mm(W, kStorePacked, Cq, kStoreFull, T, n, n, hq, 1.0, 0.0);
  mm(Cp, kStoreTransposed, T, kStoreFull, B, hp, n, hq, 1.0, 0.0);
}

// W = a Fa + b Fb (packed, master).
void combine(double* W, const double* Fa, const double* Fb, double a, double b, int64_t np) {
  if (!master) return;
  for (int64_t i = 0; i < np; ++i) W[i] = a * Fa[i] + b * Fb[i];
}

}  // namespace

int64_t three_group_count(int h1, int h2, int h3) {
  // Must stay equal to Groups::size(): scfXdiv sizes its records with this sum, the other kernels
  // with size().
  return int64_t{h2} * h1 + int64_t{h3} * h1 + int64_t{h3} * h2;
}

void scfFnnCno(const char* F, const char* orbitals, const char* Y, int n, int k, double alpha, double beta) {
  const int64_t np = packed_size(n), nk = int64_t{n} * k;
  // Returns before the block is allocated, so there is nothing to release, and the Y record stays
  // untouched.
  if (k <= 0) return;
  double* f = master_block(np + 2 * nk);
  double* C = at(f, np);
  double* T = at(C, nk);
  if (master) {
    get(F, 0, f, np);
    get(orbitals, 0, C, nk);
    // T doubles as the old Y and the result. With beta = 0 it is cleared instead of read, so Y
    // need not hold earlier data.
    if (beta != 0.0)
      get(Y, 0, T, nk);
    else
      clear(T, nk, 0.0);
  }
  mm(f, kStorePacked, C, kStoreFull, T, n, n, k, alpha, beta != 0.0 ? beta : 0.0);
  if (master) put(Y, 0, T, nk);
  drop(f);
}

void scfCnvYno(const char* G, const char* Y, const char* orbitals, int n, int s, int h1, int h2, int h3) {
  Groups g{n, h1, h2, h3};
  double* y = master_block(2 * g.cols() + g.size());
  g.C = at(y, g.cols());
  double* x = at(y, 2 * g.cols());
  if (master) {
    get(Y, int64_t{s} * n, y, g.cols());
    get(orbitals, int64_t{s} * n, g.C, g.cols());
  }
  const double* y1 = y;
  const double* y2 = at(y, int64_t{n} * h1);
  const double* y3 = at(y, int64_t{n} * (h1 + h2));
  auto pair = [&](double* out, const double* Cp, const double* Yq, const double* Yp, const double* Cq, int hp, int hq) {
    // Element (p, q) of the block becomes c_p.y_q - y_p.c_q: this product overwrites out, the next
    // one subtracts with beta 1, so their order matters. The block vanishes when C^T Y is
    // symmetric between the two groups.
    mm(Cp, kStoreTransposed, Yq, kStoreFull, out, hp, n, hq, 1.0, 0.0);
    mm(Yp, kStoreTransposed, Cq, kStoreFull, out, hp, n, hq, -1.0, 1.0);
  };
  pair(x, g.c2(), y1, y2, g.c1(), h2, h1);
  pair(at(x, g.o31()), g.c3(), y1, y3, g.c1(), h3, h1);
  pair(at(x, g.o32()), g.c3(), y2, y3, g.c2(), h3, h2);
  if (master) put(G, 0, x, g.size());
  // y, C and x share the one block that starts at y, so this releases all three.
  drop(y);
}

void scfXdiv(const char* X, const char* G, const char* energies, int s, int h1, int h2, double sigma, int h3) {
  // No collective call follows, so the other processes can leave at once without holding up the
  // master.
  if (!master) return;
  const int64_t R = three_group_count(h1, h2, h3);
  double* x = arena_alloc<double>(R + h1 + h2 + h3 + 1);
  double* e = x + R;
  get(G, 0, x, R);
  get(energies, s, e, h1 + h2 + h3);
  const double* e1 = e;
  const double* e2 = e + h1;
  const double* e3 = e + h1 + h2;
  // t runs on through all three loops, so they must keep the order 21, 31, 32 with the lower group
  // outside, as the blocks are stored. For sigma = 1 and energies -0.5, -0.1, 0.3, one orbital per
  // group, the factors are 1 / 0.4 = 2.5, 0.5 / 0.8 = 0.625 and 1 / 0.4 = 2.5.
  int64_t t = 0;
  for (int i = 0; i < h1; ++i)
    for (int p = 0; p < h2; ++p, ++t) x[t] *= sigma / (e2[p] - e1[i]);
  // The half matches scfY0vo, whose diagonal 31 terms use Fa + Fb, the sum of two spin matrices,
  // where blocks 21 and 32 use a single one.
  for (int i = 0; i < h1; ++i)
    for (int a = 0; a < h3; ++a, ++t) x[t] *= 0.5 * sigma / (e3[a] - e1[i]);
  for (int p = 0; p < h2; ++p)
    for (int a = 0; a < h3; ++a, ++t) x[t] *= sigma / (e3[a] - e2[p]);
  put(X, 0, x, R);
  arena_free(x);
}

void scfY0vo(const char* Y, const char* X, const char* Fa, const char* Fb, const char* orbitals, int n, int s, int h1,
             int h2, int h3) {
  Groups g{n, h1, h2, h3};
  const int64_t np = packed_size(n), R = g.size();
  // T and B are shared by all group pairs, so they are sized for the largest group, and at least
  // 1.
  const int hm = std::max(std::max(h1, h2), std::max(h3, 1));
  double* fa = master_block(3 * np + g.cols() + 2 * R + int64_t{n} * hm + int64_t{hm} * hm);
  double* fb = at(fa, np);
  double* W = at(fb, np);
  g.C = at(W, np);
  double* x = at(g.C, g.cols());
  double* y = at(x, R);
  double* T = at(y, R);
  double* B = at(T, int64_t{n} * hm);
  if (master) {
    get(Fa, 0, fa, np);
    get(Fb, 0, fb, np);
    get(orbitals, int64_t{s} * n, g.C, g.cols());
    get(X, 0, x, R);
    // Every product below adds into y with beta 1, so it has to start at zero.
    clear(y, R, 0.0);
  }
  const double* x21 = x;
  const double* x31 = at(x, g.o31());
  const double* x32 = at(x, g.o32());
  double* y21 = y;
  double* y31 = at(y, g.o31());
  double* y32 = at(y, g.o32());
  const int F = kStoreFull, Tr = kStoreTransposed;

  // W is reused for four combinations. The products that need one must finish before the next
  // combine overwrites it.
  combine(W, fa, fb, 1.0, 1.0, np);  // Fs
  group_block(W, g.c3(), h3, g.c3(), h3, T, B, n);
  mm(B, F, x31, F, y31, h3, h3, h1, 1.0, 1.0);
  group_block(W, g.c1(), h1, g.c1(), h1, T, B, n);
  mm(x31, F, B, F, y31, h3, h1, h1, -1.0, 1.0);

  group_block(fa, g.c3(), h3, g.c3(), h3, T, B, n);  // Fa
  mm(B, F, x32, F, y32, h3, h3, h2, 1.0, 1.0);
  group_block(fa, g.c2(), h2, g.c2(), h2, T, B, n);
  mm(x32, F, B, F, y32, h3, h2, h2, -1.0, 1.0);

  // From here to the Fa / 2 + Fb part the terms couple different blocks. They come in pairs that
  // are each other's transpose as operators, with equal factors: here block 21 feeds 32 and 32
  // feeds 21, both with -0.5. Changing one factor alone would make the Hessian unsymmetric.
  combine(W, fa, fb, 1.0, -1.0, np);  // Fd
  group_block(W, g.c3(), h3, g.c1(), h1, T, B, n);
  mm(B, F, x21, Tr, y32, h3, h1, h2, -0.5, 1.0);
  mm(x32, Tr, B, F, y21, h2, h3, h1, -0.5, 1.0);

  combine(W, fa, fb, 1.0, 0.5, np);  // Fa + Fb / 2
  group_block(W, g.c2(), h2, g.c1(), h1, T, B, n);
  mm(x32, F, B, F, y31, h3, h2, h1, -1.0, 1.0);
  // This is the transpose of the block just used, formed afresh so that B again enters
  // untransposed.
  group_block(W, g.c1(), h1, g.c2(), h2, T, B, n);
  mm(x31, F, B, F, y32, h3, h1, h2, -1.0, 1.0);

  combine(W, fa, fb, 0.5, 1.0, np);  // Fa / 2 + Fb
  group_block(W, g.c3(), h3, g.c2(), h2, T, B, n);
  mm(B, F, x21, F, y31, h3, h2, h1, 1.0, 1.0);
  group_block(W, g.c2(), h2, g.c3(), h3, T, B, n);
  mm(B, F, x31, F, y21, h2, h3, h1, 1.0, 1.0);

  group_block(fb, g.c2(), h2, g.c2(), h2, T, B, n);  // Fb
  mm(B, F, x21, F, y21, h2, h2, h1, 1.0, 1.0);
  group_block(fb, g.c1(), h1, g.c1(), h1, T, B, n);
  mm(x21, F, B, F, y21, h2, h1, h1, -1.0, 1.0);

  if (master) put(Y, 0, y, R);
  drop(fa);
}

void scfD1vo(const char* Da1, const char* Db1, const char* orbitals, const char* X, int n, int s, double sigma, int h1,
             int h2, int h3) {
  Groups g{n, h1, h2, h3};
  const int64_t np = packed_size(n), R = g.size();
  double* x = master_block(R + g.cols() + int64_t{n} * (h1 + 2 * h2) + 2 * np);
  g.C = at(x, R);
  double* w31 = at(g.C, g.cols());
  double* w32 = at(w31, int64_t{n} * h1);
  double* w21 = at(w32, int64_t{n} * h2);
  double* da = at(w21, int64_t{n} * h2);
  double* db = at(da, np);
  if (master) {
    get(X, 0, x, R);
    get(orbitals, int64_t{s} * n, g.C, g.cols());
    clear(da, 2 * np, 0.0);
  }
  const int F = kStoreFull, Tr = kStoreTransposed, P = kStorePacked;
  mm(g.c3(), F, at(x, g.o31()), F, w31, n, h3, h1, 1.0, 0.0);
  mm(g.c3(), F, at(x, g.o32()), F, w32, n, h3, h2, 1.0, 0.0);
  // Block 21 is stored as h2 x h1, so its transpose gives an n x h2 array that pairs with C2 in
  // sym, as w32 does.
  mm(g.c1(), F, x, Tr, w21, n, h1, h2, 1.0, 0.0);
  // Both spins: W31 C1^T + C1 W31^T; then alpha the 32 pair, beta the 21 pair.
  auto sym = [&](double* D, const double* A, const double* B, int k) {
    // Neither product is symmetric alone; their sum is, which is what a packed matrix can hold.
    // Both add to D, so D must be set beforehand.
    mm(A, F, B, Tr, D, n, k, n, sigma, 1.0, P);
    mm(B, F, A, Tr, D, n, k, n, sigma, 1.0, P);
  };
  sym(da, w31, g.c1(), h1);
  // The copy has to fall between the 31 and 32 terms: earlier, beta would lack the shared 31 part;
  // later, it would also carry the alpha-only 32 part.
  if (master) copy(db, da, np);
  sym(da, w32, g.c2(), h2);
  sym(db, w21, g.c2(), h2);
  if (master) {
    put(Da1, 0, da, np);
    put(Db1, 0, db, np);
  }
  drop(x);
}

void scfF1vo(const char* Y, const char* F1a, const char* F1b, const char* orbitals, int n, int s, int h1, int h2,
             int h3) {
  Groups g{n, h1, h2, h3};
  const int64_t np = packed_size(n), R = g.size();
  const int hm = std::max(std::max(h1, h2), std::max(h3, 1));
  // There is no room for a separate block B: add_block adds its result straight into y, and T
  // alone is work space.
  double* fa = master_block(3 * np + g.cols() + R + int64_t{n} * hm);
  double* fb = at(fa, np);
  double* W = at(fb, np);
  g.C = at(W, np);
  double* y = at(g.C, g.cols());
  double* T = at(y, R);
  if (master) {
    get(F1a, 0, fa, np);
    get(F1b, 0, fb, np);
    get(orbitals, int64_t{s} * n, g.C, g.cols());
    get(Y, 0, y, R);
  }
  auto add_block = [&](const double* Wm, const double* Cp, int hp, const double* Cq, int hq, double* out) {
    mm(Wm, kStorePacked, Cq, kStoreFull, T, n, n, hq, 1.0, 0.0);
    mm(Cp, kStoreTransposed, T, kStoreFull, out, hp, n, hq, 1.0, 1.0);
  };
  // Block 21 takes the beta matrix, 31 the sum and 32 the alpha one, the same split by spin as the
  // densities of scfD1vo. Since Y is added to, scfY0vo, which overwrites it, has to run first when
  // both parts go into one record.
  add_block(fb, g.c2(), h2, g.c1(), h1, y);
  combine(W, fa, fb, 1.0, 1.0, np);
  add_block(W, g.c3(), h3, g.c1(), h1, at(y, g.o31()));
  add_block(fa, g.c3(), h3, g.c2(), h2, at(y, g.o32()));
  if (master) put(Y, 0, y, R);
  drop(fa);
}

void scfY1vo(const char* Y, const char* orbitals, const char* X, const char* Fa, const char* Fb, int n, double sigma,
             int s, int h1, int h2, int h3) {
  Groups g{n, h1, h2, h3};
  const int64_t np = packed_size(n), R = g.size();
  const int hm = std::max(std::max(h1, h2), std::max(h3, 1));
  double* fa = master_block(3 * np + 2 * g.cols() + R + int64_t{n} * hm);
  double* fb = at(fa, np);
  double* fs = at(fb, np);
  g.C = at(fs, np);
  double* y = at(g.C, g.cols());
  double* x = at(y, g.cols());
  double* T = at(x, R);
  if (master) {
    get(Fa, 0, fa, np);
    get(Fb, 0, fb, np);
    get(orbitals, int64_t{s} * n, g.C, g.cols());
    get(Y, int64_t{s} * n, y, g.cols());
    get(X, 0, x, R);
  }
  combine(fs, fa, fb, 1.0, 1.0, np);
  const int F = kStoreFull, Tr = kStoreTransposed, P = kStorePacked;
  double* y1 = y;
  double* y2 = at(y, int64_t{n} * h1);
  double* y3 = at(y, int64_t{n} * (h1 + h2));
  const double* x21 = x;
  const double* x31 = at(x, g.o31());
  const double* x32 = at(x, g.o32());
  // Y_q += sigma F (C_p op(X)): the rotated columns first, then F times them.
  auto term = [&](double* out, int hq, const double* f, const double* Cp, int hp, const double* Xb, int cx) {
    // T is n x hq whichever group p supplies the columns. Forming it first keeps the costly n x n
    // product down to hq columns.
    mm(Cp, F, Xb, cx, T, n, hp, hq, 1.0, 0.0);
    mm(f, P, T, F, out, n, n, hq, sigma, 1.0);
  };
  // Each block serves twice: as stored to build the columns of its lower group, and transposed for
  // its upper group. For example, x31 turns C3 into h1 columns here and C1 into h3 columns for y3.
  term(y1, h1, fs, g.c3(), h3, x31, F);
  term(y1, h1, fb, g.c2(), h2, x21, F);
  term(y2, h2, fa, g.c3(), h3, x32, F);
  term(y2, h2, fb, g.c1(), h1, x21, Tr);
  term(y3, h3, fs, g.c1(), h1, x31, Tr);
  term(y3, h3, fa, g.c2(), h2, x32, Tr);
  // Just the columns of the three groups go back, so the first s columns and those past the third
  // group keep their values.
  if (master) put(Y, int64_t{s} * n, y, g.cols());
  drop(fa);
}

}  // namespace qv
