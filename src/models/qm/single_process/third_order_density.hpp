// The third-order density of three orbital rotations under exp(K) against
// a Fock-like pair, for the second derivatives of models whose conditions
// on the orbitals are stationarity conditions (a corrected SCF, the
// orbitals of a fixed matrix).
#pragma once

#include <cstdint>
#include <vector>

#include "models/qm/single_process/response_solver.hpp"
#include "models/qm/single_process/rotation_space.hpp"

namespace qv {

// The third derivative tr(F D3(A, B, C)) of the densities of the orbitals
// C exp(aKa + bKb + cKc) at zero, summed over the orbital-basis pairs
// (F, N) of the run: unrestricted (C_a'(F + Fs)C_a, alpha occupations) and
// (C_b'(F - Fs)C_b, beta); restricted (C'FC, 2 closed + 1 open) and
// (C'FsC, 1 open), one generator for both. With the ad expansion of
// exp(K) N exp(-K), D3 is the sum over the orders of [a, [b, [c, N]]] / 6,
// and tr(F [a, Y]) = tr([F, a] Y).
class ThirdOrderDensity {
 public:
  using Vec = std::vector<double>;
  ThirdOrderDensity(const double* F, const double* Fs, const double* C, const VoSpace& s) : s_(s), n_(s.n) {
    const int64_t nn = int64_t{n_} * n_;
    Fmo_.assign(2 * nn, 0.0);
    qm_vo_fock_mo(Fmo_.data(), F, Fs, C, s);
    N_.assign(2 * n_, 0.0);
    if (s.rhf) {
      for (int i = 0; i < s.nc; ++i) N_[i] = 2.0;
      for (int i = s.nc; i < s.nc + s.ns; ++i) N_[i] = 1.0, N_[n_ + i] = 1.0;
    } else {
      for (int i = 0; i < s.na; ++i) N_[i] = 1.0;
      for (int i = 0; i < s.nb; ++i) N_[n_ + i] = 1.0;
    }
  }
  // The generators of a rotation vector, one n x n matrix (column-major) per
  // orbital set: K(u, l) = p(l, u) = -K(l, u).
  Vec generators(const double* p) const {
    const int n = n_;
    const int64_t nn = int64_t{n} * n;
    Vec K((s_.rhf ? 1 : 2) * nn, 0.0);
    auto put = [&](double* k, int l0, int nl, int u0, int nu, const double* b) {
      for (int i = 0; i < nl; ++i)
        for (int a = 0; a < nu; ++a) {
          k[(u0 + a) + int64_t{n} * (l0 + i)] += b[i * nu + a];
          k[(l0 + i) + int64_t{n} * (u0 + a)] -= b[i * nu + a];
        }
    };
    if (s_.rhf) {
      put(K.data(), 0, s_.nc, s_.nc, s_.ns, p);
      put(K.data(), 0, s_.nc, s_.nc + s_.ns, s_.nv, p + int64_t{s_.nc} * s_.ns);
      put(K.data(), s_.nc, s_.ns, s_.nc + s_.ns, s_.nv, p + int64_t{s_.nc} * (s_.ns + s_.nv));
    } else {
      put(K.data(), 0, s_.na, s_.na, n - s_.na, p);
      put(K.data() + nn, 0, s_.nb, s_.nb, n - s_.nb, p + int64_t{s_.na} * (n - s_.na));
    }
    return K;
  }
  // T(j, k) = tr(F D3(X, U_j, U_k)) for every pair (generators() of X and
  // of each U_j; T full K x K, column-major). The six orders reduce to
  // traces of per-vector products: with FA = [F, a] and aN = [a, N],
  // tr([[F, a], b] [c, N]) = tr([FA, b] cN) and tr([[F, b], c] XN) =
  // tr(c [XN, FB]).
  Vec table(const Vec& KX, const std::vector<Vec>& KU) const {
    const int n = n_, K = static_cast<int>(KU.size());
    const int64_t nn = int64_t{n} * n;
    Vec T(int64_t{K} * K, 0.0), FX(nn), XN(nn), FU(nn);
    std::vector<Vec> M1(K, Vec(nn)), M2(K, Vec(nn)), Q(K, Vec(nn)), UN(K, Vec(nn));
    auto trace = [n](const double* a, const double* b) {  // tr(a b)
      double t = 0.0;
      for (int q = 0; q < n; ++q)
        for (int p = 0; p < n; ++p) t += a[p + int64_t{n} * q] * b[q + int64_t{n} * p];
      return t;
    };
    for (int pair = 0; pair < 2; ++pair) {
      const int set = s_.rhf ? 0 : pair;
      const double* Fm = Fmo_.data() + pair * nn;
      const double* N = N_.data() + pair * n;
      auto withN = [&](double* out, const double* c) {  // [c, N]
        for (int q = 0; q < n; ++q)
          for (int p = 0; p < n; ++p) out[p + int64_t{n} * q] = c[p + int64_t{n} * q] * (N[q] - N[p]);
      };
      const double* x = KX.data() + set * nn;
      commutator(FX.data(), Fm, x);
      withN(XN.data(), x);
      for (int j = 0; j < K; ++j) {
        const double* u = KU[j].data() + set * nn;
        commutator(FU.data(), Fm, u);
        commutator(M1[j].data(), FX.data(), u);
        commutator(M2[j].data(), FU.data(), x);
        commutator(Q[j].data(), XN.data(), FU.data());
        withN(UN[j].data(), u);
      }
      for (int k = 0; k < K; ++k) {
        const double* uk = KU[k].data() + set * nn;
        for (int j = 0; j <= k; ++j) {
          const double* uj = KU[j].data() + set * nn;
          const double t = trace(M1[j].data(), UN[k].data()) + trace(M1[k].data(), UN[j].data()) +
                           trace(M2[j].data(), UN[k].data()) + trace(M2[k].data(), UN[j].data()) +
                           trace(uk, Q[j].data()) + trace(uj, Q[k].data());
          T[j + int64_t{K} * k] += t / 6.0;
        }
      }
    }
    return T;
  }

 private:
  void commutator(double* out, const double* x, const double* y) const {
    const int n = n_;
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        double t = 0.0;
        for (int k = 0; k < n; ++k)
          t += x[i + int64_t{n} * k] * y[k + int64_t{n} * j] - y[i + int64_t{n} * k] * x[k + int64_t{n} * j];
        out[i + int64_t{n} * j] = t;
      }
  }
  VoSpace s_;
  int n_;
  Vec Fmo_, N_;
};

}  // namespace qv
