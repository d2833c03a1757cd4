// Atom- and bond-type statistics (task ABT): the atoms of a molecule set
// classed by their bonded environments within K bonds, the classes named
// and listed against the atoms' type labels, and, when every class is
// uniform in its labels, the typing block ("t", "ra", "rb", "k" lines).
#pragma once
#include <cstdint>

#include "molecule/molecule_basis/molecule_record.hpp"
#include "param/environments.hpp"

namespace qv {

// A type label (at most 31 characters, zero-padded) and an atomic number.
struct AtomTypeEntry {
  char label[32];
  int32_t z;
};

// Order of two AtomTypeEntries: atomic number, then label; -1, 0 or 1.
int abt_sq_cmp(const void* a, const void* b);
// Finds or appends (Z[i], label i cut to 31 characters) for the n atoms,
// labels width bytes apart, in the table of nt entries; returns the new
// count. index[i], when given, receives each atom's entry.
int abt_sqm(int32_t* index, AtomTypeEntry* table, const char* labels, const int32_t* Z, int width, int nt, int n);
// The table, one numbered line per entry.
void abt_sq_p(const AtomTypeEntry* table, int nt);
// Names No classes ("C:4:9", "|k" when a family of equal counts has several)
// from the signatures of their first atoms; returns the longest name.
int abt_sc(AtomTypeEntry* out, const EnvRecord* const* signatures, int No, int K);
// The statistics over M molecules; spec, when not empty, the pattern the
// typed molecules are written to ("*" the place of the name; without it all
// to standard output). Master only; fills empty type labels with class names.
void mol_abt(MoleculeBlock* const* molecules, const char* const* names, const char* spec, int M);

}  // namespace qv
