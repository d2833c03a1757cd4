// The task R_N: the structures of a diatomic or triatomic molecule whose
// distances run over the geometric grid r = 2^(k/d) bohr. A pair of elements
// A, B starts at index m(A) + m(B) (twice the geometric mean of the two grid
// radii 0.5 2^(2m/d)) and steps up n(A) + n(B) times; three atoms take every
// triple of pair distances that makes a triangle, by increasing total offset.
// Master only.
// Tested by the decks tests/decks/geometry/r_n_*.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "geometry/dynamics/dynamics.hpp"
#include "geometry/dynamics/name_patterns.hpp"
#include "geometry/structures/rotation_kernels.hpp"
#include "molecule/molecule_basis/geometry_print.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "runtime/arena.hpp"
#include "runtime/input_files.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"
#include "runtime/records.hpp"

namespace qv {

namespace {

constexpr int kElements = 102;
constexpr int kNameBytes = 128;

struct GridOptions {
  double r[kElements] = {};
  int32_t m[kElements] = {};
  int32_t n[kElements];
  int32_t d = 8;
  int32_t q[3] = {-1, -1, -1};
  char file[kNameBytes] = "";
  char list[kNameBytes] = "";
  GridOptions() {
    for (int32_t& v : n) v = 1;
  }
};

double grid_distance(int k, int d) { return std::exp(k * std::log(2.0) / d); }

FILE* open_for_writing(const char* name) { return fopen_written(name, "w", "$r_n"); }

// One structure: on standard output, or to the file its indices name, which
// the list receives.
void write_structure(const GridOptions& o, const MoleculeBlock* mol, FILE* list, const int* indices, int count) {
  if (o.file[0] == '\0') {
    prcoord(mol->z, mol->xyz, mol->natom, 0);
    przmat(stdout, mol, "", 1);
    return;
  }
  char name[kNameBytes + 64];
  if (!format_name(name, sizeof name, o.file, indices, count))
    stopf(" $r_n file=\"%s\": a name takes at most %d integer conversions (%%d, %%03d, ...)\n", o.file, count);
  std::fprintf(list, "%s\n", name);
  FILE* f = open_for_writing(name);
  przmat(f, mol, "", 1);
  fclose_written(f, name, "$r_n");
}

int element(int z) {
  if (z < 1 || z > kElements) stopf(" task R_N: atomic number %d outside 1 .. %d\n", z, kElements);
  return z - 1;
}

}  // namespace

void mol_r_n() {
  if (!master) return;
  MoleculeBlock* mol = rdmol(0, rec::kMolecule);
  const int natom = mol->natom;
  if (natom > 3) stopf(" task R_N: %d atoms; the grid is made for two or three\n", natom);
  std::printf("\n\n n = %d\n", natom);
  GridOptions o;
  if (namelist(stdin, "r_n",
               {{"r", kGroupReal, kElements, o.r},
                {"m", kGroupInt, kElements, o.m},
                {"n", kGroupInt, kElements, o.n},
                {"d", kGroupInt, 1, &o.d},
                {"q", kGroupInt, 3, o.q},
                {"file", kGroupText, kNameBytes, o.file},
                {"list", kGroupText, kNameBytes, o.list}}) < 0)
    stop();
  if (o.d <= 0) stopf(" $r_n d=%d: the steps per doubling must be positive\n", o.d);
  // The pattern is tried before any structure is made or listed.
  const int conversions = natom == 3 ? 3 : 1;
  const int probe[3] = {0, 0, 0};
  char name[kNameBytes + 64];
  if (o.file[0] != '\0' && !format_name(name, sizeof name, o.file, probe, conversions))
    stopf(" $r_n file=\"%s\": a name takes at most %d integer conversions (%%d, %%03d, ...)\n", o.file, conversions);
  for (int z = 0; z < kElements; ++z) {
    if (!(o.r[z] > 0.0)) continue;
    o.m[z] = static_cast<int32_t>(std::trunc(std::log(2.0 * o.r[z]) / (2.0 * std::log(2.0) / o.d)));
    std::printf(" %3d : %6.4lf %2d   %6.4lf\n", z + 1, o.r[z], o.m[z], 0.5 * grid_distance(2 * o.m[z], o.d));
  }
  const bool from_molecule = o.q[0] < 0;
  for (int a = 0; a < natom; ++a) {
    if (from_molecule)
      o.q[a] = mol->z[a];
    else
      mol->z[a] = o.q[a];
  }
  FILE* list = o.list[0] != '\0' ? open_for_writing(o.list) : stdout;
  double* x = mol->xyz;
  if (natom == 2) {
    const int A = element(o.q[0]), B = element(o.q[1]);
    for (int off = 0; off <= o.n[A] + o.n[B]; ++off) {
      const int k = o.m[A] + o.m[B] + off;
      const double r = grid_distance(k, o.d);
      for (int i = 0; i < 6; ++i) x[i] = 0.0;
      x[2] = -0.5 * r;
      x[5] = 0.5 * r;
      std::printf("r = %12.8lf\n", r);
      write_structure(o, mol, list, &k, 1);
    }
  } else if (natom == 3) {
    const int A = element(o.q[0]), B = element(o.q[1]), C = element(o.q[2]);
    const int N12 = o.n[A] + o.n[B], N13 = o.n[A] + o.n[C], N23 = o.n[B] + o.n[C];
    const int S = std::max(N12, std::max(N13, N23));
    for (int s = 0; s <= S && N12 >= 0; ++s) {
      for (int o12 = 0; o12 <= std::min(s, N12) && N23 >= 0; ++o12) {
        const int k = s - o12;
        for (int o23 = 0;; ++o23) {
          const int o13 = k - o23;
          if (o13 > N13 || o23 > N23 || o13 < 0) break;
          const int idx[3] = {o.m[A] + o.m[C] + o13, o.m[B] + o.m[C] + o23, o.m[A] + o.m[B] + o12};
          const double r13 = grid_distance(idx[0], o.d), r23 = grid_distance(idx[1], o.d),
                       r12 = grid_distance(idx[2], o.d);
          if (r13 > r23 + r12 || r23 > r13 + r12 || r12 > r13 + r23) continue;
          double px, py;
          xyabc(&px, &py, r13, r23, r12);
          for (int i = 0; i < 9; ++i) x[i] = 0.0;
          x[2] = -0.5 * r12;
          x[5] = 0.5 * r12;
          x[6] = py;
          x[8] = -0.5 * r12 + px;
          std::printf("r = %12.8lf, %12.8lf, %12.8lf\n", r13, r23, r12);
          write_structure(o, mol, list, idx, 3);
        }
      }
    }
  }
  if (list != stdout) fclose_written(list, o.list, "$r_n");
  arena_free(mol);
}

}  // namespace qv
