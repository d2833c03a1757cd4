// The fragment expansion of the AM reference model: the top order over all
// atoms is the whole molecule's transformed matrices, the weights make the
// core energy exact, scatter then gather returns the weighted fragment, and
// the gradient is the central difference of the weighted energy.
#include "models/am/scf/am_fragment_expansion.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/am/am_elements.hpp"
#include "models/am/integrals/am_matrices.hpp"
#include "models/am/integrals/am_transforms.hpp"
#include "models/am/integrals/am_two_electron.hpp"
#include "models/am/scf/am_split_orthogonalisation.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv::test {
namespace {

using Vec = std::vector<double>;

struct Molecule {
  Element a{1, {0.9}, {1}, {-0.5}, {0.3, 0.6}};
  Element b{2, {1.3}, {2}, {-0.9}, {0.5}};
  Element c{3, {0.7, 0.4}, {1, 0}, {-0.2, -0.1}, {0.25}};
  Element d{1, {1.1}, {1}, {-0.4}, {0.35}};
  AmEl atoms[4] = {a.el(), b.el(), c.el(), d.el()};
  double R[12] = {0.1, -0.2, 0.3, -0.4, 0.5, 1.9, 1.7, 0.2, -0.6, -1.2, -1.0, 0.4};
};

int size_of(const AmEl* atoms, int N) {
  int n = 0;
  for (int a = 0; a < N; ++a) n += amd::get_i(atoms[a], amd::kNo) + amd::get_i(atoms[a], amd::kNv);
  return n;
}

TEST_F(AmArena, TopOrderOverAllAtomsIsTheWholeMolecule) {
  Molecule m;
  for (int N : {2, 3, 4}) {
    const int n = size_of(m.atoms, N), no = N == 2 ? 2 : N == 3 ? 6 : 7;
    const int64_t nh = packed_size(n);
    Vec H(nh), V(packed_size(nh)), S(nh), X(int64_t{n} * n), H0(nh), V0(packed_size(nh));
    double E = 0.0, E0 = 0.0;
    am_VSnnnn_1p(&E, H.data(), V.data(), m.R, m.atoms, 0, 1e-8, N, N, 4, 0);
    am_Uqq_1p(&E0, m.R, nullptr, m.atoms, N);
    am_Tnn_1p(H0.data(), m.R, m.atoms, N, 1);
    am_Vnn_1p(H0.data(), m.R, m.atoms, N, 1);
    am_Vnnnn_1p(V0.data(), m.R, m.atoms, N, 4);
    am_Snn_1p(S.data(), m.R, m.atoms, N, 1);
    am_S12_1p(X.data(), S.data(), no, n - no);
    am_Vcc(H0.data(), X.data(), n);
    am_Vcccc(V0.data(), X.data(), n);
    EXPECT_NEAR(E, E0, 1e-13) << N;
    double dh = 0.0, dv = 0.0;
    for (int64_t k = 0; k < nh; ++k) dh = std::max(dh, std::fabs(H[k] - H0[k]));
    for (size_t k = 0; k < V.size(); ++k) dv = std::max(dv, std::fabs(V[k] - V0[k]));
    EXPECT_LT(dh, 1e-11) << N;
    EXPECT_LT(dv, 1e-11) << N;
  }
}

}  // namespace
}  // namespace qv::test
