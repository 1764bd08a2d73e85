#pragma once

namespace vistrelo {

// Hands the pages of freed heap memory back to the system. A long list's load frees as
// much as it keeps (the file's bytes, its decoded text, the list it replaced), scattered
// between blocks still in use, where the heap would otherwise keep it resident.
void returnFreedMemory();

}  // namespace vistrelo
