// The CI step of CASSCF: the state energy (one state, and an average of two)
// as a function of the orbital coefficients, differentiated by central
// differences along one direction of all coefficients, against 4 G of the
// half-transformed generalized Fock matrix on the inactive and active
// columns (the virtual ones do not enter). The CI is variational, so its vector does
// not move the first derivative; the test orbitals need not be orthonormal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "correlation/casscf/casscf.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "correlation/determinant_ci/determinant_ci.hpp"
#include "integrals/two_electron/two_electron_fixture.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

using Vec = std::vector<double>;

class CiStep : public TwoElectron {
 protected:
  int N = 0, nc = 2, no = 4, na = 2, nb = 2, m = 2, K = 4;
  Vec h;
  void prepare() {
    load(water_a("STO-3G"));
    N = static_cast<int>(n_);
    write_record("VNNNN", b_, Writer::kShells, 1e-14);
    const int64_t M = tri(N), Y = tri(no), NN = int64_t{N} * N;
    h.assign(M, 0.0);
    for (int p = 0; p < N; ++p)
      for (int q = 0; q <= p; ++q) h[tri(p) + q] = p == q ? -4.0 + 0.7 * p : 0.1 * std::cos(1.3 * p + 0.4 * q);
    disk_write("H", 0, h.data(), 8 * M);
    const CiBlockTable t = ciNT(na, nb, no, na + nb);
    const int64_t NT = t.NK;
    arena_free(t.base);
    const struct {
      const char* name;
      int64_t size;
    } recs[] = {{"Fnnc", M},       {"Fnno", M},    {"Dnnc", 2 * M},      {"Jt", M * Y},  {"Kt", Y * NN},
                {"R", no * Y * N}, {"Hoo", Y},     {"Roooo", tri(Y)},    {"Doo", Y * m}, {"Poooo", tri(Y) * m},
                {"TCI", m * NT},   {"ECI", m},     {"G", N * (nc + no)}};
    for (const auto& r : recs) disk_alloc(r.name, 8 * r.size);
  }
  // The records of the Hessian products with the CI response (the explicit CI's
  // whole spectrum among them), orbitals C away from the SCF ones and a
  // rotation x along which they are differentiated.
  void prepare_response(Vec* C, Vec* x) {
    const int64_t NE = int64_t{ncomb(no, na)} * ncomb(no, nb);
    const int64_t M = tri(N), Y = tri(no), NN = int64_t{N} * N, nx = rotation_length(N, nc, no, 0);
    disk_alloc("TCIx", 8 * NE * NE);
    disk_alloc("ECIx", 8 * NE);
    const struct {
      const char* name;
      int64_t size;
    } recs[] = {{"Xk", nx},     {"C1", NN},    {"G1", N * (nc + no)}, {"H1", Y},       {"R1oooo", tri(Y)}, {"D1", Y},
                {"P1", tri(Y)}, {"F1", 2 * M}, {"Fnn1", M},           {"D1nn", 2 * M}, {"R1", no * Y * N}};
    for (const auto& r : recs) disk_alloc(r.name, 8 * r.size);
    C->assign(NN, 0.0);
    for (int64_t k = 0; k < NN; ++k) (*C)[k] = 0.3 * std::sin(0.9 * k + 0.2) + (k % (N + 1) == 0 ? 1.0 : 0.0);
    x->assign(nx, 0.0);
    for (int64_t k = 0; k < nx; ++k) (*x)[k] = std::cos(0.8 * k + 0.1);
  }
  // The energy (weights: the average) for orbitals C; G of the same call in *g.
  double energy(const Vec& C, const double* weights, Vec* g) {
    disk_write("C", 0, C.data(), 8 * static_cast<int64_t>(C.size()));
    GCASSCF("H", "VNNNN", "C", "G", "Hoo", "Roooo", 0.5, 1e-8, "Doo", "Poooo", "TCI", "ECI", "Fnnc", "Fnno", "Dnnc",
            "Jt", "Kt", "R", weights, N, nc, no, na, nb, K, m, weights ? -1 : 0, weights ? -1 : 0, 1, 0, 0, 0);
    Vec e(m);
    disk_read("ECI", 0, e.data(), 8 * m);
    if (g) {
      g->resize(int64_t{N} * (nc + no));
      disk_read("G", 0, g->data(), 8 * static_cast<int64_t>(g->size()));
    }
    return weights ? weights[0] * e[0] + weights[1] * e[1] : e[0];
  }
};

TEST_F(CiStep, EnergyDerivativeIsFourG) {
  prepare();

  Vec C(int64_t{N} * N);
  for (int64_t k = 0; k < int64_t{N} * N; ++k) C[k] = 0.3 * std::sin(0.9 * k + 0.2) + (k % (N + 1) == 0 ? 1.0 : 0.0);
  const double w[2] = {0.5, 0.5};
  // One direction that moves every coefficient, each by its own factor
  // (0.5 to 1.5, over N so that the step stays 1e-4 in size): the energy
  // changes at 4 G on the inactive and active columns, not at all on the
  // virtual ones.
  Vec u(C.size());
  for (size_t k = 0; k < u.size(); ++k) u[k] = (1.0 + 0.5 * std::cos(1.7 * static_cast<double>(k) + 0.3)) / N;
  for (const double* weights : {static_cast<const double*>(nullptr), w}) {
    Vec g;
    energy(C, weights, &g);
    const double step = 1e-4;
    Vec Cp = C, Cm = C;
    for (size_t k = 0; k < C.size(); ++k) {
      Cp[k] += step * u[k];
      Cm[k] -= step * u[k];
    }
    const double d = (energy(Cp, weights, nullptr) - energy(Cm, weights, nullptr)) / (2 * step);
    double want = 0;
    for (size_t k = 0; k < g.size(); ++k) want += 4 * g[k] * u[k];
    if (!master) continue;  // the records are the master's
    EXPECT_GT(std::fabs(want), 1e-2);
    // Central differences of step 1e-4 leave 1e-8 of the derivative.
    EXPECT_NEAR(d, want, 1e-7 + 1e-8 * std::fabs(d)) << (weights ? "average" : "state");
  }
}

// Along one element of a rotation (mcXvo with a single angle) the energy
// changes at 4 g (mcGvo); with a truncated CI (U = 1) the active-active
// rotations count too. The first-order orbitals of a rotation (mcX1vo) are
// the central difference of the rotated ones.
TEST_F(CiStep, GradientAndFirstOrderOrbitalsOfRotations) {
  prepare();
  Vec C(int64_t{N} * N);
  for (int64_t k = 0; k < int64_t{N} * N; ++k) C[k] = 0.3 * std::sin(0.9 * k + 0.2) + (k % (N + 1) == 0 ? 1.0 : 0.0);
  const int64_t most = rotation_length(N, nc, no, 1);
  for (const char* r : {"x", "Xk", "g"}) disk_alloc(r, 8 * most);
  for (const char* r : {"Cx", "C1"}) disk_alloc(r, 8 * int64_t{N} * N);
  auto rotated = [&](const Vec& x) {
    disk_write("x", 0, x.data(), 8 * static_cast<int64_t>(x.size()));
    disk_write("Cx", 0, C.data(), 8 * static_cast<int64_t>(C.size()));
    mcXvo("x", "Cx", N, nc, no, K < na + nb ? 1 : 0);
    Vec r(C.size());
    disk_read("Cx", 0, r.data(), 8 * static_cast<int64_t>(r.size()));
    return r;
  };
  for (const int level : {4, 2}) {
    K = level;
    const int U = K < na + nb ? 1 : 0;
    const int64_t nx = rotation_length(N, nc, no, U);
    ASSERT_EQ(nx, int64_t{nc} * no + U * no * (no - 1) / 2 + int64_t{nc} * (N - nc - no) + int64_t{no} * (N - nc - no));
    energy(C, nullptr, nullptr);
    double gmax = 0;
    mcGvo("g", "G", "C", &gmax, N, nc, no, U);
    Vec g(nx);
    disk_read("g", 0, g.data(), 8 * nx);
    double big = 0;
    for (double v : g) big = std::max(big, std::fabs(v));
    if (master) {
      EXPECT_EQ(gmax, big);
    }
    const double step = 1e-4;
    // One element of each block: inactive-active, (active-active), inactive-virtual, active-virtual.
    std::vector<int64_t> at = {3, nc * no + (U ? 2 : 0), nx - 1};
    if (U) at.push_back(nc * no + 4);
    for (int64_t k : at) {
      Vec x(nx, 0.0);
      x[k] = step;
      const double ep = energy(rotated(x), nullptr, nullptr);
      x[k] = -step;
      const double em = energy(rotated(x), nullptr, nullptr);
      const double d = (ep - em) / (2 * step);
      if (master) {
        EXPECT_NEAR(d, 4 * g[k], 1e-7 + 1e-8 * std::fabs(d)) << "level " << K << " element " << k;
      }
    }
    // First-order orbitals of a general vector.
    Vec x(nx);
    for (int64_t k = 0; k < nx; ++k) x[k] = std::cos(1.1 * k + 0.5);
    disk_write("Xk", 0, x.data(), 8 * nx);
    disk_write("C", 0, C.data(), 8 * static_cast<int64_t>(C.size()));  // energy() left rotated orbitals there
    mcX1vo("Xk", "C1", "C", 0, N, nc, no, U);
    Vec c1(C.size());
    disk_read("C1", 0, c1.data(), 8 * static_cast<int64_t>(c1.size()));
    const double eps = 1e-6;
    Vec xp(nx), xm(nx);
    for (int64_t k = 0; k < nx; ++k) {
      xp[k] = eps * x[k];
      xm[k] = -eps * x[k];
    }
    const Vec rp = rotated(xp), rm = rotated(xm);
    if (!master) continue;
    for (size_t k = 0; k < C.size(); ++k) EXPECT_NEAR(c1[k], (rp[k] - rm[k]) / (2 * eps), 1e-8) << "level " << K << " " << k;
  }
}

TEST_F(CiStep, PreconditionerAndActiveBlocks) {
  if (!master) return;  // master-only routines, no messages
  // N = 5: one inactive, two active, two virtual orbitals; U = 1.
  const Vec e = {-1.0, -0.2, -0.3, 0.5, 1.5};
  disk_write("ea", 0, e.data(), 8 * 5);
  mcAvo("A", "ea", "unused", 5, 1, 2, 1);
  // d: (1,0) 0.8, (2,0) 0.7 | (2,1) -0.1 | (3,0) 1.5, (4,0) 2.5 | (3,1) 0.7, (4,1) 1.7, (3,2) 0.8, (4,2) 1.8.
  const Vec d = {0.8, 0.7, -0.1, 1.5, 2.5, 0.7, 1.7, 0.8, 1.8};
  Vec a(9);
  disk_read("A", 0, a.data(), 8 * 9);
  for (int k = 0; k < 9; ++k) EXPECT_DOUBLE_EQ(a[k], 1.0 / (d[k] + 0.225)) << k;  // shift 0.125 - (-0.1)
  const Vec e2 = {-1.0, 0.0, 0.1, 0.5, 1.5};  // every difference above 0.125: no shift
  disk_write("ea", 0, e2.data(), 8 * 5);
  mcAvo("A", "ea", "unused", 5, 1, 2, 0);
  disk_read("A", 0, a.data(), 8 * 8);
  EXPECT_DOUBLE_EQ(a[0], 1.0 / 1.0);
  EXPECT_DOUBLE_EQ(a[7], 1.0 / 1.4);
  // Expanding and compressing an active block gives the negated block.
  double x[6] = {0.1, -0.2, 0.3, 0.4, -0.5, 0.6}, y[6], Km[16];
  movxoo(Km, x, 4, 0);
  EXPECT_EQ(Km[1 * 4 + 0], -0.1);
  EXPECT_EQ(Km[0 * 4 + 1], 0.1);
  movxoo(Km, y, 4, 1);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(y[k], -x[k]);
}

// Traces that tie the back-transformed densities to the active energy terms:
// tr(F^I C_A D C_A^T) = sum Hoo D and sum_tu tr(Pnnoo^tu (mn|tu)) = sum (tu|vw) P.
// The canonical orbitals diagonalise their blocks of C^T F C in ascending
// order and span the same spaces (per block, per active group with U = 1).
TEST_F(CiStep, DensitiesAndCanonicalOrbitals) {
  prepare();
  Vec C(int64_t{N} * N);
  for (int64_t k = 0; k < int64_t{N} * N; ++k) C[k] = 0.3 * std::sin(0.9 * k + 0.2) + (k % (N + 1) == 0 ? 1.0 : 0.0);
  energy(C, nullptr, nullptr);
  const int64_t M = tri(N), Y = tri(no);
  disk_alloc("DA", 8 * M);
  disk_alloc("Pn", 8 * M * Y);
  disk_alloc("ea", 8 * N);
  disk_alloc("Cc", 8 * int64_t{N} * N);
  casDnn("DA", "Doo", "C", N, nc, no);
  mcPnnoo("Pn", "Poooo", "C", "C", N, nc, 1.0, 0.0, no);
  auto full_trace = [&](const Vec& a, const Vec& b, int n) {
    double s = 0;
    for (int p = 0; p < n; ++p)
      for (int q = 0; q <= p; ++q) s += (p == q ? 1.0 : 2.0) * a[tri(p) + q] * b[tri(p) + q];
    return s;
  };
  auto get = [](const char* r, int64_t at, int64_t n) {
    Vec v(n);
    disk_read(r, 8 * at, v.data(), 8 * n);
    return v;
  };
  if (master) {
    EXPECT_NEAR(full_trace(get("Fnnc", 0, M), get("DA", 0, M), N), full_trace(get("Hoo", 0, Y), get("Doo", 0, Y), no),
                1e-11);
    const Vec P = get("Poooo", 0, tri(Y)), R = get("Roooo", 0, tri(Y));
    double e2 = 0, traced = 0;
    for (int64_t A = 0; A < Y; ++A)
      for (int64_t B = 0; B <= A; ++B) {
        // Orderings of slot (A, B): 2 per pair of two orbitals, 2 for A != B.
        auto offd = [&](int64_t X) {
          int64_t t = 0;
          while (tri(t + 1) <= X) ++t;
          return X - tri(t) != t;
        };
        const double mult = (offd(A) ? 2.0 : 1.0) * (offd(B) ? 2.0 : 1.0) * (A != B ? 2.0 : 1.0);
        e2 += mult * R[tri(A) + B] * P[tri(A) + B];
      }
    for (int64_t tu = 0; tu < Y; ++tu) traced += full_trace(get("Pn", tu * M, M), get("Jt", tu * M, M), N);
    EXPECT_NEAR(traced, e2, 1e-10);
  }
  mcPnnoo("Pn", "Poooo", "C", "C", N, nc, 1.0, 1.0, no);  // accumulates: twice the first
  if (master) {
    double traced = 0;
    for (int64_t tu = 0; tu < Y; ++tu) traced += full_trace(get("Pn", tu * M, M), get("Jt", tu * M, M), N);
    double once = 0;
    mcPnnoo("Pn", "Poooo", "C", "C", N, nc, 1.0, 0.0, no);
    for (int64_t tu = 0; tu < Y; ++tu) once += full_trace(get("Pn", tu * M, M), get("Jt", tu * M, M), N);
    EXPECT_NEAR(traced, 2 * once, 1e-10);
  }
  // Canonical orbitals from F^I + F^A ("Fnno" after a one-state step).
  const Vec F = get("Fnno", 0, M);
  for (const auto& mu : {std::pair<int, int>{0, 0}, {-1, 0}, {-1, 1}}) {
    const int mode = mu.first, U = mu.second;
    disk_write("Cc", 0, C.data(), 8 * int64_t{N} * N);
    mcCne("Fnno", "Cc", "ea", "unused", N, nc, no, 3, 2, U, mode);
    if (!master) continue;
    const Vec Cn = get("Cc", 0, int64_t{N} * N), e = get("ea", 0, N);
    auto fmo = [&](const Vec& c, int p, int q) {
      double s = 0;
      for (int m = 0; m < N; ++m)
        for (int n = 0; n < N; ++n) s += c[p * N + m] * F[m >= n ? tri(m) + n : tri(n) + m] * c[q * N + n];
      return s;
    };
    // The blocks made canonical: [first, last) ranges.
    std::vector<std::pair<int, int>> blocks = {{nc + no, N}};
    if (mode == -1) {
      blocks.push_back({0, nc});
      if (U) {
        blocks.push_back({nc, nc + 2});
        blocks.push_back({nc + 2, nc + 3});
        blocks.push_back({nc + 3, nc + no});
      } else {
        blocks.push_back({nc, nc + no});
      }
    } else {
      for (int k = 0; k < (nc + no) * N; ++k) EXPECT_EQ(Cn[k], C[k]);
      for (int p = 0; p < nc + no; ++p) EXPECT_NEAR(e[p], fmo(C, p, p), 1e-12);
    }
    for (const auto& b : blocks) {
      for (int p = b.first; p < b.second; ++p) {
        EXPECT_NEAR(e[p], fmo(Cn, p, p), 1e-10) << mode << U << " " << p;
        if (p > b.first) {
          EXPECT_LE(e[p - 1], e[p]);
        }
        for (int q = b.first; q < p; ++q) EXPECT_NEAR(fmo(Cn, p, q), 0.0, 1e-10) << mode << U << " " << p << q;
      }
      // The same space: the projector sum_p c_p c_p^T of the block is unchanged.
      for (int m = 0; m < N; ++m)
        for (int n = 0; n < N; ++n) {
          double a = 0, z = 0;
          for (int p = b.first; p < b.second; ++p) {
            a += C[p * N + m] * C[p * N + n];
            z += Cn[p * N + m] * Cn[p * N + n];
          }
          EXPECT_NEAR(a, z, 1e-10);
        }
    }
  }
}

// The first-order terms of a rotation against central differences of the
// CI step's routines at fixed CI densities: H1, the active integrals, the
// R_tu blocks and G1 (the CI relaxation is not part of this route).
TEST_F(CiStep, ResponseTermsAgainstDifferences) {
  prepare();
  Vec C(int64_t{N} * N);
  for (int64_t k = 0; k < int64_t{N} * N; ++k) C[k] = 0.3 * std::sin(0.9 * k + 0.2) + (k % (N + 1) == 0 ? 1.0 : 0.0);
  energy(C, nullptr, nullptr);
  const int64_t M = tri(N), Y = tri(no), NN = int64_t{N} * N, nx = rotation_length(N, nc, no, 0);
  const struct {
    const char* name;
    int64_t size;
  } recs[] = {{"Xk", nx},     {"C1", NN},      {"G1", N * (nc + no)}, {"H1", Y},         {"R1oooo", tri(Y)},
              {"D1", Y},      {"P1", tri(Y)},  {"F1", 2 * M},         {"Fnn1", M},       {"D1nn", 2 * M},
              {"R1", no * Y * N}, {"Ce", NN},  {"FIe", M},            {"Je", M * Y},     {"Ke", Y * NN},
              {"Dce", M},     {"Hooe", Y},     {"Re", no * Y * N},    {"Rooooe", tri(Y)}, {"FAe", M},
              {"Ge", N * (nc + no)}};
  for (const auto& r : recs) disk_alloc(r.name, 8 * r.size);
  Vec x(nx);
  for (int64_t k = 0; k < nx; ++k) x[k] = std::cos(0.8 * k + 0.1);
  disk_write("Xk", 0, x.data(), 8 * nx);
  mcX1vo("Xk", "C1", "C", 0, N, nc, no, 0);
  YCASSCF("VNNNN", "C", "C1", "G1", "H1", "R1oooo", "Hoo", "Roooo", "Doo", "Poooo", "D1", "P1", "Fnnc", "Fnno", "F1", "Fnn1", "D1nn",
          "Jt", "Kt", "R", "R1", "TCI", "ECI", nullptr, N, nc, no, na, nb, K, m, 0, 0, 1, 0);
  Vec c1(NN);
  disk_read("C1", 0, c1.data(), 8 * NN);
  // The CI step's quantities at C + e C1 with the densities of C.
  struct Step {
    Vec G, Hoo, Roooo, R;
  };
  auto step = [&](double e) {
    Vec ce(NN), dc(M, 0.0);
    for (int64_t k = 0; k < NN; ++k) ce[k] = C[k] + e * c1[k];
    for (int i = 0; i < nc; ++i)
      for (int p = 0; p < N; ++p)
        for (int q = 0; q <= p; ++q) dc[tri(p) + q] += ce[i * N + p] * ce[i * N + q];
    disk_write("Ce", 0, ce.data(), 8 * NN);
    disk_write("Dce", 0, dc.data(), 8 * M);
    FJKmcI("FIe", "Je", "Ke", "Dce", "Ce", "VNNNN", N, nc, no);
    double E = 0;
    mcHoo("Hooe", "H", "FIe", "Dce", "Ce", &E, N, nc, no);
    mcRnooo("Re", "Je", "Ce", N, nc, no);
    mcRoooo("Rooooe", "Re", "Ce", N, nc, no);
    mcFnnoo("FAe", "Je", "Ke", "Doo", N, no);
    mcGno("Ge", "FAe", "FIe", "Ce", "Doo", N, nc, no, 1);
    mcGnooo("Ge", "Re", "Poooo", N, nc, no);
    Step s{Vec(N * (nc + no)), Vec(Y), Vec(tri(Y)), Vec(no * Y * N)};
    disk_read("Ge", 0, s.G.data(), 8 * static_cast<int64_t>(s.G.size()));
    disk_read("Hooe", 0, s.Hoo.data(), 8 * Y);
    disk_read("Rooooe", 0, s.Roooo.data(), 8 * tri(Y));
    disk_read("Re", 0, s.R.data(), 8 * no * Y * N);
    return s;
  };
  const double eps = 1e-5;
  const Step p = step(eps), m = step(-eps);
  if (!master) return;
  auto check = [&](const char* rec, const Vec& a, const Vec& b) {
    Vec got(a.size());
    disk_read(rec, 0, got.data(), 8 * static_cast<int64_t>(got.size()));
    for (size_t k = 0; k < a.size(); ++k) {
      const double d = (a[k] - b[k]) / (2 * eps);
      EXPECT_NEAR(got[k], d, 1e-7 + 1e-8 * std::fabs(d)) << rec << " " << k;
    }
  };
  check("H1", p.Hoo, m.Hoo);
  check("R1oooo", p.Roooo, m.Roooo);
  check("R1", p.R, m.R);
  check("G1", p.G, m.G);
}

// The four CI routes (string CI, iterative full CI, explicit complete and
// explicit level layouts) give one state energy and one G.
TEST_F(CiStep, CiRoutesAgree) {
  prepare();
  const int64_t NE = int64_t{ncomb(no, na)} * ncomb(no, nb);
  disk_alloc("TCIx", 8 * NE * NE);
  disk_alloc("ECIx", 8 * NE);
  Vec C(int64_t{N} * N);
  for (int64_t k = 0; k < int64_t{N} * N; ++k) C[k] = 0.2 * std::sin(0.7 * k + 0.3) + (k % (N + 1) == 0 ? 1.0 : 0.0);
  disk_write("C", 0, C.data(), 8 * static_cast<int64_t>(C.size()));
  const int routes[][2] = {{1, 0}, {0, 0}, {0, 1}, {1, 1}};  // restricted, explicit
  double e0 = 0;
  Vec g0;
  for (const auto& r : routes) {
    const bool x = r[1] != 0;
    GCASSCF("H", "VNNNN", "C", "G", "Hoo", "Roooo", 0.5, 1e-10, "Doo", "Poooo", x ? "TCIx" : "TCI", x ? "ECIx" : "ECI",
            "Fnnc", "Fnno", "Dnnc", "Jt", "Kt", "R", nullptr, N, nc, no, na, nb, K, m, 0, 0, r[0], r[1], 0, 0);
    if (!master) continue;
    double e = 0;
    disk_read(x ? "ECIx" : "ECI", 0, &e, 8);
    Vec g(int64_t{N} * (nc + no));
    disk_read("G", 0, g.data(), 8 * static_cast<int64_t>(g.size()));
    if (g0.empty()) {
      e0 = e;
      g0 = g;
      continue;
    }
    SCOPED_TRACE(testing::Message() << "restricted " << r[0] << ", explicit " << r[1]);
    EXPECT_NEAR(e, e0, 1e-9);
    for (size_t k = 0; k < g.size(); ++k) EXPECT_NEAR(g[k], g0[k], 1e-6);
  }
}

// On the explicit route the response includes the CI relaxation: G1 equals
// central differences of G with the CI solved again at C +- e C1, for the
// average of two states and for a state of it.
TEST_F(CiStep, ExplicitResponseRelaxesTheCi) {
  prepare();
  const int64_t Y = tri(no), NN = int64_t{N} * N, nx = rotation_length(N, nc, no, 0);
  Vec C, x;
  prepare_response(&C, &x);
  const double w[] = {0.5, 0.5};
  for (const int state : {-1, 1}) {
    SCOPED_TRACE(testing::Message() << "state " << state);
    const double* wp = state < 0 ? w : nullptr;
    const auto G = [&](const Vec& c) {
      disk_write("C", 0, c.data(), 8 * NN);
      GCASSCF("H", "VNNNN", "C", "G", "Hoo", "Roooo", 0.5, 1e-10, "Doo", "Poooo", "TCIx", "ECIx", "Fnnc", "Fnno", "Dnnc",
              "Jt", "Kt", "R", wp, N, nc, no, na, nb, K, m, state, state, 0, 1, 0, 0);
      Vec g(int64_t{N} * (nc + no));
      if (master) disk_read("G", 0, g.data(), 8 * static_cast<int64_t>(g.size()));
      return g;
    };
    G(C);
    disk_write("Xk", 0, x.data(), 8 * nx);
    mcX1vo("Xk", "C1", "C", 0, N, nc, no, 0);
    YCASSCF("VNNNN", "C", "C1", "G1", "H1", "R1oooo", "Hoo", "Roooo", "Doo", "Poooo", "D1", "P1", "Fnnc", "Fnno", "F1", "Fnn1", "D1nn",
            "Jt", "Kt", "R", "R1", "TCIx", "ECIx", wp, N, nc, no, na, nb, -1, m, state, state, 0, 1);
    Vec c1(NN), g1(int64_t{N} * (nc + no)), d1(Y);
    if (master) {
      disk_read("C1", 0, c1.data(), 8 * NN);
      disk_read("G1", 0, g1.data(), 8 * static_cast<int64_t>(g1.size()));
      disk_read("D1", 0, d1.data(), 8 * Y);
    }
    mpi_message(c1.data(), NN, kMsgDouble, 0, 'b');
    const double eps = 1e-4;
    Vec cp(NN), cm(NN);
    for (int64_t k = 0; k < NN; ++k) {
      cp[k] = C[k] + eps * c1[k];
      cm[k] = C[k] - eps * c1[k];
    }
    const Vec gp = G(cp), gm = G(cm);
    if (!master) continue;
    double dmax = 0;
    for (double v : d1) dmax = std::max(dmax, std::fabs(v));
    EXPECT_GT(dmax, 1e-4);  // the CI does relax
    for (size_t k = 0; k < g1.size(); ++k) {
      const double d = (gp[k] - gm[k]) / (2 * eps);
      EXPECT_NEAR(g1[k], d, 1e-6 + 1e-6 * std::fabs(d)) << k;
    }
  }
}

// On the string CI the response relaxes the CI where asked (respond, the
// saddle check of a large average): G1 equals central differences of G with
// the string CI solved again at C +- e C1, for the average of two states with
// equal and with unequal weights (where the rotation between the two states
// enters), and the explicit CI's response gives the same G1.
TEST_F(CiStep, StringResponseRelaxesTheCi) {
  prepare();
  const int64_t Y = tri(no), NN = int64_t{N} * N, nx = rotation_length(N, nc, no, 0);
  Vec C, x;
  prepare_response(&C, &x);
  const double equal[] = {0.5, 0.5}, unequal[] = {0.7, 0.3};
  for (const double* w : {equal, unequal}) {
    SCOPED_TRACE(testing::Message() << "weights " << w[0] << ", " << w[1]);
    // G at orbitals c on the string route (explicit: the explicit CI's records).
    const auto G = [&](const Vec& c, int explicit_ci) {
      disk_write("C", 0, c.data(), 8 * NN);
      GCASSCF("H", "VNNNN", "C", "G", "Hoo", "Roooo", 0.5, 1e-11, "Doo", "Poooo", explicit_ci ? "TCIx" : "TCI",
              explicit_ci ? "ECIx" : "ECI", "Fnnc", "Fnno", "Dnnc", "Jt", "Kt", "R", w, N, nc, no, na, nb, K, m, -1, -1,
              1, explicit_ci, 0, 0);
      Vec g(int64_t{N} * (nc + no));
      if (master) disk_read("G", 0, g.data(), 8 * static_cast<int64_t>(g.size()));
      return g;
    };
    const auto G1 = [&](int explicit_ci) {
      G(C, explicit_ci);
      disk_write("Xk", 0, x.data(), 8 * nx);
      mcX1vo("Xk", "C1", "C", 0, N, nc, no, 0);
      YCASSCF("VNNNN", "C", "C1", "G1", "H1", "R1oooo", "Hoo", "Roooo", "Doo", "Poooo", "D1", "P1", "Fnnc", "Fnno", "F1",
              "Fnn1", "D1nn", "Jt", "Kt", "R", "R1", explicit_ci ? "TCIx" : "TCI", explicit_ci ? "ECIx" : "ECI", w, N,
              nc, no, na, nb, K, m, -1, -1, 1, explicit_ci, explicit_ci ? 0 : 1);
      Vec g1(int64_t{N} * (nc + no));
      if (master) disk_read("G1", 0, g1.data(), 8 * static_cast<int64_t>(g1.size()));
      return g1;
    };
    const Vec gx = G1(1), g1 = G1(0);
    Vec c1(NN), d1(Y);
    if (master) {
      disk_read("C1", 0, c1.data(), 8 * NN);
      disk_read("D1", 0, d1.data(), 8 * Y);
    }
    mpi_message(c1.data(), NN, kMsgDouble, 0, 'b');
    const double eps = 1e-4;
    Vec cp(NN), cm(NN);
    for (int64_t k = 0; k < NN; ++k) {
      cp[k] = C[k] + eps * c1[k];
      cm[k] = C[k] - eps * c1[k];
    }
    const Vec gp = G(cp, 0), gm = G(cm, 0);
    if (!master) continue;
    double dmax = 0;
    for (double v : d1) dmax = std::max(dmax, std::fabs(v));
    EXPECT_GT(dmax, 1e-4);  // the CI does relax
    for (size_t k = 0; k < g1.size(); ++k) {
      const double d = (gp[k] - gm[k]) / (2 * eps);
      EXPECT_NEAR(g1[k], d, 1e-6 + 1e-6 * std::fabs(d)) << k;
      EXPECT_NEAR(g1[k], gx[k], 1e-8 + 1e-8 * std::fabs(d)) << k;
    }
  }
}

// The developer checks by differences on the explicit route: 1/4 dE_w/dC is
// G and the derivative of G its CI-relaxed first-order change (the average
// of two states, orbitals not converged).
TEST_F(CiStep, DifferenceChecksOfGAndItsChange) {
  prepare();
  const int64_t NE = int64_t{ncomb(no, na)} * ncomb(no, nb);
  const int64_t M = tri(N), Y = tri(no), NN = int64_t{N} * N;
  const struct {
    const char* name;
    int64_t size;
  } recs[] = {{"TCIx", NE * NE}, {"ECIx", NE},    {"C1", NN},      {"G1", N * (nc + no)}, {"H1", Y},
              {"R1oooo", tri(Y)}, {"D1", Y},      {"P1", tri(Y)},  {"F1", 2 * M},         {"Fnn1", M},
              {"D1nn", 2 * M},    {"R1", no * Y * N}};
  for (const auto& r : recs) disk_alloc(r.name, 8 * r.size);
  Vec C(NN);
  for (int64_t k = 0; k < NN; ++k) C[k] = 0.3 * std::sin(0.9 * k + 0.2) + (k % (N + 1) == 0 ? 1.0 : 0.0);
  disk_write("C", 0, C.data(), 8 * NN);
  const CasscfTerms t{"Hoo",  "Roooo", "H1",   "R1oooo", "Doo",  "Poooo", "D1", "P1",   "TCIx", "ECIx",
                      "Fnnc", "Fnno",  "F1",   "Fnn1",   "Dnnc", "D1nn",  "Jt", "Kt",   "R",    "R1"};
  const double w[] = {0.5, 0.5};
  const bool show = std::getenv("QV_SHOW") != nullptr;
  if (master && !show) testing::internal::CaptureStdout();
  const double worst = test_GCASSCF("H", "VNNNN", "C", "C1", "G", "G1", 0.5, 1e-10, t, w, N, nc, no, na, nb, K, m, 0, 1);
  if (!master) return;
  std::string out;
  if (!show) out = testing::internal::GetCapturedStdout();
  EXPECT_LT(worst, 2e-6);
  for (const char* label : {"G:", "G0:", "H:", "H0:", "H-Ht:"}) EXPECT_NE(out.find(label), std::string::npos) << label;
}

}  // namespace
}  // namespace qv
