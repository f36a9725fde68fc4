#pragma once
// The link agent, our own Z80 code assembled at build time: its template
// (built for 8000h, with the list of the words a relocation adjusts), and
// the same agent assembled at 9000h, which a relocation to 9000h must give.
#include <cstdint>
#include <span>

namespace tarn {

std::span<const uint8_t> AgentTemplate();
std::span<const uint8_t> AgentBuiltAt9000();

}  // namespace tarn
