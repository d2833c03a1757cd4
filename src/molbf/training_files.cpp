// Readers of the training molecule files.
//
// An element's shell structure (highest l and radial counts) must be the same
// in every molecule, since one set of coefficients per element and l is fitted
// over all of them. Every capacity of the group readers (atoms, l slots,
// atomic numbers, the packed count list) is checked against the file, and a
// failure names the file: a training set is a few hundred files, and a stop
// that names nothing cannot be mended. Tested in
// tests/molbf/training_files_test.cpp.
#include "molbf/training_files.hpp"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/input_files.hpp"
#include "runtime/message.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr int kRowInts = kMbfElements * kMbfSlots;
constexpr int kPathMax = 4096;
constexpr int kPackedCounts = kMbfMaxAtoms * kMbfSlots;

FILE* open_molecule(const char* path) {
  int error = 0;
  return fopen_regular(path, &error);
}

}  // namespace

void mbf_path(char* path, int size, const char* directory, const char* name) {
  std::string dir = directory;
  if (!dir.empty() && dir[0] == '~') {
    const char* home = std::getenv("HOME");
    dir = std::string(home != nullptr ? home : "") + dir.substr(1);
  }
  const size_t star = dir.find('*');
  std::string out;
  if (star != std::string::npos)
    out = dir.substr(0, star) + name + dir.substr(star + 1);
  else
    out = dir.empty() ? std::string(name) : dir + "/" + name;
  // size includes the closing zero, so a buffer of 10 takes 9 characters. The test precedes the
  // copy, so that a long path stops the run before anything is written.
  if (static_cast<int>(out.size()) >= size) stopf("path of molecule %.40s longer than %d characters", name, size - 1);
  std::memcpy(path, out.c_str(), out.size() + 1);
}

// The files are read twice on the master. The first pass finds the counts, which are broadcast so
// that all processes allocate alike; the second reads the element lists and values straight into
// those blocks. Every process must call it, since the messages need all of them.
void mbf_inpatmol(double** values, MbfAtomSets& sets, int32_t* qo, MbfMoleculeData& data, const MbfMoleculeList& list,
                  FILE* deck, const char* element_group, const char* value_group, const char* atom_group, int K) {
  // The four tables lie in one block, so a single message carries them, while the row pointers are
  // set by each process for itself.
  int32_t* rows = arena_alloc<int32_t>(4 * kRowInts);
  int32_t** tables[4] = {sets.n, sets.c, sets.o, sets.v};
  for (int t = 0; t < 4; ++t)
    for (int z = 0; z < kMbfElements; ++z) tables[t][z] = rows + t * kRowInts + z * kMbfSlots;
  char path[kPathMax];
  if (master) {
    // -1 marks an element that has not been met; loops over s <= L then pass it by.
    for (int z = 0; z < kMbfElements; ++z) sets.L[z] = -1;
    std::memset(rows, 0, sizeof(int32_t) * 4 * kRowInts);
    if (qo != nullptr) std::memset(qo, 0, sizeof(int32_t) * kMbfElements);
    int32_t *c = rows + kRowInts, *o = rows + 2 * kRowInts, *v = rows + 3 * kRowInts;
    // Index 0 is left out of the lists, so z * kMbfSlots + s is also the position in the list
    // counted from 1, which is what the refusal below prints.
    const GroupEntry counts[] = {{"nc", kGroupInt, kRowInts - 1, c + 1, at_least(0)},
                                 {"no", kGroupInt, kRowInts - 1, o + 1, at_least(0)},
                                 {"nv", kGroupInt, kRowInts - 1, v + 1, at_least(0)},
                                 {"qo", kGroupInt, kMbfElements - 1, qo != nullptr ? qo + 1 : nullptr}};
    if (namelist(deck, element_group, std::span<const GroupEntry>(counts, qo != nullptr ? 4 : 3)) != 0)
      stopf("? %s", element_group);
    // Files that cannot be opened are counted and the loop goes on, so one run names them all
    // before it stops.
    int missing = 0;
    std::vector<int32_t> q(kMbfMaxAtoms), l(kMbfMaxAtoms), n(kPackedCounts);
    for (int i = 0; i < K; ++i) {
      mbf_path(path, kPathMax, list.directory, list.names[i]);
      FILE* f = open_molecule(path);
      if (f == nullptr) {
        std::printf("? %s\n", path);
        ++missing;
        continue;
      }
      // The atom loop ends at the first negative l. Without this refill a molecule with fewer
      // atoms could pick up entries of the one read before it.
      std::fill(l.begin(), l.end(), -1);
      int32_t occ[2] = {-1, -1};
      const int r = namelist(f, atom_group,
                             {{"q", kGroupInt, kMbfMaxAtoms, q.data()},
                              {"l", kGroupInt, kMbfMaxAtoms, l.data()},
                              {"n", kGroupInt, kPackedCounts, n.data()},
                              {"o", kGroupInt, 2, occ}});
      std::fclose(f);
      if (r != 0) stopf("? %s (%s)", atom_group, path);
      if (occ[0] < 0 || occ[1] < 0) stopf("%s: $%s gives no occupied counts \"o\"", path, atom_group);
      data.occupied[2 * i] = occ[0];
      data.occupied[2 * i + 1] = occ[1];
      int32_t Nq = 0, Nf = 0, Nc = 0, No = 0, Nv = 0, cursor = 0;
      for (; Nq < kMbfMaxAtoms && l[Nq] >= 0; ++Nq) {
        const int z = q[Nq], L = l[Nq];
        if (z < 1 || z >= kMbfElements) stopf("%s: atom %d has atomic number %d", path, Nq + 1, z);
        if (L >= kMbfSlots) stopf("%s: atom %d has l = %d beyond %d", path, Nq + 1, L, kMbfSlots - 1);
        // "n" is packed without gaps: an atom with L = 2 takes three counts and the next atom
        // starts right behind them. The bound is tested before those counts are read.
        if (cursor + L + 1 > kPackedCounts) stopf("%s: \"n\" too short for atom %d", path, Nq + 1);
        const int32_t* counts_a = n.data() + cursor;
        cursor += L + 1;
        for (int s = 0; s <= L; ++s) {
          // Counts 3, 2, 1 for l = 0, 1, 2 make 3 + 6 + 5 = 14 functions. Nc, No and Nv add up the
          // same way from the tables of the input deck.
          Nf += (2 * s + 1) * counts_a[s];
          Nc += (2 * s + 1) * sets.c[z][s];
          No += (2 * s + 1) * sets.o[z][s];
          Nv += (2 * s + 1) * sets.v[z][s];
        }
        // The first atom of an element fixes its shells for the whole run, and later ones are
        // compared with it. The check below covers all slots, so a count given for an l above L is
        // refused too, as there are 0 functions to take it from.
        if (sets.L[z] < 0) {
          sets.L[z] = L;
          for (int s = 0; s <= L; ++s) sets.n[z][s] = counts_a[s];
          // The core, occupied and virtual functions of an l are taken from
          // the element's functions of that l.
          for (int s = 0; s < kMbfSlots; ++s) {
            const int64_t wanted = int64_t{sets.c[z][s]} + sets.o[z][s] + sets.v[z][s];
            const int32_t has = s <= L ? counts_a[s] : 0;
            if (wanted > has)
              refuse_in(element_group, "nc, no, nv(%d) = %d, %d, %d: element %d has %d functions of l = %d (%s)",
                        z * kMbfSlots + s, sets.c[z][s], sets.o[z][s], sets.v[z][s], z, has, s, path);
          }
        } else {
          bool same = sets.L[z] == L;
          for (int s = 0; same && s <= L; ++s) same = sets.n[z][s] == counts_a[s];
          if (!same) stopf("%s: atom %d (Z = %d) has other shells than the element's first atom", path, Nq + 1, z);
        }
      }
      // The occupied orbitals of the molecule are made of its functions.
      if (occ[0] > Nf || occ[1] > Nf)
        refuse_in(atom_group, "o = %d %d: the molecule has %d functions (%s)", occ[0], occ[1], Nf, path);
      data.Nq[i] = Nq, data.Nf[i] = Nf, data.Nc[i] = Nc, data.No[i] = No, data.Nv[i] = Nv;
      std::printf(" %-32s Nq=%2d Nf=%4d Nc=%2d No=%3d Nv=%3d\n", list.names[i], Nq, Nf, Nc, No, Nv);
      std::fflush(stdout);
    }
    if (missing > 0) stopf("%d molecule files could not be opened", missing);
    sets.L[0] = -1;
  }
  // The messages must come in the same order on all processes. Nq has to arrive before the element
  // block is sized, and L and the tables before the value block.
  mpi_message(sets.L, kMbfElements, kMsgInt32, 0, 'b');
  if (qo != nullptr) mpi_message(qo, kMbfElements, kMsgInt32, 0, 'b');
  mpi_message(rows, 4 * kRowInts, kMsgInt32, 0, 'b');
  int32_t* per[5] = {data.Nq, data.Nf, data.Nc, data.No, data.Nv};
  for (int32_t* p : per) mpi_message(p, K, kMsgInt32, 0, 'b');
  mpi_message(data.occupied, 2 * int64_t{K}, kMsgInt32, 0, 'b');
  int64_t atoms = 0;
  for (int i = 0; i < K; ++i) atoms += data.Nq[i];
  int32_t* list_block = arena_alloc<int32_t>(atoms > 0 ? atoms : 1);
  // at advances by Nq[i] before i moves on: Nq = 3, 2, 4 places the lists at 0, 3 and 5.
  for (int64_t i = 0, at = 0; i < K; at += data.Nq[i], ++i) data.elements[i] = list_block + at;
  double* value_block = nullptr;
  int64_t nvalues = 0;
  if (values != nullptr) {
    for (int z = 0; z < kMbfElements; ++z)
      for (int s = 0; s <= sets.L[z]; ++s) nvalues += sets.n[z][s];
    value_block = arena_alloc<double>(nvalues > 0 ? nvalues : 1);
    for (int64_t i = 0; i < nvalues; ++i) value_block[i] = 0.0;
    int64_t at = 0;
    for (int z = 0; z < kMbfElements; ++z)
      for (int s = 0; s < kMbfSlots; ++s) {
        // Slots above an element's L, and all slots of elements that do not occur, get null, so L
        // has to be looked at before a pointer is used.
        values[z * kMbfSlots + s] = s <= sets.L[z] ? value_block + at : nullptr;
        if (s <= sets.L[z]) at += sets.n[z][s];
      }
  }
  if (master) {
    for (int i = 0; i < K; ++i) {
      mbf_path(path, kPathMax, list.directory, list.names[i]);
      FILE* f = open_molecule(path);
      if (f == nullptr) stopf("%s: cannot be opened again", path);
      const int r = namelist(f, atom_group,
                             {{"q", kGroupInt, data.Nq[i], data.elements[i]},
                              {"l", kGroupInt, kMbfMaxAtoms, nullptr},
                              {"n", kGroupInt, kPackedCounts, nullptr},
                              {"o", kGroupInt, 2, nullptr}});
      if (r != 0) stopf("? %s (%s)", atom_group, path);
      if (values != nullptr) {
        // The file holds one value per radial function of each atom, not per component: one atom
        // with 3 and 2 functions of l = 0 and 1 and two atoms with 2 of l = 0 need 9 values.
        // Repeated elements count again.
        int64_t count = 0;
        for (int a = 0; a < data.Nq[i]; ++a) {
          const int z = data.elements[i][a];
          for (int s = 0; s <= sets.L[z]; ++s) count += sets.n[z][s];
        }
        std::vector<double> s_values(static_cast<size_t>(count), 0.0);
        if (namelist(f, value_group, {{"s", kGroupReal, static_cast<int>(count), s_values.data()}}) != 0)
          stopf("? %s (%s)", value_group, path);
        // The last atom of an element in list order decides.
        int64_t at = 0;
        for (int a = 0; a < data.Nq[i]; ++a) {
          const int z = data.elements[i][a];
          for (int s = 0; s <= sets.L[z]; ++s)
            for (int k = 0; k < sets.n[z][s]; ++k) values[z * kMbfSlots + s][k] = s_values[static_cast<size_t>(at++)];
        }
      }
      std::fclose(f);
    }
  }
  mpi_message(list_block, atoms, kMsgInt32, 0, 'b');
  if (values != nullptr) mpi_message(value_block, nvalues, kMsgDouble, 0, 'b');
}

// The data lie in one block, molecule after molecule and key after key, so that one broadcast
// delivers them. n must hold the same counts on every process, or the allocations and message
// lengths would differ.
void mbf_inpfmol(double** const blocks[4], const int32_t* n, const MbfMoleculeList& list, const char* group,
                 const char* const keys[4], const int modes[4], int K) {
  auto size = [&](int k, int64_t nf) -> int64_t {
    if (keys[k] == nullptr || modes[k] < 0) return 0;
    // For nf = 4, mode 0 gives the 10 elements of a packed triangle and mode 2 gives 8 values.
    return modes[k] > 0 ? modes[k] * nf : packed_size(nf);
  };
  int64_t total = 0;
  for (int i = 0; i < K; ++i)
    for (int k = 0; k < 4; ++k) total += size(k, n[i]);
  double* block = arena_alloc<double>(total > 0 ? total : 1);
  int64_t at = 0;
  for (int i = 0; i < K; ++i)
    for (int k = 0; k < 4; ++k) {
      // A key of size 0 gets the address where the next data begin, so nothing may be read through
      // it. Space is reserved even where the caller keeps no pointer.
      if (blocks[k] != nullptr) blocks[k][i] = block + at;
      at += size(k, n[i]);
    }
  if (master) {
    for (int64_t x = 0; x < total; ++x) block[x] = 0.0;
    char path[kPathMax];
    int64_t start = 0;
    for (int i = 0; i < K; ++i) {
      mbf_path(path, kPathMax, list.directory, list.names[i]);
      FILE* f = open_molecule(path);
      if (f == nullptr) stopf("%s: cannot be opened", path);
      // The -1 makes a file without "n" fail the comparison below; m = 1 stands for data that need
      // no reordering.
      int32_t nfile = -1, m = 1;
      std::vector<GroupEntry> entries = {{"n", kGroupInt, 1, &nfile}, {"m", kGroupInt, 1, &m}};
      int64_t offset = start;
      double* key[4] = {};
      for (int k = 0; k < 4; ++k) {
        const int64_t s = size(k, n[i]);
        key[k] = block + offset;
        if (keys[k] != nullptr && (k < 2 || s > 0)) {
          if (s > INT32_MAX) stopf("%s: $%s \"%s\" too large", path, group, keys[k]);
          entries.push_back({keys[k], kGroupReal, static_cast<int>(s), block + offset});
        }
        offset += s;
      }
      const int r = namelist(f, group, std::span<const GroupEntry>(entries.data(), entries.size()));
      std::fclose(f);
      if (r != 0) stopf("? %s (%s)", group, path);
      if (nfile != n[i]) stopf("%s : n = %d != %d", path, nfile, n[i]);
      if (m > 1) {
        if (m != modes[2]) stopf("%s: $%s \"m\" = %d, not %d", path, group, m, modes[2]);
        // From m values per function to m columns of n values.
        const int64_t nf = n[i];
        // The copy is needed because the reordering would overwrite values still to be read. For m
        // = 2 and nf = 3, a0 b0 a1 b1 a2 b2 becomes a0 a1 a2 b0 b1 b2; f2 = 1, j = 1 moves t[3] to
        // position 4.
        std::vector<double> t(key[2], key[2] + m * nf);
        for (int64_t f2 = 0; f2 < nf; ++f2)
          for (int j = 0; j < m; ++j) key[2][j * nf + f2] = t[static_cast<size_t>(f2 * m + j)];
      }
      // start grows by the same size() sums as at did above, which is why the data land where the
      // block pointers look for them.
      start = offset;
    }
  }
  mpi_message(block, total, kMsgDouble, 0, 'b');
}

}  // namespace qv
