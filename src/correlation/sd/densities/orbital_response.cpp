// The Hartree-Fock orbital response of a closed-shell correlated density.
// With X = C^T Wn (Wn = dE/dC of the two-particle part, AO row, MO column):
//   W  = -(X + X^T)/4, its vo block -X_ia / 2;
//   D_ic = (X_ic + X_ci) / 2 / (e_i - e_c)          core-occupied, closed form
//   (e_a - e_i) z_ai + [C_v^T G(P(z)) C_occ]_ai = b_ai,
//   b_ai = (X_ia - X_ai)/2 - 2 [C_v^T G(D1) C_occ]_ai, D1 = C D C^T / 2,
//   P(p) = C_v p C_occ^T + C_occ p^T C_v^T, G(P) = 2 J(P) - K(P) (FJKNrI),
// solved by preconditioned conjugate gradients; then W_ij -= [C^T G(D) C]_ij
// over every occupied pair, W_pq -= (e_p + e_q) D_pq / 2 on the oo and vv
// blocks, W_ai -= e_i D_ai, and D, W go to the AO basis. Only the master
// holds matrices; the builds of G are collective.
//
// A core and a correlated occupied orbital (or an occupied and a virtual one)
// of equal energy would divide by zero: that stops with one line naming the
// two orbitals. A run that reaches the iteration limit says so in one line.
//
// r_D0_HF: the AO form of a transition density with a vo block only (CIS,
// the reference to one state), without orbital response: D = 2P, P the
// symmetrised back-transformed block, W from its Fock products.
//
// rsd_Doo completes an oo or vv block of which a method gave the diagonal
// only: D_pq = -(X_qp - X_pq) x / 2 / (e_q - e_p) over the block's
// columns (zero for |e_q - e_p| <= thr), the response of the canonical
// orbitals inside the block.
//
// Tests: the deck script tests/decks/sd_gradient_differences.py (gradients
// against central differences of the energy).
#include "correlation/sd/densities/orbital_response.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "scf/kernels/stored_fock.hpp"

namespace qv {

namespace {

constexpr double kEqualEnergies = 1e-10;  // orbital-energy differences below this stop the run

using Matrix = std::vector<double>;

// Full symmetric N x N to packed (lower triangle, row by row), and back.
Matrix packed(const Matrix& A, int N) {
  Matrix P(packed_size(N));
  for (int64_t p = 0; p < N; ++p)
    for (int64_t q = 0; q <= p; ++q) P[packed_index(p, q)] = A[p + N * q];
  return P;
}
Matrix unpacked(const Matrix& P, int N) {
  Matrix A(int64_t{N} * N);
  for (int64_t p = 0; p < N; ++p)
    for (int64_t q = 0; q < N; ++q) A[p + N * q] = P[packed_index(p, q)];
  return A;
}

// C A C^T (all N x N), times f.
Matrix to_ao(const Matrix& C, const Matrix& A, int N, double f) {
  Matrix T(int64_t{N} * N), R(int64_t{N} * N);
  mulmm(C.data(), A.data(), T.data(), N, N, N, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  mulmm(T.data(), C.data(), R.data(), N, N, N, f, 0.0, kStoreFull, kStoreTransposed, kStoreFull);
  return R;
}

// C^T G C (N x N).
Matrix to_mo(const Matrix& C, const Matrix& G, int N) {
  Matrix T(int64_t{N} * N), R(int64_t{N} * N);
  mulmm(G.data(), C.data(), T.data(), N, N, N, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  mulmm(C.data(), T.data(), R.data(), N, N, N, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  return R;
}

Matrix read_matrix(const char* name, int64_t n) {
  Matrix A(n);
  if (n > 0) disk_read(name, 0, A.data(), 8 * n);
  return A;
}
void write_packed(const char* name, const Matrix& A, int N) {
  const Matrix P = packed(A, N);
  disk_write(name, 0, P.data(), 8 * packed_size(N));
}

// G(P) of a packed AO density on every process; the master gets it full.
Matrix fock_of(const char* F1nn, const char* D1nn, const char* V, int N) {
  FJKNrI(F1nn, D1nn, V, N, 1);
  return master ? unpacked(read_matrix(F1nn, packed_size(N)), N) : Matrix{};
}

double dot(const Matrix& x, const Matrix& y) {
  double s = 0.0;
  for (size_t p = 0; p < x.size(); ++p) s += x[p] * y[p];
  return s;
}

void check_gap(double gap, const char* what, int p, int q) {
  if (std::fabs(gap) < kEqualEnergies)
    stopf(" HF response: %s orbitals %d and %d have equal energies (difference %.3e): the response is not defined\n",
          what, p + 1, q + 1, gap);
}

}  // namespace

void r_D_HF(const char* D, const char* W, const char* Doo, const char* Dvv, const char* e, const char* Xvo, double thr,
            const char* Wvo, const char* Wno, const char* C, const char* D0nn, const char* D1nn, const char* F1nn,
            const char* V, int N, int Nc, int No, int Nv, int full, int maxit) {
  const int nO = Nc + No;
  const int64_t nn = int64_t{N} * N, nvo = int64_t{Nv} * nO;
  Matrix Cm, eps, Dm, Wm, b;
  auto at = [N](int64_t p, int64_t q) { return p + N * q; };
  // Stage 1: the unrelaxed density, the first W and the right-hand side.
  if (master) {
    std::puts("\n HF Response Contributions:");
    std::fflush(stdout);
    Cm = read_matrix(C, nn);
    eps = read_matrix(e, N);
    const Matrix doo = read_matrix(Doo, int64_t{No} * No), dvv = read_matrix(Dvv, int64_t{Nv} * Nv);
    const Matrix Wn = read_matrix(Wno, nn);
    Dm.assign(nn, 0.0);
    for (int64_t j = 0; j < No; ++j)
      for (int64_t i = 0; i < No; ++i) Dm[at(Nc + i, Nc + j)] = doo[i + No * j];
    for (int64_t bb = 0; bb < Nv; ++bb)
      for (int64_t a = 0; a < Nv; ++a) Dm[at(nO + a, nO + bb)] = dvv[a + Nv * bb];
    Matrix X(nn);
    mulmm(Cm.data(), Wn.data(), X.data(), N, N, N, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
    Wm.assign(nn, 0.0);
    for (int64_t q = 0; q < N; ++q)
      for (int64_t p = 0; p < N; ++p) Wm[at(p, q)] = -0.25 * (X[at(p, q)] + X[at(q, p)]);
    b.assign(nvo, 0.0);
    for (int64_t i = 0; i < nO; ++i)
      for (int64_t a = 0; a < Nv; ++a) {
        Wm[at(nO + a, i)] = Wm[at(i, nO + a)] = -0.5 * X[at(i, nO + a)];
        b[a + Nv * i] = 0.5 * (X[at(i, nO + a)] - X[at(nO + a, i)]);
      }
    for (int64_t i = Nc; i < nO; ++i)
      for (int64_t c = 0; c < Nc; ++c) {
        const double gap = eps[i] - eps[c];
        check_gap(gap, "core and occupied", static_cast<int>(c), static_cast<int>(i));
        Dm[at(i, c)] = Dm[at(c, i)] = 0.5 * (X[at(i, c)] + X[at(c, i)]) / gap;
      }
    for (int64_t i = 0; i < nO; ++i)
      for (int64_t a = 0; a < Nv; ++a)
        check_gap(eps[nO + a] - eps[i], "occupied and virtual", static_cast<int>(i), static_cast<int>(nO + a));
    write_packed(D, Dm, N);
    write_packed(W, Wm, N);
    disk_write(Wvo, 0, b.data(), 8 * nvo);
    write_packed(D1nn, to_ao(Cm, Dm, N, 0.5), N);
  }
  // [C_v^T G C_occ] as a vo vector.
  auto vo_of = [&](const Matrix& G) {
    const Matrix M = to_mo(Cm, G, N);
    Matrix r(nvo);
    for (int64_t i = 0; i < nO; ++i)
      for (int64_t a = 0; a < Nv; ++a) r[a + Nv * i] = M[at(nO + a, i)];
    return r;
  };
  // Stages 2-3: b -= 2 C_v^T G(D1) C_occ; z = 0.
  Matrix G = fock_of(F1nn, D1nn, V, N);
  Matrix z(nvo, 0.0), r, p, Ap;
  if (master) {
    const Matrix g = vo_of(G);
    for (int64_t x = 0; x < nvo; ++x) b[x] -= 2.0 * g[x];
    r = b;
    disk_write(Wvo, 0, b.data(), 8 * nvo);
    disk_write(Wvo, 8 * nvo, r.data(), 8 * nvo);
    disk_write(Xvo, 0, z.data(), 8 * nvo);
  }
  // Stage 4: preconditioned conjugate gradients.
  double kappa = 1.0, g = 0.0;
  int32_t converged = 0;
  int it = 0;
  for (; it < maxit; ++it) {
    if (master) {
      Matrix y(nvo);
      for (int64_t i = 0; i < nO; ++i)
        for (int64_t a = 0; a < Nv; ++a) y[a + Nv * i] = r[a + Nv * i] / (eps[nO + a] - eps[i]);
      if (it > 0) {
        const double beta = -dot(y, Ap) / kappa;
        for (int64_t x = 0; x < nvo; ++x) p[x] = y[x] + beta * p[x];
      } else {
        p = y;
      }
      disk_write(Xvo, 8 * nvo, p.data(), 8 * nvo);
      Matrix P(nn, 0.0);
      for (int64_t i = 0; i < nO; ++i)
        for (int64_t a = 0; a < Nv; ++a) P[at(nO + a, i)] = P[at(i, nO + a)] = p[a + Nv * i];
      write_packed(D1nn, to_ao(Cm, P, N, 1.0), N);
    }
    G = fock_of(F1nn, D1nn, V, N);
    if (master) {
      Ap = vo_of(G);
      for (int64_t i = 0; i < nO; ++i)
        for (int64_t a = 0; a < Nv; ++a) Ap[a + Nv * i] += (eps[nO + a] - eps[i]) * p[a + Nv * i];
      disk_write(Wvo, 16 * nvo, Ap.data(), 8 * nvo);
      const double s = dot(p, r);
      kappa = dot(p, Ap);
      double alpha = 0.0;
      if (kappa == 0.0)
        kappa = 1.0;
      else
        alpha = s / kappa;
      for (int64_t x = 0; x < nvo; ++x) {
        r[x] -= alpha * Ap[x];
        z[x] += alpha * p[x];
      }
      g = std::sqrt(dot(r, r));
      disk_write(Wvo, 8 * nvo, r.data(), 8 * nvo);
      disk_write(Xvo, 0, z.data(), 8 * nvo);
      std::printf(" iter. %2d: g = %10.8lf\n", it, g);
      std::fflush(stdout);
      converged = g <= thr ? 1 : 0;
    }
    mpi_message(&converged, 1, kMsgInt32, 0, 'b');
    if (converged != 0) break;
  }
  if (master && maxit > 0 && converged == 0) {
    std::printf(" HF response: not converged in %d iterations (g = %10.8lf); the last vector stands\n", maxit, g);
    std::fflush(stdout);
  }
  // Stage 5: the relaxed density and its G.
  if (master) {
    for (int64_t i = 0; i < nO; ++i)
      for (int64_t a = 0; a < Nv; ++a) Dm[at(nO + a, i)] = Dm[at(i, nO + a)] = z[a + Nv * i];
    write_packed(D, Dm, N);
    write_packed(D1nn, to_ao(Cm, Dm, N, 1.0), N);
  }
  G = fock_of(F1nn, D1nn, V, N);
  // Stage 6: the energy-weighted density, both to the AO basis.
  if (master) {
    const Matrix M = to_mo(Cm, G, N);
    for (int64_t j = 0; j < nO; ++j)
      for (int64_t i = 0; i < nO; ++i) Wm[at(i, j)] -= M[at(i, j)];
    if (full != 0)
      for (int64_t i = 0; i < nO; ++i) Dm[at(i, i)] += 2.0;
    for (int64_t q = 0; q < N; ++q)
      for (int64_t pp = 0; pp < N; ++pp) {
        const bool po = pp < nO, qo = q < nO;
        if (po == qo)
          Wm[at(pp, q)] -= 0.5 * (eps[pp] + eps[q]) * Dm[at(pp, q)];
        else
          Wm[at(pp, q)] -= eps[po ? pp : q] * Dm[at(pp, q)];
      }
    const Matrix Dao = to_ao(Cm, Dm, N, 1.0), Wao = to_ao(Cm, Wm, N, 1.0);
    write_packed(D, Dao, N);
    write_packed(W, Wao, N);
    Matrix D0(nn);
    mulmm(Cm.data(), Cm.data(), D0.data(), N, nO, N, 1.0, 0.0, kStoreFull, kStoreTransposed, kStoreFull);
    Matrix D1(nn);
    for (int64_t x = 0; x < nn; ++x) D1[x] = 0.5 * Dao[x] + (full != 0 ? 0.0 : 0.5 * D0[x]);
    write_packed(D1nn, D1, N);
    write_packed(D0nn, D0, N);
  }
}

void r_D0_HF(const char* D, const char* W, const char* Dvo, const char* C, const char* D0nn, const char* D1nn,
             const char* F, const char* F1nn, const char* V, int N, int Nc, int No) {
  const int nO = Nc + No, Nv = N - nO;
  const int64_t nn = int64_t{N} * N;
  auto at = [N](int64_t p, int64_t q) { return p + N * q; };
  Matrix Cm, dvo, Y;
  // The symmetrised transition density P = (C_v Dvo C_o^T + C_o Dvo^T C_v^T) / 4.
  if (master) {
    Cm = read_matrix(C, nn);
    dvo = read_matrix(Dvo, int64_t{Nv} * No);
    Y.assign(int64_t{N} * No, 0.0);
    if (Nv > 0 && No > 0)
      mulmm(Cm.data() + int64_t{nO} * N, dvo.data(), Y.data(), N, Nv, No, 0.5, 0.0, kStoreFull, kStoreFull, kStoreFull);
    Matrix P(nn, 0.0);
    for (int64_t q = 0; q < N; ++q)
      for (int64_t p = 0; p < N; ++p) {
        double s = 0.0;
        for (int64_t j = 0; j < No; ++j) s += Cm[at(p, Nc + j)] * Y[q + N * j] + Y[p + N * j] * Cm[at(q, Nc + j)];
        P[at(p, q)] = 0.5 * s;
      }
    write_packed(D1nn, P, N);
    Matrix twice(P);
    for (double& x : twice) x *= 2.0;
    write_packed(D, twice, N);
    Matrix D0(nn);
    mulmm(Cm.data(), Cm.data(), D0.data(), N, nO, N, 1.0, 0.0, kStoreFull, kStoreTransposed, kStoreFull);
    write_packed(D0nn, D0, N);
  }
  const Matrix G = fock_of(F1nn, D1nn, V, N);
  // Z: the occupied columns F C_v Dvo / 2, the virtual ones F C_o Dvo^T / 2,
  // then 2 G C_occ on every occupied column; W = -C M C^T with M the
  // symmetric part of C^T Z.
  if (master) {
    const Matrix Fm = unpacked(read_matrix(F, packed_size(N)), N);
    Matrix FC(nn), Z(nn, 0.0);
    mulmm(Fm.data(), Cm.data(), FC.data(), N, N, N, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
    if (Nv > 0 && No > 0) {
      mulmm(FC.data() + int64_t{nO} * N, dvo.data(), Z.data() + int64_t{Nc} * N, N, Nv, No, 0.5, 0.0, kStoreFull,
            kStoreFull, kStoreFull);
      mulmm(FC.data() + int64_t{Nc} * N, dvo.data(), Z.data() + int64_t{nO} * N, N, No, Nv, 0.5, 0.0, kStoreFull,
            kStoreTransposed, kStoreFull);
    }
    if (nO > 0) mulmm(G.data(), Cm.data(), Z.data(), N, N, nO, 2.0, 1.0, kStoreFull, kStoreFull, kStoreFull);
    Matrix X(nn), M(nn);
    mulmm(Cm.data(), Z.data(), X.data(), N, N, N, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
    for (int64_t q = 0; q < N; ++q)
      for (int64_t p = 0; p < N; ++p) M[at(p, q)] = 0.5 * (X[at(p, q)] + X[at(q, p)]);
    write_packed(W, to_ao(Cm, M, N, -1.0), N);
    Matrix P1 = unpacked(read_matrix(D1nn, packed_size(N)), N);
    const Matrix D0 = unpacked(read_matrix(D0nn, packed_size(N)), N);
    for (int64_t x = 0; x < nn; ++x) P1[x] += 0.5 * D0[x];
    write_packed(D1nn, P1, N);
  }
}

void rsd_Doo(const char* D, const char* W, const char* C, const char* d, const char* e, int N, double x, double thr,
             int n, int off) {
  if (!master || n <= 0) return;
  const int64_t nN = int64_t{N} * n, nn = int64_t{n} * n;
  Matrix Wb(nN), Cb(nN), X(nn), Dm(nn, 0.0), dd(n), ee(n);
  disk_read(W, 8 * int64_t{off} * N, Wb.data(), 8 * nN);
  disk_read(C, 8 * int64_t{off} * N, Cb.data(), 8 * nN);
  disk_read(d, 0, dd.data(), 8 * int64_t{n});
  disk_read(e, 0, ee.data(), 8 * int64_t{n});
  mulmm(Cb.data(), Wb.data(), X.data(), n, N, n, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  for (int64_t p = 0; p < n; ++p) {
    Dm[p + n * p] = dd[p];
    for (int64_t q = 0; q < p; ++q) {
      const double gap = ee[q] - ee[p];
      const double v = std::fabs(gap) > thr ? -0.5 * (X[q + n * p] - X[p + n * q]) * x / gap : 0.0;
      Dm[p + n * q] = Dm[q + n * p] = v;
    }
  }
  disk_write(D, 0, Dm.data(), 8 * nn);
}

}  // namespace qv
