#pragma once
// Keeps one save record in a binary object file ("<saveName>.save", game.save by default).
// Offered to game code; the flow itself keeps its progress in model files.
#include <memory>
#include <string>

#include "flow/ObjectSerializer.h"
#include "flow/SaveData.h"
#include "flow/Singleton.h"
#include "platform/storage/storage.h"

namespace Kernel {

class SaveManager : public Singleton<SaveManager> {
    ENGINE_REFLECT(SaveManager)
public:
    std::string saveName = "game";
    bool ClearOnStart = false;  // not read by any operation

    void onCreate() override;

    std::string GetSavePath() const;
    // Replaces the file with `data` (its dynamic type is stored). False when it cannot be written.
    bool SaveGame(const SaveDataBase& data);

    // The cached record, loading it on first use; null when the cached one is not a T.
    template <typename T>
    T* Get() {
        if (!_saveData) _saveData = LoadGame<T>();
        return dynamic_cast<T*>(_saveData.get());
    }

    // The record in the file, or a fresh one when there is none (startDate unset) or it
    // cannot be read, holds nothing or holds another type (startDate = now). In every case
    // lastLaunchDate = now.
    template <typename T>
    std::unique_ptr<T> LoadGame() {
        auto result = std::make_unique<T>();
        std::string path = GetSavePath();
        if (auto bytes = ObjectSerializer::readBytesFrom(path)) {
            const engine::TypeInfo& t = engine::Registry::instance().add<T>();
            engine::Result<ObjectSerializer::Held> held = ObjectSerializer::Decode(*bytes, t, result.get());
            if (!held || *held == ObjectSerializer::Held::Null) {
                const std::string why = held ? std::string("it holds no record") : held.problem().text();
                engine::logf(engine::LogLevel::Warning, "save file ", path, " not used (", why, "); starting a new one");
                result = std::make_unique<T>();
                result->startDate = nowText();
            }
        } else if (engine::Storage::exists(path)) {
            result->startDate = nowText();
        }
        result->lastLaunchDate = nowText();
        return result;
    }

    // Forgets the cached record and deletes the file; errors are ignored.
    void ClearSaves();

    static std::string nowText();

private:
    std::unique_ptr<SaveDataBase> _saveData;
};

} // namespace Kernel
