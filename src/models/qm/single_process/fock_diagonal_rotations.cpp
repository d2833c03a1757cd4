// Rotation-space kernels of the one-matrix models. With M_pq = c_p' M c_q
// and w_pq = (c_p' W_q + W_p' c_q) / 2:
//   Y_sc(i,t) += A_ti - B_ti + c_t'W_i - W_t'c_i,
//   Y_vc(i,a) += 2 A_ai + c_a'W_i - W_a'c_i,
//   Y_vs(t,a) += A_at + B_at + c_a'W_t - W_a'c_t;
//   X = -Y / (e_upper - e_lower), the closed-virtual block halved;
// a rotation moves every lower orbital along the upper one and the upper
// back; the gradient change under a rotation uses the blocks of blocks().
// Tests: tests/models/qm/single_process/fock_diagonal_rotations_test.cpp.
#include "models/qm/single_process/fock_diagonal_rotations.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

using Vec = std::vector<double>;

// Rotation-vector layout used by the four kernels below: closed-open pairs first, then
// closed-virtual, then open-virtual, with the upper orbital running fastest inside each block. L
// is the length of one vector, so set k starts at k L.
struct Space {
  int n, nc, ns, nv;
  int64_t L, osc, ovc, ovs;  // block offsets
};
// Example: na = 3, nb = 2, n = 6 gives nc = 2, ns = 1, nv = 3, hence ovc = 2, ovs = 8 and L = 11.
// With na = nb the two open blocks are empty and ovc = ovs - nc nv = 0.
Space space(int na, int nb, int n) {
  Space s;
  s.n = n, s.nc = std::min(na, nb), s.ns = std::abs(na - nb), s.nv = n - s.nc - s.ns;
  s.osc = 0, s.ovc = int64_t{s.nc} * s.ns, s.ovs = s.ovc + int64_t{s.nc} * s.nv;
  s.L = s.ovs + int64_t{s.ns} * s.nv;
  return s;
}

// The orbital matrix c_p' M c_q (full n x n) of a packed M.
Vec orbital(const double* M, const double* C, int n) {
  Vec T(static_cast<size_t>(n) * n, 0.0), R(T.size(), 0.0);
  for (int q = 0; q < n; ++q)
    for (int i = 0; i < n; ++i) {
      double x = 0.0;
      for (int j = 0; j < n; ++j) x += M[packed_index(i, j)] * C[int64_t{q} * n + j];
      T[i + int64_t{n} * q] = x;
    }
  for (int q = 0; q < n; ++q)
    for (int p = 0; p < n; ++p) {
      double x = 0.0;
      for (int i = 0; i < n; ++i) x += C[int64_t{p} * n + i] * T[i + int64_t{n} * q];
      R[p + int64_t{n} * q] = x;
    }
  return R;
}

// g_pq = c_p' W_q (full), so that c_p'W_q - W_p'c_q = g_pq - g_qp.
Vec overlap(const double* W, const double* C, int n) {
  Vec g(static_cast<size_t>(n) * n, 0.0);
  for (int q = 0; q < n; ++q)
    for (int p = 0; p < n; ++p) {
      double x = 0.0;
      for (int i = 0; i < n; ++i) x += C[int64_t{p} * n + i] * W[int64_t{q} * n + i];
      g[p + int64_t{n} * q] = x;
    }
  return g;
}

}  // namespace

// X is overwritten, not accumulated. Each element is formed from the Y element at the same place
// alone, so X and Y may be the same array.
void qm_XF_1p(double* X, const double* Y, const double* e, int na, int nb, int n, int K) {
  const Space s = space(na, nb, n);
  const int c0 = 0, s0 = s.nc, v0 = s.nc + s.ns;
  // A pair of equal orbital energies has no first-order rotation (its
  // quotient would be 0/0 or infinite): it is left at zero and counted.
  int64_t skipped = 0;
  // The count runs over all K sets, and the energies are shared by them, so one equal pair counts
  // K times. The test is for exact equality only.
  auto quotient = [&skipped](double y, double d) {
    if (d == 0.0) {
      ++skipped;
      return 0.0;
    }
    return -y / d;
  };
  for (int k = 0; k < K; ++k) {
    double* x = X + k * s.L;
    const double* y = Y + k * s.L;
    for (int i = 0; i < s.nc; ++i)
      for (int t = 0; t < s.ns; ++t) x[s.osc + i * s.ns + t] = quotient(y[s.osc + i * s.ns + t], e[s0 + t] - e[c0 + i]);
    // The closed-virtual gradient carries the factor 2 of the doubly filled orbital, which the 0.5
    // takes out again. Example: y = 0.16, e_i = -0.5, e_a = 0.3 gives x = -0.08 / 0.8 = -0.1.
    for (int i = 0; i < s.nc; ++i)
      for (int a = 0; a < s.nv; ++a)
        x[s.ovc + i * s.nv + a] = quotient(0.5 * y[s.ovc + i * s.nv + a], e[v0 + a] - e[c0 + i]);
    for (int t = 0; t < s.ns; ++t)
      for (int a = 0; a < s.nv; ++a) x[s.ovs + t * s.nv + a] = quotient(y[s.ovs + t * s.nv + a], e[v0 + a] - e[s0 + t]);
  }
  if (skipped > 0)
    std::printf(" qm_XF_1p: %lld rotations between orbitals of equal energies skipped\n",
                static_cast<long long>(skipped));
}

// The weights of A are the differences in occupation between lower and upper orbital (2 - 1, 2 -
// 0, 1 - 0), those of B the differences in open-shell occupation (-1, 0, +1). Y is added to, so
// the caller sets its starting value.
void qm_FYx_1p(double* Y, const double* A, const double* B, const double* W, const double* C, int na, int nb, int n,
               int K) {
  const Space s = space(na, nb, n);
  const int s0 = s.nc, v0 = s.nc + s.ns;
  const int64_t np = packed_size(n), nn = int64_t{n} * n;
  const bool open = s.ns > 0;
  for (int k = 0; k < K; ++k) {
    double* y = Y + k * s.L;
    Vec a = A ? orbital(A + k * np, C, n) : Vec(nn, 0.0);
    // B enters only the two blocks with an open orbital, so its transformation is skipped when
    // there is none.
    Vec b = (B && open) ? orbital(B + k * np, C, n) : Vec(nn, 0.0);
    Vec g = W ? overlap(W + k * nn, C, n) : Vec(nn, 0.0);
    auto m = [n](const Vec& v, int p, int q) { return v[p + int64_t{n} * q]; };
    // A rotation adds x c_p to c_q and -x c_q to c_p, so only this antisymmetric difference
    // survives; the symmetric part would change the orbitals' orthonormality.
    auto wd = [&](int p, int q) { return m(g, p, q) - m(g, q, p); };  // c_p'W_q - W_p'c_q
    for (int i = 0; i < s.nc; ++i)
      for (int t = 0; t < s.ns; ++t) y[s.osc + i * s.ns + t] += m(a, s0 + t, i) - m(b, s0 + t, i) + wd(s0 + t, i);
    for (int i = 0; i < s.nc; ++i)
      for (int x = 0; x < s.nv; ++x) y[s.ovc + i * s.nv + x] += 2.0 * m(a, v0 + x, i) + wd(v0 + x, i);
    for (int t = 0; t < s.ns; ++t)
      for (int x = 0; x < s.nv; ++x)
        y[s.ovs + t * s.nv + x] += m(a, v0 + x, s0 + t) + m(b, v0 + x, s0 + t) + wd(v0 + x, s0 + t);
  }
}

// Cx is needed even when only densities are wanted, because they are built from it. It is cleared
// here, while Px and Psx keep what they hold.
void qm_DCx_1p(double* Px, double* Psx, double* Cx, const double* X, const double* C, int na, int nb, int n, int K) {
  const Space s = space(na, nb, n);
  const int s0 = s.nc, v0 = s.nc + s.ns;
  const int64_t np = packed_size(n), nn = int64_t{n} * n;
  for (int k = 0; k < K; ++k) {
    const double* x = X + k * s.L;
    double* D = Cx + k * nn;
    std::fill_n(D, nn, 0.0);
    // Reads the unrotated C and writes D, so the result stays linear in X and does not depend on
    // the order of the blocks. The paired calls with v and -v keep the orbitals orthonormal to
    // first order.
    auto move = [&](int to, int from, double f) {  // c_to' += f c_from
      for (int i = 0; i < n; ++i) D[int64_t{to} * n + i] += f * C[int64_t{from} * n + i];
    };
    for (int i = 0; i < s.nc; ++i)
      for (int t = 0; t < s.ns; ++t) {
        const double v = x[s.osc + i * s.ns + t];
        move(i, s0 + t, v), move(s0 + t, i, -v);
      }
    for (int i = 0; i < s.nc; ++i)
      for (int a = 0; a < s.nv; ++a) {
        const double v = x[s.ovc + i * s.nv + a];
        move(i, v0 + a, v), move(v0 + a, i, -v);
      }
    for (int t = 0; t < s.ns; ++t)
      for (int a = 0; a < s.nv; ++a) {
        const double v = x[s.ovs + t * s.nv + a];
        move(s0 + t, v0 + a, v), move(v0 + a, s0 + t, -v);
      }
    // Must run after all three blocks have been gathered in D. For a closed-open rotation v the
    // closed orbital gives 2v and the open one -v, so Px changes by v (c_i c_t' + c_t c_i') and
    // Psx by -v times the same.
    auto add = [&](double* P, int p, double w) {
      const double* c = C + int64_t{p} * n;
      const double* d = D + int64_t{p} * n;
      for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j) P[packed_index(i, j)] += w * (c[i] * d[j] + d[i] * c[j]);
    };
    for (int i = 0; i < s.nc; ++i)
      if (Px) add(Px + k * np, i, 2.0);
    for (int t = s0; t < v0; ++t) {
      if (Px) add(Px + k * np, t, 1.0);
      if (Psx) add(Psx + k * np, t, 1.0);
    }
  }
}

// The blocks of perturbation k are transformed once and then applied to all M rotations. Results
// are added to H, with m running faster than k.
void qm_FYxx_1p(double* H, const double* X, const double* A, const double* B, const double* W, const double* C, int na,
                int nb, int n, int M, int K) {
  const Space s = space(na, nb, n);
  const int nc = s.nc, ns = s.ns, nv = s.nv, s0 = nc, v0 = nc + ns;
  const int64_t np = packed_size(n), nn = int64_t{n} * n;
  for (int k = 0; k < K; ++k) {
    const Vec a = A ? orbital(A + k * np, C, n) : Vec(nn, 0.0);
    const Vec b = B ? orbital(B + k * np, C, n) : Vec(nn, 0.0);
    Vec w(nn, 0.0);
    if (W) {
      const Vec g = overlap(W + k * nn, C, n);
      // Only the symmetric part of the coefficient gradient acts here; after this step w, like a
      // and b, may be read with its indices in either order.
      for (int p = 0; p < n; ++p)
        for (int q = 0; q < n; ++q) w[p + int64_t{n} * q] = 0.5 * (g[p + int64_t{n} * q] + g[q + int64_t{n} * p]);
    }
    auto m = [n](const Vec& v, int p, int q) { return v[p + int64_t{n} * q]; };
    auto O = [&](int j, int i) { return m(a, j, i) + 0.5 * m(w, j, i); };
    auto O1 = [&](int j, int i) { return m(a, j, i) - m(b, j, i) + m(w, j, i); };
    auto S = [&](int t, int u) { return m(a, t, u) + m(b, t, u) + m(w, t, u); };
    auto S1 = [&](int t, int u) { return m(a, t, u) - m(b, t, u) - m(w, t, u); };
    auto V = [&](int x, int y) { return m(a, x, y) - 0.5 * m(w, x, y); };
    auto V1 = [&](int x, int y) { return m(a, x, y) + m(b, x, y) - m(w, x, y); };
    // T is the mean of the closed form 2 O and the open form S: (2a + w + a + b + w) / 2 = 1.5a +
    // 0.5b + w. U is likewise the mean of 2 V and S1, and Z is half of V1 - O1, where a cancels.
    auto T = [&](int t, int i) { return 1.5 * m(a, t, i) + 0.5 * m(b, t, i) + m(w, t, i); };
    auto U = [&](int x, int t) { return 1.5 * m(a, x, t) - 0.5 * m(b, x, t) - m(w, x, t); };
    auto Z = [&](int x, int i) { return m(b, x, i) - m(w, x, i); };
    for (int mm = 0; mm < M; ++mm) {
      const double* x = X + mm * s.L;
      double* h = H + (int64_t{k} * M + mm) * s.L;
      auto xsc = [&](int i, int t) { return x[s.osc + i * ns + t]; };
      auto xvc = [&](int i, int y) { return x[s.ovc + i * nv + y]; };
      auto xvs = [&](int t, int y) { return x[s.ovs + t * nv + y]; };
      // With A diagonal in the orbital energies and no B or W this reduces to 2 (e_a - e_i) x, the
      // inverse of qm_XF_1p: x = -0.1 over a gap of 0.8 gives -0.16, which cancels y = 0.16.
      for (int i = 0; i < nc; ++i)
        for (int y = 0; y < nv; ++y) {
          double r = 0.0;
          for (int z = 0; z < nv; ++z) r += 2.0 * V(v0 + y, v0 + z) * xvc(i, z);
          for (int j = 0; j < nc; ++j) r -= 2.0 * O(j, i) * xvc(j, y);
          for (int t = 0; t < ns; ++t) r += U(v0 + y, s0 + t) * xsc(i, t) - T(s0 + t, i) * xvs(t, y);
          h[s.ovc + i * nv + y] += r;
        }
      for (int i = 0; i < nc; ++i)
        for (int t = 0; t < ns; ++t) {
          double r = 0.0;
          for (int u = 0; u < ns; ++u) r += S1(s0 + t, s0 + u) * xsc(i, u);
          for (int j = 0; j < nc; ++j) r -= O1(j, i) * xsc(j, t);
          // The map from X to H is symmetric: U here mirrors the U term of the closed-virtual
          // block, and Z returns in the open-virtual block. A change of sign or factor in one
          // needs the same change in its partner.
          for (int y = 0; y < nv; ++y) r += -Z(v0 + y, i) * xvs(t, y) + U(v0 + y, s0 + t) * xvc(i, y);
          h[s.osc + i * ns + t] += r;
        }
      for (int t = 0; t < ns; ++t)
        for (int y = 0; y < nv; ++y) {
          double r = 0.0;
          for (int z = 0; z < nv; ++z) r += V1(v0 + y, v0 + z) * xvs(t, z);
          for (int u = 0; u < ns; ++u) r -= S(s0 + u, s0 + t) * xvs(u, y);
          // The T term mirrors the one in the closed-virtual block, the Z term the one in the
          // closed-open block.
          for (int i = 0; i < nc; ++i) r += -Z(v0 + y, i) * xsc(i, t) - T(s0 + t, i) * xvc(i, y);
          h[s.ovs + t * nv + y] += r;
        }
    }
  }
}

}  // namespace qv
