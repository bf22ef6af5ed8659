// The small answers of the service: user/api_token, posts/update, posts/suggest and posts/add,
// each read from the same input.
#include "FuzzStore.h"

#include "store/CVTAPIClient.h"
#include "store/ServiceAnswer.h"

using namespace corvat;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray answer = fuzz::body(data, size);
    if (const auto token = ServiceAnswer::apiToken(answer)) fuzz::check(!token->isEmpty(), "a token is never empty");
    (void)ServiceAnswer::updateTime(answer);
    (void)ServiceAnswer::suggestedTags(answer);
    const int code = ServiceAnswer::addResult(answer);
    fuzz::check(code == 0 || code == KCVTErrorUnknown || code == KCVTErrorMissingTitle || code == KCVTErrorMissingURL,
                "posts/add answers with a known code");
    return 0;
}
