// Values of the basis functions of a Basis record at one point, with their
// Cartesian derivatives up to third order, for the atoms of a list.
#pragma once
#include <cstdint>

#include "molecule/molecule_basis/basis_input.hpp"

namespace qv {

// Components of a point quantity with derivatives up to order N, in this
// order (ncomp(N) = 1, 4, 10, 20 of them):
enum DerivComponentOrder {
  kD0,
  kDx, kDy, kDz,
  kDxx, kDyy, kDzz, kDxy, kDxz, kDyz,
  kDxxx, kDyyy, kDzzz, kDxxy, kDxxz, kDxyy, kDyyz, kDxzz, kDyzz, kDxyz
};
constexpr int ncomp(int order) { return (order + 1) * (order + 2) * (order + 3) / 6; }

// PointBasisValues of one call: returns n, the functions listed; values (n
// blocks of ncomp(N) doubles; room for nbf ncomp(N)), index (their function
// numbers, ascending when the atom list is; room for nbf), offsets (one per
// list entry plus one: the first listed function of each atom, n last).
// atoms: atom numbers ended by the first negative entry. bfsiz must have set
// the basis extents (a function is dropped where its primitives are beyond
// their radii). Shells of degree above 9 stop the run.
int bfval0(const BasisBlock* basis, const double* P, const int32_t* atoms, double* values, int32_t* index,
           int32_t* offsets);
int bfval1(const BasisBlock* basis, const double* P, const int32_t* atoms, double* values, int32_t* index,
           int32_t* offsets);
int bfval2(const BasisBlock* basis, const double* P, const int32_t* atoms, double* values, int32_t* index,
           int32_t* offsets);
int bfval3(const BasisBlock* basis, const double* P, const int32_t* atoms, double* values, int32_t* index,
           int32_t* offsets);
// The densities sum_k c_k phi_k(P) of the coefficient vectors ca and cb (or
// null: rho[1] = 0) over bfval0's functions, equal bit for bit to grid_d0a on
// bfval0's values (flag 0), without storing the values.
void bfrho0(double* rho, const BasisBlock* basis, const double* P, const int32_t* atoms, const double* ca,
            const double* cb);

}  // namespace qv
