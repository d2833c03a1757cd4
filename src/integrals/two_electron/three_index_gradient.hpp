// Nuclear gradient of sum W(f, mu, nu) (f | mu nu) over this process's
// three-index records, the value record holding the weights W in place of
// the integrals (fit_integral_records.hpp). Hartree/bohr.
#pragma once
#include <cstdint>

#include "integrals/shell_pairs/primitive_pair.hpp"

namespace qv {

struct AtomicBasisBlock;
struct BasisBlock;

// gradient (3 per atom) on the master += the term summed over all
// processes; the others' argument is unused. owner, partners, tau and the
// bases those the records were written with. four 1: the scalar
// four-component values (the writer's four); other codes than 0, 1 refused.
// Collective; returns the reading of timer "Coulomb-type Gradient".
double VfffxDI(const char* value_record, const char* index_record, const BasisBlock* basis, const BasisBlock* fit,
               double* gradient, const int32_t* owner, double tau, const int32_t* partners, int four);
// The same term for weights in the orbital form, W(f, mu, nu) = sum_i
// P(f, mu, i) C(nu, i) over every nu of every partner atom: P the orbital
// record of VffoI's inputs, C the b orbitals from a of the coefficient
// record (rows of n, read on the master). Collective.
double VffoxDI(const char* intermediates, const char* coefficients, const BasisBlock* basis, const BasisBlock* fit,
               double* gradient, const int32_t* owner, double tau, const int32_t* partners, int a, int b, int four);
// sums (6, cleared) = d/dA x, y, z and d/dB x, y, z of sum weights (f|mu nu)
// over fit atom K, weights [mu on A][nu on B][f on K]; pair lists of
// setdbbLL(first A, second B) in first-derivative form, fit lists per degree.
void add_VfffxD(const double* weights, double* sums, const AtomicBasisBlock* K, const AtomicBasisBlock* B,
                const AtomicBasisBlock* A, PrimitivePair* const* fits, double theta, PrimitivePair* const* pairs,
                const int32_t* fit_counts, const int32_t* pair_counts);
// The same over the scalar four-component values (pair lists of setdbbLL
// modes (3, 14) and prod4bbxLL).
void add_V4fffxD(const double* weights, double* sums, const AtomicBasisBlock* K, const AtomicBasisBlock* B,
                 const AtomicBasisBlock* A, PrimitivePair* const* fits, double theta, PrimitivePair* const* pairs,
                 const int32_t* fit_counts, const int32_t* pair_counts);

}  // namespace qv
