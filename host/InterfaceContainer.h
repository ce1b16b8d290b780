#pragma once

#include <string_view>
#include <vector>

namespace host {

// The root of the suite's interfaces. An object behind one has an identity and is never copied.
class IAny {
public:
    IAny() = default;
    virtual ~IAny() = default;
    IAny(const IAny&) = delete;
    IAny& operator=(const IAny&) = delete;
};

// One thing that a piece of hardware can do, found by its name.
class IFunction : public IAny {
public:
    virtual std::string_view functionName() const = 0;
};

// Functions are added while the container is built and removed while it is destroyed, so nothing is locked.
class IInterfaceContainer : public IAny {
public:
    // Null when there is none of that name.
    IFunction* getInterface(std::string_view name) const;

protected:
    void addFuncInfo(IFunction* function);
    void removeFuncInfo(IFunction* function);

private:
    std::vector<IFunction*> functions;
};

} // namespace host
