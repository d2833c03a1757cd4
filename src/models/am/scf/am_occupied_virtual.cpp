// Occupied-virtual corrections of the AM model. After the SCF over the o
// functions the Fock couplings of its closed (c) and open (s) orbitals with
// a virtual set (u: the v functions, in the full form also the o-space
// virtual orbitals) are divided by canonical orbital-energy differences:
//   T_uc = -F_uc / (e_u - e_c),  T_us = -F_us / (e_u - e_s),  T_sc likewise,
//   E += Eso + 2 sum T_uc F_uc + sum T_us F_us,
// F_uc from the spin-averaged Fock matrix, F_us from the alpha and F_sc
// from the beta one (all in the orthonormal basis X^T F X). The derivatives
// follow from E(T(F)) at stationary T: the correction densities (the
// second-order density blocks of the perturbation) in the canonical basis,
// rotated back to the orbitals of C and taken to the function basis; Z and
// W add the response of the Fock matrices to the SCF density.
//
// Tests: tests/models/am/am_occupied_virtual_test.cpp (dE/dh, dE/dX, dE/dC
// against central differences; Nv = 0 and closed-shell edges) and the
// corrected AM1 variants' gradients against differences of the energy.
#include "models/am/scf/am_occupied_virtual.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "models/am/scf/am_four_index_contractions.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

enum class Form { kFull, kVirtual, kZeroth, kOrthonormal };

struct Ov {
  Form form;
  int N, No, Nv, Na, Nb, Ns, Nu, u0;  // u0: first virtual orbital of the extended orbital set
  int64_t nh, nn;
};

// C = alpha op(A) op(B) + beta C (full; packed A or B square).
void mm(const double* A, int ca, const double* B, int cb, double* C, int n, int k, int m, double alpha, double beta) {
  if (n <= 0 || m <= 0) return;
  if (k <= 0) {
    if (beta == 0.0) clear(C, int64_t{n} * m, 0.0);
    else scale(C, int64_t{n} * m, beta);
    return;
  }
  mulmm(A, B, C, n, k, m, alpha, beta, ca, cb, kStoreFull);
}

// Full symmetric N x N to packed and back.
void pack(double* P, const double* F, int n) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) P[packed_index(i, j)] = F[i + int64_t{n} * j];
}
void unpack(double* F, const double* P, int n) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) F[i + int64_t{n} * j] = P[packed_index(i, j)];
}

// B <- B U with U, eps the eigenpairs of B^T M B (M full N x N, B N x m);
// scratch N m + m m + m(m+1)/2.
void canonical(const double* M, double* B, double* U, double* eps, int N, int m, double* s) {
  if (m <= 0) return;
  double* MB = s;
  double* P = s + int64_t{N} * m;
  double* Pp = P + int64_t{m} * m;
  mm(M, kStoreFull, B, kStoreFull, MB, N, N, m, 1.0, 0.0);
  mm(B, kStoreTransposed, MB, kStoreFull, P, m, N, m, 1.0, 0.0);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j <= i; ++j) Pp[packed_index(i, j)] = 0.5 * (P[i + int64_t{m} * j] + P[j + int64_t{m} * i]);
  jacdiag(Pp, U, eps, m, 0);
  ordev(U, eps, m, m, 1);
  copy(MB, B, int64_t{N} * m);
  mm(MB, kStoreFull, U, kStoreFull, B, N, m, m, 1.0, 0.0);
}

// Fv (rows x cols) = Br^T M Bc.
void coupling(double* Fv, const double* Br, const double* M, const double* Bc, int N, int rows, int cols, double* s) {
  mm(M, kStoreFull, Bc, kStoreFull, s, N, N, cols, 1.0, 0.0);
  mm(Br, kStoreTransposed, s, kStoreFull, Fv, rows, N, cols, 1.0, 0.0);
}

// T = -F / (er - ec); a zero difference drops the pair (counted).
int amplitudes(double* T, const double* F, const double* er, const double* ec, int rows, int cols) {
  int skipped = 0;
  for (int c = 0; c < cols; ++c)
    for (int r = 0; r < rows; ++r) {
      const double d = er[r] - ec[c];
      const int64_t at = r + int64_t{rows} * c;
      if (d == 0.0) {
        T[at] = 0.0;
        ++skipped;
      } else {
        T[at] = -F[at] / d;
      }
    }
  return skipped;
}

// D(r0 + i, c0 + j) = D(c0 + j, r0 + i) += x A(i, j) (A rows x cols).
void put_sym(double* D, int N, int r0, int c0, const double* A, int rows, int cols, double x) {
  for (int j = 0; j < cols; ++j)
    for (int i = 0; i < rows; ++i) {
      const double v = x * A[i + int64_t{rows} * j];
      D[(r0 + i) + int64_t{N} * (c0 + j)] += v;
      if (r0 != c0) D[(c0 + j) + int64_t{N} * (r0 + i)] += v;
    }
}
// D(b0.., b0..) += x op(A) op(A)^T: code 1 A A^T (A m x k), -1 A^T A (A k x m).
void put_square(double* D, int N, int b0, const double* A, int m, int k, int code, double x, double* s) {
  if (m <= 0 || k <= 0) return;
  if (code == kStoreFull)
    mm(A, kStoreFull, A, kStoreTransposed, s, m, k, m, 1.0, 0.0);
  else
    mm(A, kStoreTransposed, A, kStoreFull, s, m, k, m, 1.0, 0.0);
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < m; ++i) D[(b0 + i) + int64_t{N} * (b0 + j)] += x * s[i + int64_t{m} * j];
}

// Places an m x m block U at (b0, b0) of the N x N R.
void put_block(double* R, int N, int b0, const double* U, int m) {
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < m; ++i) R[(b0 + i) + int64_t{N} * (b0 + j)] = U[i + int64_t{m} * j];
}

// D <- Q D Q^T (full N x N), s N x N scratch.
void rotate(double* D, const double* Q, int N, double* s) {
  mm(Q, kStoreFull, D, kStoreFull, s, N, N, N, 1.0, 0.0);
  mm(s, kStoreFull, Q, kStoreTransposed, D, N, N, N, 1.0, 0.0);
}

void correction(Form form, const double* h, const double* V4, const double* F0, const double* Dref, const double* X,
                const double* C, double* Da, double* Db, double* D0, double* W, double* Z, double* E, int* nfail,
                int Na, int Nb, int No, int Nv, int coulomb, int print) {
  Ov o{form, No + Nv, No, Nv, Na, Nb, Na - Nb, 0, 0, 0, 0};
  const bool full = form == Form::kFull, zeroth = form == Form::kZeroth || form == Form::kOrthonormal;
  const bool ortho = form == Form::kOrthonormal;
  const int N = o.N, Ns = o.Ns;
  o.Nu = full ? N - Na : Nv;
  o.u0 = full ? Na : No;
  o.nh = packed_size(N);
  o.nn = int64_t{N} * N;
  const int Nu = o.Nu;
  const int64_t nh = o.nh, nn = o.nn;
  const int mx = std::max({Nb, Ns, Nu, 1});

  enum { kJ, kKa, kKb, kFa, kFb, kXi, kFpa, kFpb, kFbar, kF0p, kCe, kCc, kCsa, kCsb, kCu, kUc, kUa, kUb, kUu, kEc,
         kEa, kEb, kEu, kFso, kFus, kFuc, kTso, kTus, kTuc, kDa, kDb, kD0, kRa, kRb, kS1, kS2, kCount };
  int64_t size[kCount] = {};
  size[kJ] = size[kKa] = size[kKb] = size[kFa] = size[kFb] = nh;
  size[kXi] = size[kFpa] = size[kFpb] = size[kFbar] = size[kF0p] = size[kCe] = nn;
  size[kCc] = int64_t{N} * Nb;
  size[kCsa] = size[kCsb] = int64_t{N} * Ns;
  size[kCu] = int64_t{N} * Nu;
  size[kUc] = int64_t{Nb} * Nb;
  size[kUa] = size[kUb] = int64_t{Ns} * Ns;
  size[kUu] = int64_t{Nu} * Nu;
  size[kEc] = Nb, size[kEa] = size[kEb] = Ns, size[kEu] = Nu;
  size[kFso] = size[kTso] = int64_t{Ns} * Nb;
  size[kFus] = size[kTus] = int64_t{Nu} * Ns;
  size[kFuc] = size[kTuc] = int64_t{Nu} * Nb;
  size[kDa] = size[kDb] = size[kD0] = size[kRa] = size[kRb] = nn;
  size[kS1] = std::max<int64_t>(nn, int64_t{N} * mx + int64_t{mx} * mx + packed_size(mx));
  size[kS2] = nn;
  double* p[kCount];
  double* block = arena_carve(p, kCount, [&](int k) { return size[k]; });
  double *J = p[kJ], *Ka = p[kKa], *Kb = p[kKb], *Fa = p[kFa], *Fb = p[kFb];
  double *Xi = p[kXi], *Fpa = p[kFpa], *Fpb = p[kFpb], *Fbar = p[kFbar], *F0p = p[kF0p], *Ce = p[kCe];
  double *Cc = p[kCc], *Csa = p[kCsa], *Csb = p[kCsb], *Cu = p[kCu];
  double *Uc = p[kUc], *Ua = p[kUa], *Ub = p[kUb], *Uu = p[kUu];
  double *ec = p[kEc], *ea = p[kEa], *eb = p[kEb], *eu = p[kEu];
  double *Fso = p[kFso], *Fus = p[kFus], *Fuc = p[kFuc], *Tso = p[kTso], *Tus = p[kTus], *Tuc = p[kTuc];
  double *dDa = p[kDa], *dDb = p[kDb], *dD0 = p[kD0], *Ra = p[kRa], *Rb = p[kRb];
  double *s1 = p[kS1], *s2 = p[kS2];

  // The transformation: X, or the unit matrix in the orthonormal form.
  if (ortho) {
    clear(Xi, nn, 0.0);
    for (int i = 0; i < N; ++i) Xi[i + int64_t{N} * i] = 1.0;
    X = Xi;
  }
  // Ce: the unit matrix with C in its leading No x No block.
  clear(Ce, nn, 0.0);
  for (int i = 0; i < N; ++i) Ce[i + int64_t{N} * i] = 1.0;
  for (int j = 0; j < No; ++j)
    for (int i = 0; i < No; ++i) Ce[i + int64_t{N} * j] = C[i + int64_t{No} * j];

  // 1-2: SCF densities and Fock matrices (function basis; the orthonormal
  // form about Dref with F0 in h's place).
  auto density = [&](double* D, int m) {
    mm(X, kStoreFull, C, kStoreFull, s1, N, No, m, 1.0, 0.0);  // X_o C_m
    clear(D, nh, 0.0);
    if (m > 0) mulmm(s1, s1, D, N, m, N, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
    if (ortho) add(D, Dref, nh, -1.0);
  };
  auto fock = [&](double* Ga, double* Gb, const double* A, const double* B) {
    if (ortho && coulomb) {
      for (int64_t k = 0; k < nh; ++k) s2[k] = A[k] + B[k];
      am_FJn4_1p(Ga, s2, V4, N);
      copy(Gb, Ga, nh);
      return;
    }
    am_FJKn4_1p(J, Ga, Gb, A, B, V4, N);
    add(Ga, J, nh, 1.0);
    add(Gb, J, nh, 1.0);
  };
  density(Da, Na);
  density(Db, Nb);
  fock(Fa, Fb, Da, Db);
  const double* h0 = ortho ? F0 : h;
  add(Fa, h0, nh, 1.0);
  add(Fb, h0, nh, 1.0);
  auto to_orthonormal = [&](double* Fp, const double* Fpk) {
    mm(Fpk, kStorePacked, X, kStoreFull, s1, N, N, N, 1.0, 0.0);
    mm(X, kStoreTransposed, s1, kStoreFull, Fp, N, N, N, 1.0, 0.0);
  };
  to_orthonormal(Fpa, Fa);
  to_orthonormal(Fpb, Fb);
  for (int64_t k = 0; k < nn; ++k) Fbar[k] = 0.5 * (Fpa[k] + Fpb[k]);
  if (zeroth) to_orthonormal(F0p, F0);

  // 3-4: orbital blocks, canonical in their own blocks.
  clear(Cc, size[kCc], 0.0);
  clear(Csa, size[kCsa], 0.0);
  clear(Cu, size[kCu], 0.0);
  for (int j = 0; j < Nb; ++j) copy(Cc + int64_t{N} * j, C + int64_t{No} * j, No);
  for (int j = 0; j < Ns; ++j) copy(Csa + int64_t{N} * j, C + int64_t{No} * (Nb + j), No);
  const int nuo = full ? No - Na : 0;  // o-space virtual orbitals in the virtual set
  for (int j = 0; j < nuo; ++j) copy(Cu + int64_t{N} * j, C + int64_t{No} * (Na + j), No);
  for (int j = 0; j < Nv; ++j) Cu[(No + j) + int64_t{N} * (nuo + j)] = 1.0;
  copy(Csb, Csa, size[kCsa]);
  const double* Mc = zeroth ? F0p : Fbar;
  canonical(Mc, Cc, Uc, ec, N, Nb, s1);
  canonical(zeroth ? F0p : Fpa, Csa, Ua, ea, N, Ns, s1);
  if (full) {
    canonical(Fpb, Csb, Ub, eb, N, Ns, s1);
  } else {
    copy(Csb, Csa, size[kCsa]);
    copy(Ub, Ua, size[kUa]);
    copy(eb, ea, Ns);
  }
  canonical(Mc, Cu, Uu, eu, N, Nu, s1);

  // 5-6: orbital energies and their order.
  if (print) {
    if (Nb > 0) std::printf(" eo=%11.8lf\n", ec[Nb - 1]);
    if (full && Ns > 0) std::printf(" eb=%11.8lf\n ea=%11.8lf\n", eb[0], ea[Ns - 1]);
    if (!full && Ns > 0) std::printf(" es=%11.8lf\n", ea[Ns - 1]);
    if (full && Nu > 0) std::printf(" ev=%11.8lf\n", eu[0]);
    if (!full && Nu > 0) std::printf(" ev=%11.8lf %11.8lf\n", eu[0], eu[Nu - 1]);
  }
  if (nfail) {
    bool bad = Nb > 0 && Nu > 0 && ec[Nb - 1] >= eu[0];
    bad = bad || (Nu > 0 && Ns > 0 && ea[Ns - 1] >= eu[0]);
    if (full) bad = bad || (Nb > 0 && Ns > 0 && ec[Nb - 1] >= eb[0]);
    if (bad) *nfail += 2;
  }

  // 7-9: couplings, amplitudes, energies.
  int skipped = 0;
  double Eso = 0.0;
  if (full) {
    coupling(Fso, Csb, Fpb, Cc, N, Ns, Nb, s1);
    skipped += amplitudes(Tso, Fso, eb, ec, Ns, Nb);
    Eso = dot(Tso, Fso, size[kFso]);
  }
  coupling(Fus, Cu, Fpa, Csa, N, Nu, Ns, s1);
  coupling(Fuc, Cu, Fbar, Cc, N, Nu, Nb, s1);
  skipped += amplitudes(Tus, Fus, eu, ea, Nu, Ns);
  skipped += amplitudes(Tuc, Fuc, eu, ec, Nu, Nb);
  const double Evo = 2.0 * dot(Tuc, Fuc, size[kFuc]), Evs = dot(Tus, Fus, size[kFus]);
  *E += Eso + Evo + Evs;
  if (skipped > 0) std::printf(" AM occupied-virtual correction: %d pairs of equal orbital energies left out\n", skipped);
  if (print) {
    if (full) std::printf(" Eso=%16.10lf\n", Eso);
    std::printf(" Evo=%16.10lf\n Evs=%16.10lf\n E  =%16.10lf\n", Evo, Evs, *E);
    std::fflush(stdout);
  }

  // 10: correction densities in the canonical orbital basis.
  const int c0 = 0, s0 = Nb, u0 = o.u0;
  clear(dDa, nn, 0.0);
  clear(dDb, nn, 0.0);
  clear(dD0, nn, 0.0);
  put_sym(dDa, N, u0, c0, Tuc, Nu, Nb, 1.0);
  put_sym(dDb, N, u0, c0, Tuc, Nu, Nb, 1.0);
  put_sym(dDa, N, u0, s0, Tus, Nu, Ns, 1.0);
  if (!zeroth) {
    for (double* D : {dDa, dDb}) {
      put_square(D, N, u0, Tuc, Nu, Nb, kStoreFull, 1.0, s1);
      put_square(D, N, u0, Tus, Nu, Ns, kStoreFull, 0.5, s1);
      put_square(D, N, c0, Tuc, Nb, Nu, kStoreTransposed, -1.0, s1);
    }
    put_square(dDa, N, s0, Tus, Ns, Nu, kStoreTransposed, -1.0, s1);
    if (full) {
      put_square(dDa, N, c0, Tso, Nb, Ns, kStoreTransposed, -0.5, s1);
      put_square(dDb, N, c0, Tso, Nb, Ns, kStoreTransposed, -0.5, s1);
      put_sym(dDb, N, s0, c0, Tso, Ns, Nb, 1.0);
      put_square(dDb, N, s0, Tso, Ns, Nb, kStoreFull, 1.0, s1);
    }
  } else {
    put_square(dD0, N, u0, Tuc, Nu, Nb, kStoreFull, 2.0, s1);
    put_square(dD0, N, u0, Tus, Nu, Ns, kStoreFull, 1.0, s1);
    put_square(dD0, N, c0, Tuc, Nb, Nu, kStoreTransposed, -2.0, s1);
    put_square(dD0, N, s0, Tus, Ns, Nu, kStoreTransposed, -1.0, s1);
  }

  // 11-12: back to the orbitals of C (R), then to the orthonormal basis
  // (Ce); Z from the Fock matrices that the blocks were coupled through.
  for (double* R : {Ra, Rb}) {
    clear(R, nn, 0.0);
    for (int i = 0; i < N; ++i) R[i + int64_t{N} * i] = 1.0;
    put_block(R, N, c0, Uc, Nb);
    put_block(R, N, u0, Uu, Nu);
  }
  put_block(Ra, N, s0, Ua, Ns);
  put_block(Rb, N, s0, Ub, Ns);
  clear(Z, int64_t{No} * No, 0.0);
  auto to_basis = [&](double* D, const double* R, const double* Fp) {
    rotate(D, R, N, s2);  // R D R^T
    mm(Ce, kStoreFull, D, kStoreFull, s2, N, N, N, 1.0, 0.0);  // M = Ce D
    mm(Fp, kStoreFull, s2, kStoreFull, s1, N, N, N, 2.0, 0.0);
    for (int j = 0; j < No; ++j)
      for (int i = 0; i < No; ++i) Z[i + int64_t{No} * j] += s1[i + int64_t{N} * j];
    mm(s2, kStoreFull, Ce, kStoreTransposed, D, N, N, N, 1.0, 0.0);
  };
  to_basis(dDa, Ra, Fpa);
  to_basis(dDb, Rb, Fpb);
  if (zeroth) to_basis(dD0, Ra, F0p);

  // 13: to the function basis, and W.
  if (W) clear(W, nn, 0.0);
  auto to_functions = [&](double* Dout, const double* D, const double* Fk) {
    mm(X, kStoreFull, D, kStoreFull, s1, N, N, N, 1.0, 0.0);  // X D
    mm(s1, kStoreFull, X, kStoreTransposed, s2, N, N, N, 1.0, 0.0);
    pack(Dout, s2, N);
    if (W) mm(Fk, kStorePacked, s1, kStoreFull, W, N, N, N, 2.0, 1.0);
  };
  to_functions(Da, dDa, Fa);
  to_functions(Db, dDb, Fb);
  if (zeroth) to_functions(D0, dD0, F0);

  // 14-15: the Fock matrices' response to the SCF density.
  fock(Ka, Kb, Da, Db);
  auto response = [&](const double* G, int m) {
    if (m <= 0) return;
    if (ortho) {
      // Z(:, 0:m) += 2 G_oo C(:, 0:m)
      unpack(s2, G, N);
      mulmm_ld(s2, N, kStoreFull, C, No, kStoreFull, Z, No, No, No, m, 2.0, 1.0);
      return;
    }
    mm(G, kStorePacked, X, kStoreFull, s1, N, N, No, 1.0, 0.0);  // (G X)(:, 0:No)
    mm(s1, kStoreFull, C, kStoreFull, s2, N, No, m, 1.0, 0.0);   // Y, N x m
    mm(s2, kStoreFull, C, kStoreTransposed, W, N, m, No, 2.0, 1.0);
    mm(X, kStoreTransposed, s2, kStoreFull, Z, No, N, m, 2.0, 1.0);
  };
  response(Ka, Na);
  response(Kb, Nb);
  arena_free(block);
}

}  // namespace

void am_EvoN4_1p(const double* h, const double* V4, const double* X, const double* C, double* Da, double* Db,
                 double* W, double* Z, double* E, int* nfail, int Na, int Nb, int No, int Nv, int print) {
  correction(Form::kFull, h, V4, nullptr, nullptr, X, C, Da, Db, nullptr, W, Z, E, nfail, Na, Nb, No, Nv, 0, print);
}

void am_Evo1N4_1p(const double* h, const double* V4, const double* X, const double* C, double* Da, double* Db,
                  double* W, double* Z, double* E, int* nfail, int Na, int Nb, int No, int Nv, int print) {
  correction(Form::kVirtual, h, V4, nullptr, nullptr, X, C, Da, Db, nullptr, W, Z, E, nfail, Na, Nb, No, Nv, 0,
             print);
}

void am_Evo0N4_1p(const double* h, const double* V4, const double* F0, const double* X, const double* C, double* Da,
                  double* Db, double* D0, double* W, double* Z, double* E, int* nfail, int Na, int Nb, int No, int Nv,
                  int print) {
  correction(Form::kZeroth, h, V4, F0, nullptr, X, C, Da, Db, D0, W, Z, E, nfail, Na, Nb, No, Nv, 0, print);
}

void am_Evo0N4s_1p(const double* V4, const double* F0, const double* Dref, const double* C, double* Da, double* Db,
                   double* D0, double* Z, double* E, int* nfail, int Na, int Nb, int No, int Nv, int coulomb,
                   int print) {
  correction(Form::kOrthonormal, nullptr, V4, F0, Dref, nullptr, C, Da, Db, D0, nullptr, Z, E, nfail, Na, Nb, No, Nv,
             coulomb, print);
}

}  // namespace qv
