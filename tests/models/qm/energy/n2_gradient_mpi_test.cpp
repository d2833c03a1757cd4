// The QM_N2 gradient over 1, 2 and 3 processes on the chain of the model
// tests with a third shell set, a wide switching zone (3 bohr) and far
// pairs (explicit blocks or multipoles, direct 0, 1, 2): at any fixed density D it is the
// derivative of the energy of D by the coordinates, so at the stationary D
// of the SCF the gradient of the energy. Checked against central
// differences along a random displacement that keeps every pair list, and
// for translation invariance.
#include "models/qm/energy/n2/n2_gradient.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "models/qm/energy/n2/n2_scf.hpp"
#include "n2_model.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"

namespace qv {
namespace {

using test::dvec;

class QmN2GradientMpi : public test::QmN2Model {
 protected:
  static constexpr double a = 0.7, b = 1.3;
  int32_t direct = 0;
  // The energy of the dense density D at the atoms xyz (lists unchanged),
  // with its gradient in g when g is not null.
  double evaluate(const dvec& D, std::vector<double>* g) {
    build(0, 7.0, 3.0, 4, direct, true);
    make_terms();
    SparseBlockMatrix* first = R6v;
    SparseBlockMatrix* mD = lay(s.d_lower, &D);
    QmN2State st;
    if (master) testing::internal::CaptureStdout();
    qm_n2_scf(&st, mD, t, s, xyz.data(), a, b, 0.0, 1, 0);
    if (g) {
      g->assign(3 * static_cast<size_t>(s.n), 0.0);
      qm_n2_gradient(g->data(), st, mD, Cs, t, s, xyz.data(), Z.data(), qd, b);
      mpi_message(g->data(), 3 * s.n, kMsgDouble, 0, 'b');
    }
    if (master) testing::internal::GetCapturedStdout();
    arena_free(first);
    return st.E;
  }
};

TEST_F(QmN2GradientMpi, IsTheDerivativeOfTheEnergyAtFixedDensity) {
  spacing = 2.8;
  // Far pairs by their explicit blocks (direct 0), by multipoles (1), and
  // near pairs' multipole part too (2).
  for (int32_t d : {0, 1, 2}) {
    SCOPED_TRACE(d);
    direct = d;
    build(8, 7.0, 3.0, 4, direct, true);
    int32_t far = s.u.count();
    mpi_message(&far, 1, kMsgInt32, 0, '+');
    mpi_message(&far, 1, kMsgInt32, 0, 'b');
    ASSERT_GT(far, 0);
    ASSERT_GT(s.N2, 0);
    const dvec D = random_on(s.d, 3, 0.2, 0.4);
    const std::vector<double> x0 = xyz;
    std::vector<double> g;
    evaluate(D, &g);
    std::mt19937 r(11);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> dx(x0.size());
    for (double& v : dx) v = u(r);
    const double h = 1e-4;
    double E[2];
    for (int k = 0; k < 2; ++k) {
      for (size_t c = 0; c < x0.size(); ++c) xyz[c] = x0[c] + (k == 0 ? h : -h) * dx[c];
      E[k] = evaluate(D, nullptr);
    }
    double along = 0, sum[3] = {};
    for (size_t c = 0; c < x0.size(); ++c) along += g[c] * dx[c], sum[c % 3] += g[c];
    const double fd = (E[0] - E[1]) / (2 * h);
    EXPECT_GT(std::fabs(fd), 0.1);
    EXPECT_NEAR(along, fd, 1e-7 * std::fmax(1.0, std::fabs(fd)));
    for (double v : sum) EXPECT_NEAR(v, 0.0, 1e-9);
  }
}

}  // namespace
}  // namespace qv
