// The chips through the kernel's GPIO character device, uAPI v2 directly:
// one GET_LINE request holds all lines of a section as outputs, inactive
// from the request on, and one SET_VALUES sets them all; an input's line
// is requested as an input and read with GET_VALUES. The kernel's own
// header is the whole interface: libgpiod 1.6 (Debian 12's) still speaks
// the uAPI v1 that the kernel marks deprecated, and its 2.x API differs
// again, for three ioctls we need.
#include "outputs/gpio/GpioDevices.h"

#include <linux/gpio.h>

#include <QDir>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace gpio {

// Sorts an errno into the fault callers branch on and keeps the number and the system's text
// beside it. EBUSY gives Busy; a value not listed, such as EINVAL, gives Io.
TGpioError TGpioError::FromErrno(int error)
{
    TGpioError result;
    result.Errno = error;
    result.Text = QString::fromLocal8Bit(std::strerror(error));
    switch (error) {
    case EACCES:
    case EPERM:
        result.Fault = TGpioFault::NoAccess;
        break;
    case ENOENT:
    case ENODEV:
    case ENXIO:
        result.Fault = TGpioFault::NoChip;
        break;
    case EBUSY:
        result.Fault = TGpioFault::Busy;
        break;
    default:
        result.Fault = TGpioFault::Io;
        break;
    }
    return result;
}

namespace {

// A descriptor closed on every way out.
class TFd {
public:
    explicit TFd(int fd) : m_fd(fd) { }
    ~TFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TFd(const TFd &) = delete;
    TFd &operator=(const TFd &) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// Repeats an ioctl that a signal interrupted. Any other failure comes back as a negative result
// with errno still set for the caller to read.
int retried(int fd, unsigned long request, void *argument)
{
    int result = 0;
    do
        result = ::ioctl(fd, request, argument);
    while (result < 0 && errno == EINTR);
    return result;
}

// Fills `info` only on success; a default TGpioError means no error. On failure errno is read
// before the descriptor's destructor calls close, which could change it.
TGpioError chipInfo(const QString &path, TGpioChipInfo &info)
{
    const TFd fd(::open(path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0)
        return TGpioError::FromErrno(errno);
    gpiochip_info chip {};
    if (retried(fd.Get(), GPIO_GET_CHIPINFO_IOCTL, &chip) < 0)
        return TGpioError::FromErrno(errno);
    info.Path = path;
    // The name and label are fixed-size arrays, so strnlen keeps the read inside the field even
    // when no zero byte ends it.
    info.Name = QString::fromLocal8Bit(chip.name, static_cast<qsizetype>(strnlen(chip.name, sizeof chip.name)));
    info.Label = QString::fromLocal8Bit(chip.label, static_cast<qsizetype>(strnlen(chip.label, sizeof chip.label)));
    info.Lines = static_cast<int>(chip.lines);
    return {};
}

// The line of `lines` another request holds, with its holder's name.
TGpioError busyLine(int chip, const std::vector<int> &lines, int error)
{
    TGpioError busy = TGpioError::FromErrno(error);
    for (const int line : lines) {
        gpio_v2_line_info info {};
        info.offset = static_cast<__u32>(line);
        if (retried(chip, GPIO_V2_GET_LINEINFO_IOCTL, &info) == 0 && (info.flags & GPIO_V2_LINE_FLAG_USED) != 0) {
            busy.Line = line;
            busy.Text = QString::fromLocal8Bit(
                info.consumer, static_cast<qsizetype>(strnlen(info.consumer, sizeof info.consumer)));
            break;
        }
    }
    return busy;
}

// Offsets run from 0 to chip.Lines - 1: on a chip of 54 lines, 53 passes and 54 is reported.
// Without a missing line the result is an empty error, which tests false.
TGpioError missingLine(const TGpioChipInfo &chip, const std::vector<int> &lines)
{
    TGpioError missing;
    for (const int line : lines) {
        if (line >= chip.Lines) {
            missing.Fault = TGpioFault::NoLine;
            missing.Line = line;
            break;
        }
    }
    return missing;
}

class TRequestedLines final : public TGpioLines {
public:
    explicit TRequestedLines(int fd) : m_fd(fd) { }

    TGpioError SetValues(std::uint64_t active, std::uint64_t mask) override
    {
        gpio_v2_line_values values {};
        values.bits = active;
        // Lines whose mask bit is clear keep their present value.
        values.mask = mask;
        if (retried(m_fd.Get(), GPIO_V2_LINE_SET_VALUES_IOCTL, &values) < 0)
            return TGpioError::FromErrno(errno);
        return {};
    }

    TGpioError GetValues(std::uint64_t mask, std::uint64_t &active) override
    {
        gpio_v2_line_values values {};
        values.mask = mask;
        if (retried(m_fd.Get(), GPIO_V2_LINE_GET_VALUES_IOCTL, &values) < 0)
            return TGpioError::FromErrno(errno);
        active = values.bits & mask;
        return {};
    }

private:
    TFd m_fd;
};

class TCharacterDeviceChips final : public TGpioChips {
public:
    // Tries `chip` as a path, then as a node name in /dev, then as a label, where the first match
    // wins.
    TGpioError Find(const QString &chip, TGpioChipInfo &info) override
    {
        if (chip.startsWith(u"/dev/"_s))
            return chipInfo(chip, info);
        // Device nodes are neither regular files nor directories, so QDir lists them only with
        // QDir::System.
        const QStringList nodes
            = QDir(u"/dev"_s).entryList({u"gpiochip*"_s}, QDir::System | QDir::Files | QDir::NoDotAndDotDot);
        if (nodes.contains(chip))
            return chipInfo(u"/dev/"_s + chip, info);
        // A label: every chip asked; one that may not be opened may be it.
        TGpioError denied;
        for (const QString &node : nodes) {
            TGpioChipInfo found;
            const TGpioError error = chipInfo(u"/dev/"_s + node, found);
            if (!error && found.Label == chip) {
                info = found;
                return {};
            }
            // Kept, not returned at once, since a later chip may still carry the label. Only if
            // none does is the denial reported in place of NoChip.
            if (error.Fault == TGpioFault::NoAccess && !denied)
                denied = error;
        }
        if (denied)
            return denied;
        TGpioError none;
        none.Fault = TGpioFault::NoChip;
        return none;
    }

    // Only reads each line's info and requests nothing, so another process can still take a line
    // before Request is called.
    TGpioError Probe(const TGpioChipInfo &chip, const std::vector<int> &lines) override
    {
        if (TGpioError missing = missingLine(chip, lines))
            return missing;
        const TFd fd(::open(chip.Path.toLocal8Bit().constData(), O_RDWR | O_CLOEXEC));
        if (fd.Get() < 0)
            return TGpioError::FromErrno(errno);
        const TGpioError busy = busyLine(fd.Get(), lines, EBUSY);
        // The error made from EBUSY is set even when no line is in use, so the line number tells
        // the two cases apart.
        return busy.Line >= 0 ? busy : TGpioError {};
    }

    TGpioError Request(
        const TGpioChipInfo &chip, const TLineRequest &request, std::unique_ptr<TGpioLines> &lines) override
    {
        // Checked before the loop below writes into wanted.offsets, which has room for
        // GPIO_V2_LINES_MAX entries.
        if (request.Lines.empty() || request.Lines.size() > GPIO_V2_LINES_MAX)
            return TGpioError::FromErrno(EINVAL);
        if (TGpioError missing = missingLine(chip, request.Lines))
            return missing;
        const TFd fd(::open(chip.Path.toLocal8Bit().constData(), O_RDWR | O_CLOEXEC));
        if (fd.Get() < 0)
            return TGpioError::FromErrno(errno);
        // Zeroed whole: the kernel refuses a request whose padding is not zero, and the consumer's
        // name relies on it for its end.
        gpio_v2_line_request wanted {};
        for (std::size_t i = 0; i < request.Lines.size(); ++i)
            wanted.offsets[i] = static_cast<__u32>(request.Lines[i]);
        wanted.num_lines = static_cast<__u32>(request.Lines.size());
        // Cut by bytes after the conversion, leaving one byte of the field for the closing zero.
        const QByteArray consumer = request.Consumer.toLocal8Bit().left(GPIO_MAX_NAME_SIZE - 1);
        std::memcpy(wanted.consumer, consumer.constData(), static_cast<std::size_t>(consumer.size()));
        const std::uint64_t flags = request.Input ? GPIO_V2_LINE_FLAG_INPUT : GPIO_V2_LINE_FLAG_OUTPUT;
        // With the active-low flag the kernel inverts the levels itself, so the bits set and read
        // mean active or inactive either way.
        wanted.config.flags = flags | (request.ActiveLow ? GPIO_V2_LINE_FLAG_ACTIVE_LOW : 0);
        if (!request.Input) {
            // Inactive from the first moment: no line is ever on that nobody asked for.
            wanted.config.num_attrs = 1;
            wanted.config.attrs[0].attr.id = GPIO_V2_LINE_ATTR_ID_OUTPUT_VALUES;
            wanted.config.attrs[0].attr.values = 0;
            // One bit a line: 8 lines give 0xFF. Shifting a 64-bit value by 64 is undefined, so a
            // full request takes all ones directly.
            wanted.config.attrs[0].mask
                = request.Lines.size() == 64 ? ~std::uint64_t {0} : (std::uint64_t {1} << request.Lines.size()) - 1;
        }
        if (retried(fd.Get(), GPIO_V2_GET_LINE_IOCTL, &wanted) < 0) {
            // Saved first, because the ioctls in busyLine can overwrite errno.
            const int error = errno;
            return error == EBUSY ? busyLine(fd.Get(), request.Lines, error) : TGpioError::FromErrno(error);
        }
        // The kernel returned a new descriptor for the lines, so they stay held after the chip's
        // own descriptor closes on return.
        lines = std::make_unique<TRequestedLines>(wanted.fd);
        return {};
    }
};

} // namespace

std::shared_ptr<TGpioChips> MakeCharacterDeviceChips()
{
    return std::make_shared<TCharacterDeviceChips>();
}

} // namespace gpio
