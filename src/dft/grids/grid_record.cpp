// The Grid record. Stored sequentially, no gaps: natom, nshell, accuracy[2],
// cutoff[2], type, use43, ngrid[2], maxdeg[2], nlevel, degree[nlevel],
// npoint[nlevel], nr[natom], axes[9 natom], rscale[natom], natpt[2 natom], the
// shell list[2 nshell]: 68 + 92 natom + 8 nshell + 8 nlevel bytes.
// rdgrid checks what later code indexes with: counts, level table and every
// sphere size (the walks keep one sphere buffer of the largest level, and a
// foreign or damaged record must not overflow it).
// Tests: tests/dft/grids/grid_record_test.cpp (layout, round trip, refusals)
// and grid_mpi_test.cpp (broadcast).
#include "dft/grids/grid_record.hpp"

#include <cstdlib>

#include "dft/grids/lebedev.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

int64_t grid_bytes(int64_t natom, int64_t nshell, int64_t nlevel) { return 92 * natom + 8 * nshell + 8 * nlevel + 68; }

void grid_totals(GridBlock* g, const int level[2]) {
  g->ngrid[0] = g->ngrid[1] = 0;
  for (int i = 0; i < g->natom; ++i) {
    int32_t* t = g->natpt + 2 * i;
    t[0] = t[1] = 0;
    for (int j = 0; j < g->nr[i]; ++j) {
      int32_t* pair = g->shell[i] + 2 * j;
      pair[0] = std::abs(pair[0]);
      pair[1] = std::abs(pair[1]);
      t[0] += pair[0];
      t[1] += pair[1];
    }
    g->ngrid[0] += t[0];
    g->ngrid[1] += t[1];
  }
  g->maxdeg[0] = g->degree[level[0]];
  g->maxdeg[1] = g->degree[level[1]];
}

void wrgrid(const char* name, const GridBlock* g) {
  // The level arrays hold kGridLevels entries; counts index the arrays.
  if (g->natom < 0 || g->nshell < 0 || g->nlevel < 0 || g->nlevel > kGridLevels || (g->natom == 0 && g->nshell > 0))
    stopf("\n Grid '%s': %d atoms, %d shells, %d levels?\n", name, g->natom, g->nshell, g->nlevel);
  const int64_t na = g->natom;
  disk_alloc(name, grid_bytes(na, g->nshell, g->nlevel));
  disk_write(name, 0, &g->natom, 4);
  disk_write(name, -1, &g->nshell, 4);
  disk_write(name, -1, g->accuracy, 16);
  disk_write(name, -1, g->cutoff, 16);
  disk_write(name, -1, &g->type, 4);
  disk_write(name, -1, &g->use43, 4);
  disk_write(name, -1, g->ngrid, 8);
  disk_write(name, -1, g->maxdeg, 8);
  disk_write(name, -1, &g->nlevel, 4);
  disk_write(name, -1, g->degree, 4 * static_cast<int64_t>(g->nlevel));
  disk_write(name, -1, g->npoint, 4 * static_cast<int64_t>(g->nlevel));
  disk_write(name, -1, g->nr, 4 * na);
  disk_write(name, -1, g->axes, 72 * na);
  disk_write(name, -1, g->rscale, 8 * na);
  disk_write(name, -1, g->natpt, 8 * na);
  disk_write(name, -1, na > 0 ? g->shell[0] : nullptr, 8 * static_cast<int64_t>(g->nshell));
}

namespace {

// The header and its arrays in one block: doubles first, then the pointer
// table, then the 32-bit arrays.
GridBlock* grid_block(int32_t natom, int32_t nshell) {
  const int64_t na = natom;
  const int64_t bytes = static_cast<int64_t>(sizeof(GridBlock)) + 80 * na + 8 * na + 12 * na + 8 * int64_t{nshell};
  auto* g = static_cast<GridBlock*>(memm(nullptr, static_cast<uint64_t>(bytes), 1));
  *g = GridBlock{};
  g->natom = natom;
  g->nshell = nshell;
  auto* d = reinterpret_cast<double*>(g + 1);
  g->axes = d;
  g->rscale = d + 9 * na;
  g->shell = reinterpret_cast<int32_t**>(g->rscale + na);
  g->nr = reinterpret_cast<int32_t*>(g->shell + na);
  g->natpt = g->nr + na;
  if (natom > 0) g->shell[0] = g->natpt + 2 * na;
  return g;
}

// What the walks rely on: levels within the table and sphere sizes, shell
// counts adding up, every shell size one of the levels.
void check_grid(const char* name, const GridBlock* g) {
  if (g->nlevel < 1 || g->nlevel > kGridLevels)
    stopf("\n rdgrid: '%s' has %d angular levels, not 1 to %d\n", name, g->nlevel, kGridLevels);
  for (int l = 0; l < g->nlevel; ++l)
    if (g->npoint[l] <= 0 || nsphere(g->degree[l]) != g->npoint[l])
      stopf("\n rdgrid: '%s' level %d: degree %d with %d points is no Lebedev sphere\n", name, l + 1, g->degree[l],
            g->npoint[l]);
  int64_t shells = 0;
  for (int i = 0; i < g->natom; ++i) {
    if (g->nr[i] < 0) stopf("\n rdgrid: '%s' atom %d has %d radial shells\n", name, i + 1, g->nr[i]);
    shells += g->nr[i];
  }
  if (shells != g->nshell) stopf("\n rdgrid: '%s' has %d shells, its atoms %lld\n", name, g->nshell, (long long)shells);
  const int32_t* s = g->natom > 0 ? g->shell[0] : nullptr;
  for (int64_t k = 0; k < 2 * int64_t{g->nshell}; ++k) {
    bool level = false;
    for (int l = 0; l < g->nlevel && !level; ++l) level = std::abs(s[k]) == g->npoint[l];
    if (!level)
      stopf("\n rdgrid: '%s' shell %lld has a sphere of %d points, not a level size\n", name, (long long)(k / 2 + 1),
            s[k]);
  }
}

}  // namespace

GridBlock* rdgrid(int flag, const char* name) {
  int32_t counts[2] = {0, 0};
  if (master) {
    disk_read(name, 0, &counts[0], 4);
    disk_read(name, -1, &counts[1], 4);
    if (counts[0] < 0 || counts[1] < 0 || (counts[0] == 0 && counts[1] > 0))
      stopf("\n rdgrid: '%s' has %d atoms and %d shells\n", name, counts[0], counts[1]);
  }
  if (flag != 0) {
    mpi_message(&counts[0], 1, kMsgInt32, 0, 'b');
    mpi_message(&counts[1], 1, kMsgInt32, 0, 'b');
  }
  GridBlock* g = grid_block(counts[0], counts[1]);
  const int64_t na = g->natom;
  const int64_t ns = g->nshell;
  int32_t* list = na > 0 ? g->shell[0] : nullptr;
  if (master) {
    disk_read(name, -1, g->accuracy, 16);
    disk_read(name, -1, g->cutoff, 16);
    disk_read(name, -1, &g->type, 4);
    disk_read(name, -1, &g->use43, 4);
    disk_read(name, -1, g->ngrid, 8);
    disk_read(name, -1, g->maxdeg, 8);
    disk_read(name, -1, &g->nlevel, 4);
    if (g->nlevel < 0 || g->nlevel > kGridLevels)
      stopf("\n rdgrid: '%s' has %d angular levels, not 1 to %d\n", name, g->nlevel, kGridLevels);
    disk_read(name, -1, g->degree, 4 * static_cast<int64_t>(g->nlevel));
    disk_read(name, -1, g->npoint, 4 * static_cast<int64_t>(g->nlevel));
    disk_read(name, -1, g->nr, 4 * na);
    disk_read(name, -1, g->axes, 72 * na);
    disk_read(name, -1, g->rscale, 8 * na);
    disk_read(name, -1, g->natpt, 8 * na);
    disk_read(name, -1, list, 8 * ns);
  }
  if (flag != 0) {
    mpi_message(g->accuracy, 2, kMsgDouble, 0, 'b');
    mpi_message(g->cutoff, 2, kMsgDouble, 0, 'b');
    mpi_message(&g->type, 1, kMsgInt32, 0, 'b');
    mpi_message(&g->use43, 1, kMsgInt32, 0, 'b');
    mpi_message(&g->natom, 1, kMsgInt32, 0, 'b');
    mpi_message(&g->nshell, 1, kMsgInt32, 0, 'b');
    mpi_message(g->ngrid, 2, kMsgInt32, 0, 'b');
    mpi_message(g->maxdeg, 2, kMsgInt32, 0, 'b');
    mpi_message(&g->nlevel, 1, kMsgInt32, 0, 'b');
    mpi_message(g->degree, g->nlevel, kMsgInt32, 0, 'b');
    mpi_message(g->npoint, g->nlevel, kMsgInt32, 0, 'b');
    mpi_message(g->nr, na, kMsgInt32, 0, 'b');
    mpi_message(g->axes, 9 * na, kMsgDouble, 0, 'b');
    mpi_message(g->rscale, na, kMsgDouble, 0, 'b');
    mpi_message(g->natpt, 2 * na, kMsgInt32, 0, 'b');
    mpi_message(list, 2 * ns, kMsgInt32, 0, 'b');
  }
  check_grid(name, g);
  for (int64_t i = 1; i < na; ++i) g->shell[i] = g->shell[i - 1] + 2 * g->nr[i - 1];
  return g;
}

}  // namespace qv
