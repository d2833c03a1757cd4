// Collective matrix product C := alpha op(A) op(B) + beta C.
//
// The inner index l of sum_l op(A)(i, l) op(B)(l, j) is cut into slices of at
// most 512 values; in each pass processes 1 .. Nproc-1 and then the master
// take one slice each. Every process multiplies its slice into 64 x 64 tiles
// of C and the tiles are summed onto the master, so a pass costs one sum per
// tile. Every process follows the same slice schedule (it depends only on k
// and Nproc), so sends and receives pair up without sending lengths.
// For a packed result only the tiles on or above the diagonal are formed; a
// diagonal tile is mirrored from its upper triangle before it is stored, so
// the packed C holds the elements i <= j as the serial product does.
// Tests: tests/numlib/numerics/distributed_multiply_test.cpp (one process, against
// mulmm and dense sums) and tests/numlib/numerics/eigen_mpi_test.cpp (2, 3, 4 processes).
#include "numlib/numerics/distributed_multiply.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

constexpr int kSliceMax = 512;    // inner indices per slice and pass
constexpr int kTile = 64;         // rows and columns of a tile of C
constexpr int kInnerPerProc = 32;  // distribute only when k >= 32 Nproc

bool packed_code(int code) { return code == 0 || code == 2 || code == -2 || code == 3 || code == -3; }

// Doubles in the result array for storage code code.
int64_t result_size(int n, int m, int code) {
  if (n <= 0 || m <= 0) return 0;
  const int64_t mm = m;
  if (code == 0 || code == 2 || code == -2) return packed_size(mm);
  if (code == 3 || code == -3) return mm * (mm - 1) / 2;
  return int64_t{n} * mm;
}

// Lower triangle of the square tile from its upper one: sign 1 symmetric, -1 antisymmetric.
void mirror_upper(double* tile, int64_t nb, double sign) {
  for (int64_t c = 0; c < nb; ++c)
    for (int64_t r = c + 1; r < nb; ++r) tile[r + nb * c] = sign * tile[c + nb * r];
}

// Cuts slice rows w .. w+v-1 of op(A) (stored transposed, v x n) and of op(B) (v x m).
void cut_slice(const double* A, const double* B, double* As, double* Bs, int n, int k, int m, int codeA, int codeB,
               int w, int v) {
  submat(const_cast<double*>(A), As, k, n, -codeA, w, 0, v, n, 1);
  submat(const_cast<double*>(B), Bs, k, m, codeB, w, 0, v, m, 1);
}

}  // namespace

void multiply(const double* A, const double* B, double* C, int n, int k, int m, double alpha, double beta,
              int codeA, int codeB, int codeC) {
  if (k <= 0) {
    if (master && beta != 1.0) scale(C, result_size(n, m, codeC), beta);
    return;
  }
  if (n <= 0 || m <= 0) return;
  timer("Matrix Multiply", '-');
  if (static_cast<int64_t>(k) < static_cast<int64_t>(kInnerPerProc) * Nproc) {
    if (master) mulmm(A, B, C, n, k, m, alpha, beta, codeA, codeB, codeC);
    timer("Matrix Multiply", '+');
    return;
  }
  const int64_t t = (k + int64_t{Nproc} - 1) / Nproc;
  const int64_t passes = (t + kSliceMax - 1) / kSliceMax;
  int v = static_cast<int>((t + passes - 1) / passes);
  double* As = arena_alloc<double>(int64_t{v} * n + int64_t{v} * m + kTile * kTile);
  double* Bs = As + int64_t{v} * n;
  double* tile = Bs + int64_t{v} * m;
  const bool packed = packed_code(codeC);
  const double mirror_sign = codeC == 0 ? 1.0 : -1.0;
  bool first_pass = true;
  for (int w = 0; w < k; first_pass = false) {
    int mine = 0;  // this process's slice length in this pass
    for (int p = 1; p < Nproc; ++p) {
      v = std::min(v, k - w);
      if (v > 0) {
        if (master) {
          cut_slice(A, B, As, Bs, n, k, m, codeA, codeB, w, v);
          mpi_message(As, int64_t{v} * n, kMsgDouble, p, 's');
          mpi_message(Bs, int64_t{v} * m, kMsgDouble, p, 's');
        } else if (Iproc == p) {
          mpi_message(As, int64_t{v} * n, kMsgDouble, 0, 'r');
          mpi_message(Bs, int64_t{v} * m, kMsgDouble, 0, 'r');
        }
      }
      if (Iproc == p) mine = v;
      w += v;
    }
    v = std::min(v, k - w);
    if (master) {
      mine = v;
      cut_slice(A, B, As, Bs, n, k, m, codeA, codeB, w, v);
    }
    w += v;
    for (int j0 = 0; j0 < m; j0 += kTile) {
      const int cb = std::min(kTile, m - j0);
      for (int i0 = 0; i0 < n && (!packed || i0 <= j0); i0 += kTile) {
        const int nb = std::min(kTile, n - i0);
        const int64_t size = int64_t{nb} * cb;
        if (master && (!first_pass || beta != 0.0)) {
          submat(C, tile, n, m, codeC, i0, j0, nb, cb, 1);
          if (first_pass) scale(tile, size, beta);
        } else {
          clear(tile, size, 0.0);
        }
        if (mine > 0)
          mulmm(As + int64_t{mine} * i0, Bs + int64_t{mine} * j0, tile, nb, mine, cb, alpha, 1.0, -1, 1, 1);
        mpi_message(tile, size, kMsgDouble, 0, '+');
        if (master) {
          if (packed && i0 == j0) mirror_upper(tile, nb, mirror_sign);
          submat(C, tile, n, m, codeC, i0, j0, nb, cb, 0);
        }
      }
    }
  }
  arena_free(As);
  timer("Matrix Multiply", '+');
}

void test_multiply() {
  constexpr int kTriples = 32;
  // nabc[0 .. 95] triples, then nnn and parallel: one broadcast.
  int32_t input[3 * kTriples + 2] = {1024, 1024, 1024};
  int32_t* nabc = input;
  int32_t& nnn = input[3 * kTriples];
  int32_t& parallel = input[3 * kTriples + 1];
  nnn = 1024;
  parallel = Nproc > 1 ? 1 : 0;
  // A triple ends the list when a size is not positive (the product 0 of the input, or a negative size).
  auto ends = [&](int i) { return nabc[3 * i] <= 0 || nabc[3 * i + 1] <= 0 || nabc[3 * i + 2] <= 0; };
  if (master) {
    if (namelist(stdin, "multiply",
                 {{"nabc", kGroupInt, 3 * kTriples, nabc},
                  {"nnn", kGroupInt, 1, &nnn},
                  {"parallel", kGroupInt, 1, &parallel}}) != 0)
      stop();
    for (int i = 0; i < kTriples && !ends(i); ++i) {
      const int na = nabc[3 * i], nb = nabc[3 * i + 1], nc = nabc[3 * i + 2];
      if (na > 16 || nb > 16 || nc > 16) continue;
      double* a = arena_alloc<double>(int64_t{na} * nb);
      double* b = arena_alloc<double>(int64_t{nb} * nc);
      double* c = arena_alloc<double>(int64_t{na} * nc);
      for (int64_t l = 0; l < int64_t{na} * nb; ++l) a[l] = static_cast<double>(l);
      for (int64_t l = 0; l < int64_t{nb} * nc; ++l) b[l] = static_cast<double>(l);
      std::printf("A:\n");
      prmat(a, na, nb, 0);
      std::printf("B:\n");
      prmat(b, nb, nc, 0);
      mulmm(a, b, c, na, nb, nc, 1.0, 0.0, 1, 1, 1);
      std::printf("C:\n");
      prmat(c, na, nc, 0);
      arena_free(a);
    }
    std::fflush(stdout);
  }
  mpi_message(input, 3 * kTriples + 2, kMsgInt32, 0, 'b');
  if (nnn <= 0) return;
  for (int i = 0; i < kTriples && !ends(i); ++i) {
    const int na = nabc[3 * i], nb = nabc[3 * i + 1], nc = nabc[3 * i + 2];
    const int64_t volume = int64_t{na} * nb * nc;  // multiply-adds per product, past 2^31
    const int64_t repeats = std::max<int64_t>(1, int64_t{nnn} * (int64_t{1} << 20) / volume);
    if (master) {
      std::printf(" NA=%4d, NB=%4d, NC=%4d, M=%5lld: ", na, nb, nc, static_cast<long long>(repeats));
      std::fflush(stdout);
    }
    double* a = arena_alloc<double>(int64_t{na} * nb);
    double* b = arena_alloc<double>(int64_t{nb} * nc);
    double* c = arena_alloc<double>(int64_t{na} * nc);
    for (int64_t col = 0; col < nb; ++col)
      for (int64_t row = 0; row < na; ++row) a[row + na * col] = 1.0 / static_cast<double>(row + 1 + col * col);
    for (int64_t col = 0; col < nc; ++col)
      for (int64_t row = 0; row < nb; ++row) b[row + nb * col] = 1.0 / static_cast<double>(row * row + 1 + col);
    clear(c, int64_t{na} * nc, 0.0);
    timer("matrix multiply", '0');
    timer("matrix multiply", '-');
    for (int64_t r = 0; r < repeats; ++r) {
      if (parallel != 0)
        multiply(a, b, c, na, nb, nc, 1.0, 0.0, 1, 1, 1);
      else
        mulmm(a, b, c, na, nb, nc, 1.0, 0.0, 1, 1, 1);
    }
    timer("matrix multiply", '+');
    const double t = timer("matrix multiply", 't');
    if (master) {
      // A loop too short for the clock has no measurable rate.
      const double f = t > 0.0 ? static_cast<double>(volume) * static_cast<double>(repeats) / t * 1e-6 : 0.0;
      std::printf(" t=%5.1lf, f=%5.1lf\n", t, f);
      std::printf(" sum=%17.10e\n", sumn(c, int64_t{na} * nc));
      std::fflush(stdout);
    }
    arena_free(a);
  }
}

}  // namespace qv
