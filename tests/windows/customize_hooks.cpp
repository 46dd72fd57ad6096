// The Caldrise module's hooks with the settings dialog's customize box shown and defaults of its
// own, linked into a test-only build of the saver so that an end-to-end test can drive the box
// and its Default button, which this product hides.
#include "host/contract.h"

std::string saverName() { return "Caldrise"; }
bool saverWantsDesktop() { return false; }
bool saverNeedsDataFile() { return false; }
bool saverHasSoundOption() { return true; }
bool saverHasCustomize() { return true; }

void saverRequirements(SaverRequirements& requirements)
{
    requirements.minTextureUnits = 2;
    requirements.extensions = {"GL_EXT_texture_object"};
}

// Lines that need each rule of the comma text: blanks, a comma, double quotes.
void saverDefaultCustomStrings(StringList& lines)
{
    lines = {"// defaults", "speed 2", "a,b", "name \"Orvik\""};
}

void saverApplyCustomStrings(const StringList&) {}
