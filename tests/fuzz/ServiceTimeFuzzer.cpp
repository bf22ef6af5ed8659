// The service's time texts: a text that reads is written back as it stands, and any time is
// either written as a text that reads back as that time (fractions dropped) or as no time.
#include "FuzzStore.h"

#include "store/ServiceTime.h"

#include <cmath>
#include <cstring>
#include <string_view>

using namespace corvat;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto seconds = ServiceTime::parse(text)) {
        fuzz::check(*seconds == std::floor(*seconds), "a time text reads as whole seconds");
        const auto written = ServiceTime::format(*seconds);
        fuzz::check(written && written->toLatin1() == QByteArray(text.data(), qsizetype(text.size())),
                    "format(parse(t)) == t");
    }
    if (size >= sizeof(double)) {
        double time;
        std::memcpy(&time, data, sizeof time);
        if (const auto written = ServiceTime::format(time)) {
            const QByteArray bytes = written->toLatin1();
            fuzz::check(
                ServiceTime::parse(std::string_view(bytes.constData(), std::size_t(bytes.size()))) == std::floor(time),
                "a written time reads back");
        }
    }
    return 0;
}
