// Atomic fragments on basis-adapted grids (print keys CHARGE_F, CHARGE_B).
//
// Grid: one radial rule for every atom (400 nodes of scale 300/17 bohr for
// CHARGE_F, 80 of scale 7 for CHARGE_B), Lebedev shells from 50 points up the
// ladder of the numeric fragments while refining a shell still changes some
// basis function's squared norm on it by more than eps / nrad; Becke
// weights. CHARGE_F fits 200 s Laguerre functions of exponent 17 per atom to
// the density, least squares weighted by 1/rho: quadratic in c, so the first
// Newton step through the scaled Hessian's pseudo-inverse (eigenvalues below
// 1e-10 of the largest dropped) reaches the minimum. CHARGE_B fits model
// densities of the fit basis and prints the fragments of the shares f_A / F.
// Work is divided by point count; sums go to the master, which prints.
// Tests: tests/properties/atomic_fragments_test.cpp (the grid's integral of
// the density, Laguerre orthonormality, the fits), tests/decks/properties/prop_fragment_checks.py.
#include "properties/analysis/basis_adapted_fragments.hpp"

#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "dft/grids/basis_values.hpp"
#include "dft/grids/cell_weights.hpp"
#include "dft/grids/placement.hpp"
#include "dft/grids/radial.hpp"
#include "molecule/molecule_basis/basis_queries.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "properties/analysis/atomic_fragments.hpp"
#include "properties/analysis/fragment_basis_fit.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

// Builds an integration grid whose shells grow only where the basis needs it, evaluates the
// density on it and fits model functions to that density. Both drivers take one path:
// radial_table, atpart_nbgrid, grid_points, then a fit on the points each process holds. The shell
// table must be identical on all processes, because each derives its own range of shells from it.
// Partial sums are added on the master, which decides on convergence and broadcasts the outcome,
// so that the processes leave the loops together. Scratch memory comes from the arena, where
// freeing a block also releases what was allocated after it.
constexpr double kFourPi = 12.566370614359172;
// The reciprocal of kFourPi: 1 / 12.566 = 0.0796. It goes to angq with each shell and offsets the
// 4 pi that radial_table puts into the radial weights.
constexpr double kQuarterPi = 0.07957747154594767;
constexpr double kEps = 1e-8;       // refinement threshold of the shell grids
constexpr double kFloor = 1e-20;    // densities below are raised to it
constexpr int kPasses = 10;
constexpr int kLaguerre = 200;      // CHARGE_F: radial functions per atom
constexpr double kZeta = 17.0;
constexpr int kLaguerreRadial = 400;
// Written with the number 17 rather than kZeta, so changing the exponent does not move the radial
// grid by itself.
constexpr double kLaguerreScale = 300.0 / 17.0;
constexpr double kLaguerreTol = 1e-7;
constexpr int kLaguerreIter = 8;
constexpr double kLaguerreCut = 1e-10;
constexpr int kModelRadial = 80;    // CHARGE_B
constexpr double kModelScale = 7.0;
constexpr double kModelTol = 1e-8;
constexpr int kModelIter = 10;
constexpr const char* kTimer = "Atomic Fragments";

// The volume factor 4 pi r^2 is folded into w here, so the later code only multiplies angular,
// Becke and radial weights.
void radial_table(double* r, double* w, int nrad, double s) {
  for (int i = 0; i < nrad; ++i) {
    radquad(r + i, w + i, 3, i, nrad, s);
    w[i] *= kFourPi * r[i] * r[i];
  }
}

int64_t total(const int32_t* t, int n) {
  int64_t s = 0;
  for (int i = 0; i < n; ++i) s += t[i];
  return s;
}

// Points of this process on the refined grid: coordinates, weights, densities.
struct Points {
  int64_t n = 0;
  // One allocation of 5 n + 1 doubles starts at xyz and holds 3 n coordinates, n weights and n
  // densities; weight and rho point into it and are not freed by themselves.
  double *xyz = nullptr, *weight = nullptr, *rho = nullptr;
};

Points grid_points(const int32_t* table, const double* coords, const double* r, const double* w, int nrad, int natoms,
                   const double* D, const BasisBlock* basis) {
  Points p;
  int start = 0, count = 0;
  // The range is a contiguous run of shells over all atoms, so it may start or end in the middle
  // of an atom.
  atpart_npar(&start, &count, table, nrad * natoms);
  for (int s = start; s < start + count; ++s) p.n += table[s];
  p.xyz = arena_alloc<double>(5 * p.n + 1);
  p.weight = p.xyz + 3 * p.n;
  p.rho = p.weight + p.n;
  atpart_wgrid(p.xyz, p.weight, coords, r, w, table, start, count, nrad, natoms);
  // The floor keeps rho positive, which the fits weighted by 1/rho need.
  atpart_densff(p.rho, p.xyz, D, basis, p.n, kFloor);
  return p;
}

// The sum over processes arrives on the master; elsewhere the returned value is not the total
// charge.
double integrated_charge(const Points& p) {
  double q = 0.0;
  for (int64_t j = 0; j < p.n; ++j) q += p.weight[j] * p.rho[j];
  mpi_message(&q, 1, kMsgDouble, 0, '+');
  return q;
}

// The packed density "D", read by the master and broadcast.
double* read_density(const char* name, const BasisBlock* basis) {
  const int64_t np = packed_size(basis->nbf);
  double* D = arena_alloc<double>(np + 1);
  if (master) disk_read(name, 0, D, 8 * np);
  mpi_message(D, np, kMsgDouble, 0, 'b');
  return D;
}

}  // namespace

void atpart_sbgrid(double* out, const double* coords, const BasisBlock* basis, const double* r, const double* w,
                   const int32_t* table, int nrad, int natoms, int start, int count) {
  // All shells are cleared, not just the range, so that adding the arrays of all processes gives
  // the full table.
  for (int64_t s = 0; s < int64_t{nrad} * natoms; ++s) out[s] = 0.0;
  const int nbf = basis->nbf, atoms = basis->natom;
  int most = 1;
  // The point buffers are reused from shell to shell and must hold the largest one of the range.
  for (int s = start; s < start + count; ++s) most = table[s] > most ? table[s] : most;
  double* acc = arena_alloc<double>(2 * int64_t{nbf} + natoms + 4 * int64_t{most} + 1);
  double* v = acc + nbf;
  double* q = v + nbf;
  double* pts = q + natoms;
  double* W = pts + 3 * int64_t{most};
  int32_t* list = arena_alloc<int32_t>(int64_t{nbf} + 2 * atoms + 2);
  int32_t* offsets = list + atoms + 1;
  int32_t* idx = offsets + atoms + 1;
  for (int a = 0; a < atoms; ++a) list[a] = a;
  // The atom list names every atom, with no distance screening, and ends at -1.
  list[atoms] = -1;
  double axes[9];
  for (int s = start; s < start + count; ++s) {
    // Shells are numbered atom by atom: with nrad = 400, shell 805 is radius 5 of atom 2.
    const int A = s / nrad, i = s % nrad;
    // The axes depend on the atom only. They are set when a new atom begins, and also at the first
    // shell of the range, which may lie inside an atom.
    if (s == start || i == 0) grid_axes(axes, coords, A, natoms, 0.0);
    angq(pts, W, coords + 3 * A, axes, table[s], r[i], kQuarterPi);
    for (int k = 0; k < nbf; ++k) acc[k] = 0.0;
    for (int p = 0; p < table[s]; ++p) {
      wnpolyn(q, pts + 3 * p, coords, 3, natoms);
      const int m = bfval0(basis, pts + 3 * p, list, v, idx, offsets);
      // acc gathers each function's squared norm on this shell; idx maps the m values returned for
      // this point to basis functions. The weight is the Becke share of atom A times the angular
      // and radial weights.
      add_bibi(acc, v, idx, m, q[A] * W[p] * w[i]);
    }
    // One number per shell is enough: if the largest contribution is small, those of the other
    // functions are too.
    double largest = 0.0;
    for (int k = 0; k < nbf; ++k) largest = std::fmax(largest, std::fabs(acc[k]));
    out[s] = largest;
  }
  arena_free(acc);
}

int atpart_nbgrid(int32_t* table, const double* coords, const BasisBlock* basis, const double* r, const double* w,
                  int nrad, double eps, int natoms) {
  const int shells = nrad * natoms;
  double* old = arena_alloc<double>(2 * int64_t{shells} + 1);
  double* now = old + shells;
  int32_t* refined = arena_alloc<int32_t>(shells + 1);
  atpart_nums(table, nullptr, shells);
  int start = 0, count = 0;
  atpart_npar(&start, &count, table, shells);
  atpart_sbgrid(now, coords, basis, r, w, table, nrad, natoms, start, count);
  mpi_message(now, shells, kMsgDouble, 0, '+');
  for (int pass = 0; pass < kPasses; ++pass) {
    // A nonzero return ends the refinement with the table as it stands.
    if (atpart_nums(refined, table, shells)) break;
    // Work is split by the current table although the refined one is evaluated. Any split that is
    // the same on all processes covers each shell once.
    atpart_npar(&start, &count, table, shells);
    // now still holds the previous pass's values, taken on that pass's refined shells. A shell
    // that was enlarged is compared with its own last grid. One that was left alone gets the same
    // refined grid again, so its change vanishes and it stays as it is.
    if (master)
      for (int s = 0; s < shells; ++s) old[s] = now[s];
    atpart_sbgrid(now, coords, basis, r, w, refined, nrad, natoms, start, count);
    mpi_message(now, shells, kMsgDouble, 0, '+');
    int32_t converged = 0;
    if (master) {
      double largest = 0.0;
      for (int s = 0; s < shells; ++s) {
        old[s] -= now[s];
        largest = std::fmax(largest, std::fabs(old[s]));
      }
      // The largest change is scaled by nrad, so the test is a change of at most eps / nrad in
      // each shell: 1e-8 / 400 = 2.5e-11 for the Laguerre grid.
      const double g = nrad * largest;
      converged = eps >= g ? 1 : 0;
      std::printf(" Nw=%7d g=%14.12lf\n", static_cast<int>(total(table, shells)), g);
      std::fflush(stdout);
    }
    mpi_message(&converged, 1, kMsgInt32, 0, 'b');
    // On convergence the table keeps the smaller shells, since the refined ones only confirmed
    // them.
    if (converged) break;
    // Only shells that changed by more than the threshold take the refined size; the master
    // decides and the broadcast below keeps the tables equal.
    if (master)
      for (int s = 0; s < shells; ++s)
        if (std::fabs(nrad * old[s]) > eps) table[s] = refined[s];
    mpi_message(table, shells, kMsgInt32, 0, 'b');
  }
  // refined was allocated after old and is released with it.
  arena_free(old);
  return 0;
}

void atpart_wgrid(double* xyz, double* weight, const double* coords, const double* r, const double* w,
                  const int32_t* table, int start, int count, int nrad, int natoms) {
  double* q = arena_alloc<double>(natoms + 1);
  double axes[9];
  // e runs on across shells, so the caller's arrays need as many points as the table entries of
  // the range add up to.
  int64_t e = 0;
  for (int s = start; s < start + count; ++s) {
    const int A = s / nrad, i = s % nrad;
    if (s == start || i == 0) grid_axes(axes, coords, A, natoms, 0.0);
    angq(xyz + 3 * e, weight + e, coords + 3 * A, axes, table[s], r[i], kQuarterPi);
    for (int p = 0; p < table[s]; ++p, ++e) {
      wnpolyn(q, xyz + 3 * e, coords, 3, natoms);
      weight[e] *= q[A] * w[i];
    }
  }
  arena_free(q);
}

void atpart_intfghp(double* E, double* G, double* H, const double* c, const double* centres, const double* rho,
                    double zeta, const double* xyz, const double* weight, int lmax, int nrad_f, int natoms, int mode,
                    int64_t npts) {
  // Functions per atom: 200 for lmax = 0 and nrad_f = 200, so three atoms give K = 600 and a
  // packed Hessian of 180300 elements.
  const int per = (lmax + 1) * (lmax + 1) * nrad_f;
  const int K = per * natoms;
  for (int k = 0; k < K; ++k) G[k] = 0.0;
  for (int64_t k = 0; k < packed_size(K); ++k) H[k] = 0.0;
  double* phi = arena_alloc<double>(K + 1);
  double sum = 0.0;
  for (int64_t j = 0; j < npts; ++j) {
    const double r = rho[j];
    // Points without density are skipped, since two of the three forms divide by r.
    if (r <= 0.0) continue;
    for (int A = 0; A < natoms; ++A)
      atpart_pval(phi + int64_t{A} * per, xyz + 3 * j, centres + 3 * A, lmax, nrad_f, zeta);
    double f = 0.0;
    for (int k = 0; k < K; ++k) f += c[k] * phi[k];
    const double w = weight[j];
    double gc, hc;
    // Each form sets the derivative gc and second derivative hc of its integrand with respect to
    // f, times the weight; the loop below then serves all three.
    if (mode < 0) {
      sum += 0.5 * w * (f - r) * (f - r);
      gc = w * (f - r);
      hc = w;
    } else if (mode > 0 && f > 1e-20) {
      sum += w * (f - r - r * std::log(f / r));
      gc = w * (f - r) / f;
      hc = w * r / (f * f);
    } else {
      sum += w * (f - r) * (f - r) / (2.0 * r);
      gc = w * (f - r) / r;
      hc = w / r;
    }
    for (int k = 0; k < K; ++k) {
      G[k] += gc * phi[k];
      // Row k of the packed lower triangle starts at packed_size(k) and holds columns 0 to k.
      double* row = H + packed_size(k);
      const double hk = hc * phi[k];
      for (int l = 0; l <= k; ++l) row[l] += hk * phi[l];
    }
  }
  *E = sum;
  arena_free(phi);
}

void atpart_optf_nn(double* c, const double* centres, const double* rho, const double* xyz, const double* weight,
                    int lmax, double zeta, double tol, int nrad_f, int natoms, int64_t npts, int mode, int maxit) {
  const int nc = (lmax + 1) * (lmax + 1);
  const int K = nc * nrad_f * natoms;
  const int64_t np = packed_size(K);
  // One block in the order G, H, C, h, s, step; freeing G releases them all.
  double* G = arena_alloc<double>(np + int64_t{K} * K + 4 * int64_t{K} + 1);
  double* H = G + K;
  double* C = H + np;
  double* h = C + int64_t{K} * K;
  double* s = h + K;
  double* step = s + K;
  for (int k = 0; k < K; ++k) c[k] = 0.0;
  for (int It = 0; It < maxit; ++It) {
    // The fit starts from c = 0, where f is zero everywhere and the logarithm has no value, so a
    // mode > 0 fit takes its first step with the 1/rho form.
    const int m = It == 0 ? (mode <= 0 ? mode : 0) : mode;
    double E = 0.0;
    atpart_intfghp(&E, G, H, c, centres, rho, zeta, xyz, weight, lmax, nrad_f, natoms, m, npts);
    mpi_message(&E, 1, kMsgDouble, 0, '+');
    mpi_message(G, K, kMsgDouble, 0, '+');
    mpi_message(H, np, kMsgDouble, 0, '+');
    if (master) {
      std::printf(" E=%14.12lf\n", E);
      std::printf("g:\n");
      prmat(G, K, 1, 0);
      std::printf("H:\n");
      prmat(H, K, 0, 0);
      // The Hessian is scaled to a unit diagonal and the factors are kept in s, so that the
      // eigenvalue cut does not depend on how large individual functions are.
      normm(H, s, K);
    }
    diagonalize(H, C, h, K);
    // If no eigenvalue passes the cut, n0 stays K, the inverse is set to zero, the step vanishes
    // and the loop ends.
    int32_t n0 = K;
    if (master) {
      n0 = K;
      // The eigenvalues are taken in ascending order, h[K - 1] being the largest; with a largest
      // of 5, those up to 5e-10 are dropped.
      for (int k = 0; k < K; ++k)
        if (h[k] > kLaguerreCut * h[K - 1]) {
          n0 = k;
          break;
        }
      std::printf("N0=%d\n", n0);
      std::printf("h:\n");
      prmat(h, 1, K, 0);
      std::printf("C:\n");
      prmat(C, K, K, 0);
      // The kept columns are scaled by their eigenvalues, so that their product with their own
      // transpose below is the pseudo-inverse.
      normv(C + int64_t{n0} * K, h + n0, K, K - n0, 1);
    }
    // All processes need n0, because the multiply is collective and each must take the same
    // branch.
    mpi_message(&n0, 1, kMsgInt32, 0, 'b');
    if (n0 < K) {
      multiply(C + int64_t{n0} * K, C + int64_t{n0} * K, H, K, K - n0, K, 1.0, 0.0, kStoreFull, kStoreTransposed,
               kStorePacked);
    } else if (master) {
      for (int64_t e = 0; e < np; ++e) H[e] = 0.0;
    }
    int32_t done = 0;
    if (master) {
      // Applying the factors s again turns the inverse of the scaled Hessian into one that acts on
      // the unscaled gradient.
      mulnn(H, s, K);
      for (int k = 0; k < K; ++k) step[k] = 0.0;
      // step = -H G from the lower triangle alone: each off-diagonal element serves both its row
      // and its column.
      for (int k = 0; k < K; ++k) {
        const double* row = H + packed_size(k);
        for (int l = 0; l < k; ++l) {
          step[k] -= row[l] * G[l];
          step[l] -= row[l] * G[k];
        }
        step[k] -= row[k] * G[k];
      }
      // For a quadratic objective the step lowers E by g^2 / 2, so stopping at g = 1e-7 means an
      // expected gain of at most 5e-15.
      double d = 0.0;
      for (int k = 0; k < K; ++k) d += step[k] * G[k];
      const double g = std::sqrt(std::fabs(d));
      done = tol >= g ? 1 : 0;
      std::printf(" It=%d E=%14.12lf g=%12.10lf\n", It, E, g);
      // The step is applied even when the test has passed, so c includes the last correction.
      for (int k = 0; k < K; ++k) c[k] += step[k];
      std::printf("c:\n");
      prmat(c, nrad_f, nc * natoms, 0);
    }
    // The next evaluation needs c on every process, each summing over its own points.
    mpi_message(c, K, kMsgDouble, 0, 'b');
    mpi_message(&done, 1, kMsgInt32, 0, 'b');
    if (done) break;
  }
  arena_free(G);
}

void AtPart(const char* molecule, const char* basis, const char* density) {
  timer(kTimer, '0');
  timer(kTimer, '-');
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* bas = rdbas(1, basis, mol);
  const double* D = read_density(density, bas);
  bfsiz(bas, 1e-20);
  const int natoms = mol->natom;
  double* r = arena_alloc<double>(2 * kLaguerreRadial);
  double* w = r + kLaguerreRadial;
  radial_table(r, w, kLaguerreRadial, kLaguerreScale);
  int32_t* table = arena_alloc<int32_t>(int64_t{kLaguerreRadial} * natoms + 1);
  atpart_nbgrid(table, mol->xyz, bas, r, w, kLaguerreRadial, kEps, natoms);
  const Points p = grid_points(table, mol->xyz, r, w, kLaguerreRadial, natoms, D, bas);
  const double charge = integrated_charge(p);
  if (master) {
    std::printf(" charge=%15.12lf\n", charge);
    std::fflush(stdout);
  }
  // The fit prints the coefficients itself; they are released with mol below and not stored.
  double* c = arena_alloc<double>(int64_t{kLaguerre} * natoms + 1);
  atpart_optf_nn(c, mol->xyz, p.rho, p.xyz, p.weight, 0, kZeta, kLaguerreTol, kLaguerre, natoms, p.n, 0,
                 kLaguerreIter);
  arena_free(mol);
  timer(kTimer, '+');
  timer(kTimer, 'r');
}

void AtPartB(const char* molecule, const char* basis, const char* fit_basis, const char* density) {
  timer(kTimer, '0');
  timer(kTimer, '-');
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* bas = rdbas(1, basis, mol);
  BasisBlock* full = rdbas(1, fit_basis, mol);
  // baslmax cuts a basis block in place, so each variant needs its own copy of the fit basis.
  BasisBlock* s_only = rdbas(1, fit_basis, mol);
  BasisBlock* up_to_p = rdbas(1, fit_basis, mol);
  baslmax(s_only, 0);
  baslmax(up_to_p, 1);
  const double* D = read_density(density, bas);
  for (BasisBlock* b : {bas, full, s_only, up_to_p}) bfsiz(b, 1e-20);
  const int natoms = mol->natom;
  double* r = arena_alloc<double>(2 * kModelRadial);
  double* w = r + kModelRadial;
  radial_table(r, w, kModelRadial, kModelScale);
  int32_t* table = arena_alloc<int32_t>(int64_t{kModelRadial} * natoms + 1);
  // The grid is refined for the density's basis, and all three fits share it.
  atpart_nbgrid(table, mol->xyz, bas, r, w, kModelRadial, kEps, natoms);
  const Points p = grid_points(table, mol->xyz, r, w, kModelRadial, natoms, D, bas);
  const double charge = integrated_charge(p);
  if (master) std::printf(" charge=%15.12lf\n", charge);
  // coef is sized for the full fit basis, the largest variant, and is overwritten by each fit. Q
  // holds nine moments per atom, (2 + 1)^2 for degrees 0 to 2.
  double* coef = arena_alloc<double>(int64_t{full->nbf} + 9 * int64_t{natoms} + 1);
  double* Q = coef + full->nbf;
  struct Variant {
    const BasisBlock* fit;
    int constrained;
  };
  for (const Variant& v : {Variant{s_only, 0}, Variant{up_to_p, 1}, Variant{full, 1}}) {
    atpart_optfb(coef, mol->xyz, v.fit, p.xyz, p.weight, p.rho, kModelTol, natoms, p.n, v.constrained, kModelIter);
    // Each process integrates the fragments over its own points and so needs the master's
    // coefficients first.
    mpi_message(coef, v.fit->nbf, kMsgDouble, 0, 'b');
    atpart_intqlb(Q, coef, mol->xyz, v.fit, p.rho, p.xyz, p.weight, 2, p.n);
    mpi_message(Q, 9 * int64_t{natoms}, kMsgDouble, 0, '+');
    if (master) {
      // Electrons count as negative charge, so all moments change sign, and the nuclear charge
      // enters the degree 0 term only. A population of 8.4 on a nucleus of charge 8 gives -0.4.
      for (int k = 0; k < 9 * natoms; ++k) Q[k] = -Q[k];
      for (int A = 0; A < natoms; ++A) Q[9 * A] += mol->charge[A];
      atpart_print(mol->z, mol->xyz, Q, 2, natoms);
    }
  }
  arena_free(mol);
  timer(kTimer, '+');
  timer(kTimer, 'r');
}

}  // namespace qv
