// The two-spinor four-index record of V44ffffI and its gradient V44ffffxDI,
// on every process count the MPI runner gives.
//   size and meaning: a block holds two complex values per spinor quartet,
//     V2 (ab|cd) the V1 of the block with the first pair's shells swapped,
//     (ba|cd), and V1 (ab|cd) = conj V1 (ba|dc) of the block with both
//     pairs swapped; the second value is another integral, not a part of
//     the first, so a block is 32 plain blocks (V44LLLL's own layout).
//   read back: every stored block equals f times the V44LLLL values of its
//     class placed by hand, only canonical quartets of owned group pairs,
//     each once, exactly those whose largest modulus exceeds tau (tau 0,
//     1e-2 and the largest modulus), counts summed over processes;
//     a plan of zero counts makes the record grow.
//   spin-free basis without small sets: the spinor blocks are a unitary
//     transform of the scalar ones times the spin identity for both pairs,
//     so the stored |values|^2 sum to 8 times those of VffffI_L1.
//   gradient: for Gamma a fixed function of the entry and position, the
//     gradient of Re sum Gamma v (v the stored values, no conjugate) against central
//     differences along a generic displacement of every coordinate, and each
//     Cartesian sum over atoms zero; also with several shells per group,
//     where the writer's group-pair order lets k pass i.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "integrals/shell_pairs/coulomb_types.hpp"
#include "integrals/shell_pairs/four_component_spinor_quartets.hpp"
#include "integrals/shell_pairs/pair_hermite.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "integrals/two_electron/spinor_four_index_integrals.hpp"
#include "runtime/message.hpp"
#include "support/atomic_support.hpp"
#include "two_electron_fixture.hpp"

namespace qv {
namespace {

namespace sbr = spinor_block_record;

// One entry: shells l, k, j, i (the record's order) and its complex values.
struct SpinorEntry {
  int l, k, j, i;
  std::vector<double> v;
};

// Reads this process's record whole (checking header and spinor table).
std::vector<SpinorEntry> read_spinor_record(const char* name, const BasisBlock* b) {
  const int S = b->nshell;
  int64_t counts[2];
  int32_t fixed[2];
  disk_read(name, sbr::kBlocksAt, counts, 16);
  disk_read(name, sbr::kLargestAt, fixed, 8);
  EXPECT_EQ(fixed[0], sbr::largest_block(b));
  EXPECT_EQ(fixed[1], S);
  std::vector<int32_t> table(S + 1);
  disk_read(name, sbr::kTableAt, table.data(), 4 * (S + 1));
  for (int s = 0; s <= S; ++s) EXPECT_EQ(table[s], 2 * b->fshell[s]);
  std::vector<double> all(2 * (counts[0] + counts[1]) + 2);
  if (counts[0] > 0) disk_read(name, sbr::header_bytes(S), all.data(), 16 * (counts[0] + counts[1]));
  std::vector<SpinorEntry> out;
  int64_t at = 0, values = 0;
  for (int64_t e = 0; e < counts[0]; ++e) {
    int32_t h[4];
    std::memcpy(h, all.data() + 2 * at, 16);
    ++at;
    const int64_t R = 2 * int64_t{table[h[0] + 1] - table[h[0]]} * (table[h[1] + 1] - table[h[1]]) *
                      (table[h[2] + 1] - table[h[2]]) * (table[h[3] + 1] - table[h[3]]);
    out.push_back({h[0], h[1], h[2], h[3], std::vector<double>(all.begin() + 2 * at, all.begin() + 2 * (at + R))});
    at += R;
    values += R;
  }
  EXPECT_EQ(values, counts[1]);
  return out;
}

// Overwrites the values of this process's record with Gamma(entry, x).
template <class F>
void put_gamma(const char* name, const BasisBlock* b, F gamma) {
  const std::vector<SpinorEntry> list = read_spinor_record(name, b);
  int64_t at = sbr::header_bytes(b->nshell);
  for (const SpinorEntry& e : list) {
    at += sbr::kUnitBytes;
    std::vector<double> g(e.v.size());
    for (size_t x = 0; x < g.size(); ++x) g[x] = gamma(e, x);
    disk_write(name, at, g.data(), 8 * int64_t(g.size()));
    at += 8 * int64_t(g.size());
  }
}

class SpinorFourIndex : public TwoElectron {
 protected:
  void SetUp() override {
    TwoElectron::SetUp();
    xyz_ = {0.1, -0.2, 0.3, 1.9, 0.4, -0.5, -0.6, 1.7, 1.2};
    stage(true);
  }
  // O s, p; H s; C s, p and (with_d) d.
  void stage(bool with_d) {
    std::vector<StagedShell> carbon = {staged_shell(0, {0.8}, {1.0}), staged_shell(1, {1.2, 0.5}, {0.5, 0.6})};
    if (with_d) carbon.push_back(staged_shell(2, {0.7}, {1.0}));
    b_ = staged_basis({{staged_shell(0, {5.0, 1.1}, {0.4, 0.7}), staged_shell(1, {0.9}, {1.0})},
                       {staged_shell(0, {1.3, 0.4}, {0.6, 0.5})},
                       carbon},
                      xyz_.data());
    kernels_.clear();
  }
  // Two s shells on every atom and two p shells on O: groups of several
  // shells, so a ket shell pair of the bra's group pair can pass the bra
  // pair in the shells' packed order.
  void stage_shared() {
    b_ = staged_basis({{staged_shell(0, {5.0}, {1.0}), staged_shell(0, {1.1}, {1.0}), staged_shell(1, {1.4}, {1.0}),
                        staged_shell(1, {0.5}, {1.0})},
                       {staged_shell(0, {1.3}, {1.0}), staged_shell(0, {0.4}, {1.0})},
                       {staged_shell(0, {2.1}, {1.0}), staged_shell(0, {0.6}, {1.0})}},
                      xyz_.data());
    kernels_.clear();
  }
  // Small sets f (c1 + 0.05 (k % 3)); sets 3 and 4 f3, f4 times 1 and 2 for l > 0.
  void sets(double f, double f3, double f4) {
    for (int a = 0; a < b_->natom; ++a) {
      AtomicBasisBlock* x = b_->atoms[a];
      for (int p = 0; p < x->np; ++p)
        for (int sh = 0; sh < x->ns; ++sh) {
          const int64_t k = int64_t{p} * x->ns + sh;
          x->c2[k] = x->c1[k] != 0.0 ? f * (x->c1[k] + 0.05 * (k % 3)) : 0.0;
          const bool s = x->lshell[sh] == 0;
          x->c3[k] = s ? x->c1[k] : f3 * x->c1[k];
          x->c4[k] = s ? x->c2[k] : f4 * x->c2[k];
        }
    }
  }
  struct Group {
    int atom, l, first, n;
  };
  std::vector<Group> groups() const {
    std::vector<Group> g;
    for (int a = 0; a < b_->natom; ++a) {
      const AtomicBasisBlock* A = b_->atoms[a];
      for (int l = 0; l <= A->lmax; ++l) g.push_back({a, l, b_->satom[a] + A->fsl[l], A->nsl[l]});
    }
    return g;
  }
  int group_of(int s) const {
    const std::vector<Group> g = groups();
    for (size_t x = 0; x < g.size(); ++x)
      if (s >= g[x].first && s < g[x].first + g[x].n) return int(x);
    return -1;
  }
  // V44LLLL of the class (A B|C D) of groups with exact lists, memoised:
  // [shell D][shell C][shell B][shell A][block].
  const std::vector<double>& kernel(int A, int B, int C, int D) {
    const auto key = std::array<int, 4>{A, B, C, D};
    auto it = kernels_.find(key);
    if (it != kernels_.end()) return it->second;
    const std::vector<Group> g = groups();
    const Group &ga = g[A], &gb = g[B], &gc = g[C], &gd = g[D];
    auto list = [&](const Group& x, const Group& y, int32_t* n) {
      PrimitivePair* p = nullptr;
      const AtomicBasisBlock *X = b_->atoms[x.atom], *Y = b_->atoms[y.atom];
      setdLL(&p, n, X, Y, b_->xyz + 3 * x.atom, b_->xyz + 3 * y.atom, 0.0, x.l, y.l, 2, 5);
      if (*n > 0) prod44LL(p, X, Y, b_->xyz + 3 * x.atom, b_->xyz + 3 * y.atom, *n, x.l, y.l);
      return p;
    };
    int32_t n1 = 0, n2 = 0;
    PrimitivePair* ab = list(ga, gb, &n1);
    PrimitivePair* cd = list(gc, gd, &n2);
    std::vector<double> out(int64_t{ga.n} * gb.n * gc.n * gd.n * 2 * spinor_quartet_size(ga.l, gb.l, gc.l, gd.l));
    V44LLLL(out.data(), ab, cd, b_->atoms[ga.atom], b_->atoms[gb.atom], b_->atoms[gc.atom], Threshold(0.0),
            b_->atoms[gd.atom], n1, n2, ga.l, gb.l, gc.l, gd.l);
    if (cd != nullptr) arena_free(cd);
    if (ab != nullptr) arena_free(ab);
    return kernels_.emplace(key, std::move(out)).first->second;
  }
  // The block of shells (a b|c d) in kernel order (a fastest pair member).
  std::vector<double> block(int a, int b, int c, int d) {
    const int A = group_of(a), B = group_of(b), C = group_of(c), D = group_of(d);
    const std::vector<Group> g = groups();
    const std::vector<double>& k = kernel(A, B, C, D);
    const int64_t R = 2 * spinor_quartet_size(g[A].l, g[B].l, g[C].l, g[D].l);
    const int64_t at = ((((int64_t{d - g[D].first} * g[C].n + (c - g[C].first)) * g[B].n + (b - g[B].first)) * g[A].n) +
                        (a - g[A].first)) *
                       R;
    return std::vector<double>(k.begin() + at, k.begin() + at + R);
  }
  // Plan over the shell groups; zero_plan: the writer gets zero planned counts.
  struct Plan {
    std::vector<int32_t> table;
    std::vector<int64_t> blocks, values;
    double pair_tau;
  };
  Plan plan(double tau) const {
    Plan p;
    const int nsh = b_->nshell;
    std::vector<double> Q(tri(nsh) + 1);
    QffNN(b_, Q.data(), tau);
    mpi_message(Q.data(), tri(nsh), kMsgDouble, 0, 'b');
    const int ng = bfNl(nullptr, b_->atoms, b_->natom);
    std::vector<int32_t> units(ng + 1);
    bfNl(units.data(), b_->atoms, b_->natom);
    p.table.assign(tri(ng), -7);
    p.blocks.assign(Nproc + 1, 0);
    p.values.assign(Nproc + 1, 0);
    Nbbbb(Q.data(), b_->fshell, units.data(), p.table.data(), p.blocks.data(), p.values.data(), tau, nsh, ng, 1);
    p.pair_tau = pair_threshold(Q.data(), tri(nsh), tau);
    return p;
  }
  std::vector<double> xyz_;
  std::map<std::array<int, 4>, std::vector<double>> kernels_;
};

double modulus(const double* z) { return std::hypot(z[0], z[1]); }

// Spinor counts of the kernel block (a b|c d) with degrees la .. ld.
int64_t spinor_index(int ka, int kb, int kc, int kd, int t, int la, int lb, int lc) {
  const int nsA = 4 * la + 2, nsB = 4 * lb + 2, nsC = 4 * lc + 2;
  return ((int64_t{kd} * nsC + kc) * nsB + kb) * 2 * nsA + 2 * ka + t;
}

TEST_F(SpinorFourIndex, TwoValuesPerSpinorQuartetAreBothOrdersOfTheFirstPair) {
  if (!master) GTEST_SKIP() << "the master suffices";
  sets(0.3, 1.3, 0.7);
  // Shells: 0 O s, 1 O p, 2 H s, 3 C s, 4 C p, 5 C d.
  const int quartets[][4] = {{1, 4, 5, 2}, {4, 5, 1, 1}, {0, 5, 4, 3}, {5, 4, 5, 1}};
  double largest_v2 = 0.0;
  for (const auto& q : quartets) {
    const int a = q[0], b = q[1], c = q[2], d = q[3];
    auto degree = [&](int s) { return groups()[group_of(s)].l; };
    const int l[4] = {degree(a), degree(b), degree(c), degree(d)};
    const std::vector<double> X = block(a, b, c, d), Y = block(b, a, c, d), Z = block(b, a, d, c);
    ASSERT_EQ(int64_t(X.size()), 2 * spinor_quartet_size(l[0], l[1], l[2], l[3]));
    EXPECT_EQ(spinor_quartet_size(l[0], l[1], l[2], l[3]),
              32 * int64_t{2 * l[0] + 1} * (2 * l[1] + 1) * (2 * l[2] + 1) * (2 * l[3] + 1));
    const int ns[4] = {4 * l[0] + 2, 4 * l[1] + 2, 4 * l[2] + 2, 4 * l[3] + 2};
    double worst = 0.0;
    for (int kd = 0; kd < ns[3]; ++kd)
      for (int kc = 0; kc < ns[2]; ++kc)
        for (int kb = 0; kb < ns[1]; ++kb)
          for (int ka = 0; ka < ns[0]; ++ka) {
            const double* v1 = &X[2 * spinor_index(ka, kb, kc, kd, 0, l[0], l[1], l[2])];
            const double* v2 = &X[2 * spinor_index(ka, kb, kc, kd, 1, l[0], l[1], l[2])];
            const double* y1 = &Y[2 * spinor_index(kb, ka, kc, kd, 0, l[1], l[0], l[2])];
            const double* z1 = &Z[2 * spinor_index(kb, ka, kd, kc, 0, l[1], l[0], l[3])];
            // V2 (ab|cd) = V1 (ba|cd); V1 (ab|cd) = conj V1 (ba|dc).
            worst = std::max({worst, std::fabs(v2[0] - y1[0]), std::fabs(v2[1] - y1[1]), std::fabs(v1[0] - z1[0]),
                              std::fabs(v1[1] + z1[1])});
            largest_v2 = std::max(largest_v2, modulus(v2));
          }
    EXPECT_LT(worst, 1e-14) << a << b << c << d;
  }
  EXPECT_GT(largest_v2, 1e-2);
}

// Without the d shell (CI time); the spin-free case writes it.
TEST_F(SpinorFourIndex, RecordReadsBackAsTheKernelValues) {
  stage(false);
  sets(0.3, 1.3, 0.7);
  const int S = b_->nshell;
  // Every canonical quartet (l <= k, j <= i, (l k) <= (j i)) and its
  // reference block in the record's order: kernel (l k|j i).
  std::map<std::array<int, 4>, std::vector<double>> want;
  double top = 0.0;
  for (int i = 0; i < S; ++i)
    for (int j = 0; j <= i; ++j)
      for (int k = 0; k < S; ++k)
        for (int l = 0; l <= k; ++l) {
          if (tri(k) + l > tri(i) + j) continue;
          std::vector<double> v = block(l, k, j, i);
          for (size_t x = 0; x < v.size(); x += 2) top = std::max(top, modulus(&v[x]));
          want.emplace(std::array<int, 4>{l, k, j, i}, std::move(v));
        }
  ASSERT_GT(top, 0.1);
  const Plan p = plan(1e-12);
  int writes = 0;
  for (const double tau : {0.0, 1e-2, top}) {
    for (const bool zero_plan : {false, true}) {
      if (zero_plan && tau != 0.0) continue;
      std::vector<int64_t> blocks = p.blocks, values = p.values;
      if (zero_plan) std::fill(values.begin(), values.end(), 0), std::fill(blocks.begin(), blocks.end(), 0);
      const std::string name = "VNNNN4." + std::to_string(writes++);
      V44ffffI(name.c_str(), b_, p.table.data(), values.data(), blocks.data(), tau, 0.0);
      const std::vector<SpinorEntry> got = read_spinor_record(name.c_str(), b_);
      std::map<std::array<int, 4>, int> seen;
      int64_t nvalues = 0;
      for (const SpinorEntry& e : got) {
        const std::array<int, 4> key{e.l, e.k, e.j, e.i};
        ASSERT_EQ(want.count(key), 1u) << "not canonical: " << e.l << e.k << e.j << e.i;
        EXPECT_EQ(++seen[key], 1);
        const int u = group_of(e.i), w = group_of(e.j);
        EXPECT_EQ(p.table[tri(std::max(u, w)) + std::min(u, w)], Iproc);
        const std::vector<double>& r = want[key];
        ASSERT_EQ(e.v.size(), r.size());
        double m = 0.0;
        for (size_t x = 0; x < r.size(); x += 2) m = std::max(m, modulus(&r[x]));
        EXPECT_GT(m, tau);
        const double f = block_record::coincidence_factor(e.i, e.j, e.k, e.l);
        double worst = 0.0;
        for (size_t x = 0; x < r.size(); ++x) worst = std::max(worst, std::fabs(e.v[x] - f * r[x]));
        EXPECT_LT(worst, 1e-14);
        nvalues += int64_t(r.size() / 2);
      }
      int64_t mine[2] = {int64_t(got.size()), nvalues};
      mpi_message(mine, 2, kMsgInt64, 0, '+');
      if (master) {
        int64_t expected = 0;
        for (const auto& [key, r] : want) {
          double m = 0.0;
          for (size_t x = 0; x < r.size(); x += 2) m = std::max(m, modulus(&r[x]));
          expected += m > tau ? 1 : 0;
        }
        EXPECT_EQ(mine[0], expected) << tau;
        EXPECT_EQ(blocks[Nproc], expected);
        EXPECT_EQ(values[Nproc], mine[1]);
        // More than one writer's buffer of 32768 units.
        if (tau == 0.0) {
          EXPECT_GT(mine[1], 32768);
        }
        int64_t sum = 0;
        for (int q = 0; q < Nproc; ++q) sum += blocks[q];
        EXPECT_EQ(sum, blocks[Nproc]);
        if (tau == top) {
          EXPECT_EQ(expected, 0);
        } else {
          EXPECT_GT(expected, 0);
        }
      }
    }
  }
}

TEST_F(SpinorFourIndex, SpinFreeBasisHoldsEightTimesTheScalarNorm) {
  sets(0.0, 1.0, 1.0);
  const Plan p = plan(1e-12);
  std::vector<int64_t> blocks = p.blocks, values = p.values;
  V44ffffI("VNNNN4", b_, p.table.data(), values.data(), blocks.data(), 0.0, 0.0);
  double spinor = 0.0;
  for (const SpinorEntry& e : read_spinor_record("VNNNN4", b_))
    for (double x : e.v) spinor += x * x;
  std::vector<int64_t> pb = p.blocks, pv = p.values;
  VffffI_L1("VNNNN", b_, p.table.data(), pv.data(), pb.data(), 0.0, 0.0);
  double scalar = 0.0;
  for (const Entry& e : read_record("VNNNN", b_))
    for (double x : e.v) scalar += x * x;
  mpi_message(&spinor, 1, kMsgDouble, 0, '+');
  mpi_message(&scalar, 1, kMsgDouble, 0, '+');
  if (master) {
    EXPECT_GT(scalar, 1e-1);
    EXPECT_NEAR(spinor, 8.0 * scalar, 1e-12 * scalar);
  }
}

// A fixed complex Gamma of an entry and position.
double gamma_of(const SpinorEntry& e, size_t x) {
  return std::sin(0.37 * double(x) + 1.3 * e.l + 0.7 * e.k + 0.45 * e.j + 0.9 * e.i + 0.2);
}

// Without the d shell: the derivative kernels of d classes are checked
// with the quartets; here the reader's classes, factors and conjugation.
class SpinorFourIndexGradient : public SpinorFourIndex, public ::testing::WithParamInterface<bool> {};

// Also on groups of several shells (the reader takes the writer's order
// of group pairs, not of shell pairs).
TEST_P(SpinorFourIndexGradient, MatchesDifferences) {
  if (GetParam()) {
    stage_shared();
  } else {
    stage(false);
  }
  sets(0.3, 1.3, 0.7);
  const Plan p = plan(1e-12);
  int writes = 0;
  // Re sum Gamma v over every process's record at the present geometry.
  auto energy = [&] {
    std::vector<int64_t> blocks = p.blocks, values = p.values;
    const std::string name = "VNNNN4." + std::to_string(writes++);
    V44ffffI(name.c_str(), b_, p.table.data(), values.data(), blocks.data(), 0.0, 0.0);
    double e = 0.0;
    for (const SpinorEntry& s : read_spinor_record(name.c_str(), b_))
      for (size_t x = 0; x < s.v.size(); ++x) e += (x % 2 == 0 ? 1.0 : -1.0) * gamma_of(s, x) * s.v[x];
    mpi_message(&e, 1, kMsgDouble, 0, '+');
    return e;
  };
  {
    std::vector<int64_t> blocks = p.blocks, values = p.values;
    V44ffffI("GAMMA4", b_, p.table.data(), values.data(), blocks.data(), 0.0, 0.0);
  }
  put_gamma("GAMMA4", b_, gamma_of);
  std::vector<double> grad(9, 0.0);
  V44ffffxDI("GAMMA4", b_, grad.data(), 1e-12);
  if (master) {
    double big = 0.0;
    for (int d = 0; d < 3; ++d) {
      EXPECT_NEAR(grad[d] + grad[3 + d] + grad[6 + d], 0.0, 1e-10);
      for (int a = 0; a < 3; ++a) big = std::max(big, std::fabs(grad[3 * a + d]));
    }
    EXPECT_GT(big, 1e-2);
  }
  const double dirs[1][9] = {{0.6, -0.3, 0.8, -0.5, 0.9, 0.2, 0.7, 0.4, -0.6}};
  const double h = 1e-4;
  for (const auto& u : dirs) {
    const std::vector<double> keep = xyz_;
    for (int x = 0; x < 9; ++x) b_->xyz[x] = keep[x] + h * u[x];
    const double up = energy();
    for (int x = 0; x < 9; ++x) b_->xyz[x] = keep[x] - h * u[x];
    const double down = energy();
    for (int x = 0; x < 9; ++x) b_->xyz[x] = keep[x];
    double analytic = 0.0;
    for (int x = 0; x < 9; ++x) analytic += grad[x] * u[x];
    if (master) {
      EXPECT_NEAR(analytic, (up - down) / (2 * h), 1e-7 * std::max(1.0, std::fabs(analytic)));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Bases, SpinorFourIndexGradient, ::testing::Bool());

}  // namespace
}  // namespace qv
