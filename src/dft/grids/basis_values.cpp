// Basis-function values at a point. A function of an atom at offset (x, y, z)
// from it is S_lm(x, y, z) R(r^2), S the solid harmonic of the harmonics
// folder (sqrt(4 pi) r^l Y_lm, the normalisation the basis blocks assume) and
// R = sum_j c_j exp(-a_j r^2) over the shell's primitives. With
// R_m = sum_j c_j (-2 a_j)^m exp(-a_j r^2), dR/da = a R_1 (a one of x, y, z),
// and the product rule gives, with d the Kronecker delta,
//   d_a f   = S_a R0 + S a R1
//   d_ab f  = S_ab R0 + (S_a b + S_b a) R1 + S (d_ab R1 + a b R2)
//   d_abc f = S_abc R0 + (S_ab c + S_ac b + S_bc a + S_a d_bc + S_b d_ac + S_c d_ab) R1
//           + (S_a b c + S_b a c + S_c a b + S (d_ab c + d_ac b + d_bc a)) R2 + S a b c R3.
// Screening: an atom farther than its largest primitive radius lists nothing,
// a primitive beyond its radius (r^2 > rho_j, set by bfsiz) is skipped before
// its exponential, and a shell whose radial sums are all zero is not listed.
// bfrho0 walks the same functions in the same order and adds c_k times each
// value as grid_d0a adds the stored ones, without storing them: the grid
// construction needs the density alone at every trial point.
// Tests: tests/dft/grids/basis_values_test.cpp (closed forms, central
// differences of every component, screening edges, normalisation on a grid).
#include "dft/grids/basis_values.hpp"

#include <cmath>

#include "control/runtime/arena.hpp"
#include "control/runtime/process.hpp"
#include "integrals/harmonics/harmonic_values.hpp"

namespace qv {

namespace {

constexpr int kWork = 220;  // monomial stack of the harmonic evaluators

// Positions of the second and third derivatives by their coordinates.
constexpr int kD2[3][3] = {{kDxx, kDxy, kDxz}, {kDxy, kDyy, kDyz}, {kDxz, kDyz, kDzz}};
constexpr int kD3[3][3][3] = {
    {{kDxxx, kDxxy, kDxxz}, {kDxxy, kDxyy, kDxyz}, {kDxxz, kDxyz, kDxzz}},
    {{kDxxy, kDxyy, kDxyz}, {kDxyy, kDyyy, kDyyz}, {kDxyz, kDyyz, kDyzz}},
    {{kDxxz, kDxyz, kDxzz}, {kDxyz, kDyyz, kDyzz}, {kDxzz, kDyzz, kDzzz}}};
// The coordinate pairs and triples of the components 4..9 and 10..19.
constexpr int kPair[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};
constexpr int kTriple[10][3] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 1}, {0, 0, 2},
                                {0, 1, 1}, {1, 1, 2}, {0, 2, 2}, {1, 2, 2}, {0, 1, 2}};

// One function's components from the harmonic's record S (nc doubles) and
// the radial sums R[0..N], at offset u.
template <int N>
inline void product(double* __restrict f, const double* __restrict S, const double* __restrict R,
                    const double* __restrict u) {
  f[0] = S[0] * R[0];
  if constexpr (N >= 1) {
    const double s0 = S[0];
#pragma GCC unroll 3
    for (int a = 0; a < 3; ++a) f[1 + a] = S[1 + a] * R[0] + s0 * u[a] * R[1];
  }
  if constexpr (N >= 2) {
    for (int p = 0; p < 6; ++p) {
      const int a = kPair[p][0], b = kPair[p][1];
      const double d = a == b ? 1.0 : 0.0;
      f[4 + p] = S[kD2[a][b]] * R[0] + (S[1 + a] * u[b] + S[1 + b] * u[a]) * R[1] + S[0] * (d * R[1] + u[a] * u[b] * R[2]);
    }
  }
  if constexpr (N >= 3) {
    for (int t = 0; t < 10; ++t) {
      const int a = kTriple[t][0], b = kTriple[t][1], c = kTriple[t][2];
      const double dab = a == b ? 1.0 : 0.0, dac = a == c ? 1.0 : 0.0, dbc = b == c ? 1.0 : 0.0;
      f[10 + t] = S[kD3[a][b][c]] * R[0] +
                  (S[kD2[a][b]] * u[c] + S[kD2[a][c]] * u[b] + S[kD2[b][c]] * u[a] + S[1 + a] * dbc + S[1 + b] * dac +
                   S[1 + c] * dab) *
                      R[1] +
                  (S[1 + a] * u[b] * u[c] + S[1 + b] * u[a] * u[c] + S[1 + c] * u[a] * u[b] +
                   S[0] * (dab * u[c] + dac * u[b] + dbc * u[a])) *
                      R[2] +
                  S[0] * u[a] * u[b] * u[c] * R[3];
    }
  }
}

template <int N>
void harmonics(double* out, double* w, int L) {
  if constexpr (N == 0) shval0(out, w, L);
  if constexpr (N == 1) shval1(out, w, L);
  if constexpr (N == 2) shval2(out, w, L);
  if constexpr (N == 3) shval3(out, w, L);
}

// The listed atoms' functions at P in list order: put(S, R, u, function, k)
// for the k-th of them with the harmonic's record S (ncomp(N) doubles) and
// the radial sums R[0..N] at offset u; at(i, n) before atom entry i (and at
// the list's end) with n, the functions put so far. Returns n.
template <int N, class Put, class At>
int bfwalk(const BasisBlock* basis, const double* P, const int32_t* atoms, Put put, At at) {
  constexpr int nc = ncomp(N);
  constexpr int kHarm = (kShvalMaxDegree + 1) * (kShvalMaxDegree + 1) * nc;
  const int64_t maxshell = basis->nfmax > 0 ? basis->nfmax : 1;  // at least one function per shell
  double* work = arena_alloc<double>(kWork + kHarm + (N + 1) * maxshell);
  double* S = work + kWork;
  double* radial = S + kHarm;
  int n = 0;
  int i = 0;
  for (; atoms[i] >= 0; ++i) {
    at(i, n);
    const int A = atoms[i];
    const AtomicBasisBlock* b = basis->atoms[A];
    const double* R = basis->xyz + 3 * A;
    const double u[3] = {P[0] - R[0], P[1] - R[1], P[2] - R[2]};
    const double r2 = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
    if (b->np < 1 || r2 > b->r2[0]) continue;
    if (b->lmax > kShvalMaxDegree) stopf("\n bfval: a shell of degree %d; at most %d\n", b->lmax, kShvalMaxDegree);
    const int ns = b->ns;
    for (int64_t k = 0; k < (N + 1) * int64_t{ns}; ++k) radial[k] = 0.0;
    for (int j = 0; j < b->np; ++j) {
      if (r2 > b->r2[j]) continue;
      const double a = b->exps[j];
      const double g = std::exp(-a * r2);
      const double m2a = -2.0 * a;
      const double* c = b->c1 + int64_t{j} * ns;
      const int32_t* shells = b->sp + int64_t{j} * ns;
      for (int q = 0; q < b->nsp[j]; ++q) {
        const int s = shells[q];
        double t = c[s] * g;
        double* Rs = radial + (N + 1) * s;
        Rs[0] += t;
        for (int m = 1; m <= N; ++m) {
          t *= m2a;
          Rs[m] += t;
        }
      }
    }
    work[1] = u[0];
    work[2] = u[1];
    work[3] = u[2];
    harmonics<N>(S, work, b->lmax);
    const int f0 = basis->fatom[A];
    for (int s = 0; s < ns; ++s) {
      const double* Rs = radial + (N + 1) * s;
      bool zero = true;
      for (int m = 0; m <= N; ++m) zero = zero && Rs[m] == 0.0;
      if (zero) continue;
      const int l = b->lshell[s];
      const int first = f0 + b->fshell[s];
      for (int m = 0; m <= 2 * l; ++m) put(S + (l * l + m) * nc, Rs, u, first + m, n + m);
      n += 2 * l + 1;
    }
  }
  at(i, n);
  arena_free(work);
  return n;
}

template <int N>
int bfval(const BasisBlock* basis, const double* P, const int32_t* atoms, double* values, int32_t* index,
          int32_t* offsets) {
  constexpr int nc = ncomp(N);
  // The pointers by value: a stored index could otherwise be the count.
  return bfwalk<N>(
      basis, P, atoms,
      [values, index](const double* S, const double* R, const double* u, int function, int k) {
        product<N>(values + int64_t{k} * nc, S, R, u);
        index[k] = function;
      },
      [offsets](int i, int at) { offsets[i] = at; });
}

}  // namespace

int bfval0(const BasisBlock* basis, const double* P, const int32_t* atoms, double* values, int32_t* index,
           int32_t* offsets) {
  return bfval<0>(basis, P, atoms, values, index, offsets);
}
int bfval1(const BasisBlock* basis, const double* P, const int32_t* atoms, double* values, int32_t* index,
           int32_t* offsets) {
  return bfval<1>(basis, P, atoms, values, index, offsets);
}
int bfval2(const BasisBlock* basis, const double* P, const int32_t* atoms, double* values, int32_t* index,
           int32_t* offsets) {
  return bfval<2>(basis, P, atoms, values, index, offsets);
}
int bfval3(const BasisBlock* basis, const double* P, const int32_t* atoms, double* values, int32_t* index,
           int32_t* offsets) {
  return bfval<3>(basis, P, atoms, values, index, offsets);
}

void bfrho0(double* rho, const BasisBlock* basis, const double* P, const int32_t* atoms, const double* ca,
            const double* cb) {
  // The sums of grid_d0a over bfval0's values, in its order, with each value
  // rounded as bfval0 stores it.
  double ra = 0.0, rb = 0.0;
  bfwalk<0>(
      basis, P, atoms,
      [&](const double* S, const double* R, const double*, int function, int) {
        const double v = S[0] * R[0];
        ra += ca[function] * v;
        if (cb != nullptr) rb += cb[function] * v;
      },
      [](int, int) {});
  rho[0] = ra;
  rho[1] = rb;
}

}  // namespace qv
