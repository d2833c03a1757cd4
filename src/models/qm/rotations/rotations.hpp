// Rotations of the QM model: the entry points of the folder (none built yet).
#pragma once
