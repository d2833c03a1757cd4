// Density kernels of the determinant CI over one frame: broadcast the
// master's blocks, form this process's share of the plain expectation values
// of the pair (block_coupling.cpp), take the reference terms off (so that
// ciD0, which puts them back once for the whole vector, sees densities
// relative to the reference), sum onto the master and add to its arrays.
// Checked against densities from explicit determinants (determinant_ci tests).
#include "correlation/determinant_ci/density_kernels.hpp"

#include <algorithm>

#include "correlation/determinant_ci/block_coupling.hpp"
#include "correlation/determinant_ci/packed_index.hpp"
#include "correlation/determinant_ci/reference_terms.hpp"
#include "correlation/determinant_ci/string_lists.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// Target (bra) block (ta, tb), source (ket) block (sa, sb). Vector form: the
// value of a coupling is factor bra[I] ket[J]; matrix form: M[J U + I] with U
// the target block's size (M passed as ket).
void density_frame(bool matrix, const double* bra, const double* ket, double factor, double* Da, double* Db,
                   double* D2, int Na, int Nb, int n, int sa, int sb, int ta, int tb) {
  const ci::BlockShape S = ci::block_shape(Na, Nb, n, sa, sb), T = ci::block_shape(Na, Nb, n, ta, tb);
  if (S.size == 0 || T.size == 0) return;
  const int64_t np = ci::packed_size(n), nV = ci::pair_packed_size(n);
  const int64_t nk = matrix ? S.size * T.size : S.size, nb = matrix ? 0 : T.size;
  double* work = arena_alloc<double>(2 * np + nV + 1 + (master ? 0 : nk + nb));
  std::fill(work, work + 2 * np + nV + 1, 0.0);
  double *a = work, *b = a + np, *p = b + np, *overlap = p + nV;
  const double* k = ket;
  const double* q = bra;
  if (!master) {
    k = overlap + 1;
    q = matrix ? nullptr : k + nk;
  }
  mpi_message(const_cast<double*>(k), nk, kMsgDouble, 0, 'b');
  if (!matrix) mpi_message(const_cast<double*>(q), nb, kMsgDouble, 0, 'b');
  ci::density_coupling(a, b, p, overlap, matrix ? nullptr : q, k, factor, Na, Nb, n, sa, sb, ta, tb);
  ci::remove_reference_terms(a, b, p, Na, Nb, n, *overlap);
  mpi_message(work, 2 * np + nV, kMsgDouble, 0, '+');
  if (master) {
    if (Da)
      for (int64_t i = 0; i < np; ++i) Da[i] += a[i];
    if (Db)
      for (int64_t i = 0; i < np; ++i) Db[i] += b[i];
    for (int64_t i = 0; i < nV; ++i) D2[i] += p[i];
  }
  arena_free(work);
}

}  // namespace

void cin_D00(const double* bra, const double* ket, double* Da, double* Db, double* D2, int Na, int Nb, int n, int ia,
             int ib) {
  density_frame(false, bra, ket, 1.0, Da, Db, D2, Na, Nb, n, ia, ib, ia, ib);
}
void cin_Db0(const double* bra, const double* ket, double* D2, int Na, int Nb, int n, int ia, int ib) {
  density_frame(false, bra, ket, 1.0, nullptr, nullptr, D2, Na, Nb, n, ia, ib, ia - 1, ib + 1);
}
void cin_Da0(const double* bra, const double* ket, double* D2, int Na, int Nb, int n, int ia, int ib) {
  density_frame(false, bra, ket, 1.0, nullptr, nullptr, D2, Na, Nb, n, ia, ib, ia + 1, ib - 1);
}
void cin_D1a(const double* bra, const double* ket, double* Da, double* D2, int Na, int Nb, int n, int ia, int ib) {
  density_frame(false, bra, ket, 2.0, Da, nullptr, D2, Na, Nb, n, ia, ib, ia - 1, ib);
}
void cin_D1b(const double* bra, const double* ket, double* Db, double* D2, int Na, int Nb, int n, int ia, int ib) {
  density_frame(false, bra, ket, 2.0, nullptr, Db, D2, Na, Nb, n, ia, ib, ia, ib - 1);
}
void cin_D2aa(const double* bra, const double* ket, double* D2, int Na, int Nb, int n, int ia, int ib) {
  density_frame(false, bra, ket, 2.0, nullptr, nullptr, D2, Na, Nb, n, ia, ib, ia - 2, ib);
}
void cin_D2ab(const double* bra, const double* ket, double* D2, int Na, int Nb, int n, int ia, int ib) {
  density_frame(false, bra, ket, 2.0, nullptr, nullptr, D2, Na, Nb, n, ia, ib, ia - 1, ib - 1);
}
void cin_D2bb(const double* bra, const double* ket, double* D2, int Na, int Nb, int n, int ia, int ib) {
  density_frame(false, bra, ket, 2.0, nullptr, nullptr, D2, Na, Nb, n, ia, ib, ia, ib - 2);
}

void cin_D00nn(const double* M, double* Da, double* Db, double* D2, int Na, int Nb, int n, int ka, int kb) {
  density_frame(true, nullptr, M, 1.0, Da, Db, D2, Na, Nb, n, ka, kb, ka, kb);
}
void cin_Da0nn(const double* M, double* D2, int Na, int Nb, int n, int ka, int kb) {
  density_frame(true, nullptr, M, 1.0, nullptr, nullptr, D2, Na, Nb, n, ka, kb, ka + 1, kb - 1);
}
void cin_D1ann(const double* M, double* Da, double* D2, int Na, int Nb, int n, int ka, int kb) {
  density_frame(true, nullptr, M, 1.0, Da, nullptr, D2, Na, Nb, n, ka, kb, ka - 1, kb);
}
void cin_D1bnn(const double* M, double* Db, double* D2, int Na, int Nb, int n, int ka, int kb) {
  density_frame(true, nullptr, M, 1.0, nullptr, Db, D2, Na, Nb, n, ka, kb, ka, kb - 1);
}
void cin_D2aann(const double* M, double* D2, int Na, int Nb, int n, int ka, int kb) {
  density_frame(true, nullptr, M, 1.0, nullptr, nullptr, D2, Na, Nb, n, ka, kb, ka - 2, kb);
}
void cin_D2abnn(const double* M, double* D2, int Na, int Nb, int n, int ka, int kb) {
  density_frame(true, nullptr, M, 1.0, nullptr, nullptr, D2, Na, Nb, n, ka, kb, ka - 1, kb - 1);
}
void cin_D2bbnn(const double* M, double* D2, int Na, int Nb, int n, int ka, int kb) {
  density_frame(true, nullptr, M, 1.0, nullptr, nullptr, D2, Na, Nb, n, ka, kb, ka, kb - 2);
}

}  // namespace qv
