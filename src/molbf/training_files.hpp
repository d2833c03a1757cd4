// Readers of the training molecules of the fitting tasks: the per-element
// function counts of the input deck, each molecule's atom set and its
// matrices. The master reads; every result is broadcast.
#pragma once
#include <cstdint>
#include <cstdio>

#include "molbf/atomic_sets.hpp"
#include "molbf/molecule_list.hpp"

namespace qv {

constexpr int kMbfElements = 103;  // rows: atomic numbers 0 .. 102 (row 0 unused)
constexpr int kMbfSlots = 10;      // l = 0 .. 9 per row
constexpr int kMbfMaxAtoms = 128;  // atoms per molecule

// Per-molecule counts (arrays of K, 2K for occupied, supplied by the caller)
// and the atom-element lists (K pointers into one arena block).
struct MbfMoleculeData {
  int32_t* Nq = nullptr;
  int32_t* Nf = nullptr;
  int32_t* Nc = nullptr;
  int32_t* No = nullptr;
  int32_t* Nv = nullptr;
  int32_t* occupied = nullptr;  // alpha, beta per molecule
  int32_t** elements = nullptr;
};

// The path of a molecule file: a leading "~" of the directory is the home
// directory; a "*" in it is replaced by the name, else "/" and the name are
// appended (the name alone with an empty directory).
void mbf_path(char* path, int size, const char* directory, const char* name);
// Element rows (sets.L of kMbfElements, tables n, c, o, v of kMbfElements row
// pointers into one arena block of kMbfSlots per row) from the element group
// of the deck ("nc", "no", "nv" indexed 10 Z + l; "qo" when qo is given) and
// the atom-set groups of the K files; data's counts and element lists; with
// values (kMbfElements x kMbfSlots pointers) the per-element vectors of the
// value group's "s". Collective.
void mbf_inpatmol(double** values, MbfAtomSets& sets, int32_t* qo, MbfMoleculeData& data, const MbfMoleculeList& list,
                  FILE* deck, const char* element_group, const char* value_group, const char* atom_group, int K);
// Key k of each molecule's matrix group into one arena block, molecule after
// molecule: mode > 0 mode n values, 0 a packed triangle, < 0 none; blocks[k]
// (null for an unused key) receive the K starts. n: functions per molecule.
// A "m" above 1 (it must equal mode 3) turns key 3 from m values per function
// into m columns. Collective.
void mbf_inpfmol(double** const blocks[4], const int32_t* n, const MbfMoleculeList& list, const char* group,
                 const char* const keys[4], const int modes[4], int K);

}  // namespace qv
