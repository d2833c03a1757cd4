// The joined table of the model rows.
#include "runtime/model_rows.hpp"

#include <cstring>
#include <vector>

#include "runtime/process.hpp"

namespace qv {

namespace {

std::vector<const ModelRow*>& rows() {
  static std::vector<const ModelRow*> r;
  return r;
}

}  // namespace

void add_model_rows(std::span<const ModelRow> r) {
  for (const ModelRow& x : r) rows().push_back(&x);
}

const ModelRow* model_row(const char* word) {
  // A reader before the start-up joined the rows would send every model
  // word down the electronic-structure road.
  if (rows().empty()) stopf(" the model rows were read before start-up joined them\n");
  for (const ModelRow* r : rows())
    if (std::strcmp(word, r->word) == 0) return r;
  return nullptr;
}

}  // namespace qv
