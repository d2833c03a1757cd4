// Paths of training molecules from a directory text or an output pattern
// ("out/*.zmat"), and the table of interatomic distances by element pair
// that helps choose the pair cut-offs of a model.
#include "param/molecule_paths.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "numlib/numerics/sorting.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

void dfnmol(char* out, const char* dir, const char* name) {
  std::string path;
  const char* rest = dir;
  if (dir[0] == '~') {
    const char* home = std::getenv("HOME");
    if (home == nullptr) stopf(" HOME is not set for the path '%s'\n", dir);
    path = home;
    rest = dir + 1;
  }
  path += rest;
  const size_t star = path.find('*');
  if (star != std::string::npos)
    path.resize(star);
  else
    path += '/';
  path += name;
  // The suffix comes from dir because path has already lost everything from its star on.
  if (const char* s = std::strchr(dir, '*')) path += s + 1;
  if (path.size() >= kPathBytes) stopf(" path '%s' is longer than %zu characters\n", path.c_str(), kPathBytes - 1);
  std::memcpy(out, path.c_str(), path.size() + 1);
}

// The element pair is compared before the distance, so equal pairs end up adjacent; plot_raa needs
// that for its grouping.
int raa_cmp(const void* a, const void* b) {
  const RaaRecord& x = *static_cast<const RaaRecord*>(a);
  const RaaRecord& y = *static_cast<const RaaRecord*>(b);
  if (x.zmax != y.zmax) return x.zmax < y.zmax ? -1 : 1;
  if (x.zmin != y.zmin) return x.zmin < y.zmin ? -1 : 1;
  if (x.r != y.r) return x.r < y.r ? -1 : 1;
  return 0;
}

void plot_raa(const MoleculeBlock* const* molecules, const char* const* names, int M, double raa) {
  int64_t count = 0;
  for (int m = 0; m < M; ++m) count += int64_t{molecules[m]->natom} * (molecules[m]->natom - 1) / 2;
  // The count is narrowed to int below and the indices are 32-bit, so larger sets must stop here.
  if (count > INT32_MAX) stopf(" raa plot: %lld atom pairs are too many\n", static_cast<long long>(count));
  RaaRecord* rec = arena_alloc<RaaRecord>(count > 0 ? count : 1);
  // The first half holds the order, the second is work space for icsort; the extra element keeps
  // the request above zero when there are no pairs.
  int32_t* idx = arena_alloc<int32_t>(2 * count + 1);
  int64_t k = 0;
  for (int m = 0; m < M; ++m) {
    const MoleculeBlock* mol = molecules[m];
    for (int i = 1; i < mol->natom; ++i)
      for (int j = 0; j < i; ++j) {
        const double* a = mol->xyz + 3 * i;
        const double* b = mol->xyz + 3 * j;
        const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
        const int zi = mol->z[i], zj = mol->z[j];
        // The smaller atomic number goes first, so O-H and H-O fall under the same pair. The name
        // is only pointed to.
        rec[k++] = {std::sqrt(dx * dx + dy * dy + dz * dz), zi < zj ? zi : zj, zi < zj ? zj : zi, names[m]};
      }
  }
  const int n = static_cast<int>(count);
  for (int p = 0; p < n; ++p) idx[p] = p;
  icsort(rec, idx, idx + n, raa_cmp, sizeof(RaaRecord), n);
  int zmin = 0, zmax = 0;
  for (int p = 0; p < n; ++p) {
    const RaaRecord& r = rec[idx[p]];
    // Skipping before the pair is remembered means that a pair with no distance within raa leaves
    // no empty line.
    if (r.r > raa) continue;
    if (r.zmin != zmin || r.zmax != zmax) std::printf("\n");
    zmin = r.zmin;
    zmax = r.zmax;
    std::printf(" %3d %3d %9.6lf %-24s\n", r.zmin, r.zmax, r.r, r.name);
  }
  std::fflush(stdout);
  arena_free(rec);
}

}  // namespace qv
