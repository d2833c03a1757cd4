// The "$qmdata" text reader. The group holds the "m" line, the header lines
// ("n" per element in ascending Z, "l"), then parameter lines opened by
// kind words, up to "$end". The block is laid out at the first parameter
// line (or at "$end" when there is none), since its size follows from the
// header alone; "ra" and "rb" defaults are set before the parameter lines
// and "rb" completed from the final "ra" values after them. A header error
// prints the token, a line error the kind word twice; the end of the file
// inside the group stops the run instead of reading on.
// Tests: tests/models/qm/parameters/parameter_text_test.cpp.
#include "models/qm/parameters/parameter_text.hpp"

#include <cmath>
#include <cstring>

#include "models/qm/parameters/line_readers.hpp"
#include "models/qm/parameters/parameter_block.hpp"
#include "models/qm/parameters/parameter_layout.hpp"
#include "models/qm/parameters/parameter_records.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

using namespace qmp;

[[noreturn]] void header_error(const char* token) { stopf("'%s'\n", token); }

[[noreturn]] void line_error(const char* word) {
  std::printf(" ! '%s'\n", word);
  stopf("'%s'\n", word);
}

struct Declarations {
  int32_t cls[kMaxZ + 1], L0[kMaxZ + 1], L1[kMaxZ + 1], L2[kMaxZ + 1], electrons[4 * (kMaxZ + 1)];
  char m[kMRecordBytes] = {};
  int l[3] = {-1, 0, 0};
  int current_class = -1, last_z = -1, types = 0;
};

// The "n" line after the word.
void read_n(FILE* f, Declarations& d, int echo) {
  int z;
  bool shared = false;
  if (std::fscanf(f, "%d", &z) != 1) {
    if (std::fscanf(f, " ~%d", &z) != 1) header_error("n");
    shared = true;
  }
  if (shared && d.current_class < 0) header_error("n");
  if (z <= d.last_z || z > kMaxZ) header_error("n");
  if (!shared) ++d.current_class;
  d.cls[z] = d.current_class;
  if (std::fscanf(f, "%d%d", &d.L0[z], &d.L1[z]) != 2) header_error("n");
  d.last_z = z;
  if (geti(d.m, 56) != 0 && std::fscanf(f, "%d", &d.L2[z]) != 1) header_error("n");
  if (d.L0[z] >= 0) {
    if (d.L1[z] < -1 || d.L2[z] < -1) header_error("n");
    const int ls[3] = {d.L0[z], d.L1[z], d.L2[z]};
    for (int s = 0; s < 3; ++s)
      if (ls[s] > 3) stopf(" qmdata: element %d, shell set %d: l = %d, at most 3\n", z, s, ls[s]);
    if (++d.types > kMaxTypes) line_error("n");
    for (int l = 0; l <= d.L0[z]; ++l)
      if (std::fscanf(f, "%d", &d.electrons[4 * z + l]) != 1) header_error("n");
  }
  if (echo) std::printf("n %3d (%3d): L=%d,%d\n", z, d.cls[z], d.L0[z], d.L1[z]);
}

char* lay_out(const Declarations& d) {
  char* b = nullptr;
  qm_pset(&b, d.cls, d.L0, d.L1, d.L2, d.electrons, d.m, d.l[1], d.l[2]);
  seti(b, kLFirst, d.l[0]);
  const int nt = ntypes(b);
  for (int t = 0; t < nt; ++t) setd(getp(b, kind::ra), 8 * t, 0.0);
  for (int e = 0; e < nt * (nt + 1) / 2; ++e) setd(getp(b, kind::rb), 8 * e, -1.0);
  qm_iqa0(b);
  return b;
}

// The kinds the reader stores itself; false when word is none of them.
bool own_kind(FILE* f, char* b, const char* w, int echo, int& k_lines) {
  constexpr struct {
    const char* word;
    int at;
  } kScalars[] = {{"rx", kRx}, {"f0", kF0}, {"sd", kSd}};
  constexpr struct {
    const char* word;
    int byte;
  } kValues[] = {{"ea", kind::ea}, {"aeb", kind::aeb}, {"r0", kind::r0}, {"ra", kind::ra}},
    kPairsSwap[] = {{"bub", kind::bub}, {"bu1b", kind::bu1b}, {"bu2b", kind::bu2b}};
  if (std::strcmp(w, "p") == 0) {
    int p;
    if (std::fscanf(f, "%d", &p) != 1) line_error(w);
    seti(b, kPrintOption, p);
    return true;
  }
  for (const auto& s : kScalars)
    if (std::strcmp(w, s.word) == 0) {
      double v;
      if (std::fscanf(f, "%lf", &v) != 1 || !std::isfinite(v)) line_error(w);
      setd(b, s.at, v);
      return true;
    }
  for (const auto& k : kValues)
    if (std::strcmp(w, k.word) == 0) {
      int z;
      double v;
      if (std::fscanf(f, "%d", &z) != 1) line_error(w);
      const int t = type_of(b, z);
      if (t < 0 || std::fscanf(f, "%lf", &v) != 1 || !std::isfinite(v)) line_error(w);
      setd(getp(b, k.byte), 8 * t, v);
      if (echo) std::printf("ea %d: e=%10.6lf\n", z, v);
      return true;
    }
  for (const auto& k : kPairsSwap)
    if (std::strcmp(w, k.word) == 0) {
      int z;
      double v[2];
      if (std::fscanf(f, "%d", &z) != 1) line_error(w);
      const int t = type_of(b, z);
      if (t < 0 || std::fscanf(f, "%lf%lf", &v[0], &v[1]) != 2 || !std::isfinite(v[0]) || !std::isfinite(v[1]))
        line_error(w);
      char* r = getp(b, k.byte) + 16 * t;
      setd(r, 8, v[0]);
      setd(r, 0, v[1]);
      if (echo) std::printf("ba %d: c=%10.6lf a=%10.6lf\n", z, v[0], v[1]);
      return true;
    }
  if (std::strcmp(w, "k") == 0) {
    if (qm_ikr(f, b, k_lines, echo) != 0) line_error(w);
    ++k_lines;
    return true;
  }
  return false;
}

}  // namespace

int qm_input(char** block, FILE* f, const char* group, int echo) {
  std::rewind(f);
  if (keyword(f, group, 1) == 0) {
    std::printf("\n '%s'?\n", group);
    stopf("'%s'\n", "");
  }
  Declarations d;
  for (int z = 0; z <= kMaxZ; ++z) {
    d.cls[z] = d.L0[z] = d.L1[z] = d.L2[z] = -1;
    for (int l = 0; l < 4; ++l) d.electrons[4 * z + l] = 0;
  }
  enum class Phase { kBeforeM, kHeader, kParameters } phase = Phase::kBeforeM;
  char* b = nullptr;
  int k_lines = 0;
  char token[65];
  while (keyword(f, "end", 0) == 0) {
    if (std::fscanf(f, "%64s", token) != 1) stopf(" qmdata: end of file before $end\n");
    if (phase == Phase::kBeforeM) {
      if (std::strcmp(token, "m") != 0 || qm_ime(f, d.m, echo) != 0) header_error(token);
      phase = Phase::kHeader;
      continue;
    }
    if (phase == Phase::kHeader) {
      if (std::strcmp(token, "m") == 0) header_error(token);
      if (std::strcmp(token, "n") == 0) {
        read_n(f, d, echo);
        continue;
      }
      if (std::strcmp(token, "l") == 0) {
        if (std::fscanf(f, "%d%d%d", &d.l[0], &d.l[1], &d.l[2]) != 3 || d.l[1] < 0 || d.l[2] < 0)
          header_error(token);
        continue;
      }
      b = lay_out(d);
      phase = Phase::kParameters;
    }
    if (std::strcmp(token, "m") == 0 || std::strcmp(token, "n") == 0 || std::strcmp(token, "l") == 0)
      header_error(token);
    if (own_kind(f, b, token, echo, k_lines)) continue;
    const int r = qm_iline(f, b, token, echo);
    if (r < 0) line_error(token);
    if (r > 0) {
      std::printf(" ? '%s'\n", token);
      continue;
    }
    if (std::strcmp(token, "ha") == 0) seti(b, kSixLabel, 1);
    const char* bits[] = {"gb", "vb", "yb", "wb"};
    for (int i = 0; i < 4; ++i)
      if (std::strcmp(token, bits[i]) == 0) seti(b, kTwoCentre, geti(b, kTwoCentre) | (1 << i));
  }
  if (phase == Phase::kBeforeM) header_error("$end");
  if (!b) b = lay_out(d);
  const int nt = ntypes(b);
  qm_irba(getp(b, kind::rb), getp(b, kind::ra), nt);
  *block = b;
  return 0;
}

}  // namespace qv
