// The training-set list of group "file": per molecule its weights by kind
// of reference data, its settings, its name and its file path.
#pragma once
#include <cstdint>
#include <cstdio>

namespace qv {

// Weight kinds, in the order of the weights in an entry and of the
// contributions of a molecule: energy, atomisation energy, gradient,
// dipole, Hessian, dipole derivatives, polarisability, dispersion value,
// potentials at points, potential matrix, charges, fit-density
// coefficients, fit-density matrix, bond values, minimal-basis matrices,
// minimal-basis densities and the three four-index blocks.
constexpr int kWeightKinds = 19;
extern const char* const kWeightKind[kWeightKinds];
enum WeightKind : int { kWe, kWea, kWg, kWr, kWh, kWq, kWa, kWc6, kWv, kWu, kWp, kWc, kWcc, kWb, kWf, kWd, kWff, kWfu, kWfz };

// One molecule of the list (216 bytes, exchanged as a block).
struct TrainingSetEntry {
  double w[kWeightKinds];  // ea < 0 means: as e (replaced once the entry is read)
  double scf_real;         // QM per-molecule SCF setting
  double h0;               // gradient metric of the reference reader
  double eo;               // energy origin ("&e=" of a list file)
  double ew;               // energy window
  int32_t atom;            // 1: a single-atom reference ("." after the name)
  int32_t hg1, hg2;        // metric power and second hg integer
  int32_t fnum, ffnum, dnum;
  int32_t scf_int;
  int32_t b;  // typing mode, 0 none
};
static_assert(sizeof(TrainingSetEntry) == 216);

// The template every list starts from.
TrainingSetEntry training_defaults();

// Kind (0..18) of a selector, the text up to its first ":" among its first
// seven characters; -1 when it names no kind.
int kfpar(const char* text);

// Reads group "file" of the stream (rewound first; its absence stops).
// Counting form: all arrays null, capacity -1. Filling form: names[0] and
// paths[0] point at pools of 128 bytes per molecule, entries may be null.
// Returns the number of entries, or -1 after a list error, which has printed
// its one line.
int param_list(FILE* in, char** names, char** paths, TrainingSetEntry* entries, int capacity);

}  // namespace qv
