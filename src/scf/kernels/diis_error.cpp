// DIIS error vectors and the restricted open-shell Fock matrix.
//
// The error vector is the commutator F D S - S D F expressed in reference
// orbitals fixed for the whole solve, formed as f e^T - e f^T with
// f = C0^T S C_occ and e = C0^T F C_occ, so no n x n density is built. Only
// the packed triangle of the antisymmetric result is kept: its dot product
// counts every off-diagonal pair once, which the solvers use consistently
// for the norm and the DIIS matrix.
// Tests: tests/scf/kernels/diis_error_test.cpp (dense commutator,
// converged orbitals, the block table of the open-shell matrix).
#include "scf/kernels/diis_error.hpp"

#include <cmath>
#include <cstdint>

#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/process.hpp"
#include "scf/kernels/record_io.hpp"

namespace qv {

using hf::drop;
using hf::get;
using hf::master_block;
using hf::put;

void diis_grad(const char* error, const char* F, const char* S, const char* C, const char* C0, double* overlaps,
               int nocc, int N, int slot, int count) {
  const int64_t nn = int64_t{N} * N, P = packed_size(N), no = int64_t{N} * nocc;
  double* c0 = master_block(nn + P + 4 * no);
  double* m = c0 != nullptr ? c0 + nn : nullptr;  // S, then F
  double* cocc = m != nullptr ? m + P : nullptr;
  double* g = cocc != nullptr ? cocc + no : nullptr;
  double* f = g != nullptr ? g + no : nullptr;
  double* e = f != nullptr ? f + no : nullptr;
  double* X = c0;  // C0 is no longer needed when X is formed
  if (master) {
    get(C, 0, cocc, no);
    get(C0, 0, c0, nn);
    get(S, 0, m, P);
  }
  if (nocc > 0) {
    multiply(m, cocc, g, N, N, nocc, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    multiply(c0, g, f, N, N, nocc, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  }
  if (master) get(F, 0, m, P);
  if (nocc > 0) {
    multiply(m, cocc, g, N, N, nocc, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    multiply(c0, g, e, N, N, nocc, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
    // The packed product keeps the elements i <= j, so forming X^T puts
    // X(p, q), p >= q, at p(p+1)/2 + q.
    multiply(e, f, X, N, nocc, N, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
    multiply(f, e, X, N, nocc, N, -1.0, 1.0, kStoreFull, kStoreTransposed, kStorePacked);
  } else if (master) {
    clear(X, P, 0.0);
  }
  if (master) {
    put(error, int64_t{slot} * P, X, P);
    double* other = m;  // room for one slot
    for (int i = 0; i < count; ++i) {
      get(error, int64_t{i} * P, other, P);
      double s = 0.0;
      for (int64_t k = 0; k < P; ++k) s += other[k] * X[k];
      overlaps[i] = s;
    }
  }
  drop(c0);
}

double diis_grad_spins(const char* errorA, const char* errorB, const char* Fa, const char* Fb, const char* S,
                       const char* Ca, const char* Cb, const char* C0a, const char* C0b, double* overlaps,
                       double* overlapsb, int na, int nb, int N, int slot, int count) {
  diis_grad(errorA, Fa, S, Ca, C0a, overlaps, na, N, slot, count);
  if (Fb != nullptr) {
    diis_grad(errorB, Fb, S, Cb, C0b, overlapsb, nb, N, slot, count);
    if (master)
      for (int k = 0; k < count; ++k) overlaps[k] += overlapsb[k];
  }
  return master ? std::sqrt(overlaps[slot] > 0.0 ? overlaps[slot] : 0.0) : 0.0;
}

void Fnn_ro(const char* out, const char* Fa, const char* Fb, const char* S, const char* C, int ndocc, int nopen,
            int N) {
  const int nvirt = N - ndocc - nopen;
  const int64_t nn = int64_t{N} * N, P = packed_size(N);
  const int wide = ndocc > nopen ? ndocc : nopen;
  double* fa = master_block(2 * P + 2 * nn + int64_t{ndocc} * nopen + int64_t{nvirt} * nopen + int64_t{N} * wide);
  double* fb = fa != nullptr ? fa + P : nullptr;  // Fb, then S
  double* c = fb != nullptr ? fb + P : nullptr;
  double* t = c != nullptr ? c + nn : nullptr;  // n x n work
  double* bsd = t != nullptr ? t + nn : nullptr;
  double* bvs = bsd != nullptr ? bsd + int64_t{ndocc} * nopen : nullptr;
  double* w = bvs != nullptr ? bvs + int64_t{nvirt} * nopen : nullptr;  // N x max(ndocc, nopen)
  auto at = [N](double* p, int col) { return p != nullptr ? p + int64_t{col} * N : nullptr; };
  if (master) {
    get(C, 0, c, nn);
    get(Fa, 0, fa, P);
    get(Fb, 0, fb, P);
  }
  if (nopen > 0 && nvirt > 0) {
    multiply(fa, at(c, ndocc), w, N, N, nopen, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    multiply(at(c, ndocc + nopen), w, bvs, nvirt, N, nopen, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  }
  if (nopen > 0 && ndocc > 0) {
    multiply(fb, c, w, N, N, ndocc, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    multiply(at(c, ndocc), w, bsd, nopen, N, ndocc, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  }
  if (master)
    for (int64_t k = 0; k < P; ++k) fa[k] += fb[k];
  double* fmo = fb;  // Fb is in fa now
  multiply(fa, c, t, N, N, N, 0.5, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(c, t, fmo, N, N, N, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  if (master) {
    if (nopen > 0 && ndocc > 0) submat(fmo, bsd, N, N, kStorePacked, ndocc, 0, nopen, ndocc, 0);
    if (nopen > 0 && nvirt > 0) submat(fmo, bvs, N, N, kStorePacked, ndocc + nopen, ndocc, nvirt, nopen, 0);
    get(S, 0, fa, P);
  }
  double* y = t;
  double* z = c;  // C is not needed once Y = S C is formed
  multiply(fa, c, y, N, N, N, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(y, fmo, z, N, N, N, 1.0, 0.0, kStoreFull, kStorePacked, kStoreFull);
  multiply(z, y, fa, N, N, N, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
  if (master) put(out, 0, fa, P);
  drop(fa);
}

}  // namespace qv
