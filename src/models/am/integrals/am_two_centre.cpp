// Two-centre reference blocks of the AM model: overlap (with its moments
// about the bra centre), kinetic energy, the core Hamiltonian from orbital
// energies, the scaled overlaps with a core and the core shift built from
// them, and the reference occupations.
//
// Shells are contracted solid-harmonic Gaussians with the coefficients as
// stored in "am_data" (never renormalised here); the ket shell is the outer
// loop. Primitive pairs with ab R^2/(a+b) > -ln t are skipped: t = 1e-20,
// 1e-15 for the core Hamiltonian. The closed forms of the tests in
// tests/models/am/am_reference_test.cpp prove the blocks.
#include <cmath>
#include <cstring>

#include "integrals/shell_pairs/explicit_shells.hpp"
#include "models/am/integrals/am_reference.hpp"
#include "models/am/integrals/am_shells.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

constexpr double kThr = 1e-20;
constexpr double kThrH0 = 1e-15;
constexpr int kShellBlock = 7 * 7;

enum class TwoCentre { overlap, kinetic, moments };

// Fills arrays blocks of ni x nj from shell kernels giving arrays planes.
void two_centre(double* out, const double* Ri, const double* Rj, AmEl ei, AmEl ej, int seti, int setj, TwoCentre kind,
                int order, double thr) {
  const int Li = am::set_lmax(ei, seti), Lj = am::set_lmax(ej, setj);
  const int ni = am::set_size(ei, seti), nj = am::set_size(ej, setj);
  const int arrays = kind == TwoCentre::moments ? 10 : (order == 0 ? 1 : 3);
  const int64_t size = int64_t{ni} * nj;
  std::memset(out, 0, sizeof(double) * size * arrays);
  double* blk = arena_alloc<double>(int64_t{kShellBlock} * arrays);
  am::Shell a, b;
  for (int lj = 0; lj <= Lj; ++lj) {
    am::set_shell(&b, ej, setj, lj);
    for (int li = 0; li <= Li; ++li) {
      am::set_shell(&a, ei, seti, li);
      const auto ua = static_cast<unsigned>(li), ub = static_cast<unsigned>(lj);
      if (kind == TwoCentre::overlap)
        Sccij(blk, Ri, Rj, a.exps, b.exps, a.coefs, thr, b.coefs, a.n, b.n, ua, ub, order);
      else if (kind == TwoCentre::kinetic)
        Tccij(blk, Ri, Rj, a.exps, b.exps, a.coefs, thr, b.coefs, a.n, b.n, ua, ub, order);
      else
        Sccrrij(blk, Ri, Rj, a.exps, b.exps, a.coefs, thr, b.coefs, a.n, b.n, ua, ub);
      const int shell = (2 * li + 1) * (2 * lj + 1);
      for (int c = 0; c < arrays; ++c) am::put_block(out + c * size, blk + c * shell, li, lj, ni);
    }
  }
  arena_free(blk);
}

}  // namespace

void am_Sij(double* out, const double* Ri, const double* Rj, AmEl ei, AmEl ej, int seti, int setj, int order) {
  if (order < 0)
    two_centre(out, Ri, Rj, ei, ej, seti, setj, TwoCentre::moments, 0, kThr);
  else
    two_centre(out, Ri, Rj, ei, ej, seti, setj, TwoCentre::overlap, order, kThr);
}

void am_Tij(double* out, const double* Ri, const double* Rj, AmEl ei, AmEl ej, int seti, int setj, int order) {
  two_centre(out, Ri, Rj, ei, ej, seti, setj, TwoCentre::kinetic, order, kThr);
}

void am_H0ij(double* out, const double* Ri, const double* Rj, AmEl ei, AmEl ej) {
  two_centre(out, Ri, Rj, ei, ej, 0, 0, TwoCentre::overlap, 0, kThrH0);
  const int Li = am::set_lmax(ei, 0), Lj = am::set_lmax(ej, 0), ni = am::set_size(ei, 0);
  for (int lj = 0; lj <= Lj; ++lj)
    for (int li = 0; li <= Li; ++li) {
      const double e = 0.5 * (amd::get_d(ei, amd::kEo + 8 * li) + amd::get_d(ej, amd::kEo + 8 * lj));
      for (int q = lj * lj; q < (lj + 1) * (lj + 1); ++q)
        for (int p = li * li; p < (li + 1) * (li + 1); ++p) out[p + int64_t{ni} * q] *= e;
    }
}

void am_S0ic(double* out, const double* Ri, const double* Rk, AmEl ei, AmEl ek, int seti, int deriv) {
  const int Li = am::set_lmax(ei, seti), ni = am::set_size(ei, seti);
  const int ncore = amd::get_i(ek, amd::kNcoreFn);
  const int arrays = deriv ? 3 : 1;
  const int64_t size = int64_t{ni} * ncore;
  if (size == 0) return;
  std::memset(out, 0, sizeof(double) * size * arrays);
  double* blk = arena_alloc<double>(int64_t{kShellBlock} * arrays);
  am::Shell a, c;
  int col = 0;  // first core function of the shell: l = 0, 1, ..., shell, component
  for (int l = 0; l <= am::core_lmax(ek); ++l)
    for (int s = 0; s < am::core_count(ek, l); ++s) {
      am::core_shell(&c, ek, l, s);
      const double scale = std::sqrt(-am::core_energy(ek, l, s));
      for (int li = 0; li <= Li; ++li) {
        am::set_shell(&a, ei, seti, li);
        Sccij(blk, Ri, Rk, a.exps, c.exps, a.coefs, kThr, c.coefs, a.n, c.n, static_cast<unsigned>(li),
              static_cast<unsigned>(l), deriv ? 1 : 0);
        const int di = 2 * li + 1, shell = di * (2 * l + 1);
        for (int d = 0; d < arrays; ++d)
          for (int m = 0; m < 2 * l + 1; ++m)
            for (int p = 0; p < di; ++p)
              out[d * size + li * li + p + int64_t{ni} * (col + m)] = scale * blk[d * shell + p + di * m];
      }
      col += 2 * l + 1;
    }
  arena_free(blk);
}

void am_Vijc(double* out, const double* Ri, const double* Rj, const double* Rk, AmEl ei, AmEl ej, AmEl ek, int seti,
             int setj, int deriv) {
  const int ni = am::set_size(ei, seti), nj = am::set_size(ej, setj);
  const int nc = amd::get_i(ek, amd::kNcoreFn);
  const int64_t size = int64_t{ni} * nj;
  const int arrays = deriv ? 6 : 1;
  std::memset(out, 0, sizeof(double) * size * arrays);
  if (nc == 0) return;
  const int du = deriv ? 4 : 1;
  double* U = arena_alloc<double>(int64_t{nc} * (ni + nj) * du);
  double* W = U + int64_t{nc} * ni * du;
  am_S0ic(U, Ri, Rk, ei, ek, seti, 0);
  am_S0ic(W, Rj, Rk, ej, ek, setj, 0);
  if (deriv) {
    am_S0ic(U + int64_t{nc} * ni, Ri, Rk, ei, ek, seti, 1);
    am_S0ic(W + int64_t{nc} * nj, Rj, Rk, ej, ek, setj, 1);
  }
  // Array pairs (left, right): value U W^T; d/dR_i dU W^T; d/dR_j U dW^T.
  auto product = [&](double* o, const double* L, const double* R) {
    for (int q = 0; q < nj; ++q)
      for (int c = 0; c < nc; ++c) {
        const double r = R[q + int64_t{nj} * c];
        if (r == 0.0) continue;
        for (int p = 0; p < ni; ++p) o[p + int64_t{ni} * q] += L[p + int64_t{ni} * c] * r;
      }
  };
  if (!deriv) {
    product(out, U, W);
  } else {
    for (int a = 0; a < 3; ++a) {
      product(out + a * size, U + int64_t{nc} * ni * (1 + a), W);
      product(out + (3 + a) * size, U, W + int64_t{nc} * nj * (1 + a));
    }
  }
  arena_free(U);
}

void am_d0i(double* d, AmEl e) {
  const int L = am::set_lmax(e, 0);
  for (int l = 0; l <= L; ++l) {
    const double v = amd::get_i(e, amd::kNe + 4 * l) / double(2 * l + 1);
    for (int m = l * l; m < (l + 1) * (l + 1); ++m) d[m] = v;
  }
}

}  // namespace qv
