// Water in cc-pVDZ with the cc-pVDZ-JKFIT fit set of data/basis.lib, the
// three-index integrals (f|mu nu) of every fit function and orbital pair
// computed shell triple by shell triple without screening, and a check of
// this process's three-index records against them.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "integrals/shell_pairs/one_centre_hermite.hpp"
#include "integrals/shell_pairs/pair_hermite.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "integrals/shell_pairs/three_index.hpp"
#include "integrals/two_electron/two_electron.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "support/basis_support.hpp"

namespace qv {

// Bohr; geometry of the reference water of the two-electron tests.
inline std::vector<TestAtom> jk_water() {
  const char* set = "cc-pVDZ&cc-pVDZ-JKFIT";
  return {
      {8, 0.0, 0.0, 0.0, set}, {1, 0.0, 1.4344192748, 1.1106460690, set}, {1, 0.0, -1.4344192748, 1.1106460690, set}};
}
inline std::vector<TestAtom> jk_hydrogen() {
  const char* set = "cc-pVDZ&cc-pVDZ-JKFIT";
  return {{1, 0.0, 0.0, 0.0, set}, {1, 0.0, 0.0, 1.4, set}};
}

struct FitBases {
  MoleculeBlock* molecule;
  BasisBlock* basis;
  BasisBlock* fit;
};

// On a fresh record store (collective): "Basis" and "Basis2" read on every process.
inline FitBases fit_bases(const std::vector<TestAtom>& atoms) {
  FitBases b;
  b.molecule = test_molecule(atoms);
  int32_t nucleus = -1;
  if (master) {
    testing::internal::CaptureStdout();
    inpbas(QV_DATA_DIR "/basis.lib", "basis", "Basis", "Molecule", "Nbasis", nullptr, 137.0359895, &nucleus, 0, 0, 0,
           -1);
    inpbas(QV_DATA_DIR "/basis.lib", "basis2", "Basis2", "Molecule", "Nfit", nullptr, 137.0359895, &nucleus, 0, 0, 0,
           -1);
    testing::internal::GetCapturedStdout();
  }
  b.basis = rdbas(1, "Basis", b.molecule);
  b.fit = rdbas(1, "Basis2", b.molecule);
  return b;
}

// ref[(mu n + nu) nfit + f], triple by triple; theta > 0 screens as the
// writers do (primitive pairs and kernel at theta, shell triples whose
// largest value is not above theta dropped), 0 screens nothing.
inline std::vector<double> three_index_reference(const BasisBlock* B, const BasisBlock* F, double theta = 0.0) {
  const int64_t n = B->nbf, nfit = F->nbf;
  std::vector<double> ref(n * n * nfit, 0.0);
  for (int a = 0; a < B->natom; ++a)
    for (int b = 0; b < B->natom; ++b)
      for (int k = 0; k < F->natom; ++k) {
        const AtomicBasisBlock *A = B->atoms[a], *Bb = B->atoms[b], *K = F->atoms[k];
        const double *RA = B->xyz + 3 * a, *RB = B->xyz + 3 * b, *RK = F->xyz + 3 * k;
        for (int la = 0; la <= A->lmax; ++la)
          for (int lb = 0; lb <= Bb->lmax; ++lb)
            for (int lk = 0; lk <= K->lmax; ++lk) {
              const int sA = A->nsl[la], sB = Bb->nsl[lb], sK = K->nsl[lk];
              if (A->ns == 0 || Bb->ns == 0 || K->ns == 0 || sA == 0 || sB == 0 || sK == 0) continue;
              const int na = 2 * la + 1, nb = 2 * lb + 1, nk = 2 * lk + 1;
              PrimitivePair *pl = nullptr, *fl = nullptr;
              int32_t np = 0, nf = 0;
              std::vector<double> out(int64_t{sA} * sB * sK * na * nb * nk, 0.0);
              setdLL(&pl, &np, A, Bb, RA, RB, theta, la, lb, 0, 1);
              if (np == 0) continue;
              prodLL(pl, A, Bb, RA, RB, np, la, lb);
              setdL(&fl, &nf, K, RK, lk, 1);
              prodL(fl, nf, K, RK, lk);
              add_VLLL(out.data(), fl, pl, K, A, Bb, RA, RB, Threshold(theta), nf, np, lk, la, lb);
              arena_free(pl);
              for (int cb = 0; cb < sB; ++cb)
                for (int ca = 0; ca < sA; ++ca)
                  for (int ck = 0; ck < sK; ++ck) {
                    double big = 0.0;
                    const int64_t t0 = ((int64_t{cb} * sA + ca) * sK + ck) * na * nb * nk;
                    for (int64_t x = 0; x < int64_t{na} * nb * nk; ++x) big = std::max(big, std::fabs(out[t0 + x]));
                    if (theta > 0.0 && !(big > theta)) continue;
                    for (int mb = 0; mb < nb; ++mb)
                      for (int ma = 0; ma < na; ++ma)
                        for (int mk = 0; mk < nk; ++mk) {
                          const int64_t mu = B->fatom[a] + A->fshell[A->fsl[la] + ca] + ma;
                          const int64_t nu = B->fatom[b] + Bb->fshell[Bb->fsl[lb] + cb] + mb;
                          const int64_t f = F->fatom[k] + K->fshell[K->fsl[lk] + ck] + mk;
                          ref[(mu * n + nu) * nfit + f] =
                              out[(((((int64_t{cb} * sA + ca) * sK + ck) * nb + mb) * na + ma) * nk) + mk];
                        }
                  }
            }
      }
  return ref;
}

// ref[(mu n + nu) nfit + f] = (f|mu nu) of the four-component density: the
// matrices J_f = V4bbaNN(e_f), all fit functions in one call, unscreened.
inline std::vector<double> four_reference(const FitBases& b) {
  const int64_t n = b.basis->nbf, nfit = b.fit->nbf, np = n * (n + 1) / 2;
  std::vector<double> unit(nfit * nfit, 0.0), J(nfit * np, 0.0), ref(n * n * nfit);
  for (int64_t f = 0; f < nfit; ++f) unit[f * nfit + f] = 1.0;
  V4bbaNN(J.data(), unit.data(), b.basis, b.fit, static_cast<int>(nfit), 1, 0.0);
  for (int64_t mu = 0; mu < n; ++mu)
    for (int64_t nu = 0; nu < n; ++nu) {
      const int64_t p = mu >= nu ? mu * (mu + 1) / 2 + nu : nu * (nu + 1) / 2 + mu;
      for (int64_t f = 0; f < nfit; ++f) ref[(mu * n + nu) * nfit + f] = J[f * np + p];
    }
  return ref;
}

// One process's records read back.
struct FitRecords {
  std::vector<int32_t> index;
  std::vector<double> values;
};

inline FitRecords read_fit_records(const char* values, const char* index, int64_t value_count) {
  FitRecords r;
  const int64_t ns = disk_read_int32(index);
  int32_t head[2];
  disk_read(index, 0, head, 8);
  const int64_t nfs = head[1];
  int32_t m = 0;
  disk_read(index, 4 * fit_records::owned_count_at(ns, nfs), &m, 4);
  r.index.resize(fit_records::index_words(ns, nfs, m));
  disk_read(index, 0, r.index.data(), 4 * int64_t(r.index.size()));
  r.values.resize(value_count);
  if (value_count > 0) disk_read(values, 0, r.values.data(), 8 * value_count);
  return r;
}

// Checks one process's records against the reference made with the
// writers' screening: header, owned shells, lists (listed exactly when a
// value exceeds tau), values. Returns
// the number of doubles the records hold.
inline int64_t check_fit_records(const FitRecords& r, const std::vector<double>& ref, const BasisBlock* B,
                                 const BasisBlock* F, const int32_t* owner, const int32_t* partners, double tau) {
  namespace fr = fit_records;
  const int ns = B->nshell, nfs = F->nshell;
  const int64_t n = B->nbf, nfit = F->nbf;
  const int32_t* x = r.index.data();
  EXPECT_EQ(x[0], ns);
  EXPECT_EQ(x[1], nfs);
  for (int s = 0; s <= ns; ++s) EXPECT_EQ(x[fr::orbital_table_at() + s], B->fshell[s]);
  for (int s = 0; s <= nfs; ++s) EXPECT_EQ(x[fr::fit_table_at(ns) + s], F->fshell[s]);
  std::vector<int> owned;
  for (int a = 0; a < B->natom; ++a)
    if (owner[a] == Iproc)
      for (int s = B->satom[a]; s < B->satom[a + 1]; ++s) owned.push_back(s);
  const int m = x[fr::owned_count_at(ns, nfs)];
  EXPECT_EQ(m, int(owned.size()));
  if (m != int(owned.size())) return -1;
  std::vector<int> atom_of(ns);
  for (int a = 0; a < B->natom; ++a)
    for (int s = B->satom[a]; s < B->satom[a + 1]; ++s) atom_of[s] = a;
  int64_t pos = 0;
  for (int i = 0; i < m; ++i) {
    const int S = owned[i];
    EXPECT_EQ(x[fr::owned_at(ns, nfs) + i], S);
    const int32_t* blk = x + fr::shell_blocks_at(ns, nfs) + int64_t{i} * fr::shell_block_words(ns, nfs);
    const int ko = blk[fr::orbital_count_at()], kf = blk[fr::fit_count_at(ns)];
    const int32_t *ol = blk + fr::orbital_list_at(), *fl = blk + fr::fit_list_at(ns);
    std::vector<char> on_partner(ns, 0), olisted(ns, 0), flisted(nfs, 0);
    const int a = atom_of[S];
    for (int j = 0; j < B->natom && partners[int64_t{a} * B->natom + j] >= 0; ++j)
      for (int t = B->satom[partners[int64_t{a} * B->natom + j]]; t < B->satom[partners[int64_t{a} * B->natom + j] + 1];
           ++t)
        on_partner[t] = 1;
    for (int k = 0; k < ko; ++k) {
      if (k > 0) {
        EXPECT_LT(ol[k - 1], ol[k]);
      }
      olisted[ol[k]] = 1;
    }
    for (int k = 0; k < kf; ++k) {
      if (k > 0) {
        EXPECT_LT(fl[k - 1], fl[k]);
      }
      flisted[fl[k]] = 1;
    }
    // Largest |value| of each orbital shell and each fit shell against S.
    std::vector<double> omax(ns, 0.0), fmax(nfs, 0.0);
    for (int t = 0; t < ns; ++t) {
      if (!on_partner[t]) continue;
      for (int64_t mu = B->fshell[S]; mu < B->fshell[S + 1]; ++mu)
        for (int64_t nu = B->fshell[t]; nu < B->fshell[t + 1]; ++nu)
          for (int G = 0; G < nfs; ++G)
            for (int64_t f = F->fshell[G]; f < F->fshell[G + 1]; ++f) {
              const double v = std::fabs(ref[(mu * n + nu) * nfit + f]);
              omax[t] = std::max(omax[t], v);
              fmax[G] = std::max(fmax[G], v);
            }
    }
    const double slack = 1e-9 * tau + 1e-14;
    for (int t = 0; t < ns; ++t) {
      if (olisted[t]) {
        EXPECT_TRUE(on_partner[t] && omax[t] > tau - slack) << S << " " << t << " " << omax[t];
      }
      if (!olisted[t]) {
        EXPECT_LE(omax[t], tau + slack) << S << " " << t;
      }
    }
    for (int G = 0; G < nfs; ++G) {
      if (flisted[G]) {
        EXPECT_GT(fmax[G], tau - slack) << S << " " << G;
      }
      if (!flisted[G]) {
        EXPECT_LE(fmax[G], tau + slack) << S << " " << G;
      }
    }
    // Values in the stored order. A pair of atoms both owned here is
    // computed once, so the second atom's block may hold 0 where the
    // first atom's lists left a value out (it is at most tau there).
    int64_t No = 0, Nf = 0;
    for (int k = 0; k < ko; ++k) No += B->fshell[ol[k] + 1] - B->fshell[ol[k]];
    for (int k = 0; k < kf; ++k) Nf += F->fshell[fl[k] + 1] - F->fshell[fl[k]];
    double worst = 0.0;
    for (int64_t mu = B->fshell[S]; mu < B->fshell[S + 1]; ++mu)
      for (int k = 0; k < ko; ++k)
        for (int64_t nu = B->fshell[ol[k]]; nu < B->fshell[ol[k] + 1]; ++nu)
          for (int g = 0; g < kf; ++g)
            for (int64_t f = F->fshell[fl[g]]; f < F->fshell[fl[g] + 1]; ++f) {
              EXPECT_LT(pos, int64_t(r.values.size()));
              if (pos >= int64_t(r.values.size())) return -1;
              const double got = r.values[pos++], want = ref[(mu * n + nu) * nfit + f];
              if (!(got == 0.0 && std::fabs(want) <= tau + slack)) worst = std::max(worst, std::fabs(got - want));
            }
    EXPECT_LE(worst, 1e-13) << "shell " << S;
  }
  EXPECT_EQ(pos, int64_t(r.values.size()));
  return pos;
}

}  // namespace qv

namespace qv {

// Estimates, map and a writer (collective) with the plan's counters.
struct FitRun {
  std::vector<int32_t> owner, partners;
  std::vector<int64_t> shell_pairs, function_pairs, integrals, blocks;
};

// by_degree: VfffI_L1.
inline FitRun run_VfffI(const FitBases& b, double tau, bool by_degree = false) {
  FitRun r;
  const int nsh = b.basis->nshell, nat = b.basis->natom;
  std::vector<double> Q(int64_t{nsh} * (nsh + 1) / 2 + 1);
  QffNN(b.basis, Q.data(), tau);
  r.owner.assign(nat, -7);
  r.partners.assign(int64_t{nat} * nat, -7);
  r.shell_pairs.assign(Nproc + 1, -7);
  r.function_pairs.assign(Nproc + 1, -7);
  vrrmap1nn(Q.data(), b.basis->fshell, b.basis->satom, r.partners.data(), r.owner.data(), r.shell_pairs.data(), tau,
            r.function_pairs.data(), nsh, nat);
  r.integrals = r.function_pairs;
  r.blocks = r.shell_pairs;
  (by_degree ? VfffI_L1 : VfffI)("VMNN", "IMNN", b.basis, b.fit, r.owner.data(), r.partners.data(), tau,
                                 r.integrals.data(), r.blocks.data(), 0);
  return r;
}

// Gradient checks: the weights of one process's records.
// Dense weights [mu][nu][f] at the stored positions of the records.
inline std::vector<double> three_index_dense_weights(const FitRecords& r, const BasisBlock* B, const BasisBlock* F) {
  namespace fr = fit_records;
  const int ns = B->nshell, nfs = F->nshell;
  const int64_t n = B->nbf, nfit = F->nbf;
  std::vector<double> w(n * n * nfit, 0.0);
  const int32_t* x = r.index.data();
  int64_t pos = 0;
  for (int i = 0; i < x[fr::owned_count_at(ns, nfs)]; ++i) {
    const int S = x[fr::owned_at(ns, nfs) + i];
    const int32_t* blk = x + fr::shell_blocks_at(ns, nfs) + int64_t{i} * fr::shell_block_words(ns, nfs);
    const int ko = blk[fr::orbital_count_at()], kf = blk[fr::fit_count_at(ns)];
    const int32_t *ol = blk + fr::orbital_list_at(), *fl = blk + fr::fit_list_at(ns);
    for (int64_t mu = B->fshell[S]; mu < B->fshell[S + 1]; ++mu)
      for (int k = 0; k < ko; ++k)
        for (int64_t nu = B->fshell[ol[k]]; nu < B->fshell[ol[k] + 1]; ++nu)
          for (int g = 0; g < kf; ++g)
            for (int64_t f = F->fshell[fl[g]]; f < F->fshell[fl[g] + 1]; ++f)
              w[(mu * n + nu) * nfit + f] = r.values[pos++];
  }
  return w;
}

// sum w ref over the basis moved by h along coordinate c of atom a.
inline double three_index_weighted_sum(const FitBases& b, const std::vector<double>& w, int a, int c, double h) {
  b.basis->xyz[3 * a + c] += h;
  if (b.fit->xyz != b.basis->xyz) b.fit->xyz[3 * a + c] += h;
  const std::vector<double> ref = three_index_reference(b.basis, b.fit);
  b.basis->xyz[3 * a + c] -= h;
  if (b.fit->xyz != b.basis->xyz) b.fit->xyz[3 * a + c] -= h;
  double s = 0.0;
  for (size_t e = 0; e < w.size(); ++e) s += w[e] * ref[e];
  return s;
}

}  // namespace qv
