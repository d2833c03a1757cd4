// Molecule record inside a real process group (run under mpiexec with 2 and 3
// processes): the master writes a block, a collective read gives every
// process an identical copy whose pointers point into its own block. Every
// process runs every test in step: the collective calls are unconditional and
// checks use EXPECT, so that a failure on one process never leaves the others
// waiting.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "molecule/molecule_basis/molecule_record.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv::molecule_mpi_test {
namespace {

class MolRecordMpi : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 22, 0);
    char path[] = "";
    disk_open(path, -4);
  }
  void TearDown() override { disk_close(); }
};

// Four atoms in two fragments, every field a value of its own.
void write_molecule(const char* name) {
  AtomEntry* e = arena_alloc<AtomEntry>(4);
  std::memset(e, 0, 4 * sizeof *e);
  for (int i = 0; i < 4; ++i) {
    for (int c = 0; c < 3; ++c) e[i].xyz[c] = 1.5 * i - 0.25 * c;
    e[i].z = 6 + i;
    e[i].mass = 12.0 + i;
    e[i].frag = i / 2;
    e[i].fragcharge = i / 2;
    e[i].fragmult = 1 + i / 2;
    for (int s = 0; s < kMolMaxBond; ++s) e[i].bonds[s] = e[i].bondorder[s] = s == 0 ? (i + 1) % 4 : -1;
    std::snprintf(e[i].setname, sizeof e[i].setname, "basis-%d", i);
    std::snprintf(e[i].atomtype, sizeof e[i].atomtype, "t%d", i);
  }
  e[1].zmat[0] = 1;
  e[1].zmat[1] = 1;
  MoleculeBlock* m = mol_conv(e, 4, 4);
  m->nalpha = 17;
  m->nbeta = 15;
  m->fragcharge[0] = 1;
  m->symtol = 0.01;
  for (int k = 0; k < 9; ++k) m->orient[k] = k % 4 == 0 ? 1.0 : 0.0;
  wrmol(name, m);
  arena_free(m);
}

// A sum over the fields reached through the block's own pointers, each term
// weighted by its position so that moved values change it.
double checksum(const MoleculeBlock* m) {
  double s = m->size + 3.0 * m->natom + 5.0 * m->nfrag + 7.0 * m->nalpha + 11.0 * m->nbeta + m->symtol;
  const int n = m->natom;
  for (int k = 0; k < 3 * n; ++k) s += (k + 1) * m->xyz[k];
  for (int i = 0; i < n; ++i) {
    s += (i + 1) * (m->z[i] + m->mass[i] + 2.0 * m->frag[i] + 3.0 * m->setidx[i]);
    for (int b = 0; b < 32; ++b) s += (b + 1) * (m->bonds[32 * i + b] + 0.5 * m->bondorder[32 * i + b]);
    for (int c = 0; c < 32; ++c) s += (c + 1) * (m->setname[32 * i + c] + 0.25 * m->atomtype[32 * i + c]);
  }
  for (int f = 0; f <= m->nfrag; ++f) s += (f + 1) * (m->fragcharge[f] + 0.5 * m->fragmult[f]);
  for (int f = 0; f < m->nfrag; ++f) s += (f + 1) * m->fragnatom[f];
  for (int k = 0; k < 15 * n; ++k) s += (k + 1) * m->zmat[k];
  return s;
}

TEST_F(MolRecordMpi, CollectiveReadGivesEveryProcessACopy) {
  if (master) write_molecule("Molecule");
  MoleculeBlock* m = rdmol(1, "Molecule");
  ASSERT_NE(m, nullptr);
  // The pointers point into this process's block.
  const char* base = reinterpret_cast<const char*>(m);
  EXPECT_EQ(reinterpret_cast<const char*>(m->xyz), base + 472);
  EXPECT_EQ(reinterpret_cast<const char*>(m->atomtype), base + m->size - 4 * 32);
  EXPECT_EQ(m->size, 480 + 448 * 4 + 20 * 2);
  EXPECT_EQ(m->fragnatom[0], 2);
  EXPECT_EQ(m->fragnatom[1], 2);
  EXPECT_EQ(m->z[3], 9);
  EXPECT_STREQ(m->setname + 64, "basis-2");
  EXPECT_EQ(m->bonds[32 * 3], 0);
  EXPECT_EQ(m->zmat[0], 1);

  // The master's checksum and a checksum of the bytes outside the pointer
  // slots must agree on every process.
  double sums[2] = {checksum(m), 0.0};
  for (int k = 0; k < m->size; ++k)
    if (k < 312 || k >= 472) sums[1] += (k % 251 + 1) * static_cast<unsigned char>(base[k]);
  double master_sums[2] = {sums[0], sums[1]};
  mpi_message(master_sums, 2, kMsgDouble, 0, 'b');
  EXPECT_EQ(sums[0], master_sums[0]) << "process " << Iproc;
  EXPECT_EQ(sums[1], master_sums[1]) << "process " << Iproc;
  int32_t same = sums[0] == master_sums[0] && sums[1] == master_sums[1] ? 1 : 0;
  mpi_message(&same, 1, kMsgInt32, 0, '<');
  if (master) {
    EXPECT_EQ(same, 1);
  }
  arena_free(m);
}

TEST_F(MolRecordMpi, MasterOnlyRead) {
  if (master) write_molecule("Mol2");
  MoleculeBlock* m = rdmol(0, "Mol2");
  if (master) {
    EXPECT_NE(m, nullptr);
    if (m) {
      EXPECT_EQ(m->natom, 4);
      EXPECT_EQ(m->nalpha, 17);
      arena_free(m);
    }
  } else {
    EXPECT_EQ(m, nullptr);
  }
  barrier();
}

}  // namespace
}  // namespace qv::molecule_mpi_test
