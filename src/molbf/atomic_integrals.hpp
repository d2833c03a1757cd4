// Atom-local matrices of the molecular basis functions, one packed block per
// atom and l over the atom's radial functions of l (MbfCoefficientBlocks of
// kind kMbfPacked), and the atomic functions stored in the basis blocks.
// Atomic units.
#pragma once
#include <cstdint>

namespace qv {

struct AtomicBasisBlock;
struct EcpEntry;

// Radial overlap per l (small-component overlap for a four-component block).
void mbf_s0(double** const* S, const AtomicBasisBlock* const* blocks, int natoms);
// Model atomic Hamiltonian per l: kinetic energy, attraction by the charge
// Z - ECP core electrons (Gaussian nucleus of exponent b[a], point for 0),
// the atom's ECP, and the repulsion of the screening density of the other
// electrons; four-component blocks take the small-component forms with the
// speed of light c. ecp (per atom, entries may be null) may be absent.
void mbf_h0(double** const* H, const AtomicBasisBlock* const* blocks, const int32_t* Z, const double* b,
            const EcpEntry* const* ecp, int natoms, double c);
// Square blocks from the atomic orbitals stored in the basis blocks; 0, or
// -1 at the first atom whose orbitals do not decompose into radial ones.
int mbf_cbas(double** const* C, const AtomicBasisBlock* const* blocks, int natoms);
// Signs of the atomic functions fixed (largest value positive) and their
// mean radii <r> into the vector blocks R (bohr).
void mbf_frad(double** const* C, double** const* R, const AtomicBasisBlock* const* blocks, const int32_t* L,
              const int32_t* const* n, int natoms);

}  // namespace qv
