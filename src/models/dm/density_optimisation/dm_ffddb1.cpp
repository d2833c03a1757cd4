// The DDb1 functional composed from its parts by the chain rule: the bond
// term on x, the block-part energy on the block variables, and the
// one-centre term wa tr(D^2) through the blocks D(x) and their correction;
// the gradient of the last is 2 wa D in the trace convention, handed back
// through the adjoint forms of the blocks, and the Hessian product adds the
// second-order chain term (the adjoint's derivative) to the first-order one.
// Tested by tests/models/dm/ddb1_bond_term_test.cpp against central
// differences.
#include "models/dm/density_optimisation/dm_ffddb1.hpp"

#include "models/dm/density_optimisation/dm_fbb1.hpp"
#include "models/dm/density_optimisation/dm_fd0b1.hpp"
#include "models/dm/density_optimisation/dm_fddb1.hpp"
#include "models/dm/density_optimisation/dm_fddba1.hpp"
#include "models/dm/electronic/dm_num.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

constexpr double kF[10] = {1, 2, 1, 2, 2, 1, 2, 2, 2, 1};

// The blocks, pair and angle parts of the two layouts.
struct Layout {
  void (*blocks)(double*, const double*, const double*, const int32_t*, int);
  void (*forward)(double*, const double*, const double*, const double*, const int32_t*, int);
  void (*adjoint)(const double*, double*, const double*, const double*, const int32_t*, int);
  void (*second)(const double*, double*, const double*, const double*, const double*, const int32_t*, int);
  void (*bond)(double*, double*, const double*, const double*, const double*, const double*, const double*,
               const int32_t*, int);
  void (*bond_hv)(double*, const double*, const double*, const double*, const double*, const double*, const double*,
                  const int32_t*, int);
  int form;
};

const Layout kAtom{dm_fDDb1, dm_fxDDb1, dm_gDDb1, dm_yDDb1, dm_fbb1, dm_gbb1, 0};
const Layout kPair{dm_fDDba1, dm_fxDDba1, dm_gDDba1, dm_yDDba1, dm_fbba1, dm_gbba1, 1};

int length(const int32_t* o, int n, int form, int flags) {
  const int n1 = dm_n1(o, n);
  return dm_nt(n, n1, form) + (flags ? n + 9 * n1 : 0);
}

void value(const Layout& L, double* f, double* g, const double* x, const double* bd, const double* q, const double* R,
           double a, double b, const double* wa, const double* wb, const int32_t* o, int n, int flags) {
  const int n1 = dm_n1(o, n), nt = dm_nt(n, n1, L.form), B = n + 9 * n1;
  f[0] = 0;
  for (int k = 0, len = length(o, n, L.form, flags); k < len; ++k) g[k] = 0;
  L.bond(f, g, x, bd, R, wa + n, wb, o, n);
  dm_f00b1(f, g + nt, x + nt, q, o, n, a, b, flags);
  double* D = arena_alloc<double>(2 * B);
  double* G = D + B;
  L.blocks(D, x, R, o, n);
  dm_fD0b1(D, x + nt, q, o, n, flags);
  dm_ffDD(f, D, wa, o, n);
  dm_fgDD(G, D, wa, o, n);
  L.adjoint(G, g, x, R, o, n);
  dm_gD0b1(G, g + nt, x + nt, q, o, n, flags);
  arena_free(D);
}

void product(const Layout& L, double* Hv, const double* x, const double* v, const double* bd, const double* q,
             const double* R, double a, double b, const double* wa, const double* wb, const int32_t* o, int n,
             int flags) {
  const int n1 = dm_n1(o, n), nt = dm_nt(n, n1, L.form), B = n + 9 * n1;
  for (int k = 0, len = length(o, n, L.form, flags); k < len; ++k) Hv[k] = 0;
  L.bond_hv(Hv, x, v, bd, R, wa + n, wb, o, n);
  dm_fx00b1(Hv + nt, x + nt, v + nt, q, o, n, a, b, flags);
  double* D = arena_alloc<double>(4 * B);
  double *Dv = D + B, *G = D + 2 * B, *Gv = D + 3 * B;
  L.blocks(D, x, R, o, n);
  dm_fD0b1(D, x + nt, q, o, n, flags);
  L.forward(Dv, x, v, R, o, n);
  dm_fxD0b1(Dv, x + nt, v + nt, q, o, n, flags);
  dm_fgDD(G, D, wa, o, n);
  dm_fgDD(Gv, Dv, wa, o, n);
  L.adjoint(Gv, Hv, x, R, o, n);
  L.second(G, Hv, x, v, R, o, n);
  dm_gD0b1(Gv, Hv + nt, x + nt, q, o, n, flags);
  dm_yD0b1(G, Hv + nt, v + nt, q, o, n, flags);
  arena_free(D);
}

}  // namespace

void dm_ffDDb1(double* f, double* g, const double* x, const double* bd, const double* q, const double* R, double a,
               double b, const double* wa, const double* wb, const int32_t* o, int n, int flags) {
  value(kAtom, f, g, x, bd, q, R, a, b, wa, wb, o, n, flags);
}

void dm_fgDDb1(double* Hv, const double* x, const double* v, const double* bd, const double* q, const double* R,
               double a, double b, const double* wa, const double* wb, const int32_t* o, int n, int flags) {
  product(kAtom, Hv, x, v, bd, q, R, a, b, wa, wb, o, n, flags);
}

void dm_fhDDb1(double* T, const double* x, const double* z, const double* y, const double* bd, const double* q,
               const double* R, const double* wa, const double* wb, const int32_t* o, int n, int flags) {
  // d/dy [J^T G_z + (d2D z)^T G] = J^T G_zy + (d2D y)^T G_z + (d2D z)^T G_y + (d3D z y)^T G, G = 2 wa D;
  // the correction is quadratic, so it has no third term.
  const int n1 = dm_n1(o, n), nt = dm_nt(n, n1, 0), B = n + 9 * n1;
  for (int k = 0, len = length(o, n, 0, flags); k < len; ++k) T[k] = 0;
  dm_ybb1(T, x, z, y, bd, R, wa + n, wb, o, n);
  double* D = arena_alloc<double>(8 * B);
  double *Dz = D + B, *Dy = D + 2 * B, *Dzy = D + 3 * B;
  double *G = D + 4 * B, *Gz = D + 5 * B, *Gy = D + 6 * B, *Gzy = D + 7 * B;
  dm_fDDb1(D, x, R, o, n);
  dm_fD0b1(D, x + nt, q, o, n, flags);
  dm_fxDDb1(Dz, x, z, R, o, n);
  dm_fxD0b1(Dz, x + nt, z + nt, q, o, n, flags);
  dm_fxDDb1(Dy, x, y, R, o, n);
  dm_fxD0b1(Dy, x + nt, y + nt, q, o, n, flags);
  dm_fxxDDb1(Dzy, x, z, y, R, o, n);
  dm_fxxD0b1(Dzy, z + nt, y + nt, q, o, n, flags);
  dm_fgDD(G, D, wa, o, n);
  dm_fgDD(Gz, Dz, wa, o, n);
  dm_fgDD(Gy, Dy, wa, o, n);
  dm_fgDD(Gzy, Dzy, wa, o, n);
  dm_gDDb1(Gzy, T, x, R, o, n);
  dm_yDDb1(Gz, T, x, y, R, o, n);
  dm_yDDb1(Gy, T, x, z, R, o, n);
  dm_yxDDb1(G, T, x, z, y, R, o, n);
  dm_gD0b1(Gzy, T + nt, x + nt, q, o, n, flags);
  dm_yD0b1(Gz, T + nt, y + nt, q, o, n, flags);
  dm_yD0b1(Gy, T + nt, z + nt, q, o, n, flags);
  arena_free(D);
}

namespace {

// The corrected blocks D of x and, when z is given, their derivative D_z
// along z, with G = 2 wa D and G_z = 2 wa D_z; the block part never sees R.
struct Blocks {
  double *D, *Dz, *G, *Gz;
  Blocks(const double* x, const double* z, const double* q, const double* R, const double* wa, const int32_t* o, int n,
         int flags) {
    const int nt = dm_nt(n, dm_n1(o, n), 0), B = n + 9 * dm_n1(o, n);
    D = arena_alloc<double>(4 * B);
    Dz = D + B, G = D + 2 * B, Gz = D + 3 * B;
    dm_fDDb1(D, x, R, o, n);
    dm_fD0b1(D, x + nt, q, o, n, flags);
    dm_fgDD(G, D, wa, o, n);
    if (!z) return;
    dm_fxDDb1(Dz, x, z, R, o, n);
    dm_fxD0b1(Dz, x + nt, z + nt, q, o, n, flags);
    dm_fgDD(Gz, Dz, wa, o, n);
  }
  ~Blocks() { arena_free(D); }
  Blocks(const Blocks&) = delete;
  Blocks& operator=(const Blocks&) = delete;
};

int bond_values(const int32_t* o, int n) {
  const int n1 = dm_n1(o, n);
  return n * (n - 1) / 2 + n1 * (n1 - 1) / 2;
}

}  // namespace

// z . grad F = z . grad E_bb + D_z . G (+ the block energy, free of R).
void dm_ffDDb1g(double* p, const double* z, const double* x, const double* bd, const double* q, const double* R,
                const double* wa, const double* wb, const int32_t* o, int n, int flags) {
  const Blocks k(x, z, q, R, wa, o, n, flags);
  dm_fbb1g(p, z, x, bd, R, wb, o, n);
  dm_gDDb1g(p, k.G, z, x, R, o, n);
  dm_fDDb1g(p, k.Gz, x, R, o, n);
}

// The second derivative of D_z . 2 wa D adds the two cross terms
// (dD_z/dR_a) . 2 wa (dD/dR_b), formed from the coordinate rows of both.
void dm_ffDDb1h(double* P, const double* z, const double* x, const double* bd, const double* q, const double* R,
                const double* wa, const double* wb, const int32_t* o, int n, int flags) {
  const int n3 = 3 * n, B = n + 9 * dm_n1(o, n);
  const Blocks k(x, z, q, R, wa, o, n, flags);
  dm_fbb1h(P, z, x, bd, R, wb, o, n);
  dm_gDDb1h(P, k.G, z, x, R, o, n);
  dm_fDDb1h(P, k.Gz, x, R, o, n);
  double* DR = arena_alloc<double>(2 * size_t(n3) * B);
  double* ER = DR + size_t(n3) * B;
  dm_fDDb1x(DR, x, R, o, n);
  dm_fxDDb1x(ER, x, z, R, o, n);
  for (int a = 0; a < n3; ++a) dm_fgDD(ER + size_t(a) * B, ER + size_t(a) * B, wa, o, n);
  dm_wD0(ER, o, n, n3);
  for (int a = 0; a < n3; ++a)
    for (int c = 0; c <= a; ++c) {
      const double *Da = DR + size_t(a) * B, *Dc = DR + size_t(c) * B;
      const double *Ea = ER + size_t(a) * B, *Ec = ER + size_t(c) * B;
      double s = 0;
      for (int m = 0; m < B; ++m) s += Da[m] * Ec[m] + Dc[m] * Ea[m];
      P[size_t(a) * (a + 1) / 2 + c] += s;
    }
  arena_free(DR);
}

// d(grad F)/dR_a = d(grad E_bb)/dR_a + (dJ/dR_a)^T G + J^T 2 wa dD/dR_a, J
// the Jacobian of the corrected blocks over x.
void dm_ffDDb1x(double* X, const double* x, const double* bd, const double* db, const double* q, const double* R,
                const double* wa, const double* wb, const int32_t* o, int n, int flags) {
  const int n3 = 3 * n, n1 = dm_n1(o, n), nt = dm_nt(n, n1, 0), B = n + 9 * n1;
  const int L = length(o, n, 0, flags), nb = bond_values(o, n);
  const Blocks k(x, nullptr, q, R, wa, o, n, flags);
  dm_fbb1x(X, x, bd, R, wb, o, L, n);
  if (db)
    for (int a = 0; a < n3; ++a) dm_fbb1b(X + size_t(a) * L, x, db + size_t(a) * nb, R, wb, o, n);
  dm_gDDb1x(k.G, X, x, R, o, L, n);
  double* DR = arena_alloc<double>(size_t(n3) * B + B);
  double* W = DR + size_t(n3) * B;
  dm_fDDb1x(DR, x, R, o, n);
  for (int a = 0; a < n3; ++a) {
    double* row = X + size_t(a) * L;
    dm_fgDD(W, DR + size_t(a) * B, wa, o, n);
    dm_gDDb1(W, row, x, R, o, n);
    dm_gD0b1(W, row + nt, x + nt, q, o, n, flags);
  }
  arena_free(DR);
}

// H z = H_bb z + J^T G_z + (second-order chain term)^T G (+ the block
// energy's product, free of R); each factor's coordinate derivative in turn.
void dm_fgDDb1x(double* Y, const double* x, const double* z, const double* bd, const double* db, const double* q,
                const double* R, const double* wa, const double* wb, const int32_t* o, int n, int flags) {
  const int n3 = 3 * n, n1 = dm_n1(o, n), nt = dm_nt(n, n1, 0), B = n + 9 * n1;
  const int L = length(o, n, 0, flags), nb = bond_values(o, n);
  const Blocks k(x, z, q, R, wa, o, n, flags);
  dm_gbb1x(Y, x, z, bd, R, wb, o, L, n);
  if (db)
    for (int a = 0; a < n3; ++a) dm_gbb1b(Y + size_t(a) * L, z, db + size_t(a) * nb, R, wb, o, n);
  dm_gDDb1x(k.Gz, Y, x, R, o, L, n);
  dm_yDDb1x(k.G, Y, x, z, R, o, L, n);
  double* DR = arena_alloc<double>(2 * size_t(n3) * B + B);
  double *ER = DR + size_t(n3) * B, *W = ER + size_t(n3) * B;
  dm_fDDb1x(DR, x, R, o, n);
  dm_fxDDb1x(ER, x, z, R, o, n);
  for (int a = 0; a < n3; ++a) {
    double* row = Y + size_t(a) * L;
    dm_fgDD(W, ER + size_t(a) * B, wa, o, n);
    dm_gDDb1(W, row, x, R, o, n);
    dm_gD0b1(W, row + nt, x + nt, q, o, n, flags);
    dm_fgDD(W, DR + size_t(a) * B, wa, o, n);
    dm_yDDb1(W, row, x, z, R, o, n);
    dm_yD0b1(W, row + nt, z + nt, q, o, n, flags);
  }
  arena_free(DR);
}

void dm_ffDDba1(double* f, double* g, const double* x, const double* bd, const double* q, const double* R, double a,
                double b, const double* wa, const double* wb, const int32_t* o, int n, int flags) {
  value(kPair, f, g, x, bd, q, R, a, b, wa, wb, o, n, flags);
}

void dm_fgDDba1(double* Hv, const double* x, const double* v, const double* bd, const double* q, const double* R,
                double a, double b, const double* wa, const double* wb, const int32_t* o, int n, int flags) {
  product(kPair, Hv, x, v, bd, q, R, a, b, wa, wb, o, n, flags);
}

void dm_ffDD(double* f, const double* D, const double* wa, const int32_t* o, int n) {
  for (int k = 0, i = 0; k < n; i += o[k] ? 10 : 1, ++k) {
    double t = 0;
    if (o[k])
      for (int m = 0; m < 10; ++m) t += kF[m] * D[i + m] * D[i + m];
    else
      t = D[i] * D[i];
    f[0] += wa[k] * t;
  }
}

void dm_fgDD(double* G, const double* D, const double* wa, const int32_t* o, int n) {
  for (int k = 0, i = 0; k < n; i += o[k] ? 10 : 1, ++k)
    for (int m = 0; m < (o[k] ? 10 : 1); ++m) G[i + m] = 2 * wa[k] * D[i + m];
}

void dm_wD0(double* G, const int32_t* o, int n, int m) {
  const int B = n + 9 * dm_n1(o, n);
  for (int v = 0; v < m; ++v)
    for (int k = 0, i = v * B; k < n; i += o[k] ? 10 : 1, ++k)
      if (o[k])
        for (int e : {1, 3, 4, 6, 7, 8}) G[i + e] *= 2;
}

}  // namespace qv
