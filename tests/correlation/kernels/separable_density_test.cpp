// Separable two-particle densities over an integral record: every stored
// value against the closed forms (the Hartree-Fock density 16 A_mn A_ls -
// 4 (A_ml A_ns + A_ms A_nl) for A = B; the general restricted and
// unrestricted products), codes and sizes unchanged, zero densities, every
// chunk edge, and the unrestricted form with equal spins against the
// restricted one.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "correlation/kernels/separable_density.hpp"
#include "integrals/two_electron/two_electron_fixture.hpp"

namespace qv {
namespace {

using Matrix = std::vector<double>;  // n x n, row-major, symmetric
using Value = std::function<double(int64_t, int64_t, int64_t, int64_t)>;

// The formula itself is not symmetric in i and j (j enters squared), so symmetry comes from
// computing only j <= i and storing each value in both places. Different phases give different
// matrices, so swapped arguments change the expected values.
Matrix density(int64_t n, double phase) {
  Matrix D(n * n);
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = 0; j <= i; ++j)
      D[i * n + j] = D[j * n + i] = 0.2 * std::sin(1.3 * i + 0.7 * j * j + phase) + (i == j ? 0.4 : 0.0);
  return D;
}

class SeparableDensity : public TwoElectron {
 protected:
  // Writes fresh integrals and returns them as read back. Every test calls this before it uses n_
  // or b_, and the returned entries supply the shell codes and block sizes that expected() fills.
  std::vector<Entry> record(Writer w = Writer::kGroups, const char* set = "cc-pVDZ") {
    load(water_a(set));
    write_record("VNNNN", b_, w, 1e-12);
    return read_record("VNNNN", b_);
  }
  // Packed lower triangle by rows as a record.
  void put(const char* name, const Matrix& D) {
    // Row k contributes its elements l = 0..k, so (k, l) lands at k (k + 1) / 2 + l: D00, D10,
    // D11, D20 and so on. The upper triangle is dropped, which loses nothing for a symmetric D.
    std::vector<double> p;
    for (int64_t k = 0; k < n_; ++k)
      for (int64_t l = 0; l <= k; ++l) p.push_back(D[k * n_ + l]);
    disk_write(name, 0, p.data(), 8 * static_cast<int64_t>(p.size()));
  }
  // The entries' positions filled with value(mu, nu, la, si).
  std::vector<Entry> expected(std::vector<Entry> at, const Value& value) const {
    // f[s] to f[s + 1] is the half-open range of functions in shell s. The value callback gets
    // absolute function indices, while the position inside the block is computed from offsets to
    // each shell's first function.
    const int32_t* f = b_->fshell;
    for (Entry& e : at) {
      const int nj = f[e.j + 1] - f[e.j], nk = f[e.k + 1] - f[e.k], nl = f[e.l + 1] - f[e.l];
      for (int64_t p = f[e.i]; p < f[e.i + 1]; ++p)
        for (int64_t q = f[e.j]; q < f[e.j + 1]; ++q)
          for (int64_t r = f[e.k]; r < f[e.k + 1]; ++r)
            for (int64_t s = f[e.l]; s < f[e.l + 1]; ++s)
              e.v[block_record::block_value_index(int(p - f[e.i]), int(q - f[e.j]), int(r - f[e.k]),
                                                  int(s - f[e.l]), nj, nk, nl)] = value(p, q, r, s);
    }
    return at;
  }
  // Entries are compared in stored order, so a reordered record fails too. The size assertions
  // come first because the loops index want by got's sizes. A failed ASSERT leaves only this
  // helper, not the calling test.
  void expect_same(const std::vector<Entry>& got, const std::vector<Entry>& want, double tol) const {
    ASSERT_EQ(got.size(), want.size());
    for (size_t b = 0; b < got.size(); ++b) {
      const Entry &g = got[b], &w = want[b];
      ASSERT_TRUE(g.i == w.i && g.j == w.j && g.k == w.k && g.l == w.l) << "entry " << b;
      ASSERT_EQ(g.v.size(), w.v.size());
      for (size_t x = 0; x < g.v.size(); ++x) EXPECT_NEAR(g.v[x], w.v[x], tol) << "entry " << b << " value " << x;
    }
  }
};

TEST_F(SeparableDensity, RestrictedEqualDensitiesGiveTheHartreeFockDensity) {
  // Taken before the call below, which replaces the integrals in the same record.
  const std::vector<Entry> at = record();
  const Matrix A = density(n_, 0.3);
  put("A", A);
  DJKrI("VNNNN", "A", "A", n_);
  const int64_t n = n_;
  // With all four indices equal and A_mm = 0.5, this gives 16 * 0.25 - 4 * (0.25 + 0.25) = 2.
  expect_same(read_record("VNNNN", b_), expected(at, [&](int64_t m, int64_t u, int64_t l, int64_t s) {
                return 16.0 * A[m * n + u] * A[l * n + s] - 4.0 * (A[m * n + l] * A[u * n + s] + A[m * n + s] * A[u * n + l]);
              }),
              1e-13);
}

TEST_F(SeparableDensity, GeneralRestrictedAndUnrestrictedProducts) {
  const std::vector<Entry> at = record();
  const int64_t n = n_;
  const Matrix A = density(n, 0.1), B = density(n, 1.1), Aa = density(n, 2.0), Ab = density(n, 2.5),
               Ba = density(n, 0.7), Bb = density(n, 1.9);
  // For a = b this returns a, and the general restricted product below then collapses to the 16
  // and 4 form of the previous test.
  auto prime = [&](const Matrix& a, const Matrix& b) {
    Matrix p(n * n);
    for (int64_t x = 0; x < n * n; ++x) p[x] = 2.0 * b[x] - a[x];
    return p;
  };
  const Matrix Bp = prime(A, B), Bpa = prime(Aa, Ba), Bpb = prime(Ab, Bb);
  put("A", A);
  put("B", B);
  // The driver is handed B itself; 2B - A is formed only for the expected values.
  DJKrI("VNNNN", "A", "B", n_);
  expect_same(read_record("VNNNN", b_), expected(at, [&](int64_t m, int64_t u, int64_t l, int64_t s) {
                return 8.0 * (A[m * n + u] * Bp[l * n + s] + Bp[m * n + u] * A[l * n + s]) -
                       2.0 * (A[m * n + l] * Bp[u * n + s] + A[u * n + l] * Bp[m * n + s] + A[m * n + s] * Bp[u * n + l] +
                              A[u * n + s] * Bp[m * n + l]);
              }),
              1e-13);
  for (const auto& [name, M] : {std::pair{"Aa", Aa}, {"Ab", Ab}, {"Ba", Ba}, {"Bb", Bb}}) put(name, M);
  // The record now holds the restricted density, not integrals, so the check passes only if the
  // old values do not leak into the new ones.
  DJKuI("VNNNN", "Aa", "Ab", "Ba", "Bb", n_);
  auto exchange = [&](const Matrix& a, const Matrix& bp, int64_t m, int64_t u, int64_t l, int64_t s) {
    return a[m * n + l] * bp[u * n + s] + a[u * n + l] * bp[m * n + s] + a[m * n + s] * bp[u * n + l] +
           a[u * n + s] * bp[m * n + l];
  };
  expect_same(read_record("VNNNN", b_), expected(at, [&](int64_t m, int64_t u, int64_t l, int64_t s) {
                // Coulomb terms use spin-summed matrices, while exchange couples equal spins only.
                // With equal spins P = 2A and Q = 2B', so 2 (P Q + P Q) becomes the restricted
                // factor 8.
                const double P_mu = Aa[m * n + u] + Ab[m * n + u], P_ls = Aa[l * n + s] + Ab[l * n + s];
                const double Q_mu = Bpa[m * n + u] + Bpb[m * n + u], Q_ls = Bpa[l * n + s] + Bpb[l * n + s];
                return 2.0 * (P_mu * Q_ls + P_ls * Q_mu) - exchange(Aa, Bpa, m, u, l, s) - exchange(Ab, Bpb, m, u, l, s);
              }),
              1e-13);
}

TEST_F(SeparableDensity, UnrestrictedWithEqualSpinsIsRestricted) {
  record();
  put("A", density(n_, 0.6));
  DJKrI("VNNNN", "A", "A", n_);
  const std::vector<Entry> restricted = read_record("VNNNN", b_);
  // Restores the integrals. Without this, a DJKuI that left the record untouched would still
  // match.
  write_record("VNNNN", b_, Writer::kGroups, 1e-12);
  DJKuI("VNNNN", "A", "A", "A", "A", n_);
  expect_same(read_record("VNNNN", b_), restricted, 1e-13);
}

TEST_F(SeparableDensity, ZeroDensitiesClearEveryValue) {
  std::vector<Entry> at = record(Writer::kClasses);
  put("Z", Matrix(n_ * n_, 0.0));
  DJKrI("VNNNN", "Z", "Z", n_);
  // Only the values are cleared; codes and sizes stay, so the comparison also checks that the
  // layout survives.
  for (Entry& e : at) std::fill(e.v.begin(), e.v.end(), 0.0);
  expect_same(read_record("VNNNN", b_), at, 0.0);
  DJKuI("VNNNN", "Z", "Z", "Z", "Z", n_);
  expect_same(read_record("VNNNN", b_), at, 0.0);
}

// Chunks from E + 2 words up end exactly at an entry's end, inside its
// values and at its code word; the record must come out the same.
TEST_F(SeparableDensity, ChunkEdgesChangeNothing) {
  const std::vector<Entry> at = record(Writer::kShells, "STO-3G");
  put_entries("V2", b_, at);
  put("A", density(n_, 0.2));
  DJKrI("VNNNN", "A", "A", n_);
  // Reference result, computed before any chunk size is set here.
  const std::vector<Entry> want = read_record("VNNNN", b_);
  // The start 83 is E + 2 for E = 81, the 3 x 3 x 3 x 3 values of an all-p entry. Growing by one
  // word per pass shifts where the chunks are cut.
  for (int64_t W = 83; W <= 120; ++W) {
    block_record::set_chunk_words(W);
    // Refilled on each pass because the previous one overwrote V2 with densities.
    put_entries("V2", b_, at);
    DJKrI("V2", "A", "A", n_);
    // Reset before reading back, so that the small size covers only the refill and the density
    // call and does not carry over into later tests.
    block_record::set_chunk_words(0);
    expect_same(read_record("V2", b_), want, 0.0);
  }
}

}  // namespace
}  // namespace qv
