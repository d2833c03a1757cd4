// One excited state alone, kept by its CI vector through the orbital steps
// of CASSCF and MCSCF, and the line that ends a run where it crossed another
// root.
#pragma once
#include <cstdint>
#include <vector>

namespace qv {

// The master's old, a CI vector over active orbitals P (NT doubles, the
// complete layout of na + nb electrons in no orbitals, or with level set the
// level layout of level K), projected on the determinants of the active
// orbitals Q the new roots belong to: T[t no + u] = <Q_t|P_u>, and each
// determinant's overlap is the product of its alpha and beta minors of T;
// at unit length, since what leaves the active space is in neither vector.
// old as it is where the complete layout is too large to carry. Master.
std::vector<double> carried_vector(const std::vector<double>& old, const std::vector<double>& T, int64_t NT, int na,
                                   int nb, int no, int K, bool level);
// T[t no + u] = <now_t|S|before_u> of two sets of no active orbitals (N
// coefficients each, orbital t at t N; S packed). Master.
std::vector<double> active_overlap(const std::vector<double>& now, const std::vector<double>& S,
                                   const std::vector<double>& before, int N, int no);
// The count vectors of civ from double first (NT doubles each) carried to the
// active orbitals T was made for (carried_vector) and made orthonormal in
// their order, in place: a restart takes its vectors as they are. Master.
void carry_vectors(const char* civ, int64_t first, int count, const std::vector<double>& T, int64_t NT, int na, int nb,
                   int no, int K, bool level);
// Vectors first to count - 1 of v (NT doubles each, vector r at r NT) made
// orthonormal to every one before them in place (Gram-Schmidt twice: once
// leaves the rounding of a large overlap), a vector with nothing left kept
// at zero; returns the least norm a vector had left before its scaling.
double orthonormal_after(double* v, int64_t NT, int first, int count);
// The root of the CI record civ (roots vectors of NT doubles) most like old,
// the state's vector of the last iteration (the master's counts): -1 where
// none has |<old|c_r>| above one half. Collective; the root and its overlap
// on every process.
int32_t followed_root(const char* civ, const std::vector<double>& old, int64_t NT, int roots, double* overlap);
// Whether root of the CI energies eci lies on another level than held, the
// state's own root (more than kSameLevel apart): a root of the state's own
// level is no crossing, the CI giving a degenerate level's members mixed in
// any way. Er and Es their energies on every process. Collective.
bool another_level(const char* eci, int root, int held, double* Er, double* Es);
// A step that took the state below a lower root went across the seam where
// the two roots meet, past which the state's vector is the lower root's: it
// is taken again from the orbitals before it, half as long, at most
// kShorterSteps times in a row and kShorterRun times in a run, after which
// the run ends at the crossing. HNO 6-31G, CAS(4,4), state 1: from the
// average's orbitals the state fell to 1.5 mEh above the ground state and
// its next step crossed it; the step half as long did not, and the run
// converged to a minimum of the state 12 mEh above the ground state (the
// same point as from Psi4's orbitals). Where the state falls onto the seam
// (the O2 triplet's state 1, HOF's) every shorter step crosses again.
constexpr int kShorterSteps = 4;
constexpr int kShorterRun = 16;
// The line of such a step (the master's values; the shortened-th time, the
// step 2^shortened times shorter than the one that crossed). Master.
void shorter_step_line(const char* word, int state, int root, int iteration, double overlap, double Er, double Es,
                       int shortened);
// The end of a run (word "CASSCF" or "MCSCF") whose state, followed by its
// CI vector, is root (of energy Er) at iteration, the overlap as
// followed_root gave it and Es the energy of the state's own root (the
// master's values): one line, then status 1. Collective.
[[noreturn]] void crossed_root_stop(const char* word, int state, int root, int iteration, double overlap, double Er,
                                    double Es);

}  // namespace qv
