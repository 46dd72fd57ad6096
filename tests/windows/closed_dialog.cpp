// The host's suite does not show the real settings dialog (as on Linux, where a scripted one takes
// its place): here the user closes it at once, which calls no handler.
#include "platform/settingsdialog.h"

bool openSettingsToolkit()
{
    return true;
}

void runSettingsDialog(SettingsDialogView&, const SettingsDialogHandlers&) {}
