// SCF step kernels (step_kernels.hpp).
//
// Products go through the collective multiply (every process calls it with
// the same counts; the master's operands are used), so the kernels that
// multiply are collective and read and write their records on the master.
// The inverse Hessian of updatHX is diag(z) + sum over stored pairs of
// (u u^T + u v^T + v u^T), applied to vectors and never formed: with
// y = g - g_prev, rho = 1 / (s . y) and q = rho (1 + rho y^T H y), the BFGS
// update of the inverse adds q s s^T - rho (s (H y)^T + (H y) s^T), which is
// the pair u = sqrt(q) s, v = -(rho / sqrt(q)) H y; a pair is taken only
// when s . y > 0, which keeps the inverse Hessian positive definite.
// Tests: tests/scf/kernels/step_kernels_test.cpp.
#include "scf/kernels/step_kernels.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/rotation_diag.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/kernels/record_io.hpp"

namespace qv {

namespace {

using hf::drop;
using hf::get;
using hf::master_block;
using hf::put;

// Pointer into a master block, null elsewhere.
using hf::at;

// Packed P = X Y^T for X, Y of n x k (collective); P is cleared for k <= 0.
void outer(double* P, const double* X, const double* Y, int n, int k) {
  if (k <= 0) {
    if (P != nullptr) clear(P, packed_size(n), 0.0);
    return;
  }
  multiply(X, Y, P, n, k, n, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
}

// T (n x k) = F (packed) C (n x k); collective.
void fock_times(const double* F, const double* C, double* T, int n, int k) {
  if (n > 0 && k > 0) multiply(F, C, T, n, n, k, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
}

// G (a x b) = alpha X^T Y with X n x a and Y n x b; collective.
void cross(double* G, const double* X, const double* Y, int n, int a, int b, double alpha) {
  if (a > 0 && b > 0) multiply(X, Y, G, a, n, b, alpha, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
}

}  // namespace

int64_t rotation_count(int m, int na, int nb, int restricted) {
  if (restricted != 0) return int64_t{na} * (m - na) + int64_t{nb} * (na - nb);
  return int64_t{na} * (m - na) + int64_t{nb} * (m - nb);
}

void scfDnn(const char* density, const char* change, const char* orbitals, int n, int k) {
  const int64_t np = packed_size(n);
  double* C = master_block(int64_t{n} * k + 2 * np);
  double* D = at(C, int64_t{n} * k);
  if (master) get(orbitals, 0, C, int64_t{n} * k);
  outer(D, C, C, n, k);
  if (master) {
    if (change != nullptr) {
      double* old = D + np;
      get(density, 0, old, np);
      for (int64_t i = 0; i < np; ++i) old[i] = D[i] - old[i];
      put(change, 0, old, np);
    }
    put(density, 0, D, np);
  }
  drop(C);
}

void scfDnno(const char* density, const char* orbitals, const char* weights, int n, int k) {
  const int64_t nk = int64_t{n} * k;
  double* C = master_block(2 * nk + k + packed_size(n));
  double* T = at(C, nk);
  double* w = at(C, 2 * nk);
  double* D = at(C, 2 * nk + k);
  if (master) {
    get(orbitals, 0, C, nk);
    get(weights, 0, w, k);
    for (int p = 0; p < k; ++p)
      for (int mu = 0; mu < n; ++mu) T[int64_t{p} * n + mu] = w[p] * C[int64_t{p} * n + mu];
  }
  outer(D, T, C, n, k);
  if (master) put(density, 0, D, packed_size(n));
  drop(C);
}

void scfDo(const char* density, const char* values, int n) {
  if (!master) return;
  double* D = arena_alloc<double>(packed_size(n) + n + 1);
  double* v = D + packed_size(n);
  get(values, 0, v, n);
  clear(D, packed_size(n), 0.0);
  for (int i = 0; i < n; ++i) D[packed_size(i + 1) - 1] = 0.5 * v[i];
  put(density, 0, D, packed_size(n));
  arena_free(D);
}

void mp2Dnn(const char* density, const char* matrix, const char* orbitals, int n, int first, int count) {
  const int64_t nc = int64_t{n} * count, cc = int64_t{count} * count;
  double* M = master_block(packed_size(n) + 2 * nc + cc + packed_size(n));
  double* Cb = at(M, packed_size(n));
  double* T = at(Cb, nc);
  double* P = at(T, nc);
  double* D = at(P, cc);
  if (master) {
    get(matrix, 0, M, packed_size(n));
    get(orbitals, int64_t{first} * n, Cb, nc);
    for (int a = 0; a < count; ++a)
      for (int b = 0; b <= a; ++b)
        P[a + int64_t{count} * b] = P[b + int64_t{count} * a] = M[packed_size(first + a) + first + b];
  }
  if (count > 0) multiply(Cb, P, T, n, count, count, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  outer(D, T, Cb, n, count);
  if (master) put(density, 0, D, packed_size(n));
  drop(M);
}

void scfFoo(const char* block, const char* diagonal, const char* fock, const char* orbitals, int n, int k) {
  const int64_t nk = int64_t{n} * k;
  double* F = master_block(packed_size(n) + 2 * nk + packed_size(k) + k);
  double* C = at(F, packed_size(n));
  double* T = at(C, nk);
  double* B = at(T, nk);
  if (master) {
    get(fock, 0, F, packed_size(n));
    get(orbitals, 0, C, nk);
  }
  fock_times(F, C, T, n, k);
  if (k > 0) multiply(C, T, B, k, n, k, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  if (master) {
    put(block, 0, B, packed_size(k));
    if (diagonal != nullptr) {
      double* d = B + packed_size(k);
      for (int p = 0; p < k; ++p) d[p] = B[packed_size(p + 1) - 1];
      put(diagonal, 0, d, k);
    }
  }
  drop(F);
}

void scfEnn(const char* H, const char* X, const char* J, const char* Ka, const char* Kb, const char* Fa, double s,
            const char* Fb, const char* Da, const char* Db, const char* Dt, const double* enuc, double* e1, double* ej,
            double* ek, double* e, int n, int closed) {
  if (!master) return;
  const int64_t np = packed_size(n);
  // Record names compare up to their terminators: nothing after them is read.
  const bool same = std::strncmp(Fa, Ka, 16) == 0 && std::strlen(Fa) == std::strlen(Ka);
  double* h = arena_alloc<double>(9 * np + 1);
  double* j = h + np;
  double* da = j + np;
  double* db = da + np;
  double* ka = db + np;
  double* kb = ka + np;
  double* fa = kb + np;
  double* fb = fa + np;
  double* x = fb + np;
  get(H, 0, h, np);
  get(J, 0, j, np);
  get(Da, 0, da, np);
  clear(ka, 2 * np, 0.0);
  if (s != 0.0) {
    get(Ka, 0, ka, np);
    scale(ka, np, s);
  }
  if (closed != 0) {
    *e1 = 2.0 * trace(h, da, n, 0, 0);
    *ej = trace(j, da, n, 0, 0);
    *ek = trace(ka, da, n, 0, 0);
    add(j, h, np, 1.0);
    put(J, 0, j, np);
    if (same)
      clear(fa, np, 0.0);
    else
      get(Fa, 0, fa, np);
    add(fa, ka, np, 1.0);
    add(fa, j, np, 1.0);
    *e = *enuc + *e1 + *ej + *ek;
    if (Dt != nullptr) {
      scale(da, np, 2.0);
      put(Dt, 0, da, np);
    }
    put(Fa, 0, fa, np);
  } else {
    get(Db, 0, db, np);
    if (s != 0.0) {
      get(Kb, 0, kb, np);
      scale(kb, np, s);
    }
    *e1 = trace(h, da, n, 0, 0) + trace(h, db, n, 0, 0);
    *ej = 0.5 * trace(j, da, n, 0, 0) + 0.5 * trace(j, db, n, 0, 0);
    *ek = 0.5 * trace(ka, da, n, 0, 0) + 0.5 * trace(kb, db, n, 0, 0);
    add(j, h, np, 1.0);
    put(J, 0, j, np);
    copy(fa, ka, np);
    add(fa, j, np, 1.0);
    copy(fb, kb, np);
    add(fb, j, np, 1.0);
    if (X != nullptr) {
      get(X, 0, x, np);
      *e1 += 0.5 * trace(x, da, n, 0, 0) - 0.5 * trace(x, db, n, 0, 0);
      add(fa, x, np, 0.5);
      add(fb, x, np, -0.5);
    }
    *e = *enuc + *e1 + *ej + *ek;
    if (Dt != nullptr) {
      add(da, db, np, 1.0);
      put(Dt, 0, da, np);
    }
    if (!same) {
      get(Fa, 0, ka, np);
      get(Fb, 0, kb, np);
      add(fa, ka, np, 1.0);
      add(fb, kb, np, 1.0);
    }
    put(Fa, 0, fa, np);
    put(Fb, 0, fb, np);
  }
  arena_free(h);
}

void scfGvo(const char* gradient, const char* Fa, const char* Fb, const char* Ca, const char* Cb, double* gmax,
            int n, int o, int m, int na, int nb, int r) {
  const int64_t nm = int64_t{n} * m, np = packed_size(n);
  const int64_t R = rotation_count(m, na, nb, r);
  const bool rohf = r != 0 && na != nb;
  double* F = master_block(2 * np + 3 * nm + R);
  double* F2 = at(F, np);
  double* C = at(F, 2 * np);
  double* Ta = at(C, nm);
  double* Tb = at(Ta, nm);
  double* G = at(Tb, nm);
  const int nv = m - na;
  if (master) {
    get(Fa, 0, F, np);
    get(Ca, int64_t{o} * n, C, nm);
    if (rohf) get(Fb, 0, F2, np);
  }
  fock_times(F, C, Ta, n, m);
  if (r != 0 && na == nb) {
    cross(G, at(C, int64_t{na} * n), Ta, n, nv, na, 1.0);
  } else if (rohf) {
    const int ns = na - nb;
    fock_times(F2, C, Tb, n, m);
    // Open x closed from Fb; virtual x closed from the mean; virtual x open from Fa.
    cross(G, at(C, int64_t{nb} * n), Tb, n, ns, nb, 1.0);
    if (master) add(Tb, Ta, int64_t{n} * nb, 1.0);
    cross(at(G, int64_t{ns} * nb), at(C, int64_t{na} * n), Tb, n, nv, nb, 0.5);
    cross(at(G, int64_t{ns} * nb + int64_t{nv} * nb), at(C, int64_t{na} * n), at(Ta, int64_t{nb} * n), n, nv, ns,
          1.0);
  } else {
    cross(G, at(C, int64_t{na} * n), Ta, n, nv, na, 1.0);
    if (master) {
      get(Fb, 0, F, np);
      get(Cb, int64_t{o} * n, C, nm);
    }
    fock_times(F, C, Ta, n, m);
    cross(at(G, int64_t{na} * nv), at(C, int64_t{nb} * n), Ta, n, m - nb, nb, 1.0);
  }
  if (master) {
    *gmax = R > 0 ? absmax(G, static_cast<int>(R)) : 0.0;
    put(gradient, 0, G, R);
  }
  drop(F);
}

void scfAvo(const char* Z, const char* V, const char* ea, const char* eb, int o, int m, double shift, int na, int nb,
            int r, int k) {
  if (!master) return;
  const int64_t R = rotation_count(m, na, nb, r);
  double* e = arena_alloc<double>(2 * int64_t{m} + 2 * R + 1);
  double* f = e + m;
  double* D = f + m;
  double* v = D + R;
  get(ea, o, e, m);
  int64_t t = 0;
  if (r != 0 && na == nb) {
    for (int i = 0; i < na; ++i)
      for (int a = na; a < m; ++a) D[t++] = e[a] - e[i];
  } else if (r != 0) {
    for (int i = 0; i < nb; ++i)
      for (int p = nb; p < na; ++p) D[t++] = e[p] - e[i];
    for (int i = 0; i < nb; ++i)
      for (int a = na; a < m; ++a) D[t++] = 0.5 * (e[a] - e[i]);
    for (int p = nb; p < na; ++p)
      for (int a = na; a < m; ++a) D[t++] = e[a] - e[p];
  } else {
    get(eb, o, f, m);
    for (int i = 0; i < na; ++i)
      for (int a = na; a < m; ++a) D[t++] = e[a] - e[i];
    for (int i = 0; i < nb; ++i)
      for (int a = nb; a < m; ++a) D[t++] = f[a] - f[i];
  }
  if (R > 0) {
    double dmin = D[0];
    for (int64_t x = 1; x < R; ++x) dmin = std::min(dmin, D[x]);
    const double s = shift - dmin > 0.0 ? shift - dmin : 0.0;
    if (V != nullptr) {
      get(V, k * R, v, R);
      for (int64_t x = 0; x < R; ++x) v[x] = -v[x] / (D[x] + s);
    } else {
      for (int64_t x = 0; x < R; ++x) v[x] = 1.0 / (D[x] + s);
    }
    put(Z, k * R, v, R);
  }
  arena_free(e);
}

void scfXvo(const char* step, const char* Ca, const char* Cb, int n, int o, int m, int na, int nb, int r) {
  const int64_t nm = int64_t{n} * m;
  const int64_t R = rotation_count(m, na, nb, r);
  double* x = master_block(R + nm);
  double* C = at(x, R);
  const int nv = m - na;
  if (master) {
    get(step, 0, x, R);
    get(Ca, int64_t{o} * n, C, nm);
  }
  auto cols = [&](int first) { return at(C, int64_t{first} * n); };
  if (r != 0 && na == nb) {
    if (nv > 0 && na > 0) rotate(cols(na), cols(0), x, n, nv, na);
  } else if (r != 0) {
    const int ns = na - nb;
    double* vc = at(x, int64_t{ns} * nb);
    if (master) scale(vc, int64_t{nv} * nb, 0.5);
    if (ns > 0 && nb > 0) rotate(cols(nb), cols(0), x, n, ns, nb);
    if (nv > 0 && nb > 0) rotate(cols(na), cols(0), vc, n, nv, nb);
    if (nv > 0 && ns > 0) rotate(cols(na), cols(nb), at(vc, int64_t{nv} * nb), n, nv, ns);
  } else {
    if (nv > 0 && na > 0) rotate(cols(na), cols(0), x, n, nv, na);
    if (master) {
      put(Ca, int64_t{o} * n, C, nm);
      get(Cb, int64_t{o} * n, C, nm);
    }
    if (m - nb > 0 && nb > 0) rotate(cols(nb), cols(0), at(x, int64_t{na} * nv), n, m - nb, nb);
    if (master) put(Cb, int64_t{o} * n, C, nm);
    drop(x);
    return;
  }
  if (master) put(Ca, int64_t{o} * n, C, nm);
  drop(x);
}

void updatHX(const char* step, const char* gradient, const char* history, double* limit, int* count, int64_t R,
             int update) {
  if (!master) return;
  double* g = arena_alloc<double>(6 * R + 1);
  double* gprev = g + R;
  double* hprev = gprev + R;
  double* h = hprev + R;
  double* u = h + R;
  double* w = u + R;
  get(gradient, 0, g, 3 * R);
  get(history, 0, h, R);
  muln(h, h, g, R);
  // h += (u.g + v.g) u + (u.g) v over the stored pairs.
  auto apply = [&](const double* uk, const double* vk) {
    const double alpha = dot(uk, g, R), beta = dot(vk, g, R);
    add(h, uk, R, alpha + beta);
    add(h, vk, R, alpha);
  };
  for (int k = 0; k < *count; ++k) {
    get(history, (1 + 2 * int64_t{k}) * R, u, R);
    get(history, (2 + 2 * int64_t{k}) * R, w, R);
    apply(u, w);
  }
  if (update != 0 && R > 0) {
    double* s = u;
    get(step, 0, s, R);
    for (int64_t x = 0; x < R; ++x) {
      gprev[x] -= g[x];  // y' = g_prev - g
      hprev[x] -= h[x];  // w = (H y')
    }
    // A pair of s . y <= 0 (negative curvature along the step, or round-off
    // near convergence) would make the inverse Hessian indefinite even when
    // q > 0, and later steps could go uphill: it is not taken.
    const double sy = -dot(s, gprev, R);
    const double rho = 1.0 / sy;
    const double q = sy > 0.0 ? rho * (1.0 + rho * dot(hprev, gprev, R)) : 0.0;
    if (q > 0.0) {
      const double root = std::sqrt(q);
      scale(s, R, root);
      copy(w, hprev, R);
      scale(w, R, rho / root);
      put(history, (1 + 2 * int64_t{*count}) * R, s, R);
      put(history, (2 + 2 * int64_t{*count}) * R, w, R);
      ++*count;
      apply(s, w);
    }
  }
  put(gradient, R, g, R);
  put(gradient, 2 * R, h, R);
  scale(h, R, -1.0);
  const double a = R > 0 ? absmax(h, static_cast<int>(R)) : 0.0;
  if (a > *limit)
    scale(h, R, *limit / a);
  else
    *limit = a;
  put(step, 0, h, R);
  arena_free(g);
}

bool seedHX(const char* gradient, const char* history, int* count, const double* s, double c, double factor,
            int64_t R) {
  if (!master || R <= 0 || !(c > 0.0)) return false;
  double* h = arena_alloc<double>(4 * R);
  double* gprev = h + R;
  double* u = gprev + R;
  double* w = u + R;
  // h = H s, the pairs applied as in updatHX.
  get(history, 0, h, R);
  muln(h, h, s, R);
  for (int k = 0; k < *count; ++k) {
    get(history, (1 + 2 * int64_t{k}) * R, u, R);
    get(history, (2 + 2 * int64_t{k}) * R, w, R);
    const double alpha = dot(u, s, R), beta = dot(w, s, R);
    add(h, u, R, alpha + beta);
    add(h, w, R, alpha);
  }
  const double ss = dot(s, s, R), sHs = dot(s, h, R), ratio = c * sHs / ss;
  const bool take = ss > 0.0 && ratio < 1.0 / factor;
  if (take) {
    // y = c s: rho = 1 / (c s.s), q = rho (1 + rho c^2 s^T H s), w = -(rho / sqrt q) c H s.
    const double rho = 1.0 / (c * ss), q = rho * (1.0 + rho * c * c * sHs), root = std::sqrt(q);
    copy(u, s, R);
    scale(u, R, root);
    copy(w, h, R);
    scale(w, R, -rho * c / root);
    put(history, (1 + 2 * int64_t{*count}) * R, u, R);
    put(history, (2 + 2 * int64_t{*count}) * R, w, R);
    ++*count;
    // The stored H g_prev with the new pair.
    get(gradient, R, gprev, R);
    get(gradient, 2 * R, h, R);
    const double alpha = dot(u, gprev, R), beta = dot(w, gprev, R);
    add(h, u, R, alpha + beta);
    add(h, w, R, alpha);
    put(gradient, 2 * R, h, R);
  }
  arena_free(h);
  return take;
}

void scfWnn(const char* W, const char* Fa, const char* Fb, const char* Ca, const char* Cb, int n, int na, int nb,
            int r) {
  const int64_t np = packed_size(n);
  const int kmax = std::max(na, nb);
  const int64_t nk = int64_t{n} * kmax;
  double* F = master_block(np + 3 * nk + int64_t{kmax} * kmax + 2 * np);
  double* C = at(F, np);
  double* T = at(C, nk);
  double* U = at(T, nk);
  double* Foo = at(U, nk);
  double* Wt = at(Foo, int64_t{kmax} * kmax);
  double* Ws = at(Wt, np);
  // Ws = -C (C^T F C) C^T over the first k orbitals of the record.
  auto spin = [&](const char* fock, const char* orb, int k) {
    if (master) {
      get(fock, 0, F, np);
      get(orb, 0, C, int64_t{n} * k);
    }
    fock_times(F, C, T, n, k);
    cross(Foo, C, T, n, k, k, 1.0);
    if (k > 0) multiply(C, Foo, U, n, k, k, -1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
    outer(Ws, U, C, n, k);
  };
  spin(Fa, Ca, na);
  if (master) copy(Wt, Ws, np);
  if (r != 0 && na == nb) {
    if (master) scale(Wt, np, 2.0);
  } else {
    spin(Fb, r != 0 ? Ca : Cb, nb);
    if (master) add(Wt, Ws, np, 1.0);
  }
  if (master) put(W, 0, Wt, np);
  drop(F);
}

}  // namespace qv
