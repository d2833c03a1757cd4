// The CIS diagonal and matrix-vector products of the closed-shell singlet
// (Szabo and Ostlund, eq. 6.68 spin-adapted):
//   sigma_aj = (ev_a - eo_j) T_aj + sum_bi (2 (aj|bi) - (ab|ji)) T_bi.
// The element (a, b, j, i) of either vvoo record lies in slice i, block j, at
// a + Nv b, so one block (j, i) times the vector T_.i adds to sigma_.j: as
// stored for (aj|bi), transposed for (ab|ji). Each process takes its own
// slices; the master sums and adds the orbital-energy differences.
//
// Tests: tests/correlation/sd/cis_test.cpp (against an explicit matrix from
// random blocks, unit vectors against the diagonal, 1-3 processes).
#include "correlation/sd/kernels/cis_products.hpp"

#include <cstdint>
#include <vector>

#include "correlation/sd/records/slice_record.hpp"
#include "numlib/numerics/denominators.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// The orbital energies of the master (No then Nv values).
void read_energies(const char* eo, const char* ev, std::vector<double>& e_o, std::vector<double>& e_v) {
  if (!e_o.empty()) disk_read(eo, 0, e_o.data(), 8 * static_cast<int64_t>(e_o.size()));
  if (!e_v.empty()) disk_read(ev, 0, e_v.data(), 8 * static_cast<int64_t>(e_v.size()));
}

}  // namespace

void rsd_E11(const char* R1, const char* R2, const char* eo, const char* ev, const char* E, int No, int Nv) {
  const int64_t v = Nv, o = No, B = v * v, S = B * o, n = v * o;
  std::vector<double> d(2 * n + 1, 0.0), block(B + 1);
  const char* records[2] = {R1, R2};
  for (int64_t i = 0; i < o; ++i) {
    if (!rsd_owns(i) || B == 0) continue;
    for (int r = 0; r < 2; ++r) {
      disk_read(records[r], 8 * (rsd_slice_slot(i) * S + B * i), block.data(), 8 * B);
      for (int64_t a = 0; a < v; ++a) d[r * n + a + v * i] = block[a * (v + 1)];
    }
  }
  mpi_message(d.data(), 2 * n, kMsgDouble, 0, '+');
  if (!master || n == 0) return;
  std::vector<double> e_o(o), e_v(v), out(n);
  read_energies(eo, ev, e_o, e_v);
  for (int64_t i = 0; i < o; ++i)
    for (int64_t a = 0; a < v; ++a) out[a + v * i] = (e_v[a] - e_o[i]) + 2.0 * d[a + v * i] - d[n + a + v * i];
  disk_write(E, 0, out.data(), 8 * n);
}

void rsd_H11T(const char* R1, const char* R2, const char* eo, const char* ev, const char* TK, const char* GK, int k0,
              int K, int No, int Nv) {
  const int64_t v = Nv, o = No, B = v * v, S = B * o, n = v * o;
  if (K <= 0 || n == 0) return;
  std::vector<double> T(K * n), sigma(K * n, 0.0), slice(S);
  if (master) disk_read(TK, 8 * k0 * n, T.data(), 8 * K * n);
  mpi_message(T.data(), K * n, kMsgDouble, 0, 'b');
  for (int64_t i = 0; i < o; ++i) {
    if (!rsd_owns(i)) continue;
    const int64_t at = 8 * rsd_slice_slot(i) * S;
    disk_read(R1, at, slice.data(), 8 * S);
    for (int64_t j = 0; j < o; ++j)
      for (int64_t k = 0; k < K; ++k)
        mulmv(slice.data() + B * j, T.data() + k * n + v * i, sigma.data() + k * n + v * j, Nv, Nv, 1, 2.0, 1.0);
    disk_read(R2, at, slice.data(), 8 * S);
    for (int64_t j = 0; j < o; ++j)
      for (int64_t k = 0; k < K; ++k)
        mulmv(slice.data() + B * j, T.data() + k * n + v * i, sigma.data() + k * n + v * j, Nv, Nv, -1, -1.0, 1.0);
  }
  mpi_message(sigma.data(), K * n, kMsgDouble, 0, '+');
  if (!master) return;
  std::vector<double> e_o(o), e_v(v);
  read_energies(eo, ev, e_o, e_v);
  for (int64_t k = 0; k < K; ++k) addvo(sigma.data() + k * n, T.data() + k * n, e_o.data(), e_v.data(), No, Nv);
  disk_write(GK, 8 * k0 * n, sigma.data(), 8 * K * n);
}

}  // namespace qv
