#include "screens/ZorazProgressBar.h"

void ZorazProgressBar::reflect(engine::TypeBuilder<ZorazProgressBar>& t) {
    t.field("Tutor", &ZorazProgressBar::Tutor);
    t.method("SetValueNow", &ZorazProgressBar::SetValueNow);
    t.property("ValueNow", &ZorazProgressBar::ValueNow);
}
