// The fourth-order series on non-canonical occupied orbitals inside a
// process group (ctest runs 1 and 3 processes) against a dense
// Rayleigh-Schroedinger series over every four-electron Ms = 0 determinant
// of a random model: (pq|rs) with the eightfold symmetry, a Fock matrix
// whose occupied and virtual blocks are not diagonal (vo block zero), the
// one-electron operator that gives it, and H0 the sum of
// orbital energies eo, ev that differ from the Fock diagonal. The dense
// series knows nothing of singles, doubles, triples or quadruples: every
// term of V = H - H0, the occupied Fock departure included, acts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "correlation/sd/methods/fourth_order_series.hpp"
#include "correlation/sd/methods/perturbation_methods.hpp"
#include "correlation/sd/records/amplitude_records.hpp"
#include "correlation/sd/records/density_records.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/transform_records.hpp"
#include "determinant_model.hpp"
#include "kernel_reference.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv::pt4_series_test {
namespace {

namespace r = sd_rec;
using test::Dense;

constexpr int No = 2, Nv = 3, Nn = No + Nv;
const double kEo[No] = {-1.2, -0.7};  // H0's, not the Fock diagonal
const double kEv[Nv] = {0.35, 0.6, 1.05};
const double kFoo[No * No] = {-1.1, 0.09, 0.09, -0.78};
const double kFvv[Nv * Nv] = {0.41, -0.05, 0.07, -0.05, 0.66, 0.04, 0.07, 0.04, 1.0};

struct Model {
  std::vector<double> g, F, h;
  double eri(int p, int q, int r2, int s) const { return g[p + Nn * (q + Nn * (r2 + Nn * s))]; }
  double Eref = 0.0;
};

Model make_model(bool canonical) {
  Model m;
  m.g = test::model_eri(Nn);
  m.F.assign(Nn * Nn, 0.0);
  for (int i = 0; i < No; ++i)
    for (int j = 0; j < No; ++j) m.F[i + Nn * j] = canonical ? (i == j ? kEo[i] : 0.0) : kFoo[i + No * j];
  for (int a = 0; a < Nv; ++a)
    for (int b = 0; b < Nv; ++b)
      m.F[No + a + Nn * (No + b)] = canonical ? (a == b ? kEv[a] : 0.0) : kFvv[a + Nv * b];
  m.h = test::model_h(m.F, m.g, Nn, No);
  m.Eref = test::model_eref(m.h, m.F, Nn, No);
  return m;
}

using test::annihilate;
using test::create;

// E(1) ... E(4) of the series with H0 = sum of orbital energies over the
// determinants, R = Q / (E0 - H0): psi(n) = R (V psi(n-1) - sum_k E(k)
// psi(n-k)), E(n+1) = <0|V|psi(n)>.
std::vector<double> dense_series(const Model& m) {
  const int ns = 2 * Nn;
  std::vector<uint32_t> dets;
  std::map<uint32_t, int> index;
  const uint32_t ref = (1u << (2 * No)) - 1u, kAlpha = 0x155u;  // even bits
  dets.push_back(ref);
  index[ref] = 0;
  for (uint32_t d = 0; d < (1u << ns); ++d) {
    if (std::popcount(d) != 2 * No || std::popcount(d & kAlpha) != No || d == ref) continue;
    index[d] = static_cast<int>(dets.size());
    dets.push_back(d);
  }
  const int n = static_cast<int>(dets.size());
  std::vector<double> H(static_cast<size_t>(n) * n, 0.0), h0(n, 0.0);
  auto add = [&](uint32_t d, double v, int col) {
    const auto it = index.find(d);
    if (it != index.end()) H[it->second + static_cast<size_t>(n) * col] += v;
  };
  for (int c = 0; c < n; ++c) {
    for (int p = 0; p < ns; ++p)
      if (dets[c] >> p & 1u) h0[c] += p / 2 < No ? kEo[p / 2] : kEv[p / 2 - No];
    for (int p = 0; p < ns; ++p)
      for (int q = 0; q < ns; ++q) {
        if (p % 2 != q % 2) continue;
        uint32_t d = dets[c];
        double s = 1.0;
        if (annihilate(d, q, s) && create(d, p, s)) add(d, s * m.h[p / 2 + Nn * (q / 2)], c);
      }
    // 1/2 sum <pq|rs> a+p a+q a_s a_r, <pq|rs> = (pr|qs).
    for (int p = 0; p < ns; ++p)
      for (int q = 0; q < ns; ++q)
        for (int r2 = 0; r2 < ns; ++r2)
          for (int s2 = 0; s2 < ns; ++s2) {
            if (p % 2 != r2 % 2 || q % 2 != s2 % 2) continue;
            uint32_t d = dets[c];
            double s = 1.0;
            if (annihilate(d, r2, s) && annihilate(d, s2, s) && create(d, q, s) && create(d, p, s))
              add(d, 0.5 * s * m.eri(p / 2, r2 / 2, q / 2, s2 / 2), c);
          }
  }
  for (int c = 0; c < n; ++c) H[c + static_cast<size_t>(n) * c] -= h0[c];  // V = H - H0
  std::vector<std::vector<double>> psi{std::vector<double>(n, 0.0)};
  psi[0][0] = 1.0;
  std::vector<double> E{h0[0], H[0]};
  for (int order = 1; order <= 3; ++order) {
    std::vector<double> x(n, 0.0);
    for (int k = 0; k < n; ++k)
      for (int l = 0; l < n; ++l) x[k] += H[k + static_cast<size_t>(n) * l] * psi[order - 1][l];
    for (int k = 1; k < order; ++k)
      for (int l = 0; l < n; ++l) x[l] -= E[k] * psi[order - k][l];
    x[0] = 0.0;
    for (int k = 1; k < n; ++k) x[k] /= h0[0] - h0[k];
    double e = 0.0;
    for (int l = 0; l < n; ++l) e += H[static_cast<size_t>(n) * l] * x[l];
    psi.push_back(x);
    E.push_back(e);
  }
  return E;
}

double piece(const std::string& out, const std::string& name) {
  std::smatch mt;
  const std::regex re(" " + std::regex_replace(name, std::regex(R"([()])"), R"(\$&)") + R"(\s*=\s*(\S+))");
  if (!std::regex_search(out, mt, re)) return NAN;
  return std::stod(mt[1]);
}

// Writes the model's records (letters name (13|24)).
void put_model(const Model& m) {
  rsd_alloc(r::kEo, 1, No, 0, 0, 1);
  rsd_alloc(r::kEv, 1, Nv, 0, 0, 1);
  rsd_alloc(r::kFoo, No, No, 0, 0, 1);
  rsd_alloc(r::kFvv, Nv, Nv, 0, 0, 1);
  rsd_alloc(r::kDo, 1, No, 0, 0, 1);
  rsd_alloc(r::kDv, 1, Nv, 0, 0, 1);
  if (master) {
    std::vector<double> foo(No * No), fvv(Nv * Nv);
    for (int i = 0; i < No; ++i)
      for (int j = 0; j < No; ++j) foo[i + No * j] = m.F[i + Nn * j];
    for (int a = 0; a < Nv; ++a)
      for (int b = 0; b < Nv; ++b) fvv[a + Nv * b] = m.F[No + a + Nn * (No + b)];
    disk_write(r::kEo, 0, kEo, sizeof kEo);
    disk_write(r::kEv, 0, kEv, sizeof kEv);
    disk_write(r::kFoo, 0, foo.data(), 8 * No * No);
    disk_write(r::kFvv, 0, fvv.data(), 8 * Nv * Nv);
  }
  auto ints = [&](int d0, int d1, int d2, int d3, int o0, int o1, int o2, int o3) {
    Dense t{{d0, d1, d2, d3}, std::vector<double>(static_cast<size_t>(d0) * d1 * d2 * d3)};
    for (int p = 0; p < d0; ++p)
      for (int q = 0; q < d1; ++q)
        for (int s = 0; s < d2; ++s)
          for (int u = 0; u < d3; ++u) t.at(p, q, s, u) = m.eri(o0 + p, o2 + s, o1 + q, o3 + u);
    return t;
  };
  test::put(r::kRoooo, ints(No, No, No, No, 0, 0, 0, 0));
  test::put(r::kRvooo, ints(Nv, No, No, No, No, 0, 0, 0));
  test::put(r::kRvvoo, ints(Nv, Nv, No, No, No, No, 0, 0));
  Dense J{{Nv, Nv, No, No}, std::vector<double>(Nv * Nv * No * No)};
  for (int a = 0; a < Nv; ++a)
    for (int b = 0; b < Nv; ++b)
      for (int i = 0; i < No; ++i)
        for (int j = 0; j < No; ++j) J.at(a, b, i, j) = m.eri(No + a, No + b, i, j);
  test::put(r::kRvovo, J);
  test::put(r::kRvvvo, ints(Nv, Nv, Nv, No, No, No, No, 0));
  test::put(r::kRvvvv, ints(Nv, Nv, Nv, Nv, No, No, No, No));
  rsd_alloc(r::kTvo, Nv, No, 0, 0, 1);
  for (const char* x : {r::kTvvoo, r::kZvvoo}) rsd_alloc(x, Nv, Nv, No, No, 1);
  rsd_alloc(r::kDoo, No, No, 0, 0, 1);
  rsd_alloc(r::kDvv, Nv, Nv, 0, 0, 1);
}

// Two-particle density records apart from the integrals: oooo, vooo,
// vvoo, vovo, vvvo, vvvv, the shapes of the integral blocks.
struct Blocks {
  const char* name[6];
};
constexpr int kShape[6][4] = {{No, No, No, No}, {Nv, No, No, No}, {Nv, Nv, No, No},
                              {Nv, Nv, No, No}, {Nv, Nv, Nv, No}, {Nv, Nv, Nv, Nv}};
constexpr Blocks kPt4P{{"t.Aoooo", "t.Avooo", "t.Avvoo", "t.Avovo", "t.Avvvo", "t.Avvvv"}};
constexpr Blocks kMp4P{{"t.Boooo", "t.Bvooo", "t.Bvvoo", "t.Bvovo", "t.Bvvvo", "t.Bvvvv"}};

void alloc_blocks(const Blocks& b) {
  for (int k = 0; k < 6; ++k) rsd_alloc(b.name[k], kShape[k][0], kShape[k][1], kShape[k][2], kShape[k][3], 1);
}

test::Dense block(const Blocks& b, int k) {
  return test::gather(b.name[k], kShape[k][0], kShape[k][1], kShape[k][2], kShape[k][3]);
}

// The series on the model's records; Doo, Dvv apart from the Fock blocks,
// the two-particle blocks into P (null: none).
double series(const Model& m, double* E, bool triples = true, const Blocks* P = nullptr) {
  const double eref = m.Eref;
  auto p = [&](int k) { return P != nullptr ? P->name[k] : nullptr; };
  return (triples ? &r_E_PT4SDTQ : &r_E_PT4SDQ)(r::kEo, r::kEv, r::kFoo, r::kFvv, r::kRoooo, r::kRvooo, r::kRvvoo, r::kRvovo, r::kRvvvo,
                     r::kRvvvv, r::kDo, r::kDv, r::kDoo, r::kDvv, p(0), p(1), p(2), p(3), p(4), p(5),
                     r::kTvo, r::kTvvoo, r::kZvvoo, r::kQoooo, r::kQvvoo, r::kQoo, r::kQvv, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr, &eref, E, Nn, 0, No, Nv, 0);
}

// The printed E(2), E(3), E(4) and the returned sum, on the master.
std::vector<double> routine_series(const Model& m) {
  put_model(m);
  double E = 0.0;
  if (master) testing::internal::CaptureStdout();
  const double ec = series(m, &E);
  if (!master) return {};
  const std::string out = testing::internal::GetCapturedStdout();
  return {piece(out, "E(2)"), piece(out, "E(3)"), piece(out, "E(4)"), ec, E};
}

std::vector<double> read_block(const char* name, int n) {
  std::vector<double> x(static_cast<size_t>(n) * n);
  if (master) disk_read(name, 0, x.data(), 8 * n * n);
  return x;
}

class FourthOrderSeries : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }
};

// Non-canonical orbitals, and the canonical ones (Foo = diag(eo), Fvv =
// diag(ev)) where the series is MP4SDTQ's: E(2), E(3), E(4) to 1e-10.
// Losing the occupied departure from the doubles product moves E(3) by
// ~2e-3, losing the virtual one by ~1e-3.
TEST_F(FourthOrderSeries, OrdersAreThoseOfTheDenseSeries) {
  for (const bool canonical : {false, true}) {
    const Model m = make_model(canonical);
    const std::vector<double> want = dense_series(m), got = routine_series(m);
    if (!master) continue;
    SCOPED_TRACE(canonical ? "canonical" : "occupied block not diagonal");
    ASSERT_NEAR(m.Eref, want[0] + want[1], 1e-12);  // <0|H|0> = E0 + E(1)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k + 2], 1e-10) << "E(" << k + 2 << ")";
    EXPECT_NEAR(got[3], want[2] + want[3] + want[4], 1e-10);
    EXPECT_NEAR(got[4], m.Eref + got[3], 1e-12);
  }
}

// The Fock-block densities against central differences: test_D_PT4SDTQ's
// printed Doo lines for Foo, the same differences by hand for Fvv (step
// 1e-4, error ~1e-9; dropping T22 from Z moves them by >1e-3). The check
// leaves Foo as it was. PT4SDQ is PT4SDTQ less its printed E(4)3.
TEST_F(FourthOrderSeries, FockBlockDensitiesAreDerivatives) {
  const Model m = make_model(false);
  put_model(m);
  double E = 0.0, e = 0.0;
  if (master) testing::internal::CaptureStdout();
  series(m, &E);
  const std::vector<double> doo = read_block(r::kDoo, No), dvv = read_block(r::kDvv, Nv),
                            foo = read_block(r::kFoo, No);
  const double eref = m.Eref;
  test_D_PT4SDTQ(r::kEo, r::kEv, r::kFoo, r::kFvv, r::kRoooo, r::kRvooo, r::kRvvoo, r::kRvovo, r::kRvvvo, r::kRvvvv,
                 r::kDo, r::kDv, r::kDoo, r::kDvv, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, r::kTvo,
                 r::kTvvoo, r::kZvvoo, r::kQoooo, r::kQvvoo, r::kQoo, r::kQvv, nullptr, nullptr, nullptr, nullptr,
                 nullptr, nullptr, &eref, &e, Nn, 0, No, Nv, 0);
  // Dvv by hand: F_ab and F_ba moved together.
  std::vector<double> fd(Nv * Nv, 0.0);
  for (int b = 0; b < Nv; ++b)
    for (int a = 0; a <= b; ++a) {
      double x[2] = {0.0, 0.0}, f = m.F[No + a + Nn * (No + b)];
      for (int k = 0; k < 2; ++k) {
        const double v = f + (k == 0 ? 1e-4 : -1e-4);
        if (master) {
          disk_write(r::kFvv, 8 * (a + Nv * b), &v, 8);
          disk_write(r::kFvv, 8 * (b + Nv * a), &v, 8);
        }
        x[k] = series(m, &e);
      }
      if (master) {
        disk_write(r::kFvv, 8 * (a + Nv * b), &f, 8);
        disk_write(r::kFvv, 8 * (b + Nv * a), &f, 8);
      }
      fd[a + Nv * b] = (x[0] - x[1]) / 2e-4 * (a == b ? 1.0 : 0.5);
    }
  double sdq = 0.0;
  series(m, &sdq, false);  // the total energy in sdq
  if (!master) return;
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NEAR(sdq, E - piece(out, "E(4)3"), 6e-11);  // E(4)3 printed to 1e-10
  EXPECT_EQ(read_block(r::kFoo, No), foo);
  int lines = 0;
  const std::regex line(R"(Doo\(\s*(\d+),\s*(\d+)\)=\s*(\S+))");
  for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it, ++lines) {
    const int i = std::stoi((*it)[1]), j = std::stoi((*it)[2]);
    EXPECT_NEAR(std::stod((*it)[3]), doo[i + No * j], 1e-8) << "Doo " << i << " " << j;
  }
  EXPECT_EQ(lines, No * (No + 1) / 2);
  for (int b = 0; b < Nv; ++b)
    for (int a = 0; a <= b; ++a) {
      EXPECT_NEAR(fd[a + Nv * b], dvv[a + Nv * b], 1e-8) << "Dvv " << a << " " << b;
      EXPECT_EQ(dvv[a + Nv * b], dvv[b + Nv * a]);
    }
}

// With canonical orbitals the two-particle blocks are MP4SDTQ's (1e-12
// relative), and the orbital-energy diagonals are MP4SDTQ's less the
// diagonals of the Fock-block densities, which carry that part here.
TEST_F(FourthOrderSeries, CanonicalDensitiesAreThoseOfMp4) {
  const Model m = make_model(true);
  put_model(m);
  alloc_blocks(kPt4P);
  alloc_blocks(kMp4P);
  rsd_alloc("t.Bdo", 1, No, 0, 0, 1);
  rsd_alloc("t.Bdv", 1, Nv, 0, 0, 1);
  double E = 0.0, Emp4 = 0.0;
  if (master) testing::internal::CaptureStdout();
  series(m, &E, true, &kPt4P);
  std::vector<test::Dense> pt4;
  for (int k = 0; k < 6; ++k) pt4.push_back(block(kPt4P, k));
  const std::vector<double> doo = read_block(r::kDoo, No), dvv = read_block(r::kDvv, Nv);
  std::vector<double> d4(No + Nv), dm(No + Nv);
  if (master) {
    disk_read(r::kDo, 0, d4.data(), 8 * No);
    disk_read(r::kDv, 0, d4.data() + No, 8 * Nv);
  }
  const double eref = m.Eref;
  const Blocks& B = kMp4P;
  r_E_MP4SDTQ(r::kEo, r::kEv, r::kRoooo, r::kRvooo, r::kRvvoo, r::kRvovo, r::kRvvvo, r::kRvvvv, r::kTvo,
          r::kTvvoo, r::kZvvoo, r::kQoooo, r::kQvvoo, r::kQoo, r::kQvv, "t.Bdo", "t.Bdv", B.name[0], B.name[1],
          B.name[2], B.name[3], B.name[4], B.name[5], nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &eref, &Emp4,
          Nn, 0, No, Nv, 0);
  for (int k = 0; k < 6; ++k) EXPECT_LT(test::relative_error(pt4[k], block(kMp4P, k)), 1e-12) << "block " << k;
  if (!master) return;
  testing::internal::GetCapturedStdout();
  EXPECT_NEAR(E, Emp4, 1e-12);
  disk_read("t.Bdo", 0, dm.data(), 8 * No);
  disk_read("t.Bdv", 0, dm.data() + No, 8 * Nv);
  for (int i = 0; i < No; ++i) EXPECT_NEAR(d4[i] + doo[i * (No + 1)], dm[i], 1e-12) << "do " << i;
  for (int a = 0; a < Nv; ++a) EXPECT_NEAR(d4[No + a] + dvv[a * (Nv + 1)], dm[No + a], 1e-12) << "dv " << a;
}

// Non-canonical orbitals: each two-particle block against central
// differences of the energy in its integral record (an element moved with
// its pair partner, pqrs with qpsr, vvvv with every element equal to it by
// symmetry, against the sum of the density over those elements; 1e-8,
// step 1e-4), and do, dv against differences in eo, ev at fixed Fock
// blocks: the departures' parts carried by the Fock-block densities.
class SeriesDensities : public FourthOrderSeries, public testing::WithParamInterface<bool> {};

TEST_P(SeriesDensities, AreDerivatives) {
  const bool triples = GetParam();
  const Model m = make_model(false);
  put_model(m);
  alloc_blocks(kPt4P);
  double E = 0.0;
  if (master) testing::internal::CaptureStdout();
  // do, dv hold garbage before a run without the triples.
  if (master && !triples) {
    const std::vector<double> junk(No + Nv, 7.0);
    disk_write(r::kDo, 0, junk.data(), 8 * No);
    disk_write(r::kDv, 0, junk.data(), 8 * Nv);
  }
  series(m, &E, triples, &kPt4P);
  std::vector<test::Dense> P;
  for (int k = 0; k < 6; ++k) P.push_back(block(kPt4P, k));
  std::vector<double> d(No + Nv);
  if (master) {
    disk_read(r::kDo, 0, d.data(), 8 * No);
    disk_read(r::kDv, 0, d.data() + No, 8 * Nv);
  }
  const char* R[6] = {r::kRoooo, r::kRvooo, r::kRvvoo, r::kRvovo, r::kRvvvo, r::kRvvvv};
  const double h = 1e-4;
  double worst[7] = {};
  for (int k = 0; k < 6; ++k) {
    // Without the triples the blocks they would add to: vooo, vvoo, vvvo.
    if (!triples && k != 1 && k != 2 && k != 4) continue;
    const int* n = kShape[k];
    test::Dense x = test::gather(R[k], n[0], n[1], n[2], n[3]);
    const bool pair = n[0] == n[1] && n[2] == n[3];
    for (int p = 0; p < n[0]; ++p)
      for (int q = 0; q < n[1]; ++q)
        for (int u = 0; u < n[2]; ++u)
          for (int v = 0; v < n[3]; ++v) {
            if ((p + 2 * q + 3 * u + 5 * v) % 3 != 0) continue;  // a third of them: CI time
            // The elements moved together: the pair partner, and for vvvv,
            // whose ladder may read any of them, every element equal by the
            // symmetry of (pu|qv).
            std::vector<std::array<int, 4>> orbit{{p, q, u, v}};
            for (size_t o = 0; o < orbit.size(); ++o) {
              const auto [a, b, c, e] = orbit[o];
              std::vector<std::array<int, 4>> next{{b, a, e, c}};
              if (k == 5) next.insert(next.end(), {{c, b, a, e}, {a, e, c, b}});
              for (const auto& w : next)
                if ((pair || k == 5) && std::find(orbit.begin(), orbit.end(), w) == orbit.end()) orbit.push_back(w);
            }
            double e[2], want = 0.0;
            for (const auto& w : orbit) want += P[k].at(w[0], w[1], w[2], w[3]);
            for (int sgn = 0; sgn < 2; ++sgn) {
              test::Dense y = x;
              for (const auto& w : orbit) y.at(w[0], w[1], w[2], w[3]) += sgn == 0 ? h : -h;
              test::overwrite(R[k], y);
              e[sgn] = series(m, &E, triples);
            }
            worst[k] = std::max(worst[k], std::abs((e[0] - e[1]) / (2 * h) - want));
          }
    test::overwrite(R[k], x);
  }
  for (int z = 0; z < No + Nv; ++z) {
    const char* rec = z < No ? r::kEo : r::kEv;
    const int at = z < No ? z : z - No;
    const double e0 = z < No ? kEo[at] : kEv[at];
    double e[2];
    for (int sgn = 0; sgn < 2; ++sgn) {
      const double v = e0 + (sgn == 0 ? h : -h);
      if (master) disk_write(rec, 8 * at, &v, 8);
      e[sgn] = series(m, &E, triples);
    }
    if (master) disk_write(rec, 8 * at, &e0, 8);
    worst[6] = std::max(worst[6], std::abs((e[0] - e[1]) / (2 * h) - d[z]));
  }
  if (!master) return;
  testing::internal::GetCapturedStdout();
  for (int k = 0; k < 7; ++k) EXPECT_LT(worst[k], 1e-8) << (k < 6 ? "block " : "do, dv ") << k;
}

INSTANTIATE_TEST_SUITE_P(Pt4, SeriesDensities, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "SDTQ" : "SDQ"; });

}  // namespace
}  // namespace qv::pt4_series_test
