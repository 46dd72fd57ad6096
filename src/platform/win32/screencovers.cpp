#include "platform/screencovers.h"

// On Windows every monitor is part of the one desktop: the monitors beside the primary are covered
// by the saver's monitor windows, and there are no other screens to cover.
ScreenCovers::ScreenCovers(Application& app) : app_(app) {}

ScreenCovers::~ScreenCovers() = default;

void ScreenCovers::show() {}

void ScreenCovers::hide() {}
