// CCSDSD over the spin-orbital bench records: the CCSD ground state in its
// coefficient form, then the lowest NE - 1 excited states X e^T one after
// another, each from a CIS root by a DIIS-accelerated residual iteration.
// Energies relative to the reference determinant, hartree; printed only.
#pragma once

namespace qv {

// in: Foo, Fvo, Fvv, Roooo, Rvooo, Rvvoo, Rvovo, Rvvvo, Rvvvv. NE counts the
// ground state (states 1 to NE - 1 are solved, NE - 1 at most No Nv); IE is
// accepted and not used. s_ECCSDSD reaches the triples and quadruples of
// e^T and X e^T through factorised kernels; s_ECCSDSD_n8 forms them (No Nv)^3
// and (No Nv)^4 long, and refuses a case over 2^31 quadruples.
void s_ECCSDSD(const char* const in[9], int No, int Nv, int NE, int IE);
void s_ECCSDSD_n8(const char* const in[9], int No, int Nv, int NE, int IE);
// The unrestricted states over the 27 blocks of u_ECISD (its order); NE - 1
// at most the spin-conserving singles; *E the energy of state IE when 1 <=
// IE <= NE - 1, else left as it was.
void u_ECCSDSD(const char* const in[27], double* E, int Noa, int Nob, int Nva, int Nvb, int NE, int IE);
// The closed-shell state IE (1 to No Nv, from the singlet CIS root IE - 1;
// NE - 1 CIS energies printed) on the CCSD coefficients Tvo, Tvvoo of
// r_ECCSD: *E its energy; its right and left vectors' densities written to
// the nine records D (Doo ... Pvvvv), the source of the ground state's
// response to Yvo, Yvvoo (r_E1CCSD's B1, B2, added with flag 1). thr on
// the residual norm of both vectors.
void r_ECCSDSD(const char* const in[9], double thr, const char* Tvo, const char* Tvvoo, const char* const D[9],
               const char* Yvo, const char* Yvvoo, double* E, int No, int Nv, int NE, int IE);

}  // namespace qv
