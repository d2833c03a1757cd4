// Per-molecule set-up: the per-atom arrays every MM kernel reads.
#include "models/mm/force_field/molecule_setup.hpp"

#include <algorithm>
#include <initializer_list>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "geometry/model_hessian/neighbour_lists.hpp"
#include "models/mm/force_field/bond_topology.hpp"
#include "molecule/molecule_basis/elements.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

// Turns a molecule record and the parameter block into the arrays the kernels read: types, formal
// charges, multipole orders, radii, and the bonded and near partner lists. mm_setup runs the steps
// in a fixed order: mm_str assigns types, mm_check_atoms proves the rows that later lookups index
// untested, then come orders, radii, bonds and near pairs. Unusable input stops the run with a
// message naming the atom. The small helpers count slots, sort or distribute atoms, and mm_rc
// averages the "fa" r0 of two types.
double mm_rc(const MmData* block, int ti, int tj) {
  return 0.5 * (mm_dcol(block, mmb::fa, mm_row1(block, mmb::fa, ti), mmc::fa_r0) +
                mm_dcol(block, mmb::fa, mm_row1(block, mmb::fa, tj), mmc::fa_r0));
}

namespace {

// The atom, its element and field, and every row's name, so that the
// missing row can be added to the library.
[[noreturn]] void no_type(const MmData* block, int atom, int z, const char* field, int width, bool together) {
  std::string names;
  for (int r = 0; r < block->T; ++r) {
    const MmTypeRow& row = block->types[r];
    names += r > 0 ? ", " : "";
    names += std::string(row.name, strnlen(row.name, kMmNameBytes));
  }
  // Labels are fixed-width fields that need not end in a null byte, so the length is bounded.
  const std::string label(field, strnlen(field, std::min(width, kMmNameBytes)));
  const char* format = " $mmdata has no type for atom %d (%s, Z = %d%s%s%s): its types are %s\n";
  const char* with = label.empty() ? "" : ", label '";
  const char* end = label.empty() ? "" : "'";
  const char* rows = block->T > 0 ? names.c_str() : "none";
  if (together) stop_together(format, atom + 1, atsymb(z), z, with, label.c_str(), end, rows);
  stopf(format, atom + 1, atsymb(z), z, with, label.c_str(), end, rows);
}

}  // namespace

// A label reads "name:charge". From "CT:-1" the lookup sees "CT" and the declared charge is -1.
// Without fields the name is empty and only z[i] guides the lookup.
void mm_str(int32_t* atom_type, int32_t* formal_charge, const int32_t* z, const char* fields, int width,
            const MmData* block, int N, bool together) {
  for (int i = 0; i < N; ++i) {
    char name[kMmNameBytes + 1] = "";
    const char* field = fields ? fields + int64_t{width} * i : "";
    const int n = static_cast<int>(strnlen(field, std::min(width, kMmNameBytes)));
    std::memcpy(name, field, n);
    name[n] = '\0';
    char* colon = std::strchr(name, ':');
    if (colon) *colon = '\0';
    const int row = mm_ita(block, name, z[i]);
    if (row < 0) no_type(block, i, z[i], field, width, together);
    const int t = block->types[row].t;
    atom_type[i] = t;
    if (!formal_charge) continue;
    formal_charge[i] = 0;
    // The search runs on the whole field, not on the shortened name. A colon at or past width
    // belongs to a later atom's label and does not count, which leaves the formal charge 0.
    const char* after = fields ? std::strchr(field, ':') : nullptr;
    if (!after || after - field >= width) continue;
    const int declared = static_cast<int>(std::strtol(after + 1, nullptr, 10));
    const int q = mm_row1(block, mmb::qa, t);
    // What is stored is the excess over the type's own charge truncated towards zero: declared -1
    // gives -1 for a type charge of 0.4 and -2 for 1.0.
    formal_charge[i] = declared - (q >= 0 ? static_cast<int>(std::trunc(mm_dcol(block, mmb::qa, q, mmc::qa_q))) : 0);
  }
}

// Order l takes (l + 1)^2 - 1 slots, the monopole being left out: 3, 8 and 15 for l = 1, 2, 3. A
// type without a "pa" row has order 0 and no slots. With Lt null, nLt and sLt are not touched.
void mm_Lm(int32_t* L, int32_t* L1, int32_t* Lt, int* nL, int* nL1, int* nLt, int* sLt, const int32_t* atom_type,
           const MmData* block, int N) {
  *nL = *nL1 = 0;
  if (Lt) *nLt = *sLt = 0;
  for (int i = 0; i < N; ++i) {
    const int r = mm_row1(block, mmb::pa, atom_type[i]);
    L[i] = r >= 0 ? mm_icol(block, mmb::pa, r, mmc::pa_L) : 0;
    L1[i] = r >= 0 ? mm_icol(block, mmb::pa, r, mmc::pa_L1) : 0;
    *nL += (L[i] + 1) * (L[i] + 1) - 1;
    *nL1 += (L1[i] + 1) * (L1[i] + 1) - 1;
    if (!Lt) continue;
    Lt[i] = r >= 0 ? mm_icol(block, mmb::pa, r, mmc::pa_Lt) : 0;
    *nLt += (Lt[i] + 1) * (Lt[i] + 1) - 1;
    *sLt += Lt[i];
  }
}

void mm_Ln(int32_t* out, const int32_t* a, const int32_t* b, int c, int N) {
  for (int i = 0; i < N; ++i) out[i] = std::max(a[i], b[i]) + c;
}

// Counts the Cartesian monomials up to degree l: 1, 4, 10, 20 for l = 0 to 3. Orders {1, 0, 2}
// give offsets 0, 4, 5 and the total 15, which is returned but not stored.
int mm_nl(int32_t* offsets, const int32_t* orders, int N) {
  int n = 0;
  for (int i = 0; i < N; ++i) {
    if (offsets) offsets[i] = n;
    const int l = orders[i];
    n += (l + 1) * (l + 2) * (l + 3) / 6;
  }
  return n;
}

// Stable counting sort on the key a + 4b, so a and b must lie in 0-3. With a = {1, 0, 1} and b all
// 0, offsets start 0, 1, 3 and order is {1, 0, 2}. The cursors are a copy because offsets must
// survive as the group bounds.
void mm_kll(int32_t* order, int32_t* offsets, const int32_t* a, const int32_t* b, int n) {
  std::fill(offsets, offsets + 17, 0);
  for (int i = 0; i < n; ++i) ++offsets[a[i] + 4 * b[i] + 1];
  for (int k = 0; k < 16; ++k) offsets[k + 1] += offsets[k];
  int32_t at[16];
  std::copy(offsets, offsets + 16, at);
  for (int i = 0; i < n; ++i) order[at[a[i] + 4 * b[i]]++] = i;
}

// Deals the atoms of each type round the processes separately, to spread every type evenly: types
// {0, 0, 1, 0} on two processes give owners {0, 1, 0, 0}. Types must be below A.
void mm_kn(int32_t* owner, const int32_t* atom_type, int A, int N, int nproc) {
  int32_t* seen = arena_alloc<int32_t>(std::max(A, 1));
  std::fill(seen, seen + std::max(A, 1), 0);
  for (int i = 0; i < N; ++i) owner[i] = seen[atom_type[i]]++ % nproc;
  arena_free(seen);
}

// Atoms without an "fa" row keep the radius they had. A radius below 0.5 returns -1 at once, with
// the later atoms unwritten.
int mm_r0(double* atom_radius, const int32_t* atom_type, const MmData* block, int N) {
  for (int i = 0; i < N; ++i) {
    const int r = mm_row1(block, mmb::fa, atom_type[i]);
    if (r < 0) continue;
    atom_radius[i] = 0.5 * mm_dcol(block, mmb::fa, r, mmc::fa_r0);
    if (atom_radius[i] < 0.5) return -1;
  }
  return 0;
}

void mm_check_atoms(const int32_t* atom_type, const char* fields, int width, const MmData* block, int N) {
  for (int i = 0; i < N; ++i) {
    const char* field = fields ? fields + int64_t{width} * i : "";
    const int t = atom_type[i];
    for (const int b : {mmb::fa, mmb::qa})
      if (mm_row1(block, b, t) < 0)
        stopf(" mm: atom %d, type '%.*s': no \"%s\" row\n", i + 1, width, field, mm_pn(nullptr, b)->name);
    // The loop above has already stopped on a missing "fa" row, so this row index is valid.
    const double r0 = mm_dcol(block, mmb::fa, mm_row1(block, mmb::fa, t), mmc::fa_r0);
    if (0.5 * r0 < 0.5)
      stopf(" mm: atom %d, type '%.*s': \"fa\" r0 = %.8f gives a radius below 0.5 bohr\n", i + 1, width, field, r0);
  }
}

void mm_setup(MmMolecule* out, const MoleculeBlock* m, const MmData* b, int distributed) {
  const int N = m->natom, W = m->maxbond;
  // Per-atom arrays: type, formal charge, L, L1, Lt, bond_start, near_start.
  int32_t* ints = arena_alloc<int32_t>(7 * int64_t{N} + 2);
  // The seven arrays share one allocation: five of N, then two offset arrays of N + 1 entries
  // each, hence 7N + 2.
  out->arena = ints;
  int32_t* type = ints;
  out->formal_charge = ints + N;
  out->L = ints + 2 * N;
  out->L1 = ints + 3 * N;
  out->Lt = ints + 4 * N;
  int32_t* bond_start = ints + 5 * N;
  int32_t* near_start = ints + 6 * N + 1;
  out->radius = arena_alloc<double>(N);
  mm_str(type, out->formal_charge, m->z, m->atomtype, m->labellen, b, N, distributed != 0);
  mm_check_atoms(type, m->atomtype, m->labellen, b, N);
  mm_Lm(out->L, out->L1, out->Lt, &out->nL, &out->nL1, &out->nLt, &out->sLt, type, b, N);
  for (int i = 0; i < N; ++i) {
    // The induced dipoles are dipoles: three slots an atom.
    if (out->L1[i] > 1)
      stopf(" mm: atom %d, type '%.*s': \"pa\" L1 = %d, an induced dipole has order 1\n", i + 1, m->labellen,
            m->atomtype + int64_t{m->labellen} * i, out->L1[i]);
  }
  // The kernels size their buffers for 15 slots, so an order above 3 would overrun them.
  for (int i = 0; i < N; ++i)
    for (const int32_t* l : {out->L, out->L1, out->Lt})
      if (l[i] < 0 || l[i] > 3)
        stopf(" mm: atom %d, type '%.*s': \"pa\" order %d outside 0-3\n", i + 1, m->labellen,
              m->atomtype + int64_t{m->labellen} * i, l[i]);
  // The result can be dropped: mm_check_atoms has stopped on both a missing row and a small
  // radius.
  mm_r0(out->radius, type, b, N);
  // The first call only counts and fills bond_start; the second writes the partners into the first
  // half of bonds and their orders into the second.
  const int nb = mm_Kb(nullptr, nullptr, bond_start, nullptr, m->bonds, m->bondorder, W, N);
  int32_t* bonds = arena_alloc<int32_t>(2 * int64_t{nb} + 1);
  mm_Kb(bonds, bonds + nb, bond_start, nullptr, m->bonds, m->bondorder, W, N);
  const int bad = mm_mb(bonds + nb, bonds, bond_start, type, b, N);
  if (bad < 0) {
    // A failure comes back as -1 - e, so -6 means entry 5. With bond_start {0, 3, 6} the scan then
    // ends at atom 1; atoms without bonds are passed over.
    const int e = -1 - bad;
    int i = 0;
    while (bond_start[i + 1] <= e) ++i;
    int mult = 0;
    for (int k = 0; k < W; ++k)
      if (m->bonds[int64_t{W} * i + k] == bonds[e]) mult = m->bondorder[int64_t{W} * i + k];
    stopf(" mm: bond %d-%d of multiplicity %d: the parameters list no such bond for its types\n", i + 1,
          bonds[e] + 1, mult);
  }
  const int nn = distributed ? Krr_n1p(nullptr, near_start, m->xyz, out->radius, N, 0)
                             : Krr_n1(nullptr, near_start, m->xyz, out->radius, N, 0);
  // The extra element keeps the allocation non-empty when no pair is near.
  int32_t* near = arena_alloc<int32_t>(int64_t{nn} + 1);
  if (distributed)
    Krr_n1p(near, near_start, m->xyz, out->radius, N, 0);
  else
    Krr_n1(near, near_start, m->xyz, out->radius, N, 0);
  // Kernels walk the bonded list and then the near list, so a pair standing in both would count
  // twice; here the near list is set against the bond table. Take its length from near_start
  // afterwards, not from nn.
  mm_Kb0(near, near_start, m->bonds, W, N);
  // Coordinates and parameters are referenced, not copied, so m and b must outlive out.
  out->system = {m->xyz, type, bonds, bonds + nb, near, bond_start, near_start, b, N};
}

}  // namespace qv
