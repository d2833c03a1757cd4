// Semi-local core-potential matrix and gradient by radial quadrature.
//
// For an ECP centre C with channels l < Lmax, every process holds the
// projections X_B (functions of atom B x its radial points and harmonics,
// the points of C's own rule, ecp_grid, dealt round the processes)
// of the atoms B that the pair screen keeps, and the weights
// O = 4 pi w_k r_k^2 U_l(r_k); a block is V_IJ = X_I diag(O) X_J^T summed
// over the processes. The block estimates (column maxima of X against O)
// are summed once per centre over all processes, so every process keeps the
// same pairs whatever the split of the radial points; each process adds its
// partial blocks into its own copy of the output, summed onto the master at
// the end.
//
// Tests: tests/integrals/one_electron/ecp_test.cpp (sphere quadrature of the
// projections, each channel s to f against a direct quadrature, the one-atom
// identity against the local form, differences) and
// tests/integrals/one_electron/one_electron_mpi_test.cpp.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "integrals/one_electron/ecp_checks.hpp"
#include "integrals/one_electron/ecp_matrices.hpp"
#include "integrals/one_electron/ecp_projection.hpp"
#include "integrals/shell_pairs/hessian_blocks.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/ecp_input.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

constexpr double kFourPi = 12.566370614359172;
constexpr double kPairSkip = 1e-15;   // ecpskip threshold
constexpr double kBlockSkip = 1e-8;   // block estimate below which a pair is dropped

struct Frame {
  const BasisBlock* b;
  const EcpEntry* ecp;
  int d;                       // derivative order of the projections
  int nc;                      // components per function
  std::vector<int32_t> flags;  // N x N skip flags
};

Frame open_frame(const BasisBlock* b, const EcpEntry* ecp, int d) {
  Frame f{b, ecp, d, (d + 1) * (d + 2) * (d + 3) / 6, {}};
  const int N = b->natom;
  f.flags.assign(int64_t{N} * N, 1);
  if (master) ecpskip(f.flags.data(), ecp, b, kPairSkip);
  if (N > 0) mpi_message(f.flags.data(), int64_t{N} * N, kMsgInt32, 0, 'b');
  return f;
}

// For centre C: O (S = Q Lmax^2 values), the projections of the kept atoms
// (X[B], nc components of nf_B x S) and the kept pairs I >= J; then
// pair(I, J, X_I, X_J, O, S) for each.
template <class Pair>
void each_centre(const Frame& f, Pair pair) {
  const BasisBlock* b = f.b;
  const int N = b->natom;
  for (int C = 0; C < N; ++C) {
    const EcpEntry& e = f.ecp[C];
    if (e.ncore <= 0 || e.lmax <= 0) continue;
    const int L = e.lmax - 1, np = e.lmax * e.lmax;
    const int32_t* flag = f.flags.data() + int64_t{C} * N;
    // This centre's rule, its points dealt round the processes.
    const EcpGrid g = ecp_grid(e);
    std::vector<double> rall(g.n), wall(g.n), r, w;
    ecp_grid_points(rall.data(), wall.data(), g);
    for (int i = Iproc; i < g.n; i += Nproc) r.push_back(rall[i]), w.push_back(wall[i]);
    const int Q = static_cast<int>(r.size());
    const int64_t S = int64_t{Q} * np;
    std::vector<double> O(std::max<int64_t>(S, 1));
    for (int k = 0; k < Q; ++k)
      for (int l = 0; l < e.lmax; ++l) {
        double v = 0.0;
        ecpvr(&v, e.csemi[l], e.asemi[l], e.psemi[l], e.nsemi[l], r[k]);
        for (int p = 0; p < 2 * l + 1; ++p) O[k * np + l * l + p] = kFourPi * w[k] * v;
      }
    std::vector<std::vector<double>> X(N), m(N), q(N);
    const double* c = b->xyz + 3 * C;
    for (int B = 0; B < N; ++B) {
      if (flag[B] != 0) continue;
      const AtomicBasisBlock* A = b->atoms[B];
      X[B].assign(std::max<int64_t>(f.nc * A->nf * S, 1), 0.0);
      if (S > 0) ecp_vpb(X[B].data(), A, c, b->xyz + 3 * B, r.data(), L, Q, f.d);
      m[B].assign(std::max<int64_t>(S, 1), 0.0);
      q[B].assign(std::max<int64_t>(S, 1), 0.0);
      if (S > 0) {
        mmax(X[B].data(), m[B].data(), static_cast<int>(S), A->nf);
        muln(q[B].data(), O.data(), m[B].data(), S);
      }
    }
    // Estimates of all kept pairs, summed over the processes.
    std::vector<double> est(std::max<int64_t>(packed_size(N), 1), 0.0);
    for (int I = 0; I < N; ++I)
      for (int J = 0; J <= I; ++J)
        if (flag[I] == 0 && flag[J] == 0 && S > 0) est[packed_size(I) + J] = dot(m[J].data(), q[I].data(), S);
    mpi_message(est.data(), packed_size(N), kMsgDouble, 0, '+');
    mpi_message(est.data(), packed_size(N), kMsgDouble, 0, 'b');
    for (int I = 0; I < N; ++I)
      for (int J = 0; J <= I; ++J) {
        if (flag[I] != 0 || flag[J] != 0 || std::fabs(est[packed_size(I) + J]) < kBlockSkip) continue;
        pair(C, I, J, X[I].data(), X[J].data(), O.data(), S);
      }
  }
}

// sum over s of a[s] O[s] b[s].
double weighted(const double* a, const double* O, const double* b, int64_t S) {
  double sum = 0.0;
  for (int64_t s = 0; s < S; ++s) sum += a[s] * O[s] * b[s];
  return sum;
}

// This process's copy of an output of n doubles: the caller's on the
// master, a cleared one elsewhere; summed onto the master at the end.
struct Copy {
  double* out;
  int64_t n;
  std::vector<double> own;
};

Copy open_copy(double* caller, int64_t n) {
  Copy c{caller, n, {}};
  if (!master) {
    c.own.assign(std::max<int64_t>(n, 1), 0.0);
    c.out = c.own.data();
  }
  return c;
}

void close_copy(Copy& c) {
  if (c.n > 0) mpi_message(c.out, c.n, kMsgDouble, 0, '+');
}

}  // namespace

double ECPNN(double* V, const BasisBlock* b, const EcpEntry* ecp, int per_atom) {
  constexpr const char* kTimer = "ECP Integrals";
  ecp_check("ECPNN", b, ecp, 0);
  timer(kTimer, '-');
  const int64_t npack = packed_size(b->nbf);
  Frame f = open_frame(b, ecp, 0);
  Copy out = open_copy(V, (per_atom != 0 ? b->natom : 1) * npack);
  each_centre(f, [&](int C, int I, int J, const double* XI, const double* XJ, const double* O, int64_t S) {
    double* target = out.out + (per_atom != 0 ? C * npack : 0);
    const int nI = b->atoms[I]->nf, nJ = b->atoms[J]->nf;
    for (int mu = 0; mu < nI; ++mu)
      for (int nu = 0; nu < nJ; ++nu) {
        const int64_t gi = b->fatom[I] + mu, gj = b->fatom[J] + nu;
        if (gj > gi) break;
        target[packed_size(gi) + gj] += weighted(XI + mu * S, O, XJ + nu * S, S);
      }
  });
  close_copy(out);
  return timer(kTimer, '+');
}

double ECPxDNN(double* G, const double* D, const BasisBlock* b, const EcpEntry* ecp) {
  constexpr const char* kTimer = "ECP Gradient";
  ecp_check("ECPxDNN", b, ecp, 1);
  timer(kTimer, '-');
  const int64_t npack = packed_size(b->nbf);
  std::vector<double> P(std::max<int64_t>(npack, 1), 0.0);
  if (master && npack > 0) copy(P.data(), D, npack);
  if (npack > 0) mpi_message(P.data(), npack, kMsgDouble, 0, 'b');
  Frame f = open_frame(b, ecp, 1);
  Copy out = open_copy(G, 3 * int64_t{b->natom});
  each_centre(f, [&](int C, int I, int J, const double* XI, const double* XJ, const double* O, int64_t S) {
    const int nI = b->atoms[I]->nf, nJ = b->atoms[J]->nf;
    const int64_t sI = int64_t{nI} * S, sJ = int64_t{nJ} * S;  // component strides
    double gI[3] = {0, 0, 0}, gJ[3] = {0, 0, 0};
    for (int mu = 0; mu < nI; ++mu)
      for (int nu = 0; nu < nJ; ++nu) {
        const int64_t gi = b->fatom[I] + mu, gj = b->fatom[J] + nu;
        // Both triangles of a diagonal block, each with half the weight.
        const double Dm = (gi >= gj ? P[packed_size(gi) + gj] : P[packed_size(gj) + gi]) * (I == J ? 1.0 : 2.0);
        if (Dm == 0.0) continue;
        const double* x = XI + mu * S;
        const double* y = XJ + nu * S;
        for (int k = 0; k < 3; ++k) {
          gJ[k] += Dm * weighted(x, O, y + (k + 1) * sJ, S);
          gI[k] += Dm * weighted(x + (k + 1) * sI, O, y, S);
        }
      }
    for (int k = 0; k < 3; ++k) {
      out.out[3 * I + k] += gI[k];
      out.out[3 * J + k] += gJ[k];
      out.out[3 * C + k] -= gI[k] + gJ[k];
    }
  });
  close_copy(out);
  return timer(kTimer, '+');
}

double ECPxyDNN(double* H, const double* D, const BasisBlock* b, const EcpEntry* ecp) {
  constexpr const char* kTimer = "ECP 2nd Derivatives";
  ecp_check("ECPxyDNN", b, ecp, 2);
  timer(kTimer, '-');
  const int64_t npack = packed_size(b->nbf), n3 = 3 * int64_t{b->natom};
  std::vector<double> P(std::max<int64_t>(npack, 1), 0.0);
  if (master && npack > 0) copy(P.data(), D, npack);
  if (npack > 0) mpi_message(P.data(), npack, kMsgDouble, 0, 'b');
  Frame f = open_frame(b, ecp, 2);
  Copy out = open_copy(H, packed_size(n3));
  each_centre(f, [&](int C, int I, int J, const double* XI, const double* XJ, const double* O, int64_t S) {
    const int nI = b->atoms[I]->nf, nJ = b->atoms[J]->nf;
    const int64_t sI = int64_t{nI} * S, sJ = int64_t{nJ} * S;
    // [0..5] second derivatives of X_I, [6..11] of X_J, [12 + 3r + c] the
    // first derivatives c of X_I against r of X_J.
    double v[21] = {};
    for (int mu = 0; mu < nI; ++mu)
      for (int nu = 0; nu < nJ; ++nu) {
        const int64_t gi = b->fatom[I] + mu, gj = b->fatom[J] + nu;
        const double Dm = (gi >= gj ? P[packed_size(gi) + gj] : P[packed_size(gj) + gi]) * (I == J ? 1.0 : 2.0);
        if (Dm == 0.0) continue;
        const double* x = XI + mu * S;
        const double* y = XJ + nu * S;
        for (int k = 0; k < 6; ++k) {
          v[k] += Dm * weighted(x + (4 + k) * sI, O, y, S);
          v[6 + k] += Dm * weighted(x, O, y + (4 + k) * sJ, S);
        }
        for (int r = 0; r < 3; ++r)
          for (int c = 0; c < 3; ++c) v[12 + 3 * r + c] += Dm * weighted(x + (1 + c) * sI, O, y + (1 + r) * sJ, S);
      }
    ijkhxy(out.out, v, 3 * I, 3 * J, 3 * C);
  });
  close_copy(out);
  return timer(kTimer, '+');
}

double ECPxNN(double* M, const BasisBlock* b, const EcpEntry* ecp, int first, int count) {
  constexpr const char* kTimer = "ECP 1st Derivatives";
  ecp_check("ECPxNN", b, ecp, 1);
  timer(kTimer, '-');
  const int64_t npack = packed_size(b->nbf);
  auto inside = [&](int a) { return a >= first && a < first + count; };
  Frame f = open_frame(b, ecp, 1);
  Copy out = open_copy(M, 3 * int64_t{std::max(count, 0)} * npack);
  each_centre(f, [&](int C, int I, int J, const double* XI, const double* XJ, const double* O, int64_t S) {
    if (!inside(I) && !inside(J) && !inside(C)) return;
    const int nI = b->atoms[I]->nf, nJ = b->atoms[J]->nf;
    const int64_t sI = int64_t{nI} * S, sJ = int64_t{nJ} * S;
    for (int mu = 0; mu < nI; ++mu)
      for (int nu = 0; nu < nJ; ++nu) {
        const int64_t gi = b->fatom[I] + mu, gj = b->fatom[J] + nu;
        if (gj > gi) break;
        const double* x = XI + mu * S;
        const double* y = XJ + nu * S;
        for (int q = 0; q < 3; ++q) {
          const double F = weighted(x, O, y + (q + 1) * sJ, S);  // by J
          const double H = weighted(x + (q + 1) * sI, O, y, S);  // by I
          const int64_t at = packed_size(gi) + gj;
          if (inside(J)) out.out[(3 * int64_t{J - first} + q) * npack + at] += F;
          if (inside(I)) out.out[(3 * int64_t{I - first} + q) * npack + at] += H;
          if (inside(C)) out.out[(3 * int64_t{C - first} + q) * npack + at] -= F + H;
        }
      }
  });
  close_copy(out);
  return timer(kTimer, '+');
}

}  // namespace qv
