// Tests for running inside a virtual machine.
#pragma once

namespace qm {

// VMware's I/O backdoor answers the "get version" call on port 0x5658.
bool VMwareBackdoorPresent();
// Virtual PC executes its private instruction 0F 3F 07 0B instead of faulting.
bool VirtualPcInstructionPresent();
// The first base board that WMI reports names Microsoft as maker or product.
bool MicrosoftBaseBoard();

}  // namespace qm
