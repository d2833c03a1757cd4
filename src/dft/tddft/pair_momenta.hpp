// The angular momenta of degenerate orbital pairs about the axis of a linear
// molecule, so that one physical rotation can be applied to every pair
// whatever the handedness its two orbitals happen to carry.
#pragma once

#include <vector>

namespace qv {

// Collective (the molecule and basis records, the orbitals Ca, N of them).
// Pair k holds orbitals pairs[2k], pairs[2k + 1] (0 .. N-1). On the master:
// per pair the signed mu with (first + i second) going as e^{i mu phi}
// about the axis (1 a pi pair, 2 a delta pair, the sign its handedness),
// found from the dipole couplings that link each pair to the sigma orbitals
// (mu = 0) or to pairs already known; 0 where the molecule is not linear
// or a pair couples to none. thr: the integral threshold. aligned given: the
// master writes there the orbitals with each known pair turned onto the
// frame across the axis (the first orbital ~ cos(mu phi), the second ~
// sin(mu phi)), so that they no longer hang on the angle the SCF left, and
// returns their momenta, all positive (a plain copy where none is known).
std::vector<int> pair_momenta(const char* molecule, const char* basis, const char* Ca, const std::vector<int>& pairs,
                              int N, double thr, const char* aligned = nullptr);

}  // namespace qv
