// Model parametrisation and atom typing.
#pragma once

namespace qv {

void DMType();                   // task DMTYPE
void FmTest();                   // task FMTEST
void Parametrize(int family);    // 8 QM, 6 DM, 5 BM, 3 IM, 2 MM, 1 MM0, -4 NQ, -5 ABT

}  // namespace qv
