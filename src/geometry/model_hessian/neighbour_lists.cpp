// Neighbour lists by cell sorting, by all pairs, and the MM0 pair table.
//
// Cells: cubes of edge 2 max R, so two atoms within R_i + R_j lie in cells
// whose indices differ by at most one on every axis. The atoms are sorted by
// cell (z, then y, then x) and the sorted order is walked as runs: slabs of
// equal z, rows of equal y, cells of equal x. Each slab meets itself and the
// slab just below, each row itself and the row just below, each cell itself
// and the cell to its left; between two runs of runs a window of the three
// latest runs of the lower list pairs every two runs whose keys differ by at
// most one, in linear time, with no cell table. So every unordered pair of
// atoms in neighbouring cells is examined exactly once. When every radius is
// 0 the grid is one cell (every pair is tested; none passes).
// Work division: the tests of the atom at sorted position p (its pairs with
// earlier positions and its own entry) belong to process p mod nproc.
//
// Tests: tests/geometry/model_hessian/neighbour_lists_test.cpp (against all
// pairs, the edge cases) and neighbour_lists_mpi_test.cpp (1 to 3 processes).
#include "geometry/model_hessian/neighbour_lists.hpp"

#include <cstring>

#include "models/mm/mm0_data/mm0_data.hpp"
#include "numlib/numerics/index_arrays.hpp"
#include "numlib/numerics/sorting.hpp"
#include "numlib/numerics/splines.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// What one traversal writes into and reads from.
struct Walk {
  int32_t* columns;
  int32_t* positions;
  const double* xyz;
  const double* radii;
  const int32_t* cells;
  const int32_t* order;
  int withSelf;
  int iproc;
  int nproc;
  const double* sorted = nullptr;  // x, y, z, radius per sorted position, when given

  void enter(int row, int atom) const {
    if (columns == nullptr)
      ++positions[row];
    else
      columns[positions[row]++] = atom;
  }
  bool near(int i, int j) const {
    const double dx = xyz[3 * i] - xyz[3 * j], dy = xyz[3 * i + 1] - xyz[3 * j + 1], dz = xyz[3 * i + 2] - xyz[3 * j + 2];
    const double r = radii[i] + radii[j];
    return dx * dx + dy * dy + dz * dz < r * r;
  }
  // The same test by sorted positions (contiguous in memory).
  bool near_at(int p, int q) const {
    if (sorted == nullptr) return near(order[p], order[q]);
    const double* a = sorted + 4 * static_cast<int64_t>(p);
    const double* b = sorted + 4 * static_cast<int64_t>(q);
    const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2], r = a[3] + b[3];
    return dx * dx + dy * dy + dz * dz < r * r;
  }
  bool mine(int p) const { return p % nproc == iproc; }
  int key(int p, int c) const { return cells[3 * order[p] + c]; }

  void one_cell(int first, int last) const {
    for (int p = first; p < last; ++p) {
      if (!mine(p)) continue;
      const int e = order[p];
      for (int q = first; q < p; ++q) {
        if (near_at(p, q)) {
          const int m = order[q];
          enter(e, m);
          enter(m, e);
        }
      }
      if (withSelf != 0) enter(e, e);
    }
  }
  void two_cells(int aFirst, int aLast, int bFirst, int bLast) const {
    for (int p = bFirst; p < bLast; ++p) {
      if (!mine(p)) continue;
      const int e = order[p];
      for (int q = aFirst; q < aLast; ++q) {
        if (near_at(p, q)) {
          const int m = order[q];
          enter(e, m);
          enter(m, e);
        }
      }
    }
  }

  // End of the run of equal key c that starts at p.
  int run_end(int p, int last, int c) const {
    const int k = key(p, c);
    while (p < last && key(p, c) == k) ++p;
    return p;
  }
  // Runs of one range by component c: each with itself and with the run before
  // when that one's key is exactly one lower.
  void alone(int first, int last, int c) const {
    int prev = -1, prevEnd = -1;
    for (int p = first; p < last;) {
      const int end = run_end(p, last, c);
      if (prev >= 0 && key(prev, c) == key(p, c) - 1) pair(prev, prevEnd, p, end, c - 1);
      if (c == 0)
        one_cell(p, end);
      else
        alone(p, end, c - 1);
      prev = p;
      prevEnd = end;
      p = end;
    }
  }
  // Runs of A against runs of B by component c (keys differing by at most
  // one), through a window of the three latest A runs.
  void pair(int aFirst, int aLast, int bFirst, int bLast, int c) const {
    if (c < 0) {
      two_cells(aFirst, aLast, bFirst, bLast);
      return;
    }
    int winStart[3] = {}, winEnd[3] = {}, count = 0;
    int aNext = aFirst;
    auto push = [&] {
      const int end = run_end(aNext, aLast, c);
      if (count == 3) {
        for (int s = 0; s < 2; ++s) winStart[s] = winStart[s + 1], winEnd[s] = winEnd[s + 1];
        count = 2;
      }
      winStart[count] = aNext;
      winEnd[count] = end;
      ++count;
      aNext = end;
    };
    push();
    for (int p = bFirst; p < bLast;) {
      const int end = run_end(p, bLast, c);
      const int b = key(p, c);
      while (aNext < aLast && key(winStart[count - 1], c) <= b) push();
      for (int s = 0; s < count; ++s) {
        const int k = key(winStart[s], c);
        if (k - b <= 1 && b - k <= 1) pair(winStart[s], winEnd[s], p, end, c - 1);
      }
      p = end;
    }
  }
};

// Cells and sorted order (scratch: 5 n int32 in one block, cells first).
int32_t* sort_cells(const double* xyz, const double* radii, int n) {
  int32_t* block = arena_alloc<int32_t>(5 * static_cast<int64_t>(n) + 1);
  krr_ixyz(block, xyz, n, 2.0 * absmax(radii, n));
  icsort(block, block + 3 * static_cast<int64_t>(n), block + 4 * static_cast<int64_t>(n), cmp3int,
         3 * sizeof(int32_t), n);
  return block;
}

// The whole traversal with the positions and radii copied into sorted order.
void traverse(int32_t* columns, int32_t* positions, const double* xyz, const double* radii, const int32_t* cells,
              const int32_t* order, int n, int withSelf, int iproc, int nproc) {
  double* sorted = arena_alloc<double>(4 * static_cast<int64_t>(n));
  for (int p = 0; p < n; ++p) {
    const int a = order[p];
    for (int c = 0; c < 3; ++c) sorted[4 * static_cast<int64_t>(p) + c] = xyz[3 * static_cast<int64_t>(a) + c];
    sorted[4 * static_cast<int64_t>(p) + 3] = radii[a];
  }
  Walk w{columns, positions, xyz, radii, cells, order, withSelf, iproc, nproc};
  w.sorted = sorted;
  w.alone(0, n, 2);
  arena_free(sorted);
}

void sort_rows(int32_t* columns, const int32_t* offsets, int n) {
  int longest = 0;
  for (int i = 0; i < n; ++i)
    if (offsets[i + 1] - offsets[i] > longest) longest = offsets[i + 1] - offsets[i];
  int32_t* tmp = arena_alloc<int32_t>(longest + 1);
  for (int i = 0; i < n; ++i) nsort(columns + offsets[i], tmp, offsets[i + 1] - offsets[i]);
  arena_free(tmp);
}

}  // namespace

void krr_ixyz(int32_t* cells, const double* xyz, int n, double edge) {
  if (n <= 0) return;
  double lo[3] = {xyz[0], xyz[1], xyz[2]};
  for (int a = 1; a < n; ++a)
    for (int c = 0; c < 3; ++c)
      if (xyz[3 * a + c] < lo[c]) lo[c] = xyz[3 * a + c];
  if (!(edge > 0)) {
    for (int k = 0; k < 3 * n; ++k) cells[k] = 0;
    return;
  }
  const double inv = 1.0 / edge;
  for (int c = 0; c < 3; ++c) lo[c] -= 0.5 * edge;
  for (int a = 0; a < n; ++a)
    for (int c = 0; c < 3; ++c) cells[3 * a + c] = static_cast<int32_t>((xyz[3 * a + c] - lo[c]) * inv);
}

void krr_0(int32_t* columns, int32_t* positions, const double* xyz, const double* radii, const int32_t* order,
           int first, int last, int withSelf, int iproc, int nproc) {
  Walk{columns, positions, xyz, radii, nullptr, order, withSelf, iproc, nproc}.one_cell(first, last);
}

void krr_1(int32_t* columns, int32_t* positions, const double* xyz, const double* radii, const int32_t* order,
           int aFirst, int aLast, int bFirst, int bLast, int iproc, int nproc) {
  Walk{columns, positions, xyz, radii, nullptr, order, 0, iproc, nproc}.two_cells(aFirst, aLast, bFirst, bLast);
}

void krr_x0(int32_t* columns, int32_t* positions, const double* xyz, const double* radii, const int32_t* cells,
            const int32_t* order, int first, int last, int withSelf, int iproc, int nproc) {
  Walk{columns, positions, xyz, radii, cells, order, withSelf, iproc, nproc}.alone(first, last, 0);
}

void krr_x1(int32_t* columns, int32_t* positions, const double* xyz, const double* radii, const int32_t* cells,
            const int32_t* order, int aFirst, int aLast, int bFirst, int bLast, int iproc, int nproc) {
  Walk{columns, positions, xyz, radii, cells, order, 0, iproc, nproc}.pair(aFirst, aLast, bFirst, bLast, 0);
}

void krr_xy0(int32_t* columns, int32_t* positions, const double* xyz, const double* radii, const int32_t* cells,
             const int32_t* order, int first, int last, int withSelf, int iproc, int nproc) {
  Walk{columns, positions, xyz, radii, cells, order, withSelf, iproc, nproc}.alone(first, last, 1);
}

void krr_xy1(int32_t* columns, int32_t* positions, const double* xyz, const double* radii, const int32_t* cells,
             const int32_t* order, int aFirst, int aLast, int bFirst, int bLast, int iproc, int nproc) {
  Walk{columns, positions, xyz, radii, cells, order, 0, iproc, nproc}.pair(aFirst, aLast, bFirst, bLast, 1);
}

void krr_xyz(int32_t* columns, int32_t* positions, const double* xyz, const double* radii, const int32_t* cells,
             const int32_t* order, int n, int withSelf, int iproc, int nproc) {
  Walk{columns, positions, xyz, radii, cells, order, withSelf, iproc, nproc}.alone(0, n, 2);
}

int Krr_n1(int32_t* columns, int32_t* offsets, const double* xyz, const double* radii, int n, int withSelf) {
  if (n <= 0) {
    offsets[0] = 0;
    return 0;
  }
  int32_t* block = sort_cells(xyz, radii, n);
  const int32_t* order = block + 3 * static_cast<int64_t>(n);
  int total;
  if (columns == nullptr) {
    iclear(offsets, 0, n + 1);
    traverse(nullptr, offsets, xyz, radii, block, order, n, withSelf, 0, 1);
    int sum = 0;
    for (int i = 0; i < n; ++i) {
      const int c = offsets[i];
      offsets[i] = sum;
      sum += c;
    }
    offsets[n] = sum;
    total = sum;
  } else {
    total = offsets[n];
    traverse(columns, offsets, xyz, radii, block, order, n, withSelf, 0, 1);
    for (int i = n; i > 0; --i) offsets[i] = offsets[i - 1];
    offsets[0] = 0;
    sort_rows(columns, offsets, n);
  }
  arena_free(block);
  return total;
}

int Krr_n1p(int32_t* columns, int32_t* offsets, const double* xyz, const double* radii, int n, int withSelf) {
  if (n <= 0) {
    offsets[0] = 0;
    return 0;
  }
  int32_t* block = arena_alloc<int32_t>(4 * static_cast<int64_t>(n) + 1);
  if (master) {
    int32_t* sorted = sort_cells(xyz, radii, n);
    std::memcpy(block, sorted, 4 * static_cast<size_t>(n) * sizeof(int32_t));
    arena_free(sorted);
  }
  mpi_message(block, 4 * static_cast<int64_t>(n), kMsgInt32, 0, 'b');
  const int32_t* cells = block;
  const int32_t* order = block + 3 * static_cast<int64_t>(n);
  const int64_t width = static_cast<int64_t>(n) + 1;
  int total = 0;
  if (columns == nullptr) {
    int32_t* slices = arena_alloc<int32_t>(Nproc * width);
    iclear(slices, 0, static_cast<int>(Nproc * width));
    int32_t* own = slices + Iproc * width;
    traverse(nullptr, own, xyz, radii, cells, order, n, withSelf, Iproc, Nproc);
    mpi_message(slices, Nproc * width, kMsgInt32, 0, '+');
    if (master) {
      // Global offsets, then per process: the counts of the processes before it.
      int32_t* running = arena_alloc<int32_t>(width);
      iclear(running, 0, static_cast<int>(width));
      int sum = 0;
      for (int i = 0; i < n; ++i) {
        int row = 0;
        for (int p = 0; p < Nproc; ++p) row += slices[p * width + i];
        running[i] = sum;
        sum += row;
      }
      running[n] = sum;
      for (int i = 0; i < n; ++i) {
        int before = 0;
        for (int p = 0; p < Nproc; ++p) {
          const int c = slices[p * width + i];
          slices[p * width + i] = running[i] + before;
          before += c;
        }
      }
      for (int p = 0; p < Nproc; ++p) slices[p * width + n] = sum;
      arena_free(running);
    }
    mpi_message(slices, Nproc * width, kMsgInt32, 0, 'b');
    std::memcpy(offsets, slices + Iproc * width, width * sizeof(int32_t));
    total = offsets[n];
    arena_free(slices);
  } else {
    total = offsets[n];
    int32_t* running = arena_alloc<int32_t>(width);
    std::memcpy(running, offsets, width * sizeof(int32_t));
    iclear(columns, 0, total);
    traverse(columns, running, xyz, radii, cells, order, n, withSelf, Iproc, Nproc);
    arena_free(running);
    mpi_message(offsets, width, kMsgInt32, 0, 'b');
    mpi_message(columns, total, kMsgInt32, 0, '+');
    if (master) sort_rows(columns, offsets, n);
    mpi_message(columns, total, kMsgInt32, 0, 'b');
  }
  arena_free(block);
  return total;
}

int Krr_n2(int32_t* columns, int32_t* offsets, const double* xyz, const double* radii, int n) {
  if (n <= 0) {
    if (columns != nullptr) offsets[0] = 0;
    return 0;
  }
  auto near = [&](int i, int j) {
    const double dx = xyz[3 * i] - xyz[3 * j], dy = xyz[3 * i + 1] - xyz[3 * j + 1], dz = xyz[3 * i + 2] - xyz[3 * j + 2];
    const double r = radii[i] + radii[j];
    return dx * dx + dy * dy + dz * dz <= r * r;
  };
  if (columns == nullptr) {
    iclear(offsets, 0, n);
    offsets[0] = 1;
    int total = 1;
    for (int i = 1; i < n; ++i) {
      for (int j = 0; j < i; ++j) {
        if (!near(i, j)) continue;
        ++offsets[i];
        ++offsets[j];
        total += 2;
      }
      ++offsets[i];
      ++total;
    }
    return total;
  }
  int sum = 0;
  for (int i = 0; i < n; ++i) {
    const int c = offsets[i];
    offsets[i] = sum;
    sum += c;
  }
  columns[offsets[0]++] = 0;
  for (int i = 1; i < n; ++i) {
    for (int j = 0; j < i; ++j) {
      if (!near(i, j)) continue;
      columns[offsets[i]++] = j;
      columns[offsets[j]++] = i;
    }
    columns[offsets[i]++] = i;
  }
  for (int i = n; i > 0; --i) offsets[i] = offsets[i - 1];
  offsets[0] = 0;
  return sum;
}

int mm0_Krr(int32_t* list, int32_t* kinds, const int32_t* bonded, const int32_t* bondKinds, const double* xyz,
            const int32_t* types, const Mm0Data* parameters, int width, int bondWidth, int n) {
  const int T = parameters->ntypes, K = parameters->nkinds;
  int32_t* mark = arena_alloc<int32_t>(n + 1);
  int most = 0;
  for (int i = 0; i < n; ++i) {
    int32_t* row = width >= 1 ? list + static_cast<int64_t>(i) * width : nullptr;
    int32_t* kind = width >= 1 && kinds != nullptr ? kinds + static_cast<int64_t>(i) * width : nullptr;
    if (row != nullptr) iclear(row, -1, width);
    if (kind != nullptr) iclear(kind, 0, width);
    iclear(mark, 0, n);
    mark[i] = 1;
    int count = 0;
    auto put = [&](int j, int k) {
      if (row != nullptr && count < width) {
        row[count] = j;
        if (kind != nullptr) kind[count] = k;
      }
      ++count;
    };
    if (bonded != nullptr) {
      for (int s = 0; s < bondWidth; ++s) {
        const int j = bonded[static_cast<int64_t>(i) * bondWidth + s];
        if (j < 0) break;
        const int k = bondKinds[static_cast<int64_t>(i) * bondWidth + s];
        if (mark[j] != 0) continue;
        if (parameters->pair[(static_cast<int64_t>(types[i]) * T + types[j]) * K + k] < 0) continue;
        mark[j] = 1;
        put(j, k);
      }
    }
    for (int j = 0; j < n; ++j) {
      if (mark[j] != 0) continue;
      const double c = 0.5 * (parameters->radius[types[i]] + parameters->radius[types[j]]);
      const double dx = xyz[3 * i] - xyz[3 * j], dy = xyz[3 * i + 1] - xyz[3 * j + 1], dz = xyz[3 * i + 2] - xyz[3 * j + 2];
      if (c <= 0 || dx * dx + dy * dy + dz * dz <= c * c) put(j, 0);
    }
    if (count > most) most = count;
  }
  arena_free(mark);
  return most;
}

}  // namespace qv
