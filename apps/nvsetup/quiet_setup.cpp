#include "quiet_setup.h"

#include <ostream>
#include <thread>

namespace nv::setup {

int RunQuietSetup(installer::Installation& installation, bool pauses, std::ostream& out, std::ostream& err)
{
    int status = 0;
    // Without a window the steps follow one another on this thread; the driver's wait sleeps
    // (or not, with pauses off) and goes straight on.
    installer::InstallDriver driver;
    driver.show = [&out](std::string_view text) { out << text << std::endl; };
    driver.wait = [pauses](std::chrono::milliseconds pause, std::function<void()> next) {
        if (pauses)
            std::this_thread::sleep_for(pause);
        next();
    };
    driver.finished = [&](std::string const& error) {
        if (!error.empty()) {
            err << error << std::endl;
            status = 1;
        }
    };
    installer::RunInstallation(installation, std::move(driver));
    return status;
}

} // namespace nv::setup
