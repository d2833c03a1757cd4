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
// or a pair couples to none. thr: the integral threshold.
std::vector<int> pair_momenta(const char* molecule, const char* basis, const char* Ca, const std::vector<int>& pairs,
                              int N, double thr);

}  // namespace qv
