// Model restricted MO blocks for the bench drivers: a closed shell of No
// occupied and Nv virtual spatial orbitals with integrals of the symmetry of
// real orbitals, I(p,q,r,s) = (pr|qs) from a random symmetric (pr|qs).
#pragma once
#include <cstdint>
#include <random>
#include <vector>

namespace qv_test {

struct MoModel {
  int No, Nv, M;
  std::vector<double> eri;  // (pq|rs) over M = No + Nv orbitals, p fastest, 8-fold symmetric
  std::vector<double> Foo, Fvv, Fvo;  // Fvo: a non-Brillouin vo block, zero for canonical

  MoModel(int no, int nv, bool canonical, unsigned seed) : No(no), Nv(nv), M(no + nv) {
    std::mt19937 g(seed);
    std::uniform_real_distribution<double> u(-0.1, 0.1);
    const int64_t m = M;
    eri.assign(m * m * m * m, 0.0);
    for (int p = 0; p < M; ++p)
      for (int q = 0; q <= p; ++q)
        for (int r = 0; r < M; ++r)
          for (int s = 0; s <= r; ++s) {
            if (p * (p + 1) / 2 + q < r * (r + 1) / 2 + s) continue;
            const double x = u(g);
            const int P[8][4] = {{p, q, r, s}, {q, p, r, s}, {p, q, s, r}, {q, p, s, r},
                                 {r, s, p, q}, {s, r, p, q}, {r, s, q, p}, {s, r, q, p}};
            for (const auto& t : P) eri[t[0] + m * (t[1] + m * (t[2] + m * t[3]))] = x;
          }
    Foo.assign(int64_t{No} * No, 0.0);
    Fvv.assign(int64_t{Nv} * Nv, 0.0);
    for (int i = 0; i < No; ++i) Foo[i * (No + 1)] = -1.0 + 0.3 * i;
    for (int a = 0; a < Nv; ++a) Fvv[a * (Nv + 1)] = 0.5 + 0.25 * a;
    Fvo.assign(int64_t{Nv} * No, 0.0);
    if (!canonical) {
      for (auto& f : Fvo) f = 0.3 * u(g);
      for (int i = 0; i < No; ++i)
        for (int j = 0; j < i; ++j) Foo[i + No * j] = Foo[j + No * i] = 0.5 * u(g);
      for (int a = 0; a < Nv; ++a)
        for (int b = 0; b < a; ++b) Fvv[a + Nv * b] = Fvv[b + Nv * a] = 0.5 * u(g);
    }
  }
  // <pq|rs> = (pr|qs)
  double I(int p, int q, int r, int s) const {
    const int64_t m = M;
    return eri[p + m * (r + m * (q + m * s))];
  }
  // The restricted block of the class letters (o, v), first index fastest:
  // R(p,q,r,s) = <pq|rs>.
  std::vector<double> block(const char* cls) const {
    int n[4];
    int64_t size = 1;
    for (int k = 0; k < 4; ++k) size *= n[k] = cls[k] == 'o' ? No : Nv;
    std::vector<double> R(size);
    int64_t at = 0;
    for (int s = 0; s < n[3]; ++s)
      for (int r = 0; r < n[2]; ++r)
        for (int q = 0; q < n[1]; ++q)
          for (int p = 0; p < n[0]; ++p)
            R[at++] = I(p + (cls[0] == 'v' ? No : 0), q + (cls[1] == 'v' ? No : 0), r + (cls[2] == 'v' ? No : 0),
                        s + (cls[3] == 'v' ? No : 0));
    return R;
  }
  // The spin-orbital block (alpha before beta in each class), antisymmetrised
  // <pq||rs> = <pq|rs> - <pq|sr>.
  std::vector<double> spin_block(const char* cls) const {
    int n[4];
    int64_t size = 1;
    for (int k = 0; k < 4; ++k) size *= n[k] = 2 * (cls[k] == 'o' ? No : Nv);
    std::vector<double> A(size);
    int64_t at = 0;
    int x[4], spin[4], orb[4];
    for (x[3] = 0; x[3] < n[3]; ++x[3])
      for (x[2] = 0; x[2] < n[2]; ++x[2])
        for (x[1] = 0; x[1] < n[1]; ++x[1])
          for (x[0] = 0; x[0] < n[0]; ++x[0]) {
            for (int k = 0; k < 4; ++k) {
              const int h = n[k] / 2;
              spin[k] = x[k] / h;
              orb[k] = x[k] % h + (cls[k] == 'v' ? No : 0);
            }
            double v = 0.0;
            if (spin[0] == spin[2] && spin[1] == spin[3]) v += I(orb[0], orb[1], orb[2], orb[3]);
            if (spin[0] == spin[3] && spin[1] == spin[2]) v -= I(orb[0], orb[1], orb[3], orb[2]);
            A[at++] = v;
          }
    return A;
  }
  // The same-spin block of one spin, antisymmetrised.
  std::vector<double> same_spin_block(const char* cls) const {
    std::vector<double> R = block(cls);
    int n[4];
    for (int k = 0; k < 4; ++k) n[k] = cls[k] == 'o' ? No : Nv;
    int64_t at = 0;
    for (int s = 0; s < n[3]; ++s)
      for (int r = 0; r < n[2]; ++r)
        for (int q = 0; q < n[1]; ++q)
          for (int p = 0; p < n[0]; ++p)
            R[at++] -= I(p + (cls[0] == 'v' ? No : 0), q + (cls[1] == 'v' ? No : 0), s + (cls[3] == 'v' ? No : 0),
                         r + (cls[2] == 'v' ? No : 0));
    return R;
  }
  // A Fock block in spin orbitals: the spatial block on both spins.
  static std::vector<double> spin_fock(const std::vector<double>& F, int n) {
    std::vector<double> S(4 * int64_t{n} * n, 0.0);
    for (int q = 0; q < n; ++q)
      for (int p = 0; p < n; ++p) S[p + 2 * n * q] = S[p + n + 2 * n * (q + n)] = F[p + n * q];
    return S;
  }
  // Rvvoo(a,b,i,j) = <ab|ij>, a + Nv (b + Nv (i + No j)).
  std::vector<double> Rvvoo() const {
    std::vector<double> R(int64_t{No} * No * Nv * Nv);
    for (int j = 0; j < No; ++j)
      for (int i = 0; i < No; ++i)
        for (int b = 0; b < Nv; ++b)
          for (int a = 0; a < Nv; ++a) R[a + Nv * (b + Nv * (i + int64_t{No} * j))] = I(No + a, No + b, i, j);
    return R;
  }
};

}  // namespace qv_test
