// The model rows: each model family declares its theory words in its own
// folder (its energy, its input groups, how its evaluation ends); the
// start-up joins the folders' rows, and the energy dispatch and the theory
// input read only the joined rows. A word no row names takes the
// electronic-structure road.
// Tests: tests/control/method_rows_test.cpp.
#pragma once

#include <cstdint>
#include <span>

namespace qv {

// What a model's energy reads of the dispatch.
struct ModelCall {
  int level;         // 0 energy, 1 gradient, 2 Hessian
  int counter;       // evaluations so far
  const char* keys;  // the print keys
};

// What a model's input readers read: the library file and, for the rows
// that ask, the elements present (flags by atomic number, 0 .. 127).
struct ModelInput {
  const char* library;
  const int32_t* elements;
  const char* task = nullptr;  // the task word (every process has it)
};

// How the evaluation ends: kBlock always prints the restraints and the
// result block; kOnPrint only when the print flag asks.
enum class ModelFinish { kBlock, kOnPrint };
// The print flag after the energy: kKeys as the "ENERGY" print key asks
// (above 0), kNever, kUnlessOff unless the key turns it off (below 0).
enum class ModelPrint { kKeys, kNever, kUnlessOff };

struct ModelRow {
  const char* word;
  void (*energy)(const ModelCall&) = nullptr;  // null: the word computes nothing
  ModelFinish finish = ModelFinish::kOnPrint;
  ModelPrint print = ModelPrint::kKeys;
  void (*master_input)(const ModelInput&) = nullptr;  // its groups, read on the master
  void (*input)(const ModelInput&) = nullptr;         // its groups, read on every process
  bool elements = false;                              // master_input reads the elements present
  bool hessian = true;                                // the "energy" group may ask for a Hessian
  bool analytic = false;                              // its gradient is analytic by default
  bool gradient = true;                               // false: no gradient, the tasks over gradients are refused
  bool field = true;                                  // false: no field terms, a "$control field" is refused
};

// Joining (once, at start-up).
void add_model_rows(std::span<const ModelRow> rows);
// The row of the word, or null (the electronic-structure road).
const ModelRow* model_row(const char* word);

}  // namespace qv
