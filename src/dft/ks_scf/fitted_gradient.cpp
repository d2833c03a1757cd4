// Gradient of the fitted-density Kohn-Sham energy. With f_s = x + A^-1 w_s
// (x = x_a + x_b the fitted total density, w_s the exchange-correlation
// vectors) the energy depends on the three-index integrals through
// sum_s D_s (ab|P) f_s,P and on the metric through sum_s (x/2 - f_s)^T
// dA x_s; the exchange-correlation energy of the fitted densities adds its
// explicit derivative with that of the grid weights. A closed shell takes
// the alpha density twice: 2 Da with f_a, and 2 (d_a - f_a) against d_a.
// With "four"=1 the fitted density is that of the large and small
// components (V4abbNN), so its three-index term is V4abbxDDNN; the
// metric and exchange-correlation terms are unchanged. The default metric
// mode is not A^-1 and adds its own metric term (DFExMetricMode).
// Tests: tests/decks/dft/ks_gradient_differences.py, tests/decks/dft/four_ks_checks.py (central
// differences of the energy).
#include "dft/ks_scf/fitted_gradient.hpp"

#include <cstdint>
#include <cstring>
#include <vector>

#include "dft/grids/fitted_xc_derivatives.hpp"
#include "dft/grids/grid_record.hpp"
#include "dft/grids/xc_walk.hpp"
#include "dft/ks_scf/fitted_equations.hpp"
#include "integrals/two_electron/fit_metric.hpp"
#include "integrals/two_electron/fit_vectors.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "runtime/timer.hpp"
#include "scf/kernels/one_electron_gradient.hpp"

namespace qv {

namespace {

}  // namespace

void DFExMetricMode(double* G, const double* X, const double* E, const BasisBlock* fit, int count,
                    const char* factor, int invert, double shift) {
  // Every mode but 0 and 1 fits with the refined solve (dfeqn), invert=-1 too.
  if (invert == 0 || invert == 1 || shift == 0.0 || count <= 0) return;
  const int m = fit->nbf;
  const int64_t cm = int64_t{count} * m;
  std::vector<double> z(2 * cm, 0.0);
  if (master) {
    std::vector<double> A(dfeqn_size(m, invert));
    disk_read(factor, 0, A.data(), 8 * dfeqn_size(m, invert));
    copy(z.data(), X, cm);
    copy(z.data() + cm, E, cm);
    // Mode 1 with the doubled shift is (A+2s)^-1 on the same factor.
    dfeqn(A.data(), z.data(), z.data(), m, 2 * count, 1, 2.0 * shift);
    scale(z.data(), cm, shift);
    scale(z.data() + cm, cm, -shift);
  }
  VbbxDDN(G, z.data(), z.data() + cm, fit, count, 0.0);
}

void DFEx(const FittedScfRecords& r, const char* gradient, const rec::ScfSettings& scf,
          const FunctionalDescriptor& functional, const double* field, int hamiltonian) {
  MoleculeBlock* mol = rdmol(1, r.molecule);
  BasisBlock* basis = rdbas(1, r.basis, mol);
  BasisBlock* fit = rdbas(1, r.fit, mol);
  GridBlock* grid = rdgrid(1, r.grid);
  const int na = scf.na, nb = scf.nb;
  const bool closed = scf.restricted != 0 && na == nb;
  const double cut = scf.cutoffs[0];
  const int64_t n = basis->nbf, m = fit->nbf, q = packed_size(n), g3 = 3 * int64_t{mol->natom};

  std::vector<double> G(g3, 0.0), D(2 * q, 0.0), W(q, 0.0);
  if (master) {
    disk_read(r.D, 0, D.data(), 8 * q);
    disk_read(r.W, 0, W.data(), 8 * q);
  }
  // The scalar four-component Hamiltonian takes the small-component twins of
  // the one-electron derivatives (and no core potentials) through the record
  // form, which leaves its terms in the gradient record.
  if (hamiltonian != 0) {
    ExSTV(r.molecule, r.basis, nullptr, r.D, r.W, gradient, cut, field, 1, 1, hamiltonian);
    if (master) disk_read(gradient, 0, G.data(), 8 * g3);
  } else {
    ExSTVm(mol, basis, r.ecp, D.data(), W.data(), G.data(), cut, field, 1, 1);
  }

  // Five fit vectors: da, db, t_a, t_b, atomic_d.
  std::vector<double> v(5 * m, 0.0);
  double* da = v.data();
  double* db = da + m;
  double* ta = db + m;
  double* tb = ta + m;
  double* atd = tb + m;
  if (master) {
    disk_read(r.atomic_d, 0, atd, 8 * m);
    disk_read(r.da, 0, da, 8 * m);
    disk_read(r.db, 0, db, 8 * m);
    disk_read(r.fa, 0, ta, 8 * m);
    disk_read(r.fb, 0, tb, 8 * m);
  }
  timer("Coulomb-type Gradient", '0');
  const int ns = closed ? 1 : 2;
  if (master) {
    disk_read(r.Da, 0, D.data(), 8 * q);
    if (closed)
      scale(D.data(), q, 2.0);
    else
      disk_read(r.Db, 0, D.data() + q, 8 * q);
  }
  if (hamiltonian != 0)
    V4abbxDDNN(G.data(), D.data(), ta, basis, fit, ns, cut, 1);
  else
    VabbxDDNN(G.data(), D.data(), ta, basis, fit, ns, 0.0, cut);
  if (master) {
    for (int64_t p = 0; p < m; ++p) {
      if (closed) {
        ta[p] = 2.0 * (da[p] - ta[p]);
      } else {
        const double half = 0.5 * (da[p] + db[p]);
        ta[p] = half - ta[p];
        tb[p] = half - tb[p];
      }
    }
  }
  VbbxDDN(G.data(), da, ta, fit, ns, 0.0);
  DFExMetricMode(G.data(), da, ta, fit, ns, r.invA, scf.invert, scf.fit_cutoffs[0]);
  timer("Coulomb-type Gradient", 'r');
  timer("Ex. - Corr.  Gradient", '0');
  gridEax(mol, fit, grid, da, db, atd, G.data(), functional, 1, closed ? 1 : 0, grid_turns());
  timer("Ex. - Corr.  Gradient", 'r');
  if (master) disk_write(gradient, 0, G.data(), 8 * g3);
  arena_free(grid);
  arena_free(fit);
  arena_free(basis);
  arena_free(mol);
}

}  // namespace qv
