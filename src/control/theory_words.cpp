// Theory-word predicates from fixed word lists.
#include "control/theory_words.hpp"

#include <array>
#include <cstring>
#include <string_view>

namespace qv {

namespace {

constexpr std::array<std::string_view, 7> kDft = {"DFT",    "TDDFT", "DFT_CNO", "LEDFT",
                                                   "LE1DFT", "RIDFT", "DFCIS"};
constexpr std::array<std::string_view, 11> kGrid = {"DFT",   "TDDFT",  "DFT_N4", "DFT_CNO",
                                                    "RIDFT", "LEDFT",  "LE1DFT", "RIHFDF",
                                                    "RIMP2DF", "RIMP2DF_PARAM", "DFCIS"};
constexpr std::array<std::string_view, 15> kFit = {
    "DFT",      "TDDFT",     "OSDFT",      "DFT_CNO",   "LEDFT",     "LE1DFT",    "LEHF",      "LE2HF",
    "LEHF_N3",  "LEMP2_N3",  "LE2HF_N3",   "LE2MP2_N3", "TEST_VMNN", "TEST_VNNNN", "DFCIS"};
constexpr std::array<std::string_view, 21> kCi = {
    "MP3",      "MP4D",     "MP4DQ",  "MP4SDQ", "MP4SDTQ", "PT3",    "PT4DQ",
    "PT4SDQ",   "PT4SDTQ",  "CID",    "CISD",   "CCD",     "CCD4S",  "CCD4ST",
    "CCSD4T#1", "CCSD4T#2", "CCSD4T", "CCSD",   "CCSDSD",  "CCD&MP2", "LCCD+MP2"};
constexpr std::array<std::string_view, 3> kDual = {"CCD&MP2", "SN_CCD&MP2", "SN_CCSD&MP2"};

template <size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view word) {
  for (const auto& w : list)
    if (w == word) return true;
  return false;
}

}  // namespace

int ntheory(const char* theory, const char* property) {
  const std::string_view word(theory);
  const std::string_view prop(property);
  if (prop == "DFT") {
    if (word == "DFT_N4") return 2;
    return listed(kDft, word) ? 1 : 0;
  }
  if (prop == "GRID") return listed(kGrid, word) || word.starts_with("R_") ? 1 : 0;
  if (prop == "FIT") return listed(kFit, word) || word.starts_with("RI") ? 1 : 0;
  if (prop == "CI") return listed(kCi, word) ? 1 : 0;
  if (prop == "DUAL") return listed(kDual, word) ? 1 : 0;
  return 0;
}

}  // namespace qv
