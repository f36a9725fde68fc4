#pragma once
// What the import and NEX statements use of the importers and of the NEX
// format: the hex import (HexImport.cpp), the CP/M disks (CpmDisk.cpp) and
// the picture reader of the platform layer (NexScreens.cpp).
#include <cstdint>
#include <string>
#include <vector>

#include "assembler/OutputQueue.h"

namespace tarn {

class Assembly;

// Reads FileName as hexadecimal records (Kind ftHex, ftSrecHex, ftIntelHex or
// ftHexNAS) and plants their bytes from Start. False when the file cannot be
// read.
bool ImportFile(Assembly& assembly, const std::string& FileName, uint32_t Start, uint32_t Offset,
                uint32_t Length, TFileKind Kind, bool Executable, uint8_t Profile);

// Reads a file of the CP/M disk image into Data, which then holds exactly the
// file (CpmDisk.h); true when a non-empty file was read. A file larger than
// the 512 KB import buffer is error 212 on the statement's line.
bool CpmReadFile(Assembly& assembly, const std::string& Name, std::vector<uint8_t>& Data);

// Width and height of a picture file; false when it does not load as one.

// The kind of a NEX loading screen taken from memory, by its size.

// The required core version of a NEX file: three decimal numbers from 0 to
// 255 separated by points, nothing else. False for any other text (the
// outputs are then unspecified).
bool ParseCoreVersion(const std::string& Text, uint8_t& Major, uint8_t& Minor, uint8_t& Sub);

}  // namespace tarn
