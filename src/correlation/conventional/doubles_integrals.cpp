// The last quarter transformations of the doubles methods' integral blocks.
// Each slice matrix H (n x n, first index fastest) becomes A^T H B with two
// blocks of coefficient columns: two dense products per block. One input
// slice is in memory at a time; the only message is the broadcast of the
// coefficients, read on the master. Packed pairs <mu nu> are unpacked to a
// full symmetric matrix before their products. Tests:
// tests/correlation/conventional/doubles_integrals_test.cpp (a dense
// four-index transformation of a symmetric model tensor, 1-3 processes).
#include "correlation/conventional/doubles_integrals.hpp"

#include <algorithm>
#include <cstdint>

#include "correlation/conventional/slices.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// cols columns of C from orbital first, read on the master and broadcast.
void read_columns(const char* C, int64_t n, int64_t first, int64_t cols, double* out) {
  if (Iproc == 0 && n * cols > 0) disk_read(C, 8 * n * first, out, 8 * n * cols);
  mpi_message(out, n * cols, kMsgDouble, 0, 'b');
}

void unpack(const double* packed, int64_t n, double* full) {
  for (int64_t p = 0; p < n; ++p)
    for (int64_t q = 0; q <= p; ++q) full[p + n * q] = full[q + n * p] = packed[packed_index(p, q)];
}

// X (na x nb) = A^T H B; H n x n, A n x na, B n x nb, T n x nb scratch.
void sandwich(const double* H, const double* A, int na, const double* B, int nb, int n, double* T, double* X) {
  if (int64_t{na} * nb == 0) return;
  mulmm(H, B, T, n, n, nb, 1.0, 0.0, 1, 1, 1);
  mulmm(A, T, X, na, n, nb, 1.0, 0.0, -1, 1, 1);
}

// X(., ., k) = A^T H_k B for the count matrices H_k of H (n x n each, or
// packed pairs of np each when F, an n x n scratch, is given).
void sandwich_all(const double* H, int64_t count, const double* A, int na, const double* B, int nb, int n,
                  double* T, double* X, double* F = nullptr) {
  const int64_t N = n, step = F != nullptr ? packed_size(N) : N * N, out = int64_t{na} * nb;
  for (int64_t k = 0; k < count; ++k) {
    const double* h = H + step * k;
    if (F != nullptr) {
      unpack(h, N, F);
      h = F;
    }
    sandwich(h, A, na, B, nb, n, T, X + out * k);
  }
}

// Coefficient blocks of one spin: occupied and virtual columns.
struct Orbitals {
  const double* o;
  const double* v;
  int no, nv;
};

// Output names of the slices of one spin s; null skips a block.
struct SpinBlocks {
  const char *oooo_ss, *oooo_os, *vovo_ss, *vovo_os, *vvoo_ss, *vvoo_os;
};

// Every block of one spin of the sliced orbital from its (nn|n o) slices.
void spin_blocks(const SpinBlocks& out, const char* nnno, const Orbitals& os, const Orbitals& oo, int n) {
  const int64_t N = n, np = packed_size(N), nmax = std::max({os.no, oo.no, 1});
  const int64_t vmax = std::max({os.nv, oo.nv, 1});
  const int64_t sQ = N * np, sU = N * N * nmax, sX = std::max(vmax * vmax, nmax * nmax) * nmax;
  double* Q = arena_alloc<double>(sQ + sU + np * nmax + 3 * sX + N * N + N * std::max(vmax, nmax) + N * nmax);
  double* U = Q + sQ;
  double* Z = U + sU;
  double* X = Z + np * nmax;
  double* P = X + sX;
  double* M = P + sX;
  double* F = M + sX;
  double* T = F + N * N;
  double* W = T + N * std::max(vmax, nmax);
  const int64_t ns = os.no;
  auto put = [&](const char* name, int64_t pos, const double* x, int64_t size) {
    if (name) disk_write(name, 8 * pos * size, x, 8 * size);
  };
  for (int64_t g = Iproc, pos = 0; g < ns; g += Nproc, ++pos) {
    disk_read(nnno, 8 * pos * sQ, Q, 8 * sQ);
    // U(mu, la, k) = (mu k|la i), k of spin s.
    for (int64_t la = 0; la < N; ++la) {
      unpack(Q + np * la, N, F);
      if (os.no > 0) mulmm(F, os.o, W, n, n, os.no, 1.0, 0.0, 1, 1, 1);
      for (int64_t k = 0; k < os.no; ++k)
        for (int64_t mu = 0; mu < N; ++mu) U[mu + N * la + N * N * k] = W[mu + N * k];
    }
    const int64_t so = int64_t{os.no} * os.no, sv = int64_t{os.nv} * os.nv;
    sandwich_all(U, os.no, os.o, os.no, os.o, os.no, n, T, M);
    for (int64_t k = 0; k < os.no; ++k)
      for (int64_t l = 0; l < os.no; ++l)
        for (int64_t j = 0; j < os.no; ++j)
          X[j + os.no * l + so * k] = M[j + os.no * l + so * k] - M[l + os.no * j + so * k];
    sandwich_all(U, os.no, os.v, os.nv, os.v, os.nv, n, T, P);
    put(out.oooo_ss, pos, X, so * os.no);
    // Z(<mu nu>, k) = (mu nu|k i).
    if (os.no > 0) mulmm(Q, os.o, Z, static_cast<int>(np), n, os.no, 1.0, 0.0, 1, 1, 1);
    const int64_t sov = int64_t{oo.nv} * oo.nv;
    sandwich_all(Z, os.no, oo.v, oo.nv, oo.v, oo.nv, n, T, X, F);
    sandwich_all(Z, os.no, os.v, os.nv, os.v, os.nv, n, T, M, F);
    for (int64_t ab = 0; ab < sv * os.no; ++ab) M[ab] -= P[ab];
    put(out.vvoo_os, pos, X, sov * os.no);
    put(out.vvoo_ss, pos, M, sv * os.no);
    for (int64_t k = 0; k < os.no; ++k)
      for (int64_t b = 0; b < os.nv; ++b)
        for (int64_t a = 0; a < os.nv; ++a) X[a + os.nv * b + sv * k] = P[a + os.nv * b + sv * k] - P[b + os.nv * a + sv * k];
    put(out.vovo_ss, pos, X, sv * os.no);
    if (!out.oooo_os && !out.vovo_os) continue;
    // U(mu, la, l) = (mu l|la i), l of the other spin.
    for (int64_t la = 0; la < N; ++la) {
      unpack(Q + np * la, N, F);
      if (oo.no > 0) mulmm(F, oo.o, W, n, n, oo.no, 1.0, 0.0, 1, 1, 1);
      for (int64_t l = 0; l < oo.no; ++l)
        for (int64_t mu = 0; mu < N; ++mu) U[mu + N * la + N * N * l] = W[mu + N * l];
    }
    const int64_t skj = int64_t{oo.no} * os.no, sab = int64_t{oo.nv} * os.nv;
    sandwich_all(U, oo.no, oo.o, oo.no, os.o, os.no, n, T, X);
    sandwich_all(U, oo.no, oo.v, oo.nv, os.v, os.nv, n, T, M);
    put(out.oooo_os, pos, X, skj * oo.no);
    put(out.vovo_os, pos, M, sab * oo.no);
  }
  arena_free(Q);
}

// Slice sizes of the six blocks of spin s.
struct Sizes {
  int64_t oooo_ss, oooo_os, vovo_ss, vovo_os, vvoo_ss, vvoo_os;
};
Sizes sizes(const Orbitals& os, const Orbitals& oo) {
  const int64_t s = os.no, o = oo.no, vs = os.nv, vo = oo.nv;
  return {s * s * s, o * s * o, vs * vs * s, vo * vs * o, vs * vs * s, vo * vo * s};
}

}  // namespace

void Rvvooc(const char* vovo, const char* vvoo, const char* oooo, const char* nono, const char* nnoo, const char* C,
            int n, int nc, int no, int nv) {
  const int64_t N = n, np = packed_size(N), m = N * N * no;
  const int64_t sx = std::max(int64_t{nv} * nv, int64_t{no} * no) * no;
  double* Co = arena_alloc<double>(N * (no + nv) + m + std::max(np * no, int64_t{1}) + sx + N * N + N * std::max(no, nv));
  double* Cv = Co + N * no;
  double* H = Cv + N * nv;
  double* Wp = H + m;
  double* X = Wp + std::max(np * no, int64_t{1});
  double* F = X + sx;
  double* T = F + N * N;
  read_columns(C, N, nc, no + nv, Co);
  const int64_t sv = int64_t{nv} * nv, so = int64_t{no} * no;
  for (int64_t g = Iproc, pos = 0; g < no; g += Nproc, ++pos) {
    disk_read(nono, 8 * pos * m, H, 8 * m);
    sandwich_all(H, no, Cv, nv, Cv, nv, n, T, X);
    disk_write(vovo, 8 * pos * sv * no, X, 8 * sv * no);
    if (oooo) {
      sandwich_all(H, no, Co, no, Co, no, n, T, X);
      disk_write(oooo, 8 * pos * so * no, X, 8 * so * no);
    }
    if (vvoo) {
      disk_read(nnoo, 8 * pos * np * no, Wp, 8 * np * no);
      sandwich_all(Wp, no, Cv, nv, Cv, nv, n, T, X, F);
      disk_write(vvoo, 8 * pos * sv * no, X, 8 * sv * no);
    }
  }
  arena_free(Co);
}

void Rvvoou(const char* oooo_ss, const char* oooo_os, const char* vovo_ss, const char* vovo_os, const char* vvoo_ss,
            const char* vvoo_os, const char* nnno, const char* C_other, const char* C_self, int n, int nc, int no_o,
            int no_s, int nv_o, int nv_s) {
  const int64_t N = n;
  double* Co = arena_alloc<double>(std::max<int64_t>(N * (no_o + nv_o + no_s + nv_s), 1));
  double* Cs = Co + N * (no_o + nv_o);
  read_columns(C_other, N, nc, no_o + nv_o, Co);
  read_columns(C_self, N, nc, no_s + nv_s, Cs);
  const Orbitals oo{Co, Co + N * no_o, no_o, nv_o}, os{Cs, Cs + N * no_s, no_s, nv_s};
  const Sizes z = sizes(os, oo);
  const int64_t L = local_slices(no_s);
  disk_alloc(oooo_ss, 8 * L * z.oooo_ss);
  disk_alloc(oooo_os, 8 * L * z.oooo_os);
  disk_alloc(vovo_ss, 8 * L * z.vovo_ss);
  disk_alloc(vovo_os, 8 * L * z.vovo_os);
  disk_alloc(vvoo_ss, 8 * L * z.vvoo_ss);
  disk_alloc(vvoo_os, 8 * L * z.vvoo_os);
  spin_blocks({oooo_ss, oooo_os, vovo_ss, vovo_os, vvoo_ss, vvoo_os}, nnno, os, oo, n);
  arena_free(Co);
}

void RvvoouI(const char* Roooopp, const char* Rooooqq, const char* Roooopq, const char* Rvovopp, const char* Rvovoqq,
             const char* Rvovopq, const char* Rvvoopp, const char* Rvvooqq, const char* Rvvoopq, const char* Rvvooqp,
             const char* nnno_alpha, const char* nnno_beta, const char* C_alpha, const char* C_beta, int n, int nc,
             int noa, int nob, int nva, int nvb) {
  const int64_t N = n;
  double* Ca = arena_alloc<double>(std::max<int64_t>(N * (noa + nva + nob + nvb), 1));
  double* Cb = Ca + N * (noa + nva);
  read_columns(C_alpha, N, nc, noa + nva, Ca);
  read_columns(C_beta, N, nc, nob + nvb, Cb);
  const Orbitals a{Ca, Ca + N * noa, noa, nva}, b{Cb, Cb + N * nob, nob, nvb};
  const Sizes za = sizes(a, b), zb = sizes(b, a);
  const int64_t La = local_slices(noa), Lb = local_slices(nob);
  disk_alloc(Roooopp, 8 * La * za.oooo_ss);
  disk_alloc(Rooooqq, 8 * Lb * zb.oooo_ss);
  disk_alloc(Roooopq, 8 * Lb * zb.oooo_os);
  disk_alloc(Rvovopp, 8 * La * za.vovo_ss);
  disk_alloc(Rvovoqq, 8 * Lb * zb.vovo_ss);
  disk_alloc(Rvovopq, 8 * Lb * zb.vovo_os);
  disk_alloc(Rvvoopp, 8 * La * za.vvoo_ss);
  disk_alloc(Rvvooqp, 8 * La * za.vvoo_os);
  disk_alloc(Rvvooqq, 8 * Lb * zb.vvoo_ss);
  disk_alloc(Rvvoopq, 8 * Lb * zb.vvoo_os);
  spin_blocks({Roooopp, nullptr, Rvovopp, nullptr, Rvvoopp, Rvvooqp}, nnno_alpha, a, b, n);
  spin_blocks({Rooooqq, Roooopq, Rvovoqq, Rvovopq, Rvvooqq, Rvvoopq}, nnno_beta, b, a, n);
  arena_free(Ca);
}

void Rvvvvc(const char* vvvv, const char* nvnv, const char* C, int n, int first, int nv) {
  const int64_t N = n, v = nv, m = N * N * v, s = v * v * v;
  disk_alloc(vvvv, 8 * local_slices(nv) * s);
  double* Cv = arena_alloc<double>(std::max<int64_t>(N * v + m + s + N * v, 1));
  double* H = Cv + N * v;
  double* X = H + m;
  double* T = X + s;
  read_columns(C, N, first, nv, Cv);
  for (int64_t g = Iproc, pos = 0; g < nv; g += Nproc, ++pos) {
    disk_read(nvnv, 8 * pos * m, H, 8 * m);
    sandwich_all(H, nv, Cv, nv, Cv, nv, n, T, X);
    disk_write(vvvv, 8 * pos * s, X, 8 * s);
  }
  arena_free(Cv);
}

}  // namespace qv
