// Smeared (fractional) occupations of ascending orbital levels: a smooth
// step of the levels around a Fermi level found by bisection so that the
// occupations hold a given number of electrons.
#pragma once

namespace qv {

// Smeared occupations of count ascending levels holding N electrons: mode 2
// with the absolute width, otherwise the width relative to the Fermi level
// (aufbau when the highest level needed is not bound). Returns the number of
// leading positive occupations.
int frocc(double* occupations, const double* e, int count, int mode, double width, double N);
// occupations[p] = theta((e_p - mu) / width); returns their sum.
double fnfrocc(double* occupations, const double* e, int count, double mu, double width);
// The smearing step: 1 below -1, 0 above 1, a degree-7 polynomial between
// with three vanishing derivatives at both ends.
double f1frocc(double x);

}  // namespace qv
