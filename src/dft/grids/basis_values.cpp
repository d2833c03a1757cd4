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
// its exponential, and a shell whose radial sums are all zero is not listed;
// the harmonics go up to the highest degree a primitive within its radius
// serves (each degree's records are the same straight-line code whatever the
// top degree).
// The scratch of a call is on the stack, not an arena block per point; the
// radial sums too unless an atom of the basis may have more than
// kStackShells shells.
// bfrho0 walks the same functions in the same order and adds c_k times each
// value as grid_d0a adds the stored ones, without storing them: the grid
// construction needs the density alone at every trial point.
// Tests: tests/dft/grids/basis_values_test.cpp (closed forms, central
// differences of every component, screening edges, normalisation on a grid).
#include "dft/grids/basis_values.hpp"

#include <algorithm>
#include <cmath>

#include "integrals/harmonics/harmonic_values.hpp"
#include "numlib/numerics/vector_lanes.hpp"  // load, store
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr int kWork = 220;         // monomial stack of the harmonic evaluators
constexpr int kStackShells = 128;  // shells whose radial sums fit on the stack

// Positions of the second and third derivatives by their coordinates.
constexpr int kD2[3][3] = {{kDxx, kDxy, kDxz}, {kDxy, kDyy, kDyz}, {kDxz, kDyz, kDzz}};
constexpr int kD3[3][3][3] = {
    {{kDxxx, kDxxy, kDxxz}, {kDxxy, kDxyy, kDxyz}, {kDxxz, kDxyz, kDxzz}},
    {{kDxxy, kDxyy, kDxyz}, {kDxyy, kDyyy, kDyyz}, {kDxyz, kDyyz, kDyzz}},
    {{kDxxz, kDxyz, kDxzz}, {kDxyz, kDyyz, kDyzz}, {kDxzz, kDyzz, kDzzz}}};
// The coordinate triples of the components 10..19.
constexpr int kTriple[10][3] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 1}, {0, 0, 2},
                                {0, 1, 1}, {1, 1, 2}, {0, 2, 2}, {1, 2, 2}, {0, 1, 2}};

using v2 = double __attribute__((vector_size(16)));

// The offset u = P - R_A of an atom and what product takes from it for each
// of its functions: (u_x, u_y); for the second derivatives, by the pairs
// (a, b) of the components 4..9 two at a time (xx yy, zz xy, xz yz), u_b,
// u_a, the delta d_ab and u_a u_b.
struct Offset {
  double u[3];
  v2 u01;
  v2 ub[3], ua[3], d[3], uu[3];
};

template <int N>
[[gnu::always_inline]] inline void offset(Offset& o, const double* u) {
  o.u[0] = u[0];
  o.u[1] = u[1];
  o.u[2] = u[2];
  o.u01 = v2{u[0], u[1]};
  if constexpr (N >= 2) {
    o.ub[0] = v2{u[0], u[1]};
    o.ub[1] = v2{u[2], u[1]};
    o.ub[2] = v2{u[2], u[2]};
    o.ua[0] = v2{u[0], u[1]};
    o.ua[1] = v2{u[2], u[0]};
    o.ua[2] = v2{u[0], u[1]};
    o.d[0] = v2{1.0, 1.0};
    o.d[1] = v2{1.0, 0.0};
    o.d[2] = v2{0.0, 0.0};
    o.uu[0] = v2{u[0] * u[0], u[1] * u[1]};
    o.uu[1] = v2{u[2] * u[2], u[0] * u[1]};
    o.uu[2] = v2{u[0] * u[2], u[1] * u[2]};
  }
}

// One function's components from the harmonic's record S (nc doubles) and
// the radial sums R[0..N] at the offset o, each the formula of the file's
// opening in the same operations, two lanes at a time where they line up
// (SSE2 width: a wider generic vector went through memory here).
template <int N>
[[gnu::always_inline]] inline void product(double* __restrict f, const double* __restrict S, const double* __restrict R,
                                           const Offset& o) {
  f[0] = S[0] * R[0];
  if constexpr (N >= 1) {
    // S_a R0 + (S0 u_a) R1.
    const v2 r0 = {R[0], R[0]}, r1 = {R[1], R[1]}, s0 = {S[0], S[0]};
    v2 s1;
    load(s1, S + 1);
    store(f + 1, s1 * r0 + s0 * o.u01 * r1);
    f[3] = S[3] * R[0] + S[0] * o.u[2] * R[1];
    if constexpr (N >= 2) {
      // S_ab R0 + (S_a u_b + S_b u_a) R1 + S0 (d_ab R1 + u_a u_b R2).
      const v2 r2 = {R[2], R[2]};
      v2 sab0, sab1, sab2;
      load(sab0, S + 4);
      load(sab1, S + 6);
      load(sab2, S + 8);
      const v2 sa1 = {S[3], S[1]}, sb1 = {S[3], S[2]}, sb2 = {S[3], S[3]};
      store(f + 4, sab0 * r0 + (s1 * o.ub[0] + s1 * o.ua[0]) * r1 + s0 * (o.d[0] * r1 + o.uu[0] * r2));
      store(f + 6, sab1 * r0 + (sa1 * o.ub[1] + sb1 * o.ua[1]) * r1 + s0 * (o.d[1] * r1 + o.uu[1] * r2));
      store(f + 8, sab2 * r0 + (s1 * o.ub[2] + sb2 * o.ua[2]) * r1 + s0 * (o.d[2] * r1 + o.uu[2] * r2));
    }
  }
  if constexpr (N >= 3) {
    const double* u = o.u;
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

// Whether a shell's radial sums R[0..N] are all zero.
template <int N>
[[gnu::always_inline]] inline bool zero(const double* R) {
  bool z = true;
  for (int m = 0; m <= N; ++m) z = z && R[m] == 0.0;
  return z;
}

// The listed atoms' functions at P in list order: put(S, R, o, function, k)
// for the k-th of them with the harmonic's record S (ncomp(N) doubles) and
// the radial sums R[0..N] at the atom's offset o; at(i, n) before atom entry
// i (and at the list's end) with n, the functions put so far. Returns n.
template <int N, class Put, class At>
int bfwalk(const BasisBlock* basis, const double* P, const int32_t* atoms, Put put, At at) {
  constexpr int nc = ncomp(N);
  constexpr int kHarm = (kShvalMaxDegree + 1) * (kShvalMaxDegree + 1) * nc;
  double work[kWork];
  double S[kHarm];
  double stack_radial[(N + 1) * kStackShells];
  double* radial = stack_radial;
  double* block = nullptr;  // nfmax bounds the shells of an atom
  if (basis->nfmax > kStackShells) radial = block = arena_alloc<double>((N + 1) * int64_t{basis->nfmax});
  int n = 0;
  int i = 0;
  for (; atoms[i] >= 0; ++i) {
    at(i, n);
    const int A = atoms[i];
    const AtomicBasisBlock* b = basis->atoms[A];
    const double* R = basis->xyz + 3 * A;
    const double u[3] = {P[0] - R[0], P[1] - R[1], P[2] - R[2]};
    const double r2 = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
    const int np = b->np;
    const double* r2p = b->r2;
    if (np < 1 || r2 > r2p[0]) continue;
    if (b->lmax > kShvalMaxDegree) stopf("\n bfval: a shell of degree %d; at most %d\n", b->lmax, kShvalMaxDegree);
    const int ns = b->ns;
    for (int64_t k = 0; k < (N + 1) * int64_t{ns}; ++k) radial[k] = 0.0;
    const double* exps = b->exps;
    const int32_t* nsp = b->nsp;
    const int32_t* lshell = b->lshell;
    // The highest degree a primitive reached: no listed shell is above it
    // (a separate pass over the shells' zero tests cost more in mispredicted
    // branches than the harmonics it saved).
    int top = -1;
    for (int j = 0; j < np; ++j) {
      if (r2 > r2p[j]) continue;
      const double a = exps[j];
      const double g = std::exp(-a * r2);
      const double m2a = -2.0 * a;
      const double* c = b->c1 + int64_t{j} * ns;
      const int32_t* shells = b->sp + int64_t{j} * ns;
      for (int q = 0; q < nsp[j]; ++q) {
        const int s = shells[q];
        top = std::max(top, lshell[s]);
        double t = c[s] * g;
        double* Rs = radial + (N + 1) * s;
        Rs[0] += t;
        for (int m = 1; m <= N; ++m) {
          t *= m2a;
          Rs[m] += t;
        }
      }
    }
    if (top < 0) continue;
    work[1] = u[0];
    work[2] = u[1];
    work[3] = u[2];
    harmonics<N>(S, work, top);
    Offset o;
    offset<N>(o, u);
    const int f0 = basis->fatom[A];
    const int32_t* fshell = b->fshell;
    for (int s = 0; s < ns; ++s) {
      const double* Rs = radial + (N + 1) * s;
      if (zero<N>(Rs)) continue;
      const int l = lshell[s];
      const int first = f0 + fshell[s];
      const double* Sl = S + l * l * nc;
      for (int m = 0; m <= 2 * l; ++m) put(Sl + m * nc, Rs, o, first + m, n + m);
      n += 2 * l + 1;
    }
  }
  at(i, n);
  if (block != nullptr) arena_free(block);
  return n;
}

template <int N>
int bfval(const BasisBlock* basis, const double* P, const int32_t* atoms, double* values, int32_t* index,
          int32_t* offsets) {
  constexpr int nc = ncomp(N);
  // The pointers by value: a stored index could otherwise be the count.
  return bfwalk<N>(
      basis, P, atoms,
      [values, index](const double* S, const double* R, const Offset& o, int function, int k) {
        product<N>(values + int64_t{k} * nc, S, R, o);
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
  if (cb == nullptr) {
    bfwalk<0>(
        basis, P, atoms,
        [&](const double* S, const double* R, const Offset&, int function, int) { ra += ca[function] * (S[0] * R[0]); },
        [](int, int) {});
  } else {
    bfwalk<0>(
        basis, P, atoms,
        [&](const double* S, const double* R, const Offset&, int function, int) {
          const double v = S[0] * R[0];
          ra += ca[function] * v;
          rb += cb[function] * v;
        },
        [](int, int) {});
  }
  rho[0] = ra;
  rho[1] = rb;
}

}  // namespace qv
