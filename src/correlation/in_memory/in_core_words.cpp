// Classification of the theory word on the in-memory path: the exact words,
// and CI(K) and UCI(K) read whole (the level is digits closed by ")" ending
// the word), so that a malformed word is never taken for another. A word
// the path does not run is no method of it.
// Test: tests/correlation/in_memory/in_core_words_test.cpp.
#include "correlation/in_memory/in_core_words.hpp"

#include <cstring>

namespace qv {

namespace {

struct Exact {
  const char* word;
  InCoreWord kind;
};

constexpr Exact kExact[] = {
    {"HF", InCoreWord::kHartreeFock}, {"RIHF", InCoreWord::kFittedHF}, {"RIMP2", InCoreWord::kFittedMP2},
    {"CIS", InCoreWord::kCIS},        {"CID", InCoreWord::kCID},       {"CCD", InCoreWord::kCCD},
    {"CISD", InCoreWord::kCISD},      {"CISDT", InCoreWord::kCISDT},
};

// Beyond any level the CI drivers take; the level checks name the limit.
constexpr int kLevelCap = 1000000;

// The level of "digits)" ending the word; -1 when the argument is malformed.
int level_of(const char* p) {
  int level = 0, digits = 0;
  for (; *p >= '0' && *p <= '9'; ++p, ++digits)
    if (level < kLevelCap) level = 10 * level + (*p - '0');
  if (digits == 0 || p[0] != ')' || p[1] != '\0') return -1;
  return level < kLevelCap ? level : kLevelCap;
}

}  // namespace

InCoreMethod in_core_method(const char* theory) {
  for (const Exact& e : kExact)
    if (std::strcmp(theory, e.word) == 0) return {e.kind, 0};
  InCoreWord kind = InCoreWord::kNone;
  const char* argument = nullptr;
  if (std::strncmp(theory, "UCI(", 4) == 0) {
    kind = InCoreWord::kUnrestrictedCI;
    argument = theory + 4;
  } else if (std::strncmp(theory, "CI(", 3) == 0) {
    kind = InCoreWord::kSpinOrbitalCI;
    argument = theory + 3;
  }
  if (argument == nullptr) return {InCoreWord::kNone, 0};
  const int level = level_of(argument);
  if (level < 0) return {InCoreWord::kMalformed, 0};
  return {kind, level};
}

bool in_core_follows_states(InCoreWord w) {
  return w == InCoreWord::kCIS || w == InCoreWord::kCISD || w == InCoreWord::kSpinOrbitalCI ||
         w == InCoreWord::kUnrestrictedCI;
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
