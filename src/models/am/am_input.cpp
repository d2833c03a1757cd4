// am_input: reads the AM data file into the AM parameter record "am_data"
// (layout in models/am/integrals/am_data.hpp) for the elements a caller asks
// for. The group "am" (header and element entries) is read here; the groups
// "basis", "ecp", "am1", "am2" and "am3" by their own readers. Every error
// ends the run with one line naming the file, the line, the group and the
// key. The block is zero-filled first, so bytes the file does not set (an
// absent "eij" term, records beyond a key's count) read as zero everywhere,
// never as old memory.
//
// Group "am":
//   key   type        default  meaning
//   eq    int         -        header: the seven values are required
//   df    int         -
//   vo    int         -
//   bf    int         -
//   nr    int, int    -
//   s     int         -
//   ecp   int         -1       < 0 all-electron core, > 0 an "ecp" group follows
//   then per element, until "$end":
//   atom  int         -        atomic number 1 .. 54
//   L     int[, int]  -, -1    highest l of the o shells[, of the v shells], -1 .. 3
//   ne    int x 4     -        electrons per o shell l; more than max(L, 0) values
//   nc    int x 4     0        core shells per l (decreasing with l), at most 6
//   E0    real        -        element energy constant (Eh)
//   r0    real        1.0      stored and printed only
#include <cstdio>
#include <cstring>

#include "models/am/am.hpp"
#include "models/am/am_data_file.hpp"
#include "models/am/integrals/am_data.hpp"
#include "molecule/molecule_basis/elements.hpp"
#include "runtime/arena.hpp"
#include "runtime/input_files.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

using namespace amd;

constexpr char kGroup[] = "am";
constexpr const char* kHeaderKey[kHeaderValues] = {"eq", "df", "vo", "bf", "nr", "nr", "s"};

[[noreturn]] void fail(const AmDataFile& file, const char* what) {
  am_report(file, kGroup, "%s", what);
  stop();
}

// One element entry into element block e; returns its atomic number.
int read_element(const AmDataFile& file, unsigned char* b, int64_t e, int slots, const int32_t* header, int ecp) {
  FILE* f = file.f;
  int z = 0;
  if (std::fscanf(f, " atom =%d", &z) != 1) fail(file, "expected \"atom =\" or \"$end\"");
  if (z < 1 || z > kMaxZ) {
    am_report(file, kGroup, "atom = %d is outside 1 .. %d", z, kMaxZ);
    stop();
  }
  if (slots >= kMaxSlots) {
    am_report(file, kGroup, "atom = %d: more than %d element entries", z, kMaxSlots);
    stop();
  }
  set_i(b, e + kZ, z);
  int lo = 0, lv = -1;
  if (std::fscanf(f, " L =%d ,%d", &lo, &lv) < 1) fail(file, "\"L =\" missing");
  if (lo < -1 || lo > kMaxL || lv < -1 || lv > kMaxL) {
    am_report(file, kGroup, "atom = %d: L = %d,%d outside -1 .. %d", z, lo, lv, kMaxL);
    stop();
  }
  set_i(b, e + kL, lo);
  set_i(b, e + kLv, lv);
  set_i(b, e + kNo, (lo + 1) * (lo + 1));
  set_i(b, e + kNv, (lv + 1) * (lv + 1));
  int ne[4] = {0, 0, 0, 0};
  const int got = std::fscanf(f, " ne =%d ,%d ,%d ,%d", &ne[0], &ne[1], &ne[2], &ne[3]);
  if (got <= (lo > 0 ? lo : 0)) {
    am_report(file, kGroup, "atom = %d: \"ne =\" needs %d values", z, (lo > 0 ? lo : 0) + 1);
    stop();
  }
  int ne_tot = 0;
  for (int l = 0; l < 4; ++l) {
    set_i(b, e + kNe + 4 * l, ne[l]);
    if (l <= lo) ne_tot += ne[l];
  }
  set_i(b, e + kNeTot, ne_tot);
  set_i(b, e + kEcp, ecp);
  int nc[4] = {0, 0, 0, 0};
  const int nc_got = std::fscanf(f, " nc =%d ,%d ,%d ,%d", &nc[0], &nc[1], &nc[2], &nc[3]);
  (void)nc_got;  // optional: 0 to 4 values
  int lcore = -1, ncore_fn = 0;
  if (nc[0] >= 1) {
    if (nc[0] > kMaxCore) {
      am_report(file, kGroup, "atom = %d: nc = %d core shells, at most %d", z, nc[0], kMaxCore);
      stop();
    }
    ncore_fn = nc[0];
    lcore = 0;
    for (int l = 1; l <= kMaxL && nc[l] > 0; ++l) {
      if (nc[l] >= nc[l - 1]) {
        am_report(file, kGroup, "atom = %d: nc of l = %d (%d) must be below that of l = %d (%d)", z, l, nc[l], l - 1,
                  nc[l - 1]);
        stop();
      }
      ncore_fn += (2 * l + 1) * nc[l];
      lcore = l;
    }
  }
  for (int l = 0; l < 4; ++l) set_i(b, e + kNc + 4 * l, nc[l]);
  set_i(b, e + kLcore, lcore);
  set_i(b, e + kNcoreFn, ncore_fn);
  double e0 = 0;
  if (std::fscanf(f, " E0 =%lf", &e0) != 1) {
    am_report(file, kGroup, "atom = %d: \"E0 =\" missing", z);
    stop();
  }
  if (!am_finite(file, kGroup, "E0", e0)) stop();
  set_d(b, e + kE0, e0);
  set_i(b, e + kNcoreEl, ecp < 0 ? 2 * ncore_fn : 0);
  double r0 = 1.0;
  const int r0_got = std::fscanf(f, " r0 =%lf", &r0);
  if (r0_got == 1 && !am_finite(file, kGroup, "r0", r0)) stop();
  set_d(b, e + kR0, r0);
  for (int l = 0; l <= (lo > lv ? lo : lv); ++l) {
    set_i(b, e + kNprim + 4 * l, 0);
    set_i(b, e + kNecp + 4 * l, 0);
  }
  std::memcpy(b + e + kHeader, header, sizeof(int32_t) * kHeaderWords);
  return z;
}

}  // namespace

void am_input(const char* library, const char* record, const int* element_mask) {
  auto* b = static_cast<unsigned char*>(memm(nullptr, kBytes, 1));
  // The pair and triple regions, all but 57 kB of the 123 MB record, are
  // cleared only before their groups are read: clearing touches every page,
  // most of a run that stops at an input error before them, and nothing
  // before those groups reads or writes there.
  std::memset(b, 0, kPairs);
  for (int z = 0; z <= kMaxZ; ++z) set_i(b, kSlot + 4 * z, -1);
  std::printf("\n am data file: '%s'\n", library);
  AmDataFile file{nullptr, library};
  bool own = library[0] != 0;
  if (own) {
    int error = 0;
    file.f = fopen_regular(library, &error);
    if (!file.f) stopf("\n file '%s'?\n", library);
  } else {
    // Standard input may be a pipe: the readers rewind, so take a copy.
    file.path = "standard input";
    file.f = std::tmpfile();
    if (!file.f) stopf("\n no scratch file for the AM data from standard input\n");
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0) std::fwrite(chunk, 1, n, file.f);
    own = true;
  }
  std::rewind(file.f);
  if (!am_find_group(file, kGroup)) {
    std::printf("\n AM data file '%s': no group $am\n", file.path);
    stop();
  }
  int32_t header[kHeaderWords] = {0, 0, 0, 0, 0, 0, 0, 0};
  const int got = std::fscanf(file.f, " eq =%d df =%d vo =%d bf =%d nr =%d ,%d s =%d", &header[0], &header[1],
                              &header[2], &header[3], &header[4], &header[5], &header[6]);
  if (got != kHeaderValues) {
    am_report(file, kGroup, "header value \"%s =\" missing (eq, df, vo, bf, nr (two values), s are required)",
              kHeaderKey[got < 0 ? 0 : got]);
    stop();
  }
  std::printf(" eq=%d df=%d vo=%d bf=%d nr=%d,%d s=%d\n", header[0], header[1], header[2], header[3], header[4],
              header[5], header[6]);
  int ecp = -1;
  const int ecp_got = std::fscanf(file.f, " ecp =%d", &ecp);
  (void)ecp_got;  // optional
  set_i(b, element(0) + kEcp, ecp);
  std::memcpy(b + element(0) + kHeader, header, sizeof header);
  int slots = 0;
  while (!am_at_end(file)) {
    const int z = read_element(file, b, element(slots), slots, header, ecp);
    const bool keep = element_mask[z] != 0;
    if (keep) {
      if (get_i(b, kSlot + 4 * z) >= 0) {
        am_report(file, kGroup, "atom = %d is given twice", z);
        stop();
      }
      set_i(b, kSlot + 4 * z, slots++);
    }
    std::printf("%s%s", keep ? " *" : " ", atsymb(z));
  }
  set_i(b, kNel, slots);
  std::printf(" (%d)\n", slots);
  if (am_inpbas(file, b) != 0) stop();
  if (ecp > 0) am_inpecp(file, b);
  if (am_input1(file, b) > 0) stop();
  std::memset(b + kPairs, 0, kTriples - kPairs);
  if (am_input2(file, b) > 0) stop();
  std::memset(b + kTriples, 0, kBytes - kTriples);
  if (am_input3(file, b) > 0) stop();
  std::fflush(stdout);
  if (own) std::fclose(file.f);
  disk_write(record, 0, b, kBytes);
  arena_free(b);
}

}  // namespace qv
