// Field gradients at the nuclei. With V the potential energy of a unit
// negative charge (the nuclei negative, the electrons positive), its second
// derivatives at nucleus A give the density there through Poisson's equation,
// rho = -(Vxx + Vyy + Vzz) / 4 pi (the other nuclei add nothing to the
// Laplacian), and the traceless tensor Q_ij = V_ij - delta_ij tr(V)/3. A
// scalar four-component density adds its small-component part
// (V4bbqlDNN).
// Tests: tests/properties/field_gradients_test.cpp (the density at the
// nuclei against the density at the same points, a spherical atom's zero
// tensor), tests/decks/prop_efg*.in, tests/decks/properties/prop_four_checks.py
// (four-component: a closed form at a nucleus, the limit of large c).
#include "properties/analysis/field_gradients.hpp"

#include <cstdio>

#include "integrals/one_electron/density_potentials.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/elements.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "properties/analysis/electrostatic_potential.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

constexpr double kFourPi = 12.566370614359172;
constexpr int kBlock = 10;  // V; x, y, z; xx, yy, zz, xy, xz, yz

}  // namespace

void EFG(const char* molecule, const char* basis, const char* Da, const char* Db, int mode, int four) {
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* bas = rdbas(1, basis, mol);
  const int atoms = mol->natom;
  const int64_t np = packed_size(bas->nbf);
  double* D = nullptr;
  double* V = nullptr;
  if (master) {
    D = arena_alloc<double>(2 * np + int64_t{kBlock} * atoms + 1);
    double* B = D + np;
    V = B + np;
    disk_read(Da, 0, D, 8 * np);
    disk_read(Db, 0, B, 8 * np);
    for (int64_t k = 0; k < np; ++k) D[k] = mode < 0 ? D[k] - B[k] : D[k] + B[k];
    for (int64_t k = 0; k < int64_t{kBlock} * atoms; ++k) V[k] = 0.0;
    if (mode > 0) espnuc(V, mol->xyz, mol->xyz, mol->charge, 2, atoms, atoms);
  }
  if (four != 0)
    V4bbqlDNN(mol, bas, D, V, 2);
  else
    VbbqlDNN(mol, bas, D, V, 2);
  if (master) {
    std::printf("\n %s Density at the Nuclei:\n", mode < 0 ? "Spin" : "Total");
    for (int a = 0; a < atoms; ++a) {
      double* v = V + int64_t{kBlock} * a;
      const double xx = v[4], yy = v[5], zz = v[6], xy = v[7], xz = v[8], yz = v[9];
      std::printf(" %3d  %2s    %10.6lf\n", a + 1, atsymb(mol->z[a]), -(xx + yy + zz) / kFourPi);
      // The traceless tensor, packed xx, xy, yy, xz, yz, zz.
      v[4] = (2 * xx - yy - zz) / 3.0;
      v[5] = xy;
      v[6] = (2 * yy - zz - xx) / 3.0;
      v[7] = xz;
      v[8] = yz;
      v[9] = (2 * zz - xx - yy) / 3.0;
    }
    std::puts("\n Electric Field Gradient Tensors:");
    for (int a = 0; a < atoms; ++a) {
      const double* q = V + int64_t{kBlock} * a + 4;
      double A[6], U[9], ev[3];
      for (int k = 0; k < 6; ++k) A[k] = q[k];
      jacdiag(A, U, ev, 3, 0);
      ordev(U, ev, 3, 3, 1);
      std::printf(
          " atom %3d %3s:                     eigenvalues: %10.6lf %10.6lf %10.6lf\n"
          " %10.6lf                           axes (x): %10.6lf %10.6lf %10.6lf\n"
          " %10.6lf %10.6lf                axes (y): %10.6lf %10.6lf %10.6lf\n"
          " %10.6lf %10.6lf %10.6lf     axes (z): %10.6lf %10.6lf %10.6lf\n",
          a + 1, atsymb(mol->z[a]), ev[0], ev[1], ev[2], q[0], U[0], U[3], U[6], q[1], q[2], U[1], U[4], U[7], q[3],
          q[4], q[5], U[2], U[5], U[8]);
    }
    std::printf("\n");
    arena_free(D);
  }
  arena_free(mol);
}

}  // namespace qv
