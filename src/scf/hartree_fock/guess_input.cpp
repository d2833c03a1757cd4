// The groups "guess" and "ce": the kind of initial guess, its options, the
// screened-nuclei exponents, the orbital order lists and given valence
// orbitals, stored as records for Guess. Master only.
//
// Group "guess" (N basis functions, L = 2N):
// | key      | type, count | default     | meaning                                        |
// |----------|-------------|-------------|------------------------------------------------|
// | type     | text 15     | "" (NEW)    | NEW 2, OLD 1, SKIP 0, F -3                     |
// | a        | double 102  | by element  | screened-nuclei exponent, a(Z)                 |
// | n, na    | int L       | 1, 2, 3 ... | alpha orbital order (1-based)                  |
// | nb       | int L       | 1, 2, 3 ... | beta orbital order (ignored when restricted)   |
// | read     | int 1       | 0           | 1 saved orbitals (-1), -1 group "ce" (-2)      |
// | gradient | int 1       | -1          | starting orbital-gradient flag                 |
// | mix      | int 1       | 0           | 1: rotate alpha HOMO and LUMO (0 restricted)   |
// | localize | int 1       | 0           | 1: localise the occupied guess orbitals        |
// Refused when read: read other than -1, 0 or 1, read = 1 with no file named
// by "$control save", mix or localize other than 0 or 1.
//
// Group "ce" (only when read < 0): n (int, default L), c or ca (double L*L),
// e or ea (double L), cb (double L*L), eb (double L); orbital after orbital.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "runtime/arena.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "molecule/molecule_basis/records.hpp"
#include "runtime/strings.hpp"
#include "numlib/numerics/vector.hpp"
#include "scf/hartree_fock/hartree_fock.hpp"
#include "scf/hartree_fock/records.hpp"

namespace qv {

namespace {

constexpr int kExponents = 102;  // a(Z), Z = 1 .. 102

// Guess kinds.
constexpr int32_t kScreenedNuclei = 2;
constexpr int32_t kAtomicOrbitals = 1;
constexpr int32_t kSkip = 0;
constexpr int32_t kSavedOrbitals = -1;
constexpr int32_t kGivenValence = -2;
constexpr int32_t kFockInput = -3;

// Default screened-nuclei exponents by atomic number.
void avguess(double* a) {
  struct Range {
    int first, last;
    double value;
  };
  constexpr Range kRanges[] = {{1, 2, 1.0 / 3.0},    {5, 10, 1.0 / 3.0},   {3, 4, 1.0 / 16.0},
                               {13, 18, 1.0 / 8.0},  {39, 48, 1.0 / 8.0},  {21, 30, 1.0 / 6.0},
                               {31, 36, 1.0 / 12.0}, {49, 54, 1.0 / 12.0}, {71, 86, 1.0 / 12.0}};
  clear(a, kExponents, 1.0 / 32.0);
  for (const Range& r : kRanges)
    for (int z = r.first; z <= r.last; ++z) a[z - 1] = r.value;
}

// The given valence orbitals of group "ce"; beta equals alpha when not given.
void read_ce(int64_t l) {
  if (l * l > INT32_MAX) stopf("\n ce: %lld orbitals are too many\n", static_cast<long long>(l));
  double* ca = arena_alloc<double>(std::max<int64_t>(l * l, 1));
  double* cb = arena_alloc<double>(std::max<int64_t>(l * l, 1));
  double* ea = arena_alloc<double>(std::max<int64_t>(l, 1));
  double* eb = arena_alloc<double>(std::max<int64_t>(l, 1));
  clear(ca, l * l, 0.0);
  clear(cb, l * l, 0.0);
  clear(ea, l, 0.0);
  clear(eb, l, 0.0);
  int32_t n = static_cast<int32_t>(l);
  const int count = static_cast<int>(l * l);
  if (namelist(stdin, "ce",
               {{"n", kGroupInt, 1, &n},
                {"c", kGroupReal, count, ca},
                {"e", kGroupReal, static_cast<int>(l), ea},
                {"ca", kGroupReal, count, ca},
                {"ea", kGroupReal, static_cast<int>(l), ea},
                {"cb", kGroupReal, count, cb},
                {"eb", kGroupReal, static_cast<int>(l), eb}}) != 0)
    stop();
  if (n < 0 || n > l) stopf("\n ce: n = %d, at most %lld\n", n, static_cast<long long>(l));
  const int64_t nn = static_cast<int64_t>(n) * n;
  bool no_beta = true;
  for (int64_t k = 0; k < nn && no_beta; ++k) no_beta = cb[k] == 0.0;
  if (no_beta) {
    copy(cb, ca, nn);
    copy(eb, ea, n);
  }
  disk_write(hf::kGuessCa, 0, ca, 8 * nn);
  disk_write(hf::kGuessCb, 0, cb, 8 * nn);
  disk_write(hf::kGuessEa, 0, ea, 8 * static_cast<int64_t>(n));
  disk_write(hf::kGuessEb, 0, eb, 8 * static_cast<int64_t>(n));
  disk_write_int32(hf::kGuessCeN, n);  // the guess checks it against the basis
  arena_free(ca);
}

}  // namespace

void inpguess() {
  if (!master) return;
  const int64_t l = 2 * static_cast<int64_t>(std::max(disk_read_int32(basis_rec::kNbasis), 0));
  const bool restricted = disk_read_int32(hf::kRestrict) == 1;
  if (l > INT32_MAX) stopf("\n guess: %lld orbitals are too many\n", static_cast<long long>(l));
  int32_t* na = arena_alloc<int32_t>(std::max<int64_t>(l, 1));
  int32_t* nb = arena_alloc<int32_t>(std::max<int64_t>(l, 1));
  for (int64_t i = 0; i < l; ++i) na[i] = nb[i] = static_cast<int32_t>(i + 1);
  double a[kExponents];
  avguess(a);
  char type[15] = {};
  int32_t read = 0;
  int32_t gradient = -1;
  int32_t mix = 0;
  int32_t localize = 0;
  const int count = static_cast<int>(l);
  if (namelist(stdin, "guess",
               {{"type", kGroupText, sizeof type, type},
                {"a", kGroupReal, kExponents, a},
                {"n", kGroupInt, count, na},
                {"na", kGroupInt, count, na},
                {"nb", kGroupInt, count, nb},
                {"read", kGroupInt, 1, &read, from_to(-1, 1)},
                {"gradient", kGroupInt, 1, &gradient},
                {"mix", kGroupInt, 1, &mix, kOffOn},
                {"localize", kGroupInt, 1, &localize, kOffOn}}) != 0)
    stop();

  // Saved orbitals come from the file "$control save" names: without one
  // the guess would stop later with no key named.
  if (read > 0) {
    char path[rec::kNameBytes] = {};
    if (disk_inquire(rec::kScfSave) != 0) disk_read(rec::kScfSave, 0, path, sizeof path);
    path[sizeof path - 1] = '\0';
    if (path[0] == '\0')
      refuse_in("guess", "read = %d: no file is named to read the orbitals from (the file is $control save = ...)",
                read);
  }

  // The screened-nuclei exponents enter Gaussians exp(-a r^2): only a
  // positive one gives a function that vanishes far away.
  for (int z = 1; z <= kExponents; ++z)
    if (!(a[z - 1] > 0.0) || !std::isfinite(a[z - 1]))
      stopf("*** error in '$guess' : a(%d) = %g must be a positive exponent\n", z, a[z - 1]);

  // The order lists become 0-based.
  for (int64_t i = 0; i < l; ++i) --na[i];
  if (restricted) {
    std::copy(na, na + l, nb);
    mix = 0;
  } else {
    for (int64_t i = 0; i < l; ++i) --nb[i];
  }

  ucase(type);
  int32_t kind = kScreenedNuclei;
  if (read > 0)
    kind = kSavedOrbitals;
  else if (read < 0)
    kind = kGivenValence;
  else if (type[0] == '\0' || std::strcmp(type, "NEW") == 0)
    kind = kScreenedNuclei;
  else if (std::strcmp(type, "OLD") == 0)
    kind = kAtomicOrbitals;
  else if (std::strcmp(type, "F") == 0)
    kind = kFockInput;
  else if (std::strcmp(type, "SKIP") == 0)
    kind = kSkip;
  else
    stopf("typ=%s\n", type);

  disk_write_int32(hf::kGuessType, kind);
  disk_write_int32(hf::kGuessMix, mix);
  disk_write_int32(hf::kGuessLoc, localize);
  disk_write_int32(hf::kGuessG, gradient);
  disk_write(hf::kGuessA, 0, a, sizeof a);
  disk_write(hf::kGuessNa, 0, na, 4 * l);
  disk_write(hf::kGuessNb, 0, nb, 4 * l);
  if (read < 0) read_ce(l);
  arena_free(na);
}

}  // namespace qv
