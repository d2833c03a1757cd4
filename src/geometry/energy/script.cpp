// External energy command (theory SCRIPT).
//
// The molecule goes to "z<pid>.in", the command named by the environment
// variable "energy" (else the word "energy", found through the search path)
// runs as "command < z<pid>.in > z<pid>.out" in the system shell, and the
// numbers it writes become "Energy", "Gradient" and, at level 2, "Hessian".
//
// Input file: " level\n charge multiplicity\n N\n" (molecule totals), then
// one line per atom: atomic number, x, y, z in bohr.
// Output file: free-format numbers, the energy (hartree), the 3N gradient
// values (hartree/bohr) at every level, then at level 2 the 3N(3N+1)/2
// values of the packed lower triangle of the Hessian. A number that is not
// finite ends the run like a missing one.
//
// Both files are made by us with O_EXCL | O_NOFOLLOW, so a link planted under
// either name is never followed (the shell's ">" then truncates our own empty
// file); a regular file of ours left by an earlier run is removed first. The
// pid in the names keeps simultaneous runs in one directory apart.
// Tested by tests/control/script_test.cpp.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "geometry/energy/energy.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace qv {

namespace {

constexpr int kFileName = 48;

// A new file of ours under name; null when it cannot be made.
FILE* create_file(const char* name) {
  struct stat st;
  if (lstat(name, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid()) unlink(name);
  const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
  if (fd < 0) return nullptr;
  FILE* f = fdopen(fd, "w");
  if (f == nullptr) close(fd);
  return f;
}

FILE* open_output(const char* name) {
  const int fd = open(name, O_RDONLY | O_NOFOLLOW);
  if (fd < 0) return nullptr;
  FILE* f = fdopen(fd, "r");
  if (f == nullptr) close(fd);
  return f;
}

// The files made so far are removed before every stop.
struct ScriptFiles {
  char in[kFileName];
  char out[kFileName];
  bool have_in = false;
  bool have_out = false;
  void remove() {
    if (have_in) unlink(in);
    if (have_out) unlink(out);
    have_in = have_out = false;
  }
};

[[noreturn]] void fail(ScriptFiles& files, const char* reason, const char* name) {
  files.remove();
  stopf(" %s %s\n", reason, name);
}

// Writes the input file; returns the atom count.
int64_t write_input(ScriptFiles& files, int level) {
  MoleculeBlock* m = rdmol(0, rec::kMolecule);
  FILE* f = create_file(files.in);
  if (f == nullptr) {
    arena_free(m);
    fail(files, "cannot create", files.in);
  }
  files.have_in = true;
  std::fprintf(f, " %d\n %d %d\n %d\n", level, m->fragcharge[0], m->fragmult[0], m->natom);
  for (int64_t a = 0; a < m->natom; ++a)
    std::fprintf(f, " %3d %20.13e %20.13e %20.13e\n", m->z[a], m->xyz[3 * a], m->xyz[3 * a + 1], m->xyz[3 * a + 2]);
  const bool bad = std::ferror(f) != 0;
  if (std::fclose(f) != 0 || bad) {
    arena_free(m);
    fail(files, "cannot write", files.in);
  }
  const int64_t natom = m->natom;
  arena_free(m);
  return natom;
}

}  // namespace

void Script(int level) {
  if (!master) return;
  ScriptFiles files;
  const long pid = static_cast<long>(getpid());
  std::snprintf(files.in, sizeof files.in, "z%ld.in", pid);
  std::snprintf(files.out, sizeof files.out, "z%ld.out", pid);

  const int64_t natom = write_input(files, level);

  FILE* out = create_file(files.out);
  if (out == nullptr) fail(files, "cannot create", files.out);
  files.have_out = true;
  std::fclose(out);

  const char* command = std::getenv("energy");
  if (command == nullptr || command[0] == '\0') command = "energy";
  const std::string line = std::string(command) + " < " + files.in + " > " + files.out;
  std::fflush(stdout);
  const int status = std::system(line.c_str());
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    files.remove();
    stopf(" command failed\n");
  }

  const int64_t ng = 3 * natom;
  const int64_t nh = level >= 2 ? packed_size(ng) : 0;
  const int64_t count = 1 + ng + nh;
  out = open_output(files.out);
  if (out == nullptr) fail(files, "cannot open", files.out);
  double* v = arena_alloc<double>(count);
  int64_t got = 0;
  while (got < count && std::fscanf(out, "%lf", v + got) == 1) ++got;
  std::fclose(out);
  if (got < count) {
    arena_free(v);
    files.remove();
    stopf(" %s holds %lld of the %lld numbers expected\n", files.out, static_cast<long long>(got),
          static_cast<long long>(count));
  }
  // "nan" and "inf" read as numbers, and so does a value beyond the range of
  // doubles: none of them is a result.
  for (int64_t k = 0; k < count; ++k) {
    if (!std::isfinite(v[k])) {
      const double bad = v[k];
      arena_free(v);
      files.remove();
      stopf(" %s: number %lld of the %lld expected is %g, not a finite number\n", files.out,
            static_cast<long long>(k + 1), static_cast<long long>(count), bad);
    }
  }

  disk_write(rec::kEnergy, 0, v, sizeof(double));
  disk_write(rec::kGradient, 0, v + 1, ng * static_cast<int64_t>(sizeof(double)));
  if (nh > 0) disk_write(rec::kHessian, 0, v + 1 + ng, nh * static_cast<int64_t>(sizeof(double)));
  const double energy = v[0];
  arena_free(v);
  files.remove();
  std::printf("\n\n Energy=%16.10lf\n\n", energy);
  std::fflush(stdout);
}

}  // namespace qv
