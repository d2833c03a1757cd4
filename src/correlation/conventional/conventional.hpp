// Conventional correlated methods on stored transformed integrals: the entry points of the folder (none built yet).
#pragma once
