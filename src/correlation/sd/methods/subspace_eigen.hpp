// The small non-symmetric eigenproblem of a subspace (Davidson) step: the
// projected matrix G_kl = <v_k|A v_l> over an orthonormal basis, its
// eigenvalues and the right eigenvector of the root sought.
#pragma once

#include <vector>

namespace qv {

// The right eigenvector y of G (m x m, column-major) of the root sought:
// the one whose vector V y overlaps most with a given one (h_k = <v_k|h>),
// unit length, largest element positive; returns its eigenvalue. A complex
// pair stands by its real part and a real vector of its plane.
double target_eigenpair(const std::vector<double>& G, const std::vector<double>& h, int m, std::vector<double>& y);

// Every root of G (m x m, column-major), one of each complex pair: its
// (real part of the) eigenvalue, whether it is real, the overlap z.h of
// its right eigenvector z (unit length, largest element positive) with h,
// and z, m values a root one after another.
struct RitzPairs {
  std::vector<double> lambda, overlap, y;
  std::vector<int> real;
};
void ritz_pairs(const std::vector<double>& G, const std::vector<double>& h, int m, RitzPairs& r);
// The root of r whose vector overlaps most with h (the first of equals);
// -1 with none.
int target_pair(const RitzPairs& r);

}  // namespace qv
