// Correlated methods over molecular-orbital integrals: the entry points of the folder (none built yet).
#pragma once
