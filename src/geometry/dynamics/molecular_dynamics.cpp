// Molecular dynamics with energy ramps: the tasks DYNAMIC and DYNAMICN2.
// Velocity Verlet with unit masses, one Energy(1) per step; after every
// force evaluation the velocities are scaled so that the kinetic energy plus
// the potential energy above the lowest one met equals ndf e(t), e ramping
// linearly from e1 to e2 over t1 and on to e3 over t2. Overall translation
// and rotation leave forces and velocities (DYNAMIC with a box keeps the
// translations: the box holds the cluster in place). Only the master
// integrates and prints; every process evaluates in lockstep.
// Tested by the decks tests/decks/geometry/dynamic_*.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "geometry/coordinates/fixed_coordinates.hpp"
#include "geometry/drivers/rigid_motions.hpp"
#include "geometry/dynamics/container_walls.hpp"
#include "geometry/dynamics/dynamics.hpp"
#include "geometry/dynamics/rigid_projection.hpp"
#include "geometry/energy/energy.hpp"
#include "molecule/molecule_basis/geometry_print.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace qv {

namespace {

constexpr double kFixTol = 1e-8;
constexpr int kFixIterations = 5;
constexpr double kLeftoverMotion = 1e-10;  // |p|^2 of rigid-body velocity worth a line
// Target energies per degree of freedom, hartree: 1 hartree is some 316 000 K,
// far above any bond, and keeps ndf e and the kinetic energy finite.
constexpr Allowed kRampEnergy = from_to(0.0, 1.0);

// The two-stage ramp of the target energy per degree of freedom. A stage of
// length zero is passed at once.
struct Ramp {
  double t[2];
  double e[3];
  double at(double tau) const {
    if (tau < t[0]) return e[0] + (e[1] - e[0]) * tau / t[0];
    return t[1] > 0.0 ? e[1] + (e[2] - e[1]) * (tau - t[0]) / t[1] : e[2];
  }
};

// Steps covering both stages; the group and key name the refusal.
int32_t step_count(const Ramp& ramp, double dt) {
  if (!(dt > 0.0)) stopf(" $dynamic dt=%g: the time step must be positive\n", dt);
  if (!(ramp.t[0] >= 0.0 && ramp.t[1] >= 0.0))
    stopf(" $dynamic t=%g %g: stage lengths cannot be negative\n", ramp.t[0], ramp.t[1]);
  const double steps = std::trunc((ramp.t[0] + ramp.t[1] + dt) / dt);
  if (!(steps <= std::numeric_limits<int32_t>::max()))
    stopf(" $dynamic t=%g %g dt=%g: %.0f steps is more than can be counted\n", ramp.t[0], ramp.t[1], dt, steps);
  return static_cast<int32_t>(steps);
}

void read_step(double* E, double* g, int n) {
  disk_read(rec::kEnergy, 0, E, sizeof *E);
  disk_read(rec::kGradient, 0, g, 8 * static_cast<int64_t>(n));
}

void print_step(double tau, double U, double kinetic, double alpha) {
  std::printf(" t=%8.4lf U=%10.6lf T=%10.6lf E=%10.6lf s=%8.6lf\n", tau, U, alpha * kinetic, U + alpha * kinetic, alpha);
  std::fflush(stdout);
}

// The scale of the velocities that puts K + E - U0 on the target; 1 (and
// nothing scaled) when there is no motion or the structure already lies
// above it.
double rescale(double* v, int n, double target, double U0, double E) {
  const double K = 0.5 * dot(v, v, n);
  if (!(K > 0.0)) return 1.0;
  const double alpha = (target + U0 - K - E) / K + 1.0;
  if (!(alpha > 0.0)) return 1.0;
  scale(v, n, std::sqrt(alpha));
  return alpha;
}

}  // namespace

void Dynamic() {
  MoleculeBlock* mol = nullptr;
  int n = 0, nfix = 0, ndf = 1;
  int32_t nt = 0;
  int32_t* list = nullptr;
  double* targets = nullptr;
  Ramp ramp{{10.0, 100.0}, {0.0001, 0.001, 0.001}};
  double dt = 0.5, box[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
  if (master) {
    mol = rdmol(0, rec::kMolecule);
    n = 3 * mol->natom;
    nfix = inpfix(nullptr, &list, &targets, nullptr, nullptr, mol->xyz, "geometry", "", "fix", "value", "", "",
                  mol->natom);
    int32_t print = 0;
    if (namelist(stdin, "dynamic",
                 {{"t", kGroupReal, 2, ramp.t},
                  {"e", kGroupReal, 3, ramp.e, kRampEnergy},
                  {"dt", kGroupReal, 1, &dt},
                  {"box", kGroupReal, 5, box},
                  {"print", kGroupInt, 1, &print}}) < 0)
      stop();
    nt = step_count(ramp, dt);
    ndf = n - 6 - nfix > 1 ? n - 6 - nfix : 1;
    std::printf("\n\n dynamic: N=%d K=%d N-K=%d\n t=%10.6lf,%10.6lf e=%10.8lf,%10.8lf,%10.8lf\n Nt=%d\n\n", n, nfix,
                n - nfix, ramp.t[0], ramp.t[1], ramp.e[0], ramp.e[1], ramp.e[2], nt);
    if (box[4] > 0.0)
      std::printf(" box=%9.6lf,%9.6lf,%9.6lf r=%10.6lf a=%8.6lf\n", box[0], box[1], box[2], box[3], box[4]);
    if (nfix > 0) fix_opt(mol->xyz, nullptr, targets, list, n, nfix, kFixTol, 0, kFixIterations);
  }
  mpi_message(&nt, 1, kMsgInt32, 0, 'b');
  double *v = nullptr, *g = nullptr, *T = nullptr;
  if (master) {
    v = arena_alloc<double>(8 * static_cast<int64_t>(n));
    g = v + n;
    T = g + n;
    clear(v, n, 0.0);
  }
  double U0 = 0.0, tau = 0.0;
  for (int32_t i = 0; i < nt; ++i) {
    if (master) {
      wrmol(rec::kMolecule, mol);
      prcoord(mol->z, mol->xyz, mol->natom, 0);
    }
    Energy(1);
    if (!master) continue;
    double* x = mol->xyz;
    double E;
    read_step(&E, g, n);
    if (box[4] > 0.0) {
      double wall;
      Ebox(&E, g, &wall, x, box, mol->natom);
      if (wall != 0.0) std::printf("Ur=%11.8lf\n", wall);
    }
    if (i == 0) {
      U0 = E;
    } else if (E < U0) {
      U0 = E;
      std::printf("U0=%15.8lf\n", U0);
    }
    const int rigid = tr6(T, x, n);
    const int first = box[4] > 0.0 ? 3 : 0;
    remove_rigid(g, T, first, rigid, n, nullptr);
    if (nfix > 0) fix_proj(g, x, list, n, nfix, kFixTol);
    add(v, g, n, -0.5 * dt);
    remove_rigid(v, T, first, rigid, n, nullptr);
    if (nfix > 0) fix_proj(v, x, list, n, nfix, kFixTol);
    const double K = 0.5 * dot(v, v, n);
    const double alpha = rescale(v, n, ndf * ramp.at(tau), U0, E);
    print_step(tau, E - U0, K, alpha);
    add(x, v, n, dt);
    add(x, g, n, -0.5 * dt * dt);
    add(v, g, n, -0.5 * dt);
    tau += dt;
    if (nfix > 0) fix_opt(x, nullptr, targets, list, n, nfix, kFixTol, 0, kFixIterations);
  }
  if (master) arena_free(mol);
}

void DynamicN2() {
  MoleculeBlock* mol = nullptr;
  int n = 0;
  int32_t nt = 0;
  Ramp ramp{{100.0, 100.0}, {0.001, 0.003, 0.0}};
  double dt = 0.1;
  if (master) {
    mol = rdmol(0, rec::kMolecule);
    n = 3 * mol->natom;
    if (namelist(stdin, "dynamic",
                 {{"t", kGroupReal, 2, ramp.t}, {"e", kGroupReal, 3, ramp.e, kRampEnergy}, {"dt", kGroupReal, 1, &dt}}) < 0)
      stop();
    if (mol->natom < 2) stopf(" task DYNAMICN2: a structure of %d atom has no internal motion\n", mol->natom);
    nt = step_count(ramp, dt);
    std::printf("\n\n dynamic: t=%10.6lf,%10.6lf e=%8.10lf,%8.10lf,%8.10lf\n Nt=%d\n\n", ramp.t[0], ramp.t[1],
                ramp.e[0], ramp.e[1], ramp.e[2], nt);
  }
  mpi_message(&nt, 1, kMsgInt32, 0, 'b');
  double *x = nullptr, *v = nullptr, *g = nullptr, *a = nullptr, *T = nullptr, *p = nullptr;
  if (master) {
    x = arena_alloc<double>(11 * static_cast<int64_t>(n) + 6);
    v = x + n;
    g = v + n;
    a = g + n;
    T = a + n;
    p = T + 6 * static_cast<int64_t>(n);
    copy(x, mol->xyz, n);
    clear(a, n, 0.0);
  }
  double U0 = 0.0, tau = 0.0;
  for (int32_t i = 0; i < nt; ++i) {
    if (master) {
      copy(mol->xyz, x, n);
      wrmol(rec::kMolecule, mol);
      prcoord(mol->z, mol->xyz, mol->natom, 0);
    }
    Energy(1);
    if (!master) continue;
    double E;
    read_step(&E, g, n);
    const int rigid = tr6(T, x, n);
    remove_rigid(g, T, 0, rigid, n, nullptr);
    const double D = (n - 6) * ramp.at(tau);
    double K, alpha = 1.0;
    if (i == 0) {
      U0 = E;
      // Kinetic energy D along the downhill direction; with no force there
      // is no direction to start in.
      const double gg = dot(g, g, n);
      if (!(gg > 0.0))
        stopf(" task DYNAMICN2: the start structure has no internal force, so there is no start direction\n");
      clear(v, n, 0.0);
      if (D > 0.0) add(v, g, n, -std::sqrt(D / (0.5 * gg)));
      remove_rigid(v, T, 0, rigid, n, p);
      K = 0.5 * dot(v, v, n);
    } else {
      if (E < U0) U0 = E;
      add(a, g, n, 1.0);
      add(v, a, n, -0.5 * dt);
      remove_rigid(v, T, 0, rigid, n, p);
      K = 0.5 * dot(v, v, n);
      alpha = rescale(v, n, D, U0, E);
    }
    if (dot(p, p, rigid) > kLeftoverMotion) {
      std::printf("cz=");
      prmat(p, 1, rigid, 0);
    }
    print_step(tau, E - U0, K, alpha);
    add(x, v, n, dt);
    add(x, g, n, -0.5 * dt * dt);
    add(v, g, n, -dt);
    copy(a, g, n);
    scale(a, n, -1.0);
    tau += dt;
  }
  if (master) arena_free(mol);
}

}  // namespace qv
