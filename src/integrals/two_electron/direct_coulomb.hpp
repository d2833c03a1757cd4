// Coulomb matrices J_s = sum (mu nu|la si) D_s(la si) of n packed symmetric
// densities, built directly from Hermite pair densities of atom pairs (no
// integral is formed or stored). Collective; D needed on the master only,
// where J (n packed matrices, added to, not cleared) receives the result.
// thr screens primitive pairs and interacting record pairs. Return: the
// timer reading.
//   FJbbNN  keeps every pair list of one outer atom alive
//   JbbNN   keeps batches of outer pair lists of about 256 primitive pairs
#pragma once

namespace qv {

struct BasisBlock;

double FJbbNN(double* J, const double* D, const BasisBlock* basis, int n, double thr);
double JbbNN(double* J, const double* D, const BasisBlock* basis, int n, double thr);

}  // namespace qv
