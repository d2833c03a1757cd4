// The purification driver's density record. A restart after the atoms have
// moved finds the blocks a process kept under the old division of the
// atoms; they are gathered on the master, turned into the lower triangle
// (i >= j) and laid out anew over this geometry's domains, so every block
// of D comes back whatever the processes now own. A record that is not the
// store's newest cannot grow: when the density no longer fits it, the
// record is left holding no blocks and the next evaluation starts from the
// core Fock matrix.
//
// Tests: tests/models/qm/energy/n2d_driver_mpi_test.cpp (the second
// evaluation at one geometry converges at once; a moved geometry restarts
// in fewer iterations than a cold start).
#include "models/qm/energy/n2d/n2d_record.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "models/qm/energy/n2b/n2b_setup.hpp"
#include "models/qm/sparse/sparse_layout.hpp"
#include "models/qm/sparse/sparse_products.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {
namespace {

struct Blocks {
  std::vector<int32_t> rows, cols;
  std::vector<double> data;
};

int64_t doubles_of(const Blocks& b, const int32_t* o, int n) {
  int64_t c = 0;
  for (int i = 0; i < n; ++i)
    for (int e = b.rows[i]; e < b.rows[i + 1]; ++e) c += int64_t{o[i + 1] - o[i]} * (o[b.cols[e] + 1] - o[b.cols[e]]);
  return c;
}

// This process's record, checked: offsets from 0 and rising, columns that
// are atoms. False when missing or not such a record.
bool read_own(Blocks& b, const char* record, const int32_t* o, int n) {
  if (!disk_inquire(record)) return false;
  b.rows.assign(n + 1, 0);
  disk_read(record, 0, b.rows.data(), sizeof(int32_t) * (n + 1));
  if (b.rows[0] != 0) return false;
  for (int i = 0; i < n; ++i)
    if (b.rows[i + 1] < b.rows[i]) return false;
  b.cols.assign(b.rows[n], 0);
  disk_read(record, -1, b.cols.data(), sizeof(int32_t) * b.rows[n]);
  for (int32_t c : b.cols)
    if (c < 0 || c >= n) return false;
  b.data.assign(doubles_of(b, o, n), 0.0);
  disk_read(record, -1, b.data.data(), sizeof(double) * static_cast<int64_t>(b.data.size()));
  return true;
}

// Every process's blocks on the master as one lower triangle, sorted.
Blocks gather(const Blocks& own, const int32_t* o, int n) {
  struct Entry {
    int32_t i, j;
    std::vector<double> v;
  };
  std::vector<Entry> all;
  auto take = [&](const Blocks& b) {
    int64_t at = 0;
    for (int i = 0; i < n; ++i)
      for (int e = b.rows[i]; e < b.rows[i + 1]; ++e) {
        const int j = b.cols[e], ni = o[i + 1] - o[i], nj = o[j + 1] - o[j];
        Entry x{std::max(i, j), std::min(i, j), std::vector<double>(static_cast<size_t>(ni) * nj)};
        for (int r = 0; r < ni; ++r)
          for (int c = 0; c < nj; ++c)
            x.v[j <= i ? r * nj + c : c * ni + r] = b.data[at + r * nj + c];
        at += int64_t{ni} * nj;
        all.push_back(std::move(x));
      }
  };
  if (master) take(own);
  for (int p = 1; p < Nproc; ++p) {
    Blocks b;
    int64_t sizes[2] = {master ? 0 : static_cast<int64_t>(own.cols.size()), static_cast<int64_t>(own.data.size())};
    if (Iproc == p) {
      mpi_message(sizes, 2, kMsgInt64, 0, 's');
      mpi_message(const_cast<int32_t*>(own.rows.data()), n + 1, kMsgInt32, 0, 's');
      mpi_message(const_cast<int32_t*>(own.cols.data()), sizes[0], kMsgInt32, 0, 's');
      mpi_message(const_cast<double*>(own.data.data()), sizes[1], kMsgDouble, 0, 's');
    } else if (master) {
      mpi_message(sizes, 2, kMsgInt64, p, 'r');
      b.rows.assign(n + 1, 0), b.cols.assign(sizes[0], 0), b.data.assign(sizes[1], 0.0);
      mpi_message(b.rows.data(), n + 1, kMsgInt32, p, 'r');
      mpi_message(b.cols.data(), sizes[0], kMsgInt32, p, 'r');
      mpi_message(b.data.data(), sizes[1], kMsgDouble, p, 'r');
      take(b);
    }
  }
  std::sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) { return a.i != b.i ? a.i < b.i : a.j < b.j; });
  Blocks out;
  out.rows.assign(n + 1, 0);
  for (size_t k = 0; k < all.size(); ++k) {
    const Entry& x = all[k];
    if (k > 0 && all[k - 1].i == x.i && all[k - 1].j == x.j) continue;  // kept twice: the first one
    ++out.rows[x.i + 1];
    out.cols.push_back(x.j);
    out.data.insert(out.data.end(), x.v.begin(), x.v.end());
  }
  for (int i = 0; i < n; ++i) out.rows[i + 1] += out.rows[i];
  return out;
}

}  // namespace

SparseBlockMatrix* qm_n2d_read_density(const char* record, const QmN2bSetup& s) {
  const int n = s.n;
  const int32_t* o = s.off0.data();
  Blocks own;
  int32_t ok = record && read_own(own, record, o, n) ? 1 : 0;
  mpi_message(&ok, 1, kMsgInt32, 0, '<');
  mpi_message(&ok, 1, kMsgInt32, 0, 'b');
  if (!ok) return nullptr;
  // An emptied record, on every process, is no density.
  int64_t kept = static_cast<int64_t>(own.cols.size());
  mpi_message(&kept, 1, kMsgInt64, 0, '+');
  mpi_message(&kept, 1, kMsgInt64, 0, 'b');
  if (kept == 0) return nullptr;
  const Blocks all = gather(own, o, n);
  // Held by the master alone, every domain pair lies on one process, as the
  // products over domains need.
  SparseBlockMatrix* G = mi_ma0(n);
  for (int i = 0; i <= n; ++i) G->row_start[i] = master ? all.rows[i] : 0;
  G = mi_ma1(G, n);
  if (master) std::copy(all.cols.begin(), all.cols.end(), G->col_list);
  G = mi_ma(G, o, o, n, 0);
  if (master) std::copy(all.data.begin(), all.data.end(), G->table[0]);
  SparseBlockMatrix* D = mi_movmma(G->table, G->col_list, G->row_start, o, o, s.domain.data(), s.dproc.data(), n, s.nd,
                                   0, 0);
  // D moved down to where G was.
  const std::vector<int32_t> rows(D->row_start, D->row_start + n + 1), cols(D->col_list, D->col_list + D->row_start[n]);
  const std::vector<double> data(D->table[0], D->table[0] + D->count);
  arena_free(G);
  D = mi_ma0(n);
  std::copy(rows.begin(), rows.end(), D->row_start);
  D = mi_ma1(D, n);
  std::copy(cols.begin(), cols.end(), D->col_list);
  D = mi_ma(D, o, o, n, 0);
  std::copy(data.begin(), data.end(), D->table[0]);
  return D;
}

void qm_n2d_write_density(const char* record, const SparseBlockMatrix* D, int n) {
  if (!record) return;
  const int32_t r = D->row_start[n];
  const int64_t need = sizeof(int32_t) * (int64_t{n} + 1 + r) + sizeof(double) * int64_t{D->count};
  if (disk_inquire(record) && disk_last(record)) disk_free(record);
  if (!disk_inquire(record)) {
    disk_alloc(record, need);
  } else if (!disk_fits(record, need)) {
    // An older record of another size cannot be resized: no blocks, so
    // the next start is cold.
    const std::vector<int32_t> zeros(n + 1, 0);
    disk_write(record, 0, zeros.data(), sizeof(int32_t) * (n + 1));
    return;
  }
  disk_write(record, 0, D->row_start, sizeof(int32_t) * (n + 1));
  disk_write(record, -1, D->col_list, sizeof(int32_t) * r);
  disk_write(record, -1, D->table[0], sizeof(double) * D->count);
}

}  // namespace qv
