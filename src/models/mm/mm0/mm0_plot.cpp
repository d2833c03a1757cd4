// MM0 pair-potential plots: the charge, pair-function and dispersion sum of
// every pair row, whatever its keb, so that fitted rows can be inspected;
// the atom columns are always those of the two types, only ro, ar, b0, b1,
// b2 change from one row of a type pair to the next.
//
// Tests: tests/models/mm/mm0/mm0_plot_test.cpp.
#include "models/mm/mm0/mm0_plot.hpp"

#include <cstdio>

#include "models/mm/mm0/mm0_block.hpp"
#include "models/mm/mm0/mm0_pairs.hpp"

namespace qv {

namespace {

constexpr int kPoints = 250;
constexpr double kLast = 5.0;

bool write_plot(const unsigned char* b, int ti, int tj, int g, const double* p) {
  char name[48];
  std::snprintf(name, sizeof name, "bond%02d:%01d:%02d", tj + 1, g, ti + 1);
  FILE* f = std::fopen(name, "w");
  if (f == nullptr) {
    std::printf(" mm0_plot: cannot open plot file %s\n", name);
    return false;
  }
  const double* rows = mm0_atom_rows(b);
  const double* ri = rows + int64_t{ti} * mm0col::kColumns;
  const double* rj = rows + int64_t{tj} * mm0col::kColumns;
  const int nv = mm0_header(b)->nv;
  const double a = 2 * ri[mm0col::kA0] * rj[mm0col::kA0] / (ri[mm0col::kA0] + rj[mm0col::kA0]);
  const double rc = 0.5 * (ri[mm0col::kR0] + rj[mm0col::kR0]);
  const double c[3] = {p[mm0bond::kB0], p[mm0bond::kB1], p[mm0bond::kB2]};
  const double origin[3] = {0, 0, 0};
  const double c6 = ri[mm0col::kC6] * rj[mm0col::kC6];
  for (int k = 1; k <= kPoints; ++k) {
    const double r = kLast * k / kPoints;
    const double A[3] = {0, 0, r};
    double v, F, v6 = 0;
    mm0_vij(&v, nullptr, nullptr, A, origin, nv, a, rc, 0);
    mm0_fij(&F, nullptr, nullptr, A, origin, c, p[mm0bond::kAr], p[mm0bond::kRo], rc);
    // As in the two-body term, no dispersion factor where c6 vanishes.
    if (c6 != 0) mm0_v6ij(&v6, nullptr, nullptr, A, origin, a, rc);
    const double U = -ri[mm0col::kCq] * rj[mm0col::kCq] * v + F - c6 * v6;
    std::fprintf(f, "%11.8lf %12.8lf\n", r, U);
  }
  std::fclose(f);
  return true;
}

}  // namespace

int mm0_plot(const unsigned char* block) {
  const int T = mm0_header(block)->ntypes, C = mm0_header(block)->variants;
  if (T < 1 || C <= 0) return 0;
  int skipped = 0;
  for (int ti = 0; ti < T; ++ti)
    for (int tj = 0; tj <= ti; ++tj) {
      if (!write_plot(block, ti, tj, 0, mm0_plain_bond(block, ti, tj))) ++skipped;
      for (int g = 1; g < C; ++g)
        if (const unsigned char* row = mm0_bond_row(block, ti, tj, g))
          if (!write_plot(block, ti, tj, g, reinterpret_cast<const double*>(row))) ++skipped;
    }
  return skipped;
}

}  // namespace qv
