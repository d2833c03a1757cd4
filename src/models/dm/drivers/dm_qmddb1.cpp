// The atomic multipoles of the DDb1 state. The one-centre map is linear in
// the blocks, so it turns the derivatives of t into those of its part, and
// its transpose f = (dmu/dt)^T U does not depend on t; the chain through t is
// the projection's. Tested by tests/models/dm/ddb1_pair_multipoles_test.cpp
// against central differences.
#include "models/dm/drivers/dm_qmddb1.hpp"

#include <cstring>

#include "models/dm/dd1/dm_cmdd1.hpp"
#include "models/dm/density_optimisation/dm_tcddb1.hpp"
#include "models/dm/drivers/dm_qmb.hpp"
#include "models/dm/electronic/dm_num.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// t and f = the one-centre transpose of U (when U is given), from the arena.
struct State {
  // f points into the same arena block as t, N values further on, so the destructor frees t alone.
  double *t, *f;
  // N counts one block value per atom and nine more for each atom dm_n1 counts: n = 3 with dm_n1 =
  // 1 gives 12. A null U leaves f at zero, which suits the routines that read only t.
  State(const double* U, const double* x, const double* c, const double* R, const int32_t* o, const int32_t* Ls,
        const int32_t* e, const DmData* P, int n) {
    const int N = n + 9 * dm_n1(o, n);
    t = arena_alloc<double>(2 * N + 1);
    f = t + N;
    dm_tcDDb1(t, x, c, R, nullptr, o, 0, n);
    std::memset(f, 0, sizeof(double) * N);
    if (U) dm_uma(U, f, o, Ls, e, P, n);
  }
  ~State() { arena_free(t); }
  // A copy would hold the same t and free its arena block a second time, so copying is ruled out.
  State(const State&) = delete;
  State& operator=(const State&) = delete;
};

}  // namespace

void dm_qmDDb1(double* mu, const double* x, const double* c, const double* R, const int32_t* o, const int32_t* Ls,
               const int32_t* e, const DmData* P, int n) {
  const State s(nullptr, x, c, R, o, Ls, e, P, n);
  // Both parts below accumulate into mu, so it has to be cleared here; the other routines leave
  // their outputs' old contents in place.
  std::memset(mu, 0, sizeof(double) * dm_nm(Ls, n));
  dm_qma(mu, s.t, o, Ls, e, P, n);
  dm_qmb(mu, x, R, o, Ls, e, P, n);
}

// The pair part reaches G directly. The one-centre part goes through f, which dm_ucDDb1 carries
// back through the projection to both x and c, so phi gets nothing from the pairs.
void dm_umDDb1(const double* U, double* G, const double* x, double* phi, const double* c, const double* R,
               const int32_t* o, const int32_t* Ls, const int32_t* e, const DmData* P, int n) {
  const State s(U, x, c, R, o, Ls, e, P, n);
  dm_umb(U, G, x, R, o, Ls, e, P, n);
  dm_ucDDb1(G, x, phi, s.f, s.t, R, o, n);
}

void dm_qmDDb1g(double* Pg, const double* U, const double* x, const double* c, const double* R, const int32_t* o,
                const int32_t* Ls, const int32_t* e, const DmData* P, int n) {
  const State s(U, x, c, R, o, Ls, e, P, n);
  dm_embx(Pg, U, x, R, o, Ls, e, P, n);
  dm_tcDDb1g(Pg, s.f, s.t, x, R, o, n);
}

void dm_qmDDb1h(double* H, const double* U, const double* x, const double* c, const double* R, const int32_t* o,
                const int32_t* Ls, const int32_t* e, const DmData* P, int n) {
  const State s(U, x, c, R, o, Ls, e, P, n);
  dm_embxx(H, U, x, R, o, Ls, e, P, n);
  // Since the one-centre map is linear in t, it has no second derivative of its own: contracting f
  // with the curvature of t gives its whole share of the Hessian.
  dm_tcDDb1h(H, s.f, s.t, x, R, o, n);
}

void dm_qmDDb1x(double* muX, const double* x, const double* c, const double* R, const int32_t* o, const int32_t* Ls,
                const int32_t* e, const DmData* P, int n) {
  const int N = n + 9 * dm_n1(o, n), M = dm_nm(Ls, n), n3 = 3 * n;
  const State s(nullptr, x, c, R, o, Ls, e, P, n);
  // The product is taken in 64 bits: n = 10000 with dm_n1 = 10000 gives N = 100000, and 3n N = 3e9
  // no longer fits an int.
  double* Tx = arena_alloc<double>(int64_t{n3} * N + 1);
  dm_tcDDb1x(Tx, x, s.t, R, o, n);
  // Row k of Tx is the derivative of t along coordinate k, and linearity lets dm_qma treat it like
  // a set of blocks.
  for (int k = 0; k < n3; ++k) dm_qma(muX + int64_t{k} * M, Tx + int64_t{k} * N, o, Ls, e, P, n);
  dm_qmbx(muX, x, R, o, Ls, e, P, n);
  arena_free(Tx);
}

// Three row lengths meet here: m in V, N in Tv and M in muZ. Pc enters only through the
// projection, as the pair part does not depend on the charges.
void dm_qmxDDb1(double* muZ, const double* V, const double* x, const double* Pc, const double* c, const double* R,
                const int32_t* o, const int32_t* Ls, const int32_t* e, const DmData* P, int m, int n, int k) {
  const int N = n + 9 * dm_n1(o, n), M = dm_nm(Ls, n);
  const State s(nullptr, x, c, R, o, Ls, e, P, n);
  double* Tv = arena_alloc<double>(int64_t{k} * N + 1);
  std::memset(Tv, 0, sizeof(double) * k * N);
  dm_tcxDDb1(Tv, V, x, s.t, Pc, R, o, n, k);
  for (int r = 0; r < k; ++r) {
    dm_qma(muZ + int64_t{r} * M, Tv + int64_t{r} * N, o, Ls, e, P, n);
    dm_qmxb(muZ + int64_t{r} * M, x, V + int64_t{r} * m, R, o, Ls, e, P, n);
  }
  arena_free(Tv);
}

void dm_umDDb1x(const double* U, double* X, const double* x, double* Y, const double* c, const double* R,
                const int32_t* o, const int32_t* Ls, const int32_t* e, const DmData* P, int m, int n) {
  const State s(U, x, c, R, o, Ls, e, P, n);
  dm_umbx(U, X, x, R, o, Ls, e, P, m, n);
  dm_ucDDb1x(X, x, Y, s.f, s.t, R, o, m, n);
}

void dm_umxDDb1(const double* U, double* Z, const double* V, const double* x, double* Yk, const double* Pc,
                const double* c, const double* R, const int32_t* o, const int32_t* Ls, const int32_t* e,
                const DmData* P, int m, int n, int k) {
  const State s(U, x, c, R, o, Ls, e, P, n);
  // Z must gain half the derivative, but the routines below add all of it. Doubling the old
  // contents first and halving the sum at the end does this: 3 with a derivative of 4 goes 3, 6,
  // 10, 5, which is 3 + 4/2.
  for (int64_t q = 0; q < int64_t{k} * m; ++q) Z[q] *= 2;
  if (Yk)
    for (int64_t q = 0; q < int64_t{k} * n; ++q) Yk[q] *= 2;
  for (int r = 0; r < k; ++r) dm_umxb(U, Z + int64_t{r} * m, x, V + int64_t{r} * m, R, o, Ls, e, P, n);
  dm_ucxDDb1(Z, V, x, Yk, Pc, s.f, s.t, R, o, m, n, k);
  for (int64_t q = 0; q < int64_t{k} * m; ++q) Z[q] *= 0.5;
  // This must match the doubling above under the same null test, or the old contents of Yk would
  // come back scaled.
  if (Yk)
    for (int64_t q = 0; q < int64_t{k} * n; ++q) Yk[q] *= 0.5;
}

}  // namespace qv
