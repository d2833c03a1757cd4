// Product name, version and release date of the heading.
#pragma once

namespace qv {

inline constexpr const char* kProduct = "Quorvel";
inline constexpr const char* kVersion = "0.1.0";
inline constexpr const char* kReleaseDate = "2026-12-17";

}  // namespace qv
