// Prints of the atomic function sets.
// Checked through the MBF decks (tests/decks/molecule/mbf_*.in); the matrix
// print in tests/molbf/function_prints_test.cpp.
#include "molbf/function_prints.hpp"

#include <cstdio>
#include <vector>

#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

void mbf_print_nf(const int32_t* const* n, const int32_t* const* c, const int32_t* const* o, const int32_t* const* v,
                  const int32_t* const* e, const int32_t* labels, const int32_t* q, const double* w, const int32_t* L,
                  int natoms, int base) {
  const int32_t* const* tables[5] = {n, c, o, e, v};
  const char* names[5] = {" n=", " c=", " o=", " e=", " v="};
  for (int a = 0; a < natoms; ++a) {
    std::printf(" atom %3d:", labels != nullptr ? labels[a] : a + base);
    if (w != nullptr) std::printf(" w=%3.0lf", w[a]);
    if (q != nullptr) std::printf(" q=%3d", q[a]);
    std::printf(" L=%d", L[a]);
    for (int t = 0; t < 5; ++t) {
      if (tables[t] == nullptr || L[a] < 0) continue;
      std::printf("%s%2d", names[t], tables[t][a][0]);
      for (int l = 1; l <= L[a]; ++l) std::printf(",%2d", tables[t][a][l]);
    }
    std::printf("\n");
  }
}

void mbf_print_cmm(double** const* C, double** const* eps, double** const* R, const int32_t* const* n,
                   const int32_t* const* c, const int32_t* const* o, const int32_t* L, int natoms) {
  for (int a = 0; a < natoms; ++a) {
    std::printf("\n atom %3d:\n", a + 1);
    for (int l = 0; l <= L[a]; ++l) {
      const int k = c[a][l] + o[a][l];
      if (k <= 0) continue;
      std::printf(" L=%d\n", l);
      if (eps != nullptr) prmat(eps[a][l], 1, -k, 8);
      prmat(R[a][l], 1, -k, 8);
      std::printf("\n");
      prmat(C[a][l], n[a][l], k, 8);
    }
  }
  std::fflush(stdout);
}

void mbf_print_amnlk(const double* A, const int32_t* const* first, const int32_t* const* second, const int32_t* L,
                     int natoms, int columns) {
  struct Label {
    int atom, radial, l, component;
  };
  std::vector<Label> rows;
  for (int a = 0; a < natoms; ++a)
    for (int l = 0; l <= L[a]; ++l) {
      const int k = (first != nullptr ? first[a][l] : 0) + second[a][l];
      for (int r = 0; r < k; ++r)
        for (int m = 0; m < 2 * l + 1; ++m) rows.push_back({a + 1, r + 1, l, m + 1});
    }
  const int64_t n = static_cast<int64_t>(rows.size());
  std::printf("  m  n l  k\n");
  for (int64_t i = 0; i < n; ++i) {
    const Label& f = rows[static_cast<size_t>(i)];
    std::printf("%3d%3d%2d%3d", f.atom, f.radial, f.l, f.component);
    if (columns == 0)
      for (int64_t j = 0; j <= i; ++j) std::printf(" %11.7lf", A[packed_index(i, j)]);
    else
      for (int64_t j = 0; j < columns; ++j) std::printf(" %11.7lf", A[i + n * j]);
    std::printf("\n");
  }
}

}  // namespace qv
