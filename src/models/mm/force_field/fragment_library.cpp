// The "$mmfrag" group: element radii, pair distance limits and fragments.
//
// Entries in free format up to "$end":
//   a Z r [A]             element radius (A: the value is in angstrom)
//   b Z1 Z2 d [A]         largest distance of a bond between the two elements
//   @ name h N L nx       a fragment: N atom descriptions, then nx sign tests
// Atom description: Z, neighbour numbers (1-based) closed by t <= 0 (the atom
// has n - t bonds, or n - m to n - t with "_m" after a negative t), an
// optional "*" (context atom), an optional ":" with a type name and one bond
// label per neighbour entry. Sign test: v a b c d.
// Pair limits never given become r_i + r_j + r_i r_j/(r_i + r_j) from the two
// radii, or 0 when a radius is missing.
// Every text beyond the block's fixed limits is refused with one line; the
// count is then -1 and the callers stop.
#include "models/mm/force_field/fragment_library.hpp"

#include <cstring>

#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/namelist.hpp"

namespace qv {

namespace {

double length_unit(FILE* f, double v) {
  char unit[2];
  if (std::fscanf(f, " %1[A]", unit) == 1) return v / kFragAngstrom;
  return v;
}

// A radius or distance of entry a or b: a finite number of at least 0
// (strtod's "nan", "inf" and "1e400" are none), in bohr or, with "A" behind
// it, angstrom; false after printing the reason.
bool read_length(FILE* f, char entry, double* v) {
  char text[65];
  if (std::fscanf(f, " %64s", text) != 1) {
    std::printf("error!\n");
    return false;
  }
  const char* end = nullptr;
  double x = 0.0;
  const bool number = parse_real(text, &x, &end);
  if (!number || !(x >= 0.0) || !(*end == '\0' || (end[0] == 'A' && end[1] == '\0'))) {
    std::printf("*** error in '$mmfrag' : %c entry: length %s; allowed a finite number >= 0 (bohr, or A behind it)\n",
                entry, text);
    return false;
  }
  *v = *end == 'A' ? x / kFragAngstrom : length_unit(f, x);
  return true;
}

bool name_fits(const char* what, const char* name) {
  if (std::strlen(name) < kFragNameBytes) return true;
  std::printf("*** error in '$mmfrag' : %s name %.48s has more than %d characters\n", what, name,
              kFragNameBytes - 1);
  return false;
}

// One atom description of fragment g; false after printing the reason.
bool read_atom(FILE* f, MmFragment& g, int atom, int& entries) {
  if (std::fscanf(f, "%d", &g.z[atom]) != 1) {
    std::printf("%s: q\n", g.name);
    return false;
  }
  g.start[atom] = entries;
  int t = 0;
  for (;;) {
    int k;
    if (std::fscanf(f, "%d", &k) != 1) {
      std::printf("%s: k\n", g.name);
      return false;
    }
    if (k < 1) {
      t = k;
      break;
    }
    if (k > g.n) {
      std::printf("*** error in '$mmfrag' : fragment %s atom %d: neighbour %d outside 1-%d\n", g.name, atom + 1,
                  k, g.n);
      return false;
    }
    if (entries >= g.room) {
      std::printf("%s: >\n", g.name);
      return false;
    }
    g.nbr[entries++] = k - 1;
  }
  const int n = entries - g.start[atom];
  g.bonds[atom][1] = n - t;
  g.bonds[atom][0] = n - t;
  if (t < 0) {
    int m;
    char under[2];
    if (std::fscanf(f, " %1[_]", under) == 1) {
      if (std::fscanf(f, "%d", &m) != 1) {
        std::printf("%s: k\n", g.name);
        return false;
      }
      g.bonds[atom][0] = n - m;
    }
  }
  char mark[2];
  g.owned[atom] = std::fscanf(f, " %1[*]", mark) == 1 ? 0 : 1;
  if (std::fscanf(f, " %1[:]", mark) == 1) {
    char type[65];
    if (std::fscanf(f, " %64s", type) != 1) {
      std::printf("%s: a\n", g.name);
      return false;
    }
    if (!name_fits("type", type)) return false;
    std::memcpy(g.type[atom], type, std::strlen(type));
    for (int e = g.start[atom]; e < entries; ++e)
      if (std::fscanf(f, "%d", &g.label[e]) != 1) {
        std::printf("%s: b\n", g.name);
        return false;
      }
  }
  return true;
}

// A fragment after its "@"; false after printing the reason.
bool read_fragment(FILE* f, MmFragLib* lib) {
  char name[65];
  int h, n, room, nx;
  if (std::fscanf(f, "%64s%d%d%d%d", name, &h, &n, &room, &nx) != 5) {
    std::printf("error!\n");
    return false;
  }
  if (!name_fits("fragment", name)) return false;
  if (n > kFragAtoms || room > kFragEntries || nx > kFragTests || room < 0 || nx < 0) {
    std::printf("error: %s: N=%d L=%d nx=%d\n", name, n, room, nx);
    return false;
  }
  if (n < 1) {
    std::printf("*** error in '$mmfrag' : fragment %s: N=%d, at least one atom\n", name, n);
    return false;
  }
  if (lib->count >= kFragMax) {
    std::printf("*** error in '$mmfrag' : fragment %s: more than %d fragments\n", name, kFragMax);
    return false;
  }
  MmFragment& g = lib->frag[lib->count];
  std::memcpy(g.name, name, std::strlen(name));
  g.header = h;
  g.n = n;
  g.room = room;
  g.nx = nx;
  int entries = 0;
  for (int a = 0; a < n; ++a)
    if (!read_atom(f, g, a, entries)) return false;
  g.start[n] = entries;
  for (int x = 0; x < nx; ++x) {
    int v[5];
    if (std::fscanf(f, "%d%d%d%d%d", &v[0], &v[1], &v[2], &v[3], &v[4]) != 5) {
      std::printf("%s: +\n", g.name);
      return false;
    }
    for (int k = 1; k < 5; ++k)
      if (v[k] < 1 || v[k] > n) {
        std::printf("*** error in '$mmfrag' : fragment %s sign test %d: atom %d outside 1-%d\n", g.name, x + 1,
                    v[k], n);
        return false;
      }
    for (int k = 0; k < 4; ++k) g.test[x][k] = v[k + 1] - 1;
    g.test[x][4] = v[0];
  }
  ++lib->count;
  return true;
}

bool element_fits(char entry, int z) {
  if (z >= 0 && z < kFragZ) return true;
  std::printf("*** error in '$mmfrag' : %c entry: atomic number %d outside 0-%d\n", entry, z, kFragZ - 1);
  return false;
}

// The entries up to "$end"; false after printing the reason.
bool read_entries(FILE* f, MmFragLib* lib) {
  for (;;) {
    if (keyword(f, "end", 0)) return true;
    char c;
    if (std::fscanf(f, " %c", &c) != 1) {
      std::printf("error!\n");
      return false;
    }
    if (c == 'a') {
      int z;
      double r;
      if (std::fscanf(f, "%d", &z) != 1) {
        std::printf("error!\n");
        return false;
      }
      if (!element_fits('a', z) || !read_length(f, 'a', &r)) return false;
      lib->radius[z] = r;
    } else if (c == 'b') {
      int z1, z2;
      double d;
      if (std::fscanf(f, "%d %d", &z1, &z2) != 2) {
        std::printf("error!\n");
        return false;
      }
      if (!element_fits('b', z1) || !element_fits('b', z2) || !read_length(f, 'b', &d)) return false;
      lib->pair[packed_index(z1, z2)] = d;
    } else if (c == '@') {
      if (!read_fragment(f, lib)) return false;
    } else {
      std::printf("error!\n");
      return false;
    }
  }
}

}  // namespace

void mm_inpfrag(FILE* file, const char* group, MmFragLib* lib) {
  std::memset(static_cast<void*>(lib), 0, sizeof *lib);
  std::rewind(file);
  if (!keyword(file, group, 1)) return;
  for (double& d : lib->pair) d = -1;
  if (!read_entries(file, lib)) {
    lib->count = -1;
    std::fflush(stdout);
    return;
  }
  for (int i = 0; i < kFragZ; ++i)
    for (int j = 0; j <= i; ++j) {
      double& d = lib->pair[packed_index(i, j)];
      if (d >= 0) continue;
      const double ri = lib->radius[i], rj = lib->radius[j];
      d = ri > 0 && rj > 0 ? ri + rj + ri * rj / (ri + rj) : 0;
    }
}

}  // namespace qv
