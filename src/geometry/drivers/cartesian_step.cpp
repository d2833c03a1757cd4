// One step of a geometry optimisation in Cartesian coordinates (OptimX),
// called by the optimisation loop instead of the internal step.
//
// Variable spaces (a variables, Hessian "Opt.Hx" of order m):
//   plain      a = m = 3N, the rigid motions of tr6 projected out;
//   symmetry   a = L totally symmetric displacement coordinates of the point
//              group, m = 3N; rigid motions mapped onto them and
//              orthogonalised (L0 of them);
//   fragment   a = m = 3 x the atoms of the first fragment, nothing projected;
//   periodic   m = 3M + 6 (the atoms of one cell and the six free entries of
//              the cell matrix), a = m, or 3M with "fragment" (cell kept); the
//              three translations projected.
// The step is a restricted Newton step in the eigenbasis of the projected
// Hessian (rigid directions given a large curvature and moved last), bounded
// so that no atom moves farther than the trust radius; a saddle search
// follows the ns modes of largest overlap with the previous followed ones
// uphill. The Hessian is the model H0 plus 1/1024 on the diagonal, the given
// one or the exact one, updated by BFGS (minimum) or PSB (saddle) from the
// last step.
//
// The master reads and writes every record and prints; the eigen-problems are
// collective calls of `diagonalize`, entered by all processes with the flags
// and the dimension the master broadcasts.
// Tested end to end by the decks tests/decks/geometry/optx_*.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "geometry/drivers/drivers.hpp"
#include "geometry/drivers/records.hpp"
#include "geometry/drivers/step_options.hpp"
#include "geometry/energy/energy.hpp"
#include "geometry/model_hessian/explicit_model_hessian.hpp"
#include "molecule/molecule_basis/geometry_print.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "molecule/molecule_basis/periodic.hpp"
#include "molecule/molecule_basis/point_group.hpp"
#include "molecule/molecule_basis/symmetry_ops.hpp"
#include "molecule/molecule_basis/symmetry_unique.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/projections.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace qv {

namespace {

constexpr double kModelShift = 0.0009765625;  // 1/1024 on the diagonal of the model Hessian
constexpr double kRigidCurvature = 100.0;
constexpr double kRigidCurvatureSaddle = 1000.0;
constexpr double kRigidOverlap = 0.0009765625;  // orthv tolerance of the symmetric rigid vectors

enum class Mode { kPlain, kSymmetry, kFragment, kPeriodic };

// The master's working state of one call.
struct Step : StepOptions {
  MoleculeBlock* mol = nullptr;
  Mode mode = Mode::kPlain;
  int N = 0, n = 0;   // atoms, Cartesian coordinates
  int a = 0, m = 0;   // variables, order of "Opt.Hx"
  int nr = 0;         // rigid directions in the variable space
  int32_t have = 0;   // a Hessian given for the start
  double* R = nullptr;  // rigid directions, nr vectors of a
  // symmetry
  double* blocks = nullptr;
  int32_t* map = nullptr;
  int32_t* offsets = nullptr;
  int L = 0;
  char group[16] = {};
  // periodic
  int32_t* cells = nullptr;
  int M = 0, F = 1;
  double lattice[9] = {};
  bool moved = false;
};

// Symmetric coordinates of the point group: orbits, blocks, the symmetrised
// structure and the rigid motions in the symmetric coordinates.
void setup_symmetry(Step& st) {
  MoleculeBlock* mol = st.mol;
  const int n = st.n;
  double* ops = arena_alloc<double>(9 * (kSymMaxOps + 1) + 3 * kSymMaxOps);
  double* elements = ops + 9 * (kSymMaxOps + 1);
  int32_t* ints = arena_alloc<int32_t>(2 * kSymMaxOps + 3 * kSymClassRoom);
  int32_t* kinds = ints;
  int32_t* cls = kinds + kSymMaxOps;
  int32_t* kind = cls + kSymMaxOps;
  int32_t* size = kind + kSymClassRoom;
  int32_t* images = size + kSymClassRoom;
  const int letter = mol->pgroup[0], order = mol->pgroup[1], suffix = mol->pgroup[2];
  double gens[27];
  int32_t nfix = 0, nonpolar = 0;
  const int ngens = symmg(gens, &nfix, &nonpolar, letter, order < 0 ? 2 : order, suffix);
  const int nops = ngens < 0 ? -1 : symmm(ops, gens, ngens);
  const int nel = nops < 0 ? -1 : symst(elements, ops, kinds, cls, kind, size, images, nops);
  std::snprintf(st.group, sizeof st.group, "%s", symstr(letter, order, suffix));
  std::printf(" symmetry: %s (%d)\n", st.group, nops);
  int orbits = -1;
  double* before = arena_alloc<double>(2 * static_cast<int64_t>(n));
  double* s = before + n;
  copy(before, mol->xyz, n);
  if (nel >= 0) {
    orbits = symun(st.blocks, st.map, st.offsets, mol->xyz, mol->z, ops, mol->symtol, elements, kinds, cls, images,
                   nops, nel, nonpolar, st.N);
  }
  if (orbits < 0) stopf(" symmetry error!\n");
  st.L = st.offsets[orbits];
  clear(s, n, 0.0);
  symm_g(s, mol->xyz, st.blocks, st.map, st.offsets, st.N);
  clear(mol->xyz, n, 0.0);
  symm_x(mol->xyz, s, st.blocks, st.map, st.offsets, st.N);
  add(before, mol->xyz, n, -1.0);
  const double d = rnmax(before, n, 3);
  st.moved = true;

  // The rigid motions of the symmetrised structure in the symmetric coordinates.
  double* T = arena_alloc<double>(6 * static_cast<int64_t>(n));
  const int nt = tr6(T, mol->xyz, n);
  for (int r = 0; r < nt; ++r) {
    clear(st.R + static_cast<int64_t>(st.L) * r, st.L, 0.0);
    symm_g(st.R + static_cast<int64_t>(st.L) * r, T + static_cast<int64_t>(n) * r, st.blocks, st.map, st.offsets,
           st.N);
  }
  st.nr = orthv(nullptr, st.R, st.L, nt, kRigidOverlap);
  std::printf(" N = %d  L = %d  L0 = %d\n", orbits, st.L, st.nr);
  std::printf(" d = %10.8lf\n", d);
  arena_free(ops);
}

// Set-up of every call (master): mode, variable space, rigid directions.
void setup(Step& st) {
  static_cast<StepOptions&>(st) = read_step_options(StepKind::kCartesian);
  disk_read(rec::kHaveE, 8, &st.have, sizeof st.have);
  st.mol = rdmol(0, rec::kMolecule);
  MoleculeBlock* mol = st.mol;
  st.N = mol->natom;
  st.n = 3 * st.N;
  const int64_t nn = st.n;
  std::printf("\n Geometry Optimization Step %d:\n", st.step + 1);
  // Room for every mode: rigid vectors (6 of at most n + 6), symmetry blocks, cell list.
  st.R = arena_alloc<double>(6 * (nn + 6) + 9 * nn);
  st.blocks = st.R + 6 * (nn + 6);
  st.map = arena_alloc<int32_t>(2 * nn + 2 + 3 * static_cast<int64_t>(mol->ncell > 1 ? mol->ncell : 1));
  st.offsets = st.map + nn;
  st.cells = st.offsets + nn + 2;

  if (mol->ncell > 1) {
    st.mode = Mode::kPeriodic;
    st.M = mol->nbase;
    st.F = mol->ncell;
    const int count = mol_pxyz(nullptr, mol->ncellrep[0], mol->ncellrep[1], mol->ncellrep[2]);
    if (count != st.F || st.N != st.M * st.F)
      stopf(" periodic structure: the ranges %d %d %d give %d cells, the molecule holds %d cells of %d atoms"
            " (%d atoms)\n",
            mol->ncellrep[0], mol->ncellrep[1], mol->ncellrep[2], count, st.F, st.M, st.N);
    mol_pxyz(st.cells, mol->ncellrep[0], mol->ncellrep[1], mol->ncellrep[2]);
    mol_xabc(st.lattice, mol->cell);
    mol_oxyz(st.cells, st.lattice, st.F);
    st.m = 3 * st.M + 6;
    st.a = st.fragment != 0 ? 3 * st.M : st.m;
    double* T = arena_alloc<double>(6 * nn);
    tr6(T, mol->xyz, st.n);
    clear(st.R, 3 * static_cast<int64_t>(st.a), 0.0);
    for (int t = 0; t < 3; ++t)
      for (int k = 0; k < 3 * st.M; ++k) st.R[static_cast<int64_t>(st.a) * t + k] = T[nn * t + k];
    st.nr = orthv(nullptr, st.R, st.a, 3, kRigidOverlap);
    arena_free(T);
  } else if (st.symm != 0) {
    st.mode = Mode::kSymmetry;
    setup_symmetry(st);
    st.m = st.n;
    st.a = st.L;
  } else if (st.fragment != 0) {
    st.mode = Mode::kFragment;
    st.a = st.m = 3 * mol->natom0;
    st.nr = 0;
  } else {
    st.mode = Mode::kPlain;
    st.a = st.m = st.n;
    st.nr = tr6(st.R, mol->xyz, st.n);
  }
  if (st.saddle != 0 && st.follow + (st.saddle > 0 ? st.saddle : 1) > st.a - st.nr)
    stopf(" $optimize follow: modes from %d asked, %d variables\n", st.follow + 1, st.a - st.nr);
}

// The Cartesian gradient (or Hessian) of the record in the space of "Opt.Hx":
// folded onto the cell and the lattice, or the leading fragment block.
void reduce_gradient(const Step& st, double* g) {
  if (st.mode == Mode::kPeriodic) mol_gbxyz(g, st.cells, st.M, st.F);
}
void reduce_hessian(const Step& st, double* H) {
  if (st.mode == Mode::kPeriodic) mol_hbxyz(H, st.cells, st.M, st.F);
}

// Hessian of the variables (packed, order a) from the packed H of order m,
// rigid directions given the curvature c.
void variable_hessian(const Step& st, double* Hv, const double* H, double c) {
  const int64_t mm = st.m;
  double* Hw = arena_alloc<double>(packed_size(mm) + 6 * mm);
  double* T = Hw + packed_size(mm);
  copy(Hw, H, packed_size(mm));
  if (st.mode == Mode::kSymmetry) {
    const int nt = tr6(T, st.mol->xyz, st.n);
    projm(Hw, T, st.n, nt, c);
    clear(Hv, packed_size(st.a), 0.0);
    symm_H(Hv, Hw, st.blocks, st.map, st.offsets, st.N);
  } else {
    if (st.nr > 0) {
      copy(T, st.R, static_cast<int64_t>(st.a) * st.nr);
      projm(Hw, T, st.a, st.nr, c);  // the leading block of order a
    }
    copy(Hv, Hw, packed_size(st.a));
  }
  arena_free(Hw);
}

// Rigid eigenvectors to the end, the other a - nr pairs ascending.
void order_modes(const Step& st, double* U, double* lambda) {
  if (st.nr > 0) projmov(st.R, U, lambda, st.a, st.nr);
  ordev(U, lambda, st.a, st.a - st.nr, 1);
}

// Cartesian image (n doubles) of a vector of the variable space.
void cartesian_image(const Step& st, double* x, const double* v) {
  if (st.mode == Mode::kSymmetry) {
    clear(x, st.n, 0.0);
    symm_x(x, v, st.blocks, st.map, st.offsets, st.N);
  } else {
    clear(x, st.n, 0.0);
    copy(x, v, st.a < st.n ? st.a : st.n);
  }
}

void print_vector(const Step& st, const double* v) {
  double* x = arena_alloc<double>(st.n);
  cartesian_image(st, x, v);
  const int atoms = st.mode == Mode::kPeriodic ? st.M : st.N;
  for (int i = 0; i < atoms; ++i) std::printf(" %4d %10.6lf%10.6lf%10.6lf\n", i + 1, x[3 * i], x[3 * i + 1], x[3 * i + 2]);
  arena_free(x);
}

// The end of every call: structure, counters and grid request.
void finish(Step& st, bool converged, int32_t newgrid) {
  if (st.moved) wrmol(rec::kMolecule, st.mol);
  st.step += 1;
  int32_t exits = converged ? opt::kConverged : opt::kGoOn;
  if (!converged && st.step == st.maxsteps) {
    exits = opt::kStepLimit;
    say_at_limit(" OPTIMIZATION NOT CONVERGED in %d steps\n", st.step);
  }
  disk_write_int32(opt::kNewGrid, newgrid);
  disk_write_int32(rec::kGridAdapt, newgrid);
  disk_write_int32(opt::kExits, exits);
  disk_write_int32(opt::kStep, st.step);
}

// The master's arrays of a call: Hessian of order m (room for n), the
// variable Hessian, its eigenvectors and values, the gradients.
struct StepWork {
  double *H = nullptr, *Hv = nullptr, *U = nullptr, *lambda = nullptr, *g = nullptr, *gv = nullptr;
  double E = 0.0;
};

// Preparation call, before the eigen-problem (master): the starting Hessian
// (the given one, the model one, or none yet for exact Hessians) and, when
// modes are to be chosen, its variable form.
void prepare_hessian(Step& st, StepWork& sw, bool diag) {
  const int64_t aa = st.a;
  const int64_t big = packed_size(st.n > st.m ? st.n : st.m);
  double* H = sw.H = arena_alloc<double>(big + packed_size(aa) + aa * aa + aa);
  sw.Hv = H + big;
  sw.U = sw.Hv + packed_size(aa);
  sw.lambda = sw.U + aa * aa;
  clear(H, big, 0.0);
  if (st.have != 0) {
    disk_read(rec::kHessian, 0, H, 8 * packed_size(st.n));
  } else if (st.exact == 0) {
    if (st.saddle != 0) stopf(" we need a hessian.\n");
    mm_H0_n2(H, st.mol->xyz, st.mol->z, st.N);
    idenm(H, st.n, 0, kModelShift);
  }
  reduce_hessian(st, H);
  disk_write(opt::kHx, 0, H, 8 * packed_size(st.m));
  if (diag) variable_hessian(st, sw.Hv, H, kRigidCurvatureSaddle);
}

// Preparation call, after the eigen-problem (master): the number of followed
// modes when asked to count them, and the followed modes.
void choose_modes(Step& st, StepWork& sw, bool diag) {
  const int64_t aa = st.a;
  double *U = sw.U, *lambda = sw.lambda;
  if (diag) {
    order_modes(st, U, lambda);
    const int e = st.a - st.nr;
    if (st.saddle < 0) {
      st.saddle = 0;
      for (int k = 0; k < e; ++k)
        if (lambda[k] < 0.0) ++st.saddle;
      disk_write_int32(opt::kSaddle, st.saddle);
    }
    const int ns = st.saddle;
    std::printf(" Lowest eigenvalues:");
    const int shown = e < ns + st.follow + 3 ? e : ns + st.follow + 3;
    for (int k = 0; k < shown; ++k) std::printf("%10.6lf", lambda[k]);
    std::printf("\n");
    if (ns > 0) disk_write(opt::kTx, 0, U + aa * st.follow, 8 * aa * ns);
    for (int j = 0; j < ns; ++j) {
      std::printf(" following eigenvector %d with eigenvalue %10.6lf\n", st.follow + j + 1, lambda[st.follow + j]);
      print_vector(st, U + aa * (st.follow + j));
    }
  }
  finish(st, false, st.grid);
  arena_free(st.mol);
}

// Step call, before the eigen-problem (master): energy, gradient and Hessian
// of the variable space; the trust radius from the last step and the
// Hessian updated by it; the variable Hessian and gradient.
void step_hessian(Step& st, StepWork& sw) {
  const int64_t aa = st.a;
  const int64_t nn = st.n;
  const int64_t mm = st.m;
  const int64_t big = packed_size(nn > mm ? nn : mm);
  double* H = sw.H = arena_alloc<double>(big + packed_size(aa) + aa * aa + 2 * aa + 4 * (nn + mm) + 6);
  sw.Hv = H + big;
  sw.U = sw.Hv + packed_size(aa);
  sw.lambda = sw.U + aa * aa;
  sw.gv = sw.lambda + aa;
  double* g = sw.g = sw.gv + aa;
  double* dg = g + (nn > mm ? nn : mm) + 6;
  double* dx = dg + mm;
  double* p = dx + mm;
  double& E = sw.E;

  disk_read(rec::kEnergy, 0, &E, sizeof E);
  std::printf(" Energy:        %15.8lf\n", E);
  if (st.step > 0) {
    double previous = 0.0, predicted = 0.0;
    disk_read(opt::kE, 0, &previous, sizeof previous);
    disk_read(opt::kDE, 0, &predicted, sizeof predicted);
    std::printf(" Energy change:     %11.8lf (actual)\n                    %11.8lf (predicted)\n", E - previous,
                predicted);
  }
  clear(g, nn > mm ? nn : mm, 0.0);
  disk_read(rec::kGradient, 0, g, 8 * nn);
  reduce_gradient(st, g);
  if (st.exact != 0) {
    clear(H, big, 0.0);
    disk_read(rec::kHessian, 0, H, 8 * packed_size(nn));
    reduce_hessian(st, H);
    disk_write(opt::kHx, 0, H, 8 * packed_size(mm));
  } else {
    disk_read(opt::kHx, 0, H, 8 * packed_size(mm));
  }

  if (st.step > 0 && st.newgrid == 0) {
    disk_read(opt::kGx, 0, dg, 8 * mm);
    disk_read(opt::kDx, 0, dx, 8 * mm);
    for (int64_t k = 0; k < mm; ++k) dg[k] = g[k] - dg[k];
    mulmv(H, dx, p, st.m, st.m, 0, 1.0, 0.0);
    const double pp = dot(p, p, mm);
    const double rho = pp > 0.0 ? dot(dg, p, mm) / pp - 1.0 : 0.0;
    const double t = std::fabs(rho);
    const double R0 = st.trust[opt::kTrustNow];
    double predicted = 0.0;
    disk_read(opt::kDE, 0, &predicted, sizeof predicted);
    double R = R0;
    if (st.saddle != 0) {
      if (t > 0.5)
        R = R0 / 2.0;
      else if (t < 0.25)
        R = R0 * std::sqrt(2.0);
    } else if (predicted > 0.0) {
      R = R0 / 2.0;
      if (t < 0.25) R *= std::sqrt(2.0);
    } else if (t > 1.5) {
      R = R0 / 2.0;
    } else if (predicted < 0.0) {
      if (t < 1.0) R = R0 * std::sqrt(2.0);
    } else if (t < 0.25) {
      R = R0 * std::sqrt(2.0);
    }
    R = std::fmin(std::fmax(R, st.trust[opt::kTrustMin]), st.trust[opt::kTrustMax]);
    std::printf(" trust test =%10.7lf, trust radius =%10.7lf\n", rho, R);
    st.trust[opt::kTrustNow] = R;
    disk_write(opt::kTrust, 0, st.trust, sizeof st.trust);
    if (st.exact == 0) {
      update(H, dx, dg, st.m, st.saddle != 0 ? 1 : 0);
      disk_write(opt::kHx, 0, H, 8 * packed_size(mm));
    }
  }
  disk_write(opt::kE, 0, &E, sizeof E);
  disk_write(opt::kGx, 0, g, 8 * mm);
  variable_hessian(st, sw.Hv, H, kRigidCurvature);
  if (st.mode == Mode::kSymmetry) {
    clear(sw.gv, aa, 0.0);
    symm_g(sw.gv, g, st.blocks, st.map, st.offsets, st.N);
  } else {
    copy(sw.gv, g, aa);
  }
}

// The step in the h = a - nr modes of the variable Hessian: the gradient
// along them, the followed modes of a saddle search, the step.
struct ModeStep {
  int h = 0;
  int64_t nx = 0;  // length of a step vector
  double *gamma = nullptr, *d = nullptr, *over = nullptr;
  double* Vx = nullptr;    // the step directions of the h modes
  double* step = nullptr;  // the step in the space of "Opt.Dx"
  double* gr = nullptr;
  double gmax = 0.0;
  int ns = 0;
  double* followed = nullptr;
};

// The modes ordered, the gradient along them and its largest atomic
// component (master).
ModeStep mode_gradient(Step& st, StepWork& sw) {
  const int64_t aa = st.a;
  const int64_t nn = st.n;
  const int64_t mm = st.m;
  double *U = sw.U, *lambda = sw.lambda;
  order_modes(st, U, lambda);
  ModeStep ms;
  const int h = ms.h = st.a - st.nr;
  const int64_t nx = ms.nx = st.mode == Mode::kSymmetry ? nn : aa;
  double* gamma = ms.gamma = arena_alloc<double>(3 * aa + nx * (h > 0 ? h : 1) + 2 * (nx > mm ? nx : mm));
  ms.d = gamma + aa;
  ms.over = ms.d + aa;
  ms.Vx = ms.over + aa;
  ms.step = ms.Vx + nx * (h > 0 ? h : 1);
  double* gr = ms.gr = ms.step + (nx > mm ? nx : mm);
  for (int k = 0; k < h; ++k) gamma[k] = dot(U + aa * k, sw.gv, aa);

  // Gradient measure over the h directions.
  clear(gr, nx, 0.0);
  {
    double* t = arena_alloc<double>(aa);
    clear(t, aa, 0.0);
    for (int k = 0; k < h; ++k) add(t, U + aa * k, aa, gamma[k]);
    if (st.mode == Mode::kSymmetry)
      symm_x(gr, t, st.blocks, st.map, st.offsets, st.N);
    else
      copy(gr, t, aa);
    arena_free(t);
  }
  ms.gmax = rnmax(gr, nx, 3);
  std::printf(" Max. Gradient     = %11.9lf%s\n", ms.gmax, ms.gmax < st.tol[0] ? " +" : "");
  return ms;
}

// Saddle search (master): the ns modes closest to the followed ones go
// first (in their order of index), then the others; their curvature and
// gradient change sign for the step.
void follow_modes(Step& st, StepWork& sw, ModeStep& ms) {
  const int64_t aa = st.a;
  const int h = ms.h;
  double *U = sw.U, *lambda = sw.lambda, *gamma = ms.gamma, *over = ms.over;
  int& ns = ms.ns;
  ns = st.saddle;
  if (ns < 0 && st.step == 0) {
    ns = 0;
    for (int k = 0; k < h; ++k)
      if (lambda[k] < 0.0) ++ns;
    st.saddle = ns;
    disk_write_int32(opt::kSaddle, ns);
  }
  if (ns > h) ns = h;
  if (ns > 0) {
    double* followed = ms.followed = arena_alloc<double>(aa * ns + aa * h + 3 * static_cast<int64_t>(h) + h);
    double* Ucopy = followed + aa * ns;
    double* lcopy = Ucopy + aa * h;
    double* gcopy = lcopy + h;
    double* ocopy = gcopy + h;
    int32_t* pick = reinterpret_cast<int32_t*>(ocopy + h);
    if (st.step == 0)
      copy(followed, U + aa * st.follow, aa * ns);
    else
      disk_read(opt::kTx, 0, followed, 8 * aa * ns);
    for (int k = 0; k < h; ++k) {
      over[k] = 0.0;
      for (int j = 0; j < ns; ++j) {
        const double o = dot(followed + aa * j, U + aa * k, aa);
        over[k] += o * o;
      }
      pick[k] = 0;
    }
    for (int j = 0; j < ns; ++j) {
      int best = -1;
      for (int k = 0; k < h; ++k)
        if (pick[k] == 0 && (best < 0 || over[k] > over[best])) best = k;
      pick[best] = 1;
    }
    copy(Ucopy, U, aa * h);
    copy(lcopy, lambda, h);
    copy(gcopy, gamma, h);
    copy(ocopy, over, h);
    int at = 0;
    for (int pass = 1; pass >= 0; --pass) {
      for (int k = 0; k < h; ++k) {
        if (pick[k] != pass) continue;
        copy(U + aa * at, Ucopy + aa * k, aa);
        lambda[at] = lcopy[k];
        gamma[at] = gcopy[k];
        over[at] = ocopy[k];
        ++at;
      }
    }
    disk_write(opt::kTx, 0, U, 8 * aa * ns);
    for (int j = 0; j < ns; ++j) {
      lambda[j] = -lambda[j];
      gamma[j] = -gamma[j];
    }
  }
}

// The restricted step, its length the largest atomic displacement, with
// the predicted energy change (master); returns that length.
double restricted_step(Step& st, StepWork& sw, ModeStep& ms) {
  const int64_t aa = st.a;
  const int64_t mm = st.m;
  const int h = ms.h, ns = ms.ns;
  const int64_t nx = ms.nx;
  double *U = sw.U, *lambda = sw.lambda, *gamma = ms.gamma, *d = ms.d, *Vx = ms.Vx, *step = ms.step;
  for (int k = 0; k < h; ++k) {
    if (st.mode == Mode::kSymmetry)
      cartesian_image(st, Vx + nx * k, U + aa * k);
    else
      copy(Vx + nx * k, U + aa * k, aa);
  }
  double mu = 0.0;
  clear(step, nx > mm ? nx : mm, 0.0);
  if (h > 0) rmstep(step, d, gamma, lambda, Vx, &mu, st.trust[opt::kTrustNow], static_cast<int>(nx), h, 3);
  double predicted = 0.5 * (dot(gamma, d, h) - mu * dot(d, d, h));
  disk_write(opt::kDE, 0, &predicted, sizeof predicted);
  for (int j = 0; j < ns; ++j) {
    lambda[j] = -lambda[j];
    gamma[j] = -gamma[j];
  }
  std::printf("    i     g(i)       h(i)       d(i)   \n");
  for (int k = 0; k < h; ++k) {
    std::printf("%5d %10.6lf %10.6lf %10.6lf", k + 1, gamma[k], lambda[k], d[k]);
    if (k < ns) {
      std::printf("  c =");
      for (int j = 0; j < ns; ++j) std::printf(" %8.5lf", dot(ms.followed + aa * j, U + aa * k, aa));
    }
    std::printf("\n");
  }
  if (mu != 0.0) std::printf(" Lagrangian multiplier = %10.6lf\n", mu);
  const double xmax = rnmax(step, nx, 3);
  disk_write(opt::kDx, 0, step, 8 * mm);
  std::printf(" Max. Displacement = %11.9lf%s\n\n", xmax, xmax < st.tol[1] ? " +" : "");
  return xmax;
}

// The convergence test; an unconverged structure moved by the step, the
// grid of the next evaluation from the gradient level; the end of the call
// (master).
void finish_step(Step& st, const StepWork& sw, const ModeStep& ms, double xmax) {
  const int64_t aa = st.a;
  const int64_t nn = st.n;
  const double gmax = ms.gmax;
  const double* step = ms.step;
  const bool converged = st.tol[0] > gmax && st.tol[1] > xmax;
  int32_t newgrid = 0;
  if (converged) {
    std::printf(" OPTIMIZATION CONVERGED in %d steps!\n", st.step);
    przmat(stdout, st.mol, "MOL>", 0);
    std::printf("MOL> Energy = %17.10lf\n", sw.E);
    if (st.mode == Mode::kSymmetry) std::printf("MOL> symmetry: %s\n", st.group);
  } else {
    MoleculeBlock* mol = st.mol;
    if (st.mode == Mode::kPeriodic) {
      for (int k = 0; k < 3 * st.M; ++k) mol->xyz[k] += step[k];
      if (st.a > 3 * st.M) mol_dxabc(st.lattice, step + 3 * st.M);
      mol_bxyz(mol->xyz, mol->xyz, st.lattice, st.cells, st.M, st.F);
      mol_abcx(mol->cell, st.lattice);
    } else {
      add(mol->xyz, step, st.mode == Mode::kFragment ? aa : nn, 1.0);
    }
    st.moved = true;
    przmat(stdout, mol, "mol>", 0);
    prcoord(mol->z, mol->xyz, st.N, 0);
    const int e = static_cast<int>(std::log10(gmax + 1e-10));
    if (st.step == 0) {
      st.loggmin = e;
    } else if (e < st.loggmin) {
      newgrid = st.grid;
      st.loggmin = e;
    } else if (e > st.loggmin + 1) {
      st.loggmin = e;
    }
    disk_write_int32(opt::kLogGmin, st.loggmin);
  }
  if (st.print != 0) preng(nullptr, nullptr, opt::kHx, nullptr, nullptr, nullptr, nullptr, nullptr, st.N, "opt>", -1);
  finish(st, converged, newgrid);
  std::fflush(stdout);
  arena_free(st.mol);
}

}  // namespace

void OptimX() {
  Step st;
  int32_t flags[6] = {0, 0, 0, 0, 0, 0};  // symmetry, step, exact, saddle, have, a
  if (master) {
    setup(st);
    flags[0] = st.symm;
    flags[1] = st.step;
    flags[2] = st.exact;
    flags[3] = st.saddle;
    flags[4] = st.have;
    flags[5] = st.a;
  }
  mpi_message(flags, 6, kMsgInt32, 0, 'b');
  const int a = flags[5];
  StepWork sw;

  // Preparation call: the starting Hessian and the followed modes.
  if (flags[1] < 0) {
    const bool diag = flags[3] != 0 && !(flags[4] == 0 && flags[2] != 0);
    if (master) prepare_hessian(st, sw, diag);
    if (diag) diagonalize(sw.Hv, sw.U, sw.lambda, a);
    if (master) choose_modes(st, sw, diag);
    return;
  }

  // Step call.
  if (master) step_hessian(st, sw);
  diagonalize(sw.Hv, sw.U, sw.lambda, a);
  if (!master) return;
  ModeStep ms = mode_gradient(st, sw);
  follow_modes(st, sw, ms);
  const double xmax = restricted_step(st, sw, ms);
  finish_step(st, sw, ms, xmax);
}

}  // namespace qv
