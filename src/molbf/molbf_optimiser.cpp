// The MOLBF optimiser.
//
// f = sum_i w_i (E_i - E_ref_i) over the training molecules, E_i the MBF
// energy of molecule i (mbf_E_1p) in the shared per-element blocks C. The
// parameters x are mixings inside the blocks (C <- C U(x), mbf_clx); after
// every step x restarts at 0, so the gradient is mbf_clg of the block
// gradient G, and the Hessian row k, at x = 0,
//   H_k = clg(G2_k, C) + clg(G, C A_k),
// G2_k the change of G along C A_k; the second term, symmetrised with H^T,
// is the curvature of U = 1 + A + A^2/2. Molecules without the parameter's
// element add nothing to its row and are skipped. The step is the
// restricted Newton step in the eigenbasis of H with every component at
// most the trust radius (rmstep).
// Tested in tests/molbf/molbf_optimiser_test.cpp (analytic and difference
// Hessians reach the same minimum; the gradient at the minimum; a set that
// spans the basis reaches f = 0) and the decks tests/decks/molecule/molbf_*.
#include "molbf/molbf_optimiser.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "molbf/atomic_sets.hpp"
#include "molbf/coefficient_parameters.hpp"
#include "molbf/molecule_energy.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr double kDifferenceStep = 1.0 / 65536.0;  // 2^-16, the numerical Hessian's displacement
constexpr double kHalfInverseStep = 32768.0;       // 1 / (2 * 2^-16)

// Square per-row, per-l blocks owned here, in one contiguous area so that
// they go in one message.
struct SquareBlocks {
  std::vector<double> data;
  std::vector<double*> ptrs;
  std::vector<double**> rows;
  SquareBlocks(const int32_t* const* n, const int32_t* L, int count) {
    int64_t total = 0;
    std::vector<int64_t> off;
    for (int r = 0; r < count; ++r)
      for (int l = 0; l <= L[r]; ++l) {
        off.push_back(total);
        total += int64_t{n[r][l]} * n[r][l];
      }
    data.assign(static_cast<size_t>(total) + 1, 0.0);
    ptrs.resize(off.size() + 1);
    rows.resize(static_cast<size_t>(count) + 1);
    size_t b = 0;
    for (int r = 0; r < count; ++r) {
      rows[r] = ptrs.data() + b;
      for (int l = 0; l <= L[r]; ++l, ++b) ptrs[b] = data.data() + off[b];
    }
  }
  int64_t size() const { return static_cast<int64_t>(data.size()) - 1; }
  void clear() { std::fill(data.begin(), data.end(), 0.0); }
  double** const* table() { return rows.data(); }
  void sum() { mpi_message(data.data(), size(), kMsgDouble, 0, '+'); }
};

// Copies between the caller's blocks and the owned ones, block by block
// (the caller's table need not be contiguous).
void copy_blocks(double** const* to, double** const* from, const MolbfElements& s) {
  for (int r = 0; r < s.rows; ++r)
    for (int l = 0; l <= s.L[r]; ++l) std::copy(from[r][l], from[r][l] + int64_t{s.n[r][l]} * s.n[r][l], to[r][l]);
}

void broadcast_blocks(double** const* C, SquareBlocks& work, const MolbfElements& s) {
  if (Nproc < 2) return;
  if (master) copy_blocks(work.table(), C, s);
  mpi_message(work.data.data(), work.size(), kMsgDouble, 0, 'b');
  copy_blocks(C, work.table(), s);
}

bool holds_element(const MolbfTraining& t, int i, int row) {
  for (int a = 0; a < t.Nq[i]; ++a)
    if (t.elements[i][a] == row) return true;
  return false;
}

// E_i of the own molecules (others 0) and G += their weighted block
// gradients; with C2, G2 += the changes along C2 (molecules of element
// row only, row < 0 all).
void evaluate(double* E, SquareBlocks& G, SquareBlocks* G2, double** const* C, double** const* C2,
              const MolbfTraining& t, const MolbfElements& s, int mode, int row) {
  for (int i = 0; i < t.K; ++i) {
    E[i] = 0.0;
    if (t.owners[i] != Iproc) continue;
    if (row >= 0 && !holds_element(t, i, row)) continue;
    mbf_E_1p(E + i, G.table(), G2 != nullptr ? G2->table() : nullptr, C, C2, t.F[i], t.w[i], t.S[i], t.elements[i],
             s.L, s.n, s.c, s.o, s.v, t.Nq[i], t.occupied[2 * i], t.occupied[2 * i + 1], C2 != nullptr ? 1 : 0, mode);
  }
}

// The energies and the block gradient summed on the master.
void energies(double* E, SquareBlocks& G, double** const* C, const MolbfTraining& t, const MolbfElements& s,
              int mode) {
  G.clear();
  evaluate(E, G, nullptr, C, nullptr, t, s, mode, -1);
  mpi_message(E, t.K, kMsgDouble, 0, '+');
  G.sum();
}

void print_row(const char* title, const double* x, int n) {
  std::printf("%s\n", title);
  prmat(x, 1, -n, 0);
}

}  // namespace

void molbf_opt(double* E, double** const* C, const MolbfTraining& t, const MolbfElements& s, double trust,
               double tolerance, int mode, int numeric, int iterations, int print) {
  const int nx = static_cast<int>(mbf_nx(nullptr, s.n, s.c, s.o, s.v, s.L, s.rows, mode));
  std::vector<int32_t> map(static_cast<size_t>(nx) + 1);
  mbf_nx(map.data(), s.n, s.c, s.o, s.v, s.L, s.rows, mode);
  if (master) std::printf("\n Nx=%d\n\n", nx);
  SquareBlocks G(s.n, s.L, s.rows), G2(s.n, s.L, s.rows), B(s.n, s.L, s.rows), C2(s.n, s.L, s.rows);
  broadcast_blocks(C, B, s);
  if (iterations < 1) {
    energies(E, G, C, t, s, mode);
    if (master)
      for (int i = 0; i < t.K; ++i) E[i] -= t.E_ref[i];
    return;
  }
  const int64_t nn = int64_t{nx} * nx;
  std::vector<double> g(nx + 1), x(nx + 1), h(nx + 1), gt(nx + 1), xe(nx + 1), step(nx + 1), H(nn + 1),
      Hp(packed_size(nx) + 1), V(nn + 1), Ed(static_cast<size_t>(t.K) + 1);
  int32_t converged = nx == 0 ? 1 : 0;
  for (int it = 0; it < iterations; ++it) {
    energies(E, G, C, t, s, mode);
    double gmax = 0.0;
    if (master) {
      double f = 0.0;
      for (int i = 0; i < t.K; ++i) {
        E[i] -= t.E_ref[i];
        f += t.w[i] * E[i];
      }
      std::fill(g.begin(), g.end(), 0.0);
      mbf_clg(g.data(), G.table(), C, s.n, s.c, s.o, s.v, s.L, s.rows, mode);
      for (int k = 0; k < nx; ++k) gmax = std::max(gmax, std::fabs(g[k]));
      std::printf(" it %2d: f = %14.12lf\n", it, f);
      const bool report = converged != 0 || it == 0 || it + 1 >= iterations;
      for (int i = 0; i < t.K; ++i) {
        if (report && print >= 0)
          std::printf(" %-32s e = %10.8lf w = %10.8lf\n", t.names[i], E[i], t.w[i]);
        else if (!report && print > 0)
          std::printf(" %-32s e = %10.8lf\n", t.names[i], E[i]);
      }
      std::fflush(stdout);
    }
    if (converged != 0 || it + 1 == iterations) break;
    std::fill(H.begin(), H.end(), 0.0);
    for (int k = 0; k < nx; ++k) {
      double* row = H.data() + int64_t{nx} * k;
      std::fill(x.begin(), x.end(), 0.0);
      if (numeric == 0) {
        x[k] = 1.0;
        mbf_clx(x.data(), C2.table(), C, s.n, s.c, s.o, s.v, s.L, s.rows, mode, kMbfDirection);
        G.clear();
        G2.clear();
        evaluate(Ed.data(), G, &G2, C, C2.table(), t, s, mode, map[k]);
        mbf_clg(row, G2.table(), C, s.n, s.c, s.o, s.v, s.L, s.rows, mode);
        mbf_clg(row, G.table(), C2.table(), s.n, s.c, s.o, s.v, s.L, s.rows, mode);
        continue;
      }
      // Central differences of the gradient; the energy difference checks
      // the gradient itself, on the weighted sum the gradient belongs to.
      double fpm[2] = {0.0, 0.0};
      for (int side = 0; side < 2; ++side) {
        if (master) {
          copy_blocks(B.table(), C, s);
          x[k] = side == 0 ? kDifferenceStep : -kDifferenceStep;
          mbf_clx(x.data(), C, C, s.n, s.c, s.o, s.v, s.L, s.rows, mode, kMbfDisplacement);
        }
        broadcast_blocks(C, C2, s);
        energies(Ed.data(), G, C, t, s, mode);
        if (master) {
          for (int i = 0; i < t.K; ++i) fpm[side] += t.w[i] * Ed[i];
          mbf_clg(row, G.table(), C, s.n, s.c, s.o, s.v, s.L, s.rows, mode);
          if (side == 0)
            for (int j = 0; j < nx; ++j) row[j] = -row[j];
          copy_blocks(C, B.table(), s);
        }
      }
      broadcast_blocks(C, C2, s);
      if (master) {
        // row holds g- - g+.
        for (int j = 0; j < nx; ++j) row[j] *= -kHalfInverseStep;
        const double d = kHalfInverseStep * (fpm[0] - fpm[1]);
        if (print > 1) std::printf(" g(%3d)=%12.8lf, %11.8lf\n", k + 1, g[k], g[k] - d);
      }
    }
    if (numeric == 0) mpi_message(H.data(), nn, kMsgDouble, 0, '+');
    if (master) {
      for (int i = 0; i < nx; ++i)
        for (int j = 0; j <= i; ++j)
          Hp[packed_index(i, j)] = 0.5 * (H[int64_t{nx} * i + j] + H[int64_t{nx} * j + i]);
      if (print > 1) {
        print_row(" g:", g.data(), nx);
        std::printf(" H:\n");
        prmat(Hp.data(), nx, 0, 0);
      }
    }
    diagonalize(Hp.data(), V.data(), h.data(), nx);
    if (master) {
      for (int i = 0; i < nx; ++i) {
        double sum = 0.0;
        for (int k = 0; k < nx; ++k) sum += V[int64_t{nx} * i + k] * g[k];
        gt[i] = sum;
      }
      double shift = 0.0;
      rmstep(step.data(), xe.data(), gt.data(), h.data(), V.data(), &shift, trust, nx, nx, 1);
      double smax = 0.0;
      for (int k = 0; k < nx; ++k) smax = std::max(smax, std::fabs(step[k]));
      converged = smax <= tolerance ? 1 : 0;
      mbf_clx(step.data(), C, C, s.n, s.c, s.o, s.v, s.L, s.rows, mode, kMbfStep);
      std::printf("%25s  h=%8.1e,%8.1e g=%14.12lf d=%14.12lf\n\n", "", h[0], h[nx - 1], gmax, smax);
      if (print > 1 || (print == 1 && (converged != 0 || it + 2 >= iterations))) {
        print_row(" g:", gt.data(), nx);
        print_row(" x:", xe.data(), nx);
        print_row(" h:", h.data(), nx);
        std::printf(" V:\n");
        prmat(V.data(), nx, nx, 0);
      }
      std::fflush(stdout);
    }
    broadcast_blocks(C, C2, s);
    mpi_message(&converged, 1, kMsgInt32, 0, 'b');
  }
}

}  // namespace qv
