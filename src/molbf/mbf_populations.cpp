// Populations and bond orders in the minimal basis.
//
// Mulliken populations from the diagonal of S D; the Mayer index with
// separate spins B_ij = 2 sum_{mu in i, nu in j} (SDa_mn SDa_nm + SDb_mn
// SDb_nm) (for a closed shell sum (SD)_mn (SD)_nm of the total density); the
// pair split N_ij = sum S_mn D_mn over the functions of atoms i and j
// (doubled for i != j), likewise the moments, taken about the pair centre.
// Tested in tests/molbf/mbf_populations_test.cpp.
#include "molbf/mbf_populations.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "molbf/atomic_sets.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

// Indices of every atom's functions: its core ones, then its valence ones.
std::vector<std::vector<int64_t>> atom_functions(const int32_t* ncA, const int32_t* noA, int natoms) {
  int64_t Nc = 0;
  for (int a = 0; a < natoms; ++a) Nc += ncA[a];
  std::vector<std::vector<int64_t>> f(static_cast<size_t>(natoms));
  int64_t core = 0, val = Nc;
  for (int a = 0; a < natoms; ++a) {
    for (int k = 0; k < ncA[a]; ++k) f[a].push_back(core++);
    for (int k = 0; k < noA[a]; ++k) f[a].push_back(val++);
  }
  return f;
}

int64_t total(const int32_t* x, int natoms) {
  int64_t t = 0;
  for (int a = 0; a < natoms; ++a) t += x[a];
  return t;
}

// Second-moment components (xx, yy, zz, xy, xz, yz) at 3 .. 8 of X.
constexpr int kSecond[3][3] = {{3, 6, 7}, {6, 4, 8}, {7, 8, 5}};

}  // namespace

void mbf_pop(const double* SDa, const double* SDb, const double* Z, const int32_t* const* c, const int32_t* const* o,
             const int32_t* L, int natoms) {
  std::printf("   charge   spin     core     L\n");
  if (natoms < 1) return;
  const int64_t Nc = mbf_nf(nullptr, c, L, nullptr, natoms), No = mbf_nf(nullptr, o, L, nullptr, natoms);
  const int64_t M = Nc + No;
  int64_t core = 0, val = Nc;
  for (int a = 0; a < natoms; ++a) {
    if (L[a] < 0) {
      std::printf(" %8.5lf %8.5lf %8.5lf\n", Z[a], 0.0, 0.0);
      continue;
    }
    double charge = Z[a], spin = 0.0, cpop = 0.0;
    std::vector<double> pop(static_cast<size_t>(L[a]) + 1, 0.0);
    int top = -1;
    for (int l = 0; l <= L[a]; ++l) {
      const int g = 2 * l + 1;
      double ca = 0, cb = 0, va = 0, vb = 0;
      for (int k = 0; k < g * c[a][l]; ++k, ++core) ca += SDa[core * (M + 1)], cb += SDb[core * (M + 1)];
      for (int k = 0; k < g * o[a][l]; ++k, ++val) va += SDa[val * (M + 1)], vb += SDb[val * (M + 1)];
      charge -= ca + cb + va + vb;
      spin += ca - cb + va - vb;
      cpop += ca + cb;
      pop[l] = va + vb;
      if (o[a][l] > 0) top = l;
    }
    std::printf(" %8.5lf %8.5lf %8.5lf", charge, spin, cpop);
    for (int l = 0; l <= top; ++l) std::printf(" %8.5lf", pop[l]);
    std::printf("\n");
  }
}

void mbf_bond(double* BO, const double* SDa, const double* SDb, const int32_t* ncA, const int32_t* noA, int natoms) {
  const auto f = atom_functions(ncA, noA, natoms);
  const int64_t M = total(ncA, natoms) + total(noA, natoms);
  for (int i = 1; i < natoms; ++i)
    for (int j = 0; j < i; ++j) {
      double b = 0.0;
      for (int64_t mu : f[i])
        for (int64_t nu : f[j]) b += SDa[mu + M * nu] * SDa[nu + M * mu] + SDb[mu + M * nu] * SDb[nu + M * mu];
      BO[int64_t{i} * (i - 1) / 2 + j] = 2.0 * b;
    }
  std::printf(" bond:\n");
  prmat(BO, natoms - 1, 0, 0);
  std::fflush(stdout);
}

void print_bord(const double* BO, const double* R, const int32_t* Zn, int natoms) {
  for (int i = 1; i < natoms; ++i)
    for (int j = 0; j < i; ++j) {
      double r2 = 0.0;
      for (int x = 0; x < 3; ++x) r2 += (R[3 * i + x] - R[3 * j + x]) * (R[3 * i + x] - R[3 * j + x]);
      std::printf("bo> %3d %3d %11.8lf %10.8lf\n", Zn[j], Zn[i], std::sqrt(r2), BO[int64_t{i} * (i - 1) / 2 + j]);
    }
}

void mbf_pop2(const double* Da, const double* Db, const double* Sa, const double* Sb, const double* Xa,
              const double* Xb, const double* Z, const double* R, const int32_t* ncA, const int32_t* noA, int natoms,
              int level) {
  const auto f = atom_functions(ncA, noA, natoms);
  const int64_t M = total(ncA, natoms) + total(noA, natoms), mp = packed_size(M);
  const int ncomp = level >= 2 ? 9 : 3;
  struct Pair {
    double q, d[3], Q[6];
  };
  std::vector<std::vector<Pair>> table(static_cast<size_t>(natoms));
  for (int i = 0; i < natoms; ++i)
    for (int j = 0; j <= i; ++j) {
      double N = 0.0, m[9] = {};
      for (int64_t mu : f[i])
        for (int64_t nu : f[j]) {
          const int64_t p = packed_index(mu, nu);
          N += Sa[p] * Da[p] + Sb[p] * Db[p];
          for (int k = 0; k < ncomp; ++k) m[k] += Xa[mp * k + p] * Da[p] + Xb[mp * k + p] * Db[p];
        }
      if (i != j) {
        N *= 2.0;
        for (double& t : m) t *= 2.0;
      }
      double cen[3];
      for (int x = 0; x < 3; ++x) cen[x] = 0.5 * (R[3 * i + x] + R[3 * j + x]);
      Pair p{};
      p.q = i == j ? Z[i] - N : -N;
      for (int x = 0; x < 3; ++x) p.d[x] = -(m[x] - N * cen[x]);
      // (xx, xy, yy, xz, yz, zz); without second moments the table is zero.
      const int order[6][2] = {{0, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}, {2, 2}};
      for (int k = 0; k < 6; ++k) {
        const int a = order[k][0], b = order[k][1];
        p.Q[k] = ncomp < 9 ? 0.0 : -(m[kSecond[a][b]] - cen[a] * m[b] - cen[b] * m[a] + N * cen[a] * cen[b]);
      }
      table[i].push_back(p);
    }
  std::printf(" charge\n");
  for (int i = 0; i < natoms; ++i) {
    for (const Pair& p : table[i]) std::printf(" %8.5lf", p.q);
    std::printf("\n");
  }
  std::printf(" |dipole|\n");
  for (int i = 0; i < natoms; ++i) {
    for (const Pair& p : table[i])
      std::printf(" %8.5lf", std::sqrt(p.d[0] * p.d[0] + p.d[1] * p.d[1] + p.d[2] * p.d[2]));
    std::printf("\n");
  }
  std::printf(" dipole(x,y,z)\n");
  for (int i = 0; i < natoms; ++i) {
    for (const Pair& p : table[i]) std::printf(" (%8.5lf,%8.5lf,%8.5lf)", p.d[0], p.d[1], p.d[2]);
    std::printf("\n");
  }
  std::printf(" quadrupole(xx,xy,yy,xz,yz,zz)\n");
  for (int i = 0; i < natoms; ++i) {
    for (const Pair& p : table[i])
      std::printf(" (%8.4lf,%8.4lf,%8.4lf,%8.4lf,%8.4lf,%8.4lf)", p.Q[0], p.Q[1], p.Q[2], p.Q[3], p.Q[4], p.Q[5]);
    std::printf("\n");
  }
  std::fflush(stdout);
}

void mbf_pop1(const double* SDa, const double* SDb, const double* Z, const int32_t* ncA, const int32_t* noA,
              int natoms) {
  const auto f = atom_functions(ncA, noA, natoms);
  const int64_t M = total(ncA, natoms) + total(noA, natoms);
  std::printf("  charge   spin\n");
  for (int a = 0; a < natoms; ++a) {
    double n = 0.0, s = 0.0;
    for (int64_t mu : f[a]) n += SDa[mu * (M + 1)] + SDb[mu * (M + 1)], s += SDa[mu * (M + 1)] - SDb[mu * (M + 1)];
    std::printf(" %8.5lf %8.5lf\n", Z[a] - n, s);
  }
}

}  // namespace qv
