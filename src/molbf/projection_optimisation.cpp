// Optimisation of the projection coefficients.
//
// mbf_E projects S, F1 (F2) on the blocks, calls the orbital-energy
// functional with the projected changes of every direction, and returns
// through 2 F C D (mbf_FnnCnoDoo):
//   G   += grad(Wn; S, C) + grad(D; F, C),
//   H_k += grad(Wn; S, dC_k) + grad(dWn_k; S, C) + grad(D; F, dC_k)
//          + grad(dD_k; F, C).
// mbf_c1opt assembles the Hessian over the mixing parameters from 16
// directions at a time (block products packed by mbf_clg plus the curvature
// term mbf_cly), symmetrises it and takes restricted Newton steps in its
// eigenbasis with |eigenvalues|, no parameter moving by more than 0.125.
// Tested in tests/molbf/projection_optimisation_test.cpp (gradients and
// directional changes against differences of E; an atom whose occupied
// orbitals the minimal set can span reaches the SCF energy sum).
#include "molbf/projection_optimisation.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "molbf/atomic_energy.hpp"
#include "molbf/atomic_sets.hpp"
#include "molbf/block_diagonalisation.hpp"
#include "molbf/coefficient_parameters.hpp"
#include "molbf/fock_products.hpp"
#include "molbf/function_blocks.hpp"
#include "molbf/orbital_energy.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr int kBatch = 16;            // Hessian columns per evaluation
constexpr double kMaxStep = 0.125;    // largest change of one parameter
constexpr double kZeroPrint = 1e-10;  // atomic-term changes printed as 0

// Per-atom, per-l blocks owned here: square n x n, packed or vectors.
struct BlockTable {
  std::vector<double> data;
  std::vector<double*> ptrs;
  std::vector<double**> rows;
  BlockTable(const int32_t* const* n, const int32_t* L, int natoms, int kind) {
    int64_t total = 0;
    std::vector<int64_t> off;
    for (int a = 0; a < natoms; ++a)
      for (int l = 0; l <= L[a]; ++l) {
        off.push_back(total);
        const int64_t k = n[a][l];
        total += kind == kMbfSquare ? k * k : kind == kMbfPacked ? packed_size(k) : k;
      }
    data.assign(static_cast<size_t>(total) + 1, 0.0);
    ptrs.resize(off.size() + 1);
    rows.resize(static_cast<size_t>(natoms) + 1);
    size_t b = 0;
    for (int a = 0; a < natoms; ++a) {
      rows[a] = ptrs.data() + b;
      for (int l = 0; l <= L[a]; ++l, ++b) ptrs[b] = data.data() + off[b];
    }
  }
  void clear() { std::fill(data.begin(), data.end(), 0.0); }
  double** const* table() { return rows.data(); }
};

}  // namespace

void mbf_E(double* E, double** const* G, double** const* const* H, double** const* C, double** const* const* dC,
           const double* F1, const double* F2, const double* S, const double* w1, const double* w2, const int32_t* rows,
           const int32_t* L, const int32_t* const* n, const int32_t* const* first, const int32_t* const* second,
           int natoms, int na, int nb, int count, int two_fock, int core) {
  int32_t dims[2] = {0, 0};
  if (master) {
    dims[0] = static_cast<int32_t>(mbf_nf(nullptr, first, L, rows, natoms));
    dims[1] = static_cast<int32_t>(mbf_nf(nullptr, second, L, rows, natoms));
  }
  mpi_message(dims, 2, kMsgInt32, 0, 'b');
  const int m = dims[0] + dims[1];
  const int64_t mp = packed_size(m);
  const int spins = two_fock != 0 ? 2 : 1;
  MbfProductSets sets;
  sets.rows = rows, sets.L = L, sets.n = n, sets.c = first, sets.o = second, sets.natoms = natoms;
  std::vector<double> Sm(mp + 1, 0.0), Fm(spins * mp + 1, 0.0), dSm(count * mp + 1, 0.0),
      dFm(spins * count * mp + 1, 0.0);
  if (master) {
    mbf_CnoFnnCno(Sm.data(), S, C, nullptr, sets);
    for (int s = 0; s < spins; ++s) mbf_CnoFnnCno(Fm.data() + s * mp, s == 0 ? F1 : F2, C, nullptr, sets);
    for (int k = 0; k < count; ++k) {
      mbf_CnoFnnCno(dSm.data() + k * mp, S, C, dC[k], sets);
      for (int s = 0; s < spins; ++s)
        mbf_CnoFnnCno(dFm.data() + (s * count + k) * mp, s == 0 ? F1 : F2, C, dC[k], sets);
    }
  }
  // The functional, one call per spin with two Fock matrices.
  std::vector<double> D(spins * mp + 1, 0.0), Wn(mp + 1, 0.0), dD(spins * count * mp + 1, 0.0),
      dWn(count * mp + 1, 0.0);
  std::vector<double> W1(mp + 1), dW1(count * mp + 1);
  double total = 0.0;
  for (int s = 0; s < spins; ++s) {
    double Es = 0.0;
    const double* w = s == 0 ? w1 : w2;
    const int ka = spins == 2 ? (s == 0 ? na : nb) : na, kb = spins == 2 ? 0 : nb;
    double* Ds = D.data() + s * mp;
    double* dDs = dD.data() + s * count * mp;
    const double* Fs = Fm.data() + s * mp;
    const double* dFs = dFm.data() + s * count * mp;
    if (core != 0)
      mbf_Eco(&Es, Ds, W1.data(), dDs, dW1.data(), w, Fs, Sm.data(), dFs, dSm.data(), dims[0], dims[1], ka, kb, count);
    else
      mbf_Eo(&Es, Ds, W1.data(), dDs, dW1.data(), w, Fs, Sm.data(), dFs, dSm.data(), m, ka, kb, count);
    total += Es;
    if (master) {
      for (int64_t i = 0; i < mp; ++i) Wn[i] += W1[i];
      for (int64_t i = 0; i < count * mp; ++i) dWn[i] += dW1[i];
    }
  }
  if (!master) return;
  *E = total;
  if (G != nullptr) {
    mbf_FnnCnoDoo(Wn.data(), S, G, C, sets, 1.0);
    for (int s = 0; s < spins; ++s) mbf_FnnCnoDoo(D.data() + s * mp, s == 0 ? F1 : F2, G, C, sets, 1.0);
  }
  if (H == nullptr) return;
  for (int k = 0; k < count; ++k) {
    mbf_FnnCnoDoo(Wn.data(), S, H[k], dC[k], sets, 1.0);
    mbf_FnnCnoDoo(dWn.data() + k * mp, S, H[k], C, sets, 1.0);
    for (int s = 0; s < spins; ++s) {
      const double* F = s == 0 ? F1 : F2;
      mbf_FnnCnoDoo(D.data() + s * mp, F, H[k], dC[k], sets, 1.0);
      mbf_FnnCnoDoo(dD.data() + (s * count + k) * mp, F, H[k], C, sets, 1.0);
    }
  }
}

void mbf_c1opt(double** const* C, double** const* eps, double* E, double* Ea, const double* F1, const double* F2,
               double weight, double tol, const double* S, const double* w1, const double* w2, double** const* A,
               const int32_t* const* n, const int32_t* const* c, const int32_t* const* o, const int32_t* L, int natoms,
               int na, int nb, int two_fock, int core, int maxit) {
  const int mode = core != 0 ? 1 : 0;
  int32_t nx = 0;
  double E0 = 0.0, Ea0 = 0.0;
  // Reference blocks for the canonicalisations, on the master.
  BlockTable ref(n, L, master ? natoms : 0, kMbfPacked);
  BlockTable G(n, L, master ? natoms : 0, kMbfSquare);
  if (master) {
    if (two_fock != 0) {
      mbf_addln(ref.table(), F1, n, L, nullptr, natoms, 0.5);
      mbf_addln(ref.table(), F2, n, L, nullptr, natoms, 0.5);
    } else {
      mbf_addln(ref.table(), F1, n, L, nullptr, natoms, 1.0);
    }
    nx = static_cast<int32_t>(mbf_nx(nullptr, n, c, o, nullptr, L, natoms, mode));
    std::printf(" nx = %d\n", nx);
    E0 = *E;
    Ea0 = Ea != nullptr ? *Ea : 0.0;
    if (maxit > 1) mbf_cdiag(C, eps, ref.table(), nullptr, n, c, o, nullptr, L, nullptr, natoms, core, 0);
  }
  mpi_message(&nx, 1, kMsgInt32, 0, 'b');
  std::vector<BlockTable> dC, Hb;
  std::vector<double**const*> dCt, Ht;
  for (int j = 0; j < kBatch; ++j) {
    dC.emplace_back(n, L, master ? natoms : 0, kMbfSquare);
    Hb.emplace_back(n, L, master ? natoms : 0, kMbfSquare);
  }
  for (int j = 0; j < kBatch; ++j) dCt.push_back(dC[j].table()), Ht.push_back(Hb[j].table());
  std::vector<double> g(nx + 1), e(nx + 1), hess(int64_t{nx} * nx + 1), packed(packed_size(nx) + 1),
      V(int64_t{nx} * nx + 1), lambda(nx + 1), y(nx + 1), s(nx + 1), step(nx + 1);
  int32_t converged = 0;
  double energy = 0.0;
  for (int it = 0;;) {
    G.clear();
    mbf_E(&energy, G.table(), nullptr, C, nullptr, F1, F2, S, w1, w2, nullptr, L, n, c, o, natoms, na, nb, 0, two_fock,
          core);
    if (master) {
      if (weight > 0) {
        *Ea = 0.0;
        mbf_Ea(Ea, G.table(), nullptr, C, nullptr, A, weight, n, c, o, L, natoms, 0);
      }
      std::fill(g.begin(), g.end(), 0.0);
      mbf_clg(g.data(), G.table(), C, n, c, o, nullptr, L, natoms, mode);
      double g2 = 0.0;
      for (int i = 0; i < nx; ++i) g2 += g[i] * g[i];
      std::printf(" it=%2d: E=%12.10lf", it, energy - E0);
      if (weight > 0) {
        const double d = *Ea - Ea0;
        std::printf(",%12.10lf", std::fabs(d) <= kZeroPrint ? 0.0 : d);
      }
      std::printf(" g=%10.8lf", std::sqrt(g2));
      if (converged != 0) std::printf(" conv!\n");
    }
    if (converged != 0) break;
    if (++it >= maxit) {
      if (master) std::printf(" ?\n");
      break;
    }
    // Hessian columns, kBatch directions per evaluation.
    for (int j0 = 0; j0 < nx; j0 += kBatch) {
      const int batch = std::min(kBatch, nx - j0);
      if (master) {
        G.clear();
        for (int j = 0; j < batch; ++j) {
          std::fill(e.begin(), e.end(), 0.0);
          e[j0 + j] = 1.0;
          mbf_clx(e.data(), dCt[j], C, n, c, o, nullptr, L, natoms, mode, kMbfDirection);
          Hb[j].clear();
        }
      }
      mbf_E(&energy, G.table(), Ht.data(), C, dCt.data(), F1, F2, S, w1, w2, nullptr, L, n, c, o, natoms, na, nb, batch,
            two_fock, core);
      if (!master) continue;
      if (weight > 0) {
        double unused = 0.0;
        mbf_Ea(&unused, G.table(), Ht.data(), C, dCt.data(), A, weight, n, c, o, L, natoms, batch);
      }
      for (int j = 0; j < batch; ++j) {
        double* h = hess.data() + int64_t{nx} * (j0 + j);
        std::fill(h, h + nx, 0.0);
        mbf_clg(h, Ht[j], C, n, c, o, nullptr, L, natoms, mode);
        std::fill(e.begin(), e.end(), 0.0);
        e[j0 + j] = 1.0;
        mbf_cly(h, e.data(), G.table(), C, n, c, o, nullptr, L, natoms, mode);
      }
    }
    if (master)
      for (int i = 0; i < nx; ++i)
        for (int j = 0; j <= i; ++j)
          packed[packed_index(i, j)] = 0.5 * (hess[i + int64_t{nx} * j] + hess[j + int64_t{nx} * i]);
    diagonalize(packed.data(), V.data(), lambda.data(), nx);
    if (master) {
      for (int i = 0; i < nx; ++i) {
        lambda[i] = std::fabs(lambda[i]);
        double t = 0.0;
        for (int k = 0; k < nx; ++k) t += V[int64_t{nx} * i + k] * g[k];
        y[i] = t;
      }
      rmstep(step.data(), s.data(), y.data(), lambda.data(), V.data(), nullptr, kMaxStep, nx, nx, 1);
      double d2 = 0.0;
      for (int i = 0; i < nx; ++i) d2 += step[i] * step[i];
      converged = std::sqrt(d2) <= tol ? 1 : 0;
      mbf_clx(step.data(), C, C, n, c, o, nullptr, L, natoms, mode, kMbfStep);
      mbf_cdiag(C, eps, ref.table(), nullptr, n, c, o, nullptr, L, nullptr, natoms, core, 0);
      std::printf(" d=%10.8lf\n", std::sqrt(d2));
      std::fflush(stdout);
    }
    mpi_message(&converged, 1, kMsgInt32, 0, 'b');
  }
  if (master) {
    *E = energy;
    std::fflush(stdout);
  }
}

}  // namespace qv
