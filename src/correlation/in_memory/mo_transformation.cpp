// Four-index transformations of the in-memory integral list.
//
// One orbital at a time: RnnnoM takes the fourth index to the orbital p,
// the third index is contracted with the orbitals q <= p, and the remaining
// AO pair goes to orbital pairs by the congruence C^T M C; so the largest
// scratch is the n^2 (n+1)/2 doubles of one half-transformed orbital, and
// the spatial integrals over the active orbitals (alpha-alpha, beta-beta,
// alpha-beta) are kept once per symmetric pair. The spin-orbital blocks are
// then read off them by their formulas, every spin-forbidden element 0.
// Frozen core: hA = H + J(DcA + DcB) - K(DcA) (beta alike), E_core =
// tr(H Dc) + (tr((J - KA) DcA) + tr((J - KB) DcB)) / 2. Reference energy
// E[0] = Enuc + E_core + sum over the occupied of (h_ii + f_ii) / 2.
// Test: tests/correlation/in_memory/mo_transformation_test.cpp (against
// the sums over the full array, and E[0] against the determinant's energy).
#include "correlation/in_memory/mo_transformation.hpp"

#include <cstdint>
#include <cstdio>

#include "correlation/in_memory/dense_helpers.hpp"
#include "correlation/in_memory/fock_builds.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "runtime/arena.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

constexpr const char* kTimer = "Integral Transformation";

// hA and hB (packed AO) with the frozen-core field, and E_core.
double frozen_core(double* hA, double* hB, const double* CA, const double* CB, const double* H, const double* ERI,
                   int Ncore, int n) {
  const int64_t a = static_cast<int64_t>(n) * (n + 1) / 2;
  for (int64_t k = 0; k < a; ++k) hA[k] = hB[k] = H[k];
  if (Ncore <= 0) return 0.0;
  double* block = arena_alloc<double>(5 * a);
  double *DA = block, *DB = DA + a, *J = DB + a, *KA = J + a, *KB = KA + a;
  im_density(DA, CA - static_cast<int64_t>(Ncore) * n, n, Ncore);
  im_density(DB, CB - static_cast<int64_t>(Ncore) * n, n, Ncore);
  FJKuM(J, KA, KB, DA, DB, ERI, n);
  for (int64_t k = 0; k < a; ++k) {
    hA[k] += J[k] + KA[k];
    hB[k] += J[k] + KB[k];
  }
  const double e = im_trace(H, DA, n) + im_trace(H, DB, n) +
                   0.5 * (im_trace(J, DA, n) + im_trace(KA, DA, n) + im_trace(J, DB, n) + im_trace(KB, DB, n));
  arena_free(block);
  return e;
}

// Spatial integrals over the m active orbitals from C1 (rows, the pair pq)
// and C2 (columns, the pair rs): out[PQ ld + RS] = (pq|rs) with RS <= PQ
// when triangular, else every RS (ld = t). Scratch from the arena.
void pair_rows(double* out, const double* C1, const double* C2, const double* ERI, int n, int m, bool triangular) {
  const int64_t a = static_cast<int64_t>(n) * (n + 1) / 2;
  const int64_t t = static_cast<int64_t>(m) * (m + 1) / 2;
  double* block = arena_alloc<double>(n * a + a + t + n);
  double *T = block, *M = T + n * a, *G = M + a, *y = G + t;
  for (int p = 0; p < m; ++p) {
    const double* cp = C1 + static_cast<int64_t>(p) * n;
    RnnnoM(T, cp, ERI, n, 1);
    for (int q = 0; q <= p; ++q) {
      const double* cq = C1 + static_cast<int64_t>(q) * n;
      for (int64_t ij = 0; ij < a; ++ij) M[ij] = 0.0;
      for (int k = 0; k < n; ++k) {
        const double c = cq[k];
        const double* row = T + k * a;
        for (int64_t ij = 0; ij < a; ++ij) M[ij] += c * row[ij];
      }
      im_congruence(G, M, C2, y, n, m);
      const int64_t pq = packed_index(p, q);
      if (triangular) {
        double* dst = out + pq * (pq + 1) / 2;
        for (int64_t rs = 0; rs <= pq; ++rs) dst[rs] = G[rs];
      } else {
        double* dst = out + pq * t;
        for (int64_t rs = 0; rs < t; ++rs) dst[rs] = G[rs];
      }
    }
  }
  arena_free(block);
}

// The spatial integrals of both spins over the active orbitals.
struct Spatial {
  const double* AA;
  const double* BB;
  const double* AB;  // [beta pair * t + alpha pair]
  int64_t t;
  double aa(int p, int q, int r, int s) const {
    const int64_t x = packed_index(p, q), y = packed_index(r, s);
    return AA[packed_index(x, y)];
  }
  double bb(int p, int q, int r, int s) const {
    const int64_t x = packed_index(p, q), y = packed_index(r, s);
    return BB[packed_index(x, y)];
  }
  double ab(int p, int q, int r, int s) const {
    return AB[packed_index(r, s) * t + packed_index(p, q)];
  }  // (pq_A|rs_B)
};

void spatial_integrals(double* AA, double* BB, double* AB, const double* CA, const double* CB, const double* ERI, int n,
                       int m) {
  pair_rows(AA, CA, CA, ERI, n, m, true);
  pair_rows(BB, CB, CB, ERI, n, m, true);
  pair_rows(AB, CB, CA, ERI, n, m, false);
}

// Spin orbital p of the spin-orbital numbering: its spin (0 alpha, 1 beta)
// and its active spatial orbital.
struct SpinOrbitals {
  int NoA, NoB, No, NvA, Nv;
  void occupied(int i, int* spin, int* o) const {
    *spin = i < NoA ? 0 : 1;
    *o = i < NoA ? i : i - NoA;
  }
  void virtual_(int a, int* spin, int* o) const {
    *spin = a < NvA ? 0 : 1;
    *o = a < NvA ? NoA + a : NoB + a - NvA;
  }
};

// (pq|rs) over spin orbitals given by spin and spatial index.
double g(const Spatial& s, int sp, int p, int sq, int q, int sr, int r, int ss, int so) {
  if (sp != sq || sr != ss) return 0.0;
  if (sp == 0 && sr == 0) return s.aa(p, q, r, so);
  if (sp == 1 && sr == 1) return s.bb(p, q, r, so);
  if (sp == 0) return s.ab(p, q, r, so);
  return s.ab(r, so, p, q);
}

struct Orbital {
  int spin, index;
};

double gs(const Spatial& s, Orbital p, Orbital q, Orbital r, Orbital w) {
  return g(s, p.spin, p.index, q.spin, q.index, r.spin, r.index, w.spin, w.index);
}

// h transformed to the active orbitals of one spin (packed, order m).
void active_h(double* out, const double* hAO, const double* C, int n, int m) {
  double* y = arena_alloc<double>(n);
  im_congruence(out, hAO, C, y, n, m);
  arena_free(y);
}

}  // namespace

void RnnnoM(double* T, const double* C, const double* ERI, int n, int m) {
  const int64_t a = static_cast<int64_t>(n) * (n + 1) / 2;
  const int64_t total = static_cast<int64_t>(n) * a * m;
  for (int64_t k = 0; k < total; ++k) T[k] = 0.0;
  int64_t at = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      const int64_t ij = packed_index(i, j);
      for (int k = 0; k <= i; ++k)
        for (int l = 0; l <= (k == i ? j : k); ++l) {
          const int64_t kl = packed_index(k, l);
          const double w = ERI[at++];
          const double w1 = k == l ? 0.5 * w : w;
          const double w2 = ij == kl ? 0.0 : i == j ? 0.5 * w : w;
          for (int p = 0; p < m; ++p) {
            const double* c = C + static_cast<int64_t>(p) * n;
            double* Tp = T + static_cast<int64_t>(p) * n * a;
            Tp[l * a + ij] += c[k] * w1;
            Tp[k * a + ij] += c[l] * w1;
            Tp[j * a + kl] += c[i] * w2;
            Tp[i * a + kl] += c[j] * w2;
          }
        }
    }
}

void uRNNNNmem(double* E, double* fA, double* fB, double* AA, double* BB, double* AB, const double* CA,
               const double* CB, const double* H, const double* ERI, int Ncore, int m, int NoA, int NoB, int n) {
  timer(kTimer, '0');
  timer(kTimer, '-');
  const int64_t a = static_cast<int64_t>(n) * (n + 1) / 2;
  const int64_t t = static_cast<int64_t>(m) * (m + 1) / 2;
  double* block = arena_alloc<double>(2 * a + 2 * t);
  double *hA = block, *hB = hA + a, *mA = hB + a, *mB = mA + t;
  *E += frozen_core(hA, hB, CA, CB, H, ERI, Ncore, n);
  active_h(mA, hA, CA, n, m);
  active_h(mB, hB, CB, n, m);
  std::printf("H:\n");
  prmat(mA, m, 0, 8);
  for (int i = 0; i < NoA; ++i) *E += 0.5 * mA[packed_index(i, i)];
  for (int i = 0; i < NoB; ++i) *E += 0.5 * mB[packed_index(i, i)];
  spatial_integrals(AA, BB, AB, CA, CB, ERI, n, m);
  std::printf("R:\n");
  prmat(AA, static_cast<int>(t), 0, 8);
  const Spatial s{AA, BB, AB, t};
  for (int p = 0; p < m; ++p)
    for (int q = 0; q <= p; ++q) {
      double xa = mA[packed_index(p, q)], xb = mB[packed_index(p, q)];
      for (int e = 0; e < NoA; ++e) {
        xa += s.aa(p, q, e, e) - s.aa(p, e, e, q);
        xb += s.ab(e, e, p, q);
      }
      for (int e = 0; e < NoB; ++e) {
        xb += s.bb(p, q, e, e) - s.bb(p, e, e, q);
        xa += s.ab(p, q, e, e);
      }
      fA[packed_index(p, q)] = xa;
      fB[packed_index(p, q)] = xb;
    }
  for (int i = 0; i < NoA; ++i) *E += 0.5 * fA[packed_index(i, i)];
  for (int i = 0; i < NoB; ++i) *E += 0.5 * fB[packed_index(i, i)];
  std::printf("E[0] = %16.10lf\n", *E);
  std::printf("Foo:\n");
  prmat(fA, m, 0, 8);
  prmat(fB, m, 0, 8);
  arena_free(block);
  timer(kTimer, '+');
  timer(kTimer, 'r');
}

void sRNNNNmem(double* E, double* Foo, double* Fvv, double* Fov, double* oooo, double* oovv, double* ovov, double* vvvv,
               double* ooov, double* ovvv, const double* CA, const double* CB, const double* H, const double* ERI,
               int Ncore, int NoA, int NoB, int n) {
  timer(kTimer, '0');
  timer(kTimer, '-');
  const int m = n - Ncore;
  const int64_t a = static_cast<int64_t>(n) * (n + 1) / 2;
  const int64_t t = static_cast<int64_t>(m) * (m + 1) / 2;
  const SpinOrbitals so{NoA, NoB, NoA + NoB, m - NoA, 2 * m - NoA - NoB};
  const int No = so.No, Nv = so.Nv;
  const int64_t Poo = static_cast<int64_t>(No) * (No - 1) / 2, Pvv = static_cast<int64_t>(Nv) * (Nv - 1) / 2;

  double* block = arena_alloc<double>(2 * a + 2 * t + t * (t + 1) + t * t);
  double *hA = block, *hB = hA + a, *mA = hB + a, *mB = mA + t;
  double *AA = mB + t, *BB = AA + t * (t + 1) / 2, *AB = BB + t * (t + 1) / 2;
  *E += frozen_core(hA, hB, CA, CB, H, ERI, Ncore, n);
  active_h(mA, hA, CA, n, m);
  active_h(mB, hB, CB, n, m);
  spatial_integrals(AA, BB, AB, CA, CB, ERI, n, m);
  const Spatial s{AA, BB, AB, t};

  auto occ = [&so](int i) {
    Orbital o{};
    so.occupied(i, &o.spin, &o.index);
    return o;
  };
  auto vir = [&so](int x) {
    Orbital o{};
    so.virtual_(x, &o.spin, &o.index);
    return o;
  };
  auto h = [&](Orbital p, Orbital q) {
    if (p.spin != q.spin) return 0.0;
    const double* f = p.spin == 0 ? mA : mB;
    return f[packed_index(p.index, q.index)];
  };
  // <pq||rs> = (pr|qs) - (ps|qr)
  auto anti = [&s](Orbital p, Orbital q, Orbital r, Orbital w) { return gs(s, p, r, q, w) - gs(s, p, w, q, r); };
  auto fock = [&](Orbital p, Orbital q) {
    double f = h(p, q);
    for (int k = 0; k < No; ++k) f += anti(p, occ(k), q, occ(k));
    return f;
  };

  for (int j = 1; j < No; ++j)
    for (int i = 0; i < j; ++i) {
      const int64_t ij = im_pair(i, j);
      for (int l = 1; l < No; ++l)
        for (int k = 0; k < l; ++k) {
          const int64_t kl = im_pair(k, l);
          if (kl <= ij) oooo[packed_index(ij, kl)] = anti(occ(i), occ(j), occ(k), occ(l));
        }
      for (int b = 1; b < Nv; ++b)
        for (int x = 0; x < b; ++x) oovv[ij * Pvv + im_pair(x, b)] = anti(occ(i), occ(j), vir(x), vir(b));
    }
  for (int i = 0; i < No; ++i)
    for (int x = 0; x < Nv; ++x) {
      const int64_t X = static_cast<int64_t>(i) * Nv + x;
      for (int j = 0; j < No; ++j)
        for (int b = 0; b < Nv; ++b) {
          const int64_t Y = static_cast<int64_t>(j) * Nv + b;
          if (Y <= X)
            ovov[packed_index(X, Y)] = gs(s, vir(x), occ(i), occ(j), vir(b)) - gs(s, vir(x), vir(b), occ(i), occ(j));
        }
      for (int jj = 1; jj < No; ++jj)
        for (int ii = 0; ii < jj; ++ii)
          ooov[X * Poo + im_pair(ii, jj)] =
              gs(s, occ(ii), vir(x), occ(jj), occ(i)) - gs(s, occ(jj), vir(x), occ(ii), occ(i));
      for (int c = 1; c < Nv; ++c)
        for (int b = 0; b < c; ++b)
          ovvv[X * Pvv + im_pair(b, c)] = gs(s, vir(x), vir(b), occ(i), vir(c)) - gs(s, vir(x), vir(c), occ(i), vir(b));
    }
  for (int b = 1; b < Nv; ++b)
    for (int x = 0; x < b; ++x) {
      const int64_t AB2 = im_pair(x, b);
      for (int d = 1; d < Nv; ++d)
        for (int c = 0; c < d; ++c) {
          const int64_t CD = im_pair(c, d);
          if (CD <= AB2) vvvv[packed_index(AB2, CD)] = anti(vir(x), vir(b), vir(c), vir(d));
        }
    }
  for (int i = 0; i < No; ++i) {
    for (int j = 0; j <= i; ++j) Foo[packed_index(i, j)] = fock(occ(i), occ(j));
    for (int x = 0; x < Nv; ++x) Fov[static_cast<int64_t>(i) * Nv + x] = fock(occ(i), vir(x));
  }
  for (int x = 0; x < Nv; ++x)
    for (int b = 0; b <= x; ++b) Fvv[packed_index(x, b)] = fock(vir(x), vir(b));
  for (int i = 0; i < No; ++i) *E += 0.5 * (h(occ(i), occ(i)) + Foo[packed_index(i, i)]);

  std::printf("E[0] = %16.10lf\n", *E);
  std::printf("Foo:\n");
  prmat(Foo, No, 0, 8);
  std::printf("Fvv:\n");
  prmat(Fvv, Nv, 0, 8);
  std::printf("Fov:\n");
  prmat(Fov, Nv, No, 8);
  arena_free(block);
  timer(kTimer, '+');
  timer(kTimer, 'r');
}

}  // namespace qv
