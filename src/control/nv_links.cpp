// The help and home links and the version notice.

#include "control/control_texts.h"
#include "control/nv_active_form.h"

namespace nv::control {

namespace {

constexpr Color LinkHoverColor = 255; // red

} // namespace

void TNV_ActiveFormX::SpeedButton1Click()
{
    std::string const& address = SharedParameters().HelpAddress;
    // Any address that starts with "http" opens, https included; case matters.
    if (address.rfind("http", 0) == 0)
        m_host.OpenBrowserWindow(address);
    else
        m_host.ShowMessage(texts::BadHelpAddress, [] {});
}

void TNV_ActiveFormX::Lbl_homeClick()
{
    m_host.OpenBrowserWindow(HomeAddress());
}

void TNV_ActiveFormX::Lbl_homeMouseEnter()
{
    // The link and the version label light up together, whichever colour they had.
    // Lbl_homeMouseLeave puts both back to Black, so a label added here must be added there too.
    m_form["Lbl_home"].fontColor = LinkHoverColor;
    m_form["st_ver"].fontColor = LinkHoverColor;
    m_host.FormChanged();
}

void TNV_ActiveFormX::Lbl_homeMouseLeave()
{
    m_form["Lbl_home"].fontColor = Black;
    m_form["st_ver"].fontColor = Black;
    m_host.FormChanged();
}

std::string TNV_ActiveFormX::VersionNoticeText() const
{
    auto const& parameters = SharedParameters();
    std::string notice;
    std::string const& source = parameters.VersionNotice;
    for (std::size_t i = 0; i < source.size(); ++i) {
        // A pair of carets becomes two carriage returns, so "A^^B" turns into "A\r\rB". Near the
        // end compare() takes just the characters left, so a single caret in last place does not
        // match and is copied. The extra ++i skips the second caret: "^^^" gives one break and one
        // caret.
        if (source.compare(i, 2, "^^") == 0) {
            notice += "\r\r";
            ++i;
        } else {
            notice += source[i];
        }
    }
    return notice + "\r\r" + texts::CurrentVersion + texts::ControlVersion + "\r" + texts::LatestVersion
        + parameters.LatestVersion;
}

} // namespace nv::control
