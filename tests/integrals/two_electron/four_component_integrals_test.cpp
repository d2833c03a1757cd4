// The scalar four-component four-index writers: with zero small sets both
// write the blocks of VffffI; with small sets (kinetic balance, c = 137)
// the two agree with each other and every block is (LL|LL) plus the small
// terms, which change the oxygen core blocks by the expected relative
// amount (of order T / c^2). The gradient readers refuse l = 9 shells.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/atomic_support.hpp"
#include "support/stop_expect.hpp"
#include "two_electron_fixture.hpp"

namespace qv {
namespace {

// Plan over atoms or shell groups and the four-component writer.
void write_four(const char* name, const BasisBlock* b, bool groups, double tau) {
  const int nsh = b->nshell;
  std::vector<double> Q(tri(nsh) + 1);
  QffNN(b, Q.data(), tau);
  mpi_message(Q.data(), tri(nsh), kMsgDouble, 0, 'b');
  const int nunits = groups ? bfNl(nullptr, b->atoms, b->natom) : b->natom;
  std::vector<int32_t> units(nunits + 1), table(tri(nunits));
  if (groups) bfNl(units.data(), b->atoms, b->natom);
  std::vector<int64_t> blocks(Nproc + 1), values(Nproc + 1);
  Nbbbb(Q.data(), b->fshell, groups ? units.data() : b->satom, table.data(), blocks.data(), values.data(), tau, nsh,
        nunits, 1);
  const double ptau = pair_threshold(Q.data(), tri(nsh), tau);
  if (groups)
    V4ffffI_L1(name, b, table.data(), values.data(), blocks.data(), tau, ptau);
  else
    V4ffffI(name, b, table.data(), values.data(), blocks.data(), tau, ptau);
}

class FourComponentIntegrals : public TwoElectron {
 protected:
  void small_sets(double f) {
    for (int a = 0; a < b_->natom; ++a) {
      AtomicBasisBlock* x = b_->atoms[a];
      for (int64_t k = 0; k < int64_t{x->np} * x->ns; ++k) x->c2[k] = f * x->c1[k];
    }
  }
};

// Element-wise agreement of two canonical records; blocks only one holds
// are below 2 tau.
void expect_same(const Canonical& one, const Canonical& two, double tau, double tol) {
  for (const Canonical* a : {&one, &two})
    for (const auto& [key, v] : *a) {
      const Canonical& b = a == &one ? two : one;
      const auto it = b.find(key);
      if (it == b.end()) {
        double m = 0.0;
        for (double x : v) m = std::max(m, std::fabs(x));
        EXPECT_LT(m, 2 * tau);
        continue;
      }
      ASSERT_EQ(it->second.size(), v.size());
      for (size_t x = 0; x < v.size(); ++x) EXPECT_NEAR(it->second[x], v[x], tol);
    }
}

TEST_F(FourComponentIntegrals, ReduceToVffffIAndAgreeAcrossWriters) {
  const double tau = 1e-13;
  load(water_a("cc-pVDZ"));
  write_record("plain", b_, Writer::kClasses, tau);
  const Canonical plain = canonical(read_record("plain", b_), b_);
  small_sets(0.0);
  for (bool groups : {false, true}) {
    write_four(groups ? "four groups" : "four atoms", b_, groups, tau);
    expect_same(plain, canonical(read_record(groups ? "four groups" : "four atoms", b_), b_), tau, 1e-12);
  }
  small_sets(1.0 / 137.0359895);
  write_four("small atoms", b_, false, tau);
  write_four("small groups", b_, true, tau);
  const Canonical atoms = canonical(read_record("small atoms", b_), b_);
  expect_same(atoms, canonical(read_record("small groups", b_), b_), tau, 1e-12);
  // (O1s O1s|O1s O1s) grows by the small terms, by about T / c^2 relative
  // (O 1s: T ~ 30 hartree, so a few parts in 1e3).
  const auto it = atoms.find({0, 0, 0, 0});
  const auto it0 = plain.find({0, 0, 0, 0});
  ASSERT_NE(it, atoms.end());
  ASSERT_NE(it0, plain.end());
  const double rel = it->second[0] / it0->second[0] - 1.0;
  EXPECT_GT(rel, 1e-4);
  EXPECT_LT(rel, 1e-2);
}

// Shells of l = 9 on every centre would need Boys order 41 in the gradient
// kernels: the readers refuse at entry, naming the order, before they
// read the record.
TEST_F(FourComponentIntegrals, GradientOfLNineShellsIsRefused) {
  double xyz[3] = {0.0, 0.0, 0.0};
  const BasisBlock* b = staged_basis({{staged_shell(0, {1.0}, {1.0}), staged_shell(9, {1.5}, {1.0})}}, xyz);
  std::vector<double> g(3, 0.0);
  QV_EXPECT_STOP(V4ffffxDI("absent", g.data(), b, 1e-10),
                 "four-component two-electron gradient needs Boys order 41 for shells of l = 9");
  QV_EXPECT_STOP(V4ffffxDI_L1("absent", g.data(), b, 1e-10), "needs Boys order 41");
  QV_EXPECT_STOP(V44ffffxDI("absent", b, g.data(), 1e-10),
                 "spin-dependent four-component two-electron gradient needs Boys order 41 for shells of l = 9");
}

}  // namespace
}  // namespace qv
