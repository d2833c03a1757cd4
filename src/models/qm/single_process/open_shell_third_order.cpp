// Third-order open-shell Fock-block terms. The orbital blocks of F and Fs
// are formed once per call; each row of the term sets below forms one
// intermediate S and adds its products to the blocks of the output vector.
// Only the open-shell blocks carry such terms, so the unrestricted form and
// the closed-shell restricted one return at once; the closed-virtual block
// of F never enters.
// Tests: tests/models/qm/single_process/open_shell_third_order_test.cpp.
#include "models/qm/single_process/open_shell_third_order.hpp"

#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "models/qm/single_process/rotation_space.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

// Dense column-major block.
struct Mat {
  // A default Mat is 0 by 0; the term functions declare S that way and give it a shape with each
  // assignment.
  int r = 0, c = 0;
  std::vector<double> v;
  Mat() = default;
  // The cast comes before the multiplication so the element count is formed in size_t. The zero
  // fill matters: operator* accumulates into a new Mat, and orbital_blocks returns new ones as
  // they are when F is null.
  Mat(int rows, int cols) : r(rows), c(cols), v(static_cast<size_t>(rows) * cols, 0.0) {}
  double& operator()(int i, int j) { return v[i + static_cast<size_t>(r) * j]; }
  double operator()(int i, int j) const { return v[i + static_cast<size_t>(r) * j]; }
};

// A shape mismatch is a fault of the term tables, never of the input.
void same_shape(bool ok) {
  if (!ok) std::abort();
}

// Copies the elements, so the block keeps its values while the output vector is being added to.
Mat view(const double* p, int rows, int cols) {
  Mat m(rows, cols);
  for (size_t i = 0; i < m.v.size(); ++i) m.v[i] = p[i];
  return m;
}

Mat t(const Mat& a) {
  Mat m(a.c, a.r);
  for (int j = 0; j < a.c; ++j)
    for (int i = 0; i < a.r; ++i) m(j, i) = a(i, j);
  return m;
}

// The j, k, i loop order runs the inner loop down contiguous columns. An inner dimension of zero,
// as with no closed or no virtual orbitals, gives a zero matrix of the outer shape, so empty
// classes need no special case in the term rows.
Mat operator*(const Mat& a, const Mat& b) {
  same_shape(a.c == b.r);
  Mat m(a.r, b.c);
  for (int j = 0; j < b.c; ++j)
    for (int k = 0; k < a.c; ++k) {
      const double x = b(k, j);
      if (x == 0.0) continue;
      for (int i = 0; i < a.r; ++i) m(i, j) += a(i, k) * x;
    }
  return m;
}

Mat operator*(double s, Mat a) {
  for (double& x : a.v) x *= s;
  return a;
}

Mat operator+(Mat a, const Mat& b) {
  same_shape(a.r == b.r && a.c == b.c);
  for (size_t i = 0; i < a.v.size(); ++i) a.v[i] += b.v[i];
  return a;
}

Mat operator-(Mat a, const Mat& b) {
  same_shape(a.r == b.r && a.c == b.c);
  for (size_t i = 0; i < a.v.size(); ++i) a.v[i] -= b.v[i];
  return a;
}

// Moving the by-value argument on lets the scaling reuse its storage instead of copying it again.
Mat operator-(Mat a) { return -1.0 * std::move(a); }

// (S + S') of a square intermediate.
Mat sym(const Mat& s) {
  same_shape(s.r == s.c);
  return s + t(s);
}

// A block of the output vector (column-major inside it).
struct Target {
  // Points into the caller's output vector and owns nothing.
  double* p;
  int r, c;
};

void add(const Target& q, const Mat& m) {
  same_shape(m.r == q.r && m.c == q.c);
  for (size_t i = 0; i < m.v.size(); ++i) q.p[i] += m.v[i];
}

// The orbital blocks Cl' F Cr of a packed F over orbital ranges.
struct Blocks {
  // The first letter is the row class and the second the column class, so sc is ns by nc. The
  // opposite blocks are not stored: F is symmetric, and the term rows write t(F.sc) where they
  // need closed by open.
  Mat cc, ss, vv, sc, vc, vs;
};

// Transforms in two steps, W = F C and then C' W, so the cost grows as n cubed. A null F returns
// zero blocks of the proper shapes, which lets the term rows run unchanged and still pass their
// shape checks.
Blocks orbital_blocks(const double* F, const double* C, const VoSpace& s) {
  const int n = s.n;
  Blocks b{Mat(s.nc, s.nc), Mat(s.ns, s.ns), Mat(s.nv, s.nv), Mat(s.ns, s.nc), Mat(s.nv, s.nc), Mat(s.nv, s.ns)};
  if (!F) return b;
  // W = F C (full), then the products with the row classes of C'.
  std::vector<double> W(static_cast<size_t>(n) * n, 0.0);
  for (int q = 0; q < n; ++q)
    for (int k = 0; k < n; ++k) {
      const double c = C[k + int64_t{n} * q];
      if (c == 0.0) continue;
      for (int i = 0; i < n; ++i) {
        W[i + int64_t{n} * q] += F[packed_index(i, k)] * c;
      }
    }
  auto fill = [&](Mat& m, int p0, int q0) {
    for (int q = 0; q < m.c; ++q)
      for (int p = 0; p < m.r; ++p) {
        double x = 0.0;
        for (int i = 0; i < n; ++i) x += C[i + int64_t{n} * (p0 + p)] * W[i + int64_t{n} * (q0 + q)];
        m(p, q) = x;
      }
  };
  // Columns of C are ordered closed, open, virtual. With nc = 3 and ns = 1 the classes start at
  // columns 0, 3 and 4.
  const int c0 = 0, s0 = s.nc, v0 = s.nc + s.ns;
  fill(b.cc, c0, c0);
  fill(b.ss, s0, s0);
  fill(b.vv, v0, v0);
  fill(b.sc, s0, c0);
  fill(b.vc, v0, c0);
  fill(b.vs, v0, s0);
  return b;
}

struct Rot {
  Mat sc, vc, vs;
};

// The order is sc, vc, vs, each column-major. With nc = 3, ns = 1, nv = 2 they start at 0, 3 and 3
// * (1 + 2) = 9 and hold 3, 6 and 2 elements. The targets in qm_Fxxx_1p are cut at the same
// offsets and must change together with these.
Rot rotation(const double* x, const VoSpace& s) {
  return {view(x, s.ns, s.nc), view(x + int64_t{s.nc} * s.ns, s.nv, s.nc),
          view(x + int64_t{s.nc} * (s.ns + s.nv), s.nv, s.ns)};
}

struct Out {
  Target sc, vc, vs;
};

// Common weights of the symmetric set: h scales the diagonal and virtual-closed rows, e the
// open-closed and virtual-open rows. Here e is a number, not the orbital energies.
constexpr double h = 0.5, e = 1.0 / 6.0;

// Symmetric set, in four groups of rows: the diagonal blocks, then the
// open-closed, virtual-open and virtual-closed blocks.
void diagonal_block_terms(const Out& Q, const Rot& X, const Rot& Y, const Blocks& F, const Blocks& G) {
  Mat S;
  // The virtual block enters as F - Fs, the closed block below as F + Fs, and the open block as F
  // alone. An S of virtual-closed shape can reach only two targets: t(Y.vs) * S is open by closed,
  // S * t(Y.sc) is virtual by open.
  S = h * (F.vv * X.vc) - h * (G.vv * X.vc);
  add(Q.sc, t(Y.vs) * S), add(Q.vs, S * t(Y.sc));
  S = h * (F.vv * X.vs) - h * (G.vv * X.vs);
  add(Q.sc, t(S) * Y.vc), add(Q.vc, S * Y.sc);
  // The Y rows add one product where the X rows add two. The exchange partner of t(Y.vs) * S from
  // the first row is t(X.vs) times this S, and the second row has already added it as t(S) * Y.vc,
  // because F.vv and G.vv are symmetric. A second product here would count it twice.
  S = h * (F.vv * Y.vc) - h * (G.vv * Y.vc);
  add(Q.vs, S * t(X.sc));
  S = h * (F.vv * Y.vs) - h * (G.vv * Y.vs);
  add(Q.vc, S * X.sc);
  S = h * (X.sc * F.cc) + h * (X.sc * G.cc);
  add(Q.vs, Y.vc * t(S)), add(Q.vc, Y.vs * S);
  S = h * (X.vc * F.cc) + h * (X.vc * G.cc);
  add(Q.sc, t(Y.vs) * S), add(Q.vs, S * t(Y.sc));
  S = h * (Y.sc * F.cc) + h * (Y.sc * G.cc);
  add(Q.vc, X.vs * S);
  S = h * (Y.vc * F.cc) + h * (Y.vc * G.cc);
  add(Q.sc, t(X.vs) * S);
  S = -(F.ss * X.sc);
  add(Q.vs, Y.vc * t(S)), add(Q.vc, Y.vs * S);
  S = -(X.vs * F.ss);
  add(Q.sc, t(S) * Y.vc), add(Q.vc, S * Y.sc);
  S = -(F.ss * Y.sc);
  add(Q.vs, X.vc * t(S));
  S = -(Y.vs * F.ss);
  add(Q.sc, t(S) * X.vc);
}

void open_closed_terms(const Out& Q, const Rot& X, const Rot& Y, const Blocks& F, const Blocks& G) {
  Mat S;
  // Open-closed block of F.
  S = e * (t(F.sc) * X.sc);
  // The integers are sixths: -4 e = -2/3, -7 e = -7/6 and 2 e = 1/3.
  add(Q.sc, -4.0 * (Y.sc * sym(S))), add(Q.vc, -7.0 * (Y.vc * sym(S)));
  S = e * (F.sc * t(X.sc));
  add(Q.sc, -4.0 * (sym(S) * Y.sc)), add(Q.vs, 2.0 * (Y.vs * sym(S)));
  S = e * (t(F.sc) * Y.sc);
  // Only t(S) goes to the sc block, not sym(S): the other half, X.sc * t(F.sc) * Y.sc, is already
  // part of sym(S) * Y.sc in the row before. The next row uses S alone for the same reason. The vc
  // and vs targets have no such overlap and take the full sym(S).
  add(Q.sc, -4.0 * (X.sc * t(S))), add(Q.vc, -7.0 * (X.vc * sym(S)));
  S = e * (F.sc * t(Y.sc));
  add(Q.sc, -4.0 * (S * X.sc)), add(Q.vs, 2.0 * (X.vs * sym(S)));
  S = e * (X.vs * F.sc);
  add(Q.sc, 2.0 * (t(Y.vs) * S));
  S = e * (X.vc * t(F.sc));
  add(Q.sc, -7.0 * (t(S) * Y.vc));
  S = e * (Y.vs * F.sc);
  add(Q.sc, 2.0 * (t(X.vs) * S));
  S = e * (Y.vc * t(F.sc));
  add(Q.sc, -7.0 * (t(S) * X.vc));
  // Open-closed block of Fs.
  S = e * (t(G.sc) * X.sc);
  add(Q.sc, 4.0 * (Y.sc * sym(S))), add(Q.vc, Y.vc * sym(S));
  S = e * (G.sc * t(X.sc));
  add(Q.sc, 4.0 * (sym(S) * Y.sc)), add(Q.vs, 4.0 * (Y.vs * sym(S)));
  S = e * (t(G.sc) * Y.sc);
  add(Q.sc, 4.0 * (X.sc * t(S))), add(Q.vc, X.vc * sym(S));
  S = e * (G.sc * t(Y.sc));
  add(Q.sc, 4.0 * (S * X.sc)), add(Q.vs, 4.0 * (X.vs * sym(S)));
  S = e * (X.vs * G.sc);
  add(Q.sc, 4.0 * (t(Y.vs) * S));
  S = e * (X.vc * t(G.sc));
  add(Q.sc, t(S) * Y.vc);
  S = e * (Y.vs * G.sc);
  add(Q.sc, 4.0 * (t(X.vs) * S));
  S = e * (Y.vc * t(G.sc));
  add(Q.sc, t(S) * X.vc);
}

void virtual_open_terms(const Out& Q, const Rot& X, const Rot& Y, const Blocks& F, const Blocks& G) {
  Mat S;
  // Virtual-open block of F.
  S = e * (t(F.vs) * X.vs);
  add(Q.vs, -4.0 * (Y.vs * sym(S))), add(Q.sc, 2.0 * (sym(S) * Y.sc));
  S = e * (F.vs * t(X.vs));
  add(Q.vs, -4.0 * (sym(S) * Y.vs)), add(Q.vc, -7.0 * (sym(S) * Y.vc));
  S = e * (t(F.vs) * Y.vs);
  // As in the open-closed rows, t(S) alone is added to vs because X.vs * S came in with sym(S) *
  // Y.vs one row earlier.
  add(Q.vs, -4.0 * (X.vs * t(S))), add(Q.sc, 2.0 * (sym(S) * X.sc));
  S = e * (F.vs * t(Y.vs));
  add(Q.vs, -4.0 * (S * X.vs)), add(Q.vc, -7.0 * (sym(S) * X.vc));
  S = e * (t(F.vs) * X.vc);
  add(Q.vs, -7.0 * (Y.vc * t(S)));
  S = e * (t(F.vs) * Y.vc);
  add(Q.vs, -7.0 * (X.vc * t(S)));
  S = e * (F.vs * Y.sc);
  add(Q.vs, 2.0 * (S * t(X.sc)));
  S = e * (F.vs * X.sc);
  add(Q.vs, 2.0 * (S * t(Y.sc)));
  // Virtual-open block of Fs.
  S = e * (t(G.vs) * X.vs);
  add(Q.vs, -4.0 * (Y.vs * sym(S))), add(Q.sc, -4.0 * (sym(S) * Y.sc));
  S = e * (G.vs * t(X.vs));
  add(Q.vs, -4.0 * (sym(S) * Y.vs)), add(Q.vc, -(sym(S) * Y.vc));
  S = e * (t(G.vs) * Y.vs);
  add(Q.vs, -4.0 * (X.vs * t(S))), add(Q.sc, -4.0 * (sym(S) * X.sc));
  S = e * (G.vs * t(Y.vs));
  add(Q.vs, -4.0 * (S * X.vs)), add(Q.vc, -(sym(S) * X.vc));
  S = e * (t(G.vs) * X.vc);
  add(Q.vs, -(Y.vc * t(S)));
  S = e * (t(G.vs) * Y.vc);
  add(Q.vs, -(X.vc * t(S)));
  S = e * (G.vs * Y.sc);
  add(Q.vs, -4.0 * (S * t(X.sc)));
  S = e * (G.vs * X.sc);
  add(Q.vs, -4.0 * (S * t(Y.sc)));
}

// F holds no virtual-closed block here.
void virtual_closed_terms(const Out& Q, const Rot& X, const Rot& Y, const Blocks& G) {
  Mat S;
  // Virtual-closed block of Fs.
  S = h * (t(G.vc) * X.vc);
  add(Q.sc, Y.sc * sym(S));
  S = h * (t(G.vc) * Y.vc);
  add(Q.sc, X.sc * sym(S));
  S = h * (G.vc * t(X.vc));
  add(Q.vs, -(sym(S) * Y.vs));
  S = h * (G.vc * t(Y.vc));
  add(Q.vs, -(sym(S) * X.vs));
  S = h * (G.vc * t(X.sc));
  add(Q.vc, S * Y.sc);
  S = h * (G.vc * t(Y.sc));
  add(Q.vc, S * X.sc);
  S = h * (t(X.vs) * G.vc);
  add(Q.vc, -(Y.vs * S));
  S = h * (t(Y.vs) * G.vc);
  add(Q.vc, -(X.vs * S));
}

// The sum of the four groups is unchanged when X and Y are exchanged, so an edit to an X row needs
// the matching edit in its Y partner.
void symmetric_terms(const Out& Q, const Rot& X, const Rot& Y, const Blocks& F, const Blocks& G) {
  diagonal_block_terms(Q, X, Y, F, G);
  open_closed_terms(Q, X, Y, F, G);
  virtual_open_terms(Q, X, Y, F, G);
  virtual_closed_terms(Q, X, Y, G);
}

// Each S is built from X alone and Y enters only in the final product, so exchanging X and Y
// changes the result. The S are blocks of the commutator F K - K F, or the same with G, where K is
// the antisymmetric matrix with X.sc, X.vc and X.vs below its diagonal. Products that would need
// F.vc are left out, while those with G.vc are kept.
void one_sided_terms(const Out& Q, const Rot& X, const Rot& Y, const Blocks& F, const Blocks& G) {
  Mat S;
  S = F.vv * X.vs - X.vs * F.ss - X.vc * t(F.sc);
  add(Q.sc, 1.5 * (t(S) * Y.vc)), add(Q.vc, 1.5 * (S * Y.sc));
  // This is the full virtual-open commutator block; the row before is the same block of F without
  // its F.vc product.
  S = G.vv * X.vs - X.vs * G.ss - G.vc * t(X.sc) - X.vc * t(G.sc);
  add(Q.sc, -0.5 * (t(S) * Y.vc)), add(Q.vc, -0.5 * (S * Y.sc));
  S = F.ss * X.sc - X.sc * F.cc + t(F.vs) * X.vc;
  add(Q.vs, -1.5 * (Y.vc * t(S))), add(Q.vc, -1.5 * (Y.vs * S));
  S = G.ss * X.sc - X.sc * G.cc + t(X.vs) * G.vc + t(G.vs) * X.vc;
  add(Q.vs, -0.5 * (Y.vc * t(S))), add(Q.vc, -0.5 * (Y.vs * S));
  // Already symmetric, being the sum of a product and its transpose, so it is used without sym().
  // The closed and open diagonal blocks below are symmetric too.
  S = -(X.vs * t(F.vs)) - F.vs * t(X.vs);
  add(Q.vc, 2.0 * (S * Y.vc)), add(Q.vs, S * Y.vs);
  S = -(X.vs * t(G.vs)) - G.vs * t(X.vs) - X.vc * t(G.vc) - G.vc * t(X.vc);
  add(Q.vs, S * Y.vs);
  S = t(X.sc) * F.sc + t(F.sc) * X.sc;
  add(Q.vc, -2.0 * (Y.vc * S)), add(Q.sc, -(Y.sc * S));
  S = t(X.sc) * G.sc + t(G.sc) * X.sc + t(X.vc) * G.vc + t(G.vc) * X.vc;
  add(Q.sc, Y.sc * S);
  S = -(X.sc * t(F.sc)) - F.sc * t(X.sc) + t(X.vs) * F.vs + t(F.vs) * X.vs;
  add(Q.sc, S * Y.sc), add(Q.vs, -(Y.vs * S));
  S = -(X.sc * t(G.sc)) - G.sc * t(X.sc) + t(X.vs) * G.vs + t(G.vs) * X.vs;
  add(Q.sc, -(S * Y.sc)), add(Q.vs, -(Y.vs * S));
  // The virtual-closed commutator block, formed from G only.
  S = G.vv * X.vc - X.vc * G.cc + G.vs * X.sc - X.vs * G.sc;
  add(Q.sc, -(t(Y.vs) * S)), add(Q.vs, -(S * t(Y.sc)));
}

}  // namespace

// One Y is combined with each of the K vectors in X, and the results are added to what out already
// holds, so a caller wanting the terms alone must clear it first.
void qm_Fxxx_1p(double* out, const double* X, const double* Y, const double* F, const double* Fs, const double* Cmo,
                int nalpha, int nbeta, int nfun, int K, int rhf, int mode) {
  // Without open orbitals every product has an empty target or sums over an empty open range, so
  // returning early changes nothing for a closed shell. An unrestricted vector has alpha and beta
  // parts instead of these three blocks and must not reach the slicing below.
  if (rhf == 0 || nalpha == nbeta) return;
  const VoSpace s = qm_vo_space(nfun, nalpha, nbeta, rhf);
  const Blocks bf = orbital_blocks(F, Cmo, s);
  const Blocks bg = orbital_blocks(Fs, Cmo, s);
  const Rot y = rotation(Y, s);
  for (int j = 0; j < K; ++j) {
    double* q = out + j * s.nrot;
    const Out Q{
        {q, s.ns, s.nc}, {q + int64_t{s.nc} * s.ns, s.nv, s.nc}, {q + int64_t{s.nc} * (s.ns + s.nv), s.nv, s.ns}};
    // Copied before anything is added to this output vector, as y is before the loop.
    const Rot x = rotation(X + j * s.nrot, s);
    if (mode < 1)
      symmetric_terms(Q, x, y, bf, bg);
    else
      one_sided_terms(Q, x, y, bf, bg);
  }
}

}  // namespace qv
