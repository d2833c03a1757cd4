// One-electron parts of nuclear derivatives as records: the energy gradient,
// the second derivatives with the dipole-derivative (field) rows, and the
// derivative matrices of the overlap and the core Hamiltonian. Collective;
// only the master writes. Sizes: m = 3 atoms, P = N(N+1)/2.
#pragma once

namespace qv {

struct BasisBlock;
struct MoleculeBlock;

// gradient record (m doubles, replaced) = nuclear repulsion (when repulsion
// != 0) + sum W dS/dR + sum D d(T + V)/dR (V only when attraction != 0)
// - sum_k F_k sum D d<r_k>/dR + Z_A F; hartree/bohr. D, W packed records;
// field: three doubles (the master's are used). four: Hamiltonian code.
// An ECP record adds the core-potential terms (timer "ECP Gradient").
void ExSTV(const char* molecule, const char* basis, const char* ecp, const char* D, const char* W,
           const char* gradient, double cut, const double* field, int repulsion, int attraction, int four);
// The same on densities the master holds (D, W packed; gradient: m doubles
// written on the master); the others' pointers are not read.
void ExSTVm(const MoleculeBlock* molecule, const BasisBlock* basis, const char* ecp, const double* D,
            const double* W, double* gradient, double cut, const double* field, int repulsion, int attraction);
// Hessian record: packed lower triangle of dimension m + 3 (hartree/bohr^2);
// rows m .. m + 2 hold d(dipole_k)/dR (field rows), field-field block zero.
void ExySTV(const char* molecule, const char* basis, const char* ecp, const char* D, const char* W,
            const char* hessian, double cut, int four);
// m packed matrices dS/dR (overlap record) and d(T + V)/dR (core record),
// coordinate by coordinate from offset 0; with field != 0 three more each:
// zeros after dS, the negated dipole matrices after dH. A null name skips.
void FxSTV(const char* molecule, const char* basis, const char* ecp, const char* overlap, const char* core, int four,
           double cut, int field);

}  // namespace qv
