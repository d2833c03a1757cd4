// Points of a chain of structures: each point keeps its own orbitals (and
// molecular grid) under numbered copies "<record>:<point>" between its
// evaluations, so its next self-consistent calculation starts from its own
// converged state instead of its neighbour's (theory QM_N2: its density
// record, on every process). PathEn evaluates a whole chain.
// Tested by the decks tests/decks/geometry/path_*.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "dft/grids/grid_record.hpp"
#include "geometry/drivers/drivers.hpp"
#include "geometry/drivers/records.hpp"
#include "geometry/energy/energy.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace qv {

namespace {

void point_name(char* out, std::size_t size, const char* name, int point) {
  std::snprintf(out, size, "%s:%03d", name, point);
}

// The theory word as written by the input stage (64 bytes, maybe unterminated).
void read_theory(char* word) {
  std::memset(word, 0, 65);
  disk_read(rec::kTheory, 0, word, 64);
}

bool stateless(const char* theory) {
  return std::strncmp(theory, "MM", 2) == 0 || std::strcmp(theory, "6-12") == 0;
}

// The size in bytes a QM_N2 density record holds at its start; 0 when the
// record is missing.
int64_t density_bytes(const char* name) {
  int64_t bytes = 0;
  if (disk_inquire(name)) disk_read(name, 0, &bytes, sizeof bytes);
  return bytes;
}

// Copies the QM_N2 density record "from" into "to" on this process. A
// record cannot grow once another follows it: a density that does not fit
// marks "to" as holding none (its header's atom count -1), and that
// evaluation starts afresh.
void copy_density(const char* to, const char* from) {
  const int64_t bytes = density_bytes(from);
  if (bytes <= 0) return;
  int64_t room = density_bytes(to);
  if (room != bytes && (room == 0 || disk_last(to))) {
    if (room != 0) disk_alloc(to, bytes);
    room = bytes;
  }
  if (bytes > room) {
    const int32_t none[2] = {-1, 0};
    disk_write(to, sizeof room, none, sizeof none);
    return;
  }
  char* buffer = arena_alloc<char>(bytes);
  disk_read(from, 0, buffer, bytes);
  // "to" keeps its own size word when it is the larger one.
  std::memcpy(buffer, &room, sizeof room);
  disk_write(to, 0, buffer, bytes);
  arena_free(buffer);
}

// Every process saves and restores its own QM_N2 density.
void nextmol_density(int save, int restore) {
  char copy_name[64];
  if (save >= 0) {
    point_name(copy_name, sizeof copy_name, qm_n2_input::kDensity, save);
    copy_density(copy_name, qm_n2_input::kDensity);
  }
  if (restore >= 0) {
    point_name(copy_name, sizeof copy_name, qm_n2_input::kDensity, restore);
    copy_density(qm_n2_input::kDensity, copy_name);
  }
}

}  // namespace

void nextmolc(const char* name, int64_t count, int save, int restore) {
  if (count <= 0 || (save < 0 && restore < 0)) return;
  char copy_name[64];
  double* buffer = arena_alloc<double>(count);
  if (save >= 0) {
    point_name(copy_name, sizeof copy_name, name, save);
    disk_read(name, 0, buffer, 8 * count);
    disk_write(copy_name, 0, buffer, 8 * count);
  }
  if (restore >= 0) {
    point_name(copy_name, sizeof copy_name, name, restore);
    disk_read(copy_name, 0, buffer, 8 * count);
    disk_write(name, 0, buffer, 8 * count);
  }
  arena_free(buffer);
}

void nextmolg(const char* name, int save, int restore) {
  char copy_name[64];
  if (save >= 0) {
    point_name(copy_name, sizeof copy_name, name, save);
    GridBlock* grid = rdgrid(0, name);
    wrgrid(copy_name, grid);
    arena_free(grid);
  }
  if (restore >= 0) {
    point_name(copy_name, sizeof copy_name, name, restore);
    GridBlock* grid = rdgrid(0, copy_name);
    wrgrid(name, grid);
    arena_free(grid);
  }
}

int nextmol(int save, int restore) {
  // nbasis -1: theory QM_N2, which keeps a density and no orbitals.
  int32_t nbasis = 0;
  if (master) {
    char theory[65];
    read_theory(theory);
    if (std::strcmp(theory, "QM_N2") == 0)
      nbasis = -1;
    else if (!stateless(theory))
      nbasis = disk_read_int32(scf_input::kNbasis);
  }
  mpi_message(&nbasis, 1, kMsgInt32, 0, 'b');
  if (nbasis == -1) nextmol_density(save, restore);
  if (nbasis <= 0 || !master) return 0;
  // Every SCF that keeps orbitals, QM_N3 among them, keeps them in "Ca",
  // "ea" (and "Cb", "eb").
  const int32_t closed = disk_read_int32(scf_input::kClosed);
  const int64_t nn = static_cast<int64_t>(nbasis) * nbasis;
  nextmolc(scf_input::kCa, nn, save, restore);
  nextmolc(scf_input::kEa, nbasis, save, restore);
  if (closed == 0) {
    nextmolc(scf_input::kCb, nn, save, restore);
    nextmolc(scf_input::kEb, nbasis, save, restore);
  }
  if (disk_read_int32(rec::kGrid) != 0) nextmolg(rec::kGridRecord, save, restore);
  return 0;
}

void PathEn(const char* energy, const char* gradient, const char* coordinates, int n) {
  int32_t evaluations = 0;
  if (master) evaluations = disk_read_int32(rec::kNEval);
  mpi_message(&evaluations, 1, kMsgInt32, 0, 'b');
  for (int i = 0; i < n; ++i) {
    int64_t m = 0;
    if (master) {
      MoleculeBlock* mol = rdmol(0, rec::kMolecule);
      m = 3 * static_cast<int64_t>(mol->natom);
      disk_read(coordinates, 8 * m * i, mol->xyz, 8 * m);
      wrmol(rec::kMolecule, mol);
      arena_free(mol);
    }
    if (evaluations > 0) nextmol(-1, i);
    Energy(1);
    if (master) {
      double* g = arena_alloc<double>(m + 1);
      disk_read(rec::kEnergy, 0, g + m, sizeof(double));
      disk_read(rec::kGradient, 0, g, 8 * m);
      disk_write(energy, 8 * static_cast<int64_t>(i), g + m, sizeof(double));
      disk_write(gradient, 8 * m * i, g, 8 * m);
      arena_free(g);
    }
    nextmol(i, -1);
  }
}

}  // namespace qv
