// The processor cores this process may use.
#ifndef QZ_PLATFORM_CPU_H
#define QZ_PLATFORM_CPU_H

namespace qz::cpu {

// The hardware threads of the machine, or fewer when the process is confined
// to fewer (its affinity mask); 0 when the machine does not say.
int UsableCores();

}  // namespace qz::cpu

#endif
