#include "hardware_q7/PowerCaller.h"

#include "hardware_q7/CDoorQ7.h"

namespace Q7 {

PowerCaller::PowerCaller(std::unique_ptr<host::PowerInfo> right, std::string board, host::ICommunicator* comm,
                         bool deleteFlag, CDoorQ7& owner)
    : jobName{(deleteFlag ? "删除权限-" : "添加权限-") + right->getFullCard()},
      board{std::move(board)},
      right{std::move(right)},
      comm{comm},
      deleteFlag{deleteFlag},
      owner{owner} {}

int PowerCaller::run() {
    if (deleteFlag)
        owner.deletePower_i(board, *right, comm, 0);
    else
        owner.writePower_i(board, *right, comm, 0);
    return 0;
}

} // namespace Q7
