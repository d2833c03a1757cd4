// The atom-pair map of the fit integrals and the three-index records of one
// process, against three-index integrals computed triple by triple without
// screening (water, cc-pVDZ with cc-pVDZ-JKFIT), and the block movers and
// index helpers against element loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "integrals/two_electron/driver_support.hpp"
#include "support/atomic_support.hpp"
#include "support/stop_expect.hpp"
#include "three_index_support.hpp"
#include "two_electron_fixture.hpp"

namespace qv {
namespace {

class ThreeIndexRecords : public TwoElectron {
 protected:
  FitBases load_fit(const std::vector<TestAtom>& atoms) {
    disk_close();
    char path[] = "";
    disk_open(path, -64);
    return fit_bases(atoms);
  }
};

TEST_F(ThreeIndexRecords, MapOnOneProcess) {
  const FitBases b = load_fit(jk_water());
  const int nsh = b.basis->nshell;
  std::vector<double> Q(int64_t{nsh} * (nsh + 1) / 2);
  QffNN(b.basis, Q.data(), 1e-10);
  // tau: everything, the O-H and H-H diagonal only, nothing.
  double hh = 0.0;  // largest H1-H2 estimate
  for (int s = b.basis->satom[2]; s < b.basis->satom[3]; ++s)
    for (int t = b.basis->satom[1]; t < b.basis->satom[2]; ++t) hh = std::max(hh, Q[int64_t{s} * (s + 1) / 2 + t]);
  struct Case {
    double tau;
    std::vector<int32_t> partners, owner;
  };
  const std::vector<Case> cases = {
      {1e-10, {0, 1, 2, 0, 1, 2, 0, 1, 2}, {0, 0, 0}},
      {hh * 1.0001, {0, 1, 2, 0, 1, -1, 0, 2, -1}, {0, 0, 0}},
      {1e30, {-1, 0, 0, -1, 0, 0, -1, 0, 0}, {-1, -1, -1}},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> partners(9, 5), owner(3, 5);
    std::vector<int64_t> sp(2, -3), fp(2, -3);
    vrrmap1nn(Q.data(), b.basis->fshell, b.basis->satom, partners.data(), owner.data(), sp.data(), c.tau, fp.data(),
              nsh, 3);
    EXPECT_EQ(partners, c.partners) << c.tau;
    EXPECT_EQ(owner, c.owner) << c.tau;
    int64_t npairs = 0, nfun = 0;
    for (int s = 0; s < nsh; ++s)
      for (int t = 0; t < nsh; ++t) {
        const double q = Q[s >= t ? int64_t{s} * (s + 1) / 2 + t : int64_t{t} * (t + 1) / 2 + s];
        if (q >= c.tau) {
          ++npairs;
          nfun += int64_t{b.basis->fshell[s + 1] - b.basis->fshell[s]} * (b.basis->fshell[t + 1] - b.basis->fshell[t]);
        }
      }
    EXPECT_EQ(sp[0], npairs);
    EXPECT_EQ(fp[0], nfun);
    EXPECT_EQ(sp[1], -3);  // the callers' total slot is left alone
  }
}

// Records of both writers at working thresholds, at 0 (nothing screened: every
// combination stored) and at a threshold above every value.
TEST_F(ThreeIndexRecords, RecordsMatchTheDirectIntegrals) {
  const FitBases b = load_fit(jk_water());
  const std::vector<double> exact = three_index_reference(b.basis, b.fit);
  const int64_t n = b.basis->nbf, nfit = b.fit->nbf;
  for (const bool by_degree : {false, true})
    for (double tau : {1e-2, 1e-10, 0.0, 1e9}) {
      const std::vector<double> ref = tau == 1e9 ? exact : three_index_reference(b.basis, b.fit, 0.001 * tau);
      // The screening moves no value by more than a few tau.
      double moved = 0.0;
      for (size_t i = 0; i < ref.size(); ++i) moved = std::max(moved, std::fabs(ref[i] - exact[i]));
      EXPECT_LE(moved, 2.0 * tau + 1e-13) << tau;
      const FitRun r = run_VfffI(b, tau == 1e9 ? 1e-10 : tau, by_degree);
      (void)r;
      if (tau == 1e9) {
        // A map made at 1e-10 and lists cut at 1e9: every shell block empty.
        FitRun e = r;
        VfffI("VMNN", "IMNN", b.basis, b.fit, e.owner.data(), e.partners.data(), tau, e.integrals.data(),
              e.blocks.data(), 0);
        const FitRecords rec = read_fit_records("VMNN", "IMNN", e.integrals[1]);
        EXPECT_EQ(check_fit_records(rec, ref, b.basis, b.fit, e.owner.data(), e.partners.data(), tau), 0);
        EXPECT_EQ(e.blocks[1], 0);
        continue;
      }
      const FitRecords rec = read_fit_records("VMNN", "IMNN", r.integrals[1]);
      const int64_t stored = check_fit_records(rec, ref, b.basis, b.fit, r.owner.data(), r.partners.data(), tau);
      EXPECT_EQ(stored, r.integrals[0]);
      EXPECT_EQ(stored, r.integrals[1]);
      if (tau == 0.0) {
        EXPECT_EQ(stored, nfit * n * n);
        EXPECT_EQ(r.blocks[1], int64_t{b.basis->nshell} * b.basis->nshell * b.fit->nshell);
      } else if (tau == 1e-2) {
        EXPECT_LT(stored, nfit * n * n);
      }
    }
}

// A plan that promised nothing: the value record grows as the blocks come
// and holds the same contents.
TEST_F(ThreeIndexRecords, RecordGrowsPastAShortPlan) {
  const FitBases b = load_fit(jk_water());
  const double tau = 1e-8;
  const std::vector<double> ref = three_index_reference(b.basis, b.fit, 0.001 * tau);
  FitRun r = run_VfffI(b, tau);
  const int64_t planned = r.integrals[0];
  std::vector<int64_t> integrals(2, 0), blocks(2, 0);
  VfffI("VMNN2", "IMNN2", b.basis, b.fit, r.owner.data(), r.partners.data(), tau, integrals.data(), blocks.data(), 0);
  EXPECT_EQ(integrals, r.integrals);
  EXPECT_EQ(blocks, r.blocks);
  EXPECT_GT(planned, 0);
  const FitRecords rec = read_fit_records("VMNN2", "IMNN2", integrals[0]);
  EXPECT_EQ(check_fit_records(rec, ref, b.basis, b.fit, r.owner.data(), r.partners.data(), tau), integrals[0]);
}

// A pair of atoms owned by one process is computed once and the second atom
// takes its block from the first atom's records. H2, an O 8 bohr and an H
// 15 bohr away: at tau 0 the far H's p-p primitive pairs with the others all
// fall out (an empty class), at 1e-3 to 1e-1 the lists leave orbital and fit
// shells out (the O's last fit shells among them); partner lists of one side
// only (atom 0 lists nobody else) are computed from both sides.
TEST_F(ThreeIndexRecords, PairsComputedOnceMatchTheDirectIntegrals) {
  const char* set = "cc-pVDZ&cc-pVDZ-JKFIT";
  const FitBases b =
      load_fit({{1, 0.0, 0.0, 0.0, set}, {1, 0.0, 0.0, 1.4, set}, {8, 0.3, 0.0, 8.0, set}, {1, -0.2, 0.4, 15.0, set}});
  const std::vector<int32_t> one_sided = {0, -1, -1, -1, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3};
  for (const bool own_partners : {false, true})
    for (double tau : {0.0, 1e-3, 1e-2, 1e-1}) {
      const std::vector<double> ref = three_index_reference(b.basis, b.fit, 0.001 * tau);
      FitRun r = run_VfffI(b, tau);
      if (own_partners) {
        r.partners = one_sided;
        std::fill(r.integrals.begin(), r.integrals.end(), 0);
        VfffI("VMNN", "IMNN", b.basis, b.fit, r.owner.data(), r.partners.data(), tau, r.integrals.data(),
              r.blocks.data(), 0);
      }
      const FitRecords rec = read_fit_records("VMNN", "IMNN", r.integrals[1]);
      EXPECT_EQ(check_fit_records(rec, ref, b.basis, b.fit, r.owner.data(), r.partners.data(), tau), r.integrals[1])
          << tau << " " << own_partners;
    }
}

// A fit set with no shells on the first hydrogen: both writers store only
// the other atoms' fit functions, the same values as the direct integrals.
TEST_F(ThreeIndexRecords, AtomWithoutFitShells) {
  const FitBases b = load_fit(jk_water());
  BasisBlock* fit = staged_basis({{staged_shell(0, {2.0}, {1.0}), staged_shell(1, {1.1}, {1.0}),
                                   staged_shell(2, {0.9}, {1.0})},
                                  {},
                                  {staged_shell(0, {1.5}, {1.0}), staged_shell(1, {0.8}, {1.0})}},
                                 b.basis->xyz);
  ASSERT_EQ(fit->satom[2] - fit->satom[1], 0);
  const double tau = 1e-10;
  const std::vector<double> ref = three_index_reference(b.basis, fit, 0.001 * tau);
  const FitBases with_gap{b.molecule, b.basis, fit};
  for (const bool by_degree : {false, true}) {
    const FitRun r = run_VfffI(with_gap, tau, by_degree);
    const FitRecords rec = read_fit_records("VMNN", "IMNN", r.integrals[1]);
    EXPECT_EQ(check_fit_records(rec, ref, b.basis, fit, r.owner.data(), r.partners.data(), tau), r.integrals[1]);
    EXPECT_GT(r.integrals[1], 0);
  }
}

// The atom-triple block of add_Vfff against the triple-by-triple integrals
// for every (fit atom, second atom, first atom) of water, the same atom twice
// among them; at theta 1e-3 the pair lists and the shell triples are
// screened as the reference screens them.
TEST_F(ThreeIndexRecords, AtomTripleBlocks) {
  const FitBases b = load_fit(jk_water());
  const int64_t n = b.basis->nbf, nfit = b.fit->nbf;
  const two_electron::FitAtomLists lists = two_electron::fit_atom_lists(b.fit);
  for (const double theta : {0.0, 1e-3}) {
    const std::vector<double> ref = three_index_reference(b.basis, b.fit, theta);
    for (int a = 0; a < 3; ++a)
      for (int bb = 0; bb < 3; ++bb) {
        const AtomicBasisBlock *A = b.basis->atoms[a], *B = b.basis->atoms[bb];
        PrimitivePair* pairs[100];
        int32_t pair_counts[100];
        setdbbLL(pairs, pair_counts, A, B, b.basis->xyz + 3 * a, b.basis->xyz + 3 * bb, theta, 0, 1);
        ASSERT_NE(pairs[0], nullptr);
        prodbbLL(pairs, pair_counts, A, B, b.basis->xyz + 3 * a, b.basis->xyz + 3 * bb);
        for (int k = 0; k < 3; ++k) {
          const AtomicBasisBlock* K = b.fit->atoms[k];
          std::vector<double> out(int64_t{A->nf} * B->nf * K->nf, -1.0);
          add_Vfff(out.data(), K, B, A, lists.tables[k], pairs, theta, lists.counts[k], pair_counts,
                   b.basis->xyz + 3 * a, b.basis->xyz + 3 * bb);
          double worst = 0.0;
          for (int mu = 0; mu < A->nf; ++mu)
            for (int nu = 0; nu < B->nf; ++nu)
              for (int f = 0; f < K->nf; ++f) {
                const double want =
                    ref[((b.basis->fatom[a] + mu) * n + b.basis->fatom[bb] + nu) * nfit + b.fit->fatom[k] + f];
                worst = std::max(worst, std::fabs(out[(int64_t{mu} * B->nf + nu) * K->nf + f] - want));
              }
          EXPECT_LE(worst, 1e-13) << theta << " " << a << " " << bb << " " << k;
        }
        arena_free(pairs[0]);
      }
  }
  arena_free(lists.tables);
}

// A Hamiltonian code other than 0 and 1 (the spin-dependent values have
// their own writer) and too many shells are refused with a reason, before
// any record or message.
TEST_F(ThreeIndexRecords, RefusalsNameTheReason) {
  const FitBases b = load_fit(jk_water());
  std::vector<int32_t> owner = {0, 0, 0}, partners = {0, 1, 2, 0, 1, 2, 0, 1, 2};
  std::vector<int64_t> c(2, 0), d(2, 0);
  QV_EXPECT_STOP(VfffI("V4", "I4", b.basis, b.fit, owner.data(), partners.data(), 1e-10, c.data(), d.data(), 2),
                 "VfffI: Hamiltonian code 2 \\(0 or 1\\)");
  QV_EXPECT_STOP(vrrmap1nn(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1e-10, nullptr, 65537, 1),
                 "vrrmap1nn: 65537 shells, but integral blocks name at most 65536 shells");
}

// mov_VLLL and mov_DLLL (through mov_vijk and mov_dijk) against element
// loops; a triple at exactly theta
// stays zero.
TEST(ThreeIndexMovers, MoveAndGatherAgree) {
  const int nk = 3, nb = 5, na = 1, sK = 2, sB = 2, sA = 3;
  const int nK = 9, nB = 13, nA = 4, k0 = 2, b0 = 1, a0 = 1;
  std::vector<double> kernel(int64_t{nk} * nb * na * sK * sB * sA);
  for (size_t i = 0; i < kernel.size(); ++i) kernel[i] = std::sin(0.7 * i + 0.1);
  const int64_t triple = nk * nb * na;
  // Triple (cb 1, ca 2, ck 0): largest exactly theta.
  const double theta = 0.25;
  double* low = kernel.data() + ((1 * sA + 2) * sK + 0) * triple;
  for (int i = 0; i < triple; ++i) low[i] = i == 3 ? -theta : 0.1 * theta;
  std::vector<double> dense(int64_t{nA} * nB * nK, 0.0);
  mov_VLLL(dense.data(), kernel.data(), nK, nB, nA, k0, theta, b0, a0, nk, nb, na, sK, sB, sA);
  std::vector<double> expect(dense.size(), 0.0);
  for (int cb = 0; cb < sB; ++cb)
    for (int ca = 0; ca < sA; ++ca)
      for (int ck = 0; ck < sK; ++ck)
        for (int mb = 0; mb < nb; ++mb)
          for (int ma = 0; ma < na; ++ma)
            for (int mk = 0; mk < nk; ++mk) {
              if (cb == 1 && ca == 2 && ck == 0) continue;
              const int row = a0 + ca * na + ma, col = b0 + cb * nb + mb, f = k0 + ck * nk + mk;
              expect[(int64_t{row} * nB + col) * nK + f] =
                  kernel[((((int64_t{cb} * sA + ca) * sK + ck) * nb + mb) * na + ma) * nk + mk];
            }
  EXPECT_EQ(dense, expect);
  std::vector<double> back(kernel.size(), -1.0);
  mov_DLLL(dense.data(), back.data(), nK, nB, nA, k0, b0, a0, nk, nb, na, sK, sB, sA);
  for (size_t i = 0; i < kernel.size(); ++i) {
    const bool in_low = int64_t(i) / triple == (1 * sA + 2) * sK + 0;
    EXPECT_EQ(back[i], in_low ? 0.0 : kernel[i]) << i;
  }
}

// vkij_ind then dkij_ind puts back every listed value of each partner and
// leaves the rest of the pair buffers alone; two partners, the second
// holding shells before the first's in the lists.
TEST(ThreeIndexMovers, GatherAndScatterAreInverse) {
  const int32_t fit_first[] = {0, 1, 4, 9, 10};    // 4 fit shells
  const int32_t orb_first[] = {0, 1, 2, 5, 6, 9};  // shells 0-2 on B1, 3-4 on B0
  const int nfs = 4, ns = 5, nfit = 10, n_S = 2;
  const int32_t fit_flags[] = {1, 0, 1, 1}, orb_flags[] = {1, 0, 1, 0, 1};
  const int32_t fit_list[] = {0, 2, 3}, orb_list[] = {0, 2, 4};
  const int Nf = 1 + 5 + 1, No = 1 + 3 + 3;
  struct Partner {
    int first, shells;
  };
  const Partner parts[] = {{3, 2}, {0, 3}};
  std::vector<std::vector<double>> rows(2);
  for (int p = 0; p < 2; ++p) {
    const int nB = orb_first[parts[p].first + parts[p].shells] - orb_first[parts[p].first];
    rows[p].resize(int64_t{n_S} * nB * nfit);
    for (size_t i = 0; i < rows[p].size(); ++i) rows[p][i] = std::cos(1.3 * i + p);
  }
  std::vector<double> gather(n_S * No * Nf, -9.0);
  for (int p = 0; p < 2; ++p)
    vkij_ind(gather.data(), rows[p].data(), fit_flags, orb_flags, fit_first, orb_first, nfs, parts[p].first,
             parts[p].shells, ns, n_S);
  for (double v : gather) EXPECT_NE(v, -9.0);
  for (int p = 0; p < 2; ++p) {
    std::vector<double> back(rows[p].size(), 0.0);
    dkij_ind(gather.data(), back.data(), fit_list, orb_list, fit_first, orb_first, nfit, 3, parts[p].first,
             parts[p].first + parts[p].shells, 3, n_S);
    const int nB = orb_first[parts[p].first + parts[p].shells] - orb_first[parts[p].first];
    for (int mu = 0; mu < n_S; ++mu)
      for (int t = parts[p].first; t < parts[p].first + parts[p].shells; ++t)
        for (int nu = orb_first[t]; nu < orb_first[t + 1]; ++nu)
          for (int F = 0; F < nfs; ++F)
            for (int f = fit_first[F]; f < fit_first[F + 1]; ++f) {
              const int64_t at = (int64_t{mu} * nB + nu - orb_first[parts[p].first]) * nfit + f;
              EXPECT_EQ(back[at], orb_flags[t] && fit_flags[F] ? rows[p][at] : 0.0) << p << mu << nu << f;
            }
  }
}

}  // namespace
}  // namespace qv
