// One excited state alone (state k of weight 1) is kept by its CI vector:
// the root of the CI most like the vector of the last iteration (the largest
// |<c_old|c_r>| over the lowest roots) is the state followed. Minimising the
// k-th root may drive the orbitals onto a crossing with a lower root, where
// the roots change character: the k-th root by energy is then another state,
// and Newton steps on it went back and forth across the crossing without end
// (CASSCF: H2CS 6-31G, CAS(4,4): 100 iterations, G still 0.25; HOF: 200, G
// near 0.08; MCSCF: HOF 300, g stuck at 1.5e-3 with the two roots 2e-11
// apart); a state that is no longer root k ends the run in one line
// (state_following.hpp). The vectors are compared in the orbitals of
// successive iterations, which turn little between them (overlaps of 0.9999
// along HOF's steps, and at its crossing with root 0); where active orbitals
// change order or mix, no root may resemble the old vector, and below
// kSameState none is taken for it.
#include "correlation/casscf/state_following.hpp"

#include <cmath>
#include <vector>

#include "correlation/casscf/record_access.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr double kSameState = 0.5;

}  // namespace

int32_t followed_root(const char* civ, const std::vector<double>& old, int64_t NT, int roots, double* overlap) {
  double found[2] = {-1.0, 0.0};
  if (master) {
    for (int r = 0; r < roots; ++r) {
      const std::vector<double> c = casscf::read_doubles(civ, int64_t{r} * NT, NT);
      const double o = std::fabs(dotseq(old.data(), c.data(), NT));
      if (o > found[1]) {
        found[0] = r;
        found[1] = o;
      }
    }
    if (found[1] <= kSameState) found[0] = -1.0;
  }
  mpi_message(found, 2, kMsgDouble, 0, 'b');
  *overlap = found[1];
  return static_cast<int32_t>(found[0]);
}

void crossed_root_stop(const char* word, int state, int root, int iteration, double overlap, double Er, double Es) {
  stop_together(
      " %s: state %d, followed by its CI vector, is root %d at iteration %d (overlap %.4lf, E=%.8lf; root %d"
      " E=%.8lf): it crossed %s, and no solution of state %d is reached: no energy is given as a result\n",
      word, state, root, iteration, overlap, Er, state, Es, root < state ? "below a lower root" : "above a higher root",
      state);
}

}  // namespace qv
