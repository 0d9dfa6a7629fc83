// libFuzzer target for saved files (built with clang++ by cmake/fuzz.cmake, run by the ctest
// test save_fuzz). Each input is handed to every reader of saved state:
//   * every model type's file reader (SaveMeEx::LoadMe, through a real file in a scratch
//     storage folder): whatever the file holds, no crash; when it is taken, nothing the writer
//     then produces is refused by the reader, and the text is stable from the second round on;
//   * the binary object reader (ObjectSerializer::Decode) for every record type: an accepted
//     record encodes, decodes and encodes again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/game_hooks.h"
#include "flow/ObjectSerializer.h"
#include "flow/SaveMeAttribute.h"
#include "flow/SaveMeEx.h"
#include "flow/ZorazModel.h"
#include "json_mutator.h"
#include "platform/core/log.h"
#include "platform/reflect/registry.h"
#include "platform/scene/data_reader.h"
#include "platform/storage/storage.h"

namespace {

[[noreturn]] void fail(const std::string& what, const std::string& detail) {
    std::fprintf(stderr, "save_fuzz: %s\n%s\n", what.c_str(), detail.c_str());
    std::abort();
}

std::vector<const engine::TypeInfo*> g_models;
std::vector<const engine::TypeInfo*> g_records;

std::unique_ptr<Kernel::ZorazModel> makeModel(const engine::TypeInfo& t) {
    std::unique_ptr<engine::Asset> a = t.createAsset();
    auto* m = dynamic_cast<Kernel::ZorazModel*>(a.get());
    if (!m) return nullptr;
    a.release();
    std::unique_ptr<Kernel::ZorazModel> model(m);
    model->assetName = t.name;
    return model;
}

// The model's file text after reading `text` into a freshly reset model of type t.
std::string readBack(const engine::TypeInfo& t, const std::string& text) {
    std::unique_ptr<Kernel::ZorazModel> model = makeModel(t);
    model->Reset();
    const engine::Result<void> read =
        engine::overwriteFromJson(t, engine::Registry::self(model.get()), text, Kernel::SaveMeAttribute::kMarker);
    if (!read) fail(t.name + ": its own file is refused: " + read.problem().text(), text);
    return Kernel::SaveMeEx::ToSaveText(*model);
}

void checkModel(const engine::TypeInfo& t, const std::string& text) {
    std::unique_ptr<Kernel::ZorazModel> model = makeModel(t);
    if (!model) return;
    // A plain write: the durable save path flushes to disk, far too slow for fuzzing.
    if (!fuzz::writeFile(Kernel::SaveMeEx::GetSavePath(*model), text)) fail("cannot write", t.name);
    if (!Kernel::SaveMeEx::LoadMe(*model)) return;
    // The writer leaves out members at their type's default, which read back as the model's
    // reset values: the first round may change such members, every later one must not.
    const std::string first = readBack(t, Kernel::SaveMeEx::ToSaveText(*model));
    const std::string second = readBack(t, first);
    if (second != first) fail(t.name + ": the file does not settle when read back", first + "\n" + second);
}

void checkRecord(const engine::TypeInfo& t, const std::string& bytes) {
    const engine::ValueType* vt = t.valueType;
    void* value = vt->create();
    using Held = Kernel::ObjectSerializer::Held;
    engine::Result<Held> held = Kernel::ObjectSerializer::Decode(bytes, t, value);
    if (held && *held == Held::Object) {
        const std::string encoded = Kernel::ObjectSerializer::Encode(t, value);
        void* again = vt->create();
        engine::Result<Held> back = Kernel::ObjectSerializer::Decode(encoded, t, again);
        if (!back) fail(t.name + ": its own encoding is refused: " + back.problem().text(), "");
        if (Kernel::ObjectSerializer::Encode(t, again) != encoded) fail(t.name + ": the encoding reads back different", "");
        vt->destroy(again);
    }
    vt->destroy(value);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    engine::Log::setConsoleEnabled(false);
    const std::string dir = fuzz::scratchFolder("save_fuzz");
    if (dir.empty()) fail("cannot create a scratch folder", "");
    engine::Storage::setStorageFolder(dir);
    app::registerGameTypes();
    const engine::TypeInfo* base = engine::Registry::instance().find<Kernel::ZorazModel>();
    for (const engine::TypeInfo* t : engine::Registry::instance().all()) {
        if (t->category == engine::TypeCategory::Asset && t->createAsset && t->isA(base)) g_models.push_back(t);
        if (t->category == engine::TypeCategory::Record && t->valueType) g_records.push_back(t);
    }
    if (g_models.empty() || g_records.empty()) fail("no model or record types registered", "");
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
    return fuzz::mutate(data, size, maxSize, seed);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const engine::TypeInfo* t : g_models) checkModel(*t, bytes);
    for (const engine::TypeInfo* t : g_records) checkRecord(*t, bytes);
    return 0;
}
