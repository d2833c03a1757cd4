// The atomic guess driver on small molecules built from the shipped library
// (cc-pVDZ with its fit set): identical atoms give identical blocks and
// fit coefficients, a ghost atom is solved but counts for nothing, the
// header totals and offsets follow the blocks, the fitted densities sum the
// atoms' own fits, "fit" = 0 writes no fitted density, and a fit set with
// more s functions than any fixed bound is handled.
#include "molecule/atomic/atomic_guess.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "molecule/molecule_basis/atom_options.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "support/scratch_dir.hpp"
#include "support/test_numbers.hpp"

namespace qv {
namespace {

using qv_test::kC;
const std::string kLibraryPath = std::string(QV_DATA_DIR) + "/basis.lib";

struct GuessRun {
  std::vector<int> z;
  const char* theory = "DFT";  // DFT: atomic SCF; HF: diagonalisation only
  int fit = 'F';
  int four = 0;
  std::string library = kLibraryPath;
  const char* label = "cc-pVDZ";
};

class AtomicGuess : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{256} << 20, 0);
    char path[] = "";
    disk_open(path, -64);
    deck_ = scratch_.write("deck.in", "");
    ASSERT_FALSE(deck_.empty());
    ASSERT_NE(std::freopen(deck_.c_str(), "r", stdin), nullptr);
  }
  void TearDown() override {
    disk_close();
  }

  // The records the theory input leaves for the guess, then atwfn.
  static std::string prepare_and_run(const GuessRun& r, int print = 0) {
    disk_close();  // records keep their first size: every run starts afresh
    char path[] = "";
    disk_open(path, -64);
    const int n = static_cast<int>(r.z.size());
    AtomEntry* e = arena_alloc<AtomEntry>(n);
    std::memset(e, 0, sizeof(AtomEntry) * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      e[i].xyz[2] = 6.0 * i;
      e[i].z = r.z[i];
      e[i].fragmult = 1;
      for (int k = 0; k < kMolMaxBond; ++k) e[i].bonds[k] = -1;
      std::snprintf(e[i].setname, sizeof e[i].setname, "%s", r.label);
    }
    MoleculeBlock* m = mol_conv(e, n, n);
    for (int i = 0; i < n; ++i) m->charge[i] = std::max(r.z[i], 0);
    wrmol(rec::kMolecule, m);
    arena_free(m);

    testing::internal::CaptureStdout();
    inpatm("Atoms", rec::kMolecule, r.theory);
    int32_t nucleus = -1;
    inpbas(r.library.c_str(), "basis", "Basis", rec::kMolecule, "Nbasis", "n_basis", kC, &nucleus, r.four, 0, 0, -1);
    if (r.fit != 0)
      inpbas(r.library.c_str(), "basis2", "Basis2", rec::kMolecule, "Nfit", "n_fit", 0.0, nullptr, 0, 1, 1, -1);
    testing::internal::GetCapturedStdout();
    const int32_t necp[2] = {0, 0};
    disk_write("Necp", 0, necp, sizeof necp);
    disk_write_int32(rec::kFour, r.four);
    disk_write_int32(rec::kFit, r.fit);
    disk_write_int32("fitxc", 0);
    FunctionalDescriptor f{};
    f.zero[0] = 7.62939453125e-06;  // defaults of a functional without Becke exchange
    f.zero[1] = 6.103515625e-05;
    f.rho_floor = kRhoFloor;
    EXPECT_EQ(xcname(&f, "HF"), 0);
    disk_write(kFunctionalRecord, 0, &f, sizeof f);

    testing::internal::CaptureStdout();
    atwfn(print);
    return testing::internal::GetCapturedStdout();
  }

  static BasisBlock* basis(const char* record = "Basis") {
    MoleculeBlock* m = rdmol(0, rec::kMolecule);
    return rdbas(0, record, m);  // freed with m by the caller's arena_free(m)
  }

  static std::vector<double> fitted(const char* record) {
    std::vector<double> v(static_cast<size_t>(disk_read_int32("Nfit")));
    disk_read(record, 0, v.data(), 8 * static_cast<int64_t>(v.size()));
    return v;
  }

  test::ScratchDir scratch_{"qv_atomic_guess"};
  std::string deck_;
};

// The stored part of a block that the guess writes.
std::vector<double> solution(const AtomicBasisBlock* b) {
  std::vector<double> v(b->orb, b->orb + static_cast<size_t>(b->nf) * b->nf);
  v.insert(v.end(), b->eorb, b->eorb + b->nf);
  v.insert(v.end(), b->occ, b->occ + b->nf);
  return v;
}

TEST_F(AtomicGuess, IdenticalAtomsGiveIdenticalBlocksAndFits) {
  prepare_and_run({{6}});
  MoleculeBlock* m1 = rdmol(0, rec::kMolecule);
  const BasisBlock* one = rdbas(0, "Basis", m1);
  const std::vector<double> single = solution(one->atoms[0]);
  const AtomicBasisBlock a = *one->atoms[0];
  const std::vector<double> single_fit = fitted("atomic_d");
  arena_free(m1);

  prepare_and_run({{6, 6}});
  MoleculeBlock* m = rdmol(0, rec::kMolecule);
  const BasisBlock* two = rdbas(0, "Basis", m);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(solution(two->atoms[i]), single);
    EXPECT_EQ(two->atoms[i]->nmin, a.nmin);
    EXPECT_EQ(two->atoms[i]->ncore, a.ncore);
    EXPECT_EQ(two->atoms[i]->lval, a.lval);
  }
  // Carbon: 1s core, 2s and 2p valence: 1 core and 5 minimal functions.
  EXPECT_EQ(a.ncore, 1);
  EXPECT_EQ(a.nmin, 5);
  EXPECT_EQ(a.lval, 1);
  EXPECT_EQ(two->nmin, 10);
  EXPECT_EQ(two->ncore, 2);
  EXPECT_EQ(two->nval, 8);  // (lval + 1)^2 per atom
  EXPECT_EQ(two->fmin[0], 0);
  EXPECT_EQ(two->fmin[1], 5);
  EXPECT_EQ(two->fmin[2], 10);

  const std::vector<double> d = fitted("atomic_d");
  const std::vector<double> da = fitted("da");
  const std::vector<double> db = fitted("db");
  ASSERT_EQ(d.size(), 2 * single_fit.size());
  for (size_t k = 0; k < single_fit.size(); ++k) {
    EXPECT_EQ(d[k], single_fit[k]);
    EXPECT_EQ(d[k + single_fit.size()], single_fit[k]);
  }
  for (size_t k = 0; k < d.size(); ++k) {
    EXPECT_EQ(da[k], 0.5 * d[k]);
    EXPECT_EQ(db[k], 0.5 * d[k]);
  }
  arena_free(m);
}

// Only s fit functions receive coefficients; the fitted charge of the
// neutral atom: the coefficients times the s functions' integrals sum to
// the electrons (the Coulomb fit conserves charge when an s function can
// carry it).
TEST_F(AtomicGuess, FitCoefficientsOnlyOnSFunctions) {
  prepare_and_run({{8}});
  MoleculeBlock* m = rdmol(0, rec::kMolecule);
  const BasisBlock* fit = rdbas(0, "Basis2", m);
  const std::vector<double> d = fitted("atomic_d");
  const AtomicBasisBlock* f = fit->atoms[0];
  double charge = 0.0;
  bool nonzero_s = false;
  for (int s = 0; s < f->ns; ++s) {
    const int l = f->lshell[s];
    for (int k = f->fshell[s]; k < f->fshell[s + 1]; ++k) {
      if (l != 0) {
        EXPECT_EQ(d[static_cast<size_t>(k)], 0.0) << "shell " << s;
        continue;
      }
      nonzero_s = nonzero_s || d[static_cast<size_t>(k)] != 0.0;
      double integral = 0.0;  // of sum_p c1 exp(-a r^2) over space
      for (int p = 0; p < f->np; ++p) integral += f->c1[p * f->ns + s] * std::pow(M_PI / f->exps[p], 1.5);
      charge += d[static_cast<size_t>(k)] * integral;
    }
  }
  EXPECT_TRUE(nonzero_s);
  EXPECT_NEAR(charge, 8.0, 1e-2);  // the s fit functions of cc-pVDZ-JKFIT carry it to 5e-3
  arena_free(m);
}

// A ghost atom is solved with |Z| electrons and its density enters
// "atomic_d", but it reports no minimal or core functions and adds nothing
// to the totals.
TEST_F(AtomicGuess, GhostAtom) {
  prepare_and_run({{6}});
  const std::vector<double> carbon_fit = fitted("atomic_d");
  prepare_and_run({{6, -6}});
  MoleculeBlock* m = rdmol(0, rec::kMolecule);
  const BasisBlock* b = rdbas(0, "Basis", m);
  EXPECT_EQ(b->atoms[1]->nmin, 0);
  EXPECT_EQ(b->atoms[1]->ncore, 0);
  EXPECT_EQ(b->atoms[1]->lval, -1);
  EXPECT_EQ(solution(b->atoms[1]), solution(b->atoms[0]));
  EXPECT_EQ(b->nmin, b->atoms[0]->nmin);
  EXPECT_EQ(b->ncore, b->atoms[0]->ncore);
  EXPECT_EQ(b->nval, 4);
  EXPECT_EQ(b->fmin[2], b->fmin[1]);
  const std::vector<double> d = fitted("atomic_d");
  for (size_t k = 0; k < carbon_fit.size(); ++k) EXPECT_EQ(d[k + carbon_fit.size()], carbon_fit[k]);
  arena_free(m);
}

TEST_F(AtomicGuess, NoFitBasisWritesNoFittedDensity) {
  const std::string out = prepare_and_run({{8, 1}, "HF", 0});
  for (const char* r : {"atomic_d", "da", "db"}) EXPECT_EQ(disk_inquire(r), 0) << r;
  MoleculeBlock* m = rdmol(0, rec::kMolecule);
  const BasisBlock* b = rdbas(0, "Basis", m);
  // Oxygen 1s core with 2s2p valence; hydrogen 1s valence.
  EXPECT_EQ(b->atoms[0]->ncore, 1);
  EXPECT_EQ(b->atoms[0]->nmin, 5);
  EXPECT_EQ(b->atoms[1]->ncore, 0);
  EXPECT_EQ(b->atoms[1]->nmin, 1);
  EXPECT_EQ(b->nmin, 6);
  // Occupations per component: O 1s 2, 2s 2, 2p 4/3; H 1s 1.
  const AtomicBasisBlock* o = b->atoms[0];
  std::vector<double> occ(o->occ, o->occ + o->nf);
  std::sort(occ.rbegin(), occ.rend());
  EXPECT_EQ(occ[0], 2.0);
  EXPECT_EQ(occ[1], 2.0);
  EXPECT_DOUBLE_EQ(occ[2], 4.0 / 3.0);
  EXPECT_DOUBLE_EQ(occ[4], 4.0 / 3.0);
  EXPECT_EQ(occ[5], 0.0);
  EXPECT_EQ(b->atoms[1]->occ[0], 1.0);
  // Nothing printed with the print flag 0 but the timer's line.
  EXPECT_EQ(out.find("atomic solutions"), std::string::npos);
  arena_free(m);
}

TEST_F(AtomicGuess, PrintsTheSolutions) {
  const std::string out = prepare_and_run({{2, 1}, "HF", 0}, 1);
  EXPECT_NE(out.find(" atomic solutions:\n    1 He\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\n    2  H\n"), std::string::npos) << out;
}

// The stored orbitals are orthonormal in the atom's overlap metric, with
// the core range lowest: C^T S C = 1 over the block's functions.
TEST_F(AtomicGuess, StoredOrbitalsAreOrthonormal) {
  prepare_and_run({{8}});
  MoleculeBlock* m = rdmol(0, rec::kMolecule);
  const BasisBlock* b = rdbas(0, "Basis", m);
  const AtomicBasisBlock* o = b->atoms[0];
  // Overlap of two functions of the block: same l and component only.
  auto overlap = [&](int s, int t) {
    const int l = o->lshell[s];
    double v = 0.0;
    for (int p = 0; p < o->np; ++p)
      for (int q = 0; q < o->np; ++q)
        v += o->c1[p * o->ns + s] * o->c1[q * o->ns + t] * 2.0 * M_PI * std::tgamma(l + 1.5) *
             std::pow(o->exps[p] + o->exps[q], -(l + 1.5));
    return v;
  };
  const int nf = o->nf;
  std::vector<int> shell_of(static_cast<size_t>(nf)), comp(static_cast<size_t>(nf));
  for (int s = 0; s < o->ns; ++s)
    for (int k = o->fshell[s]; k < o->fshell[s + 1]; ++k) {
      shell_of[static_cast<size_t>(k)] = s;
      comp[static_cast<size_t>(k)] = k - o->fshell[s];
    }
  for (int i = 0; i < nf; ++i)
    for (int j = 0; j <= i; ++j) {
      double v = 0.0;
      for (int p = 0; p < nf; ++p)
        for (int q = 0; q < nf; ++q) {
          const int s = shell_of[static_cast<size_t>(p)], t = shell_of[static_cast<size_t>(q)];
          if (o->lshell[s] != o->lshell[t] || comp[static_cast<size_t>(p)] != comp[static_cast<size_t>(q)]) continue;
          v += o->orb[i * nf + p] * o->orb[j * nf + q] * overlap(s, t);
        }
      EXPECT_NEAR(v, i == j ? 1.0 : 0.0, 1e-9) << i << " " << j;
    }
  // The 1s core of oxygen is the lowest orbital of all.
  EXPECT_EQ(o->ncore, 1);
  for (int k = 1; k < nf; ++k) EXPECT_LT(o->eorb[0], o->eorb[k]);
  arena_free(m);
}

// A fit set with 70 s functions on one atom (more than any fixed bound):
// all of them receive coefficients, which carry the atom's two electrons.
TEST_F(AtomicGuess, ManySFitFunctions) {
  std::string lib;
  {
    FILE* in = std::fopen(kLibraryPath.c_str(), "r");
    ASSERT_NE(in, nullptr);
    char buf[4096];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, in)) > 0) lib.append(buf, got);
    std::fclose(in);
  }
  constexpr int kShells = 70;
  std::string extra = "$basis2\ndefault = def2-SVP\nset = ETS\n2 70\n";
  for (int k = 0; k < kShells; ++k) {
    char line[64];
    std::snprintf(line, sizeof line, "0 1\n  %.10e 1.0\n", 0.02 * std::pow(1.45, k));
    extra += line;
  }
  const size_t at = lib.find("$basis2\ndefault = def2-SVP\n");
  ASSERT_NE(at, std::string::npos);
  lib.replace(at, 27, extra);
  const std::string path = scratch_.write("guess.lib", lib);
  GuessRun r{{2}};
  r.library = path;
  r.label = "cc-pVDZ&ETS";
  prepare_and_run(r);

  const std::vector<double> d = fitted("atomic_d");
  ASSERT_EQ(d.size(), static_cast<size_t>(kShells));
  MoleculeBlock* m = rdmol(0, rec::kMolecule);
  const BasisBlock* fit = rdbas(0, "Basis2", m);
  const AtomicBasisBlock* f = fit->atoms[0];
  double charge = 0.0;
  int nonzero = 0;
  for (int s = 0; s < f->ns; ++s) {
    double integral = 0.0;
    for (int p = 0; p < f->np; ++p) integral += f->c1[p * f->ns + s] * std::pow(M_PI / f->exps[p], 1.5);
    charge += d[static_cast<size_t>(f->fshell[s])] * integral;
    nonzero += d[static_cast<size_t>(f->fshell[s])] != 0.0;
  }
  EXPECT_EQ(nonzero, kShells);
  EXPECT_NEAR(charge, 2.0, 1e-4);
  arena_free(m);
}

}  // namespace
}  // namespace qv
