// All three-index integrals (k | mu nu) of a small molecule in one array,
// single process, no screening of the result. Hartree.
#pragma once

namespace qv {

struct BasisBlock;

// out (nfit N(N+1)/2, overwritten): (k | mu nu), mu <= nu, at
// (nu(nu+1)/2 + mu) nfit + k; primitive pairs and primitive triples
// screened at tau. More than one process: one line on every process, then
// the stop. Returns the reading of timer "Coulomb-type Integrals".
double VabbMNN(const BasisBlock* basis, const BasisBlock* fit, double* out, double tau);

}  // namespace qv
