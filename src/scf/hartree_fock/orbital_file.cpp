// The saved-orbital file and the text groups "ca" and "cb".
//
// A save never truncates the previous file in place: the orbitals go to a
// new file created exclusively (mode 0600) in the same directory, every
// write, the flush to the device and the close are checked, and only then
// is the new file renamed over the old one (atomic within a directory). On
// any failure the new file is removed and one line names the path.
// Reading opens the file read-only (a regular file only, without waiting),
// checks the size word and the exact length, and reads and checks both spin
// sets (every value finite) before any record is written; a refusal says
// what is wrong.
// Tests: tests/scf/hartree_fock/orbital_file_test.cpp.
#include "scf/hartree_fock/orbital_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <string>

#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/input_files.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"
#include "runtime/records.hpp"
#include "scf/kernels/projections.hpp"
#include "scf/kernels/record_io.hpp"
#include "scf/kernels/records.hpp"

namespace qv {

namespace {

constexpr const char* kPrefix = "ce>";
constexpr int kPerLine = 5;

bool text_form(const char* path) { return std::strcmp(path, ".") == 0; }

bool write_all(int fd, const void* data, int64_t bytes) {
  const char* p = static_cast<const char*>(data);
  while (bytes > 0) {
    const ssize_t w = ::write(fd, p, static_cast<size_t>(bytes));
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (w == 0) {
      errno = EIO;
      return false;
    }
    p += w;
    bytes -= w;
  }
  return true;
}

bool read_all(int fd, void* data, int64_t bytes) {
  char* p = static_cast<char*>(data);
  while (bytes > 0) {
    const ssize_t r = ::read(fd, p, static_cast<size_t>(bytes));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    bytes -= r;
  }
  return true;
}

// One group "ca" or "cb" of the text form.
void print_group(const char* name, const double* e, const double* C, int n) {
  std::printf("%s$%s\n", kPrefix, name);
  std::printf("%s N=%d\n", kPrefix, n);
  for (int i = 0; i < n; ++i) {
    std::printf("%s e(%d)=%+22.15e C(%lld)=", kPrefix, i + 1, e[i], static_cast<long long>(int64_t{n} * i + 1));
    for (int k = 0; k < n; ++k) {
      if (k % kPerLine == 0) std::printf("\n%s", kPrefix);
      std::printf(" %+22.15e", C[int64_t{n} * i + k]);
    }
    std::printf("\n");
  }
  std::printf("%s$end\n", kPrefix);
}

// Writes the parts to a new file beside the path, renamed over it when all
// is written; false on a failure (errno set), with the old file untouched.
bool save_file(const char* path, std::initializer_list<std::pair<const void*, int64_t>> parts) {
  const std::string tmp = std::string(path) + ".XXXXXX";
  std::string name = tmp;
  const int fd = ::mkstemp(name.data());  // O_EXCL, mode 0600
  if (fd < 0) return false;
  hold_partial_file(name.c_str());
  bool ok = true;
  for (const auto& [data, bytes] : parts) ok = ok && write_all(fd, data, bytes);
  ok = ok && ::fsync(fd) == 0;
  int saved = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (ok && ::rename(name.c_str(), path) != 0) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    ::unlink(name.c_str());
    errno = saved;
  }
  drop_partial_file();
  return ok;
}

}  // namespace

bool orbital_file_writable(const char* path, int* error) {
  if (path == nullptr || path[0] == '\0' || text_form(path)) return true;
  std::string name = std::string(path) + ".XXXXXX";
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    *error = errno;
    return false;
  }
  hold_partial_file(name.c_str());
  ::close(fd);
  ::unlink(name.c_str());
  drop_partial_file();
  return true;
}

namespace {

// What went wrong, for the caller's line (why may be null).
void say(char* why, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void say(char* why, const char* fmt, ...) {
  if (why == nullptr) return;
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(why, kVecWhyBytes, fmt, args);
  va_end(args);
}

// Opens the regular file of exactly the given size for reading (a FIFO or a
// directory is refused without waiting), and checks its leading size word;
// -1 on any failure, with the reason.
int open_saved(const char* path, int64_t bytes, int32_t n, char* why) {
  int error = 0;
  const int fd = open_regular(path, &error);
  if (fd < 0) {
    say(why, "%s", file_reason(path, error));
    return -1;
  }
  struct stat st;
  int32_t size = -1;
  if (::fstat(fd, &st) != 0) {
    say(why, "%s", std::strerror(errno));
  } else if (st.st_size != bytes) {
    say(why, "size %lld bytes where %lld are needed for %d functions", static_cast<long long>(st.st_size),
        static_cast<long long>(bytes), n);
  } else if (!read_all(fd, &size, sizeof size)) {
    say(why, "cannot be read: %s", errno != 0 ? std::strerror(errno) : "end of file");
  } else if (size != n) {
    say(why, "holds %d functions where %d are needed", size, n);
  } else {
    return fd;
  }
  ::close(fd);
  return -1;
}

bool all_finite(const double* v, int64_t count) {
  for (int64_t k = 0; k < count; ++k)
    if (!std::isfinite(v[k])) return false;
  return true;
}

// Saved orbitals are normalised over normalised functions: a coefficient
// beyond 1e6 (near-dependent sets reach some 1e3) or an energy beyond 1e6
// hartree (the 1s level of the heaviest atoms is some 5e3) is no orbital of
// an SCF but a damaged file, whose squares would overflow in the
// orthogonalisation of the guess.
constexpr double kMaxCoefficient = 1e6;
constexpr double kMaxEnergy = 1e6;

// The first value of count beyond bound (or not finite), else -1.
int64_t first_beyond(const double* v, int64_t count, double bound) {
  for (int64_t k = 0; k < count; ++k)
    if (!(std::fabs(v[k]) <= bound)) return k;
  return -1;
}

// The reason for the first value of a spin set (count orbitals of width
// numbers, their energies e) that no saved orbital holds; false when none.
bool absurd_value(const double* e, const double* c, int64_t count, int64_t width, const char* set, char* why) {
  if (const int64_t k = first_beyond(e, count, kMaxEnergy); k >= 0) {
    say(why, "the energy of %s orbital %lld is %.6g; allowed a finite number of at most %g hartree", set,
        static_cast<long long>(k + 1), e[k], kMaxEnergy);
    return true;
  }
  if (const int64_t k = first_beyond(c, count * width, kMaxCoefficient); k >= 0) {
    say(why, "coefficient %lld of %s orbital %lld is %.6g; allowed a finite number of at most %g in size",
        static_cast<long long>(k % width + 1), set, static_cast<long long>(k / width + 1), c[k], kMaxCoefficient);
    return true;
  }
  return false;
}

// A group "ca" or "cb" of the deck into e and C (cleared first); n read.
int read_group(const char* name, double* e, double* C, int n, int32_t* count) {
  clear(e, n, 0.0);
  clear(C, int64_t{n} * n, 0.0);
  *count = 0;
  return namelist(stdin, name,
                  {{"n", kGroupInt, 1, count},
                   {"e", kGroupReal, n, e},
                   {"c", kGroupReal, static_cast<int>(int64_t{n} * n), C}});
}

bool all_zero(const double* C, int64_t count) {
  for (int64_t k = 0; k < count; ++k)
    if (C[k] != 0.0) return false;
  return true;
}

// True when the first n entries are a permutation of 0 .. n-1.
bool permutation(const int32_t* order, int n) {
  std::string seen(static_cast<size_t>(n), '\0');
  for (int i = 0; i < n; ++i) {
    if (order[i] < 0 || order[i] >= n || seen[order[i]]) return false;
    seen[order[i]] = 1;
  }
  return true;
}

// New vector i = old vector order[i] (ld doubles each), through scratch.
void reorder(double* V, const int32_t* order, int64_t ld, int n) {
  double* old = arena_alloc<double>(ld * n + 1);
  copy(old, V, ld * n);
  for (int i = 0; i < n; ++i) copy(V + ld * i, old + ld * order[i], ld);
  arena_free(old);
}

}  // namespace

void saveCnn(const char* path, const char* Ca, const char* Cb, const char* ea, const char* eb, int n) {
  if (path == nullptr || path[0] == '\0') return;
  const int64_t nn = int64_t{n} * n;
  double* buf = arena_alloc<double>(2 * nn + 2 * int64_t{n} + 1);
  double* ca = buf;
  double* cb = ca + nn;
  double* a = cb + nn;
  double* b = a + n;
  hf::get(ea, 0, a, n);
  hf::get(Ca, 0, ca, nn);
  hf::get(eb, 0, b, n);
  hf::get(Cb, 0, cb, nn);
  if (text_form(path)) {
    print_group("ca", a, ca, n);
    if (std::strncmp(Ca, Cb, 16) != 0) print_group("cb", b, cb, n);
  } else {
    if (!save_file(path, {{&n, 4}, {a, 8 * int64_t{n}}, {ca, 8 * nn}, {b, 8 * int64_t{n}}, {cb, 8 * nn}}))
      stopf(" orbitals not saved to '%s': %s\n", path, file_reason(path, errno));
  }
  std::fflush(stdout);
  arena_free(buf);
}

void save_scf_orbitals(int n, int nc, int na, int nb, int restricted) {
  char path[rec::kNameBytes] = {};
  if (master) {
    disk_read(rec::kScfSave, 0, path, sizeof path);
    path[sizeof path - 1] = '\0';
  }
  sortCnc(hf::kS, hf::kCcore, hf::kCa, hf::kEa, n, nc, na);
  if (restricted == 0) sortCnc(hf::kS, hf::kCcore, hf::kCb, hf::kEb, n, nc, nb);
  if (master)
    saveCnn(path, hf::kCa, restricted != 0 ? hf::kCa : hf::kCb, hf::kEa, restricted != 0 ? hf::kEa : hf::kEb, n);
}

int inpvec(const char* path, const char* Ca, const char* Cb, const char* ea, const char* eb, const char* na_order,
           const char* nb_order, int n, char* why) {
  if (path == nullptr || path[0] == '\0' || n < 0) {
    say(why, "no file is named");
    return 1;
  }
  const int64_t nn = int64_t{n} * n;
  double* buf = arena_alloc<double>(2 * nn + 2 * int64_t{n} + 1);
  double* ca = buf;
  double* cb = ca + nn;
  double* a = cb + nn;
  double* b = a + n;
  int32_t* order = arena_alloc<int32_t>(2 * int64_t{n} + 1);
  int32_t* oa = na_order != nullptr ? order : nullptr;
  int32_t* ob = nb_order != nullptr ? order + n : nullptr;
  if (oa != nullptr) disk_read(na_order, 0, oa, 4 * int64_t{n});
  if (ob != nullptr) disk_read(nb_order, 0, ob, 4 * int64_t{n});
  bool ok = (oa == nullptr || permutation(oa, n)) && (ob == nullptr || permutation(ob, n));
  if (!ok) say(why, "the orbital order lists are no permutation of 1 .. %d", n);

  if (ok && text_form(path)) {
    int32_t count = 0;
    ok = read_group("ca", a, ca, n, &count) == 0 && count == n && !all_zero(ca, nn);
    if (ok) {
      ok = read_group("cb", b, cb, n, &count) == 0;
      if (ok && count < 1) ok = read_group("ca", b, cb, n, &count) == 0;
      ok = ok && count == n && !all_zero(cb, nn);
    }
    if (!ok) say(why, "the groups 'ca' and 'cb' of the deck do not hold %d orbitals", n);
  } else if (ok) {
    const int fd = open_saved(path, 4 + 16 * int64_t{n} + 16 * nn, n, why);
    ok = fd >= 0;
    if (ok) {
      errno = 0;
      ok = read_all(fd, a, 8 * int64_t{n}) && read_all(fd, ca, 8 * nn) && read_all(fd, b, 8 * int64_t{n}) &&
           read_all(fd, cb, 8 * nn);
      if (!ok) say(why, "cannot be read: %s", errno != 0 ? std::strerror(errno) : "end of file");
      ::close(fd);
    }
  }
  // Orbitals that are not numbers, or no orbitals, would only fail later, inside the SCF.
  if (ok && !all_finite(buf, 2 * nn + 2 * int64_t{n})) {
    ok = false;
    say(why, "holds values that are not finite");
  }
  if (ok && (absurd_value(a, ca, n, n, "alpha", why) || absurd_value(b, cb, n, n, "beta", why))) ok = false;
  if (ok) {
    if (oa != nullptr) {
      reorder(a, oa, 1, n);
      reorder(ca, oa, n, n);
    }
    hf::put(ea, 0, a, n);
    hf::put(Ca, 0, ca, nn);
    if (ob != nullptr) {
      reorder(b, ob, 1, n);
      reorder(cb, ob, n, n);
    }
    hf::put(eb, 0, b, n);
    hf::put(Cb, 0, cb, nn);
  }
  arena_free(buf);
  return ok ? 0 : 1;
}

void savCnf(const char* C, const char* e, const char* prefix, const char* suffix, int n) {
  if (!master) return;
  const int64_t nn = int64_t{n} * n;
  double* c = arena_alloc<double>(nn + n + 1);
  double* en = c + nn;
  hf::get(C, 0, c, nn);
  hf::get(e, 0, en, n);
  std::printf("%s$ce\n", prefix);
  std::printf("%s N=%d\n", prefix, n);
  for (int i = 0; i < n; ++i) {
    std::printf("%s e%s(%d)=%+13.10lf C%s(%lld)=", prefix, suffix, i + 1, en[i], suffix,
                static_cast<long long>(int64_t{n} * i + 1));
    for (int k = 0; k < n; ++k) {
      if (k % kPerLine == 0) std::printf("\n%s", prefix);
      std::printf(" %+12.10lf", c[int64_t{n} * i + k]);
    }
    std::printf("\n");
  }
  std::printf("%s$end\n", prefix);
  std::fflush(stdout);
  arena_free(c);
}

void saveC4nn(const char* path, const char* C, const char* e, int n) {
  if (path == nullptr || path[0] == '\0') return;
  const int64_t nn = int64_t{n} * n;
  double* en = arena_alloc<double>(2 * nn + n + 1);
  double* c = en + n;  // (real, imaginary) pairs, spinor after spinor
  hf::get(e, 0, en, n);
  hf::get(C, 0, c, 2 * nn);
  if (text_form(path)) {
    std::printf("%s$vector\n", kPrefix);
    for (int i = 0; i < n; ++i) {
      std::printf("%s e(%d)=%+22.15e C(%lld)=", kPrefix, i + 1, en[i], static_cast<long long>(int64_t{n} * i + 1));
      for (int k = 0; k < n; ++k) {
        if (k % kPerLine == 0) std::printf("\n%s", kPrefix);
        const double* z = c + 2 * (int64_t{n} * i + k);
        std::printf(" %+22.15e %+22.15e", z[0], z[1]);
      }
      std::printf("\n");
    }
    std::printf("%s$end\n", kPrefix);
  } else if (!save_file(path, {{&n, 4}, {en, 8 * int64_t{n}}, {c, 16 * nn}})) {
    stopf(" orbitals not saved to '%s': %s\n", path, file_reason(path, errno));
  }
  std::fflush(stdout);
  arena_free(en);
}

int inpvec4(const char* path, const char* C, const char* e, const char* order, int n, char* why) {
  // The text form of spinors is printed for reading by eye only.
  if (path == nullptr || path[0] == '\0' || text_form(path) || n < 0) {
    say(why, text_form(path) ? "the printed form of spinors is not read back" : "no file is named");
    return 1;
  }
  const int64_t nn = int64_t{n} * n;
  double* en = arena_alloc<double>(2 * nn + n + 1);
  double* c = en + n;
  int32_t* list = arena_alloc<int32_t>(int64_t{n} + 1);
  bool ok = true;
  if (order != nullptr) {
    disk_read(order, 0, list, 4 * int64_t{n});
    ok = permutation(list, n);
    if (!ok) say(why, "the orbital order list is no permutation of 1 .. %d", n);
  }
  if (ok) {
    const int fd = open_saved(path, 4 + 8 * int64_t{n} + 16 * nn, n, why);
    errno = 0;
    ok = fd >= 0 && read_all(fd, en, 8 * int64_t{n}) && read_all(fd, c, 16 * nn);
    if (!ok && fd >= 0) say(why, "cannot be read: %s", errno != 0 ? std::strerror(errno) : "end of file");
    if (fd >= 0) ::close(fd);
  }
  if (ok && !all_finite(en, 2 * nn + n)) {
    ok = false;
    say(why, "holds values that are not finite");
  }
  if (ok && absurd_value(en, c, n, 2 * int64_t{n}, "the", why)) ok = false;
  if (ok) {
    if (order != nullptr) {
      reorder(en, list, 1, n);
      reorder(c, list, 2 * int64_t{n}, n);
    }
    hf::put(e, 0, en, n);
    hf::put(C, 0, c, 2 * nn);
  }
  arena_free(en);
  return ok ? 0 : 1;
}

}  // namespace qv
