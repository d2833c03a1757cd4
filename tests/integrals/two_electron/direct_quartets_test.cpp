// The direct quartet walk and the direct Fock build on water: the walk
// covers every ordered function quartet exactly once through its
// coincidence factors, a zero density visits nothing, and the blocks FJKbb
// hands to its kernel, with the density blocks it points at, reproduce the
// Coulomb and exchange energies of the full reference integrals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "two_electron_fixture.hpp"

namespace qv {
namespace {

// Shell-block form of a full symmetric matrix: block (x, y) at
// off[x + nsh y], element (p of x, q of y) at p + nf(x) q.
struct ShellBlocks {
  std::vector<int32_t> off;
  std::vector<double> m;
};

ShellBlocks shell_blocks(const BasisBlock* b, const std::vector<double>& D) {
  const int S = b->nshell, N = b->nbf;
  const int32_t* f = b->fshell;
  ShellBlocks s{std::vector<int32_t>(S * S + 1), std::vector<double>(int64_t{N} * N)};
  int32_t at = 0;
  for (int y = 0; y < S; ++y)
    for (int x = 0; x < S; ++x) {
      s.off[x + S * y] = at;
      const int nx = f[x + 1] - f[x], ny = f[y + 1] - f[y];
      for (int q = 0; q < ny; ++q)
        for (int p = 0; p < nx; ++p) s.m[at + p + nx * q] = D[int64_t{f[x] + p} * N + f[y] + q];
      at += nx * ny;
    }
  return s;
}

// Sum of |D| over each shell pair, packed.
std::vector<double> magnitudes(const BasisBlock* b, const std::vector<double>& D) {
  const int S = b->nshell, N = b->nbf;
  const int32_t* f = b->fshell;
  std::vector<double> dm(tri(S) + 1, 0.0);
  for (int x = 0; x < S; ++x)
    for (int y = 0; y <= x; ++y)
      for (int p = f[x]; p < f[x + 1]; ++p)
        for (int q = f[y]; q < f[y + 1]; ++q) dm[tri(x) + y] += std::abs(D[int64_t{p} * N + q]);
  return dm;
}

// Every atom pair on this process.
std::vector<int32_t> own_table(const BasisBlock* b) { return std::vector<int32_t>(tri(b->natom) + 1, Iproc); }

std::vector<double> estimates(const BasisBlock* b) {
  std::vector<double> Q(tri(b->nshell) + 1);
  QffNN(b, Q.data(), 1e-15);
  return Q;
}

// The test kernel: instead of Fock blocks it accumulates the Coulomb sum
// v D_ij D_kl and the exchange sum v (D_ik D_jl + D_il D_jk) of each handed
// block (shell i fastest); the eight permutations of a unique quartet make
// them an eighth and a quarter of the full sums.
double coulomb_sum = 0.0, exchange_sum = 0.0;
void energy_kernel(const double* v, const double* Dij, const double* Dkl, const double* Dik, const double* Djk,
                   const double* Dil, const double* Djl, double*, double*, double*, double*, double*, double*, int ni,
                   int nj, int nk, int nl) {
  for (int s = 0; s < nl; ++s)
    for (int r = 0; r < nk; ++r)
      for (int q = 0; q < nj; ++q)
        for (int p = 0; p < ni; ++p) {
          const double x = *v++;
          coulomb_sum += x * Dij[p + ni * q] * Dkl[r + nk * s];
          exchange_sum += x * (Dik[p + ni * r] * Djl[q + nj * s] + Dil[p + ni * s] * Djk[q + nj * r]);
        }
}

TEST_F(TwoElectron, DirectWalkCoversEveryOrderedQuartetOnce) {
  for (const char* set : {"STO-3G", "cc-pVDZ"}) {
    load(water_a(set));
    const std::vector<double> Q = estimates(b_);
    const std::vector<double> dm(tri(b_->nshell) + 1, 1.0);
    const std::vector<int32_t> table = own_table(b_);
    std::vector<int64_t> blocks(Nproc + 1, 0), values(Nproc + 1, 0);
    double covered = 0.0;
    int64_t visits = 0, sizes = 0;
    direct::walk(b_, Q.data(), dm.data(), 0.0, table.data(), blocks.data(), values.data(), direct::Screen::kFock, 0,
                 [&](const direct::Quartet& q) {
                   const double k = double(q.ni) * q.nj * q.nk * q.nl;
                   covered += 8.0 * q.factor * k;
                   ++visits;
                   sizes += q.ni * q.nj * q.nk * q.nl;
                 });
    const double N = n_;
    EXPECT_DOUBLE_EQ(covered, N * N * N * N) << set;
    EXPECT_EQ(blocks[Iproc], visits);
    EXPECT_EQ(values[Iproc], sizes);
  }
}

TEST_F(TwoElectron, DirectWalkVisitsNothingForAZeroDensity) {
  load(water_a());
  const std::vector<double> Q = estimates(b_);
  const std::vector<int32_t> table = own_table(b_);
  std::vector<int64_t> blocks(Nproc + 1, 0), values(Nproc + 1, 0);
  const std::vector<double> zero(tri(b_->nshell) + 1, 0.0);
  int visits = 0;
  for (direct::Screen s : {direct::Screen::kFock, direct::Screen::kGradient})
    direct::walk(b_, Q.data(), zero.data(), 1e-10, table.data(), blocks.data(), values.data(), s, 0,
                 [&](const direct::Quartet&) { ++visits; });
  EXPECT_EQ(visits, 0);
  EXPECT_EQ(blocks[Iproc], 0);
  EXPECT_EQ(values[Iproc], 0);
  EXPECT_EQ(direct::pair_tau(Q.data(), zero.data(), tri(b_->nshell), 1e-10), -1.0);
}

// The gradient screen multiplies magnitudes: with a density on one shell
// pair only, a quartet needs that pair on both sides.
TEST_F(TwoElectron, DirectGradientScreenNeedsTwoDensityPairs) {
  load(water_a());
  const std::vector<double> Q = estimates(b_);
  const std::vector<int32_t> table = own_table(b_);
  std::vector<int64_t> blocks(Nproc + 1, 0), values(Nproc + 1, 0);
  std::vector<double> dm(tri(b_->nshell) + 1, 0.0);
  dm[tri(3) + 1] = 1.0;  // shells H1 1s, O 2s
  auto at = [](int s, int t) { return s >= t ? tri(s) + t : tri(t) + s; };
  int fock = 0, gradient = 0;
  direct::walk(b_, Q.data(), dm.data(), 1e-12, table.data(), blocks.data(), values.data(), direct::Screen::kFock, 0,
               [&](const direct::Quartet& q) {
                 ++fock;
                 const int64_t p[] = {at(q.i, q.j), at(q.k, q.l), at(q.i, q.k), at(q.j, q.l), at(q.i, q.l),
                                      at(q.j, q.k)};
                 bool touches = false;
                 for (int64_t x : p) touches = touches || x == tri(3) + 1;
                 EXPECT_TRUE(touches);
               });
  direct::walk(b_, Q.data(), dm.data(), 1e-12, table.data(), blocks.data(), values.data(),
               direct::Screen::kGradient, 0, [&](const direct::Quartet& q) {
                 ++gradient;
                 const bool both = (at(q.i, q.j) == tri(3) + 1 && at(q.k, q.l) == tri(3) + 1) ||
                                   (at(q.i, q.k) == tri(3) + 1 && at(q.j, q.l) == tri(3) + 1) ||
                                   (at(q.i, q.l) == tri(3) + 1 && at(q.j, q.k) == tri(3) + 1);
                 EXPECT_TRUE(both) << q.i << q.j << q.k << q.l;
               });
  EXPECT_GT(fock, gradient);
  EXPECT_GT(gradient, 0);
}

TEST_F(TwoElectron, DirectFockBlocksGiveTheReferenceEnergies) {
  for (const char* set : {"STO-3G"}) {
    load(water_a(set));
    const std::vector<double> X = reference_eri(b_);
    const std::vector<double> D = test_density(n_);
    const ShellBlocks s = shell_blocks(b_, D);
    const std::vector<double> dm = magnitudes(b_, D), Q = estimates(b_);
    const std::vector<int32_t> table = own_table(b_);
    std::vector<int64_t> blocks(Nproc + 1, 0), values(Nproc + 1, 0);
    std::vector<double> out(2 * s.m.size(), 0.0);
    coulomb_sum = exchange_sum = 0.0;
    FJKbb(b_, out.data(), s.m.data(), Q.data(), dm.data(), 1e-14, s.off.data(), table.data(), blocks.data(),
          values.data(), energy_kernel, 1, 2);
    double ej = 0.0, ek = 0.0;
    for (int p = 0; p < n_; ++p)
      for (int q = 0; q < n_; ++q)
        for (int r = 0; r < n_; ++r)
          for (int t = 0; t < n_; ++t) {
            ej += eri(X, p, q, r, t) * D[p * n_ + q] * D[r * n_ + t];
            ek += eri(X, p, q, r, t) * D[p * n_ + r] * D[q * n_ + t];
          }
    EXPECT_NEAR(8.0 * coulomb_sum, ej, 1e-9 * std::abs(ej)) << set;
    EXPECT_NEAR(4.0 * exchange_sum, ek, 1e-9 * std::abs(ek)) << set;
    EXPECT_GT(blocks[Iproc], 0);
  }
}

// FJKbb takes its quartets a class at a time (whole classes, or single
// quartets where few of a class count) but must keep the walk's screening:
// the same counts, and the Coulomb and exchange sums of the reference
// integrals over the walk's quartets. The density lives on the shells below
// a bound (all, those of O, the first three, one), so ever fewer quartets
// count at a tight cut-off.
TEST_F(TwoElectron, DirectFockBuildKeepsTheWalksQuartets) {
  load(water_a("cc-pVDZ"));
  const std::vector<double> X = reference_eri(b_);
  const std::vector<double> Q = estimates(b_);
  const std::vector<int32_t> table = own_table(b_);
  const int32_t* f = b_->fshell;
  std::vector<int64_t> seen;
  for (int bound : {b_->nshell, b_->satom[1], 3, 1}) {
    std::vector<double> D = test_density(n_);
    for (int p = 0; p < n_; ++p)
      for (int r = 0; r < n_; ++r)
        if (p >= f[bound] || r >= f[bound]) D[p * n_ + r] = 0.0;
    const ShellBlocks s = shell_blocks(b_, D);
    const std::vector<double> dm = magnitudes(b_, D);
    std::vector<int64_t> wb(Nproc + 1, 0), wv(Nproc + 1, 0), fb(Nproc + 1, 0), fv(Nproc + 1, 0);
    double ej = 0.0, ek = 0.0;
    direct::walk(b_, Q.data(), dm.data(), 1e-14, table.data(), wb.data(), wv.data(), direct::Screen::kFock, 0,
                 [&](const direct::Quartet& q) {
                   for (int p = f[q.i]; p < f[q.i + 1]; ++p)
                     for (int r = f[q.j]; r < f[q.j + 1]; ++r)
                       for (int t = f[q.k]; t < f[q.k + 1]; ++t)
                         for (int u = f[q.l]; u < f[q.l + 1]; ++u) {
                           const double x = q.factor * eri(X, p, r, t, u);
                           ej += x * D[p * n_ + r] * D[t * n_ + u];
                           ek += x * (D[p * n_ + t] * D[r * n_ + u] + D[p * n_ + u] * D[r * n_ + t]);
                         }
                 });
    std::vector<double> out(2 * s.m.size(), 0.0);
    coulomb_sum = exchange_sum = 0.0;
    FJKbb(b_, out.data(), s.m.data(), Q.data(), dm.data(), 1e-14, s.off.data(), table.data(), fb.data(), fv.data(),
          energy_kernel, 1, 2);
    EXPECT_EQ(fb[Iproc], wb[Iproc]) << bound;
    EXPECT_EQ(fv[Iproc], wv[Iproc]) << bound;
    EXPECT_NEAR(coulomb_sum, ej, 1e-10 * std::abs(ej) + 1e-12) << bound;
    EXPECT_NEAR(exchange_sum, ek, 1e-10 * std::abs(ek) + 1e-12) << bound;
    seen.push_back(fb[Iproc]);
  }
  for (size_t k = 1; k < seen.size(); ++k) EXPECT_LT(seen[k], seen[k - 1]) << k;
}

// The record kernel keeps every handed block and the first element of each
// density block it points at, in the order handed.
std::vector<double> handed;
void record_kernel(const double* v, const double* Dij, const double* Dkl, const double* Dik, const double* Djk,
                   const double* Dil, const double* Djl, double*, double*, double*, double*, double*, double*, int ni,
                   int nj, int nk, int nl) {
  handed.insert(handed.end(), v, v + int64_t{ni} * nj * nk * nl);
  for (const double* d : {Dij, Dkl, Dik, Djk, Dil, Djl}) handed.push_back(*d);
}

// FJKbb keeps the atom-pair lists while their share of the free arena
// allows; with none, some or all kept it hands the same blocks, in the same
// order, to the bit, and counts the same quartets.
TEST_F(TwoElectron, DirectFockKeptListsHandTheSameBlocks) {
  load(water_a("cc-pVDZ"));
  const std::vector<double> Q = estimates(b_);
  const std::vector<int32_t> table = own_table(b_);
  const std::vector<double> D = test_density(n_);
  const ShellBlocks s = shell_blocks(b_, D);
  const std::vector<double> dm = magnitudes(b_, D);
  std::vector<double> out(2 * s.m.size(), 0.0);
  auto run = [&](double share, std::vector<int64_t>& blocks, std::vector<int64_t>& values) {
    set_direct_list_share(share);
    handed.clear();
    FJKbb(b_, out.data(), s.m.data(), Q.data(), dm.data(), 1e-12, s.off.data(), table.data(), blocks.data(),
          values.data(), record_kernel, 1, 2);
    return handed;
  };
  std::vector<int64_t> b0(Nproc + 1, 0), v0(Nproc + 1, 0);
  const std::vector<double> want = run(0.0, b0, v0);
  EXPECT_GT(b0[Iproc], 0);
  // Of the fixture's arena 1.2e-3 keeps one of the six pairs, 1.5e-3 three.
  for (double share : {1.2e-3, 1.5e-3, 1.0}) {
    std::vector<int64_t> bs(Nproc + 1, 0), vs(Nproc + 1, 0);
    EXPECT_EQ(run(share, bs, vs), want) << share;
    EXPECT_EQ(bs, b0) << share;
    EXPECT_EQ(vs, v0) << share;
  }
  set_direct_list_share(-1.0);
}

}  // namespace
}  // namespace qv
