// Orbital gradient, preconditioner, first-order orbital change, Hessian
// product and rotation of the optimised virtual space against the rest of
// the virtual orbitals (virtual_rotations.hpp). Every product goes through
// the collective multiply, so all processes pass the same counts in the
// same order; only the master holds operands.
#include "correlation/conventional/virtual_rotations.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/rotation_diag.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// Master buffers of one call (null elsewhere).
double* master_block(int64_t count) { return master ? arena_alloc<double>(std::max<int64_t>(count, 1)) : nullptr; }
// Off the master the block is null, so callers free it on every process without a test.
void free_block(double* p) {
  if (p != nullptr) arena_free(p);
}

// The v block of the packed density, nv x nv.
void density_vv(const double* Dp, int no, int nv, double* Dvv) {
  // Both triangles are filled, because the products below take D_vv as a full square matrix.
  for (int b = 0; b < nv; ++b)
    for (int a = 0; a < nv; ++a) Dvv[a + int64_t{nv} * b] = Dp[packed_index(no + a, no + b)];
}

// Yp = Yv + 2 F Cx Dvv (N x nv), collective; FC scratch N x nv.
void dressed_columns(const double* F, const double* Cx, const double* Yv, const double* Dvv, double* FC, double* Yp,
                     int n, int nv) {
  // Yp must hold Yv before the second product, which adds to it; Yv itself stays unchanged.
  if (master) std::copy(Yv, Yv + int64_t{n} * nv, Yp);
  // The test uses only the counts, which are the same on every process, so all skip the collective
  // products together.
  if (int64_t{n} * nv == 0) return;
  // FC is overwritten here, so one scratch block can serve several calls in a row.
  multiply(F, Cx, FC, n, n, nv, 1.0, 0.0, kStorePacked, 1, 1);
  multiply(FC, Dvv, Yp, n, nv, nv, 2.0, 1.0, 1, 1, 1);
}

// One space of nx orbitals (columns Cx, N x nx): Cx <- Cx U with U the
// eigenvectors of Cx^T F Cx, energies into ex; collective.
void semicanonical(const double* F, double* Cx, double* ex, int n, int nx, int reorder) {
  // An empty space returns on every process alike, before any collective call.
  if (nx == 0) return;
  const int64_t N = n, X = N * nx, P = packed_size(nx);
  // One allocation holds FC, Cn, Fx and U in that order: for n = 10, nx = 3 that is 30 + 30 + 6 +
  // 9 = 75 doubles.
  double* FC = master_block(2 * X + P + int64_t{nx} * nx);
  double *Fx = nullptr, *U = nullptr, *Cn = nullptr;
  if (master) {
    Cn = FC + X;
    Fx = Cn + X;
    U = Fx + P;
  }
  multiply(F, Cx, FC, n, n, nx, 1.0, 0.0, kStorePacked, 1, 1);
  // Cx^T F Cx is symmetric, so only its packed triangle is formed, the form diagm is given.
  multiply(Cx, FC, Fx, nx, n, nx, 1.0, 0.0, -1, 1, kStorePacked);
  if (master) {
    diagm(Fx, U, ex, nx);
    // Each new orbital keeps the place of the old one it resembles most.
    if (reorder != 0) ordev(U, ex, nx, nx, 0);
  }
  // The product goes to Cn because Cx is still being read as its operand; the copy back follows.
  multiply(Cx, U, Cn, n, nx, nx, 1.0, 0.0, 1, 1, 1);
  if (master) std::copy(Cn, Cn + X, Cx);
  free_block(FC);
}

}  // namespace

void ociCnv(const char* C, const char* e, const char* F, int no, int nv, int n, int reorder) {
  const int nu = n - no - nv;
  const int64_t N = n, np = packed_size(n);
  double* Fp = master_block(np + N * (nv + nu) + N);
  double *Cv = nullptr, *eps = nullptr;
  if (master) {
    Cv = Fp + np;
    eps = Cv + N * (nv + nu);
    disk_read(F, 0, Fp, 8 * np);
    disk_read(C, 8 * N * no, Cv, 8 * N * (nv + nu));
    // The whole energy record is read and later written back, so the entries of the occupied
    // orbitals keep their values.
    disk_read(e, 0, eps, 8 * N);
  }
  // The two spaces are turned separately, so v and u never mix and their spans are unchanged. Off
  // the master the pointers are passed as null.
  semicanonical(Fp, Cv, master ? eps + no : nullptr, n, nv, reorder);
  semicanonical(Fp, master ? Cv + N * nv : nullptr, master ? eps + no + nv : nullptr, n, nu, reorder);
  if (master) {
    disk_write(C, 8 * N * no, Cv, 8 * N * (nv + nu));
    disk_write(e, 0, eps, 8 * N);
  }
  free_block(Fp);
}

// No collective product is used here, so the other processes can leave at once.
void ociAuv(const char* A, const char* e, const char* D, int no, int nv, int n) {
  if (!master) return;
  const int nu = n - no - nv;
  const int64_t np = packed_size(n);
  double* Dp = arena_alloc<double>(np + n + int64_t{nu} * nv + 1);
  double* eps = Dp + np;
  double* a = eps + n;
  disk_read(D, 0, Dp, 8 * np);
  disk_read(e, 0, eps, 8 * int64_t{n});
  // The shift raises the smallest denominator to 1/4, provided the energies ascend within v and
  // within u. With e_last(v) = 0.50 and e_first(u) = 0.60, m = 0.15 and that pair gets 0.25 / 0.25
  // = 1 over D_aa; a gap of 0.40 gives m = 0 and 0.625 over D_aa. The test on nu and nv keeps the
  // indices inside eps.
  const double m = nu > 0 && nv > 0 ? std::max(0.0, 0.25 - (eps[no + nv] - eps[no + nv - 1])) : 0.0;
  for (int b = 0; b < nv; ++b) {
    const double d = Dp[packed_index(no + b, no + b)];
    const double daa = d != 0.0 ? d : 1.0;
    for (int w = 0; w < nu; ++w) a[w + int64_t{nu} * b] = 0.25 / ((eps[no + nv + w] - eps[no + b] + m) * daa);
  }
  disk_write(A, 0, a, 8 * int64_t{nu} * nv);
  arena_free(Dp);
}

void ociGuv(const char* G, const char* Y, const char* C, const char* D, const char* F, double* gnorm, int no, int nv,
            int n) {
  const int nu = n - no - nv;
  const int64_t N = n, np = packed_size(n), V = N * nv, U = N * nu;
  double* Fp = master_block(2 * np + 4 * V + U + int64_t{nv} * nv + int64_t{nu} * nv);
  double *Dp = nullptr, *Cv = nullptr, *Cu = nullptr, *Yv = nullptr, *FC = nullptr, *Yp = nullptr, *Dvv = nullptr,
         *g = nullptr;
  if (master) {
    Dp = Fp + np;
    Cv = Dp + np;
    Cu = Cv + V;
    Yv = Cu + U;
    FC = Yv + V;
    Yp = FC + V;
    Dvv = Yp + V;
    g = Dvv + int64_t{nv} * nv;
    disk_read(F, 0, Fp, 8 * np);
    disk_read(D, 0, Dp, 8 * np);
    // Cu directly follows Cv in the buffer as u follows v in the record, so one read fills both.
    disk_read(C, 8 * N * no, Cv, 8 * (V + U));
    disk_read(Y, 8 * N * no, Yv, 8 * V);
    density_vv(Dp, no, nv, Dvv);
  }
  dressed_columns(Fp, Cv, Yv, Dvv, FC, Yp, n, nv);
  if (int64_t{nu} * nv > 0) multiply(Cu, Yp, g, nu, n, nv, 1.0, 0.0, -1, 1, 1);
  if (master) {
    // With u or v empty the sum is 0 and so is the norm. *gnorm is set on the master only, so a
    // decision all processes take from it needs a broadcast first.
    double s = 0.0;
    for (int64_t x = 0; x < int64_t{nu} * nv; ++x) s += g[x] * g[x];
    *gnorm = std::sqrt(s);
    disk_write(G, 0, g, 8 * int64_t{nu} * nv);
  }
  free_block(Fp);
}

void ociX1uv(const char* X1, const char* C1, const char* C, int k, int no, int nv, int n) {
  const int nu = n - no - nv;
  const int64_t N = n, V = N * nv, U = N * nu, L = int64_t{nu} * nv;
  double* x = master_block(L + 2 * (V + U));
  double *Cv = nullptr, *Cu = nullptr, *C1v = nullptr, *C1u = nullptr;
  if (master) {
    Cv = x + L;
    Cu = Cv + V;
    C1v = Cu + U;
    C1u = C1v + V;
    // Vector k starts at byte 8 k L: with nu = 3, nv = 2 and k = 2, at byte 96, for 48 bytes.
    disk_read(X1, 8 * k * L, x, 8 * L);
    disk_read(C, 8 * N * no, Cv, 8 * (V + U));
    // With u or v empty no product runs, and these zeros are what is written to C1.
    std::fill(C1v, C1v + V + U, 0.0);
  }
  if (L > 0) {
    multiply(Cu, x, C1v, n, nu, nv, 1.0, 0.0, 1, 1, 1);
    // The minus sign and the transpose cancel the first-order overlap between v and u, so the
    // changed orbitals stay orthogonal to first order.
    multiply(Cv, x, C1u, n, nv, nu, -1.0, 0.0, 1, -1, 1);
  }
  if (master) disk_write(C1, 8 * N * no, C1v, 8 * (V + U));
  free_block(x);
}

// This is the product rule applied to the gradient of ociGuv: one term changes the dressed
// columns, the other changes C_u. C1 holds one vector's change at a time, so ociX1uv must have run
// for the same k, and Y1 must belong to that change.
void ociG1uv(const char* S1, const char* Y, const char* Y1, const char* C, const char* C1, const char* D,
             const char* F, int k, int no, int nv, int n) {
  const int nu = n - no - nv;
  const int64_t N = n, np = packed_size(n), V = N * nv, U = N * nu, L = int64_t{nu} * nv;
  double* Fp = master_block(2 * np + 2 * (V + U) + 5 * V + int64_t{nv} * nv + L);
  double *Dp = nullptr, *Cv = nullptr, *Cu = nullptr, *C1v = nullptr, *C1u = nullptr, *Yv = nullptr, *Y1v = nullptr,
         *FC = nullptr, *Yp = nullptr, *Y1p = nullptr, *Dvv = nullptr, *s = nullptr;
  if (master) {
    Dp = Fp + np;
    Cv = Dp + np;
    Cu = Cv + V;
    C1v = Cu + U;
    C1u = C1v + V;
    Yv = C1u + U;
    Y1v = Yv + V;
    FC = Y1v + V;
    Yp = FC + V;
    Y1p = Yp + V;
    Dvv = Y1p + V;
    s = Dvv + int64_t{nv} * nv;
    disk_read(F, 0, Fp, 8 * np);
    disk_read(D, 0, Dp, 8 * np);
    disk_read(C, 8 * N * no, Cv, 8 * (V + U));
    disk_read(C1, 8 * N * no, C1v, 8 * (V + U));
    disk_read(Y, 8 * N * no, Yv, 8 * V);
    disk_read(Y1, 8 * N * no, Y1v, 8 * V);
    density_vv(Dp, no, nv, Dvv);
  }
  dressed_columns(Fp, Cv, Yv, Dvv, FC, Yp, n, nv);
  // The same scratch FC is used again; Yp from the call before is kept apart for the second term.
  dressed_columns(Fp, C1v, Y1v, Dvv, FC, Y1p, n, nv);
  if (L > 0) {
    multiply(Cu, Y1p, s, nu, n, nv, 1.0, 0.0, -1, 1, 1);
    // The factor 1.0 on s adds this term to the first, so the product above must come before it.
    multiply(C1u, Yp, s, nu, n, nv, 1.0, 1.0, -1, 1, 1);
  }
  if (master) disk_write(S1, 8 * k * L, s, 8 * L);
  free_block(Fp);
}

// These are finite rotations, not the first-order change of ociX1uv. C is overwritten in place, so
// a second call with the same X would rotate again.
void ociXuv(const char* X, const char* C, int no, int nv, int n) {
  const int nu = n - no - nv;
  const int64_t N = n, L = int64_t{nu} * nv;
  double* x = master_block(L + N * (nv + nu));
  double *Cv = nullptr, *Cu = nullptr;
  if (master) {
    Cv = x + L;
    Cu = Cv + N * nv;
    disk_read(X, 0, x, 8 * L);
    disk_read(C, 8 * N * no, Cv, 8 * N * (nv + nu));
  }
  // Successive plane rotations that share an orbital do not commute, so the result depends on the
  // order in which the pairs are taken.
  if (L > 0) rotate(Cu, Cv, x, n, nu, nv);
  if (master) disk_write(C, 8 * N * no, Cv, 8 * N * (nv + nu));
  free_block(x);
}

}  // namespace qv
