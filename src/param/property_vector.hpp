// The property vector of a training molecule: one layout of sections for the
// model values (param_fmol), the reference values (param_f0mol), the
// weighting (param_wmol) and the breakdown by weight kind (param_ffmol).
// Derivative arrays are property-major: entry p, active parameter k at
// p nact + k.
#pragma once
#include <cstdint>

#include "molecule/molecule_basis/molecule_record.hpp"
#include "param/fit_parameters/fit_parameters.hpp"
#include "param/training_list.hpp"
#include "param/training_molecule.hpp"

namespace qv {

// Sections 1..20: energy, gradient, dipole derivatives, Hessian, dipole,
// polarisability, dispersion value, charges, fit-density d and w, bond
// values, fa, fb, Da, Db, the four-index r, v, z, potentials, u.
constexpr int kSections = 20;
struct PropertyLayout {
  int64_t at[kSections + 1];   // start of section s (1-based)
  int64_t len[kSections + 1];  // 0: absent
  int64_t R;
};
// The layout of t's vector for the fit-density switch s and the
// minimal-basis level L. A steric-form molecule cannot be evaluated: stops.
PropertyLayout property_layout(const TrainingMolecule& t, int s, int L);
// Weight kind of each section (slot of the entry's weights).
extern const int kSectionSlot[kSections + 1];

// Model codes of the families.
enum ModelFamilyCode : int { kFamilyMM0 = 1, kFamilyMM = 2, kFamilyIM = 3, kFamilyBM = 5, kFamilyDM = 6, kFamilyQM = 8 };

// R; with values given, the values and (derivatives given) their columns
// over the nact active parameters (0-based indices into lists) from the
// family's routine. A family without its routine here stops with one line.
int64_t param_fmol(double* values, double* derivatives, int32_t* status, const MoleculeBlock* mol,
                   const TrainingMolecule* t, const TrainingSetEntry* entry, double step, void* block,
                   const FitParameter* params, const int32_t* numbers, const int32_t* const* lists,
                   const int32_t* active, int nact, int nfp, int family, int s, int L, int print);
// The reference vector of t; returns its length.
int64_t param_f0mol(double* out, const TrainingMolecule* t, int s, int L);
// Applies the molecule's weights and metrics in place to a vector (nact 1)
// or to every column of a derivative array; returns the length walked.
int64_t param_wmol(double* a, const TrainingSetEntry* entry, const TrainingMolecule* t, int nact, int s, int L);
// slots[19] = 0.5 r . (W r) over each kind's sections; *total their sum.
int64_t param_ffmol(double* total, double* slots, const double* r, const double* wr, const TrainingMolecule* t, int s,
                    int L);

}  // namespace qv
