#pragma once
// Where saves live: "<name>.save" in the storage folder. Model saves (SaveMeEx), binary object
// files (ObjectSerializer) and the save record (SaveManager) all name their files here.
#include <string>

#include "platform/storage/storage.h"

namespace Kernel::SaveFiles {

inline constexpr const char* kSuffix = ".save";

// The file name of a save: "<name>.save".
inline std::string fileName(const std::string& name) { return name + kSuffix; }

// Its full path in the storage folder.
inline std::string path(const std::string& name) {
    return engine::Storage::join(engine::Storage::storageFolder(), fileName(name));
}

} // namespace Kernel::SaveFiles
