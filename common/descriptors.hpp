// The standard descriptors of a program started by an event.
#pragma once

namespace mx {

// An event may start a program with stdin, stdout or stderr closed: the first file the
// program opens would then take that number and receive its screen lines. Each closed
// one is held by /dev/null instead.
void HoldStandardDescriptors();

}  // namespace mx
