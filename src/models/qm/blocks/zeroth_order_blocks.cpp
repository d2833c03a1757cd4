// Zeroth-order energy blocks. The list walks follow the enumeration orders
// of the one-centre tensors (one_centre_tensors.cpp), so that a value is
// found by its place alone. Tests: tests/models/qm/blocks/zeroth_order_test.cpp.
#include "models/qm/blocks/zeroth_order_blocks.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "models/qm/blocks/radial_functions.hpp"
#include "models/qm/blocks/tensor_layouts.hpp"
#include "models/qm/parameters/parameter_block.hpp"

namespace qv {

namespace {

// Spreads the electrons of a shell evenly over its functions; the half makes up for callers that
// sum over ordered shell pairs. Two electrons in s and three in p give 2 x 3 / (2 x 1 x 3) = 1.
// The cast comes first so that the product is formed in double and cannot overflow int32.
double occ_weight(const int32_t* n, int s, int t) {
  return double(n[s]) * n[t] / (2.0 * (2 * s + 1) * (2 * t + 1));
}

// Values of the iiii combination (l, k | j, i): the coupled degrees common
// to both pairs, none for an odd sum.
int four_count(int l, int k, int j, int i) {
  if ((l + k + j + i) % 2) return 0;
  // An even sum gives both ranges the same parity, so steps of 2 fit both. (1, 1 | 1, 1) spans 0
  // to 2 and has 2 values; (0, 0 | 0, 2) has lo = 2 above hi = 0 and none.
  const int lo = std::max(std::abs(l - k), std::abs(j - i)), hi = std::min(l + k, j + i);
  return hi >= lo ? (hi - lo) / 2 + 1 : 0;
}

// Counts the triples of one degree from each shell pair that obey the triangle rule. Six p shells
// allow 0 or 2 in each place: (0, 0, 0), the three with a single 0, and (2, 2, 2) make 5.
int six_count(int s1, int s2, int s3, int s4, int s5, int s6) {
  if ((s1 + s2 + s3 + s4 + s5 + s6) % 2) return 0;
  int n = 0;
  for (int J = std::abs(s5 - s6); J <= s5 + s6; J += 2)
    for (int K = std::abs(s3 - s4); K <= s3 + s4; K += 2)
      for (int Lc = std::abs(s1 - s2); Lc <= s1 + s2; Lc += 2)
        if (Lc >= std::abs(J - K) && Lc <= J + K && (J + K + Lc) % 2 == 0) ++n;
  return n;
}

}  // namespace

double qm_e0iiii(double* out, const double* J, const double* K, const int32_t* n, int L, int flag, double x) {
  double e = 0;
  for (int s = 0; s <= L; ++s)
    for (int t = 0; t <= L; ++t) {
      double sum = 0;
      for (int a = s * s; a < (s + 1) * (s + 1); ++a)
        for (int b = t * t; b < (t + 1) * (t + 1); ++b) {
          // The inner qm_pair calls place the function pairs, the outer one finds the element in
          // the triangle over those places. K is read only under flag.
          sum += J[qm_pair(qm_pair(a, a), qm_pair(b, b))];
          if (flag) sum -= x / 2 * K[qm_pair(qm_pair(a, b), qm_pair(a, b))];
        }
      e += occ_weight(n, s, t) * sum;
    }
  *out = -e;
  return -e;
}

double qm_e0ijij(double* out, const double* T, const int32_t* nj, const int32_t* ni, int Lj, int Li) {
  const int Nj = (Lj + 1) * (Lj + 1);
  double e = 0;
  for (int s = 0; s <= Li; ++s)
    for (int t = 0; t <= Lj; ++t) {
      double sum = 0;
      for (int a = s * s; a < (s + 1) * (s + 1); ++a)
        for (int b = t * t; b < (t + 1) * (t + 1); ++b) {
          // Diagonal element of the compound index with b fastest: Nj = 4, a = 1, b = 2 gives p =
          // 6.
          const int p = a * Nj + b;
          sum += T[qm_pair(p, p)];
        }
      e += double(ni[s]) * nj[t] / (2.0 * (2 * s + 1) * (2 * t + 1)) * sum;
    }
  *out = Li < 0 ? -0.0 : e;
  return *out;
}

// Only quartets (l, l | i, i) add energy, but the others must still advance used. For L = 1 the
// sum reads ga[0] for s with s, ga[2] twice for s with p and ga[3] for p with p; ga[1] belongs to
// (0, 1 | 0, 1).
double qm_v0iiii(double* out, const double* ga, const int32_t* n, int L) {
  double e = 0;
  int used = 0;
  for (int i = 0; i <= L; ++i)
    for (int j = 0; j <= i; ++j)
      for (int k = 0; k <= i; ++k)
        for (int l = 0; l <= k; ++l) {
          // The list holds each pair of pairs once, so a quartet with (l, k) after (j, i) is
          // passed over without advancing used.
          if (k == i && l > j) continue;
          // ga[used] is the quartet's first value, at coupled degree 0. The walk meets two
          // different shells in one order only, hence the factor 2.
          if (l == k && j == i) e += double(n[l]) * n[i] * (l != i ? 2 : 1) * ga[used];
          used += four_count(l, k, j, i);
        }
  *out = -0.5 * e;
  return *out;
}

double qm_v0iiiiii(double* out, const double* ha, const int32_t* n, int L) {
  double e = 0;
  int used = 0;
  for (int s6 = 0; s6 <= L; ++s6)
    for (int s5 = 0; s5 <= s6; ++s5)
      for (int s4 = 0; s4 <= s6; ++s4)
        for (int s3 = 0; s3 <= (s4 == s6 ? s5 : s4); ++s3)
          for (int s2 = 0; s2 <= s4; ++s2)
            for (int s1 = 0; s1 <= (s2 == s4 ? s3 : s2); ++s1) {
              // With equal shells inside each pair, the first value in the loop order of six_count
              // is J = K = Lc = 0, and only that one enters the energy.
              if (s1 == s2 && s3 == s4 && s5 == s6) {
                const int equal = (s1 == s3) + (s3 == s5) + (s1 == s5);
                const double w = equal == 0 ? 6 : equal == 1 ? 2 : 1;
                e += w * double(n[s1]) * n[s3] * n[s5] * ha[used];
              }
              used += six_count(s1, s2, s3, s4, s5, s6);
            }
  *out = L < 0 ? 0.0 : e / 6;
  return *out;
}

void qm_v0iiiij(double* out, const char* vb, const double* fi, double fj, const int32_t* n, int L, double r,
                double cutoff, int order) {
  const char* rec = vb;
  for (int i = 0; i <= L; ++i)
    for (int j = 0; j <= i; ++j)
      for (int k = 0; k <= i; ++k)
        for (int l = 0; l <= k; ++l) {
          if (k == i && l > j) continue;
          int M = 0;
          // Here the two degrees run independently, with no parity test, and each combination has
          // min(Lc, J) + 1 records: four p shells take 1 + 1 + 1 + 3 = 6.
          for (int Lc = std::abs(j - i); Lc <= j + i; Lc += 2)
            for (int J = std::abs(l - k); J <= l + k; J += 2) M += std::min(Lc, J) + 1;
          if (l == k && j == i) {
            double a = 1;
            if (fi && qmp::geti(rec, qmp::kPfStars) != 0) {
              // The two shell factors are averaged first, then joined with the neighbour's by a
              // harmonic mean: t = 1 and fj = 3 give 1.5.
              const double t = (fi[2 * l] + fi[2 * i]) / 2;
              a = 2 * t * fj / (t + fj);
            }
            double f[3] = {0, 0, 0};
            qm_fbij(&f[0], order >= 1 ? &f[1] : nullptr, order >= 2 ? &f[2] : nullptr, rec, a, 1.0, r, cutoff);
            const double w = -0.5 * double(n[l]) * n[i] * (l != i ? 2 : 1);
            // Adds to out, so the caller must set its starting values; f has room for order 2 at
            // most.
            for (int d = 0; d <= order; ++d) out[d] += w * f[d];
          }
          rec += qmp::kPairRecordBytes * M;
        }
}

// Walks the quartets in the order of qm_Riijj with both pairs packed, B outside and A inside, so g
// reaches the same records as there. beta is read whenever alpha is given and the flag is set.
void qm_v0iijj(double* acc, const char* gb, const double* alpha, const double* beta, const int32_t* nA,
               const int32_t* nB, double r, double cutoff, int LA, int LB, int order) {
  if (LA < 0 || LB < 0) return;
  int g = 0;
  for (int e = 0; e <= LB; ++e)
    for (int i = 0; i <= e; ++i)
      for (int o = 0; o <= LA; ++o)
        for (int u = 0; u <= o; ++u) {
          const char* entry = gb + qmp::kPairRecordBytes * g;
          double v = 1;
          if (alpha && qmp::geti(entry, qmp::kPfStars) != 0)
            v = (beta[i] + beta[e]) * (alpha[u] + alpha[o]) / (alpha[u] + alpha[o] + beta[i] + beta[e]);
          int count = 0;
          const int lo1 = o - u, lo2 = e - i;
          for (int sum = lo1 + lo2; sum <= o + u + e + i; sum += 2)
            for (int l1 = lo1; l1 <= o + u; l1 += 2) {
              const int l2 = sum - l1;
              if (l2 >= lo2 && l2 <= e + i) count += std::min(l1, l2) + 1;
            }
          // Only the first record, with both degrees 0, acts between evenly filled shells; the
          // remaining quartets just move g on.
          if (o == u && e == i) {
            double f[3] = {0, 0, 0};
            qm_evij(&f[0], &f[1], &f[2], entry, -1, order, v, r, cutoff);
            const double N = double(nB[e]) * nA[o];
            for (int d = 0; d <= order; ++d) acc[d] -= N * f[d];
          }
          g += count;
        }
}

void qm_Eij(double* out, const double* xi, const double* xj, const char* eb, const char* gb, const double* aeb_i,
            double cutoff, const double* aeb_j, const double* agb_i, const double* agb_j, const int32_t* ni,
            const int32_t* nj, int Li, int Lj, int order) {
  const double v[3] = {xi[0] - xj[0], xi[1] - xj[1], xi[2] - xj[2]};
  double r, u[3], h[6];
  qm_rxx(&r, u, h, v, order);
  double a = 1;
  if (aeb_i && qmp::geti(eb, qmp::kPfStars) != 0) a = 2 * aeb_i[0] * aeb_j[0] / (aeb_i[0] + aeb_j[0]);
  double E[3] = {0, 0, 0};
  qm_fbij(&E[0], order >= 1 ? &E[1] : nullptr, order >= 2 ? &E[2] : nullptr, eb, a, 1.0, r, cutoff);
  // Subtracts in place from what qm_fbij has just written, so it must come second. E then holds
  // the full radial value and derivatives for the chain rule below.
  qm_v0iijj(E, gb, agb_i, agb_j, ni, nj, r, cutoff, Li, Lj, order);
  if (order == 0) {
    out[0] = E[0];
  } else if (order == 1) {
    for (int k = 0; k < 3; ++k) out[k] = E[1] * u[k];
  } else {
    for (int x = 0; x < 3; ++x)
      for (int y = 0; y <= x; ++y) out[x * (x + 1) / 2 + y] = E[2] * u[x] * u[y] + E[1] * h[x * (x + 1) / 2 + y];
  }
}

// The energy is a function of c = |ik|, e = |jk| and a third variable f chosen by the form. Its
// derivatives by these three are carried over to x_i and x_j; those by x_k are not returned.
void qm_Eijk(double* out, const double* xi, const double* xj, const double* xk, const char* ec, int order) {
  const int nout = order == 0 ? 1 : order == 1 ? 6 : 21;
  for (int q = 0; q < nout; ++q) out[q] = 0;
  // The output is already zeroed here, so a record whose leading value is not positive yields
  // zeros.
  if (qmp::getd(ec, 0) <= 0) return;
  const int form = qmp::geti(ec, qmp::kTrForm);
  const double vik[3] = {xi[0] - xk[0], xi[1] - xk[1], xi[2] - xk[2]};
  const double vjk[3] = {xj[0] - xk[0], xj[1] - xk[1], xj[2] - xk[2]};
  const double vij[3] = {xi[0] - xj[0], xi[1] - xj[1], xi[2] - xj[2]};
  double c, e, f, uc[3], ue[3], uf[3], hc[6], he[6], hf[6];
  qm_rxx(&c, uc, hc, vik, 2);
  qm_rxx(&e, ue, he, vjk, 2);
  // For form 0, f is the dot product of the vectors from k, and uf and hf stay unset; later reads
  // of them depend on the same test.
  if (form == 0) {
    f = vik[0] * vjk[0] + vik[1] * vjk[1] + vik[2] * vjk[2];
  } else {
    qm_rxx(&f, uf, hf, vij, 2);
  }
  double V, g[3], h[6];
  auto eval = [&](auto fn) { fn(&V, order >= 1 ? g : nullptr, order >= 2 ? h : nullptr, c, e, f, ec); };
  if (form == 3)
    eval(qm_frijk);
  else if (form == 5)
    eval(qm_fcmijk);
  else if (form == 0)
    eval(qm_fsijk);
  else
    eval(qm_fcijk);
  if (order == 0) {
    out[0] = V;
    return;
  }
  // Gradients of c, e, f by x_i (atom 0) and x_j (atom 1).
  double G[3][2][3];
  // As a distance, f has opposite gradients on i and j; as a dot product, its gradient on one atom
  // is the other atom's vector.
  for (int x = 0; x < 3; ++x) {
    G[0][0][x] = uc[x];
    G[0][1][x] = 0;
    G[1][0][x] = 0;
    G[1][1][x] = ue[x];
    G[2][0][x] = form == 0 ? vjk[x] : uf[x];
    G[2][1][x] = form == 0 ? vik[x] : -uf[x];
  }
  for (int x = 0; x < 3; ++x) {
    out[x] = g[0] * G[0][0][x] + g[2] * G[2][0][x];
    out[3 + x] = g[1] * G[1][1][x] + g[2] * G[2][1][x];
  }
  if (order == 1) return;
  // Second derivatives of c, e, f by (atom A, x) and (atom B, y).
  auto d2 = [&](int var, int A, int x, int B, int y) -> double {
    // c involves only x_i and e only x_j, so their mixed terms vanish. The distance f depends on
    // x_i - x_j, which turns the sign for mixed atoms; the dot product has only mixed terms, 1
    // where x = y.
    if (var == 0) return A == 0 && B == 0 ? hc[qm_pair(x, y)] : 0.0;
    if (var == 1) return A == 1 && B == 1 ? he[qm_pair(x, y)] : 0.0;
    if (form == 0) return A != B && x == y ? 1.0 : 0.0;
    return (A == B ? 1.0 : -1.0) * hf[qm_pair(x, y)];
  };
  // Full chain rule: curvature of the energy times two gradients, plus its slope times the
  // curvature of each variable.
  auto second = [&](int A, int x, int B, int y) {
    double s = 0;
    for (int p = 0; p < 3; ++p) {
      for (int q = 0; q < 3; ++q) s += h[qm_pair(p, q)] * G[p][A][x] * G[q][B][y];
      s += g[p] * d2(p, A, x, B, y);
    }
    return s;
  };
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b <= a; ++b) {
      out[a * (a + 1) / 2 + b] = second(0, a, 0, b);
      out[15 + a * (a + 1) / 2 + b] = second(1, a, 1, b);
    }
  // Rows belong to x_j: its y with z of x_i lands at 6 + 3 + 2 = 11, ahead of the jj part at 15.
  for (int r = 0; r < 3; ++r)
    for (int cc = 0; cc < 3; ++cc) out[6 + 3 * r + cc] = second(1, r, 0, cc);
}

}  // namespace qv
