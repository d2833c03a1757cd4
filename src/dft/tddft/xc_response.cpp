// The response matrices of perturbed densities in the fitted Kohn-Sham model
// (the same fitted density as the SCF energy, so that the products are the
// exact second derivatives of that energy):
//   c1 = V^-1 (k|D1_s)                       fitted perturbed density
//   x_s = V^-1 <k|f_xc[c0] c1> + c1_a + c1_b  linear response (FD1DFa)
//   u_s = V^-1 <k|g_xc[c0] c1 c1>             quadratic term (FD2DFa)
//   F_s = sum_k (mu nu|k) x_k
// with V the Coulomb metric of the fit functions. A closed shell moves both
// spins together (D1b = D1a), the singlet coupling.
// Tests: tests/dft/tddft (products against differences of the SCF's
// Kohn-Sham matrix), tests/decks/dft/tddft_*.in.
#include "dft/tddft/xc_response.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "dft/grids/fitted_xc.hpp"
#include "dft/grids/grid_record.hpp"
#include "dft/ks_scf/fitted_equations.hpp"
#include "integrals/two_electron/fit_coulomb_matrices.hpp"
#include "integrals/two_electron/fit_vectors.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

enum class Order { kLinear, kQuadratic };

struct Blocks {
  MoleculeBlock* mol;
  BasisBlock* basis;
  BasisBlock* fit;
  GridBlock* grid;
};

void xc_response(const XcResponseRecords& r, Order order, const char* outA, const char* outB, double cut,
                 double shift, const char* inA, const char* inB, const char* dax, const char* dbx, const char* fax,
                 const char* fbx, const FunctionalDescriptor& functional, int invert, int four, int closed, int m,
                 int fine) {
  if (m <= 0) return;
  Blocks b{};
  b.mol = rdmol(1, r.molecule);
  b.basis = rdbas(1, r.basis, b.mol);
  b.fit = rdbas(1, r.fit, b.mol);
  b.grid = rdgrid(1, r.grid);
  const int n = b.basis->nbf, t = b.fit->nbf;
  const int64_t p = packed_size(n), mt = int64_t{m} * t;
  const int w = closed != 0 ? m : 2 * m;
  // Alpha and beta back to back, so that the w vectors of a pass are
  // contiguous whatever w is.
  std::vector<double> c0(master ? 2 * int64_t{t} : 0), c1(master ? 2 * mt : 0), x(master ? 2 * mt : 0);
  {
    std::vector<double> D(master ? w * p : 0);
    if (master) {
      disk_read(r.c0a, 0, c0.data(), 8 * int64_t{t});
      if (closed != 0)
        copy(c0.data() + t, c0.data(), t);
      else
        disk_read(r.c0b, 0, c0.data() + t, 8 * int64_t{t});
      disk_read(inA, 0, D.data(), 8 * m * p);
      if (closed == 0) disk_read(inB, 0, D.data() + m * p, 8 * m * p);
    }
    if (four != 0)
      V4abbNN(D.data(), x.data(), b.basis, b.fit, w, 1, cut);
    else
      VabbNN(D.data(), x.data(), b.basis, b.fit, w, 0.0, cut);
  }
  std::vector<double> W;
  const int npoint = b.grid->ngrid[fine != 0 ? 0 : 1];
  if (master) {
    std::vector<double> metric(dfeqn_size(t, invert));
    disk_read(r.metric, 0, metric.data(), 8 * dfeqn_size(t, invert));
    dfeqn(metric.data(), c1.data(), x.data(), t, w, invert, shift);
    if (closed != 0) copy(c1.data() + mt, c1.data(), mt);
    W.assign(std::max(npoint, 1), 0.0);
    if (npoint > 0) disk_read(r.weights, 0, W.data(), 8 * int64_t{npoint});
  }
  if (order == Order::kLinear)
    gridV1a(b.mol, b.fit, b.grid, W.data(), c0.data(), c0.data() + t, c1.data(), c1.data() + mt, x.data(),
            x.data() + mt, functional, 1, m, closed, fine);
  else
    gridU1a(b.mol, b.fit, b.grid, W.data(), c0.data(), c0.data() + t, c1.data(), c1.data() + mt, x.data(),
            x.data() + mt, functional, 1, m, closed, fine);
  if (master) {
    W.clear();
    std::vector<double> metric(dfeqn_size(t, invert));
    disk_read(r.metric, 0, metric.data(), 8 * dfeqn_size(t, invert));
    dfeqn(metric.data(), x.data(), x.data(), t, w, invert, shift);
    if (closed != 0) copy(x.data() + mt, x.data(), mt);
    if (order == Order::kLinear)
      for (int64_t k = 0; k < mt; ++k) {
        const double coulomb = c1[k] + c1[mt + k];
        x[k] += coulomb;
        x[mt + k] += coulomb;
      }
    if (fax != nullptr) {
      if (dax != nullptr) disk_write(dax, 0, c1.data(), 8 * int64_t{t});
      if (dbx != nullptr) disk_write(dbx, 0, c1.data() + mt, 8 * int64_t{t});
      disk_write(fax, 0, x.data(), 8 * int64_t{t});
      if (fbx != nullptr) disk_write(fbx, 0, x.data() + mt, 8 * int64_t{t});
    }
  }
  std::vector<double> F(master ? w * p : 0, 0.0);
  if (four != 0)
    V4bbaNN(F.data(), x.data(), b.basis, b.fit, w, 1, cut);
  else
    VbbaNN(F.data(), x.data(), b.basis, b.fit, w, 0.0, cut);
  if (master) {
    disk_write(outA, 0, F.data(), 8 * m * p);
    if (closed == 0) disk_write(outB, 0, F.data() + m * p, 8 * m * p);
  }
  arena_free(b.grid);
  arena_free(b.fit);
  arena_free(b.basis);
  arena_free(b.mol);
}

}  // namespace

void FD1DFa(const XcResponseRecords& r, const char* outA, const char* outB, double cut, double shift,
            const char* inA, const char* inB, const char* dax, const char* dbx, const char* fax, const char* fbx,
            const FunctionalDescriptor& functional, int invert, int four, int closed, int m, int fine) {
  xc_response(r, Order::kLinear, outA, outB, cut, shift, inA, inB, dax, dbx, fax, fbx, functional, invert, four,
              closed, m, fine);
}

void FD2DFa(const XcResponseRecords& r, const char* outA, const char* outB, double cut, double shift,
            const char* inA, const char* inB, const char* fax, const char* fbx, const FunctionalDescriptor& functional,
            int invert, int four, int closed, int m, int fine) {
  xc_response(r, Order::kQuadratic, outA, outB, cut, shift, inA, inB, nullptr, nullptr, fax, fbx, functional,
              invert, four, closed, m, fine);
}

}  // namespace qv
