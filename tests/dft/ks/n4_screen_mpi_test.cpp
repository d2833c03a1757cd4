// The screened routes of the DFT_N4 exchange builder on one and two
// processes (work shared by the block-pair table, shares summed onto the
// master) against the Coulomb and exchange matrices of the stored
// four-index record of the same densities (every stored value under its
// eight permutations, record_scf.hpp; each process holds its share of the
// record, summed here): the whole density screened on itself at the SCF's
// cut, alone and with the joint Coulomb terms of the same quartets (screened
// too, or of every quartet), and a density change screened on itself,
// accumulated onto the first build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "dft/ks/n4_coulomb_exchange.hpp"
#include "dft/ks/n4_water_fixture.hpp"
#include "integrals/two_electron/record_scf.hpp"
#include "integrals/two_electron/three_index_support.hpp"
#include "integrals/two_electron/two_electron_fixture.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {
namespace {

constexpr double kCut = 1e-14;    // the record's
constexpr double kScreen = 1e-10;  // the SCF's default cut

class N4ScreenMpi : public test::N4Water {
 protected:
  void SetUp() override {
    open_water(kCut);
    for (const char* r : {"Jn", "Da", "Db", "Ka"}) disk_alloc(r, 8 * np_);
    disk_alloc("QNNd", 8 * np_);
    disk_alloc("Kll", 4 * np_);
  }
  void put(const char* name, const std::vector<double>& packed) const {
    if (master) disk_write(name, 0, packed.data(), 8 * np_);
  }
  std::vector<double> get(const char* name) const {
    std::vector<double> P(np_, 0.0);
    if (master) disk_read(name, 0, P.data(), 8 * np_);
    return P;
  }
  // J(2 D) and -K(D) of the whole record, packed, on the master.
  void reference(const std::vector<double>& D, std::vector<double>& j, std::vector<double>& k) const {
    test_scf::Matrix J, K;
    test_scf::coulomb_exchange("V1", b_.basis, D, J, K);
    mpi_message(J.data(), n_ * n_, kMsgDouble, 0, '+');
    mpi_message(K.data(), n_ * n_, kMsgDouble, 0, '+');
    j = pack(J);
    k = pack(K);
    for (double& x : j) x *= 2.0;
    for (double& x : k) x = -x;
  }
};

// Screened on their own densities at the SCF's cut, the builds stay within
// 1e-9 of the record (elements up to 1, the unscreened builds agree to
// 1e-10): the whole density's exchange, its joint Coulomb matrix, and the
// first build plus a change (over the whole matrix, or scaled to 1e-6, or
// confined to the first functions) giving the target's J and K.
TEST_F(N4ScreenMpi, ScreenedRoutesMatchTheStoredRecord) {
  const std::vector<double> P = test_density(n_), Q = test::other_density(n_);
  std::vector<double> jp, kp;
  reference(P, jp, kp);
  put("Da", pack(P));
  dfn4_FK("Ka", "none", "Da", "none", "QNNd", "Kll", 1.0, kScreen, "Molecule", "Basis", nullptr, 1, 1, 1, 0, 1);
  if (master) {
    EXPECT_LT(test::max_diff(get("Ka"), kp), 1e-9);
  }
  dfn4_FK("Ka", "none", "Da", "none", "QNNd", "Kll", 1.0, kScreen, "Molecule", "Basis", nullptr, 0, 1, 1, 0, 1,
          "Jn");
  if (master) {
    EXPECT_LT(test::max_diff(get("Ka"), kp), 1e-9);
    EXPECT_LT(test::max_diff(get("Jn"), jp), 1e-9);
  }
  const std::vector<double> built = get("Ka");
  // Screen 2, the SCF's first whole build: the exchange as screened above to
  // the bit, J from every quartet (within 1e-10, as unscreened).
  put("Jn", std::vector<double>(np_, 0.0));
  dfn4_FK("Ka", "none", "Da", "none", "QNNd", "Kll", 1.0, kScreen, "Molecule", "Basis", nullptr, 0, 1, 1, 0, 2,
          "Jn");
  if (master) {
    EXPECT_EQ(get("Ka"), built);
    EXPECT_LT(test::max_diff(get("Jn"), jp), 1e-10);
  }

  std::vector<double> R = P;
  for (int64_t i = 0; i < 5; ++i)
    for (int64_t j = 0; j < 5; ++j) R[i * n_ + j] += 0.01 * (i + j + 1);
  const struct {
    double scale;
    const std::vector<double>* target;
  } cases[] = {{1.0, &Q}, {1e-6, &Q}, {1.0, &R}};
  for (const auto& c : cases) {
    std::vector<double> target(n_ * n_), change(n_ * n_);
    for (int64_t k = 0; k < n_ * n_; ++k) {
      change[k] = c.scale * ((*c.target)[k] - P[k]);
      target[k] = P[k] + change[k];
    }
    std::vector<double> jt, kt;
    reference(target, jt, kt);
    put("Db", pack(change));
    put("Ka", built);
    put("Jn", jp);
    dfn4_FK("Ka", "none", "Db", "none", "QNNd", "Kll", 1.0, kScreen, "Molecule", "Basis", nullptr, 0, 1, 1, 1, 1,
            "Jn");
    if (master) {
      EXPECT_LT(test::max_diff(get("Ka"), kt), 1e-9) << "change scaled by " << c.scale;
      EXPECT_LT(test::max_diff(get("Jn"), jt), 1e-9) << "change scaled by " << c.scale;
    }
  }
}

}  // namespace
}  // namespace qv
