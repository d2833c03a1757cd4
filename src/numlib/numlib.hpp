// Numerical library: the entry points of the area.
#pragma once

#include "numlib/cubic.hpp"    // rcubic, r0cubic: real roots of cubics
#include "numlib/cyclic_rows.hpp"  // colm, colmr, colmv, colvm, rowm, rowmr: rows dealt out by i mod Nproc
#include "numlib/denominators.hpp"    // addvo, divvo, divoo, devomin: orbital-energy differences
#include "numlib/factorisation.hpp"   // orthogonalize, tridec, trislv, tridecomp, triinv: metric Gram-Schmidt, L D L^T
#include "numlib/index_arrays.hpp"  // iclear, isum, iieq, count_ni, copy_ni: integer arrays, offset-indexed lists
#include "numlib/index_lists.hpp"   // iamax, imin, nimin, ilist, itlist, iucopy: index searches, list builders
#include "numlib/jacobi.hpp"   // jacdiag, jacdiagh, ordev, cordev, ordv: Jacobi eigensolver, eigenpair order
#include "numlib/matrix_ops.hpp"      // mulmv, mulvm, idenm, addnn, normm: packed and full matrices
#include "numlib/matrix_print.hpp"    // prmat, cprmat, primat, prnmat: matrices on standard output
#include "numlib/matrix_storage.hpp"  // storage codes, submat, tposm, trace
#include "numlib/mulmm.hpp"    // mulmm: C = beta C + alpha A B, any storage codes; crdot
#include "numlib/points.hpp"   // r3cent, r3dmax, r3tens, r3box, r3mbox, r3adds6ij: 3-D points (bohr)
#include "numlib/random.hpp"   // frand48, erfinv: pseudo-random numbers, inverse error function
#include "numlib/rotations.hpp"  // rot2x2, rot2x2m, rot2x2n, diag2, sincos12, de2: plane rotations
#include "numlib/sorting.hpp"    // nsort, iisort, ivsort, icsort, merge_index, reordm: sorting
#include "numlib/splines.hpp"  // cspline, fspline, vrand, rnrand, absmax, rnmax: splines, random vectors, maxima
#include "numlib/strings.hpp"  // ucase, lcase, nstrcmp
#include "numlib/tridiagonal.hpp"  // eigen3, eigval3, eigvec3, solv3, solv3a2, mul3v: tridiagonal T
#include "numlib/vector.hpp"   // clear, copy, add, scale, dot and kin

namespace qv {

void test_multiply();  // task MULTIPLY: the matrix-multiply benchmark

}  // namespace qv
