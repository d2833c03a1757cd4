// The task DIMER: fragment 1 of the molecule fixed, fragment 2 moved as a
// rigid body (state: centroid and orientation, see rigid_fragments.hpp), all
// energies from Energy. One search from the input placement, or a grid of
// placements (directions from a Lebedev sphere or Gauss-Legendre nodes,
// orientations from a sphere and turns, radial shells) with a search from
// each: pressing with a force, the constant-energy move and the extremal
// point (the default pipeline), or plain minimisation ("global-min"). Equal
// results are merged; the rest are printed by the force measure F.
// Every search is collective; the master builds and filters the lists and
// broadcasts each new count, the other processes loop over the same counts.
// Tests: the decks tests/decks/geometry/dimer_*.
#include "geometry/dynamics/dimer_task.hpp"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "dft/grids/gauss.hpp"
#include "dft/grids/lebedev.hpp"
#include "geometry/dynamics/dimer_energy.hpp"
#include "geometry/dynamics/dimer_searches.hpp"
#include "geometry/dynamics/dynamics.hpp"
#include "geometry/dynamics/name_patterns.hpp"
#include "geometry/dynamics/rigid_fragments.hpp"
#include "geometry/structures/rotation_kernels.hpp"
#include "molecule/molecule_basis/geometry_print.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "molecule/molecule_basis/orientation.hpp"
#include "numlib/numerics/sorting.hpp"
#include "runtime/arena.hpp"
#include "runtime/input_files.hpp"
#include "runtime/message.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"
#include "runtime/records.hpp"

namespace qv {

namespace {

// Compared with sums of squared distances without masses, and in dimer_axes also with a length.
constexpr double kFlat = 1e-6;  // a moment below this is zero (point or linear fragment)
constexpr int kJobBytes = 32;
constexpr int kFileBytes = 128;
constexpr int kNameBytes = 512;
// Three numbers for the centroid of fragment 2 and four for its orientation; a linear fragment
// uses three of these for its axis and leaves the last at zero.
constexpr int kState = 7;
// These two caps apply when "iterations" is negative. The "global-min" and "global-path" searches
// use the grid cap whatever the input says.
constexpr int kSingleIterations = 64;
constexpr int kGridIterations = 20;
constexpr double kDefaultDelta = 1e-4;

// Filled from the input on the master. Other processes keep these defaults, so values they need
// must travel through DimerShared.
struct DimerInput {
  char job[kJobBytes] = "press";
  int32_t order = 5;
  double distance = 3.0;
  double radius = 0.25;
  double step = 0.25;
  double trust = 0.25;
  double gradient = 0.01;
  // Zero means not given. Depending on the job this is the target energy or the lower and upper
  // limit of a window.
  double energy[2] = {0.0, 0.0};
  int32_t iterations = -1;
  // The first ends the searches; the second is the distance below which two results count as
  // equal.
  double tolerance[2] = {1e-6, 1e-5};
  double delta[2] = {-1.0, -1.0};
  int32_t analytic = 1;
  char file[kFileBytes] = "";
  int32_t print = 0;
};

// What every process needs to run the same searches (one broadcast).
struct DimerShared {
  // Sent as raw bytes, so the struct must stay free of pointers and of members that own memory.
  int32_t order, a, b, count, analytic, iterations, N1, N2;
  double delta[2];
  double trust, tolerance, gradient, energy1;
  char job[kJobBytes];
};

// Moments about the principal axes of points given in that frame.
void moments(double* m, const double* local, int n) {
  // Unweighted sums of the squared distance from each axis. Two points at (+-1, 0, 0) give (0, 2,
  // 2): a vanishing first moment marks a linear fragment along the first axis.
  m[0] = m[1] = m[2] = 0.0;
  for (int i = 0; i < n; ++i) {
    const double* p = local + 3 * i;
    const double r2 = p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
    for (int k = 0; k < 3; ++k) m[k] += r2 - p[k] * p[k];
  }
}

void print_row(const char* tag, const double* x, int n) {
  std::printf("%s", tag);
  for (int k = 0; k < n; ++k) std::printf(" %12.7lf", x[k]);
  std::printf("\n");
}

// d must not be zero; dimer_axes replaces a vanishing direction before calling this.
void normalise(double* d) {
  const double s = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (int k = 0; k < 3; ++k) d[k] /= s;
}

// Lets "global", "global-min" and "global-path" share the radial grid and the energy filter.
bool begins_with(const char* word, const char* start) { return std::strncmp(word, start, std::strlen(start)) == 0; }

// Compares the raw numbers, lengths and orientation together. Two states that describe the same
// structure with different numbers count as distinct here; dimer_report compares geometries
// instead.
double state_distance(const double* S, const double* T) {
  double s = 0.0;
  for (int k = 0; k < kState; ++k) s += (S[k] - T[k]) * (S[k] - T[k]);
  return std::sqrt(s);
}

// Returns the value of process 0 everywhere; what the other processes pass in is ignored.
int broadcast_count(int n) {
  int32_t c = n;
  mpi_message(&c, 1, kMsgInt32, 0, 'b');
  return c;
}

// The Cartesian structure of state S: fragment 1 at its local coordinates,
// fragment 2 placed by S.
void place_pair(double* X, const double* P, const double* S, const DimerShared& sh) {
  // Works on a copy because rigid_coord takes a writable state and S is const here.
  double state[kState], U[16];
  for (int k = 0; k < kState; ++k) state[k] = S[k];
  for (int k = 0; k < 3 * sh.N1; ++k) X[k] = P[k];
  rigid_coord(X + 3 * sh.N1, nullptr, nullptr, P + 3 * sh.N1, state, U, nullptr, sh.a, sh.b, sh.N2);
}

// Kept results of the searches: states, energies and force measures.
struct ConfigList {
  // The arrays belong to the caller and need room for one entry per search. n advances on the
  // master alone.
  double* S;
  double* E;
  double* F;
  int n = 0;
};

// The master's rule for a search result: kept when it is farther than tol
// from every state kept so far (prints "o:" and the smallest distance).
void keep_distinct(ConfigList& out, const double* S, double E, double F, double tol) {
  print_row("o:", S, kState);
  // Stays zero for an empty list, which is why the test below asks for out.n == 0 separately. The
  // first result of a group is the one kept, even if a later one has a lower energy.
  double dmin = 0.0;
  for (int k = 0; k < out.n; ++k) {
    const double d = state_distance(S, out.S + kState * k);
    if (k == 0 || d < dmin) dmin = d;
  }
  std::printf("d=%12.10lf\n", dmin);
  if (out.n == 0 || dmin > tol) {
    for (int k = 0; k < kState; ++k) out.S[kState * out.n + k] = S[k];
    out.E[out.n] = E;
    out.F[out.n] = F;
    ++out.n;
  }
}

int broadcast_flag(int flag) {
  int32_t f = flag;
  mpi_message(&f, 1, kMsgInt32, 0, 'b');
  return f;
}

double dot7(const double* x, const double* y) {
  double s = 0.0;
  for (int k = 0; k < kState; ++k) s += x[k] * y[k];
  return s;
}

// The job "global-path": extremal points of the grid with their tangents,
// then paths of extremal points followed from each point not yet on a path,
// in both directions, to a minimum of F, the energy window or R_max. The
// master prints the paths (members by index, end points as -(index + 1))
// and their geometries. grid holds count states; energy the window.
void dimer_paths(double* grid, int count, const double* P, const double* delta, MoleculeBlock* mol,
                 const DimerShared& sh, const double* energy, double step, double tol2, double Rmax) {
  // Path following in two steps: a move along the tangent, then dimer_extrem to return to the
  // curve. Searches run on all processes, while path membership and the stopping tests are the
  // master's and go out as flags.
  const int a = sh.a, b = sh.b, N1 = sh.N1, N2 = sh.N2;
  constexpr double kPathTrust = 0.25;
  constexpr int kPathSteps = 1000;
  constexpr double kSameDirection = 0.75;
  // At least one, so no block is empty. A kept point joins one path and a path has at most two end
  // points, so states and members need no more than count + 2 count entries.
  const int cap = count > 0 ? count : 1;
  // Kept points (states, tangents, E, F, path numbers) and end points (up to two per path).
  double* S = arena_alloc<double>(kState * static_cast<int64_t>(3 * cap));
  double* Tk = arena_alloc<double>(kState * static_cast<int64_t>(cap));
  double* E = arena_alloc<double>(3 * static_cast<int64_t>(cap));
  double* F = arena_alloc<double>(3 * static_cast<int64_t>(cap));
  int32_t* path = arena_alloc<int32_t>(cap);
  int32_t* members = arena_alloc<int32_t>(3 * static_cast<int64_t>(cap));
  int32_t* first = arena_alloc<int32_t>(cap + 1);
  int kept = 0;
  for (int c = 0; c < count; ++c) {
    double* q = grid + kState * c;
    // e enters as zero, so each grid point is refined on the surface of its own energy.
    double e = 0.0, Fv = 0.0, rate = 0.0, T[kState];
    if (dimer_extrem(&e, &Fv, q, P, delta, mol, kPathTrust, sh.tolerance, N1, N2, a, b, sh.analytic, kGridIterations) !=
        0)
      continue;
    // Both searches are collective and come before the master test; a process that skipped one
    // would leave the others waiting.
    if (dimer_tangent(&rate, T, q, P, delta, mol, N1, N2, a, b, sh.analytic) != 1) continue;
    if (!master) continue;
    print_row("o:", q, kState);
    std::printf("r=%10.8lf\n", rate);
    double dmin = 0.0;
    for (int k = 0; k < kept; ++k) {
      const double d = state_distance(q, S + kState * k);
      if (k == 0 || d < dmin) dmin = d;
    }
    std::printf("d=%12.10lf\n", dmin);
    if (kept == 0 || dmin > tol2) {
      for (int k = 0; k < kState; ++k) S[kState * kept + k] = q[k], Tk[kState * kept + k] = T[k];
      E[kept] = e;
      F[kept] = Fv;
      ++kept;
    }
  }
  if (master) std::printf(" Nu=%d\n", kept);
  kept = broadcast_count(kept);
  // -1 marks a point on no path yet. The entries that matter are the master's.
  for (int k = 0; k < kept; ++k) path[k] = -1;
  int paths = 0, ends = 0, used = 0;
  // The members of path p lie from first[p] up to, but not including, first[p + 1].
  first[0] = 0;
  for (int H = 0; H < kept; ++H) {
    // An earlier path may have passed this point, which the master alone knows; the flag keeps the
    // path numbers equal on all processes.
    if (broadcast_flag(master && path[H] == -1 ? 1 : 0) == 0) continue;
    const int p = paths++;
    path[H] = p;
    members[used++] = H;
    for (int d = 0; d < 2; ++d) {
      double q[kState], T[kState], Tprev[kState] = {0, 0, 0, 0, 0, 0, 0};
      if (master) {
        std::printf("point=%d%c\n", H, d == 0 ? '-' : '+');
        for (int k = 0; k < kState; ++k) q[k] = S[kState * H + k];
        // The first half is reversed so that the list runs from one end through H to the other.
        // Start 4, then 7 and end point -1, stored as 4 7 -1, becomes -1 7 4, and the second half
        // is appended.
        if (d == 1)
          for (int i = first[p], j = used - 1; i < j; ++i, --j) {
            const int32_t t = members[i];
            members[i] = members[j];
            members[j] = t;
          }
      } else {
        for (int k = 0; k < kState; ++k) q[k] = 0.0;
      }
      int end = 0;  // -1 a minimum of F, -2 out of the energy window, -3 beyond R_max, 1 lost
      for (int it = 0; it < kPathSteps && end == 0; ++it) {
        double rate = 0.0;
        // The return value is the same on all processes, so end needs no broadcast on this exit.
        if (dimer_tangent(&rate, T, q, P, delta, mol, N1, N2, a, b, sh.analytic) != 1) {
          end = 1;
          break;
        }
        if (master) {
          std::printf(" r0=%11.8lf\n", rate);
          int nearest = -1;
          double snear = 0.0;
          // A kept point closer than one step and with a nearly parallel tangent counts as passed
          // by this path. The absolute cosine is used because the sign of a tangent is arbitrary;
          // 0.75 allows about 41 degrees.
          for (int J = 0; J < kept; ++J) {
            if (J == H) continue;
            const double r = state_distance(S + kState * J, q);
            if (nearest < 0 || r < snear) nearest = J, snear = r;
            const double cosine = dot7(Tk + kState * J, T);
            if (r < step && std::fabs(cosine) > kSameDirection) {
              std::printf(" %3d,%3d : r=%8.6lf c=%8.5lf\n", H, J, r, cosine);
              if (path[J] < 0) {
                path[J] = p;
                members[used++] = J;
              } else if (path[J] != p) {
                // A point already on another path is reported but stays there, so no point enters
                // members twice.
                std::printf(" k(%d)=%d,%d\n", J, path[J], p);
              }
            }
          }
          std::printf(" m=%3d s=%8.6lf\n", nearest, snear);
          // rate is the length of the Newton step to the minimum of F. Once it is below one path
          // step the minimum is within reach, and dimer_optim finishes the approach.
          if (step > rate) {
            std::printf(" ooo\n");
            end = -1;
          } else {
            // The tangent can change sign from one point to the next; turning it to agree with the
            // previous one keeps the path from running back.
            if (it > 0 && dot7(T, Tprev) < 0.0) {
              std::printf("-\n");
              for (int k = 0; k < kState; ++k) T[k] = -T[k];
            }
            // The first step has no previous tangent: both halves start from the same T at H and
            // leave in opposite directions.
            for (int k = 0; k < kState; ++k) q[k] += (d == 0 ? step : -step) * T[k];
          }
        }
        // Sent before the next search, so that no process enters dimer_extrem after the master has
        // stopped.
        end = broadcast_flag(end);
        if (end != 0) break;
        // With e = 0 the stepped point defines the new energy surface, which lets the energy
        // change along the path. A return of 1, a stationary point, also ends the path as lost.
        double e = 0.0, Fv = 0.0;
        if (dimer_extrem(&e, &Fv, q, P, delta, mol, sh.trust, sh.tolerance, N1, N2, a, b, sh.analytic,
                         kGridIterations) != 0) {
          end = 1;
          break;
        }
        if (master) {
          if ((energy[0] != 0.0 && e < energy[0]) || (energy[1] != 0.0 && e > energy[1])) {
            std::printf(" emax\n");
            end = -2;
          } else if (std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]) > Rmax) {
            std::printf(" rmax\n");
            end = -3;
          }
          // Stored after the possible change of sign, so the next comparison follows the direction
          // really walked.
          for (int k = 0; k < kState; ++k) Tprev[k] = T[k];
        }
        end = broadcast_flag(end);
      }
      // Paths that left the window, passed Rmax, got lost or used up their steps have no end
      // point.
      if (end != -1) continue;
      double e = 0.0;
      if (dimer_optim(&e, q, P, delta, mol, N1, sh.trust, sh.tolerance, N2, a, b, sh.analytic, 1, 1, kGridIterations) !=
              0 ||
          !master)
        continue;
      int w = -1;
      double dmin = 0.0;
      for (int k = 0; k < ends; ++k) {
        const double r = state_distance(q, S + kState * (kept + k));
        if (k == 0 || r < dmin) dmin = r, w = k;
      }
      std::printf("d=%12.10lf\n", dmin);
      // An end point found before is reused through its index w, so several paths can share one
      // minimum.
      if (ends == 0 || dmin > tol2) {
        w = ends++;
        for (int k = 0; k < kState; ++k) S[kState * (kept + w) + k] = q[k];
        E[kept + w] = e;
        F[kept + w] = 0.0;
      }
      // Shifted by one because 0 has no sign: end point 0 is stored as -1 and end point 2 as -3.
      members[used++] = -(w + 1);
    }
    first[paths] = used;
  }
  if (master) {
    for (int p = 0; p < paths; ++p) {
      std::printf(" %4d:", p);
      for (int i = first[p]; i < first[p + 1]; ++i) std::printf(" %4d", members[i]);
      std::printf("\n");
    }
    const int total = kept + ends;
    std::printf(" Nu=%d\n", total);
    const int64_t w = 3 * static_cast<int64_t>(N1 + N2);
    double* X = arena_alloc<double>(w * (total > 0 ? total : 1));
    for (int c = 0; c < total; ++c) place_pair(X + w * c, P, S + kState * c, sh);
    for (int p = 0; p < paths; ++p) {
      std::printf(" path %4d:\n", p);
      for (int i = first[p]; i < first[p + 1]; ++i) {
        // Undoes the coding: with kept = 5 the member -3 gives 5 + 3 - 1 = 7, the state of end
        // point 2 after the five kept points.
        const int c = members[i] >= 0 ? members[i] : kept - members[i] - 1;
        prcoord(mol->z, X + w * c, N1 + N2, 0);
      }
    }
  }
  // S is the first block taken here, so releasing it releases the later ones too.
  arena_free(S);
}
}  // namespace

// Moves all atoms of X into the frame of fragment 1 and writes local coordinates P, start state S
// and the parameter counts: a translations (1 point, 2 linear, 3 general) and b rotations (0, 2,
// 3). The frame of fragment 1 must be final before fragment 2 is analysed.
void dimer_axes(double* P, double* X, double* S, double* r1, double* r2, int* a, int* b, int N1, int N2) {
  double c1[3], R1[9], m[3];
  mol_axes(X, P, c1, R1, nullptr, r1, N1);
  moments(m, P, N1);
  print_row("a:", m, 3);
  *a = m[2] < kFlat ? 1 : (m[0] < kFlat ? 2 : 3);
  if (*a == 2) {
    // The linear fragment's frame turned so that fragment 2 lies in the xz half-plane.
    const double* axis = R1;
    // Becomes the direction from fragment 1 to the centroid of fragment 2, less its part along the
    // axis. What is left is the new x axis.
    double d[3] = {0, 0, 0};
    for (int i = 0; i < N2; ++i)
      for (int k = 0; k < 3; ++k) d[k] += X[3 * (N1 + i) + k] / N2;
    for (int k = 0; k < 3; ++k) d[k] -= c1[k];
    double along = d[0] * axis[0] + d[1] * axis[1] + d[2] * axis[2];
    for (int k = 0; k < 3; ++k) d[k] -= along * axis[k];
    // With the centroid on the axis there is no such direction, so the coordinate axis least
    // aligned with it is taken: (1, 0, 0) for the axis (0, 0, 1). Its perpendicular part has a
    // length of at least sqrt(2/3) and cannot vanish.
    if (std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) < kFlat) {
      int kmin = 0;
      for (int k = 1; k < 3; ++k)
        if (std::fabs(axis[k]) < std::fabs(axis[kmin])) kmin = k;
      d[0] = d[1] = d[2] = 0.0;
      d[kmin] = 1.0;
      along = axis[kmin];
      for (int k = 0; k < 3; ++k) d[k] -= along * axis[k];
    }
    normalise(d);
    // Copied because axis points into the first row of R1, which is overwritten below. With y = z
    // x d the rows x, y, z are right-handed.
    const double z[3] = {axis[0], axis[1], axis[2]};
    const double y[3] = {z[1] * d[2] - z[2] * d[1], z[2] * d[0] - z[0] * d[2], z[0] * d[1] - z[1] * d[0]};
    for (int k = 0; k < 3; ++k) R1[k] = d[k], R1[3 + k] = y[k], R1[6 + k] = z[k];
  }
  for (int i = 0; i < N1 + N2; ++i) {
    const double p[3] = {X[3 * i] - c1[0], X[3 * i + 1] - c1[1], X[3 * i + 2] - c1[2]};
    for (int k = 0; k < 3; ++k) X[3 * i + k] = R1[3 * k] * p[0] + R1[3 * k + 1] * p[1] + R1[3 * k + 2] * p[2];
  }
  double c2[3], R2[9], m2[3];
  double* P2 = P + 3 * N1;
  // X is already in the frame of fragment 1, so c2 and R2 are the placement relative to it and c2
  // goes straight into S.
  mol_axes(X + 3 * N1, P2, c2, R2, nullptr, r2, N2);
  moments(m2, P2, N2);
  print_row("o:", c2, 3);
  print_row("a:", m2, 3);
  *b = m2[2] < kFlat ? 0 : (m2[0] >= kFlat ? 3 : 2);
  // Two linear fragments get all three translations, n = 5; a = 2 is left for a linear fragment 1
  // with a point or a general fragment 2.
  if (*b == 2 && *a == 2) *a = 3;
  for (int k = 0; k < kState; ++k) S[k] = 0.0;
  for (int k = 0; k < 3; ++k) S[k] = c2[k];
  if (*b == 3) rotq33(S + 3, R2);
  // The axis of a linear fragment is the first row of R2. It is stored as the orientation and
  // exchanged with the third row, so that the local coordinates lie along z.
  if (*b == 2) {
    for (int k = 0; k < 3; ++k) {
      S[3 + k] = R2[k];
      const double t = R2[k];
      R2[k] = R2[6 + k];
      R2[6 + k] = t;
    }
  }
  // Recomputed with the final R2, so that P2 and the orientation in S belong together.
  for (int i = 0; i < N2; ++i) {
    const double* x = X + 3 * (N1 + i);
    const double p[3] = {x[0] - c2[0], x[1] - c2[1], x[2] - c2[2]};
    for (int k = 0; k < 3; ++k) P2[3 * i + k] = R2[3 * k] * p[0] + R2[3 * k + 1] * p[1] + R2[3 * k + 2] * p[2];
  }
  // Fragment 1 takes its transformed coordinates, which include the turned frame of the linear
  // case.
  for (int k = 0; k < 3 * N1; ++k) P[k] = X[k];
}

namespace {

// Master: the two fragments, their axes into P and the start state S0, the
// "$dimer" group with its checks.
void dimer_read(DimerInput& in, DimerShared& sh, MoleculeBlock*& mol, double*& P, double* S0, double& r1, double& r2) {
  mol = rdmol(0, rec::kMolecule);
  if (mol->nfrag != 2) stopf(" Nf=%d?\n", mol->nfrag);
  sh.N1 = mol->fragnatom[0];
  sh.N2 = mol->fragnatom[1];
  // The energy code takes the first N1 atoms as fragment 1, so mixed fragment labels stop the run;
  // the message counts atoms from 1.
  for (int i = 0; i < mol->natom; ++i)
    if (mol->frag[i] != (i < sh.N1 ? mol->frag[0] : mol->frag[mol->natom - 1]))
      stopf(" DIMER: the atoms of fragment 1 must come first (atom %d)\n", i + 1);
  // Taken after mol, so releasing mol at the end of the task releases P as well.
  P = arena_alloc<double>(3 * static_cast<int64_t>(mol->natom));
  int a = 0, b = 0;
  // This rewrites mol->xyz in the frame of fragment 1.
  dimer_axes(P, mol->xyz, S0, &r1, &r2, &a, &b, sh.N1, sh.N2);
  sh.a = a;
  sh.b = b;
  std::printf(" n=%d,%d\n", a, b);
  std::printf(" Nr=%d,%d\n", sh.N1, sh.N2);
  std::printf("r0=%12.7lf:\n", r1);
  for (int i = 0; i < sh.N1; ++i) print_row("", P + 3 * i, 3);
  std::printf("r0=%12.7lf:\n", r2);
  for (int i = 0; i < sh.N2; ++i) print_row("", P + 3 * (sh.N1 + i), 3);
  if (namelist(stdin, "dimer",
               {{"job", kGroupText, kJobBytes, in.job},
                {"order", kGroupInt, 1, &in.order},
                {"distance", kGroupReal, 1, &in.distance},
                {"radius", kGroupReal, 1, &in.radius},
                {"step", kGroupReal, 1, &in.step},
                {"trust", kGroupReal, 1, &in.trust},
                {"gradient", kGroupReal, 1, &in.gradient},
                {"energy", kGroupReal, 2, in.energy},
                {"iterations", kGroupInt, 1, &in.iterations},
                {"tolerance", kGroupReal, 2, in.tolerance},
                {"delta", kGroupReal, 2, in.delta},
                {"analytic", kGroupInt, 1, &in.analytic},
                {"file", kGroupText, kFileBytes, in.file},
                {"print", kGroupInt, 1, &in.print}}) != 0)
    stop();
  // The name pattern is tried with the number 1 before any energy is computed, so a bad pattern
  // stops the run now and not when the results are written.
  char probe[kNameBytes];
  const int one = 1;
  if (!format_name(probe, sizeof probe, in.file, &one, 1))
    stopf(" $dimer file=\"%s\": only one integer conversion (%%d, %%03d, ...)\n", in.file);
  // A negative value selects the default. The parameter step follows the Cartesian one: delta =
  // 1e-3 alone sets both to 1e-3.
  if (in.delta[0] < 0.0) in.delta[0] = kDefaultDelta;
  if (in.delta[1] < 0.0) in.delta[1] = in.delta[0];
}

// Master: the configurations of the search, the start state alone below
// order 1, else directions times orientations (times radii for "global").
double* dimer_grid(const DimerInput& in, DimerShared& sh, const double* S0, double Rmax) {
  const int a = sh.a, b = sh.b;
  double* grid = nullptr;
  const bool global = begins_with(in.job, "global");
  if (in.order <= 0) {
    grid = arena_alloc<double>(kState);
    for (int k = 0; k < kState; ++k) grid[k] = S0[k];
    sh.count = 1;
  } else {
    const int Ns = nsphere(in.order);
    // No sphere exists for every order; one without points stops the run.
    if (Ns < 1) stopf("L=%d?\n", in.order);
    // One block: three coordinates for each point, then the weights.
    double* pts = arena_alloc<double>(4 * static_cast<int64_t>(Ns));
    double* wts = pts + 3 * Ns;
    sphere(pts, wts, Ns);
    // Number of nodes on one side of the equator, mirrored below: order 5 gives (2 + 1) / 2 = 1
    // and two directions, order 11 gives 3 and six.
    const int g = (in.order / 2 + 1) / 2;
    double nodes[64], weights[64];
    const int ng = g >= 1 ? gquad(nodes, weights, g) : 0;
    // Directions by the symmetry of fragment 1: the whole sphere, polar angles in the xz
    // half-plane, or one direction for a point.
    const int nd = a == 3 ? Ns : (a == 2 ? 2 * ng : 1);
    // A general fragment 2 gets order + 1 turns about each sphere direction, a linear one the
    // directions alone, a point a single entry.
    const int no = b == 3 ? (in.order + 1) * Ns : (b == 2 ? Ns : 1);
    // Rounded down: Rmax = 8.1 and radius = 0.25 give 32 shells, and a radius above Rmax gives
    // none.
    const int nr = global ? static_cast<int>(Rmax / in.radius) : 1;
    const int64_t count = static_cast<int64_t>(nd) * no * nr;
    // Keeps kState * c within 32 bits, since later loops form this index as an int.
    if (count > INT32_MAX / kState)
      stopf(" $dimer order=%d: %lld configurations are too many\n", in.order, static_cast<long long>(count));
    double* dirs = arena_alloc<double>(3 * static_cast<int64_t>(nd) + 4 * static_cast<int64_t>(no));
    double* orients = dirs + 3 * nd;
    for (int i = 0; i < nd; ++i) {
      double* d = dirs + 3 * i;
      if (a == 3) {
        for (int k = 0; k < 3; ++k) d[k] = pts[3 * i + k];
      } else if (a == 2) {
        const double z = i < ng ? nodes[ng - 1 - i] : -nodes[i - ng];
        d[0] = std::sqrt(1.0 - z * z), d[1] = 0.0, d[2] = z;
      } else {
        d[0] = 0.0, d[1] = 0.0, d[2] = 1.0;
      }
    }
    for (int j = 0; j < no; ++j) {
      double* q = orients + 4 * j;
      q[0] = q[1] = q[2] = q[3] = 0.0;
      if (b == 3) {
        double M[9];
        // The turn runs fastest. For order 5, j = 8 is direction 1 with turn 2 of 6, which is 120
        // degrees.
        const int jj = j / (in.order + 1), kk = j % (in.order + 1);
        rot33z(M, pts + 3 * jj, 2 * std::numbers::pi * kk / (in.order + 1));
        rotq33(q, M);
      } else if (b == 2) {
        for (int k = 0; k < 3; ++k) q[k] = pts[3 * j + k];
      }
    }
    grid = arena_alloc<double>(kState * (count > 0 ? count : 1));
    int64_t c = 0;
    for (int s = 0; s < nr; ++s)
      for (int i = 0; i < nd; ++i)
        for (int j = 0; j < no; ++j, ++c) {
          // Shells end exactly at Rmax and lie at least radius apart: Rmax = 8 with four shells
          // gives 2, 4, 6, 8. Without "global" every start lies at Rmax and the search brings it
          // in.
          const double r = global ? (s + 1) * Rmax / nr : Rmax;
          double* S = grid + kState * c;
          for (int k = 0; k < 3; ++k) S[k] = dirs[3 * i + k] * r;
          for (int k = 0; k < 4; ++k) S[3 + k] = orients[4 * j + k];
          if (b == 2) S[6] = 0.0;
        }
    sh.count = static_cast<int32_t>(count);
    std::printf(" L=%d Ns=%d Nr=%d M=%d,%d Nu=%d\n", in.order, Ns, nr, nd, no, sh.count);
    std::printf(" rm=%13.10lf\n", Rmax);
  }
  return grid;
}

// One search from the input placement, its structure printed.
void dimer_single(double* grid, double* P, MoleculeBlock* mol, const DimerShared& sh) {
  const int a = sh.a, b = sh.b, N1 = sh.N1, N2 = sh.N2;
  const double* delta = sh.delta;
  const int maxit = sh.iterations < 0 ? kSingleIterations : sh.iterations;
  // For "extremal" this is the energy of the surface; zero selects that of the start state.
  double E = sh.energy1, Fv = 0.0;
  int r;
  // Any job name not listed ends in the constant-energy search. The radial searches use trust as
  // their step length or its limit and have iteration caps of their own.
  if (std::strcmp(sh.job, "extremal") == 0)
    r = dimer_extrem(&E, &Fv, grid, P, delta, mol, sh.trust, sh.tolerance, N1, N2, a, b, sh.analytic, maxit);
  else if (std::strcmp(sh.job, "point") == 0)
    r = dimer_optim(&E, grid, P, delta, mol, N1, sh.trust, sh.tolerance, N2, a, b, sh.analytic, 1, 1, maxit);
  else if (std::strcmp(sh.job, "press") == 0)
    r = dimer_press(&E, grid, P, mol, N1, N2, sh.gradient, sh.trust, sh.tolerance, a, b);
  else
    r = dimer_econst(&E, grid, P, mol, N1, N2, sh.energy1, sh.trust, sh.tolerance, a, b);
  // The last state is printed even without convergence; the label MOL> in capitals marks a return
  // of 0.
  if (master) {
    place_pair(mol->xyz, P, grid, sh);
    prcoord(mol->z, mol->xyz, mol->natom, 1);
    przmat(stdout, mol, r == 0 ? "MOL>" : "mol>", 0);
  }
}

// Master: the final list, geometries merged by structure, ordered by F,
// printed and written to the "file" names.
void dimer_report(ConfigList& out, const double* P, MoleculeBlock* mol, const DimerShared& sh, const DimerInput& in) {
  const int N1 = sh.N1, N2 = sh.N2;
  int n = out.n;
  std::printf(" Nu=%d\n", n);
  const int N = N1 + N2;
  const int64_t w = 3 * static_cast<int64_t>(N);
  double* X = arena_alloc<double>(w * (n > 0 ? n : 1));
  // Three parts of n entries: the indices of the distinct structures, the sorted order and work
  // space for the sort.
  int32_t* list = arena_alloc<int32_t>(3 * static_cast<int64_t>(n > 0 ? n : 1));
  for (int c = 0; c < n; ++c) place_pair(X + w * c, P, out.S + kState * c, sh);
  std::printf(" Nu=%d\n", n);
  // The second pass compares the survivors of the first once more. Moving entries down in place
  // relies on list[k] >= k; otherwise an entry would be overwritten before it was moved.
  for (int pass = 0; pass < 2; ++pass) {
    const int m = mol_uniq(X, mol->z, list, N, n, in.tolerance[1]);
    for (int k = 0; k < m; ++k) {
      const int from = list[k];
      if (from == k) continue;
      for (int64_t i = 0; i < w; ++i) X[w * k + i] = X[w * from + i];
      for (int i = 0; i < kState; ++i) out.S[kState * k + i] = out.S[kState * from + i];
      out.E[k] = out.E[from];
      out.F[k] = out.F[from];
    }
    n = m;
  }
  std::printf(" Nu=%d\n", n);
  // n is now the merged count, no larger than the one list was sized for, so all three parts still
  // fit.
  int32_t* idx = list + n;
  // The sort delivers an order in idx; energies, states and geometries stay in place and are read
  // through it.
  ivsort(out.F, idx, list + 2 * n, n);
  for (int k = 0; k < n; ++k) {
    const int c = idx[k];
    std::printf("E=%15.10lf F=%12.10lf u=", out.E[c], out.F[c]);
    for (int i = 0; i < kState; ++i) std::printf(" %12.8lf", out.S[kState * c + i]);
    std::printf("\n");
  }
  for (int k = 0; k < n; ++k) {
    const int c = idx[k];
    // The print routines take their coordinates from mol, so each structure is copied there first.
    for (int64_t i = 0; i < w; ++i) mol->xyz[i] = X[w * c + i];
    prcoord(mol->z, mol->xyz, N, 1);
    przmat(stdout, mol, "mol>", 1);
    if (in.file[0] != '\0') {
      char name[kNameBytes];
      // Files are numbered from 1 in the printed order: the pattern "%03d" starts with 001.
      const int number = k + 1;
      if (!format_name(name, sizeof name, in.file, &number, 1)) stopf(" $dimer file=\"%s\": name too long\n", in.file);
      std::printf(" > %s\n", name);
      FILE* f = fopen_written(name, "w", "DIMER");
      przmat(f, mol, "", 1);
      fclose_written(f, name, "DIMER");
    }
  }
  arena_free(list);
  arena_free(X);
}

}  // namespace

// The master reads the input and builds the grid, one broadcast gives the other processes sizes
// and settings, and then all run the same searches. Between stages the master packs the surviving
// states at the front of grid and sends the new count.
void Dimer() {
  DimerInput in;
  DimerShared sh{};
  MoleculeBlock* mol = nullptr;
  double* P = nullptr;
  double* grid = nullptr;
  double Rmax = 0.0;
  // Master: the fragments, the group, the grid.
  if (master) {
    double S0[kState], r1 = 0.0, r2 = 0.0;
    dimer_read(in, sh, mol, P, S0, r1, r2);
    // Outer distance of the grid: fragment lengths 1.5 and 1.0 with distance 3.0 give 5.5.
    Rmax = r1 + r2 + in.distance;
    grid = dimer_grid(in, sh, S0, Rmax);
    // The atom numbers, a, b and count are already in sh from dimer_read and dimer_grid.
    sh.order = in.order;
    sh.analytic = in.analytic;
    sh.delta[0] = in.delta[0];
    sh.delta[1] = in.delta[1];
    sh.iterations = in.iterations;
    sh.trust = in.trust;
    sh.tolerance = in.tolerance[0];
    sh.gradient = in.gradient;
    sh.energy1 = in.energy[0];
    std::memcpy(sh.job, in.job, kJobBytes);
  }
  // Nothing in sh can be used on the other processes before this point. mol stays null on them.
  mpi_message(&sh, sizeof sh, kMsgChar, 0, 'b');
  const int a = sh.a, b = sh.b, N1 = sh.N1, N2 = sh.N2;
  // The other processes take part in every search with a state of their own
  // that only the master's steps decide.
  if (!master) {
    P = arena_alloc<double>(3 * static_cast<int64_t>(N1 + N2));
    grid = arena_alloc<double>(kState * static_cast<int64_t>(sh.count > 0 ? sh.count : 1));
    for (int64_t k = 0; k < 3 * static_cast<int64_t>(N1 + N2); ++k) P[k] = 0.0;
    for (int64_t k = 0; k < kState * static_cast<int64_t>(sh.count > 0 ? sh.count : 1); ++k) grid[k] = 0.0;
  }
  const double* delta = sh.delta;

  if (sh.order <= 0) {
    // One search from the input placement.
    dimer_single(grid, P, mol, sh);
    // The first block differs: mol on the master, P elsewhere. Releasing it gives back all that
    // followed.
    if (master)
      arena_free(mol);
    else
      arena_free(P);
    return;
  }

  // Grid searches.
  const int maxit = sh.iterations < 0 ? kGridIterations : sh.iterations;
  const bool global = begins_with(sh.job, "global");
  int count = sh.count;
  double U[16], v[6];
  // One energy per grid point removes contacts and energies outside the window before the costly
  // searches start.
  if (global) {
    int kept = 0;
    for (int c = 0; c < count; ++c) {
      double* S = grid + kState * c;
      double E = 0.0, g[6];
      if (master) rigid_coord(nullptr, nullptr, nullptr, P + 3 * N1, S, U, v, a, b, -1);
      const int r = dimer_energy(&E, g, nullptr, nullptr, nullptr, nullptr, v, U, P, nullptr, mol, N1, N2, a, b, 0);
      if (master && r >= 0 && (in.energy[0] == 0.0 || E >= in.energy[0]) &&
          (in.energy[1] == 0.0 || E <= in.energy[1])) {
        // kept never exceeds c, so packing in place cannot overwrite a state still to be read. The
        // later stages rely on the same.
        for (int k = 0; k < kState; ++k) grid[kState * kept + k] = S[k];
        ++kept;
      }
    }
    if (master) std::printf(" Nu=%d\n", kept);
    count = broadcast_count(kept);
  }
  if (std::strcmp(sh.job, "global-path") == 0) {
    dimer_paths(grid, count, P, delta, mol, sh, in.energy, in.step, in.tolerance[1], Rmax);
    if (master)
      arena_free(mol);
    else
      arena_free(P);
    return;
  }
  // Energies and force measures share one block, F starting after count entries of E.
  double* Elist = arena_alloc<double>(2 * static_cast<int64_t>(count > 0 ? count : 1));
  double* Flist = Elist + (count > 0 ? count : 1);
  ConfigList out{arena_alloc<double>(kState * static_cast<int64_t>(count > 0 ? count : 1)), Elist, Flist, 0};
  if (std::strcmp(sh.job, "global-min") == 0) {
    for (int c = 0; c < count; ++c) {
      double* S = grid + kState * c;
      double E = 0.0, F = 0.0;
      const int r =
          dimer_optim(&E, S, P, delta, mol, N1, sh.trust, sh.tolerance, N2, a, b, sh.analytic, 0, 0, kGridIterations);
      // r is the same on all processes, so they skip the following collective energy together.
      if (r != 0) continue;
      if (master) rigid_coord(nullptr, nullptr, nullptr, P + 3 * N1, S, U, v, a, b, -1);
      // The minimisation of E does not deliver F, so one more evaluation at the final state
      // supplies it for the report.
      dimer_energy(&E, nullptr, nullptr, &F, nullptr, nullptr, v, U, P, nullptr, mol, N1, N2, a, b, 0);
      if (master) keep_distinct(out, S, E, F, in.tolerance[1]);
    }
  } else {
    // (i) press
    int kept = 0;
    // Range of energies over the converged pressed states; both stay zero when there are none.
    double emin = 0.0, emax = 0.0;
    for (int c = 0; c < count; ++c) {
      double* S = grid + kState * c;
      double E = 0.0;
      const int r = dimer_press(&E, S, P, mol, N1, N2, sh.gradient, sh.trust, sh.tolerance, a, b);
      if (r != 0 || !master) continue;
      for (int k = 0; k < kState; ++k) grid[kState * kept + k] = S[k];
      Elist[kept] = E;
      if (kept == 0 || E < emin) emin = E;
      if (kept == 0 || E > emax) emax = E;
      ++kept;
    }
    double Et = 0.0;
    if (master) {
      in.energy[0] = emin;
      in.energy[1] = emax;
      std::printf(" Nu=%d\n", kept);
      std::printf(" Emin=%15.10lf\n", emin);
      std::printf(" Emax=%15.10lf\n", emax);
      // Without a given energy the highest pressed energy becomes the common target of the next
      // stage.
      Et = sh.energy1 != 0.0 ? sh.energy1 : emax;
    }
    count = broadcast_count(kept);
    mpi_message(&Et, 1, kMsgDouble, 0, 'b');
    // (ii) to the energy Et
    kept = 0;
    for (int c = 0; c < count; ++c) {
      double* S = grid + kState * c;
      double E = 0.0;
      const int r = dimer_econst(&E, S, P, mol, N1, N2, Et, sh.trust, sh.tolerance, a, b);
      if (r != 0 || !master) continue;
      for (int k = 0; k < kState; ++k) grid[kState * kept + k] = S[k];
      // Stored under the packed index, so that Elist[c] stays the energy of state c for the
      // extremal search.
      Elist[kept++] = E;
    }
    if (master) std::printf(" Nu=%d\n", kept);
    count = broadcast_count(kept);
    // (iii) extremal points, each from its own energy
    for (int c = 0; c < count; ++c) {
      double* S = grid + kState * c;
      double E = master ? Elist[c] : 0.0, Fv = 0.0;
      const int r = dimer_extrem(&E, &Fv, S, P, delta, mol, sh.trust, sh.tolerance, N1, N2, a, b, sh.analytic, maxit);
      // A return of 1 is a stationary point of the dimer and is kept like an extremal one;
      // contacts and unconverged searches are dropped.
      if (master && (r == 0 || r == 1)) keep_distinct(out, S, E, Fv, in.tolerance[1]);
    }
  }
  // The final list: geometries, merged by structure, ordered by F.
  if (master) dimer_report(out, P, mol, sh, in);
  // Blocks are released in reverse order of allocation.
  arena_free(out.S);
  arena_free(Elist);
  // Releasing the first block of the task releases every later one.
  if (master)
    arena_free(mol);
  else
    arena_free(P);
}

}  // namespace qv
