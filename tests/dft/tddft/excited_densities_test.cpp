// The excited-state density chain against its closed forms written out
// element by element: for generic orthonormal orbitals, a generic state
// vector, response matrices and response solution, the right-hand side R,
// the energy-weighted density over the basis and the relaxed densities
// must equal
//   R = 1/2 Cv^T G2 Co + Kvv XpY - XpY Koo + 2 Cv^T K[T] Co,
//   W_vv = 1/4 (XpY Gm^T + Gm XpY^T) - 1/2 (e_a + e_b) T_ab,
//   W_oo = 1/4 (XpY^T Gm + Gm^T XpY) - 1/2 (e_i + e_j) T_ij
//          - 1/4 Co^T G2 Co - Co^T K[P] Co - e_i delta_ij,
//   W_vo = -1/2 XpY Koo - 1/2 Z_ai e_i,  P = T + Z/2 (vo),
// closed shell (twice alpha) and separate spins; T is traceless and the
// relaxed density counts the electrons.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "dft/tddft/excited_densities.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {
namespace {

// Deterministic values in [-1, 1] that repeat on every run. The quadratic term keeps the phase
// step changing with k, so elements do not fall into a regular pattern that could hide a swapped
// index.
double ripple(double seed, int64_t k) { return std::sin(seed + 0.61 * k + 0.017 * k * k); }

// Gram-Schmidt under the plain dot product, with no overlap matrix; orbital k is contiguous at k
// n. The 2.0 added at m == k pulls each column towards its own axis, which helps to keep the
// remainder well away from zero before the division by its norm.
std::vector<double> orthonormal_columns(int n, double seed) {
  std::vector<double> C(int64_t{n} * n);
  for (int k = 0; k < n; ++k) {
    double* c = C.data() + int64_t{k} * n;
    for (int m = 0; m < n; ++m) c[m] = ripple(seed + k, m) + (m == k ? 2.0 : 0.0);
    // The coefficient s is taken from the already reduced c, not from the starting column, which
    // loses less orthogonality to rounding. The column is normalised only after all earlier ones
    // are projected out.
    for (int j = 0; j < k; ++j) {
      const double* b = C.data() + int64_t{j} * n;
      double s = 0.0;
      for (int m = 0; m < n; ++m) s += b[m] * c[m];
      for (int m = 0; m < n; ++m) c[m] -= s * b[m];
    }
    double s = 0.0;
    for (int m = 0; m < n; ++m) s += c[m] * c[m];
    for (int m = 0; m < n; ++m) c[m] /= std::sqrt(s);
  }
  return C;
}

// Index into the row-wise lower triangle, the same for either order of arguments: pk(1, 2) = pk(2,
// 1) = 2 * 3 / 2 + 1 = 4.
int64_t pk(int i, int j) { return i >= j ? int64_t{i} * (i + 1) / 2 + j : int64_t{j} * (j + 1) / 2 + i; }

// A generic symmetric matrix, packed.
std::vector<double> symmetric(int n, double seed) {
  std::vector<double> S(int64_t{n} * (n + 1) / 2);
  for (int64_t k = 0; k < static_cast<int64_t>(S.size()); ++k) S[k] = ripple(seed, k);
  return S;
}

class ExcitedDensities : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }
  static void put(const char* name, const std::vector<double>& v) {
    disk_alloc(name, 8 * static_cast<int64_t>(v.size()));
    disk_write(name, 0, v.data(), 8 * static_cast<int64_t>(v.size()));
  }
  // Overwrites from offset 0 without allocating, so put must have made the record first. The test
  // uses it to pass a new response matrix under an unchanged name.
  static void set(const char* name, const std::vector<double>& v) {
    disk_write(name, 0, v.data(), 8 * static_cast<int64_t>(v.size()));
  }
  static std::vector<double> get(const char* name, int64_t count) {
    std::vector<double> v(count);
    disk_read(name, 0, v.data(), 8 * count);
    return v;
  }
};

// B^T S A over the basis of a packed S, B and A columns of C (orbital k at C + k N).
double sandwich(const std::vector<double>& C, const std::vector<double>& S, int N, int p, int q) {
  double s = 0.0;
  for (int m = 0; m < N; ++m)
    for (int n = 0; n < N; ++n) s += C[int64_t{p} * N + m] * S[pk(m, n)] * C[int64_t{q} * N + n];
  return s;
}

TEST_F(ExcitedDensities, ChainEqualsClosedForms) {
  struct Case {
    int closed, na, nb;
  };
  for (const Case c : {Case{1, 3, 3}, Case{0, 3, 2}}) {
    const int N = 7;
    const double w = 0.43;
    const int64_t t = int64_t{N} * (N + 1) / 2;
    // Number of occupied-virtual pairs, the beta block following the alpha one. With N = 7 the
    // closed case has 3 * 4 = 12, the open one 12 + 2 * 5 = 22.
    const int64_t La = int64_t{c.na} * (N - c.na), L = La + (c.closed != 0 ? 0 : int64_t{c.nb} * (N - c.nb));
    const int spins = c.closed != 0 ? 1 : 2;
    std::vector<double> C[2] = {orthonormal_columns(N, 0.3), orthonormal_columns(N, 1.9)};
    std::vector<double> e[2] = {std::vector<double>(N), std::vector<double>(N)};
    // Energies rise with k, so every virtual-occupied gap is positive, as the square roots below
    // require. The smallest alpha gap is e[3] - e[2] = 0.10 + 0.32 = 0.42.
    for (int s = 0; s < 2; ++s)
      for (int k = 0; k < N; ++k) e[s][k] = -1.1 + 0.2 * s + 0.37 * k + 0.01 * k * k;
    std::vector<double> x(L), Z(L);
    for (int64_t k = 0; k < L; ++k) {
      x[k] = ripple(4.1, k);
      Z[k] = ripple(7.3, k);
    }
    // Arbitrary symmetric matrices, not built from any density or functional: each term of the
    // closed forms can then be checked on its own, whatever the real kernel would give.
    std::vector<double> G2[2], K1[2], KT[2], KP[2];
    for (int s = 0; s < 2; ++s) {
      G2[s] = symmetric(N, 1.0 + s);
      K1[s] = symmetric(N, 2.0 + s);
      KT[s] = symmetric(N, 3.0 + s);
      KP[s] = symmetric(N, 5.0 + s);
    }
    put("Ca", C[0]);
    put("Cb", C[1]);
    put("ea", e[0]);
    put("eb", e[1]);
    put("XI", x);
    put("Z", Z);
    // Filled with 9.0 rather than zero, so that a result added to old contents, or a compared
    // element left unwritten, shows up as a mismatch.
    put("Y", std::vector<double>(L, 9.0));
    for (const char* r : {"Da", "Db", "Wa", "Wb", "Ya", "Yb", "W", "D", "Pa", "Pb"})
      put(r, std::vector<double>(t, 9.0));
    const TdOrbitals o{"Ca", "Cb", "ea", "eb"};
    // Start of the chain, whose calls share Da/Db, Wa/Wb and Y. At this point Da/Db hold T alone,
    // without the ground-state occupation, so the trace is zero: the virtual block gains what the
    // occupied block loses.
    tddfDoo("Da", "Db", "Wa", "Wb", o, "XI", N, c.na, c.nb, c.closed, w);
    for (int s = 0; s < spins; ++s) {
      const std::vector<double> T = get(s == 0 ? "Da" : "Db", t);
      double trace = 0.0;
      for (int k = 0; k < N; ++k) trace += T[pk(k, k)];
      EXPECT_NEAR(trace, 0.0, 1e-13);
    }
    set("Ya", G2[0]);
    set("Yb", G2[1]);
    // The first of three contributions to Y, so it has to replace the 9.0 fill while the next two
    // add. G2 enters both R and W_oo, and both parts must be taken here, before Ya/Yb are
    // overwritten with K1.
    tddfF3("Ya", "Yb", o, "Wa", "Wb", "Y", N, c.na, c.nb, c.closed);
    set("Ya", K1[0]);
    set("Yb", K1[1]);
    tddfF2("Ya", "Yb", o, "Wa", "Wb", "Y", "XI", N, c.na, c.nb, c.closed);
    set("Ya", KT[0]);
    set("Yb", KT[1]);
    tddfF1("Ya", "Yb", o, "Y", N, c.na, c.nb, c.closed);
    const std::vector<double> R = get("Y", L);
    // Z enters only after R has been read, as it would be the solution for that right-hand side;
    // here it is generic. The energy-weighted part is completed by tddfWoo with K[P], and only
    // then taken to the basis.
    tddfDvo("Da", "Db", "Wa", "Wb", o, "Z", N, c.na, c.nb, c.closed);
    set("Ya", KP[0]);
    set("Yb", KP[1]);
    tddfWoo("Ya", "Yb", o, "Wa", "Wb", N, c.na, c.nb, c.closed);
    tddfWnn("W", o, "Wa", "Wb", N, c.na, c.nb, c.closed);
    tddfDnn("D", "Pa", "Pb", o, "Da", "Db", N, c.na, c.nb, c.closed);
    const std::vector<double> Wao = get("W", t), Dao = get("D", t);

    std::vector<double> Wref(int64_t{N} * N, 0.0), Dref(int64_t{N} * N, 0.0);
    for (int s = 0; s < spins; ++s) {
      const int no = s == 0 ? c.na : c.nb, nv = N - no;
      const int64_t at = s == 0 ? 0 : La;
      const std::vector<double>& Cs = C[s];
      const std::vector<double>& es = e[s];
      auto d = [&](int a, int i) { return es[no + a] - es[i]; };
      // xp is X+Y and xm is X-Y, both from the one stored vector x. Hence gm = x (d^2 - w^2) /
      // sqrt(d), which changes sign where the gap passes w: for d = 0.42 the bracket is 0.1764 -
      // 0.1849 = -0.0085.
      auto xp = [&](int a, int i) { return std::sqrt(d(a, i)) * x[at + int64_t{i} * nv + a]; };
      auto xm = [&](int a, int i) { return w * x[at + int64_t{i} * nv + a] / std::sqrt(d(a, i)); };
      auto gm = [&](int a, int i) { return d(a, i) * xp(a, i) - w * xm(a, i); };
      auto z = [&](int a, int i) { return Z[at + int64_t{i} * nv + a]; };
      auto koo = [&](int i, int j) { return sandwich(Cs, K1[s], N, i, j); };
      for (int i = 0; i < no; ++i)
        for (int a = 0; a < nv; ++a) {
          double r = 0.5 * sandwich(Cs, G2[s], N, no + a, i) + 2.0 * sandwich(Cs, KT[s], N, no + a, i);
          for (int b = 0; b < nv; ++b) r += sandwich(Cs, K1[s], N, no + a, no + b) * xp(b, i);
          for (int j = 0; j < no; ++j) r -= xp(a, j) * koo(j, i);
          EXPECT_NEAR(R[at + int64_t{i} * nv + a], r, 1e-12) << c.closed << " R " << s << " " << i << " " << a;
        }
      // Orbital-space P and W, full.
      std::vector<double> P(int64_t{N} * N, 0.0), W(int64_t{N} * N, 0.0);
      auto at2 = [&](std::vector<double>& M, int p, int q) -> double& { return M[int64_t{q} * N + p]; };
      for (int a = 0; a < nv; ++a)
        for (int b = 0; b < nv; ++b) {
          double tv = 0.0, wv = 0.0;
          for (int i = 0; i < no; ++i) {
            tv += 0.5 * (xp(a, i) * xp(b, i) + xm(a, i) * xm(b, i));
            wv += 0.25 * (xp(a, i) * gm(b, i) + gm(a, i) * xp(b, i));
          }
          at2(P, no + a, no + b) = tv;
          at2(W, no + a, no + b) = wv - 0.5 * (es[no + a] + es[no + b]) * tv;
        }
      for (int i = 0; i < no; ++i)
        for (int j = 0; j < no; ++j) {
          double to = 0.0, wo = 0.0;
          for (int a = 0; a < nv; ++a) {
            to -= 0.5 * (xp(a, i) * xp(a, j) + xm(a, i) * xm(a, j));
            wo += 0.25 * (xp(a, i) * gm(a, j) + gm(a, i) * xp(a, j));
          }
          // The unit occupation is added to T here, so the trace of P is the number of occupied
          // orbitals; W gets the matching -e_i on its diagonal.
          at2(P, i, j) = to + (i == j ? 1.0 : 0.0);
          at2(W, i, j) = wo - 0.5 * (es[i] + es[j]) * to - 0.25 * sandwich(Cs, G2[s], N, i, j) -
                         sandwich(Cs, KP[s], N, i, j) - (i == j ? es[i] : 0.0);
        }
      for (int i = 0; i < no; ++i)
        for (int a = 0; a < nv; ++a) {
          double wvo = -0.5 * z(a, i) * es[i];
          for (int j = 0; j < no; ++j) wvo -= 0.5 * xp(a, j) * koo(j, i);
          // Half of Z goes to each of the two off-diagonal blocks, which keeps P symmetric and
          // makes a contraction with a symmetric matrix count Z once.
          at2(P, no + a, i) = at2(P, i, no + a) = 0.5 * z(a, i);
          at2(W, no + a, i) = at2(W, i, no + a) = wvo;
        }
      // A closed shell has only the alpha pass, doubled for the total; separate spins add their
      // two passes into the same Wref and Dref.
      const double f = c.closed != 0 ? 2.0 : 1.0;
      for (int m = 0; m < N; ++m)
        for (int n = 0; n < N; ++n)
          for (int p = 0; p < N; ++p)
            for (int q = 0; q < N; ++q) {
              const double cc = f * Cs[int64_t{p} * N + m] * Cs[int64_t{q} * N + n];
              Wref[int64_t{n} * N + m] += cc * at2(W, p, q);
              Dref[int64_t{n} * N + m] += cc * at2(P, p, q);
            }
    }
    double electrons = 0.0;
    for (int m = 0; m < N; ++m) {
      // The plain trace counts electrons because the orbitals are orthonormal without an overlap
      // matrix: 2 * 3 = 6 for the closed case, 3 + 2 = 5 for the open one.
      electrons += Dao[pk(m, m)];
      for (int n = 0; n <= m; ++n) {
        EXPECT_NEAR(Wao[pk(m, n)], Wref[int64_t{n} * N + m], 1e-12) << c.closed << " W " << m << " " << n;
        EXPECT_NEAR(Dao[pk(m, n)], Dref[int64_t{n} * N + m], 1e-12) << c.closed << " D " << m << " " << n;
      }
    }
    EXPECT_NEAR(electrons, c.na + c.nb, 1e-12);
    // Exact reverse of the order of creation, since the record store frees the last made first.
    // The next case allocates the same names again, with a different L.
    for (const char* r : {"Pb", "Pa", "D", "W", "Yb", "Ya", "Wb", "Wa", "Db", "Da", "Y", "Z", "XI", "eb", "ea",
                          "Cb", "Ca"})
      disk_free(r);
  }
}

}  // namespace
}  // namespace qv
