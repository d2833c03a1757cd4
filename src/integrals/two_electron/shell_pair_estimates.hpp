// Shell-pair screening estimates: Q (S(S+1)/2 doubles, packed over the
// shells of a basis, pair s >= t at s(s+1)/2 + t) with Q_st Q_uv >=
// |(mu nu|la si)| for every function quartet of the shells (up to the
// primitive screening at eps = 0.01 tau^2). Collective; the result is valid
// on the master (the caller broadcasts it), other processes' arrays are not
// touched. Each atom pair is computed in a frame of its own (b at the
// origin, a on the x axis), so Q does not depend on orientation.
#pragma once

namespace qv {

struct BasisBlock;

// Sum over the primitive pairs of |c_s c_t| sqrt(lambda_max (pp|pp)), one
// shell-group class at a time (class k on process k mod Nproc).
void QffNN(const BasisBlock* basis, double* estimates, double tau);
// The contracted Schwarz factor sqrt(lambda_max (st|st)), one atom pair at
// a time (atom a on process a mod Nproc); the largest eigenvalue, because
// the largest element of the block depends on the frame.
void QbbNN(const BasisBlock* basis, double* estimates, double tau);

}  // namespace qv
