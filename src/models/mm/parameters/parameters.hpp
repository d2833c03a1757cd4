// Parameters of the MM models: the entry points of the folder (none built yet).
#pragma once
