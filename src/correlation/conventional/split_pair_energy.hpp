// The closed-shell MP2 energy split by an inner set of the virtual orbitals.
#pragma once

namespace qv {

// From the (mu k|la i) slices of RnnooI (orbitals nc .. nc+no-1) and the nv
// virtual orbitals from nc + no of `coefficients` and `energies`: the part
// with both virtual orbitals among the first nv_opt (*Evv), with one (*Evu)
// and with none (*Euu); their sum is the closed-shell E2 (hartree). Complete
// on the master. Collective.
void E2nnooc(const char* slices, const char* coefficients, const char* energies, double* Evv, double* Evu,
             double* Euu, int N, int nc, int no, int nv, int nv_opt);

}  // namespace qv
