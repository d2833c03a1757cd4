// The list of training molecules of the MBF fitting tasks (group "file" of
// the input deck) and the per-element weights made from it.
#pragma once
#include <cstdint>
#include <cstdio>

namespace qv {

// Names one after another in one buffer of (max + 1) len characters, the
// directory in its last len; weights (when asked for) one per name.
struct MbfMoleculeList {
  char** names = nullptr;
  char* directory = nullptr;
  double* weights = nullptr;
};

// Master only. Reads the group "file" of the stream: before the first name
// ":dir" sets the directory and "* w" the default weight (1); then names,
// each with an optional "* w" of its own, up to "$end". Arrays from the
// arena in the order names, buffer, weights (with_weights). Returns the
// number of names, -1 without the group; more than max names, a name or
// directory beyond len characters or a missing "$end" stop with one line.
int mbf_list(MbfMoleculeList& list, FILE* in, bool with_weights, int max, int len);
// out[Z] = sum over molecules i of w_i (1 without weights) times the atoms
// of element Z in molecule i; out (nelem) is cleared first.
void mbf_watm(double* out, const double* weights, const int32_t* const* elements, const int32_t* Nq, int nelem,
              int K);

}  // namespace qv
