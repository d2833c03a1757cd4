// Two-electron gradient from a two-particle density record by shell-group
// classes: the record (integral_block_record.hpp, values Gamma without the
// coincidence factor, written over the integrals of VffffI or VffffI_L1) is
// read in order, consecutive entries of one class gathered into one class
// array, and one derivative kernel call per class adds sum f Gamma
// d(ij|kl)/dR. Collective (one sum onto the master); the gradient (3 A
// doubles, hartree/bohr) is added to on the master and untouched elsewhere.
// The record's header must describe the basis, or the run stops naming it.
#pragma once

namespace qv {

struct BasisBlock;

// Primitive-pair lists built once per atom pair.
void VffffxDI(const char* record, double* gradient, const BasisBlock* basis, double tau);
// Primitive-pair lists built per pair of shell groups and kept for the
// read while they take at most share (default 0.5) of the arena's free room.
void VffffxDI_L1(const char* record, double* gradient, const BasisBlock* basis, double tau);
// Test hook: the share of VffffxDI_L1 (a negative value restores 0.5).
void set_gradient_list_share(double share);
// The same over the scalar four-component integrals of V4ffffI (and
// V4ffffI_L1); a basis with l = 9 shells, whose quartet gradients need Boys
// order 41, is refused at entry with one line.
void V4ffffxDI(const char* record, double* gradient, const BasisBlock* basis, double tau);
void V4ffffxDI_L1(const char* record, double* gradient, const BasisBlock* basis, double tau);

}  // namespace qv
