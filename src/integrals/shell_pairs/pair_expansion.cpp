// Hermite expansion coefficients of spherical pair products.
//
// For each Cartesian monomial pair (degree lB on B outer, lA on A inner) the
// three one-dimensional rows are multiplied into three-dimensional Hermite
// coefficients by the assembly routines of integrals/auxiliary (Cxyz and
// kin); the block of every harmonic pair (sB, sA) then receives them with the
// weight T_lB(sB, iB) T_lA(sA, iA). No Cartesian array of the whole shell
// pair is formed. A product of degrees (lx, ly, lz) raised by k has terms up
// to degree lx + ly + lz + k only, so only those leading terms are added.
//
// Tests: tests/integrals/shell_pairs/pair_expansion_test.cpp (the product
// against direct evaluation at points, centre derivatives against finite
// differences, translation invariance, the magnetic factor).
#include "integrals/shell_pairs/pair_expansion.hpp"

#include <array>
#include <cassert>

#include "integrals/auxiliary/angular_index.hpp"
#include "integrals/auxiliary/cartesian_assembly.hpp"
#include "integrals/auxiliary/four_component.hpp"
#include "integrals/auxiliary/hermite_coefficients.hpp"
#include "integrals/shell_pairs/primitive_pair.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// Slots are sized alike at 19 x 55, which is 2l+1 harmonics times (l+1)(l+2)/2 monomials for l =
// 9. A smaller l fills only the leading part, with the harmonic index fastest and stride 2l+1, the
// way expand reads it. Raising kPairMaxL above 9 needs a larger slot.
struct WeightTables {
  std::array<std::array<double, 19 * 55>, kPairMaxL + 1> w{};
  WeightTables() {
    for (int l = 0; l <= kPairMaxL; ++l) solid_cl(l, w[l].data());
  }
};

// Row (i, j) of a one-dimensional table.
inline const double* row(const double* E, int i, int j) { return E + i * kHermRow + j * kHermBlock; }

// The common loop: for every Cartesian pair, product(rows..., work) fills c0
// blocks of h; place(k) gives the output component of product block k (-1:
// not placed). raise: the degree raise of the product.
template <class Product>
void expand(double* out, int c, int c0, const int* place, int raise, int h, int lA, int lB, Product product) {
  // The bounds on lA and lB come from the weight tables, which have one slot per l up to
  // kPairMaxL. With NDEBUG defined nothing checks them, so callers have to keep to the range.
  assert(lA >= 0 && lA <= kPairMaxL && lB >= 0 && lB <= kPairMaxL && h <= kPairMaxHermite);
  const int nA = 2 * lA + 1, nB = 2 * lB + 1;
  // The blocks are only added to below, so this clear provides the starting zeros and also the
  // final value of the terms from `used` to h.
  clear(out, int64_t{c} * nA * nB * h, 0.0);
  const double* TA = harmonic_weights(lA);
  const double* TB = harmonic_weights(lB);
  const int8_t* cb = cartlist(lB);
  const int8_t* ca = cartlist(lA);
  // work is not cleared here or between Cartesian pairs, so product must itself set the first
  // `used` terms of each block that is placed.
  double* work = arena_alloc<double>(int64_t{c0} * h);
  // For lA = 2, lB = 1 and raise 1 the highest degree is 4, which gives 35 terms; with h = 56 the
  // last 21 stay zero. The minimum with h keeps the additions inside a block when the caller's h
  // is the smaller one. Taking a leading range works because the terms are ordered by total
  // degree.
  const int used = h3(lA + lB + raise) < h ? h3(lA + lB + raise) : h;
  for (int ib = 0; ib < ncart(lB); ++ib) {
    const int ex = cb[3 * ib], ey = cb[3 * ib + 1], ez = cb[3 * ib + 2];
    for (int ia = 0; ia < ncart(lA); ++ia) {
      const int fx = ca[3 * ia], fy = ca[3 * ia + 1], fz = ca[3 * ia + 2];
      // Powers are passed axis by axis, A's before B's (f on A, e on B), matching the (i, j) order
      // of row. The product is formed once per Cartesian pair and reused for all harmonic pairs.
      product(work, fx, ex, fy, ey, fz, ez);
      for (int sB = 0; sB < nB; ++sB) {
        const double wB = TB[sB + nB * ib];
        // Many weights are exactly zero, since a harmonic contains few of the monomials of its
        // degree: the one proportional to xy takes one of the six for l = 2. Skipping here saves
        // the whole sA loop.
        if (wB == 0.0) continue;
        for (int sA = 0; sA < nA; ++sA) {
          const double w = wB * TA[sA + nA * ia];
          if (w == 0.0) continue;
          // Output order, fastest first: Hermite term, component, sA, sB. With lA = 1, c = 7 and h
          // = 35, the pair sB = 2, sA = 1 starts at (2*3 + 1)*7*35 = 1715.
          double* o = out + int64_t{(sB * nA + sA) * c} * h;
          // A negative place drops a block that the assembly routine forms but the caller does not
          // want.
          for (int k = 0; k < c0; ++k)
            if (place[k] >= 0) add(o + int64_t{place[k]} * h, work + int64_t{k} * h, used, w);
        }
      }
    }
  }
  arena_free(work);
}

// Map for products of a single block, which goes to component 0.
constexpr int kPlain[1] = {0};

}  // namespace

// The tables are built on the first call, under the language's thread-safe initialisation of local
// statics, and are read-only afterwards. The returned pointer stays valid until static
// destruction; element (s, i) is at s + (2l+1) i.
const double* harmonic_weights(int l) {
  static const WeightTables tables;
  assert(l >= 0 && l <= kPairMaxL);
  return tables.w[l].data();
}

// One component per harmonic pair. The MonomialDegrees argument is unused, as in the other kernels
// here: the powers come from cartlist.
void daaij(double* out, const double* Ex, const double* Ey, const double* Ez, const int32_t* Ixyz, MonomialDegrees,
           int h, int lA, int lB) {
  expand(out, 1, 1, kPlain, 0, h, lA, lB, [&](double* w, int fx, int ex, int fy, int ey, int fz, int ez) {
    Cxyz(w, row(Ex, fx, ex), row(Ey, fy, ey), row(Ez, fz, ez), Ixyz, fx + ex, fy + ey, fz + ez, h);
  });
}

void daaxij(double* out, const double* Ex, const double* Ey, const double* Ez, const double* Ix, const double* Iy,
            const double* Iz, const double* Jx, const double* Jy, const double* Jz, const int32_t* Ixyz,
            MonomialDegrees, int h, int lA, int lB) {
  static constexpr int place[7] = {0, 1, 2, 3, 4, 5, 6};
  // Raise 1, because differentiating a Gaussian product raises its highest degree by one.
  expand(out, 7, 7, place, 1, h, lA, lB, [&](double* w, int fx, int ex, int fy, int ey, int fz, int ez) {
    // expand adds the same number of terms for each block. For two p shells that is 20 (degree 3),
    // while the value ends at degree 2 with 10 terms, so the rest of this block has to hold zeros;
    // Cxyz is given h, the block length.
    Cxyz(w, row(Ex, fx, ex), row(Ey, fy, ey), row(Ez, fz, ez), Ixyz, fx + ex, fy + ey, fz + ez, h);
    Cxyzr(w + h, row(Ex, fx, ex), row(Ey, fy, ey), row(Ez, fz, ez), row(Ix, fx, ex), row(Iy, fy, ey),
          row(Iz, fz, ez), row(Jx, fx, ex), row(Jy, fy, ey), row(Jz, fz, ez), Ixyz, fx + ex, fy + ey, fz + ez, h);
  });
}

// The 28 blocks are 1 value, 6 first derivatives and 21 second derivatives, the distinct pairs
// among six centre coordinates (6*7/2).
void daaxyij(double* out, const double* Ex, const double* Ey, const double* Ez, const double* const I[3],
             const double* const J[3], const double* const II[3], const double* const JJ[3],
             const double* const IJ[3], const int32_t* Ixyz, MonomialDegrees, int h, int lA, int lB) {
  // Identity map, since the assembly routines already write the blocks in output order.
  static const std::array<int, 28> place = [] {
    std::array<int, 28> p{};
    for (int k = 0; k < 28; ++k) p[k] = k;
    return p;
  }();
  expand(out, 28, 28, place.data(), 2, h, lA, lB, [&](double* w, int fx, int ex, int fy, int ey, int fz, int ez) {
    const double *x = row(Ex, fx, ex), *y = row(Ey, fy, ey), *z = row(Ez, fz, ez);
    Cxyz(w, x, y, z, Ixyz, fx + ex, fy + ey, fz + ez, h);
    Cxyzr(w + h, x, y, z, row(I[0], fx, ex), row(I[1], fy, ey), row(I[2], fz, ez), row(J[0], fx, ex),
          row(J[1], fy, ey), row(J[2], fz, ez), Ixyz, fx + ex, fy + ey, fz + ez, h);
    // Fills blocks 7 to 27, after the value and the six first derivatives.
    Cxyzrr(w + 7 * h, x, y, z, row(I[0], fx, ex), row(I[1], fy, ey), row(I[2], fz, ez), row(J[0], fx, ex),
           row(J[1], fy, ey), row(J[2], fz, ez), row(II[0], fx, ex), row(II[1], fy, ey), row(II[2], fz, ez),
           row(JJ[0], fx, ex), row(JJ[1], fy, ey), row(JJ[2], fz, ez), row(IJ[0], fx, ex), row(IJ[1], fy, ey),
           row(IJ[2], fz, ez), Ixyz, fx + ex, fy + ey, fz + ez, h);
  });
}

// Four blocks: the value, then the three of the magnetic factor. The E tables must reach power lA
// + 1 on A, one more than daaij needs.
void daahij(double* out, const double* Ex, const double* Ey, const double* Ez, const int32_t* Ixyz, MonomialDegrees,
            double Ax, double Ay, double Az, double Bx, double By, double Bz, int h, int lA, int lB) {
  static constexpr int place[4] = {0, 1, 2, 3};
  expand(out, 4, 4, place, 1, h, lA, lB, [&](double* w, int fx, int ex, int fy, int ey, int fz, int ez) {
    const double *x = row(Ex, fx, ex), *y = row(Ey, fy, ey), *z = row(Ez, fz, ez);
    Cxyz(w, x, y, z, Ixyz, fx + ex, fy + ey, fz + ez, h);
    // Raising the power on A by one multiplies the product by x - Ax (likewise y, z), so the
    // position factor needs no tables of its own. For lA = 2 this reads rows up to i = 3.
    Cxyzh(w + h, x, y, z, row(Ex, fx + 1, ex), row(Ey, fy + 1, ey), row(Ez, fz + 1, ez), Ax, Ay, Az, Bx, By, Bz,
          Ixyz, fx + ex, fy + ey, fz + ez, h);
  });
}

namespace {

// C is the number of components kept, 2 or 5. C4xyz is given room for five blocks in both cases,
// so the choice lies in the placement alone.
template <int C>
void four_component(double* out, const double* Ex, const double* Ey, const double* Ez, const double* const I[3],
                    const double* const J[3], const double* const IJ[3], const int32_t* Ixyz, int h, int lA,
                    int lB) {
  // With C = 2 blocks 2 to 4 map to -1 and are dropped, so out needs only 2 h doubles per harmonic
  // pair.
  static constexpr int place[5] = {0, 1, C > 2 ? 2 : -1, C > 2 ? 3 : -1, C > 2 ? 4 : -1};
  expand(out, C, 5, place, 2, h, lA, lB, [&](double* w, int fx, int ex, int fy, int ey, int fz, int ez) {
    C4xyz(w, row(Ex, fx, ex), row(Ey, fy, ey), row(Ez, fz, ez), row(I[0], fx, ex), row(I[1], fy, ey),
          row(I[2], fz, ez), row(J[0], fx, ex), row(J[1], fy, ey), row(J[2], fz, ez), row(IJ[0], fx, ex),
          row(IJ[1], fy, ey), row(IJ[2], fz, ez), fx + ex, fy + ey, fz + ez, Ixyz, h);
  });
}

}  // namespace

// Keeps the first two of the five blocks; d44aaij takes the same tables and keeps all five.
void d4aaij(double* out, const double* Ex, const double* Ey, const double* Ez, const double* const I[3],
            const double* const J[3], const double* const IJ[3], const int32_t* Ixyz, MonomialDegrees, int h,
            int lA, int lB) {
  four_component<2>(out, Ex, Ey, Ez, I, J, IJ, Ixyz, h, lA, lB);
}

void d44aaij(double* out, const double* Ex, const double* Ey, const double* Ez, const double* const I[3],
             const double* const J[3], const double* const IJ[3], const int32_t* Ixyz, MonomialDegrees, int h,
             int lA, int lB) {
  four_component<5>(out, Ex, Ey, Ez, I, J, IJ, Ixyz, h, lA, lB);
}

namespace {

// Four-component derivative forms: C4xyz (5 blocks) then C4xyzr (12 or 30).
template <bool Spin>
void four_component_x(double* out, const double* Ex, const double* Ey, const double* Ez, const double* const I[3],
                      const double* const J[3], const double* const II[3], const double* const IJ[3],
                      const double* const JJ[3], const double* const IIJ[3], const double* const IJJ[3],
                      const int32_t* Ixyz, int h, int lA, int lB) {
  // Values plus six centre derivatives of each: 5 + 6*5 = 35 with spin, 2 + 6*2 = 14 without.
  constexpr int c = Spin ? 35 : 14;
  // C4xyzr clears all 30 of its components even when it forms 12.
  constexpr int c0 = Spin ? 35 : 5 + 30;
  static const std::array<int, c0> place = [] {
    std::array<int, c0> p{};
    for (int k = 0; k < 5; ++k) p[k] = Spin || k < 2 ? k : -1;
    for (int k = 5; k < c0; ++k) p[k] = Spin ? k : k - 3;  // spin-free: derivatives of S0, S1 at 2..13
    return p;
  }();
  // Raise 3, one above four_component, for the additional centre derivative.
  expand(out, c, c0, place.data(), 3, h, lA, lB, [&](double* w, int fx, int ex, int fy, int ey, int fz, int ez) {
    const double *x = row(Ex, fx, ex), *y = row(Ey, fy, ey), *z = row(Ez, fz, ez);
    const double *ix = row(I[0], fx, ex), *iy = row(I[1], fy, ey), *iz = row(I[2], fz, ez);
    const double *jx = row(J[0], fx, ex), *jy = row(J[1], fy, ey), *jz = row(J[2], fz, ez);
    const double *ijx = row(IJ[0], fx, ex), *ijy = row(IJ[1], fy, ey), *ijz = row(IJ[2], fz, ez);
    C4xyz(w, x, y, z, ix, iy, iz, jx, jy, jz, ijx, ijy, ijz, fx + ex, fy + ey, fz + ez, Ixyz, h);
    // d4aaxij passes null for II and JJ, so their rows may be formed only when Spin is true;
    // indexing II[0] otherwise would dereference a null pointer.
    C4xyzr(w + 5 * h, x, y, z, ix, iy, iz, jx, jy, jz, Spin ? row(II[0], fx, ex) : nullptr,
           Spin ? row(II[1], fy, ey) : nullptr, Spin ? row(II[2], fz, ez) : nullptr, ijx, ijy, ijz,
           Spin ? row(JJ[0], fx, ex) : nullptr, Spin ? row(JJ[1], fy, ey) : nullptr,
           Spin ? row(JJ[2], fz, ez) : nullptr, row(IIJ[0], fx, ex), row(IIJ[1], fy, ey), row(IIJ[2], fz, ez),
           row(IJJ[0], fx, ex), row(IJJ[1], fy, ey), row(IJJ[2], fz, ez), fx + ex, fy + ey, fz + ez, Ixyz, h);
  });
}

}  // namespace

// Needs no II or JJ tables, but IIJ and IJJ are read here as well as in the spin form.
void d4aaxij(double* out, const double* Ex, const double* Ey, const double* Ez, const double* const I[3],
             const double* const J[3], const double* const IJ[3], const double* const IIJ[3],
             const double* const IJJ[3], const int32_t* Ixyz, MonomialDegrees, int h, int lA, int lB) {
  four_component_x<false>(out, Ex, Ey, Ez, I, J, nullptr, IJ, nullptr, IIJ, IJJ, Ixyz, h, lA, lB);
}

// The parameters follow the order II, IJ, JJ, and all three tables must be supplied, as their rows
// are read for each Cartesian pair.
void d44aaxij(double* out, const double* Ex, const double* Ey, const double* Ez, const double* const I[3],
              const double* const J[3], const double* const II[3], const double* const IJ[3],
              const double* const JJ[3], const double* const IIJ[3], const double* const IJJ[3],
              const int32_t* Ixyz, MonomialDegrees, int h, int lA, int lB) {
  four_component_x<true>(out, Ex, Ey, Ez, I, J, II, IJ, JJ, IIJ, IJJ, Ixyz, h, lA, lB);
}

}  // namespace qv
