// Closed-shell MP2 from the pair-sorted half-transformed integrals.
//
// For each owned i and each j the blocks of the two orbital orders fill
// K(mu, nu) = (mu j|nu i): a block labelled (x, y) = (j, i) at rows of P
// and columns of Q, one labelled (i, j) transposed (for i = j both). Then
// R_ab = sum C_mu,a K(mu, nu) C_nu,b = (aj|bi) and E2 += sum_ab (2 R_ab -
// R_ba) R_ab / (e_i + e_j - e_a - e_b), over ordered pairs.
//
// Tests: tests/correlation/conventional/transformation_mpi_test.cpp (a
// record written from the four-index integrals on 1 to 3 processes against
// the energy of the fully transformed integrals).
#include "correlation/conventional/pair_sorted_energy.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// Shells and orbitals share the label's 16-bit halves.
constexpr uint32_t kHalf = 65536;

}  // namespace

void E2cNNoo(const char* record, const char* coefficients, const char* energies, double* E2, int nc, int no) {
  int64_t totals[2] = {0, 0};
  int32_t w[2] = {0, 0};
  disk_read(record, 0, totals, sizeof totals);
  disk_read(record, 16, w, sizeof w);
  const int ns = w[1];
  if (ns < 1) stopf("\n%d: pair record '%s': bad header (%d shells)\n", Iproc, record, ns);
  std::vector<int32_t> starts(ns + 1), nblocks(int64_t{no} * no), nvalues(int64_t{no} * no);
  int64_t at = 24;
  disk_read(record, at, starts.data(), 4 * (int64_t{ns} + 1));
  at += 4 * (int64_t{ns} + 1);
  if (no > 0) {
    disk_read(record, at, nblocks.data(), 4 * int64_t{no} * no);
    at += 4 * int64_t{no} * no;
    disk_read(record, at, nvalues.data(), 4 * int64_t{no} * no);
    at += 4 * int64_t{no} * no;
  }
  const int N = starts[ns];
  const int nv = N - nc - no;
  const int64_t n = N;
  std::vector<double> Cv(n * (nv > 0 ? nv : 0) + 1), e(N - nc + 1);
  if (master) {
    if (nv > 0) disk_read(coefficients, 8 * n * (nc + no), Cv.data(), 8 * n * nv);
    disk_read(energies, 8 * int64_t{nc}, e.data(), 8 * (int64_t{N} - nc));
  }
  mpi_message(Cv.data(), n * nv, kMsgDouble, 0, 'b');
  mpi_message(e.data(), int64_t{N} - nc, kMsgDouble, 0, 'b');
  std::vector<double> K(n * n), H(n * (nv > 0 ? nv : 1)), R(int64_t{nv > 0 ? nv : 1} * (nv > 0 ? nv : 1)), words;
  double sum = 0.0;
  for (int i = Iproc; i < no; i += Nproc)
    for (int j = 0; j < no; ++j) {
      int64_t count = nblocks[int64_t{i} * no + j] + nvalues[int64_t{i} * no + j];
      if (j != i) count += nblocks[int64_t{j} * no + i] + nvalues[int64_t{j} * no + i];
      words.resize(count > 0 ? count : 1);
      if (count > 0) disk_read(record, at, words.data(), 8 * count);
      at += 8 * count;
      std::fill(K.begin(), K.end(), 0.0);
      for (int64_t p = 0; p < count;) {
        uint32_t label[2];
        std::memcpy(label, words.data() + p, sizeof label);
        ++p;
        const int P = static_cast<int>(label[0] % kHalf), Q = static_cast<int>(label[0] / kHalf);
        const int x = static_cast<int>(label[1] % kHalf), y = static_cast<int>(label[1] / kHalf);
        if (P >= ns || Q >= ns) stopf("\n%d: pair record '%s': a block names shells %d, %d\n", Iproc, record, P, Q);
        const int sP = starts[P + 1] - starts[P], sQ = starts[Q + 1] - starts[Q];
        if (p + int64_t{sP} * sQ > count) stopf("\n%d: pair record '%s' ends inside a block\n", Iproc, record);
        const double* v = words.data() + p;
        const bool straight = x == j && y == i, turned = x == i && y == j;
        for (int b = 0; b < sQ; ++b)
          for (int a = 0; a < sP; ++a) {
            const int64_t mu = starts[P] + a, nu = starts[Q] + b;
            const double val = v[a + int64_t{sP} * b];
            if (straight) K[mu + n * nu] = val;
            if (turned) K[nu + n * mu] = val;
          }
        p += int64_t{sP} * sQ;
      }
      if (nv <= 0) continue;
      mulmm(Cv.data(), K.data(), H.data(), nv, N, N, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
      mulmm(H.data(), Cv.data(), R.data(), nv, N, nv, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
      const double eij = e[i] + e[j];
      for (int b = 0; b < nv; ++b)
        for (int a = 0; a < nv; ++a) {
          const double r = R[a + int64_t{nv} * b];
          sum += (2.0 * r - R[b + int64_t{nv} * a]) * r / (eij - e[no + a] - e[no + b]);
        }
    }
  mpi_message(&sum, 1, kMsgDouble, 0, '+');
  if (master) *E2 = sum;
}

}  // namespace qv
