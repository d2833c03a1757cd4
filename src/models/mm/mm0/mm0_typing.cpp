// MM0 atom typing: labels against the types' name slots, first match wins;
// the multipole order, count and response size follow from the columns h11,
// h22, h33 of the atom's type.
//
// Tests: tests/models/mm/mm0/mm0_typing_test.cpp.
#include "models/mm/mm0/mm0_typing.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "models/mm/mm0/mm0_block.hpp"
#include "molecule/molecule_basis/elements.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// The atom, its element and label, and the first name of every type, so
// that the missing entry can be added to the library.
[[noreturn]] void no_type(const unsigned char* block, int atom, int z, const char* label, bool together) {
  const Mm0Header* h = mm0_header(block);
  std::string names;
  for (int t = 0; t < h->ntypes; ++t) {
    // A name may fill all its kNameBytes without a terminator; the extra zeroed byte ends the
    // copy. The buffers in mm0_str are one longer for the same reason.
    char name[mm0b::kNameBytes + 1] = {};
    std::memcpy(name, mm0_type_name(block, t, 0), mm0b::kNameBytes);
    names += (t > 0 ? ", " : "") + std::string(name);
  }
  // Stays empty for an unlabelled atom, so the message then shows only element and Z. The fixed
  // text around the label takes 10 characters, which the 16 extra bytes hold with the terminator.
  char with[mm0b::kNameBytes + 16] = "";
  if (label[0] != '\0') std::snprintf(with, sizeof with, ", label '%s'", label);
  const char* format = " $mm0data has no type for atom %d (%s, Z = %d%s): its types are %s\n";
  const char* types = h->ntypes > 0 ? names.c_str() : "none";
  if (together) stop_together(format, atom + 1, atsymb(z), z, with, types);
  stopf(format, atom + 1, atsymb(z), z, with, types);
}

}  // namespace

void mm0_str(int32_t* types, int32_t* subindex, const int32_t* z, const char* labels, const unsigned char* block, int N,
             bool together) {
  const Mm0Header* h = mm0_header(block);
  for (int i = 0; i < N; ++i) {
    char label[mm0b::kNameBytes + 1] = {}, cut[mm0b::kNameBytes + 1] = {};
    if (labels != nullptr) std::memcpy(label, labels + int64_t{i} * mm0b::kNameBytes, mm0b::kNameBytes);
    // The label is kept whole for the error message, while cut loses its suffix and is what gets
    // compared: "CA:2" is matched as "CA" with sub-index 2.
    std::memcpy(cut, label, sizeof cut);
    int sub = 0;
    if (char* colon = std::strchr(cut, ':')) {
      sub = std::atoi(colon + 1);
      *colon = '\0';
    }
    int found = -1;
    // Type order decides before the kind of match: an "@6" in an earlier type wins over an exact
    // label in a later one, so specific types must come before general ones.
    for (int t = 0; t < h->ntypes && found < 0; ++t)
      for (int s = 0; s < h->names && s < mm0b::kNames; ++s) {
        const char* name = mm0_type_name(block, t, s);
        // The first empty slot ends a type's names. An empty label thus never equals a name and
        // can only be typed through an "@Z" entry.
        if (name[0] == '\0') break;
        if (name[0] == '@') {
          char digits[mm0b::kNameBytes] = {};
          std::memcpy(digits, name + 1, mm0b::kNameBytes - 1);
          char* end;
          const long number = std::strtol(digits, &end, 10);
          // The whole rest of the name has to be a number: "@6" matches Z = 6, while "@" alone or
          // "@6x" matches nothing.
          if (end != digits && *end == '\0' && number == z[i]) {
            found = t;
            break;
          }
        } else if (std::strncmp(name, cut, mm0b::kNameBytes) == 0) {
          found = t;
          break;
        }
      }
    if (found < 0) no_type(block, i, z[i], label, together);
    types[i] = found;
    if (subindex != nullptr) subindex[i] = sub;
  }
}

void mm0_lm(int32_t* orders, int* M, int* P, const int32_t* types, const double* atom_rows, int N) {
  int m = 0, p = 0;
  for (int i = 0; i < N; ++i) {
    const double* row = atom_rows + int64_t{types[i]} * mm0col::kColumns;
    // The highest positive column decides alone, so h33 > 0 gives order 3 even when h11 and h22
    // are zero.
    const int l = row[mm0col::kH33] > 0 ? 3 : row[mm0col::kH22] > 0 ? 2 : row[mm0col::kH11] > 0 ? 1 : 0;
    orders[i] = l;
    // Components of orders 1 to l, without the charge: l = 1, 2, 3 give n = 3, 8, 15, adding 6,
    // 36, 120 to the packed triangle size p.
    const int n = (l + 1) * (l + 1) - 1;
    m += n;
    p += n * (n + 1) / 2;
  }
  *M = m;
  *P = p;
}

int mm0_r0n(double* radii, const int32_t* types, const double* atom_rows, int N) {
  for (int i = 0; i < N; ++i) {
    radii[i] = atom_rows[int64_t{types[i]} * mm0col::kColumns + mm0col::kR0];
    if (radii[i] < 0.5) return -1;
  }
  return 0;
}

void mm_cqm(double* out, const double* charges, const double* multipoles, const int32_t* orders, int N) {
  // Indexed by the order l, which must not exceed 3; entry 0 is unused because the charge is
  // copied unscaled.
  constexpr double kScale[4] = {1, 3, 15, 105};
  std::memset(out, 0, sizeof(double) * 16 * static_cast<size_t>(N));
  // q runs on through all atoms without per-atom offsets, so orders must be the ones the
  // multipoles were packed with; one wrong order shifts every later atom.
  const double* q = multipoles;
  for (int i = 0; i < N; ++i) {
    double* o = out + 16 * int64_t{i};
    o[0] = charges[i];
    // Order l starts at l * l because the lower orders fill 1 + 3 + ... = l * l places: l = 2
    // takes 4 to 8, and l = 3 ends at 15, the last of the 16.
    for (int l = 1; l <= orders[i]; ++l)
      for (int c = 0; c < 2 * l + 1; ++c) o[l * l + c] = kScale[l] * *q++;
  }
}

void mm_prn(FILE* out, const double* charges, const double* multipoles, const int32_t* types, const int32_t* orders,
            const unsigned char* block, int N) {
  const double* q = multipoles;
  for (int i = 0; i < N; ++i) {
    // The precision 32 stops the read at the end of the name field, which may lack a terminator.
    // The multipoles are printed as packed, without the scaling of mm_cqm.
    std::fprintf(out, " %-8.32s %8.5lf", mm0_type_name(block, types[i], 0), charges[i]);
    for (int l = 1; l <= orders[i]; ++l) {
      std::fprintf(out, "  ");
      for (int c = 0; c < 2 * l + 1; ++c) std::fprintf(out, " %8.5lf", *q++);
    }
    std::fprintf(out, "\n");
  }
}

}  // namespace qv
