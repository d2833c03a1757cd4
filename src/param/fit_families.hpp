// The fit families as rows: each task word of a parametrisation (QM, DM, BM,
// IM, MM, MM0, and the statistics NQ and ABT) names its parameter group,
// how the group is read and bound to the fit parameters, its property
// routine (the model side of the objective terms), its printers and plots,
// and what its molecules refuse. `Parametrize` and `param_fmol` walk the
// rows; a new family adds its row in fit_families.cpp and one task line.
#pragma once

#include <cstdint>

#include "molecule/molecule_basis/molecule_record.hpp"
#include "param/fit_parameters/fit_parameters.hpp"
#include "param/property_vector.hpp"
#include "param/training_list.hpp"
#include "param/training_molecule.hpp"

namespace qv {

// Codes of the statistics rows (no fit).
constexpr int kStatNQ = -4, kStatABT = -5;

// What a family's property routine reads and fills: the model values of
// one molecule and (derivatives given) their columns over the active
// parameters, section by section of the layout.
struct PropertyCall {
  const PropertyLayout* layout;
  double* values;
  double* derivatives;  // or null
  int32_t* status;
  const MoleculeBlock* mol;
  const TrainingMolecule* t;
  const TrainingSetEntry* entry;  // or null
  double step;                    // finite-difference step
  void* block;                    // the family's parameter block, bound by params
  const FitParameter* params;
  const int32_t* numbers;
  const int32_t* const* lists;
  const int32_t* active;
  int nact, nfp, L, print;
  double* v(int k) const { return layout->len[k] > 0 ? values + layout->at[k] : nullptr; }
  double* d(int k) const { return derivatives != nullptr && layout->len[k] > 0 ? derivatives + layout->at[k] * nact : nullptr; }
};

// What the statistics rows read.
struct FitStatistics {
  MoleculeBlock* const* molecules;
  const TrainingMolecule* records;
  const char* const* names;
  int count;
  const char* sq;      // $optimize sq
  int iter;            // $optimize iter(1)
  const char* ffrag;   // $optimize ffrag
};

struct FitFamilyRow {
  int code;
  const char* word;
  const char* group;  // the printed group, after "*" (every iteration) or "$"
  // Reads the group from the library and holds it on every process.
  void* (*read)(const char* library, int print) = nullptr;
  // Binds the parameters to the block: count bound, or -1 - the first refused.
  int (*bind)(FitParameter* params, void* block, int count) = nullptr;
  void (*properties)(const PropertyCall&) = nullptr;
  void (*print)(void* block, const char* title) = nullptr;
  void (*after_print)(void* block) = nullptr;  // after the fitted group
  void (*plot)(void* block, MoleculeBlock* const* molecules, int count) = nullptr;
  // Electrons of a molecule, for the occupations (names the molecule when refused).
  int (*electrons)(const MoleculeBlock& m, const void* block, const char* name) = nullptr;
  void (*statistics)(const FitStatistics&) = nullptr;  // the rows without a fit
  bool typed = false;                   // types the molecules whose entry asks (MM-type families)
  bool densities = false;               // takes the minimal-basis densities and matrices
  bool minimal_densities_only = false;  // refuses the matrices of level 1
  bool no_potential_matrix = false;     // refuses the potential kind 2
  double step = 1e-4;                   // finite-difference step unless $optimize d1 gives one
  double cost = 1e-6;                   // work estimate cost N^power per molecule of N atoms
  int power = 2;
};

// The row of a family code, or null.
const FitFamilyRow* fit_family(int code);

}  // namespace qv
