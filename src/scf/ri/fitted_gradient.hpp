// Nuclear gradient terms of the fitted energies: the fit-metric term, the
// three-index terms recomputed (Coulomb and exchange) and from the stored
// records whose values the SCF replaced by the gradient density. Each adds
// to the gradient record (3 doubles per atom, hartree/bohr, master) and
// never clears it. Collective.
#pragma once
namespace qv {
// sum_fg P_fg dV_fg/dR, P triangle `slot` of the density record, V the
// matrix riVmm builds with the same slot, kind and x (x < 0 the overlap).
void riVxDmm(const char* density, const char* gradient, const char* molecule, const char* basis, int slot, int kind,
             double x);
// What the shifted inverse (method >= 2 of riVinv, shift v > 0) adds to the
// term of riVxDmm(density, ..., slot, 0, x) (x = 0 Coulomb, x < 0 overlap):
// its fits use M = (V+v)^-1 (V+2v) (V+v)^-1, whose derivative is that of
// an exact inverse plus sum Q dV, Q = -v^2 (V+2v)^-1 P (V+2v)^-1.
// Nothing for the other methods.
void riVxDmm_shift(const char* density, const char* gradient, const char* molecule, const char* basis, int slot,
                   double x, int method, double v);
// sum_s sum_f sum_pq d_s,f D_s,pq d(f|pq)/dR for the first k coefficient
// vectors and density triangles of the two records.
void riVxDmDnn_d(const char* coefficients, const char* densities, const char* gradient, const char* molecule,
                 const char* basis, const char* fit, double cut, int k, int four);
// sum Y(f; mu, o) C(nu, first + o) d(f|mu nu)/dR, Y the half-transformed
// gradient density written over the plan of riintV (Kpr, Krr).
void riVxDmonCno_d(const char* half, const char* orbitals, const char* gradient, const char* molecule,
                   const char* basis, const char* fit, double cut, const char* Kpr, const char* Krr, int first,
                   int count, int four);
// The stored terms, each only when its value record is named: the
// two-centre fit, sum w dX/dR with the weights w in the pair value record
// (fit of riintV with the same tau and eps), then the three-index term
// sum W(f, mu, nu) d(f|mu nu)/dR with the weights W in the value record,
// over the index record and plan that riintV wrote. Returns the reading of
// timer "Coulomb-type Gradient".
double riintVxD(const char* molecule, const char* basis, const char* fit, const char* Kpr, const char* Krr,
                double tau, double eps, const char* pair_index, const char* pair_values, const char* index,
                const char* values, const char* gradient, int four);
}  // namespace qv
