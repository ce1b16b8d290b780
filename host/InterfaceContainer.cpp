/*
 * Finds functions by name in a list of pointers that it does not own; of two with the same name,
 * the first added is found.
 */
#include "host/InterfaceContainer.h"

#include <algorithm>

namespace host {

IFunction* IInterfaceContainer::getInterface(std::string_view name) const {
    const auto found = std::ranges::find(functions, name, &IFunction::functionName);
    return found == functions.end() ? nullptr : *found;
}

void IInterfaceContainer::addFuncInfo(IFunction* function) {
    functions.push_back(function);
}

void IInterfaceContainer::removeFuncInfo(IFunction* function) {
    std::erase(functions, function);
}

} // namespace host
