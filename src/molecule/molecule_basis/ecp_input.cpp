// ECP input: the library group "ecp", per-atom potentials, nuclear charges
// lowered by the replaced core electrons and the core shells removed from
// the record "Atoms".
//
// Library syntax, after "$ecp": optionally "default = word", then until
// "$end" lines "set = pattern" and entries
//   Z ncore L
//   nlocal  (c n a) x nlocal             local part, angular momentum L
//   nl      (c n a) x nl    for l = 0 .. L - 1 (semi-local channels)
// with at most kEcpTerms terms per part and kEcpChannels channels.
// Tested by tests/molecule/molecule_basis/ecp_input_test.cpp.
#include "molecule/molecule_basis/ecp_input.hpp"

#include <cstdarg>
#include <cstring>

#include "molecule/molecule_basis/atom_options.hpp"
#include "molecule/molecule_basis/basis_library.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "molecule/molecule_basis/records.hpp"
#include "runtime/arena.hpp"
#include "runtime/input_files.hpp"
#include "runtime/input_text.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/strings.hpp"

namespace qv {

namespace {

// Pattern and default words: 255 characters.
constexpr int kWordBytes = 256;


// Writes the entry of an atom without a potential.
void clear_entry(EcpEntry* e) {
  std::memset(e, 0, sizeof *e);
  e->kind = 1;
  e->lmax = -1;
}

// " error" naming the element and the line, then what is wrong.
[[noreturn]] __attribute__((format(printf, 3, 4))) void refuse(FILE* f, int z, const char* fmt, ...) {
  std::printf(" error: ECP of Z = %d, line %d: ", z, stream_line(f));
  va_list args;
  va_start(args, fmt);
  std::vprintf(fmt, args);
  va_end(args);
  std::printf("\n");
  stop();
}

// count, then count triples c, n, a into the part's arrays.
void read_terms(FILE* f, int z, int32_t* count, int32_t* power, double* coef, double* expo, int l) {
  if (!lib_int(f, count)) {
    if (l < 0) refuse(f, z, "local term count unreadable");
    refuse(f, z, "term count of l = %d unreadable", l);
  }
  if (*count < 0 || *count > kEcpTerms) refuse(f, z, "%d terms in one part (0 to %d)", *count, kEcpTerms);
  for (int j = 0; j < *count; ++j) {
    if (!lib_real(f, coef + j) || !lib_int(f, power + j) || !lib_real(f, expo + j))
      refuse(f, z, "term %d unreadable (c n a)", j + 1);
    if (!(expo[j] > 0.0)) refuse(f, z, "term %d: exponent not positive", j + 1);
  }
}

// One entry after its atomic number; false when the header is unreadable.
bool read_entry(FILE* f, int32_t z, EcpEntry* e) {
  clear_entry(e);
  if (!lib_int(f, &e->ncore) || !lib_int(f, &e->lmax)) return false;
  if (z < 0) refuse(f, z, "atomic number %d", z);
  if (e->ncore < 0) refuse(f, z, "ncore = %d", e->ncore);
  if (e->lmax < 0 || e->lmax > kEcpChannels) refuse(f, z, "L = %d (0 to %d)", e->lmax, kEcpChannels);
  read_terms(f, z, &e->nlocal, e->plocal, e->clocal, e->alocal, -1);
  for (int l = 0; l < e->lmax; ++l) read_terms(f, z, &e->nsemi[l], e->psemi[l], e->csemi[l], e->asemi[l], l);
  return true;
}

// "= word" of a setting into word (kWordBytes).
void read_setting(FILE* f, const char* name, char* word) {
  const int n = lib_value(f, word, kWordBytes);
  if (n <= 0) {
    std::printf(" error: '%s' in line %d: %s\n", name, stream_line(f),
                n < 0 ? "longer than 255 characters" : "no '= word'");
    stop();
  }
}

}  // namespace

int stream_line(FILE* f) {
  const long here = std::ftell(f);
  if (here < 0) return 0;
  std::rewind(f);
  int line = 1;
  // The line of the last character read: a line end just read still counts
  // to its own line.
  for (long k = 0; k + 1 < here; ++k) {
    const int c = std::getc(f);
    if (c == EOF) break;
    if (c == '\n') ++line;
  }
  std::fseek(f, here, SEEK_SET);
  return line;
}

EcpEntry* ecp_input(FILE* f, const int32_t* z, const char* labels, int label_width, int natom) {
  std::rewind(f);
  if (keyword(f, "ecp", 1) == 0) return nullptr;
  EcpEntry* entries = arena_alloc<EcpEntry>(natom);
  for (int i = 0; i < natom; ++i) clear_entry(entries + i);
  char* pattern = arena_alloc<char>(3 * kWordBytes);
  char* fallback = pattern + kWordBytes;  // the default word
  char* word = fallback + kWordBytes;
  pattern[0] = fallback[0] = '\0';
  EcpEntry* e = arena_alloc<EcpEntry>(1);
  bool have_set = false;
  for (;;) {
    const int n = lib_word(f, word, kWordBytes);
    if (n == 0) {
      std::printf(" error: no '$end' after '$ecp' (line %d)\n", stream_line(f));
      stop();
    }
    if (n < 0) {
      std::printf(" error: word of more than 255 characters in line %d\n", stream_line(f));
      stop();
    }
    if (lib_word_is(word, "$end")) break;
    if (lib_word_is(word, "default")) {
      read_setting(f, "default", fallback);
      if (!have_set) std::strcpy(pattern, fallback);
      continue;
    }
    if (lib_word_is(word, "set")) {
      read_setting(f, "set", pattern);
      have_set = true;
      continue;
    }
    int32_t zz;
    if (!word_int(word, &zz) || !read_entry(f, zz, e)) {
      std::printf(" error\n");
      stop();
    }
    for (int i = 0; i < natom; ++i) {
      if (z[i] != zz) continue;
      const char* label = labels + static_cast<int64_t>(i) * label_width;
      const bool empty = label[0] == '\0';
      if (bset_str(pattern, empty ? fallback : label, empty ? kWordBytes : label_width, 0) != 0) entries[i] = *e;
    }
  }
  arena_free(pattern);
  return entries;
}

void ecp_print(const EcpEntry* entries, const int32_t* z, int natom) {
  std::printf("\n ECP:\n");
  std::printf("\n");
  for (int i = 0; i < natom; ++i) {
    const EcpEntry& e = entries[i];
    bool seen = false;
    for (int k = 0; k < i && !seen; ++k) seen = z[k] == z[i] && std::memcmp(entries + k, &e, sizeof e) == 0;
    if (seen) continue;
    if (e.ncore == 0) {
      std::printf("  atomic number %3d: no ECP\n\n", z[i]);
      continue;
    }
    std::printf("  atomic number %3d: Ncore = %2d, Lmax = %d\n   L        c       n        a     \n", z[i], e.ncore,
                e.lmax);
    for (int j = 0; j < e.nlocal; ++j)
      std::printf("   %d  %12.6lf  %d  %12.6lf\n", e.lmax, e.clocal[j], e.plocal[j], e.alocal[j]);
    for (int l = 0; l < e.lmax; ++l)
      for (int j = 0; j < e.nsemi[l]; ++j)
        std::printf("   %d  %12.6lf  %d  %12.6lf\n", l, e.csemi[l][j], e.psemi[l][j], e.asemi[l][j]);
    std::printf("\n");
  }
  std::fflush(stdout);
}

int ncecp(int32_t* a, const EcpEntry* entry) {
  namespace ae = atoms_entry;
  int remaining = entry->ncore;
  // Level i holds the shells 1s; 2s 2p; 3s 3p 3d; ...: the innermost shell
  // of every l that still has electrons goes first.
  for (int level = 0; remaining > 0; ++level) {
    for (int l = 0; l <= level && l <= ae::kLmax; ++l) {
      const int have = a[ae::kElectrons + l];
      if (have == 0) {
        if (l == 0) return remaining;  // the s electrons are exhausted
        break;
      }
      const int m = have < 2 * (2 * l + 1) ? have : 2 * (2 * l + 1);
      a[ae::kEcpShells + l] += 1;
      a[ae::kEcpOrbitals] += 2 * l + 1;
      a[ae::kElectrons + l] -= m;
      // A replaced shell leaves the basis and, when it was core, the core;
      // shells the defaults keep in the valence (2s, 2p of sodium) leave no
      // negative core count behind.
      if (a[ae::kShells + l] > 0) {
        a[ae::kShells + l] -= 1;
        a[ae::kOrbitals] -= 2 * l + 1;
      }
      if (a[ae::kCoreShells + l] > 0) {
        a[ae::kCoreShells + l] -= 1;
        a[ae::kCoreOrbitals] -= 2 * l + 1;
      }
      remaining -= m;
      if (remaining <= 0) break;
    }
  }
  return remaining;
}

int inpecp(const char* library, const char* record, const char* molecule, const char* atoms) {
  MoleculeBlock* mol = rdmol(0, molecule);
  const int natom = mol->natom;
  int error = 0;
  FILE* f = lib_open(library, &error);
  if (f == nullptr) stopf("\n error opening file '%s': %s\n", library, file_reason(library, error));
  // The core potentials are read before the basis: a library that holds
  // them has its bytes checked here (one without the group is named by the
  // basis reader).
  if (f != stdin && keyword(f, "ecp", 1) != 0) check_input_text(f, "basis library", library);
  EcpEntry* entries = ecp_input(f, mol->z, mol->setname, mol->labellen, natom);
  lib_close(f);

  int32_t necp[2] = {0, 0};
  if (entries == nullptr) {
    disk_write(basis_rec::kNecp, 0, necp, sizeof necp);
    arena_free(mol);
    return 0;
  }

  for (int i = 0; i < natom; ++i) {
    const int z = mol->z[i];
    mol->charge[i] = z < 0 ? 0.0 : static_cast<double>(z - entries[i].ncore);
    if (z < 0) continue;
    necp[0] += entries[i].ncore / 2;
    if (mol->frag[i] == 0) necp[1] += entries[i].ncore / 2;
  }
  if (necp[0] != 0) {
    ecp_print(entries, mol->z, natom);
    disk_write(record, 0, entries, static_cast<int64_t>(natom) * static_cast<int64_t>(sizeof(EcpEntry)));
    wrmol(molecule, mol);
  }

  const int64_t bytes = static_cast<int64_t>(natom) * atoms_entry::kBytes;
  int32_t* table = arena_alloc<int32_t>(static_cast<int64_t>(natom) * atoms_entry::kInts);
  disk_read(atoms, 0, table, bytes);
  for (int i = 0; i < natom; ++i) {
    if (entries[i].ncore <= 0) continue;
    if (ncecp(table + static_cast<int64_t>(i) * atoms_entry::kInts, entries + i) != 0)
      stopf(" Ncore = %d?\n", entries[i].ncore);
  }
  disk_write(atoms, 0, table, bytes);
  disk_write(basis_rec::kNecp, 0, necp, sizeof necp);
  arena_free(mol);
  return 1;
}

}  // namespace qv
