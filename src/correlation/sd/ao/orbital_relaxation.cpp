// Orbital relaxation for relaxed densities. With L = C^T Wno the calling
// order of the relaxed-density driver (rsd_Yno, G(D), rsd_F1nn, rsd_Xvo_leq,
// rsd_W1vo, rsd_D1vo, G(D), rsd_W1oo) leaves
//   D += C_o z_oo C_o^T + C_v z_vv C_v^T + D1(X),
//   W_ij = w_ij - [C^T G(D) C]_ij, W_ab = w_ab, W_ai = -L_ia / 2 - e_i X_ai,
// X solving (e_a - e_i) X_ai + [C^T G(D1(X)) C]_ai = -(L_ai - L_ia) / 2 -
// [C^T G(D_1) C]_ai with D_1 the density after rsd_Yno; G(P) = 2 J(P) - K(P)
// from FJKNrI. Every product goes through the collective multiply; the
// operands matter on the master only.
//
// The solver tests the norm of the right-hand side first: an exactly zero b
// would make the first step 0 / 0, and X = 0 is its exact solution. A
// residual norm that is not a number ends the iterations with one line, and
// so does reaching the limit.
//
// Tests: tests/correlation/sd/orbital_relaxation_test.cpp (the calling order
// against the response equations solved densely over the four-index array).
#include "correlation/sd/ao/orbital_relaxation.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "numlib/numerics/denominators.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/kernels/stored_fock.hpp"

namespace qv {

namespace {

constexpr double kDegenerate = 1e-12;  // orbital energies this close get no rotation

// At least one element is requested, so an empty block (No or Nv zero) still gets a valid buffer.
// Callers free their buffers in reverse order of allocation.
double* scratch(int64_t n) { return arena_alloc<double>(std::max<int64_t>(n, 1)); }

// The master's flag replaces the argument on the other processes, so all of them take the same
// branch around collective calls.
int32_t broadcast(int32_t flag) {
  mpi_message(&flag, 1, kMsgInt32, 0, 'b');
  return flag;
}

// slot k of record R <- [C^T F1 C]_vo (accumulate 0) or Wvo += it.
void fock_vo(const char* F1, const char* C, const char* R, int N, int No, int k, bool accumulate) {
  const int Nv = N - No;
  const int64_t nvo = int64_t{Nv} * No;
  double* F = scratch(packed_size(N));
  double* Cb = scratch(int64_t{N} * N);
  double* T = scratch(int64_t{N} * No);
  double* R1 = scratch(nvo);
  if (master) {
    disk_read(F1, 0, F, 8 * packed_size(N));
    disk_read(C, 0, Cb, 8 * int64_t{N} * N);
    // R1 is filled only when the second product runs with factor 1; otherwise that product
    // overwrites it. Slots are counted in bytes: with N = 7 and No = 2, nvo is 10 and slot 1
    // starts at byte 80.
    if (accumulate) disk_read(R, 8 * nvo * k, R1, 8 * nvo);
  }
  // Two steps, T = F C_o and then C_v^T T, keep the intermediate at N x No. The virtual orbitals
  // start at column No, hence the offset N * No into Cb.
  multiply(F, Cb, T, N, N, No, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(Cb + int64_t{N} * No, T, R1, Nv, N, No, 1.0, accumulate ? 1.0 : 0.0, kStoreTransposed, kStoreFull,
           kStoreFull);
  if (master) disk_write(R, 8 * nvo * k, R1, 8 * nvo);
  for (double* b : {R1, T, Cb, F}) arena_free(b);
}

}  // namespace

// Splits a square block of L into a rotation z and an energy-weighted part w. Both come out
// symmetric, since exchanging p and q flips the sign of the numerator and of the denominator of z.
// With L_pq = 0.3, L_qp = 0.1, e_p = -0.5 and e_q = -1.0, z is -0.5 * 0.2 / 0.5 = -0.2 and w is
// -0.1 - 0.15 = -0.25.
void divoo2(double* z, double* w, const double* L, const double* e, int n, double thr) {
  for (int64_t q = 0; q < n; ++q)
    for (int64_t p = 0; p < n; ++p) {
      const double lpq = L[p + n * q], lqp = L[q + n * p];
      double wpq = -0.25 * (lpq + lqp), zpq = 0.0;
      // Diagonal elements and pairs no further apart than thr keep z = 0 and only the symmetrised
      // term in w, which avoids a division by a vanishing difference.
      if (p != q && std::fabs(e[p] - e[q]) > thr) {
        zpq = -0.5 * (lpq - lqp) / (e[p] - e[q]);
        wpq -= 0.5 * (e[p] + e[q]) * zpq;
      }
      z[p + n * q] = zpq;
      w[p + n * q] = wpq;
    }
}

void rsd_Yno(const char* D, const char* W, const char* Wno, const char* C, const char* Wvo, const char* e, int N,
             int No) {
  const int Nv = N - No;
  const int64_t NN = int64_t{N} * N, no = int64_t{N} * No, nvo = int64_t{Nv} * No, npk = packed_size(N);
  double* Cb = scratch(NN);
  double* Wb = scratch(NN);
  double* eb = scratch(N);
  double* Loo = scratch(int64_t{No} * No);
  double* Lvv = scratch(int64_t{Nv} * Nv);
  double* B = scratch(nvo);
  double* Bp = scratch(nvo);
  double* zoo = scratch(int64_t{No} * No);
  double* woo = scratch(int64_t{No} * No);
  double* zvv = scratch(int64_t{Nv} * Nv);
  double* wvv = scratch(int64_t{Nv} * Nv);
  double* Db = scratch(npk);
  if (master) {
    disk_read(C, 0, Cb, 8 * NN);
    disk_read(Wno, 0, Wb, 8 * NN);
    disk_read(e, 0, eb, 8 * int64_t{N});
  }
  const double* Cv = Cb + no;
  // These four products take all that is needed from Wno: L_oo, L_vv, B = L_ai / 2 and Bp = -L_ia
  // / 2. Bp has the transpose on Wno rather than on C, so it is also stored virtual by occupied.
  multiply(Cb, Wb, Loo, No, N, No, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  multiply(Cv, Wb + no, Lvv, Nv, N, Nv, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  multiply(Cv, Wb, B, Nv, N, No, 0.5, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  multiply(Wb + no, Cb, Bp, Nv, N, No, -0.5, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  if (master) {
    divoo2(zoo, woo, Loo, eb, No, kDegenerate);
    divoo2(zvv, wvv, Lvv, eb + No, Nv, kDegenerate);
    disk_read(D, 0, Db, 8 * npk);
  }
  // Wb no longer needs Wno and now collects C_o z_oo and C_v z_vv side by side, so that one
  // product with C^T adds both blocks to D. The sum is symmetric because z is, and packed storage
  // can hold it.
  multiply(Cb, zoo, Wb, N, No, No, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  multiply(Cv, zvv, Wb + no, N, Nv, Nv, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  multiply(Wb, Cb, Db, N, N, N, 1.0, 1.0, kStoreFull, kStoreTransposed, kStorePacked);
  if (master) {
    disk_write(D, 0, Db, 8 * npk);
    // Only p >= q is stored, so three cases suffice: both occupied, both virtual, or p virtual
    // with q occupied. Db can be reused here because the updated density has already been written.
    // With No = 2 and Nv = 3, p = 3 and q = 1 takes Bp[1 + 3 * 1].
    for (int64_t p = 0; p < N; ++p)
      for (int64_t q = 0; q <= p; ++q) {
        double x;
        if (p < No)
          x = woo[p + No * q];
        else if (q >= No)
          x = wvv[(p - No) + Nv * (q - No)];
        else
          x = Bp[(p - No) + Nv * q];
        Db[packed_size(p) + q] = x;
      }
    disk_write(W, 0, Db, 8 * npk);
    // B becomes (L_ai - L_ia) / 2, the first part of the vector b in A X = -b; rsd_F1nn adds the
    // rest.
    for (int64_t x = 0; x < nvo; ++x) B[x] += Bp[x];
    disk_write(Wvo, 0, B, 8 * nvo);
  }
  for (double* b : {Db, wvv, zvv, woo, zoo, Bp, B, Lvv, Loo, eb, Wb, Cb}) arena_free(b);
}

// F1 must already be built from the density that rsd_Yno updated. The term is accumulated, so a
// second call would count it twice.
void rsd_F1nn(const char* F1, const char* C, const char* Wvo, int N, int No) { fock_vo(F1, C, Wvo, N, No, 0, true); }

void rsd_F1vo(const char* F1, const char* C, const char* R, int N, int No, int k) {
  fock_vo(F1, C, R, N, No, k, false);
}

// Adds C_v Y C_o^T and its transpose, which keeps the density symmetric. With keep nonzero the
// stored density is extended; with keep zero it is replaced by this term alone.
void rsd_D1vo(const char* D, const char* C, const char* Y, int N, int No, int k, int keep) {
  const int Nv = N - No;
  const int64_t nvo = int64_t{Nv} * No, npk = packed_size(N);
  double* Cb = scratch(int64_t{N} * N);
  double* Yb = scratch(nvo);
  double* T = scratch(int64_t{N} * No);
  double* Db = scratch(npk);
  if (master) {
    disk_read(C, 0, Cb, 8 * int64_t{N} * N);
    disk_read(Y, 8 * nvo * k, Yb, 8 * nvo);
    if (keep != 0)
      disk_read(D, 0, Db, 8 * npk);
    else
      std::fill(Db, Db + npk, 0.0);
  }
  multiply(Cb + int64_t{N} * No, Yb, T, N, Nv, No, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  multiply(T, Cb, Db, N, No, N, 1.0, 1.0, kStoreFull, kStoreTransposed, kStorePacked);
  multiply(Cb, T, Db, N, No, N, 1.0, 1.0, kStoreFull, kStoreTransposed, kStorePacked);
  if (master) disk_write(D, 0, Db, 8 * npk);
  for (double* b : {Db, T, Yb, Cb}) arena_free(b);
}

// Conjugate gradients for A X = -b with b read from Wvo. X starts at zero, so the residual r = b +
// A X starts as b. D1 and F1 are overwritten in each iteration, so D1 must not be the record of
// the density being relaxed.
void rsd_Xvo_leq(const char* V, const char* F1, const char* D1, const char* C, const char* e, const char* X, double thr,
                 const char* Wvo, const char* Z, int N, int No, int maxit) {
  const int Nv = N - No;
  const int64_t nvo = int64_t{Nv} * No;
  enum Slot { kP = 0, kAp = 1, kR = 2 };
  auto slot = [nvo](int s) { return 8 * nvo * s; };
  double zero_rhs = 0;  // master: |b|^2
  if (master) {
    disk_alloc(Z, 3 * nvo * 8);
    double* r = scratch(nvo);
    std::fill(r, r + nvo, 0.0);
    disk_write(X, 0, r, 8 * nvo);
    disk_read(Wvo, 0, r, 8 * nvo);
    disk_write(Z, slot(kR), r, 8 * nvo);
    zero_rhs = dotseq(r, r, nvo);
    arena_free(r);
  }
  if (maxit > 0 && broadcast(master && zero_rhs == 0.0 ? 1 : 0) != 0) {
    if (master) {
      std::printf(" it. %2d: g=%7.1e\n", 0, 0.0);
      std::fflush(stdout);
    }
    // A zero limit skips both the iterations and the limit message below, leaving the X = 0
    // already written.
    maxit = 0;
  }
  double pAp = 0.0, g = 0.0;
  int32_t state = 0;  // 1 converged, 2 the norm is not a number
  int it = 0;
  for (; it < maxit && state == 0; ++it) {
    if (master) {
      double* s = scratch(nvo);
      double* q = scratch(nvo);
      double* eb = scratch(N);
      disk_read(Z, slot(kR), s, 8 * nvo);
      disk_read(e, 0, eb, 8 * int64_t{N});
      divvo(s, s, eb, eb + No, No, Nv, 0.0);
      if (it > 0) {
        disk_read(Z, slot(kAp), q, 8 * nvo);
        // Chosen so that the new direction is conjugate to the previous one: s.Ap + beta * pAp =
        // 0. Slots kAp and kP and the variable pAp still belong to the previous iteration here, so
        // kP may be overwritten only afterwards.
        const double beta = -dotseq(q, s, nvo) / pAp;
        disk_read(Z, slot(kP), q, 8 * nvo);
        for (int64_t x = 0; x < nvo; ++x) s[x] += beta * q[x];
      }
      disk_write(Z, slot(kP), s, 8 * nvo);
      for (double* b : {eb, q, s}) arena_free(b);
    }
    // The two-electron part of A p: density from slot kP, its Fock matrix, then the
    // virtual-occupied block into slot kAp. The order is fixed, and the calls stay outside the
    // master branches because their products are collective.
    rsd_D1vo(D1, C, Z, N, No, kP, 0);
    FJKNrI(F1, D1, V, N, 1);
    rsd_F1vo(F1, C, Z, N, No, kAp);
    if (master) {
      double* p = scratch(nvo);
      double* q = scratch(nvo);
      double* r = scratch(nvo);
      double* eb = scratch(N);
      disk_read(e, 0, eb, 8 * int64_t{N});
      disk_read(Z, slot(kP), p, 8 * nvo);
      disk_read(Z, slot(kAp), q, 8 * nvo);
      addvo(q, p, eb, eb + No, No, Nv);
      disk_write(Z, slot(kAp), q, 8 * nvo);
      disk_read(Z, slot(kR), r, 8 * nvo);
      const double pr = dotseq(p, r, nvo);
      pAp = dotseq(p, q, nvo);
      // The step length that makes the new residual orthogonal to p: p.r = -0.2 and pAp = 0.4 give
      // 0.5. The residual is then updated from Ap, without another Fock build.
      const double alpha = -pr / pAp;
      for (int64_t x = 0; x < nvo; ++x) r[x] += alpha * q[x];
      g = std::sqrt(dotseq(r, r, nvo));
      disk_write(Z, slot(kR), r, 8 * nvo);
      disk_read(X, 0, r, 8 * nvo);
      for (int64_t x = 0; x < nvo; ++x) r[x] += alpha * p[x];
      disk_write(X, 0, r, 8 * nvo);
      std::printf(" it. %2d: g=%7.1e\n", it, g);
      // The not-a-number test comes first because thr >= g is false for such a norm and the loop
      // would run on to its limit.
      state = std::isnan(g) ? 2 : thr >= g ? 1 : 0;
      if (state == 2) std::printf(" rsd_Xvo_leq: the residual norm is not a number at it=%d; iterations stopped\n", it);
      std::fflush(stdout);
      for (double* b : {eb, r, q, p}) arena_free(b);
    }
    state = broadcast(state);
  }
  if (master && maxit > 0 && state == 0) {
    std::printf(" rsd_Xvo_leq: g=%7.1e\n", g);
    stop_at_limit("orbital response", maxit, "iterations", "iterations", "ci");
  }
  if (master) disk_free(Z);
}

void rsd_W1vo(const char* W, const char* X, const char* e, int N, int No) {
  const int Nv = N - No;
  const int64_t npk = packed_size(N), nvo = int64_t{Nv} * No;
  double* Wb = scratch(npk);
  double* Xb = scratch(nvo);
  double* eb = scratch(No);
  disk_read(W, 0, Wb, 8 * npk);
  disk_read(X, 0, Xb, 8 * nvo);
  disk_read(e, 0, eb, 8 * int64_t{No});
  // The block holds -L_ia / 2 from rsd_Yno, and this completes W_ai with the solved X. Virtual a
  // is packed row No + a: with No = 2, a = 1 and i = 0 that is row 3, column 0.
  for (int64_t i = 0; i < No; ++i)
    for (int64_t a = 0; a < Nv; ++a) Wb[packed_size(No + a) + i] -= eb[i] * Xb[a + Nv * i];
  disk_write(W, 0, Wb, 8 * npk);
  for (double* b : {eb, Xb, Wb}) arena_free(b);
}

// F1 must come from the final density, response part included. The occupied block is the leading
// packed_size(No) elements of the packed W (6 for No = 3), so reading and writing just those
// leaves the other blocks untouched.
void rsd_W1oo(const char* F1, const char* C, const char* W, int N, int No) {
  const int64_t npk = packed_size(N), noo = packed_size(No);
  double* F = scratch(npk);
  double* Cb = scratch(int64_t{N} * No);
  double* T = scratch(int64_t{N} * No);
  double* Wb = scratch(noo);
  if (master) {
    disk_read(F1, 0, F, 8 * npk);
    disk_read(C, 0, Cb, 8 * int64_t{N} * No);
    disk_read(W, 0, Wb, 8 * noo);
  }
  multiply(F, Cb, T, N, N, No, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(Cb, T, Wb, No, N, No, -1.0, 1.0, kStoreTransposed, kStoreFull, kStorePacked);
  if (master) disk_write(W, 0, Wb, 8 * noo);
  for (double* b : {Wb, T, Cb, F}) arena_free(b);
}

}  // namespace qv
