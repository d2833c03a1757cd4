// The preparation of the magnetic response after a closed-shell fitted SCF
// (fitted_magnetic_response.hpp).
//
// The first-order exchange reads the plain and the field-derivative half
// transforms with one block layout, but the two kinds of three-index
// records are planned and screened each by its writer: a pair on one atom
// has no field derivative, so it is never listed in the derivative record,
// and the plans may give a process other atoms. So the derivative half
// transform is formed whole ((f | h_k nu o) for every nu, summed over the
// processes) and each process writes it in the layout of its plain half
// transform: 3 n o m doubles held per process for the time of that step.
// Fit functions the plain record does not list for a shell are left out
// with it (their plain integrals are below the cut-off).
// Tests: tests/scf/ri/fitted_magnetic_test.cpp, deck tests/decks/scf/rihf_nmr_water.in.
#include "scf/ri/fitted_magnetic_response.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "numlib/numerics/vector.hpp"
#include "scf/ri/fit_blocks.hpp"
#include "scf/ri/fit_coulomb.hpp"
#include "scf/ri/first_order_exchange.hpp"
#include "scf/ri/fitted_exchange.hpp"
#include "scf/kernels/magnetic_response.hpp"

namespace qv {

namespace {

constexpr const char* kHalf = "Vmno";           // per process: (f | nu o), occupied orbitals
constexpr const char* kMagneticHalf = "Vhmno";  // per process: the same of the x, y, z derivatives
constexpr int kComponents = 3;
constexpr int kAntisymmetric = -1;

}  // namespace

void riRhmon(const char* out, const char* index, const char* magnetic_index, const char* magnetic_values,
             const char* C, int no) {
  const fit::Header g = fit::read_header(magnetic_index, true);
  const int64_t n = g.n, m = g.m, a = kComponents;
  double* Cm = arena_alloc<double>(std::max<int64_t>(1, n * no));
  if (master && no > 0) disk_read(C, 0, Cm, 8 * n * no);
  mpi_message(Cm, n * no, kMsgDouble, 0, 'b');
  // whole(f, o, k, nu) at ((nu a + k) no + o) m + f.
  double* whole = arena_alloc<double>(std::max<int64_t>(1, a * n * no * m));
  clear(whole, a * n * no * m, 0.0);
  std::vector<int32_t> rows, cols;
  int64_t at = 0;
  for (int b = 0; b < g.nblk; ++b) {
    const int32_t* x = g.entry(b);
    rows.clear();
    cols.clear();
    const int64_t T = fit::list_functions(x + 1, x[0], g.first(), rows);
    const int64_t U = fit::list_functions(x + g.ns + 2, x[g.ns + 1], g.fit_first(), cols);
    const int64_t w = int64_t{g.width(b)} * a, nu0 = g.first()[g.shell(b)];
    if (T * U == 0) continue;
    double* A = arena_alloc<double>(w * T * U);
    disk_read(magnetic_values, 8 * at, A, 8 * w * T * U);
    at += w * T * U;
    for (int64_t i = 0; i < w; ++i)
      for (int64_t o = 0; o < no; ++o) {
        double* dst = whole + ((nu0 * a + i) * no + o) * m;
        for (int64_t r = 0; r < T; ++r) {
          const double c = Cm[o * n + rows[r]];
          const double* src = A + (i * T + r) * U;
          for (int64_t f = 0; f < U; ++f) dst[cols[f]] += src[f] * c;
        }
      }
    arena_free(A);
  }
  mpi_message(whole, a * n * no * m, kMsgDouble, 0, '+');
  mpi_message(whole, a * n * no * m, kMsgDouble, 0, 'b');

  const fit::Header h = fit::read_header(index, true);
  disk_alloc(out, 8 * (h.header_bytes() / 4 + h.L * (h.nfs + 1) + a * h.L * no * m));
  disk_write(out, 0, h.words.data(), h.header_bytes());
  int64_t pos = h.header_bytes();
  std::vector<double> R;
  for (int b = 0; b < h.nblk; ++b) {
    const int32_t* x = h.entry(b);
    disk_write(out, pos, x + h.ns + 1, 4 * (int64_t{h.nfs} + 1));
    pos += 4 * (int64_t{h.nfs} + 1);
    cols.clear();
    const int64_t U = fit::list_functions(x + h.ns + 2, x[h.ns + 1], h.fit_first(), cols);
    if (U == 0 || no == 0) continue;
    const int64_t w = int64_t{h.width(b)} * a, nu0 = h.first()[h.shell(b)];
    R.resize(no * U);
    for (int64_t i = 0; i < w; ++i) {
      for (int64_t o = 0; o < no; ++o) {
        const double* src = whole + ((nu0 * a + i) * no + o) * m;
        for (int64_t f = 0; f < U; ++f) R[o * U + f] = src[cols[f]];
      }
      disk_write(out, pos, R.data(), 8 * no * U);
      pos += 8 * no * U;
    }
  }
  arena_free(whole);
  arena_free(Cm);
}

void CmagHF_ri(const char* index, const char* values, const char* magnetic_index, const char* magnetic_values,
               const char* metric, const char*, double, const char*, const char* Fh, const char* C, const char*,
               const char* D1, const char* F1, int no, int n, int) {
  open_magnetic_response(C, D1, F1, no, n);
  riFJhmnn(Fh, D1, D1, index, values, magnetic_index, magnetic_values, metric);
  riRmon(kHalf, index, values, C, 0, no, 1);
  riRhmon(kMagneticHalf, index, magnetic_index, magnetic_values, C, no);
  riF1Knn_mon(F1, kHalf, kMagneticHalf, metric, no, kComponents, kAntisymmetric);
  disk_free(kMagneticHalf);
  disk_free(kHalf);
  close_magnetic_response(D1, F1);
}

}  // namespace qv
