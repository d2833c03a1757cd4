// The optimiser of the MOLBF task: restricted Newton steps on the mixing
// parameters of the per-element blocks, minimising the weighted sum over
// the training molecules of their MBF energy excess (Eh).
#pragma once
#include <cstdint>

namespace qv {

// The training molecules as every process holds them (names on the master
// only): packed F and S over each molecule's basis, weights, reference
// energies (the full-basis orbital-energy sums), atom-element lists, atom
// counts, alpha and beta occupied counts (2 per molecule), owning process.
struct MolbfTraining {
  int K = 0;
  const double* const* F = nullptr;
  const double* const* S = nullptr;
  const double* w = nullptr;
  const double* E_ref = nullptr;
  const int32_t* const* elements = nullptr;
  const int32_t* Nq = nullptr;
  const int32_t* occupied = nullptr;
  const int32_t* owners = nullptr;
  char* const* names = nullptr;
};

// The element rows' descriptors (L, n, c, o; v absent in the first stage)
// over rows rows.
struct MolbfElements {
  const int32_t* L = nullptr;
  const int32_t* const* n = nullptr;
  const int32_t* const* c = nullptr;
  const int32_t* const* o = nullptr;
  const int32_t* const* v = nullptr;
  int rows = 0;
};

// Optimises the square blocks C (the same on every process) in place with
// the mixings of mode (mbf_nx); numeric != 0 takes the Hessian from
// central differences of the gradient. Steps are limited to trust in every
// component; converged when no component exceeds tolerance. On the master
// E (K) holds E_i - E_ref_i of the last evaluation; with iterations < 1 the
// functions are evaluated once and kept. Collective.
void molbf_opt(double* E, double** const* C, const MolbfTraining& training, const MolbfElements& sets, double trust,
               double tolerance, int mode, int numeric, int iterations, int print);

}  // namespace qv
