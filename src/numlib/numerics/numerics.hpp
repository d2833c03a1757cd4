// Numerical library: the entry points of the folder.
//
// The folder holds vectors, matrices, storage codes, eigen-solvers (the whole spectrum; the lowest few roots by
// block Davidson, `davidson_low`, `diagm_low`; the lowest-roots guard the multi-root words share, `guard_start`,
// `guard_missed`), linear solvers, DIIS, sorting, splines, random numbers.
#pragma once

#include "numlib/numerics/complex_products.hpp"  // cmulmv, cmulvm, cmulmm, rcmulmm: complex and real-by-complex products
#include "numlib/numerics/cubic.hpp"    // rcubic, r0cubic: real roots of cubics
#include "numlib/numerics/cyclic_rows.hpp"  // colm, colmr, colmv, colvm, rowm, rowmr: rows dealt out by i mod Nproc
#include "numlib/numerics/denominators.hpp"    // addvo, divvo, divoo, devomin: orbital-energy differences
#include "numlib/numerics/block_transfer.hpp"  // submatn, csubmatn, submatn3, submat4, submat4n: blocks into larger arrays
#include "numlib/numerics/diagnostic_prints.hpp"  // print_ij, print_index, print_log2, print_log10, ilog2: sparsity and magnitude dumps
#include "numlib/numerics/distributed_multiply.hpp"  // multiply: C = alpha op(A) op(B) + beta C over all processes; test_multiply
#include "numlib/numerics/diis.hpp"  // diiseq, diispr, rstep, rmstep: DIIS coefficients, restricted Newton steps
#include "numlib/numerics/smeared_occupations.hpp"  // frocc, fnfrocc, f1frocc: smeared occupations
#include "numlib/numerics/divide_conquer.hpp"  // eigen3dc: eigenpairs of one unreduced tridiagonal block
#include "numlib/numerics/eigen_solver.hpp"  // diagm, diagonalize, reduce3(p), reflect3(p): symmetric eigenpairs
#include "numlib/numerics/factorisation.hpp"   // orthogonalize, tridec, trislv, tridecomp, triinv: metric Gram-Schmidt, L D L^T
#include "numlib/numerics/general_eigen.hpp"   // general_eigenvalues: the eigenvalues of a general real matrix (Hessenberg QR)
#include "numlib/numerics/hermitian_eigen.hpp"  // cdiagm, creduce3, creflect3: complex Hermitian eigenpairs
#include "numlib/numerics/index_arrays.hpp"  // iclear, isum, iieq, count_ni, copy_ni: integer arrays, offset-indexed lists
#include "numlib/numerics/index_lists.hpp"   // iamax, imin, nimin, ilist, itlist, iucopy: index searches, list builders
#include "numlib/numerics/lowest_eigen.hpp"  // davidson_low, diagm_low, packed_products: the lowest few eigenpairs; lowest_curvature, CurvatureSpace, FlatCurvatureSpace: the saddle checks' one search; davidson_curvature: that search over vectors it keeps
#include "numlib/numerics/jacobi.hpp"   // jacdiag, jacdiagh, ordev, cordev, ordv: Jacobi eigensolver, eigenpair order
#include "numlib/numerics/matrix_ops.hpp"      // mulmv, mulvm, idenm, addnn, normm: packed and full matrices
#include "numlib/numerics/matrix_print.hpp"    // prmat, cprmat, primat, prnmat: matrices on standard output
#include "numlib/numerics/matrix_storage.hpp"  // storage codes, submat, tposm, trace
#include "numlib/numerics/mulmm.hpp"    // mulmm: C = beta C + alpha A B, any storage codes; mulmm_ld on blocks; crdot
#include "numlib/numerics/points.hpp"   // r3cent, r3dmax, r3tens, r3box, r3mbox, r3adds6ij: 3-D points (bohr)
#include "numlib/numerics/projections.hpp"  // orthv, corthv, rotm0, projm, projmov, update, trsym, s32nn, sqrt2m: projections, BFGS/PSB
#include "numlib/numerics/random.hpp"   // frand48, erfinv: pseudo-random numbers, inverse error function
#include "numlib/numerics/residual_stall.hpp"  // residual_stalls: the solvers' stall test, the residual norm over a window of passes
#include "numlib/numerics/root_guard.hpp"  // guard_start, guard_missed, guard_widen, guard_order: the lowest-roots guard
#include "numlib/numerics/rotation_diag.hpp"  // rotate, diagonrot, xdiag2, xdiag2w, xdiagnn, sum2m: rotation lists
#include "numlib/numerics/rotations.hpp"  // rot2x2, rot2x2m, rot2x2n, diag2, sincos12, de2: plane rotations
#include "numlib/numerics/sorting.hpp"    // nsort, iisort, ivsort, icsort, merge_index, reordm: sorting
#include "numlib/numerics/splines.hpp"  // cspline, fspline, vrand, rnrand, absmax, rnmax: splines, random vectors, maxima
#include "numlib/numerics/switching.hpp"  // f01exp, expz, exppn, exppnz, fexp1exp, flogexp, fmax0: switching functions
#include "numlib/numerics/tridiagonal.hpp"  // eigen3, eigval3, eigvec3, solv3, solv3a2, mul3v: tridiagonal T
#include "numlib/numerics/vector.hpp"   // clear, copy, add, scale, dot and kin

