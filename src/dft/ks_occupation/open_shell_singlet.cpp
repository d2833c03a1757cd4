// The open-shell singlet model. Both determinants share the orbitals and the
// total density and differ in their spin densities; each is a fitted-density
// Kohn-Sham energy (x_s = A^-1 (a|D_s), E_J = 1/2 b.x, E_xc of the fitted
// spin densities on the fine grid). The orbitals are optimised directly:
// with F_core = Fa(M) + Fb(M) - (Fa(T) + Fb(T))/2, g_a = (Fa(M) - Fa(T)/2) a
// and g_b = (Fb(M) - Fa(T)/2) b (in T both open orbitals carry alpha spin),
// the rotation gradient is a quarter of dE/dkappa in every block, and a
// quasi-Newton step in the angles is applied as exact plane rotations.
// A run that ends without meeting the threshold says so (" no convergence!").
// Tests: tests/decks/dft/osdft_differences.py (gradient against differences of the
// energy, E = 2 E[M] - E[T] from the printed parts).
#include "dft/ks_occupation/open_shell_singlet.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "runtime/timer.hpp"
#include "dft/grids/fitted_grid.hpp"
#include "dft/grids/fitted_xc.hpp"
#include "dft/grids/fitted_xc_derivatives.hpp"
#include "dft/grids/grid_record.hpp"
#include "dft/grids/xc_walk.hpp"
#include "dft/ks_scf/fitted_equations.hpp"
#include "dft/ks_scf/records.hpp"
#include "dft/ks_occupation/records.hpp"
#include "integrals/one_electron/ecp_matrices.hpp"
#include "integrals/one_electron/nuclear_attraction.hpp"
#include "integrals/one_electron/nuclear_repulsion.hpp"
#include "integrals/one_electron/overlap_matrices.hpp"
#include "integrals/two_electron/fit_coulomb_matrices.hpp"
#include "integrals/two_electron/fit_metric.hpp"
#include "integrals/two_electron/fit_vectors.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/ecp_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/factorisation.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "properties/analysis/analysis.hpp"
#include "scf/hartree_fock/orbital_file.hpp"
#include "scf/kernels/one_electron_gradient.hpp"
#include "scf/kernels/records.hpp"
#include "scf/kernels/step_kernels.hpp"

namespace qv {

namespace {

constexpr const char* kTimer = "SCF Equations";
constexpr double kStepLimit = 0.25;
constexpr double kShift = 0.125;  // smallest preconditioner denominator

// Everything the passes carry; arrays filled on the master.
struct Singlet {
  const FittedScfRecords& r;
  FunctionalDescriptor functional{};
  MoleculeBlock* mol = nullptr;
  BasisBlock* basis = nullptr;
  BasisBlock* fit = nullptr;
  GridBlock* grid = nullptr;
  int n = 0, m = 0, nc = 0, nv = 0;
  int64_t q = 0, nrot = 0;
  double cut = 0.0, enn = 0.0;
  const double* field = nullptr;  // the master's copy
  std::vector<double> S, H0, invA, C, e, atd, weights;
  // Four packed densities and Kohn-Sham matrices: alpha M, alpha T, beta M,
  // beta T (so that "Da" and "Db" are the two halves).
  std::vector<double> D, F;
  std::vector<double> v, c, w, f;  // four fit vectors each, same order
  double E[2] = {0, 0}, E1[2] = {0, 0}, EJ[2] = {0, 0}, Ex[2] = {0, 0}, Ec[2] = {0, 0};

  explicit Singlet(const FittedScfRecords& names) : r(names) {}
  const double* orb(int i) const { return C.data() + int64_t{i} * n; }
  double* orb(int i) { return C.data() + int64_t{i} * n; }
};

void put(const char* name, const double* x, int64_t count) {
  if (master) disk_write(name, 0, x, 8 * count);
}

// y = P x for the packed symmetric P of order n.
void packed_vec(const double* P, const double* x, double* y, int n) {
  for (int i = 0; i < n; ++i) y[i] = 0.0;
  for (int i = 0; i < n; ++i) {
    const double* row = P + packed_size(i);
    double s = 0.0;
    for (int j = 0; j < i; ++j) {
      s += row[j] * x[j];
      y[j] += row[j] * x[i];
    }
    y[i] += s + row[i] * x[i];
  }
}

// Packed D += w x x^T.
void add_outer(double* D, const double* x, int n, double w) {
  for (int i = 0; i < n; ++i) {
    double* row = D + packed_size(i);
    for (int j = 0; j <= i; ++j) row[j] += w * x[i] * x[j];
  }
}

// The per-atom core potentials on every process, or null.
EcpEntry* potentials_of(const char* ecp, int natom) {
  if (ecp == nullptr || natom <= 0) return nullptr;
  EcpEntry* entries = arena_alloc<EcpEntry>(natom);
  const int64_t bytes = static_cast<int64_t>(sizeof(EcpEntry)) * natom;
  if (master) disk_read(ecp, 0, entries, bytes);
  mpi_message(entries, bytes, kMsgChar, 0, 'b');
  return entries;
}

// Overlap, core Hamiltonian (with the kinetic correction or the core
// potentials) and the root-free triangular factor of the metric.
void STVDFNN(Singlet& t) {
  EcpEntry* ecp = potentials_of(t.r.ecp, t.mol->natom);
  const int kind = ecp != nullptr ? ecp[0].kind : 0;
  timer("One-Electron Integrals", '0');
  if (master) t.enn = Enn(nullptr, nullptr, t.mol->xyz, t.mol->charge, t.mol->natom);
  t.S.assign(t.q, 0.0);
  t.H0.assign(t.q, 0.0);
  SbbNN(t.S.data(), t.basis, t.cut);
  put(t.r.S, t.S.data(), t.q);
  TbbNN(t.H0.data(), t.basis, t.cut);
  VbbqNN(t.H0.data(), t.basis, t.mol, t.cut);
  if (kind < 0) TubbNN(t.H0.data(), t.basis, ecp, t.cut);
  // The field as in the other fitted Kohn-Sham SCFs: +field.mu, mu the
  // nuclear minus the electronic moment; both determinants take it alike.
  int32_t with_field = 0;
  if (master) with_field = std::max({std::fabs(t.field[0]), std::fabs(t.field[1]), std::fabs(t.field[2])}) > 0.0;
  mpi_message(&with_field, 1, kMsgInt32, 0, 'b');
  if (with_field != 0) {
    const int64_t q = t.q;
    std::vector<double> Sxyz(3 * q, 0.0);
    SbbrNN(Sxyz.data(), t.basis, t.cut);
    if (master) {
      for (int a = 0; a < t.mol->natom; ++a)
        for (int c = 0; c < 3; ++c) t.enn += t.field[c] * t.mol->charge[a] * t.mol->xyz[3 * a + c];
      for (int c = 0; c < 3; ++c) add(t.H0.data(), Sxyz.data() + c * q, q, -t.field[c]);
    }
  }
  timer("One-Electron Integrals", 'r');
  if (kind > 0) {
    timer("ECP Integrals", '0');
    ECPNN(t.H0.data(), t.basis, ecp, 0);
    ECLNN(t.H0.data(), t.basis, ecp);
    timer("ECP Integrals", 'r');
  }
  put(kso::kH0, t.H0.data(), t.q);
  timer("Inversion of V-Matrix", '0');
  timer("Inversion of V-Matrix", '-');
  t.invA.assign(dfeqn_size(t.m, 0) + 1, 0.0);
  VbbNN(t.invA.data(), t.fit, -1, 0.0);
  if (master) {
    dfeqn_factor(t.invA.data(), t.m, 0);
    put(t.r.invA, t.invA.data(), dfeqn_size(t.m, 0));
  }
  timer("Inversion of V-Matrix", '+');
  timer("Inversion of V-Matrix", 'r');
  if (ecp != nullptr) arena_free(ecp);
}

// Densities, fits, grid exchange-correlation, Kohn-Sham matrices and the
// energies of both determinants.
void FOSDFa(Singlet& t, int build, int new_weights) {
  const int n = t.n, m = t.m;
  const int64_t q = t.q;
  if (master) {
    std::vector<double> P(q, 0.0);
    for (int i = 0; i < t.nc; ++i) add_outer(P.data(), t.orb(i), n, 1.0);
    for (int k = 0; k < 4; ++k) copy(t.D.data() + k * q, P.data(), q);
    const double* a = t.orb(t.nc);
    const double* b = t.orb(t.nc + 1);
    add_outer(t.D.data(), a, n, 1.0);      // alpha M
    add_outer(t.D.data() + q, a, n, 1.0);  // alpha T
    add_outer(t.D.data() + q, b, n, 1.0);
    add_outer(t.D.data() + 2 * q, b, n, 1.0);  // beta M; beta T is the core
    put(t.r.Da, t.D.data(), 2 * q);
    disk_write(t.r.Db, 0, t.D.data() + 2 * q, 8 * 2 * q);
  }
  VabbNN(t.D.data(), t.v.data(), t.basis, t.fit, 4, 0.0, t.cut);
  if (master) {
    put(t.r.fa, t.v.data(), 2 * int64_t{m});
    put(t.r.fb, t.v.data() + 2 * m, 2 * int64_t{m});
    dfeqn(t.invA.data(), t.c.data(), t.v.data(), m, 4, 0, 0.0);
    put(t.r.da, t.c.data(), 2 * int64_t{m});
    put(t.r.db, t.c.data() + 2 * m, 2 * int64_t{m});
    for (int x = 0; x < 2; ++x) {
      double s = 0.0;
      for (int p = 0; p < m; ++p)
        s += (t.v[x * m + p] + t.v[(2 + x) * m + p]) * (t.c[x * m + p] + t.c[(2 + x) * m + p]);
      t.EJ[x] = 0.5 * s;
    }
  }
  mpi_message(&build, 1, kMsgInt32, 0, 'b');
  mpi_message(&new_weights, 1, kMsgInt32, 0, 'b');
  if (build != 0) {
    gridKa(t.mol, t.fit, t.grid, t.c.data() + m, t.c.data() + 3 * m, t.atd.data(), t.functional, 0, 1);
    if (master) {
      wrgrid(t.r.grid, t.grid);
      std::printf(" Grid: %8d points\n", t.grid->ngrid[0]);
      std::fflush(stdout);
    }
  }
  if (new_weights != 0 || t.weights.empty()) {
    std::vector<double> w1(std::max(t.grid->ngrid[1], 1), 0.0);
    gridWa(t.mol, t.fit, t.grid, w1.data(), nullptr, t.atd.data(), 0);
    t.weights.assign(std::max(t.grid->ngrid[0], 1), 0.0);
    gridWa(t.mol, t.fit, t.grid, t.weights.data(), nullptr, t.atd.data(), 1);
    put(t.r.grid_w, t.weights.data(), t.grid->ngrid[0]);
    put(t.r.grid_w1, w1.data(), t.grid->ngrid[1]);
  }
  double ee[6] = {0, 0, 0, 0, 0, 0};
  gridVa(t.mol, t.fit, t.grid, t.weights.data(), t.c.data(), t.c.data() + 2 * m, t.w.data(), t.w.data() + 2 * m, ee,
         t.functional, 2, 0, 1);
  if (master) {
    for (int x = 0; x < 2; ++x) {
      t.Ex[x] = ee[3 * x];
      t.Ec[x] = ee[3 * x + 1];
    }
    dfeqn(t.invA.data(), t.w.data(), t.w.data(), m, 4, 0, 0.0);
    for (int x = 0; x < 2; ++x)
      for (int p = 0; p < m; ++p) {
        const double ct = t.c[x * m + p] + t.c[(2 + x) * m + p];
        t.f[x * m + p] = t.w[x * m + p] + ct;
        t.f[(2 + x) * m + p] = t.w[(2 + x) * m + p] + ct;
      }
    put(t.r.fa, t.f.data(), 2 * int64_t{m});
    put(t.r.fb, t.f.data() + 2 * m, 2 * int64_t{m});
  }
  clear(t.F.data(), 4 * q, 0.0);
  VbbaNN(t.F.data(), t.f.data(), t.basis, t.fit, 4, 0.0, t.cut);
  if (!master) return;
  for (int x = 0; x < 2; ++x) {
    t.E1[x] = trace(t.H0.data(), t.D.data() + x * q, n, kStorePacked, kStorePacked) +
              trace(t.H0.data(), t.D.data() + (2 + x) * q, n, kStorePacked, kStorePacked);
    t.E[x] = t.enn + t.E1[x] + t.EJ[x] + t.Ex[x] + t.Ec[x];
  }
  for (int k = 0; k < 4; ++k) add(t.F.data() + k * q, t.H0.data(), q, 1.0);
  put(t.r.Fa, t.F.data(), 2 * q);
  disk_write(t.r.Fb, 0, t.F.data() + 2 * q, 8 * 2 * q);
}

// The operators of the core and open orbitals: F_core (packed), and the
// Fock-like matrices of a and b.
void operators(const Singlet& t, std::vector<double>& Fc, std::vector<double>& Fa, std::vector<double>& Fb) {
  const int64_t q = t.q;
  const double* FaM = t.F.data();
  const double* FaT = FaM + q;
  const double* FbM = FaM + 2 * q;
  const double* FbT = FaM + 3 * q;
  Fc.resize(q);
  Fa.resize(q);
  Fb.resize(q);
  for (int64_t k = 0; k < q; ++k) {
    Fc[k] = FaM[k] + FbM[k] - 0.5 * (FaT[k] + FbT[k]);
    Fa[k] = FaM[k] - 0.5 * FaT[k];
    Fb[k] = FbM[k] - 0.5 * FaT[k];
  }
}

// Rotates the orbitals first .. first + k - 1 to the eigenvectors of their
// block of F; their energies into e.
void canonical_block(Singlet& t, const double* F, int first, int k) {
  if (k <= 0) return;
  const int n = t.n;
  std::vector<double> FC(int64_t{n} * k), B(packed_size(k)), V(int64_t{k} * k), ev(k);
  for (int i = 0; i < k; ++i) packed_vec(F, t.orb(first + i), FC.data() + int64_t{i} * n, n);
  for (int i = 0; i < k; ++i)
    for (int j = 0; j <= i; ++j) B[packed_size(i) + j] = dot(t.orb(first + i), FC.data() + int64_t{j} * n, n);
  diagm(B.data(), V.data(), ev.data(), k);
  std::vector<double> Cn(int64_t{n} * k, 0.0);
  for (int s = 0; s < k; ++s)
    for (int i = 0; i < k; ++i) add(Cn.data() + int64_t{s} * n, t.orb(first + i), n, V[int64_t{s} * k + i]);
  copy(t.orb(first), Cn.data(), int64_t{n} * k);
  copy(t.e.data() + first, ev.data(), k);
}

// Gradient (a quarter of dE/dkappa) into g; on the canonical passes the
// canonical core and virtual orbitals, their energies and the preconditioner z.
double GOSDF(Singlet& t, bool canonical, double* g, double* z) {
  if (!master) return 0.0;
  const int n = t.n, nc = t.nc, nv = t.nv, va = nc + 2;
  std::vector<double> Fc, Fa, Fb;
  operators(t, Fc, Fa, Fb);
  if (canonical) {
    canonical_block(t, Fc.data(), 0, nc);
    std::vector<double> x(n);
    for (int o = 0; o < 2; ++o) {
      packed_vec(Fc.data(), t.orb(nc + o), x.data(), n);
      t.e[nc + o] = dot(t.orb(nc + o), x.data(), n);
    }
    canonical_block(t, Fc.data(), va, nv);
    disk_write(t.r.Ca, 0, t.C.data(), 8 * int64_t{n} * n);
    disk_write(t.r.ea, 0, t.e.data(), 8 * int64_t{n});
    const double* e = t.e.data();
    int64_t p = 0;
    for (int i = 0; i < nc; ++i)
      for (int k = 0; k < nv; ++k) z[p++] = e[va + k] - e[i];
    for (int i = 0; i < nc; ++i)
      for (int o = 0; o < 2; ++o) z[p++] = e[nc + o] - e[i];
    for (int o = 0; o < 2; ++o)
      for (int k = 0; k < nv; ++k) z[p++] = e[va + k] - e[nc + o];
    z[p++] = std::fabs(e[nc + 1] - e[nc]);
    double lo = z[0];
    for (int64_t k = 0; k < t.nrot; ++k) lo = std::min(lo, z[k]);
    const double shift = std::max(0.0, kShift - lo);
    for (int64_t k = 0; k < t.nrot; ++k) z[k] = 1.0 / (z[k] + shift);
  }
  // G_core columns, g_a, g_b.
  std::vector<double> R(int64_t{n} * (nc + 2));
  for (int i = 0; i < nc; ++i) packed_vec(Fc.data(), t.orb(i), R.data() + int64_t{i} * n, n);
  double* ga = R.data() + int64_t{nc} * n;
  double* gb = ga + n;
  packed_vec(Fa.data(), t.orb(nc), ga, n);
  packed_vec(Fb.data(), t.orb(nc + 1), gb, n);
  int64_t p = 0;
  for (int i = 0; i < nc; ++i)
    for (int k = 0; k < nv; ++k) g[p++] = dot(t.orb(va + k), R.data() + int64_t{i} * n, n);
  for (int i = 0; i < nc; ++i)
    for (int o = 0; o < 2; ++o)
      g[p++] = dot(t.orb(nc + o), R.data() + int64_t{i} * n, n) - dot(t.orb(i), o == 0 ? ga : gb, n);
  for (int o = 0; o < 2; ++o)
    for (int k = 0; k < nv; ++k) g[p++] = dot(t.orb(va + k), o == 0 ? ga : gb, n);
  g[p++] = dot(t.orb(nc + 1), ga, n) - dot(t.orb(nc), gb, n);
  double gmax = 0.0;
  for (int64_t k = 0; k < t.nrot; ++k) gmax = std::max(gmax, std::fabs(g[k]));
  return gmax;
}

// p' = cos x p - sin x q, q' = cos x q + sin x p.
void plane(double* p, double* q, double x, int n) {
  const double c = std::cos(x), s = std::sin(x);
  for (int k = 0; k < n; ++k) {
    const double a = p[k], b = q[k];
    p[k] = c * a - s * b;
    q[k] = c * b + s * a;
  }
}

// The step's rotations, block by block in the order of the vector.
void XOSDF(Singlet& t, const double* x) {
  if (!master) return;
  const int n = t.n, nc = t.nc, nv = t.nv, va = nc + 2;
  int64_t p = 0;
  for (int i = 0; i < nc; ++i)
    for (int k = 0; k < nv; ++k) plane(t.orb(va + k), t.orb(i), x[p++], n);
  for (int i = 0; i < nc; ++i)
    for (int o = 0; o < 2; ++o) plane(t.orb(nc + o), t.orb(i), x[p++], n);
  for (int o = 0; o < 2; ++o)
    for (int k = 0; k < nv; ++k) plane(t.orb(va + k), t.orb(nc + o), x[p++], n);
  // a' = cos x a + sin x b, b' = cos x b - sin x a.
  plane(t.orb(nc + 1), t.orb(nc), x[p++], n);
  disk_write(t.r.Ca, 0, t.C.data(), 8 * int64_t{n} * n);
}

// W = 2 C_occ L C_occ^T, L the lower triangle of -C_occ^T [G_core | g_a | g_b].
void WOSDF(Singlet& t) {
  if (!master) return;
  const int n = t.n, nc = t.nc, k = nc + 2;
  std::vector<double> Fc, Fa, Fb;
  operators(t, Fc, Fa, Fb);
  std::vector<double> R(int64_t{n} * k), L(int64_t{k} * k);
  for (int i = 0; i < nc; ++i) packed_vec(Fc.data(), t.orb(i), R.data() + int64_t{i} * n, n);
  packed_vec(Fa.data(), t.orb(nc), R.data() + int64_t{nc} * n, n);
  packed_vec(Fb.data(), t.orb(nc + 1), R.data() + int64_t{nc + 1} * n, n);
  for (int i = 0; i < k; ++i)
    for (int j = 0; j <= i; ++j)
      L[i + int64_t{j} * k] = L[j + int64_t{i} * k] = -dot(t.orb(i), R.data() + int64_t{j} * n, n);
  std::vector<double> W(t.q, 0.0), CL(int64_t{n} * k, 0.0);
  for (int j = 0; j < k; ++j)
    for (int i = 0; i < k; ++i) add(CL.data() + int64_t{j} * n, t.orb(i), n, L[i + int64_t{j} * k]);
  for (int j = 0; j < k; ++j) {
    const double* cj = t.orb(j);
    const double* lj = CL.data() + int64_t{j} * n;
    for (int mu = 0; mu < n; ++mu) {
      double* row = W.data() + packed_size(mu);
      for (int nu = 0; nu <= mu; ++nu) row[nu] += 2.0 * lj[mu] * cj[nu];
    }
  }
  put(t.r.W, W.data(), t.q);
}

}  // namespace

double EOSDFa(const FittedScfRecords& r, double convergence, const FunctionalDescriptor& functional, double* energy,
              double cut, int na, int iterations, int grid_adapt, const double* field) {
  timer(kTimer, '0');
  timer(kTimer, '-');
  for (const char* name : {"Coulomb-type Integrals", "Grid Construction", "Numerical Integration", "Diagonalization",
                           "Matrix Multiply", "Plane Rotations"})
    timer(name, '0');
  Singlet t(r);
  t.functional = functional;
  t.field = field;
  t.mol = rdmol(1, r.molecule);
  t.basis = rdbas(1, r.basis, t.mol);
  t.fit = rdbas(1, r.fit, t.mol);
  t.grid = rdgrid(1, r.grid);
  // The input flags the grid of the theory words that adapt one; this model
  // builds its own on the first pass when none was ever built.
  const bool unbuilt = t.grid->ngrid[0] <= 0 || t.grid->maxdeg[0] <= 0;
  t.n = t.basis->nbf;
  t.m = t.fit->nbf;
  t.nc = na - 1;
  t.nv = t.n - na - 1;
  t.q = packed_size(t.n);
  t.nrot = int64_t{t.nc} * t.nv + 2 * int64_t{t.nc} + 2 * int64_t{t.nv} + 1;
  t.cut = cut;
  const int64_t nrot = t.nrot, nn = int64_t{t.n} * t.n;
  const int it = std::max(iterations, 0);
  if (master) {
    std::printf("\n Open-Shell Singlet Density Functional Model:\n");
  }
  STVDFNN(t);
  t.C.assign(nn, 0.0);
  t.e.assign(t.n, 0.0);
  t.atd.assign(t.m, 0.0);
  std::vector<double> SC(nn);
  if (master) {
    disk_read(r.Ca, 0, t.C.data(), 8 * nn);
    disk_read(r.atomic_d, 0, t.atd.data(), 8 * int64_t{t.m});
    for (int j = 0; j < t.n; ++j) packed_vec(t.S.data(), t.orb(j), SC.data() + int64_t{j} * t.n, t.n);
  }
  orthogonalize(t.C.data(), SC.data(), t.n, t.n);
  if (master) disk_write(r.Ca, 0, t.C.data(), 8 * nn);
  t.D.assign(4 * t.q, 0.0);
  t.F.assign(4 * t.q, 0.0);
  for (auto* x : {&t.v, &t.c, &t.w, &t.f}) x->assign(4 * int64_t{t.m}, 0.0);
  if (master) {
    std::printf(" it.       energy         change         gradient     change       time\n");
    std::fflush(stdout);
  }
  std::vector<double> g(nrot), z(nrot), x(nrot);
  int32_t done = 0;
  int count = 0;
  double eprev = 0.0, gmax = 0.0;
  bool met = false;
  for (int i = 0; i < it; ++i) {
    FOSDFa(t, i == 0 && (grid_adapt != 0 || unbuilt) ? 1 : 0, i == 0 ? 1 : 0);
    // The iteration records follow every record of the model (the store
    // frees only its last), so they come once the first pass wrote those.
    if (master && i == 0) {
      disk_alloc(kso::kOsGradient, 8 * 3 * nrot);
      disk_alloc(kso::kOsStep, 8 * nrot);
      disk_alloc(kso::kOsHistory, 8 * nrot * (2 * int64_t{it} + 1));
    }
    gmax = GOSDF(t, done != 0 || i == 0, g.data(), z.data());
    double limit = kStepLimit;
    const double seconds = timer(kTimer, 'x');
    if (master) {
      disk_write(kso::kOsGradient, 0, g.data(), 8 * nrot);
      if (done != 0 || i == 0) disk_write(kso::kOsHistory, 0, z.data(), 8 * nrot);
      updatHX(kso::kOsStep, kso::kOsGradient, kso::kOsHistory, &limit, &count, nrot, i > 0 ? 1 : 0);
      disk_read(kso::kOsStep, 0, x.data(), 8 * nrot);
      energy[0] = 2.0 * t.E[0] - t.E[1];
      energy[1] = 2.0 * t.E1[0] - t.E1[1];
      energy[2] = 2.0 * t.EJ[0] - t.EJ[1];
      energy[3] = 2.0 * t.Ex[0] - t.Ex[1];
      energy[4] = 2.0 * t.Ec[0] - t.Ec[1];
      std::printf(" %3d%18.10lf%15.10lf%13.8lf%13.8lf%9.1lf\n", i, energy[0], i == 0 ? 0.0 : energy[0] - eprev, gmax,
                  limit, seconds);
      std::fflush(stdout);
      eprev = energy[0];
    }
    if (done != 0) break;
    XOSDF(t, x.data());
    if (master && (i == it - 2 || gmax <= convergence)) {
      done = 1;
      met = gmax <= convergence;
    }
    mpi_message(&done, 1, kMsgInt32, 0, 'b');
  }
  if (master) {
    // Exhausted without meeting the threshold, or a single pass that never
    // evaluated its step.
    if (it > 0 && !met) std::printf(" no convergence!\n");
    // The dispatcher passes no energy of an unconverged SCF on as a result.
    if (disk_inquire(hf::kScfConverged) != 0) disk_write_int32(hf::kScfConverged, it > 0 && !met ? 0 : 1);
    std::printf(" E[M] = %18.10lf  E[T] = %18.10lf\n", t.E[0], t.E[1]);
    std::fflush(stdout);
    if (it > 0) {
      disk_free(kso::kOsHistory);
      disk_free(kso::kOsStep);
      disk_free(kso::kOsGradient);
    }
  }
  WOSDF(t);
  arena_free(t.grid);
  arena_free(t.fit);
  arena_free(t.basis);
  arena_free(t.mol);
  for (const char* name : {"Coulomb-type Integrals", "Grid Construction", "Numerical Integration", "Diagonalization",
                           "Matrix Multiply", "Plane Rotations"})
    timer(name, 'r');
  timer(kTimer, '+');
  return timer(kTimer, 'r');
}

void ExOSDFa(const FittedScfRecords& r, const char* gradient, double cut, const FunctionalDescriptor& functional,
             const double* field) {
  MoleculeBlock* mol = rdmol(1, r.molecule);
  BasisBlock* basis = rdbas(1, r.basis, mol);
  BasisBlock* fit = rdbas(1, r.fit, mol);
  GridBlock* grid = rdgrid(1, r.grid);
  const int n = basis->nbf, m = fit->nbf;
  const int64_t q = packed_size(n), g3 = 3 * int64_t{mol->natom};
  std::vector<double> G(g3, 0.0), D(4 * q, 0.0), W(q, 0.0), Dt(q, 0.0);
  std::vector<double> c(4 * int64_t{m}, 0.0), f(4 * int64_t{m}, 0.0), atd(m, 0.0);
  if (master) {
    disk_read(r.W, 0, W.data(), 8 * q);
    disk_read(r.Da, 0, D.data(), 8 * 2 * q);
    disk_read(r.Db, 0, D.data() + 2 * q, 8 * 2 * q);
    disk_read(r.da, 0, c.data(), 8 * 2 * int64_t{m});
    disk_read(r.db, 0, c.data() + 2 * m, 8 * 2 * int64_t{m});
    disk_read(r.fa, 0, f.data(), 8 * 2 * int64_t{m});
    disk_read(r.fb, 0, f.data() + 2 * m, 8 * 2 * int64_t{m});
    disk_read(r.atomic_d, 0, atd.data(), 8 * int64_t{m});
    copy(Dt.data(), D.data(), q);
    add(Dt.data(), D.data() + 2 * q, q, 1.0);
  }
  ExSTVm(mol, basis, r.ecp, Dt.data(), W.data(), G.data(), cut, field, 1, 1);
  timer("Coulomb-type Gradient", '0');
  // Determinant weights: 2 for M, -1 for T; the sets alpha M, alpha T, beta M, beta T.
  const double weight[4] = {2.0, -1.0, 2.0, -1.0};
  std::vector<double> x(4 * int64_t{m}, 0.0), y(4 * int64_t{m}, 0.0);
  if (master) {
    for (int k = 0; k < 4; ++k) scale(D.data() + k * q, q, weight[k]);
    for (int k = 0; k < 4; ++k) {
      const int det = k % 2;
      for (int p = 0; p < m; ++p) {
        const double half = 0.5 * (c[det * m + p] + c[(2 + det) * m + p]);
        y[k * int64_t{m} + p] = half - f[k * int64_t{m} + p];
        x[k * int64_t{m} + p] = weight[k] * c[k * int64_t{m} + p];
      }
    }
  }
  VabbxDDNN(G.data(), D.data(), f.data(), basis, fit, 4, 0.0, cut);
  VbbxDDN(G.data(), x.data(), y.data(), fit, 4, 0.0);
  timer("Coulomb-type Gradient", 'r');
  timer("Ex. - Corr.  Gradient", '0');
  // gridEax takes the two sets (M, T) of each spin.
  std::vector<double> gx(2 * g3, 0.0);
  gridEax(mol, fit, grid, c.data(), c.data() + 2 * m, atd.data(), gx.data(), functional, 2, 0, grid_turns());
  timer("Ex. - Corr.  Gradient", 'r');
  if (master) {
    for (int64_t k = 0; k < g3; ++k) G[k] += 2.0 * gx[k] - gx[g3 + k];
    disk_write(gradient, 0, G.data(), 8 * g3);
  }
  arena_free(grid);
  arena_free(fit);
  arena_free(basis);
  arena_free(mol);
}

namespace {

// "Cb", "eb": "Ca", "ea" with orbitals a (index nc) and b exchanged. Master.
void mixed_beta_orbitals(const FittedScfRecords& r, int nc, int n) {
  std::vector<double> C(int64_t{n} * n), e(n);
  disk_read(r.Ca, 0, C.data(), 8 * int64_t{n} * n);
  disk_read(r.ea, 0, e.data(), 8 * int64_t{n});
  std::swap_ranges(C.begin() + int64_t{nc} * n, C.begin() + int64_t{nc + 1} * n, C.begin() + int64_t{nc + 1} * n);
  std::swap(e[nc], e[nc + 1]);
  disk_write(r.Cb, 0, C.data(), 8 * int64_t{n} * n);
  disk_write(r.eb, 0, e.data(), 8 * int64_t{n});
}

}  // namespace

void OSDFT(const FittedScfRecords& r, const rec::ScfSettings& scf, const FunctionalDescriptor& functional,
           const double* field, const char* save, const char* print_keys, int hamiltonian, int level, int grid_adapt) {
  const int na = scf.na, nb = scf.nb;
  const int n = scf.nbf, iterations = scf.iterations[0];
  // Refusals before any work, one line each.
  if (hamiltonian != 0) not_available("the scalar-relativistic open-shell singlet model (\"four\"=%d)", hamiltonian);
  if (level > 1) stop_together(" theory OSDFT: no analytic second derivatives of the open-shell singlet model\n");
  if (na != nb)
    stop_together(" theory OSDFT: an open-shell singlet has as many alpha as beta electrons (here %d and %d)\n", na,
                  nb);
  if (na < 1 || n < na + 1)
    stop_together(" theory OSDFT: %d electron pairs in %d functions leave no two open orbitals\n", na, n);
  if (iterations < 1) stop_together(" theory OSDFT: \"$scf iterations\"=%d, at least 1 is needed\n", iterations);
  if (scf.nfit <= 0) stop_together(" theory OSDFT needs a fit basis: name one in $molecule as \"set = orbital&fit\"\n");
  double energy[7] = {0, 0, 0, 0, 0, 0, 0};
  EOSDFa(r, scf.convergence[0], functional, energy, scf.cutoffs[0], na, iterations, grid_adapt, field);
  // The dipole of the total density (the same in both determinants), so that
  // the report shows this state's and not an earlier evaluation's.
  double dipole[3] = {0.0, 0.0, 0.0};
  {
    MoleculeBlock* mol = rdmol(1, r.molecule);
    BasisBlock* basis = rdbas(1, r.basis, mol);
    const int64_t q = packed_size(basis->nbf);
    std::vector<double> Sxyz(3 * q, 0.0), D(2 * q, 0.0);
    SbbrNN(Sxyz.data(), basis, scf.cutoffs[0]);
    if (master) {
      disk_read(r.Da, 0, D.data(), 8 * q);
      disk_read(r.Db, 0, D.data() + q, 8 * q);
      add(D.data(), D.data() + q, q, 1.0);
      for (int c = 0; c < 3; ++c) {
        for (int a = 0; a < mol->natom; ++a) dipole[c] += mol->charge[a] * mol->xyz[3 * a + c];
        dipole[c] -= trace(D.data(), Sxyz.data() + c * q, basis->nbf, kStorePacked, kStorePacked);
      }
      // The dipole integrals as the other SCFs leave them (x, y, z packed),
      // for the molecular-basis-function block.
      disk_write(r.Sxyz, 0, Sxyz.data(), 8 * 3 * q);
    }
    arena_free(basis);
    arena_free(mol);
  }
  if (master) {
    disk_write(rec::kDipole, 0, dipole, sizeof dipole);
    disk_write(rec::kEnergy, 0, energy, 8);
    disk_write(ks::kESCF, 0, energy, 8);
    disk_write(ks::kEJ, 0, energy + 2, 8);
    disk_write(ks::kEx, 0, energy + 3, 8);
    disk_write(ks::kEc, 0, energy + 4, 8);
    saveCnn(save, r.Ca, r.Ca, r.ea, r.ea, n);
    // The molecular-basis-function tasks read the state as its determinant
    // M: alpha core + a, beta core + b (the state's total density), so the
    // beta set is the alpha one with a and b exchanged.
    if (level < 0) mixed_beta_orbitals(r, na - 1, n);
  }
  scfprint("OSDFT", print_keys);
  if (level >= 1) ExOSDFa(r, rec::kGradient, scf.cutoffs[0], functional, field);
}

}  // namespace qv
