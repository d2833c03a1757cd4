// Confinement and anchor restraints added to every energy.
#pragma once

namespace qv {

// Restraints added to every energy (master only): energy, gradient (level >= 1)
// and, for the confinement, Hessian (level >= 2) added to the named records.
void Econfine(const char* molecule, const char* energy, const char* gradient, const char* hessian,
              const char* k, const char* o, const char* h, const char* r, const char* g, const char* p,
              const char* L, const char* M, int level, int print);
void Eanchor(const char* molecule, const char* energy, const char* gradient, const char* hessian,
             const char* k, const char* o, const char* h, const char* N, int level, int print);
// The "confine" and "anchor" groups into the confine.* and anchor.* records (master only).
void inpcon();

}  // namespace qv
