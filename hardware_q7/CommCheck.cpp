#include "hardware_q7/CDoorQ7.h"
#include "host/TQString.h"

namespace Q7 {

int CDoorQ7::testComm(const std::string& board, ICommunicator* comm) {
    constexpr int firstBoardWithoutRecords = 65500;
    if (host::TQString::GetInt(board) < firstBoardWithoutRecords) {
        host::CardScanInfo ignored;
        monCardScan(board, 0, ignored, comm);
    }
    host::HardwareInfo info;
    return getVerInfo(board, info, comm);
}

} // namespace Q7
