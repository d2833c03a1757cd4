// Basis input and the Basis records: inpbas reads a library group for the
// atoms of the Molecule record, builds one atomic block per element kind,
// copies it to every atom of the kind and writes the Basis block; rdbas
// reads it back (on the master or on every process) and rebuilds its
// pointers. Layout in basis_input.hpp. Sizes are worked out in 64 bits; a
// block must fit its 32-bit size field.
//
// Tested by tests/molecule/molecule_basis/basis_input_test.cpp and basis_mpi_test.cpp.
#include "molecule/molecule_basis/basis_input.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "molecule/molecule_basis/atom_options.hpp"
#include "molecule/molecule_basis/basis_library.hpp"
#include "molecule/molecule_basis/elements.hpp"
#include "molecule/molecule_basis/radial_integrals.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {
namespace {

// Moves a basis between three forms: staged shells from the library, one normalised atomic block
// per kind, and one contiguous molecular block that can be written, sent and read as plain bytes.
// The header counts and each atomic block's own size field fix where everything lies, so pointers
// are derived values, rebuilt by bfmem whenever the bytes land at a new address. Building
// therefore runs counts first, then block copies, pointers, offset tables, extents, and the record
// last. Reading checks the counts before it follows any of them. The summary, library printout and
// optimisation variables work on the finished block through those pointers.
constexpr int64_t kHeaderBytes = sizeof(BasisBlock);
constexpr int64_t kInt = sizeof(int32_t);
constexpr int64_t kSizeMax = INT32_MAX;
constexpr double kExtentEps = 1e-14;  // primitive extents: where exp(-a r^2) falls to this

// Pointer slots of the atomic block table: n + 1 used, rounded up to even.
int64_t table_room(int64_t natom) { return 2 * ((natom + 2) / 2); }

// A record's block is checked before its pointers are rebuilt: the counts
// must describe exactly the bytes read.
bool sane(const BasisBlock* b, int64_t bytes) {
  if (b->size != bytes || b->natom < 0 || b->nshell < 0) return false;
  const int64_t n = b->natom;
  const char* base = reinterpret_cast<const char*>(b);
  int64_t at = kHeaderBytes + 8 * table_room(n);
  int64_t blocks = 0;
  int64_t shells = 0;
  for (int64_t i = 0; i < n; ++i) {
    // The fixed part of the atomic block must lie inside the bytes read before its fields are
    // looked at. A huge natom also ends here, since the pointer table alone then passes the end.
    if (at + static_cast<int64_t>(sizeof(AtomicBasisBlock)) > bytes) return false;
    const auto* a = reinterpret_cast<const AtomicBasisBlock*>(base + at);
    if (a->lmax < 0 || a->lmax > kMaxBasisL || a->np < 0 || a->ns < 0 || a->nf < 0 ||
        a->size != atb_size(a->mode, a->lmax, a->np, a->ns, a->nf) || a->size > bytes - at)
      return false;
    // Advancing by a->size is sound only after the test above has matched it with the block's own
    // counts and the bytes left.
    at += a->size;
    blocks += a->size;
    shells += a->ns;
  }
  // The sums must agree with the header and fill the block exactly, with no bytes over.
  return shells == b->nshell && bfsize(n, shells, blocks) == bytes;
}

// "{ a, b, c}" of one count per l.
void per_l(char* text, size_t size, const int32_t* counts, int lmax) {
  // snprintf returns the length it wanted, not what it wrote, so used can pass size when the text
  // is cut; both tests on used keep size - used from wrapping round.
  size_t used = 0;
  for (int l = 0; l <= lmax && used < size; ++l)
    used += static_cast<size_t>(std::snprintf(text + used, size - used, l == 0 ? "{%2d" : ",%2d", counts[l]));
  if (used < size) std::snprintf(text + used, size - used, "}");
}

// One line naming the set each kind (element and label) took, "(default)"
// where its label does not name it: no label takes the library's default
// (def2-SVP in the shipped one), a label without a fit part the orbital
// set's default fit set.
void print_kind_sets(const char* group, int alternative, int nk, const int32_t* kind_z, const char* kind_labels,
                     const int32_t* nshells, const char* kind_sets, int width) {
  const size_t w = static_cast<size_t>(width);
  // Part 0 needs only a non-empty label, part 1 one '&', part 2 two. "a&b" thus names alternatives
  // 0 and 1, and counts as default for 2.
  auto label_names_it = [&](int k) {  // the label has part `alternative`
    const char* label = kind_labels + w * static_cast<size_t>(k);
    const size_t len = strnlen(label, w);
    return len > 0 && std::count(label, label + len, '&') >= alternative;
  };
  const char* title = std::strcmp(group, "basis") != 0 ? (alternative == 2 ? "ESP set" : "fit set")
                      : alternative == 1               ? "second orbital set"
                                                       : "orbital set";
  std::printf(" %s:", title);
  int printed = 0;
  for (int k = 0; k < nk; ++k) {
    if (nshells[k] <= 0) continue;  // its "no data for" line stands above
    const char* set = kind_sets + w * static_cast<size_t>(k);
    bool seen = false;  // two labels of one element that took the same set alike
    // Only earlier kinds with data are compared, so the first of several like kinds is the one
    // printed. A named set and the same set taken by default stay separate entries.
    for (int j = 0; j < k && !seen; ++j)
      seen = nshells[j] > 0 && kind_z[j] == kind_z[k] &&
             std::strncmp(kind_sets + w * static_cast<size_t>(j), set, w) == 0 &&
             label_names_it(j) == label_names_it(k);
    if (seen) continue;
    std::printf("%s %s %s%s", printed++ == 0 ? "" : ",", atsymb(kind_z[k]), set, label_names_it(k) ? "" : " (default)");
  }
  std::printf("\n");
}

}  // namespace

// The 5 n + 6 + nshell integers are five tables of n + 1 and one of nshell + 1. With 3 atoms and
// 12 shells: 128 + 8 (4 + 3) + 4 (15 + 6 + 12) = 316 bytes besides the atomic blocks. The layout
// in bfmem must change together with this sum.
int64_t bfsize(int64_t natom, int64_t nshell, int64_t block_bytes) {
  return kHeaderBytes + 8 * (table_room(natom) + natom) + block_bytes + kInt * (5 * natom + 6 + nshell);
}

// Needs natom, nshell and the size of every atomic block in place; no old pointer is read, and the
// tables' contents are left as they are.
void bfmem(BasisBlock* b, double* xyz) {
  const int64_t n = b->natom;
  char* base = reinterpret_cast<char*>(b);
  b->xyz = xyz;
  b->atoms = reinterpret_cast<AtomicBasisBlock**>(base + kHeaderBytes);
  char* p = base + kHeaderBytes + 8 * table_room(n);
  // Blocks differ in length, so each one is found only by stepping over those before it.
  for (int64_t i = 0; i < n; ++i) {
    auto* a = reinterpret_cast<AtomicBasisBlock*>(p);
    atbmem(a);
    b->atoms[i] = a;
    p += a->size;
  }
  // The end of the last block is also the start of the extents, so entry n closes the list without
  // storage of its own.
  b->atoms[n] = reinterpret_cast<AtomicBasisBlock*>(p);
  b->r2max = reinterpret_cast<double*>(p);
  p += 8 * n;
  // Takes the next count integers and moves p on; the order of the calls below is the order of the
  // tables in the record.
  auto ints = [&p](int64_t count) {
    int32_t* a = reinterpret_cast<int32_t*>(p);
    p += count * kInt;
    return a;
  };
  b->fatom = ints(n + 1);
  b->fmin = ints(n + 1);
  b->f2atom = ints(n + 1);
  b->satom = ints(n + 1);
  b->fshell = ints(int64_t{b->nshell} + 1);
}

// Needs the pointers set by bfmem. Each table holds the sum over the atoms before i, with the
// total as entry n: nf of 5 and 3 give fatom 0, 5, 8 and f2atom 0, 25, 34. Atom i then owns the
// range from entry i up to entry i + 1, which is empty for an atom without functions.
void bas_tables(BasisBlock* b) {
  const int natom = b->natom;
  b->lmax = 0;
  b->nfmax = 0;
  // Running sums are 64-bit until they are known to fit.
  int64_t f = 0;
  int64_t f2 = 0;
  int64_t fm = 0;
  int64_t s = 0;
  for (int i = 0; i < natom; ++i) {
    const AtomicBasisBlock* a = b->atoms[i];
    b->fatom[i] = static_cast<int32_t>(f);
    b->f2atom[i] = static_cast<int32_t>(f2);
    b->fmin[i] = static_cast<int32_t>(fm);
    b->satom[i] = static_cast<int32_t>(s);
    f += a->nf;
    f2 += int64_t{a->nf} * a->nf;
    fm += a->nmin;
    s += a->ns;
    b->lmax = std::max(b->lmax, a->lmax);
    b->nfmax = std::max(b->nfmax, a->nf);
  }
  // nf^2 is at least nf for a whole number, so an f2 that fits means f fits too. For a single atom
  // the limit is nf = 46340.
  if (f2 > kSizeMax) stopf("\n basis of %d atoms: %lld squared functions\n", natom, static_cast<long long>(f2));
  b->fatom[natom] = static_cast<int32_t>(f);
  b->f2atom[natom] = static_cast<int32_t>(f2);
  b->fmin[natom] = static_cast<int32_t>(fm);
  b->satom[natom] = static_cast<int32_t>(s);
  b->nbf = static_cast<int32_t>(f);
  b->nshell = static_cast<int32_t>(s);

  // Shells are numbered atom after atom, each with 2 l + 1 functions: l of 0, 0, 1 gives 0, 1, 2
  // and the closing entry 5.
  int64_t k = 0;
  int32_t g = 0;
  for (int i = 0; i < natom; ++i) {
    const AtomicBasisBlock* a = b->atoms[i];
    for (int t = 0; t < a->ns; ++t) {
      b->fshell[k++] = g;
      g += 2 * a->lshell[t] + 1;
    }
  }
  b->fshell[k] = g;
}

// Sizes are summed before anything is allocated, as the block cannot grow once laid out. Atoms of
// one kind get separate copies, so a later change to one atom's block leaves the others alone.
BasisBlock* bfset(int natom, const int32_t* kind_of_atom, AtomicBasisBlock* const* kind_blocks, double* xyz) {
  int64_t blocks = 0;
  int64_t shells = 0;
  for (int i = 0; i < natom; ++i) {
    const AtomicBasisBlock* a = kind_blocks[kind_of_atom[i]];
    blocks += a->size;
    shells += a->ns;
  }
  const int64_t size = bfsize(natom, shells, blocks);
  if (size > kSizeMax) stopf("\n basis of %d atoms: %lld bytes is too large\n", natom, static_cast<long long>(size));
  auto* b = static_cast<BasisBlock*>(memm(nullptr, static_cast<uint64_t>(size), 1));
  // Clears the reserved fields, the atomic guess counts and the spare table, which nothing here
  // fills but which go into the record.
  std::memset(b, 0, static_cast<size_t>(size));
  b->size = static_cast<int32_t>(size);
  b->natom = natom;
  // bfmem sizes the shell table from nshell, so it must be set before bas_tables derives it again
  // from the blocks.
  b->nshell = static_cast<int32_t>(shells);

  // Copy the blocks one after another, then lay out the tables.
  char* p = reinterpret_cast<char*>(b) + kHeaderBytes + 8 * table_room(natom);
  for (int i = 0; i < natom; ++i) {
    const AtomicBasisBlock* a = kind_blocks[kind_of_atom[i]];
    // The copy still holds pointers into the kind's block until bfmem calls atbmem on it.
    std::memcpy(p, a, static_cast<size_t>(a->size));
    p += a->size;
  }
  bfmem(b, xyz);

  bas_tables(b);
  return b;
}

// Stores the block as it lies in memory, pointers included; their values mean nothing to a reader,
// which replaces them. The size goes in front so that rdbas can allocate before it reads the
// block.
void wrbas(const char* record, const BasisBlock* b) {
  const int32_t size = b->size;
  disk_alloc(record, int64_t{size} + kInt);
  disk_write(record, 0, &size, kInt);
  disk_write(record, kInt, b, size);
}

BasisBlock* rdbas(int share, const char* record, const MoleculeBlock* molecule) {
  if (share == 0 && !master) return nullptr;
  int32_t size = 0;
  if (master) {
    disk_read(record, 0, &size, kInt);
    // Rejects a negative or too short size before it is used for the allocation.
    if (size < kHeaderBytes) stopf("\n '%s': not a basis record\n", record);
  }
  // The other processes need the size to allocate their copy, so it travels ahead of the block.
  if (share != 0) mpi_message(&size, 1, kMsgInt32, 0, 'b');
  auto* b = static_cast<BasisBlock*>(memm(nullptr, static_cast<uint64_t>(size), 1));
  if (master) {
    disk_read(record, kInt, b, size);
    // Checked on the master before the block is sent, so the other processes receive only a block
    // that passed.
    if (!sane(b, size)) stopf("\n '%s': not a basis record\n", record);
    if (molecule != nullptr && molecule->natom != b->natom)
      stopf("\n '%s': basis of %d atoms for a molecule of %d\n", record, b->natom, molecule->natom);
  }
  // Sent as raw bytes, with the master's addresses in the pointer fields; each process then
  // rebuilds them for its own copy.
  if (share != 0) mpi_message(b, size, kMsgChar, 0, 'b');
  bfmem(b, molecule != nullptr ? molecule->xyz : nullptr);
  return b;
}

// Fills r2 in the atomic blocks as well as r2max, so both hold the values for the eps of the
// latest call. An atom without primitives gets 0.
double bfsiz(BasisBlock* b, double eps) {
  double largest = 0.0;
  for (int i = 0; i < b->natom; ++i) {
    AtomicBasisBlock* a = b->atoms[i];
    atbsiz(a, eps);
    double r2 = 0.0;
    for (int p = 0; p < a->np; ++p) r2 = std::max(r2, a->r2[p]);
    b->r2max[i] = r2;
    largest = std::max(largest, r2);
  }
  return std::sqrt(largest);
}

// Functions and primitives are both counted with their 2 l + 1 components: nsl of 3, 2, 1 gives 3
// + 6 + 5 = 14 functions. A primitive shared by several l counts once for each l in its range.
void prbset(const AtomicBasisBlock* a, int z, int atom) {
  constexpr int kMaxL = kMaxBasisL + 1;
  int32_t prims[kMaxL] = {};
  int nfun = 0;
  int nprim = 0;
  // Keeps l inside prims, which has kMaxBasisL + 1 entries.
  const int lmax = std::min(a->lmax, kMaxBasisL);
  for (int l = 0; l <= lmax; ++l) {
    for (int p = 0; p < a->np; ++p)
      if (a->llow[p] <= l && l <= a->lhigh[p]) ++prims[l];
    nfun += (2 * l + 1) * a->nsl[l];
    nprim += (2 * l + 1) * prims[l];
  }
  std::printf(" %4d %3d %2s : %3d / %3d : ", atom, z, atsymb(std::abs(z)), nfun, nprim);
  char text[128];
  per_l(text, sizeof text, a->nsl, lmax);
  std::printf("%-35s / ", text);
  per_l(text, sizeof text, prims, lmax);
  std::printf("%-35s", text);
  if (a->np > 0) {
    std::printf(" log2(a) = %+6.2lf, %+6.2lf\n", std::log2(a->exps[0]), std::log2(a->exps[a->np - 1]));
  } else {
    std::printf("\n");
  }
}

void basout(const MoleculeBlock* molecule, BasisBlock* b, int metric) {
  std::printf("\n");
  for (int i = 0; i < b->natom; ++i) {
    const int z = molecule->z[i];
    bool seen = false;
    // The first atom with a given charge stands for its element.
    for (int j = 0; j < i && !seen; ++j) seen = molecule->z[j] == z;
    if (seen) continue;
    AtomicBasisBlock* a = b->atoms[i];
    atbnorm(a, metric);
    std::printf("bas>\nbas>          %02d %3d\nbas>\n", z, a->ns);
    const int64_t ns = a->ns;
    for (int64_t s = 0; s < ns; ++s) {
      const int l = a->lshell[s];
      int used = 0;
      // The shells of an atom share one list of primitives, so a zero in c1 marks a primitive the
      // shell does not use. The count must be known before the first line is printed.
      for (int p = 0; p < a->np; ++p) used += a->c1[p * ns + s] != 0.0;
      bool first = true;
      for (int p = a->np - 1; p >= 0; --p) {  // descending exponents
        const double c = a->c1[p * ns + s];
        if (c == 0.0) continue;
        const double x = a->exps[p];
        // Takes out the factor 1 / sqrt(S1r) that store_primitive puts in, so the number printed
        // refers to a normalised primitive, as the library's coefficients do.
        const double cn = c * std::sqrt(S1r(2 * l + 2, 2.0 * x));
        if (first) {
          std::printf("bas> %d %2d %16.8e %16.8e\n", l, used, x, cn);
        } else {
          std::printf("bas>      %16.8e %16.8e\n", x, cn);
        }
        first = false;
      }
    }
    std::printf("bas>\n");
  }
}

// Meant to be called twice: first with null variables for the counts, then with arrays of
// nvariables entries. Three primitives under two shells with 3 and 1 non-zero coefficients give 3
// exponents, 6 coefficient slots and 3 + 2 + 0 = 5 variables.
void basvar(BasisBlock* b, double* exponent_companions, double* coefficient_companions, double** variables,
            double** companions, int64_t* nexponents, int64_t* ncoefficients, int64_t* nvariables) {
  int64_t nexp = 0;
  int64_t ncoef = 0;
  int64_t nvar = 0;
  for (int i = 0; i < b->natom; ++i) {
    const AtomicBasisBlock* a = b->atoms[i];
    const int64_t ns = a->ns;
    nexp += a->np;
    ncoef += a->np * ns;
    for (int64_t s = 0; s < ns; ++s) {
      int64_t used = 0;
      for (int64_t p = 0; p < a->np; ++p) used += a->c1[p * ns + s] != 0.0;
      // An empty shell would add -1 to the count and make it disagree with the entries filled
      // below.
      if (used == 0) stopf(" zero c\n");
      // One coefficient per shell stays fixed, because a common factor of a contraction drops out
      // when it is normalised.
      nvar += used - 1;
    }
  }
  nvar += nexp;
  *nexponents = nexp;
  *ncoefficients = ncoef;
  *nvariables = nvar;
  if (variables == nullptr || companions == nullptr) return;

  // k runs on through both passes, so all exponents come before the first coefficient.
  int64_t k = 0;
  int64_t offset = 0;
  for (int i = 0; i < b->natom; ++i) {
    AtomicBasisBlock* a = b->atoms[i];
    for (int64_t p = 0; p < a->np; ++p, ++k) {
      variables[k] = a->exps + p;
      companions[k] = exponent_companions + offset + p;
    }
    offset += a->np;
  }
  offset = 0;
  for (int i = 0; i < b->natom; ++i) {
    AtomicBasisBlock* a = b->atoms[i];
    const int64_t ns = a->ns;
    for (int64_t s = 0; s < ns; ++s) {
      bool first = true;
      for (int64_t p = 0; p < a->np; ++p) {
        const int64_t at = p * ns + s;
        if (a->c1[at] == 0.0) continue;
        // Must skip the same coefficients as the count above, or k would end away from nvariables.
        if (!first) {
          variables[k] = a->c1 + at;
          // The companion index keeps the slots of zero and fixed coefficients, so that array
          // needs ncoefficients elements, more than the variables that point into it.
          companions[k] = coefficient_companions + offset + at;
          ++k;
        }
        first = false;
      }
    }
    offset += a->np * ns;
  }
}

void inpbas(const char* library, const char* group, const char* record, const char* molecule, const char* size_record,
            const char* offset_record, double c, int32_t* nucleus, int mode, int alternative, int metric, int print) {
  std::printf("\n Basis set input: '%s'\n", library);
  std::fflush(stdout);
  MoleculeBlock* m = rdmol(0, molecule);
  if (m == nullptr) return;  // the master's work
  const int n = m->natom;
  const int width = m->labellen;

  // There are at most as many kinds as atoms, so n entries suffice before nbset has counted them.
  int32_t* kind_z = arena_alloc<int32_t>(n);
  char* kind_labels = arena_alloc<char>(int64_t{n} * width);
  int32_t* kind_of_atom = arena_alloc<int32_t>(n);
  int32_t* nshells = arena_alloc<int32_t>(n);
  const int nk = nbset(kind_z, kind_labels, kind_of_atom, m->z, m->setname, width, n);

  StagedShell* staged = nullptr;
  int32_t type = 0;
  char* kind_sets = arena_alloc<char>(int64_t{nk} * width);
  inpbset(&staged, nshells, kind_z, kind_labels, library, group, c, &type, nucleus, width, alternative, nk, mode,
          kind_sets);

  auto** kinds = arena_alloc<AtomicBasisBlock*>(nk);
  for (int k = 0; k < nk; ++k) {
    // Each kind owns a fixed stretch of kMaxKindShells staged shells, however few it uses. A kind
    // without data has nshells 0.
    kinds[k] = atbset(staged + int64_t{kMaxKindShells} * k, nshells[k], mode);
    // Normalised once per kind, before bfset makes the copies for the atoms.
    atbnorm(kinds[k], metric);
  }
  BasisBlock* b = bfset(n, kind_of_atom, kinds, m->xyz);
  // bfset clears the header, so c and type can be set only now; they and the extents must be in
  // place before wrbas.
  b->c = c;
  bfsiz(b, kExtentEps);
  b->type = type;

  if (print >= 0) {
    for (int i = 0; i < n; ++i) prbset(b->atoms[i], m->z[i], i + 1);
    print_kind_sets(group, alternative, nk, kind_z, kind_labels, nshells, kind_sets, width);
  }

  const int32_t nbf = b->nbf;
  disk_write(size_record, 0, &nbf, kInt);
  wrbas(record, b);
  // n + 1 entries, so a reader also gets the total as the end of the last atom.
  if (offset_record != nullptr && offset_record[0] != '\0') disk_write(offset_record, 0, b->fatom, kInt * (n + 1));
  arena_free(m);
}

void bascover(const char* record, const char* molecule, const char* atoms, const char* what) {
  MoleculeBlock* m = rdmol(0, molecule);
  if (m == nullptr) return;  // the master's work
  const int n = m->natom;
  int32_t* entries = arena_alloc<int32_t>(int64_t{n} * atoms_entry::kInts);
  disk_read(atoms, 0, entries, int64_t{n} * atoms_entry::kBytes);
  BasisBlock* b = rdbas(0, record, m);
  for (int i = 0; i < n; ++i) {
    // Centres without a positive nuclear charge have no electrons to place and may stay without
    // functions.
    if (m->z[i] <= 0 || b->atoms[i]->nf > 0) continue;
    // Each orbital the core potential replaces holds two electrons: Z = 53 with 14 such orbitals
    // leaves 53 - 28 = 25.
    const int64_t electrons =
        m->z[i] - 2 * int64_t{entries[int64_t{atoms_entry::kInts} * i + atoms_entry::kEcpOrbitals]};
    // The set the library lacks, named again on this last line.
    const char* label = m->setname + int64_t{m->labellen} * i;
    const std::string set = "'" + std::string(label, strnlen(label, static_cast<size_t>(m->labellen))) + "'";
    // The sets it does hold for the element, so that the one line says what to write.
    const std::string known = lib_sets_of(m->z[i]);
    // The list comes from the last library group read in this process; for an element not on it
    // the string is empty and the hint is left out.
    const std::string holds =
        known.empty() ? ""
                      : "; it has for " + std::string(atsymb(m->z[i])) + " the sets " + known +
                            lib_set_case(m->z[i], std::string(label, strnlen(label, static_cast<size_t>(m->labellen))));
    // An atom whose electrons are all replaced by the core potential passes without functions.
    if (electrons > 0)
      stopf(" atom %d (%s): %lld electrons and no %s in '%s' (the library has no data for its set %s%s)\n", i + 1,
            atsymb(m->z[i]), static_cast<long long>(electrons), what, record,
            label[0] != '\0' ? set.c_str() : "of no name, its default", holds.c_str());
  }
  arena_free(m);
}

}  // namespace qv
