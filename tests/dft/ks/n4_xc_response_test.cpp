// The first-order exchange-correlation matrices of the DFT_N4 model
// (dfn4_F1XC) on the grid and records of a DFT_N4 water run, against
// central differences of the exchange-correlation matrices (dfn4_FXC on the
// same points and stored weights) along the perturbation: closed (both
// spins moved alike) and open (alpha by +D1, beta by -D1, the pairing the
// two-body model uses), two perturbations per call (step 1e-4: error
// ~1e-9; a lost spin sign or a missing factor is 1e-3 and more off).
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
#include "dft/ks/n4_exchange_correlation.hpp"
#include "dft/ks/records.hpp"
#include "dft/xc/records.hpp"
#include "geometry/energy/energy.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "scf/kernels/records.hpp"
#include "support/deck_file.hpp"

namespace qv {
namespace {

constexpr char kD1a[] = "test_D1a";
constexpr char kD1b[] = "test_D1b";
constexpr char kF1a[] = "test_F1a";
constexpr char kF1b[] = "test_F1b";
constexpr char kResponseDa[] = "test_Da";
constexpr char kResponseDb[] = "test_Db";
constexpr char kResponseFa[] = "test_Fa";
constexpr char kResponseFb[] = "test_Fb";

const char* const kResponseDeck =
    "$control task=energy theory=dft_n4 basis=basis.lib $end\n"
    "$molecule\n units=b cartesian\n set = cc-pVDZ\n"
    " 8  0.0 -0.143225816552 0.05\n 1  1.638036840407 1.136548822547 0.0\n"
    " 1 -1.638036840407 1.236548822547 -0.1\n$end\n"
    "$dft functional=pbe $end\n$grid accuracy=1e-5 $end\n$scf convergence=1e-7 $end\n";

using Vec = std::vector<double>;

Vec read_response(const char* name, int64_t count) {
  Vec x(count);
  disk_read(name, 0, x.data(), 8 * count);
  return x;
}

void write(const char* name, const Vec& x) { disk_write(name, 0, x.data(), 8 * int64_t(x.size())); }

TEST(N4XcResponse, FirstOrderMatricesAreDifferencesOfThePotential) {
  setenv("basis", QV_DATA_DIR, 1);
  test::DeckFile deck("qv_n4_xc_response");
  register_method_rows();
  set_energy_method(energy_dispatch);
  memm(nullptr, uint64_t{1} << 30, 0);
  char path[] = "";
  disk_open(path, -64);
  ASSERT_TRUE(deck.use(kResponseDeck));
  Input0();
  Input1();
  ASSERT_EQ(Energy(0), 0);
  FunctionalDescriptor functional{};
  disk_read(kFunctionalRecord, 0, &functional, sizeof functional);
  const rec::ScfSettings scf = rec::read_scf_settings();
  const int32_t n = scf.nbf;
  const int64_t np = packed_size(n);

  // Two perturbations: symmetrised products of an occupied and a virtual
  // orbital, and of two occupied ones.
  const Vec C = read_response(hf::kCa, int64_t{n} * n), D0 = read_response(hf::kDa, np);
  Vec D1(2 * np, 0.0);
  const int pairs[2][2] = {{4, 5}, {1, 3}};
  for (int k = 0; k < 2; ++k)
    for (int p = 0; p < n; ++p)
      for (int q = 0; q <= p; ++q) {
        const double* a = C.data() + int64_t{pairs[k][0]} * n;
        const double* b = C.data() + int64_t{pairs[k][1]} * n;
        D1[k * np + packed_size(p) + q] = 0.5 * (a[p] * b[q] + b[p] * a[q]);
      }
  Vec minus(2 * np);
  for (int64_t x = 0; x < 2 * np; ++x) minus[x] = -D1[x];
  const double h = 1e-4;
  auto moved = [&](int k, double s) {
    Vec D = D0;
    for (int64_t x = 0; x < np; ++x) D[x] += s * D1[k * np + x];
    return D;
  };
  // The potential matrices at moved densities (closed: Da for both spins).
  auto potential = [&](const Vec& da, const Vec& db, bool closed, Vec& fa, Vec& fb) {
    write(kResponseDa, da);
    write(kResponseDb, db);
    double e[3] = {0.0, 0.0, 0.0};
    dfn4_FXC(kResponseFa, kResponseFb, kResponseDa, kResponseDb, rec::kMolecule, ks::kBasis, rec::kGridRecord,
             rec::kGridW, nullptr, &functional, e, closed ? 1 : 0, 0, 0);
    fa = read_response(kResponseFa, np);
    if (!closed) fb = read_response(kResponseFb, np);
  };

  for (int closed = 1; closed >= 0; --closed) {
    const Vec zero(2 * np, 0.5);  // the response is added to what is there
    write(kF1a, zero);
    write(kF1b, zero);
    write(kD1a, D1);
    write(kD1b, minus);
    dfn4_F1XC(kF1a, kF1b, kD1a, kD1b, hf::kDa, hf::kDa, rec::kMolecule, ks::kBasis, rec::kGridRecord, rec::kGridW,
              &functional, 2, closed);
    const Vec F1a = read_response(kF1a, 2 * np), F1b = closed ? Vec() : read_response(kF1b, 2 * np);
    for (int k = 0; k < 2; ++k) {
      Vec pa, pb, ma, mb;
      const Vec up = moved(k, h), down = moved(k, -h);
      if (closed) {
        potential(up, up, true, pa, pb);
        potential(down, down, true, ma, mb);
      } else {
        potential(up, down, false, pa, pb);
        potential(down, up, false, ma, mb);
      }
      double worst = 0.0, size = 0.0;
      for (int64_t x = 0; x < np; ++x) {
        const double fa = (pa[x] - ma[x]) / (2 * h);
        worst = std::max(worst, std::fabs(F1a[k * np + x] - 0.5 - fa));
        size = std::max(size, std::fabs(fa));
        if (!closed) worst = std::max(worst, std::fabs(F1b[k * np + x] - 0.5 - (pb[x] - mb[x]) / (2 * h)));
      }
      EXPECT_LT(worst, 1e-7) << (closed ? "closed" : "open") << " perturbation " << k;
      EXPECT_GT(size, 1e-3);
    }
  }
  disk_close();
}

}  // namespace
}  // namespace qv
