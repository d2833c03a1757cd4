// Atom options: per-element shell structure of the atomic calculations,
// from the element defaults and the input group "atoms", written per atom to
// the record "Atoms" (layout in atom_options.hpp).
// Tested by tests/molecule/molecule_basis/atom_options_test.cpp.
#include "molecule/molecule_basis/atom_options.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "molecule/molecule_basis/elements.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "runtime/arena.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

constexpr int kRows = kMaxElement + 1;  // Z = 0 .. 105
constexpr int kRow = 10;                // l = 0 .. 9
// Flat-table indices the group may address: 1 .. 1049 (element 104, l = 9).
constexpr int kTableIndices = 1049;

// Entry of one atom from the rows of its element.
void fill_entry(int32_t* e, const int32_t* shells, const int32_t* core, const int32_t* electrons, int diagonalize) {
  namespace ae = atoms_entry;
  std::memset(e, 0, ae::kBytes);
  e[ae::kValence] = kRow - 1;
  bool valence_found = false;
  for (int l = 0; l < kRow; ++l) {
    e[ae::kOrbitals] += (2 * l + 1) * shells[l];
    e[ae::kCoreOrbitals] += (2 * l + 1) * core[l];
    e[ae::kShells + l] = shells[l];
    e[ae::kCoreShells + l] = core[l];
    e[ae::kElectrons + l] = electrons[l];
    // The first l without a valence shell ends the valence range.
    if (!valence_found && shells[l] == core[l]) {
      e[ae::kValence] = l - 1;
      valence_found = true;
    }
  }
  e[ae::kDiagonalize] = diagonalize;
}

// " atom Z core = s, p, d, f" for every element present with a core.
void print_cores(const int32_t* entries, const int32_t* last) {
  namespace ae = atoms_entry;
  for (int z = 0; z < kRows; ++z) {
    if (last[z] < 0) continue;
    const int32_t* e = entries + static_cast<int64_t>(last[z]) * ae::kInts;
    int remaining = e[ae::kCoreOrbitals];
    if (remaining == 0) continue;
    std::printf(" atom %3d", z);
    std::printf(" core = %2d", e[ae::kCoreShells]);
    remaining -= e[ae::kCoreShells];
    for (int l = 1; l < 4 && remaining > 0; ++l) {
      std::printf(", %2d", e[ae::kCoreShells + l]);
      remaining -= (2 * l + 1) * e[ae::kCoreShells + l];
    }
    std::printf("\n");
  }
}

}  // namespace

void inpatm(const char* record, const char* molecule, const char* theory) {
  MoleculeBlock* mol = rdmol(0, molecule);
  const int natom = mol->natom;

  // Working tables, 13568 bytes: three rows of ten per element, the core
  // type per element and the last atom of each element.
  int32_t* shells = arena_alloc<int32_t>(3 * kRows * kRow + 2 * kRows);
  int32_t* core = shells + kRows * kRow;
  int32_t* electrons = core + kRows * kRow;
  int32_t* mocc = electrons + kRows * kRow;
  int32_t* last = mocc + kRows;
  atp10(shells, core, electrons, kMaxElement);
  for (int z = 0; z < kRows; ++z) {
    mocc[z] = -1;
    last[z] = -1;
  }
  int32_t mcore = -1;
  int32_t diagonalize = std::strstr(theory, "DFT") != nullptr ? 0 : 1;

  // Group "atoms": key, type, elements, target. Table keys address the flat
  // table from its entry 1 (element i / 10, l = i mod 10).
  const int rc = namelist(stdin, "atoms",
                          {
                              {"active", kGroupInt, kTableIndices, shells + 1},
                              {"no", kGroupInt, kTableIndices, shells + 1},
                              {"core", kGroupInt, kTableIndices, core + 1},
                              {"nc", kGroupInt, kTableIndices, core + 1},
                              {"mcore", kGroupInt, 1, &mcore},
                              {"mocc", kGroupInt, kMaxElement, mocc + 1},
                              {"occupation", kGroupInt, kTableIndices, electrons + 1},
                              {"diagonalize", kGroupInt, 1, &diagonalize},
                          });
  if (rc < 0) stop();
  // Counts of shells and electrons are not checked against each other, but
  // a negative one, or a row whose orbitals or electrons pass 32 bits, is no
  // count at all.
  const struct {
    const char* key;
    const int32_t* table;
    bool orbitals;  // the row sums (2l + 1) counts, else the counts
  } counts[] = {{"no", shells, true}, {"nc", core, true}, {"occupation", electrons, false}};
  for (const auto& c : counts) {
    for (int z = 0; z < kRows; ++z) {
      int64_t sum = 0;
      for (int l = 0; l < kRow; ++l) {
        const int32_t v = c.table[z * kRow + l];
        if (v < 0) stopf("*** error in '$atoms' : %s(%d) = %d is negative\n", c.key, z * kRow + l, v);
        sum += (c.orbitals ? 2 * l + 1 : 1) * int64_t{v};
      }
      if (sum > INT32_MAX)
        stopf("*** error in '$atoms' : %s of element %d add up to %lld %s\n", c.key, z, static_cast<long long>(sum),
              c.orbitals ? "orbitals" : "electrons");
    }
  }

  // Core types: an element's own type first, else a positive global one.
  for (int z = 0; z < kRows; ++z) {
    if (mocc[z] >= 0)
      ncore(core + z * kRow, z, mocc[z]);
    else if (mcore > 0)
      ncore(core + z * kRow, z, mcore);
  }

  const int64_t bytes = static_cast<int64_t>(natom) * atoms_entry::kBytes;
  int32_t* entries = arena_alloc<int32_t>(static_cast<int64_t>(natom) * atoms_entry::kInts);
  for (int i = 0; i < natom; ++i) {
    const int z = mol->z[i] < 0 ? -mol->z[i] : mol->z[i];
    if (z > kMaxElement) stopf("\n atom %d: Z = %d?\n", i + 1, mol->z[i]);
    last[z] = i;
    fill_entry(entries + static_cast<int64_t>(i) * atoms_entry::kInts, shells + z * kRow, core + z * kRow,
               electrons + z * kRow, diagonalize);
  }
  disk_write(record, 0, entries, bytes);

  print_cores(entries, last);
  std::printf(" at.d.=%d\n", diagonalize);

  arena_free(entries);
  arena_free(shells);
  arena_free(mol);
}

}  // namespace qv
