// Nuclear attraction of fit functions: v_a = -sum_C Z_C int a(r)/|r - R_C|
// dr over the nuclei of the molecule (Gaussian nuclei of exponent zeta_C
// when the molecule gives one), and its gradient contracted with fit
// coefficients. The _1 forms treat every nucleus as a point. Collective;
// c needed on the master only, results complete on the master only; no
// timer.
#pragma once

namespace qv {

struct BasisBlock;
struct MoleculeBlock;

// v (N_f, overwritten) = the attraction of every fit function.
void VbqN(const MoleculeBlock* molecule, const BasisBlock* fit, double* v);
// G += d/dR sum_a c_a v_a.
void VbqxDN(const MoleculeBlock* molecule, const BasisBlock* fit, const double* c, double* G);
void VbqN_1(const MoleculeBlock* molecule, const BasisBlock* fit, double* v);
void VbqxDN_1(const MoleculeBlock* molecule, const BasisBlock* fit, const double* c, double* G);

}  // namespace qv
