// A model energy for the rigid-dimer tests, registered as the method of
// Energy: pairs u(r) = A exp(-r) - c / r with A, c of the pair (every pair of
// atoms), or a uniform field E = w . sum x_i; gradient and packed Hessian in
// closed form. Counts its calls.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace qv::test {

// The pair constants (atoms i > j).
inline double pair_A(int i, int j) { return 3.0 + 0.7 * i - 0.3 * j; }
inline double pair_c(int i, int j) { return 0.4 + 0.1 * (i + 2 * j); }

enum class Model { kPairs, kField };
inline Model model = Model::kPairs;
inline double field[3] = {0.0, 0.0, 0.0};
inline int calls = 0;

inline int model_energy(int level) {
  calls++;
  qv::MoleculeBlock* m = qv::rdmol(0, qv::rec::kMolecule);
  const int N = m->natom;
  const int64_t w = 3 * N;
  const double* x = m->xyz;
  double E = 0.0;
  std::vector<double> G(w, 0.0), C(packed_size(w), 0.0);
  auto at = [&](int64_t i, int64_t j) -> double& { return C[packed_index(i, j)]; };
  if (model == Model::kField) {
    for (int i = 0; i < N; i++)
      for (int k = 0; k < 3; k++) E += field[k] * x[3 * i + k], G[3 * i + k] = field[k];
  } else {
    for (int i = 1; i < N; i++)
      for (int j = 0; j < i; j++) {
        const double A = pair_A(i, j), c = pair_c(i, j);
        double d[3], r = 0.0;
        for (int k = 0; k < 3; k++) d[k] = x[3 * i + k] - x[3 * j + k], r += d[k] * d[k];
        r = std::sqrt(r);
        const double ex = A * std::exp(-r);
        const double u = ex - c / r, u1 = -ex + c / (r * r), u2 = ex - 2.0 * c / (r * r * r);
        E += u;
        for (int k = 0; k < 3; k++) G[3 * i + k] += u1 * d[k] / r, G[3 * j + k] -= u1 * d[k] / r;
        for (int k = 0; k < 3; k++)
          for (int l = 0; l < 3; l++) {
            const double h = (u2 - u1 / r) * d[k] * d[l] / (r * r) + (k == l ? u1 / r : 0.0);
            at(3 * i + k, 3 * i + l) += k >= l ? h : 0.0;
            at(3 * j + k, 3 * j + l) += k >= l ? h : 0.0;
            at(3 * i + k, 3 * j + l) -= h;
          }
      }
  }
  qv::arena_free(m);
  qv::disk_write(qv::rec::kEnergy, 0, &E, 8);
  if (level >= 1) qv::disk_write(qv::rec::kGradient, 0, G.data(), 8 * w);
  if (level >= 2) qv::disk_write(qv::rec::kHessian, 0, C.data(), 8 * static_cast<int64_t>(C.size()));
  return 0;
}

// A molecule block of N hydrogen atoms in one fragment; the caller frees it.
inline MoleculeBlock* model_molecule(int N) {
  const int64_t size = mol_size(N, 1, kMolMaxBond, kMolLabelBytes);
  auto* mol = static_cast<MoleculeBlock*>(std::calloc(static_cast<size_t>(size + 8), 1));
  mol->natom = mol->nbase = N;
  mol->nfrag = mol->ncell = 1;
  mol->maxbond = kMolMaxBond;
  mol->labellen = kMolLabelBytes;
  mol->size = static_cast<int32_t>(size);
  mol_mem(mol);
  for (int i = 0; i < N; i++) mol->z[i] = 1;
  for (int k = 0; k < 9; k++) mol->orient[k] = k % 4 == 0 ? 1.0 : 0.0;
  mol->fragmult[0] = 1;
  return mol;
}

}  // namespace qv::test
