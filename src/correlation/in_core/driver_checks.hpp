// What every in-core driver says when it cannot give a result: its
// iteration limit reached, or an energy that is not finite (a vanishing
// orbital-energy denominator). One line naming the driver, then the run
// ends: no energy is handed on.
#pragma once

namespace qv {

[[noreturn]] void ic_not_converged(const char* driver);
// Stops with one line when e is not finite; returns e.
double ic_finite(const char* driver, double e);

}  // namespace qv
