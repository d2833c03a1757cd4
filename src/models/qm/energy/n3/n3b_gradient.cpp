// The dipole and nuclear gradient of the corrected energy of the second
// QM_N3 driver. By the response the corrected energy is stationary in the
// orbitals once the relaxation density Dz joins the first-order density
// wherever a derivative is taken: the one-electron terms see P + Dz, the
// two-electron and r^-6 terms, quadratic in the density, the pair
// (dP, dP + 2 Dz) (the r^-6 Coulomb-type term the total density, which the
// reference term of the core matrix turns it into), the set-1 coupling the
// second-order density Y, and the field and dipole dP + Dz.
//
// Tests: tests/models/qm/energy/n3b_driver_mpi_test.cpp (against central
// differences of the energy).
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy/n3/n3b_work.hpp"
#include "models/qm/fock/coulomb_n.hpp"
#include "models/qm/fock/cutoff_dipole_n.hpp"
#include "models/qm/fock/dispersion_n.hpp"
#include "models/qm/fock/exchange_n.hpp"
#include "models/qm/fock/one_electron_n.hpp"
#include "models/qm/fock/tensor_stores_n.hpp"
#include "models/qm/sparse/sparse_layout.hpp"
#include "models/qm/sparse/sparse_moves.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"

namespace qv {
namespace {

// A = 2 A + B over the data of two matrices of one pattern.
void twice_plus(SparseBlockMatrix* A, const SparseBlockMatrix* B) {
  for (int32_t q = 0; q < A->count; ++q) A->table[0][q] = 2.0 * A->table[0][q] + B->table[0][q];
}

void twice_plus(QmN3Diag& A, const QmN3Diag& B) {
  for (size_t q = 0; q < A.data.size(); ++q) A.data[q] = 2.0 * A.data[q] + B.data[q];
}

}  // namespace

void qm_n3b_gradient(QmN3bWork& w, double* gradient, double* dipole) {
  const int n = w.n, N = w.s.N, N1 = w.s.N1, N2 = w.s.N2;
  const int64_t Nt = w.s.Nt, n3 = 3 * int64_t{n};
  const int32_t *o0 = w.s.off0.data(), *o1 = w.s.off1.data(), *o2 = w.s.off2.data();
  const int32_t *kc = w.s.k.cols.data(), *kr = w.s.k.rows.data(), *gc = w.s.g.cols.data(), *gr = w.s.g.rows.data();
  const double* xyz = w.xyz;
  const int32_t* Z = w.Z;
  const char* qd = w.qd;
  auto scatter0 = [&](double* A, SparseBlockMatrix* M) {
    mi_movANN(A, M->table, o0, o0, M->col_list, M->row_start, n, n, kStorePacked, 0, 1);
  };
  auto scatter1 = [&](double* A, SparseBlockMatrix* M, int pair) {
    if (N1 > 0) mi_movANN(A, M->table, o1, o0, M->col_list, M->row_start, n, n, kStoreTransposed, pair, 1);
  };
  double* const mP = master ? w.P.data() : nullptr;

  // Densities of the first order, the relaxation and the set-1 coupling.
  if (master) {
    w.dP = w.P;
    for (int i = 0; i < N; ++i) w.dP[int64_t{i} * (i + 3) / 2] -= w.p0[i];
    n3b::take_diag(w.dP.data(), w.Pd, o0, n);
    n3b::take_diag(w.Dz.data(), w.Jd, o0, n);
    if (N1 > 0) mi_movA0n(w.Y.data(), w.Yd.table.data(), o1, o0, n, kStoreTransposed, 1);
  }
  w.Pd.broadcast();
  w.Jd.broadcast();
  w.Yd.broadcast();
  scatter0(master ? w.dP.data() : nullptr, w.Pk);
  scatter0(master ? w.Dz.data() : nullptr, w.K0);
  scatter1(master ? w.Y.data() : nullptr, w.Yk, 1);
  if (w.open()) {
    scatter0(master ? w.S.data() : nullptr, w.Sk);
    scatter0(master ? w.Dzs.data() : nullptr, w.Ks);
    scatter1(master ? w.Ys.data() : nullptr, w.Zk, 1);
  }

  // Dipole -tr(r (dP + Dz)) - 2 tr(r1 Y) and the field gradient.
  const bool field = std::fabs(w.field[0]) > 0.0 || std::fabs(w.field[1]) > 0.0 || std::fabs(w.field[2]) > 0.0;
  if (master) {
    std::fill_n(dipole, 3, 0.0);
    qm_Hrn0(w.Pd.table.data(), dipole, xyz, Z, qd, 0, n, 1);
    qm_Hrn0(w.Jd.table.data(), dipole, xyz, Z, qd, 0, n, 1);
    scale(dipole, 3, 0.5);
    qm_Hrn0(w.Yd.table.data(), dipole, xyz, Z, qd, 1, n, 1);
    scale(dipole, 3, 2.0);
    std::fill_n(gradient, n3, 0.0);
    if (field) {
      qm_HrxDn0(gradient, w.Pd.table.data(), w.field, Z, qd, n);
      qm_HrxDn0(gradient, w.Jd.table.data(), w.field, Z, qd, n);
    }
  }

  // One-electron densities: P + Dz on the h list, the set-2 density
  // 2 diag(v) A2 (P + Dz without its atom blocks) on the r list, 2 Y.
  {
    std::vector<double> W, A2, D2, v;
    if (master) {
      W = w.P;
      add(W.data(), w.Dz.data(), Nt, 1.0);
      A2.assign(std::max<int64_t>(int64_t{N} * N2, 1), 0.0);
    }
    if (N2 > 0) mi_movANN(master ? A2.data() : nullptr, w.H2s->table, o2, o0, w.H2s->col_list, w.H2s->row_start, n,
                          n, kStoreTransposed, 0, 0);
    scatter0(master ? W.data() : nullptr, w.Hs);
    if (master && N2 > 0) {
      v.assign(N2, 0.0);
      qm_fs(v.data(), Z, qd, n);
      mulnm(A2.data(), nullptr, v.data(), N2, N);
      mi_A0nn(W.data(), o0, n);
      D2.assign(static_cast<size_t>(N2) * N, 0.0);
      for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) {
          const double x = 2.0 * W[i >= j ? int64_t{i} * (i + 1) / 2 + j : int64_t{j} * (j + 1) / 2 + i];
          if (x == 0.0) continue;
          for (int k = 0; k < N2; ++k) D2[int64_t{i} * N2 + k] += A2[int64_t{j} * N2 + k] * x;
        }
    }
    if (N2 > 0) mi_movANN(master ? D2.data() : nullptr, w.H2s->table, o2, o0, w.H2s->col_list, w.H2s->row_start, n,
                          n, kStoreTransposed, 0, 1);
    scatter1(master ? w.Y.data() : nullptr, w.H1s, 0);
    scale(w.H1s->table[0], w.H1s->count, 2.0);
  }

  // The stored tensors become their products with the density pairs.
  timer("J", '-');
  twice_plus(w.Jd, w.Pd);
  qm_DJn(w.Pd.table.data(), w.Jd.table.data(), w.t.R0, o0, o1, kc, kr, 0, n);
  qm_DJn(w.Pd.table.data(), w.Yd.table.data(), w.t.R1, o0, o1, kc, kr, 1, n);
  timer("J", '+');
  timer("K", '-');
  auto products = [&](SparseBlockMatrix* D, SparseBlockMatrix* D2, SparseBlockMatrix* Y) {
    twice_plus(D2, D);
    qm_DKn(D->table, D2->table, w.t.R0, o0, o1, D->col_list, -0.5, D2->col_list, kc, D->row_start, D2->row_start, kr,
           0, n);
    if (w.exchange1)
      qm_DKn(D->table, Y->table, w.t.R1, o0, o1, D->col_list, -0.5, Y->col_list, kc, D->row_start, Y->row_start, kr,
             1, n);
  };
  products(w.Pk, w.K0, w.Yk);
  if (w.open()) products(w.Sk, w.Ks, w.Zk);
  timer("K", '+');
  if (master) {
    n3b::take_diag(mP, w.Pd, o0, n);
    n3b::take_diag(w.Dz.data(), w.Jd, o0, n);
  }
  w.Pd.broadcast();
  w.Jd.broadcast();
  twice_plus(w.Jd, w.Pd);
  timer("J", '-');
  qm_D6Jn(w.Pd.table.data(), w.Jd.table.data(), w.t.R6->table, o0, kc, kr, n);
  timer("J", '+');
  timer("K", '-');
  qm_D6Kn(w.Pk->table, w.K0->table, w.t.R6->table, o0, w.Pk->col_list, kc, -0.5, w.Pk->row_start, kr, n);
  if (w.open()) qm_D6Kn(w.Sk->table, w.Ks->table, w.t.R6->table, o0, w.Sk->col_list, kc, -0.5, w.Sk->row_start, kr, n);
  timer("K", '+');

  std::vector<double> G(n3 > 0 ? n3 : 1, 0.0);
  timer("Hx", '0');
  timer("Hx", '-');
  qm_E0xn(G.data(), xyz, Z, qd, kc, kr, gc, gr, n);
  qm_Hxn(G.data(), w.Hs->table, xyz, Z, qd, w.Hs->col_list, w.Hs->row_start, 0, n);
  qm_Vxn(G.data(), w.Hs->table, xyz, Z, qd, w.Hs->col_list, w.Hs->row_start, gc, gr, 0, n);
  qm_Hxn(G.data(), w.H2s->table, xyz, Z, qd, w.H2s->col_list, w.H2s->row_start, -1, n);
  qm_Hxn(G.data(), w.H1s->table, xyz, Z, qd, w.H1s->col_list, w.H1s->row_start, 1, n);
  qm_Vxn(G.data(), w.H1s->table, xyz, Z, qd, w.H1s->col_list, w.H1s->row_start, gc, gr, 1, n);
  timer("Hx", '+');
  timer("Hx", 'r');
  timer("Rx", '0');
  timer("Rx", '-');
  qm_Rxn(G.data(), w.t.R0, xyz, Z, qd, kc, kr, gc, gr, 0, n, 1);
  qm_Rxn(G.data(), w.t.R1, xyz, Z, qd, kc, kr, nullptr, nullptr, 1, n, 1);
  qm_R6xn(G.data(), w.t.R6->table, xyz, Z, qd, kc, kr, n, 1);
  timer("Rx", '+');
  timer("Rx", 'r');
  mpi_message(G.data(), n3, kMsgDouble, 0, '+');
  if (master) {
    add(gradient, G.data(), n3, 1.0);
    std::printf(" gmax = %10.8lf\n", rnmax(gradient, n3, 3));
    std::fflush(stdout);
  }
}

}  // namespace qv
