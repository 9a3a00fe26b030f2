// Ctrl-C during a render stops it cleanly: the loop notices between blocks
// and unwinds, so no partial output is left behind.
#pragma once

namespace hollowtap {

void installInterruptHandler() noexcept;
bool interruptRequested() noexcept;

} // namespace hollowtap
