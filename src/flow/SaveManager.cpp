/*
 * Encodes a save record by its registered type and writes it to the one file named by saveName.
 * SaveGame stores just the record it is given and does not touch the cached one, so changes made
 * through Get reach the file only when that record is passed in.
 */
#include "flow/SaveManager.h"

#include "flow/save_files.h"
#include "platform/core/clock.h"
#include "platform/core/world.h"
#include "platform/storage/storage.h"

namespace Kernel {

void SaveManager::onCreate() { world().keepAcrossUnloads(object()); }

std::string SaveManager::GetSavePath() const {
    return SaveFiles::path(saveName);
}

bool SaveManager::SaveGame(const SaveDataBase& data) {
    // typeid on a polymorphic reference gives the dynamic type, so a SaveData passed as its base
    // is looked up as SaveData.
    const engine::TypeInfo* t = engine::Registry::instance().find(std::type_index(typeid(data)));
    if (!t) {
        engine::logf(engine::LogLevel::Error, "save manager: the record type is not registered");
        return false;
    }
    // The cast to void yields the start of the complete object, the address that matches the
    // dynamic type found above.
    return ObjectSerializer::writeBytesTo(GetSavePath(), ObjectSerializer::Encode(*t, dynamic_cast<const void*>(&data)));
}

void SaveManager::ClearSaves() {
    // Pointers obtained from Get dangle from here on; the next Get loads again.
    _saveData.reset();
    // A save that cannot be removed is replaced by the next save.
    static_cast<void>(engine::Storage::removeFile(GetSavePath()));
}

std::string SaveManager::nowText() { return std::to_string(engine::Clock::nowTicks()); }

void SaveManager::reflect(engine::TypeBuilder<SaveManager>& t) {
    t.fullName("Kernel.SaveManager");
    t.field("saveName", &SaveManager::saveName);
    t.field("ClearOnStart", &SaveManager::ClearOnStart);
    t.method("GetSavePath", &SaveManager::GetSavePath);
    t.method("ClearSaves", &SaveManager::ClearSaves);
}

void SaveDataBase::reflect(engine::TypeBuilder<SaveDataBase>& t) {
    t.fullName("Kernel.SaveDataBase");
    t.field("startDate", &SaveDataBase::startDate);
    t.field("lastLaunchDate", &SaveDataBase::lastLaunchDate);
}

void SaveData::reflect(engine::TypeBuilder<SaveData>& t) {
    t.fullName("Kernel.SaveData");
    t.base<SaveDataBase>();
    t.field("level", &SaveData::level);
    t.field("coins", &SaveData::coins);
    t.field("guns", &SaveData::guns);
}

} // namespace Kernel
