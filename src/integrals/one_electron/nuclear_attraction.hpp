// Nuclear-attraction and point-charge potential matrices, shared by all
// processes in sweeps of atom rows; all processes call together, results on
// the master (timer "One-Electron Integrals"; "One-Electron Gradient" for
// the contracted forms). Charges with exponent zeta != 0 are normalised
// Gaussians (zeta/pi)^(3/2) exp(-zeta r^2); 0 is a point. Packed matrices
// of N(N+1)/2 doubles as in overlap_matrices.hpp; thr as there, and in the
// list screen of ijbbset.
#pragma once

namespace qv {

struct BasisBlock;
struct MoleculeBlock;

// The attraction matrices (with their London and moment forms, contracted or
// not) and their nuclear derivatives screen their lists at this fraction of
// the threshold they are given (nuclear_attraction.cpp says why).
constexpr double kAttractionScreen = 1e-4;

// out += V, V_mu,nu = <mu| -sum_A Z_A / |r - R_A| |nu> (charges and nucleus
// exponents of the molecule).
void VbbqNN(double* out, const BasisBlock* basis, const MoleculeBlock* molecule, double thr);
// count matrices (overwritten): matrix k the attraction to charge k alone;
// centres, charges and exponents on every process.
void VbbqNNM(double* out, const BasisBlock* basis, const double* centres, const double* charges,
             const double* exponents, int count, double thr);
// out += the three field derivatives (x, y, z) of the nuclear attraction over
// London orbitals, antisymmetric.
void VbbqhNN(double* out, const BasisBlock* basis, const MoleculeBlock* molecule, double thr);
// 3 count antisymmetric matrices (overwritten): 3k + c the vector-potential
// integrals of a unit point magnetic moment along c at centre k.
void VbbqmNNM(double* out, const BasisBlock* basis, const double* centres, const double* exponents, int count,
              double thr);
// 9 count symmetric matrices (overwritten): 9k + 3b + m the mixed field b,
// moment m term at centre k.
void VbbqmhNNM(double* out, const BasisBlock* basis, const double* centres, const double* exponents, int count,
               double thr);
// out[9k + 3b + m] += sum V^(k,m) P^(b) with three antisymmetric densities.
void VbbqmNN(const double* densities, double* out, const BasisBlock* basis, const double* centres,
             const double* exponents, int count, double thr);
// out[9k + 3b + m] += sum W^(k,3b+m) P with one symmetric density.
void VbbqmhNN(const double* density, double* out, const BasisBlock* basis, const double* centres,
              const double* exponents, int count, double thr);

}  // namespace qv
