// One line for every iterative method at its limit, so that the SCF, the
// correlated iterations, their multipliers and responses, the CI and
// multiconfiguration solvers and the response subspaces end alike: a last
// iterate that missed its threshold is never passed on as a result.
#include "runtime/iteration_limit.hpp"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>

#include "runtime/process.hpp"

namespace qv {

void stop_at_limit(const char* what, int limit, const char* unit, const char* key, const char* group) {
  if (key == nullptr)
    stop_together(" %s not converged in %d %s: no energy is given as a result\n", what, limit, unit);
  stop_together(" %s not converged in %d %s: no energy is given as a result; raise \"%s\" in $%s\n", what, limit, unit,
                key, group);
}

namespace {

char kept_line[512] = "";

}  // namespace

void say_at_limit(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(kept_line, sizeof kept_line, fmt, args);
  va_end(args);
  std::fputs(kept_line, stdout);
}

const char* limit_line() { return kept_line; }

void echo_limit_line(bool report_in_file) {
  if (!master || kept_line[0] == '\0') return;
  struct stat out {};
  struct stat err {};
  const bool have_out = fstat(1, &out) == 0;
  // Standard output sent to a file by the shell is a report in a file too.
  if (!report_in_file && !(have_out && S_ISREG(out.st_mode))) return;
  if (have_out && fstat(2, &err) == 0 && out.st_dev == err.st_dev && out.st_ino == err.st_ino) return;
  std::fflush(stdout);
  std::fputs(kept_line, stderr);
  std::fflush(stderr);
}

}  // namespace qv
