#include "hardware_q7/CDoorQ7.h"
#include "hardware_q7/UploadFiles.h"
#include "hardware_q7/doorservice/utility/DevInfo.h"
#include "hardware_q7/doorservice/utility/FileData.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "hardware_q7/protocol/RightStoreImage.h"
#include "hardware_q7/protocol/StoreLayout.h"
#include "host/Log.h"
#include "host/MessageBox.h"
#include "host/TQString.h"
#include "host/Translation.h"
#include "platform/File.h"
#include "platform/Path.h"

namespace Q7 {
namespace {

// The same key as the driver's debug switch, but off unless it is set: an upload places tens of thousands of rights,
// and this logs a line for each.
const ReadOnce<int> logEachPlacement{IniFile::driver, "q7", "debug-enabled", 0};

enum class Stage { prepare = 0, save = 1, place = 2, ranges = 3, block = 4 };

// What a controller's firmware needs at least of the run information to take an upload.
constexpr std::size_t leastRunInfoSize = 500;

void logBatch(host::LogLevel level, const char* format, const std::string& serial) {
    host::TQLogPool::write(level, platform::formatText(host::translateCode(format).c_str(), serial.c_str()));
}

// The images are kept only for the serials that can name their files.
RightStoreImage* imageOf(const std::string& serial) {
    if (!platform::isPlainName(serial)) {
        logBatch(host::LogLevel::error, "批量操作的设备序号不能作为文件名，snId=%s", serial);
        return nullptr;
    }
    return &getRightStore(serial);
}

// Makes no image for a serial that has none.
RightStoreImage* preparedImageOf(const std::string& serial) {
    RightStoreImage* const image = findRightStore(serial);
    if (!image || !image->isPrepared()) {
        logBatch(host::LogLevel::error, "批量操作前没有准备好设备的权限映像，snId=%s", serial);
        return nullptr;
    }
    return image;
}

std::string placementLine(const Placement& placed, const DeviceRightRecord& right, const StoreInfo& info) {
    const CardWords card = right.card();
    return platform::formatText("hash-val=%u,hash=%03u,high=%010u,low=%010u,storeId=%d,address=0x%08X\n", placed.hash,
                                info.flashRightSectors > 0 ? placed.hash % info.flashRightSectors : 0, card.high,
                                card.low, static_cast<int>(placed.area), placed.address);
}

int saveImages(const std::string& serial) {
    const RightStoreImage* const image = preparedImageOf(serial);
    if (!image)
        return -1;
    const bool eepromSaved = writeBinaryFileData(uploadFiles::eepromImage(serial), image->eeprom()) == 0;
    const bool flashSaved = writeBinaryFileData(uploadFiles::flashImage(serial), image->flash()) == 0;
    const bool saved = eepromSaved && flashSaved;
    const StoreStatistics counted = image->statistics();
    host::TQLogPool::write(host::LogLevel::info,
                           platform::formatText(host::translateCode("stat info=> ok=%d(其中在eeprom=%d), fail=%d, "
                                                                    "rightcnt=%u")
                                                    .c_str(),
                                                counted.at("ok"), counted.at("eeprom-ok"), counted.at("fail"),
                                                image->rightCount()));
    if (!saved)
        logBatch(host::LogLevel::error, "保存设备的权限映像文件失败，snId=%s", serial);
    return saved ? 0 : -1;
}

void giveBlockRanges(ExchangeMaps& maps) {
    maps.integers["eeprom-start"] = 0;
    maps.integers["eeprom-stop"] = StoreInfo::eepromBlocks;
    maps.integers["flash-start"] = 0;
    maps.integers["flash-stop"] = static_cast<int>(RightStoreImage::flashSize / StoreInfo::blockSize);
}

// A FLASH sector's first block is sent when anything in the sector holds rights; the erased sectors stay as they are.
// Without a prepared image a block is asked for once for each of the 33,280 blocks, so that goes unlogged.
void giveBlock(ExchangeMaps& maps, const std::string& serial) {
    const int type = maps.integers["type"];
    const int block = maps.integers["block"];
    if (type != 1 && type != 2)
        return;
    const RightStoreImage* const image = findRightStore(serial);
    if (!image || !image->isPrepared()) {
        maps.blocks["data"] = {};
        return;
    }
    const bool isEeprom = type == 1;
    const Bytes bytes = isEeprom ? image->eeprom() : image->flash();
    const std::size_t offset = static_cast<std::size_t>(block) * StoreInfo::blockSize;
    if (block < 0 || offset >= bytes.size()) {
        maps.blocks["data"] = {};
        return;
    }
    const std::size_t tested =
        !isEeprom && offset % StoreInfo::sectorSize == 0 ? StoreInfo::sectorSize : StoreInfo::blockSize;
    maps.blocks["data"] =
        image->blockHasRights(isEeprom, offset, tested) ? bytes.subspan(offset, StoreInfo::blockSize) : Bytes{};
}

} // namespace

int CDoorQ7::doExchange(ExchangeMaps& maps, int stage, const std::string& serial) {
    const auto rightMode = maps.integers.find("rightMode");
    if (rightMode == maps.integers.end()) {
        host::msgBoxAutoClose(host::translateCode("警告：调用接口doExchange参数rightMode缺失！"), 1000);
        return -1;
    }
    // The shared values tell only what the last call of any controller set: a preparation takes the mode and size
    // of its own call, for another controller's batch may set them anew while this one waits for its controller.
    storeLayout::setRightMode(rightMode->second);
    storeLayout::setRecordSizeByMode();
    const unsigned recordSize = storeLayout::recordSizeForMode(rightMode->second).value_or(storeLayout::recordSize());

    switch (Stage{stage}) {
    case Stage::prepare: {
        const int result = prepareBatch(serial, maps.texts["ip"], rightMode->second, recordSize);
        if (platform::isPlainName(serial)) {
            platform::removeFile(uploadFiles::placementLog(serial));
            platform::removeFile(uploadFiles::flashUploadLog(serial));
        }
        return result;
    }
    case Stage::save:
        return saveImages(serial);
    case Stage::place:
        return placeRight(maps, serial);
    case Stage::ranges:
        giveBlockRanges(maps);
        return 0;
    case Stage::block:
        giveBlock(maps, serial);
        return 0;
    }
    return 0;
}

// Any failure leaves no image to place rights in or to upload.
int CDoorQ7::prepareBatch(const std::string& serial, const std::string& address, int rightMode, unsigned recordSize) {
    RightStoreImage* const image = imageOf(serial);
    if (!image)
        return -1;
    const int number = host::TQString::GetInt(serial);
    OwnedBytes config;
    OwnedBytes runInfo;
    const char* failure = nullptr;
    if (fetchDevInfo(address, number) != 0)
        failure = "批量操作前获取设备配置操作失败，snId=%s";
    else if (readBinaryFile(devInfoConfigFile(number), config) != 0 || config.empty() ||
             readBinaryFile(devInfoRunInfoFile(number), runInfo) != 0 || runInfo.empty())
        failure = "批量操作前加载设备配置信息失败，snId=%s";
    else if (runInfo.size() < leastRunInfoSize)
        failure = "批量操作软件版本比控制器版本新且不兼容，请升级控制器固件或者在软件中使用匹配的硬件支持包，snId=%s";
    if (failure) {
        image->discard();
        logBatch(host::LogLevel::error, failure, serial);
        return -1;
    }

    switch (image->initStoreImage(config, runInfo, recordSize, storeLayout::lastTankStartBlock(),
                                  static_cast<std::uint32_t>(rightMode))) {
    case PrepareResult::prepared:
        storeLayout::setLastTankStartBlock(image->info().tankStartBlock());
        return 0;
    case PrepareResult::unknownStorageType:
        logBatch(host::LogLevel::error, "批量操作不支持设备的存储类型3，snId=%s", serial);
        return -1;
    case PrepareResult::noRecordForm:
        logBatch(host::LogLevel::error, "批量操作不支持设备的权限模式，snId=%s", serial);
        return -1;
    }
    return -1;
}

int CDoorQ7::placeRight(const ExchangeMaps& maps, const std::string& serial) {
    RightStoreImage* const image = preparedImageOf(serial);
    const auto given = maps.blocks.find("r");
    if (image == nullptr || given == maps.blocks.end() || given->second.size() < DeviceRightRecord::size)
        return -1;
    const DeviceRightRecord right{given->second};
    const Placement placed = image->appendRight(right);

    if (placed.invalidSlot >= 0)
        debugPrint("testRightMask called with invalid parameter, index=%d", placed.invalidSlot);
    if (placed.area == StoreArea::none) {
        const CardWords card = right.card();
        host::TQLogPool::write(
            host::LogLevel::error,
            platform::formatText("failed to append right, snId=%s, cardId=%u,%u", serial.c_str(), card.high, card.low));
    }
    if (logEachPlacement.get() != 0)
        writeTextFile(placementLine(placed, right, image->info()), uploadFiles::placementLog(serial));
    return placed.area == StoreArea::none ? -1 : 0;
}

} // namespace Q7
