// The pair-density response matrices (V2foDF) on the records of a
// fractional-occupation SCF of water (PBE, cc-pVDZ with cc-pVDZ-JKFIT), run
// as the program runs it.
//
// References, none of which restates the routine:
//  - bilinearity: with orbitals a, b and a + b in the window, the pair
//    (b, a) equals half of (a+b, a+b) - (a, a) - (b, b) against every pair,
//    in R2 and Z2 (catches a wrong pair density or pair order);
//  - without a grid term, the pairs of the five occupied orbitals sum to
//    b . A^-1 b of the SCF's own density "Da" (the fitted Coulomb energy of
//    one spin with itself);
//  - the grid part of R2 and Z2 equals half the central difference of the
//    alpha potential vector of the fitted density (riVm_df) moved along c^P
//    in both spins alike (R2) or oppositely (Z2), contracted with c^Q
//    (step 1e-4: error ~1e-9; a lost factor 1/2, a swapped spin sign or the
//    Coulomb part doubled is 1e-3 and more off).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "control/drivers.hpp"
#include "control/theory_words.hpp"
#include "dft/grids/records.hpp"
#include "dft/ks/ks.hpp"
#include "dft/ks/records.hpp"
#include "dft/ks_occupation/ks_occupation.hpp"
#include "dft/xc/records.hpp"
#include "geometry/energy/energy.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "scf/kernels/records.hpp"
#include "scf/ri/fit_coulomb.hpp"
#include "scf/ri/fitted_grid_terms.hpp"
#include "scf/ri/records.hpp"
#include "support/deck_file.hpp"

namespace qv {
namespace {

// Scratch records of the test.
constexpr char kWindow[] = "test_window";
constexpr char kDensity[] = "test_D";
constexpr char kProjection[] = "test_u";
constexpr char kFitted[] = "test_c";
constexpr char kSpinA[] = "test_da";
constexpr char kSpinB[] = "test_db";
constexpr char kPotA[] = "test_va";
constexpr char kPotB[] = "test_vb";

const char* const kDeck =
    "$control task=energy theory=dft basis=basis.lib $end\n"
    "$molecule\n units=b cartesian\n set = cc-pVDZ&cc-pVDZ-JKFIT\n"
    " 8  0.0 -0.143225816552 0.05\n 1  1.638036840407 1.136548822547 0.0\n"
    " 1 -1.638036840407 1.236548822547 -0.1\n$end\n"
    "$dft functional=pbe $end\n$grid accuracy=1e-8 $end\n$integral invert=0 $end\n"
    "$scf convergence=1e-8 ttype=1 temperature=0.001 iterations=60 $end\n";

struct Inputs {
  rec::ScfSettings scf{};
  FunctionalDescriptor functional{};
  int n = 0, m = 0;
  double cut = 0.0;
};

std::vector<double> read(const char* name, int64_t count) {
  std::vector<double> x(count);
  disk_read(name, 0, x.data(), 8 * count);
  return x;
}

// R2 and Z2 (t x t full) of the window record's first w orbitals; the
// results are freed again.
void response(const Inputs& s, const FunctionalDescriptor& f, const char* orbitals, int first, int w,
              std::vector<double>& R, std::vector<double>& Z) {
  V2foDF(rec::kMolecule, ks::kBasis, ks::kFitBasis, rec::kGridRecord, rec::kGridW, kso::kMbfR2, s.cut, kso::kMbfZ2, orbitals,
         kso::kTmpD1, fit::kMetric, ks::kFitDa, kso::kTmpDa1, kso::kTmpDb1, kso::kTmpU1, kso::kTmpVa1, kso::kTmpVb1,
         f, first, w, s.n, s.m, 0);
  const int t = int(packed_size(w));
  const std::vector<double> r = read(kso::kMbfR2, packed_size(t)), z = read(kso::kMbfZ2, packed_size(t));
  R.assign(int64_t{t} * t, 0.0);
  Z.assign(int64_t{t} * t, 0.0);
  for (int p = 0; p < t; ++p)
    for (int q = 0; q < t; ++q) {
      R[p * t + q] = r[packed_index(p, q)];
      Z[p * t + q] = z[packed_index(p, q)];
    }
  disk_free(kso::kMbfZ2);
  disk_free(kso::kMbfR2);
}

// c = A^-1 (ab|k) D_ab of the orbital density c_i c_i^T.
std::vector<double> fitted_orbital_density(const Inputs& s, const std::vector<double>& c) {
  std::vector<double> D(packed_size(s.n));
  for (int a = 0; a < s.n; ++a)
    for (int b = 0; b <= a; ++b) D[packed_size(a) + b] = c[a] * c[b];
  disk_write(kDensity, 0, D.data(), 8 * int64_t(D.size()));
  riVmnnDnn_d(kProjection, kDensity, rec::kMolecule, ks::kBasis, ks::kFitBasis, 1, s.cut, 0);
  riVmmDm(fit::kMetric, kProjection, kFitted, s.m, 1);
  return read(kFitted, s.m);
}

// The alpha potential vector of the fitted density with the given spins.
std::vector<double> alpha_potential(const Inputs& s, const std::vector<double>& da, const std::vector<double>& db) {
  disk_write(kSpinA, 0, da.data(), 8 * int64_t{s.m});
  disk_write(kSpinB, 0, db.data(), 8 * int64_t{s.m});
  double ee[3] = {0.0, 0.0, 0.0};
  riVm_df(rec::kMolecule, ks::kFitBasis, rec::kGridRecord, rec::kGridW, kSpinA, kSpinB, kPotA, kPotB, ks::kAtomicD,
          s.functional, ee, 0, 0, 0);
  return read(kPotA, s.m);
}

double dot(const std::vector<double>& a, const std::vector<double>& b) {
  double x = 0.0;
  for (size_t k = 0; k < a.size(); ++k) x += a[k] * b[k];
  return x;
}

TEST(PairDensityResponse, BilinearCoulombAndCentralDifferencesOfThePotential) {
  setenv("basis", QV_DATA_DIR, 1);
  test::DeckFile deck("qv_pair_response");
  register_method_rows();
  set_energy_method(energy_dispatch);
  memm(nullptr, uint64_t{1} << 30, 0);
  char path[] = "";
  disk_open(path, -64);
  ASSERT_TRUE(deck.use(kDeck));
  Input0();
  Input1();
  ASSERT_EQ(Energy(0), 0);

  Inputs s;
  s.scf = rec::read_scf_settings();
  disk_read(kFunctionalRecord, 0, &s.functional, sizeof s.functional);
  s.n = s.scf.nbf;
  s.m = s.scf.nfit;
  s.cut = s.scf.cutoffs[0];
  ASSERT_GT(s.functional.dft_frac, 0.0);
  const int n = s.n;

  // The window a = orbital 3, b = orbital 4, a + b.
  const std::vector<double> C = read(hf::kCa, int64_t{n} * n);
  std::vector<double> window(3 * int64_t{n});
  for (int k = 0; k < n; ++k) {
    window[k] = C[3 * n + k];
    window[n + k] = C[4 * n + k];
    window[2 * n + k] = C[3 * n + k] + C[4 * n + k];
  }
  disk_write(kWindow, 0, window.data(), 8 * int64_t(window.size()));
  std::vector<double> R, Z;
  response(s, s.functional, kWindow, 0, 3, R, Z);
  const int t = 6;  // pairs (0,0) (1,0) (1,1) (2,0) (2,1) (2,2)
  for (int q = 0; q < t; ++q) {
    const double r = 0.5 * (R[5 * t + q] - R[0 * t + q] - R[2 * t + q]);
    const double z = 0.5 * (Z[5 * t + q] - Z[0 * t + q] - Z[2 * t + q]);
    EXPECT_NEAR(R[1 * t + q], r, 1e-10) << "pair " << q;
    EXPECT_NEAR(Z[1 * t + q], z, 1e-10) << "pair " << q;
  }

  // Without the grid term: the Coulomb matrix alone, Z2 zero.
  FunctionalDescriptor coulomb = s.functional;
  coulomb.dft_frac = 0.0;
  std::vector<double> Rc, Zc;
  response(s, coulomb, kWindow, 0, 3, Rc, Zc);
  for (double z : Zc) EXPECT_EQ(z, 0.0);

  // The grid parts against central differences of the potential vector:
  // P = (a, a), Q = (a, a) and (b, b).
  const std::vector<double> d0 = read(ks::kFitDa, s.m);
  const std::vector<double> ca(C.begin() + 3 * n, C.begin() + 4 * n), cb(C.begin() + 4 * n, C.begin() + 5 * n);
  const std::vector<double> fa = fitted_orbital_density(s, ca), fb = fitted_orbital_density(s, cb);
  const double h = 1e-4;
  auto moved = [&](double x) {
    std::vector<double> d = d0;
    for (int k = 0; k < s.m; ++k) d[k] += x * fa[k];
    return d;
  };
  const std::vector<double> plus = moved(h), minus = moved(-h);
  const std::vector<double> vs = alpha_potential(s, plus, plus), vs_minus = alpha_potential(s, minus, minus);
  const std::vector<double> vt = alpha_potential(s, plus, minus), vt_minus = alpha_potential(s, minus, plus);
  std::vector<double> ds(s.m), dt(s.m);
  for (int k = 0; k < s.m; ++k) {
    ds[k] = 0.5 * (vs[k] - vs_minus[k]) / (2 * h);
    dt[k] = 0.5 * (vt[k] - vt_minus[k]) / (2 * h);
  }
  const int Q[2] = {0, 2};
  const std::vector<double>* FQ[2] = {&fa, &fb};
  for (int k = 0; k < 2; ++k) {
    const double xc = R[Q[k]] - Rc[Q[k]];
    EXPECT_NEAR(xc, dot(ds, *FQ[k]), 1e-7) << "R2 grid part, Q = " << Q[k];
    EXPECT_NEAR(Z[Q[k]], dot(dt, *FQ[k]), 1e-7) << "Z2, Q = " << Q[k];
    EXPECT_GT(std::fabs(xc), 1e-3);
    EXPECT_GT(std::fabs(Z[Q[k]]), 1e-3);
  }

  // The occupied pairs sum to b . A^-1 b of the SCF's density.
  response(s, coulomb, hf::kCa, 0, 5, Rc, Zc);
  const int t5 = 15;
  double sum = 0.0;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) sum += Rc[(packed_size(i) + i) * t5 + packed_size(j) + j];
  riVmnnDnn_d(kProjection, hf::kDa, rec::kMolecule, ks::kBasis, ks::kFitBasis, 1, s.cut, 0);
  riVmmDm(fit::kMetric, kProjection, kFitted, s.m, 1);
  const double coulomb_energy = dot(read(kProjection, s.m), read(kFitted, s.m));
  EXPECT_NEAR(sum, coulomb_energy, 1e-9 * std::fabs(coulomb_energy));
  EXPECT_GT(coulomb_energy, 1.0);
  disk_close();
}

}  // namespace
}  // namespace qv
