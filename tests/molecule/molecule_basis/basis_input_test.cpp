// Basis input and the Basis records, on water (oxygen 3s2p1d = 14 functions,
// each hydrogen 2s1p = 5): the companion records, the block layout against
// the size formula worked out by hand, per-atom copies with their own
// pointers, unit norms of every contracted function checked with the
// closed-form Gaussian overlap and Coulomb integrals computed here, the
// fit-basis metrics, coordinates taken from the molecule given to rdbas,
// the summary line, the library-form print read back, the parameter list
// of basvar, and the refusals. Library files are temporary files.
#include "molecule/molecule_basis/basis_input.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "molecule/molecule_basis/molecule_record.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "support/scratch_dir.hpp"
#include "support/stop_expect.hpp"
#include "support/test_numbers.hpp"

namespace qv {
namespace {

using qv_test::kPi;
using qv_test::kC;

using qv_test::overlap;

using qv_test::coulomb;

// Self-overlap (metric 0) or Coulomb self-energy (metric 1) of shell s.
double norm_of(const AtomicBasisBlock* b, int s, int metric) {
  const int l = b->lshell[s];
  double n = 0.0;
  for (int p = 0; p < b->np; ++p)
    for (int q = 0; q < b->np; ++q)
      n += b->c1[p * b->ns + s] * b->c1[q * b->ns + s] *
           (metric == 0 ? overlap(l, b->exps[p], b->exps[q]) : coulomb(l, b->exps[p], b->exps[q]));
  return n;
}

// Oxygen: 3 s, 2 p, 1 d shells; hydrogen: 2 s, 1 p. The "basis2" group
// holds fit sets for the alternatives A and B.
const char* const kLibrary =
    "$basis\n"
    " 8 6\n"
    "  0 3\n   5484.67 0.00183\n   825.23 0.0139\n   188.05 0.0684\n"
    "  0 1\n   52.96 1.0\n"
    "  0 1\n   0.5 1.0\n"
    "  1 2\n   15.5 0.07\n   3.6 0.16\n"
    "  1 1\n   0.9 1.0\n"
    "  2 1\n   0.8 1.0\n"
    " 1 3\n"
    "  0 2\n   13.0 0.2\n   2.0 0.3\n"
    "  0 1\n   0.3 1.0\n"
    "  1 1\n   0.75 1.0\n"
    "$end\n"
    "$basis2\n"
    " set = A\n 8 1\n 0 1\n 99.0 1.0\n 1 1\n 0 1\n 99.0 1.0\n"
    " set = B\n"
    " 8 3\n 0 2\n 20.0 0.5\n 4.0 0.5\n 1 1\n 2.0 1.0\n 2 2\n 3.0 0.4\n 0.6 0.6\n"
    " 1 2\n 0 1\n 5.0 1.0\n 1 2\n 1.0 0.7\n 0.2 0.3\n"
    "$end\n";

// Water in bohr; labels per atom.
void write_water(const char* record, const char* label, double shift = 0.0) {
  AtomEntry* e = arena_alloc<AtomEntry>(3);
  std::memset(e, 0, 3 * sizeof *e);
  const double xyz[3][3] = {{0.0, 0.0, 0.2217}, {0.0, 1.4309, -0.8867}, {0.0, -1.4309, -0.8867}};
  const int z[3] = {8, 1, 1};
  for (int i = 0; i < 3; ++i) {
    for (int c = 0; c < 3; ++c) e[i].xyz[c] = xyz[i][c] + shift;
    e[i].z = z[i];
    e[i].fragmult = 1;
    for (int s = 0; s < kMolMaxBond; ++s) e[i].bonds[s] = -1;
    std::snprintf(e[i].setname, sizeof e[i].setname, "%s", label);
  }
  MoleculeBlock* m = mol_conv(e, 3, 3);
  wrmol(record, m);
  arena_free(m);
}

class BasisInput : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 26, 0);
    char path[] = "";
    disk_open(path, -64);
    library_ = scratch_.write("basis.lib", kLibrary);
    write_water("Molecule", "");
  }
  void TearDown() override {
    disk_close();
  }
  // The orbital basis of water as the theory input builds it.
  void orbital(int print = -1) {
    int32_t nucleus = -1;
    inpbas(library_.c_str(), "basis", "Basis", "Molecule", "Nbasis", "n_basis", kC, &nucleus, 0, 0, 0, print);
  }
  test::ScratchDir scratch_{"qv_basis_in"};
  std::string library_;
};

TEST_F(BasisInput, WaterRecordsAndLayout) {
  testing::internal::CaptureStdout();
  orbital();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n Basis set input: '" + library_ + "'\n");
  int32_t nbasis = 0;
  disk_read("Nbasis", 0, &nbasis, 4);
  EXPECT_EQ(nbasis, 24);
  int32_t offsets[4] = {};
  disk_read("n_basis", 0, offsets, sizeof offsets);
  EXPECT_EQ(offsets[0], 0);
  EXPECT_EQ(offsets[1], 14);
  EXPECT_EQ(offsets[2], 19);
  EXPECT_EQ(offsets[3], 24);

  MoleculeBlock* m = rdmol(1, "Molecule");
  BasisBlock* b = rdbas(1, "Basis", m);
  ASSERT_NE(b, nullptr);
  int32_t stored = 0;
  disk_read("Basis", 0, &stored, 4);
  EXPECT_EQ(stored, b->size);
  EXPECT_EQ(b->natom, 3);
  EXPECT_EQ(b->nshell, 12);
  EXPECT_EQ(b->nbf, 24);
  EXPECT_EQ(b->lmax, 2);
  EXPECT_EQ(b->nfmax, 14);
  EXPECT_EQ(b->type, 0);
  EXPECT_EQ(b->c, kC);
  EXPECT_EQ(b->nmin, 0);
  EXPECT_EQ(b->xyz, m->xyz);

  // Size by hand: 128 + 8 (2 floor((n+2)/2) + n) + blocks + 4 (5n + 6 + shells).
  const AtomicBasisBlock* o = b->atoms[0];
  const AtomicBasisBlock* h1 = b->atoms[1];
  const AtomicBasisBlock* h2 = b->atoms[2];
  EXPECT_EQ(b->size, 128 + 8 * (4 + 3) + o->size + 2 * h1->size + 4 * (15 + 6 + 12));
  const char* base = reinterpret_cast<const char*>(b);
  EXPECT_EQ(reinterpret_cast<const char*>(b->atoms), base + 128);
  EXPECT_EQ(reinterpret_cast<const char*>(o), base + 128 + 8 * 4);
  EXPECT_EQ(reinterpret_cast<const char*>(h1), reinterpret_cast<const char*>(o) + o->size);
  EXPECT_EQ(reinterpret_cast<const char*>(b->atoms[3]), reinterpret_cast<const char*>(h2) + h2->size);
  EXPECT_EQ(reinterpret_cast<const char*>(b->r2max), reinterpret_cast<const char*>(b->atoms[3]));
  EXPECT_EQ(reinterpret_cast<const char*>(b->fatom), reinterpret_cast<const char*>(b->r2max) + 24);
  EXPECT_EQ(b->fmin, b->fatom + 4);
  EXPECT_EQ(b->f2atom, b->fmin + 4);
  EXPECT_EQ(b->satom, b->f2atom + 4);
  EXPECT_EQ(b->fshell, b->satom + 4);
  EXPECT_EQ(reinterpret_cast<const char*>(b->fshell + 13 + 4), base + b->size);  // n + 1 spare at the end

  // Two copies of the hydrogen block at different addresses, each with its
  // own pointers and the same contents.
  EXPECT_NE(h1, h2);
  EXPECT_EQ(reinterpret_cast<const char*>(h2->exps), reinterpret_cast<const char*>(h2) + 240);
  EXPECT_EQ(reinterpret_cast<const char*>(h1->exps), reinterpret_cast<const char*>(h1) + 240);
  EXPECT_EQ(std::memcmp(h1->exps, h2->exps, static_cast<size_t>(h1->size - 240)), 0);
  EXPECT_EQ(o->np, 9);
  EXPECT_EQ(o->ns, 6);
  EXPECT_EQ(o->nf, 14);
  EXPECT_EQ(h1->nf, 5);

  const int32_t satom[] = {0, 6, 9, 12};
  const int32_t f2[] = {0, 196, 221, 246};
  for (int i = 0; i <= 3; ++i) {
    EXPECT_EQ(b->fatom[i], offsets[i]);
    EXPECT_EQ(b->satom[i], satom[i]);
    EXPECT_EQ(b->f2atom[i], f2[i]);
    EXPECT_EQ(b->fmin[i], 0);
  }
  // Per-shell offsets: O s s s p p d, H s s p, H s s p.
  const int32_t fshell[] = {0, 1, 2, 3, 6, 9, 14, 15, 16, 19, 20, 21, 24};
  for (int k = 0; k <= 12; ++k) EXPECT_EQ(b->fshell[k], fshell[k]) << k;

  // Extents for eps 1e-14: -ln(eps) / smallest exponent.
  EXPECT_NEAR(b->r2max[0], -std::log(1e-14) / 0.5, 1e-12);
  EXPECT_NEAR(b->r2max[1], -std::log(1e-14) / 0.3, 1e-12);
  EXPECT_NEAR(o->r2[0], -std::log(1e-14) / 0.5, 1e-12);
  EXPECT_NEAR(bfsiz(b, 1e-14), std::sqrt(-std::log(1e-14) / 0.3), 1e-12);

  // Every contracted function has unit self-overlap.
  for (int i = 0; i < 3; ++i)
    for (int s = 0; s < b->atoms[i]->ns; ++s) EXPECT_NEAR(norm_of(b->atoms[i], s, 0), 1.0, 1e-12) << i << " " << s;
  arena_free(m);
}

TEST_F(BasisInput, FitBasisMetricsAndAlternatives) {
  // Labels "A&B" read with alternative 1 take the B sets; metric 1 (fit
  // letter other than "S") normalises in the Coulomb metric, metric 0 (fit
  // letter "S") in the overlap metric.
  write_water("Molecule", "A&B");
  for (int metric : {0, 1}) {
    inpbas(library_.c_str(), "basis2", "Basis2", "Molecule", "Nfit", "n_fit", 0.0, nullptr, 0, 1, metric, -1);
    int32_t nfit = 0;
    disk_read("Nfit", 0, &nfit, 4);
    EXPECT_EQ(nfit, 9 + 4 + 4);  // O 1s 1p 1d, H 1s 1p
    int32_t offsets[4] = {};
    disk_read("n_fit", 0, offsets, sizeof offsets);
    EXPECT_EQ(offsets[1], 9);
    EXPECT_EQ(offsets[3], 17);
    BasisBlock* b = rdbas(0, "Basis2", nullptr);
    EXPECT_EQ(b->xyz, nullptr);
    EXPECT_EQ(b->atoms[0]->exps[0], 0.6);
    for (int i = 0; i < 3; ++i) {
      for (int s = 0; s < b->atoms[i]->ns; ++s) {
        EXPECT_NEAR(norm_of(b->atoms[i], s, metric), 1.0, 1e-12) << metric << " " << i << " " << s;
        if (metric == 1) {
          EXPECT_GT(std::fabs(norm_of(b->atoms[i], s, 0) - 1.0), 1e-3);
        }
      }
    }
    arena_free(b);
  }
}

TEST_F(BasisInput, RdbasTakesTheCoordinatesOfTheMoleculeGiven) {
  orbital();
  write_water("Molecule", "", 0.5);  // a geometry step after the basis was written
  MoleculeBlock* m = rdmol(1, "Molecule");
  BasisBlock* b = rdbas(1, "Basis", m);
  EXPECT_EQ(b->xyz, m->xyz);
  EXPECT_EQ(b->xyz[0], 0.5);
  EXPECT_EQ(b->xyz[2], 0.2217 + 0.5);
  arena_free(m);
}

TEST_F(BasisInput, SummaryLines) {
  testing::internal::CaptureStdout();
  orbital(0);
  const std::string out = testing::internal::GetCapturedStdout();
  // Hydrogen: shells {2 s, 1 p}; primitives 0.3 2.0 13.0 (s) and 0.75 (p):
  // 5 functions, 3 + 3 primitive functions.
  char want[256];
  std::snprintf(want, sizeof want, "    2   1  H :   5 /   6 : %-35s / %-35s log2(a) = %+6.2f, %+6.2f\n", "{ 2, 1}",
                "{ 3, 1}", std::log2(0.3), std::log2(13.0));
  EXPECT_NE(out.find(want), std::string::npos) << out;
  // Oxygen: 14 functions; 9 primitives: 5484.67 825.23 188.05 52.96 0.5 (s),
  // 15.5 3.6 0.9 (p), 0.8 (d): 5 + 9 + 5 primitive functions.
  std::snprintf(want, sizeof want, "    1   8  O :  14 /  19 : %-35s / %-35s log2(a) = %+6.2f, %+6.2f\n", "{ 3, 2, 1}",
                "{ 5, 3, 1}", std::log2(0.5), std::log2(5484.67));
  EXPECT_NE(out.find(want), std::string::npos) << out;
}

// The line naming each element's set: the first name of the pattern that gave
// its entry, "(default)" where the label does not name it (no label: the
// group's default; no fit part: the orbital set's fit by its pattern).
TEST_F(BasisInput, SetLineNamesTheSetsAndTheDefaults) {
  const std::string lib = scratch_.write("sets.lib",
                                         "$basis\n default = P\n"
                                         " set = P|p\n 8 1\n 0 1\n 1.0 1.0\n 1 1\n 0 1\n 1.0 1.0\n"
                                         " set = Q\n 8 1\n 0 1\n 2.0 1.0\n 1 1\n 0 1\n 2.0 1.0\n"
                                         "$end\n$basis2\n default = P\n"
                                         " set = F|P|p\n 8 1\n 0 1\n 3.0 1.0\n 1 1\n 0 1\n 3.0 1.0\n"
                                         " set = G|Q\n 8 1\n 0 1\n 4.0 1.0\n 1 1\n 0 1\n 4.0 1.0\n"
                                         "$end\n");
  struct Case {
    const char* hydrogen;  // label of both hydrogens; oxygen has none
    const char* orbital;
    const char* fit;
  } cases[] = {
      {"Q&G", " orbital set: O P (default), H Q\n", " fit set: O F (default), H G\n"},
      {"Q", " orbital set: O P (default), H Q\n", " fit set: O F (default), H G (default)\n"},
      {"p", " orbital set: O P (default), H P\n", " fit set: O F (default), H F (default)\n"},
  };
  for (const Case& c : cases) {
    AtomEntry* e = arena_alloc<AtomEntry>(3);
    std::memset(e, 0, 3 * sizeof *e);
    const int z[3] = {8, 1, 1};
    for (int i = 0; i < 3; ++i) {
      e[i].z = z[i];
      e[i].xyz[2] = i;
      e[i].fragmult = 1;
      for (int s = 0; s < kMolMaxBond; ++s) e[i].bonds[s] = -1;
      if (i > 0) std::snprintf(e[i].setname, sizeof e[i].setname, "%s", c.hydrogen);
    }
    MoleculeBlock* m = mol_conv(e, 3, 3);
    wrmol("Labelled", m);
    arena_free(e);
    testing::internal::CaptureStdout();
    int32_t nucleus = -1;
    inpbas(lib.c_str(), "basis", "Basis", "Labelled", "Nbasis", nullptr, kC, &nucleus, 0, 0, 0, 0);
    inpbas(lib.c_str(), "basis2", "Basis2", "Labelled", "Nfit", nullptr, 0.0, nullptr, 0, 1, 1, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(c.orbital), std::string::npos) << c.hydrogen << ":\n" << out;
    EXPECT_NE(out.find(c.fit), std::string::npos) << c.hydrogen << ":\n" << out;
  }
}

TEST_F(BasisInput, LibraryFormPrintReadsBack) {
  // Two hydrogen kinds (labels differ) print hydrogen once; stripped of the
  // prefix the print is a group body that gives the same basis again.
  AtomEntry* e = arena_alloc<AtomEntry>(3);
  std::memset(e, 0, 3 * sizeof *e);
  const int z[3] = {1, 8, 1};
  const char* labels[3] = {"", "", "other"};
  for (int i = 0; i < 3; ++i) {
    e[i].z = z[i];
    e[i].xyz[2] = 1.5 * i;
    e[i].fragmult = 1;
    for (int s = 0; s < kMolMaxBond; ++s) e[i].bonds[s] = -1;
    std::snprintf(e[i].setname, sizeof e[i].setname, "%s", labels[i]);
  }
  MoleculeBlock* mol = mol_conv(e, 3, 3);
  wrmol("Molecule", mol);
  arena_free(mol);
  const std::string lib = scratch_.write("again.lib", kLibrary);
  int32_t nucleus = -1;
  testing::internal::CaptureStdout();
  inpbas(lib.c_str(), "basis", "Basis", "Molecule", "Nbasis", nullptr, kC, &nucleus, 0, 0, 0, -1);
  testing::internal::GetCapturedStdout();  // hydrogen "other" has no data: reported
  MoleculeBlock* m = rdmol(0, "Molecule");
  BasisBlock* b = rdbas(0, "Basis", m);
  testing::internal::CaptureStdout();
  basout(m, b, 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.substr(0, 27), "\nbas>\nbas>          01   3\n");
  EXPECT_EQ(out.find("bas>          01", 10), std::string::npos) << out;         // hydrogen once
  EXPECT_NE(out.find("bas> 0  3   5.48467000e+03 "), std::string::npos) << out;  // largest exponent first

  std::string body = "$basis\n";
  for (size_t at = 0; (at = out.find("bas>", at)) != std::string::npos; at += 4) {
    const size_t end = out.find('\n', at);
    body += out.substr(at + 4, end - at - 4) + "\n";
  }
  body += "$end\n";
  const std::string again = scratch_.write("printed.lib", body);
  write_water("Molecule", "");
  inpbas(again.c_str(), "basis", "Again", "Molecule", "Nbasis", nullptr, kC, &nucleus, 0, 0, 0, -1);
  BasisBlock* c = rdbas(0, "Again", nullptr);
  const AtomicBasisBlock* x = b->atoms[1];  // oxygen
  const AtomicBasisBlock* y = c->atoms[0];
  ASSERT_EQ(x->np, y->np);
  ASSERT_EQ(x->ns, y->ns);
  for (int k = 0; k < x->np; ++k) EXPECT_NEAR(y->exps[k] / x->exps[k], 1.0, 1e-8);
  for (int k = 0; k < x->np * x->ns; ++k) EXPECT_NEAR(y->c1[k], x->c1[k], 1e-7 * std::fabs(x->c1[k]));
  EXPECT_EQ(c->atoms[1]->ns, b->atoms[0]->ns);
  arena_free(m);
}

TEST_F(BasisInput, FreeParameters) {
  orbital();
  BasisBlock* b = rdbas(0, "Basis", nullptr);
  int64_t nexp = 0, ncoef = 0, nvar = 0;
  basvar(b, nullptr, nullptr, nullptr, nullptr, &nexp, &ncoef, &nvar);
  // O: 9 exponents, 9 x 6 slots, contractions 3 + 2 add 2 + 1; H: 4, 4 x 3, 1.
  EXPECT_EQ(nexp, 9 + 4 + 4);
  EXPECT_EQ(ncoef, 54 + 12 + 12);
  EXPECT_EQ(nvar, nexp + 3 + 1 + 1);
  std::vector<double> ec(static_cast<size_t>(nexp)), cc(static_cast<size_t>(ncoef));
  std::vector<double*> var(static_cast<size_t>(nvar)), comp(static_cast<size_t>(nvar));
  basvar(b, ec.data(), cc.data(), var.data(), comp.data(), &nexp, &ncoef, &nvar);
  EXPECT_EQ(var[0], b->atoms[0]->exps);
  EXPECT_EQ(comp[0], ec.data());
  EXPECT_EQ(var[9], b->atoms[1]->exps);
  EXPECT_EQ(comp[9], ec.data() + 9);
  EXPECT_EQ(var[16], b->atoms[2]->exps + 3);
  // First coefficient variable: oxygen's first s shell, its second used
  // primitive in primitive order (188.05 at position 6; 5484.67 is 8).
  const AtomicBasisBlock* o = b->atoms[0];
  EXPECT_EQ(var[17], o->c1 + 7 * 6 + 0);
  EXPECT_EQ(comp[17], cc.data() + 7 * 6 + 0);
  EXPECT_EQ(var[18], o->c1 + 8 * 6 + 0);
  EXPECT_EQ(var[19], o->c1 + 4 * 6 + 3);  // second p primitive of the first p shell (15.5)
  // Hydrogen 1: its first s shell, 13.0 (position 3), companion behind oxygen's 54.
  EXPECT_EQ(var[20], b->atoms[1]->c1 + 3 * 3 + 0);
  EXPECT_EQ(comp[20], cc.data() + 54 + 3 * 3 + 0);
  EXPECT_EQ(comp[21], cc.data() + 54 + 12 + 3 * 3 + 0);
}

TEST(BasisSize, WorkedOutIn64Bits) {
  EXPECT_EQ(bfsize(3, 12, 1000), 128 + 8 * (4 + 3) + 1000 + 4 * (15 + 6 + 12));
  EXPECT_EQ(bfsize(0, 0, 0), 128 + 16 + 24);
  const int64_t n = 300000000;
  EXPECT_EQ(bfsize(n, 4 * n, 3000000000LL), 128 + 8 * (2 * ((n + 2) / 2) + n) + 3000000000LL + 4 * (5 * n + 6 + 4 * n));
}

using BasisInputDeathTest = BasisInput;

TEST_F(BasisInputDeathTest, Refusals) {
  orbital();
  // A damaged record: the size field no longer matches the bytes.
  QV_EXPECT_STOP(
      {
        int32_t bad = 200;
        disk_write("Basis", 4, &bad, 4);
        rdbas(0, "Basis", nullptr);
      },
      "'Basis': not a basis record");
  QV_EXPECT_STOP(
      {
        int32_t small = 8;
        disk_write("Basis", 0, &small, 4);
        rdbas(0, "Basis", nullptr);
      },
      "'Basis': not a basis record");
  QV_EXPECT_STOP(
      {
        AtomEntry* e = arena_alloc<AtomEntry>(1);
        std::memset(e, 0, sizeof *e);
        e->z = 1;
        e->fragmult = 1;
        MoleculeBlock* m = mol_conv(e, 1, 1);
        rdbas(0, "Basis", m);
      },
      "'Basis': basis of 3 atoms for a molecule of 1");
  // A shell without any non-zero first coefficient.
  QV_EXPECT_STOP(
      {
        StagedShell s;
        std::memset(&s, 0, sizeof s);
        s.n = 1;
        s.exponent[0] = 1.0;
        AtomicBasisBlock* a = atbset(&s, 1, 0);
        const int32_t kind = 0;
        BasisBlock* b = bfset(1, &kind, &a, nullptr);
        int64_t n[3];
        basvar(b, nullptr, nullptr, nullptr, nullptr, &n[0], &n[1], &n[2]);
      },
      "^ zero c\n");
  QV_EXPECT_STOP(inpbas(library_.c_str(), "nosuch", "Basis", "Molecule", "Nbasis", nullptr, kC, nullptr, 0, 0, 0, -1),
                 ": no group '\\$nosuch'");
}

}  // namespace
}  // namespace qv
