// The orbital-basis terms of the relaxed MP2 density (mp2_response.hpp).
// Every product goes through the collective multiply with the master's
// operands; the other processes pass no data. The one product alpha Y^T C
// over orbitals nc .. N-1 gives every block the Lagrangian needs.
// Tests: tests/scf/ri/mp2_response_test.cpp (dense references),
// fitted_mpi_test.cpp.
#include "scf/ri/mp2_response.hpp"

#include <cmath>

#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// count doubles on the master (null elsewhere), read from a record when
// named, else zero.
double* master_read(const char* name, int64_t first, int64_t count) {
  if (!master) return nullptr;
  double* p = arena_alloc<double>(count > 0 ? count : 1);
  // Both first and count are in doubles. An empty range skips the read, and the one-element
  // minimum above still gives the caller a real pointer.
  if (name != nullptr && count > 0)
    disk_read(name, 8 * first, p, 8 * count);
  else
    clear(p, count, 0.0);
  return p;
}
void master_write(const char* name, int64_t first, const double* p, int64_t count) {
  if (master && count > 0) disk_write(name, 8 * first, p, 8 * count);
}
void release(void* p) {
  if (p != nullptr) arena_free(p);
}

// C = alpha op(A) op(B) (+ beta C) on the master's operands, all processes.
void product(const double* A, const double* B, double* C, int n, int k, int m, double alpha, double beta, int codeA,
             int codeB, int codeC) {
  // op(A) is n x k and op(B) is k x m. The skip depends only on dimensions that every process
  // knows, so all of them leave out an empty collective call together. A zero k still goes
  // through, because C must become beta C even then.
  if (n > 0 && m > 0) multiply(A, B, C, n, k, m, alpha, beta, codeA, codeB, codeC);
}

// G += F C_occ for the master's G (N x O), F (packed), C.
void add_fock_occupied(double* G, const double* F, const double* C, int N, int O) {
  product(F, C, G, N, N, O, 1.0, 1.0, kStorePacked, kStoreFull, kStoreFull);
}

}  // namespace

// The order of work is one collective product for Yt, then master-only assembly. D, W and Z all
// come from elements of Yt, which already carries alpha, so only the occupation changes are scaled
// separately. The virtual-occupied block of D stays zero here and is filled by riDWXvo.
void riDWYnn(const char* density, const char* W, const char* Z, const char* Y, const char* occupation,
             const char* C, double alpha, double delta, const char* energies, int N, int nc, int no, int64_t Zoffset) {
  const int O = nc + no, nv = N - O, R = N - nc;
  const int64_t nn = int64_t{N} * N, npk = packed_size(N);
  // Reading starts at orbital nc, so Yt has no rows for frozen-core orbitals. With N = 5 and nc =
  // 1 it is 4 x 5.
  double* Ys = master_read(Y, int64_t{nc} * N, int64_t{R} * N);
  double* Cm = master_read(C, 0, nn);
  double* Yt = master_read(nullptr, 0, int64_t{R} * N);
  // Yt(p - nc, q) at (p - nc) + R q: alpha Y(., p)^T C(., q).
  product(Ys, Cm, Yt, R, N, N, alpha, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  if (master) {
    // p must be at least nc, since a core p would index before the array; q may be any orbital.
    // With nc = 1 and R = 4, y(2, 3) is element 1 + 4 * 3 = 13.
    auto y = [&](int p, int q) { return Yt[(p - nc) + int64_t{R} * q]; };
    double* e = arena_alloc<double>(N);
    double* p = arena_alloc<double>(N);
    double* D = arena_alloc<double>(npk);
    double* Wm = arena_alloc<double>(npk);
    double* Zm = arena_alloc<double>(int64_t{nv} * O + 1);
    disk_read(energies, 0, e, 8 * int64_t{N});
    clear(p, N, 0.0);
    if (R > 0) disk_read(occupation, 8 * int64_t{nc}, p + nc, 8 * int64_t{R});
    scale(p, N, alpha);
    clear(D, npk, 0.0);
    clear(Wm, npk, 0.0);
    // Occupied-occupied (active) and virtual-virtual squares.
    for (const auto& [lo, hi] : {std::pair{nc, O}, std::pair{O, N}})
      for (int i = lo; i < hi; ++i)
        for (int j = lo; j <= i; ++j) {
          // The quotient below is undefined on the diagonal, so the occupation change stands there
          // instead. Pairs within delta keep the zero from the clear above. For e_i = -0.5, e_j =
          // -0.7, y(j, i) = 0.03 and y(i, j) = -0.01 the element is 0.04 / -0.4 = -0.1.
          if (i == j) {
            D[packed_index(i, i)] = p[i];
          } else if (std::fabs(e[j] - e[i]) > delta) {
            D[packed_index(i, j)] = (y(j, i) - y(i, j)) / (2.0 * (e[j] - e[i]));
          }
          Wm[packed_index(i, j)] = -0.25 * (y(j, i) + y(i, j));
        }
    // Active-core elements follow the same formulas with y(c, j) taken as zero, since Yt has no
    // core rows. delta is not applied here, so core and active energies must differ.
    for (int j = nc; j < O; ++j)
      for (int c = 0; c < nc; ++c) {
        D[packed_index(j, c)] = -y(j, c) / (2.0 * (e[c] - e[j]));
        Wm[packed_index(j, c)] = -0.25 * y(j, c);
      }
    // W takes y(a, i) alone in this block, with weight 0.5 instead of the symmetrised 0.25. For a
    // core i the choice below drops y(i, a), which has no row in Yt.
    for (int a = O; a < N; ++a)
      for (int i = 0; i < O; ++i) {
        Wm[packed_index(a, i)] = -0.5 * y(a, i);
        // dE2/dk_ai = Y~(i, a) - Y~(a, i): both ends of the rotation, opposite signs.
        Zm[(a - O) + int64_t{nv} * i] = i >= nc ? -0.5 * (y(i, a) - y(a, i)) : 0.5 * y(a, i);
      }
    disk_write(density, 0, D, 8 * npk);
    disk_write(W, 0, Wm, 8 * npk);
    if (int64_t{nv} * O > 0) disk_write(Z, 8 * Zoffset, Zm, 8 * int64_t{nv} * O);
    // e is the first of the five arrays allocated in this block and the only one freed, which
    // relies on the arena dropping later allocations with it. The three operands then go in
    // reverse order of allocation.
    arena_free(e);
  }
  release(Yt);
  release(Cm);
  release(Ys);
}

void riF1vo(const char* Z, const char* G, const char* F, const char* C, int N, int O, double alpha, int64_t offset,
            int accumulate) {
  const int nv = N - O;
  double* Cm = master_read(C, 0, int64_t{N} * N);
  double* Gm = master_read(G, 0, int64_t{N} * O);
  double* Fm = master_read(F, 0, packed_size(N));
  double* Zm = master_read(accumulate != 0 ? Z : nullptr, offset, int64_t{nv} * O);
  // The sum stays in memory and the G record is left as it was, so riW1oo can add F C_occ to the
  // same record again without counting it twice.
  add_fock_occupied(Gm, Fm, Cm, N, O);
  // The virtual coefficients start after O columns of N. The offset is taken only on the master,
  // as the pointer is null elsewhere.
  product(master ? Cm + int64_t{O} * N : nullptr, Gm, Zm, nv, N, O, alpha, accumulate != 0 ? 1.0 : 0.0,
          kStoreTransposed, kStoreFull, kStoreFull);
  master_write(Z, offset, Zm, int64_t{nv} * O);
  // Cm was allocated first, so this one call is meant to release Gm, Fm and Zm as well. Allocating
  // anything before Cm would need its own release.
  release(Cm);
}

void riW1oo(const char* W, const char* G, const char* F, const char* C, int N, int O, double alpha) {
  double* Cm = master_read(C, 0, int64_t{N} * O);
  double* Gm = master_read(G, 0, int64_t{N} * O);
  double* Fm = master_read(F, 0, packed_size(N));
  // The first O orbitals fill the leading O(O+1)/2 elements of the packed triangle, so reading and
  // writing that prefix leaves the rest of W alone. For O = 3 it is 6 doubles.
  double* Wm = master_read(W, 0, packed_size(O));
  add_fock_occupied(Gm, Fm, Cm, N, O);
  // The product is formed as a full square, but only its lower triangle is added to W, with no
  // averaging against the upper one.
  double* P = master_read(nullptr, 0, int64_t{O} * O);
  product(Cm, Gm, P, O, N, O, alpha, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  if (master)
    for (int i = 0; i < O; ++i)
      for (int j = 0; j <= i; ++j) Wm[packed_index(i, j)] += P[i + int64_t{O} * j];
  master_write(W, 0, Wm, packed_size(O));
  release(Cm);
}

void riD1vo(const char* X, const char* Dn, const char* P, const char* C, int N, int O, int64_t offset) {
  const int nv = N - O;
  const int64_t nn = int64_t{N} * N;
  double* Cm = master_read(C, 0, nn);
  double* Xm = master_read(X, offset, int64_t{nv} * O);
  double* T = master_read(nullptr, 0, nn);
  double* Pf = master_read(nullptr, 0, nn);
  const double* Cv = master ? Cm + int64_t{O} * N : nullptr;
  product(Cv, Xm, T, N, nv, O, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  // These nv columns go behind the O columns already in T. They are needed only for the Dn record.
  product(Cm, Xm, master ? T + int64_t{O} * N : nullptr, N, O, nv, 1.0, 0.0, kStoreFull, kStoreTransposed,
          kStoreFull);
  // The inner dimension O limits this to the first O columns of T and C, giving C_v X C_o^T. Its
  // transpose is added below, so a diagonal element of 0.3 becomes 0.6.
  product(T, Cm, Pf, N, O, N, 1.0, 0.0, kStoreFull, kStoreTransposed, kStoreFull);
  if (master) {
    double* Pp = arena_alloc<double>(packed_size(N));
    for (int i = 0; i < N; ++i)
      for (int j = 0; j <= i; ++j) Pp[packed_index(i, j)] = Pf[i + int64_t{N} * j] + Pf[j + int64_t{N} * i];
    disk_write(Dn, 0, T, 8 * nn);
    disk_write(P, 0, Pp, 8 * packed_size(N));
  }
  release(Cm);
}

void riXevo(const char* product_name, const char* X, const char* energies, int O, int nv, int64_t offset) {
  if (!master) return;
  const int64_t n = int64_t{nv} * O;
  // One allocation holds Y, X and the energies end to end, so a single free releases them; the
  // extra element keeps it non-empty when there are no orbitals.
  double* Y = arena_alloc<double>(2 * n + O + nv + 1);
  double* Xm = Y + n;
  double* e = Xm + n;
  if (n > 0) {
    disk_read(product_name, 8 * offset, Y, 8 * n);
    disk_read(X, 8 * offset, Xm, 8 * n);
  }
  if (O + nv > 0) disk_read(energies, 0, e, 8 * (int64_t{O} + nv));
  // This adds to what the product record already holds, so it must run once per product. With e_a
  // = 0.3, e_i = -0.5 and X = 0.1 the element gains 0.08.
  for (int i = 0; i < O; ++i)
    for (int a = 0; a < nv; ++a) Y[a + int64_t{nv} * i] += (e[O + a] - e[i]) * Xm[a + int64_t{nv} * i];
  if (n > 0) disk_write(product_name, 8 * offset, Y, 8 * n);
  arena_free(Y);
}

// Runs after riDWYnn has written both records, and once only: the virtual-occupied block of D is
// overwritten, but the occupied diagonal and W are added to, so a second call would count them
// twice.
void riDWXvo(const char* density, const char* W, const char* X, const char* energies, int N, int O, int64_t offset) {
  if (!master) return;
  const int nv = N - O;
  const int64_t npk = packed_size(N), n = int64_t{nv} * O;
  double* D = arena_alloc<double>(2 * npk + n + N + 1);
  double* Wm = D + npk;
  double* Xm = Wm + npk;
  double* e = Xm + n;
  disk_read(density, 0, D, 8 * npk);
  if (n > 0) disk_read(X, 8 * offset, Xm, 8 * n);
  for (int a = O; a < N; ++a)
    for (int i = 0; i < O; ++i) D[packed_index(a, i)] = -Xm[(a - O) + int64_t{nv} * i];
  for (int i = 0; i < O; ++i) D[packed_index(i, i)] += 1.0;
  disk_write(density, 0, D, 8 * npk);
  disk_read(W, 0, Wm, 8 * npk);
  disk_read(energies, 0, e, 8 * int64_t{N});
  // W must use D after both updates above, so that the reference occupation and the response part
  // are weighted too. An occupied diagonal with e = -0.5 and D = 0.98 adds 0.49 to W.
  for (int i = 0; i < N; ++i)
    for (int j = 0; j <= i; ++j) {
      const int64_t at = packed_index(i, j);
      if ((i < O) == (j < O))
        Wm[at] -= 0.5 * (e[i] + e[j]) * D[at];
      else
        Wm[at] -= e[j] * D[at];  // i virtual, j occupied
    }
  disk_write(W, 0, Wm, 8 * npk);
  arena_free(D);
}

void riD1oo(const char* density, const char* Dn, const char* P, const char* C, int N) {
  const int64_t nn = int64_t{N} * N;
  double* Cm = master_read(C, 0, nn);
  double* D = master_read(density, 0, packed_size(N));
  double* T = master_read(nullptr, 0, nn);
  double* Pp = master_read(nullptr, 0, packed_size(N));
  product(Cm, D, T, N, N, N, 1.0, 0.0, kStoreFull, kStorePacked, kStoreFull);
  product(T, Cm, Pp, N, N, N, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
  master_write(Dn, 0, T, nn);
  master_write(P, 0, Pp, packed_size(N));
  release(Cm);
}

namespace {

// P = f op C X C^T (packed) with X packed over the first n orbitals.
void transform_packed(double* P, const double* Cm, const double* X, int N, int n, double f) {
  // With n below N only the first n columns of C enter, which lets riDnn build the reference
  // density from the occupied orbitals.
  double* T = master_read(nullptr, 0, int64_t{N} * n);
  product(Cm, X, T, N, n, n, 1.0, 0.0, kStoreFull, kStorePacked, kStoreFull);
  product(T, Cm, P, N, n, N, f, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
  release(T);
}

// out = f P, or out += f P when accumulating (master).
void store_scaled(const char* out, const double* P, int64_t n, double f, int accumulate) {
  if (!master) return;
  double* T = arena_alloc<double>(n > 0 ? n : 1);
  // Accumulating reads the record first, so an earlier call must have written it. A total over two
  // spins uses 0 for the first spin and 1 for the second.
  if (accumulate != 0)
    disk_read(out, 0, T, 8 * n);
  else
    clear(T, n, 0.0);
  add(T, P, n, f);
  disk_write(out, 0, T, 8 * n);
  arena_free(T);
}

}  // namespace

void riDnn(const char* density, const char* spin, const char* total, const char* spin0, const char* total0,
           const char* C, double f, int N, int O, int accumulate) {
  const int64_t npk = packed_size(N);
  double* Cm = master_read(C, 0, int64_t{N} * N);
  double* D = master_read(density, 0, npk);
  double* P = master_read(nullptr, 0, npk);
  double* I = master_read(nullptr, 0, packed_size(O));
  transform_packed(P, Cm, D, N, N, 1.0);
  master_write(spin, 0, P, npk);
  store_scaled(total, P, npk, f, accumulate);
  if (master) {
    clear(I, packed_size(O), 0.0);
    for (int i = 0; i < O; ++i) I[packed_index(i, i)] = 1.0;
  }
  // A packed identity over the occupied orbitals turns the same transform into C_occ C_occ^T. P is
  // overwritten here, so the spin density and its share of the total have to be stored beforehand.
  transform_packed(P, Cm, I, N, O, 1.0);
  master_write(spin0, 0, P, npk);
  store_scaled(total0, P, npk, f, accumulate);
  release(Cm);
}

void riWnn(const char* W, const char* out, const char* C, int N, int accumulate, double f) {
  const int64_t npk = packed_size(N);
  double* Cm = master_read(C, 0, int64_t{N} * N);
  double* Wm = master_read(W, 0, npk);
  double* P = master_read(nullptr, 0, npk);
  transform_packed(P, Cm, Wm, N, N, 1.0);
  store_scaled(out, P, npk, f, accumulate);
  release(Cm);
}

}  // namespace qv
