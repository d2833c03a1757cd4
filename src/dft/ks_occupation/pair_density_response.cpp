// Pair-density response matrices for the molecular-basis-function analysis.
// Over the pairs P = (i, j), j <= i, of a window of orbitals, every term is
// taken in the fitted representation of the pair density D^P:
//   u^P = (ab|k) D^P_ab,  c^P = A^-1 u^P,
//   R2[P][Q] = u^P . c^Q + (1/2) v_s^P . c^Q,
//   Z2[P][Q] = (1/2) v_t^P . c^Q,
// v_s^P = (H_aa + H_ab) c^P and v_t^P = (H_aa - H_ab) c^P the alpha response
// of the exchange-correlation potential vector of the fitted density
// (H_st = d^2 E_xc / dc_s dc_t) to perturbing both spins alike or oppositely.
// Without a grid term R2 is the fitted Coulomb matrix u^T A^-1 u.
// Tests: tests/dft/ks_occupation/pair_density_response_test.cpp (R2 and Z2
// against central differences of the potential vector, the Coulomb part
// against the fitted Coulomb energy of the occupied density).
#include "dft/ks_occupation/pair_density_response.hpp"

#include <cstdint>
#include <vector>

#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "scf/ri/fit_coulomb.hpp"
#include "scf/ri/fit_vector_steps.hpp"
#include "scf/ri/fitted_grid_terms.hpp"

namespace qv {

namespace {

constexpr const char* kTimer = "V2";

}  // namespace

void scfCniCnj(const char* pairs, const char* orbitals, int nbf, int first, int n) {
  if (!master) return;
  const int64_t q = packed_size(nbf);
  std::vector<double> C(int64_t{n} * nbf), D(q);
  disk_read(orbitals, 8 * int64_t{first} * nbf, C.data(), 8 * int64_t{n} * nbf);
  for (int i = 0; i < n; ++i) {
    const double* ci = C.data() + int64_t{i} * nbf;
    for (int j = 0; j <= i; ++j) {
      const double* cj = C.data() + int64_t{j} * nbf;
      for (int a = 0; a < nbf; ++a)
        for (int b = 0; b <= a; ++b) D[packed_size(a) + b] = 0.5 * (ci[a] * cj[b] + cj[a] * ci[b]);
      disk_write(pairs, 8 * q * packed_size(i) + 8 * q * j, D.data(), 8 * q);
    }
  }
}

double V2foDF(const char* molecule, const char* basis, const char* fit, const char* grid, const char* weights,
              const char* R2, double cut, const char* Z2, const char* orbitals, const char* pairs,
              const char* inverse_metric, const char* d, const char* da1, const char* db1, const char* u1,
              const char* va1, const char* vb1, const FunctionalDescriptor& functional, int first, int n, int nbf,
              int nfit, int hamiltonian) {
  timer(kTimer, '0');
  timer(kTimer, '-');
  const int t = int(packed_size(n));
  const int64_t tt = packed_size(t), block = int64_t{nfit} * t;
  if (master) {
    disk_alloc(R2, 8 * tt);
    disk_alloc(Z2, 8 * tt);
    disk_alloc(pairs, 8 * t * packed_size(nbf));
    for (const char* r : {da1, db1, u1, va1, vb1}) disk_alloc(r, 8 * block);
  }
  scfCniCnj(pairs, orbitals, nbf, first, n);
  riVmnnDnn_d(u1, pairs, molecule, basis, fit, t, cut, hamiltonian);
  if (master) riVmmDm(inverse_metric, u1, da1, nfit, t);
  if (functional.dft_frac == 0.0) {
    if (master) {
      riVmDm(R2, u1, da1, nfit, t);
      const std::vector<double> zero(tt, 0.0);
      disk_write(Z2, 0, zero.data(), 8 * tt);
    }
  } else {
    riVm1_df(molecule, fit, grid, weights, va1, nullptr, d, d, da1, da1, functional, t, 1);
    std::vector<double> v, x;
    if (master) {
      v.resize(block);
      x.resize(block);
      disk_read(va1, 0, v.data(), 8 * block);
      disk_read(u1, 0, x.data(), 8 * block);
      scale(v.data(), block, 0.5);
      add(v.data(), x.data(), block, 1.0);
      disk_write(va1, 0, v.data(), 8 * block);
      riVmDm(R2, va1, da1, nfit, t);
      disk_read(da1, 0, x.data(), 8 * block);
      scale(x.data(), block, -1.0);
      disk_write(db1, 0, x.data(), 8 * block);
    }
    riVm1_df(molecule, fit, grid, weights, va1, vb1, d, d, da1, db1, functional, t, 0);
    if (master) {
      disk_read(va1, 0, v.data(), 8 * block);
      scale(v.data(), block, 0.5);
      disk_write(va1, 0, v.data(), 8 * block);
      riVmDm(Z2, va1, da1, nfit, t);
    }
  }
  if (master)
    for (const char* r : {vb1, va1, u1, db1, da1, pairs}) disk_free(r);
  timer(kTimer, '+');
  return timer(kTimer, 'r');
}

}  // namespace qv
