// CIS+SD: ground and excited states over the products of the reference
// determinant and the lowest CIS states with their own scalar, singles and
// doubles (triples reached through the CIS singles times the doubles); a
// generalised eigenproblem in a growing subspace. Energies relative to the
// reference determinant, hartree; printed only.
#pragma once

namespace qv {

// NE reference functions and NE states together (NE - 1 <= No Nv), the
// triples through factorised products; E and IE are accepted, not used.
void s_ECISSD(const char* const in[9], double* E, int No, int Nv, int NE, int IE);
// The same states with the triples of the products formed.
void s_ECISSD_n8(const char* const in[9], double* E, int No, int Nv, int NE, int IE);
// One state per reference function, each over its own products alone.
void s_ECISSD1(const char* const in[9], double* E, int No, int Nv, int NE, int IE);

}  // namespace qv
