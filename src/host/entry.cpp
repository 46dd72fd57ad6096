#include "host/form.h"
#include "host/options.h"

#include "platform/application.h"
#include "platform/mutex.h"
#include "platform/quitsignal.h"
#include "platform/system.h"

#include <cstdio>

int lumenhallMain(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string first = args.empty() ? std::string() : args[0];
    for (char& c : first) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }

    // The desktop roles read their options as the stock hacks do: usage and exit code 1 for one
    // they do not know, usage on --help.
    DesktopRole role = DesktopRole::None;
    if (isOptionCommandLine(args)) {
        const HackOptions options = parseHackOptions(args);
        const std::string program = "caldrise";
        if (!options.error.empty()) {
            std::fprintf(stderr, "%s: %s\n%s", program.c_str(), options.error.c_str(), hackUsage(program).c_str());
            return 1;
        }
        if (options.help) {
            std::fputs(hackUsage(program).c_str(), stdout);
            return 0;
        }
        if (options.version) {
            std::printf("%s %s\n", program.c_str(), kCaldriseVersion);
            return 0;
        }
        if (!options.display.empty()) setEnvironmentValue("DISPLAY", options.display);
        role = options.role;
    }

    // At most one preview and one other instance at a time (saver, settings, the plain window, or
    // a start without a switch); the lock lives as long as the process. xscreensaver runs its
    // hacks itself, one per screen and one in its settings' preview, so the hack roles take no lock.
    if (role != DesktopRole::Root && role != DesktopRole::WindowId) {
        static NamedMutex mutex(first.find("/p") != std::string::npos ? "LUMENHALL_PREVIEW_MUTEX"
                                                                      : "LUMENHALL_OTHER_MUTEX");
        if (mutex.lastError() == kErrorAlreadyExists) return 0;
    }

    Application app;
    // SIGTERM and SIGINT end every mode, the error box and the settings dialog included.
    watchQuitSignals(Application::postQuit);
    app.setTitle("Lumenhall");
    std::unique_ptr<TForm1> form;
    try {
        form = std::make_unique<TForm1>(app);
        try {
            form->FormCreate(args);
        } catch (...) {
            form.reset();   // a form whose creation failed is destroyed before the error is shown
            throw;
        }
        // The end of a Windows session: the same way out as a quit request, all at once.
        app.onSessionEnd = [&form] { form.reset(); };
        app.run();
    } catch (const std::exception& e) {
        app.showError(e.what());
    }
    form.reset();
    return 0;
}
