// The QM parameter set in the record store. inpqm reads the text on the
// master, stores the block as "qmdata" and the "scf" controls as "qmctrl";
// qm_pread gives every process its own copy, re-pointed by qm_pmem. The
// element tables follow the periodic table's valence shells: qm_L0 the
// highest l of the valence shells (s, p, d, f blocks), qm_ne0 the electrons
// outside the preceding noble-gas core, with a complete d (f) shell moved
// into the core once its block is complete.
// Tests: tests/models/qm/parameters/parameter_records_test.cpp.
#include "models/qm/parameters/parameter_records.hpp"

#include <cstdio>
#include <cstring>

#include "models/qm/parameters/parameter_block.hpp"
#include "models/qm/parameters/parameter_layout.hpp"
#include "models/qm/parameters/parameter_text.hpp"
#include "runtime/arena.hpp"
#include "runtime/input_files.hpp"
#include "runtime/message.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

constexpr int kElements = qmp::kMaxZ + 1;

int default_l(int z) {
  if (z <= 0) return -1;
  if (z <= 2) return 0;
  if (z <= 19) return 1;
  if (z <= 29) return 2;
  if (z <= 37) return 1;
  if (z <= 47) return 2;
  if (z <= 55) return 1;
  if (z <= 57) return 2;
  if (z <= 70) return 3;
  if (z <= 80) return 2;
  if (z <= 87) return 1;
  if (z <= 89) return 2;
  return 3;
}

int valence(int z) {
  constexpr struct {
    int last, core;
  } kRows[] = {{0, 0},   {2, 0},   {10, 2},  {18, 10}, {30, 18}, {36, 28},
               {48, 36}, {54, 46}, {70, 54}, {80, 68}, {86, 78}, {102, 86}};
  for (const auto& r : kRows)
    if (z <= r.last) return z - r.core;
  return 0;
}

}  // namespace

void qm_L0(int32_t* array, int n) {
  for (int z = 0; z <= n && z < kElements; ++z) array[z] = default_l(z);
}

void qm_ne0(int32_t* array, int n) {
  for (int z = 0; z <= n && z < kElements; ++z) array[z] = valence(z);
}

void qm_irba(char* rb, const char* ra, int n) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      const int e = qmp::tri(i, j);
      if (qmp::getd(rb, 8 * e) >= 0.0) continue;
      const double ri = qmp::getd(ra, 8 * i), rj = qmp::getd(ra, 8 * j);
      qmp::setd(rb, 8 * e, ri > 0.0 && rj > 0.0 ? (rj + ri) / 2 : 0.0);
    }
}

int qm_inc(char* c) {
  alignas(8) unsigned char r[qmc::kBytes] = {};
  auto d = [&](int at) { return reinterpret_cast<double*>(r + at); };
  auto i = [&](int at) { return reinterpret_cast<int32_t*>(r + at); };
  d(qmc::kConvergence)[0] = 7.450580596923828e-9;  // 2^-27
  d(qmc::kConvergence)[1] = 9.5367431640625e-7;    // 2^-20
  d(qmc::kCut)[0] = d(qmc::kCut)[1] = 9.5367431640625e-7;
  d(qmc::kDistance)[0] = 25.0;
  d(qmc::kDistance)[1] = 1.0;
  const double penalty[5] = {1.0, 1.0, 1.0, 0.0, 0.0};
  std::memcpy(d(qmc::kPenalty), penalty, sizeof penalty);
  d(qmc::kBond)[0] = 0.5;
  d(qmc::kBond)[1] = 0.015625;
  i(qmc::kOption)[0] = i(qmc::kOption)[1] = -1;
  i(qmc::kIterations)[0] = 25;
  i(qmc::kIterations)[1] = 24;
  *i(qmc::kNf) = 4;
  *i(qmc::kNb) = 16;
  *i(qmc::kNmax) = 128;
  *i(qmc::kRestrict) = -1;
  *i(qmc::kDirect) = -1;
  *i(qmc::kMc) = 32;
  *i(qmc::kPrint) = 1;
  // The order of the table decides abbreviations ("n" nb, "c" convergence,
  // "d" distance).
  const int got = namelist(stdin, "scf",
                           {{"restrict", kGroupInt, 1, i(qmc::kRestrict)},
                            {"option", kGroupInt, 2, i(qmc::kOption)},
                            {"distance", kGroupReal, 2, d(qmc::kDistance)},
                            {"penalty", kGroupReal, 5, d(qmc::kPenalty)},
                            {"bond", kGroupReal, 2, d(qmc::kBond)},
                            {"nb", kGroupInt, 1, i(qmc::kNb)},
                            {"nmax", kGroupInt, 1, i(qmc::kNmax)},
                            {"direct", kGroupInt, 1, i(qmc::kDirect)},
                            {"iterations", kGroupInt, 2, i(qmc::kIterations), at_least(0)},
                            {"nf", kGroupInt, 1, i(qmc::kNf)},
                            {"convergence", kGroupReal, 2, d(qmc::kConvergence), above(0)},
                            {"cut", kGroupReal, 2, d(qmc::kCut), at_least(0)},
                            {"ijmix", kGroupInt, 4, i(qmc::kIjmix)},
                            {"amix", kGroupReal, 2, d(qmc::kAmix)},
                            {"mc", kGroupInt, 1, i(qmc::kMc)},
                            {"print", kGroupInt, 1, i(qmc::kPrint)}});
  std::memcpy(c, r, qmc::kBytes);
  return got == 0 ? 0 : -1;
}

void qm_pwrite(const char* block, const char* name) {
  if (!master) return;
  const int32_t n = qmp::geti(block, qmp::kBlockBytes);
  disk_alloc(name, int64_t{n} + 4);
  disk_write(name, 0, &n, 4);
  disk_write(name, -1, block, n);
}

void qm_pread(char** block, const char* name) {
  int32_t n = 0;
  if (master) disk_read(name, 0, &n, 4);
  mpi_message(&n, 1, kMsgInt32, 0, 'b');
  char* b = static_cast<char*>(memm(nullptr, static_cast<uint64_t>(n), 1));
  if (master) disk_read(name, -1, b, n);
  mpi_message(b, n, kMsgChar, 0, 'b');
  qm_pmem(b);
  *block = b;
}

int inpqm(const char* path, const char* record, const char* control, int echo) {
  std::printf("\n qm file: '%s'", path);
  std::fflush(stdout);
  FILE* f = stdin;
  if (path[0] != 0) {
    int error = 0;
    f = fopen_regular(path, &error);
    if (!f) stopf(" ?! (%s)\n", file_reason(path, error));
  }
  std::printf("\n");
  char* b = nullptr;
  qm_input(&b, f, "qmdata", echo);
  if (f != stdin) std::fclose(f);
  qm_pwrite(b, record);
  arena_free(b);
  if (control) {
    alignas(8) char c[qmc::kBytes];
    if (qm_inc(c) != 0) stop();
    disk_write(control, 0, c, qmc::kBytes);
  }
  return 0;
}

}  // namespace qv
