// Kohn-Sham SCF with the fitted density.
//
// Model: each spin density D_s is fitted, x_s = A^-1 b_s with b_s,P =
// (P|ab) D_s,ab and A the Coulomb metric of the fit basis; EJ = 1/2 (b_a +
// b_b) . (x_a + x_b); the exchange-correlation energy is that of the fitted
// spin densities on the grid, with potential vectors w_s,P = dExc/dx_s,P;
// F_s = H + sum_P f_s,P (ab|P), f_s = x_a + x_b + A^-1 w_s, the exact
// derivative of the model energy with respect to D_s. With the scalar-
// relativistic Hamiltonian ("four"=1) S, H and the dipoles are the summed
// large- and small-component matrices, and the fitted density is that of
// both components (the small at weight 1/4, grad mu . grad nu); the grid
// terms see the fitted density as it stands.
//
// The orbitals are never taken from the whole Kohn-Sham matrix. Rotations
// between occupied column i and virtual column a by the angles x_(i,a)
// (element i nv + a of the step, nv virtual columns) move them; the step
// comes from a BFGS inverse Hessian that starts from 1/(e_a - e_i + s), or,
// for procedure 2, from Newton's equations solved in a subspace of
// preconditioned residuals with a restricted step, the response on the
// coarse grid until a step lowers the gradient on the fine grid by less than
// half (a soft mode the coarse grid bends, as the pi hole of a linear
// radical), on the fine grid from then on; a step along negative curvature
// that raised the energy is taken back and tried shorter (kRise). The
// occupied and virtual blocks are diagonalised only at k = 0 and at the end,
// which leaves the density as it is. With one set of orbitals and Na > Nb the parameters are
// the closed-open, closed-virtual and open-virtual blocks (gradients from
// Fb, Fa + Fb and Fa).
//
// The grid starts at the coarse accuracy unless the last SCF ended close to
// convergence, and is rebuilt once at the final accuracy when the gradient
// falls below the coarse accuracy or the iterations near their limit; the
// SCF reports convergence only on the fine grid.
//
// The master holds the matrices between steps and takes every decision; the
// integrals, the grid work, the products and the eigensolver are shared;
// the flags that steer the loop are broadcast each pass.
// Tests: tests/decks/dft/ks_*.in, tests/decks/dft/ks_scf_identities.py, tests/decks/dft/four_ks_checks.py.
#include "dft/ks_scf/fitted_scf.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "dft/grids/fitted_grid.hpp"
#include "dft/grids/fitted_xc.hpp"
#include "dft/grids/grid_record.hpp"
#include "dft/ks_scf/fitted_equations.hpp"
#include "integrals/one_electron/ecp_matrices.hpp"
#include "integrals/one_electron/four_component_matrices.hpp"
#include "integrals/one_electron/nuclear_attraction.hpp"
#include "integrals/one_electron/nuclear_repulsion.hpp"
#include "integrals/one_electron/overlap_matrices.hpp"
#include "integrals/two_electron/fit_coulomb_matrices.hpp"
#include "integrals/two_electron/fit_metric.hpp"
#include "integrals/two_electron/fit_shift_note.hpp"
#include "integrals/two_electron/fit_vectors.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/ecp_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/factorisation.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/rotation_diag.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "runtime/timer.hpp"
#include "scf/kernels/records.hpp"

namespace qv {

namespace {

constexpr const char* kScfTimer = "SCF Equations";
constexpr const char* kTimers[] = {"One-Electron Integrals", "Inversion of V-Matrix", "Orthogonalize",
                                   "Coulomb-type Integrals", "Grid Construction",     "Numerical Integration",
                                   "Diagonalize",            "Matrix Multiply",       "Rotate"};

enum class Spin { kClosed, kOpen, kUnrestricted };

// One block of rotation parameters: the nv "virtual" columns from v0 and the
// no "occupied" columns from o0 of orbital set `set` (0 alpha, 1 beta); its
// gradient is C_v^T F C_o with F = Fa (fock 0), Fb (1) or Fa + Fb (2).
struct Block {
  int set, v0, nv, o0, no, fock;
  double precondition;  // factor on 1/(e_a - e_i + s)
  double weight;        // factor on |g| in the largest gradient
  int64_t at;           // first parameter
  int64_t size() const { return int64_t{nv} * no; }
};

// A range of columns diagonalised together (canonicalisation).
struct Range {
  int set, first, count;
};

struct Model {
  int n = 0, m = 0, na = 0, nb = 0;
  int64_t q = 0;
  Spin spin = Spin::kClosed;
  bool closed() const { return spin == Spin::kClosed; }
  std::vector<Block> blocks;
  std::vector<Range> ranges;
  int64_t r = 0;
};

Model model(int n, int m, int na, int nb, int restricted) {
  Model s;
  s.n = n;
  s.m = m;
  s.na = na;
  s.nb = nb;
  s.q = packed_size(n);
  s.spin = restricted == 0 ? Spin::kUnrestricted : na == nb ? Spin::kClosed : Spin::kOpen;
  auto add = [&s](Block b) {
    b.at = s.r;
    s.r += b.size();
    s.blocks.push_back(b);
  };
  switch (s.spin) {
    case Spin::kClosed:
      add({0, na, n - na, 0, na, 0, 1.0, 1.0, 0});
      s.ranges = {{0, 0, na}, {0, na, n - na}};
      break;
    case Spin::kUnrestricted:
      add({0, na, n - na, 0, na, 0, 1.0, 1.0, 0});
      add({1, nb, n - nb, 0, nb, 1, 1.0, 1.0, 0});
      s.ranges = {{0, 0, na}, {0, na, n - na}, {1, 0, nb}, {1, nb, n - nb}};
      break;
    case Spin::kOpen:
      add({0, nb, na - nb, 0, nb, 1, 1.0, 1.0, 0});
      add({0, na, n - na, 0, nb, 2, 0.5, 0.5, 0});
      add({0, na, n - na, nb, na - nb, 0, 1.0, 1.0, 0});
      s.ranges = {{0, 0, nb}, {0, nb, na - nb}, {0, na, n - na}};
      break;
  }
  return s;
}

// The per-atom core potentials on every process, or null.
EcpEntry* read_potentials(const char* ecp, int natom) {
  if (ecp == nullptr || natom <= 0) return nullptr;
  EcpEntry* entries = arena_alloc<EcpEntry>(natom);
  const int64_t bytes = static_cast<int64_t>(sizeof(EcpEntry)) * natom;
  if (master) disk_read(ecp, 0, entries, bytes);
  mpi_message(entries, bytes, kMsgChar, 0, 'b');
  const bool kinetic = entries[0].kind < 0;
  bool any = false;
  for (int a = 0; a < natom; ++a) any = any || (kinetic ? entries[a].nlocal > 0 : entries[a].ncore > 0);
  if (any) return entries;
  arena_free(entries);
  return nullptr;
}

double largest(const double* x, int64_t n) {
  double v = 0.0;
  for (int64_t i = 0; i < n; ++i) v = std::max(v, std::fabs(x[i]));
  return v;
}

bool nonzero(const double* f) { return !(f[0] == 0.0 && f[1] == 0.0 && f[2] == 0.0); }

void put(const char* name, const double* x, int64_t count) {
  if (master) disk_write(name, 0, x, 8 * count);
}

// Everything the iterations carry (every process holds the arrays; the
// master's contents count).
struct State {
  const Model& s;
  const FittedScfRecords& r;
  FunctionalDescriptor functional;
  MoleculeBlock* mol = nullptr;
  BasisBlock* basis = nullptr;
  BasisBlock* fit = nullptr;
  GridBlock* grid = nullptr;
  int invert = 2, hamiltonian = 0, procedure = 1, diagm = 2, iterations = 64, inner = 16, d1small = 0;
  int32_t response_fine = 0;  // the second-order response on the fine grid (see slow_newton)
  double vcut[2] = {0.0, 0.0}, cut[2] = {0.0, 0.0}, conv = 1e-6, xmax = 0.25, gapshift = 0.25;
  // The second-order step's trust radius (at most xmax; see kRise), the
  // energy change its quadratic model predicts (Eh) and whether the model
  // had negative curvature (the radius alone set the step's length).
  double radius = 0.25, predicted = 0.0;
  int32_t negative = 0;
  std::vector<double> H, S, Sxyz, Fa, Fb, Da, Db, D;
  std::vector<double> C[2], e[2];
  std::vector<double> invA;
  std::vector<double> ba, xa, wa, fa;  // two vectors each: alpha, beta
  std::vector<double> weights, weights1;
  std::vector<double> Fmo[2];  // C^T Fa C, C^T Fb C (second-order procedure)
  std::vector<double> g, h, x;
  double enn = 0.0, e1 = 0.0, ej = 0.0, exc[3] = {0.0, 0.0, 0.0}, energy = 0.0;

  State(const Model& model, const FittedScfRecords& names) : s(model), r(names) {}
  int closed_flag() const { return s.closed() ? 1 : 0; }
  double* Cset(int set) { return C[s.spin == Spin::kUnrestricted ? set : 0].data(); }
  double* eset(int set) { return e[s.spin == Spin::kUnrestricted ? set : 0].data(); }
};

// Packed C_cols^T F C_cols over k columns from first.
void block_of(const double* F, const double* C, int n, int first, int k, double* out, double* work) {
  const double* Cc = C + int64_t{first} * n;
  multiply(F, Cc, work, n, n, k, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(Cc, work, out, k, n, k, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
}

// D = sum over k columns of C c c^T, packed.
void density(const double* C, int n, int k, double* D) {
  if (k > 0)
    multiply(C, C, D, n, k, n, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
  else if (master)
    clear(D, packed_size(n), 0.0);
}

void form_densities(State& t) {
  const Model& s = t.s;
  density(t.C[0].data(), s.n, s.na, t.Da.data());
  switch (s.spin) {
    case Spin::kClosed:
      if (master) copy(t.Db.data(), t.Da.data(), s.q);
      break;
    case Spin::kOpen:
      density(t.C[0].data(), s.n, s.nb, t.Db.data());
      break;
    case Spin::kUnrestricted:
      density(t.C[1].data(), s.n, s.nb, t.Db.data());
      break;
  }
  if (master) {
    for (int64_t k = 0; k < s.q; ++k) t.D[k] = t.Da[k] + t.Db[k];
    put(t.r.Da, t.Da.data(), s.q);
    put(t.r.Db, t.Db.data(), s.q);
    put(t.r.D, t.D.data(), s.q);
    t.e1 = trace(t.H.data(), t.D.data(), s.n, kStorePacked, kStorePacked);
  }
}

// b_s, x_s = A^-1 b_s and EJ.
void coulomb_fit(State& t) {
  const Model& s = t.s;
  std::vector<double> dens(2 * s.q);
  if (master) {
    copy(dens.data(), t.Da.data(), s.q);
    copy(dens.data() + s.q, t.Db.data(), s.q);
  }
  const int nd = s.closed() ? 1 : 2;
  if (t.hamiltonian != 0)
    V4abbNN(dens.data(), t.ba.data(), t.basis, t.fit, nd, 1, t.cut[0]);
  else
    VabbNN(dens.data(), t.ba.data(), t.basis, t.fit, nd, 0.0, t.cut[0]);
  if (!master) return;
  if (s.closed()) copy(t.ba.data() + s.m, t.ba.data(), s.m);
  dfeqn(t.invA.data(), t.xa.data(), t.ba.data(), s.m, 2, t.invert, t.vcut[0]);
  double sum = 0.0;
  for (int64_t p = 0; p < s.m; ++p) sum += (t.ba[p] + t.ba[s.m + p]) * (t.xa[p] + t.xa[s.m + p]);
  t.ej = 0.5 * sum;
}

// New grid (rebuild), weights, the exchange-correlation vectors and the fits f_s.
void exchange_correlation(State& t, int k, int& rebuild, int& fine) {
  const Model& s = t.s;
  mpi_message(&rebuild, 1, kMsgInt32, 0, 'b');
  mpi_message(&fine, 1, kMsgInt32, 0, 'b');
  std::vector<double> atd(s.m);
  if (master) disk_read(t.r.atomic_d, 0, atd.data(), 8 * int64_t{s.m});
  if (rebuild) {
    gridKa(t.mol, t.fit, t.grid, t.xa.data(), t.xa.data() + s.m, atd.data(), t.functional, t.closed_flag(), fine);
    if (master) {
      wrgrid(t.r.grid, t.grid);
      std::printf(" grid: %8d  %3d\n", t.grid->ngrid[0], t.grid->maxdeg[0]);
      std::fflush(stdout);
    }
  }
  if (k == 0 || rebuild) {
    if (t.procedure == 2) {
      t.weights1.assign(std::max(t.grid->ngrid[1], 1), 0.0);
      gridWa(t.mol, t.fit, t.grid, t.weights1.data(), nullptr, atd.data(), 0);
      put(t.r.grid_w1, t.weights1.data(), t.grid->ngrid[1]);
    }
    t.weights.assign(std::max(t.grid->ngrid[0], 1), 0.0);
    gridWa(t.mol, t.fit, t.grid, t.weights.data(), nullptr, atd.data(), 1);
    put(t.r.grid_w, t.weights.data(), t.grid->ngrid[0]);
  }
  double ee[3] = {0.0, 0.0, 0.0};
  gridVa(t.mol, t.fit, t.grid, t.weights.data(), t.xa.data(), t.xa.data() + s.m, t.wa.data(), t.wa.data() + s.m, ee,
         t.functional, 1, t.closed_flag(), 1);
  if (!master) return;
  if (s.closed()) copy(t.wa.data() + s.m, t.wa.data(), s.m);
  for (int c = 0; c < 3; ++c) t.exc[c] = ee[c];
  dfeqn(t.invA.data(), t.wa.data(), t.wa.data(), s.m, 2, t.invert, t.vcut[0]);
  for (int64_t p = 0; p < s.m; ++p) {
    const double xt = t.xa[p] + t.xa[s.m + p];
    t.fa[p] = t.wa[p] + xt;
    t.fa[s.m + p] = t.wa[s.m + p] + xt;
  }
  std::vector<double> d(s.m);
  for (int64_t p = 0; p < s.m; ++p) d[p] = t.xa[p] + t.xa[s.m + p];
  put(t.r.da, t.xa.data(), s.m);
  put(t.r.db, t.xa.data() + s.m, s.m);
  put(t.r.d, d.data(), s.m);
  put(t.r.fa, t.fa.data(), s.m);
  put(t.r.fb, t.fa.data() + s.m, s.m);
}

void kohn_sham_matrices(State& t, int32_t* counts) {
  const Model& s = t.s;
  const int nf = s.closed() ? 1 : 2;
  std::vector<double> F(nf * s.q);
  if (master)
    for (int f = 0; f < nf; ++f) copy(F.data() + f * s.q, t.H.data(), s.q);
  if (t.hamiltonian != 0)
    V4bbaNN(F.data(), t.fa.data(), t.basis, t.fit, nf, 1, t.cut[0]);
  else
    VbbaNN(F.data(), t.fa.data(), t.basis, t.fit, nf, 0.0, t.cut[0]);
  if (!master) return;
  copy(t.Fa.data(), F.data(), s.q);
  copy(t.Fb.data(), F.data() + (nf - 1) * s.q, s.q);
  put(t.r.Fa, t.Fa.data(), s.q);
  put(t.r.Fb, t.Fb.data(), s.q);
  ++counts[0];
  t.energy = t.enn + t.e1 + t.ej + t.exc[0] + t.exc[1] + t.exc[2];
}

// The Kohn-Sham matrix whose blocks set the orbital energies of a range:
// (Fa + Fb)/2 for one set of open-shell orbitals.
std::vector<double> range_matrix(const State& t, int set) {
  if (t.s.spin == Spin::kOpen) {
    std::vector<double> F(t.s.q);
    if (master)
      for (int64_t k = 0; k < t.s.q; ++k) F[k] = 0.5 * (t.Fa[k] + t.Fb[k]);
    return F;
  }
  return set == 0 ? t.Fa : t.Fb;
}

// Step 14: the blocks of every range in the current orbitals; canonical:
// diagonalised with the orbitals rotated; the orbital energies written.
void orbital_blocks(State& t, bool canonical) {
  const Model& s = t.s;
  const int n = s.n;
  std::vector<double> work(int64_t{n} * n), V(int64_t{n} * n), w(n), P(s.q);
  const int sets = s.spin == Spin::kUnrestricted ? 2 : 1;
  for (int set = 0; set < sets; ++set) {
    const std::vector<double> F = range_matrix(t, set);
    double* C = t.Cset(set);
    double* e = t.eset(set);
    for (const Range& rg : s.ranges) {
      if (rg.set != set || rg.count <= 0) continue;
      block_of(F.data(), C, n, rg.first, rg.count, P.data(), work.data());
      if (canonical) {
        diagonalize(P.data(), V.data(), w.data(), rg.count);
        double* Cr = C + int64_t{rg.first} * n;
        multiply(Cr, V.data(), work.data(), n, rg.count, rg.count, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
        if (master) {
          copy(Cr, work.data(), int64_t{n} * rg.count);
          copy(e + rg.first, w.data(), rg.count);
        }
      } else if (master) {
        for (int i = 0; i < rg.count; ++i) e[rg.first + i] = P[packed_size(i) + i];
      }
    }
  }
  if (!master) return;
  const int64_t nn = int64_t{n} * n;
  if (canonical) {
    disk_write(t.r.Ca, 0, t.C[0].data(), 8 * nn);
    if (s.spin != Spin::kClosed) disk_write(t.r.Cb, 0, t.Cset(1), 8 * nn);
  }
  disk_write(t.r.ea, 0, t.e[0].data(), 8 * int64_t{n});
  if (s.spin != Spin::kClosed) disk_write(t.r.eb, 0, t.eset(1), 8 * int64_t{n});
}

bool canonical_now(int diagm, int k, bool end, int procedure) {
  if (diagm <= 0) return false;
  if (diagm == 1) return k == 0 && !end;
  if (end) return true;
  return k == 0 || (diagm >= 3 && procedure == 2);
}

// Step 16: h = 1/(e_a - e_i + s) per block, s lifting a gap below gapshift.
void preconditioner(State& t) {
  if (!master) return;
  for (const Block& b : t.s.blocks) {
    const double* e = t.eset(b.set);
    if (b.nv == 0 || b.no == 0) continue;
    double lo = e[b.v0], hi = e[b.o0];
    for (int a = 0; a < b.nv; ++a) lo = std::min(lo, e[b.v0 + a]);
    for (int i = 0; i < b.no; ++i) hi = std::max(hi, e[b.o0 + i]);
    const double shift = std::max(0.0, t.gapshift - (lo - hi));
    for (int i = 0; i < b.no; ++i)
      for (int a = 0; a < b.nv; ++a)
        t.h[b.at + int64_t{i} * b.nv + a] = b.precondition / (e[b.v0 + a] - e[b.o0 + i] + shift);
  }
}

// Step 17: g per block and the largest weighted element.
double orbital_gradient(State& t) {
  const Model& s = t.s;
  const int n = s.n;
  std::vector<double> work(int64_t{n} * n), F(s.q);
  double gmax = 0.0;
  for (const Block& b : s.blocks) {
    if (master) {
      if (b.fock == 0) copy(F.data(), t.Fa.data(), s.q);
      if (b.fock == 1) copy(F.data(), t.Fb.data(), s.q);
      if (b.fock == 2)
        for (int64_t k = 0; k < s.q; ++k) F[k] = t.Fa[k] + t.Fb[k];
    }
    if (b.size() == 0) continue;
    const double* C = t.Cset(b.set);
    multiply(F.data(), C + int64_t{b.o0} * n, work.data(), n, n, b.no, 1.0, 0.0, kStorePacked, kStoreFull,
             kStoreFull);
    multiply(C + int64_t{b.v0} * n, work.data(), t.g.data() + b.at, b.nv, n, b.no, 1.0, 0.0, kStoreTransposed,
             kStoreFull, kStoreFull);
    if (master) gmax = std::max(gmax, b.weight * largest(t.g.data() + b.at, b.size()));
  }
  return gmax;
}

// Step 18: the BFGS step (master). pairs: (u_j, v_j) one after another.
struct QuasiNewton {
  std::vector<double> pairs, gprev, hgprev, step;
  int p = 0;
};

void quasi_newton_step(State& t, QuasiNewton& qn, int k, int rebuild) {
  const int64_t r = t.s.r;
  double* x = t.x.data();
  const double* g = t.g.data();
  auto apply = [&](const double* u, const double* v) {
    const double a = dot(u, g, r) + dot(v, g, r), b = dot(u, g, r);
    add(x, u, r, a);
    add(x, v, r, b);
  };
  muln(x, t.h.data(), g, r);
  for (int j = 0; j < qn.p; ++j) apply(qn.pairs.data() + 2 * j * r, qn.pairs.data() + (2 * j + 1) * r);
  if (k > 0 && rebuild == 0 && k + 1 < t.iterations && qn.p < t.iterations) {
    std::vector<double> dg(r), dx(r);
    for (int64_t i = 0; i < r; ++i) {
      dg[i] = qn.gprev[i] - g[i];
      dx[i] = qn.hgprev[i] - x[i];
    }
    const double sdg = dot(qn.step.data(), dg.data(), r);
    if (sdg != 0.0) {
      const double c = -1.0 / sdg;
      const double tt = c * (c * dot(dx.data(), dg.data(), r) + 1.0);
      if (tt > 0.0) {
        double* u = qn.pairs.data() + 2 * qn.p * r;
        double* v = u + r;
        const double st = std::sqrt(tt);
        for (int64_t i = 0; i < r; ++i) {
          u[i] = st * qn.step[i];
          v[i] = (c / st) * dx[i];
        }
        ++qn.p;
        apply(u, v);
      }
    }
  }
  copy(qn.gprev.data(), g, r);
  copy(qn.hgprev.data(), x, r);
  scale(x, r, -1.0);
  const double big = largest(x, r);
  if (big > t.xmax) scale(x, r, t.xmax / big);
  copy(qn.step.data(), x, r);
}

// Step 20: the rotations of the step, block by block.
void rotate_orbitals(State& t) {
  const int n = t.s.n;
  timer("Rotate", '-');
  for (const Block& b : t.s.blocks) {
    if (b.size() == 0) continue;
    double* C = t.Cset(b.set);
    rotate(C + int64_t{b.v0} * n, C + int64_t{b.o0} * n, t.x.data() + b.at, n, b.nv, b.no);
  }
  timer("Rotate", '+');
  if (!master) return;
  const int64_t nn = int64_t{n} * n;
  disk_write(t.r.Ca, 0, t.C[0].data(), 8 * nn);
  if (!t.s.closed()) disk_write(t.r.Cb, 0, t.Cset(1), 8 * nn);
}

// The Kohn-Sham matrices in the current orbitals, full, for the
// second-order procedure: Fmo[s] = C_s^T F_s C_s (one set of orbitals: both
// in it).
void orbital_fock(State& t) {
  const int n = t.s.n;
  std::vector<double> work(int64_t{n} * n);
  for (int spin = 0; spin < 2; ++spin) {
    t.Fmo[spin].assign(int64_t{n} * n, 0.0);
    const double* C = t.Cset(spin);
    multiply(spin == 0 ? t.Fa.data() : t.Fb.data(), C, work.data(), n, n, n, 1.0, 0.0, kStorePacked, kStoreFull,
             kStoreFull);
    multiply(C, work.data(), t.Fmo[spin].data(), n, n, n, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  }
}

// The change of the gradient along the rotations b: with dC = C K (K
// antisymmetric, K(a, i) = b_(i,a)), sigma = C_v^T F1 C_o + (K^T Fmo +
// Fmo K)_(v,o) per block, F1 the response of the fitted Kohn-Sham matrix
// to the change of the densities and Fmo that of the block's gradient.
void hessian_product(State& t, const double* b, double* sigma, int32_t* counts) {
  const Model& s = t.s;
  const int n = s.n, nd = s.closed() ? 1 : 2;
  const int64_t nn = int64_t{n} * n;
  const int sets = s.spin == Spin::kUnrestricted ? 2 : 1;
  std::vector<double> K(sets * nn, 0.0), dC(sets * nn), D1(2 * s.q), work(nn);
  if (master)
    for (const Block& blk : s.blocks) {
      double* k = K.data() + blk.set * nn;
      for (int i = 0; i < blk.no; ++i)
        for (int a = 0; a < blk.nv; ++a) {
          const double x = b[blk.at + int64_t{i} * blk.nv + a];
          k[int64_t{blk.o0 + i} * n + blk.v0 + a] = x;
          k[int64_t{blk.v0 + a} * n + blk.o0 + i] = -x;
        }
    }
  for (int set = 0; set < sets; ++set)
    multiply(t.Cset(set), K.data() + set * nn, dC.data() + set * nn, n, n, n, 1.0, 0.0, kStoreFull, kStoreFull,
             kStoreFull);
  // D1_s = sum over the occupied columns of dc c^T + c dc^T.
  for (int spin = 0; spin < nd; ++spin) {
    const int set = s.spin == Spin::kUnrestricted ? spin : 0;
    const int occ = spin == 0 ? s.na : s.nb;
    if (occ > 0)
      multiply(dC.data() + set * nn, t.Cset(set), work.data(), n, occ, n, 1.0, 0.0, kStoreFull, kStoreTransposed,
               kStoreFull);
    if (master) {
      double* d = D1.data() + spin * s.q;
      for (int64_t i = 0; i < n; ++i)
        for (int64_t j = 0; j <= i; ++j) d[packed_size(i) + j] = occ > 0 ? work[j * n + i] + work[i * n + j] : 0.0;
    }
  }
  std::vector<double> b1(2 * s.m), x1(2 * s.m), w1(2 * s.m), f1(2 * s.m);
  // The first-order densities keep their small components only on request.
  const bool small = t.hamiltonian != 0 && t.d1small != 0;
  if (small)
    V4abbNN(D1.data(), b1.data(), t.basis, t.fit, nd, 1, t.cut[1]);
  else
    VabbNN(D1.data(), b1.data(), t.basis, t.fit, nd, 0.0, t.cut[1]);
  if (master) {
    if (s.closed()) copy(b1.data() + s.m, b1.data(), s.m);
    dfeqn(t.invA.data(), x1.data(), b1.data(), s.m, 2, t.invert, t.vcut[1]);
  }
  const double* w = t.response_fine != 0 ? t.weights.data() : t.weights1.data();
  gridV1a(t.mol, t.fit, t.grid, w, t.xa.data(), t.xa.data() + s.m, x1.data(), x1.data() + s.m, w1.data(),
          w1.data() + s.m, t.functional, 1, 1, t.closed_flag(), t.response_fine);
  if (master) {
    if (s.closed()) copy(w1.data() + s.m, w1.data(), s.m);
    dfeqn(t.invA.data(), w1.data(), w1.data(), s.m, 2, t.invert, t.vcut[1]);
    for (int64_t p = 0; p < s.m; ++p) {
      const double xt = x1[p] + x1[s.m + p];
      f1[p] = w1[p] + xt;
      f1[s.m + p] = w1[s.m + p] + xt;
    }
  }
  std::vector<double> F1(2 * s.q, 0.0);
  if (small)
    V4bbaNN(F1.data(), f1.data(), t.basis, t.fit, nd, 1, t.cut[1]);
  else
    VbbaNN(F1.data(), f1.data(), t.basis, t.fit, nd, 0.0, t.cut[1]);
  if (master) {
    if (s.closed()) copy(F1.data() + s.q, F1.data(), s.q);
    ++counts[1];
  }
  std::vector<double> F(s.q), Fm(nn), M(nn);
  for (const Block& blk : s.blocks) {
    const double* C = t.Cset(blk.set);
    if (master) {
      for (int64_t k = 0; k < s.q; ++k)
        F[k] = blk.fock == 0 ? F1[k] : blk.fock == 1 ? F1[s.q + k] : F1[k] + F1[s.q + k];
      for (int64_t k = 0; k < nn; ++k)
        Fm[k] = blk.fock == 0 ? t.Fmo[0][k] : blk.fock == 1 ? t.Fmo[1][k] : t.Fmo[0][k] + t.Fmo[1][k];
    }
    multiply(F.data(), C + int64_t{blk.o0} * n, work.data(), n, n, blk.no, 1.0, 0.0, kStorePacked, kStoreFull,
             kStoreFull);
    multiply(C + int64_t{blk.v0} * n, work.data(), sigma + blk.at, blk.nv, n, blk.no, 1.0, 0.0, kStoreTransposed,
             kStoreFull, kStoreFull);
    const double* k = K.data() + blk.set * nn;
    multiply(k, Fm.data(), M.data(), n, n, n, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
    multiply(Fm.data(), k, M.data(), n, n, n, 1.0, 1.0, kStoreFull, kStoreFull, kStoreFull);
    if (master)
      for (int i = 0; i < blk.no; ++i)
        for (int a = 0; a < blk.nv; ++a)
          sigma[blk.at + int64_t{i} * blk.nv + a] += M[int64_t{blk.o0 + i} * n + blk.v0 + a];
  }
}

// A Newton step on the coarse-grid response that lowered the gradient on an
// unchanged fine grid, but by less than half: the coarse grid's curvature is
// wrong along a soft mode (the pi hole of a linear radical turning about the
// axis, flat but for the grid), and the iterations would only creep. A
// gradient that grows is left to the restricted step.
constexpr double kSlowNewton = 0.5;

bool slow_newton(int k, int rebuild, int fine, double gmax, double gprev) {
  return k > 0 && rebuild == 0 && fine != 0 && gmax < gprev && gmax > kSlowNewton * gprev;
}

// A second-order step along negative curvature, on an unchanged grid, that
// raised the energy by more than this (Eh) is taken back and tried again at
// half its length. Such a step's length is the radius's, not the model's.
// Along the turn of a Pi^3 hole (HF+, its axis off the grid's) the fine
// grid's energy wiggles by 1e-6 Eh within 0.2 rad, with negative curvature
// between the wiggles' minima: the steps went to the radius there and over
// the next minimum, up and back by 8e-7 Eh for 300 passes. The fitted energy
// on one grid repeats to 1e-12 Eh. A step of positive curvature is the
// model's own and is kept (the first on the fine response rises by up to
// 4e-6 Eh in OH and the next mends it).
constexpr double kRise = 1e-9;

// A step whose energy change came within this fraction of the model's
// prediction doubles a radius that was cut, up to xmax.
constexpr double kTrusted = 0.75;

// The pass's status when its step was taken back (1 converged, -1 at the limit).
constexpr int32_t kTakenBack = 2;

// Steps 23 to 30: Newton's equations in the subspace of preconditioned
// residuals, the step bounded by the trust radius. Returns max|res| of the
// last step.
double second_order_step(State& t, double gmax, int32_t* counts) {
  const int64_t r = t.s.r;
  const int mmax = std::max(t.inner, 1);
  timer("scf x", '0');
  timer("scf x", '-');
  const double tol1 = std::max(std::min(gmax * gmax, 0.01), 0.5 * t.conv), tol2 = gmax / 8.0;
  std::vector<double> B((mmax + 1) * r), Sg((mmax + 1) * r), res(r);
  std::vector<double> G(mmax + 1), Smat((mmax + 1) * (mmax + 2) / 2), U((mmax + 1) * (mmax + 1)), eS(mmax + 1);
  std::vector<double> Sw(Smat.size()), gt(mmax + 1), delta(mmax + 1), c(mmax + 1);
  double resmax = 0.0;
  if (master) {
    muln(B.data(), t.h.data(), t.g.data(), r);
    const double nrm = std::sqrt(dot(B.data(), B.data(), r));
    if (nrm > 0.0) scale(B.data(), r, 1.0 / nrm);
  }
  for (int j = 0; j < mmax; ++j) {
    mpi_message(B.data() + j * r, r, kMsgDouble, 0, 'b');
    hessian_product(t, B.data() + j * r, Sg.data() + j * r, counts);
    int32_t done = 0;
    const double seconds = timer("scf x", 'x');
    if (master) {
      const int nsub = j + 1;
      for (int i = 0; i < nsub; ++i) G[i] = dot(B.data() + i * r, t.g.data(), r);
      for (int l = 0; l < nsub; ++l)
        for (int i = 0; i <= l; ++i) {
          // Symmetrised: the products are symmetric only to the accuracy of the response.
          Smat[packed_size(l) + i] =
              0.5 * (dot(B.data() + i * r, Sg.data() + l * r, r) + dot(B.data() + l * r, Sg.data() + i * r, r));
        }
      copy(Sw.data(), Smat.data(), packed_size(nsub));
      jacdiag(Sw.data(), U.data(), eS.data(), nsub, 0);
      for (int i = 0; i < nsub; ++i) gt[i] = dot(U.data() + i * nsub, G.data(), nsub);
      double mu = 0.0, change = 0.0;
      rstep(delta.data(), gt.data(), eS.data(), &mu, &change, nsub, t.radius);
      // The gradient is half the energy's (one spin's Fock matrix).
      t.predicted = 2.0 * change;
      t.negative = eS[0] < 0.0 ? 1 : 0;
      clear(c.data(), nsub, 0.0);
      for (int i = 0; i < nsub; ++i) add(c.data(), U.data() + i * nsub, nsub, delta[i]);
      clear(t.x.data(), r, 0.0);
      copy(res.data(), t.g.data(), r);
      for (int i = 0; i < nsub; ++i) {
        add(t.x.data(), B.data() + i * r, r, c[i]);
        add(res.data(), Sg.data() + i * r, r, c[i]);
      }
      add(res.data(), t.x.data(), r, mu);
      resmax = largest(res.data(), r);
      double* bn = B.data() + (j + 1) * r;
      muln(bn, t.h.data(), res.data(), r);
      double nrm = std::sqrt(dot(bn, bn, r));
      if (nrm > 0.0) scale(bn, r, 1.0 / nrm);
      for (int i = 0; i <= j; ++i) add(bn, B.data() + i * r, r, -dot(B.data() + i * r, bn, r));
      const double bmax = largest(bn, r);
      nrm = std::sqrt(dot(bn, bn, r));
      if (nrm > 0.0) scale(bn, r, 1.0 / nrm);
      const bool positive = eS[0] > 0.0;
      done = resmax <= (positive ? tol1 : tol2) || bmax <= tol1 ? 1 : 0;
      std::printf("     %3d", j + 1);
      if (positive)
        std::printf("%31s", "");
      else
        std::printf("          h = %10.5lf       ", eS[0]);
      std::printf(" %10.8lf %10.8lf %8.1lf\n", resmax, largest(t.x.data(), r), seconds);
      std::fflush(stdout);
    }
    mpi_message(&done, 1, kMsgInt32, 0, 'b');
    if (done) break;
  }
  timer("scf x", '+');
  return resmax;
}

// The orbitals before the last second-order step and their energy; checked:
// the step's energy stands on the grid of theirs.
struct Backup {
  std::vector<double> C[2];
  double energy = 0.0;
  int32_t checked = 0;
};

void keep_backup(const State& t, Backup& b) {
  if (!master) return;
  b.C[0] = t.C[0];
  b.C[1] = t.C[1];
  b.energy = t.energy;
}

// Master. A step of negative curvature that raised the energy by more than
// kRise is taken back (the orbitals restored, the radius halved to the
// step's length): true, and the pass is done again from the old orbitals.
// One whose energy change came close to the model's doubles a radius cut
// before.
bool step_taken_back(State& t, Backup& b) {
  const int64_t r = t.s.r;
  bool back = false;
  if (b.checked != 0) {
    const double rise = t.energy - b.energy;
    const double length = std::sqrt(dot(t.x.data(), t.x.data(), r));
    if (t.negative != 0 && rise > kRise) {
      back = true;
      t.radius = 0.5 * length;
      t.C[0] = b.C[0];
      t.C[1] = b.C[1];
      const int64_t nn = int64_t{t.s.n} * t.s.n;
      disk_write(t.r.Ca, 0, t.C[0].data(), 8 * nn);
      if (!t.s.closed()) disk_write(t.r.Cb, 0, t.Cset(1), 8 * nn);
      std::printf(" step taken back: the energy rose by %.3e; trust radius %.6lf\n", rise, t.radius);
      std::fflush(stdout);
    } else if (t.radius < t.xmax && rise <= kTrusted * t.predicted) {
      t.radius = std::min(2.0 * t.radius, t.xmax);
    }
  }
  b.checked = 0;
  return back;
}

// Step 32: W = -sum_s C_occ (C_occ^T F_s C_occ) C_occ^T.
void energy_weighted(State& t) {
  const Model& s = t.s;
  const int n = s.n;
  std::vector<double> W(s.q, 0.0), P(s.q), work(int64_t{n} * n), Y(int64_t{n} * n);
  auto term = [&](const double* F, const double* C, int k, double factor) {
    if (k <= 0) return;
    block_of(F, C, n, 0, k, P.data(), work.data());
    multiply(C, P.data(), Y.data(), n, k, k, 1.0, 0.0, kStoreFull, kStorePacked, kStoreFull);
    multiply(Y.data(), C, P.data(), n, k, n, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
    if (master) add(W.data(), P.data(), s.q, -factor);
  };
  if (s.closed()) {
    term(t.Fa.data(), t.C[0].data(), s.na, 2.0);
  } else {
    term(t.Fa.data(), t.C[0].data(), s.na, 1.0);
    term(t.Fb.data(), t.Cset(1), s.nb, 1.0);
  }
  put(t.r.W, W.data(), s.q);
}

}  // namespace

double DFSCF(const FittedScfRecords& r, const rec::ScfSettings& scf, const FunctionalDescriptor& functional,
             double* energy, double* dipole, const double* field, double* gmax_io, int32_t* counts, int grid_adapt,
             int hamiltonian, int turned) {
  timer(kScfTimer, '0');
  for (const char* name : kTimers) timer(name, '0');
  timer(kScfTimer, '-');
  // Only the scalar-relativistic selector 1 has this SCF (the driver sends
  // the four-component ones elsewhere).
  if (hamiltonian < 0 || hamiltonian > 1)
    stopf(" DFSCF: Hamiltonian selector \"four\"=%d is not 0 or 1\n", hamiltonian);
  MoleculeBlock* mol = rdmol(1, r.molecule);
  BasisBlock* basis = rdbas(1, r.basis, mol);
  BasisBlock* fit = rdbas(1, r.fit, mol);
  GridBlock* grid = rdgrid(1, r.grid);
  const Model s = model(basis->nbf, fit->nbf, scf.na, scf.nb, scf.restricted);
  State t(s, r);
  t.functional = functional;
  t.mol = mol;
  t.basis = basis;
  t.fit = fit;
  t.grid = grid;
  t.invert = scf.invert;
  t.hamiltonian = hamiltonian;
  t.d1small = scf.d1small;
  t.procedure = scf.procedure == 2 ? 2 : 1;
  t.diagm = scf.diagm;
  t.iterations = scf.iterations[0];
  t.inner = scf.iterations[1];
  t.vcut[0] = scf.fit_cutoffs[0];
  t.vcut[1] = scf.fit_cutoffs[1];
  t.cut[0] = scf.cutoffs[0];
  t.cut[1] = scf.cutoffs[1];
  t.conv = scf.convergence[0];
  t.xmax = scf.xmax;
  t.radius = scf.xmax;
  t.gapshift = scf.quarter;
  // A start turned to the field lies on the field's orientation of a level
  // whose turn is a soft mode, flat but for the field's F^2 term; the coarse
  // grid's curvature along it is off by more than that term, and Newton's
  // steps on the coarse response throw the level off and back (HF+ in 1e-3
  // au: the energy cycling by 5e-6 for 300 passes).
  t.response_fine = turned != 0 ? 1 : 0;

  const int n = s.n;
  const int64_t nn = int64_t{n} * n, q = s.q;
  int32_t fine = 0, rebuild = grid_adapt != 0 ? 1 : 0;
  const bool with_field = master && nonzero(field);
  if (master) {
    std::printf("\n SCF\n");
    fine = *gmax_io < 0.1 ? 1 : 0;
    t.enn = Enn(nullptr, nullptr, mol->xyz, mol->charge, mol->natom);
  }
  EcpEntry* ecp = hamiltonian == 0 ? read_potentials(r.ecp, mol->natom) : nullptr;
  const int kind = ecp != nullptr ? ecp[0].kind : 0;

  // One-electron part.
  t.H.assign(q, 0.0);
  t.S.assign(q, 0.0);
  t.Sxyz.assign(3 * q, 0.0);
  timer("One-Electron Integrals", '0');
  // Selector 1: the metric, kinetic, attraction and dipole matrices of the
  // large and small components summed (no core potentials).
  if (hamiltonian != 0) {
    S4bbNN(t.S.data(), basis, 1, t.cut[0]);
    T4bbNN(t.H.data(), basis, 1, t.cut[0]);
    V4bbqNN(t.H.data(), basis, mol, 1, t.cut[0]);
    S4bbrNN(t.Sxyz.data(), basis, 1, t.cut[0]);
  } else {
    SbbNN(t.S.data(), basis, t.cut[0]);
    TbbNN(t.H.data(), basis, t.cut[0]);
    VbbqNN(t.H.data(), basis, mol, t.cut[0]);
    if (kind < 0) TubbNN(t.H.data(), basis, ecp, t.cut[0]);
    SbbrNN(t.Sxyz.data(), basis, t.cut[0]);
  }
  put(r.S, t.S.data(), q);
  put(r.Sxyz, t.Sxyz.data(), 3 * q);
  if (with_field) {
    double nuclear[3] = {0.0, 0.0, 0.0};
    for (int a = 0; a < mol->natom; ++a)
      for (int c = 0; c < 3; ++c) nuclear[c] += mol->charge[a] * mol->xyz[3 * a + c];
    t.enn += dot(field, nuclear, 3);
    for (int c = 0; c < 3; ++c) add(t.H.data(), t.Sxyz.data() + c * q, q, -field[c]);
  }
  timer("One-Electron Integrals", 'r');
  if (kind > 0) {
    timer("ECP Integrals", '0');
    ECPNN(t.H.data(), basis, ecp, 0);
    ECLNN(t.H.data(), basis, ecp);
    timer("ECP Integrals", 'r');
  }
  put(r.H, t.H.data(), q);

  // The factorised metric.
  timer("Inversion of V-Matrix", '0');
  timer("Inversion of V-Matrix", '-');
  t.invA.assign(dfeqn_size(s.m, t.invert) + 1, 0.0);
  VbbNN(t.invA.data(), fit, -1, 0.0);
  if (master) {
    dfeqn_factor(t.invA.data(), s.m, t.invert);
    // The tridiagonal form lies behind the reduced triangle (dfeqn_factor).
    const double* tridiagonal = t.invA.data() + packed_size(s.m);
    if (t.invert != 0) note_fit_shift(tridiagonal, tridiagonal + s.m, s.m, t.invert, t.vcut[0]);
    disk_write(r.invA, 0, t.invA.data(), 8 * dfeqn_size(s.m, t.invert));
  }
  timer("Inversion of V-Matrix", '+');
  timer("Inversion of V-Matrix", 'r');

  // Orthonormal starting orbitals.
  timer("Orthogonalize", '0');
  t.C[0].assign(nn, 0.0);
  t.e[0].assign(n, 0.0);
  if (s.spin == Spin::kUnrestricted) {
    t.C[1].assign(nn, 0.0);
    t.e[1].assign(n, 0.0);
  }
  {
    std::vector<double> SC(nn);
    const int sets = s.spin == Spin::kUnrestricted ? 2 : 1;
    for (int set = 0; set < sets; ++set) {
      double* C = t.C[set].data();
      if (master) disk_read(set == 0 ? r.Ca : r.Cb, 0, C, 8 * nn);
      multiply(t.S.data(), C, SC.data(), n, n, n, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
      orthogonalize(C, SC.data(), n, n);
    }
    if (master) {
      disk_write(r.Ca, 0, t.C[0].data(), 8 * nn);
      disk_write(r.Cb, 0, t.Cset(1), 8 * nn);
    }
  }
  timer("Orthogonalize", 'r');

  t.Fa.assign(q, 0.0);
  t.Fb.assign(q, 0.0);
  t.Da.assign(q, 0.0);
  t.Db.assign(q, 0.0);
  t.D.assign(q, 0.0);
  t.ba.assign(2 * s.m, 0.0);
  t.xa.assign(2 * s.m, 0.0);
  t.wa.assign(2 * s.m, 0.0);
  t.fa.assign(2 * s.m, 0.0);
  t.g.assign(s.r + 1, 0.0);
  t.h.assign(s.r + 1, 0.0);
  t.x.assign(s.r + 1, 0.0);
  QuasiNewton qn;
  if (t.procedure != 2) {
    const int64_t L = std::max(t.iterations, 0);
    qn.pairs.assign(2 * L * s.r + 1, 0.0);
    qn.gprev.assign(s.r + 1, 0.0);
    qn.hgprev.assign(s.r + 1, 0.0);
    qn.step.assign(s.r + 1, 0.0);
  }
  if (master) {
    std::printf("\n  it          E            dE            g          x               t\n");
    std::fflush(stdout);
  }

  double eprev = 0.0, gmax = 0.0, gprev = 0.0;
  int32_t status = 0;
  Backup backup;
  for (int k = 0;; ++k) {
    form_densities(t);
    coulomb_fit(t);
    exchange_correlation(t, k, rebuild, fine);
    kohn_sham_matrices(t, counts);
    if (k == 0 || t.procedure == 2) orbital_blocks(t, canonical_now(t.diagm, k, false, t.procedure));
    if (k == 0) preconditioner(t);
    gmax = orbital_gradient(t);
    double stepmax = 0.0;
    if (master && t.procedure != 2) {
      quasi_newton_step(t, qn, k, rebuild);
      stepmax = largest(t.x.data(), s.r);
    }
    const double seconds = timer(kScfTimer, 'x');
    if (master) {
      status = gmax < t.conv && fine != 0 ? 1 : k + 1 >= t.iterations ? -1 : 0;
      const double de = k == 0 ? 0.0 : t.energy - eprev;
      if (t.procedure == 2)
        std::printf(" %3d %20.10lf %13.10lf %10.8lf %10s %8.1lf\n", k, t.energy, de, gmax, "", seconds);
      else
        std::printf(" %3d %20.10lf %13.10lf %10.8lf %10.8lf %8.1lf\n", k, t.energy, de, gmax, stepmax, seconds);
      if (status == 1) std::printf(" converged!\n");
      if (status == -1) std::printf(" no convergence!\n");
      // The dispatcher refuses to pass an unconverged energy on as a result.
      if (status != 0 && disk_inquire(hf::kScfConverged) != 0)
        disk_write_int32(hf::kScfConverged, status == 1 ? 1 : 0);
      std::fflush(stdout);
      eprev = t.energy;
      if (status == 0 && t.procedure == 2 && step_taken_back(t, backup)) status = kTakenBack;
    }
    mpi_message(&status, 1, kMsgInt32, 0, 'b');
    if (status == kTakenBack) continue;
    if (status != 0) break;
    double tlevel = gmax;
    if (t.procedure == 2) {
      if (master && t.response_fine == 0 && slow_newton(k, rebuild, fine, gmax, gprev)) {
        t.response_fine = 1;
        std::printf(" slow second-order steps: the response on the fine grid from here on\n");
        std::fflush(stdout);
      }
      mpi_message(&t.response_fine, 1, kMsgInt32, 0, 'b');
      gprev = gmax;
      orbital_fock(t);
      tlevel = second_order_step(t, gmax, counts);
      keep_backup(t, backup);
    }
    mpi_message(t.x.data(), s.r, kMsgDouble, 0, 'b');
    rotate_orbitals(t);
    if (master) {
      if (fine == 0) {
        if (grid->accuracy[1] > tlevel || k + 3 >= t.iterations) {
          fine = 1;
          rebuild = 1;
        } else {
          rebuild = 0;
        }
      } else {
        rebuild = 0;
      }
      backup.checked = t.procedure == 2 && rebuild == 0 ? 1 : 0;
    }
  }
  orbital_blocks(t, canonical_now(t.diagm, 0, true, t.procedure));
  energy_weighted(t);

  // Dipole and kinetic energy.
  std::vector<double> T(q, 0.0);
  if (hamiltonian != 0)
    T4bbNN(T.data(), basis, 1, t.cut[0]);
  else
    TbbNN(T.data(), basis, t.cut[0]);
  if (master) {
    for (int c = 0; c < 3; ++c) {
      double nuc = 0.0;
      for (int a = 0; a < mol->natom; ++a) nuc += mol->charge[a] * mol->xyz[3 * a + c];
      dipole[c] = nuc - trace(t.D.data(), t.Sxyz.data() + c * q, n, kStorePacked, kStorePacked);
    }
    const double et = trace(t.D.data(), T.data(), n, kStorePacked, kStorePacked);
    energy[0] = t.energy;
    energy[1] = et;
    energy[2] = t.e1 - et;
    energy[3] = t.ej;
    energy[4] = t.exc[0];
    energy[5] = t.exc[1] + t.exc[2];
    energy[6] = t.enn;
    *gmax_io = gmax;
  }
  if (ecp != nullptr) arena_free(ecp);
  arena_free(grid);
  arena_free(fit);
  arena_free(basis);
  arena_free(mol);
  timer(kScfTimer, '+');
  for (const char* name : {"Coulomb-type Integrals", "Grid Construction", "Numerical Integration", "Diagonalize",
                           "Matrix Multiply", "Rotate", kScfTimer})
    timer(name, 'r');
  return timer(kScfTimer, 'x');
}

}  // namespace qv
