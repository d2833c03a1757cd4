// The diagonal of the squared TDDFT matrix against the matrix's own
// elements: the product of each unit vector (transition density, fitted
// response, projection) read at its own pair, for the grid fixtures' water,
// closed shell and separate spins (both blocks), with no exchange-correlation
// functional, where both are the one fitted Coulomb term and agree to
// rounding. (The kernel term is on the pair density where the products' is
// on its fit; the fixtures' fit of s functions alone is too poor a fit for a
// comparison: the TDDFT decks measure it on the real fit sets.)
#include "dft/tddft/pair_diagonal.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "dft/ks_scf/fitted_equations.hpp"
#include "dft/tddft/configuration_fixture.hpp"
#include "dft/tddft/tddft_vectors.hpp"
#include "dft/tddft/xc_response.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/record_store.hpp"

namespace qv::pair_diagonal_test {
namespace {

constexpr ConfigurationRecords kRecords{"Molecule", "Basis", "Basis2", "Grid", "pd.H0", "pd.metric", "pd.W"};
constexpr XcResponseRecords kResponse{"Molecule", "Basis", "Basis2", "Grid", "pd.metric", "pd.c0", "pd.c0", "pd.W"};
constexpr TdOrbitals kOrbitals{"pd.Ca", "pd.Cb", "pd.ea", "pd.eb"};

double wave(double seed, int64_t k) { return std::sin(seed + 0.7 * k + 0.013 * k * k); }

// Columns (orbital k contiguous) made orthonormal in the plain metric, scaled
// down so that the pair densities stay of the size of real ones.
std::vector<double> orbitals(int n, double seed) {
  std::vector<double> C(int64_t{n} * n);
  for (int k = 0; k < n; ++k) {
    double* c = C.data() + int64_t{k} * n;
    for (int m = 0; m < n; ++m) c[m] = wave(seed + k, m) + (m == k ? 2.0 : 0.0);
    for (int j = 0; j < k; ++j) {
      const double* b = C.data() + int64_t{j} * n;
      double s = 0.0;
      for (int m = 0; m < n; ++m) s += b[m] * c[m];
      for (int m = 0; m < n; ++m) c[m] -= s * b[m];
    }
    double s = 0.0;
    for (int m = 0; m < n; ++m) s += c[m] * c[m];
    for (int m = 0; m < n; ++m) c[m] *= 0.5 / std::sqrt(s);
  }
  return C;
}

class PairDiagonal : public testing::Test {
 protected:
  void SetUp() override {
    test::ConfigurationSizes z = test::write_configuration_records(kRecords, -1.0, 0.3);
    n_ = z.nbf;
    std::vector<double> F(dfeqn_size(z.nfit, 0));
    std::copy(z.metric.begin(), z.metric.end(), F.begin());
    dfeqn_factor(F.data(), z.nfit, 0);
    test::put_record(kRecords.metric, F);
    // The ground state and the partition's free atoms: the promolecule.
    MoleculeBlock* mol = rdmol(1, "Molecule");
    BasisBlock* fit = rdbas(1, "Basis2", mol);
    const std::vector<double> atd = test::promolecule(fit, mol);
    arena_free(fit);
    arena_free(mol);
    test::put_record("pd.c0", atd);
    test::put_record("pd.atd", atd);
    test::put_record(kOrbitals.Ca, orbitals(n_, 0.3));
    test::put_record(kOrbitals.Cb, orbitals(n_, 1.9));
    std::vector<double> ea(n_), eb(n_);
    for (int k = 0; k < n_; ++k) ea[k] = -1.2 + 0.11 * k, eb[k] = -1.1 + 0.12 * k;
    test::put_record(kOrbitals.ea, ea);
    test::put_record(kOrbitals.eb, eb);
  }
  void TearDown() override { disk_close(); }

  // The elements Omega(p, p) of the pairs every `stride` from the products
  // of their unit vectors, and the diagonal of every pair.
  void elements(const FunctionalDescriptor& f, int closed, int Na, int Nb, int stride, std::vector<double>& exact,
                std::vector<double>& diagonal, std::vector<int64_t>& pairs) {
    const int64_t t = packed_size(n_), La = int64_t{Na} * (n_ - Na);
    const int64_t L = closed != 0 ? La : La + int64_t{Nb} * (n_ - Nb);
    // The record store frees the last made first.
    for (const char* name : {"pd.YK", "pd.XK", "pd.Yb", "pd.Ya", "pd.Xb", "pd.Xa"})
      if (disk_inquire(name)) disk_free(name);
    for (const char* name : {"pd.Xa", "pd.Xb", "pd.Ya", "pd.Yb"}) test::put_record(name, std::vector<double>(t));
    for (const char* name : {"pd.XK", "pd.YK"}) test::put_record(name, std::vector<double>(L));
    for (int64_t p = 0; p < L; p += stride) {
      std::vector<double> e(L, 0.0);
      e[p] = 1.0;
      test::put_record("pd.XK", e);
      testing::internal::CaptureStdout();
      tddfXnn("pd.Xa", "pd.Xb", kOrbitals, "pd.XK", n_, Na, Nb, closed, 0, 1);
      FD1DFa(kResponse, "pd.Ya", "pd.Yb", 1e-14, 1e-4, "pd.Xa", "pd.Xb", nullptr, nullptr, nullptr, nullptr, f, 0, 0,
             closed, 1, 1);
      tddfYnn("pd.Ya", "pd.Yb", kOrbitals, "pd.YK", "pd.XK", n_, Na, Nb, closed, 0, 1);
      testing::internal::GetCapturedStdout();
      double y = 0.0;
      disk_read("pd.YK", 8 * p, &y, 8);
      exact.push_back(y);
      pairs.push_back(p);
    }
    diagonal.assign(L, 0.0);
    testing::internal::CaptureStdout();
    tddft_pair_diagonal(kResponse, kOrbitals, f, "pd.atd", 1e-14, 1e-4, 0, closed, n_, Na, Nb, 100.0, diagonal.data());
    testing::internal::GetCapturedStdout();
  }
  int n_ = 0;
};

TEST_F(PairDiagonal, CoulombAloneIsTheProductsElement) {
  for (int closed : {1, 0}) {
    std::vector<double> exact, diagonal;
    std::vector<int64_t> pairs;
    elements(test::named_functional("HF"), closed, 5, closed != 0 ? 5 : 4, 7, exact, diagonal, pairs);
    ASSERT_FALSE(pairs.empty());
    for (size_t k = 0; k < pairs.size(); ++k)
      EXPECT_NEAR(diagonal[pairs[k]], exact[k], 1e-10 * std::abs(exact[k]))
          << "closed " << closed << " pair " << pairs[k];
  }
}

}  // namespace
}  // namespace qv::pair_diagonal_test
