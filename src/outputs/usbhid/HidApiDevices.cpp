// The device layer over hidapi's hidraw backend. hidapi keeps the error of
// the last enumeration and open in one global of its own (and hid_init
// sets it too), so those calls are made one at a time under a lock; they
// touch no device, only udev's lists and the node's open(), and do not
// block on a board. A board's own requests keep their errors with the
// device and run in parallel, each board on its thread.
#include "outputs/usbhid/HidDevices.h"

#include <hidapi/hidapi.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace usbhid {

THidError THidError::FromErrno(int error, const QString &text)
{
    THidError result;
    result.Errno = error;
    result.Text = text.isEmpty() ? QString::fromLocal8Bit(std::strerror(error)) : text;
    switch (error) {
    case EACCES:
    case EPERM:
        result.Fault = THidFault::NoAccess;
        break;
    case ENOENT:
    case ENODEV:
    case ENXIO:
        result.Fault = THidFault::NotPresent;
        break;
    default:
        result.Fault = THidFault::Io;
        break;
    }
    return result;
}

namespace {

std::mutex g_hidapiGlobals;
bool g_initialized = false; // under g_hidapiGlobals

// On the first board's thread that needs it, never the caller's.
void initialize()
{
    if (!g_initialized)
        g_initialized = hid_init() == 0;
}

QString wide(const wchar_t *text)
{
    return text ? QString::fromWCharArray(text) : QString();
}

// The device's own error, as hidapi words it, with the errno that the
// failed call left (saved before anything else could change it).
THidError deviceError(hid_device *device, int error)
{
    const QString text = wide(hid_error(device));
    return THidError::FromErrno(error ? error : EIO, text);
}

class THidApiBoard final : public THidBoard {
public:
    explicit THidApiBoard(hid_device *device) : m_device(device) { }
    ~THidApiBoard() override { hid_close(m_device); }
    THidApiBoard(const THidApiBoard &) = delete;
    THidApiBoard &operator=(const THidApiBoard &) = delete;

    // A feature report, as the boards declare it (HidRelayReports.h).
    THidError Send(const TCommandReport &report) override
    {
        errno = 0;
        const int sent = hid_send_feature_report(m_device, report.data(), report.size());
        const int error = errno;
        if (sent < 0)
            return deviceError(m_device, error);
        return {};
    }

    THidError Read(TStateReport &report) override
    {
        std::array<unsigned char, 9> buffer {};
        buffer[0] = StateReportId;
        errno = 0;
        const int read = hid_get_feature_report(m_device, buffer.data(), buffer.size());
        const int error = errno;
        if (read < 0)
            return deviceError(m_device, error);
        if (read < static_cast<int>(report.size()))
            return {THidFault::Io, EIO, u"короткий ответ (%1 байт)"_s.arg(read)};
        // A board that numbers no reports answers from the first byte.
        std::copy_n(buffer.begin(), report.size(), report.begin());
        return {};
    }

private:
    hid_device *m_device;
};

class THidApiDevices final : public THidDevices {
public:
    std::vector<THidDeviceInfo> Enumerate() override
    {
        std::vector<THidDeviceInfo> boards;
        const std::lock_guard lock(g_hidapiGlobals);
        initialize();
        hid_device_info *all = hid_enumerate(VendorId, ProductId);
        for (const hid_device_info *info = all; info; info = info->next)
            boards.push_back({QString::fromLocal8Bit(info->path), wide(info->product_string)});
        hid_free_enumeration(all);
        return boards;
    }

    THidError Open(const QString &path, std::unique_ptr<THidBoard> &board) override
    {
        const QByteArray name = path.toLocal8Bit();
        hid_device *device = nullptr;
        int error = 0;
        {
            const std::lock_guard lock(g_hidapiGlobals);
            initialize();
            errno = 0;
            device = hid_open_path(name.constData());
            error = errno;
        }
        if (!device) {
            // hidapi may have spent errno on its message: the node's own
            // permissions tell a board we may not open from one gone.
            if (error != EACCES && error != EPERM && error != ENOENT && error != ENODEV)
                error = ::access(name.constData(), R_OK | W_OK) == 0 ? EIO : errno;
            return THidError::FromErrno(error);
        }
        board = std::make_unique<THidApiBoard>(device);
        return {};
    }
};

} // namespace

std::shared_ptr<THidDevices> MakeHidApiDevices()
{
    return std::make_shared<THidApiDevices>();
}

} // namespace usbhid
