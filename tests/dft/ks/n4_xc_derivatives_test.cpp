// The fixed-density nuclear derivatives of the DFT_N4 exchange-correlation
// terms on the grid of a water run, along one direction u that moves every
// coordinate: dfn4_ExyXC times u against central differences of the
// gradient dfn4_ExXC, dfn4_FxXC contracted with u against central
// differences of the matrices dfn4_FXC (weights recomputed at every
// displaced geometry, the grid following its atoms), closed and with two
// different spin densities (step 1e-4 bohr: error ~1e-8; a lost weight
// derivative or spin mix-up is 1e-3 and more off). Records of the extended size keep what follows the
// nuclear part.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "control/drivers.hpp"
#include "control/theory_words.hpp"
#include "dft/grids/records.hpp"
#include "dft/ks/n4_exchange_correlation.hpp"
#include "dft/ks/records.hpp"
#include "dft/xc/records.hpp"
#include "geometry/energy/energy.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "scf/kernels/records.hpp"
#include "support/deck_file.hpp"

namespace qv {
namespace {

constexpr char kDerivativesDa[] = "test_Da";
constexpr char kDerivativesDb[] = "test_Db";
constexpr char kDerivativesFa[] = "test_Fa";
constexpr char kDerivativesFb[] = "test_Fb";
constexpr char kFxa[] = "test_Fxa";
constexpr char kFxb[] = "test_Fxb";
constexpr char kH[] = "test_H";
constexpr char kG[] = "test_G";

const char* const kDerivativesDeck =
    "$control task=energy theory=dft_n4 basis=basis.lib $end\n"
    "$molecule\n units=b cartesian\n set = STO-3G\n"
    " 8  0.0 -0.143225816552 0.05\n 1  1.638036840407 1.136548822547 0.0\n"
    " 1 -1.638036840407 1.236548822547 -0.1\n$end\n"
    "$dft functional=pbe $end\n$grid accuracy=1e-7 $end\n$scf convergence=1e-6 $end\n";

using Vec = std::vector<double>;

Vec read_derivatives(const char* name, int64_t count, int64_t first = 0) {
  Vec x(count);
  disk_read(name, 8 * first, x.data(), 8 * count);
  return x;
}
void write(const char* name, const Vec& x) { disk_write(name, 0, x.data(), 8 * int64_t(x.size())); }

// Every coordinate c moved by d u_c.
void move(const Vec& u, double d) {
  MoleculeBlock* m = rdmol(1, rec::kMolecule);
  for (size_t c = 0; c < u.size(); ++c) m->xyz[c] += d * u[c];
  wrmol(rec::kMolecule, m);
  arena_free(m);
}

TEST(N4XcDerivatives, SecondDerivativesAndMatricesAreDifferences) {
  setenv("basis", QV_DATA_DIR, 1);
  test::DeckFile deck("qv_n4_xc_derivatives");
  register_method_rows();
  set_energy_method(energy_dispatch);
  memm(nullptr, uint64_t{1} << 30, 0);
  char path[] = "";
  disk_open(path, -64);
  ASSERT_TRUE(deck.use(kDerivativesDeck));
  Input0();
  Input1();
  ASSERT_EQ(Energy(0), 0);
  FunctionalDescriptor functional{};
  disk_read(kFunctionalRecord, 0, &functional, sizeof functional);
  const rec::ScfSettings scf = rec::read_scf_settings();
  const int32_t n = scf.nbf;
  MoleculeBlock* mol = rdmol(1, rec::kMolecule);
  const int n3 = 3 * mol->natom;
  arena_free(mol);
  const int64_t np = packed_size(n), nh = packed_size(n3 + 3), nx = int64_t{n3 + 3} * np;
  for (const char* r : {kDerivativesDa, kDerivativesDb, kDerivativesFa, kDerivativesFb}) disk_alloc(r, 8 * np);
  for (const char* r : {kFxa, kFxb}) disk_alloc(r, 8 * nx);
  disk_alloc(kH, 8 * nh);
  disk_alloc(kG, 8 * n3);

  // The SCF density, and for separate spins a beta density 0.8 of it with
  // one orbital product more weight off the diagonal.
  const Vec D0 = read_derivatives(hf::kDa, np);
  Vec Db = D0;
  for (int64_t x = 0; x < np; ++x) Db[x] = 0.8 * D0[x] + (x % 3 == 1 ? 0.01 : 0.0);
  write(kDerivativesDa, D0);
  write(kDerivativesDb, Db);
  constexpr double kStep = 1e-4, kFill = 0.5;
  Vec u(n3);
  for (int c = 0; c < n3; ++c) u[c] = 0.6 + 0.4 * std::cos(1.7 * c + 0.3);
  auto difference = [&](const std::function<Vec()>& at) {
    move(u, kStep);
    const Vec up = at();
    move(u, -2 * kStep);
    const Vec down = at();
    move(u, kStep);
    Vec q(up.size());
    for (size_t k = 0; k < q.size(); ++k) q[k] = (up[k] - down[k]) / (2 * kStep);
    return q;
  };
  for (int closed = 1; closed >= 0; --closed) {
    SCOPED_TRACE(closed != 0 ? "closed" : "open");
    write(kH, Vec(nh, kFill));
    dfn4_ExyXC(kH, kDerivativesDa, kDerivativesDb, rec::kMolecule, ks::kBasis, rec::kGridRecord, &functional, closed, 0);
    write(kFxa, Vec(nx, kFill));
    write(kFxb, Vec(nx, kFill));
    dfn4_FxXC(kFxa, kFxb, kDerivativesDa, kDerivativesDb, rec::kMolecule, ks::kBasis, rec::kGridRecord, &functional,
              closed, 0);

    const Vec g = difference([&] {
      write(kG, Vec(n3, 0.0));
      dfn4_ExXC(kG, kDerivativesDa, kDerivativesDb, rec::kMolecule, ks::kBasis, rec::kGridRecord, &functional, closed, 0);
      return read_derivatives(kG, n3);
    });
    const Vec H = read_derivatives(kH, nh);
    double largest = 0.0;
    for (int r = 0; r < n3; ++r) {
      double Hu = 0.0;
      for (int c = 0; c < n3; ++c) Hu += (H[packed_size(std::max(r, c)) + std::min(r, c)] - kFill) * u[c];
      largest = std::max(largest, std::fabs(g[r]));
      EXPECT_NEAR(Hu, g[r], 1e-6) << r;
    }
    EXPECT_GT(largest, 0.05);
    for (int64_t k = packed_size(n3); k < nh; ++k) ASSERT_EQ(H[k], kFill) << k;

    const Vec f = difference([&] {
      double e[3] = {0.0, 0.0, 0.0};
      dfn4_FXC(kDerivativesFa, kDerivativesFb, kDerivativesDa, kDerivativesDb, rec::kMolecule, ks::kBasis,
               rec::kGridRecord, nullptr, nullptr, &functional, e, closed, 0, 1);
      Vec ab = read_derivatives(kDerivativesFa, np);
      if (closed == 0) {
        const Vec b = read_derivatives(kDerivativesFb, np);
        ab.insert(ab.end(), b.begin(), b.end());
      } else {
        ab.resize(2 * np, 0.0);
      }
      return ab;
    });
    for (int s = 0; s < (closed != 0 ? 1 : 2); ++s) {
      double worst = 0.0, size = 0.0;
      Vec Fu(np, 0.0);
      for (int c = 0; c < n3; ++c) {
        const Vec F = read_derivatives(s == 0 ? kFxa : kFxb, np, int64_t{c} * np);
        for (int64_t x = 0; x < np; ++x) Fu[x] += (F[x] - kFill) * u[c];
      }
      for (int64_t x = 0; x < np; ++x) {
        worst = std::max(worst, std::fabs(Fu[x] - f[s * np + x]));
        size = std::max(size, std::fabs(f[s * np + x]));
      }
      EXPECT_LT(worst, 1e-6) << "spin " << s;
      EXPECT_GT(size, 0.01) << "spin " << s;
      const Vec tail = read_derivatives(s == 0 ? kFxa : kFxb, 3 * np, int64_t{n3} * np);
      for (double x : tail) ASSERT_EQ(x, kFill);
    }
  }
  disk_close();
}

}  // namespace
}  // namespace qv
