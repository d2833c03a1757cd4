// Test harness of the BM sums and terms: the driver's three phases over the
// sums with caller-supplied term forms, and central differences of the
// energy and the gradient.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

#include "models/bm/bm_data.hpp"
#include "models/bm/bm_fixture.hpp"
#include "models/bm/bm_sums.hpp"
#include "models/bm/bm_text.hpp"

namespace qv::test {

// The sums, their sensitivities and (with a Hessian) their matrices, in the
// driver's order s, so, sa, sb, sc, s8.
struct BmState {
  int n = 0;
  std::vector<double> X[6], gX[6], dX[6], hX[6];
  double* s() { return X[0].data(); }
};

// A term under test: energy form (returns E, adds to the sensitivities and,
// with st.dX present, the mixed accumulators), gradient form, Hessian form.
struct BmTermForms {
  std::function<double(BmState&, const double* R, const int32_t* el, const BmData* B)> energy;
  std::function<void(double* g, BmState&, const double* R, const int32_t* el, const BmData* B)> gradient;
  std::function<void(double* H, BmState&, const double* R, const int32_t* el, const BmData* B)> hessian;
};

// Energy, and gradient (g non-null) and Hessian (H non-null) through the
// sums' three phases.
inline double bm_run(const BmTermForms& t, const double* R, const int32_t* el, const BmData* B, int n, double* g,
                     double* H) {
  BmState st;
  st.n = n;
  const bool hess = H != nullptr;
  for (int x = 0; x < 6; ++x) {
    st.X[x].assign(n, 0.0);
    st.gX[x].assign(n, 0.0);
    if (hess) {
      st.dX[x].assign(3 * n * n, 0.0);
      st.hX[x].assign(3 * n * n, 0.0);
    }
  }
  auto d = [&](int x) { return hess ? st.dX[x].data() : nullptr; };
  bm_sb(st.X[0].data(), d(0), R, el, B, n);
  bm_sbo(st.X[1].data(), st.X[2].data(), d(1), d(2), st.X[0].data(), d(0), R, el, B, n);
  bm_sbc(st.X[3].data(), st.X[4].data(), d(3), d(4), st.X[1].data(), st.X[0].data(), d(1), d(0), R, el, B, n);
  bm_sb8(st.X[5].data(), d(5), st.X[0].data(), d(0), R, el, B, n);
  const double E = t.energy(st, R, el, B);
  if (g == nullptr) return E;
  for (int k = 0; k < 3 * n; ++k) g[k] = 0;
  if (t.gradient) t.gradient(g, st, R, el, B);
  double *s = st.X[0].data(), *so = st.X[1].data();
  double *gs = st.gX[0].data(), *gso = st.gX[1].data(), *gsa = st.gX[2].data(), *gsb = st.gX[3].data(),
         *gsc = st.gX[4].data(), *gs8 = st.gX[5].data();
  bm_sb8x(g, gs, gs8, s, R, el, B, n);
  bm_sbcx(g, gso, gs, gsb, gsc, so, s, R, el, B, n);
  bm_sbox(g, gs, gso, gsa, s, R, el, B, n);
  bm_sbx(g, gs, R, el, B, n);
  if (!hess) return E;
  const int m = 3 * n;
  for (int k = 0; k < m * (m + 1) / 2; ++k) H[k] = 0;
  if (t.hessian) t.hessian(H, st, R, el, B);
  bm_sb8xx(H, st.hX[0].data(), gs8, s, d(0), R, el, B, n);
  bm_sbcxx(H, st.hX[1].data(), st.hX[0].data(), gsb, gsc, so, s, d(1), d(0), R, el, B, n);
  bm_sboxx(H, st.hX[0].data(), gso, gsa, s, d(0), R, el, B, n);
  bm_sbxx(H, gs, R, el, B, n);
  for (int x : {5, 4, 3, 1, 2, 0}) bm_hsum(H, n, st.dX[x].data(), st.hX[x].data());
  return E;
}

// Largest differences of the analytic gradient and Hessian from central
// differences of the energy and the gradient (step h).
inline void bm_differences(const BmTermForms& t, std::vector<double> R, const int32_t* el, const BmData* B, int n,
                           double h, double* gmax, double* hmax) {
  const int m = 3 * n;
  std::vector<double> g(m), H(m * (m + 1) / 2), gp(m), gm(m);
  bm_run(t, R.data(), el, B, n, g.data(), H.data());
  *gmax = *hmax = 0;
  for (int a = 0; a < m; ++a) {
    const double x = R[a];
    R[a] = x + h;
    const double Ep = bm_run(t, R.data(), el, B, n, gp.data(), nullptr);
    R[a] = x - h;
    const double Em = bm_run(t, R.data(), el, B, n, gm.data(), nullptr);
    R[a] = x;
    *gmax = std::max(*gmax, std::fabs(g[a] - (Ep - Em) / (2 * h)));
    for (int b = 0; b < m; ++b) {
      const double numeric = (gp[b] - gm[b]) / (2 * h);
      const double analytic = H[a >= b ? a * (a + 1) / 2 + b : b * (b + 1) / 2 + a];
      *hmax = std::max(*hmax, std::fabs(analytic - numeric));
    }
  }
}

// The fixture block, read once per test.
inline BmData* bm_small_block() {
  bm_arena();
  FILE* f = bm_stream(kBmSmall);
  testing::internal::CaptureStdout();
  BmData* b = bm_input(f, "bmdata", 0);
  testing::internal::GetCapturedStdout();
  std::fclose(f);
  return b;
}

// The small test block, read afresh for each test.
class BmBlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    B = bm_small_block();
    ASSERT_NE(B, nullptr);
  }
  void TearDown() override { arena_free(B); }
  BmData* B = nullptr;
};

// A molecule of the fixture's elements: C, O, two H on C, C, H on the
// second C, bohr, bent out of every plane.
struct BmMolecule {
  std::vector<double> R;
  std::vector<int> Z;
};
inline BmMolecule bm_small_molecule() {
  return {{0.00, 0.00, 0.00, 2.30, 0.15, -0.10, -0.95, 1.75, 0.20, -0.85, -1.60, 0.45, -1.20, 0.30, -2.60, -0.30, -0.90,
           -4.05},
          {6, 8, 1, 1, 6, 1}};
}
inline std::vector<int32_t> bm_elements(const BmData* B, const std::vector<int>& Z) {
  std::vector<int32_t> el;
  for (int z : Z) el.push_back(bm_iq(B, z));
  return el;
}

}  // namespace qv::test
