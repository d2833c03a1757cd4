// Spin expectation value and the occupation and orbital-energy lists.
// Tests: tests/scf/kernels/spin_and_lists_test.cpp.
#include "scf/kernels/spin_and_lists.hpp"

#include <cstdio>

#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "scf/kernels/record_io.hpp"

namespace qv {

namespace {

// One group: header, then the values with a newline before every per_line-th.
void group(const char* tag, const double* v, int first, int count, int per_line, const char* format, bool sums) {
  if (sums)
    std::printf(" %s=%4d: sum=%12.8lf", tag, count, sumn(v + first, count));
  else
    std::printf(" %s=%4d:", tag, count);
  for (int i = 0; i < count; ++i) {
    // The format has to take a character, an integer and a double, in that order. Numbering runs
    // on across the groups: with nc = 2 the first value of the second group is printed as 3. A
    // newline also precedes the first value.
    std::printf(format, i % per_line == 0 ? '\n' : ' ', first + i + 1, v[first + i]);
  }
  std::printf("\n");
}

void lists(const char* record, int nc, int no, int nv, int per_line, const char* format, bool sums) {
  if (!master) return;
  const int total = nc + no + nv;
  // The extra element keeps the request above zero when all three groups are empty.
  double* v = arena_alloc<double>(total + 1);
  hf::get(record, 0, v, total);
  group("nc", v, 0, nc, per_line, format, sums);
  group("no", v, nc, no, per_line, format, sums);
  group("nv", v, nc + no, nv, per_line, format, sums);
  std::fflush(stdout);
  arena_free(v);
}

}  // namespace

void spin2nn(const char* S, const char* Ca, const char* Cb, double* s2, int n, int na, int nb) {
  const int64_t np = packed_size(n);
  // Room for the packed S, then A (n x na), B and W (n x nb each) and O (na x nb), all released
  // through Sp.
  double* Sp = hf::master_block(np + int64_t{n} * (na + 2 * nb) + int64_t{na} * nb);
  double* A = master ? Sp + np : nullptr;
  double* B = master ? A + int64_t{n} * na : nullptr;
  double* W = master ? B + int64_t{n} * nb : nullptr;
  double* O = master ? W + int64_t{n} * nb : nullptr;
  if (master) {
    hf::get(S, 0, Sp, np);
    hf::get(Ca, 0, A, int64_t{n} * na);
    hf::get(Cb, 0, B, int64_t{n} * nb);
  }
  // W = S C_b, then O = C_a^T W. The conditions depend on the counts alone, so processes given the
  // same counts enter the same collective calls.
  if (nb > 0) multiply(Sp, B, W, n, n, nb, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  if (na > 0 && nb > 0) multiply(A, W, O, na, n, nb, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  if (master) {
    // For na = 2, nb = 1 and a beta orbital lying fully in the alpha space, this gives 1.5 + 0.25
    // - 1 = 0.75, the pure doublet. A smaller overlap raises the result. With an empty spin O is
    // never filled, so the sum is taken as zero.
    const double d = na - nb;
    *s2 = 0.5 * (na + nb) + 0.25 * d * d - (na > 0 && nb > 0 ? dot(O, O, int64_t{na} * nb) : 0.0);
  }
  hf::drop(Sp);
}

void print_on(const char* record, int nc, int no, int nv) { lists(record, nc, no, nv, 5, "%c%4d%12.8lf", true); }

void print_eo(const char* record, int nc, int no, int nv) { lists(record, nc, no, nv, 4, "%c%4d%15.8lf", false); }

}  // namespace qv
