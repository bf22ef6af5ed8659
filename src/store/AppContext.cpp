#include "store/AppContext.h"

namespace corvat {

namespace {
AppContext* currentContext = nullptr;
}

AppContext* AppContext::current() { return currentContext; }

void AppContext::setCurrent(AppContext* context) { currentContext = context; }

}  // namespace corvat
