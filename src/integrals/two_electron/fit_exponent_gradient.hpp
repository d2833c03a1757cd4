// Derivatives of fit-basis Coulomb sums with respect to the fit primitives'
// exponents and contraction coefficients, for fit-set optimisation. Both
// add into g (one double per fit primitive, atom by atom) and P (per atom
// np x ns at offset sum over earlier atoms of np ns, element p ns + s: the
// coefficient of primitive p in shell s). Single process.
#pragma once

namespace qv {

struct BasisBlock;

// g, P += d/d(fit exponents, coefficients) of sum over all fit functions
// a, b of W_ab (a|b), W packed symmetric (a >= b at a(a+1)/2 + b). Master
// only; other processes return at once. x is not used.
void Vbb1DNN(const BasisBlock* fit, const double* W, double* g, double* P, double x);

// g, P += d/d(fit exponents, coefficients) of sum over orbital pairs t >= i
// and fit functions a of M[(t(t+1)/2 + i) nfit + a] (a | t i); primitive
// pairs screened at thr. More than one process: one line on every process,
// then the stop. Returns the reading of timer "Coulomb-type Integrals".
double Va1bbDMNN(const BasisBlock* basis, const BasisBlock* fit, const double* M, double* g, double* P, double thr);

}  // namespace qv
