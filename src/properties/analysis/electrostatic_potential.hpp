// The electrostatic potential of the nuclei and the SCF density at points,
// point charges at those points in the one-electron matrix, ESP charges
// fitted to it, Gauss's law over the surface and the "$esp" block. Bohr,
// hartree per unit charge, elementary charges.
#pragma once

#include <cstdint>
#include <cstdio>

namespace qv {

// Adds, per point, the energy of a unit negative charge in the field of the
// nuclei (-Z/r) and its derivatives by the point up to order k (0, 1, 2):
// blocks of 1, 4 or 10 doubles (value; x, y, z; xx, yy, zz, xy, xz, yz). A
// point on a nucleus gets no term from it.
void espnuc(double* values, const double* points, const double* xyz, const double* charges, int k, int npoints,
            int natom);
// Collective: V (order 0: n doubles) or V and its gradient (order >= 1: 4n,
// the gradients point after point behind the values) at the first 3n doubles
// of the points record, into the output record.
void esp_v(const char* molecule, const char* basis, const char* density, const char* points, const char* output, int n,
           double threshold, int order, int hamiltonian);
// Collective: adds the potential of the n charges at the points to the
// packed one-electron matrix record, and their energy with the nuclei to *energy.
void esp_q(const char* molecule, const char* basis, const char* matrix, const char* points, const char* charges,
           double* energy, double threshold, int n, int hamiltonian);
// Charge inside the surface by Gauss's law: -sum w (grad V . normal) / 4 pi.
double esptest(const double* gradients, const double* normals, const double* weights, int n);
// Master: charges on m centres minimising sum w_i (V_i - sum_j q_j / r_ij)^2,
// with the residuals when asked. Returns 1; 0 when the normal matrix is
// singular (fewer points than centres, coincident centres, no points): then
// one line says so and the charges (and residuals) are left as zeros.
int espfit(double* residuals, const double* values, const double* points, const double* weights, const double* centres,
           double* charges, int n, int m);
// Master (others return): the charge check (check != 0), the fit on the atoms
// and its residuals, and the viewer blocks of the potentials and residuals.
void fitesp(const char* molecule, const char* points, const char* values, int n, int check);
// Master: the points, weights, values (and, when named, the packed matrix)
// as the group "$esp" behind "esp>".
void print_esp(const char* points, const char* values, const char* matrix, int n);
// Atoms and points (atomic number 0, value u=) in angstrom.
void print_vmol(FILE* stream, const int32_t* z, const double* xyz, const double* points, const double* values,
                int natom, int npoints);

}  // namespace qv
