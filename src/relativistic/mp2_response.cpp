// The relaxed density of the Dirac-Coulomb MP2 in the spinor basis
// (mp2_response.hpp). With Ymo = C^H Y of the pair-energy step, the
// unrelaxed correction, the Lagrangian part of W and the right-hand side
// of A x = b, A x = (e_a - e_i) x + C_v^H G(C_v x C_o^H + h.c.) C_o, are read
// off Ymo; the solution fills the vo block of the density, and W is
// completed with the orbital-energy terms of the relaxed density.
// Matrices are held whole on the master (N^2 complex each).
// Tests: tests/relativistic/mp2_response_test.cpp (the small kernels), the
// MP2 gradient against central differences of the energy
// (tests/decks/scf/dirac_gradient_differences.py).
#include "relativistic/mp2_response.hpp"

#include <cmath>
#include <vector>

#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

using cplx = std::complex<double>;

// n and at count complex numbers of 16 bytes, not bytes. With n = 0 the store is not touched, and
// the vector still gets one element, so data() can be passed on when a block is empty, for example
// with no virtuals.
std::vector<cplx> read_cplx(const char* name, int64_t n, int64_t at = 0) {
  std::vector<cplx> v(std::max<int64_t>(n, 1));
  if (n > 0) disk_read(name, 16 * at, v.data(), 16 * n);
  return v;
}

void write_cplx(const char* name, const std::vector<cplx>& v, int64_t n, int64_t at = 0) {
  if (n > 0) disk_write(name, 16 * at, v.data(), 16 * n);
}

// Packed Hermitian to full column-major and back (the upper triangle kept).
std::vector<cplx> unpack(const std::vector<cplx>& p, int64_t N) {
  std::vector<cplx> f(std::max<int64_t>(N * N, 1));
  for (int64_t k = 0; k < N; ++k)
    for (int64_t l = 0; l <= k; ++l) {
      f[l + N * k] = p[packed_size(k) + l];
      // On the diagonal this second write wins and stores the conjugate, which changes nothing as
      // long as the packed diagonal is real. For k = 2, l = 1 the value in slot 3 + 1 = 4 goes to
      // f(1, 2) and its conjugate to f(2, 1).
      f[k + N * l] = std::conj(p[packed_size(k) + l]);
    }
  return f;
}

// The lower triangle is dropped unread, so f must already be Hermitian. The callers here pass C X
// C^H with a Hermitian X, which meets this.
std::vector<cplx> pack_upper(const std::vector<cplx>& f, int64_t N) {
  std::vector<cplx> p(std::max<int64_t>(packed_size(N), 1));
  for (int64_t k = 0; k < N; ++k)
    for (int64_t l = 0; l <= k; ++l) p[packed_size(k) + l] = f[l + N * k];
  return p;
}

// C = A^H B (A: n x r, B: n x c) and C = A B (A: r x n, B: n x c).
std::vector<cplx> adjoint_times(const cplx* A, const cplx* B, int64_t n, int64_t r, int64_t c) {
  std::vector<cplx> out(std::max<int64_t>(r * c, 1));
  for (int64_t y = 0; y < c; ++y)
    for (int64_t x = 0; x < r; ++x) {
      cplx s{};
      for (int64_t p = 0; p < n; ++p) s += std::conj(A[p + n * x]) * B[p + n * y];
      out[x + r * y] = s;
    }
  return out;
}

std::vector<cplx> times(const cplx* A, const cplx* B, int64_t r, int64_t n, int64_t c) {
  std::vector<cplx> out(std::max<int64_t>(r * c, 1));
  for (int64_t y = 0; y < c; ++y)
    for (int64_t p = 0; p < n; ++p) {
      // With B(p, y) held fixed, the inner loop runs down one contiguous column of A and of out.
      const cplx b = B[p + n * y];
      for (int64_t x = 0; x < r; ++x) out[x + r * y] += A[x + r * p] * b;
    }
  return out;
}

// C X C^H for a full N x N X.
std::vector<cplx> similarity(const std::vector<cplx>& C, const std::vector<cplx>& X, int64_t N) {
  const std::vector<cplx> CX = times(C.data(), X.data(), N, N, N);
  std::vector<cplx> out(std::max<int64_t>(N * N, 1));
  for (int64_t q = 0; q < N; ++q)
    for (int64_t r = 0; r < N; ++r) {
      const cplx c = std::conj(C[q + N * r]);
      for (int64_t p = 0; p < N; ++p) out[p + N * q] += CX[p + N * r] * c;
    }
  return out;
}

}  // namespace

// Numerator and gap both change sign (the numerator also conjugates) when x and y are exchanged,
// so the result is Hermitian and the packed form loses nothing. With e_x = -1, e_y = -0.5, Y(x, y)
// = 0.2 and Y(y, x) = 0.1, D(x, y) = 0.1 / (2 * 0.5) = 0.1, and D(y, x) = -0.1 / -1 is the same.
void rel4_diveoo(cplx* out, const cplx* Y, const double* d, const double* e, int n, int full, double thr) {
  const int64_t m = n;
  auto put = [&](int64_t x, int64_t y, cplx v) {
    if (full)
      out[x + m * y] = v;
    else if (x <= y)
      out[packed_size(y) + x] = v;
  };
  for (int64_t y = 0; y < m; ++y)
    for (int64_t x = 0; x < m; ++x) {
      if (!full && x > y) continue;
      if (x == y) {
        // The quotient would be 0/0 here, so the diagonal comes from the populations in d and the
        // diagonal of Y is never used.
        put(x, y, cplx(d[x], 0.0));
        continue;
      }
      const double gap = e[y] - e[x];
      // Degenerate spinors would divide by zero; pairs with a gap of thr or less get a zero
      // element instead.
      put(x, y, std::abs(gap) > thr ? (Y[x + m * y] - std::conj(Y[y + m * x])) / (2.0 * gap) : cplx{});
    }
}

void rel4_CnoYno(const char* Doo, const char* Woo, const char* Zvo, const char* Yno, const char* C,
                 const char* po, const char* e, int N, int O) {
  if (!master) return;
  const int64_t n = N, V = n - O;
  const std::vector<cplx> Y = read_cplx(Yno, n * n), Cm = read_cplx(C, n * n);
  std::vector<double> pop(n + 1), en(n + 1);
  disk_read(po, 0, pop.data(), 8 * n);
  disk_read(e, 0, en.data(), 8 * n);
  const std::vector<cplx> Ymo = adjoint_times(Cm.data(), Y.data(), n, n, n);
  std::vector<cplx> D(std::max<int64_t>(packed_size(n), 1)), W(D.size()), Z(std::max<int64_t>(V * O, 1));
  // This fills the whole triangle, including quotients between occupied and virtual spinors. The
  // loop below must come after it, because it clears that block for rel4_Dvo to fill with the
  // response solution.
  rel4_diveoo(D.data(), Ymo.data(), pop.data(), en.data(), N, 0, 1e-10);
  for (int64_t k = O; k < n; ++k)
    for (int64_t l = 0; l <= k; ++l) {
      if (l < O) {
        D[packed_size(k) + l] = 0.0;
        // Row l is occupied and column k virtual, so only Ymo(i, a) enters, with the full factor
        // 1/2. The opposite element Ymo(a, i) is used in Z alone.
        W[packed_size(k) + l] = -0.5 * Ymo[l + n * k];
      } else {
        // At l = k the sum is twice the real part, so the diagonal becomes -Re Ymo(k, k) / 2 and
        // stays real.
        W[packed_size(k) + l] = -0.25 * (Ymo[l + n * k] + std::conj(Ymo[k + n * l]));
      }
    }
  for (int64_t k = 0; k < O; ++k)
    for (int64_t l = 0; l <= k; ++l) W[packed_size(k) + l] = -0.25 * (Ymo[l + n * k] + std::conj(Ymo[k + n * l]));
  for (int64_t i = 0; i < O; ++i)
    for (int64_t a = 0; a < V; ++a) Z[a + V * i] = 0.5 * (std::conj(Ymo[i + n * (O + a)]) - Ymo[O + a + n * i]);
  write_cplx(Doo, D, packed_size(n));
  write_cplx(Woo, W, packed_size(n));
  write_cplx(Zvo, Z, V * O);
}

void rel4_CnoDooCno(const char* out, const char* C, const char* X, int N) {
  if (!master) return;
  const int64_t n = N;
  const std::vector<cplx> Cm = read_cplx(C, n * n), Xf = unpack(read_cplx(X, packed_size(n)), n);
  write_cplx(out, pack_upper(similarity(Cm, Xf, n), n), packed_size(n));
}

// First step of applying A to a vector: this gives the AO density whose two-electron matrix
// rel4_CnvFnnCno projects back to the vo block, while rel4_evo with mode >= 0 supplies the (e_a -
// e_i) x term.
void rel4_CnvDvoCno(const char* out, const char* C, const char* vo, int N, int O) {
  if (!master) return;
  const int64_t n = N, V = n - O;
  const std::vector<cplx> Cm = read_cplx(C, n * n), x = read_cplx(vo, V * O);
  // Full MO matrix with x in the vo block and x^H in the ov block.
  std::vector<cplx> X(std::max<int64_t>(n * n, 1));
  for (int64_t i = 0; i < O; ++i)
    for (int64_t a = 0; a < V; ++a) {
      X[O + a + n * i] = x[a + V * i];
      X[i + n * (O + a)] = std::conj(x[a + V * i]);
    }
  write_cplx(out, pack_upper(similarity(Cm, X, n), n), packed_size(n));
}

void rel4_CnvFnnCno(const char* vo, const char* F, const char* C, int N, int O, double alpha, double beta) {
  if (!master) return;
  const int64_t n = N, V = n - O;
  const std::vector<cplx> Cm = read_cplx(C, n * n), Ff = unpack(read_cplx(F, packed_size(n)), n);
  const std::vector<cplx> FC = times(Ff.data(), Cm.data(), n, n, O);
  // Column O of C is the first virtual, so the spinors must be ordered with all occupied ones in
  // front.
  const std::vector<cplx> g = adjoint_times(Cm.data() + n * O, FC.data(), n, V, O);
  // With beta = 0 the old record is not read, so it may hold nothing valid yet.
  std::vector<cplx> x = beta != 0.0 ? read_cplx(vo, V * O) : std::vector<cplx>(std::max<int64_t>(V * O, 1));
  for (int64_t k = 0; k < V * O; ++k) x[k] = beta * x[k] + alpha * g[k];
  write_cplx(vo, x, V * O);
}

void rel4_Dvo(const char* Doo, const char* vo, int N, int O) {
  if (!master) return;
  const int64_t n = N, V = n - O;
  std::vector<cplx> D = read_cplx(Doo, packed_size(n));
  const std::vector<cplx> x = read_cplx(vo, V * O);
  // The packed triangle keeps row i, column O + a, the mirror of x(a, i), hence the conjugate. For
  // O = 2, a = 1, i = 0 the slot is 3 * 4 / 2 + 0 = 6. The block is overwritten, not added to.
  for (int64_t i = 0; i < O; ++i)
    for (int64_t a = 0; a < V; ++a) D[packed_size(O + a) + i] = std::conj(x[a + V * i]);
  write_cplx(Doo, D, packed_size(n));
}

// Both vectors are read in full before the write, so in and out may name the same record. Mode < 0
// needs every virtual energy to differ from every occupied one. For e_a = 0.5, e_i = -1.5 and x =
// 0.4, alpha = 1 and beta = 0 give 0.2 with mode < 0 and 0.8 otherwise.
void rel4_evo(const char* out, const char* in, const char* e, const char* ev, int O, int V, double alpha,
              double beta, int mode) {
  if (!master) return;
  const int64_t K = int64_t{V} * O;
  std::vector<double> eo(O + 1), evv(V + 1);
  if (O > 0) disk_read(e, 0, eo.data(), 8 * int64_t{O});
  if (V > 0) disk_read(ev, 0, evv.data(), 8 * int64_t{V});
  const std::vector<cplx> x = read_cplx(in, K);
  std::vector<cplx> y = beta != 0.0 ? read_cplx(out, K) : std::vector<cplx>(std::max<int64_t>(K, 1));
  for (int64_t i = 0; i < O; ++i)
    for (int64_t a = 0; a < V; ++a) {
      const double gap = evv[a] - eo[i];
      y[a + V * i] = beta * y[a + V * i] + alpha * (mode < 0 ? 1.0 / gap : gap) * x[a + V * i];
    }
  write_cplx(out, y, K);
}

void rel4_add_vo(const char* out, const char* in, const double* c, int slot, int first, int count, double s, int O,
                 int V) {
  if (!master) return;
  const int64_t K = int64_t{V} * O;
  // s = 0 starts the slot from zeros without reading it, so a slot never written before can be the
  // target.
  std::vector<cplx> y = s != 0.0 ? read_cplx(out, K, K * slot) : std::vector<cplx>(std::max<int64_t>(K, 1));
  for (int64_t k = 0; k < K; ++k) y[k] *= s;
  for (int t = 0; t < count; ++t) {
    if (c[t] == 0.0) continue;
    const std::vector<cplx> x = read_cplx(in, K, K * (first + t));
    for (int64_t k = 0; k < K; ++k) y[k] += c[t] * x[k];
  }
  // Written only after all inputs are read, so an input slot that is also the target enters with
  // its old value.
  write_cplx(out, y, K, K * slot);
}

// The conjugate falls on the x slots, so exchanging x and y conjugates the result. r is filled on
// the master only; elsewhere it keeps its previous contents.
void rel4_dot_vo(const char* x, const char* y, cplx* r, int first, int slot, int count, int O, int V) {
  if (!master) return;
  const int64_t K = int64_t{V} * O;
  const std::vector<cplx> b = read_cplx(y, K, K * slot);
  for (int t = 0; t < count; ++t) {
    const std::vector<cplx> a = read_cplx(x, K, K * (first + t));
    cplx s{};
    for (int64_t k = 0; k < K; ++k) s += std::conj(a[k]) * b[k];
    r[t] = s;
  }
}

// start and count pick a diagonal block, but x and y stay indices of the whole matrix in W, D and
// e. With e_x = -1, e_y = -3 and D = 0.1, W rises by 0.2.
void rel4_addeoo(cplx* W, const cplx* D, const double* e, int start, int count) {
  for (int64_t x = start; x < start + count; ++x)
    for (int64_t y = start; y <= x; ++y) W[packed_size(x) + y] -= 0.5 * (e[x] + e[y]) * D[packed_size(x) + y];
}

void rel4_addeov(cplx* W, const cplx* D, const double* e, int start, int end) {
  // No virtual or no occupied spinors means an empty vo block.
  if (start >= end || start <= 0) return;
  for (int64_t x = start; x < end; ++x)
    for (int64_t y = 0; y < start; ++y) W[packed_size(x) + y] -= e[y] * D[packed_size(x) + y];
}

// Run it once, after rel4_Dvo has put the solution into Doo and with Ynn built from that
// correction: Woo is updated in place, so a second call would subtract every term again.
void rel4_Woo(const char* Woo, const char* Doo, const char* e, const char* Ynn, const char* C, int N, int O) {
  if (!master) return;
  const int64_t n = N;
  std::vector<cplx> W = read_cplx(Woo, packed_size(n));
  const std::vector<cplx> Cm = read_cplx(C, n * n), G = unpack(read_cplx(Ynn, packed_size(n)), n);
  const std::vector<cplx> GC = times(G.data(), Cm.data(), n, n, O);
  const std::vector<cplx> g = adjoint_times(Cm.data(), GC.data(), n, O, O);
  for (int64_t k = 0; k < O; ++k)
    for (int64_t l = 0; l <= k; ++l) W[packed_size(k) + l] -= g[l + O * k];
  std::vector<cplx> D = read_cplx(Doo, packed_size(n));
  std::vector<double> en(n + 1);
  disk_read(e, 0, en.data(), 8 * n);
  // The unit occupation brings the HF part -e_i into W through rel4_addeoo. It is added to the
  // local copy only; the Doo record keeps the bare correction.
  for (int64_t i = 0; i < O; ++i) D[packed_size(i) + i] += 1.0;
  rel4_addeoo(W.data(), D.data(), en.data(), 0, O);
  rel4_addeoo(W.data(), D.data(), en.data(), O, N - O);
  rel4_addeov(W.data(), D.data(), en.data(), O, N);
  write_cplx(Woo, W, packed_size(n));
}

}  // namespace qv
