#pragma once
// Model files: one line of JSON per model with its SaveMe-marked members, in the storage folder.
//
//   * members sorted by name, upper-cased, compared byte by byte; a member at its type's
//     default (0, false, 0.0, unset reference) is left out; an empty string is written ("")
//   * numbers exact (floats as their shortest round-trip text), enumerations by name, lists as
//     arrays, keyed maps as objects sorted by key the same case-blind way (nothing left out,
//     unset values as null), nested records and models as objects of their marked members
//   * loading resets the model, then overwrites the members the file names; unknown names are
//     ignored and maps are not read back. A file that cannot be read changes nothing beyond
//     the reset and is reported once, naming the file and the reason.
#include <string>

#include "flow/ZorazModel.h"

namespace Kernel {

class SaveMeEx {
public:
    static std::string GetSavePath(const ZorazModel& obj);
    // The exact text SaveMe writes.
    static std::string ToSaveText(const ZorazModel& obj);
    // The same rules for any reflected object (records, components, models).
    static std::string ToSaveText(const engine::TypeInfo& type, const void* self);
    // Replaces the model's file. False (and logged) when it cannot be written; the old file
    // is then left as it was.
    static bool SaveMe(const ZorazModel& obj);
    // Reset, then read the file if there is one. False when a file exists but could not be
    // read or understood (logged); the model keeps its reset values then.
    static bool LoadMe(ZorazModel& obj);
};

} // namespace Kernel
