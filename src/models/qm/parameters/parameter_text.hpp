// The "$qmdata" text reader: one group of a text file into a new parameter
// block (arena).
#pragma once

#include <cstdio>

namespace qv {

// Reads the group named group of f (rewound first; left open) and stores
// the new block in *block; returns 0. Every error stops the run with one
// line naming the token.
int qm_input(char** block, FILE* f, const char* group, int echo);

}  // namespace qv
