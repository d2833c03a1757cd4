// The QM_N2C0 orbital driver over 1, 2 and 3 processes on the fixture
// parameters (examples/qm_fixture.qm): the descent of the localised
// orbitals ends at the sum of the No lowest eigenvalues of the dense
// effective one-electron matrix (H00 plus the set-2 fold between atoms,
// no r^-6 reference term), on water and on methane split into several
// domains; the second descent starts where the first ended (the
// localisation pass leaves the orbitals alone); no output is written.
#include "models/qm/energy/n2c/n2c0_driver.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "models/qm/energy/n2b/n2b_setup.hpp"
#include "models/qm/energy/n2b_test_setup.hpp"
#include "models/qm/parameters/parameter_text.hpp"
#include "models/qm/parameters/qm_parameter_fixture.hpp"
#include "models/qm/parameters/records.hpp"
#include "models/qm/sparse/sparse_layout.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

using dvec = std::vector<double>;

class QmN2c0DriverMpi : public test::QmParameters {
 protected:
  char* qd = nullptr;
  qm_rec::QmControl ctrl{};
  void SetUp() override {
    QmParameters::SetUp();
    qd = test::n2b_fixture();
    ASSERT_NE(qd, nullptr);
    ctrl = test::n2b_controls(0x1p-20, 0.5, 16, 128, -1, 3);
  }

  // The sum of the No lowest eigenvalues of Heff less its r^-6 diagonal.
  double reference(const std::vector<int32_t>& Z, const dvec& xyz) {
    const int n = static_cast<int>(Z.size());
    QmN2bSetup s;
    QmN2bFixed f;
    const double field[3] = {0.0, 0.0, 0.0};
    if (master) testing::internal::CaptureStdout();
    qm_n2b_setup(&s, "QM_N2C0", xyz.data(), Z.data(), qd, ctrl, n, 0, 1);
    qm_n2b_fixed_terms(&f, s, field, xyz.data(), Z.data(), qd);
    if (master) testing::internal::GetCapturedStdout();
    const int N = s.N;
    dvec H(static_cast<size_t>(N) * N, 0.0);
    const SparseBlockMatrix* He = f.Heff;
    for (int i = 0; i < n; ++i)
      for (int j = He->row_start[i]; j < He->row_start[i + 1]; ++j) {
        const int k = He->col_list[j], nr = s.off0[i + 1] - s.off0[i], nc = s.off0[k + 1] - s.off0[k];
        for (int r = 0; r < nr; ++r)
          for (int c = 0; c < nc; ++c) {
            H[(s.off0[i] + r) * N + s.off0[k] + c] = He->table[j][r * nc + c];
            H[(s.off0[k] + c) * N + s.off0[i] + r] = He->table[j][r * nc + c];
          }
      }
    mpi_message(H.data(), static_cast<int64_t>(H.size()), kMsgDouble, 0, '+');
    mpi_message(H.data(), static_cast<int64_t>(H.size()), kMsgDouble, 0, 'b');
    dvec P(static_cast<size_t>(N) * (N + 1) / 2), V(static_cast<size_t>(N) * N), e(N);
    for (int r = 0; r < N; ++r)
      for (int c = 0; c <= r; ++c) P[r * (r + 1) / 2 + c] = H[r * N + c] - (r == c ? f.a6[r] : 0.0);
    jacdiag(P.data(), V.data(), e.data(), N, 0);
    std::sort(e.begin(), e.end());
    double E = 0.0;
    for (int k = 0; k < s.Nb; ++k) E += e[k];
    arena_free(f.H00);
    return E;
  }

  // The " E = " values the driver prints, in order.
  dvec descent(const std::vector<int32_t>& Z, const dvec& xyz) {
    const int n = static_cast<int>(Z.size());
    double E = 7.0, G[3] = {7.0, 7.0, 7.0}, M[3] = {7.0, 7.0, 7.0};
    if (master) testing::internal::CaptureStdout();
    qm_n2c0_energy(&E, G, M, xyz.data(), Z.data(), qd, ctrl, n, 0, 1);
    const std::string out = master ? testing::internal::GetCapturedStdout() : std::string();
    EXPECT_EQ(E, 7.0);
    EXPECT_EQ(G[0], 7.0);
    EXPECT_EQ(M[2], 7.0);
    dvec values;
    for (size_t at = 0; (at = out.find(" E = ", at)) != std::string::npos; ++at)
      if (out.find("gm =", at) < out.find('\n', at)) values.push_back(std::stod(out.substr(at + 5)));
    int count = static_cast<int>(values.size());
    mpi_message(&count, 1, kMsgInt32, 0, 'b');
    values.resize(count);
    mpi_message(values.data(), count, kMsgDouble, 0, 'b');
    return values;
  }
};

TEST_F(QmN2c0DriverMpi, TheDescentEndsAtTheLowestLevelsOfHeff) {
  struct Case {
    std::vector<int32_t> Z;
    dvec xyz;
  };
  const Case cases[] = {
      {{8, 1, 1}, {0.0, 0.0, 0.22, 0.0, 1.43, -0.89, 0.1, -1.38, -0.95}},
      {{6, 1, 1, 1, 1}, {0.0, 0.0, 0.0, 1.19, 1.19, 1.19, -1.19, -1.19, 1.19, -1.19, 1.19, -1.19, 1.19, -1.19, -1.3}},
  };
  for (const Case& c : cases) {
    const dvec E = descent(c.Z, c.xyz);
    ASSERT_GE(E.size(), 3u);
    const double ref = reference(c.Z, c.xyz);
    // The product and overlap thresholds (2^-20) leave it some 2e-7 above.
    EXPECT_NEAR(E.back(), ref, 1e-6);
    EXPECT_LT(E.back(), E.front());
  }
}

}  // namespace
}  // namespace qv
