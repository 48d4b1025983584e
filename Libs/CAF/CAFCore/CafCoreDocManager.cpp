#include "CAF/CAFCore/CafCoreDocManager.h"

namespace CAFCore {

RegisterClassObject<CAFAggregatableClass<DocManager>> gDocManagerClass;

} // namespace CAFCore
