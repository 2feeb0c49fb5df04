// Qt's own English diagnostics that say nothing to a user of this program are kept
// off the terminal; every other message goes on as before.
#pragma once

namespace velaris {

void filterQtDiagnostics();

} // namespace velaris
