// qzbench links no GUI toolkit, but a module may link Qt for its setup dialog
// and toolbar. Unloading the module would then unload Qt with it and load it
// afresh for the next module: discovery opens every module once, so that cost
// repeats, and Qt does not free everything when it is unloaded. The first
// module that brings Qt in therefore makes it resident, as if the host had
// linked it; the module itself still unloads.
#ifndef QZ_HOST_RESIDENT_TOOLKIT_H
#define QZ_HOST_RESIDENT_TOOLKIT_H

namespace qz::bench {

// Marks every loaded Qt library (file name beginning "libQt") as never to be
// unloaded. Cheap, and a no-op when none is loaded or all already are.
void KeepToolkitResident();

}  // namespace qz::bench

#endif
