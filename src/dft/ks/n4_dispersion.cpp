// Nonlocal C6 dispersion terms of the DFT_N4 model.
//
// Every point interacts with every other, so the per-point quantities of all
// points are gathered on every process, while the density, potential and
// basis-function work stays on each process's contiguous range of points.
// The pair services deal the block pairs to the processes themselves.
// Tests: tests/dft/ks/n4_dispersion_test.cpp, tests/decks/dft/n4_water_pbevv*.
#include "dft/ks/n4_dispersion.hpp"

#include <algorithm>
#include <cstdint>

#include "dft/c6/c6_frame.hpp"
#include "dft/grids/grid_record.hpp"
#include "dft/grids/grid_walk.hpp"
#include "dft/grids/orbital_grid.hpp"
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

constexpr const char* kDensityTimer = "C6 density";
constexpr const char* kPairTimer = "6D Integral";

// This process's contiguous range of the n points.
void own_points(int64_t n, int64_t* start, int64_t* nloc) {
  // The first n % P processes take one point more than the rest, and the ranges join without gaps.
  // With n = 10 and P = 4 the sizes are 3, 3, 2, 2 and the starts 0, 3, 6, 8. When n is below P
  // the last processes get nloc = 0 and start = n, so the loops over own points must accept an
  // empty range.
  const int64_t P = Nproc, p = Iproc;
  *start = p * (n / P) + std::min(p, n % P);
  *nloc = (n + P - 1 - p) / P;
}

// u (4 per local point) at the own points; q (L per point, all points, on
// every process) of the C6 model.
void point_quantities(double* q, double* u, const double* x, const double* w, const double* density, BasisBlock* b,
                      const FunctionalDescriptor* f, int64_t n, int64_t start, int64_t nloc, double cutoff) {
  const int L = f->c6_type;
  timer(kDensityTimer, '-');
  gridDbb(u, x + 3 * start, density, b, 1, static_cast<int>(nloc), cutoff);
  timer(kDensityTimer, '+');
  // The whole array is cleared, not just the own slice: each process fills its own points alone,
  // and the sum over processes then merges the disjoint slices. Leftover values elsewhere would be
  // added in.
  std::fill(q, q + L * n, 0.0);
  for (int64_t i = 0; i < nloc; ++i)
    c6_di(q + L * (start + i), u + 4 * i, f->c6_par, L, f->c6_variant, w[start + i]);
  // Summed on process 0, then sent back to all, because the pair services need q at every point.
  mpi_message(q, L * n, kMsgDouble, 0, '+');
  mpi_message(q, L * n, kMsgDouble, 0, 'b');
}

// The weight derivative of the energy at a point: types 1 to 3 carry the
// weight in their first quantity only.
double weight_term(const double* q, const double* p, double w, int L) {
  // A point of zero weight has nothing to divide by, so it gives zero. The negated test also
  // catches negative and NaN weights.
  if (!(w > 0.0)) return 0.0;
  double s = q[0] * p[0];
  // For L = 4, q = (2, 1, 0, 0), p = (3, 4, 0, 0) and w = 0.5 the result is (6 + 4) / 0.5 = 20;
  // for L = 2 with the same leading numbers just the first product counts and it is 6 / 0.5 = 12.
  if (L == 4)
    for (int r = 1; r < 4; ++r) s += q[r] * p[r];
  return s / w;
}

}  // namespace

// Runs from the density to q at each point, through the pair sums to the potential p = dE/dq, and
// back by the chain rule to v = dE/du and the matrix. Each stage that couples all points needs the
// previous one summed and broadcast first.
void dfn4_FC6(const char* Fa, const char* Fb, const char* Da, const char* Db, const char* molecule, const char* basis,
              const char* grid, const char* weights, const FunctionalDescriptor* functional, double* e6, double* c6,
              int closed) {
  timer("C6 Potential", '-');
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, mol);
  GridBlock* g = rdgrid(1, grid);
  const int64_t np = packed_size(b->nbf);
  double* dblock = arena_alloc<double>(2 * np + 1);
  double* result = dblock;
  double* density = dblock + np;
  // The result half is lent as work space here, which is why it is cleared again before the matrix
  // is built.
  c6_total_density(density, result, Da, Db, np, closed);

  const int L = functional->c6_type;
  const int64_t n = g->ngrid[0];
  int64_t start = 0, nloc = 0;
  own_points(n, &start, &nloc);
  // The sizes follow the pointers below: w and x take 4n, u and v 8 nloc, q and p 2Ln. A new array
  // must enlarge this sum too.
  double* work = arena_alloc<double>(4 * n + 8 * nloc + 2 * L * n + 1);
  double* w = work;
  double* x = w + n;
  double* u = x + 3 * n;
  double* v = u + 4 * nloc;
  double* q = v + 4 * nloc;
  double* p = q + L * n;
  if (master) {
    gridX(x, mol, g, 1);
    disk_read(weights, 0, w, 8 * n);
  }
  mpi_message(x, 3 * n, kMsgDouble, 0, 'b');
  mpi_message(w, n, kMsgDouble, 0, 'b');
  point_quantities(q, u, x, w, density, b, functional, n, start, nloc, g->cutoff[0]);

  if (c6 != nullptr) {
    // The branch holds a collective sum, so c6 must be null on every process or on none, although
    // the master alone stores the value.
    double c = 0.0;
    c6_C_n2(&c, q, static_cast<int>(n), L, functional->c6_kernel);
    mpi_message(&c, 1, kMsgDouble, 0, '+');
    if (master) *c6 = c;
  }
  timer(kPairTimer, '-');
  std::fill(p, p + L * n, 0.0);
  c6_E_n2(p, q, x, static_cast<int>(n), L, functional->c6_kernel, functional->c6_par[3]);
  timer(kPairTimer, '+');
  // Each process has worked on its share of the block pairs, so p is a partial sum until here.
  // Both the energy and c6_vi need the complete one.
  mpi_message(p, L * n, kMsgDouble, 0, '+');
  mpi_message(p, L * n, kMsgDouble, 0, 'b');
  if (master) {
    // With weight 1 the helper returns the plain product of q and p. A pair enters once from each
    // of its two points, hence the half below. The energy is assigned, not added to what e6 held.
    double e = 0.0;
    for (int64_t i = 0; i < n; ++i) e += weight_term(q + L * i, p + L * i, 1.0, L);
    *e6 = 0.5 * e;
  }
  for (int64_t i = 0; i < nloc; ++i)
    c6_vi(v + 4 * i, u + 4 * i, p + L * (start + i), functional->c6_par, L, functional->c6_variant, w[start + i]);

  std::fill(result, result + np, 0.0);
  timer("C6 potential", '-');
  // v counts from the first own point, while w and x cover all points and must be shifted by
  // start. The weight enters the matrix here, so v is passed without it.
  gridVbb(result, v, w + start, x + 3 * start, b, 1, static_cast<int>(nloc), g->cutoff[0]);
  timer("C6 potential", '+');
  mpi_message(result, np, kMsgDouble, 0, '+');
  // The sum above leaves the full matrix on the master. The density is no longer needed and serves
  // as work space.
  if (master) c6_add_matrices(Fa, Fb, result, 1, np, closed, density);
  arena_free(work);
  arena_free(dblock);
  arena_free(g);
  arena_free(b);
  arena_free(mol);
  timer("C6 Potential", '+');
}

// Linearises the chain of dfn4_FC6: du gives dq, the pair response gives dp, and dv collects the
// change of the point's own derivatives plus the change of the pair potential. The m changes are
// carried together through all stages.
void dfn4_F1C6(const char* Fax, const char* Fbx, const char* Dax, const char* Dbx, const char* Da, const char* Db,
               const char* molecule, const char* basis, const char* grid, const char* weights,
               const FunctionalDescriptor* functional, int m, int closed, int selector) {
  timer("C6 Response", '-');
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, mol);
  GridBlock* g = rdgrid(1, grid);
  // Widened before the product, since m packed matrices can exceed the range of int.
  const int64_t np = packed_size(b->nbf), mn = int64_t{m} * np;
  double* dblock = arena_alloc<double>(2 * mn + np + 1);
  double* result = dblock;
  double* D1 = result + mn;
  double* density = D1 + mn;
  if (master) {
    disk_read(Da, 0, density, 8 * np);
    if (mn > 0) disk_read(Dax, 0, D1, 8 * mn);
    // Both the reference density and its changes must be spin totals, because the model is
    // nonlinear in the total density; scaling one alone would give a wrong response.
    if (closed != 0) {
      for (int64_t k = 0; k < np; ++k) density[k] *= 2.0;
      for (int64_t k = 0; k < mn; ++k) D1[k] *= 2.0;
    } else {
      disk_read(Db, 0, result, 8 * np);
      for (int64_t k = 0; k < np; ++k) density[k] += result[k];
      if (mn > 0) disk_read(Dbx, 0, result, 8 * mn);
      for (int64_t k = 0; k < mn; ++k) D1[k] += result[k];
    }
  }
  mpi_message(density, np, kMsgDouble, 0, 'b');
  mpi_message(D1, mn, kMsgDouble, 0, 'b');

  // h is the length of a packed symmetric L x L block, for example 10 for L = 4 and 1 for L = 1.
  const int L = functional->c6_type, h = packed_size(L);
  const int set = selector != 0 ? 0 : 1;
  const int64_t n = g->ngrid[set];
  const double cutoff = g->cutoff[set];
  int64_t start = 0, nloc = 0;
  own_points(n, &start, &nloc);
  const int64_t Ln = L * n, Lmn = Ln * m;
  double* work = arena_alloc<double>(4 * n + 4 * nloc * (1 + 2 * int64_t{m}) + 4 * L + 3 * Ln + h * n + 2 * Lmn + 1);
  double* w = work;
  double* x = w + n;
  double* u = x + 3 * n;            // 4 per local point
  double* du = u + 4 * nloc;        // 4 m per local point
  double* dv = du + 4 * nloc * m;   // 4 m per local point
  double* T = dv + 4 * nloc * m;    // the L x 4 Jacobian of one point
  double* q = T + 4 * L;
  double* p = q + Ln;
  double* H = p + Ln;
  double* dq = H + h * n;  // per point m groups of L
  double* dp = dq + Lmn;
  if (master) {
    // This flag runs opposite to set: gridX takes 1 for the first point set and 0 for the second,
    // while ngrid and cutoff are indexed 0 and 1.
    gridX(x, mol, g, selector != 0 ? 1 : 0);
    disk_read(weights, 0, w, 8 * n);
  }
  mpi_message(x, 3 * n, kMsgDouble, 0, 'b');
  mpi_message(w, n, kMsgDouble, 0, 'b');
  timer(kDensityTimer, '-');
  // One call gives u and du. In du the change index runs inside the point index: with m = 3,
  // change 1 of local point 2 starts at 4 (2 * 3 + 1) = 28. The matrices in D1 lie one whole
  // change after another instead.
  gridD1bb(du, u, x + 3 * start, D1, density, b, 1, static_cast<int>(nloc), m, cutoff);
  timer(kDensityTimer, '+');

  // Point quantities and their first-order changes, dq = w T du.
  std::fill(q, q + Ln, 0.0);
  std::fill(dq, dq + Lmn, 0.0);
  for (int64_t i = 0; i < nloc; ++i) {
    const int64_t k = start + i;
    c6_di(q + L * k, u + 4 * i, functional->c6_par, L, functional->c6_variant, w[k]);
    // A null potential makes c6_vi return the Jacobian itself, row r at T + 4r, instead of its
    // product with p. The weight is not in T, so it is multiplied in below.
    c6_vi(T, u + 4 * i, nullptr, functional->c6_par, L, functional->c6_variant, w[k]);
    for (int c = 0; c < m; ++c)
      for (int r = 0; r < L; ++r) {
        double s = 0.0;
        for (int e = 0; e < 4; ++e) s += T[4 * r + e] * du[4 * (i * m + c) + e];
        dq[(k * m + c) * L + r] = w[k] * s;
      }
  }
  // q and dq differ in length by the factor m, so the length is chosen by pointer. Both are needed
  // at all points by the pair services.
  for (double* a : {q, dq}) mpi_message(a, a == q ? Ln : Lmn, kMsgDouble, 0, '+');
  for (double* a : {q, dq}) mpi_message(a, a == q ? Ln : Lmn, kMsgDouble, 0, 'b');

  // Pair potentials, the points' own curvatures and the pair response.
  std::fill(p, p + Ln, 0.0);
  // For L = 1 nothing fills H, so it stays zero and the self term added later vanishes without a
  // special case.
  std::fill(H, H + h * n, 0.0);
  std::fill(dp, dp + Lmn, 0.0);
  timer(kPairTimer, '-');
  // Model 1's pair terms have no self curvature, and the response service
  // leaves its pair potential out too: the energy's pair sum gives it.
  if (L == 1)
    c6_E_n2(p, q, x, static_cast<int>(n), L, functional->c6_kernel, functional->c6_par[3]);
  else
    c6_Ev_n2(p, H, q, x, static_cast<int>(n), L, functional->c6_par[3], functional->c6_kernel);
  // Gives the part of dp that comes from the pair coupling. The argument order of c6_par[3], L and
  // c6_kernel differs among these pair services, so calls cannot be copied from one to another.
  c6_Eu_n2(dp, dq, q, x, static_cast<int>(n), m, functional->c6_par[3], L, functional->c6_kernel, nullptr, 0);
  timer(kPairTimer, '+');
  mpi_message(p, Ln, kMsgDouble, 0, '+');
  mpi_message(H, h * n, kMsgDouble, 0, '+');
  mpi_message(dp, Lmn, kMsgDouble, 0, '+');
  mpi_message(p, Ln, kMsgDouble, 0, 'b');
  mpi_message(H, h * n, kMsgDouble, 0, 'b');
  mpi_message(dp, Lmn, kMsgDouble, 0, 'b');

  // dv = G du + T^T dp, with dp completed by the point's own term H dq.
  for (int64_t i = 0; i < nloc; ++i) {
    // The self term is added after dp was summed over processes; added earlier by several
    // processes it would be counted repeatedly. It completes the own points only, which are the
    // ones read below.
    const int64_t k = start + i;
    const double* Hk = H + h * k;
    for (int c = 0; c < m; ++c) {
      const double* dqc = dq + (k * m + c) * L;
      double* dpc = dp + (k * m + c) * L;
      // H is stored packed and used as a full symmetric matrix. For L = 2 with H = (2, 1, 4) and
      // dq = (3, 5), dp grows by (2*3 + 1*5, 1*3 + 4*5) = (11, 23).
      for (int r = 0; r < L; ++r)
        for (int t = 0; t < L; ++t) dpc[r] += Hk[packed_index(r, t)] * dqc[t];
    }
    // Of the three outputs just G, the second derivatives in u at fixed p, is used afterwards.
    double v[4], G[10], z[4];
    c6_vvi(v, G, z, u + 4 * i, p + L * k, functional->c6_par, w[k], L, functional->c6_variant);
    // One change at a time: the kernel's changes lie 8 apart (two spins).
    for (int c = 0; c < m; ++c) vxc1a(dv + 4 * (i * m + c), du + 4 * (i * m + c), G, 1, 1);
    // T holds a single point and was overwritten by the earlier loop, so it is rebuilt. The sums
    // below run over its rows, which applies the transpose, and add onto what vxc1a left in dv.
    c6_vi(T, u + 4 * i, nullptr, functional->c6_par, L, functional->c6_variant, w[k]);
    for (int c = 0; c < m; ++c)
      for (int e = 0; e < 4; ++e) {
        double s = 0.0;
        for (int r = 0; r < L; ++r) s += T[4 * r + e] * dp[(k * m + c) * L + r];
        dv[4 * (i * m + c) + e] += s;
      }
  }

  std::fill(result, result + mn, 0.0);
  timer("C6 potential", '-');
  gridV1bb(result, dv, w + start, x + 3 * start, b, 1, static_cast<int>(nloc), m, cutoff);
  timer("C6 potential", '+');
  mpi_message(result, mn, kMsgDouble, 0, '+');
  // D1 is spent by now and is lent as work space of m matrices.
  if (master) c6_add_matrices(Fax, Fbx, result, m, np, closed, D1);
  arena_free(work);
  arena_free(dblock);
  arena_free(g);
  arena_free(b);
  arena_free(mol);
  timer("C6 Response", '+');
}

// Collects the gradient from three sources: the pair sums as points move with their atoms, the
// density and its potential at moving points and basis functions, and the change of the point
// weights.
void dfn4_ExC6(const char* gradient, const char* Da, const char* Db, const char* molecule, const char* basis,
               const char* grid, const FunctionalDescriptor* functional, int closed, int turn) {
  constexpr const char* kTimer = "C6           Gradient";
  timer(kTimer, '0');
  timer(kTimer, '-');
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, mol);
  GridBlock* g = rdgrid(1, grid);
  const int64_t np = packed_size(b->nbf), n3 = 3 * int64_t{mol->natom};
  double* dblock = arena_alloc<double>(n3 + 2 * np + 1);
  double* result = dblock;
  double* density = dblock + n3;
  c6_total_density(density, density + np, Da, Db, np, closed);
  std::fill(result, result + n3, 0.0);
  // The old gradient is loaded on the master alone and is zero elsewhere, so the final sum over
  // processes counts it once.
  if (master) disk_read(gradient, 0, result, 8 * n3);

  const int L = functional->c6_type;
  const int64_t n = g->ngrid[0];
  int64_t start = 0, nloc = 0;
  own_points(n, &start, &nloc);
  const int64_t n9 = 9 * int64_t{mol->natom};
  double* work = arena_alloc<double>(7 * n + 9 * nloc + 2 * L * n + n9 + 1);
  double* w = work;
  double* x = w + n;
  double* u = x + 3 * n;
  double* v = u + 4 * nloc;
  double* S = v + 4 * nloc;
  double* q = S + nloc;
  double* p = q + L * n;
  double* gp = p + L * n;  // 3 per point: the pair part's point gradient
  double* turns = gp + 3 * n;
  // One fill clears both gp and turns, which works because turns follows gp directly in the block.
  std::fill(gp, turns + n9, 0.0);
  // Each point its own owner: the pair service then gives every point's
  // gradient, which the turn of its sphere needs.
  int32_t* owner = arena_alloc<int32_t>(2 * n + 1);
  int32_t* self = owner + n;
  for (int64_t i = 0; i < n; ++i) self[i] = static_cast<int32_t>(i);
  // Points, weights and owners are built here together, so that owner[i] matches point i; process
  // 0's copies are then sent to all.
  gridWbb(w, x, owner, b, g, 1);
  mpi_message(x, 3 * n, kMsgDouble, 0, 'b');
  mpi_message(w, n, kMsgDouble, 0, 'b');
  mpi_message(owner, n, kMsgInt32, 0, 'b');
  point_quantities(q, u, x, w, density, b, functional, n, start, nloc, g->cutoff[0]);

  timer(kPairTimer, '-');
  std::fill(p, p + L * n, 0.0);
  c6_Ex_n2(p, gp, q, x, self, static_cast<int>(n), functional->c6_par[3], L, functional->c6_kernel);
  timer(kPairTimer, '+');
  // This process's share of the pair sums: the points move with their owners.
  for (int64_t i = 0; i < n; ++i) {
    const double* gi = gp + 3 * i;
    // gp is kept as this process's partial sum and added for all n points, since the later sum of
    // result completes it. Summing gp first would count it once per process. A point owned by atom
    // 2 adds to doubles 6 to 8.
    for (int d = 0; d < 3; ++d) result[3 * int64_t{owner[i]} + d] += gi[d];
    xc_turn_add(turns, x + 3 * i, b->xyz, owner[i], gi, nullptr, 0, 0.0, 1.0);
  }
  mpi_message(p, L * n, kMsgDouble, 0, '+');
  mpi_message(p, L * n, kMsgDouble, 0, 'b');
  for (int64_t i = 0; i < nloc; ++i) {
    const int64_t k = start + i;
    c6_vi(v + 4 * i, u + 4 * i, p + L * k, functional->c6_par, L, functional->c6_variant, w[k]);
    // Since q contains the weight, dividing the product of q and p by it gives the energy's
    // derivative with respect to that weight, which gridEWbbx contracts with the weight
    // derivatives.
    S[i] = weight_term(q + L * k, p + L * k, w[k], L);
  }
  timer(kDensityTimer, '-');
  gridVDbbx(result, turns, density, v, w + start, x + 3 * start, owner + start, b, 1, static_cast<int>(nloc),
            g->cutoff[0]);
  timer(kDensityTimer, '+');
  gridEWbbx(result, turns, S, b, g, 1, start, nloc);
  mpi_message(result, n3, kMsgDouble, 0, '+');
  // Must follow the sum over processes, as it works on the assembled gradient; turns is handed
  // over as accumulated on each process.
  xc_turn_finish(result, turns, b->xyz, g, 1, turn);
  // Overwrites the record, which loses nothing because its old content was read into result at the
  // start.
  if (master) disk_write(gradient, 0, result, 8 * n3);
  arena_free(owner);
  arena_free(work);
  arena_free(dblock);
  arena_free(g);
  arena_free(b);
  arena_free(mol);
  timer(kTimer, '+');
  timer(kTimer, 'r');
}

}  // namespace qv
