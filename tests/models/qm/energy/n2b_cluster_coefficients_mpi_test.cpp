// Cluster-orbital coefficient matrices over 1, 2 and 3 processes on the
// hybrid fixture molecule (four clusters over several atoms), atoms owned
// round robin: every stored row of both layouts against the dense sum over
// the members, each listed orbital stored exactly once over the processes;
// an atom without listed orbitals has an empty block row; no orbitals at all
// give no blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "../hybrid/distributed_fixture.hpp"
#include "models/qm/energy/n2b/n2b_cluster_coefficients.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv::n2b_cluster_coefficients_mpi_test {
namespace {

using namespace test_hybrid;

int atom_of_function(int h) {
  int i = 0;
  while (kOff[i + 1] <= h) ++i;
  return i;
}

struct Case {
  bool arena = [] {
    static bool made = false;
    if (!made) memm(nullptr, uint64_t{16} << 20, 0), made = true;
    return true;
  }();
  std::mt19937 g{53};
  Blocks Y = random_blocks(g), Q = Blocks(square_sizes(kGroups));
  Ints atomOf = Ints(kNf), owner = Ints(kN);
  Case() {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (Vec& v : Q.b)
      for (double& x : v) x = u(g);
    for (int k = 0; k < kNf; ++k) atomOf[k] = atom_of_function(kMembers[k]);
    for (int i = 0; i < kN; ++i) owner[i] = (i + 1) % Nproc;
  }
  // Orbital k over the basis.
  Vec dense(int k) const {
    int c = 0;
    while (kGroups[c + 1] <= k) ++c;
    const int m = kGroups[c + 1] - kGroups[c], q = k - kGroups[c];
    Vec v(kNf, 0.0);
    for (int p = 0; p < m; ++p) {
      const int phi = kMembers[kGroups[c] + p], A = atom_of_function(phi), nA = kOff[A + 1] - kOff[A];
      for (int mu = 0; mu < nA; ++mu) v[kOff[A] + mu] += Q.b[c][p + q * m] * Y.b[A][mu + (phi - kOff[A]) * nA];
    }
    return v;
  }
};

// The listed orbitals of atoms other than 3, grouped by atom.
Ints orbital_list(const Case& s) {
  Ints list;
  for (int i = 0; i < kN; ++i)
    for (int k = 0; k < kNf; ++k)
      if (s.atomOf[k] == i && i != 3) list.push_back(k);
  return list;
}

TEST(QmN2bClusterCoefficientsMpi, ByAtomAndPerOrbital) {
  Case s;
  const Ints list = orbital_list(s);
  const int count = static_cast<int>(list.size());
  for (int layout = 0; layout < 2; ++layout) {
    SparseBlockMatrix* C = nullptr;
    Ints orbOff(kN + 1);
    if (layout == 0)
      qm_n1_BCn(&C, s.Y.r(), s.Q.r(), kOff.data(), orbOff.data(), kMembers.data(), kGroups.data(), kAtomLists.data(),
                kAtomListOff.data(), s.atomOf.data(), list.data(), s.owner.data(), count, kN, kG);
    else
      qm_n1_BC1(&C, s.Y.r(), s.Q.r(), kOff.data(), kMembers.data(), kGroups.data(), kAtomLists.data(),
                kAtomListOff.data(), s.atomOf.data(), list.data(), s.owner.data(), count, kG);
    const int R = layout == 0 ? kN : count;
    if (layout == 0) {
      EXPECT_EQ(orbOff[4], orbOff[3]);  // atom 3: no listed orbital
      EXPECT_EQ(orbOff[kN], count);
    }
    Vec seen(count, 0.0);
    for (int rho = 0; rho < R; ++rho) {
      const int first = layout == 0 ? orbOff[rho] : rho, rowsHere = layout == 0 ? orbOff[rho + 1] - orbOff[rho] : 1;
      const int rowOwner = s.owner[layout == 0 ? rho : s.atomOf[list[rho]]];
      if (rowOwner != Iproc) {
        EXPECT_EQ(C->row_start[rho + 1], C->row_start[rho]);
        continue;
      }
      for (int t = 0; t < rowsHere; ++t) {
        const Vec want = s.dense(list[first + t]);
        Vec got(kNf, 0.0);
        for (int e = C->row_start[rho]; e < C->row_start[rho + 1]; ++e) {
          const int A = C->col_list[e], nA = kOff[A + 1] - kOff[A];
          for (int mu = 0; mu < nA; ++mu) got[kOff[A] + mu] = C->table[e][t * nA + mu];
        }
        for (int f = 0; f < kNf; ++f) EXPECT_NEAR(got[f], want[f], 1e-14) << layout << " " << list[first + t];
        seen[first + t] += 1.0;
      }
    }
    mpi_message(seen.data(), count, kMsgDouble, 0, '+');
    if (master) {
      for (int k = 0; k < count; ++k) EXPECT_EQ(seen[k], 1.0) << layout << " " << k;
    }
    arena_free(C);
  }
  // No orbitals: no blocks.
  SparseBlockMatrix* C = nullptr;
  Ints orbOff(kN + 1, 9);
  qm_n1_BCn(&C, s.Y.r(), s.Q.r(), kOff.data(), orbOff.data(), kMembers.data(), kGroups.data(), kAtomLists.data(),
            kAtomListOff.data(), s.atomOf.data(), list.data(), s.owner.data(), 0, kN, kG);
  EXPECT_EQ(C->row_start[kN], 0);
  EXPECT_EQ(orbOff, Ints(kN + 1, 0));
  arena_free(C);
}

}  // namespace
}  // namespace qv::n2b_cluster_coefficients_mpi_test
