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
// u_D_HF, the unrestricted form, takes each spin's Wn = 2 dE/dC of that
// spin: every term of X above is halved, D1 = C D C^T per spin, G_s = J(Da +
// Db) - K(D_s) (FJKNuI) enters b once, both spins' z form one
// conjugate-gradient vector, and each spin's reference occupation is 1.
//
// A core and a correlated occupied orbital (or an occupied and a virtual one)
// of equal energy would divide by zero: that stops with one line naming the
// two orbitals. A run that reaches the iteration limit says so in one line
// and gives no result.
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
// Tests: the deck scripts tests/decks/correlation/sd_gradient_differences.py and
// usd_gradient_differences.py (gradients against central differences of the
// energy).
#include "correlation/sd/densities/orbital_response.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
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

// One spin's share of the response: its records, sizes and the master's
// matrices (MO basis until the last stage).
struct Spin {
  const char *Doo, *Dvv, *e, *Xvo, *Wvo, *Wno, *C, *D1nn, *F1nn;
  int Nc, No, Nv;
  Matrix Cm{}, eps{}, Dm{}, Wm{}, b{}, z{}, r{}, p{}, Ap{};
  int occupied() const { return Nc + No; }
  int64_t vo() const { return int64_t{Nv} * (Nc + No); }
};

// The closed-shell and unrestricted forms differ only by these factors:
// s scales the Lagrangian's parts (1/2 per spin when W = 2 dE/dC of each
// spin), d1 the first AO density of G, bG the G term of the right-hand side,
// occ the reference occupation added at the end.
struct Factors {
  double s, d1, bG, occ;
};

// G of the spins' packed AO densities D1nn on every process (FJKNrI for
// one spin, FJKNuI for two); the master gets them full.
std::vector<Matrix> fock_of(const std::vector<Spin>& spins, const char* V, int N) {
  if (spins.size() == 1)
    FJKNrI(spins[0].F1nn, spins[0].D1nn, V, N, 1);
  else
    FJKNuI(spins[0].F1nn, spins[1].F1nn, spins[0].D1nn, spins[1].D1nn, V, N, 1);
  std::vector<Matrix> G;
  if (master)
    for (const Spin& x : spins) G.push_back(unpacked(read_matrix(x.F1nn, packed_size(N)), N));
  return G;
}

// [C_v^T G C_occ] as a vo vector.
Matrix vo_of(const Spin& x, const Matrix& G, int N) {
  const Matrix M = to_mo(x.Cm, G, N);
  const int nO = x.occupied();
  Matrix v(x.vo());
  for (int64_t i = 0; i < nO; ++i)
    for (int64_t a = 0; a < x.Nv; ++a) v[a + x.Nv * i] = M[(nO + a) + N * i];
  return v;
}

// The symmetric MO matrix of a vo vector (both off-diagonal blocks).
Matrix vo_matrix(const Spin& x, const Matrix& v, int N) {
  const int nO = x.occupied();
  Matrix P(int64_t{N} * N, 0.0);
  for (int64_t i = 0; i < nO; ++i)
    for (int64_t a = 0; a < x.Nv; ++a) P[(nO + a) + N * i] = P[i + N * (nO + a)] = v[a + x.Nv * i];
  return P;
}

// Stage 1 (master): the unrelaxed MO density with the closed-form
// core-occupied response, the first W and the first right-hand side; the
// AO density of the first G into D1nn.
void first_stage(Spin& x, const Factors& f, int N) {
  const int Nc = x.Nc, No = x.No, Nv = x.Nv, nO = x.occupied();
  const int64_t nn = int64_t{N} * N;
  auto at = [N](int64_t p, int64_t q) { return p + N * q; };
  x.Cm = read_matrix(x.C, nn);
  x.eps = read_matrix(x.e, N);
  const Matrix doo = read_matrix(x.Doo, int64_t{No} * No), dvv = read_matrix(x.Dvv, int64_t{Nv} * Nv);
  const Matrix Wn = read_matrix(x.Wno, nn);
  x.Dm.assign(nn, 0.0);
  for (int64_t j = 0; j < No; ++j)
    for (int64_t i = 0; i < No; ++i) x.Dm[at(Nc + i, Nc + j)] = doo[i + No * j];
  for (int64_t bb = 0; bb < Nv; ++bb)
    for (int64_t a = 0; a < Nv; ++a) x.Dm[at(nO + a, nO + bb)] = dvv[a + Nv * bb];
  Matrix X(nn);
  mulmm(x.Cm.data(), Wn.data(), X.data(), N, N, N, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  x.Wm.assign(nn, 0.0);
  for (int64_t q = 0; q < N; ++q)
    for (int64_t p = 0; p < N; ++p) x.Wm[at(p, q)] = -0.25 * f.s * (X[at(p, q)] + X[at(q, p)]);
  x.b.assign(x.vo(), 0.0);
  for (int64_t i = 0; i < nO; ++i)
    for (int64_t a = 0; a < Nv; ++a) {
      x.Wm[at(nO + a, i)] = x.Wm[at(i, nO + a)] = -0.5 * f.s * X[at(i, nO + a)];
      x.b[a + Nv * i] = 0.5 * f.s * (X[at(i, nO + a)] - X[at(nO + a, i)]);
    }
  for (int64_t i = Nc; i < nO; ++i)
    for (int64_t c = 0; c < Nc; ++c) {
      const double gap = x.eps[i] - x.eps[c];
      check_gap(gap, "core and occupied", static_cast<int>(c), static_cast<int>(i));
      x.Dm[at(i, c)] = x.Dm[at(c, i)] = 0.5 * f.s * (X[at(i, c)] + X[at(c, i)]) / gap;
    }
  for (int64_t i = 0; i < nO; ++i)
    for (int64_t a = 0; a < Nv; ++a)
      check_gap(x.eps[nO + a] - x.eps[i], "occupied and virtual", static_cast<int>(i), static_cast<int>(nO + a));
  disk_write(x.Wvo, 0, x.b.data(), 8 * x.vo());
  write_packed(x.D1nn, to_ao(x.Cm, x.Dm, N, f.d1), N);
}

// Stages 2-4: b -= bG C_v^T G C_occ, then A z = b by preconditioned
// conjugate gradients over the spins as one vector (one alpha, beta and
// curvature for all; g = sqrt(gnorm r.r)).
void solve_response(std::vector<Spin>& spins, const Factors& f, const char* V, int N, double thr, int maxit,
                    double gnorm) {
  std::vector<Matrix> G = fock_of(spins, V, N);
  if (master)
    for (size_t k = 0; k < spins.size(); ++k) {
      Spin& x = spins[k];
      const Matrix g = vo_of(x, G[k], N);
      for (int64_t v = 0; v < x.vo(); ++v) x.b[v] -= f.bG * g[v];
      x.r = x.b;
      x.z.assign(x.vo(), 0.0);
      disk_write(x.Wvo, 0, x.b.data(), 8 * x.vo());
      disk_write(x.Wvo, 8 * x.vo(), x.r.data(), 8 * x.vo());
      disk_write(x.Xvo, 0, x.z.data(), 8 * x.vo());
    }
  auto each = [&spins](auto&& term) {
    double s = 0.0;
    for (const Spin& x : spins) s += term(x);
    return s;
  };
  double kappa = 1.0, g = 0.0;
  int32_t converged = 0;
  for (int it = 0; it < maxit; ++it) {
    if (master) {
      std::vector<Matrix> y;
      for (const Spin& x : spins) {
        const int nO = x.occupied();
        Matrix v(x.vo());
        for (int64_t i = 0; i < nO; ++i)
          for (int64_t a = 0; a < x.Nv; ++a) v[a + x.Nv * i] = x.r[a + x.Nv * i] / (x.eps[nO + a] - x.eps[i]);
        y.push_back(std::move(v));
      }
      double yAp = 0.0;
      if (it > 0)
        for (size_t m = 0; m < spins.size(); ++m) yAp += dot(y[m], spins[m].Ap);
      const double beta = -yAp / kappa;
      for (size_t m = 0; m < spins.size(); ++m) {
        Spin& x = spins[m];
        if (it > 0)
          for (int64_t v = 0; v < x.vo(); ++v) x.p[v] = y[m][v] + beta * x.p[v];
        else
          x.p = y[m];
        disk_write(x.Xvo, 8 * x.vo(), x.p.data(), 8 * x.vo());
        write_packed(x.D1nn, to_ao(x.Cm, vo_matrix(x, x.p, N), N, 1.0), N);
      }
    }
    G = fock_of(spins, V, N);
    if (master) {
      for (size_t m = 0; m < spins.size(); ++m) {
        Spin& x = spins[m];
        const int nO = x.occupied();
        x.Ap = vo_of(x, G[m], N);
        for (int64_t i = 0; i < nO; ++i)
          for (int64_t a = 0; a < x.Nv; ++a) x.Ap[a + x.Nv * i] += (x.eps[nO + a] - x.eps[i]) * x.p[a + x.Nv * i];
        disk_write(x.Wvo, 16 * x.vo(), x.Ap.data(), 8 * x.vo());
      }
      const double s = each([](const Spin& x) { return dot(x.p, x.r); });
      kappa = each([](const Spin& x) { return dot(x.p, x.Ap); });
      double alpha = 0.0;
      if (kappa == 0.0)
        kappa = 1.0;
      else
        alpha = s / kappa;
      for (Spin& x : spins) {
        for (int64_t v = 0; v < x.vo(); ++v) {
          x.r[v] -= alpha * x.Ap[v];
          x.z[v] += alpha * x.p[v];
        }
        disk_write(x.Wvo, 8 * x.vo(), x.r.data(), 8 * x.vo());
        disk_write(x.Xvo, 0, x.z.data(), 8 * x.vo());
      }
      g = std::sqrt(gnorm * each([](const Spin& x) { return dot(x.r, x.r); }));
      std::printf(" iter. %2d: g = %10.8lf\n", it, g);
      std::fflush(stdout);
      converged = g <= thr ? 1 : 0;
    }
    mpi_message(&converged, 1, kMsgInt32, 0, 'b');
    if (converged != 0) break;
  }
  if (master && maxit > 0 && converged == 0) {
    std::printf(" HF response: g = %10.8lf\n", g);
    stop_at_limit("HF response", maxit, "iterations", "iterations", "ci");
  }
}

// Stage 5 (master): the relaxed MO density, its AO form into D1nn.
void relaxed_density(Spin& x, int N) {
  const int nO = x.occupied();
  for (int64_t i = 0; i < nO; ++i)
    for (int64_t a = 0; a < x.Nv; ++a) x.Dm[(nO + a) + N * i] = x.Dm[i + N * (nO + a)] = x.z[a + x.Nv * i];
  write_packed(x.D1nn, to_ao(x.Cm, x.Dm, N, 1.0), N);
}

// Stage 6 (master): the energy-weighted density from G of the relaxed
// density, the reference occupation occ added; D and W to the AO basis.
void energy_weighted(Spin& x, const Matrix& G, double occ, int N, Matrix* Dao, Matrix* Wao) {
  const int nO = x.occupied();
  auto at = [N](int64_t p, int64_t q) { return p + N * q; };
  const Matrix M = to_mo(x.Cm, G, N);
  for (int64_t j = 0; j < nO; ++j)
    for (int64_t i = 0; i < nO; ++i) x.Wm[at(i, j)] -= M[at(i, j)];
  for (int64_t i = 0; i < nO; ++i) x.Dm[at(i, i)] += occ;
  for (int64_t q = 0; q < N; ++q)
    for (int64_t pp = 0; pp < N; ++pp) {
      const bool po = pp < nO, qo = q < nO;
      if (po == qo)
        x.Wm[at(pp, q)] -= 0.5 * (x.eps[pp] + x.eps[q]) * x.Dm[at(pp, q)];
      else
        x.Wm[at(pp, q)] -= x.eps[po ? pp : q] * x.Dm[at(pp, q)];
    }
  *Dao = to_ao(x.Cm, x.Dm, N, 1.0);
  *Wao = to_ao(x.Cm, x.Wm, N, 1.0);
}

Matrix occupied_density(const Spin& x, int N) {
  Matrix D0(int64_t{N} * N);
  mulmm(x.Cm.data(), x.Cm.data(), D0.data(), N, x.occupied(), N, 1.0, 0.0, kStoreFull, kStoreTransposed, kStoreFull);
  return D0;
}

}  // namespace

void r_D_HF(const char* D, const char* W, const char* Doo, const char* Dvv, const char* e, const char* Xvo, double thr,
            const char* Wvo, const char* Wno, const char* C, const char* D0nn, const char* D1nn, const char* F1nn,
            const char* V, int N, int Nc, int No, int Nv, int full, int maxit) {
  const Factors f{1.0, 0.5, 2.0, full != 0 ? 2.0 : 0.0};
  std::vector<Spin> spins{Spin{Doo, Dvv, e, Xvo, Wvo, Wno, C, D1nn, F1nn, Nc, No, Nv}};
  Spin& x = spins[0];
  if (master) {
    std::puts("\n HF Response Contributions:");
    std::fflush(stdout);
    first_stage(x, f, N);
    write_packed(D, x.Dm, N);
    write_packed(W, x.Wm, N);
  }
  solve_response(spins, f, V, N, thr, maxit, 1.0);
  if (master) {
    relaxed_density(x, N);
    write_packed(D, x.Dm, N);
  }
  const std::vector<Matrix> G = fock_of(spins, V, N);
  if (master) {
    Matrix Dao, Wao;
    energy_weighted(x, G[0], f.occ, N, &Dao, &Wao);
    write_packed(D, Dao, N);
    write_packed(W, Wao, N);
    const Matrix D0 = occupied_density(x, N);
    Matrix D1(Dao.size());
    for (size_t k = 0; k < D1.size(); ++k) D1[k] = 0.5 * Dao[k] + (full != 0 ? 0.0 : 0.5 * D0[k]);
    write_packed(D1nn, D1, N);
    write_packed(D0nn, D0, N);
  }
}

void u_D_HF(const UsdResponse& n, double thr, int N, int Nc, int Noa, int Nob, int Nva, int Nvb, int maxit) {
  const Factors f{0.5, 1.0, 1.0, 1.0};
  std::vector<Spin> spins{Spin{n.Dooa, n.Dvva, n.ea, n.Xvoa, n.Wvoa, n.Wnoa, n.Ca, n.D1nna, n.F1nna, Nc, Noa, Nva},
                          Spin{n.Doob, n.Dvvb, n.eb, n.Xvob, n.Wvob, n.Wnob, n.Cb, n.D1nnb, n.F1nnb, Nc, Nob, Nvb}};
  const char* Ds[2] = {n.Da, n.Db};
  const char* Ws[2] = {n.Wnna, n.Wnnb};
  const char* D0s[2] = {n.D0nna, n.D0nnb};
  if (master) {
    std::puts("\n HF Response Contributions:");
    std::fflush(stdout);
    for (int k = 0; k < 2; ++k) {
      first_stage(spins[k], f, N);
      write_packed(Ds[k], spins[k].Dm, N);
      write_packed(Ws[k], spins[k].Wm, N);
    }
  }
  // The response's norm counts each spin-orbital rotation of a closed shell
  // twice, as the closed-shell vector does.
  solve_response(spins, f, n.V, N, thr, maxit, 2.0);
  if (master)
    for (int k = 0; k < 2; ++k) {
      relaxed_density(spins[k], N);
      write_packed(Ds[k], spins[k].Dm, N);
    }
  const std::vector<Matrix> G = fock_of(spins, n.V, N);
  if (master) {
    Matrix Dsum, Wsum;
    for (int k = 0; k < 2; ++k) {
      Matrix Dao, Wao;
      energy_weighted(spins[k], G[k], f.occ, N, &Dao, &Wao);
      write_packed(Ds[k], Dao, N);
      write_packed(spins[k].D1nn, Dao, N);
      write_packed(Ws[k], Wao, N);
      write_packed(D0s[k], occupied_density(spins[k], N), N);
      if (k == 0) {
        Dsum = std::move(Dao);
        Wsum = std::move(Wao);
      } else {
        for (size_t v = 0; v < Dsum.size(); ++v) {
          Dsum[v] += Dao[v];
          Wsum[v] += Wao[v];
        }
      }
    }
    write_packed(n.D, Dsum, N);
    write_packed(n.W, Wsum, N);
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
