// Options shared by the chain drivers PATHX and PATHR, read from the "Opt."
// records by the master; P, exact and maxSteps reach every process, the rest
// only the master (other processes keep the defaults, mol null, N = n = 0).
#pragma once
#include <cstdint>

namespace qv {

struct MoleculeBlock;

struct ChainOptions {
  int32_t P = 0, exact = 0, maxSteps = 0;
  int32_t massw = 1, maximize = 1, minimize[2] = {1, 1}, grid = 0;
  double tol = 1e-4, trust[3] = {0.125, 0.015625, 0.03125};
  MoleculeBlock* mol = nullptr;
  int N = 0, n = 0;  // atoms, Cartesian coordinates
};

// Prints banner, reads the options and the molecule, and stops naming driver
// when the chain has fewer than two points or ends. Collective.
ChainOptions read_chain_options(const char* driver, const char* banner);

}  // namespace qv
