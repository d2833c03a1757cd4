// Point-group operations in the standard orientation and the symmetry
// elements they contain. An operation is a 3 x 3 matrix of doubles stored by
// rows acting on row vectors from the right (x'_j = sum_i x_i M_ij); the
// point-group code is that of molecule/point_group.hpp.
#pragma once
#include <cstdint>

namespace qv {

constexpr int kSymMaxOps = 120;   // largest group order (Ih)
constexpr int kSymClassRoom = 8;  // class-table entries: identity, six classes, end entry

// Generators of the group with the given code: up to three operations into
// gens (27 doubles). nfix: how many frame axes the group pins down (0 to 3);
// nonpolar: 0 for C1, Cs, Cn and Cnv, else 1. Returns the number written, or
// -1 for a code it does not know. Linear groups are asked for with order 2.
int symmg(double* gens, int32_t* nfix, int32_t* nonpolar, int letter, int order, int suffix);
// Closes ngens generators into the operation list, identity first; ops needs
// room for kSymMaxOps + 1 operations. Returns the group order, 1 when
// ngens < 1, -1 when more than kSymMaxOps distinct operations arise.
int symmm(double* ops, const double* gens, int ngens);
// Sum of |A_ij - B_ij| over the nine entries.
double da33(const double* A, const double* B);
// Kind of one operation: 1 identity, 0 inversion, -1 reflection, 2 proper
// rotation, -2 improper rotation. axis: the rotation axis or mirror normal
// (unit; zero for identity and inversion); angle (radians, may be null).
int symmt(double* axis, double* angle, const double* M);
// Number of distinct images of a unit direction under nops operations
// (flag 0), or of the in-plane pair of directions of the mirror plane with
// that normal (flag 1). list (null allowed): index of the first operation
// giving each distinct image. Needs the memory arena.
int symmp(int32_t* list, const double* ops, const double* direction, int flag, int nops);
// Rotation axes and mirror normals of an operation list, grouped into classes
// of equivalent elements, classes ordered from highest site symmetry down.
// elements: 3 doubles per element; kinds: axis order or -1 for a mirror
// normal; cls: class number (1 ..) per element; all three need room for nops
// entries. kind, size, images: class tables of kSymClassRoom entries (entry 0
// the identity, then the classes, then the end entry whose images is the
// group order). Returns the number of elements, or -1 when an element has
// no image among the elements or more than six classes arise. Needs the
// memory arena.
int symst(double* elements, const double* ops, int32_t* kinds, int32_t* cls, int32_t* kind, int32_t* size,
          int32_t* images, int nops);

}  // namespace qv
