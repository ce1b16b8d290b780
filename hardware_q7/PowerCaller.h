#pragma once

#include "host/ICommunicator.h"
#include "host/PowerInfo.h"
#include "host/ThreadPool.h"

#include <memory>
#include <string>

namespace Q7 {

class CDoorQ7;

// A right written or deleted in the background, as the direct route would; its result reaches no one.
class PowerCaller : public host::TQRunnableEx {
public:
    PowerCaller(std::unique_ptr<host::PowerInfo> right, std::string board, host::ICommunicator* comm, bool deleteFlag,
                CDoorQ7& owner);

    // "添加权限-<card>" or "删除权限-<card>", the full card.
    const std::string& name() const { return jobName; }

    int run() override;

private:
    std::string jobName;
    std::string board;
    std::unique_ptr<host::PowerInfo> right;
    host::ICommunicator* comm;
    bool deleteFlag;
    CDoorQ7& owner;
};

} // namespace Q7
