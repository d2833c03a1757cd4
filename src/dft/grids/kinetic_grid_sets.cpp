// Kinetic corrections and per-element grid sets from the library.
//
// Group "kinetic", until "$end": entries "Z N" and N pairs "c a", the local
// correction sum c r^2 exp(-a r^2) for every atom of atomic number Z.
//
// Grid-set group: optionally "default = word", then until "$end" lines
// "set = pattern" and entries "Z m" followed by either
//   a alpha  o1 o2*k ...     m angular orders (o*k repeats o k times); the
//                            radial points of the power-3 logarithmic map
//                            of scale alpha, weights 4 pi r^2 dr/di
//   [r s]  m lines "radius weight order"   radii times s, weights times s^3
// An entry goes to the first kind of atomic number Z whose label matches the
// pattern. Tested by tests/dft/grids/kinetic_grid_sets_test.cpp.
#include "dft/grids/kinetic_grid_sets.hpp"

#include <cmath>
#include <cstdarg>
#include <cstring>

#include "dft/grids/radial.hpp"
#include "dft/grids/sgrid.hpp"
#include "molecule/molecule_basis/basis_library.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "molecule/molecule_basis/records.hpp"
#include "runtime/arena.hpp"
#include "runtime/input_files.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/strings.hpp"

namespace qv {

namespace {

constexpr double kFourPi = 12.566370614359172;  // 4 pi
constexpr int kWordBytes = 256;                 // any word of the groups
constexpr int kNecpKinetic = -1;                // "Necp" marks kinetic corrections
constexpr int kKineticPower = 2;                // the correction terms are c r^2 exp(-a r^2)


// ------------------------------------------------------------ kinetic

void clear_kinetic(EcpEntry* e) {
  std::memset(e, 0, sizeof *e);
  e->kind = -2;
  e->lmax = -1;
}

[[noreturn]] void kinetic_error() {
  std::printf(" error\n");
  stop();
}

// ------------------------------------------------------------ grid sets

// State of one grid-set group while it is read.
struct GridReader {
  FILE* f;
  const char* pattern;
  int z;
};

// "\n Z 'pattern'?" and, for the checks beyond the plain format, what is wrong.
[[noreturn]] __attribute__((format(printf, 2, 3))) void grid_error(const GridReader& g, const char* fmt, ...) {
  std::printf("\n %d '%s'?", g.z, g.pattern);
  if (fmt != nullptr) {
    std::printf(" line %d: ", stream_line(g.f));
    va_list args;
    va_start(args, fmt);
    std::vprintf(fmt, args);
    va_end(args);
  }
  std::printf("\n");
  stop();
}

// "= word" of a setting, at most size - 1 characters.
void read_setting(FILE* f, const char* name, char* value, int size) {
  char w[kWordBytes];
  const int n = lib_value(f, w, sizeof w);
  if (n <= 0 || n > size - 1) {
    std::printf("\n %s = '%s'? line %d: a word of 1 to %d characters\n", name, w, stream_line(f), size - 1);
    stop();
  }
  std::memcpy(value, w, static_cast<size_t>(n) + 1);
}

// The m angular orders of an "a" entry: "o", "o*k", "o *k" or "o * k".
void read_orders(GridReader& g, int32_t* order, int m) {
  char w[kWordBytes];
  for (int at = 0; at < m;) {
    if (lib_word(g.f, w, sizeof w) <= 0) grid_error(g, nullptr);
    char* star = std::strchr(w, '*');
    int32_t repeat = 1;
    if (star != nullptr) *star = '\0';
    int32_t o;
    if (!word_int(w, &o)) grid_error(g, nullptr);
    if (star != nullptr) {
      if (star[1] != '\0') {
        if (!word_int(star + 1, &repeat)) grid_error(g, nullptr);
      } else if (!lib_int(g.f, &repeat)) {
        grid_error(g, nullptr);
      }
    } else {
      // A repeat count may stand apart: look at the next word.
      const long here = std::ftell(g.f);
      char next[kWordBytes];
      if (lib_word(g.f, next, sizeof next) > 0 && next[0] == '*') {
        if (next[1] != '\0') {
          if (!word_int(next + 1, &repeat)) grid_error(g, nullptr);
        } else if (!lib_int(g.f, &repeat)) {
          grid_error(g, nullptr);
        }
      } else {
        std::fseek(g.f, here, SEEK_SET);
      }
    }
    if (o < 0) grid_error(g, "angular order %d", o);
    if (repeat < 1 || repeat > m - at) grid_error(g, "repeat count %d with %d of %d points left", repeat, m - at, m);
    for (int k = 0; k < repeat; ++k) order[at++] = o;
  }
}

// The data of one entry after "Z m" into e (m already stored).
void read_points(GridReader& g, GridSetEntry* e) {
  const int m = e->m;
  char w[kWordBytes];
  const long here = std::ftell(g.f);
  const int n = lib_word(g.f, w, sizeof w);
  if (n > 0 && lib_word_is(w, "a")) {
    double alpha;
    if (!lib_real(g.f, &alpha)) grid_error(g, nullptr);
    if (!(alpha > 0.0)) grid_error(g, "scale %g", alpha);
    read_orders(g, e->order, m);
    for (int i = 0; i < m; ++i) {
      double r, dr;
      radq(&r, &dr, m, i, alpha);
      e->r[i] = r;
      e->w[i] = kFourPi * r * r * dr;
    }
    return;
  }
  double s = 1.0;
  if (n > 0 && lib_word_is(w, "r")) {
    // The scale is the rest of the line, 1 when the line ends after "r".
    const int k = lib_line_word(g.f, w, sizeof w);
    if (k != 0) {
      if (k < 0 || !word_real(w, &s)) grid_error(g, nullptr);
      if (!(s > 0.0)) grid_error(g, "scale %g", s);
    }
  } else {
    std::fseek(g.f, here, SEEK_SET);
  }
  const double s3 = s * s * s;
  for (int i = 0; i < m; ++i) {
    double v[3];
    if (lib_line_reals(g.f, v, 3) != 3) grid_error(g, nullptr);
    const double o = v[2];
    if (!(o >= 0.0 && o <= 2147483647.0 && o == std::floor(o))) grid_error(g, "angular order %g", o);
    if (!(v[0] >= 0.0)) grid_error(g, "radius %g", v[0]);
    e->r[i] = v[0] * s;
    e->w[i] = v[1] * s3;
    e->order[i] = static_cast<int32_t>(o);
  }
}

}  // namespace

// ------------------------------------------------------------ kinetic

EcpEntry* ukin_input(FILE* f, const int32_t* z, int natom) {
  std::rewind(f);
  if (keyword(f, "kinetic", 1) == 0) return nullptr;
  EcpEntry* entries = arena_alloc<EcpEntry>(natom);
  for (int i = 0; i < natom; ++i) clear_kinetic(entries + i);
  EcpEntry* e = arena_alloc<EcpEntry>(1);
  char w[kWordBytes];
  for (;;) {
    const int n = lib_word(f, w, sizeof w);
    if (n == 0) {
      std::printf(" error: no '$end' after '$kinetic' (line %d)\n", stream_line(f));
      stop();
    }
    if (n > 0 && lib_word_is(w, "$end")) break;
    int32_t zz;
    clear_kinetic(e);
    if (n < 0 || !word_int(w, &zz) || !lib_int(f, &e->nlocal)) kinetic_error();
    if (e->nlocal < 0 || e->nlocal > kEcpTerms) {
      std::printf(" error: kinetic correction of Z = %d, line %d: N = %d (0 to %d)\n", zz, stream_line(f), e->nlocal,
                  kEcpTerms);
      stop();
    }
    for (int j = 0; j < e->nlocal; ++j) {
      if (!lib_real(f, e->clocal + j) || !lib_real(f, e->alocal + j)) kinetic_error();
      if (!(e->alocal[j] > 0.0)) {
        std::printf(" error: kinetic correction of Z = %d, line %d: term %d: exponent not positive\n", zz,
                    stream_line(f), j + 1);
        stop();
      }
      e->plocal[j] = kKineticPower;
    }
    for (int i = 0; i < natom; ++i)
      if (z[i] == zz) entries[i] = *e;
  }
  arena_free(e);
  return entries;
}

void ukin_print(const EcpEntry* entries, const int32_t* z, int natom) {
  std::printf("\n Kinetic energy corrections:\n");
  for (int i = 0; i < natom; ++i) {
    bool seen = false;
    for (int k = 0; k < i && !seen; ++k)
      seen = z[k] == z[i] && std::memcmp(entries + k, entries + i, sizeof(EcpEntry)) == 0;
    if (!seen) std::printf(" atomic number %3d: N = %2d\n", z[i], entries[i].nlocal);
  }
  std::fflush(stdout);
}

void inpkin(const char* library, const char* record, const char* molecule, int* nucleus) {
  MoleculeBlock* mol = rdmol(0, molecule);
  const int natom = mol->natom;
  int error = 0;
  FILE* f = lib_open(library, &error);
  if (f == nullptr) stopf("\n error opening file '%s': %s\n", library, file_reason(library, error));
  EcpEntry* entries = ukin_input(f, mol->z, natom);
  lib_close(f);
  if (entries != nullptr) {
    disk_write(record, 0, entries, static_cast<int64_t>(natom) * static_cast<int64_t>(sizeof(EcpEntry)));
    const int32_t necp[2] = {kNecpKinetic, 0};
    disk_write(basis_rec::kNecp, 0, necp, sizeof necp);
    ukin_print(entries, mol->z, natom);
    // The corrections belong to the Gaussian nucleus of code 2.
    if (*nucleus < 0) *nucleus = 2;
    if (*nucleus != 2) stopf("nuc != 2!\n");
  }
  arena_free(mol);
}

// ------------------------------------------------------------ grid sets

void inp1sgrid(GridSetEntry* entries, const int32_t* kind_z, const char* kind_labels, const char* library,
               const char* group, int label_width, int nkinds) {
  for (int k = 0; k < nkinds; ++k) {
    entries[k].m = 0;
    entries[k].reserved = 0;
  }
  int error = 0;
  FILE* f = lib_open(library, &error);
  if (f == nullptr) stopf("\nfile '%s'? %s\n", library, file_reason(library, error));
  std::rewind(f);
  if (keyword(f, group, 1) == 0) stopf("\n'%s'?\n", group);

  char fallback[kGridSetDefaultBytes] = "";
  char pattern[kGridSetPatternBytes] = "";
  bool have_set = false;
  GridSetEntry* dropped = arena_alloc<GridSetEntry>(1);  // data of entries that fit no kind
  GridReader g{f, pattern, 0};
  char w[kWordBytes];
  for (;;) {
    const int n = lib_word(f, w, sizeof w);
    if (n == 0) {
      std::printf("\n'%s': no '$end' (line %d)\n", group, stream_line(f));
      stop();
    }
    if (n > 0 && lib_word_is(w, "$end")) break;
    if (n > 0 && lib_word_is(w, "default")) {
      read_setting(f, "default", fallback, kGridSetDefaultBytes);
      // The default word serves as pattern until a set line comes.
      if (!have_set) std::snprintf(pattern, sizeof pattern, "%s", fallback);
      continue;
    }
    if (n > 0 && lib_word_is(w, "set")) {
      read_setting(f, "set", pattern, kGridSetPatternBytes);
      have_set = true;
      continue;
    }
    int32_t zz = 0;
    int32_t m = 0;
    const bool header = n > 0 && word_int(w, &zz);
    g.z = zz;
    if (!header || !lib_int(f, &m)) grid_error(g, nullptr);
    if (m < 0 || m > kGridSetPoints) grid_error(g, "%d radial points (0 to %d)", m, kGridSetPoints);
    GridSetEntry* target = dropped;
    for (int k = 0; k < nkinds; ++k) {
      if (kind_z[k] != zz) continue;
      const char* label = kind_labels + static_cast<int64_t>(k) * label_width;
      const bool empty = label[0] == '\0';
      if (bset_str(pattern, empty ? fallback : label, empty ? kGridSetDefaultBytes : label_width, 0) == 0) continue;
      if (entries[k].m > 0) grid_error(g, nullptr);
      target = entries + k;
      break;
    }
    target->m = m;
    read_points(g, target);
  }
  arena_free(dropped);
  lib_close(f);
  for (int k = 0; k < nkinds; ++k)
    if (entries[k].m == 0)
      std::printf("no data for %d '%s'\n", kind_z[k], kind_labels + static_cast<int64_t>(k) * label_width);
}

void inpsgrid(const char* library, const char* group, const char* record, const char* molecule, int) {
  std::printf("\n Grid input: '%s'\n", library);
  MoleculeBlock* mol = rdmol(0, molecule);
  const int natom = mol->natom;
  const int width = mol->labellen;

  int32_t* kind_z = arena_alloc<int32_t>(2 * static_cast<int64_t>(natom));
  int32_t* kind_of_atom = kind_z + natom;
  char* kind_labels = arena_alloc<char>(static_cast<int64_t>(natom) * width);
  const int nkinds = nbset(kind_z, kind_labels, kind_of_atom, mol->z, mol->setname, width, natom);
  GridSetEntry* sets = arena_alloc<GridSetEntry>(nkinds);
  inp1sgrid(sets, kind_z, kind_labels, library, group, width, nkinds);

  // Points and angular sum are 32-bit fields of the record: count in 64 bits.
  int64_t npoint = 0;
  int64_t ntotal = 0;
  for (int a = 0; a < natom && npoint <= INT32_MAX && ntotal <= INT32_MAX; ++a) {
    const GridSetEntry& s = sets[kind_of_atom[a]];
    npoint += s.m;
    for (int i = 0; i < s.m; ++i) ntotal += s.order[i];
  }
  if (npoint > INT32_MAX || ntotal > INT32_MAX) stopf("\n Grid input: more than 2^31 - 1 radial or angular points\n");

  SGrid* g = sgrid_m(natom, static_cast<int>(npoint));
  int32_t at = 0;
  for (int a = 0; a < natom; ++a) {
    const GridSetEntry& s = sets[kind_of_atom[a]];
    g->ishell[a] = at;
    g->lbase[a] = 0;
    std::memcpy(g->nang + at, s.order, sizeof(int32_t) * static_cast<size_t>(s.m));
    std::memcpy(g->rad + at, s.r, sizeof(double) * static_cast<size_t>(s.m));
    std::memcpy(g->wrad + at, s.w, sizeof(double) * static_cast<size_t>(s.m));
    double* axes = g->axes + 9 * static_cast<int64_t>(a);
    for (int k = 0; k < 9; ++k) axes[k] = k % 4 == 0 ? 1.0 : 0.0;
    g->escale[a] = 0.0;
    g->alpha[a] = 0.0;
    g->rcut2[a] = 0.0;
    at += s.m;
  }
  g->ishell[natom] = at;
  g->ntotal = static_cast<int32_t>(ntotal);
  sgrid_w(record, g);
  arena_free(mol);
}

}  // namespace qv
