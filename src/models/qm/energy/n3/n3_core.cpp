// The one-centre blocks of the core matrix already hold their own set-2
// terms, so only the pair blocks take the correction. Each process builds
// the blocks of its own lists (one-electron pairs on h, the couplings to
// sets 1 and 2 on the whole rows of its atoms) and the master gathers them.
// The core energy drops d6 . p0 / 2 so that the r^-6 energy of the
// reference occupations is not counted twice once the SCF density is
// measured from them.
//
// Tests: tests/models/qm/energy/n3_core_mpi_test.cpp.
#include "models/qm/energy/n3/n3_core.hpp"

#include <cmath>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy/n2/n2_setup.hpp"
#include "models/qm/energy/n3/n3_setup.hpp"
#include "models/qm/fock/cutoff_dipole_n.hpp"
#include "models/qm/fock/dispersion_n.hpp"
#include "models/qm/fock/one_electron_n.hpp"
#include "models/qm/sparse/sparse_layout.hpp"
#include "models/qm/sparse/sparse_moves.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

void qm_n3_H2(double* H, const double* A2, const double* v, const int32_t* off, int N, int N2, int n) {
  if (N <= 0 || N2 <= 0) return;
  const int64_t Nt = packed_size(N), size = int64_t{N2} * N;
  double* B = nullptr;
  double* X2 = nullptr;
  if (master) {
    B = arena_alloc<double>(size + Nt);
    X2 = B + size;
    clear(B, size, 0.0);
    mulnm(B, A2, v, N2, N);
  }
  multiply(A2, B, X2, N, N2, N, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  if (master) {
    mi_A0nn(X2, off, n);
    add(H, X2, Nt, 1.0);
    arena_free(B);
  }
}

void qm_n3_core(double* H, double* H1, double* p0, double* d6, double* w, double* E0, double* const* R6,
                const double* xyz, const int32_t* Z, const char* qd, const QmN3Setup& s) {
  const int n = s.n, N = s.N, N1 = s.N1, N2 = s.N2;
  const int32_t *o0 = s.off0.data(), *o1 = s.off1.data(), *o2 = s.off2.data();
  const int32_t *gc = s.g.cols.data(), *gr = s.g.rows.data();

  double e = 0.0;
  qm_E0n(&e, xyz, Z, qd, s.k.cols.data(), s.k.rows.data(), gc, gr, n);
  mpi_message(&e, 1, kMsgDouble, 0, '+');

  SparseBlockMatrix* Hs = qm_n2_matrix(s.h, o0, n);
  qm_Hn(Hs->table, xyz, Z, qd, Hs->col_list, Hs->row_start, 0, n);
  qm_Vn(Hs->table, xyz, Z, qd, Hs->col_list, Hs->row_start, gc, gr, 0, n);
  mi_movANN(H, Hs->table, o0, o0, Hs->col_list, Hs->row_start, n, n, kStorePacked, 0, 0);

  if (N2 > 0) {
    SparseBlockMatrix* H2s = qm_n2_matrix(s.r, o0, n, o2);
    qm_Hn(H2s->table, xyz, Z, qd, H2s->col_list, H2s->row_start, -1, n);
    double* A2 = master ? arena_alloc<double>(int64_t{N} * N2 + N2) : nullptr;
    mi_movANN(A2, H2s->table, o2, o0, H2s->col_list, H2s->row_start, n, n, kStoreTransposed, 0, 0);
    if (master) qm_fs(A2 + int64_t{N} * N2, Z, qd, n);
    qm_n3_H2(H, A2, master ? A2 + int64_t{N} * N2 : nullptr, o0, N, N2, n);
    if (master) arena_free(A2);
    arena_free(H2s);
  }

  if (N1 > 0) {
    SparseBlockMatrix* H1s = qm_n2_matrix(s.r, o0, n, o1);
    qm_Hn(H1s->table, xyz, Z, qd, H1s->col_list, H1s->row_start, 1, n);
    qm_Vn(H1s->table, xyz, Z, qd, H1s->col_list, H1s->row_start, gc, gr, 1, n);
    mi_movANN(H1, H1s->table, o1, o0, H1s->col_list, H1s->row_start, n, n, kStoreTransposed, 0, 0);
    arena_free(H1s);
  }

  qm_d0(p0, Z, qd, n);
  mpi_message(p0, N, kMsgDouble, 0, 'b');
  clear(d6, N, 0.0);
  if (R6)
    qm_F6J0n(d6, p0, R6, o0, s.k.cols.data(), s.k.rows.data(), n);
  else
    qm_F6J0nd(d6, p0, xyz, Z, qd, o0, s.k.cols.data(), s.k.rows.data(), n);
  mpi_message(d6, N, kMsgDouble, 0, '+');
  if (master) {
    qm_f0(w, Z, qd, n);
    for (int i = 0; i < N; ++i) {
      H[int64_t{i} * (i + 1) / 2 + i] += d6[i];
      e -= 0.5 * d6[i] * p0[i];
    }
    *E0 = e;
  }
  arena_free(Hs);
}

namespace {

// The field term of one shell set in the atoms' diagonal blocks (set-0 rows,
// columns of the set's offsets co), moved into the dense A.
void field_term(double* A, double* field, const int32_t* co, const int32_t* o0, int code, int term,
                const double* xyz, const int32_t* Z, const char* qd, int n) {
  double** t = arena_alloc<double*>(n > 0 ? n : 1);
  const int count = mi_a0n(nullptr, co, o0, n);
  t[0] = arena_alloc<double>(count > 0 ? count : 1);
  mi_a0n(t, co, o0, n);
  clear(t[0], count, 0.0);
  qm_Hrn0(t, field, xyz, Z, qd, term, n, 0);
  mi_movA0n(A, t, co, o0, n, code, 0);
  arena_free(t);
}

}  // namespace

void qm_n3_field(double* H, double* H1, double* E0, const double* p0, const double* field, const double* xyz,
                 const int32_t* Z, const char* qd, const QmN3Setup& s) {
  double f[3] = {field[0], field[1], field[2]};
  if (std::fabs(f[0]) <= 0.0 && std::fabs(f[1]) <= 0.0 && std::fabs(f[2]) <= 0.0) return;
  const int n = s.n, N = s.N, N1 = s.N1;
  const int64_t Nt = packed_size(N), N01 = int64_t{N} * N1;
  double* A = arena_alloc<double>(Nt + N01 + 1);
  clear(A, Nt + N01, 0.0);
  field_term(A, f, s.off0.data(), s.off0.data(), kStorePacked, 0, xyz, Z, qd, n);
  add(H, A, Nt, 1.0);
  *E0 -= trace0(A, p0, N, 0);
  if (N1 > 0) {
    field_term(A + Nt, f, s.off1.data(), s.off0.data(), kStoreTransposed, 1, xyz, Z, qd, n);
    add(H1, A + Nt, N01, 1.0);
  }
  arena_free(A);
}

}  // namespace qv
