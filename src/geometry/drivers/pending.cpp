// Entry points of the geometry drivers that are not built yet.
#include "control/runtime/process.hpp"
#include "geometry/drivers/drivers.hpp"

namespace qv {

int Optimize() { not_available("task OPTIMIZE"); }
int NumHess() { not_available("the numerical Hessian"); }
void vibran() { not_available("the vibrational analysis"); }
void Anharmonic() { not_available("task ANHARMONIC"); }
void Conical() { not_available("task CONICAL"); }
void Loop() { not_available("task LOOP"); }
void Optim1() { not_available("task OPT_N1"); }
void Path0() { not_available("task PATH0"); }
void PathN1() { not_available("task PATH"); }
void Chain() { not_available("task CHAIN"); }
void Press() { not_available("task PRESS"); }
void ForceConst() { not_available("task FORCECONST"); }
void Stretch() { not_available("task STRETCH"); }
void Steric() { not_available("task STERIC"); }
void IRCX() { not_available("task IRC"); }
void IRCX4() { not_available("task IRC4"); }
void Extremal1() { not_available("task EXTREMAL"); }
void Extremal() { not_available("task EXTREMAL2"); }
void PathR() { not_available("task PATHR"); }
void PathX() { not_available("task PATHX"); }
void Saddle() { not_available("task SADDLE"); }
void Scan() { not_available("task SCAN"); }
void TransitR() { not_available("task TRANSIT"); }
void inpopt() { not_available("the optimiser input"); }

}  // namespace qv
