// DD1 terms of the DM model: the entry points of the folder (none built yet).
#pragma once
