// Nuclear second derivatives of the DFT_N4 C6 dispersion energy at fixed
// density matrices, and the derivatives of its potential matrix.
//
// E6 depends on the nuclei through the point weights w_i, the point positions
// (every pair distance; each point moves with its owner atom) and the density
// variables u_i (the basis functions move with their atoms). With q_i the
// point quantities and p_i = dE6/dq_i the pair potential,
//   d2E6/dx dy = (pair sum at fixed q)_xy + sum_i [dq_i/dx . dp_i/dy]_sym
//                + sum_i p_i . d2q_i/dx dy,
// dp_i/dy = 2 (dp_i/dy at fixed q) + (K dq/dy)_i + H_i dq_i/dy, the symmetric
// product taken with 1/2 (so the explicit part enters once per order); the
// last sum is the point function p_i.q_i(u_i, w_i) differentiated twice:
// basis-function terms (gridVDbbxy) and weight terms (gridEWbbxy).
// The potential matrix F = sum_i w_i v_i.(phi phi) is differentiated the
// same way, v_i changing with u_i, w_i and p_i.
// Model 1's response service leaves its pair potential out, so p comes from
// the energy's pair sum there, as in the response builder.
// Tests: tests/dft/ks/n4_dispersion_derivatives_test.cpp (against central
// differences of dfn4_ExC6 and dfn4_FC6).
#include "dft/ks/n4_dispersion_derivatives.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "dft/c6/c6_frame.hpp"
#include "dft/grids/c6_point_turns.hpp"
#include "dft/grids/grid_record.hpp"
#include "dft/grids/placement.hpp"
#include "dft/grids/point_sets.hpp"
#include "dft/grids/weight_derivatives.hpp"
#include "dft/grids/xc_kernels.hpp"
#include "dft/grids/xc_walk.hpp"
#include "dft/ks_scf/n4_c6_matrices.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

constexpr const char* kC6DensityTimer = "C6 density";
constexpr const char* kC6PairTimer = "6D Integral";

// The moving points of one set and the per-point quantities with their
// nuclear derivatives (arena blocks, released by release_points).
struct MovingPoints {
  int64_t n = 0, start = 0, nloc = 0, n3 = 0;
  int L = 0;
  double cutoff = 0.0;
  double* block = nullptr;
  int32_t* owner = nullptr;  // n
  double *w, *x, *dw, *u, *du, *q, *dq;  // n, 3n, n3 nloc, 4 nloc, 4 n3 nloc, L n, n3 L n
};

// Weights, positions and owners of all points (each process computes its own
// range, the sums assemble them), weight derivatives, u and du of the own
// points, q and dq/dR of all points on every process.
MovingPoints moving_points(const double* density, BasisBlock* b, const GridBlock* g, const FunctionalDescriptor* f,
                           int natom, int selector) {
  MovingPoints m;
  const int set = selector != 0 ? 0 : 1;
  m.n = g->ngrid[set];
  m.cutoff = g->cutoff[set];
  m.L = f->c6_type;
  m.n3 = 3 * int64_t{natom};
  const int64_t P = Nproc, p = Iproc;
  m.start = p * (m.n / P) + std::min(p, m.n % P);
  m.nloc = (m.n + P - 1 - p) / P;
  const int64_t n = m.n, nl = m.nloc, n3 = m.n3, L = m.L;
  m.block = arena_alloc<double>(4 * n + n3 * nl + 4 * nl + 4 * n3 * nl + L * n + n3 * L * n + 1);
  m.w = m.block;
  m.x = m.w + n;
  m.dw = m.x + 3 * n;
  m.u = m.dw + n3 * nl;
  m.du = m.u + 4 * nl;
  m.q = m.du + 4 * n3 * nl;
  m.dq = m.q + L * n;
  m.owner = arena_alloc<int32_t>(n + 1);
  std::fill(m.w, m.w + 4 * n, 0.0);
  std::fill(m.owner, m.owner + n, 0);
  gridWbbx(m.w + m.start, m.dw, m.x + 3 * m.start, m.owner + m.start, b, g, selector != 0 ? 1 : 0, m.start, nl);
  mpi_message(m.x, 3 * n, kMsgDouble, 0, '+');
  mpi_message(m.w, n, kMsgDouble, 0, '+');
  mpi_message(m.owner, n, kMsgInt32, 0, '+');
  mpi_message(m.x, 3 * n, kMsgDouble, 0, 'b');
  mpi_message(m.w, n, kMsgDouble, 0, 'b');
  mpi_message(m.owner, n, kMsgInt32, 0, 'b');

  timer(kC6DensityTimer, '-');
  gridDbbx(m.u, m.du, m.x + 3 * m.start, m.owner + m.start, density, b, 1, static_cast<int>(nl), m.cutoff);
  timer(kC6DensityTimer, '+');

  // dq_r/dx = w T_r . du/dx, and the weight's own term: every quantity of
  // model 4, the first one of models 1 to 3.
  std::fill(m.q, m.q + L * n, 0.0);
  std::fill(m.dq, m.dq + n3 * L * n, 0.0);
  double T[16];
  for (int64_t i = 0; i < nl; ++i) {
    const int64_t k = m.start + i;
    const double wk = m.w[k];
    if (!(wk > 0.0)) continue;
    double* qk = m.q + L * k;
    c6_di(qk, m.u + 4 * i, f->c6_par, m.L, f->c6_variant, wk);
    c6_vi(T, m.u + 4 * i, nullptr, f->c6_par, m.L, f->c6_variant, wk);
    for (int64_t c = 0; c < n3; ++c) {
      const double* duc = m.du + 4 * (i * n3 + c);
      double* dqc = m.dq + (k * n3 + c) * L;
      const double rate = m.dw[i * n3 + c] / wk;
      for (int r = 0; r < m.L; ++r) {
        double s = 0.0;
        for (int e = 0; e < 4; ++e) s += T[4 * r + e] * duc[e];
        dqc[r] = wk * s;
        if (r == 0 || m.L == 4) dqc[r] += rate * qk[r];
      }
    }
  }
  mpi_message(m.q, L * n, kMsgDouble, 0, '+');
  mpi_message(m.dq, n3 * L * n, kMsgDouble, 0, '+');
  mpi_message(m.q, L * n, kMsgDouble, 0, 'b');
  mpi_message(m.dq, n3 * L * n, kMsgDouble, 0, 'b');
  return m;
}

void release_points(MovingPoints& m) {
  arena_free(m.owner);
  arena_free(m.block);
}

// p (pair potential) and H (the points' own curvatures) of all points, and
// dp += (K dq)_i; explicit: dp arrives holding the fixed-q derivatives.
void pair_response(double* p, double* H, double* dp, const MovingPoints& m, const FunctionalDescriptor* f) {
  const int n = static_cast<int>(m.n);
  if (m.L == 1)
    c6_E_n2(p, m.q, m.x, n, m.L, f->c6_kernel, f->c6_par[3]);
  else
    c6_Ev_n2(p, H, m.q, m.x, n, m.L, f->c6_par[3], f->c6_kernel);
  c6_Eu_n2(dp, m.dq, m.q, m.x, n, static_cast<int>(m.n3), f->c6_par[3], m.L, f->c6_kernel, nullptr, 0);
}

// p and H alone (this process's share), as pair_response forms them.
void pair_potential(double* p, double* H, const MovingPoints& m, const FunctionalDescriptor* f) {
  const int n = static_cast<int>(m.n);
  if (m.L == 1)
    c6_E_n2(p, m.q, m.x, n, m.L, f->c6_kernel, f->c6_par[3]);
  else
    c6_Ev_n2(p, H, m.q, m.x, n, m.L, f->c6_par[3], f->c6_kernel);
}

void sum_and_broadcast(double* a, int64_t count) {
  mpi_message(a, count, kMsgDouble, 0, '+');
  mpi_message(a, count, kMsgDouble, 0, 'b');
}

// dp_i/dx += H_i dq_i/dx for the own points.
void add_own_curvature(double* dp, const double* H, const MovingPoints& m) {
  const int h = packed_size(m.L);
  for (int64_t i = 0; i < m.nloc; ++i) {
    const int64_t k = m.start + i;
    const double* Hk = H + h * k;
    for (int64_t c = 0; c < m.n3; ++c) {
      const double* dqc = m.dq + (k * m.n3 + c) * m.L;
      double* dpc = dp + (k * m.n3 + c) * m.L;
      for (int r = 0; r < m.L; ++r)
        for (int t = 0; t < m.L; ++t) dpc[r] += Hk[packed_index(r, t)] * dqc[t];
    }
  }
}

// Along turn c of point k's sphere (t = e_c x r, r its offset): the changes
// du (4) of its density record and dw of its weight.
void turn_change(double* du, double* dw, const double* dudp, const double* wp, const double* off, int64_t k, int c) {
  const double* r = off + 3 * k;
  const double turn[3][3] = {{0.0, -r[2], r[1]}, {r[2], 0.0, -r[0]}, {-r[1], r[0], 0.0}};
  const double* t = turn[c];
  const double* d = dudp + 12 * k;
  for (int e = 0; e < 4; ++e) du[e] = d[e] * t[0] + d[4 + e] * t[1] + d[8 + e] * t[2];
  *dw = wp[3 * k] * t[0] + wp[3 * k + 1] * t[1] + wp[3 * k + 2] * t[2];
}

// The turn columns of dq at the own points (column 3 a + c of a point of
// atom a, at col0 of stride columns per point), as moving_points forms the
// translations'.
void turn_columns(double* dq, int64_t stride, int64_t col0, const MovingPoints& m, const double* dudp,
                  const double* wp, const double* off, const FunctionalDescriptor* f) {
  const int64_t L = m.L;
  double T[16];
  for (int64_t i = 0; i < m.nloc; ++i) {
    const int64_t k = m.start + i;
    const double wk = m.w[k];
    if (!(wk > 0.0)) continue;
    c6_vi(T, m.u + 4 * i, nullptr, f->c6_par, m.L, f->c6_variant, wk);
    for (int c = 0; c < 3; ++c) {
      double du[4], dw;
      turn_change(du, &dw, dudp, wp, off, k, c);
      const double rate = dw / wk;
      double* dqc = dq + (k * stride + col0 + 3 * int64_t{m.owner[k]} + c) * L;
      for (int r = 0; r < m.L; ++r) {
        double s = 0.0;
        for (int e = 0; e < 4; ++e) s += T[4 * r + e] * du[e];
        dqc[r] = wk * s;
        if (r == 0 || m.L == 4) dqc[r] += rate * m.q[L * k + r];
      }
    }
  }
}

// Each point's offset from its owner atom.
void offsets(double* off, const MovingPoints& m, const double* xyz) {
  for (int64_t i = 0; i < m.n; ++i) {
    const double* R = xyz + 3 * int64_t{m.owner[i]};
    for (int d = 0; d < 3; ++d) off[3 * i + d] = m.x[3 * i + d] - R[d];
  }
}

// The axial vectors omega (3 per atom and coordinate: at 3 (c natom + a)) of
// grid_axes_turns' Omega: a point of atom a moves by omega x r along c.
std::vector<double> turn_rates(const GridBlock* g, const double* xyz) {
  const int64_t natom = g->natom, n3 = 3 * natom;
  std::vector<double> omega(9 * n3 * natom), w(3 * n3 * natom);
  grid_axes_turns(omega.data(), g->axes, xyz, g->natom, 0.0);
  for (int64_t k = 0; k < n3 * natom; ++k) {
    const double* O = omega.data() + 9 * k;
    w[3 * k] = 0.5 * (O[7] - O[5]);
    w[3 * k + 1] = 0.5 * (O[2] - O[6]);
    w[3 * k + 2] = 0.5 * (O[3] - O[1]);
  }
  return w;
}

// The pair terms and the q-response over the turned columns (6N: the 3N
// translations, then the turns of the spheres, c6_add_turned), with the
// local turn sums of gridC6turns and the pair part's point gradients in T:
// on the master, result += J^T W J with J = (1; omega) the columns' change
// with the nuclei (omega the axial vectors of grid_axes_turns' Omega), and
// xc_turn_hessian adds the point-held local terms and the turn's second
// order. p and H (all points) are complete on entry.
void turned_pair_terms(double* result, const MovingPoints& m, const double* p, const double* H, const double* density,
                       BasisBlock* b, const GridBlock* g, const FunctionalDescriptor* f, int fine) {
  const int natom = g->natom;
  const int64_t n = m.n, nl = m.nloc, L = m.L, n3 = m.n3, n6 = 2 * m.n3, nw = packed_size(n6);
  const int64_t ts = xc_turn_size(natom), stride = 90 + 27 * int64_t{natom};
  double* block = arena_alloc<double>(2 * n * n6 * L + nw + 3 * n + 12 * n + 3 * n + ts + 3 * n + L * n + 1);
  double* dq = block;
  double* dp = dq + n * n6 * L;
  double* W = dp + n * n6 * L;
  double* off = W + nw;
  double* dudp = off + 3 * n;
  double* wp = dudp + 12 * n;
  double* T = wp + 3 * n;
  double* gp = T + ts;
  double* scratch = gp + 3 * n;
  int32_t* self = arena_alloc<int32_t>(n + 1);
  for (int64_t i = 0; i < n; ++i) self[i] = static_cast<int32_t>(i);
  std::fill(dq, dq + 2 * n * n6 * L + nw, 0.0);
  std::fill(T, T + ts + 3 * n + L * n, 0.0);
  offsets(off, m, b->xyz);
  timer(kC6DensityTimer, '-');
  gridC6turns(T, dudp, wp, p, m.q, density, f, b, g, fine);
  timer(kC6DensityTimer, '+');
  turn_columns(dq, n6, n3, m, dudp, wp, off, f);
  sum_and_broadcast(dq, n * n6 * L);
  for (int64_t k = 0; k < n; ++k) std::copy(m.dq + k * n3 * L, m.dq + (k + 1) * n3 * L, dq + k * n6 * L);

  timer(kC6PairTimer, '-');
  c6_Exy_n2(dp, W, m.q, m.x, m.owner, static_cast<int>(n), f->c6_par[3], natom, m.L, f->c6_kernel, off);
  for (int64_t k = 0; k < n * n6 * L; ++k) dp[k] *= 2.0;
  c6_Eu_n2(dp, dq, m.q, m.x, static_cast<int>(n), static_cast<int>(n6), f->c6_par[3], m.L, f->c6_kernel, m.owner,
           static_cast<int>(n3));
  c6_Ex_n2(scratch, gp, m.q, m.x, self, static_cast<int>(n), f->c6_par[3], m.L, f->c6_kernel);
  timer(kC6PairTimer, '+');
  sum_and_broadcast(dp, n * n6 * L);
  // This process's share of the pair part's point gradients in M.
  for (int64_t i = 0; i < n; ++i) {
    double* M = T + m.owner[i] * stride;
    for (int a = 0; a < 3; ++a)
      for (int c = 0; c < 3; ++c) M[3 * a + c] += gp[3 * i + a] * off[3 * i + c];
  }

  // dp += H_i dq_i, then (1/2) sum over own points of dq_x dp_y + dp_x dq_y.
  const int hs = packed_size(m.L);
  for (int64_t i = 0; i < nl; ++i) {
    const int64_t k = m.start + i;
    const double* Hk = H + hs * k;
    const double* dqk = dq + k * n6 * L;
    double* dpk = dp + k * n6 * L;
    for (int64_t c = 0; c < n6; ++c)
      for (int rr = 0; rr < m.L; ++rr)
        for (int t = 0; t < m.L; ++t) dpk[c * L + rr] += Hk[packed_index(rr, t)] * dqk[c * L + t];
    for (int64_t x = 0; x < n6; ++x)
      for (int64_t y = 0; y <= x; ++y) {
        double s = 0.0;
        for (int64_t rr = 0; rr < L; ++rr) s += dqk[x * L + rr] * dpk[y * L + rr] + dpk[x * L + rr] * dqk[y * L + rr];
        W[packed_index(x, y)] += 0.5 * s;
      }
  }
  mpi_message(W, nw, kMsgDouble, 0, '+');
  xc_turn_hessian(result, T, b->xyz, g, 1);
  if (master) {
    // J (n6 x n3): the translations' identity over the turns' omega.
    const std::vector<double> omega = turn_rates(g, b->xyz);
    std::vector<double> J(n6 * n3, 0.0), WJ(n6 * n3, 0.0);
    for (int64_t c = 0; c < n3; ++c) {
      J[c * n3 + c] = 1.0;
      for (int a = 0; a < natom; ++a)
        for (int k = 0; k < 3; ++k) J[(n3 + 3 * a + k) * n3 + c] = omega[3 * (c * natom + a) + k];
    }
    for (int64_t x = 0; x < n6; ++x)
      for (int64_t c = 0; c < n3; ++c) {
        double s = 0.0;
        for (int64_t y = 0; y < n6; ++y) s += W[packed_index(x, y)] * J[y * n3 + c];
        WJ[x * n3 + c] = s;
      }
    for (int64_t r = 0; r < n3; ++r)
      for (int64_t c = 0; c <= r; ++c) {
        double s = 0.0;
        for (int64_t x = 0; x < n6; ++x) s += J[x * n3 + r] * WJ[x * n3 + c];
        result[packed_index(r, c)] += s;
      }
  }
  arena_free(self);
  arena_free(block);
}

// The matrices' change through the turn of the spheres, sum over atoms a
// and turns k of omega_ak dF/dturn_ak. Along a turn every point's potential
// changes, dv = G du + g1 dw + T^T dp (du, dw at the turning atom's points
// alone, dp the pair potential's change: explicit, q-response and the
// point's own curvature), and with dw these fold into the translations' dv
// and dw (own points) that gridVbbx takes. The turning points' basis
// products move too: Z (3N packed matrices, on the master after the sum)
// from gridC6turnsF. p, H (all points) and g0, g1, g2 (own points,
// c6_vvi's) are complete on entry.
void turned_changes(double* dv, double* dw, double* Z, const MovingPoints& m, const double* p, const double* H,
                    const double* g0, const double* g1, const double* g2, const double* density, BasisBlock* b,
                    const GridBlock* g, const FunctionalDescriptor* f, int fine) {
  const int natom = g->natom;
  const int64_t n = m.n, L = m.L, n3 = m.n3, n6 = 2 * n3, np = packed_size(b->nbf);
  double* block = arena_alloc<double>(n * n6 * L + 2 * n * n3 * L + 3 * n + 12 * n + 3 * n + 4 * n + 1);
  double* dx = block;  // the explicit pair part over the turned columns
  double* dq = dx + n * n6 * L;  // the turns' columns alone
  double* dp = dq + n * n3 * L;
  double* off = dp + n * n3 * L;
  double* dudp = off + 3 * n;
  double* wp = dudp + 12 * n;
  double* v = wp + 3 * n;
  std::fill(block, v + 4 * n, 0.0);
  std::fill(Z, Z + n3 * np, 0.0);
  const std::vector<double> omega = turn_rates(g, b->xyz);
  offsets(off, m, b->xyz);
  timer(kC6DensityTimer, '-');
  gridC6turns(nullptr, dudp, wp, p, m.q, density, f, b, g, fine);
  timer(kC6DensityTimer, '+');
  turn_columns(dq, n3, 0, m, dudp, wp, off, f);
  sum_and_broadcast(dq, n * n3 * L);
  timer(kC6PairTimer, '-');
  c6_Eux_n2(dx, m.q, m.x, m.owner, static_cast<int>(n), natom, f->c6_par[3], m.L, f->c6_kernel, off);
  for (int64_t k = 0; k < n; ++k) std::copy(dx + (k * n6 + n3) * L, dx + (k + 1) * n6 * L, dp + k * n3 * L);
  c6_Eu_n2(dp, dq, m.q, m.x, static_cast<int>(n), static_cast<int>(n3), f->c6_par[3], m.L, f->c6_kernel, m.owner, 0);
  timer(kC6PairTimer, '+');
  sum_and_broadcast(dp, n * n3 * L);
  const int hs = packed_size(m.L);
  double T[16];
  for (int64_t i = 0; i < m.nloc; ++i) {
    const int64_t k = m.start + i;
    const double wk = m.w[k];
    for (int c = 0; c < 4; ++c) v[4 * k + c] = g0[4 * i + c];
    if (!(wk > 0.0)) continue;
    c6_vi(T, m.u + 4 * i, nullptr, f->c6_par, m.L, f->c6_variant, wk);
    const double* Hk = H + hs * k;
    const int own = m.owner[k];
    for (int64_t col = 0; col < n3; ++col) {
      const double* dqc = dq + (k * n3 + col) * L;
      double dpc[4] = {0, 0, 0, 0};
      for (int r = 0; r < m.L; ++r) {
        dpc[r] = dp[(k * n3 + col) * L + r];
        for (int t = 0; t < m.L; ++t) dpc[r] += Hk[packed_index(r, t)] * dqc[t];
      }
      double du[4] = {0, 0, 0, 0}, dwt = 0.0, dvt[4] = {0, 0, 0, 0};
      if (col / 3 == own) {
        turn_change(du, &dwt, dudp, wp, off, k, static_cast<int>(col % 3));
        vxc1a(dvt, du, g2 + 10 * i, 1, 1);
      }
      for (int e = 0; e < 4; ++e) {
        double s = dwt * g1[4 * i + e];
        for (int r = 0; r < m.L; ++r) s += T[4 * r + e] * dpc[r];
        dvt[e] += s;
      }
      for (int64_t x = 0; x < n3; ++x) {
        const double o = omega[3 * (x * natom + col / 3) + col % 3];
        double* dvx = dv + 4 * (i * n3 + x);
        for (int e = 0; e < 4; ++e) dvx[e] += o * dvt[e];
        dw[i * n3 + x] += o * dwt;
      }
    }
  }
  sum_and_broadcast(v, 4 * n);
  timer("C6 potential", '-');
  gridC6turnsF(Z, v, m.w, b, g, fine);
  timer("C6 potential", '+');
  mpi_message(Z, n3 * np, kMsgDouble, 0, '+');
  arena_free(block);
}

// result (3N matrices) += sum over atoms a and turns k of omega_ak Z_ak.
void add_turned_matrices(double* result, const double* Z, const GridBlock* g, const double* xyz, int64_t np) {
  const int natom = g->natom;
  const int64_t n3 = 3 * int64_t{natom};
  const std::vector<double> omega = turn_rates(g, xyz);
  for (int64_t c = 0; c < n3; ++c)
    for (int a = 0; a < natom; ++a)
      for (int k = 0; k < 3; ++k) {
        const double o = omega[3 * (c * natom + a) + k];
        const double* Zak = Z + (3 * int64_t{a} + k) * np;
        double* Fc = result + c * np;
        for (int64_t e = 0; e < np; ++e) Fc[e] += o * Zak[e];
      }
}

}  // namespace

void dfn4_ExyC6(const char* hessian, const char* Da, const char* Db, const char* molecule, const char* basis,
                const char* grid, const FunctionalDescriptor* functional, int closed, int selector, int turn) {
  constexpr const char* kTimer = "C6           2nd Derivatives";
  timer(kTimer, '0');
  timer(kTimer, '-');
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, mol);
  GridBlock* g = rdgrid(1, grid);
  const int64_t np = packed_size(b->nbf), n3 = 3 * int64_t{mol->natom}, nh = packed_size(n3);
  double* dblock = arena_alloc<double>(nh + 2 * np + 1);
  double* result = dblock;
  double* density = dblock + nh;
  c6_total_density(density, density + np, Da, Db, np, closed);
  std::fill(result, result + nh, 0.0);
  if (master) disk_read(hessian, 0, result, 8 * nh);

  MovingPoints m = moving_points(density, b, g, functional, mol->natom, selector);
  const int64_t n = m.n, nl = m.nloc, L = m.L, h = packed_size(m.L);
  double* work = arena_alloc<double>(18 * nl + nl + n3 * nl + 2 * L * n + h * n + n3 * L * n + 1);
  double* g0 = work;
  double* g1 = g0 + 4 * nl;
  double* g2 = g1 + 4 * nl;
  double* S = g2 + 10 * nl;
  double* Sx = S + nl;
  double* p = Sx + n3 * nl;
  double* H = p + L * n;
  double* dp = H + h * n;

  std::fill(p, p + L * n + h * n + n3 * L * n, 0.0);
  // Only the master knows whether the grid turns; all take the same path.
  int32_t turning = turn != 0 ? 1 : 0;
  mpi_message(&turning, 1, kMsgInt32, 0, 'b');
  if (turning != 0) {
    timer(kC6PairTimer, '-');
    pair_potential(p, H, m, functional);
    timer(kC6PairTimer, '+');
    sum_and_broadcast(p, L * n);
    sum_and_broadcast(H, h * n);
    turned_pair_terms(result, m, p, H, density, b, g, functional, selector != 0 ? 1 : 0);
  } else {
    timer(kC6PairTimer, '-');
    c6_Exy_n2(dp, result, m.q, m.x, m.owner, static_cast<int>(n), functional->c6_par[3], mol->natom, m.L,
              functional->c6_kernel, nullptr);
    for (int64_t k = 0; k < n3 * L * n; ++k) dp[k] *= 2.0;
    pair_response(p, H, dp, m, functional);
    timer(kC6PairTimer, '+');
    sum_and_broadcast(p, L * n);
    sum_and_broadcast(H, h * n);
    sum_and_broadcast(dp, n3 * L * n);
    add_own_curvature(dp, H, m);
  }

  // (1/2) sum over own points and quantities of dq_x dp_y + dp_x dq_y.
  for (int64_t i = 0; i < nl && turning == 0; ++i) {
    const int64_t k = m.start + i;
    const double* dq = m.dq + k * n3 * L;
    const double* dpk = dp + k * n3 * L;
    for (int64_t x = 0; x < n3; ++x)
      for (int64_t y = 0; y <= x; ++y) {
        double s = 0.0;
        for (int64_t r = 0; r < L; ++r) s += dq[x * L + r] * dpk[y * L + r] + dpk[x * L + r] * dq[y * L + r];
        result[packed_index(x, y)] += 0.5 * s;
      }
  }

  // The point functions p_i.q_i(u_i, w_i): S = their weight derivative, Sx
  // the mixed one's w g1 part (gridVDbbxy adds g0.du).
  for (int64_t i = 0; i < nl; ++i) {
    const int64_t k = m.start + i;
    c6_vvi(g0 + 4 * i, g2 + 10 * i, g1 + 4 * i, m.u + 4 * i, p + L * k, functional->c6_par, m.w[k], m.L,
           functional->c6_variant);
    if (!(m.w[k] > 0.0)) {
      // A point outside the partition carries nothing.
      std::fill(g0 + 4 * i, g0 + 4 * i + 4, 0.0);
      std::fill(g2 + 10 * i, g2 + 10 * i + 10, 0.0);
      S[i] = 0.0;
      std::fill(Sx + i * n3, Sx + (i + 1) * n3, 0.0);
      continue;
    }
    double s = m.q[L * k] * p[L * k];
    if (L == 4)
      for (int r = 1; r < 4; ++r) s += m.q[L * k + r] * p[L * k + r];
    S[i] = s / m.w[k];
    for (int64_t x = 0; x < n3; ++x) {
      const double* dux = m.du + 4 * (i * n3 + x);
      double t = 0.0;
      for (int c = 0; c < 4; ++c) t += dux[c] * g1[4 * i + c];
      Sx[i * n3 + x] = m.w[k] * t;
    }
  }
  timer(kC6DensityTimer, '-');
  gridVDbbxy(result, Sx, density, g0, g2, m.w + m.start, m.x + 3 * m.start, m.owner + m.start, b, 1,
             static_cast<int>(nl), m.cutoff);
  timer(kC6DensityTimer, '+');
  gridEWbbxy(result, S, Sx, b, g, selector != 0 ? 1 : 0, m.start, nl);
  mpi_message(result, nh, kMsgDouble, 0, '+');
  if (master) disk_write(hessian, 0, result, 8 * nh);
  arena_free(work);
  release_points(m);
  arena_free(dblock);
  arena_free(g);
  arena_free(b);
  arena_free(mol);
  timer(kTimer, '+');
  timer(kTimer, 'r');
}

void dfn4_FxC6(const char* Fax, const char* Fbx, const char* Da, const char* Db, const char* molecule,
               const char* basis, const char* grid, const FunctionalDescriptor* functional, int closed, int selector,
               int turn) {
  constexpr const char* kTimer = "C6           1st Derivatives";
  timer(kTimer, '0');
  timer(kTimer, '-');
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, mol);
  GridBlock* g = rdgrid(1, grid);
  const int64_t np = packed_size(b->nbf), n3 = 3 * int64_t{mol->natom};
  double* dblock = arena_alloc<double>(n3 * np + 2 * np + 1);
  double* result = dblock;
  double* density = dblock + n3 * np;
  c6_total_density(density, density + np, Da, Db, np, closed);

  MovingPoints m = moving_points(density, b, g, functional, mol->natom, selector);
  const int64_t n = m.n, nl = m.nloc, L = m.L, h = packed_size(m.L);
  double* work = arena_alloc<double>(18 * nl + 4 * n3 * nl + 2 * L * n + h * n + n3 * L * n + 16 + 1);
  double* g0 = work;
  double* g1 = g0 + 4 * nl;
  double* g2 = g1 + 4 * nl;
  double* dv = g2 + 10 * nl;
  double* p = dv + 4 * n3 * nl;
  double* H = p + L * n;
  double* dp = H + h * n;
  double* T = dp + n3 * L * n;

  std::fill(p, p + L * n + h * n + n3 * L * n, 0.0);
  timer(kC6PairTimer, '-');
  c6_Eux_n2(dp, m.q, m.x, m.owner, static_cast<int>(n), mol->natom, functional->c6_par[3], m.L,
            functional->c6_kernel, nullptr);
  pair_response(p, H, dp, m, functional);
  timer(kC6PairTimer, '+');
  sum_and_broadcast(p, L * n);
  sum_and_broadcast(H, h * n);
  sum_and_broadcast(dp, n3 * L * n);
  add_own_curvature(dp, H, m);

  // dv_x = G du_x + g1 dw_x + T^T dp_x: the point potential's change.
  for (int64_t i = 0; i < nl; ++i) {
    const int64_t k = m.start + i;
    c6_vvi(g0 + 4 * i, g2 + 10 * i, g1 + 4 * i, m.u + 4 * i, p + L * k, functional->c6_par, m.w[k], m.L,
           functional->c6_variant);
    c6_vi(T, m.u + 4 * i, nullptr, functional->c6_par, m.L, functional->c6_variant, m.w[k]);
    for (int64_t x = 0; x < n3; ++x) {
      double* dvx = dv + 4 * (i * n3 + x);
      vxc1a(dvx, m.du + 4 * (i * n3 + x), g2 + 10 * i, 1, 1);
      const double dwx = m.dw[i * n3 + x];
      const double* dpx = dp + (k * n3 + x) * L;
      for (int c = 0; c < 4; ++c) {
        double s = dwx * g1[4 * i + c];
        for (int64_t r = 0; r < L; ++r) s += T[4 * r + c] * dpx[r];
        dvx[c] += s;
      }
    }
  }
  // Only the master knows whether the grid turns; all take the same path.
  int32_t turning = turn != 0 ? 1 : 0;
  mpi_message(&turning, 1, kMsgInt32, 0, 'b');
  double* Z = turning != 0 ? arena_alloc<double>(n3 * np + 1) : nullptr;
  if (turning != 0)
    turned_changes(dv, m.dw, Z, m, p, H, g0, g1, g2, density, b, g, functional, selector != 0 ? 1 : 0);
  std::fill(result, result + n3 * np, 0.0);
  timer("C6 potential", '-');
  gridVbbx(result, dv, m.dw, g0, m.w + m.start, m.x + 3 * m.start, m.owner + m.start, b, 1, static_cast<int>(nl),
           m.cutoff);
  timer("C6 potential", '+');
  mpi_message(result, n3 * np, kMsgDouble, 0, '+');
  if (turning != 0) {
    if (master) add_turned_matrices(result, Z, g, b->xyz, np);
    arena_free(Z);
  }
  if (master) c6_add_matrices(Fax, Fbx, result, n3, np, closed, density);
  arena_free(work);
  release_points(m);
  arena_free(dblock);
  arena_free(g);
  arena_free(b);
  arena_free(mol);
  timer(kTimer, '+');
  timer(kTimer, 'r');
}

}  // namespace qv
