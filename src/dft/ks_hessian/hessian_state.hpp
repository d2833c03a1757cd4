// What the four steps of the Kohn-Sham second derivatives share: the sizes
// and spin blocks of the fitted-density model, the settings of "scf_data",
// the molecule and bases, and on the master the orbitals, the factorised
// fit metric, the fit vectors of the SCF and the extended Hessian, which
// lives here between the steps. Every process holds a state; arrays are
// filled on the master only.
#pragma once

#include <cstdint>
#include <vector>

#include "dft/ks_scf/fitted_scf.hpp"
#include "dft/xc/functional_names.hpp"
#include "runtime/records.hpp"

namespace qv {

struct BasisBlock;
struct GridBlock;
struct MoleculeBlock;

namespace ksh {

struct HessianState {
  const FittedScfRecords* r = nullptr;
  FunctionalDescriptor functional{};
  MoleculeBlock* mol = nullptr;
  BasisBlock* basis = nullptr;
  BasisBlock* fit = nullptr;
  GridBlock* grid = nullptr;
  int n = 0, m = 0, natom = 0;
  int64_t q = 0;        // n(n+1)/2
  int L = 0, P = 0;     // 3N nuclear coordinates, 3N + 3 perturbations
  bool closed = true;   // one spin block, spin sums with factor 2
  int sets = 1;         // spin blocks
  int no[2] = {0, 0}, nv[2] = {0, 0};
  int64_t voff[2] = {0, 0};  // offset of a block in a response vector
  int64_t len = 0;           // length of a response vector
  int64_t cslot = 0;         // n (no[0] + no[1]): one set of first-order occupied orbitals
  int invert = 0, n1 = 12, subspace = 16;
  double vcut[2] = {0.0, 0.0}, cut[2] = {0.0, 0.0}, conv = 1e-3;
  int hamiltonian = 0;
  std::vector<double> C[2], e[2];     // orbitals (orbital-contiguous) and energies per block
  std::vector<double> invA;           // factorised metric
  std::vector<double> faa, fbb, fab;  // kernel over the fit functions
  std::vector<double> fa1, fb1;       // explicit first-order potential vectors, P slots
  std::vector<double> H;              // the extended Hessian, packed over P
  std::vector<double> Y, X;           // P vectors of len

  int batch() const { return closed ? n1 : n1 / 2; }
  const double* Co(int s) const { return C[s].data(); }
  const double* Cv(int s) const { return C[s].data() + int64_t{no[s]} * n; }
};

// Reads the sizes, settings, molecule, bases and grid (every process) and
// the orbitals and metric (master).
void hessian_state_open(HessianState& st, const FittedScfRecords& r, const rec::ScfSettings& scf,
                        const FunctionalDescriptor& functional, int hamiltonian);
void hessian_state_close(HessianState& st);

// out (n x k, column by column) = P B, P packed symmetric of order n, B n x k.
void packed_times(const double* P, const double* B, double* out, int n, int k);
// out (k1 x k2) = A^T B for A n x k1, B n x k2 (columns of length n).
void transposed_times(const double* A, const double* B, double* out, int n, int k1, int k2);
// y = S x, S packed symmetric of order m.
void packed_apply(const double* S, const double* x, double* y, int m);

}  // namespace ksh
}  // namespace qv
