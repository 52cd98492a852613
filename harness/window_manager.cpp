// openbox on a private display, configured by the harness alone.
#include "harness/window_manager.h"
#include "harness/x11_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <fstream>
#include <sys/stat.h>
#include <thread>

// Focus follows new windows and clicks, as on a usual desktop; one desktop;
// no menu to look for.
static const char* const OPENBOX_CONFIG =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
    "  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>\n"
    "  <placement><policy>Smart</policy></placement>\n"
    "  <desktops><number>1</number></desktops>\n"
    "  <menu><file>MENU</file></menu>\n"
    "</openbox_config>\n";
static const char* const OPENBOX_MENU =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<openbox_menu xmlns=\"http://openbox.org/3.4/menu\">\n"
    "  <menu id=\"root-menu\" label=\"Menu\"></menu>\n"
    "</openbox_menu>\n";
// How long openbox may take to take over the screen.
static const int START_WAIT_MS = 20000;

// The whole text into a new file.
static bool WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
    return bool(out);
}

// True once the root window names a window-manager check window, as an EWMH
// window manager sets once it manages the screen.
static bool ScreenIsManaged(Display* display)
{
    return LongsOf(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).size() == 1;
}

// The configuration first, then openbox, then the wait for its check window.
bool StartWindowManager(const std::string& display, const std::string& folder, WindowManagerRun* manager)
{
    manager->folder = folder;
    manager->run = ProgramRun{};
    std::string home = folder + "/home";
    std::string config = folder + "/config";
    mkdir(home.c_str(), 0700);
    mkdir(config.c_str(), 0700);
    std::string menuPath = folder + "/menu.xml";
    std::string rc = OPENBOX_CONFIG;
    rc.replace(rc.find("MENU"), 4, menuPath);
    if (!WriteText(menuPath, OPENBOX_MENU) || !WriteText(folder + "/rc.xml", rc)) {
        return false;
    }
    std::vector<std::string> environment = {
        "DISPLAY=" + display,          "HOME=" + home,
        "XDG_CONFIG_HOME=" + config,   "XDG_CONFIG_DIRS=" + config,
        "XDG_DATA_HOME=" + home,       "XDG_CACHE_HOME=" + home,
        "XDG_RUNTIME_DIR=" + home,     "LD_PRELOAD=",
    };
    if (!StartProgram({"openbox", "--config-file", folder + "/rc.xml"}, folder, environment,
                      folder + "/openbox.log", &manager->run)) {
        return false;
    }
    Display* connection = XOpenDisplay(display.c_str());
    if (!connection) {
        StopWindowManager(manager);
        return false;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(START_WAIT_MS);
    bool managed = ScreenIsManaged(connection);
    while (!managed && std::chrono::steady_clock::now() < deadline &&
           !WaitForProgramExit(&manager->run, 0)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        managed = ScreenIsManaged(connection);
    }
    XCloseDisplay(connection);
    if (!managed) {
        StopWindowManager(manager);
    }
    return managed;
}

// Killed outright: nothing of its state is kept.
void StopWindowManager(WindowManagerRun* manager)
{
    KillProgram(&manager->run);
}
