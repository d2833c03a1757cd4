// The iterative second-order energy over distributed group pairs on 1, 2
// and 3 processes, on the hybrid fixture molecule (five atoms, four orbital
// groups over several atoms): E2 against the dense amplitude equations over
// all group orbitals (eigenvectors of their occupied and virtual blocks),
// and its derivatives Q (by the Fock matrix, trace sense), G (by the hybrid
// blocks) and Y (by the group orbitals) against central differences of E2.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "../hybrid/distributed_fixture.hpp"
#include "models/qm/energy/n2b/n2b_second_order.hpp"
#include "models/qm/energy/n2b/n2b_vo_solver.hpp"
#include "models/qm/hybrid/group_ownership.hpp"
#include "models/qm/hybrid/group_terms.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv::n2b_second_order_mpi_test {
namespace {

using namespace test_hybrid;

bool make_arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{32} << 20, 0), made = true;
  return true;
}

// A Fock matrix whose group orbitals have a gap: in the hybrid basis
// -1 on the hybrids that lead their group's occupied positions, +1 on the
// others, small couplings; turned to the basis by the blocks C.
Vec gapped(std::mt19937& g, const Blocks& C) {
  std::uniform_real_distribution<double> u(-0.06, 0.06);
  const Ints map = group_map();
  Vec Fh(kNf * kNf);
  for (int k = 0; k < kNf; ++k) {
    for (int l = 0; l < k; ++l) Fh[k * kNf + l] = Fh[l * kNf + k] = u(g);
    Fh[k * kNf + k] = (map[2 * k] < kOcc[map[2 * k + 1]] ? -1.0 : 1.0) + 0.05 * k;
  }
  auto coef = [&](int a, int h) {  // C's element: function a, hybrid h
    int i = 0;
    while (kOff[i + 1] <= h) ++i;
    const int ni = kOff[i + 1] - kOff[i];
    return a >= kOff[i] && a < kOff[i + 1] ? C.b[i][(a - kOff[i]) + (h - kOff[i]) * ni] : 0.0;
  };
  Vec F(packed_size(kNf), 0.0);
  for (int a = 0; a < kNf; ++a)
    for (int b = 0; b <= a; ++b)
      for (int k = 0; k < kNf; ++k)
        for (int l = 0; l < kNf; ++l) F[packed_index(a, b)] += coef(a, k) * Fh[k * kNf + l] * coef(b, l);
  return F;
}

struct Case {
  bool arena = make_arena();
  std::mt19937 g{29};
  Blocks C = random_blocks(g), U, e;
  Vec F = gapped(g, C);
  Ints atomOwner = Ints(kN), groupOwner = Ints(kG), qc, qr{0};
  Case() {
    for (int i = 0; i < kN; ++i) atomOwner[i] = i % Nproc;
    if (master)
      qm_pHm(groupOwner.data(), atomOwner.data(), kAtomLists.data(), kAtomListOff.data(), kGroups.data(), kG, Nproc);
    mpi_message(groupOwner.data(), kG, kMsgInt32, 0, 'b');
    for (int i = 0; i < kN; ++i) {
      if (atomOwner[i] == Iproc)
        for (int j = 0; j <= i; ++j) qc.push_back(j);
      qr.push_back(static_cast<int32_t>(qc.size()));
    }
    // Group orbitals: eigenvectors of the group Hamiltonians of F.
    const Ints map = group_map();
    Blocks Hb(packed_sizes(kGroups)), D(packed_sizes(kGroups));
    U = Blocks(square_sizes(kGroups)), e = Blocks(std::vector<int64_t>{4, 3, 3, 1});
    qm_HBm_1p(Hb.w(), F.data(), C.r(), kOff.data(), map.data(), kN);
    qm_E0m_1p(nullptr, D.w(), Hb.r(), U.w(), e.w(), kGroups.data(), kOcc.data(), kG);
  }
  struct Out {
    double E2;
    int status;
    Vec Q, G, Y;
  };
  Out run(const Vec& Fx, const Blocks& Cx, const Blocks& Ux) const {
    SparseBlockMatrix* M = mi_ma0(kN);
    std::copy(qr.begin(), qr.end(), M->row_start);
    M = mi_ma1(M, kN);
    std::copy(qc.begin(), qc.end(), M->col_list);
    M = mi_ma(M, kOff.data(), kOff.data(), kN, 0);
    const Sparse Fs = sparse_from(Fx, qc, qr);
    std::vector<double*> fp(Fs.data.b.size());
    Sparse Fw = Fs;
    for (size_t k = 0; k < fp.size(); ++k) fp[k] = Fw.data.b[k].data();
    Blocks G(square_sizes(kOff)), Y(square_sizes(kGroups));
    Out o;
    testing::internal::CaptureStdout();
    o.status = qm_n1_E2nBC(&o.E2, M, fp.data(), G.w(), Y.w(), Cx.r(), 0x1p-12, 1e-13, 0.0, Ux.r(), kOff.data(),
                           kMembers.data(), kGroups.data(), kAtomLists.data(), kAtomListOff.data(), groupOwner.data(),
                           kOcc.data(), kG, kN, 200);
    testing::internal::GetCapturedStdout();
    mpi_message(&o.E2, 1, kMsgDouble, 0, 'b');
    o.Q.assign(packed_size(kNf), 0.0);
    for (int i = 0; i < kN; ++i)
      for (int en = qr[i]; en < qr[i + 1]; ++en) {
        const int k = qc[en], nk = kOff[k + 1] - kOff[k];
        for (int a = 0; a < kOff[i + 1] - kOff[i]; ++a)
          for (int b = 0; b < nk; ++b) {
            const int r = kOff[i] + a, c = kOff[k] + b;
            if (k == i && r < c) continue;
            o.Q[packed_index(r, c)] += M->table[en][a * nk + b];
          }
      }
    arena_free(M);
    mpi_message(o.Q.data(), static_cast<int64_t>(o.Q.size()), kMsgDouble, 0, '+');
    mpi_message(o.Q.data(), static_cast<int64_t>(o.Q.size()), kMsgDouble, 0, 'b');
    o.G = G.flat(), o.Y = Y.flat();
    return o;
  }
};

// -sum (Vo' Fov Vv)^2 / (ev - eo) over all group orbitals.
double dense_E2(const Case& s) {
  Vec Ff(kNf * kNf);
  for (int r = 0; r < kNf; ++r)
    for (int c = 0; c < kNf; ++c) Ff[r * kNf + c] = s.F[packed_index(r, c)];
  // Orbital p (group g, column c): over the basis through the hybrids.
  std::vector<Vec> orb;
  std::vector<int> occupied;
  for (int g = 0; g < kG; ++g) {
    const int m = kGroups[g + 1] - kGroups[g];
    for (int c = 0; c < m; ++c) {
      Vec v(kNf, 0.0);
      for (int t = 0; t < m; ++t) {
        const int h = kMembers[kGroups[g] + t];
        int i = 0;
        while (kOff[i + 1] <= h) ++i;
        const int ni = kOff[i + 1] - kOff[i];
        for (int a = 0; a < ni; ++a) v[kOff[i] + a] += s.U.b[g][t + c * m] * s.C.b[i][a + (h - kOff[i]) * ni];
      }
      orb.push_back(v);
      occupied.push_back(c < kOcc[g] ? 1 : 0);
    }
  }
  auto fij = [&](int p, int q) {
    double x = 0.0;
    for (int r = 0; r < kNf; ++r)
      for (int c = 0; c < kNf; ++c) x += orb[p][r] * Ff[r * kNf + c] * orb[q][c];
    return x;
  };
  std::vector<int> o, v;
  for (int p = 0; p < kNf; ++p) (occupied[p] ? o : v).push_back(p);
  const int no = static_cast<int>(o.size()), nv = static_cast<int>(v.size());
  auto eig = [&](const std::vector<int>& idx, Vec& V, Vec& ev) {
    const int n = static_cast<int>(idx.size());
    Vec P(packed_size(n));
    for (int r = 0; r < n; ++r)
      for (int c = 0; c <= r; ++c) P[packed_size(r) + c] = fij(idx[r], idx[c]);
    V.resize(n * n), ev.resize(n);
    jacdiag(P.data(), V.data(), ev.data(), n, 0);
  };
  Vec Vo, eo, Vv, ev;
  eig(o, Vo, eo);
  eig(v, Vv, ev);
  EXPECT_GT(ev[0] - eo[no - 1], 0.05);  // a positive operator
  double E = 0.0;
  for (int p = 0; p < no; ++p)
    for (int q = 0; q < nv; ++q) {
      double x = 0.0;
      for (int i = 0; i < no; ++i)
        for (int a = 0; a < nv; ++a) x += Vo[i + p * no] * fij(o[i], v[a]) * Vv[a + q * nv];
      E -= x * x / (ev[q] - eo[p]);
    }
  return E;
}

TEST(QmN2bSecondOrderMpi, EnergyAndDerivatives) {
  Case s;
  const Case::Out o = s.run(s.F, s.C, s.U);
  EXPECT_EQ(o.status, kXvoConverged);
  EXPECT_NEAR(o.E2, dense_E2(s), 1e-11);
  EXPECT_GT(std::fabs(o.E2), 1e-4);
  // Every third element of each derivative (rows and columns of all kinds).
  const double h = 1e-5, tol = 1e-7;
  for (int r = 0; r < kNf; ++r)
    for (int c = 0; c <= r; ++c) {
      if (packed_index(r, c) % 3 != 0) continue;
      Vec Fp = s.F, Fm = s.F;
      Fp[packed_index(r, c)] += h, Fm[packed_index(r, c)] -= h;
      const double d = (s.run(Fp, s.C, s.U).E2 - s.run(Fm, s.C, s.U).E2) / (2 * h);
      EXPECT_NEAR((r == c ? 1.0 : 2.0) * o.Q[packed_index(r, c)], d, tol) << r << " " << c;
    }
  for (int i = 0; i < kN; ++i)
    for (size_t x = i % 3; x < s.C.b[i].size(); x += 3) {
      Blocks Cp = s.C, Cm = s.C;
      Cp.b[i][x] += h, Cm.b[i][x] -= h;
      const double d = (s.run(s.F, Cp, s.U).E2 - s.run(s.F, Cm, s.U).E2) / (2 * h);
      size_t at = x;
      for (int k = 0; k < i; ++k) at += s.C.b[k].size();
      EXPECT_NEAR(o.G[at], d, tol) << i << " " << x;
    }
  for (int g = 0; g < kG; ++g)
    for (size_t x = g % 3; x < s.U.b[g].size(); x += 3) {
      Blocks Up = s.U, Um = s.U;
      Up.b[g][x] += h, Um.b[g][x] -= h;
      const double d = (s.run(s.F, s.C, Up).E2 - s.run(s.F, s.C, Um).E2) / (2 * h);
      size_t at = x;
      for (int k = 0; k < g; ++k) at += s.U.b[k].size();
      EXPECT_NEAR(o.Y[at], d, tol) << g << " " << x;
    }
}

}  // namespace
}  // namespace qv::n2b_second_order_mpi_test
