/*
 * Designer helpers of a model: one writes random digits into Id, and the save and load helpers
 * hand the whole object to SaveMeEx.
 */
#include "flow/ZorazModel.h"

#include <cstdio>

#include "flow/SaveMeEx.h"
#include "platform/core/random.h"

namespace Kernel {

void ZorazModel::GenerateIdButton() {
    uint32_t w[4];
    for (uint32_t& x : w) x = engine::Random::shared().nextU32();
    char buf[37];
    // Four 32-bit words give the 32 digits: w[1] = 0x1234abcd prints as 1234-abcd. With four
    // dashes and the end mark they fill the 37 bytes exactly.
    std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%04x-%04x%08x", w[0], w[1] >> 16, w[1] & 0xffffu, w[2] >> 16,
                  w[2] & 0xffffu, w[3]);
    Id = buf;
}

void ZorazModel::SaveToFile() { SaveMeEx::SaveMe(*this); }
void ZorazModel::LoadFromFile() { SaveMeEx::LoadMe(*this); }

void ZorazModel::reflect(engine::TypeBuilder<ZorazModel>& t) {
    t.fullName("Kernel.ZorazModel");
    t.field("Id", &ZorazModel::Id);
    t.method("Reset", &ZorazModel::Reset);
    t.method("GenerateIdButton", &ZorazModel::GenerateIdButton);
    t.method("ResetButton", &ZorazModel::ResetButton);
    t.method("SaveToFile", &ZorazModel::SaveToFile);
    t.method("LoadFromFile", &ZorazModel::LoadFromFile);
}

} // namespace Kernel
