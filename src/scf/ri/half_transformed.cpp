// Reading half-transformed three-index records (half_transformed.hpp).
// Tests: through the kernels that use it (mp2_three_index_response_test.cpp,
// first_order_exchange_test.cpp, fitted_mpi_test.cpp).
#include "scf/ri/half_transformed.hpp"

#include "integrals/two_electron/fit_integral_records.hpp"
#include "numlib/numerics/index_arrays.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/ri/fit_blocks.hpp"
#include "scf/ri/metric_factor.hpp"

namespace qv::fitted {

namespace fr = fit_records;

const int32_t* Header::off() const { return words.data() + fr::orbital_table_at(); }
const int32_t* Header::fitoff() const { return words.data() + fr::fit_table_at(ns); }
int Header::shell(int b) const { return words[fr::owned_at(ns, nfs) + b]; }
int Header::N() const { return off()[ns]; }
int Header::M() const { return fitoff()[nfs]; }
// Positions count int32 words, hence the factor 4; the header ends where the first owned shell's
// block begins.
int64_t Header::bytes() const { return 4 * fr::shell_blocks_at(ns, nfs); }
// Adds the widths of the owned shells, which need not be adjacent: with off = 0, 1, 4, 9 and owned
// shells 0 and 2, L is 1 + 5 = 6.
int Header::L() const {
  int L = 0;
  for (int b = 0; b < owned; ++b) L += off()[shell(b) + 1] - off()[shell(b)];
  return L;
}

Header read_header(const char* name) {
  Header h;
  int32_t counts[2];
  // The header's length depends on these two counts, so they are read alone first. The second read
  // starts at 0 again, so that the fr positions index words unshifted.
  disk_read(name, 0, counts, 8);
  h.ns = counts[0];
  h.nfs = counts[1];
  h.words.resize(fr::shell_blocks_at(h.ns, h.nfs));
  disk_read(name, 0, h.words.data(), h.bytes());
  h.owned = h.words[fr::owned_count_at(h.ns, h.nfs)];
  return h;
}

std::vector<double> shared_metric(const char* metric, int M) {
  if (M <= 0) return {};
  return fit::packed_inverse(fit::read_metric(metric, M, 0, true), true);
}

int agree_batch(int64_t M, int64_t L, int64_t factor, int no) {
  int32_t nb = no > 0 ? no : 1;
  if (L > 0 && M > 0) {
    uint64_t free_bytes = 0;
    memm(&free_bytes, 0, 'm');
    // One orbital takes 8 M L factor bytes: M = 1000, L = 50, factor = 2 make 800000, so 10000000
    // free bytes give 12 orbitals. The quotient is clamped before it is narrowed to 32 bits, and 1
    // is proposed even when not one orbital fits.
    const uint64_t fit = free_bytes / (8 * static_cast<uint64_t>(M * L * factor));
    nb = static_cast<int32_t>(fit < 1 ? 1 : fit > static_cast<uint64_t>(nb) ? nb : fit);
  }
  // The minimum is formed on process 0 and then sent to all, so that loops over the batches make
  // the same number of passes everywhere.
  mpi_message(&nb, 1, kMsgInt32, 0, '<');
  mpi_message(&nb, 1, kMsgInt32, 0, 'b');
  return nb;
}

// Only the batch's rows of each matrix are read, in place where the store
// allows. A function whose fit list holds every fit function fills its
// column whole, so only the columns of shorter lists are cleared first.
void scatter_batch(const char* record, const Header& h, int no, int comps, int comp, int k0, int n, double* dense,
                   int64_t stride) {
  const int64_t M = h.M();
  std::vector<int32_t> list(h.nfs + 1);
  std::vector<double> spare;
  int64_t at = h.bytes();
  int64_t col = 0;
  for (int b = 0; b < h.owned; ++b) {
    disk_read(record, at, list.data(), 4 * (int64_t{h.nfs} + 1));
    // The list takes nfs + 1 words however many fit shells it names; list[0] is their count.
    at += 4 * (int64_t{h.nfs} + 1);
    const int64_t u = count_ni(h.fitoff(), list.data() + 1, list[0]);
    const int width = h.off()[h.shell(b) + 1] - h.off()[h.shell(b)];
    for (int f = 0; f < width; ++f, ++col, at += 8 * comps * no * u) {
      // With no = 5, comp = 1, k0 = 2 and u = 10 the batch starts 70 doubles, or 560 bytes, into
      // this function's matrix.
      const int64_t from = at + 8 * (int64_t{comp} * no + k0) * u;
      const double* mat = u > 0 && n > 0 ? fit::read_doubles(record, from, spare, n * u) : nullptr;
      for (int k = 0; k < n; ++k) {
        double* d = dense + k * stride + col * M;
        if (u == M) {
          copy(d, mat + k * u, M);
        } else {
          // An empty list (u = 0) still gets its column cleared, though nothing is read for it.
          clear(d, M, 0.0);
          if (u > 0) copy_ni(d, mat + k * u, h.fitoff(), list.data() + 1, list[0]);
        }
      }
    }
  }
}

}  // namespace qv::fitted
