/*
 * Looks up each name in ZORAZ_GL_FUNCTIONS through getProc and publishes the whole table in one
 * assignment, once none of the pointers is null.
 */
#include "platform/desktop/gl_api.h"

namespace engine::gl {

Api api;

bool load(void* (*getProc)(const char*), const char** missing) {
    // Filled aside, so a missing function leaves `api` as it was.
    Api loaded;
#define ZORAZ_GL_LOAD(type, name)                                              \
    loaded.name = reinterpret_cast<type>(getProc("gl" #name));                 \
    if (!loaded.name) {                                                        \
        if (missing) *missing = "gl" #name;                                    \
        return false;                                                          \
    }
    ZORAZ_GL_FUNCTIONS(ZORAZ_GL_LOAD)
#undef ZORAZ_GL_LOAD
    api = loaded;
    return true;
}

} // namespace engine::gl
