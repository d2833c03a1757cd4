// Perturbation-response kernels (response_kernels.hpp). Products go through
// the collective multiply (the master's operands count); T = F_i Co is
// formed once per matrix and projected onto both orbital spaces.
// Tests: tests/scf/hartree_fock/response_kernels_test.cpp.
#include "scf/kernels/response_kernels.hpp"

#include <cstdint>

#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/process.hpp"
#include "scf/kernels/record_io.hpp"

namespace qv {

namespace {

using hf::drop;
using hf::get;
using hf::master_block;
using hf::put;

using hf::at;

// C (a x b) = alpha A^T B, A n x a, B n x b (collective).
void cross(double* C, const double* A, const double* B, int n, int a, int b, double alpha) {
  // An empty dimension leaves C untouched, so a caller that needs zeros must clear it itself.
  if (a > 0 && b > 0 && n > 0) multiply(A, B, C, a, n, b, alpha, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
}
// T (n x k) = P (packed n x n) C (n x k).
void packed_times(const double* P, const double* C, double* T, int n, int k) {
  if (n > 0 && k > 0) multiply(P, C, T, n, n, k, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
}
// Packed lower triangle (by rows) of the symmetric part of full M (m x m):
// P(p, q) = (M(p, q) + M(q, p)) * f.
void pack(double* P, const double* M, int m, double f) {
  // M is stored by columns. f = 0.5 gives the average of M and its transpose, f = 1 gives M + M^T
  // with a doubled diagonal: M(1, 0) = 3 and M(0, 1) = 1 become 2 or 4.
  for (int p = 0; p < m; ++p)
    for (int q = 0; q <= p; ++q) P[packed_size(p) + q] = f * (M[p + int64_t{q} * m] + M[q + int64_t{p} * m]);
}

// The orbitals (n x n) and, when named, the energies on the master.
double* read_orbitals(const char* orbitals, const char* energies, int n) {
  // Room for the energies is reserved even when none are named; those n places are then left
  // unset. The caller gives the block back with drop.
  double* C = master_block(int64_t{n} * n + n);
  if (master) {
    get(orbitals, 0, C, int64_t{n} * n);
    if (energies != nullptr) get(energies, 0, C + int64_t{n} * n, n);
  }
  return C;
}

}  // namespace

// Per perturbation i: Y = Cv^T F_i Co - (Cv^T S_i Co) diag(e), S = Co^T S_i Co, and W = Co^T F_i
// Co less S weighted by the mean of the two orbital energies. The occupied orbitals are the first
// no columns of C, the virtuals the rest. Y is a full nv x no block, W and S are packed no x no
// triangles.
void scfF0nnx(const char* Y, const char* W, const char* S, const char* F, const char* Sao, const char* orbitals,
              const char* energies, int64_t offY, int64_t offW, int64_t strideY, int64_t strideW, int n, int no, int count) {
  if (count <= 0) return;
  const int nv = n - no;
  const int64_t np = packed_size(n), nvo = int64_t{nv} * no, noo = int64_t{no} * no, po = packed_size(no);
  double* C = read_orbitals(orbitals, energies, n);
  const double* e = at(C, int64_t{n} * n);
  double* A = master_block(np + 2 * int64_t{n} * no + 2 * nvo + 2 * noo + 2 * po);
  double* T = at(A, np);
  double* U = at(T, int64_t{n} * no);
  double* Yv = at(U, int64_t{n} * no);
  double* Sv = at(Yv, nvo);
  double* Wo = at(Sv, nvo);
  double* So = at(Wo, noo);
  double* Wp = at(So, noo);
  double* Sp = at(Wp, po);
  for (int i = 0; i < count; ++i) {
    if (master) get(F, i * np, A, np);
    packed_times(A, C, T, n, no);
    cross(Yv, at(C, int64_t{n} * no), T, n, nv, no, 1.0);
    cross(Wo, C, T, n, no, no, 1.0);
    // A can be reused for the overlap derivative because T already holds F_i Co.
    if (master) get(Sao, i * np, A, np);
    packed_times(A, C, U, n, no);
    cross(Sv, at(C, int64_t{n} * no), U, n, nv, no, 1.0);
    cross(So, C, U, n, no, no, 1.0);
    // Other processes skip the local work but must stay in the loop: the products at the top of
    // the next pass are collective.
    if (!master) continue;
    for (int j = 0; j < no; ++j)
      for (int a = 0; a < nv; ++a) Yv[a + int64_t{j} * nv] -= Sv[a + int64_t{j} * nv] * e[j];
    pack(Sp, So, no, 0.5);
    pack(Wp, Wo, no, 0.5);
    // With e_p = -1, e_q = -0.5 and S(p, q) = 0.2, W(p, q) loses 0.5 * (-1.5) * 0.2, that is,
    // rises by 0.15.
    for (int p = 0; p < no; ++p)
      for (int q = 0; q <= p; ++q) Wp[packed_size(p) + q] -= 0.5 * (e[p] + e[q]) * Sp[packed_size(p) + q];
    put(Y, offY + i * strideY, Yv, nvo);
    put(W, offW + i * strideW, Wp, po);
    // S has the shape of W and shares its offset and stride, so one pair of numbers addresses both
    // records.
    put(S, offW + i * strideW, Sp, po);
  }
  drop(A);
  drop(C);
}

// Adds to Y and W records that already hold values, in the layout scfF0nnx writes, so that call
// has to come first. A second call with the same F1 adds its contribution again.
void scfF1nnx(const char* Y, const char* W, const char* F1, const char* orbitals, int64_t offY, int64_t offW, int64_t strideY,
              int64_t strideW, int n, int no, int count) {
  if (count <= 0) return;
  const int nv = n - no;
  const int64_t np = packed_size(n), nvo = int64_t{nv} * no, noo = int64_t{no} * no, po = packed_size(no);
  double* C = read_orbitals(orbitals, nullptr, n);
  double* A = master_block(np + int64_t{n} * no + 2 * nvo + noo + 2 * po);
  double* T = at(A, np);
  double* Yv = at(T, int64_t{n} * no);
  double* Yold = at(Yv, nvo);
  double* Wo = at(Yold, nvo);
  double* Wp = at(Wo, noo);
  double* Wold = at(Wp, po);
  for (int i = 0; i < count; ++i) {
    if (master) get(F1, i * np, A, np);
    packed_times(A, C, T, n, no);
    cross(Yv, at(C, int64_t{n} * no), T, n, nv, no, 1.0);
    cross(Wo, C, T, n, no, no, 1.0);
    if (!master) continue;
    get(Y, offY + i * strideY, Yold, nvo);
    add(Yold, Yv, nvo, 1.0);
    put(Y, offY + i * strideY, Yold, nvo);
    // 0.25 makes this half of the symmetrised Co^T F1 Co, whereas Y receives its block in full: a
    // diagonal element of 0.8 adds 0.4 to W.
    pack(Wp, Wo, no, 0.25);
    get(W, offW + i * strideW, Wold, po);
    add(Wold, Wp, po, 1.0);
    put(W, offW + i * strideW, Wold, po);
  }
  drop(A);
  drop(C);
}

// D_i = -Co S_i Co^T, with S_i a packed no x no triangle such as scfF0nnx writes at offW and
// strideW. The D matrices lie packed one after another from the start of the record.
void scfS0nnx(const char* D, const char* orbitals, const char* S, int64_t offset, int64_t stride, int n, int no, int count) {
  if (count <= 0) return;
  const int64_t np = packed_size(n), po = packed_size(no);
  double* C = read_orbitals(orbitals, nullptr, n);
  double* A = master_block(po + int64_t{n} * no + np);
  double* X = at(A, po);
  double* P = at(X, int64_t{n} * no);
  for (int i = 0; i < count; ++i) {
    if (master) get(S, offset + i * stride, A, po);
    // X = Co S_i (n x no); D_i = -X Co^T, symmetric.
    if (n > 0 && no > 0) {
      // The minus sign enters here through alpha. Only the first no columns of C take part, since
      // no is the inner dimension.
      multiply(C, A, X, n, no, no, -1.0, 0.0, kStoreFull, kStorePacked, kStoreFull);
      multiply(X, C, P, n, no, n, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
    } else if (master) {
      // Without occupied orbitals no product is made, yet D_i is still written, so it has to be
      // zero rather than leftover arena contents.
      clear(P, np, 0.0);
    }
    if (master) put(D, i * np, P, np);
  }
  drop(A);
  drop(C);
}

// Turns each nv x no block U_i into the packed matrix Cv U_i Co^T plus its transpose. M alone is
// not symmetric, so it is formed in full before packing.
void scfDnnx(const char* D, const char* orbitals, const char* U, int64_t offset, int64_t stride, int n, int no, int count) {
  if (count <= 0) return;
  const int nv = n - no;
  const int64_t np = packed_size(n), nvo = int64_t{nv} * no, nn = int64_t{n} * n;
  double* C = read_orbitals(orbitals, nullptr, n);
  double* A = master_block(nvo + int64_t{n} * no + nn + np);
  double* X = at(A, nvo);
  double* M = at(X, int64_t{n} * no);
  double* P = at(M, nn);
  for (int i = 0; i < count; ++i) {
    if (master) get(U, offset + i * stride, A, nvo);
    // X = Cv U_i (n x no), M = X Co^T; D_i = M + M^T.
    if (nv > 0 && no > 0) {
      multiply(at(C, int64_t{n} * no), A, X, n, nv, no, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
      multiply(X, C, M, n, no, n, 1.0, 0.0, kStoreFull, kStoreTransposed, kStoreFull);
    } else if (master) {
      clear(M, nn, 0.0);
    }
    if (!master) continue;
    // Factor 1 keeps the plain sum M + M^T, so a diagonal element is 2 M(p, p).
    pack(P, M, n, 1.0);
    put(D, i * np, P, np);
  }
  drop(A);
  drop(C);
}

// G_i = Cv^T F1_i Co + (e_a - e_j) U_i. U and G share offset and stride, while the F1 matrices are
// read packed from the start of their record.
void scfFnnx(const char* G, const char* U, const char* F1, const char* orbitals, const char* energies, int64_t offset,
             int64_t stride, int n, int no, int count) {
  if (count <= 0) return;
  const int nv = n - no;
  const int64_t np = packed_size(n), nvo = int64_t{nv} * no;
  double* C = read_orbitals(orbitals, energies, n);
  const double* e = at(C, int64_t{n} * n);
  double* A = master_block(np + int64_t{n} * no + 2 * nvo);
  double* T = at(A, np);
  double* Gv = at(T, int64_t{n} * no);
  double* Uv = at(Gv, nvo);
  for (int i = 0; i < count; ++i) {
    if (master) get(F1, i * np, A, np);
    packed_times(A, C, T, n, no);
    cross(Gv, at(C, int64_t{n} * no), T, n, nv, no, 1.0);
    if (!master) continue;
    get(U, offset + i * stride, Uv, nvo);
    // Virtual a has its energy at e[no + a]. For e_a = 0.5, e_j = -0.5 and U = 0.1 the gap of 1
    // adds 0.1 to G.
    for (int j = 0; j < no; ++j)
      for (int a = 0; a < nv; ++a) Gv[a + int64_t{j} * nv] += (e[no + a] - e[j]) * Uv[a + int64_t{j} * nv];
    put(G, offset + i * stride, Gv, nvo);
  }
  drop(A);
  drop(C);
}

// H(k, l) -= sigma (tr(S_k W_l) + tr(S_l W_k)), on the packed lower triangle of a count x count
// matrix. H is read, changed and written back, so it must hold its earlier terms beforehand. There
// is no collective product here, so the other processes can return at once.
void scfSooxWooy(const char* H, const char* S, const char* W, int64_t offset, int64_t stride, int no, double sigma,
                 int count) {
  if (!master || count <= 0) return;
  const int64_t po = packed_size(no), nh = packed_size(count);
  double* h = master_block(nh + 2 * count * po);
  double* s = h + nh;
  double* w = s + count * po;
  get(H, 0, h, nh);
  for (int k = 0; k < count; ++k) get(S, offset + k * stride, s + k * po, po);
  for (int k = 0; k < count; ++k) get(W, offset + k * stride, w + k * po, po);
  // Full trace of two symmetric matrices from their packed triangles.
  auto trace = [&](const double* a, const double* b) {
    double t = 0.0;
    // Each stored off-diagonal element stands for two, hence the weight 2: the packed triangle {1,
    // 0.5, 1} traced with itself gives 1 + 2 * 0.25 + 1 = 2.5.
    for (int p = 0; p < no; ++p)
      for (int q = 0; q <= p; ++q) t += (p == q ? 1.0 : 2.0) * a[packed_size(p) + q] * b[packed_size(p) + q];
    return t;
  };
  for (int k = 0; k < count; ++k)
    for (int l = 0; l <= k; ++l)
      h[packed_size(k) + l] -= sigma * (trace(s + k * po, w + l * po) + trace(s + l * po, w + k * po));
  put(H, 0, h, nh);
  drop(h);
}

// The occupied-virtual counterpart of scfSooxWooy, added with +sigma instead of subtracted. Both
// update H in place, so they may run in either order.
void scfDvoxFvoy(const char* H, const char* X, const char* Y, int64_t offset, int64_t stride, int nv, double sigma, int no,
                 int count) {
  if (!master || count <= 0) return;
  const int64_t nvo = int64_t{nv} * no, nh = packed_size(count);
  double* h = master_block(nh + 2 * count * nvo);
  double* x = h + nh;
  double* y = x + count * nvo;
  get(H, 0, h, nh);
  for (int k = 0; k < count; ++k) get(X, offset + k * stride, x + k * nvo, nvo);
  for (int k = 0; k < count; ++k) get(Y, offset + k * stride, y + k * nvo, nvo);
  // The blocks are full nv x no rectangles, so a plain dot is the whole contraction and needs no
  // off-diagonal weight. For k = l both dots are the same and the element gets 2 sigma X_k . Y_k.
  for (int k = 0; k < count; ++k)
    for (int l = 0; l <= k; ++l)
      h[packed_size(k) + l] +=
          sigma * (dot(x + l * nvo, y + k * nvo, nvo) + dot(x + k * nvo, y + l * nvo, nvo));
  put(H, 0, h, nh);
  drop(h);
}

}  // namespace qv
