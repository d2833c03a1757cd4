// One-centre repulsion tensors. A block of shells (l, k | j, i) is a sum of
// coupled invariants: one parameter per coupled degree of the two pairs
// (am_vmmmmi), so the tensor of a free atom is unchanged by any rotation.
// A neighbour breaks that symmetry along the pair axis: its correction is
// built in the pair frame from radial functions per (Lc, J, K) and rotated
// with the derivative terms of the rotation (block_rotation.hpp) and of the
// distance. Tests: tests/models/qm/blocks/one_centre_tensors_test.cpp.
#include "models/qm/blocks/one_centre_tensors.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "integrals/auxiliary/harmonic_rotation.hpp"
#include "integrals/auxiliary/pair_frame.hpp"
#include "models/am/local_frame/coupled_blocks.hpp"
#include "models/qm/blocks/block_rotation.hpp"
#include "models/qm/blocks/radial_functions.hpp"
#include "models/qm/blocks/tensor_layouts.hpp"
#include "models/qm/parameters/parameter_block.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

int64_t iiii_length(int L) {
  const int64_t N = (L + 1) * (L + 1), m = N * (N + 1) / 2;
  return m * (m + 1) / 2;
}

// The block of a pair with itself, P x P over the pair's functions: the
// packed layout keeps one of (p|q) and (q|p), so a block that is not
// symmetric (the functions of (Lc, J, K) and (J, Lc, K) differ) would be
// folded by whichever element comes last, which is not a rotation-covariant
// choice. The mean is, and it gives every energy the full block gives.
void exchange_mean(double* B, int P) {
  for (int q = 0; q < P; ++q)
    for (int p = 0; p < q; ++p) {
      const double m = 0.5 * (B[p + P * q] + B[q + P * p]);
      B[p + P * q] = m;
      B[q + P * p] = m;
    }
}

// The six-index block of pairs (s1 s2), (s3 s4), (s5 s6) of sizes g[0..2]
// (first pair fastest): averaged over the exchanges of equal pairs, which
// the packed layout stores once (one parameter per coupling triple, so the
// triples (J, K, Lc) of equal pairs in another order carry other values).
void pair_mean6(double* B, const int s[6], const int g[3]) {
  const int P[6][3] = {{0, 1, 2}, {1, 0, 2}, {0, 2, 1}, {2, 1, 0}, {1, 2, 0}, {2, 0, 1}};
  const auto same = [&](int x, int y) { return s[2 * x] == s[2 * y] && s[2 * x + 1] == s[2 * y + 1]; };
  int use[6], n = 0;
  for (const auto& p : P)
    if (same(0, p[0]) && same(1, p[1]) && same(2, p[2])) use[n++] = static_cast<int>(&p - P);
  if (n == 1) return;
  const int size = g[0] * g[1] * g[2];
  double* A = arena_alloc<double>(size);
  for (int q = 0; q < size; ++q) {
    const int x[3] = {q % g[0], q / g[0] % g[1], q / (g[0] * g[1])};
    double sum = 0;
    for (int u = 0; u < n; ++u) {
      const int* p = P[use[u]];
      sum += B[x[p[0]] + g[0] * (x[p[1]] + g[1] * x[p[2]])];
    }
    A[q] = sum / n;
  }
  std::memcpy(B, A, sizeof(double) * size);
  arena_free(A);
}

}  // namespace

int qm_Riiii(double* T, const double* par, int L1, int L2, int L3, int L4, int f1, int f2, int f3) {
  if (L1 < 0 || L2 < 0 || L3 < 0 || L4 < 0) return -1;
  const int N1 = (L1 + 1) * (L1 + 1), N2 = (L2 + 1) * (L2 + 1);
  int used = 0;
  for (int i = 0; i <= L4; ++i)
    for (int j = 0; j <= (f2 ? L3 : i); ++j)
      for (int k = 0; k <= (f3 ? L2 : i); ++k)
        for (int l = 0; l <= (f1 ? L1 : k); ++l) {
          if (!f3 && k == i && l > j) continue;
          const int w1 = 2 * l + 1, w2 = 2 * k + 1, w3 = 2 * j + 1, w4 = 2 * i + 1;
          double* B = arena_alloc<double>(w1 * w2 * w3 * w4);
          used += am_vmmmmi(B, par + used, l, k, j, i);
          const int o1 = l * l, o2 = k * k, o3 = j * j, o4 = i * i;
          if (!f3 && !f1)
            qm_moviiii(T, B, o1, o2, o3, o4, w1, w2, w3, w4, 0);
          else if (!f3)
            qm_movijij(T, B, N1, 1, o1, o2, o3, o4, w1, w2, w3, w4, 0);
          else if (!f1)
            qm_moviijj(T, B, N1, 1, o1, o2, o3, o4, w1, w2, w3, w4, 0);
          else
            qm_movijjj(T, B, N1, N2, 1, o1, o2, o3, o4, w1, w2, w3, w4, 0);
          arena_free(B);
        }
  return used;
}

void qm_Riiiij(double* T, const double* xi, const double* xj, const char* vb, const double* avb, const double* bvb,
               double rc, int L, int Kmax, int nder) {
  if (L < 0) return;
  const int u = std::abs(nder);
  const double R[3] = {xi[0] - xj[0], xi[1] - xj[1], xi[2] - xj[2]};
  double r, e[3], hr[6];
  qm_rxx(&r, e, hr, R, u);
  double frame[90];
  Axyz2c(frame, R, u);
  double rot[4][10 * 49];
  double* H[4] = {rot[0], rot[1], rot[2], rot[3]};
  rotCll(H, frame, L, u);
  const int64_t len = iiii_length(L);
  // Output components: value, three first, six second, as nder asks.
  double* outV = nder == 0 || nder < 0 ? T : nullptr;
  double* out1 = nder == 1 ? T : nder < 0 ? T + len : nullptr;
  double* out2 = nder == 2 ? T : nder == -2 ? T + 4 * len : nullptr;
  const char* rec = vb;
  for (int i = 0; i <= L; ++i)
    for (int j = 0; j <= i; ++j)
      for (int k = 0; k <= i; ++k)
        for (int l = 0; l <= k; ++l) {
          if (k == i && l > j) continue;
          int M = 0;
          for (int Lc = std::abs(j - i); Lc <= j + i; Lc += 2)
            for (int J = std::abs(l - k); J <= l + k; J += 2)
              for (int K = std::abs(Lc - J); K <= std::min(Kmax, Lc + J); K += 2) ++M;
          double alpha = 1, beta = 1;
          if (avb && M > 0 && qmp::geti(rec, qmp::kPfStars) != 0) {
            const double U = (avb[2 * l] + avb[2 * k] + avb[2 * j] + avb[2 * i]) / 4, S = bvb[0];
            alpha = 2 * U * S / (U + S);
            beta = (avb[2 * l + 1] + avb[2 * k + 1] + avb[2 * j + 1] + avb[2 * i + 1]) / 4 * bvb[1];
          }
          const int w1 = 2 * l + 1, w2 = 2 * k + 1, w3 = 2 * j + 1, w4 = 2 * i + 1, size = w1 * w2 * w3 * w4;
          double* f = arena_alloc<double>(3 * (M + 1) + 19 * size);
          double* f1 = f + (M + 1);
          double* f2 = f1 + (M + 1);
          for (int n = 0; n < M; ++n)
            qm_fbij(&f[n], u >= 1 ? &f1[n] : nullptr, u >= 2 ? &f2[n] : nullptr, rec + qmp::kPairRecordBytes * n,
                    alpha, beta, r, rc);
          rec += qmp::kPairRecordBytes * M;
          double* V0 = f2 + (M + 1);
          double* V1 = V0 + size;
          double* V2 = V1 + size;
          double* D0 = V2 + size;       // rot_k[V0], 3
          double* DD0 = D0 + 3 * size;  // rot_kl[V0], 6
          double* D1 = DD0 + 6 * size;  // rot_k[V1], 3
          double* C = D1 + 3 * size;    // a component being stored
          am_vmmiimmiij(V0, f, l, k, j, i, Kmax);
          const bool fold = l == j && k == i;
          if (fold) exchange_mean(V0, w1 * w2);
          const double* Rl = H[l];
          const double* Rk = H[k];
          const double* Rj = H[j];
          const double* Ri = H[i];
          if (u == 0) {
            qm_vcccc(V0, Rl, Rk, Rj, Ri, l, k, j, i);
          } else {
            am_vmmiimmiij(V1, f1, l, k, j, i, Kmax);
            if (fold) exchange_mean(V1, w1 * w2);
            if (u == 2) {
              am_vmmiimmiij(V2, f2, l, k, j, i, Kmax);
              if (fold) exchange_mean(V2, w1 * w2);
              qm_vccccxx(V0, D0, DD0, Rl, Rk, Rj, Ri, l, k, j, i, 3);
              qm_vcccc(V2, Rl, Rk, Rj, Ri, l, k, j, i);
            } else {
              qm_vccccx(V0, D0, Rl, Rk, Rj, Ri, l, k, j, i, 3);
            }
            qm_vccccx(V1, D1, Rl, Rk, Rj, Ri, l, k, j, i, 3);
          }
          auto put = [&](double* t, const double* B) {
            qm_moviiii(t, const_cast<double*>(B), l * l, k * k, j * j, i * i, w1, w2, w3, w4, 0);
          };
          if (outV) put(outV, V0);
          if (out1)
            for (int a = 0; a < 3; ++a) {
              for (int q = 0; q < size; ++q) C[q] = D0[a * size + q] + e[a] * V1[q];
              put(out1 + a * len, C);
            }
          if (out2)
            for (int a = 0; a < 3; ++a)
              for (int b = 0; b <= a; ++b) {
                const int ab = a * (a + 1) / 2 + b;
                for (int q = 0; q < size; ++q)
                  C[q] = DD0[ab * size + q] + e[b] * D1[a * size + q] + e[a] * D1[b * size + q] +
                         e[b] * e[a] * V2[q] + hr[ab] * V1[q];
                put(out2 + ab * len, C);
              }
          arena_free(f);
        }
}

void qm_Riiiiii(double* T, const double* par, int L) {
  if (L < 0) return;
  int used = 0;
  for (int s6 = 0; s6 <= L; ++s6)
    for (int s5 = 0; s5 <= s6; ++s5)
      for (int s4 = 0; s4 <= s6; ++s4)
        for (int s3 = 0; s3 <= (s4 == s6 ? s5 : s4); ++s3)
          for (int s2 = 0; s2 <= s4; ++s2)
            for (int s1 = 0; s1 <= (s2 == s4 ? s3 : s2); ++s1) {
              const int w[6] = {2 * s1 + 1, 2 * s2 + 1, 2 * s3 + 1, 2 * s4 + 1, 2 * s5 + 1, 2 * s6 + 1};
              double* B = arena_alloc<double>(w[0] * w[1] * w[2] * w[3] * w[4] * w[5]);
              used += am_vmmmmmmi(B, par + used, s1, s2, s3, s4, s5, s6);
              const int sh[6] = {s1, s2, s3, s4, s5, s6}, g[3] = {w[0] * w[1], w[2] * w[3], w[4] * w[5]};
              pair_mean6(B, sh, g);
              qm_moviiiiii(T, B, s1 * s1, s2 * s2, s3 * s3, s4 * s4, s5 * s5, s6 * s6, w[0], w[1], w[2], w[3], w[4],
                           w[5], 0);
              arena_free(B);
            }
}

}  // namespace qv
