// Basis records inside a real process group (run under mpiexec with 2 and 3
// processes): the master builds a basis from a library file, a collective
// rdbas gives every process an identical copy whose pointers (atomic blocks,
// their arrays, the tables and the coordinates) point into its own blocks.
// Collective calls are unconditional and checks use EXPECT, so a failure on
// one process never leaves the others waiting.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "support/scratch_dir.hpp"

namespace qv::basis_mpi_test {
namespace {

const char* const kLibrary =
    "$basis\n"
    " 6 3\n  0 2\n   30.0 0.4\n   5.0 0.7\n  0 1\n   0.6 1.0\n  1 2\n   4.0 0.5\n   0.7 0.6\n"
    " 1 2\n  0 2\n   3.0 0.5\n   0.4 0.6\n  1 1\n   1.0 1.0\n"
    "$end\n";

class BasisMpi : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 25, 0);
    char path[] = "";
    disk_open(path, -16);
  }
  void TearDown() override { disk_close(); }
};

// Methane-like C H H H (bohr), written by the master with its basis.
void write_records() {
  const test::ScratchDir dir("qv_basis_mpi");
  const std::string name = dir.write("basis.lib", kLibrary);
  AtomEntry* e = arena_alloc<AtomEntry>(4);
  std::memset(e, 0, 4 * sizeof *e);
  for (int i = 0; i < 4; ++i) {
    e[i].z = i == 0 ? 6 : 1;
    for (int c = 0; c < 3; ++c) e[i].xyz[c] = i == 0 ? 0.0 : (c == i - 1 ? 2.0 : -0.5);
    e[i].fragmult = 1;
    for (int s = 0; s < kMolMaxBond; ++s) e[i].bonds[s] = -1;
  }
  MoleculeBlock* m = mol_conv(e, 4, 4);
  wrmol("Molecule", m);
  arena_free(m);
  int32_t nucleus = -1;
  inpbas(name.c_str(), "basis", "Basis", "Molecule", "Nbasis", "n_basis", 137.0359895, &nucleus, 0, 0, 0, -1);
}

// A sum over the values reached through the block's own pointers, each term
// weighted by its position.
double checksum(const BasisBlock* b) {
  double s = b->size + 3.0 * b->natom + 5.0 * b->nshell + 7.0 * b->nbf + b->c;
  for (int i = 0; i < b->natom; ++i) {
    const AtomicBasisBlock* a = b->atoms[i];
    s += (i + 1) * (a->np + 2.0 * a->ns + 3.0 * a->nf + b->r2max[i] + b->fatom[i] + b->satom[i]);
    for (int p = 0; p < a->np; ++p) s += (p + 1) * (a->exps[p] + a->r2[p] + a->llow[p] + 2.0 * a->lhigh[p]);
    for (int k = 0; k < a->np * a->ns; ++k) s += (k + 1) * a->c1[k];
    for (int t = 0; t <= a->ns; ++t) s += (t + 1) * a->fshell[t];
  }
  for (int k = 0; k <= b->nshell; ++k) s += (k + 1) * b->fshell[k];
  for (int k = 0; k < 3 * b->natom; ++k) s += (k + 1) * b->xyz[k];
  return s;
}

TEST_F(BasisMpi, CollectiveReadGivesEveryProcessAValidCopy) {
  if (master) write_records();
  MoleculeBlock* m = rdmol(1, "Molecule");
  BasisBlock* b = rdbas(1, "Basis", m);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->natom, 4);
  EXPECT_EQ(b->nshell, 3 + 3 * 2);
  EXPECT_EQ(b->nbf, 5 + 3 * 4);
  EXPECT_EQ(b->xyz, m->xyz);
  // Every pointer lies in this process's own block.
  const char* base = reinterpret_cast<const char*>(b);
  for (int i = 0; i < 4; ++i) {
    const char* a = reinterpret_cast<const char*>(b->atoms[i]);
    EXPECT_GE(a, base + 128);
    EXPECT_LT(a, base + b->size);
    EXPECT_EQ(reinterpret_cast<const char*>(b->atoms[i]->exps), a + 240);
    // The last array ends within the block's final 8 bytes.
    const char* end = reinterpret_cast<const char*>(b->atoms[i]->nell + b->atoms[i]->lmax + 1);
    EXPECT_LE(end, a + b->atoms[i]->size);
    EXPECT_GT(end + 8, a + b->atoms[i]->size);
  }
  EXPECT_EQ(reinterpret_cast<const char*>(b->fshell + b->nshell + 1 + b->natom + 1), base + b->size);
  EXPECT_NE(b->atoms[1], b->atoms[2]);
  EXPECT_EQ(b->atoms[2]->exps[0], 0.4);

  // The master's checksum must be every process's.
  const double sum = checksum(b);
  double master_sum = sum;
  mpi_message(&master_sum, 1, kMsgDouble, 0, 'b');
  EXPECT_EQ(sum, master_sum) << "process " << Iproc;
  int32_t same = sum == master_sum ? 1 : 0;
  mpi_message(&same, 1, kMsgInt32, 0, '<');
  if (master) {
    EXPECT_EQ(same, 1);
  }
  arena_free(m);
}

TEST_F(BasisMpi, MasterOnlyRead) {
  if (master) write_records();
  BasisBlock* b = rdbas(0, "Basis", nullptr);
  if (master) {
    EXPECT_NE(b, nullptr);
    if (b != nullptr) {
      EXPECT_EQ(b->natom, 4);
      arena_free(b);
    }
  } else {
    EXPECT_EQ(b, nullptr);
  }
  barrier();
}

}  // namespace
}  // namespace qv::basis_mpi_test
