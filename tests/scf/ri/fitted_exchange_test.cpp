// Fitted Coulomb and exchange from the stored records against dense
// references: d = V^-1 b with b_f = sum (f|pq) D_pq and J_pq = sum (pq|f)
// d_f, and K_mu,nu = sum_o (f|mu o) V^-1_fg (g|nu o), built from the
// unscreened three-index integrals of the two-electron tests and the exact
// inverse metric; the identities of the "no" form (FnoSno equals -K on the
// occupied-occupied and occupied-virtual blocks and is 0 between virtual
// orbitals for orbitals orthonormal in S) and of the two-spin forms. The
// Coulomb and exchange builds read the metric as its inverse and as its
// factor (both against the same dense references).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "scf/ri/fit_blocks.hpp"
#include "scf/ri/fit_coulomb.hpp"
#include "scf/ri/fitted_exchange.hpp"
#include "scf/ri/mo_transforms.hpp"
#include "fitted_fixture.hpp"

namespace qv {
namespace {

class FittedExchange : public FittedRecords {
 protected:
  double eri(int64_t f, int64_t mu, int64_t nu) const { return eri_[(mu * n_ + nu) * m_ + f]; }
  std::vector<double> minus_K(int o0, int o1) const { return dense_minus_K(eri_, Vinv_, C_, n_, m_, o0, o1); }
  // The full, two-spin and "no" exchange against the dense -K.
  void exchange_forms();
};

double worst(const std::vector<double>& packed_values, const std::vector<double>& full, int64_t n) {
  double d = 0.0;
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = 0; j <= i; ++j) d = std::max(d, std::fabs(packed_values[packed(i, j)] - full[i * n + j]));
  return d;
}

TEST_F(FittedExchange, CoulombMatchesTheDenseFit) {
  const int no = 5;
  std::vector<double> D(n_ * (n_ + 1) / 2, 0.0);
  for (int o = 0; o < no; ++o)
    for (int64_t i = 0; i < n_; ++i)
      for (int64_t j = 0; j <= i; ++j) D[packed(i, j)] += C_[o * n_ + i] * C_[o * n_ + j];
  disk_write("Da", 0, D.data(), 8 * int64_t(D.size()));
  std::vector<double> b(m_, 0.0), d(m_, 0.0), J(n_ * n_, 0.0);
  for (int64_t f = 0; f < m_; ++f)
    for (int64_t mu = 0; mu < n_; ++mu)
      for (int64_t nu = 0; nu < n_; ++nu) b[f] += 2.0 * eri(f, mu, nu) * D[packed(mu, nu)];
  for (int64_t f = 0; f < m_; ++f)
    for (int64_t g = 0; g < m_; ++g) d[f] += Vinv_[f * m_ + g] * b[g];
  for (int64_t mu = 0; mu < n_; ++mu)
    for (int64_t nu = 0; nu < n_; ++nu)
      for (int64_t f = 0; f < m_; ++f) J[mu * n_ + nu] += eri(f, mu, nu) * d[f];
  for (const MetricForm form : {MetricForm::inverse, MetricForm::factor}) {
    SCOPED_TRACE(form == MetricForm::factor ? "factor" : "inverse");
    metric_form(form);
    // Closed shell (2 Da), and the same density as two spins.
    riFJmnn("J", "Da", "Da", "IMNN", "VMNN", "VMM", "d");
    EXPECT_LT(worst(read_doubles("J", 0, n_ * (n_ + 1) / 2), J, n_), 1e-9);
    const std::vector<double> fit = read_doubles("d", 0, m_);
    for (int64_t f = 0; f < m_; ++f) EXPECT_NEAR(fit[f], d[f], 1e-8);
    // The recomputed route: projection, fit, contraction.
    std::vector<double> D2 = D;
    for (double& x : D2) x *= 2.0;
    disk_write("DJ", 0, D2.data(), 8 * int64_t(D2.size()));
    riVmnnDnn_d("dJ", "DJ", "Molecule", "Basis", "Basis2", 1, 1e-14, 0);
    riVmmDm("VMM", "dJ", "dJ", int(m_), 1);
    riVmnnDm_d("J2", "dJ", "Molecule", "Basis", "Basis2", 1, 1e-14, 0);
    EXPECT_LT(worst(read_doubles("J2", 0, n_ * (n_ + 1) / 2), J, n_), 1e-9);
  }
}

TEST_F(FittedExchange, FullAndOccupiedFormsMatchTheDenseExchange) {
  for (const MetricForm form : {MetricForm::inverse, MetricForm::factor}) {
    SCOPED_TRACE(form == MetricForm::factor ? "factor" : "inverse");
    metric_form(form);
    exchange_forms();
  }
}

void FittedExchange::exchange_forms() {
  const int na = 5, nb = 3;
  riRmon("H", "IMNN", "VMNN", "C", 0, na, 1);
  riFKnn_mon("K", "H", "VMM", na, 0);
  const std::vector<double> K = minus_K(0, na), KB = minus_K(0, nb);
  const std::vector<double> Kp = read_doubles("K", 0, n_ * (n_ + 1) / 2);
  EXPECT_LT(worst(Kp, K, n_), 1e-9);
  // Accumulation adds the old contents.
  riFKnn_mon("K", "H", "VMM", na, 1);
  const std::vector<double> twice = read_doubles("K", 0, n_ * (n_ + 1) / 2);
  for (size_t k = 0; k < twice.size(); ++k) EXPECT_NEAR(twice[k], 2.0 * Kp[k], 1e-12);
  // Two spins: alpha over all na, beta over the first nb; nb = 0 and nb = na.
  for (const int split : {nb, 0, na}) {
    riFKnn2_mon("KA", "KB", "H", "VMM", na, split, 0);
    EXPECT_LT(worst(read_doubles("KA", 0, n_ * (n_ + 1) / 2), K, n_), 1e-9) << split;
    EXPECT_LT(worst(read_doubles("KB", 0, n_ * (n_ + 1) / 2), minus_K(0, split), n_), 1e-9) << split;
  }
  // The "no" form completed by FnoSno, in the orbital basis: C^T F C equals
  // C^T (-K) C except between two virtual orbitals, where it is 0.
  riFKno_mon("G", "C", "H", "VMM", na, na, 0);
  FnoSno("F", "S", "G", "C", int(n_), na);
  riFKno2_mon("GA", "GB", "C", "H", "VMM", na, nb);
  FnoSno("FB", "S", "GB", "C", int(n_), na);
  const std::vector<double> F = unpack(read_doubles("F", 0, n_ * (n_ + 1) / 2), n_);
  const std::vector<double> FB = unpack(read_doubles("FB", 0, n_ * (n_ + 1) / 2), n_);
  const std::vector<double> GA = read_doubles("GA", 0, na * n_), G = read_doubles("G", 0, na * n_);
  for (int64_t k = 0; k < na * n_; ++k) EXPECT_NEAR(GA[k], G[k], 1e-12);
  auto mo = [&](const std::vector<double>& A, int p, int q) {
    double s = 0.0;
    for (int64_t i = 0; i < n_; ++i)
      for (int64_t j = 0; j < n_; ++j) s += C_[p * n_ + i] * A[i * n_ + j] * C_[q * n_ + j];
    return s;
  };
  double d = 0.0, db = 0.0;
  for (int p = 0; p < n_; ++p)
    for (int q = 0; q <= p; q += 3) {
      const double ref = q < na ? mo(K, p, q) : 0.0, refb = q < na ? mo(KB, p, q) : 0.0;
      d = std::max(d, std::fabs(mo(F, p, q) - ref));
      db = std::max(db, std::fabs(mo(FB, p, q) - refb));
    }
  EXPECT_LT(d, 1e-8);
  EXPECT_LT(db, 1e-8);
}

// The half transform that keeps its values: the same record, the values in
// fill_by_function's order, and the "no" exchange from them equal to the one
// read from the record (bit for bit) and to the dense -(K C).
TEST_F(FittedExchange, KeptHalfTransformServesTheOccupiedExchange) {
  const int na = 5, nb = 2;
  riRmon("H", "IMNN", "VMNN", "C", 0, na, 1);
  riFKno_mon("G", "C", "H", "VMM", na, na, 0);
  riFKno2_mon("GA", "GB", "C", "H", "VMM", na, nb);
  const fit::HalfRecord r = fit::read_half("H", na);
  std::vector<double> fromH(r.h.m * r.h.L * na), fromH2(fromH.size());
  fit::fill_by_function("H", r, fromH.data(), na, 0, na);
  double* held = riRmon_held("H2", "IMNN", "VMNN", "C", 0, na);
  ASSERT_NE(held, nullptr);
  fit::fill_by_function("H2", r, fromH2.data(), na, 0, na);
  EXPECT_EQ(fromH2, fromH);
  EXPECT_EQ(std::vector<double>(held, held + fromH.size()), fromH);
  riFKno_mon("Gh", "C", "H2", "VMM", na, na, 0, held);
  riFKno2_mon("GAh", "GBh", "C", "H2", "VMM", na, nb, held);
  EXPECT_EQ(read_doubles("Gh", 0, na * n_), read_doubles("G", 0, na * n_));
  EXPECT_EQ(read_doubles("GAh", 0, na * n_), read_doubles("GA", 0, na * n_));
  EXPECT_EQ(read_doubles("GBh", 0, na * n_), read_doubles("GB", 0, na * n_));
  const std::vector<double> K = minus_K(0, na), G = read_doubles("Gh", 0, na * n_);
  double d = 0.0;
  for (int64_t i = 0; i < na; ++i)
    for (int64_t nu = 0; nu < n_; ++nu) {
      double s = 0.0;
      for (int64_t mu = 0; mu < n_; ++mu) s += K[nu * n_ + mu] * C_[i * n_ + mu];
      d = std::max(d, std::fabs(G[i * n_ + nu] - s));
    }
  EXPECT_LT(d, 1e-9);
  // With room for the packed metric and two orbitals' fit vectors at a time
  // the kept values serve the batches too (every vector (f|io) formed).
  const int64_t m = r.h.m, L = r.h.L;
  uint64_t room = 0;
  memm(&room, 0, 'm');
  const int64_t keep = m * (m + 1) / 2 + n_ * na + L * na + 2 * L * na + 2 * 3 * m * na + 12 * m + 64;
  void* filler = memm(nullptr, room - 8 * uint64_t(keep), 1);
  riFKno_mon("Gb", "C", "H2", "VMM", na, na, 0, held);
  arena_free(filler);
  const std::vector<double> Gb = read_doubles("Gb", 0, na * n_);
  for (int64_t k = 0; k < na * n_; ++k) EXPECT_NEAR(Gb[k], G[k], 1e-12) << k;
  arena_free(held);
}

// (f | v k) from the occupied half transform against the dense transform;
// the occupied block is symmetric in v and k; the backward transform over
// the occupied and then (added) the virtual orbitals equals one backward
// transform over all orbitals.
TEST_F(FittedExchange, SecondTransformAndItsBackwardForm) {
  const int no = 4, nv = int(n_) - no;
  riRmon("H", "IMNN", "VMNN", "C", 0, no, 1);
  riRmvo("OO", "H", "C", 0, no, no);
  riRmvo("VO", "H", "C", no, no, nv);
  riRmvo("ALL", "H", "C", 0, no, int(n_));
  double d = 0.0, sym = 0.0;
  for (int k = 0; k < no; ++k) {
    const std::vector<double> half = dense_half(eri_, C_, n_, m_, k);
    const std::vector<double> oo = read_doubles("OO", k * no * m_, no * m_);
    const std::vector<double> vo = read_doubles("VO", k * nv * m_, nv * m_);
    for (int v = 0; v < int(n_); ++v)
      for (int64_t f = 0; f < m_; ++f) {
        double s = 0.0;
        for (int64_t mu = 0; mu < n_; ++mu) s += C_[v * n_ + mu] * half[f * n_ + mu];
        d = std::max(d, std::fabs((v < no ? oo[v * m_ + f] : vo[(v - no) * m_ + f]) - s));
        if (v < no) sym = std::max(sym, std::fabs(oo[v * m_ + f] - read_doubles("OO", (v * no + k) * m_ + f, 1)[0]));
      }
  }
  EXPECT_LT(d, 1e-9);
  EXPECT_LT(sym, 1e-9);
  riPmvo("OO", "P1", "H", "C", 0, no, no, 0);
  riPmvo("VO", "P1", "H", "C", no, no, nv, 1);
  riPmvo("ALL", "P2", "H", "C", 0, no, int(n_), 0);
  const fit::HalfRecord r = fit::read_half("H", no);
  double diff = 0.0;
  for (int b = 0; b < r.h.nblk; ++b) {
    const int64_t count = int64_t{r.h.width(b)} * no * int64_t(r.fits[b].size());
    std::vector<double> x(count), y(count);
    disk_read("P1", r.at[b], x.data(), 8 * count);
    disk_read("P2", r.at[b], y.data(), 8 * count);
    for (int64_t k = 0; k < count; ++k) diff = std::max(diff, std::fabs(x[k] - y[k]));
  }
  EXPECT_LT(diff, 1e-10);
  // An empty range: the header and the lists only.
  riRmon("H0", "IMNN", "VMNN", "C", 0, 0, 1);
  riRmvo("E", "H0", "C", 0, 0, no);
  EXPECT_NE(disk_inquire("E"), 0);
}

}  // namespace
}  // namespace qv
