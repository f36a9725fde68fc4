#include "emulation/next/NextCore.h"

namespace tarn {

// The machine's copy is compiled once, here.
template class Core<NextCoreT<NoCoreProbe>>;
template class UlaContendedCore<NextCoreT<NoCoreProbe>, NoCoreProbe>;
template class NextCoreT<NoCoreProbe>;

}  // namespace tarn
