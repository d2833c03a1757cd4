// Harmonic rotation matrices of degrees 0..3. Degree 1 is R with positions
// (z, x, y). Degrees 2 and 3: M_l = F_l(R, ..., R) with the multilinear forms
//   F2(A, B)(x_i x_j, q)       = sum over (k1, k2) giving q of A(i, k1) B(j, k2),
//   F3(A, B, C)(x_i x_j x_m, q) = sum over (k1, k2, k3) giving q of
//                                 A(i, k1) B(j, k2) C(m, k3),
// the expansion of (A x)_i (B x)_j [(C x)_m]; derivative blocks by the product
// rule over all placements of the derivative blocks of R, then
// H = C_l S D_l^T with two small products. Tested in
// tests/integrals/auxiliary/harmonic_rotation_test.cpp against CLLrot, z rotations and
// finite differences along the frame of a vector.
#include "integrals/auxiliary/harmonic_rotation.hpp"

#include "integrals/auxiliary/angular_index.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

// Factors of the degree-2 and degree-3 monomials in cartlist order.
constexpr int kRow2[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};
constexpr int kRow3[10][3] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 1}, {0, 0, 2},
                              {0, 1, 1}, {1, 1, 2}, {0, 2, 2}, {1, 2, 2}, {0, 1, 2}};

// Position of the product x_k1 x_k2 (x_k3) in cartlist order.
constexpr int pos2(int k1, int k2) {
  const int e0 = (k1 == 0) + (k2 == 0), e1 = (k1 == 1) + (k2 == 1);
  for (int n = 0; n < 6; n++) {
    const int f0 = (kRow2[n][0] == 0) + (kRow2[n][1] == 0), f1 = (kRow2[n][0] == 1) + (kRow2[n][1] == 1);
    if (e0 == f0 && e1 == f1) return n;
  }
  return -1;
}
constexpr int pos3(int k1, int k2, int k3) {
  const int e0 = (k1 == 0) + (k2 == 0) + (k3 == 0), e1 = (k1 == 1) + (k2 == 1) + (k3 == 1);
  for (int n = 0; n < 10; n++) {
    const int* r = kRow3[n];
    const int f0 = (r[0] == 0) + (r[1] == 0) + (r[2] == 0), f1 = (r[0] == 1) + (r[1] == 1) + (r[2] == 1);
    if (e0 == f0 && e1 == f1) return n;
  }
  return -1;
}

struct Positions {
  int two[9];
  int three[27];
};
constexpr Positions make_positions() {
  Positions p{};
  for (int k = 0; k < 9; k++) p.two[k] = pos2(k / 3, k % 3);
  for (int k = 0; k < 27; k++) p.three[k] = pos3(k / 9, (k / 3) % 3, k % 3);
  return p;
}
constexpr Positions kPos = make_positions();

// C_l and D_l^T, filled on the first call of rotCll.
int init = 1;
double U2[30], V2[30], U3[70], V3[70];

// U = C_l with rows of nc (element (p, c) at nc p + c), V = D_l^T
// (element (c, p) at nh c + p, which is D_l as angular_index stores it).
void fill_tables(int l, double* U, double* V) {
  const int nh = nharm(l), nc = ncart(l);
  double C[70];
  solid_cl(l, C);
  solid_dl(l, V);
  for (int p = 0; p < nh; p++)
    for (int c = 0; c < nc; c++) U[nc * p + c] = C[p + nh * c];
}

// H (nh x nh) = C S D^T, S row-major nc x nc.
void transform(double* H, const double* S, const double* U, const double* V, int nc, int nh) {
  double T[70];
  mulmm(S, V, T, nc, nc, nh, 1.0, 0.0, kStoreTransposed, kStoreTransposed, kStoreFull);
  mulmm(U, T, H, nh, nc, nh, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
}

}  // namespace

void rot_u22(double* U, double* V) { fill_tables(2, U, V); }

void rot_u33(double* U, double* V) { fill_tables(3, U, V); }

void rot_xx(double* S, const double* A, const double* B) {
  for (int n = 0; n < 6; n++) {
    const double* a = A + 3 * kRow2[n][0];
    const double* b = B + 3 * kRow2[n][1];
    double* s = S + 6 * n;
    for (int k1 = 0; k1 < 3; k1++)
      for (int k2 = 0; k2 < 3; k2++) s[kPos.two[3 * k1 + k2]] += a[k1] * b[k2];
  }
}

void rot_xxx(double* S, const double* A, const double* B, const double* C) {
  for (int n = 0; n < 10; n++) {
    const double* a = A + 3 * kRow3[n][0];
    const double* b = B + 3 * kRow3[n][1];
    const double* c = C + 3 * kRow3[n][2];
    double* s = S + 10 * n;
    for (int k1 = 0; k1 < 3; k1++)
      for (int k2 = 0; k2 < 3; k2++) {
        const double ab = a[k1] * b[k2];
        for (int k3 = 0; k3 < 3; k3++) s[kPos.three[9 * k1 + 3 * k2 + k3]] += ab * c[k3];
      }
  }
}

void rotCll(double** H, const double* R, int L, int nd) {
  if (init) {
    rot_u22(U2, V2);
    rot_u33(U3, V3);
    init = 0;
  }
  const int nb = nd <= 0 ? 1 : (nd == 1 ? 4 : 10);
  H[0][0] = 1.0;
  if (nb > 1) clear(H[0] + 1, nb - 1, 0.0);
  if (L <= 0) return;
  // Degree 1: element p + 3m takes R(h(p), h(m)), h = (z, x, y).
  constexpr int kPerm[9] = {8, 2, 5, 6, 0, 3, 7, 1, 4};
  for (int b = 0; b < nb; b++)
    for (int e = 0; e < 9; e++) H[1][9 * b + e] = R[9 * b + kPerm[e]];
  if (L == 1) return;
  const double* R0 = R;
  double S[100];
  // Block order: value; first derivatives k; second derivatives (j, k), k <= j.
  for (int b = 0; b < nb; b++) {
    clear(S, 36, 0.0);
    if (b == 0) {
      rot_xx(S, R0, R0);
    } else if (b <= 3) {
      rot_xx(S, R + 9 * b, R0);
      rot_xx(S, R0, R + 9 * b);
    } else {
      int j = 1;
      while (packed_size(j) + 3 < b) j++;
      const int k = b - 3 - j * (j - 1) / 2;
      const double *Rj = R + 9 * j, *Rk = R + 9 * k, *Ro = R + 9 * b;
      rot_xx(S, Rk, Rj);
      rot_xx(S, Rj, Rk);
      rot_xx(S, Ro, R0);
      rot_xx(S, R0, Ro);
    }
    transform(H[2] + 25 * b, S, U2, V2, 6, 5);
  }
  if (L == 2) return;
  for (int b = 0; b < nb; b++) {
    clear(S, 100, 0.0);
    if (b == 0) {
      rot_xxx(S, R0, R0, R0);
    } else if (b <= 3) {
      const double* Rk = R + 9 * b;
      rot_xxx(S, Rk, R0, R0);
      rot_xxx(S, R0, Rk, R0);
      rot_xxx(S, R0, R0, Rk);
    } else {
      int j = 1;
      while (packed_size(j) + 3 < b) j++;
      const int k = b - 3 - j * (j - 1) / 2;
      const double *Rj = R + 9 * j, *Rk = R + 9 * k, *Ro = R + 9 * b;
      rot_xxx(S, Rk, Rj, R0);
      rot_xxx(S, Rj, Rk, R0);
      rot_xxx(S, Rk, R0, Rj);
      rot_xxx(S, Rj, R0, Rk);
      rot_xxx(S, R0, Rk, Rj);
      rot_xxx(S, R0, Rj, Rk);
      rot_xxx(S, Ro, R0, R0);
      rot_xxx(S, R0, Ro, R0);
      rot_xxx(S, R0, R0, Ro);
    }
    transform(H[3] + 49 * b, S, U3, V3, 10, 7);
  }
}

}  // namespace qv
