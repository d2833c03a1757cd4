// Semi-local core potentials: the radial quadrature and the projection of
// basis functions onto the real spherical harmonics of an ECP centre C.
//
// The projection of f at radius r is the sphere mean
//   P_jp(r) = 1/(4 pi) int Y_jp(W) f(C + r W) dW,
// Y_jp the real harmonics scaled to mean square 1 (the solid harmonics of
// angular_index.hpp divided by r^j); projector index j^2 + p, (L+1)^2 in
// all for degrees 0 .. L. A semi-local matrix element is
//   sum over radial points k, channels l, positions p of
//   4 pi w_k r_k^2 U_l(r_k) P_mu(k, l, p) P_nu(k, l, p).
// Derivative components (d = 0, 1, 2: 1, 4 or 10 of them): value, then the
// derivatives by the coordinates of the function's own atom B (x, y, z;
// xx, xy, yy, xz, yz, zz). A function centred on C gets value components
// only (its derivative terms cancel against the centre's in every driver).
// Bohr throughout.
#pragma once
#include <cstdint>

namespace qv {

struct AtomicBasisBlock;
struct BasisBlock;
struct EcpEntry;

// Points of the fixed rule of ecprw (the model's three-centre terms).
constexpr int kEcpRadialPoints = 48;
// Highest basis degree plus derivative order, and highest projector degree.
constexpr int kEcpMaxDegree = 9;

// Radius and weight of point i of the n-point grid x = (i+1)/(n+1),
// r = -1.5 ln(1 - x^3), w = dr/dx / (n + 1).
void ecprw(double* r, double* w, int i, int n);
// The semi-local radial rule of one ECP centre: n points of
// r = -s ln(1 - x^3), x = (i+1)/(n+1), the rule on x in (0, 1).
struct EcpGrid {
  int n;
  double s;  // bohr
};
// The rule of a centre, sized from its semi-local exponents: the widest
// channel term exp(-a r^2) sets the extent (s) and every term's width the
// number of points (48 .. 400; 93 to 150 for the shipped potentials).
EcpGrid ecp_grid(const EcpEntry& e);
// Radii and weights (w = dr/dx / (n + 1)) of all n points of g.
void ecp_grid_points(double* r, double* w, const EcpGrid& g);
// *v = sum over t < count of c[t] r^n[t] exp(-a[t] r^2) (terms with
// a r^2 > 40 left out): r^2 U(r) of one channel.
void ecpvr(double* v, const double* c, const double* a, const int32_t* n, int count, double r);
// v[k] = (-2)^k d^k G / dT^k, k = 0 .. n (n <= 40), of the sphere mean
// G(T) = exp(-(T + s^2)) sinh(2 e s)/(2 e s), e = sqrt(T).
void fecp(double* v, int n, double T, double s);
// Hermite polynomials H_0 .. H_max(n, 1) at x.
void hermp(double* h, int n, double x);
// Projection block of the primitive S_lm(x - B) exp(-alpha |x - B|^2)
// (m over its 2l + 1 harmonics), R = B - C: per component a (2l + 1) x
// (L + 1)^2 row-major block.
void ecp_vra(double* out, const double* R, int L, int l, int d, double r, double alpha);
// Projection of all functions of the atom (block at B) at radius r: per
// component nf x (L + 1)^2, functions in the atom's order.
void ecp_vrb(double* out, const AtomicBasisBlock* block, const double* C, const double* B, int L, int d, double r);
// Over Q radii: per component nf x Q (L + 1)^2, column k (L + 1)^2 + j^2 + p.
void ecp_vpb(double* X, const AtomicBasisBlock* block, const double* C, const double* B, const double* radii, int L,
             int Q, int d);
// One contracted shell of degree l (m primitives) centred at B.
void ecp_vrf(double* out, const double* C, const double* B, const double* exponents, const double* coefficients,
             int m, double r, int L, int l, int d);
// flags[c N + b] = 1 when ECP atom c and basis atom b give nothing.
void ecpskip(int32_t* flags, const EcpEntry* ecp, const BasisBlock* basis, double threshold);
// v[c] = max over rows of |A[r][c]| (rows x m, row-major).
void mmax(const double* A, double* v, int m, int rows);

}  // namespace qv
