// The three-index records of both writers on 2 and 3 processes: every process's records
// against the unscreened three-index integrals, the counters against what
// each process stored, and a process without atoms (H2 on 3 processes)
// writing its header only; the magnetic records likewise, with the
// antisymmetry of the field derivatives in the two orbital functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "integrals/shell_pairs/pair_list_coulomb.hpp"
#include "three_index_support.hpp"
#include "two_electron_fixture.hpp"

namespace qv {
namespace {

// Runs the three-index writers and their consumers on every process and compares what each process
// stored with integrals computed directly in the test. Each test opens a fresh record store, reads
// both basis sets, makes the atom map and the records, then walks the records with a running
// position that has to follow the stored order exactly. Per-process results are summed onto the
// master, which alone compares the totals. Writers, gradient calls and messages are collective, so
// they stay outside the master branches and every process reaches them in the same order.
class ThreeIndexMpi : public TwoElectron {};

TEST_F(ThreeIndexMpi, EveryProcessStoresItsAtoms) {
  for (const bool by_degree : {false, true})
    for (const auto& atoms : {jk_water(), jk_hydrogen()}) {
      // The store is reopened for each case, so no record of the previous molecule or writer can
      // be read by mistake.
      disk_close();
      char path[] = "";
      disk_open(path, -64);
      const FitBases b = fit_bases(atoms);
      const double tau = 1e-7;
      // The reference drops small terms at a thousandth of tau, here 1e-10, as the writers do.
      // Without the same screening the tight bound on the values in check_fit_records would also
      // measure the dropped terms.
      const std::vector<double> ref = three_index_reference(b.basis, b.fit, 0.001 * tau);
      FitRun r = run_VfffI(b, tau, by_degree);
      const int nat = b.basis->natom;
      // The first Nproc atoms must go to the processes of the same number. From atom Nproc on the
      // entry is compared with itself, so any owner passes: on 2 processes water's third atom may
      // belong to either.
      for (int a = 0; a < nat; ++a) EXPECT_EQ(r.owner[a], a < Nproc ? a : r.owner[a]) << a;
      // The writer's own counter sets how many doubles are read; check_fit_records then requires
      // the lists to use up exactly that many.
      const FitRecords rec = read_fit_records("VMNN", "IMNN", r.integrals[Iproc]);
      const int64_t mine = check_fit_records(rec, ref, b.basis, b.fit, r.owner.data(), r.partners.data(), tau);
      bool owns = false;
      for (int a = 0; a < nat; ++a) owns = owns || r.owner[a] == Iproc;
      // H2 on 3 processes gives atoms 0 and 1 to processes 0 and 1, so process 2 comes here. Its
      // index must end where the first shell block would begin.
      if (!owns) {
        EXPECT_EQ(mine, 0);
        EXPECT_EQ(rec.index.size(), size_t(fit_records::shell_blocks_at(b.basis->nshell, b.fit->nshell)));
      }
      // Each process fills its own slot and the last one, so the sum holds the counts per process
      // followed by the total. Two processes with 10 and 6 values send 10, 0, 10 and 0, 6, 6,
      // which add up to 10, 6, 16.
      std::vector<int64_t> each(Nproc + 1, 0);
      each[Iproc] = mine;
      each[Nproc] = mine;
      mpi_message(each.data(), Nproc + 1, kMsgInt64, 0, '+');
      if (master) {
        EXPECT_EQ(each, r.integrals);
      }
    }
}

// Weights on every process's records; the gradient on the master against
// central differences of the weighted sums of all processes.
TEST_F(ThreeIndexMpi, GradientOfTheWeightedRecords) {
  disk_close();
  char path[] = "";
  disk_open(path, -64);
  const FitBases b = fit_bases(jk_water());
  const double tau = 1e-10;
  FitRun run = run_VfffI(b, tau);
  FitRecords rec = read_fit_records("VMNN", "IMNN", run.integrals[Iproc]);
  // The integrals are replaced by arbitrary weights at the same positions, while the index stays
  // as written. Iproc shifts the phase, so weights credited to the wrong process would change the
  // result.
  for (size_t e = 0; e < rec.values.size(); ++e) rec.values[e] = std::sin(0.37 * e + 0.1 + Iproc);
  if (!rec.values.empty()) disk_write("VMNN", 0, rec.values.data(), 8 * int64_t(rec.values.size()));
  // The same weights spread over [mu][nu][f]; positions this process did not store stay zero and
  // add nothing to its sum.
  const std::vector<double> w = three_index_dense_weights(rec, b.basis, b.fit);
  const double h = 1e-4;
  // Nine entries for three atoms with three coordinates: x / 3 is the atom and x % 3 the
  // direction, so x = 5 moves atom 1 along z.
  std::vector<double> fd(9), g(9, 0.0);
  for (int x = 0; x < 9; ++x)
    fd[x] = (three_index_weighted_sum(b, w, x / 3, x % 3, h) - three_index_weighted_sum(b, w, x / 3, x % 3, -h)) /
            (2 * h);
  // The weighted sum is linear in the weights, so the differences of the single processes add up
  // to the derivative of the full sum.
  mpi_message(fd.data(), 9, kMsgDouble, 0, '+');
  VfffxDI("VMNN", "IMNN", b.basis, b.fit, g.data(), run.owner.data(), tau, run.partners.data(), 0);
  if (master) {
    for (int x = 0; x < 9; ++x) EXPECT_NEAR(g[x], fd[x], 1e-6) << x;
  }
}

// The orbital record of every process against the screened reference
// contracted over the listed functions (lists from the records of VfffI),
// and the way back summed over the processes.
TEST_F(ThreeIndexMpi, OrbitalRecordAndTheWayBack) {
  disk_close();
  char path[] = "";
  disk_open(path, -64);
  const FitBases b = fit_bases(jk_water());
  const double tau = 1e-8;
  const int64_t n = b.basis->nbf, nfit = b.fit->nbf;
  // A first orbital other than 0 shows whether the offset is applied: rows 1 to 3 of C are used
  // and row 0 must not enter.
  const int a0 = 1, nb = 3;
  const std::vector<double> ref = three_index_reference(b.basis, b.fit, 0.001 * tau);
  FitRun run = run_VfffI(b, tau, true);
  const FitRecords rec = read_fit_records("VMNN", "IMNN", run.integrals[Iproc]);
  std::vector<double> C((a0 + nb) * n);
  // The coefficients do not depend on Iproc, so all processes transform with the same orbitals.
  for (size_t e = 0; e < C.size(); ++e) C[e] = std::cos(0.41 * e + 0.2);
  disk_write("Ca", 0, C.data(), 8 * int64_t(C.size()));
  VffoI("Vmno", "Ca", b.basis, b.fit, run.owner.data(), run.partners.data(), tau, a0, nb, 0);
  namespace fr = fit_records;
  const int ns = b.basis->nshell, nfs = b.fit->nshell;
  const int32_t* x = rec.index.data();
  // A byte offset, not an index: the orbital record keeps room for the same 4-byte header words as
  // the index record, and its first shell follows them.
  int64_t at = 4 * fr::shell_blocks_at(ns, nfs);
  std::vector<double> X(nb * n, 0.0);
  double worst = 0.0;
  for (int k = 0; k < x[fr::owned_count_at(ns, nfs)]; ++k) {
    const int S = x[fr::owned_at(ns, nfs) + k];
    const int32_t* blk = x + fr::shell_blocks_at(ns, nfs) + int64_t{k} * fr::shell_block_words(ns, nfs);
    const int ko = blk[fr::orbital_count_at()], kf = blk[fr::fit_count_at(ns)];
    // Every shell starts with nfs + 1 integers, the number of fit shells and then their list. The
    // length is fixed, so the offset advances by all nfs + 1 words even when only kf + 1 of them
    // mean something.
    std::vector<int32_t> stored(nfs + 1);
    disk_read("Vmno", at, stored.data(), 4 * (nfs + 1));
    at += 4 * (nfs + 1);
    EXPECT_EQ(stored[0], kf);
    // Shell lists expanded to function numbers. Their order matters for fs, because column g of
    // the stored block belongs to function fs[g].
    std::vector<int64_t> nus, fs;
    for (int j = 0; j < ko; ++j)
      for (int64_t nu = b.basis->fshell[blk[fr::orbital_list_at() + j]];
           nu < b.basis->fshell[blk[fr::orbital_list_at() + j] + 1]; ++nu)
        nus.push_back(nu);
    for (int j = 0; j < kf; ++j) {
      EXPECT_EQ(stored[1 + j], blk[fr::fit_list_at(ns) + j]);
      for (int64_t f = b.fit->fshell[blk[fr::fit_list_at(ns) + j]]; f < b.fit->fshell[blk[fr::fit_list_at(ns) + j] + 1];
           ++f)
        fs.push_back(f);
    }
    const int64_t Nf = fs.size();
    for (int64_t mu = b.basis->fshell[S]; mu < b.basis->fshell[S + 1]; ++mu) {
      // One block of nb rows and Nf columns for each function mu of the shell. With an empty fit
      // list nothing is read and the offset stays put.
      std::vector<double> P(nb * Nf);
      if (!P.empty()) disk_read("Vmno", at, P.data(), 8 * int64_t(P.size()));
      at += 8 * int64_t(P.size());
      for (int i = 0; i < nb; ++i)
        for (int64_t g = 0; g < Nf; ++g) {
          double want = 0.0;
          // The sum runs over the listed functions only; taking all nu would add integrals the
          // writer left out and miss the 1e-12 bound.
          for (int64_t nu : nus) want += ref[(mu * n + nu) * nfit + fs[g]] * C[(a0 + i) * n + nu];
          worst = std::max(worst, std::fabs(P[i * Nf + g] - want));
          // The way back with the stored numbers: X[i][nu] collects P[i][f] (f|mu nu) over the mu
          // owned here, and the sum over processes below completes it.
          for (int64_t nu : nus) X[i * n + nu] += P[i * Nf + g] * ref[(mu * n + nu) * nfit + fs[g]];
        }
    }
  }
  EXPECT_LE(worst, 1e-12);
  mpi_message(X.data(), nb * n, kMsgDouble, 0, '+');
  // The record has room for all a0 + nb rows, though only the last nb are compared; the read below
  // therefore skips a0 rows of n doubles.
  disk_alloc("Xm", 8 * (a0 + nb) * n);
  VfffDffo("Vmno", "Xm", b.basis, b.fit, run.owner.data(), run.partners.data(), tau, a0, nb, 0);
  if (master) {
    std::vector<double> got(nb * n);
    disk_read("Xm", 8 * a0 * n, got.data(), 8 * nb * n);
    for (int64_t e = 0; e < nb * n; ++e) EXPECT_NEAR(got[e], X[e], 1e-10 * std::max(1.0, std::fabs(X[e]))) << e;
  }
}

// The gradient with weights in the orbital form against central
// differences of the weighted sums of all processes.
TEST_F(ThreeIndexMpi, GradientOfOrbitalWeights) {
  disk_close();
  char path[] = "";
  disk_open(path, -64);
  const FitBases b = fit_bases(jk_water());
  const double tau = 1e-8;
  const int64_t n = b.basis->nbf, nfit = b.fit->nbf;
  const int a0 = 0, nb = 2, nat = b.basis->natom;
  FitRun run = run_VfffI(b, tau, true);
  std::vector<double> C((a0 + nb) * n);
  for (size_t e = 0; e < C.size(); ++e) C[e] = std::cos(0.23 * e + 0.4);
  disk_write("Ca", 0, C.data(), 8 * int64_t(C.size()));
  VffoI("Vmno", "Ca", b.basis, b.fit, run.owner.data(), run.partners.data(), tau, a0, nb, 0);
  // Dense weights W(f, mu, nu) over the partner atoms of each owned shell.
  namespace fr = fit_records;
  const int ns = b.basis->nshell, nfs = b.fit->nshell;
  // W(f, mu, nu) is the sum over i of P_i(mu, f) C_i(nu), which turns the orbital form into
  // weights that three_index_weighted_sum can use.
  std::vector<double> w(n * n * nfit, 0.0);
  int64_t at = 4 * fr::shell_blocks_at(ns, nfs);
  // Atoms and their shells are visited in ascending order, the order of the owned shells in the
  // record. Any other order would put the running offset on the wrong shell.
  for (int a = 0; a < nat; ++a) {
    if (run.owner[a] != Iproc) continue;
    for (int S = b.basis->satom[a]; S < b.basis->satom[a + 1]; ++S) {
      std::vector<int32_t> list(nfs + 1);
      disk_read("Vmno", at, list.data(), 4 * (nfs + 1));
      at += 4 * (nfs + 1);
      std::vector<int64_t> fs;
      for (int j = 0; j < list[0]; ++j)
        for (int64_t f = b.fit->fshell[list[1 + j]]; f < b.fit->fshell[list[1 + j] + 1]; ++f) fs.push_back(f);
      const int64_t Nf = fs.size();
      for (int64_t mu = b.basis->fshell[S]; mu < b.basis->fshell[S + 1]; ++mu) {
        std::vector<double> P(nb * Nf);
        if (!P.empty()) disk_read("Vmno", at, P.data(), 8 * int64_t(P.size()));
        at += 8 * int64_t(P.size());
        // A row of partners ends at its first negative entry, or after nat entries when it is
        // full.
        for (int p = 0; p < nat && run.partners[a * nat + p] >= 0; ++p) {
          const int B = run.partners[a * nat + p];
          // Here nu covers whole partner atoms, not just the listed orbital shells, so pairs whose
          // integrals fell below tau carry weight too.
          for (int64_t nu = b.basis->fatom[B]; nu < b.basis->fatom[B + 1]; ++nu)
            for (int64_t g = 0; g < Nf; ++g)
              for (int i = 0; i < nb; ++i) w[(mu * n + nu) * nfit + fs[g]] += P[i * Nf + g] * C[(a0 + i) * n + nu];
        }
      }
    }
  }
  std::vector<double> fd(9), grad(9, 0.0);
  // The weights stay fixed while the atoms move; only the integrals are differentiated, although P
  // itself was made from integrals.
  for (int x = 0; x < 9; ++x)
    fd[x] = (three_index_weighted_sum(b, w, x / 3, x % 3, 1e-4) - three_index_weighted_sum(b, w, x / 3, x % 3, -1e-4)) /
            2e-4;
  mpi_message(fd.data(), 9, kMsgDouble, 0, '+');
  VffoxDI("Vmno", "Ca", b.basis, b.fit, grad.data(), run.owner.data(), tau, run.partners.data(), a0, nb, 0);
  if (master) {
    for (int x = 0; x < 9; ++x) EXPECT_NEAR(grad[x], fd[x], 1e-6 * std::max(1.0, std::fabs(fd[x]))) << x;
  }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Finds the atom whose shell range holds the shell: with satom starting 0, 6, 9, shell 5 gives
// atom 0 and shell 6 atom 1. Atoms without shells are passed over. The shell must be below the
// last entry of satom, or the search runs off the table.
int atom_of(const BasisBlock* b, int shell) {
  int a = 0;
  while (b->satom[a + 1] <= shell) ++a;
  return a;
}

// Unscreened magnetic blocks of owned shell s with every partner shell t and
// fit shell l: out[t nfs + l][comp][c + n_S nu][f], half the kernel's
// ((B - A) x r) blocks. The pair lists of s's atom
// with each other atom and the fit lists of each atom are built once here.
std::vector<std::vector<double>> magnetic_blocks(const BasisBlock* B, const BasisBlock* F, int s) {
  const int a = atom_of(B, s), nfs = F->nshell;
  const AtomicBasisBlock* A = B->atoms[a];
  const int n_S = B->fshell[s + 1] - B->fshell[s];
  std::vector<std::vector<double>> out(int64_t{B->nshell} * nfs);
  for (int b = 0; b < B->natom; ++b) {
    const AtomicBasisBlock* Bb = B->atoms[b];
    PrimitivePair** pairs;
    int32_t* counts;
    // A threshold of 0.0 keeps the small primitive pairs, so these blocks can judge what the
    // writer dropped. The prod call needs the lists made by the set call, here and for the fit
    // lists.
    setdbbij(&pairs, &counts, A, Bb, B->xyz + 3 * a, B->xyz + 3 * b, 0.0, 1, 4);
    prodbbhij(pairs, A, Bb, B->xyz + 3 * a, B->xyz + 3 * b);
    for (int k = 0; k < F->natom; ++k) {
      const AtomicBasisBlock* K = F->atoms[k];
      PrimitivePair** fits;
      int32_t* fcounts;
      setdbk(&fits, &fcounts, K, F->xyz + 3 * k, 0, 1);
      prodbk(fits, K, F->xyz + 3 * k);
      for (int t = B->satom[b]; t < B->satom[b + 1]; ++t)
        for (int l = F->satom[k]; l < F->satom[k + 1]; ++l) {
          const int n_T = B->fshell[t + 1] - B->fshell[t], nk = F->fshell[l + 1] - F->fshell[l];
          // In the pair lists the shells of A run fastest. If A has 6 shells, its third shell with
          // the second shell of the other atom is list 1 * 6 + 2 = 8.
          const int list = (t - B->satom[b]) * A->ns + s - B->satom[a], fl = l - F->satom[k];
          std::vector<double>& block = out[int64_t{t} * nfs + l];
          block.assign(3 * int64_t{n_S} * n_T * nk, 0.0);
          Vakahij(block.data(), fits[fl], pairs[list], fcounts[fl], counts[list], nk, n_S * n_T);
          for (double& x : block) x *= 0.5;  // the London pair's field derivative
        }
      arena_free(fits);
    }
    arena_free(pairs);
  }
  return out;
}

// The magnetic records on 2 and 3 processes: every stored value against
// the unscreened blocks, a block above tau is always listed, pairs on one
// atom have no field derivative (R_nu - R_mu = 0), the values of all
// processes are antisymmetric in the two orbital functions, and the
// counters are what the processes stored. NVbb gives vrrmap1nn's table and
// totals for the same estimates.
TEST_F(ThreeIndexMpi, MagneticRecords) {
  for (const auto& atoms : {jk_water(), jk_hydrogen()}) {
    disk_close();
    char path[] = "";
    disk_open(path, -64);
    const FitBases b = fit_bases(atoms);
    const BasisBlock *B = b.basis, *F = b.fit;
    const double tau = 1e-7;
    const int ns = B->nshell, nfs = F->nshell, nat = B->natom;
    const int64_t n = B->nbf, nfit = F->nbf;
    // Counts cannot be negative, so an entry that a call leaves unset shows up in the comparisons.
    std::vector<int64_t> integrals(Nproc + 1, -7), blocks(Nproc + 1, -7);
    VabbhI("VhMNN", "IhMNN", "Qh", B, F, integrals.data(), tau, blocks.data());

    // The plan: NVbb against vrrmap1nn on the written estimates.
    std::vector<double> Q(int64_t{ns} * (ns + 1) / 2);
    // The estimates are read on the master and sent to the others, so all processes plan from
    // identical numbers.
    if (master) disk_read("Qh", 0, Q.data(), 8 * int64_t(Q.size()));
    mpi_message(Q.data(), int64_t(Q.size()), kMsgDouble, 0, 'b');
    std::vector<int32_t> owner(nat, -7), owner2(nat, -7), partners(int64_t{nat} * nat);
    std::vector<int64_t> sp(Nproc + 1, -7), fp(Nproc + 1, -7), sp2(Nproc + 1, -7), fp2(Nproc + 1, -7);
    NVbb(Q.data(), B->fshell, B->satom, owner.data(), sp.data(), fp.data(), tau, ns, nat);
    vrrmap1nn(Q.data(), B->fshell, B->satom, partners.data(), owner2.data(), sp2.data(), tau, fp2.data(), ns, nat);
    EXPECT_EQ(owner, owner2);
    for (int p = 0; p < Nproc; ++p) {
      EXPECT_EQ(sp[p], sp2[p]);
      EXPECT_EQ(fp[p], fp2[p]);
    }

    // This process's records.
    const int64_t header = fit_records::shell_blocks_at(ns, nfs);
    // The number of owned shells is read first because the length of the whole index depends on
    // it.
    int32_t m = 0;
    disk_read("IhMNN", 4 * fit_records::owned_count_at(ns, nfs), &m, 4);
    std::vector<int32_t> index(fit_records::index_words(ns, nfs, m));
    disk_read("IhMNN", 0, index.data(), 4 * int64_t(index.size()));
    EXPECT_EQ(index[0], ns);
    EXPECT_EQ(index[1], nfs);
    // Two different sizes are kept. The writer's counter is compared with counted, which leaves
    // out the functions of the owned shell, while stored includes them and sizes the read. For a
    // shell of 3 functions with No = 10 and Nf = 20, counted grows by 600 and stored by 1800.
    int64_t counted = 0, stored = 0, blocks_here = 0;
    for (int i = 0; i < m; ++i) {
      const int32_t* blk = index.data() + header + i * fit_records::shell_block_words(ns, nfs);
      const int s = index[fit_records::owned_at(ns, nfs) + i];
      int64_t No = 0, Nf = 0;
      // A shell block holds the orbital count at word 0 with its list from word 1, and the fit
      // count at word ns + 1 with its list from word ns + 2.
      for (int j = 0; j < blk[0]; ++j) No += B->fshell[blk[1 + j] + 1] - B->fshell[blk[1 + j]];
      for (int j = 0; j < blk[ns + 1]; ++j) Nf += F->fshell[blk[ns + 2 + j] + 1] - F->fshell[blk[ns + 2 + j]];
      counted += 3 * No * Nf;
      stored += (B->fshell[s + 1] - B->fshell[s]) * 3 * No * Nf;
      blocks_here += int64_t{blk[0]} * blk[ns + 1];
    }
    std::vector<double> values(std::max<int64_t>(stored, 1));
    if (stored > 0) disk_read("VhMNN", 0, values.data(), 8 * stored);

    std::vector<double> dense(3 * n * n * nfit, 0.0);  // [comp][mu][nu][f], this process's rows
    int64_t at = 0;
    for (int i = 0; i < m; ++i) {
      const int32_t* blk = index.data() + header + i * fit_records::shell_block_words(ns, nfs);
      const int s = index[fit_records::owned_at(ns, nfs) + i];
      const int n_S = B->fshell[s + 1] - B->fshell[s];
      std::vector<int> listed_t(ns, 0), listed_l(nfs, 0);
      for (int j = 0; j < blk[0]; ++j) listed_t[blk[1 + j]] = 1;
      for (int j = 0; j < blk[ns + 1]; ++j) listed_l[blk[ns + 2 + j]] = 1;
      // Every block above tau is listed; the stored values are the blocks'.
      const std::vector<std::vector<double>> refs = magnetic_blocks(B, F, s);
      for (int t = 0; t < ns; ++t)
        for (int l = 0; l < nfs; ++l) {
          const std::vector<double>& ref = refs[int64_t{t} * nfs + l];
          double top = 0.0;
          for (double x : ref) top = std::max(top, std::fabs(x));
          // The check goes one way only: a listed t and a listed l may still meet in a block below
          // tau. The factor 1.001 spares blocks so close to tau that rounding decides.
          if (top > 1.001 * tau) {
            EXPECT_TRUE(listed_t[t] && listed_l[l]) << s << " " << t << " " << l;
          }
        }
      // The record runs over c, component, nu and f, with f fastest, and the position advances by
      // one per value, so these loops must keep that nesting.
      for (int c = 0; c < n_S; ++c)
        for (int comp = 0; comp < 3; ++comp)
          for (int j = 0; j < blk[0]; ++j) {
            const int t = blk[1 + j], n_T = B->fshell[t + 1] - B->fshell[t];
            for (int nu = 0; nu < n_T; ++nu)
              for (int q = 0; q < blk[ns + 1]; ++q) {
                const int l = blk[ns + 2 + q], nk = F->fshell[l + 1] - F->fshell[l];
                const std::vector<double>& ref = refs[int64_t{t} * nfs + l];
                for (int f = 0; f < nk; ++f) {
                  const double v = values[at++];
                  // The reference block has nu outside c, unlike the record. For n_S = 3, n_T = 1,
                  // nk = 5, component 1, c = 2, nu = 0 and f = 4 the index is (3 + 2) * 5 + 4 =
                  // 29.
                  const double want = ref[(int64_t{comp} * n_S * n_T + c + int64_t{n_S} * nu) * nk + f];
                  ASSERT_NEAR(v, want, 1e-10 * std::max(1.0, std::fabs(want)));
                  if (atom_of(B, s) == atom_of(B, t)) {
                    EXPECT_NEAR(v, 0.0, 1e-13);
                  }
                  dense[((comp * n + B->fshell[s] + c) * n + B->fshell[t] + nu) * nfit + F->fshell[l] + f] = v;
                }
              }
          }
    }
    EXPECT_EQ(at, stored);
    bool owns = false;
    for (int a = 0; a < nat; ++a) owns = owns || owner[a] == Iproc;
    if (!owns) {
      EXPECT_EQ(m, 0);
      EXPECT_EQ(stored, 0);
    }
    std::vector<int64_t> each(Nproc + 1, 0), each_blocks(Nproc + 1, 0);
    each[Iproc] = each[Nproc] = counted;
    each_blocks[Iproc] = each_blocks[Nproc] = blocks_here;
    mpi_message(each.data(), Nproc + 1, kMsgInt64, 0, '+');
    mpi_message(each_blocks.data(), Nproc + 1, kMsgInt64, 0, '+');
    // Each process filled only the rows of its own shells and left the rest zero, so the sum
    // assembles the full array.
    mpi_message(dense.data(), int64_t(dense.size()), kMsgDouble, 0, '+');
    if (master) {
      EXPECT_EQ(each, integrals);
      EXPECT_EQ(each_blocks, blocks);
      double worst = 0.0, largest = 0.0;
      for (int comp = 0; comp < 3; ++comp)
        for (int64_t mu = 0; mu < n; ++mu)
          for (int64_t nu = 0; nu < n; ++nu)
            for (int64_t f = 0; f < nfit; ++f) {
              const double x = dense[((comp * n + mu) * n + nu) * nfit + f];
              const double y = dense[((comp * n + nu) * n + mu) * nfit + f];
              // For an antisymmetric pair x + y vanishes. The bound is tau and not rounding error
              // because one of the two may have been left out as small, and so be 0, while its
              // partner was stored.
              worst = std::max(worst, std::fabs(x + y));
              largest = std::max(largest, std::fabs(x));
            }
      EXPECT_LE(worst, tau);
      // An array of zeros would pass the antisymmetry check, so at least one value of real size is
      // required.
      EXPECT_GT(largest, 0.01);
    }
  }
}

}  // namespace
}  // namespace qv
