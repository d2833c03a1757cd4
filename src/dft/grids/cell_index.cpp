// Cubic cells of edge h that atom spheres may touch. Cell (ix, iy, iz) is
// [ix h, (ix + 1) h) x ...; an atom of radius ra at x lists the cells whose
// centre lies strictly within ra + (sqrt 3/2) h of it (the radius plus half
// the cell diagonal). The union is sorted by iz, then iy, then ix (cmp3int).
// Tests: tests/dft/grids/cell_index_test.cpp.
#include <cmath>
#include <cstdio>

#include "dft/grids/density_analysis.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/sorting.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {
constexpr double kAngstrom = 0.529177249;  // bohr in angstrom, as the listing prints it
constexpr double kHalfDiagonal = 0.8660254037844386;
constexpr double kTestEdge = 1.6;
}  // namespace

int gr2_ixat(int32_t* cells, const double* x, double ra, double h) {
  const int cx = static_cast<int>(std::floor(x[0] / h));
  const int cy = static_cast<int>(std::floor(x[1] / h));
  const int cz = static_cast<int>(std::floor(x[2] / h));
  const int R = static_cast<int>(std::ceil((h + ra) / h));
  const double d = ra + kHalfDiagonal * h;
  int count = 0;
  for (int iz = cz - R; iz <= cz + R; ++iz)
    for (int iy = cy - R; iy <= cy + R; ++iy)
      for (int ix = cx - R; ix <= cx + R; ++ix) {
        const double dx = (ix + 0.5) * h - x[0], dy = (iy + 0.5) * h - x[1], dz = (iz + 0.5) * h - x[2];
        if (dx * dx + dy * dy + dz * dz < d * d) {
          if (cells != nullptr) {
            cells[3 * count] = ix;
            cells[3 * count + 1] = iy;
            cells[3 * count + 2] = iz;
          }
          ++count;
        }
      }
  return count;
}

int gr2_ixn(int32_t** out, const double* positions, const double* radii, int natom, double h) {
  int64_t L = 0;
  for (int i = 0; i < natom; ++i) L += gr2_ixat(nullptr, positions + 3 * int64_t{i}, radii[i], h);
  int32_t* block = arena_alloc<int32_t>(8 * L + 1);
  int32_t* raw = block + 3 * L;
  int32_t* index = raw + 3 * L;
  int32_t* work = index + L;
  int64_t at = 0;
  for (int i = 0; i < natom; ++i) at += gr2_ixat(raw + 3 * at, positions + 3 * int64_t{i}, radii[i], h);
  icsort(raw, index, work, cmp3int, 12, static_cast<int>(L));
  int m = 0;
  for (int64_t k = 0; k < L; ++k) {
    const int32_t* c = raw + 3 * int64_t{index[k]};
    if (m > 0 && cmp3int(c, block + 3 * (m - 1)) == 0) continue;
    for (int t = 0; t < 3; ++t) block[3 * m + t] = c[t];
    ++m;
  }
  // The block is the arena's topmost: keep just the distinct cells.
  block = static_cast<int32_t*>(memm(block, 12 * static_cast<uint64_t>(m > 0 ? m : 1), 1));
  *out = block;
  std::printf(" L=%d M=%d\n", static_cast<int>(L), m);
  return m;
}

void gr2_print_xi(const int32_t* z, const double* positions, const int32_t* cells, int natom, int m, double h) {
  std::puts("\n Atomic Coordinates:");
  for (int i = 0; i < natom; ++i)
    std::printf("%3d %12.8lf %12.8lf %12.8lf\n", z[i], positions[3 * i] * kAngstrom, positions[3 * i + 1] * kAngstrom,
                positions[3 * i + 2] * kAngstrom);
  for (int k = 0; k < m; ++k)
    std::printf("0 %12.8lf %12.8lf %12.8lf\n", (cells[3 * k] + 0.5) * h * kAngstrom,
                (cells[3 * k + 1] + 0.5) * h * kAngstrom, (cells[3 * k + 2] + 0.5) * h * kAngstrom);
  std::puts(" #");
  std::fflush(stdout);
}

void gr2_test(const char* molecule_name, const char* basis_name, const char*, const char*) {
  MoleculeBlock* mol = rdmol(1, molecule_name);
  BasisBlock* basis = rdbas(1, basis_name, mol);
  bfsiz(basis, 1e-15);
  const int natom = mol->natom;
  double* ra = arena_alloc<double>(natom > 0 ? natom : 1);
  for (int i = 0; i < natom; ++i) ra[i] = std::sqrt(basis->r2max[i]);
  if (master) {
    std::puts("ra:");
    prmat(ra, natom, 1, 0);
    int32_t* cells = nullptr;
    const int m = gr2_ixn(&cells, mol->xyz, ra, natom, kTestEdge);
    gr2_print_xi(mol->z, mol->xyz, cells, natom, m, kTestEdge);
    arena_free(cells);
  }
  arena_free(mol);
}

}  // namespace qv
