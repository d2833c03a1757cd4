// Correction vectors of the CI iterations: each residual element divided by
// the orbital-energy difference of its determinant,
//   D = sum eps_a(particles) - sum eps_i(holes) over both spins, eps = Fock diagonal,
// the reference element set to 0 (or, asked, taken undivided: its D is 0).
// With a shift E (multi-state CIS+PT2) the
// denominator is D - E. An element whose denominator vanishes is taken
// undivided rather than turned into an infinity; the perturbation theory
// instead leaves such a determinant out (an intruder) and counts it.
#include <algorithm>
#include <cmath>

#include "correlation/determinant_ci/block_walk.hpp"
#include "correlation/determinant_ci/ci_drivers.hpp"
#include "correlation/determinant_ci/packed_index.hpp"
#include "correlation/determinant_ci/reference_terms.hpp"
#include "correlation/determinant_ci/string_space.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {
constexpr double kVanishing = 1e-12;  // hartree: a denominator below it is taken as 1
}

namespace {

// y += x / (D - E); a vanishing denominator takes x itself (skip = false) or
// nothing (skip = true). Returns the number of vanishing denominators (master),
// summed over the processes only when count is set. The orbital energies and
// the block go in one broadcast: a block is small, and each message costs a
// round trip of the process group.
int64_t divide(double* y, const double* x, const double* Fa, const double* Fb, int Na, int Nb, double E, int n, int ia,
               int ib, bool skip, bool count) {
  const ci::LevelSets A = ci::level_sets(Na, n, ia), B = ci::level_sets(Nb, n, ib);
  const int64_t size = int64_t{A.H} * A.P * B.H * B.P;
  if (size == 0) return 0;
  const bool divided = Nproc > 1;
  const int64_t shared = 2 * int64_t{n} + (divided ? size : 0);
  double* eps = arena_alloc<double>(shared + (master ? 0 : size));
  if (master) {
    for (int p = 0; p < n; ++p) {
      eps[p] = Fa[ci::pair(p, p)];
      eps[n + p] = Fb[ci::pair(p, p)];
    }
    if (divided) std::copy(x, x + size, eps + 2 * n);
  }
  mpi_message(eps, shared, kMsgDouble, 0, 'b');
  const double* xx = master ? x : eps + 2 * n;
  double* yy = master ? y : eps + shared;
  if (!master) std::fill(yy, yy + size, 0.0);
  auto part = [](const ci::LevelSets& S, int64_t s, const double* e) {
    double v = 0;
    for (int j = 0; j < S.k; ++j) v += e[S.particles[s * S.k + j]] - e[S.holes[s * S.k + j]];
    return v;
  };
  int64_t task = 0, at = 0, vanishing = 0;
  for (int32_t bh = 0; bh < B.H; ++bh)
    for (int32_t ah = 0; ah < A.H; ++ah, ++task) {
      if (task % Nproc != Iproc) {
        at += int64_t{A.P} * B.P;
        continue;
      }
      for (int32_t bp = 0; bp < B.P; ++bp) {
        const double db = part(B, bp + int64_t{B.P} * bh, eps + n);
        for (int32_t ap = 0; ap < A.P; ++ap, ++at) {
          const double d = db + part(A, ap + int64_t{A.P} * ah, eps) - E;
          if (std::fabs(d) >= kVanishing) {
            yy[at] += xx[at] / d;
          } else {
            ++vanishing;
            if (!skip) yy[at] += xx[at];
          }
        }
      }
    }
  mpi_message(yy, size, kMsgDouble, 0, '+');
  if (count) mpi_message(&vanishing, 1, kMsgInt64, 0, '+');
  arena_free(eps);
  return vanishing;
}

}  // namespace

void ciTn(double* y, const double* x, const double* Fa, const double* Fb, int Na, int Nb, double E, int n, int ia,
          int ib) {
  divide(y, x, Fa, Fb, Na, Nb, E, n, ia, ib, false, false);
}

namespace ci {
int64_t first_order_block(double* y, const double* x, const double* Fa, const double* Fb, int Na, int Nb, double E,
                          int n, int ia, int ib) {
  return divide(y, x, Fa, Fb, Na, Nb, E, n, ia, ib, true, true);
}
}  // namespace ci

void TCInI(const char* one, const char* two, const char* out, const char* in, int s, int Na, int Nb, int n, int K,
           bool reference) {
  const CiBlockTable t = ciNT(Na, Nb, n, K);
  double e0 = 0;
  const CiPassBlock w = ci_pass_block(one, two, t.MT, 2, &e0, Na, Nb, n);
  double *block = w.block, *x = w.chunk[0], *y = w.chunk[1], *Fa = w.Fa, *Fb = w.Fb;
  const int64_t base = int64_t{s} * t.NK;
  if (master) {
    y[0] = 0;
    if (reference) disk_read(in, 8 * base, y, 8);
    disk_write(out, 8 * base, y, 8);
  }
  for (int L = 1; L <= t.K; ++L)
    for (int ib = 0; ib <= L; ++ib) {
      const int ia = L - ib;
      const int64_t size = t.size(ia, ib);
      if (!size) continue;
      if (master) {
        disk_read(in, 8 * (base + t.at(ia, ib)), x, 8 * size);
        std::fill(y, y + size, 0.0);
      }
      ciTn(y, x, Fa, Fb, Na, Nb, 0.0, n, ia, ib);
      if (master) disk_write(out, 8 * (base + t.at(ia, ib)), y, 8 * size);
    }
  if (block) arena_free(block);
  arena_free(t.base);
}

}  // namespace qv
