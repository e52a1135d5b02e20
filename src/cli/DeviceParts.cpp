/*
 * Keeps the program's one table of device functions, empty until SetDeviceParts copies another in.
 */
#include "cli/DeviceParts.h"

namespace cli {

namespace {

TDeviceParts &parts()
{
    static TDeviceParts filled;
    return filled;
}

} // namespace

const TDeviceParts &DeviceParts()
{
    return parts();
}

void SetDeviceParts(const TDeviceParts &given)
{
    parts() = given;
}

} // namespace cli
