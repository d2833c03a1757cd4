// Start data of the single-excitation solvers.
// Tests: tests/correlation/kernels/cis_start_vectors_test.cpp.
#include "correlation/kernels/cis_start_vectors.hpp"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "numlib/numerics/sorting.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// e_a - e_i for occupied i < no and virtual a, no <= a < n, of e.
void differences(const std::vector<double>& e, int lo, int no, int hi, std::vector<double>& out) {
  // Results are appended, so the order of the calls fixes the order of the blocks in the record.
  for (int i = lo; i < no; ++i)
    for (int a = no; a < hi; ++a) out.push_back(e[a] - e[i]);
}

}  // namespace

void E0CIS(const char* diagonal, const char* eps_a, const char* eps_b, int nc, int na, int nb, int N, int openshell) {
  if (!master) return;
  const int n = N - nc;
  std::vector<double> ea(n), eb(n), d;
  // Reading starts behind the core energies, so index 0 is the first orbital after the core, and
  // na and nb count occupied orbitals from there.
  if (n > 0) disk_read(eps_a, 8 * int64_t{nc}, ea.data(), 8 * int64_t{n});
  if (openshell == 0) {
    if (n > 0) disk_read(eps_b, 8 * int64_t{nc}, eb.data(), 8 * int64_t{n});
    differences(ea, 0, na, n, d);
    differences(eb, 0, nb, n, d);
  } else {
    // For nb = 2, na = 3, n = 5 this gives 2 differences and the next call 6.
    differences(ea, 0, nb, na, d);
    differences(ea, 0, na, n, d);
  }
  // With no excitations the record is left untouched.
  if (!d.empty()) disk_write(diagonal, 0, d.data(), 8 * static_cast<int64_t>(d.size()));
}

void T0CI(const char* vectors, const char* diagonal, int n, int count) {
  if (!master || n <= 0) return;
  std::vector<double> d(n);
  disk_read(diagonal, 0, d.data(), 8 * int64_t{n});
  std::vector<int32_t> idx(n), tmp(n);
  // Starting from the identity lets the sort turn idx into the original positions in ascending
  // order of value.
  std::iota(idx.begin(), idx.end(), 0);
  ivsort(d.data(), idx.data(), tmp.data(), n);
  std::vector<double> unit(n);
  for (int r = 0; r < count; ++r) {
    // The buffer is reused, so the previous 1 must be cleared.
    std::fill(unit.begin(), unit.end(), 0.0);
    unit[idx[r]] = 1.0;
    disk_write(vectors, 8 * int64_t{r} * n, unit.data(), 8 * int64_t{n});
  }
}

}  // namespace qv
