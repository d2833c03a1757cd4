// Exchange and correlation codes of a functional (FunctionalDescriptor xcode
// and ccode, set from the name table in functional_names.cpp): which form the
// point evaluator (point_evaluator.cpp) takes. The numbers are those of the
// "functional" record and stay as they are.
#pragma once
#include <cstdint>

namespace qv::xc {

// Exchange codes, by the form evaluated.
inline constexpr int32_t kNoExchange = 0;           // exact exchange only ("HF")
inline constexpr int32_t kSlater = 1;               // exS
inline constexpr int32_t kPbeExchange = 2;          // exPBE
inline constexpr int32_t kModifiedPbe = 4;          // exMPBE
inline constexpr int32_t kRpw86 = 5;                // exGGA with the rPW86 enhancement factor
inline constexpr int32_t kBecke88 = 8;              // exB
inline constexpr int32_t kBeckePbe = 9;             // exB1 ("BPBE")
inline constexpr int32_t kOptx = 10;                // exO
inline constexpr int32_t kPbeAdjusted = 12;         // exPBEa0 without range ("PBE1")
inline constexpr int32_t kAExchange = 13;           // exA
inline constexpr int32_t kAttenuatedSlater = 16;    // exSa
inline constexpr int32_t kAttenuatedPbeAdjusted = 17;  // exPBEa0 with a range ("APBE")
inline constexpr int32_t kAttenuatedPbe = 18;       // exPBEa, closed form ("A1PBE")
inline constexpr int32_t kLongRangePbe = 32;        // exLa, first variant ("LPBE")
inline constexpr int32_t kLongRangeRpbe = 33;       // exLa, second variant ("LRPBE")
inline constexpr int32_t kParametrised = 128;       // the parametrised form ("VGGA", "VT2")

// Correlation codes.
inline constexpr int32_t kNoCorrelation = 0;
inline constexpr int32_t kLsd = 1;        // corLSD, first parametrisation
inline constexpr int32_t kVwn = 2;        // corLSD, second parametrisation
inline constexpr int32_t kPbeCorrelation = 3;
inline constexpr int32_t kLyp = 4;
inline constexpr int32_t kPbeScaled = 5;  // PBE with the weight p(3) ("B2PBE", "B3PBE")
inline constexpr int32_t kLypVwn = 6;     // weighted LYP plus the second corLSD ("B3LYP")
inline constexpr int32_t kLypLsd = 7;     // weighted LYP plus the first corLSD ("B3LYP_PW")
inline constexpr int32_t kVwn5 = 8;       // corLSD, third parametrisation
inline constexpr int32_t kLypLocal = 9;   // LYP without its gradient terms ("SLYP0")

}  // namespace qv::xc
