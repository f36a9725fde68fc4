#pragma once
// Numbers typed whole into a field: a control's value, a command-line
// argument. The whole text is the number, nothing may follow it. The two
// forms differ on purpose: a control takes any finite decimal, a count or an
// address on a command line takes a whole number in decimal or hexadecimal.
// Numbers inside source text are the assembler's own business.
#include <cstdint>
#include <string>

namespace tarn::platform {

// A finite decimal as strtod reads it: sign, fraction and exponent allowed.
bool parseWholeDecimal(const std::string& text, double& out);

// A whole number from 0 to limit: decimal, or hexadecimal written $FF, 0xFF
// or FFh. No sign.
bool parseWholeUnsigned(std::string text, uint64_t limit, uint64_t& out);

// A control's real value as a whole number: toward zero (a hair above a
// whole number still counts as it), saturating at the int32 range, NaN as 0.
int32_t SafeTrunc(double Value);

}  // namespace tarn::platform
