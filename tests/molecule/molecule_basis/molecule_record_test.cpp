// Molecule record: block sizes against the layout formula worked out by hand
// (480 + 448 natom + 20 nfrag bytes), pointer offsets, the building of a block
// from parser entries (fragments, cell copies, Z-matrix packing), the write
// and read round trip, and the refusals (damaged record, oversized block).
#include "molecule/molecule_basis/molecule_record.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

class MolRecord : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    char path[] = "";
    disk_open(path, -16);
  }
  void TearDown() override { disk_close(); }
};

uint64_t free_bytes() {
  uint64_t left = 0;
  memm(&left, 0, 'm');
  return left;
}

// Entry i of a test molecule: every field a value that names the atom.
void fill_entry(AtomEntry* e, int i, int frag) {
  std::memset(e, 0, sizeof *e);
  for (int c = 0; c < 3; ++c) e->xyz[c] = 10.0 * i + c + 0.25;
  e->mass = 1.5 + i;
  e->nucexp = 100.0 + i;
  e->z = i + 1;
  e->setidx = 7 * i;
  e->frag = frag;
  e->fragcharge = 20 + i;
  e->fragmult = 30 + i;
  for (int s = 0; s < kMolMaxBond; ++s) {
    e->bonds[s] = s < 2 ? i + s + 1 : -1;
    e->bondorder[s] = s < 2 ? s + 2 : 0;
  }
  std::snprintf(e->setname, sizeof e->setname, "set-%d", i);
  std::snprintf(e->atomtype, sizeof e->atomtype, "type-%d", i);
}

// nbase entries on top of the arena with the given fragment of each atom.
AtomEntry* make_entries(const std::vector<int>& frags) {
  const int n = static_cast<int>(frags.size());
  AtomEntry* e = arena_alloc<AtomEntry>(n);
  for (int i = 0; i < n; ++i) fill_entry(&e[i], i, frags[static_cast<size_t>(i)]);
  return e;
}

// Per-atom data of block atom i against entry `from` (all but coordinates
// when `with_xyz` is off).
void expect_atom(const MoleculeBlock* m, int i, int from, bool with_xyz) {
  AtomEntry e;
  fill_entry(&e, from, m->frag[i]);
  if (with_xyz) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(m->xyz[3 * i + c], e.xyz[c]) << "atom " << i;
  }
  EXPECT_EQ(m->z[i], e.z);
  EXPECT_EQ(m->mass[i], e.mass);
  EXPECT_EQ(m->nucexp[i], e.nucexp);
  EXPECT_EQ(m->setidx[i], e.setidx);
  EXPECT_STREQ(m->setname + 32 * i, e.setname);
  EXPECT_STREQ(m->atomtype + 32 * i, e.atomtype);
  for (int s = 0; s < kMolMaxBond; ++s) {
    EXPECT_EQ(m->bonds[32 * i + s], e.bonds[s]) << "atom " << i << " slot " << s;
    EXPECT_EQ(m->bondorder[32 * i + s], e.bondorder[s]);
  }
}

int64_t offset(const MoleculeBlock* m, const void* p) {
  return static_cast<const char*>(p) - reinterpret_cast<const char*>(m);
}

TEST_F(MolRecord, SizeFormula) {
  // natom, nfrag, size = 480 + 448 natom + 20 nfrag worked out by hand.
  const struct { int64_t natom, nfrag, size; } cases[] = {{1, 1, 948}, {5, 2, 2760}, {14, 1, 6772}, {3, 3, 1884}};
  for (const auto& c : cases) EXPECT_EQ(mol_size(c.natom, c.nfrag, 32, 32), c.size);
  // Past 2^31 in 64 bits: 480 + 448 * 5000000 + 20.
  EXPECT_EQ(mol_size(5000000, 1, 32, 32), int64_t{2240000500});
}

TEST_F(MolRecord, OneAtom) {
  AtomEntry* e = make_entries({0});
  MoleculeBlock* m = mol_conv(e, 1, 1);
  EXPECT_EQ(static_cast<void*>(m), static_cast<void*>(e));
  EXPECT_EQ(m->size, 948);
  EXPECT_EQ(m->natom, 1);
  EXPECT_EQ(m->nbase, 1);
  EXPECT_EQ(m->nfrag, 1);
  EXPECT_EQ(m->natom0, 1);
  EXPECT_EQ(m->labellen, 32);
  EXPECT_EQ(m->maxbond, 32);
  // Array offsets for n = f = 1 from the layout: 472 + 24 (xyz) + 4 x 8 + 3 x 4 + 2 x 8 + 3 x 4 + 60 + 2 x 128 + 2
  // x 32.
  const struct {
    const void* p;
    int64_t at;
  } slots[] = {{m->xyz, 472},       {m->charge, 496},     {m->nucexp, 504},    {m->nuccoef, 512},    {m->mass, 520},
               {m->z, 528},         {m->setidx, 532},     {m->frag, 536},      {m->fragcharge, 540}, {m->fragmult, 548},
               {m->fragnatom, 556}, {m->fragnalpha, 560}, {m->fragnbeta, 564}, {m->zmat, 568},       {m->bonds, 628},
               {m->bondorder, 756}, {m->setname, 884},    {m->atomtype, 916}};
  for (const auto& s : slots) EXPECT_EQ(offset(m, s.p), s.at);
  for (int k = 0; k < 15; ++k) EXPECT_EQ(m->zmat[k], 0);
  expect_atom(m, 0, 0, true);
  EXPECT_EQ(m->fragcharge[1], 20);
  EXPECT_EQ(m->fragmult[1], 30);
  // Fields left to the molecule input are zero.
  EXPECT_EQ(m->fragcharge[0], 0);
  EXPECT_EQ(m->charge[0], 0.0);
  EXPECT_EQ(m->nuccoef[0], 0.0);
  arena_free(m);
}

TEST_F(MolRecord, TwoFragmentsOfThreeAndTwo) {
  const uint64_t before = free_bytes();
  AtomEntry* e = make_entries({0, 0, 0, 1, 1});
  MoleculeBlock* m = mol_conv(e, 5, 5);
  EXPECT_EQ(m->size, 2760);
  EXPECT_EQ(m->nfrag, 2);
  EXPECT_EQ(m->fragnatom[0], 3);
  EXPECT_EQ(m->fragnatom[1], 2);
  EXPECT_EQ(m->natom0, 3);
  // The last atom of each fragment gives its charge and multiplicity (atoms 2 and 4).
  EXPECT_EQ(m->fragcharge[1], 22);
  EXPECT_EQ(m->fragcharge[2], 24);
  EXPECT_EQ(m->fragmult[1], 32);
  EXPECT_EQ(m->fragmult[2], 34);
  const int frag[] = {0, 0, 0, 1, 1};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(m->frag[i], frag[i]);
    expect_atom(m, i, i, true);
  }
  // The array area ends exactly at size: atomtype is the last 5 x 32 bytes.
  EXPECT_EQ(offset(m, m->atomtype), 2760 - 160);
  // The block is the top of the arena; freeing it gives back all that the entries took.
  arena_free(m);
  EXPECT_EQ(free_bytes(), before);
}

TEST_F(MolRecord, CellCopies) {
  AtomEntry* e = make_entries({0, 0});
  MoleculeBlock* m = mol_conv(e, 2, 14);
  EXPECT_EQ(m->natom, 14);
  EXPECT_EQ(m->nbase, 2);
  EXPECT_EQ(m->size, 480 + 448 * 14 + 20);
  EXPECT_EQ(m->fragnatom[0], 14);
  // Atom i is input atom i mod 2; atom 9 is input atom 1 in cell copy 4.
  for (int i = 0; i < 14; ++i) expect_atom(m, i, i % 2, true);
  EXPECT_EQ(m->z[9], 2);
  EXPECT_EQ(m->xyz[27], 10.25);
  arena_free(m);
}

TEST_F(MolRecord, ZmatrixPacking) {
  // Each entry's field holds 100 e + slot, so a packed int names its source.
  struct Case {
    const char* what;
    int nbase;
    bool second_has_type;
    std::vector<int> expected;  // 100 e + slot at ints 0, 1, ... (0 where empty)
  };
  std::vector<int> with(60, 0);
  std::vector<int> without(60, 0);
  for (int s = 0; s < 5; ++s) with[s] = 100 + s;           // entry 1: 5 ints
  for (int s = 0; s < 10; ++s) with[5 + s] = 200 + s;      // entry 2: 10 ints
  for (int s = 0; s < 15; ++s) with[15 + s] = 300 + s;     // entry 3
  for (int s = 0; s < 15; ++s) with[30 + s] = 400 + s;     // entry 4
  for (int s = 0; s < 15; ++s) without[15 + s] = 300 + s;  // entry 3 from int 15
  for (int s = 0; s < 15; ++s) without[30 + s] = 400 + s;  // entry 4
  const Case cases[] = {{"Z-matrix", 5, true, with}, {"no Z-matrix", 5, false, without}};
  for (const auto& c : cases) {
    AtomEntry* e = make_entries(std::vector<int>(static_cast<size_t>(c.nbase), 0));
    for (int i = 0; i < c.nbase; ++i)
      for (int s = 0; s < 15; ++s) e[i].zmat[s] = 100 * i + s;
    if (!c.second_has_type) e[1].zmat[0] = 0;
    MoleculeBlock* m = mol_conv(e, c.nbase, c.nbase);
    for (int k = 0; k < 15 * c.nbase; ++k) {
      const int want = k < 60 ? c.expected[static_cast<size_t>(k)] : 0;
      EXPECT_EQ(m->zmat[k], want) << c.what << " int " << k;
    }
    arena_free(m);
  }
}

// A block with every header field set to a value of its own.
MoleculeBlock* full_block() {
  MoleculeBlock* m = mol_conv(make_entries({0, 0, 1}), 3, 3);
  for (int k = 0; k < 9; ++k) m->orient[k] = 0.5 + k;
  for (int k = 0; k < 6; ++k) m->cell[k] = 1.25 * k;
  for (int k = 0; k < 9; ++k) m->cellvec[k] = -1.0 - k;
  m->symtol = 0.01;
  m->symlevel = 2;
  m->pgroup[0] = 'C';
  m->pgroup[1] = 2;
  m->pgroup[2] = 'v';
  m->ncellrep[0] = 1;
  m->ncell = 1;
  m->nucmodel = 1;
  m->nalpha = 5;
  m->nbeta = 4;
  m->bohrout = 1;
  m->connect = -5;
  m->connectarg = 3;
  for (int i = 0; i < 3; ++i) {
    m->charge[i] = i + 1.0;
    m->nuccoef[i] = 0.125 * i;
  }
  m->fragcharge[0] = -1;
  m->fragmult[0] = 2;
  m->fragnalpha[0] = 3;
  m->fragnbeta[1] = 1;
  m->zmat[0] = 1;
  return m;
}

TEST_F(MolRecord, WriteReadRoundTrip) {
  MoleculeBlock* m = full_block();
  const int size = m->size;
  std::vector<char> written(reinterpret_cast<char*>(m), reinterpret_cast<char*>(m) + size);
  wrmol("Molecule", m);
  for (int flag : {0, 1}) {
    MoleculeBlock* r = rdmol(flag, "Molecule");
    ASSERT_NE(r, nullptr);
    EXPECT_NE(r, m);
    const char* got = reinterpret_cast<const char*>(r);
    // Equal byte for byte but in the pointer slots, which point into the new block.
    EXPECT_EQ(std::memcmp(got, written.data(), 312), 0) << "flag " << flag;
    EXPECT_EQ(std::memcmp(got + 472, written.data() + 472, static_cast<size_t>(size - 472)), 0);
    EXPECT_EQ(offset(r, r->xyz), 472);
    EXPECT_EQ(offset(r, r->atomtype), size - 96);
    EXPECT_EQ(offset(r, r->fragnbeta), offset(m, m->fragnbeta));
    EXPECT_EQ(r->fragnbeta[1], 1);
    EXPECT_EQ(r->nbeta, 4);
    for (int i = 0; i < 3; ++i) expect_atom(r, i, i, true);
    arena_free(r);
  }
  arena_free(m);
}

TEST_F(MolRecord, ReadOnOtherProcessTouchesNothing) {
  // No record of that name exists: reading it would stop the run.
  master = 0;
  MoleculeBlock* r = rdmol(0, "nothing");
  master = 1;
  EXPECT_EQ(r, nullptr);
}

TEST_F(MolRecord, DamagedRecordStops) {
  // A size that disagrees with the counts, and counts whose arrays would not fit.
  MoleculeBlock* m = full_block();
  m->size += 8;
  wrmol("Molecule", m);
  QV_EXPECT_STOP(rdmol(0, "Molecule"), "'Molecule': not a molecule record");
  m->size -= 8;
  m->maxbond = 1 << 30;
  wrmol("Mol2", m);
  QV_EXPECT_STOP(rdmol(1, "Mol2"), "'Mol2': not a molecule record");
  m->maxbond = 32;
  m->natom = -3;
  wrmol("Mol3", m);
  QV_EXPECT_STOP(rdmol(0, "Mol3"), "'Mol3': not a molecule record");
  arena_free(m);
}

TEST_F(MolRecord, OversizedBlockStops) {
  // 5000000 atoms need 2240000500 bytes, more than the 32-bit size field holds.
  AtomEntry* e = make_entries({0});
  QV_EXPECT_STOP(mol_conv(e, 1, 5000000), "molecule of 5000000 atoms: 2240000500 bytes is too large");
  QV_EXPECT_STOP(mol_conv(e, 2, 5), "5 atoms are no copies of 2");
  arena_free(e);
}

}  // namespace
}  // namespace qv
