// Central differences of a sum over fit functions in every exponent and
// every coefficient of one atomic block, against the analytic derivatives
// the caller gives for them: exponent(p) and coefficient(p, s). A
// coefficient that is 0 must have a derivative of exactly 0. Returns the
// number of derivatives compared.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "molecule/molecule_basis/basis_block.hpp"

namespace qv {

template <class Energy, class Exponent, class Coefficient>
int check_fit_basis_derivatives(AtomicBasisBlock* X, Energy energy, Exponent exponent, Coefficient coefficient,
                                double tol) {
  const double h = 1e-5;
  int checked = 0;
  auto difference = [&](double& x) {
    const double x0 = x;
    x = x0 + h;
    const double up = energy();
    x = x0 - h;
    const double down = energy();
    x = x0;
    return (up - down) / (2 * h);
  };
  for (int p = 0; p < X->np; ++p) {
    const double g = exponent(p);
    EXPECT_NEAR(g, difference(X->exps[p]), tol * std::max(1.0, std::fabs(g))) << "exponent " << p;
    ++checked;
    for (int s = 0; s < X->ns; ++s) {
      double& c = X->c1[int64_t{p} * X->ns + s];
      const double gc = coefficient(p, s);
      if (c == 0.0) {
        EXPECT_EQ(gc, 0.0) << "coefficient " << p << " " << s;
        continue;
      }
      EXPECT_NEAR(gc, difference(c), tol * std::max(1.0, std::fabs(gc))) << "coefficient " << p << " " << s;
      ++checked;
    }
  }
  return checked;
}

}  // namespace qv
