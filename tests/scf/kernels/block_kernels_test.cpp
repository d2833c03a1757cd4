// The quartet kernels against full four-index contractions: random
// integrals with the eight-fold symmetry over a mixed shell set, stored
// once per unique shell quartet with the coincidence halvings and fed to
// each kernel; after the gathering (block + transpose) and the Coulomb
// factor the results must be 2 J(D) - K(D) and their unrestricted and
// batched forms (J_pq = sum (pq|rs) D_rs, K_pr = sum (pq|rs) D_qs). The
// full-matrix kernels are checked with non-symmetric densities, the density
// kernels against their formulas contracted with the integrals, and the
// single-function edge case (pp|pp) D_pp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "scf/kernels/block_index.hpp"
#include "scf/kernels/block_kernels.hpp"
#include "scf/hartree_fock/kernel_fixture.hpp"

namespace qv {
namespace {

// Shells of 1, 3, 5 and 3 functions (or the sizes given).
struct Quartets {
  // Prefix offsets: shell x owns functions off[x] up to but not including off[x + 1], so the last
  // entry equals n.
  std::vector<int32_t> off = {0, 1, 4, 9, 12};
  // Both values follow from off and have to be changed together with it; the constructor
  // recomputes them when sizes are given.
  int nsh = 4, n = 12;
  std::vector<int32_t> table, sizes;
  std::vector<double> g;  // (pq|rs) at ((p n + q) n + r) n + s
  // With no sizes the member defaults stay in force. Sizes {3, 5, 1, 3, 1, 5} give off = {0, 3, 8,
  // 9, 12, 13, 18} and n = 18. The integrals take n^4 doubles and each J or K element sums n^2 of
  // them, so keep n small.
  explicit Quartets(const std::vector<int>& shell_sizes = {}) {
    if (!shell_sizes.empty()) {
      nsh = static_cast<int>(shell_sizes.size());
      // Cut back to the single leading 0, because the loop reads off.back() before it appends each
      // running sum.
      off.assign(1, 0);
      for (int z : shell_sizes) off.push_back(off.back() + z);
      n = off.back();
    }
    // One entry more than there are blocks: nnind stores the total element count n * n behind the
    // last offset.
    table.resize(nsh * nsh + 1);
    sizes.resize(nsh);
    nnind(table.data(), sizes.data(), off.data(), nsh);
    const int64_t n4 = int64_t{n} * n * n * n;
    g.assign(n4, 0.0);
    for (int p = 0; p < n; ++p)
      for (int q = 0; q < n; ++q)
        for (int r = 0; r < n; ++r)
          for (int s = 0; s < n; ++s) {
            // Symmetric in p <-> q, r <-> s and (pq) <-> (rs).
            const double a = std::cos(0.3 * (p + q) + 0.11 * p * q) + 0.2 * std::sin(0.17 * (p * p + q * q));
            const double b = std::cos(0.3 * (r + s) + 0.11 * r * s) + 0.2 * std::sin(0.17 * (r * r + s * s));
            // a depends on (p, q) alone and b is the same function of (r, s), so any expression
            // symmetric in a and b has all eight permutations. The sine term keeps the integrals
            // from being a plain product form in a and b.
            g[((int64_t{p} * n + q) * n + r) * n + s] = a * b + 0.05 * std::sin(a + b) + 0.3 * (a + b);
          }
  }
  double at(int p, int q, int r, int s) const { return g[((int64_t{p} * n + q) * n + r) * n + s]; }
  // Each unique quartet (i >= j, k >= l, (kl) <= (ij)) with its halved block
  // (shell i's function fastest): visit(i, j, k, l, values).
  void quartets(const std::function<void(int, int, int, int, const double*)>& visit) const {
    // The bound on l enforces (kl) <= (ij): when k == i, l stops at j, otherwise at k. For i = 1,
    // j = 0 this visits (10|00) and (10|10), but not (10|11), which comes up later as (11|10).
    for (int i = 0; i < nsh; ++i)
      for (int j = 0; j <= i; ++j)
        for (int k = 0; k <= i; ++k)
          for (int l = 0; l <= (k == i ? j : k); ++l) {
            // The halvings multiply: (ii|ii) carries 1/8, (ii|kk) 1/4 and (ij|ij) with i != j 1/2.
            // They cancel the repeats that arise when two index orders of a quartet fall on the
            // same blocks.
            double f = 1.0;
            if (i == j) f *= 0.5;
            if (k == l) f *= 0.5;
            if (i == k && j == l) f *= 0.5;
            // Lives for one quartet only, so a visitor must not keep the pointer it is handed.
            std::vector<double> v;
            for (int s = off[l]; s < off[l + 1]; ++s)
              for (int r = off[k]; r < off[k + 1]; ++r)
                for (int q = off[j]; q < off[j + 1]; ++q)
                  for (int p = off[i]; p < off[i + 1]; ++p) v.push_back(f * at(p, q, r, s));
            visit(i, j, k, l, v.data());
          }
  }
  // Offset of block (x, y) counted in matrix elements, with shell x's function running fastest
  // inside it. A buffer with s interleaved slots needs this value times s.
  int64_t blk(int x, int y) const { return table[x + nsh * y]; }
  // Full matrix (row-major) of packed or full input.
  double J(const std::vector<double>& D, int p, int q) const {
    // Sums over every r and s without using symmetry, so it also serves as the reference for
    // non-symmetric D.
    double x = 0.0;
    for (int r = 0; r < n; ++r)
      for (int s = 0; s < n; ++s) x += at(p, q, r, s) * D[r * n + s];
    return x;
  }
  // The free indices sit in the first and third place of the integral, the summed ones in the
  // second and fourth. For non-symmetric D the order D[q][s] matters: q belongs to the pair of p,
  // s to the pair of r.
  double K(const std::vector<double>& D, int p, int r) const {
    double x = 0.0;
    for (int q = 0; q < n; ++q)
      for (int s = 0; s < n; ++s) x += at(p, q, r, s) * D[q * n + s];
    return x;
  }
};

// Computes the lower triangle and mirrors it, so the two halves agree to the bit; different phases
// give independent matrices.
std::vector<double> symmetric(int n, double phase) {
  std::vector<double> D(n * n);
  for (int p = 0; p < n; ++p)
    for (int q = 0; q <= p; ++q) D[p * n + q] = D[q * n + p] = std::sin(phase + 0.7 * p + 1.3 * q + 0.1 * p * q);
  return D;
}

// Reads the lower triangle only, which loses nothing just when D is symmetric.
std::vector<double> packed(const std::vector<double>& D, int n) {
  std::vector<double> P(n * (n + 1) / 2);
  for (int p = 0; p < n; ++p)
    for (int q = 0; q <= p; ++q) P[pk(p, q)] = D[p * n + q];
  return P;
}

TEST(BlockKernels, RestrictedGivesTwoJMinusK) {
  Quartets w;
  const int n = w.n;
  const std::vector<double> D = symmetric(n, 0.4), P = packed(D, n);
  // The density has one slot per element, the result two: slot 0 collects the Coulomb part and
  // slot 1 the exchange part, hence the factor 2 on the res offsets below.
  std::vector<double> dens(n * n), res(2 * n * n, 0.0);
  // The last argument sets the direction: 1 spreads the matrix into blocks, 0 collects blocks into
  // the matrix. One signature serves both, so a const input needs the cast.
  nnmat(const_cast<double*>(P.data()), dens.data(), w.off.data(), w.table.data(), 0, 1, 0, 1, w.nsh, 0, 1);
  w.quartets([&](int i, int j, int k, int l, const double* v) {
    // Blocks go in the order ij, kl, ik, jk, il, jl, first densities and then results. With i == j
    // the ik and jk pointers are equal, so the contributions must add up in shared blocks.
    mFJKr(v, &dens[w.blk(i, j)], &dens[w.blk(k, l)], &dens[w.blk(i, k)], &dens[w.blk(j, k)], &dens[w.blk(i, l)],
          &dens[w.blk(j, l)], &res[2 * w.blk(i, j)], &res[2 * w.blk(k, l)], &res[2 * w.blk(i, k)],
          &res[2 * w.blk(j, k)], &res[2 * w.blk(i, l)], &res[2 * w.blk(j, l)], w.sizes[i], w.sizes[j], w.sizes[k],
          w.sizes[l]);
  });
  std::vector<double> J(P.size()), K(P.size());
  nnmat(J.data(), res.data(), w.off.data(), w.table.data(), 0, 2, 0, 1, w.nsh, 0, 0);
  nnmat(K.data(), res.data(), w.off.data(), w.table.data(), 1, 2, 0, 1, w.nsh, 0, 0);
  for (int p = 0; p < n; ++p)
    for (int q = 0; q <= p; ++q) {
      // Only blocks with i >= j and only k >= l are visited, so the gathered Coulomb slot holds
      // half of J(D); the factor 4 turns it into 2 J(D). The exchange slot needs no factor.
      EXPECT_NEAR(4.0 * J[pk(p, q)], 2.0 * w.J(D, p, q), 1e-11);
      EXPECT_NEAR(K[pk(p, q)], -w.K(D, p, q), 1e-11);
    }
}

TEST(BlockKernels, UnrestrictedAndBatchedForms) {
  Quartets w;
  const int n = w.n, N = 2;
  const std::vector<double> Da = symmetric(n, 0.4), Db = symmetric(n, 2.1);
  const std::vector<double> Pa = packed(Da, n), Pb = packed(Db, n);
  // Slots per element: res has three (Coulomb, alpha exchange, beta exchange), resN has an alpha
  // and a beta slot for each of the N pairs, and resNr has one per density.
  std::vector<double> dens(2 * n * n), res(3 * n * n, 0.0), resN(2 * N * n * n, 0.0), resNr(N * n * n, 0.0),
      resK(2 * n * n, 0.0), resKN(2 * n * n, 0.0), resK1(n * n, 0.0), densa(n * n);
  nnmat(const_cast<double*>(Pa.data()), densa.data(), w.off.data(), w.table.data(), 0, 1, 0, 1, w.nsh, 0, 1);
  nnmat(const_cast<double*>(Pa.data()), dens.data(), w.off.data(), w.table.data(), 0, 2, 0, 1, w.nsh, 0, 1);
  nnmat(const_cast<double*>(Pb.data()), dens.data(), w.off.data(), w.table.data(), 1, 2, 0, 1, w.nsh, 0, 1);
  // For the batched forms: two densities (Da, Db) as N = 2 restricted, and
  // the pair (Da, Db) twice as N = 2 unrestricted (slots a0 b0 a1 b1).
  std::vector<double> dens4(4 * n * n);
  for (int t = 0; t < 4; ++t)
    nnmat(const_cast<double*>(t % 2 ? Pb.data() : Pa.data()), dens4.data(), w.off.data(), w.table.data(), t, 4, 0,
          1, w.nsh, 0, 1);
  w.quartets([&](int i, int j, int k, int l, const double* v) {
    // Offsets for a single slot; every buffer below scales them by its own slot count, which must
    // match the count given to nnmat for that buffer.
    const int64_t b[6] = {w.blk(i, j), w.blk(k, l), w.blk(i, k), w.blk(j, k), w.blk(i, l), w.blk(j, l)};
    const int ni = w.sizes[i], nj = w.sizes[j], nk = w.sizes[k], nl = w.sizes[l];
    mFJKu(v, &dens[2 * b[0]], &dens[2 * b[1]], &dens[2 * b[2]], &dens[2 * b[3]], &dens[2 * b[4]], &dens[2 * b[5]],
          &res[3 * b[0]], &res[3 * b[1]], &res[3 * b[2]], &res[3 * b[3]], &res[3 * b[4]], &res[3 * b[5]], ni, nj, nk,
          nl);
    // The batched kernels merge Coulomb and exchange into one slot with the Coulomb factor already
    // applied, so their gathered results are compared unscaled below.
    mFJKNr(v, &dens[2 * b[0]], &dens[2 * b[1]], &dens[2 * b[2]], &dens[2 * b[3]], &dens[2 * b[4]], &dens[2 * b[5]],
           &resNr[2 * b[0]], &resNr[2 * b[1]], &resNr[2 * b[2]], &resNr[2 * b[3]], &resNr[2 * b[4]],
           &resNr[2 * b[5]], ni, nj, nk, nl, N);
    mFJKNu(v, &dens4[4 * b[0]], &dens4[4 * b[1]], &dens4[4 * b[2]], &dens4[4 * b[3]], &dens4[4 * b[4]],
           &dens4[4 * b[5]], &resN[4 * b[0]], &resN[4 * b[1]], &resN[4 * b[2]], &resN[4 * b[3]], &resN[4 * b[4]],
           &resN[4 * b[5]], ni, nj, nk, nl, N);
    mFKu(v, &dens[2 * b[2]], &dens[2 * b[3]], &dens[2 * b[4]], &dens[2 * b[5]], &resK[2 * b[2]], &resK[2 * b[3]],
         &resK[2 * b[4]], &resK[2 * b[5]], ni, nj, nk, nl);
    // Same densities as for mFKu, but passed as a batch of 2, so the two must agree slot by slot.
    mFKN(v, &dens[2 * b[2]], &dens[2 * b[3]], &dens[2 * b[4]], &dens[2 * b[5]], &resKN[2 * b[2]],
         &resKN[2 * b[3]], &resKN[2 * b[4]], &resKN[2 * b[5]], ni, nj, nk, nl, 2);
    mFKr(v, &densa[b[2]], &densa[b[3]], &densa[b[4]], &densa[b[5]], &resK1[b[2]], &resK1[b[3]], &resK1[b[4]],
         &resK1[b[5]], ni, nj, nk, nl);
  });
  // Collects slot t of s as a packed matrix, adding each block to its transpose.
  auto gather = [&](const std::vector<double>& B, int t, int s) {
    std::vector<double> P(n * (n + 1) / 2);
    nnmat(P.data(), const_cast<double*>(B.data()), w.off.data(), w.table.data(), t, s, 0, 1, w.nsh, 0, 0);
    return P;
  };
  const std::vector<double> J = gather(res, 0, 3), Ka = gather(res, 1, 3), Kb = gather(res, 2, 3);
  std::vector<double> Dt(n * n);
  for (int k = 0; k < n * n; ++k) Dt[k] = Da[k] + Db[k];
  for (int p = 0; p < n; ++p)
    for (int q = 0; q <= p; ++q) {
      const double jt = w.J(Dt, p, q), ka = w.K(Da, p, q), kb = w.K(Db, p, q);
      // The Coulomb slot is built from the sum of both spin densities and again holds half of J,
      // so here the factor is 2, as the target is J(Da + Db) and not 2 J(D).
      EXPECT_NEAR(2.0 * J[pk(p, q)], jt, 1e-11);
      EXPECT_NEAR(Ka[pk(p, q)], -ka, 1e-11);
      EXPECT_NEAR(Kb[pk(p, q)], -kb, 1e-11);
      EXPECT_NEAR(gather(resNr, 0, 2)[pk(p, q)], 2.0 * w.J(Da, p, q) - ka, 1e-11);
      EXPECT_NEAR(gather(resNr, 1, 2)[pk(p, q)], 2.0 * w.J(Db, p, q) - kb, 1e-11);
      // Both pairs hold the same densities, so a mix-up between the slots of pair 0 and pair 1
      // would go unnoticed here, while one between alpha and beta shows.
      for (int m = 0; m < N; ++m) {
        EXPECT_NEAR(gather(resN, 2 * m, 4)[pk(p, q)], jt - ka, 1e-11);
        EXPECT_NEAR(gather(resN, 2 * m + 1, 4)[pk(p, q)], jt - kb, 1e-11);
      }
      EXPECT_NEAR(gather(resK, 0, 2)[pk(p, q)], -ka, 1e-11);
      EXPECT_NEAR(gather(resK, 1, 2)[pk(p, q)], -kb, 1e-11);
      EXPECT_NEAR(gather(resKN, 0, 2)[pk(p, q)], -ka, 1e-11);
      EXPECT_NEAR(gather(resKN, 1, 2)[pk(p, q)], -kb, 1e-11);
      EXPECT_NEAR(gather(resK1, 0, 1)[pk(p, q)], -ka, 1e-11);
    }
}

TEST(BlockKernels, FullDensitiesGiveNonSymmetricResults) {
  Quartets w;
  const int n = w.n;
  std::vector<double> D(n * n), E(n * n);
  // Neither matrix is symmetric, so reading or writing a transposed block changes the result.
  for (int k = 0; k < n * n; ++k) D[k] = std::sin(0.9 * k + 0.2), E[k] = std::cos(0.4 * k * k + 0.1);
  // Slots: restricted D; unrestricted (D, E); exchange-only D.
  std::vector<double> d1(n * n), d2(2 * n * n), f1(n * n, 0.0), f2(2 * n * n, 0.0), fk(n * n, 0.0);
  nnmat(D.data(), d1.data(), w.off.data(), w.table.data(), 0, 1, 0, 1, w.nsh, 1, 1);
  nnmat(D.data(), d2.data(), w.off.data(), w.table.data(), 0, 2, 0, 1, w.nsh, 1, 1);
  nnmat(E.data(), d2.data(), w.off.data(), w.table.data(), 1, 2, 0, 1, w.nsh, 1, 1);
  w.quartets([&](int i, int j, int k, int l, const double* v) {
    // Each pair is followed by its transpose. Entries 0 to 3 are the Coulomb pairs and 4 to 11 the
    // exchange pairs; the kernels rely on this order.
    const int pairs[12][2] = {{i, j}, {j, i}, {k, l}, {l, k}, {i, k}, {k, i},
                              {j, k}, {k, j}, {i, l}, {l, i}, {j, l}, {l, j}};
    const double* D1[12];
    const double* D2[12];
    double* F1[12];
    double* F2[12];
    for (int t = 0; t < 12; ++t) {
      const int64_t b = w.blk(pairs[t][0], pairs[t][1]);
      D1[t] = &d1[b];
      D2[t] = &d2[2 * b];
      F1[t] = &f1[b];
      F2[t] = &f2[2 * b];
    }
    // The trailing 1 counts sets of densities: for the unrestricted kernel, one set is the
    // interleaved pair (D, E).
    mFJK11r(v, D1, F1, w.sizes[i], w.sizes[j], w.sizes[k], w.sizes[l], 1);
    mFJK11u(v, D2, F2, w.sizes[i], w.sizes[j], w.sizes[k], w.sizes[l], 1);
    const double* D8[8];
    double* F8[8];
    // The exchange-only kernel takes no Coulomb blocks, so its list starts at pair 4.
    for (int t = 0; t < 8; ++t) {
      D8[t] = &d1[w.blk(pairs[t + 4][0], pairs[t + 4][1])];
      F8[t] = &fk[w.blk(pairs[t + 4][0], pairs[t + 4][1])];
    }
    mFK11(v, D8, F8, w.sizes[i], w.sizes[j], w.sizes[k], w.sizes[l], 1);
  });
  // Kind 1 copies elements without adding a transpose, so the kernels themselves must have filled
  // both (x, y) and (y, x).
  auto full = [&](std::vector<double>& B, int t, int s) {
    std::vector<double> M(n * n);
    nnmat(M.data(), B.data(), w.off.data(), w.table.data(), t, s, 0, 1, w.nsh, 1, 0);
    return M;
  };
  const std::vector<double> F1 = full(f1, 0, 1), Fa = full(f2, 0, 2), Fb = full(f2, 1, 2), FK = full(fk, 0, 1);
  std::vector<double> T(n * n);
  for (int k = 0; k < n * n; ++k) T[k] = D[k] + E[k];
  for (int p = 0; p < n; ++p)
    for (int q = 0; q < n; ++q) {
      // Every p and q is checked, not just a triangle, because the results are not symmetric.
      EXPECT_NEAR(F1[p * n + q], 2.0 * w.J(D, p, q) - w.K(D, p, q), 1e-11);
      EXPECT_NEAR(Fa[p * n + q], w.J(T, p, q) - w.K(D, p, q), 1e-11);
      EXPECT_NEAR(Fb[p * n + q], w.J(T, p, q) - w.K(E, p, q), 1e-11);
      EXPECT_NEAR(FK[p * n + q], -w.K(D, p, q), 1e-11);
    }
}

TEST(BlockKernels, PairDensitiesFollowTheirFormulas) {
  Quartets w;
  const int n = w.n;
  const std::vector<double> A = symmetric(n, 0.4), B = symmetric(n, 1.7), Aa = symmetric(n, 2.2),
                            Ab = symmetric(n, 3.3);
  // The four slots of d4 are Aa, B, Ab, A in that order; the expected value of mDJKu1 pairs slot 0
  // with 1 and slot 2 with 3 in its exchange terms.
  std::vector<double> d1(n * n), d2(2 * n * n), d4(4 * n * n);
  auto put = [&](std::vector<double>& d, const std::vector<double>& M, int t, int s) {
    std::vector<double> P = packed(M, n);
    nnmat(P.data(), d.data(), w.off.data(), w.table.data(), t, s, 0, 1, w.nsh, 0, 1);
  };
  put(d1, A, 0, 1);
  put(d2, A, 0, 2);
  put(d2, B, 1, 2);
  put(d4, Aa, 0, 4);
  put(d4, B, 1, 4);
  put(d4, Ab, 2, 4);
  put(d4, A, 3, 4);
  auto M = [&](const std::vector<double>& X, int p, int q) { return X[p * n + q]; };
  // The integrals are ignored: these kernels produce one factor per integral, and the coincidence
  // halvings do not enter.
  w.quartets([&](int i, int j, int k, int l, const double*) {
    const int ni = w.sizes[i], nj = w.sizes[j], nk = w.sizes[k], nl = w.sizes[l];
    const int64_t b[6] = {w.blk(i, j), w.blk(k, l), w.blk(i, k), w.blk(j, k), w.blk(i, l), w.blk(j, l)};
    const int64_t size = int64_t{ni} * nj * nk * nl;
    std::vector<double> g[6];
    for (auto& x : g) x.assign(size, 0.0);
    mDJKr(g[0].data(), &d1[b[0]], &d1[b[1]], &d1[b[2]], &d1[b[3]], &d1[b[4]], &d1[b[5]], ni, nj, nk, nl);
    mDJKr1(g[1].data(), &d2[2 * b[0]], &d2[2 * b[1]], &d2[2 * b[2]], &d2[2 * b[3]], &d2[2 * b[4]], &d2[2 * b[5]],
           ni, nj, nk, nl);
    mDKr(g[2].data(), &d1[b[2]], &d1[b[3]], &d1[b[4]], &d1[b[5]], ni, nj, nk, nl);
    mDJKu(g[3].data(), &d2[2 * b[0]], &d2[2 * b[1]], &d2[2 * b[2]], &d2[2 * b[3]], &d2[2 * b[4]], &d2[2 * b[5]], ni,
          nj, nk, nl);
    mDJKu1(g[4].data(), &d4[4 * b[0]], &d4[4 * b[1]], &d4[4 * b[2]], &d4[4 * b[3]], &d4[4 * b[4]], &d4[4 * b[5]],
           ni, nj, nk, nl);
    mDKu(g[5].data(), &d2[2 * b[2]], &d2[2 * b[3]], &d2[2 * b[4]], &d2[2 * b[5]], ni, nj, nk, nl);
    // Advances with p fastest, the same layout as the integral values of a quartet.
    int64_t e = 0;
    for (int s = w.off[l]; s < w.off[l + 1]; ++s)
      for (int r = w.off[k]; r < w.off[k + 1]; ++r)
        for (int q = w.off[j]; q < w.off[j + 1]; ++q)
          for (int p = w.off[i]; p < w.off[i + 1]; ++p, ++e) {
            // Exchange product of two densities, including the term with p and q swapped. It is
            // not symmetric in X and Y, which is why the mixed formulas add both orders.
            auto ex = [&](const std::vector<double>& X, const std::vector<double>& Y) {
              return M(X, p, r) * M(Y, q, s) + M(X, q, r) * M(Y, p, s);
            };
            // T1 * T2 takes slots 0 and 2 on pq with slots 1 and 3 on rs; U1 * U2 swaps the two
            // roles.
            const double T1 = M(Aa, p, q) + M(Ab, p, q), T2 = M(B, r, s) + M(A, r, s);
            const double U1 = M(B, p, q) + M(A, p, q), U2 = M(Aa, r, s) + M(Ab, r, s);
            // The formulas with Coulomb terms agree when all densities equal A. For g[4], T1 = T2
            // = U1 = U2 = 2A gives 2 * (4 + 4) = 16 products and four ex terms, the same 16 and 4
            // as here.
            EXPECT_NEAR(g[0][e], 16 * M(A, p, q) * M(A, r, s) - 4 * ex(A, A), 1e-12);
            EXPECT_NEAR(g[1][e], 8 * (M(A, p, q) * M(B, r, s) + M(B, p, q) * M(A, r, s)) - 2 * (ex(A, B) + ex(B, A)),
                        1e-12);
            EXPECT_NEAR(g[2][e], -4 * ex(A, A), 1e-12);
            EXPECT_NEAR(g[3][e],
                        4 * (M(A, p, q) + M(B, p, q)) * (M(A, r, s) + M(B, r, s)) - 2 * (ex(A, A) + ex(B, B)), 1e-12);
            EXPECT_NEAR(g[4][e], 2 * (T1 * T2 + U1 * U2) - (ex(Aa, B) + ex(B, Aa)) - (ex(Ab, A) + ex(A, Ab)), 1e-12);
            EXPECT_NEAR(g[5][e], -2 * (ex(A, A) + ex(B, B)), 1e-12);
          }
  });
}

TEST(BlockKernels, BatchedRestrictedSumsInTheWalksOrder) {
  // mFJKNr sums some elements in registers and takes faster paths for
  // quartets whose blocks lie apart; every element must still meet the
  // terms in the order of the plain walk (l, k, j outer, i innermost, the
  // six terms of each value in turn), so the two agree to the bit, with the
  // blocks apart and coincident, for one, two and three slots; the shells
  // are such that quartets of four different shells begin with each size.
  Quartets w({3, 5, 1, 3, 1, 5});
  const int n = w.n;
  for (int N : {1, 2, 3}) {
    std::vector<double> dens(N * n * n), fast(N * n * n), walk(N * n * n);
    for (size_t e = 0; e < dens.size(); ++e) {
      // Filled directly in block layout, so blocks (x, y) and (y, x) are unrelated. That is fine
      // here, since both sides read the same blocks and no dense matrix is involved.
      dens[e] = std::sin(0.37 * e + 0.2 * N);
      // Both start from the same nonzero values, so the rounding of the very first addition
      // already counts.
      fast[e] = walk[e] = 0.1 * std::cos(0.53 * e);
    }
    w.quartets([&](int i, int j, int k, int l, const double* v) {
      // These offsets already include the slot count N, unlike those in the tests above.
      const int64_t b[6] = {N * w.blk(i, j), N * w.blk(k, l), N * w.blk(i, k),
                            N * w.blk(j, k), N * w.blk(i, l), N * w.blk(j, l)};
      const int ni = w.sizes[i], nj = w.sizes[j], nk = w.sizes[k], nl = w.sizes[l];
      const double* d = dens.data();
      double* f = fast.data();
      mFJKNr(v, d + b[0], d + b[1], d + b[2], d + b[3], d + b[4], d + b[5], f + b[0], f + b[1], f + b[2], f + b[3],
             f + b[4], f + b[5], ni, nj, nk, nl, N);
      const double* x = v;
      for (int s = 0; s < nl; ++s)
        for (int r = 0; r < nk; ++r)
          for (int q = 0; q < nj; ++q)
            for (int p = 0; p < ni; ++p, ++x)
              for (int m = 0; m < N; ++m) {
                // Slot m runs fastest, then the first shell's function, then the second's.
                const int64_t ij = b[0] + N * (p + ni * q) + m, kl = b[1] + N * (r + nk * s) + m,
                              ik = b[2] + N * (p + ni * r) + m, jk = b[3] + N * (q + nj * r) + m,
                              il = b[4] + N * (p + ni * s) + m, jl = b[5] + N * (q + nj * s) + m;
                // The order of these six lines is part of the reference: if blocks coincide, two
                // of them can hit the same element, and swapping them could change the last bit.
                // They read d and write walk, so no update feeds another.
                walk[ij] += 4.0 * *x * d[kl];
                walk[kl] += 4.0 * *x * d[ij];
                walk[ik] -= *x * d[jl];
                walk[jk] -= *x * d[il];
                walk[il] -= *x * d[jk];
                walk[jl] -= *x * d[ik];
              }
    });
    // Compared after all quartets, exactly and without tolerance; ASSERT stops at the first
    // differing element.
    for (size_t e = 0; e < fast.size(); ++e) ASSERT_EQ(fast[e], walk[e]) << "N " << N << ", element " << e;
  }
}

TEST(BlockKernels, SingleFunctionQuartet) {
  // (pp|pp) stored as (pp|pp)/8: gathered and scaled, 2J - K = (pp|pp) D_pp.
  const double v = 0.8 / 8.0, D = 0.6;
  // All six result blocks are this one pair, slot 0 for Coulomb and slot 1 for exchange, so the
  // kernel must accumulate.
  double res[2] = {0.0, 0.0};
  mFJKr(&v, &D, &D, &D, &D, &D, &D, res, res, res, res, res, res, 1, 1, 1, 1);
  // With v = 0.1, slot 0 gets 0.06 twice = 0.12 and slot 1 gets -0.06 four times = -0.24. Doubling
  // for the transpose and applying the factor 4 gives 0.96 - 0.48 = 0.48 = 0.8 * 0.6.
  EXPECT_DOUBLE_EQ(4.0 * 2.0 * res[0] + 2.0 * res[1], 0.8 * D);
}

TEST(BlockKernels, MagneticKernelWithEqualPairsLeavesIkAndJlAlone) {
  // c1 = c4, c2 = c5, c3 = c6: a - b = 0, so F_ik and F_jl stay as they were.
  const int ni = 2, nj = 1, nk = 2, nl = 1, size = 4;
  // Six components of ni * nj * nk * nl = 4 values each, stored one after another.
  std::vector<double> v(6 * size);
  for (int c = 0; c < 3; ++c)
    for (int e = 0; e < size; ++e) v[c * size + e] = v[(c + 3) * size + e] = 0.1 * (c + 1) + 0.01 * e;
  // Each result has three components: Fik 3 * 2 * 2 = 12, Fjl 3 * 1 * 1 = 3, Fil and Fjk 3 * 2 =
  // 6.
  std::vector<double> D(16, 0.5), Fik(12, 0.0), Fjl(3, 0.0), Fil(6, 0.0), Fjk(6, 0.0);
  // The ij and kl pointers are null for densities and results alike, so the kernel must not touch
  // them.
  mFhJKr(v.data(), nullptr, nullptr, D.data(), D.data(), D.data(), D.data(), nullptr, nullptr, Fik.data(), Fjk.data(),
         Fil.data(), Fjl.data(), ni, nj, nk, nl);
  for (double x : Fik) EXPECT_EQ(x, 0.0);
  for (double x : Fjl) EXPECT_EQ(x, 0.0);
  // Without this, a kernel that writes nothing at all would pass.
  EXPECT_NE(Fil[0], 0.0);
}

}  // namespace
}  // namespace qv
