// CIDS: the reference and every CIS state times the CID correlation factor
// (1 + T2), H diagonalised over these No Nv + 1 functions (a generalised
// eigenproblem: they are not orthogonal). Energies relative to the
// reference determinant, hartree; printed only.
#pragma once

namespace qv {

// The spin-orbital records (s_ECISD's order); NE roots printed, at most No Nv + 1.
void s_ECIDS(const char* const in[9], int No, int Nv, int NE);

}  // namespace qv
