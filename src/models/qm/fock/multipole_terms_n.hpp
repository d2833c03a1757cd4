// The long-range terms of the distributed QM model (hartree, bohr): point
// multipoles of every atom's density block interacting through the bare
// Cartesian tensors (the U terms) and per-atom r^-6 coefficients through
// -1/r^6 (the U6 terms). Per-atom conversions run over all atoms on every
// process; the schedulers qm_UJ ... divide all pairs of domains over the
// processes so that a '+' reduction counts every atom pair once; the n
// forms run over the entries of a given pattern (diagonal entries
// skipped). Tables are per-atom blocks (moments form: all Cartesian
// components of degrees 0 .. L); potentials, D6, V6 and gradients are
// added to.
#pragma once

#include <cstdint>

namespace qv {

// Multipole orders of term 0 ("qa") or of term 1 ("q1a"); returns the
// doubles of a moment table of these orders.
int qm_Ldn(int32_t* orders, const int32_t* Z, const char* qmdata, int term, int n);
void qm_dLn(const double* const* density, double* const* moments, const int32_t* orders, const int32_t* Z,
            const char* qmdata, int term, int n);
void qm_vLn(double* const* fock, const double* const* potentials, const int32_t* orders, const int32_t* Z,
            const char* qmdata, int term, int n);
// r^-6 coefficients from the diagonal blocks (d6n) or from the diagonal
// vector over all set-0 functions (d60n), and their potentials back.
void qm_d6n(double* D6, const double* const* density, const int32_t* Z, const char* qmdata, int n);
void qm_d60n(double* D6, const double* diagonal, const int32_t* Z, const char* qmdata, int n);
void qm_v6n(double* const* fock, const double* V6, const int32_t* Z, const char* qmdata, int n);
void qm_v60n(double* diagonal, const double* V6, const int32_t* Z, const char* qmdata, int n);

// Pair kernels over two atom lists: every atom of the second list with
// the first count atoms of the first (cross != 0), or every unordered pair
// of one list (cross 0).
void qm_uJ(double* const* V, const double* const* M, const double* X, const int32_t* vorder, const int32_t* morder,
           const int32_t* first, const int32_t* second, int nfirst, int nsecond, int cross);
void qm_u6J(double* V6, const double* D6, const double* X, const int32_t* first, const int32_t* second, int nfirst,
            int nsecond, int cross);
void qm_uxJ(double* G, const double* const* A, const double* const* B, const double* X, const int32_t* aorder,
            const int32_t* border, double factor, const int32_t* first, const int32_t* second, int nfirst, int nsecond,
            int cross);
void qm_u6xJ(double* G, const double* D6a, const double* D6b, const double* X, const int32_t* first,
             const int32_t* second, int nfirst, int nsecond, int cross);

// This process's share of all atom pairs by domains (order: atoms grouped
// by domain, start: ndom + 1 offsets, owner: process per domain).
void qm_UJ(double* const* V, const double* const* M, const double* X, const int32_t* vorder, const int32_t* morder,
           const int32_t* order, const int32_t* start, const int32_t* owner, int ndom);
void qm_UxJ(double* G, const double* const* A, const double* const* B, const double* X, const int32_t* aorder,
            const int32_t* border, double factor, const int32_t* order, const int32_t* start, const int32_t* owner,
            int ndom);
void qm_U6J(double* V6, const double* D6, const double* X, const int32_t* order, const int32_t* start,
            const int32_t* owner, int ndom);
void qm_U6xJ(double* G, const double* D6a, const double* D6b, const double* X, const int32_t* order,
             const int32_t* start, const int32_t* owner, int ndom);

// Over the off-diagonal entries of a pattern.
void qm_UJn(double* const* V, const double* const* M, const double* X, const int32_t* vorder, const int32_t* morder,
            const int32_t* cols, const int32_t* rs, int n);
void qm_UxJn(double* G, const double* const* A, const double* const* B, const double* X, const int32_t* aorder,
             const int32_t* border, double factor, const int32_t* cols, const int32_t* rs, int n);
void qm_U6Jn(double* V6, const double* D6, const double* X, const int32_t* cols, const int32_t* rs, int n);
void qm_U6xJn(double* G, const double* D6, const double* X, const int32_t* cols, const int32_t* rs, int n);

// The same U and U6 terms from tensors stored once per geometry, for the
// many Fock builds at one geometry. qm_UVn fills T (null: only counts)
// with the tensors qm_UJn forms, in its order, and returns their doubles;
// qm_UJVn applies them as qm_UJn does, to the same bits; swap != 0 applies
// tensors stored for (vorder, morder) as the call of orders (morder,
// vorder). qm_U6Vn and qm_U6JVn: the r^-6 factors, one double a pair.
int64_t qm_UVn(double* T, const double* X, const int32_t* vorder, const int32_t* morder, const int32_t* cols,
               const int32_t* rs, int n);
void qm_UJVn(double* const* V, const double* const* M, const double* T, const int32_t* vorder, const int32_t* morder,
             int swap, const int32_t* cols, const int32_t* rs, int n);
int64_t qm_U6Vn(double* T6, const double* X, const int32_t* cols, const int32_t* rs, int n);
void qm_U6JVn(double* V6, const double* D6, const double* T6, const int32_t* cols, const int32_t* rs, int n);

}  // namespace qv
