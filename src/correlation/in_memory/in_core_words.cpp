// Classification of the theory word on the in-memory path: exact words, the
// "UCI(" infix and the "CI(" prefix with the level after the parenthesis.
// Test: tests/correlation/in_memory/in_core_words_test.cpp.
#include "correlation/in_memory/in_core_words.hpp"

#include <cstdlib>
#include <cstring>

namespace qv {

namespace {

int level_at(const char* digits) { return static_cast<int>(std::strtol(digits, nullptr, 10)); }

struct Exact {
  const char* word;
  InCoreWord kind;
};

constexpr Exact kExact[] = {
    {"RIHF", InCoreWord::kFittedHF}, {"RIMP2", InCoreWord::kFittedMP2}, {"CIS", InCoreWord::kCIS},
    {"CID", InCoreWord::kCID},       {"CCD", InCoreWord::kCCD},         {"CISD", InCoreWord::kCISD},
    {"CISDT", InCoreWord::kCISDT},
};

}  // namespace

InCoreMethod in_core_method(const char* theory) {
  if (const char* u = std::strstr(theory, "UCI(")) return {InCoreWord::kUnrestrictedCI, level_at(u + 4)};
  if (std::strncmp(theory, "CI(", 3) == 0) return {InCoreWord::kSpinOrbitalCI, level_at(theory + 3)};
  for (const Exact& e : kExact)
    if (std::strcmp(theory, e.word) == 0) return {e.kind, 0};
  return {InCoreWord::kHartreeFock, 0};
}

bool in_core_spin_orbital(InCoreWord w) {
  switch (w) {
    case InCoreWord::kSpinOrbitalCI:
    case InCoreWord::kCIS:
    case InCoreWord::kCID:
    case InCoreWord::kCCD:
    case InCoreWord::kCISD:
    case InCoreWord::kCISDT:
      return true;
    default:
      return false;
  }
}

}  // namespace qv
