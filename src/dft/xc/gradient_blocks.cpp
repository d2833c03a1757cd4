// The chain rule from (rho_a, rho_b, s_aa, s_ab, s_bb) to the eight
// point-density variables r. With x(r) those five functions, whose only
// non-zero derivatives are
//   d s_aa / d ga_i = 2 ga_i, d s_ab / d ga_i = gb_i, d s_ab / d gb_i = ga_i,
//   d s_bb / d gb_i = 2 gb_i, d2 s_aa / d ga_i d ga_i = 2,
//   d2 s_ab / d ga_i d gb_i = 1, d2 s_bb / d gb_i d gb_i = 2,
// Faa di Bruno gives (J = dx/dr, X = d2x/dr2, no third derivatives):
//   E_r = E_a J_ar, E_rs = E_ab J_ar J_bs + E_a X_ars,
//   E_rst = E_abc J_ar J_bs J_ct + E_ab (X_ars J_bt + X_art J_bs + X_ast J_br).
// J has at most two entries per variable, so each block entry costs a few
// products; the contractions are formed once per variable.
//
// Tests: tests/dft/xc/gradient_correlation_test.cpp and
// exchange_forms_test.cpp (central differences of the blocks of forms that
// use this chain rule).
#include "dft/xc/gradient_blocks.hpp"

#include "dft/xc/block_layout.hpp"

namespace qv {

namespace {

// sum_a q[a] J_ar.
[[gnu::always_inline]] inline double cj(const double* q, int r, const double* ga, const double* gb) {
  if (r == 0) return q[0];
  if (r == 4) return q[1];
  if (r < 4) return 2.0 * ga[r - 1] * q[2] + gb[r - 1] * q[3];
  return 2.0 * gb[r - 5] * q[4] + ga[r - 5] * q[3];
}

// sum_a q[a] X_ars: non-zero for gradient components of the same axis.
[[gnu::always_inline]] inline double cx(const double* q, int r, int s) {
  if (r == 0 || r == 4 || s == 0 || s == 4) return 0.0;
  if ((r - 1) % 4 != (s - 1) % 4) return 0.0;
  if (r < 4 && s < 4) return 2.0 * q[2];
  if (r > 4 && s > 4) return 2.0 * q[4];
  return q[3];
}

}  // namespace

// Every loop below is unrolled: with the variables known at compile time
// the tests in cj and cx fold away (as calls through the tables' variables
// they were most of the third order's time). The same products and sums.
void add_pair_blocks(double* v1a, double* v1b, double* v2aa, double* v2ab, double* v2bb, double* v3aaa, double* v3aab,
                     double* v3abb, double* v3bbb, const PairPartials& P, const double* ua, const double* ub,
                     int order) {
  if (order < 1) return;
  const double* ga = ua + 1;
  const double* gb = ub + 1;
#pragma GCC unroll 4
  for (int r = 0; r < 4; ++r) {
    v1a[r] += cj(P.d1, r, ga, gb);
    v1b[r] += cj(P.d1, r + 4, ga, gb);
  }
  if (order < 2) return;
  double Q2[8][5];  // sum_a J_ar E_ab
#pragma GCC unroll 8
  for (int r = 0; r < 8; ++r)
#pragma GCC unroll 5
    for (int b = 0; b < 5; ++b) Q2[r][b] = cj(P.d2[b], r, ga, gb);
  auto d2 = [&](const layout::Pair& e) __attribute__((always_inline)) {
    return cj(Q2[e.r], e.s, ga, gb) + cx(P.d1, e.r, e.s);
  };
#pragma GCC unroll 10
  for (int k = 0; k < 10; ++k) v2aa[k] += d2(layout::kV2aa[k]);
#pragma GCC unroll 16
  for (int k = 0; k < 16; ++k) v2ab[k] += d2(layout::kV2ab[k]);
#pragma GCC unroll 10
  for (int k = 0; k < 10; ++k) v2bb[k] += d2(layout::kV2bb[k]);
  if (order < 3) return;
  double Q3[8][5][5];  // sum_a J_ar E_abc
#pragma GCC unroll 8
  for (int r = 0; r < 8; ++r)
#pragma GCC unroll 5
    for (int c = 0; c < 5; ++c)
#pragma GCC unroll 5
      for (int b = 0; b < 5; ++b) Q3[r][c][b] = cj(P.d3[c][b], r, ga, gb);
  // R_rs,c = sum_ab J_ar J_bs E_abc depends on the first two variables of a
  // triple alone: formed once for each pair r <= s (the order the tables
  // list them in) instead of once per triple.
  double R[8][8][5];
#pragma GCC unroll 8
  for (int r = 0; r < 8; ++r)
#pragma GCC unroll 8
    for (int t = r; t < 8; ++t)
#pragma GCC unroll 5
      for (int c = 0; c < 5; ++c) R[r][t][c] = cj(Q3[r][c], t, ga, gb);
  auto d3 = [&](const layout::Triple& e) __attribute__((always_inline)) {
    double Rd[5];
    const double* Rrs = R[e.r][e.s];
    if (e.r > e.s) {
#pragma GCC unroll 5
      for (int c = 0; c < 5; ++c) Rd[c] = cj(Q3[e.r][c], e.s, ga, gb);
      Rrs = Rd;
    }
    return cj(Rrs, e.t, ga, gb) + cx(Q2[e.t], e.r, e.s) + cx(Q2[e.s], e.r, e.t) + cx(Q2[e.r], e.s, e.t);
  };
#pragma GCC unroll 20
  for (int k = 0; k < 20; ++k) v3aaa[k] += d3(layout::kV3aaa[k]);
#pragma GCC unroll 40
  for (int k = 0; k < 40; ++k) v3aab[k] += d3(layout::kV3aab[k]);
#pragma GCC unroll 40
  for (int k = 0; k < 40; ++k) v3abb[k] += d3(layout::kV3abb[k]);
#pragma GCC unroll 20
  for (int k = 0; k < 20; ++k) v3bbb[k] += d3(layout::kV3bbb[k]);
}

namespace {

// Orders 1 and 2 written out. With A_i = d(s_aa, s_ab, s_bb)/d ga_i =
// (2 ga_i, gb_i, 0) and B_i = (0, ga_i, 2 gb_i):
//   E_ga_i = E_s . A_i,  E_ga_i ga_j = A_i . E_ss A_j + 2 E_saa d_ij,
//   E_ga_j gb_k = A_j . E_ss B_k + E_sab d_jk,  E_rho_t ga_i = E_rho_t,s . A_i.
template <bool Add>
inline void put(double& to, double v) {
  if constexpr (Add)
    to += v;
  else
    to = v;
}

template <bool Add>
void low_blocks(double* v1a, double* v1b, double* v2aa, double* v2ab, double* v2bb, const LowPartials& P,
                const double* ga, const double* gb, int order) {
  const double* d1 = P.d1;
  const auto& d2 = P.d2;
  put<Add>(v1a[0], d1[kRa]);
  put<Add>(v1b[0], d1[kRb]);
  const double ea = 2.0 * d1[kSaa], eab = d1[kSab], eb = 2.0 * d1[kSbb];
#pragma GCC unroll 3
  for (int i = 0; i < 3; ++i) {
    put<Add>(v1a[1 + i], ea * ga[i] + eab * gb[i]);
    put<Add>(v1b[1 + i], eb * gb[i] + eab * ga[i]);
  }
  if (order < 2) return;
  put<Add>(v2aa[0], d2[kRa][kRa]);
  put<Add>(v2ab[0], d2[kRa][kRb]);
  put<Add>(v2bb[0], d2[kRb][kRb]);
  const double a_aa = 2.0 * d2[kRa][kSaa], a_ab = d2[kRa][kSab], a_bb = 2.0 * d2[kRa][kSbb];
  const double b_aa = 2.0 * d2[kRb][kSaa], b_ab = d2[kRb][kSab], b_bb = 2.0 * d2[kRb][kSbb];
#pragma GCC unroll 3
  for (int i = 0; i < 3; ++i) {
    put<Add>(v2aa[1 + i], a_aa * ga[i] + a_ab * gb[i]);
    put<Add>(v2ab[1 + i], a_ab * ga[i] + a_bb * gb[i]);
    put<Add>(v2ab[4 + i], b_aa * ga[i] + b_ab * gb[i]);
    put<Add>(v2bb[1 + i], b_ab * ga[i] + b_bb * gb[i]);
  }
  // U_i = E_ss A_i and V_i = E_ss B_i over (s_aa, s_ab, s_bb).
  const double saa_saa = d2[kSaa][kSaa], saa_sab = d2[kSaa][kSab], saa_sbb = d2[kSaa][kSbb];
  const double sab_sab = d2[kSab][kSab], sab_sbb = d2[kSab][kSbb], sbb_sbb = d2[kSbb][kSbb];
  double U[3][3], V[3][3];
#pragma GCC unroll 3
  for (int i = 0; i < 3; ++i) {
    const double a = 2.0 * ga[i], b = 2.0 * gb[i];
    U[i][0] = saa_saa * a + saa_sab * gb[i];
    U[i][1] = saa_sab * a + sab_sab * gb[i];
    U[i][2] = saa_sbb * a + sab_sbb * gb[i];
    V[i][0] = saa_sab * ga[i] + saa_sbb * b;
    V[i][1] = sab_sab * ga[i] + sab_sbb * b;
    V[i][2] = sab_sbb * ga[i] + sbb_sbb * b;
  }
#pragma GCC unroll 6
  for (int p = 0; p < 6; ++p) {
    const int i = layout::kPairs[p][0], j = layout::kPairs[p][1];
    double xa = 2.0 * U[i][0] * ga[j] + U[i][1] * gb[j], xb = V[i][1] * ga[j] + 2.0 * V[i][2] * gb[j];
    if (i == j) {
      xa += ea;
      xb += eb;
    }
    put<Add>(v2aa[4 + p], xa);
    put<Add>(v2bb[4 + p], xb);
  }
#pragma GCC unroll 3
  for (int k = 0; k < 3; ++k)
#pragma GCC unroll 3
    for (int j = 0; j < 3; ++j) {
      double x = U[j][1] * ga[k] + 2.0 * U[j][2] * gb[k];
      if (j == k) x += eab;
      put<Add>(v2ab[7 + j + 3 * k], x);
    }
}

}  // namespace

void low_pair_blocks(double* v1a, double* v1b, double* v2aa, double* v2ab, double* v2bb, const LowPartials& P,
                     const double* ga, const double* gb, int order, bool add) {
  if (order < 1) return;
  if (add)
    low_blocks<true>(v1a, v1b, v2aa, v2ab, v2bb, P, ga, gb, order);
  else
    low_blocks<false>(v1a, v1b, v2aa, v2ab, v2bb, P, ga, gb, order);
}

void spin_blocks(double* v1, double* v2, double* v3, const double* E, const double* g, int order) {
  // dE/dg_i = 2 E_s g_i, d2E/dg_i dg_j = 2 E_s d_ij + 4 E_ss g_i g_j, and so on.
  if (order < 1) return;
  v1[0] = E[1];
  for (int i = 0; i < 3; ++i) v1[1 + i] = 2.0 * E[2] * g[i];
  if (order < 2) return;
  v2[0] = E[3];
  for (int i = 0; i < 3; ++i) v2[1 + i] = 2.0 * E[4] * g[i];
  for (int p = 0; p < 6; ++p) {
    const int i = layout::kPairs[p][0], j = layout::kPairs[p][1];
    v2[4 + p] = (i == j ? 2.0 * E[2] : 0.0) + 4.0 * E[5] * g[i] * g[j];
  }
  if (order < 3) return;
  v3[0] = E[6];
  for (int i = 0; i < 3; ++i) v3[1 + i] = 2.0 * E[7] * g[i];
  for (int p = 0; p < 6; ++p) {
    const int i = layout::kPairs[p][0], j = layout::kPairs[p][1];
    v3[4 + p] = (i == j ? 2.0 * E[4] : 0.0) + 4.0 * E[8] * g[i] * g[j];
  }
  for (int q = 0; q < 10; ++q) {
    const int i = layout::kTriples[q][0], j = layout::kTriples[q][1], k = layout::kTriples[q][2];
    const double d = (i == j ? g[k] : 0.0) + (i == k ? g[j] : 0.0) + (j == k ? g[i] : 0.0);
    v3[10 + q] = 4.0 * E[5] * d + 8.0 * E[9] * g[i] * g[j] * g[k];
  }
}

}  // namespace qv
