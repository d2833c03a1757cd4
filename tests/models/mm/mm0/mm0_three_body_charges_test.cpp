// Three-body shifts of the MM0 charge parameters: the weighted gradient and
// Hessian against central differences of s.u, the coordinate derivatives of
// u and q0, the response form, the weights' special angles, the conserved
// total charge, the bound gate and the end order.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/model_hessian/neighbour_lists.hpp"
#include "models/mm/mm0/mm0_fixture.hpp"
#include "models/mm/mm0/mm0_three_body_charges.hpp"

namespace qv {
namespace {

// Test values, not physical.
const char* kShiftBlock = R"($mm0data
type
O
H
C
atom { r0 }
O 5.0
H 4.0
C 5.0
bond { roo aoo }
O 0 H 1.8 1.1
O 0 C 2.4 0.9
H 0 C 2.0 1.0
H 0 H 2.6 0.9
uc { u0s u1s u2s u0rrs dus cus }
H 0 O 0 H 0.1 0.2 0.3 0.02 0.05 0.1
H 0 O 0 C 0.2 -0.1 0.05 0.01 -0.07 0.2
vc { v0s v1s v2s }
H 0 O 0 C 0.3 0.1 -0.2
qc { q0s q1s q2s dqs biqc bkqc bjqc }
H 0 O 0 C 0.15 0.05 0.1 0.13 10 10 10
H 0 O 0 H 0.2 -0.1 0.05 0 10 10 10
$end
)";

// Atom i has the coordinates at 3 i and the type kTs[i], an index into the type list of the block
// (O = 0, H = 1, C = 2). Atoms 2 and 3 lie outside the plane z = 0, so the z derivatives are
// exercised as well.
constexpr int kNs = 4;
const double kXs[3 * kNs] = {0, -0.14, 0, 1.64, 1.14, 0, -1.64, 1.14, 0.1, 0.3, -1.7, 0.9};
const int32_t kTs[kNs] = {0, 1, 1, 2};

// Rows of W entries for each atom: the k-th partner of atom i is p[i W + k] and its code c[i W +
// k]. A row with fewer than W partners ends at a negative entry.
struct NRows {
  std::vector<int32_t> p, c;
  int W;
};

// Calls mm0_Krr twice: the first call, without output arrays and with width 0, gives the width W
// that sizes both arrays, and the second fills them.
NRows nrows(const unsigned char* b) {
  Mm0View v;
  mm0_view(&v, b);
  NRows r;
  r.W = mm0_Krr(nullptr, nullptr, nullptr, nullptr, kXs, kTs, &v.data, 0, 0, kNs);
  r.p.resize(r.W * kNs);
  r.c.resize(r.W * kNs);
  mm0_Krr(r.p.data(), r.c.data(), nullptr, nullptr, kXs, kTs, &v.data, r.W, 0, kNs);
  return r;
}

// Unweighted shifts of the four atoms at x. Kinds 0 and 1 are passed on to mm0_U0r3 and kind 2
// goes to mm0_Q0r3, the one case that reads K. The rows come from the caller, so x may be
// displaced without changing the neighbours.
std::vector<double> shifts(const unsigned char* b, const NRows& r, const double* x, int kind, const double* K) {
  std::vector<double> u(kNs, 0.0);
  if (kind < 2)
    mm0_U0r3(nullptr, nullptr, nullptr, u.data(), nullptr, nullptr, x, kTs, r.p.data(), r.c.data(), b, r.W, kNs, 0,
             kind);
  else
    mm0_Q0r3(nullptr, nullptr, nullptr, u.data(), nullptr, x, kTs, r.p.data(), r.c.data(), K, b, r.W, kNs);
  return u;
}

TEST(Mm0ThreeBodyCharges, DerivativesMatchCentralDifferences) {
  unsigned char* b = mm0_read(kShiftBlock);
  const NRows r = nrows(b);
  constexpr int N3 = 3 * kNs;
  // The weights s differ in size and sign, so a derivative credited to the wrong atom shows up in
  // g and H. K = 0 stays below the bounds of 10 in the qc rows.
  const double s[kNs] = {0.7, -0.3, 0.4, 1.1}, K[kNs] = {0, 0, 0, 0};
  for (int kind = 0; kind < 3; ++kind) {
    std::vector<double> g(N3, 0.0), H(N3 * (N3 + 1) / 2, 0.0), D(N3 * kNs, 0.0);
    if (kind < 2)
      mm0_U0r3(g.data(), H.data(), s, nullptr, D.data(), nullptr, kXs, kTs, r.p.data(), r.c.data(), b, r.W, kNs, 0,
               kind);
    else
      mm0_Q0r3(g.data(), H.data(), s, nullptr, D.data(), kXs, kTs, r.p.data(), r.c.data(), K, b, r.W, kNs);
    const double h = 1e-5;
    for (int x = 0; x < N3; ++x) {
      // Both displaced points reuse the rows built at kXs, so no pair can enter or leave a list
      // between them and put a jump into the difference.
      std::vector<double> xp(kXs, kXs + N3), xm(kXs, kXs + N3);
      xp[x] += h;
      xm[x] -= h;
      const std::vector<double> up = shifts(b, r, xp.data(), kind, K), um = shifts(b, r, xm.data(), kind, K);
      double sp = 0, sm = 0;
      for (int a = 0; a < kNs; ++a) {
        sp += s[a] * up[a];
        sm += s[a] * um[a];
        EXPECT_NEAR(D[x * kNs + a], (up[a] - um[a]) / (2 * h), 1e-8) << kind << " " << x << " " << a;
      }
      EXPECT_NEAR(g[x], (sp - sm) / (2 * h), 1e-8) << kind << " " << x;
      std::vector<double> gp(N3, 0.0), gm(N3, 0.0);
      if (kind < 2) {
        mm0_U0r3(gp.data(), nullptr, s, nullptr, nullptr, nullptr, xp.data(), kTs, r.p.data(), r.c.data(), b, r.W, kNs,
                 0, kind);
        mm0_U0r3(gm.data(), nullptr, s, nullptr, nullptr, nullptr, xm.data(), kTs, r.p.data(), r.c.data(), b, r.W, kNs,
                 0, kind);
      } else {
        mm0_Q0r3(gp.data(), nullptr, s, nullptr, nullptr, xp.data(), kTs, r.p.data(), r.c.data(), K, b, r.W, kNs);
        mm0_Q0r3(gm.data(), nullptr, s, nullptr, nullptr, xm.data(), kTs, r.p.data(), r.c.data(), K, b, r.W, kNs);
      }
      // H is a packed lower triangle, 78 elements for 12 coordinates. It is compared with
      // differences of the analytic gradient, since second differences of s.u would divide
      // rounding errors by h^2 = 1e-10 and swamp the tolerance.
      for (int y = 0; y <= x; ++y)
        EXPECT_NEAR(H[x * (x + 1) / 2 + y], (gp[y] - gm[y]) / (2 * h), 1e-7) << kind << " " << x << " " << y;
    }
  }
  // Response form of the hardness shifts (vertex only): block j column I
  // holds A[j][I] du_I/dx.
  const double A[2 * kNs] = {0.5, 1, 1, 1, -2.0, 1, 1, 1};
  // D holds two blocks of 12 x 4 values, one for each row of A; Dw holds the plain derivatives
  // they are built from.
  std::vector<double> D(2 * N3 * kNs, 0.0), Dw(N3 * kNs, 0.0);
  mm0_U0r3(nullptr, nullptr, nullptr, nullptr, D.data(), A, kXs, kTs, r.p.data(), r.c.data(), b, r.W, kNs, 2, 1);
  mm0_U0r3(nullptr, nullptr, nullptr, nullptr, Dw.data(), nullptr, kXs, kTs, r.p.data(), r.c.data(), b, r.W, kNs, 0, 1);
  for (int x = 0; x < N3; ++x) {
    EXPECT_NEAR(D[x * kNs + 0], 0.5 * Dw[x * kNs + 0], 1e-15);
    // The second block starts at N3 kNs = 48 and is scaled by A[1][0] = -2.
    EXPECT_NEAR(D[N3 * kNs + x * kNs + 0], -2.0 * Dw[x * kNs + 0], 1e-15);
    for (int a = 1; a < kNs; ++a) EXPECT_EQ(Dw[x * kNs + a], 0.0);
  }
  arena_free(b);
}

TEST(Mm0ThreeBodyCharges, WeightsGateAndOrder) {
  unsigned char* b = mm0_read(kShiftBlock);
  const NRows r = nrows(b);
  const double K0[kNs] = {0, 0, 0, 0};
  // Charge transfer keeps the total.
  const std::vector<double> q = shifts(b, r, kXs, 2, K0);
  EXPECT_NEAR(q[0] + q[1] + q[2] + q[3], 0.0, 1e-15);
  double a, c, v;
  // The three weights at argument 0 sum to zero, -0.5 - 0.5 + 1, which fits the conserved total
  // above.
  mm_w0ijk(&a, &c, &v, 0.0);
  EXPECT_EQ(v, 1.0);
  EXPECT_EQ(a, -0.5);
  EXPECT_EQ(c, -0.5);
  // The vertex bound: K[O] above bkqc leaves everything; equal passes.
  const double Kover[kNs] = {10.5, 0, 0, 0}, Keq[kNs] = {10, 0, 0, 0};
  // Both qc rows have the oxygen at the centre, so its K alone shuts off both kinds of triple.
  for (double x : shifts(b, r, kXs, 2, Kover)) EXPECT_EQ(x, 0.0);
  // Exact equality, because K may only open or close the gate and must not scale a shift.
  EXPECT_EQ(shifts(b, r, kXs, 2, Keq), q);
  // Reversed neighbour rows: the same shifts (ends chosen by type and code;
  // the two hydrogens of H-O-H, equal in both, share theirs by position).
  NRows s = r;
  // Only the partners are swapped, not their codes, so the codes within a row have to be equal;
  // the bonds of the block all have variant 0.
  for (int i = 0; i < kNs; ++i) {
    int n = 0;
    while (n < s.W && s.p[i * s.W + n] >= 0) ++n;
    for (int k = 0; k < n / 2; ++k) std::swap(s.p[i * s.W + k], s.p[i * s.W + n - 1 - k]);
  }
  for (int kind = 0; kind < 3; ++kind) {
    const std::vector<double> u = shifts(b, r, kXs, kind, K0), w = shifts(b, s, kXs, kind, K0);
    for (int i : {0, 3}) EXPECT_NEAR(u[i], w[i], 1e-15) << kind << " " << i;
    EXPECT_NEAR(u[1] + u[2], w[1] + w[2], 1e-15) << kind;
  }
  // cus = 1/4, dus = 0: the ends get 1/sqrt 2 each, the vertex nothing.
  unsigned char* e = mm0_read(
      "$mm0data\ntype\nO\nH\natom { r0 }\nO 5\nH 4\nbond { roo aoo }\nO 0 H 1.8 1.1\n"
      "uc { u0s cus }\nH 0 O 0 H 0.3 0.25\n$end\n");
  // The two O-H distances differ slightly through z = 0.1, so equal end shifts follow from the
  // weights and not from a symmetric geometry.
  const double x3[9] = {0, -0.14, 0, 1.64, 1.14, 0, -1.64, 1.14, 0.1};
  // Rows of width 2 written by hand: the oxygen lists both hydrogens, and each hydrogen lists the
  // oxygen and then -1.
  const int32_t p3[6] = {1, 2, 0, -1, 0, -1}, c3[6] = {0, 0, 0, 0, 0, 0}, t3[3] = {0, 1, 1};
  double u3[3] = {0, 0, 0};
  mm0_U0r3(nullptr, nullptr, nullptr, u3, nullptr, nullptr, x3, t3, p3, c3, e, 2, 3, 0, 0);
  EXPECT_NEAR(u3[0], 0.0, 1e-16);
  EXPECT_NEAR(u3[1], u3[2], 1e-16);
  EXPECT_GT(u3[1], 0.0);
  arena_free(e);
  arena_free(b);
}

}  // namespace
}  // namespace qv
