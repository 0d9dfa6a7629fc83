/*
 * Gives the component an empty reflection body, so it registers no fields.
 */
#include "effects/TestCompression.h"

void TestCompression::reflect(engine::TypeBuilder<TestCompression>&) {}
