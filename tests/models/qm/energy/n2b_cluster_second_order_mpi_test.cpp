// The second-order correction of the cluster orbitals on 1, 2 and 3
// processes, on the hybrid fixture molecule (five atoms in three domains,
// four clusters over several atoms), the Fock matrix by half divided over
// the domain owners: E2 against the dense amplitude equations over all
// cluster orbitals (eigenvectors of their occupied and virtual blocks), for
// mixed clusters and for clusters each wholly occupied or virtual (no
// rotation inside any cluster, yet couplings between them); tr(F W) = E2;
// W (trace sense) and 2 gY, 2 gC against central differences of E2; F = 0
// gives E2 = 0 exactly and no derivative; the group-pair form of the
// hybrid orbitals (qm_n1_E2nBC, the clusters as its groups) as a peer: the
// same E2, density and (doubled) gradients; the printed check.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "../hybrid/distributed_fixture.hpp"
#include "models/qm/energy/n2b/n2b_cluster_second_order.hpp"
#include "models/qm/energy/n2b/n2b_second_order.hpp"
#include "models/qm/energy/n2b/n2b_vo_solver.hpp"
#include "models/qm/hybrid/group_ownership.hpp"
#include "models/qm/hybrid/group_terms.hpp"
#include "models/qm/sparse/sparse_products.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv::n2b_cluster_second_order_mpi_test {
namespace {

using namespace test_hybrid;

bool make_arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{32} << 20, 0), made = true;
  return true;
}

constexpr int kNd = 3;
const Ints kDomain{0, 0, 1, 1, 2};

int atom_of(int h) {
  int i = 0;
  while (kOff[i + 1] <= h) ++i;
  return i;
}

// A Fock matrix whose cluster orbitals have a gap: in the hybrid basis -1
// on the hybrids that lead their cluster's occupied positions, +1 on the
// others, small couplings; turned to the basis by the transforms Y.
Vec gapped(std::mt19937& g, const Blocks& Y, const Ints& occ) {
  std::uniform_real_distribution<double> u(-0.06, 0.06);
  const Ints map = group_map();
  Vec Fh(kNf * kNf);
  for (int k = 0; k < kNf; ++k) {
    for (int l = 0; l < k; ++l) Fh[k * kNf + l] = Fh[l * kNf + k] = u(g);
    Fh[k * kNf + k] = (map[2 * k] < occ[map[2 * k + 1]] ? -1.0 : 1.0) + 0.05 * k;
  }
  auto coef = [&](int a, int h) {
    const int i = atom_of(h), ni = kOff[i + 1] - kOff[i];
    return a >= kOff[i] && a < kOff[i + 1] ? Y.b[i][(a - kOff[i]) + (h - kOff[i]) * ni] : 0.0;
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
  Ints occ;
  std::mt19937 g{41};
  Blocks Y = random_blocks(g), C;
  Vec F = gapped(g, Y, occ);
  Ints atomOwner = Ints(kN), clusterOwner = Ints(kG), domainOwner = Ints(kNd), flags;
  int No = 0;
  explicit Case(const Ints& occupied) : occ(occupied) {
    F = gapped(g, Y, occ);
    for (int d = 0; d < kNd; ++d) domainOwner[d] = (d + 1) % Nproc;
    for (int i = 0; i < kN; ++i) atomOwner[i] = domainOwner[kDomain[i]];
    for (int c = 0; c < kG; ++c) clusterOwner[c] = c % Nproc;
    // Cluster orbitals: eigenvectors of the cluster Hamiltonians of F.
    const Ints map = group_map();
    Blocks Hb(packed_sizes(kGroups)), D(packed_sizes(kGroups)), e(std::vector<int64_t>{4, 3, 3, 1});
    C = Blocks(square_sizes(kGroups));
    qm_HBm_1p(Hb.w(), F.data(), Y.r(), kOff.data(), map.data(), kN);
    qm_E0m_1p(nullptr, D.w(), Hb.r(), C.w(), e.w(), kGroups.data(), occ.data(), kG);
    for (int c = 0; c < kG; ++c)
      for (int p = kGroups[c]; p < kGroups[c + 1]; ++p) flags.push_back(p - kGroups[c] < occ[c] ? 1 : 0), No += flags.back();
  }
  struct Out {
    double E2, trFW;
    int status;
    Vec W, gY, gC;
  };
  // F (and a matrix W of its pattern) on the arena: every pair j <= i on
  // the master, then divided by the domain owners; P, the first, frees all.
  SparseBlockMatrix* lay_out(const Vec& Fx, SparseBlockMatrix** Fs, SparseBlockMatrix** W) const {
    Ints cols, rows{0};
    for (int i = 0; i < kN; ++i) {
      if (master)
        for (int j = 0; j <= i; ++j) cols.push_back(j);
      rows.push_back(static_cast<int32_t>(cols.size()));
    }
    const Sparse S = sparse_from(Fx, cols, rows);
    SparseBlockMatrix* P = mi_ma0(kN);
    std::copy(rows.begin(), rows.end(), P->row_start);
    P = mi_ma1(P, kN);
    std::copy(cols.begin(), cols.end(), P->col_list);
    P = mi_ma(P, kOff.data(), kOff.data(), kN, 0);
    for (size_t e = 0; e < S.data.b.size(); ++e) std::copy(S.data.b[e].begin(), S.data.b[e].end(), P->table[e]);
    *Fs = mi_movmma(P->table, P->col_list, P->row_start, kOff.data(), kOff.data(), kDomain.data(),
                    domainOwner.data(), kN, kNd, 0, 0);
    *W = mi_movmma((*Fs)->table, (*Fs)->col_list, (*Fs)->row_start, kOff.data(), kOff.data(), kDomain.data(),
                   domainOwner.data(), kN, kNd, 0, 0);
    return P;
  }
  Out run(const Vec& Fx, const Blocks& Yx, const Blocks& Cx, bool derivatives = true) const {
    SparseBlockMatrix *Fs = nullptr, *W = nullptr, *P = lay_out(Fx, &Fs, &W);
    Blocks gY(square_sizes(kOff)), gC(square_sizes(kGroups));
    Out o;
    testing::internal::CaptureStdout();
    o.status = qm_n1_E2nC(&o.E2, W, Fs, derivatives ? gY.w() : nullptr, gC.w(), Yx.r(), 0x1p-12, 1e-13, 0.0, 0.0,
                          Cx.r(), kOff.data(), kMembers.data(), kGroups.data(), kAtomLists.data(), kAtomListOff.data(),
                          clusterOwner.data(), atomOwner.data(), kDomain.data(), domainOwner.data(), flags.data(), No,
                          kG, kN, kNd, 200, 1);
    testing::internal::GetCapturedStdout();
    mpi_message(&o.E2, 1, kMsgDouble, 0, 'b');
    // W densely (the stored blocks, the diagonal ones by their lower half)
    // and tr(F W) over the same blocks.
    o.W.assign(packed_size(kNf), 0.0);
    o.trFW = 0.0;
    for (int i = 0; i < kN; ++i)
      for (int en = W->row_start[i]; en < W->row_start[i + 1]; ++en) {
        const int k = W->col_list[en], nk = kOff[k + 1] - kOff[k];
        EXPECT_LE(k, i);
        for (int a = 0; a < kOff[i + 1] - kOff[i]; ++a)
          for (int b = 0; b < nk; ++b) {
            const int r = kOff[i] + a, c = kOff[k] + b;
            if (k == i && r < c) continue;
            const double w = W->table[en][a * nk + b];
            o.W[packed_index(r, c)] += w;
            o.trFW += (r == c ? 1.0 : 2.0) * w * Fx[packed_index(r, c)];
          }
      }
    arena_free(P);
    mpi_message(o.W.data(), static_cast<int64_t>(o.W.size()), kMsgDouble, 0, '+');
    mpi_message(o.W.data(), static_cast<int64_t>(o.W.size()), kMsgDouble, 0, 'b');
    mpi_message(&o.trFW, 1, kMsgDouble, 0, '+');
    mpi_message(&o.trFW, 1, kMsgDouble, 0, 'b');
    o.gY = gY.flat(), o.gC = gC.flat();
    return o;
  }
  // The printed check, as the master prints it.
  std::string check() const {
    SparseBlockMatrix *Fs = nullptr, *W = nullptr, *P = lay_out(F, &Fs, &W);
    testing::internal::CaptureStdout();
    qm_n1_E2nC_test(-1.5, W, Fs, Y.r(), 0x1p-12, 1e-13, 0.0, 0.0, C.r(), kOff.data(), kMembers.data(),
                    kGroups.data(), kAtomLists.data(), kAtomListOff.data(), clusterOwner.data(), atomOwner.data(),
                    kDomain.data(), domainOwner.data(), flags.data(), No, kG, kN, kNd);
    const std::string out = testing::internal::GetCapturedStdout();
    arena_free(P);
    return out;
  }
};

// -sum (Vo' Fov Vv)^2 / (ev - eo) over all cluster orbitals.
double dense_E2(const Case& s) {
  Vec Ff(kNf * kNf);
  for (int r = 0; r < kNf; ++r)
    for (int c = 0; c < kNf; ++c) Ff[r * kNf + c] = s.F[packed_index(r, c)];
  std::vector<Vec> orb;
  for (int g = 0; g < kG; ++g) {
    const int m = kGroups[g + 1] - kGroups[g];
    for (int c = 0; c < m; ++c) {
      Vec v(kNf, 0.0);
      for (int t = 0; t < m; ++t) {
        const int h = kMembers[kGroups[g] + t], i = atom_of(h), ni = kOff[i + 1] - kOff[i];
        for (int a = 0; a < ni; ++a) v[kOff[i] + a] += s.C.b[g][t + c * m] * s.Y.b[i][a + (h - kOff[i]) * ni];
      }
      orb.push_back(v);
    }
  }
  auto fij = [&](int p, int q) {
    double x = 0.0;
    for (int r = 0; r < kNf; ++r)
      for (int c = 0; c < kNf; ++c) x += orb[p][r] * Ff[r * kNf + c] * orb[q][c];
    return x;
  };
  std::vector<int> o, v;
  for (int p = 0; p < kNf; ++p) (s.flags[p] ? o : v).push_back(p);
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
  EXPECT_GT(ev[0] - eo[no - 1], 0.05);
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

TEST(QmN2bCorrectionMpi, EnergyAgainstTheDenseEquations) {
  // Mixed clusters (one wholly occupied); every cluster wholly occupied or virtual.
  for (const Ints& occ : {Ints{2, 1, 1, 1}, Ints{4, 0, 1, 0}}) {
    Case s(occ);
    const Case::Out o = s.run(s.F, s.Y, s.C);
    EXPECT_EQ(o.status, kXvoConverged);
    EXPECT_NEAR(o.E2, dense_E2(s), 1e-12);
    EXPECT_GT(std::fabs(o.E2), 1e-4);
    EXPECT_NEAR(o.trFW, o.E2, 1e-12);
  }
}

TEST(QmN2bCorrectionMpi, DerivativesAgainstCentralDifferences) {
  Case s(Ints{2, 1, 1, 1});
  const Case::Out o = s.run(s.F, s.Y, s.C);
  const double h = 1e-5, tol = 1e-8;
  auto e2 = [&](const Vec& F, const Blocks& Y, const Blocks& C) { return s.run(F, Y, C, false).E2; };
  // Every third element of each (rows and columns of every kind).
  for (int r = 0; r < kNf; ++r)
    for (int c = 0; c <= r; ++c) {
      if (packed_index(r, c) % 3 != 0) continue;
      Vec Fp = s.F, Fm = s.F;
      Fp[packed_index(r, c)] += h, Fm[packed_index(r, c)] -= h;
      const double d = (e2(Fp, s.Y, s.C) - e2(Fm, s.Y, s.C)) / (2 * h);
      EXPECT_NEAR((r == c ? 1.0 : 2.0) * o.W[packed_index(r, c)], d, tol) << r << " " << c;
    }
  size_t at = 0;
  for (int i = 0; i < kN; ++i) {
    for (size_t x = i % 3; x < s.Y.b[i].size(); x += 3) {
      Blocks Yp = s.Y, Ym = s.Y;
      Yp.b[i][x] += h, Ym.b[i][x] -= h;
      const double d = (e2(s.F, Yp, s.C) - e2(s.F, Ym, s.C)) / (2 * h);
      EXPECT_NEAR(2.0 * o.gY[at + x], d, tol) << i << " " << x;
    }
    at += s.Y.b[i].size();
  }
  at = 0;
  for (int c = 0; c < kG; ++c) {
    for (size_t x = c % 3; x < s.C.b[c].size(); x += 3) {
      Blocks Cp = s.C, Cm = s.C;
      Cp.b[c][x] += h, Cm.b[c][x] -= h;
      const double d = (e2(s.F, s.Y, Cp) - e2(s.F, s.Y, Cm)) / (2 * h);
      EXPECT_NEAR(2.0 * o.gC[at + x], d, tol) << c << " " << x;
    }
    at += s.C.b[c].size();
  }
}

TEST(QmN2bCorrectionMpi, AgreesWithTheGroupPairForm) {
  Case s(Ints{2, 1, 1, 1});
  const Case::Out o = s.run(s.F, s.Y, s.C);
  // The peer over every pair j <= i of the owned rows, groups owned by
  // the majority of their atoms.
  Ints groupOwner(kG), qc, qr{0};
  if (master)
    qm_pHm(groupOwner.data(), s.atomOwner.data(), kAtomLists.data(), kAtomListOff.data(), kGroups.data(), kG, Nproc);
  mpi_message(groupOwner.data(), kG, kMsgInt32, 0, 'b');
  for (int i = 0; i < kN; ++i) {
    if (s.atomOwner[i] == Iproc)
      for (int j = 0; j <= i; ++j) qc.push_back(j);
    qr.push_back(static_cast<int32_t>(qc.size()));
  }
  SparseBlockMatrix* Q = mi_ma0(kN);
  std::copy(qr.begin(), qr.end(), Q->row_start);
  Q = mi_ma1(Q, kN);
  std::copy(qc.begin(), qc.end(), Q->col_list);
  Q = mi_ma(Q, kOff.data(), kOff.data(), kN, 0);
  Sparse Fs = sparse_from(s.F, qc, qr);
  std::vector<double*> fp(Fs.data.b.size());
  for (size_t k = 0; k < fp.size(); ++k) fp[k] = Fs.data.b[k].data();
  Blocks G(square_sizes(kOff)), U(square_sizes(kGroups));
  double E2 = 0.0;
  testing::internal::CaptureStdout();
  const int status = qm_n1_E2nBC(&E2, Q, fp.data(), G.w(), U.w(), s.Y.r(), 0x1p-12, 1e-13, 0.0, s.C.r(), kOff.data(),
                                 kMembers.data(), kGroups.data(), kAtomLists.data(), kAtomListOff.data(),
                                 groupOwner.data(), s.occ.data(), kG, kN, 200);
  testing::internal::GetCapturedStdout();
  Vec W(packed_size(kNf), 0.0);
  for (int i = 0; i < kN; ++i)
    for (int en = qr[i]; en < qr[i + 1]; ++en) {
      const int k = qc[en], nk = kOff[k + 1] - kOff[k];
      for (int a = 0; a < kOff[i + 1] - kOff[i]; ++a)
        for (int b = 0; b < nk; ++b)
          if (k < i || a >= b) W[packed_index(kOff[i] + a, kOff[k] + b)] += Q->table[en][a * nk + b];
    }
  arena_free(Q);
  mpi_message(W.data(), static_cast<int64_t>(W.size()), kMsgDouble, 0, '+');
  if (!master) return;
  EXPECT_EQ(status, kXvoConverged);
  EXPECT_NEAR(o.E2, E2, 1e-12);
  for (size_t k = 0; k < W.size(); ++k) EXPECT_NEAR(o.W[k], W[k], 1e-10) << k;
  const Vec g = G.flat(), u = U.flat();
  for (size_t k = 0; k < g.size(); ++k) EXPECT_NEAR(2.0 * o.gY[k], g[k], 1e-10) << k;
  for (size_t k = 0; k < u.size(); ++k) EXPECT_NEAR(2.0 * o.gC[k], u[k], 1e-10) << k;
}

TEST(QmN2bCorrectionMpi, NoCouplingGivesNothing) {
  Case s(Ints{2, 1, 1, 1});
  const Case::Out o = s.run(Vec(packed_size(kNf), 0.0), s.Y, s.C);
  EXPECT_EQ(o.status, kXvoConverged);
  EXPECT_EQ(o.E2, 0.0);
  for (double w : o.W) EXPECT_EQ(w, 0.0);
  for (double x : o.gY) EXPECT_EQ(x, 0.0);
  for (double x : o.gC) EXPECT_EQ(x, 0.0);
}

// The printed check: both forms of E2 alike, every list's largest
// deviation small, one line per stored element of F over the processes.
TEST(QmN2bCorrectionMpi, PrintedCheck) {
  Case s(Ints{2, 1, 1, 1});
  const std::string out = s.check();
  const double E2 = s.run(s.F, s.Y, s.C).E2;
  if (!master) return;
  std::vector<double> e2, worst;
  int dlines = 0;
  for (size_t at = 0; at < out.size();) {
    const size_t end = out.find('\n', at);
    const std::string line = out.substr(at, end - at);
    at = end == std::string::npos ? out.size() : end + 1;
    if (line.rfind("E2=", 0) == 0) e2.push_back(std::stod(line.substr(3)));
    if (line.rfind("max=", 0) == 0) worst.push_back(std::stod(line.substr(4)));
    if (line.rfind("D(", 0) == 0) ++dlines;
    if (line.rfind("E =", 0) == 0) {
      EXPECT_NEAR(std::stod(line.substr(3)), -1.5 + e2.at(0), 2e-8);
    }
  }
  ASSERT_EQ(e2.size(), 2u) << out;
  EXPECT_NEAR(e2[0], e2[1], 2e-8);
  EXPECT_NEAR(e2[0], 2.0 * E2, 1e-8);
  ASSERT_EQ(worst.size(), 3u) << out;
  for (double w : worst) EXPECT_LT(w, 1e-8) << out;
  int stored = 0;  // the diagonal blocks whole, the others once
  for (int i = 0; i < kN; ++i)
    for (int j = 0; j <= i; ++j) stored += (kOff[i + 1] - kOff[i]) * (kOff[j + 1] - kOff[j]);
  EXPECT_EQ(dlines, stored);
}

}  // namespace
}  // namespace qv::n2b_cluster_second_order_mpi_test
