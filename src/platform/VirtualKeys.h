#pragma once
// The PC's virtual-key codes, the numbers the editor's key map and the
// emulated keyboards are written in, for the toolkit's keys. Shifted symbols
// of the US layout give the code of the key they are printed on, so a key
// pressed with Shift and released without it (or the other way round) is
// the same key both times.
namespace tarn::platform {

// The virtual-key code of a Qt key (Qt::Key); 0 for a key that has none.
// Keypad: the key came from the numeric keypad (Qt::KeypadModifier).
// Shift: Shift was held, which tells US Shift+3 from the UK '#' key.
int VirtualKeyOfQtKey(int QtKey, bool Keypad = false, bool Shift = false);

// Codes the callers name.
inline constexpr int kVkShift = 16;
inline constexpr int kVkControl = 17;
inline constexpr int kVkMenu = 18;  // Alt

}  // namespace tarn::platform
