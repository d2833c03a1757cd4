// Four-index reference arrays of the AM model and the interaction energy of
// two atoms' spherical reference densities.
//
// (12|34) = int phi_p(1) phi_q(1) / r_12 phi_r(2) phi_s(2) over the chosen
// sets of four atoms, element (p,q,r,s) at p + n1 (q + n2 (r + n3 s)); shell
// quadruples with l4 outermost, then l3, l2, l1; the restriction flags keep
// only the quadruples holding the diagonal elements a caller needs. Pair
// lists screened at 1e-20 (pair_lists.hpp), the quartet kernel at 1e-20.
//
// E_ab = sum_mu,nu d_mu d_nu [(mu mu|nu nu) - x/2 (mu nu|mu nu)], d the
// reference occupations ne_l/(2l+1); halved for an atom with itself. The
// tests prove the arrays against the closed form of s functions, the
// exchange symmetries, translation invariance and central differences.
#include <cstring>

#include "integrals/shell_pairs/pair_list_coulomb.hpp"
#include "models/am/integrals/am_pair_lists.hpp"
#include "models/am/integrals/am_reference.hpp"
#include "runtime/arena.hpp"

namespace qv {

void am_V0ijkl(double* out, const double* R1, const double* R2, const double* R3, const double* R4, AmEl e1, AmEl e2,
               AmEl e3, AmEl e4, int set1, int set2, int set3, int set4, int deriv, int r12, int r34, int r13,
               int r24) {
  const int n1 = am::set_size(e1, set1), n2 = am::set_size(e2, set2);
  const int n3 = am::set_size(e3, set3), n4 = am::set_size(e4, set4);
  const int64_t size = int64_t{n1} * n2 * n3 * n4;
  const int arrays = deriv ? 12 : 1;
  if (size == 0) return;
  std::memset(out, 0, sizeof(double) * size * arrays);
  constexpr int kMaxShell = 2 * amd::kMaxL + 1;
  double* blk = arena_alloc<double>(int64_t{kMaxShell * kMaxShell * kMaxShell * kMaxShell} * (deriv ? 13 : 1));
  am::Shell s1, s2, s3, s4;
  for (int l4 = 0; l4 <= am::set_lmax(e4, set4); ++l4) {
    am::set_shell(&s4, e4, set4, l4);
    for (int l3 = 0; l3 <= am::set_lmax(e3, set3); ++l3) {
      if (r34 && l3 != l4) continue;
      am::set_shell(&s3, e3, set3, l3);
      for (int l2 = 0; l2 <= am::set_lmax(e2, set2); ++l2) {
        if (r24 && l2 != l4) continue;
        am::set_shell(&s2, e2, set2, l2);
        for (int l1 = 0; l1 <= am::set_lmax(e1, set1); ++l1) {
          if ((r12 && l1 != l2) || (r13 && l1 != l3)) continue;
          am::set_shell(&s1, e1, set1, l1);
          const am::PairList bra = am::pair_list(R1, R2, s1, s2, deriv);
          const am::PairList ket = bra.n ? am::pair_list(R3, R4, s3, s4, deriv) : am::PairList{};
          if (bra.n && ket.n) {
            const int d1 = 2 * l1 + 1, d2 = 2 * l2 + 1, d3 = 2 * l3 + 1, d4 = 2 * l4 + 1;
            const int nbra = d1 * d2, nket = d3 * d4;
            if (deriv)
              Vaijaklx(blk, bra.rec, ket.rec, bra.n, ket.n, nbra, Threshold(am::kPairThreshold), nket);
            else
              Vaijakl(blk, bra.rec, ket.rec, bra.n, ket.n, nbra, Threshold(am::kPairThreshold), nket);
            const int64_t plane = int64_t{nbra} * nket;
            for (int c = 0; c < arrays; ++c) {
              const double* b = blk + (deriv ? (c + 1) * plane : 0);
              double* o = out + c * size;
              for (int d = 0; d < d4; ++d)
                for (int g = 0; g < d3; ++g)
                  for (int f = 0; f < d2; ++f)
                    for (int a = 0; a < d1; ++a)
                      o[l1 * l1 + a + n1 * (l2 * l2 + f + int64_t{n2} * (l3 * l3 + g + int64_t{n3} * (l4 * l4 + d)))] =
                          b[a + d1 * f + int64_t{nbra} * (g + d3 * d)];
            }
          }
          if (bra.n) arena_free(bra.rec);
        }
      }
    }
  }
  arena_free(blk);
}

void am_V00(double* out, const double* Ra, const double* Rb, AmEl ea, AmEl eb, int deriv, double x) {
  const int na = am::set_size(ea, 0), nb = am::set_size(eb, 0);
  const int64_t size = int64_t{na} * na * nb * nb;
  const int arrays = deriv ? 12 : 1;
  double* d = arena_alloc<double>(na + nb + 2 * size * arrays);
  double* da = d;
  double* db = d + na;
  double* J = db + nb;
  double* K = J + size * arrays;
  am_d0i(da, ea);
  am_d0i(db, eb);
  am_V0ijkl(J, Ra, Ra, Rb, Rb, ea, ea, eb, eb, 0, 0, 0, 0, deriv, 1, 1, 0, 0);
  if (x != 0.0) am_V0ijkl(K, Ra, Rb, Ra, Rb, ea, eb, ea, eb, 0, 0, 0, 0, deriv, 0, 0, 1, 1);
  // Array c of the derivative form is d/dR_1 (x, y, z) for c = 0, 1, 2.
  const int values = deriv ? 3 : 1;
  for (int c = 0; c < values; ++c) {
    double e = 0.0;
    for (int nu = 0; nu < nb; ++nu)
      for (int mu = 0; mu < na; ++mu) {
        double v = J[c * size + mu + na * (mu + int64_t{na} * (nu + int64_t{nb} * nu))];
        if (x != 0.0) v -= 0.5 * x * K[c * size + mu + na * (nu + int64_t{nb} * (mu + int64_t{na} * nu))];
        e += da[mu] * db[nu] * v;
      }
    if (deriv)
      out[c] = 2.0 * e;
    else
      out[0] = Ra == Rb ? 0.5 * e : e;
  }
  arena_free(d);
}

}  // namespace qv
