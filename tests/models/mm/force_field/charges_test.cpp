// Geometry-dependent charges, distributed form: the gradient pass against
// central differences of sum v q, conservation, and the direction rules of
// pairs and triples.
#include "models/mm/force_field/distributed_charges.hpp"
#include "models/mm/force_field/serial_charge_setup.hpp"
#include "models/mm/force_field/triple_charges.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "models/mm/force_field/derivative_checks.hpp"
#include "models/mm/force_field/system_fixture.hpp"

namespace qv {
namespace {

// Pairs of every kind, triples with m = 0, 1, 2, a bonded-near triple.
std::string set(const char* qb_extra = "") {
  return std::string(R"($mmdata
ta 6 @C = C 1 @H = H
fa { s r0 } C 4.0 5.0 H 1.0 4.0
qa { q } C -0.1 H 0.05
qb { qb q a o k }
 C 1 H 0.0 0.12 1.5 2.0 1
 C 1 C 0.0 0.05 1.2 2.8 2
 C 0 H 0.0 0.03 1.1 3.0 3
)") + qb_extra + R"(
qcb { a o }
 C 1 H 1.2 2.0
 C 1 C 1.1 2.9
 C 0 H 1.0 3.9
qc { c0 c1 c2 c3 db c0r c1r c2r c3r ar m }
 H 1 C 1 H 0.02 0.01 -0.03 0.01 0.3 0 0 0 0 0 0
 H 1 C 1 C 0.04 -0.02 0.01 0.02 0.4 0.7 0.1 -0.2 0.3 0.9 1
 H 0 C 1 H 0.01 0.02 0.03 -0.01 -0.2 0.2 -0.1 0.3 0.1 1.3 2
$end
)";
}

class Charges : public test::MmSystemTest {
 protected:
  std::vector<double> charges(const double* x = nullptr) {
    const MmSystem s = at(x);
    std::vector<double> q(s.N);
    mm_Q0(q.data(), nullptr, nullptr, m_.formal_charge, s);
    return q;
  }
};

TEST_F(Charges, GradientPassMatchesDifferences) {
  build(set(), test::ethane());
  const int N = m_.system.N, K = 3 * N;
  std::vector<double> v(N), g(K, 0.0);
  for (int i = 0; i < N; ++i) v[i] = std::sin(0.7 * i + 0.3);
  mm_Q0(nullptr, v.data(), g.data(), m_.formal_charge, m_.system);
  std::vector<double> x(mol_->xyz, mol_->xyz + K);
  const double h = 1e-5;
  for (int k = 0; k < K; ++k) {
    std::vector<double> p = x, q = x;
    p[k] += h;
    q[k] -= h;
    const std::vector<double> qp = charges(p.data()), qm = charges(q.data());
    double fd = 0;
    for (int i = 0; i < N; ++i) fd += v[i] * (qp[i] - qm[i]) / (2 * h);
    EXPECT_NEAR(g[k], fd, 1e-9) << k;
  }
  // Charge is conserved: formal charges and "qa" q only.
  const std::vector<double> q = charges();
  double total = 0;
  for (double c : q) total += c;
  EXPECT_NEAR(total, 2 * -0.1 + 6 * 0.05, 1e-14);
  // Each of the three triple rows takes part: without it the charges change.
  for (const char* row : {" H 1 C 1 H 0.02", " H 1 C 1 C 0.04", " H 0 C 1 H 0.01"}) {
    std::string text = set();
    const size_t at = text.find(row);
    text.erase(at, text.find('\n', at) - at);
    block_ = test::mm_block(text);
    mm_setup(&m_, mol_, block_, 0);
    const std::vector<double> without = charges();
    EXPECT_GT(std::fabs(without[0] - q[0]), 1e-6) << row;
  }
}

TEST_F(Charges, PairDirectionsAndIncrements) {
  // Constant transfers: C..C (equal types, lower atom gains), C-H one way and
  // the reversed key the other way; a bond increment to both atoms.
  const std::vector<test::MmAtom> cc = {{6, 0, 0, 0, "C", {1}}, {6, 2.9, 0, 0, "C", {0}}};
  build("$mmdata\nta 6 C\nfa { r0 } C 5.0\nqa { q } C 0.0\nqb { q k } C 1 C 0.2 0\n$end\n", cc);
  std::vector<double> q = charges();
  EXPECT_NEAR(q[0], 0.2, 1e-15);
  EXPECT_NEAR(q[1], -0.2, 1e-15);
  const std::vector<test::MmAtom> ch = {{1, 0, 0, 0, "H", {1}}, {6, 2.0, 0, 0, "C", {0}}};
  build("$mmdata\nta 6 C 1 H\nfa { r0 } C 5.0 H 4.0\nqa { q } C 0.0 H 0.0\nqb { q qb k } C 1 H 0.2 0.01 0\n$end\n", ch);
  q = charges();
  EXPECT_NEAR(q[1], 0.21, 1e-15);  // C plays the key's first type
  EXPECT_NEAR(q[0], -0.19, 1e-15);
  build("$mmdata\nta 6 C 1 H\nfa { r0 } C 5.0 H 4.0\nqa { q } C 0.0 H 0.0\nqb { q qb k } H 1 C 0.2 0.01 0\n$end\n", ch);
  q = charges();
  EXPECT_NEAR(q[1], -0.19, 1e-15);
  EXPECT_NEAR(q[0], 0.21, 1e-15);
}

TEST_F(Charges, TripleSplitsByItsCentreWeight) {
  // db = 0: the vertex gains f1, each end loses f1/2; with the plain series
  // and c0 alone f1 = c0.
  const std::vector<test::MmAtom> hch = {
      {6, 0, 0, 0, "C", {1, 2}}, {1, 2.0, 0, 0, "H", {0}}, {1, -0.5, 1.9, 0, "H", {0}}};
  build("$mmdata\nta 6 C 1 H\nfa { r0 } C 5.0 H 3.0\nqa { q } C 0.0 H 0.0\nqcb { a } C 1 H 1.0\n"
        "qc { c0 db } H 1 C 1 H 0.3 0.0\n$end\n",
        hch);
  std::vector<double> q = charges();
  EXPECT_NEAR(q[0], 0.3, 1e-15);
  EXPECT_NEAR(q[1], -0.15, 1e-15);
  EXPECT_NEAR(q[2], -0.15, 1e-15);
  // db = 1: all of f1 between the ends, the vertex keeps nothing.
  build("$mmdata\nta 6 C 1 H\nfa { r0 } C 5.0 H 3.0\nqa { q } C 0.0 H 0.0\nqcb { a } C 1 H 1.0\n"
        "qc { c0 db } H 1 C 1 H 0.3 1.0\n$end\n",
        hch);
  q = charges();
  EXPECT_NEAR(q[0], 0.0, 1e-15);
  EXPECT_NEAR(std::fabs(q[1]), 0.3, 1e-15);
  EXPECT_NEAR(q[1] + q[2], 0.0, 1e-15);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST(ChargeEqualisation, ClosedForms) {
  double q[3];
  const double u[2] = {0.4, 0.4}, v[2] = {2.0, 2.0};
  mm_qu(q, u, v, 2, 0);
  EXPECT_NEAR(q[0], 0.0, 1e-15);
  mm_qu(q, u, v, 2, 1);
  EXPECT_NEAR(q[0], 0.5, 1e-15);
  EXPECT_NEAR(q[1], 0.5, 1e-15);
  // Equal chemical potentials, the total kept; the difference (u_j - u_i)/v.
  const double u3[3] = {0.1, 0.7, -0.2}, v3[3] = {1.5, 1.5, 0.8};
  mm_qu(q, u3, v3, 3, -1);
  EXPECT_NEAR(q[0] + q[1] + q[2], -1.0, 1e-14);
  EXPECT_NEAR(u3[0] + v3[0] * q[0], u3[2] + v3[2] * q[2], 1e-14);
  EXPECT_NEAR(q[0] - q[1], (0.7 - 0.1) / 1.5, 1e-14);
}

TEST_F(Charges, PartnerCorrectionsFromEachSide) {
  const std::vector<test::MmAtom> ch = {{1, 0, 0, 0, "H", {1}}, {6, 2.0, 0, 0, "C", {0}}, {1, 9.0, 0, 0, "H", {}}};
  build("$mmdata\nta 6 C 1 H\nfa { r0 } C 5.0 H 4.0\nqa { cq uq vq } C 0.1 0.5 1.0 H 0.2 0.3 2.0\n"
        "yb { u v a o k } C 1 H 0.05 0.1 0 0 0 H 1 C -0.02 0.3 2.0 2.0 1\n$end\n",
        ch);
  double cq[3], uq[3], vq[3];
  mm_cq(cq, uq, vq, m_.system.atom_type, block_, 3);
  mm_yqb(uq, vq, m_.system);
  EXPECT_NEAR(uq[1], 0.55, 1e-15);  // C from its own row, k = 0
  EXPECT_NEAR(vq[1], 1.1, 1e-15);
  EXPECT_NEAR(uq[0], 0.3 - 0.02, 1e-15);  // H at r = r0: the peaked factor is 1
  EXPECT_NEAR(vq[0], 2.3, 1e-15);
  EXPECT_EQ(uq[2], 0.3);  // alone
  double q[3];
  mol_->atomtype[0] = 'H';
  std::snprintf(mol_->atomtype, 32, "H:1");
  mm_setup(&m_, mol_, block_, 0);
  mm_Q0a(q, cq, m_.system.atom_type, m_.formal_charge, block_, 3);
  EXPECT_EQ(q[0], 1.0);
  EXPECT_EQ(cq[0], 0.2);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST_F(Charges, SerialTriplesMatchTheDistributedOnesAndDifferences) {
  // Only the triple rows: no pair transfers.
  std::string text = set();
  const size_t a = text.find("qb {"), b = text.find("qcb {");
  text.erase(a, b - a);
  build(text, test::ethane());
  const int N = m_.system.N, K = 3 * N;
  auto triples = [&](const double* x, double* dq) {
    const MmSystem s = at(x);
    std::vector<double> q(N, 0.0);
    mm_Q0c(q.data(), dq, nullptr, nullptr, nullptr, s);
    return q;
  };
  std::vector<double> dq(K * N, 0.0);
  const std::vector<double> q = triples(nullptr, dq.data());
  // The distributed charges less the starting ones are the same transfers.
  const std::vector<double> qd = charges();
  std::vector<double> q0(N), cq(N);
  mm_Q0a(q0.data(), cq.data(), m_.system.atom_type, m_.formal_charge, block_, N);
  for (int i = 0; i < N; ++i) EXPECT_NEAR(q[i], qd[i] - q0[i], 1e-15) << i;
  std::vector<double> v(N), g(K, 0.0), H(K * (K + 1) / 2, 0.0);
  for (int i = 0; i < N; ++i) v[i] = std::cos(0.9 * i + 0.2);
  mm_Q0c(nullptr, nullptr, g.data(), H.data(), v.data(), m_.system);
  auto gradient = [&](const double* x) {
    const MmSystem s = at(x);
    std::vector<double> out(K, 0.0);
    mm_Q0c(nullptr, nullptr, out.data(), nullptr, v.data(), s);
    return out;
  };
  std::vector<double> x(mol_->xyz, mol_->xyz + K);
  const double h = 1e-5;
  for (int k = 0; k < K; ++k) {
    std::vector<double> p = x, m = x;
    p[k] += h;
    m[k] -= h;
    const std::vector<double> qp = triples(p.data(), nullptr), qm = triples(m.data(), nullptr);
    double e = 0;
    for (int i = 0; i < N; ++i) {
      EXPECT_NEAR(dq[k * N + i], (qp[i] - qm[i]) / (2 * h), 1e-9) << k << " " << i;
      e += v[i] * (qp[i] - qm[i]) / (2 * h);
    }
    EXPECT_NEAR(g[k], e, 1e-9) << k;
    const std::vector<double> gp = gradient(p.data()), gm = gradient(m.data());
    test::expect_hessian_row(H.data(), k, gp.data(), gm.data(), K, h, 1e-7);
  }
}

}  // namespace
}  // namespace qv
