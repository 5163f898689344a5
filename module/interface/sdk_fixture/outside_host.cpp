// A host binds the exports by name through the header's function types.
#include <qzmode.h>

PFN_GetQZSetup BindSetup(void* symbol) {
  return reinterpret_cast<PFN_GetQZSetup>(symbol);
}
