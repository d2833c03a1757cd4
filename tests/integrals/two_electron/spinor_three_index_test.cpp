// The two-spinor three-index records of V44fffI, on every process count the
// MPI runner gives: the index and value records read back equal the
// add_V44LLL values of every atom triple placed by hand (a dense reference
// [mu spinor][nu spinor][f]), every value of modulus above tau is stored and
// none at or below it alone keeps a shell; the spinor table ends at twice
// the function count. On a spin-free basis without small sets the spinor
// blocks are a unitary transform of the scalar ones times the 2 x 2
// identity, so the stored |values|^2 sum to twice those of VfffI (records
// of the scalar kind on the same plan). The movers and index helpers are
// checked through these records, also with partner rows in another order
// (the lists cover all partners at once, ascending).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "integrals/shell_pairs/coulomb_types.hpp"
#include "integrals/shell_pairs/four_component_three_index.hpp"
#include "integrals/shell_pairs/one_centre_hermite.hpp"
#include "integrals/shell_pairs/pair_hermite.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "integrals/two_electron/fit_integral_records.hpp"
#include "integrals/two_electron/spinor_three_index_integrals.hpp"
#include "integrals/two_electron/three_index_integrals.hpp"
#include "runtime/message.hpp"
#include "support/atomic_support.hpp"
#include "two_electron_fixture.hpp"

namespace qv {
namespace {

namespace fr = fit_records;

// Fixture that holds the orbital basis b_, the fit basis f_ and the atom distribution, and
// compares records on disk with a dense array. The order of calls matters: sets() changes the
// coefficients that both reference() and V44fffI read, so it has to run before either. The record
// names are reused by successive V44fffI calls, so check_records() must read one run before the
// next is written.
class SpinorThreeIndex : public TwoElectron {
 protected:
  void SetUp() override {
    TwoElectron::SetUp();
    m_ = test_molecule({{8, 0.1, -0.2, 0.3, "STO-3G"}, {1, 1.9, 0.4, -0.5, "STO-3G"}, {6, -0.6, 1.7, 1.2, "STO-3G"}});
    // Shells 0 to 5 are O s, p, d, H s and C s, p. They hold 9 + 1 + 4 = 14 functions, hence 28
    // spinors.
    b_ = staged_basis(
        {{staged_shell(0, {5.0, 1.1}, {0.4, 0.7}), staged_shell(1, {0.9}, {1.0}), staged_shell(2, {0.7}, {1.0})},
         {staged_shell(0, {1.3, 0.4}, {0.6, 0.5})},
         {staged_shell(0, {0.8}, {1.0}), staged_shell(1, {1.2, 0.5}, {0.5, 0.6})}},
        m_->xyz);
    // Shells 0 to 7 hold 9 + 4 + 9 = 22 functions. The two s shells on the third atom give one
    // class with two fit shells, so the fit-shell stride in the kernel output is exercised too.
    f_ = staged_basis({{staged_shell(0, {4.0}, {1.0}), staged_shell(1, {1.5}, {1.0}), staged_shell(2, {1.0}, {1.0})},
                       {staged_shell(0, {0.9}, {1.0}), staged_shell(1, {0.6}, {1.0})},
                       {staged_shell(0, {2.2}, {1.0}), staged_shell(0, {0.5}, {1.0}), staged_shell(3, {0.8}, {1.0})}},
                      m_->xyz);
    // Atoms are dealt out in turn: two processes give owners 0, 1, 0. With more than three
    // processes the later ranks own no atom and must still handle an empty record.
    owner_.resize(3);
    for (int a = 0; a < 3; ++a) owner_[a] = a % Nproc;
    // Three partner atoms for each of the three atoms, one row after another.
    partners_ = {0, 1, 2, 0, 1, 2, 0, 1, 2};
  }
  // Small sets f (c1 + 0.05 (k % 3)); sets 3 and 4 f3, f4 times 1 and 2 for l > 0.
  void sets(double f, double f3, double f4) {
    for (int a = 0; a < b_->natom; ++a) {
      AtomicBasisBlock* x = b_->atoms[a];
      for (int p = 0; p < x->np; ++p)
        for (int sh = 0; sh < x->ns; ++sh) {
          const int64_t k = int64_t{p} * x->ns + sh;
          // Zero coefficients stay zero, so a shell gains no primitive it lacked. The k % 3 shift
          // keeps c2 from being a plain multiple of c1. For c1 = 0.5, k = 4 and f = 0.3, c2 is 0.3
          // (0.5 + 0.05) = 0.165; with l > 0 and f4 = 0.7, c4 is then 0.1155.
          x->c2[k] = x->c1[k] != 0.0 ? f * (x->c1[k] + 0.05 * (k % 3)) : 0.0;
          const bool s = x->lshell[sh] == 0;
          x->c3[k] = s ? x->c1[k] : f3 * x->c1[k];
          x->c4[k] = s ? x->c2[k] : f4 * x->c2[k];
        }
    }
  }
  // Dense reference [mu spinor][nu spinor][f] complex from add_V44LLL.
  std::vector<double> reference() const {
    const int64_t nsp = 2 * int64_t{b_->nbf}, nf = f_->nbf;
    std::vector<double> R(2 * nsp * nsp * nf, 0.0);
    // Both orders of an atom pair are computed, without using any symmetry between mu and nu, so
    // each row of R is complete by itself.
    for (int i = 0; i < b_->natom; ++i)
      for (int A = 0; A < b_->natom; ++A) {
        const AtomicBasisBlock *Ai = b_->atoms[i], *BA = b_->atoms[A];
        for (int l = 0; l <= Ai->lmax; ++l)
          for (int k = 0; k <= BA->lmax; ++k) {
            PrimitivePair* list = nullptr;
            int32_t np = 0;
            // The zero cutoffs here and in add_V44LLL keep the reference independent of the tau
            // under test.
            setdLL(&list, &np, Ai, BA, b_->xyz + 3 * i, b_->xyz + 3 * A, 0.0, l, k, 2, 5);
            if (np == 0) continue;
            prod44LL(list, Ai, BA, b_->xyz + 3 * i, b_->xyz + 3 * A, np, l, k);
            for (int K = 0; K < f_->natom; ++K) {
              const AtomicBasisBlock* FK = f_->atoms[K];
              for (int lk = 0; lk <= FK->lmax; ++lk) {
                PrimitivePair* fl = nullptr;
                int32_t nfl = 0;
                setdL(&fl, &nfl, FK, f_->xyz + 3 * K, lk, 1);
                if (nfl == 0) continue;
                prodL(fl, nfl, FK, f_->xyz + 3 * K, lk);
                const int sK = FK->nsl[lk], sA = Ai->nsl[l], sB = BA->nsl[k];
                const int nk = 2 * lk + 1, na = 4 * l + 2, nb = 4 * k + 2;
                // A fresh zero-filled buffer for each class, so the values copied below belong to
                // this atom triple alone.
                std::vector<double> out(2 * int64_t{sK} * sA * sB * nk * na * nb);
                add_V44LLL(out.data(), fl, list, FK, Ai, BA, Threshold(0.0), nfl, np, lk, l, k);
                // e runs through out in step with the six loops, so their nesting must match the
                // kernel's layout: fit component fastest, then the spinors of a and b, then the
                // shells of K, i and A. Swapping two loops would put values in the wrong places
                // without changing the count.
                int64_t e = 0;
                for (int cb = 0; cb < sB; ++cb)
                  for (int ca = 0; ca < sA; ++ca)
                    for (int ck = 0; ck < sK; ++ck)
                      for (int ib = 0; ib < nb; ++ib)
                        for (int ia = 0; ia < na; ++ia)
                          for (int mk = 0; mk < nk; ++mk, e += 2) {
                            // Each function gives two spinors, so a shell's spinors start at twice
                            // its function offset. The C p shell is shell 4 + 1 = 5 with offset
                            // 11, and takes mu = 22 to 27, the last of the 28.
                            const int64_t mu = 2 * b_->fshell[b_->satom[i] + Ai->fsl[l] + ca] + ia;
                            const int64_t nu = 2 * b_->fshell[b_->satom[A] + BA->fsl[k] + cb] + ib;
                            const int64_t f = f_->fshell[f_->satom[K] + FK->fsl[lk] + ck] + mk;
                            R[2 * ((mu * nsp + nu) * nf + f)] = out[e];
                            R[2 * ((mu * nsp + nu) * nf + f) + 1] = out[e + 1];
                          }
                arena_free(fl);
              }
            }
            arena_free(list);
          }
      }
    return R;
  }
  // Reads this process's records against R; returns the sum of |v|^2 stored.
  double check_records(const std::vector<double>& R, double tau) const {
    const int ns = b_->nshell, nfs = f_->nshell;
    const int64_t nsp = 2 * int64_t{b_->nbf}, nf = f_->nbf;
    // Everything ahead of the per-shell blocks is read at once: the sizes, both offset tables, and
    // the count and list of owned shells.
    std::vector<int32_t> head(fr::shell_blocks_at(ns, nfs));
    disk_read("IMNN4", 0, head.data(), 4 * int64_t(head.size()));
    EXPECT_EQ(head[0], ns);
    EXPECT_EQ(head[1], nfs);
    const int32_t* sf = head.data() + fr::orbital_table_at();
    const int32_t* ff = head.data() + fr::fit_table_at(ns);
    EXPECT_EQ(sf[ns], nsp);
    const int m = head[fr::owned_count_at(ns, nfs)];
    std::vector<int> covered(nsp * nsp * nf, 0);
    std::vector<int32_t> blk(fr::shell_block_words(ns, nfs));
    // Byte position in the value record, which is summed up from the block sizes. The shells
    // therefore have to be visited in the order of the owned list.
    int64_t at = 0;
    double sum = 0.0;
    for (int o = 0; o < m; ++o) {
      const int s = head[fr::owned_at(ns, nfs) + o];
      // Finds the atom whose shell range contains s, to confirm that this process was given that
      // atom.
      int atom = 0;
      while (b_->satom[atom + 1] <= s) ++atom;
      EXPECT_EQ(owner_[atom], Iproc);
      // Index blocks have a fixed length whatever their lists hold, so block o is found by
      // multiplication, unlike the values.
      disk_read("IMNN4", 4 * (fr::shell_blocks_at(ns, nfs) + o * fr::shell_block_words(ns, nfs)), blk.data(),
                4 * int64_t(blk.size()));
      const int ko = blk[fr::orbital_count_at()], kf = blk[fr::fit_count_at(ns)];
      std::vector<int64_t> nus, fs;
      for (int t = 0; t < ko; ++t) {
        const int sh = blk[fr::orbital_list_at() + t];
        if (t > 0) {
          EXPECT_LT(blk[fr::orbital_list_at() + t - 1], sh);
        }
        for (int p = sf[sh]; p < sf[sh + 1]; ++p) nus.push_back(p);
      }
      for (int t = 0; t < kf; ++t) {
        const int F = blk[fr::fit_list_at(ns) + t];
        for (int f = ff[F]; f < ff[F + 1]; ++f) fs.push_back(f);
      }
      const int64_t P = nus.size(), K = fs.size(), na = sf[s + 1] - sf[s];
      // The lists are exactly the shells with a value of modulus above tau.
      std::vector<int> want_o(ns, 0), want_f(nfs, 0), got_o(ns, 0), got_f(nfs, 0);
      for (int t = 0; t < ko; ++t) got_o[blk[fr::orbital_list_at() + t]] = 1;
      for (int t = 0; t < kf; ++t) got_f[blk[fr::fit_list_at(ns) + t]] = 1;
      for (int t = 0; t < ns; ++t)
        for (int F = 0; F < nfs; ++F)
          for (int64_t mu = sf[s]; mu < sf[s + 1]; ++mu)
            for (int64_t nu = sf[t]; nu < sf[t + 1]; ++nu)
              for (int64_t f = ff[F]; f < ff[F + 1]; ++f) {
                // One value above tau marks both its orbital shell and its fit shell. The stored
                // block is the product of the two lists, so it may also hold small values: if only
                // pairs (1, 2) and (3, 5) pass, (1, 5) and (3, 2) are stored as well.
                const int64_t r = (mu * nsp + nu) * nf + f;
                if (std::hypot(R[2 * r], R[2 * r + 1]) > tau) want_o[t] = want_f[F] = 1;
              }
      EXPECT_EQ(got_o, want_o) << "shell " << s << " tau " << tau;
      EXPECT_EQ(got_f, want_f) << "shell " << s << " tau " << tau;
      // Kept at two doubles or more so that an empty block still has a buffer; the read is then
      // skipped and the position does not move.
      std::vector<double> v(std::max<int64_t>(2, 2 * na * P * K));
      if (P * K > 0) disk_read("VMNN4", at, v.data(), 16 * na * P * K);
      at += 16 * na * P * K;
      for (int64_t c = 0; c < na; ++c)
        for (int64_t p = 0; p < P; ++p)
          for (int64_t q = 0; q < K; ++q) {
            const int64_t mu = sf[s] + c, e = 2 * ((c * P + p) * K + q);
            const int64_t r = (mu * nsp + nus[p]) * nf + fs[q];
            // The tolerance grows with the threshold: 1e-13 at tau 0, about 2e-4 at tau 0.2.
            EXPECT_NEAR(v[e], R[2 * r], 1e-3 * tau + 1e-13);
            EXPECT_NEAR(v[e + 1], R[2 * r + 1], 1e-3 * tau + 1e-13);
            covered[r] = 1;
            sum += v[e] * v[e] + v[e + 1] * v[e + 1];
          }
    }
    // Every value above tau of an owned row is stored.
    int64_t owned_rows = 0;
    // Walks full rows of R, including shells left out of the lists, so a large value that was
    // never written is caught here.
    for (int o = 0; o < m; ++o) {
      const int s = head[fr::owned_at(ns, nfs) + o];
      for (int64_t mu = sf[s]; mu < sf[s + 1]; ++mu, ++owned_rows)
        for (int64_t r = mu * nsp * nf; r < (mu + 1) * nsp * nf; ++r)
          if (!covered[r]) {
            EXPECT_LE(std::hypot(R[2 * r], R[2 * r + 1]), tau);
          }
    }
    int64_t rows = owned_rows;
    // Summed over processes, the owned rows must number 28: a missing shell lowers the sum and a
    // repeated one raises it. Each process has to get here, even one that owns nothing.
    mpi_message(&rows, 1, kMsgInt64, 0, '+');
    if (master) {
      EXPECT_EQ(rows, nsp);
    }
    // This process's share only; a caller that needs the full norm must sum it over processes.
    return sum;
  }
  BasisBlock* f_ = nullptr;
  std::vector<int32_t> owner_, partners_;
};

TEST_F(SpinorThreeIndex, RecordsReadBackEqualTheKernelValues) {
  sets(0.3, 1.3, 0.7);
  const std::vector<double> R = reference();
  double largest = 0.0;
  for (size_t k = 0; k < R.size(); ++k) largest = std::max(largest, std::fabs(R[k]));
  // Guards against a vacuous comparison of zeros.
  ASSERT_GT(largest, 1e-2);
  for (const double tau : {0.0, 1e-3, 3e-2, 0.2}) {
    std::vector<int64_t> integrals(Nproc + 1, 0), blocks(Nproc + 1, 0);
    V44fffI("VMNN4", "IMNN4", b_, f_, owner_.data(), partners_.data(), tau, integrals.data(), blocks.data());
    check_records(R, tau);
    if (master) {
      int64_t sum = 0;
      // The first Nproc entries are counts per process and the last is their total.
      for (int p = 0; p < Nproc; ++p) sum += integrals[p];
      EXPECT_EQ(sum, integrals[Nproc]) << tau;
      EXPECT_GT(integrals[Nproc], 0);
    }
  }
  // tau at the largest modulus: nothing is above it, every block is empty.
  double top = 0.0;
  // The modulus is taken over real and imaginary part together, as in check_records(), whereas the
  // check above looked at single components. The comparison there is strict, so the largest value
  // itself does not pass.
  for (size_t k = 0; k < R.size(); k += 2) top = std::max(top, std::hypot(R[k], R[k + 1]));
  {
    std::vector<int64_t> integrals(Nproc + 1, 0), blocks(Nproc + 1, 0);
    V44fffI("VMNN4", "IMNN4", b_, f_, owner_.data(), partners_.data(), top, integrals.data(), blocks.data());
    check_records(R, top);
    if (master) {
      EXPECT_EQ(integrals[Nproc], 0);
      EXPECT_EQ(blocks[Nproc], 0);
    }
  }
  // Partners in any order: the lists still cover all of them, ascending.
  partners_ = {2, 0, 1, 1, 2, 0, 0, 2, 1};
  std::vector<int64_t> integrals(Nproc + 1, 0), blocks(Nproc + 1, 0);
  V44fffI("VMNN4", "IMNN4", b_, f_, owner_.data(), partners_.data(), 1e-3, integrals.data(), blocks.data());
  // R is still valid, since reference() does not use the partner rows.
  check_records(R, 1e-3);
}

TEST_F(SpinorThreeIndex, SpinFreeBasisHoldsTwiceTheScalarNorm) {
  // With f = 0 sets 2 and 4 vanish and set 3 equals set 1.
  sets(0.0, 1.0, 1.0);
  const std::vector<double> R = reference();
  std::vector<int64_t> integrals(Nproc + 1, 0), blocks(Nproc + 1, 0);
  V44fffI("VMNN4", "IMNN4", b_, f_, owner_.data(), partners_.data(), 0.0, integrals.data(), blocks.data());
  // At tau 0 the lists leave out only shells whose values are zero, so the sum of squares is
  // complete.
  double spinor = check_records(R, 0.0);
  // The scalar records of the same owned rows.
  std::vector<int64_t> plain(Nproc + 1, 0), pblocks(Nproc + 1, 0);
  VfffI("VMNN", "IMNN", b_, f_, owner_.data(), partners_.data(), 0.0, plain.data(), pblocks.data(), 0);
  const int ns = b_->nshell, nfs = f_->nshell;
  // Sized for the case that this process owns all ns shells, because the real count is known only
  // after the header is read.
  std::vector<int32_t> words(fr::index_words(ns, nfs, ns));
  const int m = [&] {
    std::vector<int32_t> head(fr::shell_blocks_at(ns, nfs));
    disk_read("IMNN", 0, head.data(), 4 * int64_t(head.size()));
    return head[fr::owned_count_at(ns, nfs)];
  }();
  // Reads just the m blocks that belong to this process, not the full size of the buffer.
  disk_read("IMNN", 0, words.data(), 4 * fr::index_words(ns, nfs, m));
  int64_t n = 0;
  for (int o = 0; o < m; ++o) {
    const int s = words[fr::owned_at(ns, nfs) + o];
    const int32_t* blk = words.data() + fr::shell_blocks_at(ns, nfs) + o * fr::shell_block_words(ns, nfs);
    int64_t P = 0, K = 0;
    for (int t = 0; t < blk[fr::orbital_count_at()]; ++t) {
      const int sh = blk[fr::orbital_list_at() + t];
      P += b_->fshell[sh + 1] - b_->fshell[sh];
    }
    for (int t = 0; t < blk[fr::fit_count_at(ns)]; ++t) {
      const int F = blk[fr::fit_list_at(ns) + t];
      K += f_->fshell[F + 1] - f_->fshell[F];
    }
    // Only the total length is needed: the blocks follow each other without gaps, and a sum of
    // squares does not depend on their order.
    n += (b_->fshell[s + 1] - b_->fshell[s]) * P * K;
  }
  std::vector<double> v(std::max<int64_t>(n, 1));
  if (n > 0) disk_read("VMNN", 0, v.data(), 8 * n);
  double scalar = 0.0;
  for (int64_t k = 0; k < n; ++k) scalar += v[k] * v[k];
  // Both norms are partial until summed over processes, so they are compared only afterwards.
  mpi_message(&spinor, 1, kMsgDouble, 0, '+');
  mpi_message(&scalar, 1, kMsgDouble, 0, '+');
  if (master) {
    EXPECT_GT(scalar, 1e-2);
    // A scalar value x becomes x times the 2 x 2 identity, whose squares sum to 2 x^2, and a
    // unitary transform keeps that sum: x = 0.3 gives 0.18 against 0.09.
    EXPECT_NEAR(spinor, 2.0 * scalar, 1e-12 * scalar);
  }
}

}  // namespace
}  // namespace qv
