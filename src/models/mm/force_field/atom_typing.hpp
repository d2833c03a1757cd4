// Atom typing by subgraph matching of the fragment library against the bond
// graph of a molecule (master only).
#pragma once
#include <cstdint>

#include "models/mm/force_field/fragment_library.hpp"

namespace qv {

struct MoleculeBlock;

// Types the molecule of the record with the library of the library record
// when the library has fragments and the molecule's connectivity mode is
// non-zero; a positive mode writes the molecule back and prints it behind "<".
// A non-zero mode with a library without fragments, and a failed typing,
// stop with the reason (the first atom without a type).
void MMType(const char* molecule_record, const char* library_record);
// Types one molecule in place with mode a (1 graph from the bond lists, 2
// from distances, 3 also type names, 4 numbered names; negative: check only);
// 0 when every atom was typed (and the check found no difference), 1 when an
// atom has no owner, 2 when the check found differences. print: the trace.
// untyped (when given) receives, on 1, the count of atoms without an owner
// and the first of them (from 0).
int mm_type(MoleculeBlock* molecule, const MmFragLib* library, int a, int print, int* untyped = nullptr);
// Bond graph from distances: atoms within the pair-table distance of their
// elements; rows ascending. Fills the offsets (and counts) and, when partners
// is given, the rows; returns the number of entries.
int mm_Kbr_n2(int32_t* partners, int32_t* offsets, int32_t* counts, const int32_t* z, const double* xyz,
              const double* pair_table, int N);
// Every embedding of a fragment (atomic numbers fz, bond bounds fb[2n], entries
// fn with starts fs) in the graph; *block becomes the arena block of their
// atoms (n ints each), left null when none. Returns the count, -1 when the
// fragment is not connected from its first atom.
int subgraph(int32_t** block, const int32_t* z, const int32_t* counts, const int32_t* partners,
             const int32_t* offsets, const int32_t* fz, const int32_t* fb, const int32_t* fn, const int32_t* fs,
             int N, int n);
// Breadth-first order of the fragment atoms from order[0], parents as queue
// positions; returns the number reached.
int connord(int32_t* order, int32_t* parents, const int32_t* fn, const int32_t* fs, int n);
// Neighbour entries of the fragment that are not bonds of the graph under
// the mapping (fragment atom -> molecule atom).
int subgc(const int32_t* partners, const int32_t* offsets, const int32_t* fn, const int32_t* fs,
          const int32_t* mapping, int n);
// Keeps, in order, the embeddings that fail no sign test; returns how many.
int chircn(int32_t* embeddings, const int32_t (*tests)[5], const double* xyz, int n, int ntests, int count);
// Assigns owners to the owned atoms of the embeddings, first come first
// served; keeps the accepted ones in order and returns their number.
int fragpn(int32_t* embeddings, int32_t* owners, const int32_t* owned, int n, int count, int first, int print);
// Type names (width bytes per atom) and bond labels from all accepted
// embeddings; numbered: "name#k".
void mm_bfrag(char* names, int32_t* labels, const int32_t* partners, const int32_t* offsets,
              int32_t* const* lists, const int32_t* accepted, const MmFragment* fragments, int width, int N,
              int nfrag, int numbered);
// Merges new type names into the molecule's: an empty name takes the new one,
// a name beginning with ":" becomes the new name and its first 8 characters;
// -1 - atom when a merged name does not fit the field, else 0.
int mm_atyp(char* names, const char* fresh, int width, int N);

}  // namespace qv
