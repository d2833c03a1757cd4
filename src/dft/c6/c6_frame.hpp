// Nonlocal C6 dispersion on the integration grid: the dispatchers to the
// four models (type 1 to 4 of the functional descriptor), the pair sums over
// 64-point block pairs dealt to the processes, the molecular C6 coefficient
// and the distribution print.
//
// Per point: the point density pd = (rho, drho/dx, drho/dy, drho/dz), its
// grid weight w, and t = type point quantities q (weight included, point-
// major q[i t + k]); the point potential u = dE/dq has the same shape. par is
// c6_par of the descriptor (C, b, -, damping length a, cap width).
// Pair sums add into outputs the caller has zeroed; each process does its
// share of block pairs, so every process calls with the same n and type and
// the caller sums the outputs. The energy is (1/2) q.u for types 1 and 4 and
// (1/2) sum_i q_i0 u_i0 for types 2 and 3. Nuclear gradients (3N) and packed
// Hessians (3N(3N+1)/2) accumulate; dudR holds per point 3N groups of t values.
#pragma once

namespace qv {

// Point quantities (t doubles); a type outside 1 to 4 writes nothing.
void c6_di(double* q, const double* pd, const double* par, int type, int variant, double w);
// (1/w) dq/d(rho, grad rho): with u, the 4-vector sum_k u_k of the rows;
// with u null, the whole 4 t Jacobian.
void c6_vi(double* v, const double* pd, const double* u, const double* par, int type, int variant, double w);
// First derivatives (as c6_vi with u), second derivatives contracted with u
// (rho rho, rho x, rho y, rho z, xx, xy, yy, xz, yz, zz) and z = dv/dw at fixed u.
void c6_vvi(double* v, double* h, double* z, const double* pd, const double* u, const double* par, double w, int type,
            int variant);

// Point potential of the energy.
void c6_E_n2(double* u, const double* q, const double* x, int n, int type, int kernel, double a);
// Point potential and nuclear gradient at fixed q (atom: owner of each point).
void c6_Ex_n2(double* u, double* grad, const double* q, const double* x, const int* atom, int n, double a, int type,
              int kernel);
// Nuclear derivative of the point potential and nuclear Hessian at fixed q.
// With off (3 per point: the point's offset from its owner atom) not null,
// over the 6N turned columns instead: the 3N translations, then per atom
// the three first-order turns of its sphere (c6_add_turned), dudR with
// 6N groups per point and hess packed over 6N; the Hessian then holds the
// first-order point motions only (the turns' second order goes with the
// gradient's point sums), and pairs of one atom count.
void c6_Exy_n2(double* dudR, double* hess, const double* q, const double* x, const int* atom, int n, double a,
               int natom, int type, int kernel, const double* off);
// Nuclear derivative of the point potential (with off, over the turned columns).
void c6_Eux_n2(double* dudR, const double* q, const double* x, const int* atom, int n, int natom, double a, int type,
               int kernel, const double* off);
// Point potential for the response paths and, for types 2 and 3, the self
// curvature of each point (3 or 6 doubles per point) into aux; type 1 adds nothing.
void c6_Ev_n2(double* u, double* aux, const double* q, const double* x, int n, int type, double a, int kernel);
// Change of the point potential caused by m columns dq of point-quantity
// changes (per point m groups of t values). With atom (owner of each point)
// not null, the columns from dense on are the turns of the spheres (3 per
// atom) and a point's dq is taken as zero there but for its own atom's
// three: those zeros are skipped, the sums otherwise as without atom.
void c6_Eu_n2(double* du, const double* dq, const double* q, const double* x, int n, int m, double a, int type,
              int kernel, const int* atom, int dense);
// The molecular C6 coefficient (coefficient of R^-6 of the energy of two
// copies far apart, negative); the caller zeroes c6 and sums it over the
// processes (types 1, 4 and type 2 with a kernel other than 0 add on the
// master only).
void c6_C_n2(double* c6, const double* q, int n, int type, int kernel);

// Distribution of (weight, value) pairs over logarithmic bins of width
// ln 2 / bins_per_octave, counted down from the largest value.
void c6_print_p(const double* pairs, int count, int bins_per_octave, int max_bins);
// Prints the non-empty range of bins: " %15.10lf %14.8lf" (upper value, content).
void c6_d2_print(const double* bins, int count, double d, double g);
// Largest and smallest value among the pairs whose weight exceeds the threshold.
void c6_d2max(double* min_out, double* max_out, const double* pairs, int count, double threshold);
// Adds the weights of the first n qualifying pairs into count bins.
void c6_d2log(double* bins, const double* pairs, int count, int n, double d, double g, double threshold);

// Finite-difference checks (print analytic values beside their differences).
void c6_vvi_test(const double* pd, const double* par, int type, int variant);
void c6_Ex_n2_test(const double* q, const double* x, const int* atom, int n, int natom, int type, double a,
                   int kernel);
void c6_Exy_n2_test(const double* q, const double* x, const int* atom, int n, int natom, int type, double a,
                    int kernel);
void c6_Eux_n2_test(const double* q, const double* x, const int* atom, int n, int natom, int type, double a,
                    int kernel);

}  // namespace qv
