// The closed-shell pair energies against the same quantities formed from the
// fully transformed integrals (pq|rs): E2 by spin, the density correction,
// the Lagrangian C^T Y, and the two-particle density through its
// contraction with the integrals (2 E2); the trace of the density correction
// vanishes; one correlated orbital has no same-spin energy.
#include <gtest/gtest.h>

#include "correlation/conventional/conventional.hpp"
#include "correlation/conventional/transform_reference.hpp"

namespace qv {
namespace {

using test::orbital_integrals;
using test::Tensor;

class PairEnergies : public TwoElectron {
 protected:
  void TearDown() override {
    // The limits are set by a free call and not held in the fixture, so they are put back to 0, 0
    // here and a test that changes them does not pass them on to the next.
    set_transform_limits(0, 0);
    TwoElectron::TearDown();
  }
};

// Both sides start from the record VNNNN: the kernels through half-transformed slices, the
// reference through a full N^4 transformation and plain loops over orbitals.
TEST_F(PairEnergies, ClosedShellAgainstTheTransformedIntegrals) {
  load(water_a("cc-pVDZ"));
  write_record("VNNNN", b_, Writer::kGroups, 1e-12);
  const int64_t N = n_, np = N * (N + 1) / 2;
  const std::vector<double> C = test::test_orbitals(N);
  std::vector<double> e(N);
  // Orbitals 0 to nc-1 are left out of the correlation, the next no are correlated and the rest
  // are virtual. The cases cover a core, no core, and a single correlated orbital.
  for (const auto& [nc, no] : {std::pair{1, 4}, std::pair{0, 5}, std::pair{2, 1}}) {
    SCOPED_TRACE(testing::Message() << "nc " << nc << " no " << no);
    // Model energies with a wide gap keep every denominator negative and far from zero. With nc +
    // no = 5 the highest occupied is -0.98 and the lowest virtual 0.75, so e[k] + e[i] - e[a] -
    // e[b] is at most -3.46.
    for (int64_t p = 0; p < N; ++p) e[p] = p < nc + no ? -1.5 + 0.13 * p : 0.2 + 0.11 * p;
    disk_write("Ca", 0, C.data(), 8 * N * N);
    disk_write("ea", 0, e.data(), 8 * N);
    std::vector<double> zero(N * N, 0.0);
    // Density and Lagrangian start from zero, so what is read back later is the contribution of
    // this case alone.
    disk_write("Da", 0, zero.data(), 8 * np);
    disk_write("Ya", 0, zero.data(), 8 * N * N);
    const Tensor X = test::gathered_integrals("VNNNN", b_);
    const Tensor M = orbital_integrals(X, C, N);
    auto mo = [&](int64_t p, int64_t q, int64_t r, int64_t s) { return M[((p * N + q) * N + r) * N + s]; };
    const int first_v = nc + no;

    // The reference: amplitudes of every ordered pair (i, k).
    double ess = 0.0, eos = 0.0;
    // Same-spin amplitude, k to a and i to b, antisymmetrised in a and b. It vanishes for i = k,
    // where the two integrals are equal by symmetry.
    auto Pamp = [&](int i, int k, int a, int b) {
      return (mo(a, k, b, i) - mo(b, k, a, i)) / (e[k] + e[i] - e[a] - e[b]);
    };
    // Opposite-spin amplitude: the direct integral alone, so i = k contributes as well.
    auto Oamp = [&](int i, int k, int a, int b) { return mo(a, k, b, i) / (e[k] + e[i] - e[a] - e[b]); };
    for (int i = nc; i < first_v; ++i)
      for (int k = nc; k < first_v; ++k)
        for (int a = first_v; a < N; ++a)
          for (int b = first_v; b < N; ++b) {
            const double d = e[k] + e[i] - e[a] - e[b];
            eos += mo(a, k, b, i) * mo(a, k, b, i) / d;
            // Taking a < b counts each virtual pair once, and the factor 0.5 undoes the double
            // count of ordered (i, k). The result is the energy of one spin, which is why the
            // total below holds 2 ess.
            if (a < b) ess += 0.5 * (mo(a, k, b, i) - mo(b, k, a, i)) * (mo(a, k, b, i) - mo(b, k, a, i)) / d;
          }

    RnnnoI("Rnnna", "VNNNN", "Ca", n_, nc, no);
    std::vector<double> Z0(no * N * np);
    // The integral slices must be copied before E2cNNNoI runs, because it leaves the two-particle
    // density in the same record. The contraction at the end needs both.
    disk_read("Rnnna", 0, Z0.data(), 8 * no * N * np);
    double R[4] = {};
    E2cNNNoI("Rnnna", "Ca", "ea", "Da", "Ya", R, nc, no, n_);
    EXPECT_NEAR(R[1], ess, 1e-12);
    EXPECT_NEAR(R[2], ess, 1e-12);
    EXPECT_NEAR(R[3], eos, 1e-12);
    EXPECT_NEAR(R[0], 2.0 * ess + eos, 1e-12);
    // With one correlated orbital only i = k exists and the antisymmetrised integrals cancel,
    // hence the far tighter bound.
    if (no == 1) {
      EXPECT_NEAR(R[1], 0.0, 1e-20);
    }

    // Density correction.
    std::vector<double> D(np);
    disk_read("Da", 0, D.data(), 8 * np);
    double worst = 0.0, trace = 0.0;
    // D is a packed lower triangle, element (p, q) with q <= p at p(p+1)/2 + q; (2, 1) sits at 4.
    for (int p = 0; p < N; ++p) {
      trace += D[p * (p + 1) / 2 + p];
      for (int q = 0; q <= p; ++q) {
        double want = 0.0;
        // Pairs that touch the core or mix occupied with virtual fall in neither block, so the
        // expected value there stays zero.
        const bool occ = p >= nc && p < first_v && q >= nc && q < first_v, vir = p >= first_v && q >= first_v;
        for (int i = nc; i < first_v; ++i)
          for (int k = nc; k < first_v; ++k)
            for (int a = first_v; a < N; ++a)
              for (int b = first_v; b < N; ++b) {
                // The test k == p picks one term of the k loop, leaving a sum over i, a and b. The
                // 0.5 is there because a and b run unrestricted over antisymmetric amplitudes.
                if (occ && k == p)  // D_pq over the second occupied index
                  want -= 0.5 * Pamp(i, p, a, b) * Pamp(i, q, a, b) + Oamp(i, p, a, b) * Oamp(i, q, a, b);
                // The virtual block has the opposite sign. Its diagonal sums the same squared
                // amplitudes as the occupied one, which is why the trace vanishes.
                if (vir && a == p)
                  want += 0.5 * Pamp(i, k, p, b) * Pamp(i, k, q, b) + Oamp(i, k, p, b) * Oamp(i, k, q, b);
              }
        worst = std::max(worst, std::abs(D[p * (p + 1) / 2 + q] - want));
      }
    }
    EXPECT_LT(worst, 1e-12);
    EXPECT_NEAR(trace, 0.0, 1e-12);

    // Lagrangian over orbitals, L = C^T Y.
    std::vector<double> Y(N * N);
    disk_read("Ya", 0, Y.data(), 8 * N * N);
    worst = 0.0;
    for (int p = 0; p < N; ++p)
      for (int q = 0; q < N; ++q) {
        double got = 0.0, want = 0.0;
        // C and Y are stored by columns, so this is column p of C times column q of Y.
        for (int m = 0; m < N; ++m) got += C[m + N * p] * Y[m + N * q];
        for (int i = nc; i < first_v; ++i)
          for (int k = nc; k < first_v; ++k)
            for (int b = first_v; b < N; ++b) {
              // For virtual q the index p, over all orbitals, takes the place of a in the
              // integrals. Core columns q match neither branch and must be zero.
              if (q >= first_v)
                want += (mo(p, k, b, i) - mo(b, k, p, i)) * Pamp(i, k, q, b) + 2.0 * mo(p, k, b, i) * Oamp(i, k, q, b);
              // The integral need not be antisymmetrised here: summed over all a and b against the
              // antisymmetric Pamp, twice the plain integral equals the antisymmetrised one.
              if (q == k)
                for (int a = first_v; a < N; ++a) want += 2.0 * mo(p, a, b, i) * (Pamp(i, k, a, b) + Oamp(i, k, a, b));
            }
        worst = std::max(worst, std::abs(got - want));
      }
    EXPECT_LT(worst, 1e-11);

    // The two-particle density against the integrals of the slices: 2 E2.
    std::vector<double> Gm(no * N * np);
    disk_read("Rnnna", 0, Gm.data(), 8 * no * N * np);
    double contraction = 0.0;
    for (int64_t t = 0; t < no; ++t)
      for (int64_t la = 0; la < N; ++la)
        for (int64_t mu = 0; mu < N; ++mu)
          for (int64_t nu = 0; nu <= mu; ++nu) {
            const int64_t x = t * N * np + la * np + mu * (mu + 1) / 2 + nu;
            // Each pair mu > nu is stored once but stands for two elements of the full sum, so it
            // is weighted by 2.
            contraction += (mu == nu ? 1.0 : 2.0) * Gm[x] * Z0[x];
          }
    EXPECT_NEAR(contraction, 2.0 * R[0], 1e-11);
    disk_free("Rnnna");
  }
}

// Equal alpha and beta orbitals: the unrestricted kernel gives the
// closed-shell energies by spin, densities, Lagrangians and, summed over
// both passes, twice the closed shell's contraction of Gamma.
TEST_F(PairEnergies, UnrestrictedWithEqualSpinsIsTheClosedShell) {
  load(water_a("cc-pVDZ"));
  write_record("VNNNN", b_, Writer::kGroups, 1e-12);
  const int64_t N = n_, np = N * (N + 1) / 2, S = N * np;
  const int nc = 1, no = 4;
  const std::vector<double> C = test::test_orbitals(N);
  std::vector<double> e(N);
  for (int64_t p = 0; p < N; ++p) e[p] = p < nc + no ? -1.5 + 0.13 * p : 0.2 + 0.11 * p;
  for (const char* c : {"Ca", "Cb"}) disk_write(c, 0, C.data(), 8 * N * N);
  for (const char* r : {"ea", "eb"}) disk_write(r, 0, e.data(), 8 * N);
  std::vector<double> zero(N * N, 0.0);
  for (const char* r : {"Dc", "Da", "Db"}) disk_write(r, 0, zero.data(), 8 * np);
  for (const char* r : {"Yc", "Ya", "Yb"}) disk_write(r, 0, zero.data(), 8 * N * N);
  // Three separate records of the same slices are needed, since the kernels overwrite their input
  // with the two-particle density.
  RnnnoI("Rc", "VNNNN", "Ca", n_, nc, no);
  RnnnoI("Rnnna", "VNNNN", "Ca", n_, nc, no);
  RnnnoI("Rnnnb", "VNNNN", "Cb", n_, nc, no);
  std::vector<double> Z0(no * S);
  disk_read("Rc", 0, Z0.data(), 8 * no * S);
  double Rc[4] = {}, Ru[4] = {};
  E2cNNNoI("Rc", "Ca", "ea", "Dc", "Yc", Rc, nc, no, n_);
  E2uNNNoI("Rnnna", "Rnnnb", "Ca", "Cb", "ea", "eb", "Da", "Db", "Ya", "Yb", Ru, nc, no, no, n_);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(Ru[k], Rc[k], 1e-12) << k;
  auto read = [](const char* name, int64_t count) {
    std::vector<double> v(count);
    disk_read(name, 0, v.data(), 8 * count);
    return v;
  };
  // The loop runs over the length of a, so b must be at least as long.
  auto worst = [](const std::vector<double>& a, const std::vector<double>& b) {
    double w = 0.0;
    for (size_t x = 0; x < a.size(); ++x) w = std::max(w, std::abs(a[x] - b[x]));
    return w;
  };
  const std::vector<double> Dc = read("Dc", np), Yc = read("Yc", N * N);
  EXPECT_LT(worst(read("Da", np), Dc), 1e-12);
  EXPECT_LT(worst(read("Db", np), Dc), 1e-12);
  EXPECT_LT(worst(read("Ya", N * N), Yc), 1e-11);
  EXPECT_LT(worst(read("Yb", N * N), Yc), 1e-11);
  // Each spin's slices hold half the closed shell's two-particle density.
  const std::vector<double> Gc = read("Rc", no * S), Ga = read("Rnnna", no * S);
  double w = 0.0;
  for (int64_t x = 0; x < no * S; ++x) w = std::max(w, std::abs(2.0 * Ga[x] - Gc[x]));
  EXPECT_LT(w, 1e-12);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The three parts of the energy split by the first nv_opt virtual orbitals,
// against sums over the transformed integrals; all inside gives E2 whole.
TEST_F(PairEnergies, SplitByInnerVirtualsAgainstTheTransformedIntegrals) {
  load(water_a("STO-3G"));
  write_record("VNNNN", b_, Writer::kGroups, 1e-12);
  const int64_t N = n_;
  const int nc = 1, no = 4, first_v = nc + no, nv = static_cast<int>(N) - first_v;
  const std::vector<double> C = test::test_orbitals(N);
  std::vector<double> e(N);
  for (int64_t p = 0; p < N; ++p) e[p] = p < first_v ? -1.5 + 0.13 * p : 0.2 + 0.11 * p;
  disk_write("Ca", 0, C.data(), 8 * N * N);
  disk_write("ea", 0, e.data(), 8 * N);
  const Tensor M = orbital_integrals(test::gathered_integrals("VNNNN", b_), C, N);
  auto mo = [&](int64_t p, int64_t q, int64_t r, int64_t s) { return M[((p * N + q) * N + r) * N + s]; };
  RnnnoI("Rnnna", "VNNNN", "Ca", n_, nc, no);
  // The second output name is null because E2nnooc below takes only Rnono. That record is built
  // once and serves all three splits.
  RnnooI("Rnono", nullptr, "Rnnna", "Ca", n_, nc, no);
  for (const int inner : {nv, 1, 0}) {
    SCOPED_TRACE(testing::Message() << "nv_opt " << inner);
    double want[3] = {0.0, 0.0, 0.0};
    for (int i = nc; i < first_v; ++i)
      for (int k = nc; k < first_v; ++k)
        for (int a = first_v; a < N; ++a)
          for (int b = first_v; b < N; ++b) {
            const double g = mo(a, k, b, i), h = mo(b, k, a, i);
            // The index counts how many of a and b lie outside the first inner virtuals: 0 goes to
            // vv, 1 to vu, 2 to uu. With inner = 1, a = first_v and b = first_v + 1 give 1, as
            // does the swapped pair, so vu holds both orders.
            want[(a - first_v >= inner ? 1 : 0) + (b - first_v >= inner ? 1 : 0)] +=
                (2.0 * g - h) * g / (e[k] + e[i] - e[a] - e[b]);
          }
    double vv = 0.0, vu = 0.0, uu = 0.0;
    E2nnooc("Rnono", "Ca", "ea", &vv, &vu, &uu, n_, nc, no, nv, inner);
    EXPECT_NEAR(vv, want[0], 1e-12);
    EXPECT_NEAR(vu, want[1], 1e-12);
    EXPECT_NEAR(uu, want[2], 1e-12);
    if (inner == nv) {
      // With no virtual outside, these blocks are empty sums, so exact zero is expected and not
      // merely a small number.
      EXPECT_EQ(vu + uu, 0.0);
    }
    if (inner == 0) {
      EXPECT_EQ(vv + vu, 0.0);
    }
    EXPECT_LT(vv + vu + uu, -1e-3);  // a correlation energy, not a cancelled sum
  }
}

}  // namespace
}  // namespace qv
