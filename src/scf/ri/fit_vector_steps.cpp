// Fit-vector steps of the fitted-density Kohn-Sham models: the fit
// d = V b of spin projections with the Coulomb energy, the potential
// vectors w = u + V w, the dot-product triangle of two vector sets, and
// the Coulomb parts of the gradient intermediates, where the occupied
// three-index density P(f|ik) gains x d4 on the diagonal ik and the
// two-index density the terms of the metric derivative.
// Tests: tests/scf/fitted/fit_vector_steps_test.cpp.
#include "scf/ri/fit_vector_steps.hpp"

#include <cstdint>

#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/ri/metric_factor.hpp"

namespace qv {

// Entry (r, s), s <= r, is the dot product of vector s of X with vector r of Y. For b = 2 the
// triangle is x0.y0, x0.y1, x1.y1, and x1.y0 never enters, so it stands for the full product only
// when X^T Y is symmetric.
void riVmDm(const char* out, const char* X, const char* Y, int a, int b) {
  if (!master) return;
  const int64_t ab = int64_t{a} * b;
  double* x = arena_alloc<double>(2 * ab + packed_size(b) + 1);
  double* y = x + ab;
  double* p = y + ab;
  disk_read(X, 0, x, 8 * ab);
  disk_read(Y, 0, y, 8 * ab);
  for (int64_t r = 0; r < b; ++r)
    for (int64_t s = 0; s <= r; ++s) p[packed_size(r) + s] = dot(x + s * a, y + r * a, a);
  disk_write(out, 0, p, 8 * packed_size(b));
  arena_free(x);
}

// The projection record is input and output: k vectors go in, and its first n values come back as
// the summed fit d, so a repeated call would fit d itself. Processes other than the master leave
// *energy untouched.
void ri_dJ(const char* metric, const char* alpha, const char* beta, const char* projection, double* energy, int n,
           int k) {
  if (!master) return;
  const fit::MetricTriangle V = fit::read_metric(metric, n, 0, false);
  double* ba = arena_alloc<double>(5 * int64_t{n} + 1);
  double* bb = ba + n;
  double* da = bb + n;
  double* db = da + n;
  double* d = db + n;
  // For k = 2 this read runs on into bb, so bb must directly follow ba.
  disk_read(projection, 0, ba, 8 * int64_t{k} * n);
  if (k == 1) copy(bb, ba, n);
  fit::inverse_times(V, ba, da, 1);
  if (k == 1)
    copy(db, da, n);
  else
    fit::inverse_times(V, bb, db, 1);
  for (int64_t i = 0; i < n; ++i) d[i] = da[i] + db[i];
  disk_write(alpha, 0, da, 8 * int64_t{n});
  disk_write(beta, 0, db, 8 * int64_t{n});
  disk_write(projection, 0, d, 8 * int64_t{n});
  // Equals (ba + bb).d / 2; for k = 1, d = 2 da and this is 2 ba.da.
  if (energy != nullptr) *energy = 0.5 * dot(ba, d, n) + 0.5 * dot(bb, d, n);
  arena_free(ba);
}

// Overwrites the alpha and beta vectors, so each call applies the metric once more. With k = 1
// beta is not read, yet still written with the alpha result.
void ri_vJ(const char* metric, const char* alpha, const char* beta, const char* common, const char* pair, int n,
           int k) {
  if (!master) return;
  const fit::MetricTriangle V = fit::read_metric(metric, n, 0, false);
  double* u = arena_alloc<double>(5 * int64_t{n} + 1);
  double* wa = u + n;
  double* wb = wa + n;
  double* ya = wb + n;
  double* yb = ya + n;
  disk_read(common, 0, u, 8 * int64_t{n});
  disk_read(alpha, 0, wa, 8 * int64_t{n});
  fit::inverse_times(V, wa, ya, 1);
  if (k == 1) {
    copy(yb, ya, n);
  } else {
    disk_read(beta, 0, wb, 8 * int64_t{n});
    fit::inverse_times(V, wb, yb, 1);
  }
  for (int64_t i = 0; i < n; ++i) {
    wa[i] = ya[i] + u[i];
    wb[i] = yb[i] + u[i];
  }
  disk_write(alpha, 0, wa, 8 * int64_t{n});
  disk_write(beta, 0, wb, 8 * int64_t{n});
  // Keeps V w before u is added, both spins in one write because yb follows ya; the first n values
  // of pair are left alone.
  if (pair != nullptr) disk_write(pair, 8 * int64_t{n}, ya, 8 * 2 * int64_t{n});
  arena_free(u);
}

// Every process must enter: each updates its own blocks of P, and only then does the master go on
// alone to T.
void riDJmoo_df(const char* P, const char* T, const char* d2, const char* d3, const char* d4, int K, double x, int b,
                int M, int add_t, int add_p) {
  const int64_t m = M, block = int64_t{b} * m;
  double* v = arena_alloc<double>(3 * m + block + 1);
  double* v2 = v;
  double* v3 = v + m;
  double* v4 = v3 + m;
  double* w = v4 + m;
  if (master) {
    disk_read(d2, 0, v2, 8 * m);
    disk_read(d3, 0, v3, 8 * m);
    disk_read(d4, 0, v4, 8 * m);
  }
  mpi_message(v4, m, kMsgDouble, 0, 'b');
  if (!add_p) {
    // Blocks are dealt round-robin, block k at local position k / Nproc: b = 5 on two processes
    // gives 3 and 2.
    const int64_t owned = b > Iproc ? (b - Iproc + Nproc - 1) / Nproc : 0;
    disk_alloc(P, 8 * block * owned);
  }
  for (int k = Iproc; k < K; k += Nproc) {
    const int64_t at = 8 * (k / Nproc) * block;
    if (add_p)
      disk_read(P, at, w, 8 * block);
    else
      clear(w, block, 0.0);
    // Only row k of block k changes, the diagonal ik; K must not exceed b or the row falls outside
    // the block.
    add(w + int64_t{k} * m, v4, m, x);
    disk_write(P, at, w, 8 * block);
  }
  arena_free(v);
  if (!master) return;
  double* t = arena_alloc<double>(packed_size(m) + 5 * m + 1);
  double* a = t + packed_size(m);
  double* c = a + m;
  double* e = c + m;
  disk_read(d2, 0, a, 8 * m);
  disk_read(d3, 0, c, 8 * m);
  disk_read(d4, 0, e, 8 * m);
  for (int64_t i = 0; i < m; ++i) e[i] -= a[i];
  if (add_t)
    disk_read(T, 0, t, 8 * packed_size(m));
  else
    clear(t, packed_size(m), 0.0);
  // Symmetric in i and j, so the lower triangle suffices. With m = 1, x = 1, d2 = 2, d3 = 3, d4 =
  // 5: e = 3 and the term is -1 - 9 = -10.
  for (int64_t i = 0; i < m; ++i)
    for (int64_t j = 0; j <= i; ++j)
      t[packed_size(i) + j] += -0.25 * x * a[i] * a[j] - 0.5 * x * (e[i] * c[j] + c[i] * e[j]);
  disk_write(T, 0, t, 8 * packed_size(m));
  arena_free(t);
}

}  // namespace qv
