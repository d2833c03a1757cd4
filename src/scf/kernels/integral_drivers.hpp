// Integral drivers of the Hartree-Fock road: one-electron matrices as
// records, and the four-index integrals each process stores. Collective.
#pragma once

namespace qv {

// Overlap, moments (x, y, z, xx, yy, zz, xy, xz, yz about the origin),
// kinetic energy and core Hamiltonian (kinetic + nuclear attraction + field
// term -F.r), London derivatives, the first function of every atom and shell,
// under the names given (null skips a product); on the master *enn = the
// nuclear repulsion (+ nuclear dipole . field) and nuclear the nine nuclear
// moments when a field is given. four: Hamiltonian code (0 non-relativistic).
void intSTV(double cut, const char* molecule, const char* ecp, const char* basis, const char* S, const char* H,
            const char* T, const char* moments, const char* london_S, const char* london_H, const char* atom_offsets,
            const char* shell_offsets, double* enn, const double* field, double* nuclear, int four);
// The nuclear attraction split by nucleus: natom packed matrices under out,
// matrix a the attraction to nucleus a alone (its charge and nuclear model);
// with an ECP record, each atom's core potential added to its matrix.
// Stops for four != 0 and for an ECP record of kind < 1.
void intVq(double cut, const char* molecule, const char* basis, const char* ecp, const char* out, int four);
// Magnetic-moment operators at every nucleus: 3 natom antisymmetric packed
// matrices under moments (x, y, z per nucleus), 9 natom symmetric ones under
// mixed (field b, moment m at 9a + 3b + m).
void intVqh(double cut, const char* molecule, const char* basis, const char* moments, const char* mixed);
// Overlaps with a second basis on the same atoms: mixed <- the n x n1 matrix
// <mu|nu'> (mu fastest), overlap1 <- the packed overlap of the second basis;
// for four != 0 both are the four-component metric.
void intSproj(double cut, const char* molecule, const char* basis, const char* basis1, const char* mixed,
              const char* overlap1, int four);
// Shell-pair estimates (written by the master under the estimates name), the
// plan, and each process's four-index integrals under the integral name
// (and the magnetic ones) when named; prints the block and value counts.
// v_typ ("storage") 2 stores every ordered pair of shell pairs; v_alg
// ("routine") 1 shares the work by shell groups.
void intVI(double cut, const char* molecule, const char* basis, const char* estimates, const char* integrals,
           const char* magnetic, int four, int v_typ, int v_alg);

}  // namespace qv
