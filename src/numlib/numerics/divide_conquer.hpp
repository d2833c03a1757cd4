// Eigenpairs of one unreduced symmetric tridiagonal block by divide and
// conquer: the inner method of eigen3 (tridiagonal.hpp).
#pragma once

namespace qv {

// d[0 .. m-1] (diagonal; overwritten by the eigenvalues, ascending) and
// e[1 .. m-1] (e[i] = T(i, i-1); e[0] is not read, e is left unchanged).
// Eigenvector j goes to Q[j ldq .. j ldq + m - 1]; Q is overwritten. Working
// storage from the arena: about m^2 + 600 m doubles.
void eigen3dc(double* d, const double* e, double* Q, int m, int ldq);

}  // namespace qv
