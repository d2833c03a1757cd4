// The shell-count limit of the integral block record, the growing record
// writer, the three-index index header and the class lists of an atom pair.
#include "integrals/two_electron/driver_support.hpp"

#include <cstdio>
#include <cstring>

#include "integrals/shell_pairs/one_centre_hermite.hpp"
#include "integrals/shell_pairs/pair_hermite.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "integrals/two_electron/fit_integral_records.hpp"
#include "integrals/two_electron/integral_block_record.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv::two_electron {

void check_shell_count(const char* who, int64_t shells) {
  // A count equal to the limit still passes. The stop is group-wide, so every process should make
  // this check with the same count.
  if (shells > block_record::kMaxShells)
    stop_together("\n %s: %lld shells, but integral blocks name at most %lld shells\n", who,
                  static_cast<long long>(shells), static_cast<long long>(block_record::kMaxShells));
}

void append(RecordAppender& a, const void* data, int64_t bytes) {
  if (bytes <= 0) return;
  // Growth is to the exact need, with no slack: with end 96, size 100 and 16 bytes to add, the
  // record becomes 112 bytes. What was written before must survive this second disk_alloc.
  if (a.end + bytes > a.size) {
    a.size = a.end + bytes;
    disk_alloc(a.name, a.size);
  }
  disk_write(a.name, a.end, data, bytes);
  a.end += bytes;
}

FitAtomLists fit_atom_lists(const BasisBlock* fit) {
  const int nat = fit->natom;
  FitAtomLists f;
  f.tables = arena_alloc<PrimitivePair**>(nat > 0 ? nat : 1);
  f.counts = arena_alloc<int32_t*>(nat > 0 ? nat : 1);
  // One pointer more than counts per atom, both strided by the lmax of the whole fit basis: with
  // lmax 2, atom 3 starts at pointer 12 and count 9. The extra 1 keeps the request above zero
  // without atoms.
  PrimitivePair** store = arena_alloc<PrimitivePair*>(int64_t{nat} * (fit->lmax + 2) + 1);
  int32_t* count_store = arena_alloc<int32_t>(int64_t{nat} * (fit->lmax + 1) + 1);
  for (int k = 0; k < nat; ++k) {
    f.tables[k] = store + int64_t{k} * (fit->lmax + 2);
    f.counts[k] = count_store + int64_t{k} * (fit->lmax + 1);
    if (fit->atoms[k]->ns == 0) {
      for (int l = 0; l <= fit->lmax + 1; ++l) f.tables[k][l] = nullptr;
      for (int l = 0; l <= fit->lmax; ++l) f.counts[k][l] = 0;
      continue;
    }
    setdbL(f.tables[k], f.counts[k], fit->atoms[k], fit->xyz + 3 * k, 1);
    // Works on the lists setdbL has just filled, so the order is fixed.
    prodbL(f.tables[k], f.counts[k], fit->atoms[k], fit->xyz + 3 * k);
  }
  return f;
}

int three_index_header(int32_t* words, const BasisBlock* basis, const BasisBlock* fit, const int32_t* owner) {
  namespace fr = fit_records;
  const int ns = basis->nshell, nfs = fit->nshell;
  int32_t* owned = words + fr::owned_at(ns, nfs);
  int m = 0;
  for (int a = 0; a < basis->natom; ++a)
    if (owner[a] == Iproc)
      for (int s = basis->satom[a]; s < basis->satom[a + 1]; ++s) owned[m++] = s;
  // Shell 0 is a valid index, so the zero tail can't mark the end; only the stored count m does.
  // Owning shells 2 and 3 of 5 gives 2 3 0 0 0 with m = 2.
  for (int k = m; k < ns; ++k) owned[k] = 0;
  words[0] = ns;
  words[1] = nfs;
  // The closing entry, ns + 1 in all, gives the last shell its size.
  std::memcpy(words + fr::orbital_table_at(), basis->fshell, sizeof(int32_t) * (ns + 1));
  std::memcpy(words + fr::fit_table_at(ns), fit->fshell, sizeof(int32_t) * (nfs + 1));
  words[fr::owned_count_at(ns, nfs)] = m;
  return m;
}

bool class_lists(const BasisBlock* B, int a, int b, double pair_tau, PrimitivePair** list, int32_t* count,
                 bool field) {
  const AtomicBasisBlock *A = atom_block(B, a), *Bb = atom_block(B, b);
  // The last two arguments must match the product routine chosen below: 1 and 4 for prodbbhLL, 0
  // and 1 for prodbbLL.
  setdbbLL(list, count, Bb, A, centre(B, b), centre(B, a), pair_tau, field ? 1 : 0, field ? 4 : 1);
  bool any = false;
  for (int s = 0; s < kClassSlots; ++s) any = any || count[s] > 0;
  if (!any) return false;
  if (field)
    prodbbhLL(list, count, Bb, A, centre(B, b), centre(B, a));
  else
    prodbbLL(list, count, Bb, A, centre(B, b), centre(B, a));
  return true;
}

}  // namespace qv::two_electron
