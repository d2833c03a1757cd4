// The walls that keep a cluster of atoms inside a sphere of centre c:
// the soft container of the sampling tasks, given by its radius R, its
// volume V or a target pressure, and the harmonic box of the dynamics.
// Coordinates are 3n doubles, atom-major, bohr; nothing touches the record
// store.
//
// Soft wall of one atom at depth h = |x - c| - R beyond the sphere, width b
// (b <= 0: harmonic): f = b h^2 / (2 (b - h)) for 0 < h < b, h^2 / 2 for
// h >= b; an atom with h <= 0 adds nothing. Sums over atoms are scaled by the
// force constant k. Per-atom and summed results are the triple
// (f, -f', f''): the middle entry is minus the derivative by h.
#pragma once

namespace qv {

// One atom: val3 = (f, -f', f'') unscaled; grad3 (if not null) = (f'/r)(x - c);
// hess6 (if not null, only with grad3) = its own Hessian block, packed xx, xy,
// yy, xz, yz, zz. Returns 0, or -1 for an atom on or inside the sphere (then
// nothing is written).
int fvol(double* val3, double* grad3, double* hess6, const double* x, const double* c, double R, double b);
// Check of fvol by central differences (print only).
void fvol_test(const double* x, const double* c, double R, double b);
// out3 = k sum (f, -f', f'') over the atoms outside; grad (3n, if not null)
// is cleared and receives k (f'_i / r_i)(x_i - c) for those atoms.
void fxvoln(double* out3, double* grad, const double* x, const double* c, int n, double R, double b, double k);
// Wall energy with its gradient (3) and packed Hessian (6) by the centre;
// returns the number of atoms outside.
int fvoln(double* E, double* gc3, double* Hc6, const double* x, const double* c, int n, double R, double b, double k);
// The container of volume V: out3 = (E, P = -dE/dV, d2E/dV2); grad as in fxvoln.
void Evol(double* out3, double* grad, const double* x, const double* c, int n, double V, double b, double k);
// Check of Evol's volume derivatives by central differences (print only).
void Evol_test(const double* x, const double* c, int n, double V, double b, double k);
// The container whose wall pressure is P0: out2 = (E, V) at the radius found;
// grad as in fxvoln there. Stops when the radius does not settle.
void Epres(double* out2, double* grad, const double* x, const double* c, int n, double P0, double b, double k);
// The container of fixed radius (par3 = R, b, k) with its centre moved to the
// least wall energy: out3 and grad as in fxvoln at that centre.
void Evol1(double* out3, double* grad, const double* x, const double* par3, int n);
// Harmonic box box5 = (cx, cy, cz, R, k), off for k <= 0: adds k h^2 / 2 to
// *E and k (h / r)(x - c) to grad for each atom outside; *fsum = -sum k h.
void Ebox(double* E, double* grad, double* fsum, const double* x, const double* box5, int n);
// Ebox for one atom; returns 1 when it is outside.
int vbox(double* E, double* grad3, double* fsum, const double* x, const double* c, double R, double k);

}  // namespace qv
