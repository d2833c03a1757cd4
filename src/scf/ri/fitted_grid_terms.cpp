// Grid terms of fitted densities. Each driver reads the molecule, the fit
// basis and the grid, the vectors on the master, and hands them to one
// integration of the grid code, which deals the points over the processes.
// The C6 energy of the fitted density is a quadratic form in the projected
// local functions, E6 = -3/8 c^T A c with c_k = S^-1 q_k and the blocks of
// A from the kernels A2 .. A4; its potential goes back through the grid
// with u_k = S^-1 dE6/dc_k.
// Tests: tests/scf/fitted/fitted_grid_terms_test.cpp.
#include "scf/ri/fitted_grid_terms.hpp"

#include <cstdint>
#include <cstdio>

#include "dft/grids/c6_fitted.hpp"
#include "dft/grids/fitted_grid.hpp"
#include "dft/grids/fitted_xc.hpp"
#include "dft/grids/fitted_xc_derivatives.hpp"
#include "dft/grids/xc_walk.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "scf/ri/records.hpp"

namespace qv {

namespace {

// Turns records of fit coefficients into energies, potential vectors and nuclear gradient terms.
// Each grid driver loads the molecule, fit basis and grid, carves one arena block into its
// vectors, fills them on the master, calls the grid code on every process and writes results on
// the master. riVm_df can rewrite the grid and weight records; riVm1_df and riVm_df6 read them as
// they stand, so the two must belong together. The C6 gradient needs an order of calls: riVm_df6
// with a named d6 leaves c and u there, which riDm_df6 and riEx_df6 then read.
struct Inputs {
  MoleculeBlock* molecule;
  BasisBlock* fit;
  GridBlock* grid;
};
// The molecule comes first because rdbas takes it as an argument. The caller owns all three blocks
// and releases them with drop.
Inputs read_inputs(const char* molecule, const char* fit, const char* grid) {
  Inputs in;
  in.molecule = rdmol(1, molecule);
  in.fit = rdbas(1, fit, in.molecule);
  in.grid = rdgrid(1, grid);
  return in;
}
// Frees in the reverse of the reading order. The drivers release their own arena blocks before
// calling this, so the last block taken is the first one given back.
void drop(Inputs& in) {
  arena_free(in.grid);
  arena_free(in.fit);
  arena_free(in.molecule);
}

// y = P x for the packed symmetric P of order m.
void packed_times(const double* P, const double* x, double* y, int64_t m) { mulmv(P, x, y, m, m, 0, 1.0, 0.0); }

// The density of the C6 model: 2 d_a (restricted) or d_a + d_b.
void total_density(const char* da, const char* db, double* d, double* scratch, int64_t m, int restricted) {
  // A restricted call never reads db nor touches scratch; a coefficient of 0.3 in da becomes 0.6.
  // An unrestricted call needs m doubles of scratch for the beta vector.
  disk_read(da, 0, d, 8 * m);
  if (restricted) {
    scale(d, m, 2.0);
  } else {
    disk_read(db, 0, scratch, 8 * m);
    add(d, scratch, m, 1.0);
  }
}

}  // namespace

void riVm_df(const char* molecule, const char* fit, const char* grid, const char* weights, const char* da,
             const char* db, const char* va, const char* vb, const char* reference,
             const FunctionalDescriptor& functional, double* ee, int restricted, int rebuild, int recompute) {
  Inputs in = read_inputs(molecule, fit, grid);
  const int64_t m = in.fit->nbf;
  // One block holds five vectors of m values in the order ca, cb, ref, wa, wb. The extra element
  // keeps the request above zero when m is 0.
  double* c = arena_alloc<double>(5 * m + 1);
  double* ca = c;
  double* cb = c + m;
  double* ref = cb + m;
  double* wa = ref + m;
  double* wb = wa + m;
  if (master) {
    disk_read(reference, 0, ref, 8 * m);
    disk_read(da, 0, ca, 8 * m);
    if (restricted)
      copy(cb, ca, m);
    else
      disk_read(db, 0, cb, 8 * m);
  }
  if (rebuild) {
    // The grid is rebuilt from the full densities and the full reference, so this has to run
    // before the other branch below halves ref and subtracts it in place.
    gridKa(in.molecule, in.fit, in.grid, ca, cb, ref, functional, restricted, 1);
    if (master) {
      std::printf(" grid: %8d  %3d\n", in.grid->ngrid[0], in.grid->maxdeg[0]);
      std::fflush(stdout);
      wrgrid(grid, in.grid);
    }
  }
  // The point count is taken only now because a rebuild may have changed it; W and the weight
  // record are both sized by it.
  const int64_t np = in.grid->ngrid[0];
  double* W = arena_alloc<double>(np + 1);
  // A new grid makes the stored weights stale, so a rebuild forces them to be recomputed even when
  // recompute is 0.
  if (rebuild || recompute) {
    gridWa(in.molecule, in.fit, in.grid, W, nullptr, ref, 1);
    if (master) disk_write(weights, 0, W, 8 * np);
  } else if (master) {
    disk_read(weights, 0, W, 8 * np);
  }
  if (functional.variant == 0) {
    gridVa(in.molecule, in.fit, in.grid, W, ca, cb, wa, wb, ee, functional, 1, restricted, 1);
  } else {
    // Each spin becomes its difference from half the reference: with ref = 1.0 and ca = 0.7, ref
    // turns into 0.5 and ca into 0.2. The third energy is cleared here because the call below
    // receives only ee and ee + 1.
    if (master) {
      scale(ref, m, 0.5);
      add(ca, ref, m, -1.0);
      add(cb, ref, m, -1.0);
      ee[2] = 0.0;
    }
    gridVD2a(in.molecule, in.fit, in.grid, W, ca, cb, ref, wa, wb, ee, ee + 1, functional, restricted, 1);
  }
  if (master) {
    disk_write(va, 0, wa, 8 * m);
    // With one density for both spins, the alpha potential is written to both records, so readers
    // of vb need not know about the restricted case.
    disk_write(vb, 0, restricted ? wa : wb, 8 * m);
  }
  arena_free(W);
  arena_free(c);
  drop(in);
}

void riVm1_df(const char* molecule, const char* fit, const char* grid, const char* weights, const char* v1a,
              const char* v1b, const char* da, const char* db, const char* d1a, const char* d1b,
              const FunctionalDescriptor& functional, int k, int restricted) {
  Inputs in = read_inputs(molecule, fit, grid);
  // k is widened before the product so that km is formed in 64 bits. The np weights read below are
  // taken as they are, so the weight record must already hold one value per point of this grid.
  const int64_t m = in.fit->nbf, km = int64_t{k} * m, np = in.grid->ngrid[0];
  double* c = arena_alloc<double>(2 * m + 4 * km + np + 1);
  double* ca = c;
  double* cb = ca + m;
  double* xa = cb + m;
  double* xb = xa + km;
  double* oa = xb + km;
  double* ob = oa + km;
  double* W = ob + km;
  if (master) {
    disk_read(da, 0, ca, 8 * m);
    disk_read(d1a, 0, xa, 8 * km);
    if (restricted) {
      copy(cb, ca, m);
      copy(xb, xa, km);
    } else {
      disk_read(db, 0, cb, 8 * m);
      disk_read(d1b, 0, xb, 8 * km);
    }
    disk_read(weights, 0, W, 8 * np);
  }
  gridV1a(in.molecule, in.fit, in.grid, W, ca, cb, xa, xb, oa, ob, functional, 1, k, restricted, 1);
  if (master) {
    disk_write(v1a, 0, oa, 8 * km);
    if (!restricted) disk_write(v1b, 0, ob, 8 * km);
  }
  arena_free(c);
  drop(in);
}

void riVm_df6(const char* molecule, const char* fit, const char* grid, const char* weights, const char* d6,
              const char* da, const char* db, const char* va, const char* vb, const char* metric, const char* kernel,
              const FunctionalDescriptor& functional, double* result, int restricted) {
  Inputs in = read_inputs(molecule, fit, grid);
  const int64_t m = in.fit->nbf, e = packed_size(m), np = in.grid->ngrid[0];
  // Eighteen vectors of m values (1 + 4 + 4 + 4 + 4 + 1) are followed by the np weights. The
  // vector v serves three times: scratch for the beta density, scratch for the kernel products,
  // and last the potential from gridV6a.
  double* d = arena_alloc<double>(18 * m + np + 1);
  double* q = d + m;       // 4 m: projected local functions
  double* c = q + 4 * m;   // 4 m: their coefficients
  double* u = c + 4 * m;   // 4 m: S^-1 dE6/dc
  double* y = u + 4 * m;   // 4 m
  double* v = y + 4 * m;   // m
  double* W = v + m;
  if (master) {
    total_density(da, db, d, v, m, restricted);
    disk_read(weights, 0, W, 8 * np);
  }
  gridD6a(in.molecule, in.fit, in.grid, W, q, d, functional);
  if (master) {
    double* S = arena_alloc<double>(e + 1);
    disk_read(metric, 8 * e, S, 8 * e);
    for (int k = 0; k < 4; ++k) packed_times(S, q + k * m, c + k * m, m);
    double* A = arena_alloc<double>(3 * e + 1);
    disk_read(kernel, 8 * 2 * e, A, 8 * 3 * e);
    const double* A2 = A;
    const double* A3 = A + e;
    const double* A4 = A + 2 * e;
    const double* c0 = c;
    const double* c1 = c + m;
    double* t = v;  // scratch: one product at a time
    // Builds y = A c block by block. The off-diagonal factors -1.5 (A3) and 1.0 (A4) couple c0 and
    // c1 and must enter both y0 and y1 to keep A symmetric. With m = 1, A3 = 1, c0 = 1, c1 = 2,
    // the A3 part gives y0 = 3 - 3 = 0 and y1 = -1.5, hence c.y = -3.
    clear(y, 4 * m, 0.0);
    packed_times(A2, c0, t, m);
    add(y, t, m, 1.0);
    packed_times(A3, c0, t, m);
    add(y, t, m, 3.0);
    add(y + m, t, m, -1.5);
    packed_times(A3, c1, t, m);
    add(y, t, m, -1.5);
    packed_times(A4, c0, t, m);
    add(y, t, m, -8.0);
    add(y + m, t, m, 1.0);
    packed_times(A4, c1, t, m);
    add(y, t, m, 1.0);
    packed_times(A4, c + 2 * m, t, m);
    add(y + 2 * m, t, m, 2.8);
    packed_times(A4, c + 3 * m, t, m);
    add(y + 3 * m, t, m, 3.2);
    result[0] = -0.375 * dot(c, y, 4 * m);
    double s = 0.0;
    for (int64_t j = 0; j < m; ++j) s += c[4 * j];
    result[1] = -0.375 * s * s;
    if (d6 != nullptr) disk_write(d6, 0, c, 8 * 4 * m);
    // Scaling turns A c into dE6/dc: the factor is 2 * -0.375 since A is symmetric. It overwrites
    // y, so the energy has to be taken first. For one function with A = 1 and c = 4, E6 = -6 and
    // the derivative is -3.
    for (int k = 0; k < 4; ++k) {
      scale(y + k * m, m, -0.75);
      packed_times(S, y + k * m, u + k * m, m);
    }
    // u follows c in the record: with m = 10, c fills bytes 0 to 319 and u starts at byte 320.
    if (d6 != nullptr) disk_write(d6, 8 * 4 * m, u, 8 * 4 * m);
    arena_free(A);
    arena_free(S);
  }
  gridV6a(in.molecule, in.fit, in.grid, W, u, d, v, functional);
  if (master) {
    // E6 depends only on the total density, so both spins receive the same potential. This is a
    // read, add and write on each record: va and vb must hold valid vectors beforehand, and naming
    // one record twice would add v twice.
    for (const char* r : {va, vb}) {
      disk_read(r, 0, y, 8 * m);
      add(y, v, m, 1.0);
      disk_write(r, 0, y, 8 * m);
    }
  }
  arena_free(d);
  drop(in);
}

void riDm_df6(const char* first, const char* second, const char* d6, int m) {
  if (!master) return;
  const int64_t n = m, e = packed_size(n);
  double* c = arena_alloc<double>(8 * n + e + 1);
  double* u = c + 4 * n;
  double* T = u + 4 * n;
  disk_read(d6, 0, c, 8 * 8 * n);
  const double* c0 = c;
  const double* c1 = c + n;
  const double* c2 = c + 2 * n;
  const double* c3 = c + 3 * n;
  // Stores the lower triangle by rows, element (i, j) at i(i+1)/2 + j, so (2, 1) lands at 4. Each
  // term must be symmetric in i and j because only j <= i is evaluated.
  auto fill = [&](auto term) {
    for (int64_t i = 0; i < n; ++i)
      for (int64_t j = 0; j <= i; ++j) T[packed_size(i) + j] = -0.375 * term(i, j);
  };
  fill([&](int64_t i, int64_t j) { return c0[i] * c0[j]; });
  disk_write(second, 8 * 2 * e, T, 8 * e);
  // The weights of each kernel repeat the factors used for y in riVm_df6, and a change there must
  // be made here too. With c0 = 1 and c1 = 2 the bracket gives 3 - 1.5 * 4 = -3, the same as c.y
  // for A3 = 1.
  fill([&](int64_t i, int64_t j) { return 3.0 * c0[i] * c0[j] - 1.5 * (c1[i] * c0[j] + c0[i] * c1[j]); });
  disk_write(second, 8 * 3 * e, T, 8 * e);
  fill([&](int64_t i, int64_t j) {
    return -8.0 * c0[i] * c0[j] + (c1[i] * c0[j] + c0[i] * c1[j]) + 2.8 * c2[i] * c2[j] + 3.2 * c3[i] * c3[j];
  });
  disk_write(second, 8 * 4 * e, T, 8 * e);
  // From c = S^-1 q follows dc = -S^-1 dS c, so the energy changes by -u.dS.c summed over the four
  // functions. Averaging u c and c u makes the density symmetric, which gives the factor -0.5.
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = 0; j <= i; ++j) {
      double s = 0.0;
      for (int k = 0; k < 4; ++k) s += u[k * n + i] * c[k * n + j] + c[k * n + i] * u[k * n + j];
      T[packed_size(i) + j] = -0.5 * s;
    }
  disk_write(first, 8 * e, T, 8 * e);
  arena_free(c);
}

void riEx_df6(const char* molecule, const char* fit, const char* grid, const char* gradient, const char* d6,
              const char* da, const char* db, const FunctionalDescriptor& functional, int restricted) {
  const char* t = "C6           Gradient";
  timer(t, '0');
  Inputs in = read_inputs(molecule, fit, grid);
  const int64_t m = in.fit->nbf, g = 3 * int64_t{in.molecule->natom};
  double* d = arena_alloc<double>(6 * m + g + 1);
  double* u = d + m;
  double* s = u + 4 * m;
  double* G = s + m;
  if (master) {
    // s serves only as scratch for the beta density. The coefficients u read next must come from
    // the same densities, or the gradient would mix two states.
    total_density(da, db, d, s, m, restricted);
    disk_read(d6, 8 * 4 * m, u, 8 * 4 * m);
    disk_read(gradient, 0, G, 8 * g);
  }
  gridEx6a(in.molecule, in.fit, in.grid, u, d, G, functional, grid_turns());
  if (master) disk_write(gradient, 0, G, 8 * g);
  arena_free(d);
  drop(in);
  timer(t, 'r');
}

void riEx_df(const char* molecule, const char* fit, const char* grid, const char* gradient, const char* da,
             const char* db, const char* reference, const FunctionalDescriptor& functional, int restricted) {
  const char* t = "Ex. - Corr.  Gradient";
  timer(t, '0');
  Inputs in = read_inputs(molecule, fit, grid);
  const int64_t m = in.fit->nbf, g = 3 * int64_t{in.molecule->natom};
  double* ca = arena_alloc<double>(3 * m + g + 1);
  double* cb = ca + m;
  double* ref = cb + m;
  double* G = ref + m;
  if (master) {
    disk_read(da, 0, ca, 8 * m);
    if (restricted)
      copy(cb, ca, m);
    else
      disk_read(db, 0, cb, 8 * m);
    disk_read(reference, 0, ref, 8 * m);
    disk_read(gradient, 0, G, 8 * g);
  }
  if (functional.variant == 0) {
    gridEax(in.molecule, in.fit, in.grid, ca, cb, ref, G, functional, 1, restricted, grid_turns());
  } else {
    // The same shift as in riVm_df, so that the gradient is taken of the energy which that
    // potential belongs to.
    if (master) {
      scale(ref, m, 0.5);
      add(ca, ref, m, -1.0);
      add(cb, ref, m, -1.0);
    }
    gridED2ax(in.molecule, in.fit, in.grid, ca, cb, ref, G, functional, restricted, grid_turns());
  }
  if (master) disk_write(gradient, 0, G, 8 * g);
  arena_free(ca);
  drop(in);
  timer(t, 'r');
}

void riVm_df6_test(const char* molecule, const char* fit, const char* grid, const char* weights, const char* density,
                   const char* metric, const char* kernel, const FunctionalDescriptor& functional, int m,
                   int restricted) {
  constexpr double kStep = 1.0 / 65536.0;
  const int64_t n = m;
  double* c = arena_alloc<double>(2 * n + 1);
  double* zero = c + n;
  clear(zero, n, 0.0);
  if (master) {
    disk_read(density, 0, c, 8 * n);
    for (const char* r : {fit::kTestDa, fit::kTestDb, fit::kTestVa, fit::kTestVb}) disk_alloc(r, 8 * n);
    disk_write(fit::kTestDa, 0, c, 8 * n);
    disk_write(fit::kTestDb, 0, c, 8 * n);
  }
  // riVm_df6 adds to the potential records, so they are zeroed before each evaluation. No d6 is
  // passed, so an existing coefficient record is left alone.
  auto energy = [&]() {
    if (master) {
      disk_write(fit::kTestVa, 0, zero, 8 * n);
      disk_write(fit::kTestVb, 0, zero, 8 * n);
    }
    double r[2] = {0.0, 0.0};
    riVm_df6(molecule, fit, grid, weights, nullptr, fit::kTestDa, fit::kTestDb, fit::kTestVa, fit::kTestVb, metric, kernel,
             functional, r, restricted);
    return r[0];
  };
  // The unshifted call leaves the analytic potential in kTestVa. It is copied to v at once because
  // the displaced runs below overwrite that record.
  energy();
  double* v = arena_alloc<double>(n + 1);
  if (master) disk_read(fit::kTestVa, 0, v, 8 * n);
  for (int64_t i = 0; i < n; ++i) {
    double x = c[i] + kStep;
    if (master) disk_write(fit::kTestDa, 8 * i, &x, 8);
    const double ep = energy();
    x = c[i] - kStep;
    if (master) disk_write(fit::kTestDa, 8 * i, &x, 8);
    const double em = energy();
    if (master) {
      // Puts the unshifted coefficient back before the next function is moved; otherwise the
      // displacements would pile up. The factor 32768 below is 1 / (2 * kStep).
      disk_write(fit::kTestDa, 8 * i, c + i, 8);
      // A restricted call moves both spins with the alpha coefficient: the
      // difference is then twice the potential of one spin.
      const double numeric = (ep - em) * 32768.0 * (restricted ? 0.5 : 1.0);
      std::printf("v(%3d) = %13.10lf (%13.10lf)\n", static_cast<int>(i + 1), v[i], v[i] - numeric);
      std::fflush(stdout);
    }
  }
  arena_free(v);
  if (master)
    for (const char* r : {fit::kTestVb, fit::kTestVa, fit::kTestDb, fit::kTestDa}) disk_free(r);
  arena_free(c);
}

}  // namespace qv
