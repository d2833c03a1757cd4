// Records for the configuration-energy tests: the grid fixtures' water
// (molecule, both bases, a fine grid built on the promolecule and its
// weights), a core Hamiltonian of fixed values and the Coulomb metric of the
// fit basis (returned unfactorised, packed).
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "dft/grids/fitted_grid.hpp"
#include "dft/grids/grid_support.hpp"
#include "dft/tddft/configuration_energies.hpp"
#include "integrals/two_electron/fit_metric.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv::test {

// Writes v to the record, creating it on first use.
inline void put_record(const char* name, const std::vector<double>& v) {
  if (!disk_inquire(name)) disk_alloc(name, 8 * static_cast<int64_t>(v.size()));
  disk_write(name, 0, v.data(), 8 * static_cast<int64_t>(v.size()));
}

struct ConfigurationSizes {
  int nbf = 0, nfit = 0;
  std::vector<double> metric;
};

// H0 element k = h0 + h1 sin(0.7 k).
inline ConfigurationSizes write_configuration_records(const ConfigurationRecords& r, double h0, double h1) {
  open_molecule(water(), 1e-6, 1e-4, -1);
  MoleculeBlock* mol = rdmol(1, r.molecule);
  BasisBlock* bas = rdbas(1, r.basis, mol);
  BasisBlock* fit = rdbas(1, r.fit, mol);
  GridBlock* grid = rdgrid(1, r.grid);
  ConfigurationSizes out{bas->nbf, fit->nbf, std::vector<double>(packed_size(fit->nbf), 0.0)};
  const std::vector<double> atd = promolecule(fit, mol);
  testing::internal::CaptureStdout();
  gridKa(mol, fit, grid, atd.data(), atd.data(), atd.data(), named_functional("S"), 0, 1);
  testing::internal::GetCapturedStdout();
  wrgrid(r.grid, grid);
  std::vector<double> W(grid->ngrid[0]);
  gridWa(mol, fit, grid, W.data(), nullptr, atd.data(), 1);
  put_record(r.weights, W);
  std::vector<double> H(packed_size(bas->nbf));
  for (size_t k = 0; k < H.size(); ++k) H[k] = h0 + h1 * std::sin(0.7 * static_cast<double>(k));
  put_record(r.H0, H);
  VbbNN(out.metric.data(), fit, 0, 0.0);
  arena_free(grid);
  arena_free(fit);
  arena_free(bas);
  arena_free(mol);
  return out;
}

}  // namespace qv::test
