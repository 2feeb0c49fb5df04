#include "platform/help.h"

namespace velaris {

namespace {

std::function<void()>& opener()
{
    static std::function<void()> installed;
    return installed;
}

} // namespace

void setHelpOpener(std::function<void()> how) { opener() = std::move(how); }

bool openHelpContents()
{
    if (!opener())
        return false;
    // A copy: the help may close the window that installed the opener.
    const std::function<void()> how = opener();
    how();
    return true;
}

} // namespace velaris
