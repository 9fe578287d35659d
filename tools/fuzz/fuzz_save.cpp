// Save file loader: whatever lies in save/data, loading must leave a window size the game can
// open and a well-formed file on disk.
#include "platform/SaveData.h"

#include <filesystem>
#include <system_error>

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string folder = qbfuzz::scratchDir() + "/save";
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);  // damaged files set aside would pile up
    std::filesystem::create_directories(folder, ignored);
    {
        SaveData save(folder);
        qbfuzz::writeFile(save.path(), data, size);
        save.load();
        QB_FUZZ_CHECK(save.windowWidth >= 1 && save.windowWidth <= SaveData::MAX_WINDOW_SIDE);
        QB_FUZZ_CHECK(save.windowHeight >= 1 && save.windowHeight <= SaveData::MAX_WINDOW_SIDE);
        // A bad file is set aside and replaced; a good one is kept: either way a full record is on disk.
        QB_FUZZ_CHECK(std::filesystem::file_size(save.path(), ignored) == SaveData::FILE_SIZE);

        // The record survives its own encoding.
        const auto bytes = save.encode();
        SaveData again(folder + "/unused");
        again.decode(bytes.data());
        QB_FUZZ_CHECK(again.encode() == bytes);
        if (size == SaveData::FILE_SIZE && save.windowWidth != SaveData::DEFAULT_WIDTH) {
            // A kept file decodes to what was stored (booleans read as "not zero").
            QB_FUZZ_CHECK(save.xp == (uint32_t(data[10]) | uint32_t(data[11]) << 8 |
                                      uint32_t(data[12]) << 16 | uint32_t(data[13]) << 24));
        }
    }
    return 0;
}
