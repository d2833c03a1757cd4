// The tasks of structures, fragments and dynamics: orientation, unique
// structures, the dimer, dynamics and sampling, and the energy of theory FREP.
// The entry points of the folder.
//
// The folder holds the tasks of structures, fragments and dynamics: the energy of theory FREP (`frep_en`), the
// spherical container and harmonic box walls, Gaussian and smoothed random vectors, circular-arc steps, the
// repulsion from visited structures, rigid-fragment coordinates and modes, the rigid dimer's energy and searches,
// radial and coordinate histograms, file names from patterns; the tasks DYNAMIC, DYNAMICN2, THERMOSTAT, WALK, R_N,
// ORIENT (`Orient` with the site frames, the FREP contact search `orient_zopt` and the pair files) and DIMER
// (`Dimer`, `dimer_axes`; its grid takes the sphere and Gauss rules of dft/grids), the classes of UNIQ (its reading
// loop sits in control); DYNAMIC1P refuses until the MM0 and QM models' dynamics exist. The sampling tasks use the
// rigid motions and graphs of the drivers.
#pragma once
#include <cstdint>

#include "geometry/dynamics/arc_steps.hpp"        // circ_st, scmax, tsc4, tsc4a: circular-arc steps with displacement limits
#include "geometry/dynamics/container_walls.hpp"  // fvol, fxvoln, fvoln, Evol, Epres, Evol1, Ebox, vbox: container and box walls
#include "geometry/dynamics/dimer_energy.hpp"       // dimer_energy, dimer_energy1, dimer_energy11, dimer_energy2, dist_check: the rigid dimer
#include "geometry/dynamics/dimer_task.hpp"         // dimer_axes: frames, kinds and start state of the task DIMER
#include "geometry/dynamics/dimer_searches.hpp"     // dimer_press, dimer_econst, dimer_optim, dimer_extrem, dimer_tangent: searches on the rigid dimer
#include "geometry/dynamics/histograms.hpp"         // rabhist0, rabhist1, rabhistp, rohist, rohist_print: histograms
#include "geometry/dynamics/history_repulsion.hpp"  // tpress: repulsion from recently visited structures
#include "geometry/dynamics/name_patterns.hpp"     // format_name: file names from a user pattern and integers
#include "geometry/dynamics/orient.hpp"            // orient_Ez, orient_zopt, orient_tr, orient_print1, orient_print: task ORIENT
#include "geometry/dynamics/random_vectors.hpp"   // erand, enrand: Gaussian and smoothed random vectors
#include "geometry/dynamics/rigid_fragments.hpp"  // rigid_coord, rigid_set, x3tr, s3tr, x3tr_test: rigid-fragment coordinates and modes
#include "geometry/dynamics/unique_structures.hpp"  // uniq_classify, uniq_report: classes of equal structures (task UNIQ in control)

namespace qv {

void Orient();
void Thermostat();
// Running minimum, maximum, sum and sum of squares of a series (rec[4]; i = 0
// starts it) and their turning into the mean and standard deviation over n.
void minmaxavg_a(double* rec, int64_t i, double x);
void minmaxavg_n(double* rec, int64_t n);
void Dynamic();
void Walk();
void DynamicN2();
void Dynamic1p();
void Dimer();
void mol_r_n();
// Theory FREP: "Energy", at level 1 "Gradient", at level 2 "Hessian" of the
// molecule record from the element table record (master only).
void frep_en(const char* energy, const char* gradient, const char* hessian, const char* molecule,
             const char* frep_table, int level);

}  // namespace qv
