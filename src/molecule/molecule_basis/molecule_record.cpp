// The molecule record: reading, writing, relocating and building the
// MoleculeBlock (layout in molecule_record.hpp). All byte counts are worked
// out in 64 bits; a block must still fit its 32-bit size field.
// Tested by tests/molecule/molecule_basis/molecule_record_test.cpp and molecule_mpi_test.cpp.
#include "molecule/molecule_basis/molecule_record.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

constexpr int64_t kEntryBytes = sizeof(AtomEntry);
constexpr int64_t kInt = sizeof(int32_t);
constexpr int64_t kReal = sizeof(double);
constexpr int64_t kSizeMax = INT32_MAX;

// Stops when a block of these counts cannot be described by its size field.
int32_t checked_size(int64_t natom, int64_t nfrag) {
  const int64_t size = mol_size(natom, nfrag, kMolMaxBond, kMolLabelBytes);
  if (size > kSizeMax) stopf("\n molecule of %ld atoms: %ld bytes is too large\n", natom, size);
  return static_cast<int32_t>(size);
}

// Z-matrix ints of the entries packed into the list, g the running count of
// ints already filled: only the second atom starts a Z-matrix (one entry),
// the third adds two and every later atom three; a molecule without one keeps
// ints 0 to 14 zero and its fourth atom's field at int 15.
void pack_zmat(int32_t* zmat, const AtomEntry* entries, int nbase) {
  constexpr int64_t kOne = 5;            // ints of one coordinate entry
  constexpr int64_t kFourth = 3 * kOne;  // where the fourth atom's field goes
  int64_t g = 0;
  for (int e = 0; e < nbase; ++e) {
    const int32_t* f = entries[e].zmat;
    if (e == 3 && g == 0) {
      std::memcpy(zmat + kFourth, f, kZmatInts * kInt);
      g = kFourth + kZmatInts;
    } else if (e == 1 && f[0] != 0) {
      std::memcpy(zmat, f, kOne * kInt);
      g = kOne;
    } else if (g == 0) {
      // nothing before the first coordinate entry
    } else if (e == 2) {
      std::memcpy(zmat + g, f, 2 * kOne * kInt);
      g += 2 * kOne;
    } else {
      std::memcpy(zmat + g, f, kZmatInts * kInt);
      g += kZmatInts;
    }
  }
}

}  // namespace

int64_t mol_size(int64_t natom, int64_t nfrag, int64_t maxbond, int64_t labellen) {
  return kMolHeaderBytes + 7 * kReal * natom + 3 * kInt * natom + 2 * kInt * (nfrag + 1) + 3 * kInt * nfrag +
         kZmatInts * kInt * natom + 2 * kInt * maxbond * natom + 2 * labellen * natom;
}

void mol_mem(MoleculeBlock* block) {
  const int64_t n = block->natom;
  const int64_t f = block->nfrag;
  const int64_t kn = static_cast<int64_t>(block->maxbond) * n;
  const int64_t ln = static_cast<int64_t>(block->labellen) * n;
  char* p = reinterpret_cast<char*>(block) + kMolHeaderBytes;
  auto reals = [&p](int64_t count) {
    double* a = reinterpret_cast<double*>(p);
    p += count * kReal;
    return a;
  };
  auto ints = [&p](int64_t count) {
    int32_t* a = reinterpret_cast<int32_t*>(p);
    p += count * kInt;
    return a;
  };
  auto bytes = [&p](int64_t count) {
    char* a = p;
    p += count;
    return a;
  };
  block->xyz = reals(3 * n);
  block->charge = reals(n);
  block->nucexp = reals(n);
  block->nuccoef = reals(n);
  block->mass = reals(n);
  block->z = ints(n);
  block->setidx = ints(n);
  block->frag = ints(n);
  block->fragcharge = ints(f + 1);
  block->fragmult = ints(f + 1);
  block->fragnatom = ints(f);
  block->fragnalpha = ints(f);
  block->fragnbeta = ints(f);
  block->zmat = ints(kZmatInts * n);
  block->bonds = ints(kn);
  block->bondorder = ints(kn);
  block->setname = bytes(ln);
  block->atomtype = bytes(ln);
}

MoleculeBlock* rdmol(int flag, const char* name) {
  if (flag == 0 && !master) return nullptr;
  void* block = nullptr;
  int32_t size = 0;
  if (master) {
    block = memm(nullptr, kMolHeaderBytes, 1);
    disk_read(name, 0, block, kMolHeaderBytes);
    const auto* h = static_cast<const MoleculeBlock*>(block);
    // A damaged header would place the pointers outside the block.
    const bool sane = h->natom >= 1 && h->nfrag >= 1 && h->maxbond == kMolMaxBond && h->labellen == kMolLabelBytes &&
                      h->size == mol_size(h->natom, h->nfrag, h->maxbond, h->labellen);
    if (!sane) stopf("\n '%s': not a molecule record\n", name);
    size = h->size;
  }
  if (flag != 0) {
    mpi_message(&size, 1, kMsgInt32, 0, 'b');
    if (!master) block = memm(nullptr, static_cast<uint64_t>(size), 1);
  }
  if (master) {
    block = memm(block, static_cast<uint64_t>(size), 1);
    disk_read(name, 0, block, size);
  }
  if (flag != 0) mpi_message(block, size, kMsgChar, 0, 'b');
  auto* m = static_cast<MoleculeBlock*>(block);
  mol_mem(m);
  return m;
}

void wrmol(const char* name, const MoleculeBlock* block) { disk_write(name, 0, block, block->size); }

MoleculeBlock* mol_conv(AtomEntry* entries, int nbase, int natom) {
  if (nbase < 1 || natom < nbase || natom % nbase != 0)
    stopf("\n mol_conv: %d atoms are no copies of %d\n", natom, nbase);
  const int nfrag = entries[nbase - 1].frag + 1;
  const int32_t size = checked_size(natom, nfrag);

  // The block is built at the front of the entries' own arena block: the
  // entries move up by s whole entries first, s * 440 >= both the block's
  // size and the entries' bytes, so source and destination never overlap.
  const int64_t base_bytes = kEntryBytes * nbase;
  const int64_t front = size > base_bytes ? size : base_bytes;
  const int64_t s = (front + kEntryBytes - 1) / kEntryBytes;
  char* area = static_cast<char*>(memm(entries, static_cast<uint64_t>((s + nbase) * kEntryBytes), 1));
  AtomEntry* e = reinterpret_cast<AtomEntry*>(area + s * kEntryBytes);
  std::memmove(e, area, static_cast<size_t>(base_bytes));
  std::memset(area, 0, static_cast<size_t>(size));

  auto* m = reinterpret_cast<MoleculeBlock*>(area);
  m->size = size;
  m->natom = natom;
  m->nbase = nbase;
  m->nfrag = nfrag;
  m->labellen = kMolLabelBytes;
  m->maxbond = kMolMaxBond;
  mol_mem(m);

  for (int i = 0; i < natom; ++i) {
    const AtomEntry& a = e[i % nbase];
    if (a.frag < 0 || a.frag >= nfrag) stopf("\n mol_conv: fragment %d of atom %d\n", a.frag, i + 1);
    std::memcpy(m->xyz + 3 * static_cast<int64_t>(i), a.xyz, 3 * kReal);
    m->z[i] = a.z;
    m->nucexp[i] = a.nucexp;
    m->mass[i] = a.mass;
    m->setidx[i] = a.setidx;
    m->frag[i] = a.frag;
    m->fragcharge[a.frag + 1] = a.fragcharge;
    m->fragmult[a.frag + 1] = a.fragmult;
    const int64_t label = static_cast<int64_t>(kMolLabelBytes) * i;
    std::memcpy(m->setname + label, a.setname, kMolLabelBytes);
    std::memcpy(m->atomtype + label, a.atomtype, kMolLabelBytes);
    const int64_t slot = static_cast<int64_t>(kMolMaxBond) * i;
    std::memcpy(m->bonds + slot, a.bonds, kMolMaxBond * kInt);
    std::memcpy(m->bondorder + slot, a.bondorder, kMolMaxBond * kInt);
  }
  pack_zmat(m->zmat, e, nbase);

  m = static_cast<MoleculeBlock*>(memm(m, static_cast<uint64_t>(size), 1));
  for (int i = 0; i < natom; ++i) ++m->fragnatom[m->frag[i]];
  m->natom0 = m->fragnatom[0];
  return m;
}

}  // namespace qv
