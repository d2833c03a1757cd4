// Two-centre reference blocks with a third centre k: the attraction of k's
// core charge, the Coulomb field of and exchange with k's core orbitals,
// k's semilocal ECP, the field of k's reference density, their sum, and the
// energy of an atom's reference density in k's potential.
//
//   Vijq     -Q_k <p| 1/|r - R_k| |q>, Q_k = ne + explicit core electrons
//   V0ijcc   2 sum_c (pq|cc);  V0icjc  -sum_c (pc|qc)  (c: core orbitals)
//   V0ijc    sum over 48 radii and harmonics lm <= L_e of
//            4 pi w_r U_l(r) P_p,lm(r) P_q,lm(r), U_l from ecpvr (r^2 U),
//            P the projections of ecp_vrf about R_k
//   Fij0kk   sum_kappa d_kappa [(pq|kappa kappa) - x/2 (p kappa|q kappa)]
// Derivative forms: six arrays, d/dR_i then d/dR_j. Proven by closed forms
// of s functions and central differences (am_reference_test.cpp).
#include <cmath>
#include <cstring>
#include <numbers>

#include "integrals/one_electron/ecp_projection.hpp"
#include "integrals/shell_pairs/pair_list_coulomb.hpp"
#include "models/am/integrals/am_pair_lists.hpp"
#include "models/am/integrals/am_reference.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

constexpr int kShell = 2 * amd::kMaxL + 1;

int64_t block_size(AmEl ei, AmEl ej, int seti, int setj) {
  return int64_t{am::set_size(ei, seti)} * am::set_size(ej, setj);
}

bool has_core_electrons(AmEl e) { return amd::get_i(e, amd::kNcoreEl) != 0; }

// The core-orbital Coulomb (coulomb true) or exchange term.
void core_term(double* out, const double* Ri, const double* Rj, const double* Rk, AmEl ei, AmEl ej, AmEl ek, int seti,
               int setj, int deriv, bool coulomb) {
  const int ni = am::set_size(ei, seti);
  const int64_t size = block_size(ei, ej, seti, setj);
  const int arrays = deriv ? 6 : 1;
  std::memset(out, 0, sizeof(double) * size * arrays);
  if (size == 0) return;
  double* blk = arena_alloc<double>(int64_t{kShell * kShell * kShell * kShell} * (deriv ? 13 : 1));
  am::Shell a, b, c;
  for (int lc = 0; lc <= am::core_lmax(ek); ++lc)
    for (int s = 0; s < am::core_count(ek, lc); ++s) {
      am::core_shell(&c, ek, lc, s);
      const int dc = 2 * lc + 1;
      for (int lj = 0; lj <= am::set_lmax(ej, setj); ++lj) {
        am::set_shell(&b, ej, setj, lj);
        for (int li = 0; li <= am::set_lmax(ei, seti); ++li) {
          am::set_shell(&a, ei, seti, li);
          const int di = 2 * li + 1, dj = 2 * lj + 1;
          // Coulomb: (i j | c c); exchange: (i c | j c).
          const am::PairList bra = coulomb ? am::pair_list(Ri, Rj, a, b, deriv) : am::pair_list(Ri, Rk, a, c, deriv);
          const am::PairList ket = !bra.n    ? am::PairList{}
                                   : coulomb ? am::pair_list(Rk, Rk, c, c, deriv)
                                             : am::pair_list(Rj, Rk, b, c, deriv);
          if (bra.n && ket.n) {
            const int nbra = coulomb ? di * dj : di * dc, nket = coulomb ? dc * dc : dj * dc;
            if (deriv)
              Vaijaklx(blk, bra.rec, ket.rec, bra.n, ket.n, nbra, Threshold(am::kPairThreshold), nket);
            else
              Vaijakl(blk, bra.rec, ket.rec, bra.n, ket.n, nbra, Threshold(am::kPairThreshold), nket);
            const int64_t plane = int64_t{nbra} * nket;
            // Planes of the value, and of d/dR_i, d/dR_j: bra first centre
            // (1-3) and bra second (4-6) for Coulomb, ket first (7-9) for exchange.
            for (int arr = 0; arr < arrays; ++arr) {
              const int src = !deriv ? 0 : arr < 3 ? 1 + arr : (coulomb ? 4 : 7) + arr - 3;
              const double* v = blk + src * plane;
              double* o = out + arr * size;
              for (int q = 0; q < dj; ++q)
                for (int p = 0; p < di; ++p) {
                  double sum = 0.0;
                  for (int m = 0; m < dc; ++m)
                    sum += coulomb ? v[p + di * q + int64_t{nbra} * (m + dc * m)]
                                   : v[p + di * m + int64_t{nbra} * (q + dj * m)];
                  o[li * li + p + int64_t{ni} * (lj * lj + q)] += coulomb ? 2.0 * sum : -sum;
                }
            }
          }
          if (bra.n) arena_free(bra.rec);
        }
      }
    }
  arena_free(blk);
}

}  // namespace

void am_Vijq(double* out, const double* Ri, const double* Rj, const double* Rk, AmEl ei, AmEl ej, AmEl ek, int seti,
             int setj, int deriv) {
  const int ni = am::set_size(ei, seti);
  const int64_t size = block_size(ei, ej, seti, setj);
  const int arrays = deriv ? 6 : 1;
  std::memset(out, 0, sizeof(double) * size * arrays);
  if (size == 0) return;
  const double Q = amd::get_i(ek, amd::kNeTot) + amd::get_i(ek, amd::kNcoreEl);
  double* blk = arena_alloc<double>(int64_t{kShell * kShell} * 7);
  am::Shell a, b;
  for (int lj = 0; lj <= am::set_lmax(ej, setj); ++lj) {
    am::set_shell(&b, ej, setj, lj);
    for (int li = 0; li <= am::set_lmax(ei, seti); ++li) {
      am::set_shell(&a, ei, seti, li);
      const am::PairList L = am::pair_list(Ri, Rj, a, b, deriv);
      if (L.n == 0) continue;
      const int nf = (2 * li + 1) * (2 * lj + 1);
      if (deriv)
        Vaxijq(blk, Rk, L.rec, L.n, nf);
      else
        Vaijq(blk, Rk, L.rec, L.n, nf);
      arena_free(L.rec);
      for (int i = 0; i < nf * 7; ++i) blk[i] *= -Q;
      for (int c = 0; c < arrays; ++c) am::put_block(out + c * size, blk + (deriv ? (c + 1) * nf : 0), li, lj, ni);
    }
  }
  arena_free(blk);
}

void am_V0ijcc(double* out, const double* Ri, const double* Rj, const double* Rk, AmEl ei, AmEl ej, AmEl ek, int seti,
               int setj, int deriv) {
  core_term(out, Ri, Rj, Rk, ei, ej, ek, seti, setj, deriv, true);
}

void am_V0icjc(double* out, const double* Ri, const double* Rj, const double* Rk, AmEl ei, AmEl ej, AmEl ek, int seti,
               int setj, int deriv) {
  core_term(out, Ri, Rj, Rk, ei, ej, ek, seti, setj, deriv, false);
}

void am_V0ijc(double* out, const double* Ri, const double* Rj, const double* Rk, AmEl ei, AmEl ej, AmEl ek, int seti,
              int setj, int deriv) {
  const int ni = am::set_size(ei, seti), nj = am::set_size(ej, setj);
  const int64_t size = int64_t{ni} * nj;
  const int arrays = deriv ? 6 : 1;
  std::memset(out, 0, sizeof(double) * size * arrays);
  const int Le = amd::get_i(ek, amd::kLcore);
  if (size == 0 || Le < 0) return;
  const int nh = (Le + 1) * (Le + 1);
  const int comps = deriv ? 4 : 1;
  // Per radius: the projections of every function of each set, comps x nh x n.
  double* Pi = arena_alloc<double>(int64_t{comps} * nh * (ni + nj) + int64_t{comps} * nh * kShell + nh);
  double* Pj = Pi + int64_t{comps} * nh * ni;
  double* tmp = Pj + int64_t{comps} * nh * nj;
  double* W = tmp + int64_t{comps} * nh * kShell;
  auto project = [&](double* P, int n, const double* R, AmEl e, int set, double r) {
    am::Shell s;
    for (int l = 0; l <= am::set_lmax(e, set); ++l) {
      am::set_shell(&s, e, set, l);
      ecp_vrf(tmp, Rk, R, s.exps, s.coefs, s.n, r, Le, l, deriv ? 1 : 0);
      const int dl = 2 * l + 1;
      for (int c = 0; c < comps; ++c)
        for (int m = 0; m < dl; ++m)
          for (int h = 0; h < nh; ++h) P[c * nh * n + h + int64_t{nh} * (l * l + m)] = tmp[(c * dl + m) * nh + h];
    }
  };
  for (int k = 0; k < kEcpRadialPoints; ++k) {
    double r, w;
    ecprw(&r, &w, k, kEcpRadialPoints);
    for (int l = 0; l <= Le; ++l) {
      double c[amd::kMaxEcpTerms], a[amd::kMaxEcpTerms];
      int32_t n[amd::kMaxEcpTerms];
      const int terms = amd::get_i(ek, amd::kNecp + 4 * l);
      for (int t = 0; t < terms; ++t) {
        n[t] = amd::get_i(ek, amd::kEcpN + 16 * l + 4 * t);
        a[t] = amd::get_d(ek, amd::kEcpB + 32 * l + 8 * t);
        c[t] = amd::get_d(ek, amd::kEcpA + 32 * l + 8 * t);
      }
      double v = 0.0;
      ecpvr(&v, c, a, n, terms, r);
      for (int m = l * l; m < (l + 1) * (l + 1); ++m) W[m] = 4.0 * std::numbers::pi * w * v;
    }
    project(Pi, ni, Ri, ei, seti, r);
    project(Pj, nj, Rj, ej, setj, r);
    // Per output array: the components of the left and right projections
    // (0 the value, 1-3 the derivatives by the function's own centre).
    static constexpr int kValue[1][2] = {{0, 0}};
    static constexpr int kDeriv[6][2] = {{1, 0}, {2, 0}, {3, 0}, {0, 1}, {0, 2}, {0, 3}};
    for (int arr = 0; arr < arrays; ++arr) {
      const int* lr = deriv ? kDeriv[arr] : kValue[0];
      const double* L = Pi + int64_t{lr[0]} * nh * ni;
      const double* R = Pj + int64_t{lr[1]} * nh * nj;
      for (int q = 0; q < nj; ++q)
        for (int p = 0; p < ni; ++p) {
          double s = 0.0;
          for (int h = 0; h < nh; ++h) s += L[h + int64_t{nh} * p] * W[h] * R[h + int64_t{nh} * q];
          out[arr * size + p + int64_t{ni} * q] += s;
        }
    }
  }
  arena_free(Pi);
}

void am_Fij0kk(double* out, const double* Ri, const double* Rj, const double* Rk, AmEl ei, AmEl ej, double x, AmEl ek,
               int seti, int setj, int deriv) {
  const int ni = am::set_size(ei, seti), nj = am::set_size(ej, setj), nk = am::set_size(ek, 0);
  const int64_t size = int64_t{ni} * nj;
  const int arrays = deriv ? 6 : 1;
  std::memset(out, 0, sizeof(double) * size * arrays);
  if (size == 0) return;
  const int64_t big = size * nk * nk;
  const int planes = deriv ? 12 : 1;
  double* d = arena_alloc<double>(nk + 2 * big * planes);
  double* J = d + nk;
  double* K = J + big * planes;
  am_d0i(d, ek);
  am_V0ijkl(J, Ri, Rj, Rk, Rk, ei, ej, ek, ek, seti, setj, 0, 0, deriv, 0, 1, 0, 0);
  if (x != 0.0) am_V0ijkl(K, Ri, Rk, Rj, Rk, ei, ek, ej, ek, seti, 0, setj, 0, deriv, 0, 0, 0, 1);
  // Output array a takes (Coulomb array, exchange array): the value (0, 0);
  // d/dR_i (d/dR_1, d/dR_1); d/dR_j (d/dR_2 of (ij|kk), d/dR_3 of (ik|jk)).
  for (int arr = 0; arr < arrays; ++arr) {
    const int cj = deriv ? arr : 0;
    const int ck = deriv ? (arr < 3 ? arr : arr + 3) : 0;
    for (int q = 0; q < nj; ++q)
      for (int p = 0; p < ni; ++p) {
        double s = 0.0;
        for (int m = 0; m < nk; ++m) {
          double v = J[cj * big + p + ni * (q + int64_t{nj} * (m + int64_t{nk} * m))];
          if (x != 0.0) v -= 0.5 * x * K[ck * big + p + ni * (m + int64_t{nk} * (q + int64_t{nj} * m))];
          s += d[m] * v;
        }
        out[arr * size + p + int64_t{ni} * q] = s;
      }
  }
  arena_free(d);
}

void am_F0ijk(double* out, const double* Ri, const double* Rj, const double* Rk, AmEl ei, AmEl ej, double x, AmEl ek,
              int seti, int setj, int deriv) {
  const int64_t total = block_size(ei, ej, seti, setj) * (deriv ? 6 : 1);
  am_Vijq(out, Ri, Rj, Rk, ei, ej, ek, seti, setj, deriv);
  if (total == 0) return;
  double* t = arena_alloc<double>(total);
  auto add = [&] {
    for (int64_t i = 0; i < total; ++i) out[i] += t[i];
  };
  if (has_core_electrons(ek)) {
    am_V0ijcc(t, Ri, Rj, Rk, ei, ej, ek, seti, setj, deriv);
    add();
    am_V0icjc(t, Ri, Rj, Rk, ei, ej, ek, seti, setj, deriv);
    add();
  }
  if (amd::get_i(ek, amd::kEcp) > 0)
    am_V0ijc(t, Ri, Rj, Rk, ei, ej, ek, seti, setj, deriv);
  else
    am_Vijc(t, Ri, Rj, Rk, ei, ej, ek, seti, setj, deriv);
  add();
  am_Fij0kk(t, Ri, Rj, Rk, ei, ej, x, ek, seti, setj, deriv);
  add();
  arena_free(t);
}

void am_V0q(double* out, const double* Ri, const double* Rk, AmEl ei, AmEl ek, int deriv) {
  const int n = am::set_size(ei, 0);
  const int64_t size = int64_t{n} * n;
  const int arrays = deriv ? 6 : 1;
  double* V = arena_alloc<double>(2 * size * arrays + n);
  double* t = V + size * arrays;
  double* d = t + size * arrays;
  am_d0i(d, ei);
  am_Vijq(V, Ri, Ri, Rk, ei, ei, ek, 0, 0, deriv);
  auto add = [&] {
    for (int64_t i = 0; i < size * arrays; ++i) V[i] += t[i];
  };
  if (has_core_electrons(ek)) {
    am_V0ijcc(t, Ri, Ri, Rk, ei, ei, ek, 0, 0, deriv);
    add();
    am_V0icjc(t, Ri, Ri, Rk, ei, ei, ek, 0, 0, deriv);
    add();
  }
  if (amd::get_i(ek, amd::kEcp) > 0)
    am_V0ijc(t, Ri, Ri, Rk, ei, ei, ek, 0, 0, deriv);
  else
    am_Vijc(t, Ri, Ri, Rk, ei, ei, ek, 0, 0, deriv);
  add();
  // The d/dR_i arrays (0-2) of the derivative form: E depends on R_i through
  // both functions, whose terms are equal on the diagonal.
  for (int c = 0; c < (deriv ? 3 : 1); ++c) {
    double e = 0.0;
    for (int m = 0; m < n; ++m) e += d[m] * V[c * size + m + int64_t{n} * m];
    out[c] = deriv ? 2.0 * e : e;
  }
  arena_free(V);
}

}  // namespace qv
