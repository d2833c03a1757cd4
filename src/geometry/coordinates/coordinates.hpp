// Internal coordinates, restraints, model Hessian, optimisers, paths,
// vibrations, structure comparison and dynamics.
#pragma once
#include "geometry/coordinates.hpp"         // coord1, coord2, coord3: stretch, bend and torsion values
#include "geometry/rotation_kernels.hpp"    // rot33q, rotq33, rot33p, umat1n, orth33: rotations and quaternions
#include "geometry/structure_distance.hpp"  // moldist, rotdist: distance of two structures over rotations
#include "geometry/structure_match.hpp"     // molcmp: matching of structures numbered differently

namespace qv {

// Restraints added to every energy (master only).
void Econfine(const char* molecule, const char* energy, const char* gradient, const char* hessian,
              const char* k, const char* o, const char* h, const char* r, const char* g, const char* p,
              const char* L, const char* M, int level, int print);
void Eanchor(const char* molecule, const char* energy, const char* gradient, const char* hessian,
             const char* k, const char* o, const char* h, const char* N, int level, int print);
// The "confine" and "anchor" groups (master only).
void inpcon();

// Energy, gradient and Hessian of the H0 model.
void EnH0(const char* energy, const char* gradient, const char* hessian, const char* molecule);

// Optimisation, path and vibration tasks.
int Optimize();
int NumHess();  // 0: whole Hessian written; 1: only a range of displacements
void vibran();
void Anharmonic();
void Conical();
void Loop();
void Optim1();
void Path0();
void PathN1();
void Chain();
void Press();
void ForceConst();
void Stretch();
void Steric();
void IRCX();
void IRCX4();
void Extremal1();
void Extremal();
void PathR();
void PathX();
void Saddle();
void Scan();
void TransitR();
// The "optimize" group (master only).
void inpopt();

// Structure comparison, fragments and dynamics.
void frep_en(const char* energy, const char* gradient, const char* hessian, const char* molecule,
             const char* frep, int level);
void frep_inp(const char* library, const char* group, const char* record);
void Orient();
void Uniq();
void Thermostat();
void Dynamic();
void Walk();
void DynamicN2();
void Dynamic1p();
void Dimer();
void mol_r_n();

}  // namespace qv
