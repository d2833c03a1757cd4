// Basis values of a chunk of points, atom by atom over all its points.
//
// bfval0 and bfval1 take one point and every primitive of an atom in turn,
// each with the library's exponential; here the points of a chunk share the
// neighbour list, so an atom's offsets, the exponentials of a primitive
// (eight at a time from lane_exp) and the radial sums R_s = sum_j c_js
// exp(-a_j r^2) (and R1 = sum_j c_js (-2 a_j) exp(-a_j r^2)) run over the
// chunk's points side by side, in bfval's order of primitives and with its
// operations; the harmonics and the products with them then follow bfval
// point by point. Screening as bfval's: an atom beyond its largest extent
// (r^2 > rho_0) lists nothing at a point, a primitive beyond its own (r^2 >
// rho_j) adds nothing, a shell whose radial sums are zero is not listed. So
// a point's list is bfval's, its values bfval's but for the exponentials
// (within 2 ulps), and a point's values do not depend on its chunk.
// Tests: tests/dft/grids/chunk_values_test.cpp (against bfval0 and bfval1).
#include "dft/grids/chunk_values.hpp"

#include <algorithm>

#include "control/runtime/arena.hpp"
#include "control/runtime/process.hpp"
#include "dft/grids/basis_values.hpp"
#include "dft/grids/lane_math.hpp"
#include "integrals/harmonics/harmonic_values.hpp"
#include "numlib/numerics/vector_lanes.hpp"

namespace qv {

namespace {

constexpr int kWork = 220;  // monomial stack of the harmonic evaluators
constexpr int kLanes = 8;
constexpr int kP = kChunkPoints;
static_assert(kP % kLanes == 0);

template <int N>
[[gnu::always_inline]] inline void atom_values(const BasisBlock* basis, int A, int n, ChunkValues& c) {
  constexpr int nc = ncomp(N);
  const AtomicBasisBlock* b = basis->atoms[A];
  if (b->np < 1) return;
  const int ng = (n + kLanes - 1) / kLanes;
  const int n8 = ng * kLanes;
  double* ux = c.u;
  double* uy = c.u + kP;
  double* uz = c.u + 2 * kP;
  double* rr = c.u + 3 * kP;
  const double* R = basis->xyz + 3 * A;
  const double outer = b->r2[0];
  double least = __builtin_inf();
  for (int p = 0; p < n8; ++p) {
    const bool in = p < n;
    const double* X = c.xyz + 3 * (in ? p : 0);
    ux[p] = X[0] - R[0];
    uy[p] = X[1] - R[1];
    uz[p] = X[2] - R[2];
    rr[p] = in ? ux[p] * ux[p] + uy[p] * uy[p] + uz[p] * uz[p] : __builtin_inf();
    least = std::min(least, rr[p]);
  }
  if (least > outer) return;
  if (b->lmax > kShvalMaxDegree) stopf("\n bfval: a shell of degree %d; at most %d\n", b->lmax, kShvalMaxDegree);
  const int ns = b->ns;
  for (int64_t k = 0; k < int64_t{N + 1} * ns * kP; ++k) c.radial[k] = 0.0;
  // The exponentials of the (primitive, point) pairs within the extents,
  // packed for lane_exp and put back by pairs; zero for the others.
  int npair = 0;
  for (int j = 0; j < b->np; ++j) {
    const double rj = b->r2[j];
    if (least > rj) continue;
    const double e = -b->exps[j];
    for (int p = 0; p < n; ++p)
      if (rr[p] <= rj) c.arg[npair++] = e * rr[p];
  }
  const int pg = (npair + kLanes - 1) / kLanes;
  for (int k = npair; k < pg * kLanes; ++k) c.arg[k] = 0.0;
  lane_exp(c.arg, c.arg, pg);
  npair = 0;
  for (int j = 0; j < b->np; ++j) {
    const double rj = b->r2[j];
    if (least > rj) continue;
    for (int p = 0; p < n8; ++p) c.g[p] = p < n && rr[p] <= rj ? c.arg[npair++] : 0.0;
    v8 m2a;
    splat(m2a, -2.0 * b->exps[j]);
    const double* cj = b->c1 + int64_t{j} * ns;
    const int32_t* sp = b->sp + int64_t{j} * ns;
    for (int q = 0; q < b->nsp[j]; ++q) {
      double* Rs = c.radial + int64_t{sp[q]} * (N + 1) * kP;
      v8 cs;
      splat(cs, cj[sp[q]]);
      for (int k = 0; k < n8; k += kLanes) {
        v8 g, t, r0;
        load(g, c.g + k);
        t = cs * g;
        load(r0, Rs + k);
        store(Rs + k, r0 + t);
        if constexpr (N >= 1) {
          v8 r1;
          t = t * m2a;
          load(r1, Rs + kP + k);
          store(Rs + kP + k, r1 + t);
        }
      }
    }
  }
  const int f0 = basis->fatom[A];
  for (int p = 0; p < n; ++p) {
    if (rr[p] > outer) continue;
    const double u[3] = {ux[p], uy[p], uz[p]};
    c.work[1] = u[0];
    c.work[2] = u[1];
    c.work[3] = u[2];
    if constexpr (N == 0) shval0(c.harm, c.work, b->lmax);
    else shval1(c.harm, c.work, b->lmax);
    double* row = c.values + int64_t{p} * c.stride;
    int32_t* idx = c.index + int64_t{p} * basis->nbf;
    int nv = c.count[p];
    for (int s = 0; s < ns; ++s) {
      const double* Rs = c.radial + int64_t{s} * (N + 1) * kP + p;
      const double R0 = Rs[0];
      const double R1 = N >= 1 ? Rs[kP] : 0.0;
      if (R0 == 0.0 && R1 == 0.0) continue;
      const int l = b->lshell[s];
      const int first = f0 + b->fshell[s];
      for (int m = 0; m <= 2 * l; ++m) {
        const double* S = c.harm + (l * l + m) * nc;
        double* f = row + int64_t{nv} * nc;
        f[0] = S[0] * R0;
        if constexpr (N >= 1) {
          const double s0 = S[0];
#pragma GCC unroll 3
          for (int a = 0; a < 3; ++a) f[1 + a] = S[1 + a] * R0 + s0 * u[a] * R1;
        }
        idx[nv++] = first + m;
      }
    }
    c.count[p] = nv;
  }
}

__attribute__((target_clones("avx512f", "avx2", "default"))) void values0(const BasisBlock* basis,
                                                                            const int32_t* list, int n,
                                                                            ChunkValues& c) {
  for (int i = 0; list[i] >= 0; ++i) atom_values<0>(basis, list[i], n, c);
}

__attribute__((target_clones("avx512f", "avx2", "default"))) void values1(const BasisBlock* basis,
                                                                            const int32_t* list, int n,
                                                                            ChunkValues& c) {
  for (int i = 0; list[i] >= 0; ++i) atom_values<1>(basis, list[i], n, c);
}

}  // namespace

ChunkValues chunk_values_take(const BasisBlock* basis, int nc) {
  ChunkValues c;
  c.nc = nc;
  c.stride = basis->nbf * nc;
  int maxns = 1, maxnp = 1;
  for (int i = 0; i < basis->natom; ++i) {
    maxns = std::max(maxns, basis->atoms[i]->ns);
    maxnp = std::max(maxnp, basis->atoms[i]->np);
  }
  const int64_t pairs = int64_t{maxnp} * kP + kLanes;
  const int64_t nharm = int64_t{kShvalMaxDegree + 1} * (kShvalMaxDegree + 1) * nc;
  const int64_t rows = int64_t{maxns} * (nc == 4 ? 2 : 1);
  c.values = arena_alloc<double>(int64_t{kP} * c.stride + 3 * kP + 4 * kP + kP + rows * kP + nharm + kWork + pairs);
  c.block = c.values;
  c.xyz = c.values + int64_t{kP} * c.stride;
  c.u = c.xyz + 3 * kP;
  c.g = c.u + 4 * kP;
  c.radial = c.g + kP;
  c.harm = c.radial + rows * kP;
  c.work = c.harm + nharm;
  c.arg = c.work + kWork;
  c.index = arena_alloc<int32_t>(int64_t{kP} * basis->nbf + kP);
  c.count = c.index + int64_t{kP} * basis->nbf;
  return c;
}

void chunk_values(const BasisBlock* basis, const int32_t* list, int n, ChunkValues& c) {
  for (int p = 0; p < n; ++p) c.count[p] = 0;
  if (n <= 0) return;
  if (c.nc == 4) values1(basis, list, n, c);
  else values0(basis, list, n, c);
}

}  // namespace qv
