// Fitted Coulomb: projections b_f = sum (f|pq) D_pq, fit coefficients
// d = V^-1 b, Coulomb matrices J_pq = sum (pq|f) d_f, from the stored
// per-process three-index records or recomputed. Packed triangles over the
// orbital basis; k vectors of m fit values one after another. Collective
// unless marked master.
#pragma once

namespace qv {

// Master: out = V x for k vectors of n (V slot 0 of the metric record: the
// packed inverse, or the factor, which solves for V^-1 x).
void riVmmDm(const char* metric, const char* in, const char* out, int n, int k);
// Master: P = beta P + alpha sym(x y^T) (y = x for k = 1, the second vector for k = 2), packed n.
void riDmDm(const char* out, const char* vectors, int n, int k, double alpha, double beta);
// J = the fitted Coulomb matrix of D_A + D_B (D_A alone when B is null) from
// the stored records; the fit coefficients too when named.
void riFJmnn(const char* J, const char* DA, const char* DB, const char* index, const char* values, const char* metric,
             const char* coefficients);
// Fh = the three field components (x, y, z) of the first-order Coulomb
// matrix over London orbitals, J_k(mu, nu) = sum_f (f|mu nu)_k d_f with d
// fitted from D_A + D_B by the plain records and (f|mu nu)_k the derivative
// records (magnetic_three_index.hpp): three packed antisymmetric matrices,
// element (mu, nu) of the lower triangle, mu >= nu.
void riFJhmnn(const char* Fh, const char* DA, const char* DB, const char* index, const char* values,
              const char* magnetic_index, const char* magnetic_values, const char* metric);
// Stored: the k projections of k packed densities (master writes k m values).
void riVmnnDnn(const char* index, const char* values, const char* densities, const char* out, int k);
// Stored: k Coulomb matrices from k coefficient vectors (master writes k packed triangles).
void riVmnnDm(const char* index, const char* values, const char* out, const char* coefficients, int k);
// Recomputed: the k projections of k packed densities (master writes k m values).
void riVmnnDnn_d(const char* out, const char* densities, const char* molecule, const char* basis, const char* fit,
                 int k, double cut, int four);
// Recomputed: k Coulomb matrices from k coefficient vectors (master writes).
void riVmnnDm_d(const char* out, const char* coefficients, const char* molecule, const char* basis,
                const char* fit, int k, double cut, int four);
// Recomputed half transform of `count` orbitals from `first` of the orbital
// record (mode != 0, each process its own atoms' record), or (mode 0) the
// contraction F(mu, o) = sum (f|mu nu) Y(f; nu, o) written on the master.
void riVmnnCno_d(const char* first_record, const char* second_record, const char* molecule, const char* basis,
                 const char* fit, const char* Kpr, double cut, const char* Krr, int first, int count, int mode,
                 int four);

}  // namespace qv
