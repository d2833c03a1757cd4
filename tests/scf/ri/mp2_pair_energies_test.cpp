// MP2 pair energies from synthetic (m|vo) factors against the four-index
// MP2 formulas built from the same factors (mp2_reference.hpp): energies,
// the fitted amplitude intermediate, the two-index record, the occupation
// changes; frozen-core blocks and entries; no occupied orbitals; a closed
// shell through the open-shell path; the closed and open shells with the
// metric record as the inverse and as its factor.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "mp2_reference.hpp"
#include "scf/ri/mp2_pair_energies.hpp"

namespace qv {
namespace {

// Each kernel run is checked against dense sums: a test writes synthetic factors, a packed metric
// and orbital energies to named records, calls riE2mvoc or riE2mvou on those names, then reads the
// output records back. The references come from mp2_closed or mp2_target, which use the same
// packed matrix directly as V^-1. Records outlive a single call, so tests that run a kernel twice
// depend on which records are refilled and which carry over. The last test needs no records and
// passes riE2vvc plain arrays for a single orbital pair.
constexpr double kTol = 1e-12;

// The fatal size check leaves only this helper, so b is not indexed past its end, while the
// calling test goes on to its next check.
void expect_near(const std::vector<double>& a, const std::vector<double>& b, double tol, const char* what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  for (size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(a[k], b[k], tol) << what << " [" << k << "]";
}

TEST_F(FittedKernel, ClosedShellPairEnergiesAndIntermediates) {
  const int nc = 1, no = 3, nv = 4, M = 7, N = nc + no + nv;
  const Mp2Spin s = mp2_spin(nc, no, nv, M, 0.4);
  const auto V = mp2_metric(M);
  const Mp2Closed ref = mp2_closed(s, V);
  mp2_put("mvo", s);
  put("VMM", V);
  // VMMf stands for the same matrix as VMM in the other form, so one reference serves both passes
  // of the loop.
  put_factor_form("VMMf", V, M);
  put("ea", s.e);
  for (const char* metric : {"VMM", "VMMf"}) {
    SCOPED_TRACE(metric);
    // Refilled in each pass, because the kernel replaces the active entries. With N = 8, entry 0
    // is core, 1 to 3 are occupied and 4 to 7 virtual.
    put("ri.pa", std::vector<double>(N, 42.0));
    double Eos = 0.0, Ess = 0.0;
    riE2mvoc("mvo", "Fmvo", "Cmvo", metric, "PMM", "ea", "ri.pa", &Eos, &Ess, nc, no, nv, M);
    EXPECT_NEAR(Eos, ref.Eos, kTol);
    EXPECT_NEAR(Ess, ref.Ess, kTol);
    EXPECT_LT(Eos, 0.0);
    EXPECT_EQ(disk_inquire("Cmvo"), 0) << "the scratch record is freed";
    EXPECT_EQ(get("Fmvo", nv * M), std::vector<double>(nv * M, 0.0)) << "frozen-core block";
    // Blocks are counted from the first core orbital, so active j starts at element (nc + j) * nv
    // * M: 28 for j = 0 and 56 for j = 1.
    for (int j = 0; j < no; ++j) expect_near(get("Fmvo", nv * M, (nc + j) * nv * M), ref.F[j], kTol, "F");
    expect_near(get("PMM", M * (M + 1) / 2), ref.G, kTol, "PMM");
    const auto p = get("ri.pa", N);
    EXPECT_EQ(p[0], 42.0) << "core entry kept";
    // The core entry is left out because the reference holds 0 there and the record still holds
    // its marker.
    expect_near(std::vector<double>(p.begin() + nc, p.end()), std::vector<double>(ref.p.begin() + nc, ref.p.end()),
                kTol, "occupation changes");
    // Each amplitude term takes from an occupied entry exactly what it gives to a virtual one, so
    // any remainder means a lost or doubled term.
    EXPECT_NEAR(std::accumulate(p.begin() + nc, p.end(), 0.0), 0.0, kTol) << "changes sum to zero";
  }
}

TEST_F(FittedKernel, NoActiveOccupiedOrbitals) {
  const int nc = 2, no = 0, nv = 3, M = 4;
  const Mp2Spin s = mp2_spin(nc, no, nv, M, 0.1);
  mp2_put("mvo", s);
  put("VMM", mp2_metric(M));
  put("ea", s.e);
  // Every output starts from a nonzero value (5, 3 and 1), so one the kernel leaves untouched on
  // its empty path is caught.
  put("ri.pa", std::vector<double>(nc + nv, 5.0));
  put("PMM", std::vector<double>(M * (M + 1) / 2, 3.0));
  double Eos = 1.0, Ess = 1.0;
  riE2mvoc("mvo", "Fmvo", "Cmvo", "VMM", "PMM", "ea", "ri.pa", &Eos, &Ess, nc, no, nv, M);
  EXPECT_EQ(Eos, 0.0);
  EXPECT_EQ(Ess, 0.0);
  EXPECT_EQ(get("Fmvo", nc * nv * M), std::vector<double>(nc * nv * M, 0.0));
  EXPECT_EQ(get("PMM", M * (M + 1) / 2), std::vector<double>(M * (M + 1) / 2, 0.0));
  // The two core entries keep their 5; the three virtual ones must be overwritten with zero even
  // though no pair exists.
  EXPECT_EQ(get("ri.pa", nc + nv), (std::vector<double>{5.0, 5.0, 0.0, 0.0, 0.0}));
}

TEST_F(FittedKernel, OpenShellPairEnergiesAndIntermediates) {
  // Alpha 3 active occupied and 4 virtual, beta 2 and 5, one frozen core.
  const int nc = 1, M = 6;
  // Both spins must have the same orbital count, here 1 + 3 + 4 = 1 + 2 + 5 = 8, since
  // mp2_put_open sizes both occupation records from a.
  const Mp2Spin a = mp2_spin(nc, 3, 4, M, 0.2), b = mp2_spin(nc, 2, 5, M, 1.9);
  const auto V = mp2_metric(M);
  // The target spin is the second argument, so ra describes alpha with beta as its partner.
  const Mp2Target ra = mp2_target(b, a, V), rb = mp2_target(a, b, V);
  mp2_put_open(a, b, V, 42.0);
  put_factor_form("VMMf", V, M);
  double Eos_a = 0.0, Ess_a = 0.0, Eos_b = 0.0, Ess_b = 0.0;
  // Alpha with the inverse, beta with the factor.
  riE2mvou("mvoB", "mvoA", "FmvoA", "CmvoA", "VMM", "PMM", "eb", "ea", "ri.pa", &Eos_a, &Ess_a, nc, 2, 3, 5, 4, M, 0);
  // The final argument is 0 in the alpha call and 1 here; PMM is then expected to hold both parts,
  // so the alpha call has to come first.
  riE2mvou("mvoA", "mvoB", "FmvoB", "CmvoB", "VMMf", "PMM", "ea", "eb", "ri.pb", &Eos_b, &Ess_b, nc, 3, 2, 4, 5, M, 1);
  EXPECT_NEAR(Eos_a, ra.Eos, kTol);
  EXPECT_NEAR(Eos_b, rb.Eos, kTol);
  EXPECT_NEAR(Eos_a, Eos_b, kTol) << "each call gives half the opposite-spin energy";
  EXPECT_NEAR(Ess_a, ra.Ess, kTol);
  EXPECT_NEAR(Ess_b, rb.Ess, kTol);
  for (int j = 0; j < 3; ++j) expect_near(get("FmvoA", 4 * M, (nc + j) * 4 * M), ra.F[j], kTol, "F alpha");
  for (int j = 0; j < 2; ++j) expect_near(get("FmvoB", 5 * M, (nc + j) * 5 * M), rb.F[j], kTol, "F beta");
  std::vector<double> G = ra.G;
  for (size_t k = 0; k < G.size(); ++k) G[k] += rb.G[k];
  expect_near(get("PMM", M * (M + 1) / 2), G, kTol, "PMM of both spins");
  for (const auto& [name, ref] : {std::pair{"ri.pa", ra.p}, std::pair{"ri.pb", rb.p}}) {
    const auto p = get(name, 8);
    EXPECT_EQ(p[0], 42.0);
    expect_near(std::vector<double>(p.begin() + 1, p.end()), std::vector<double>(ref.begin() + 1, ref.end()), kTol,
                name);
    EXPECT_NEAR(std::accumulate(p.begin() + 1, p.end(), 0.0), 0.0, kTol);
  }
}

TEST_F(FittedKernel, ClosedShellThroughTheOpenShellPath) {
  const int nc = 0, no = 3, nv = 3, M = 5;
  const Mp2Spin s = mp2_spin(nc, no, nv, M, 2.5);
  const auto V = mp2_metric(M);
  mp2_put("mvo", s);
  put("VMM", V);
  put("ea", s.e);
  put("ri.p", std::vector<double>(6, 0.0));
  double Eos = 0.0, Ess = 0.0;
  riE2mvoc("mvo", "Fmvo", "Cmvo", "VMM", "PMMc", "ea", "ri.p", &Eos, &Ess, nc, no, nv, M);
  // Results are copied out before the open-shell calls, whose own sums go to PMM and not to PMMc.
  const auto Fc = get("Fmvo", no * nv * M);
  const auto Gc = get("PMMc", M * (M + 1) / 2);
  double Eos_a = 0.0, Ess_a = 0.0, Eos_b = 0.0, Ess_b = 0.0;
  riE2mvou("mvo", "mvo", "FmvoA", "CmvoA", "VMM", "PMM", "ea", "ea", "ri.p", &Eos_a, &Ess_a, nc, no, no, nv, nv, M, 0);
  riE2mvou("mvo", "mvo", "FmvoB", "CmvoB", "VMM", "PMM", "ea", "ea", "ri.p", &Eos_b, &Ess_b, nc, no, no, nv, nv, M, 1);
  EXPECT_NEAR(Ess_a, 0.5 * Ess, kTol) << "E2aa";
  EXPECT_NEAR(Ess_b, 0.5 * Ess, kTol) << "E2bb";
  EXPECT_NEAR(Eos_a + Eos_b, Eos, kTol) << "E2ab";
  // The closed-shell intermediate is built from 2 (2t - t^T), while one spin gives t + (t - t^T) =
  // 2t - t^T, exactly half. The two halves add up again in PMM.
  std::vector<double> half = Fc;
  for (double& x : half) x *= 0.5;
  expect_near(get("FmvoA", no * nv * M), half, kTol, "alpha intermediate");
  expect_near(get("FmvoB", no * nv * M), half, kTol, "beta intermediate");
  expect_near(get("PMM", M * (M + 1) / 2), Gc, kTol, "two-index record");
}

TEST_F(FittedKernel, PairKernelAmplitudes) {
  // One pair, nv = 2: K(p, q) = (p i|q j) column-major; T = 2 t - t^T.
  const double K[4] = {0.3, -0.2, 0.5, 0.1};  // K(0,0), K(1,0), K(0,1), K(1,1)
  const double eo[2] = {-1.0, -0.6}, ev[2] = {0.4, 0.7};
  double T[4], po[2] = {0.0, 0.0}, pv[2] = {0.0, 0.0}, e1 = 0.0, e2 = 0.0;
  riE2vvc(&e1, &e2, T, po, pv, K, eo, ev, 0, 1, 2);
  // Column-major means K(1,0) = -0.2 and K(0,1) = 0.5. Their shared denominator is -1.6 - 0.4 -
  // 0.7 = -2.7, so T(0,1) = (2 * 0.5 + 0.2) / -2.7 = -0.444.
  auto Kf = [&](int p, int q) { return K[p + 2 * q]; };
  auto t = [&](int p, int q) { return Kf(p, q) / (eo[0] + eo[1] - ev[p] - ev[q]); };
  double w1 = 0.0, w2 = 0.0, sw = 0.0;
  for (int p = 0; p < 2; ++p)
    for (int q = 0; q < 2; ++q) {
      w1 += Kf(p, q) * t(p, q);
      // Terms with p = q cancel, so e2 comes from the two off-diagonal ones: (0.5 * 0.7 + 0.2 *
      // 0.7) / -2.7 = -0.181.
      w2 += Kf(p, q) * (t(p, q) - Kf(q, p) / (eo[0] + eo[1] - ev[p] - ev[q]));
      EXPECT_NEAR(T[p + 2 * q], 2.0 * t(p, q) - t(q, p), 1e-15);
      sw += 2.0 * t(p, q) * t(p, q) - t(p, q) * t(q, p);
    }
  EXPECT_NEAR(e1, w1, 1e-15);
  EXPECT_NEAR(e2, w2, 1e-15);
  EXPECT_NEAR(po[0], -sw, 1e-15);
  EXPECT_NEAR(po[1], -sw, 1e-15);
  // Only the sum over virtuals is compared: it must balance the sw lost by each of the two
  // occupied orbitals.
  EXPECT_NEAR(pv[0] + pv[1], 2.0 * sw, 1e-15);
}

}  // namespace
}  // namespace qv
