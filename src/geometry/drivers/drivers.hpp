// Geometry optimisation, reaction paths and vibrations: the entry points of the folder.
#pragma once

namespace qv {

// Optimisation, path and vibration tasks.
int Optimize();
int NumHess();  // 0: whole Hessian written; 1: only a range of displacements
void vibran();
void Anharmonic();
void Conical();
void Loop();
void Optim1();
void Path0();
void PathN1();
void Chain();
void Press();
void ForceConst();
void Stretch();
void Steric();
void IRCX();
void IRCX4();
void Extremal1();
void Extremal();
void PathR();
void PathX();
void Saddle();
void Scan();
void TransitR();
// The "optimize" group (master only).
void inpopt();

}  // namespace qv
