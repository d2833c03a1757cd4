// The steps SCF solvers are built from: densities from orbitals, energies
// and Fock matrices, the occupied-virtual orbital gradient, its diagonal
// preconditioner, the quasi-Newton (BFGS) step, the rotation of the orbitals
// by the step and the energy-weighted density. Operands are record names;
// counts are plain. Kernels marked collective are called by every process
// with the same counts (the master reads and writes the records); the others
// run on the master and return at once elsewhere.
//
// Spin cases (r restricted flag, na >= nb counted inside the orbital range):
// closed shell r != 0, na = nb; restricted open shell r != 0, na > nb (nb
// closed, na - nb open); unrestricted r = 0 (separate alpha and beta sets).
// RotationVector over a range of m orbitals: full blocks stored column by
// column (one column per lower orbital): closed shell virtual x occupied,
// (m - na) x na; restricted open shell open x closed, virtual x closed,
// virtual x open; unrestricted alpha then beta virtual x occupied. R is its
// length. Quasi-Newton records: gradient 3 R (gradient, previous gradient,
// previous H g); step R; history (2 L + 1) R (diagonal, then pairs u, v).
#pragma once
#include <cstdint>

namespace qv {

// Length of the RotationVector of a range of m orbitals.
int64_t rotation_count(int m, int na, int nb, int restricted);

// Collective: density = sum over the first k orbitals of C C^T (packed); with
// a change name, change = new - previous density first.
void scfDnn(const char* density, const char* change, const char* orbitals, int n, int k);
// Collective: density = sum over the first k orbitals of w_p C_p C_p^T.
void scfDnno(const char* density, const char* orbitals, const char* weights, int n, int k);
// Master: packed matrix with v_i / 2 on the diagonal.
void scfDo(const char* density, const char* values, int n);
// Collective: density = C_b P C_b^T with P the diagonal block first .. first
// + count - 1 of the packed matrix record and C_b those orbitals.
void mp2Dnn(const char* density, const char* matrix, const char* orbitals, int n, int first, int count);
// Collective: block = C_k^T F C_k over the first k orbitals (packed k x k);
// its diagonal too when named.
void scfFoo(const char* block, const char* diagonal, const char* fock, const char* orbitals, int n, int k);
// Master: energies and Fock matrices from H, the Coulomb record J (2 J(D)
// closed, J(Da + Db) open) and the exchange records scaled by s; J is
// overwritten with H + J. Fa (Fb) accumulate their previous content unless
// Fa is the record Ka. X (open form only) and Dt may be null.
void scfEnn(const char* H, const char* X, const char* J, const char* Ka, const char* Kb, const char* Fa, double s,
            const char* Fb, const char* Da, const char* Db, const char* Dt, const double* enuc, double* e1, double* ej,
            double* ek, double* e, int n, int closed);
// Collective: the orbital gradient of orbitals o .. o + m - 1 at the start of
// the gradient record; gmax (master) its largest |element|, 0 when R = 0.
void scfGvo(const char* gradient, const char* Fa, const char* Fb, const char* Ca, const char* Cb, double* gmax,
            int n, int o, int m, int na, int nb, int r);
// Master: Z[k R ..] = -V[k R ..] / (D + s), or 1 / (D + s) without V; D the
// orbital-energy denominators, s = max(0, shift - min D).
void scfAvo(const char* Z, const char* V, const char* ea, const char* eb, int o, int m, double shift, int na, int nb,
            int r, int k);
// Collective: rotates the orbitals of the range by the step (plane rotations,
// upper <- cos upper - sin lower, lower <- cos lower + sin upper).
void scfXvo(const char* step, const char* Ca, const char* Cb, int n, int o, int m, int na, int nb, int r);
// Master: the BFGS step -H g, limited to |element| <= *limit (the limit
// becomes the step's largest element when shorter); update != 0 first adds
// the pair of the last step when its curvature s . y and its factor are positive.
void updatHX(const char* step, const char* gradient, const char* history, double* limit, int* count, int64_t R,
             int update);
// Master: the BFGS pair of a measured curvature c > 0 along the unit
// vector s (y = c s) added to the inverse Hessian of updatHX where its step
// along s is more than factor times too short (c s^T H s below 1 / factor),
// the stored H g_prev made again with it so that the
// next update stays consistent; whether it was added. The history must hold
// one more pair.
bool seedHX(const char* gradient, const char* history, int* count, const double* s, double c, double factor, int64_t R);
// Collective: W = - sum over spins of C_occ (C_occ^T F C_occ) C_occ^T.
void scfWnn(const char* W, const char* Fa, const char* Fb, const char* Ca, const char* Cb, int n, int na, int nb,
            int r);

}  // namespace qv
