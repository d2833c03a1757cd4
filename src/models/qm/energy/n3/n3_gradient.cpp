// QM_N3 after its SCF: the dipole -tr(r dP) - 2 tr(r1 Y) over the atoms'
// blocks (the trace of an atom's dP block is minus its net charge, so the
// nuclear term is in it), and the gradient. The orbitals are stationary, so
// only the explicit dependence on the coordinates counts: the core energy,
// the one-electron blocks against P (the set-2 correction against
// 2 diag(v) A2 P off the atoms, the set-1 blocks against 2 Y), and the
// tensors against their density products (Coulomb of dP with Y, exchange
// with -1/2, r^-6 Coulomb of P). With stored tensors the products replace
// them in place; the direct form recomputes the tensors' derivatives.
//
// Tests: tests/models/qm/energy/n3_driver_mpi_test.cpp.
#include <cmath>
#include <cstdio>
#include <vector>

#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"
#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy/pairs/density_maxima.hpp"
#include "models/qm/populations/n3_analyses.hpp"
#include "models/qm/energy/n2/n2_setup.hpp"
#include "models/qm/energy/n3/n3_work.hpp"
#include "models/qm/fock/coulomb_n.hpp"
#include "models/qm/fock/cutoff_dipole_n.hpp"
#include "models/qm/fock/direct_jk_n.hpp"
#include "models/qm/fock/dispersion_n.hpp"
#include "models/qm/fock/exchange_n.hpp"
#include "models/qm/fock/one_electron_n.hpp"
#include "models/qm/fock/tensor_stores_n.hpp"
#include "models/qm/sparse/sparse_layout.hpp"
#include "models/qm/sparse/sparse_moves.hpp"
#include "molecule/molecule_basis/geometry_print.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {
namespace {

// The atoms' blocks of the packed P to every process.
void atom_blocks(QmN3Work& w) {
  // Copies P as it stands now. scatter() in the SCF used the same table for dP, and two_electron()
  // has since put p0 back on P's diagonal, so this call switches Pd from dP to P on every process.
  const int32_t* o0 = w.s->off0.data();
  if (master) mi_movA0n(w.P, w.Pd.table.data(), o0, o0, w.s->n, kStorePacked, 1);
  w.Pd.broadcast();
}

void analyses(QmN3Work& w) {
  if (!master) return;
  const QmN3Setup& s = *w.s;
  const int N = s.N;
  // A restricted run passes no spin density, even with open shells. An unrestricted one passes S,
  // the alpha density minus the beta.
  const double* S = w.restricted ? nullptr : w.S;
  switch (w.print) {
    case 2:
      qm_n3_pop(w.P, S, w.p0, s.off0.data(), w.Z, s.n);
      break;
    case 3:
      prvec(w.C, w.e, N, N);
      if (!w.restricted) prvec(w.C + int64_t{N} * N, w.e + N, N, N);
      break;
    case 4:
      std::printf("D:\n");
      prmat(w.P, N, 0, 6);
      break;
    case 5:
      qm_n3_bond2(w.P, S, w.xyz, s.off0.data(), w.Z, s.n, 0.0625);
      break;
    case 99:
      qm_Dnnmax(w.P, w.xyz, w.Z, s.off0.data(), s.n);
      break;
    default:
      break;
  }
  std::fflush(stdout);
}

}  // namespace

// Collective, and to be called straight after qm_n3_scf: it reads what the last evaluate() left,
// namely dP in Pd, Pk, Y in Yd, Yk, the spin parts in Sk, Zk, and the full P on the master. That
// pass ends without turning the orbitals, so these all belong to the same C. Only the master
// writes gradient and dipole.
void qm_n3_after(QmN3Work& w, double* gradient, double* dipole, const double* field) {
  const QmN3Setup& s = *w.s;
  const int n = s.n, N = s.N, N1 = s.N1, N2 = s.N2;
  const int32_t *o0 = s.off0.data(), *o1 = s.off1.data(), *o2 = s.off2.data();
  const int32_t *kc = s.k.cols.data(), *kr = s.k.rows.data(), *gc = s.g.cols.data(), *gr = s.g.rows.data();
  const double* xyz = w.xyz;
  const int32_t* Z = w.Z;
  const char* qd = w.qd;
  const bool with_field = std::fabs(field[0]) > 0.0 || std::fabs(field[1]) > 0.0 || std::fabs(field[2]) > 0.0;

  if (master) {
    double mu[3] = {0.0, 0.0, 0.0};
    qm_Hrn0(w.Pd.table.data(), mu, xyz, Z, qd, 0, n, 1);
    // The two scalings give the weights of the dipole: the dP part is halved here and doubled with
    // the rest below, 0.5 x 2 = 1, while the Y part gets 2. Pd must still hold dP at this point.
    scale(mu, 3, 0.5);
    qm_Hrn0(w.Yd.table.data(), mu, xyz, Z, qd, 1, n, 1);
    scale(mu, 3, 2.0);
    copy(dipole, mu, 3);
    clear(gradient, 3 * int64_t{n}, 0.0);
    // The field's term goes straight into the master's result. It stays out of g, which is summed
    // over the processes later and added on top.
    if (with_field) qm_HrxDn0(gradient, w.Pd.table.data(), field, Z, qd, n);
  }

  // The densities of the one-electron blocks on their patterns.
  SparseBlockMatrix* Hs = qm_n2_matrix(s.h, o0, n);
  SparseBlockMatrix* H2s = qm_n2_matrix(s.r, o0, n, o2);
  SparseBlockMatrix* H1s = qm_n2_matrix(s.r, o0, n, o1);
  if (N2 > 0) {
    qm_Hn(H2s->table, xyz, Z, qd, H2s->col_list, H2s->row_start, -1, n);
    const int64_t size = int64_t{N} * N2;
    // One block on the master holds A2 (N2 x N), D2 (the same size), Pt (packed, Nt) and the N2
    // values v. The other processes pass null, as the dense arrays count on the master only.
    double* A2 = master ? arena_alloc<double>(2 * size + s.Nt + N2) : nullptr;
    double* D2 = A2 ? A2 + size : nullptr;
    double* Pt = D2 ? D2 + size : nullptr;
    // The last argument sets the direction of the move: 0 gathers sparse blocks into the dense
    // matrix, 1 spreads the dense matrix onto the sparse pattern.
    mi_movANN(A2, H2s->table, o2, o0, H2s->col_list, H2s->row_start, n, n, kStoreTransposed, 0, 0);
    if (master) {
      double* v = Pt + s.Nt;
      qm_fs(v, Z, qd, n);
      mulnm(A2, nullptr, v, N2, N);
      // mi_A0nn changes its argument, so it gets a copy: w.P is needed whole for Hs below, for
      // atom_blocks() and for the analyses.
      copy(Pt, w.P, s.Nt);
      mi_A0nn(Pt, o0, n);
    }
    // The factor 2 comes from the correction being quadratic in A2: the derivative of tr(A2^T
    // diag(v) A2 P) is 2 diag(v) A2 P.
    multiply(A2, Pt, D2, N2, N, N, 2.0, 0.0, kStoreFull, kStorePacked, kStoreFull);
    // The density overwrites the integrals in H2s, which have done their work in A2. From here
    // H2s, like Hs and H1s, holds what the derivative integrals are contracted with.
    mi_movANN(D2, H2s->table, o2, o0, H2s->col_list, H2s->row_start, n, n, kStoreTransposed, 0, 1);
    if (master) arena_free(A2);
  }
  mi_movANN(w.P, Hs->table, o0, o0, Hs->col_list, Hs->row_start, n, n, kStorePacked, 0, 1);
  if (N1 > 0) {
    mi_movANN(w.Y, H1s->table, o1, o0, H1s->col_list, H1s->row_start, n, n, kStoreTransposed, 0, 1);
    // Y is half the change of E2 with F1, so the set-1 one-electron blocks in F1 meet 2 Y.
    scale(H1s->table[0], H1s->count, 2.0);
  }

  const double* const* Pd = w.Pd.table.data();
  const double* const* Yd = w.Yd.table.data();
  if (w.direct == 0) {
    double *const *R0 = w.t.R0, *const *R1 = w.t.R1, *const *R6 = w.t.R6->table;
    timer("J", '-');
    // The tensors are overwritten from here on, so no further SCF pass can use them. The Coulomb
    // products come first and the exchange joins them in the same storage.
    qm_DJn(Pd, nullptr, R0, o0, o1, kc, kr, 0, n);
    qm_DJn(Pd, Yd, R1, o0, o1, kc, kr, 1, n);
    timer("J", '+');
    timer("K", '-');
    // Called for the total density with its Y and, with open shells, again for the spin density
    // with its own Y, matching the K and Ks terms of the energy. Without exchange1 the set-1
    // tensors carry Coulomb products only.
    auto exchange = [&](SparseBlockMatrix* D, SparseBlockMatrix* M) {
      qm_DKn(D->table, nullptr, R0, o0, o1, D->col_list, -0.5, nullptr, kc, D->row_start, nullptr, kr, 0, n);
      if (w.exchange1)
        qm_DKn(D->table, M->table, R1, o0, o1, D->col_list, -0.5, M->col_list, kc, D->row_start, M->row_start, kr, 1,
               n);
    };
    exchange(w.Pk, w.Yk);
    if (s.open) exchange(w.Sk, w.Zk);
    timer("K", '+');
    // The Coulomb products above need dP in Pd and the r^-6 one below takes P. Pd points into the
    // same table, so moving this call changes the results silently.
    atom_blocks(w);
    timer("J", '-');
    qm_D6Jn(Pd, nullptr, R6, o0, kc, kr, n);
    timer("J", '+');
    timer("K", '-');
    qm_D6Kn(w.Pk->table, nullptr, R6, o0, w.Pk->col_list, kc, -0.5, w.Pk->row_start, kr, n);
    if (s.open) qm_D6Kn(w.Sk->table, nullptr, R6, o0, w.Sk->col_list, kc, -0.5, w.Sk->row_start, kr, n);
    timer("K", '+');
  }
  timer("SCF", '+');
  timer("J", 'r');
  timer("K", 'r');
  timer("SCF", 'r');

  // Each process gathers its own share here. The size is at least 3, so that the pointer is valid
  // even without atoms.
  std::vector<double> G(3 * static_cast<size_t>(n > 0 ? n : 1), 0.0);
  double* g = G.data();
  timer("Hx", '0');
  timer("Hx", '-');
  qm_E0xn(g, xyz, Z, qd, kc, kr, gc, gr, n);
  qm_Hxn(g, Hs->table, xyz, Z, qd, Hs->col_list, Hs->row_start, 0, n);
  qm_Vxn(g, Hs->table, xyz, Z, qd, Hs->col_list, Hs->row_start, gc, gr, 0, n);
  // Mode -1 selects set 2, as in the qm_Hn call that built these blocks. In the SCF's qm_FJn and
  // qm_FKn calls, -1 stands for the set-0 Fock terms of Y instead.
  if (N2 > 0) qm_Hxn(g, H2s->table, xyz, Z, qd, H2s->col_list, H2s->row_start, -1, n);
  if (N1 > 0) {
    qm_Hxn(g, H1s->table, xyz, Z, qd, H1s->col_list, H1s->row_start, 1, n);
    qm_Vxn(g, H1s->table, xyz, Z, qd, H1s->col_list, H1s->row_start, gc, gr, 1, n);
  }
  timer("Hx", '+');
  timer("Hx", 'r');

  timer("Rx", '0');
  timer("Rx", '-');
  if (w.direct == 0) {
    // R0, R1 and R6 now hold density products, so these calls need no density argument.
    qm_Rxn(g, w.t.R0, xyz, Z, qd, kc, kr, gc, gr, 0, n, 1);
    qm_Rxn(g, w.t.R1, xyz, Z, qd, kc, kr, nullptr, nullptr, 1, n, 1);
    qm_R6xn(g, w.t.R6->table, xyz, Z, qd, kc, kr, n, 1);
  } else {
    qm_RxJnd(g, Pd, nullptr, xyz, Z, qd, kc, kr, gc, gr, 0, n);
    qm_RxJnd(g, Pd, Yd, xyz, Z, qd, kc, kr, nullptr, nullptr, 1, n);
    // The same switch from dP to P as in the stored branch: after the set-0 and set-1 Coulomb
    // terms, before the r^-6 one at the end. The exchange between them reads Pk and Sk, which the
    // switch leaves alone.
    atom_blocks(w);
    auto exchange = [&](SparseBlockMatrix* D, SparseBlockMatrix* M) {
      qm_RxKnd(g, D->table, nullptr, xyz, Z, qd, -0.5, kc, kr, gc, gr, 0, n);
      if (w.exchange1) qm_RxKnd(g, D->table, M->table, xyz, Z, qd, -0.5, kc, kr, nullptr, nullptr, 1, n);
      qm_R6xKnd(g, D->table, xyz, Z, qd, kc, -0.5, kr, n);
    };
    exchange(w.Pk, w.Yk);
    if (s.open) exchange(w.Sk, w.Zk);
    qm_R6xJnd(g, Pd, xyz, Z, qd, kc, kr, n);
  }
  timer("Rx", '+');
  timer("Rx", 'r');
  // The shares are summed on the master, so g is complete only there.
  mpi_message(g, 3 * int64_t{n}, kMsgDouble, 0, '+');
  if (master) {
    add(gradient, g, 3 * int64_t{n}, 1.0);
    std::printf(" gmax = %10.8lf\n", rnmax(gradient, 3 * int64_t{n}, 3));
    std::fflush(stdout);
  }
  arena_free(Hs);
  analyses(w);
}

}  // namespace qv
