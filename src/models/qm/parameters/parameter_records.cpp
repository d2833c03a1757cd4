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

qm_rec::QmControl qm_rec::read_qm_control() {
  QmControl q;
  disk_read(kQmCtrl, 0, &q, sizeof q);
  return q;
}

int qm_inc(qm_rec::QmControl* ctrl) {
  qm_rec::QmControl q{};
  q.convergence[0] = 7.450580596923828e-9;  // 2^-27
  q.convergence[1] = 9.5367431640625e-7;    // 2^-20
  q.cut[0] = q.cut[1] = 9.5367431640625e-7;
  q.distance[0] = 25.0;
  q.distance[1] = 1.0;
  const double penalty[5] = {1.0, 1.0, 1.0, 0.0, 0.0};
  std::memcpy(q.penalty, penalty, sizeof penalty);
  q.bond[0] = 0.5;
  q.bond[1] = 0.015625;
  q.option[0] = q.option[1] = -1;
  q.iterations[0] = 25;
  q.iterations[1] = 24;
  q.nf = 4;
  q.nb = 16;
  q.nmax = 128;
  q.restricted = -1;
  q.direct = -1;
  q.mc = 32;
  q.print = 1;
  // The order of the table decides abbreviations ("n" nb, "c" convergence,
  // "d" distance).
  const int got = namelist(stdin, "scf",
                           {{"restrict", kGroupInt, 1, &q.restricted},
                            {"option", kGroupInt, 2, q.option},
                            {"distance", kGroupReal, 2, q.distance},
                            {"penalty", kGroupReal, 5, q.penalty},
                            {"bond", kGroupReal, 2, q.bond},
                            {"nb", kGroupInt, 1, &q.nb},
                            {"nmax", kGroupInt, 1, &q.nmax},
                            {"direct", kGroupInt, 1, &q.direct},
                            {"iterations", kGroupInt, 2, q.iterations, at_least(0)},
                            {"nf", kGroupInt, 1, &q.nf},
                            {"convergence", kGroupReal, 2, q.convergence, above(0)},
                            {"cut", kGroupReal, 2, q.cut, at_least(0)},
                            {"ijmix", kGroupInt, 4, q.ijmix},
                            {"amix", kGroupReal, 2, q.amix},
                            {"mc", kGroupInt, 1, &q.mc},
                            {"print", kGroupInt, 1, &q.print}});
  *ctrl = q;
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
    qm_rec::QmControl ctrl;
    if (qm_inc(&ctrl) != 0) stop();
    disk_write(control, 0, &ctrl, sizeof ctrl);
  }
  return 0;
}

}  // namespace qv
