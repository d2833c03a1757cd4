// In-core correlated methods for small systems: the entry points of the folder (none built yet).
#pragma once
