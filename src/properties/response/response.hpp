// Response properties: the entry points of the folder (none built yet).
#pragma once
