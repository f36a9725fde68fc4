// Importers that are not built yet: each says so in the output log and fails.
#include "assembler/Assembly.h"
#include "assembler/ImportServices.h"

namespace tarn {


}  // namespace tarn
