// The per-process index records of the fitted four-component methods read
// whole: the three-index index record of int4riV (row shells with their
// column spinors and fit functions) and the half-transformed index record
// of rel4_RmnnCno (row shells with their fit functions only). Layouts as
// integrals/two_electron/fit_integral_records.hpp.
#pragma once
#include <cstdint>
#include <vector>

namespace qv::rel4 {

// One row shell: its spinors first .. first + count - 1, the listed column
// spinors and fit functions in list order (the order of the value blocks).
struct FitRow {
  int first = 0, count = 0;
  std::vector<int32_t> fit_shells, columns, fits;
};

// The header and the entries of this process's index record.
struct FitIndex {
  int ns = 0, nfs = 0;
  std::vector<int32_t> head;
  std::vector<FitRow> rows;
  int N() const;                  // spinor functions
  int M() const;                  // fit functions
  int64_t row_functions() const;  // spinors of this process's row shells
  std::vector<int> row_spinors() const;  // those spinors in entry order
};

// columns: the record carries column lists (int4riV's); else it is the
// half-transformed one. Local to this process.
FitIndex read_fit_index(const char* name, bool columns);
// Spinors per batch: what the free arena holds of values complex numbers
// each, at least 1 and at most most (>= 1), the smallest over the processes.
// Collective.
int fit_batch(int64_t values, int most);

}  // namespace qv::rel4
