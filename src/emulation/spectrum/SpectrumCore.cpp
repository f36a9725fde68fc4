#include "emulation/spectrum/SpectrumCore.h"

namespace tarn {

// The machine's copy is compiled once, here.
template class Core<SpectrumCoreT<NoCoreProbe>>;
template class UlaContendedCore<SpectrumCoreT<NoCoreProbe>, NoCoreProbe>;
template class SpectrumCoreT<NoCoreProbe>;

}  // namespace tarn
