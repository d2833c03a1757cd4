// Confinement and anchor restraints, in their least form: the input groups
// "confine" and "anchor" are recognised but not yet read, so nothing is ever
// restrained. inpcon writes the three counts that Energy's restraint steps
// read unconditionally (all 0); Econfine and Eanchor read those counts and,
// while they are below 1, touch no record. A deck that asks for either
// restraint, or counts of 1 or more, stop with the not-available line.
//
// Records (master's store):
//   confine.L  int32  confined coordinates L; 0 when nothing is confined
//   confine.M  int32  value sets M; 0 when L is 0
//   anchor.N   int32  anchored atoms N; 0 when none
//
// Tests: tests/geometry/coordinates/restraints_test.cpp.
#include <cstdint>
#include <cstdio>

#include "control/runtime/namelist.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "geometry/coordinates/coordinates.hpp"

namespace qv {

namespace {

constexpr const char* kConfineL = "confine.L";
constexpr const char* kConfineM = "confine.M";
constexpr const char* kAnchorN = "anchor.N";

constexpr const char* kNotYet = "the confinement and anchor restraints";

// Whether the input deck holds the group "$word" anywhere. The deck position
// is kept, so that a reader that goes on from where it stands is not moved.
bool deck_has(const char* word) {
  fpos_t here;
  const bool kept = std::fgetpos(stdin, &here) == 0;
  std::rewind(stdin);
  const bool found = keyword(stdin, word, 1) != 0;
  if (kept) std::fsetpos(stdin, &here);
  return found;
}

int32_t read_count(const char* record) {
  int32_t n = 0;
  disk_read(record, 0, &n, sizeof n);
  return n;
}

void write_count(const char* record, int32_t n) { disk_write(record, 0, &n, sizeof n); }

}  // namespace

void inpcon() {
  if (!master) return;
  if (deck_has("confine") || deck_has("anchor")) not_available("%s", kNotYet);
  write_count(kConfineL, 0);
  write_count(kConfineM, 0);
  write_count(kAnchorN, 0);
}

void Econfine(const char*, const char*, const char*, const char*, const char*, const char*, const char*, const char*,
              const char*, const char*, const char* L, const char* M, int, int) {
  if (!master) return;
  if (read_count(L) < 1 || read_count(M) < 1) return;
  not_available("the confinement restraints");
}

void Eanchor(const char*, const char*, const char*, const char*, const char*, const char*, const char*, const char* N,
             int, int) {
  if (!master) return;
  if (read_count(N) < 1) return;
  not_available("the anchor restraints");
}

}  // namespace qv
