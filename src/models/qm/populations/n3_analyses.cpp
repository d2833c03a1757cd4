// The QM_N3 analyses of the density. A bond index is the Frobenius square
// of the pair block; turning both atoms' harmonics into the bond frame
// (dmt_dijz) is orthogonal, so the split by |m| sums to it again, and a
// function pair only counts towards sigma, pi, ... by the |m| of its two
// functions about the axis. The shell populations are sums of the density's
// diagonal over a shell, which a rotation inside the shell leaves alone.
//
// Tests: tests/models/qm/energy/n3_analyses_test.cpp (populations summing
// to the electron count of built orbitals, invariance under turns inside a
// shell, sigma and pi blocks along and across the axis, the threshold).
#include "models/qm/populations/n3_analyses.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "integrals/auxiliary/bond_frame.hpp"
#include "numlib/numerics/cubic.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/rotations.hpp"

namespace qv {
namespace {

constexpr int kMaxFunctions = 16;  // an f shell's atom: 1 + 3 + 5 + 7

// Highest shell of an atom of d functions, -1 outside 1, 4, 9, 16.
int highest_shell(int d) {
  switch (d) {
    case 1: return 0;
    case 4: return 1;
    case 9: return 2;
    case 16: return 3;
    default: return -1;
  }
}

// B (di runs of dj) = the block of the packed A with rows in atom j's
// functions and columns in atom i's.
void pair_block(double* B, const double* A, const int32_t* off, int j, int i) {
  const int dj = off[j + 1] - off[j], di = off[i + 1] - off[i];
  for (int b = 0; b < di; ++b)
    for (int a = 0; a < dj; ++a) B[a + dj * b] = A[packed_index(off[j] + a, off[i] + b)];
}

double squares(const double* B, int count) {
  double s = 0.0;
  for (int k = 0; k < count; ++k) s += B[k] * B[k];
  return s;
}

void row(const char* label, const double* v, int count) {
  std::printf("%s\n", label);
  prmat(v, 1, count, 6);
}

}  // namespace

int qm_n3_pop(const double* P, const double* S, const double* p0, const int32_t* off, const int32_t* z, int n) {
  if (S)
    std::printf("\n     atom :   charge    spin       0        1        2        3         0        1        2        3\n");
  else
    std::printf("\n     atom :   charge     0        1        2        3\n");
  for (int i = 0; i < n; ++i) {
    const int d = off[i + 1] - off[i];
    if (highest_shell(d) < 0) std::printf(" n(%d)=%d?\n", i + 1, d);
    const int lmax = d == 1 ? 0 : d == 4 ? 1 : d == 9 ? 2 : 3;
    double q[4] = {}, s[4] = {}, ref = 0.0;
    for (int k = 0; k < d; ++k) ref += p0[off[i] + k];
    // An odd block size reads no function of the next atom.
    for (int l = 0; l <= lmax; ++l)
      for (int k = std::min(l * l, d); k < std::min((l + 1) * (l + 1), d); ++k) {
        const int64_t kk = off[i] + k;
        q[l] += P[kk * (kk + 3) / 2];
        if (S) s[l] += S[kk * (kk + 3) / 2];
      }
    double Q = 0.0, spin = 0.0;
    for (int l = 0; l <= lmax; ++l) Q += q[l], spin += s[l];
    std::printf(" %4d %3d : %9.6lf ", i + 1, z[i], ref - Q);
    if (S) std::printf("%9.6lf ", spin);
    for (int l = 0; l <= lmax; ++l) std::printf(" %8.5lf", q[l]);
    if (S) {
      for (int l = lmax + 1; l <= 3; ++l) std::printf("         ");
      std::printf(" ");
      for (int l = 0; l <= lmax; ++l) std::printf(" %8.5lf", s[l]);
    }
    std::printf("\n");
  }
  return std::fflush(stdout);
}

void qm_bondmm(double* acc, const double* B, int lb, int la) {
  if (la < 0 || lb < 0) return;
  const int nb = (lb + 1) * (lb + 1);
  for (int l1 = 0; l1 <= la; ++l1)
    for (int k1 = 0; k1 < 2 * l1 + 1; ++k1)
      for (int l2 = 0; l2 <= lb; ++l2)
        for (int k2 = 0; k2 < 2 * l2 + 1; ++k2) {
          const double x = B[(l2 * l2 + k2) + nb * (l1 * l1 + k1)];
          const int m1 = (k1 + 1) / 2, m2 = (k2 + 1) / 2;
          acc[packed_index(m1, m2)] += x * x;
        }
}

void qm_n3_bond2(const double* P, const double* S, const double* xyz, const int32_t* off, const int32_t* z, int n,
                 double threshold) {
  double B[kMaxFunctions * kMaxFunctions], Bs[kMaxFunctions * kMaxFunctions], acc[10];
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      const int dj = off[j + 1] - off[j], di = off[i + 1] - off[i];
      const int lj = highest_shell(dj), li = highest_shell(di);
      if (lj < 0 || li < 0) continue;
      pair_block(B, P, off, j, i);
      double b = squares(B, dj * di);
      if (S) {
        pair_block(Bs, S, off, j, i);
        b += squares(Bs, dj * di);
      }
      if (b < threshold) continue;
      const double r[3] = {xyz[3 * j] - xyz[3 * i], xyz[3 * j + 1] - xyz[3 * i + 1], xyz[3 * j + 2] - xyz[3 * i + 2]};
      const int L = std::max(lj, li), count = (L + 1) * (L + 2) / 2;
      std::fill_n(acc, count, 0.0);
      dmt_dijz(B, r, lj, li);
      qm_bondmm(acc, B, lj, li);
      if (S) {
        dmt_dijz(Bs, r, lj, li);
        qm_bondmm(acc, Bs, lj, li);
      }
      std::printf(" %3d %3d %3d %3d : %8.6lf :", j + 1, i + 1, z[j], z[i], b);
      prmat(acc, 1, count, 6);
    }
}

void qm_n3_Cpop(const double* C, const int32_t* off, int n, int m) {
  const int64_t N = off[n];
  std::printf("\n");
  for (int a = 0; a < n; ++a) {
    std::printf("%3d", a + 1);
    for (int k = 0; k < m; ++k) {
      double w = 0.0;
      for (int f = off[a]; f < off[a + 1]; ++f) w += C[k * N + f] * C[k * N + f];
      std::printf(" %7.5lf", w);
    }
    std::printf("\n");
  }
  std::fflush(stdout);
}

double qm_bond11(const double* D, const double* zdir) {
  const auto Dm = [D](int r, int c) { return D[r + 4 * c]; };
  const double len = std::sqrt(zdir[0] * zdir[0] + zdir[1] * zdir[1] + zdir[2] * zdir[2]);
  const double u[3] = {zdir[2] / len, zdir[0] / len, zdir[1] / len};  // order of the p functions
  row("z:", u, 3);
  std::printf("D:\n");
  prmat(D, 4, 4, 6);

  double A[6], Au[3] = {};
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b <= a; ++b) A[packed_index(a, b)] = 0.5 * (Dm(1 + a, 1 + b) + Dm(1 + b, 1 + a));
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) Au[a] += A[packed_index(a, b)] * u[b];
  const double t = u[0] * Au[0] + u[1] * Au[1] + u[2] * Au[2];

  double d[4] = {Dm(0, 0), 0.0, 0.0, t};  // 2 x 2, first index fastest
  for (int b = 0; b < 3; ++b) d[2] += Dm(0, 1 + b) * u[b], d[1] += Dm(1 + b, 0) * u[b];
  std::printf("d:\n");
  prmat(d, 2, 2, 6);

  // d^T d and d d^T, packed.
  double dtd[3] = {d[0] * d[0] + d[1] * d[1], d[2] * d[0] + d[3] * d[1], d[2] * d[2] + d[3] * d[3]};
  double ddt[3] = {d[0] * d[0] + d[2] * d[2], d[1] * d[0] + d[3] * d[2], d[1] * d[1] + d[3] * d[3]};
  std::printf("dd:\n");
  prmat(dtd, 2, 0, 6);
  prmat(ddt, 2, 0, 6);
  double s1, c1, s2, c2;
  diag2(&s1, &c1, &dtd[0], &dtd[2], dtd[1]);
  diag2(&s2, &c2, &ddt[0], &ddt[2], ddt[1]);
  std::printf("o: %9.6lf %9.6lf\n", dtd[0], dtd[2]);
  std::printf("o: %9.6lf %9.6lf\n", ddt[0], ddt[2]);
  const double sc1[2] = {s1, c1}, sc2[2] = {-s2, c2};
  row("c:", sc1, 2);
  row("c:", sc2, 2);

  const double x[2] = {s2, -c2}, y[2] = {-s1, c1};
  const double s = x[0] * (d[0] * y[0] + d[2] * y[1]) + x[1] * (d[1] * y[0] + d[3] * y[1]);
  const double p[4] = {s * x[0] * y[0], s * x[1] * y[0], s * x[0] * y[1], s * x[1] * y[1]};
  std::printf("s = %9.6lf\n", s);
  std::printf("p:\n");
  prmat(p, 2, 2, 6);

  const double trA = A[0] + A[2] + A[5];
  std::printf("A: %9.6lf %9.6lf\n", trA, t);
  prmat(A, 3, 0, 6);
  // A' = Q A Q with the projector Q = I - u u^T off the direction.
  double Q[9], QA[9] = {}, Ap[6];
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) Q[a + 3 * b] = (a == b ? 1.0 : 0.0) - u[a] * u[b];
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b)
      for (int c = 0; c < 3; ++c) QA[a + 3 * b] += Q[a + 3 * c] * A[packed_index(c, b)];
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b <= a; ++b) {
      double v = 0.0;
      for (int c = 0; c < 3; ++c) v += QA[a + 3 * c] * Q[c + 3 * b];
      Ap[packed_index(a, b)] = v;
    }
  std::printf("A:\n");
  prmat(Ap, 3, 0, 6);

  double V[9], e[3];
  jacdiag(Ap, V, e, 3, 0);
  row("a:", e, 3);
  std::printf("C:\n");
  prmat(V, 3, 3, 6);
  const double emax = e[2], *vmax = V + 6;
  const double h = trA - (t + emax), g = vmax[0] * Au[0] + vmax[1] * Au[1] + vmax[2] * Au[2];
  std::printf("h = %9.6lf g = %9.6lf\n", h, g);
  if (std::fabs(g) >= std::ldexp(1.0, -24)) {
    double roots[3];
    const int nr = rcubic(roots, -emax * g * g, h * h + g * g, -2.0 * h, 1.0);
    std::printf("n=%d ", nr);
    prmat(roots, 1, nr, 6);
  }
  std::fflush(stdout);
  return s;
}

}  // namespace qv
