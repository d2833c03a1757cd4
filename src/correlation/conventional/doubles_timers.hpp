// Timer names shared by the CID and CCD drivers and their common iteration,
// so that the three report under one line each.
#pragma once

namespace qv::conv_timers {

inline constexpr char kTimerNNNJ[] = "integral transformation (nn|nj)";
inline constexpr char kTimerAIBJ[] = "integral transformation (ai|bj)";
inline constexpr char kTimerOOOO[] = "CI contributions <ij||kl>";
inline constexpr char kTimerVVOO[] = "CI contributions <ac||ik>";
inline constexpr char kTimerVVVV[] = "CI contributions <ab||cd>";

}  // namespace qv::conv_timers
