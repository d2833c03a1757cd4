// The property vector: one length for model and reference side over the
// combinations of sections, the weights of the packed and four-index
// sections, the gradient metric, the breakdown by weight kind, and the BM
// and QM families' sections through param_fmol.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "models/bm/bm_energy.hpp"
#include "models/bm/bm_fit.hpp"
#include "models/bm/bm_harness.hpp"
#include "models/qm/parameters/fit_binding.hpp"
#include "models/qm/parameters/parameter_text.hpp"
#include "models/qm/single_process/qm_energy_1p.hpp"
#include "param/property_vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

// A record with every array present, filled with distinct values.
struct Fake {
  TrainingMolecule t{};
  std::vector<double> store;
  std::vector<int32_t> l;
  Fake(int N, int k, int nbond, int n, int F, int w, int kind, int c, int restricted) {
    t.N = N;
    t.k = k;
    t.nbond = nbond;
    t.n = n;
    t.F[0] = t.F[1] = t.F[2] = F;
    t.w = w;
    t.kind = kind;
    t.c = c;
    t.restricted = restricted;
    t.dmode = 1;
    store.assign(100000, 0.0);
    for (size_t i = 0; i < store.size(); ++i) store[i] = 0.001 * static_cast<double>(i % 997);
    double* at = store.data();
    for (double** p : {&t.gradient, &t.dipolex, &t.hessian, &t.metric, &t.charges, &t.fd, &t.fw, &t.fv, &t.bonds,
                       &t.points, &t.pw, &t.pv, &t.pu, &t.fa, &t.fb, &t.r4, &t.v4, &t.z4, &t.orbitals, &t.occ}) {
      *p = at;
      at += 4000;
    }
    l.assign(N, 0);
    t.l = l.data();
  }
};

TEST(PropertyVector, ModelAndReferenceLengthsAgree) {
  const struct {
    int N, k, nbond, n, F, w, kind, c, restricted;
  } cases[] = {{3, 0, 0, 0, 0, 0, 1, 0, 1}, {3, 2, 3, 0, 0, 4, 2, 5, 1}, {2, 1, 1, 3, 21, 2, 1, 4, 0},
               {2, 2, 0, 3, 0, 0, 1, 0, 1}, {4, 2, 6, 2, 6, 3, 2, 2, 0}};
  for (const auto& c : cases)
    for (int s = 0; s < 2; ++s)
      for (int L = 0; L < 3; ++L) {
        Fake f(c.N, c.k, c.nbond, c.n, c.F, c.w, c.kind, c.c, c.restricted);
        f.t.nalpha = f.t.nbeta = 1;
        const int64_t R = param_fmol(nullptr, nullptr, nullptr, nullptr, &f.t, nullptr, 0, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, 0, 0, kFamilyBM, s, L, 0);
        std::vector<double> out(R + 1, -7);
        EXPECT_EQ(param_f0mol(out.data(), &f.t, s, L), R);
        EXPECT_EQ(out[R], -7);
        // The closed-form length.
        const int64_t N = c.N, f2 = c.n * (c.n + 1) / 2;
        int64_t want = c.k == 2 ? 12 * N + 1 + 3 * N * (3 * N + 1) / 2 : 3 * N + 1;
        want += 10 + N + (s ? c.c + c.c * (c.c + 1) / 2 : 0) + c.nbond;
        if (L >= 1) want += (c.restricted ? f2 : 2 * f2) * (L == 2 ? 2 : 1) + (c.F != 0 ? 3 * c.F : 0);
        want += c.w + (c.kind == 2 ? c.w * (c.w + 1) / 2 : 0);
        EXPECT_EQ(R, want);
        std::vector<double> wr(R, 1.0);
        const TrainingSetEntry e = training_defaults();
        EXPECT_EQ(param_wmol(wr.data(), &e, &f.t, 1, s, L), R);
        const PropertyLayout p = property_layout(f.t, s, L);
        if (c.k < 2) {
          EXPECT_EQ(p.at[5], 3 * N + 1);
        }
      }
}

TEST(PropertyVector, WeightsOfPackedSections) {
  Fake f(2, 1, 0, 3, 21, 0, 1, 0, 1);
  TrainingSetEntry e = training_defaults();
  e.w[kWf] = 0.5;
  e.w[kWff] = 3;
  e.w[kWg] = 2;
  const PropertyLayout p = property_layout(f.t, 0, 1);
  std::vector<double> a(p.R, 1.0);
  param_wmol(a.data(), &e, &f.t, 1, 0, 1);
  // fa of a restricted molecule: 2 wf on the diagonal, 4 wf off it.
  const double fa[6] = {1, 2, 1, 2, 2, 1};
  for (int q = 0; q < 6; ++q) EXPECT_EQ(a[p.at[12] + q], fa[q]) << q;
  const double ff[6] = {3, 12, 12, 6, 12, 3};
  for (int q = 0; q < 6; ++q) EXPECT_EQ(a[p.at[16] + q], ff[q]) << q;
  // h0 <= 0: the gradient by wg alone, whatever the metric holds.
  for (int q = 0; q < 6; ++q) EXPECT_EQ(a[p.at[2] + q], 2);
  // With h0 > 0, P g.
  e.h0 = 0.1;
  std::vector<double> b(p.R, 0.0), g(6);
  for (int q = 0; q < 6; ++q) b[p.at[2] + q] = g[q] = q + 1;
  param_wmol(b.data(), &e, &f.t, 1, 0, 1);
  for (int i = 0; i < 6; ++i) {
    double s = 0;
    for (int j = 0; j < 6; ++j) s += f.t.metric[i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i] * g[j];
    EXPECT_NEAR(b[p.at[2] + i], 2 * s, 1e-14);
  }
  // Outer functions beyond the "f:" level weigh nothing.
  f.t.nout = 1;
  e.fnum = 1;
  std::vector<double> c(p.R, 1.0);
  param_wmol(c.data(), &e, &f.t, 1, 0, 1);
  const double fo[6] = {1, 2, 1, 2, 2, 0};
  for (int q = 0; q < 6; ++q) EXPECT_EQ(c[p.at[12] + q], fo[q]) << q;
}

TEST(PropertyVector, BreakdownByKind) {
  Fake f(2, 0, 1, 0, 0, 2, 1, 0, 1);
  const PropertyLayout p = property_layout(f.t, 0, 0);
  std::vector<double> r(p.R, 1.0), wr(p.R, 2.0);
  double total, slots[kWeightKinds];
  EXPECT_EQ(param_ffmol(&total, slots, r.data(), wr.data(), &f.t, 0, 0), p.R);
  EXPECT_EQ(slots[kWe], 1);
  EXPECT_EQ(slots[kWg], 6);
  EXPECT_EQ(slots[kWb], 1);
  EXPECT_EQ(slots[kWv], 2);
  EXPECT_EQ(slots[kWea], 0);
  EXPECT_EQ(total, static_cast<double>(p.R));
  f.t.kind = -1;
  QV_EXPECT_STOP(property_layout(f.t, 0, 0), "steric");
  f.t.kind = 1;
  QV_EXPECT_STOP(param_fmol(nullptr, nullptr, nullptr, nullptr, &f.t, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                            nullptr, 0, 0, kFamilyDM, 0, 1, 0),
                 "level 2");
  // The QM model has no potential matrix: refused while the vectors are
  // only sized.
  f.t.kind = 2;
  QV_EXPECT_STOP(param_fmol(nullptr, nullptr, nullptr, nullptr, &f.t, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                            nullptr, 0, 0, kFamilyQM, 0, 0, 0),
                 "gives no potential matrix .weight u, 2 points");
  f.t.kind = 1;
  // MM0 writes 16 multipole values per atom into the fit-density section:
  // another count is refused before the model runs.
  f.t.c = 16 * f.t.N - 1;
  r.assign(property_layout(f.t, 1, 0).R, 0.0);
  QV_EXPECT_STOP(param_fmol(r.data(), nullptr, nullptr, nullptr, &f.t, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                            nullptr, 0, 0, kFamilyMM0, 1, 0, 0),
                 "MM0 gives 16 per atom");
}

class BmFamily : public test::BmBlockTest {};

TEST_F(BmFamily, SectionsThroughTheFamilyRoutine) {
  const test::BmMolecule m = test::bm_small_molecule();
  std::vector<int32_t> Z(m.Z.begin(), m.Z.end());
  std::vector<double> R = m.R;
  int32_t charge[2] = {0, 0};
  MoleculeBlock mol{};
  mol.natom = static_cast<int32_t>(Z.size());
  mol.z = Z.data();
  mol.xyz = R.data();
  mol.fragcharge = charge;
  Fake f(mol.natom, 2, 0, 0, 0, 0, 1, 0, 1);
  FitParameter p[2]{};
  std::strcpy(p[0].name, "ea:e:6");
  std::strcpy(p[1].name, "ea:e:1");
  ASSERT_EQ(bm_ppar(p, B, 2), 2);
  const int32_t num[2] = {1, 2}, area[2] = {0, 1}, active[1] = {1};
  const int32_t* lists[3] = {area, area + 1, area + 2};
  const int64_t n = param_fmol(nullptr, nullptr, nullptr, &mol, &f.t, nullptr, 1e-4, B, p, num, lists, active, 1, 2,
                               kFamilyBM, 0, 0, 0);
  std::vector<double> v(n), d(n);
  int32_t status = 0;
  param_fmol(v.data(), d.data(), &status, &mol, &f.t, nullptr, 1e-4, B, p, num, lists, active, 1, 2, kFamilyBM, 0, 0,
             0);
  const int N = mol.natom;
  double E;
  std::vector<double> g(3 * N), H(3 * N * (3 * N + 1) / 2);
  bm_energy_1p(&E, g.data(), nullptr, H.data(), nullptr, nullptr, nullptr, nullptr, R.data(), Z.data(), B, 0, N, 0);
  const PropertyLayout L = property_layout(f.t, 0, 0);
  EXPECT_EQ(v[0], E);
  for (int q = 0; q < 3 * N; ++q) EXPECT_EQ(v[L.at[2] + q], g[q]);
  for (size_t q = 0; q < H.size(); ++q) EXPECT_EQ(v[L.at[4] + q], H[q]);
  // The one active parameter is H's reference energy: three H atoms.
  EXPECT_NEAR(d[0], 3, 1e-8);
}


// Water with the QM fixture set at derivative order 2 and two potential
// points: every section of the vector holds what a direct one-process
// evaluation gives, and the one active parameter, fa of hydrogen tied with
// the opposite sign to fa of oxygen, has the energy column of a four-point
// difference formed here by moving both doubles.
class QmFamily : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool arena = (memm(nullptr, uint64_t{64} << 20, 0), true);
    (void)arena;
    char store[] = "";
    disk_open(store, -16);
    FILE* f = std::fopen(QV_EXAMPLES_DIR "/qm_fixture.qm", "r");
    ASSERT_NE(f, nullptr);
    testing::internal::CaptureStdout();
    qm_input(&qd, f, "qmdata", 0);
    testing::internal::GetCapturedStdout();
    std::fclose(f);
  }
  void TearDown() override {
    arena_free(qd);
    disk_close();
  }
  double energy() {
    double E = 0, G[9], M[3];
    Qm1pCall q;
    q.Eout = &E, q.Gout = G, q.Mout = M, q.xyz = R, q.Zat = Z, q.qd = qd, q.natm = 3;
    qm_energy_1p(q);
    return E;
  }
  char* qd = nullptr;
  int32_t Z[3] = {8, 1, 1};
  double R[9] = {0.0, 0.0, 0.22, 0.0, 1.43, -0.89, 0.05, -1.43, -0.89};
};

TEST_F(QmFamily, SectionsThroughTheFamilyRoutine) {
  int32_t charge[2] = {0, 0}, mult[2] = {1, 1};
  MoleculeBlock mol{};
  mol.natom = 3;
  mol.z = Z;
  mol.xyz = R;
  mol.fragcharge = charge;
  mol.fragmult = mult;
  Fake f(3, 2, 3, 0, 0, 2, 1, 0, 1);
  const double pts[6] = {3.0, 0.5, 0.0, -0.5, 4.0, 1.0};
  std::memcpy(f.t.points, pts, sizeof pts);
  FitParameter p[2]{};
  std::strcpy(p[0].name, "fa:1:0");
  std::strcpy(p[1].name, "fa:8:0");
  ASSERT_EQ(qm_ppar(p, qd, 2), 2);
  const int32_t num[2] = {1, -1}, area[2] = {0, 1}, active[1] = {0};
  const int32_t* lists[2] = {area, area + 2};
  const int64_t n = param_fmol(nullptr, nullptr, nullptr, &mol, &f.t, nullptr, 1e-4, qd, p, num, lists, active, 1,
                               2, kFamilyQM, 0, 0, 0);
  std::vector<double> v(n), d(n);
  int32_t status = -1;
  param_fmol(v.data(), d.data(), &status, &mol, &f.t, nullptr, 1e-4, qd, p, num, lists, active, 1, 2, kFamilyQM, 0, 0,
             0);
  ASSERT_EQ(status, 0);
  double E = 0, G[9], H[45], MX[27], M[3], A[6], B[3], Q[3], c6 = 0, V[2];
  Qm1pCall q;
  q.Eout = &E, q.Gout = G, q.Hout = H, q.MXout = MX, q.Mout = M, q.Aout = A, q.Bout = B, q.Qout = Q, q.c6out = &c6;
  q.Vout = V, q.ptxyz = pts, q.npt = 2;
  q.xyz = R, q.Zat = Z, q.qd = qd, q.natm = 3;
  qm_energy_1p(q);
  const PropertyLayout L = property_layout(f.t, 0, 0);
  ASSERT_EQ(L.len[3], 27);
  ASSERT_EQ(L.len[4], 45);
  EXPECT_EQ(v[L.at[1]], E);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(v[L.at[2] + k], G[k]) << k;
  for (int k = 0; k < 27; ++k) EXPECT_EQ(v[L.at[3] + k], MX[k]) << k;
  for (int k = 0; k < 45; ++k) EXPECT_EQ(v[L.at[4] + k], H[k]) << k;
  for (int k = 0; k < 3; ++k) EXPECT_EQ(v[L.at[5] + k], M[k]) << k;
  for (int k = 0; k < 6; ++k) EXPECT_EQ(v[L.at[6] + k], A[k]) << k;
  EXPECT_EQ(v[L.at[7]], c6);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(v[L.at[8] + k], Q[k]) << k;
  for (int k = 0; k < 3; ++k) EXPECT_EQ(v[L.at[11] + k], B[k]) << k;
  ASSERT_EQ(L.len[19], 2);
  for (int k = 0; k < 2; ++k) EXPECT_EQ(v[L.at[19] + k], V[k]) << k;
  EXPECT_NE(V[0], 0.0);
  // x moves fa(H) by +t and fa(O) by -t.
  // Steps of 5e-4: at 2e-3 the SCF from its own start ends on a higher state.
  const double h0 = *p[0].value, o0 = *p[1].value, t = 5e-4;
  auto slope = [&](double sign) {
    double e[4];
    const double at[4] = {-2, -1, 1, 2};
    for (int k = 0; k < 4; ++k) {
      *p[0].value = h0 + at[k] * t;
      *p[1].value = o0 + sign * at[k] * t;
      e[k] = energy();
    }
    *p[0].value = h0;
    *p[1].value = o0;
    return (e[0] - 8 * e[1] + 8 * e[2] - e[3]) / (12 * t);
  };
  // The fit's own step (1e-4, central) over SCF energies converged to about
  // 1e-10 leaves a few 1e-6; the tie with the other sign is far off.
  const double tied = slope(-1), same = slope(1);
  EXPECT_GT(std::fabs(tied - same), 0.1);
  EXPECT_NEAR(d[L.at[1]], tied, 2e-5 * (1 + std::fabs(tied)));
}

TEST_F(QmFamily, MinimalBasisSectionsAndDensityTransforms) {
  int32_t charge[2] = {0, 0}, mult[2] = {1, 1};
  MoleculeBlock mol{};
  mol.natom = 3;
  mol.z = Z;
  mol.xyz = R;
  mol.fragcharge = charge;
  mol.fragmult = mult;
  // Water's minimal basis: O s, p (4 functions), H s, H s.
  Fake f(3, 1, 0, 6, 0, 0, 1, 0, 1);
  int32_t off[4] = {0, 4, 5, 6};
  f.t.off = off;
  f.t.nalpha = f.t.nbeta = 4;
  f.t.dmode = 3;
  const int64_t n = param_fmol(nullptr, nullptr, nullptr, &mol, &f.t, nullptr, 1e-4, qd, nullptr, nullptr, nullptr,
                               nullptr, 0, 0, kFamilyQM, 0, 2, 0);
  std::vector<double> v(n);
  int32_t status = -1;
  param_fmol(v.data(), nullptr, &status, &mol, &f.t, nullptr, 1e-4, qd, nullptr, nullptr, nullptr, nullptr, 0, 0,
             kFamilyQM, 0, 2, 0);
  ASSERT_EQ(status, 0);
  double E = 0, G[9], F[21], D[21];
  Qm1pCall q;
  q.Eout = &E, q.Gout = G, q.xyz = R, q.Zat = Z, q.qd = qd, q.natm = 3;
  q.Hcopy = F, q.Dcopy = D, q.nHcopy = 21, q.dflags = 3;
  qm_energy_1p(q);
  const PropertyLayout L = property_layout(f.t, 0, 2);
  ASSERT_EQ(L.len[12], 21);
  ASSERT_EQ(L.len[13], 0);
  ASSERT_EQ(L.len[14], 21);
  for (int k = 0; k < 21; ++k) {
    EXPECT_EQ(v[L.at[12] + k], F[k]) << k;
    EXPECT_EQ(v[L.at[14] + k], D[k]) << k;
  }
  // The reference densities of the modes, on the blocks of an H atom (one
  // function), where B'B is a number s: B (B'B) = s B, B (B'B)^(1/2) = sqrt(s) B.
  std::vector<double> plain(n), cube(n), root(n), none(n);
  const int modes[4] = {1, 3, 2, 0};
  std::vector<double>* outs[4] = {&plain, &cube, &root, &none};
  for (int k = 0; k < 4; ++k) {
    f.t.dmode = modes[k];
    param_f0mol(outs[k]->data(), &f.t, 0, 2);
  }
  const double* P = plain.data() + L.at[14];
  auto el = [](int i, int j) { return i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i; };
  for (const int h : {4, 5}) {
    for (const int J : {0, 1, 2}) {
      if (off[J] > h) continue;
      double s = 0;  // the H column's block B (rows J's functions)
      for (int r = off[J]; r < off[J + 1]; ++r) s += P[el(r, h)] * P[el(r, h)];
      for (int r = off[J]; r < off[J + 1]; ++r) {
        EXPECT_NEAR(cube[L.at[14] + el(r, h)], s * P[el(r, h)], 1e-12) << h << r;
        EXPECT_NEAR(root[L.at[14] + el(r, h)], std::sqrt(s) * P[el(r, h)], 1e-12) << h << r;
        const bool diagonal = J == (h == 4 ? 1 : 2);
        EXPECT_EQ(none[L.at[14] + el(r, h)], diagonal ? 0.0 : P[el(r, h)]) << h << r;
      }
    }
  }
  double offdiag = 0;
  for (int r = 0; r < 4; ++r) offdiag += std::fabs(P[el(4, r)]);
  EXPECT_GT(offdiag, 1e-3);
}

}  // namespace
}  // namespace qv
