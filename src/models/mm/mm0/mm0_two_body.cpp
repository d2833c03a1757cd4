// The MM0 two-body term. A pair whose row has keb = 1 is a bond,
// b0 + b1 (r - ro)^2 / r; any other pair is -cq_i cq_j V_scr(r) (the short-
// range part of the Slater-cloud Coulomb) + (b0 + b1 y + b2 y^2)/(2 cosh y),
// y = ar (r - ro), - c6_i c6_j f9(a r)/r^6, cut at the mean r0 of the two.
//
// Tests: tests/models/mm/mm0/mm0_two_body_test.cpp.
#include "models/mm/mm0/mm0_two_body.hpp"

#include "geometry/model_hessian/explicit_model_hessian.hpp"
#include "models/mm/mm0/mm0_block.hpp"
#include "models/mm/mm0/mm0_pairs.hpp"

namespace qv {

namespace {

// Finds the parameter row of a pair by scanning only the list of atom i, so a bond has to be
// listed under the atom passed as i. With bonds null, each pair takes the plain row of its two
// types.
const unsigned char* pair_row(const unsigned char* block, const int32_t* types, const int32_t* bonds,
                              const int32_t* orders, int width, int i, int j) {
  if (bonds != nullptr)
    for (int s = 0; s < width; ++s) {
      const int32_t p = bonds[int64_t{i} * width + s];
      if (p < 0) break;
      if (p != j) continue;
      const int k = orders[int64_t{i} * width + s];
      if (k != 0)
        if (const unsigned char* row = mm0_bond_row(block, types[i], types[j], k)) return row;
      // The first entry for j settles the search: order 0, or an order without its own row, falls
      // through to the plain row.
      break;
    }
  return reinterpret_cast<const unsigned char*>(mm0_plain_bond(block, types[i], types[j]));
}

}  // namespace

void mm0_E0r2(double* E, double* g, double* H, const double* xyz, const int32_t* types, const int32_t* bonds,
              const int32_t* orders, const unsigned char* block, int width, int N) {
  const double* rows = mm0_atom_rows(block);
  const int nv = mm0_header(block)->nv;
  // With j below i each unordered pair comes up once: N = 3 gives (1,0), (2,0), (2,1). The bond
  // lists are therefore read from the higher-numbered atom.
  for (int i = 1; i < N; ++i) {
    const double* ri = rows + int64_t{types[i]} * mm0col::kColumns;
    for (int j = 0; j < i; ++j) {
      const double* rj = rows + int64_t{types[j]} * mm0col::kColumns;
      const unsigned char* rb = pair_row(block, types, bonds, orders, width, i, j);
      const double* p = reinterpret_cast<const double*>(rb);
      double e = 0, G[3] = {0, 0, 0}, S[6] = {0, 0, 0, 0, 0, 0};
      double* gp = g != nullptr ? G : nullptr;
      double* hp = H != nullptr ? S : nullptr;
      const double* xi = xyz + 3 * i;
      const double* xj = xyz + 3 * j;
      if (*reinterpret_cast<const int32_t*>(rb + 124) == 1) {
        mm0_f1ij(&e, gp, hp, xj, xi, p[mm0bond::kB0], p[mm0bond::kB1], p[mm0bond::kRo]);
      } else {
        // Harmonic mean of the two a0 values, so the smaller one dominates: 1 and 3 give 1.5. Both
        // the Coulomb and the C6 kernel use it.
        const double a = 2 * ri[mm0col::kA0] * rj[mm0col::kA0] / (ri[mm0col::kA0] + rj[mm0col::kA0]);
        const double rc = 0.5 * (ri[mm0col::kR0] + rj[mm0col::kR0]);
        double v, vg[3], vh[6];
        // Adds the latest kernel result with weight w. The scratch v, vg, vh starts uninitialised
        // and is reused, so each kernel call must be followed by its own add before the next one.
        // Derivatives that were not asked for are never read.
        auto add = [&](double w) {
          e += w * v;
          for (int k = 0; k < 3 && gp; ++k) G[k] += w * vg[k];
          for (int k = 0; k < 6 && hp; ++k) S[k] += w * vh[k];
        };
        mm0_vij(&v, gp ? vg : nullptr, hp ? vh : nullptr, xj, xi, nv, a, rc, 0);
        add(-ri[mm0col::kCq] * rj[mm0col::kCq]);
        const double b[3] = {p[mm0bond::kB0], p[mm0bond::kB1], p[mm0bond::kB2]};
        mm0_fij(&v, gp ? vg : nullptr, hp ? vh : nullptr, xj, xi, b, p[mm0bond::kAr], p[mm0bond::kRo], rc);
        add(1.0);
        const double c6 = ri[mm0col::kC6] * rj[mm0col::kC6];
        // The product is zero as soon as one atom has no c6, and the dispersion kernel is then
        // skipped.
        if (c6 != 0) {
          mm0_v6ij(&v, gp ? vg : nullptr, hp ? vh : nullptr, xj, xi, a, rc);
          add(-c6);
        }
      }
      *E += e;
      // G is the derivative with respect to xj. The energy depends only on xi - xj, so atom i gets
      // the opposite sign and the pair adds no net force.
      if (g != nullptr)
        for (int k = 0; k < 3; ++k) {
          g[3 * j + k] += G[k];
          g[3 * i + k] -= G[k];
        }
      // For the same reason one symmetric 3x3 block S, held as six numbers, serves all three
      // places: plus on both diagonal blocks, minus on the off-diagonal one.
      if (H != nullptr) {
        mm_add6c(H, S, j, j, 1.0);
        mm_add6c(H, S, i, i, 1.0);
        mm_add6c(H, S, i, j, -1.0);
      }
    }
  }
}

// Unlike the energy routine this overwrites its result, so N = 0 yields 0.
void mm0_c6(double* total, const int32_t* types, const unsigned char* block, int N) {
  const double* rows = mm0_atom_rows(block);
  double s = 0;
  for (int i = 0; i < N; ++i) s += rows[int64_t{types[i]} * mm0col::kColumns + mm0col::kC6];
  *total = s;
}

}  // namespace qv
