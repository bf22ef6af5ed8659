#pragma once

#include <QString>

namespace corvat {

// What a failure code of the service client or of the transport means, in the user's words:
// the reason that follows "The bookmark was not saved:" and its kind.
class FailureText final {
public:
    static QString reason(int code);
};

}  // namespace corvat
