// The warnings about HALYX.INI, decided by the run's own rules: its lines as a run reads them,
// and whether the run's rewrite of a line sets a limit there.
#pragma once

#include "cli/warnings.h"
#include "platform/platform.h"

namespace zentor {

// The warnings for the settings, read through the platform. A file that cannot be read whole
// gives none.
FileWarnings settingsWarnings(Platform& os);

}  // namespace zentor
